// The debug window: the mirror of the application log (cleared after 4000
// lines), a login check button and the working-set figure once a second.
// Closing only hides it.
#pragma once
#include "foundation/debug_log.h"
#include "platform/controls.h"

#include <functional>
#include <string>

class QPlainTextEdit;
class QLabel;
class TTimer;

class TForm_cDlg_Debug final : public TForm {
public:
  explicit TForm_cDlg_Debug(TComponent* AOwner);

  // The lines the log mirrors into (DebugLogSetViewer).
  TLogViewer& Memo_Dbg() { return FLines; }
  void AddLine(const std::string& text);
  // Shows the lines added since the last call; the timer calls it.
  void Refresh();
  int LineCount() const { return static_cast<int>(FLines.size()); }

  std::function<bool()> IsLoggedIn;
  std::function<void()> OnHidden;

private:
  void TimerTimer();
  TLogViewer FLines;
  size_t FShown = 0;
  QPlainTextEdit* FMemo = nullptr;
  QLabel* FMemory = nullptr;
  TTimer* FTimer = nullptr;
};

// Working set of this process in bytes (resident pages of /proc/self/statm).
long long WorkingSetBytes();
