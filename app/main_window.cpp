#include "app/main_window.h"

#include "app/dialogs/color_picker.h"
#include "app/dialogs/debug_window.h"
#include "app/dialogs/progress_dialog.h"
#include "app/dialogs/question_dialogs.h"
#include "app/dialogs/thumb_preview.h"
#include "app/editor/render.h"
#include "app/editor/window.h"
#include "controls/obj_panel.h"
#include "editor/obj_viewer.h"
#include "app/shop/page_commands.h"
#include "app/shop/server_link.h"
#include "controls/progress_osx.h"
#include "document/doc_records.h"
#include "document/picture_store.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "foundation/charset.h"
#include "foundation/date_time.h"
#include "foundation/debug_log.h"
#include "foundation/host_params.h"
#include "foundation/language_texts.h"
#include "foundation/save_temp.h"
#include "foundation/sys_info.h"
#include "foundation/text_routines.h"
#include "foundation/window_helpers.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "platform/special_folders.h"
#include "platform/timer.h"
#include "platform/web_view.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

const int32_t BrevanoBuild = 4901;
TStartupSettings StartupSettings;

std::string ProgramDataFolder() {
  if (!StartupSettings.DataFolder.empty()) return StartupSettings.DataFolder;
  if (!SysInfo.DataFolder.empty()) return SysInfo.DataFolder;
  return XdgDataHome() + "/Quillfen/";
}

TForm_Brevano* Form_Brevano = nullptr;

namespace {

constexpr int32_t BarHeight = 41;
constexpr int32_t FrameMargin = 2;  // the frame by which the borderless window is resized
constexpr int LoginPageWaitMs = 2000;  // how long the editor waits for the login page to load

void Log(const std::string& text) { DebugLog(text); }

void Pause(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end && !Application.Terminated() && !ConfigDeadlinePassed()) {
    Application.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}


// The build shown and compared: the version record's, while the build
// carries none the program's own number.
int32_t OwnBuild() { return AppVersion.Valid && AppVersion.Build > 0 ? AppVersion.Build : BrevanoBuild; }

constexpr uint8_t ProductKindAlbum = 12, WindowStylePopUp = 0;

// The failed-configuration notice in the loaded UI language.
std::string ShopUnreachableText() {
  static const char* const texts[] = {
      "The shop cannot be reached. Please check the network connection and start the program again.",
      "无法连接到商店。请检查网络连接后重新启动程序。",
      "無法連線到商店。請檢查網路連線後重新啟動程式。",
      "ショップに接続できません。ネットワーク接続を確認してから、もう一度起動してください。",
      "쇼핑몰에 연결할 수 없습니다. 네트워크 연결을 확인하신 후 다시 실행하여 주십시요."};
  const uint8_t lang = GetLanguage();
  return texts[lang <= 4 ? lang : 4];
}

}  // namespace

// Exec values are unescaped twice when read (string escapes, then the
// quoting rule), so a quoted character's backslash is itself doubled; "%"
// would start a field code.
std::string DesktopEntryText(const std::string& exePath) {
  std::string quoted = "\"";
  for (char c : exePath) {
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  return "[Desktop Entry]\nType=Application\nName=Brevano\nExec=" + quoted + "\nTerminal=false\nCategories=Graphics;\n";
}

TForm_Brevano::TForm_Brevano(TComponent* AOwner) : TForm(AOwner) {
  Form_Brevano = this;
  SetCaption("Brevano");
  SetBorderStyle(bsNoneBorder);
  SetColor(0x00363636);
  KeyPreview = true;
  Widget()->setMinimumSize(800, 600);
  int32_t w = 1100, h = 900;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    w = std::min(w, area.width());
    h = std::min(h, area.height());
    SetBounds(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
  } else {
    SetBounds(0, 0, w, h);
  }

  OP_Top = new TTitleBar(this);
  OP_Top->SetParent(this);
  OP_Top->OnItemClick = [this](TTitleItem item) { MenuClick(item); };
  OP_Top->OnBackgroundDblClick = [this] { ToggleMaximized(); };
  NB_Base = new TControl(this);
  NB_Base->SetParent(this);
  Page_Web = new TControl(this);
  Page_Web->SetParent(NB_Base);
  Page_Web->SetAlign(alClient);
  OP_Editor = new TControl(this);
  OP_Editor->SetParent(NB_Base);
  OP_Editor->SetAlign(alClient);
  OP_Editor->SetColor(clWhite);
  OP_Editor->Hide();
  Web = new TWebView(this);
  Web->SetParent(Page_Web);
  Web->SetAlign(alClient);
  Web->OnBeforeNavigate2 = [this](TComponent*, const std::string& url, const TNavigationInfo& info, bool& cancel) {
    WebBeforeNavigate2(url, info, cancel);
  };
  Web->OnDocumentComplete = [this](TComponent*, bool ok) { WebDocumentComplete(ok); };
  Web->OnError = [this](TComponent*, const std::string& msg) { WebError(msg); };

  // The progress bar sits in the title bar's middle.
  ProgOSX = new TProgressOSX(this);
  ProgOSX->SetParent(OP_Top);
  ProgOSX->SetBounds(482, 13, 400, 16);
  {
    TBitmap32 back(400, 16), bar(400, 16);
    FillRect32(&back, TRect{0, 0, 400, 16}, 0xFF505050);
    FillRect32(&bar, TRect{0, 0, 400, 16}, 0xFF2E8AD0);
    ProgOSX->SetProgBack(back);
    ProgOSX->SetProgBar(bar);
  }
  ProgOSX->Hide();
  WebXfer.OnStatus = [this](const VCL_WebXfer::TXferStatus& status) { WebXferStatus(status); };

  Timer_Web = new TTimer(this);
  Timer_Web->SetInterval(50);
  Timer_Web->SetEnabled(false);
  Timer_Web->OnTimer = [this](TComponent*) { Timer_WebTimer(); };

  // Start-up runs on the first activation; where a platform never activates
  // a window (offscreen, no window manager) the first show counts.
  OnActivate = [this](TComponent*) { FormActivate(); };
  OnShow = [this](TComponent*) { Application.PostCall(this, [this] { FormActivate(); }); };
  OnCloseQuery = [this](TComponent*, bool& canClose) { FormCloseQuery(canClose); };
  Resize();
}

TForm_Brevano::~TForm_Brevano() {
  if (Form_Brevano == this) Form_Brevano = nullptr;
  DebugLogSetViewer(nullptr);
}

void TForm_Brevano::Resize() {
  TForm::Resize();
  if (!OP_Top) return;
  const int32_t inner = std::max(0, Width() - 2 * FrameMargin);
  OP_Top->SetBounds(FrameMargin, FrameMargin, inner, BarHeight);
  NB_Base->SetBounds(FrameMargin, FrameMargin + BarHeight, inner, std::max(0, Height() - 2 * FrameMargin - BarHeight));
  NB_Base->AlignControls();
  OP_Top->SetMaximized(Widget()->window()->isMaximized());
}

void TForm_Brevano::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Qt::Edges edges;
  if (X < FrameMargin + 4) edges |= Qt::LeftEdge;
  if (X >= Width() - FrameMargin - 4) edges |= Qt::RightEdge;
  if (Y < FrameMargin + 4) edges |= Qt::TopEdge;
  if (Y >= Height() - FrameMargin - 4) edges |= Qt::BottomEdge;
  if (edges)
    if (QWindow* window = Widget()->window()->windowHandle()) window->startSystemResize(edges);
}

void TForm_Brevano::ToggleMaximized() {
  QWidget* window = Widget()->window();
  if (window->isMaximized()) window->showNormal();
  else window->showMaximized();
  OP_Top->SetMaximized(window->isMaximized());
  if (Form_Editor && window->isMaximized()) Form_Editor->WindowStateChanged(wsMaximized);
}

void TForm_Brevano::ShowPage(uint8_t page) {
  if (page > 1) return;
  FPage = page;
  Page_Web->SetVisible(page == 0);
  OP_Editor->SetVisible(page == 1);
  if (page == 1) OP_Top->SetItemVisible(tiEdit, false);
  NB_Base->AlignControls();
}

void TForm_Brevano::FormActivate() {
  if (!FFirstActivation) return;
  FFirstActivation = false;
  if (!RunStartup()) Application.Terminate();
}

bool TForm_Brevano::RunStartup() {
  InitPathWSs(ProgramDataFolder(), PathWSs);
  DebugLogOpen(PathWSs.Root + "log.txt", nullptr);
  Log("[App] App Start");

  // The system record joined the instance counter at start-up; without it
  // (a window made by a test) the window joins one of its own.
  const int instances = SysInfo.DataFolder.empty() || !StartupSettings.DataFolder.empty()
                            ? FInstance.Join(ProgramDataFolder() + "Instances")
                            : GetAppInstanceCount();
  if (instances >= 2) {
    ShowMultiRunWarning();
    return false;
  }
  // What a killed run left behind; no save of this instance runs yet.
  RemoveStaleSaveTemps(PathWSs.Editor);
  RemoveStaleSaveTemps(PathWSs.Order);
  RemoveLeftPageFiles(PathWSs.Temp);

  Log("[App] App Config");
  if (!LoadConfiguration()) return false;

  Log("[App] App Check Version");
  if (RunUpdaterIfNewer(Server_Info.URL_Version_Brevano)) return false;

  Log("[App] App Put Icon");
  PutDesktopEntry();

  SystemEnv().ProviderCode = 17;

  Debug = new TForm_cDlg_Debug(this);
  Debug->Hide();
  Debug->IsLoggedIn = [] { return IsLoggedIn(); };

  ShowPage(0);
  OP_Top->SetVersionText("b" + std::to_string(OwnBuild()));
  FLoginPageShown = !Server_Info.URL_Login.empty();
  const std::string login = NavigateWebKind(ukLogin);
  Log("[App] Web:Navi.Go:" + MaskPasswordInUrl(login));
  DebugLogSetViewer(&Debug->Memo_Dbg());
  ShowPage(0);
  Application.ProcessMessages();
  // The editor is made once the login page has loaded: made now, its work on
  // this thread would hold up the page's load. A page that does not load in
  // time gets the editor made beside it.
  FEditorPending = true;
  if (!FLoginPageShown || FLoginPageLoaded) {
    FinishStartup();
  } else {
    QTimer::singleShot(LoginPageWaitMs, Widget(), [this] { FinishStartup(); });
  }
  return true;
}

void TForm_Brevano::FinishStartup() {
  if (!FEditorPending || Application.Terminated()) return;
  FEditorPending = false;
  CreateChildWindows();
  FStartupDone = true;
  RunDeferredCommands();
  // After the login page: the first photo then costs what later ones cost.
  WarmJpegDecoder();
  QuitAfterLoginPage();
}

void TForm_Brevano::QuitAfterLoginPage() {
  if (StartupSettings.QuitAfterLoginPage && FLoginPageShown && FLoginPageLoaded && FStartupDone)
    Application.PostCall(nullptr, [] { Application.Terminate(); });
}

bool TForm_Brevano::LoadConfiguration() {
  // One deadline for every round: a silent or dripping server cannot hold
  // start-up longer than that.
  StartConfigDeadline(ServerSettings.ConfigDeadlineMs);
  struct TClear {
    ~TClear() { ClearConfigDeadline(); }
  } clear;
  for (int n = 1; n <= ServerSettings.ConfigRounds; ++n) {
    // Every round starts from an empty table, so that answers never mix.
    TServer_Info fresh;
    const bool ok = LoadServerConfig(fresh);
    Log("[App] App Config Retry #" + std::to_string(n));
    if (ok) {
      fresh.LoggedIn = Server_Info.LoggedIn;
      fresh.Id = Server_Info.Id;
      fresh.Pw = Server_Info.Pw;
      Server_Info = fresh;
      return true;
    }
    if (Application.Terminated() || ConfigDeadlinePassed()) break;
    if (n < ServerSettings.ConfigRounds) Pause(ServerSettings.ConfigRoundPauseMs);
  }
  if (FClosedInStartup) {
    Log("[App] App Config: closed before the configuration arrived");
    return false;
  }
  Log("[Err] App Config: no configuration (" +
      std::string(ConfigDeadlinePassed() ? "deadline passed" : "every round failed") + ")");
  FExitCode = 1;
  MessageBox(this, ShopUnreachableText(), "Brevano", MB_OK | MB_ICONERROR);
  return false;
}

bool TForm_Brevano::RunUpdaterIfNewer(const std::string& versionURL) {
  int32_t serverBuild = 0;
  // An unreadable version name starts no update.
  if (!ReadServerBuild(versionURL, serverBuild) || OwnBuild() >= serverBuild) return false;
  // The updater is installed beside the program (its folder may not be
  // writable, so nothing is written there first). Without it start-up goes on.
  const std::filesystem::path updater = std::filesystem::path(ExeFileName()).parent_path() / "brevano-update";
  std::error_code ec;
  if (!std::filesystem::exists(updater, ec)) {
    Log("[App] App Check Version: build " + std::to_string(serverBuild) + " offered, no updater");
    return false;
  }
  // The updater checks the offer and replaces the program file; only when it
  // did does the new build start and this one end. Any refusal or failure
  // leaves this build running. An argument list, never a command line: the
  // URL comes from the server.
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString::fromStdString(updater.string()),
                {QString::fromStdString(ExeFileName()), QStringLiteral("Brevano"), QString::fromStdString(versionURL),
                 QStringLiteral("--running-build"), QString::number(OwnBuild()), QStringLiteral("--no-restart")});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool finished = process.waitForStarted(5000);
  while (finished && !process.waitForFinished(20)) {
    Application.ProcessMessages();
    if (std::chrono::steady_clock::now() > end || Application.Terminated()) {
      process.kill();
      process.waitForFinished(2000);
      finished = false;
    }
  }
  const std::string said = Trim(process.readAll().toStdString());
  if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    Log("[App] App Update: build " + std::to_string(serverBuild) + " not installed, going on with build " +
        std::to_string(OwnBuild()) + (said.empty() ? std::string() : " (" + said + ")"));
    return false;
  }
  const bool started = QProcess::startDetached(QString::fromStdString(ExeFileName()), {});
  Log("[App] App Update: build " + std::to_string(serverBuild) + " installed" +
      (started ? ", restarting" : ", restart failed"));
  return started;
}

void TForm_Brevano::PutDesktopEntry() {
  const std::string folder = StartupSettings.DesktopFolder.empty() ? DesktopFolder() : StartupSettings.DesktopFolder;
  const std::filesystem::path file = std::filesystem::path(folder) / "Brevano.desktop";
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec) || std::filesystem::exists(file, ec)) return;
  if (!WriteFileReplacing(file.string(), DesktopEntryText(ExeFileName()))) return;
  std::filesystem::permissions(file, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
}

void TForm_Brevano::CreateChildWindows() {
  // The editor is the first user of the document records: their worker joins here.
  InitializeDocRecords();
  TProgressOSX::BeginProgress(ProgOSX, 100, "Loading...");
  if (!Progress) {
    Progress = new TForm_cDlg_Progress(this);
    AddToFormList(Progress);
  }
  TProgressOSX::StepProgress(ProgOSX, 10, "");
  if (!Preview) {
    Preview = new TForm_cDlg_Preview(this);
    AddToFormList(Preview);
  }
  TProgressOSX::StepProgress(ProgOSX, 20, "");
  if (!ColorPicker) {
    ColorPicker = new TForm_cDlg_ColorPicker(this);
    AddToFormList(ColorPicker);
  }
  TProgressOSX::StepProgress(ProgOSX, 25, "");
  CreateEditorWindow();
  if (Debug) {
    FillEnvReport(Debug->Memo_Dbg());
    Debug->Refresh();
  }
  TProgressOSX::EndProgress(ProgOSX);
}

void TForm_Brevano::CreateEditorWindow() {
  auto* editor = new TForm_Editor(this);
  Form_Editor = editor;
  editor->ActivationProgress = ProgOSX;
  editor->SetCaption(" 디자인편집");
  editor->Op_Top_Header->Hide();
  editor->SetBorderStyle(bsNoneBorder);
  editor->SetParent(OP_Editor);
  editor->SetBounds(0, 0, OP_Editor->Width(), OP_Editor->Height());
  editor->SetAlign(alClient);
  // Both host handles stand for the main window; the host is a pop-up window.
  editor->HostWindow = this;
  editor->NotifyWindow = this;
  SystemEnv().WebParam.WindowStyle = WindowStylePopUp;
  editor->OV->Vendor = vdAltivo;
  editor->OV->SetSyncAct(false);
  editor->OV->SetShowImgMProp(true);
  editor->OV->ShowPopUpMenu = false;
  editor->OV->FloatingPiP = true;
  editor->ProgressBox = Progress;
  editor->OnHoverPreview = [this](TPoint point, bool show, const std::string& fileName) {
    if (!Preview) return;
    if (show) Preview->ShowThumb(point, fileName);
    else Preview->HideThumb();
  };
  editor->HideWindowButtons();
  editor->Show();
  editor->FormActivate();
  AddToFormList(editor);
  // An editor given before start-up (a stand-in of the tests) stays.
  if (!FEditor) SetEditor(editor);
}

void TForm_Brevano::FillEnvReport(std::vector<std::string>& memo) {
  const auto line = [&memo](std::string label, const std::string& value) {
    label.resize(15, ' ');
    memo.push_back(label + ": " + value);
  };
  const std::string handle = std::to_string(static_cast<unsigned long long>(Widget()->winId()));
  std::string os = "Unknown";
  OSCodeName(GetOSCode(), os);
  memo.push_back("");
  memo.push_back("ActiveX 파라미터");
  memo.push_back("");
  line("Env Provider", Utf16ToUtf8(ProviderIdText(SystemEnv().ProviderCode)));
  line("WebP Provider", "Brevano");
  line("IE Handle", handle);
  line("ActiveX Handle", handle);
  line("Style Product", ProductKindName(ProductKindAlbum));
  line("Style Window", WindowStyleName(WindowStylePopUp));
  line("Style Method", OrderMethodName(0));
  line("Style Output", OutputFormatName(0));
  memo.push_back("");
  memo.push_back("시스템 정보 및 ActiveX 운영 방식");
  memo.push_back("");
  line("OS", os);
  line("IP", GetHostIP());
  line("CPU", GetCPUName());
  line("Mem", GetMemoryText());
  line("Name", GetComputerNameText());
  line("Pixel", std::to_string(GetColorDepth()) + "ppb");
  line("Date", NowStampText());
  line("IE Protected", SysInfo.ProtectedMode ? "True" : "False");
  line("Path Root", SysInfo.DataFolder);
  line("Path Common", SysInfo.CommonFolder);
  line("Registry", SysInfo.RegistryPath);
}

std::string TForm_Brevano::NavigateWebURL(const std::string& url) {
  if (!url.empty()) {
    Web->Navigate(url);
    for (int round = 0; round < 101 && Web->Busy(); ++round) Application.WaitMessages(1);
  }
  return url;
}

std::string TForm_Brevano::NavigateWebKind(uint8_t kind) {
  const std::string url = BuildServerURL(static_cast<TServerURLKind>(kind), 0);
  if (url.empty()) return url;
  return NavigateWebURL(url);
}

void TForm_Brevano::WebBeforeNavigate2(const std::string& url, const TNavigationInfo& info, bool& cancel) {
  cancel = false;
  try {
    const TPageCommand command = ParsePageCommand(url);
    if (command.Kind == wcNone) {
      Log("[App] Web:Navi.Before:none");
      return;
    }
    // Commands come only from the shop's own pages: the command URL and the
    // page it starts from on a shop origin, and no redirect on the way.
    if (info.Redirect || !IsShopOrigin(url) || !IsShopOrigin(info.FromURL)) {
      cancel = true;
      Log("[App] Web:Navi.Before:Refused (origin) " + MaskPasswordInUrl(url) + " from " +
          (info.Redirect ? std::string("a redirect") : MaskPasswordInUrl(info.FromURL)));
      return;
    }
    // During start-up a Login is carried out at once (it needs only the
    // addresses and the web timer); the other commands reach windows that
    // exist only at its end, so they are kept and carried out then.
    if (!FStartupDone && command.Kind != wcLogin) {
      if (!command.Parsed) {
        Log("[App] Web:Navi.Before:none");
        return;
      }
      cancel = true;
      FDeferredCommands.push_back(command);
      Log("[App] Web:Navi.Before:Deferred (start-up) " + MaskPasswordInUrl(url));
      return;
    }
    RunWebCommand(command, cancel);
  } catch (const std::exception& e) {
    cancel = true;
    Log(std::string("[Err] Web:Navi.Before: ") + e.what());
  }
}

void TForm_Brevano::RunDeferredCommands() {
  if (!FStartupDone || FCommandBusy || FDeferredCommands.empty()) return;
  const TPageCommand command = FDeferredCommands.front();
  FDeferredCommands.erase(FDeferredCommands.begin());
  Log("[App] Web:Navi.Before:Resumed " + MaskPasswordInUrl(command.Url));
  try {
    bool cancel = false;
    RunWebCommand(command, cancel);
  } catch (const std::exception& e) {
    Log(std::string("[Err] Web:Navi.Before: ") + e.what());
  }
  // A command that posted no work leaves the next one to run now.
  if (!FCommandBusy && !FDeferredCommands.empty()) Application.PostCall(this, [this] { RunDeferredCommands(); });
}

void TForm_Brevano::RunWebCommand(const TPageCommand& command, bool& cancel) {
  const std::string& url = command.Url;
  // One command at a time: its work may pump messages and bring the next.
  if (FCommandBusy) {
    cancel = true;
    Log("[App] Web:Navi.Before:Refused (busy) " + MaskPasswordInUrl(url));
    return;
  }
  // Download, FileSave and FileUpload need a logged-in customer and the editor.
  if (command.Kind == wcDownload || command.Kind == wcFileSave || command.Kind == wcFileUpload) {
    if (!IsLoggedIn() || !FEditor) {
      cancel = true;
      Log(std::string("[App] Web:Navi.Before:Refused (") + (!IsLoggedIn() ? "logged out" : "no editor") + ") " +
          MaskPasswordInUrl(url));
      return;
    }
  }
  // A Download that fails gives the design in the editor its own record back.
  if (command.Kind == wcDownload) FQfdBeforeDownload = Server_Info.QFD;
  // The callback only parses and cancels; the work runs after it returned.
  switch (ApplyPageCommand(command, Server_Info)) {
    case wcLogin:
      cancel = true;
      SetWebSchedule(Timer_Web, 1, BuildServerURL(ukHome, 0));
      Log("[App] Web:Navi.Before:Login");
      return;
    case wcDownload:
      cancel = true;
      PostCommand(&TForm_Brevano::OpenDownloadedDesign);
      return;
    case wcFileSave:
      cancel = true;
      Log("[App] Web:Navi.Before:Save");
      PostCommand(&TForm_Brevano::RunFileSave);
      return;
    case wcFileUpload:
      cancel = true;
      Log("[App] Web:Navi.Before:Upload");
      PostCommand(&TForm_Brevano::RunFileUpload);
      return;
    case wcPopupClose:
      cancel = true;
      Log("[App] Web:Navi.Before:Close");
      ShowPage(1);
      return;
    default:
      Log("[App] Web:Navi.Before:none");
      return;
  }
}

void TForm_Brevano::PostCommand(void (TForm_Brevano::*work)()) {
  FCommandBusy = true;
  Application.PostCall(this, [this, work] {
    try {
      (this->*work)();
    } catch (const std::exception& e) {
      Log(std::string("[Err] Web:Command: ") + e.what());
    }
    FCommandBusy = false;
    if (!FDeferredCommands.empty()) Application.PostCall(this, [this] { RunDeferredCommands(); });
  });
}

void TForm_Brevano::OpenDownloadedDesign() {
  const std::string designURL = Server_Info.QFD.FileName;
  const std::string local = PathWSs.Editor + DesignFileName(designURL);
  // Only a complete download opens: an older file of that name never does.
  std::error_code ec;
  std::string reason;
  if (!DownloadToFile(designURL, local, &reason) || !std::filesystem::is_regular_file(local, ec)) {
    Log("[Err] Web:Navi.Before:Down failed " + MaskPasswordInUrl(designURL) + " (" + reason + ")");
    // The editor keeps the design it shows, and that design its own record:
    // nothing is saved or ordered under the name that was not downloaded.
    const std::string& asked = Server_Info.QFD.DesignName;
    const std::string name = asked.empty() ? DesignFileName(designURL) : asked;
    Server_Info.QFD = FQfdBeforeDownload;
    MessageBox(nullptr, "디자인을 내려받지 못했습니다.\n" + name + (reason.empty() ? "" : "\n" + reason), "오류",
               MB_OK | MB_ICONERROR);
    return;
  }
  ShowPage(1);
  FEditor->ResetDocument();
  JpegScaleOff();
  OpenDesignInEditor(local);
  Log("[App] Web:Navi.Before:Down " + MaskPasswordInUrl(designURL));
  Log("[App] Web:Navi.Before:Load " + local);
}

bool TForm_Brevano::OpenDesignInEditor(const std::string& fileName) {
  Widget()->window()->raise();
  if (!IsLoggedIn() || !FEditor) return false;
  FEditor->OP_Body_Menu_TopResize();
  FEditor->OpenDesign(fileName);
  return true;
}

void TForm_Brevano::RunFileSave() {
  Widget()->window()->raise();
  if (!IsLoggedIn() || !FEditor) return;
  // An empty editor has nothing to save: the refusal comes over the shop's
  // page, which stays.
  if (FEditor->IsDocEmpty()) {
    MessageBox(nullptr, "빈 문서입니다.", "오류", MB_OK | MB_ICONERROR);
    return;
  }
  TRender render;
  ShowPage(1);
  FEditor->SaveAsImages(render);
  const std::string message = BuildServerURL(ukMessage, 0);
  if (!render.Done) {
    // Only the customer's own cancel ends here without a word.
    if (render.Failed.empty()) return;
    Log("[App] Editor_RenderToFile:Fail (render)");
    MessageBox(nullptr, "이미지 파일을 저장하지 못했습니다.\n" + render.Failed, "오류", MB_OK | MB_ICONERROR);
    // The shop hears of it behind the editor, which stays with its design.
    SetWebSchedule(Timer_Web, 1, message + "edit::order::N");
    return;
  }
  if (ConfirmFileSave()) {
    std::string reason, failed, why;
    if (!MoveRenderedFiles(render.Pairs, reason, failed, &why)) {
      // A final name was taken meanwhile or a file would not move: the save
      // did not complete, and the design stays in the editor.
      Log("[App] Editor_RenderToFile:Fail (" + reason + ")");
      MessageBox(nullptr, "이미지 파일을 저장하지 못했습니다.\n" + failed + (why.empty() ? "" : "\n" + why), "오류",
                 MB_OK | MB_ICONERROR);
      SetWebSchedule(Timer_Web, 1, message + "edit::order::N");
      return;
    }
    FEditor->ResetDocument();
    ShowPage(0);
    SetWebSchedule(Timer_Web, 1, message + "edit::order::Y");
    Log("[App] Editor_RenderToFile:Success Web_Schedule:" + MaskPasswordInUrl(Server_Info.Schedule.URL));
    OpenFolderInShell(std::filesystem::path(render.ImagePath).parent_path().string());
    Log("[App] Editor_RenderToFile:Success Shell:" + render.ImagePath);
  } else {
    Log("[App] Editor_RenderToFile:Fail");
    SetWebSchedule(Timer_Web, 1, message + "edit::order::N");
    ShowPage(0);
    DeleteRenderedFiles(render.Pairs);
  }
}

void TForm_Brevano::RunFileUpload() {
  Widget()->window()->raise();
  if (!IsLoggedIn() || !FEditor) return;
  const std::string option = UploadOptionText(Server_Info);
  const std::string message = BuildServerURL(ukMessage, 0);
  if (FEditor->UploadDesign(BuildServerURL(ukUpload, 0)) == 1) {
    FEditor->ResetDocument();
    SetWebSchedule(Timer_Web, 1, message + "edit::upload::Y" + option);
    Log("[App] Editor_UploadFile:Success Web_Schedule:" + MaskPasswordInUrl(Server_Info.Schedule.URL));
  } else {
    SetWebSchedule(Timer_Web, 1, message + "edit::upload::N" + option);
    Log("[App] Editor_UploadFile:Fail");
  }
}

void TForm_Brevano::WebXferStatus(const VCL_WebXfer::TXferStatus& status) {
  switch (status.Kind) {
    case 1: TProgressOSX::BeginProgress(ProgOSX, 100, status.Message); break;
    case 2: {
      // The bar is drawn (and the event loop run) at most 25 times a second.
      const auto now = std::chrono::steady_clock::now();
      if (status.Percent < 100 && now - FLastUploadStep < std::chrono::milliseconds(40)) break;
      FLastUploadStep = now;
      TProgressOSX::StepProgress(ProgOSX, status.Percent, std::to_string(status.Percent) + "%");
      break;
    }
    case 3: TProgressOSX::EndProgress(ProgOSX); break;
    default:
      if (!status.Message.empty()) Log("[App] Upload: " + VCL_WebXfer::MaskPassword(status.Message));
      break;
  }
}

void TForm_Brevano::WebDocumentComplete(bool) {
  Log("[App] Web:Navi.Complete:");
  FLoginPageLoaded = true;
  // Start-up goes on once this load has been handed back.
  if (FEditorPending) Application.PostCall(this, [this] { FinishStartup(); });
  QuitAfterLoginPage();
}

void TForm_Brevano::WebError(const std::string&) {
  MessageBox(nullptr, "웹 브라우저 구성 요소(QtWebEngine)를 시작할 수 없습니다. 설치를 확인해 주십시요.", "오류",
             MB_OK | MB_ICONERROR);
}

void TForm_Brevano::Timer_WebTimer() {
  Timer_Web->SetEnabled(false);
  // Taken and cleared first: a result scheduled during the navigation wait survives it.
  const std::string url = Server_Info.Schedule.URL;
  SetWebSchedule(Timer_Web, 0, "");
  NavigateWebURL(url);
  Log("[App] Web:Navi.Timer:" + MaskPasswordInUrl(url));
}

void TForm_Brevano::GoTo(uint8_t kind, bool switchPage) {
  const std::string url = NavigateWebKind(kind);
  Log("[App] Web:Navi.Go:" + MaskPasswordInUrl(url));
  if (switchPage) ShowPage(0);
}

void TForm_Brevano::MenuClick(TTitleItem item) {
  Widget()->window()->raise();
  const bool onEditor = FPage == 1;
  const auto ask = [this] { return AskUser("변경된 내용이 있습니다.", "계속 진행하시겠습니까 ?") == 0; };
  switch (item) {
    case tiHome:
      if (!IsLoggedIn()) return;
      if (!onEditor) return GoTo(ukHome, false);
      if (!ask()) return;
      if (FEditor) FEditor->ResetDocument();
      return GoTo(ukHome, true);
    case tiPoint:
    case tiOrderInfo:
    case tiNotice: {
      if (item != tiNotice && !IsLoggedIn()) return;
      const uint8_t kind = item == tiPoint ? ukPoint : item == tiOrderInfo ? ukOrderInfo : ukNotice;
      if (onEditor) OP_Top->SetItemVisible(tiEdit, true);
      return GoTo(kind, onEditor);
    }
    case tiAgent:
      if (!IsLoggedIn()) return;
      if (!onEditor) return GoTo(ukAgent, false);
      OP_Top->SetItemVisible(tiEdit, true);
      if (!ask()) return;
      if (FEditor) FEditor->ResetDocument();
      OP_Top->SetItemVisible(tiEdit, false);
      return GoTo(ukAgent, true);
    case tiEdit:
      if (!FEditor || FEditor->IsDocEmpty()) {
        MessageBox(nullptr, "빈 문서입니다.", "오류", MB_OK | MB_ICONERROR);
        return;
      }
      ShowPage(1);
      return;
    case tiMinimize:
      Widget()->window()->showMinimized();
      return;
    case tiMaximize:
      ToggleMaximized();
      return;
    case tiClose:
      Close();
      return;
    case tiVersion:
      if (++FVersionClicks >= 5) {
        OpenFolderInShell(PathWSs.Root);
        if (Debug) Debug->Show();
      }
      return;
    default:
      return;
  }
}

void TForm_Brevano::FormCloseQuery(bool& canClose) {
  // Closed while start-up still waits for the shop: the wait ends and the program with it.
  if (!FStartupDone) {
    canClose = true;
    FClosedInStartup = true;
    Application.Terminate();
    return;
  }
  if (FPage == 1) canClose = AskUser("변경된 내용이 있습니다.", "종료하시겠습니까 ?") == 0;
  else canClose = AskExit() == 0;
}

uint8_t TForm_Brevano::AskExit() { return AskExitQuestion(this); }

uint8_t TForm_Brevano::AskUser(const std::string& line1, const std::string& line2) {
  return AskUserQuestion(this, line1, line2);
}
