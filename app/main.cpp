// brevano: the program. Units start in dependency order and stop in reverse.
//
//   brevano [debug] [--server URL] [--config-url URL]
//
// --server names the shop's configuration host (the configuration folder's
// path is added to it); --config-url (or BREVANO_CONFIG_URL) gives the whole
// configuration URL. A first argument of exactly "debug" selects the test
// configuration host. For tests: --config-pause MS (pause between failed
// configuration rounds), --config-deadline MS (the whole configuration
// fetch, 60000 by default) and --quit-after-login-page.
#include "app/dialogs/question_dialogs.h"
#include "app/editor/skins.h"
#include "app/main_window.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "document/doc_records.h"
#include "document/raster_marks.h"
#include "foundation/cursors.h"
#include "foundation/debug_log.h"
#include "foundation/language_texts.h"
#include "foundation/sound_effects.h"
#include "foundation/sys_info.h"
#include "foundation/touch_input.h"
#include "imaging/jpeg_info.h"
#include "imaging/tone_effects.h"
#include "platform/application.h"
#include "platform/platform.h"
#include "platform/web_view.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ParseArguments(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "debug") ServerSettings.UseTestServer = true;
  if (const char* url = std::getenv("BREVANO_CONFIG_URL"); url && *url) ServerSettings.ConfigURL = url;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--server" && hasValue) ServerSettings.ConfigHost = argv[++i];
    else if (a == "--config-url" && hasValue) ServerSettings.ConfigURL = argv[++i];
    else if (a == "--config-pause" && hasValue) ServerSettings.ConfigRoundPauseMs = std::atoi(argv[++i]);
    else if (a == "--config-deadline" && hasValue) ServerSettings.ConfigDeadlineMs = std::atoi(argv[++i]);
    else if (a == "--quit-after-login-page") StartupSettings.QuitAfterLoginPage = true;
    else if (a != "debug" || i != 1) {
      if (a.rfind("--", 0) == 0) {
        std::fprintf(stderr, "brevano: unknown argument %s\n", a.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArguments(argc, argv)) return 2;
  PreparePlatform(true);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qtApp(argc, argv);
  InitializePlatform();
  PrepareEditorSkins();
  InitializeSysInfo();
  InitializeDebugLog();
  // Entries made before log.txt opens, and after it closes, go beside it.
  SetDebugLogDefaultFolder(PathWSsRoot(ProgramDataFolder()));
  InitializeLanguageTexts();
  InitializeCursors();
  InitializeTouchInput();
  InitializeSoundEffects();
  SetJpegLibraryFolder(SysInfo.CommonFolder);
  InitializeToneEffects();
  InitializeDocRecordsLater();
  InitializeMarkPictures();
  PrepareWebView2Loader(SysInfo.CommonFolder + "Edge/");
  CreateResourceLists(ResourceLists);

  InstallDialogPresenters();
  Application.Title = "Brevano";
  auto* form = new TForm_Brevano(nullptr);
  Application.MainForm = form;
  form->Show();
  int result = Application.Run();
  if (result == 0) result = form->ExitCode();
  delete form;

  FreeResourceLists(ResourceLists);
  FinalizeMarkPictures();
  FinalizeDocRecords();
  FinalizeToneEffects();
  FinalizeSoundEffects();
  FinalizeLanguageTexts();
  FinalizeDebugLog();
  FinalizeSysInfo();
  FinalizePlatform();
  return result;
}
