// Message boxes, the program's yes/no questions and file dialogs: one entry
// point (RunDialog) for the whole program, so that no code path can block a
// headless run.
//
// Tests: the shared test main switches the hook on (DialogTestHook::Enable).
// A test queues the answers it expects to give, in order, before the code
// under test asks:
//     DialogTestHook::QueueAnswer(IDYES);                 // next box/question
//     DialogTestHook::QueueAnswer(IDOK, "/tmp/out.jpg");  // next file dialog
// Each request pops one answer. A request with no queued answer fails the
// running test (through the handler given to Enable) and gets a refusal
// (IDCANCEL, IDNO for yes/no boxes, no file). DialogTestHook::Shown() lists
// every request since the last Clear(), for checking texts.
// tests/support/message_box_hook.h wraps this in a scoped helper.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TControl;

// Button sets, icons and default button, with the system's values.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONMASK = 0xF0;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum TDialogKind : uint8_t {
  dkMessageBox,    // system-style box with the MB_ button set of Flags
  dkQuestion,      // the program's own yes/no dialog (IDYES / IDNO)
  dkOpenFile,      // answer: IDOK with FileName, or IDCANCEL
  dkSaveFile,
  dkSelectFolder,
  dkColor,         // answer: IDOK with Color, or IDCANCEL
};

struct TDialogRequest {
  TDialogKind Kind = dkMessageBox;
  TControl* Owner = nullptr;  // window the dialog is modal to, or null
  std::string Text;           // UTF-8; line breaks as '\n'
  std::string Caption;
  uint32_t Flags = MB_OK;
  // File dialogs: the system's filter form "Pictures|*.jpg;*.png|All|*.*".
  std::string Filter;
  std::string InitialDir;
  std::string FileName;
  std::string DefaultExt;
  // Which of the program's own forms shows the request ("" the default one);
  // the presenters read it.
  std::string Form;
  // File dialogs: the filter shown first, 1-based.
  int32_t FilterIndex = 1;
  // Colour dialogs: the colour shown first ($00BBGGRR).
  uint32_t Color = 0;
};

struct TDialogAnswer {
  int Result = IDCANCEL;
  std::string FileName;  // file dialogs
  int32_t FilterIndex = 1;  // file dialogs: the chosen filter, 1-based
  uint32_t Color = 0;       // colour dialogs: the chosen colour ($00BBGGRR)
};

// The one entry point. Modal; in test mode it never shows anything.
TDialogAnswer RunDialog(const TDialogRequest& request);

// Shorthands over RunDialog.
int MessageBox(TControl* owner, const std::string& text, const std::string& caption,
               uint32_t flags);
bool AskYesNo(TControl* owner, const std::string& text, const std::string& caption = "");
// True with the chosen path in fileName; false when cancelled.
bool OpenFileDialog(TControl* owner, const std::string& filter, std::string& fileName,
                    const std::string& initialDir = "", const std::string& caption = "");
bool SaveFileDialog(TControl* owner, const std::string& filter, std::string& fileName,
                    const std::string& defaultExt = "", const std::string& initialDir = "",
                    const std::string& caption = "");
bool SelectFolderDialog(TControl* owner, std::string& folder, const std::string& caption = "");
// SaveFileDialog that starts on filter filterIndex (1-based) and reports
// the one chosen there.
bool SaveFileDialogFilter(TControl* owner, const std::string& filter, std::string& fileName, int32_t& filterIndex,
                          const std::string& defaultExt = "", const std::string& initialDir = "",
                          const std::string& caption = "");

// The system colour dialog, starting on color ($00BBGGRR); true with the
// chosen colour in color, false (color unchanged) when cancelled.
bool ColorDialog(TControl* owner, uint32_t& color, const std::string& caption = "");

// Replaces how one kind is shown outside test mode (the application installs
// its own yes/no form for dkQuestion). An empty function restores the default.
using TDialogPresenter = std::function<TDialogAnswer(const TDialogRequest&)>;
void SetDialogPresenter(TDialogKind kind, TDialogPresenter presenter);
// How a request is shown without a presenter (a presenter falls back on it).
TDialogAnswer ShowDefaultDialog(const TDialogRequest& request);

// A filter of "name|patterns|..." pairs (patterns split by ';') as a Qt file
// dialog takes it: "name (patterns);;...".
std::string QtFileFilter(const std::string& filter);

// The refusal a request gets when nobody answers it: IDNO for yes/no sets,
// IDCANCEL otherwise (also for OK-only boxes, so that callers never take a
// missing answer for consent).
int RefusalFor(const TDialogRequest& request);

namespace DialogTestHook {
// Test mode on: no dialog is ever shown. onUnanswered is called for a request
// with no queued answer (the test main makes it fail the running test).
void Enable(std::function<void(const TDialogRequest&)> onUnanswered);
void Disable();
bool Enabled();
void QueueAnswer(int result, const std::string& fileName = "", int32_t filterIndex = 1);
// The next colour dialog's answer.
void QueueColorAnswer(int result, uint32_t color);
size_t PendingAnswers();
// Requests seen since the last Clear(), answered or not.
const std::vector<TDialogRequest>& Shown();
// Drops queued answers and the record of shown requests.
void Clear();
}  // namespace DialogTestHook
