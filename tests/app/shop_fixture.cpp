/*
 * Starts the shop first, because the configuration address is built from its base address, and
 * then fills the settings that the program under test reads.
 */
#include "tests/app/shop_fixture.h"

#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "platform/web_view.h"
#include "tests/server/shop_process.h"

namespace appfixture {

bool StartAgainstShop(const std::filesystem::path& dir, shoptest::TShopProcess& shop, bool testControl) {
  if (!shop.Start(dir / "shop", testControl ? QStringList{"--test-control"} : QStringList{})) return false;
  InitializeDebugLog();
  // The closing slash is required: ProgramLogFile appends its relative path directly to this text.
  StartupSettings.DataFolder = (dir / "data").string() + "/";
  StartupSettings.DesktopFolder = (dir / "no-desktop").string();
  ServerSettings.ConfigURL = shop.Base + ConfigFolderPath;
  return PrepareWebView2Loader((dir / "edge").string());
}

std::string ProgramLogFile() { return StartupSettings.DataFolder + "Provider/Brevano/log.txt"; }

}  // namespace appfixture
