// The main window: a borderless form with its own title bar (menu of shop
// pages, window buttons, version label, progress bar) over two pages, "Web"
// with the shop's pages and "Editor". Its first activation runs the
// start-up: folders and log, the instance check, the configuration, the
// version check, the desktop entry, the debug window and the login page.
#pragma once
#include "app/editor/commands.h"
#include "app/title_bar.h"
#include "app/shop/page_commands.h"
#include "app/shop/upload_client.h"
#include "platform/controls.h"
#include "platform/instance_counter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TWebView;
class TTimer;
class TProgressOSX;
class TForm_cDlg_Debug;
class TForm_cDlg_Progress;
class TForm_cDlg_Preview;
class TForm_cDlg_ColorPicker;
struct TNavigationInfo;

// The program's build number while the build's version record carries none;
// shown as "b" + build and compared with the server's.
extern const int32_t BrevanoBuild;

// Start-up settings that tests shorten or redirect.
struct TStartupSettings {
  std::string DataFolder;     // D; empty: the XDG data folder + "Quillfen/"
  std::string DesktopFolder;  // empty: the XDG desktop folder
  bool QuitAfterLoginPage = false;  // end once the login page has loaded (tests)
};
extern TStartupSettings StartupSettings;
// The data folder D: the start-up settings' one, else the system record's.
std::string ProgramDataFolder();

class TForm_Brevano final : public TForm {
public:
  explicit TForm_Brevano(TComponent* AOwner);
  ~TForm_Brevano() override;

  // 0 "Web", 1 "Editor"; other values do nothing.
  void ShowPage(uint8_t page);
  uint8_t ActivePage() const { return FPage; }
  bool StartupDone() const { return FStartupDone; }
  // The program's exit status: non-zero once start-up failed for want of a configuration.
  int ExitCode() const { return FExitCode; }

  TTitleBar* OP_Top = nullptr;
  TControl* NB_Base = nullptr;
  TControl* Page_Web = nullptr;
  TControl* OP_Editor = nullptr;
  TWebView* Web = nullptr;
  TTimer* Timer_Web = nullptr;
  TForm_cDlg_Debug* Debug = nullptr;
  // Made at the end of start-up, kept for the window's life.
  TForm_cDlg_Progress* Progress = nullptr;
  TForm_cDlg_Preview* Preview = nullptr;
  TForm_cDlg_ColorPicker* ColorPicker = nullptr;
  // The progress bar in the title bar, and the upload client whose transfers it follows.
  TProgressOSX* ProgOSX = nullptr;
  VCL_WebXfer::TWebXfer WebXfer;

  // Handlers, public for the tests that drive them.
  void FormActivate();
  void WebBeforeNavigate2(const std::string& url, const TNavigationInfo& info, bool& cancel);
  void WebDocumentComplete(bool success);
  void WebError(const std::string& msg);
  void Timer_WebTimer();
  void MenuClick(TTitleItem item);
  void FormCloseQuery(bool& canClose);
  // The exit question and the two-line confirmation: 0 Yes, 1 No.
  uint8_t AskExit();
  uint8_t AskUser(const std::string& line1, const std::string& line2);

  // Navigates and waits at most 101 rounds of message pumping while busy.
  std::string NavigateWebKind(uint8_t kind);
  std::string NavigateWebURL(const std::string& url);

  // The editor the page commands reach; until one is set the commands that
  // need it are refused. The main window does not own it.
  void SetEditor(TEditorCommands* editor) { FEditor = editor; }
  TEditorCommands* Editor() const { return FEditor; }

  // The page commands' work, run after the navigation event has returned.
  bool OpenDesignInEditor(const std::string& fileName);
  void RunFileSave();
  void RunFileUpload();
  void WebXferStatus(const VCL_WebXfer::TXferStatus& status);
  // True while a command's work is pending or running.
  bool CommandBusy() const { return FCommandBusy; }

  // The 25 lines of the environment report.
  void FillEnvReport(std::vector<std::string>& memo);

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Resize() override;

private:
  bool RunStartup();
  bool LoadConfiguration();
  bool RunUpdaterIfNewer(const std::string& versionURL);
  void PutDesktopEntry();
  // The end of start-up: the editor and the windows beside it.
  void FinishStartup();
  void QuitAfterLoginPage();
  void CreateChildWindows();
  void CreateEditorWindow();
  void GoTo(uint8_t kind, bool switchPage);
  void OpenDownloadedDesign();
  void PostCommand(void (TForm_Brevano::*work)());
  // A page command past the origin and start-up checks.
  void RunWebCommand(const TPageCommand& command, bool& cancel);
  // The next command kept during start-up, once the editor exists.
  void RunDeferredCommands();
  void ToggleMaximized();

  bool FFirstActivation = true;
  bool FStartupDone = false;
  bool FLoginPageShown = false;
  bool FLoginPageLoaded = false;  // a page load completed
  bool FEditorPending = false;    // FinishStartup is still to run
  bool FClosedInStartup = false;
  bool FCommandBusy = false;
  TServer_QFD FQfdBeforeDownload;  // the record of the design shown when a Download came
  std::vector<TPageCommand> FDeferredCommands;  // page commands that arrived during start-up
  std::chrono::steady_clock::time_point FLastUploadStep{};
  TEditorCommands* FEditor = nullptr;
  int FExitCode = 0;
  uint8_t FPage = 0;
  int FVersionClicks = 0;
  TInstanceCounter FInstance;
};

extern TForm_Brevano* Form_Brevano;

// The text that a ".desktop" file for the program holds (Exec path quoted).
std::string DesktopEntryText(const std::string& exePath);
