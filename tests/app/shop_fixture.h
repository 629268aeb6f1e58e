// The program started against the bundled shop, for the app tests.
#pragma once
#include <filesystem>
#include <string>

namespace shoptest {
class TShopProcess;
}

namespace appfixture {

// Starts shop in dir/shop and points the debug log, the program's data and
// desktop folders (under dir) and its configuration address at it, with the
// web view's loader ready. False when the shop or the loader would not start.
// With testControl the shop answers its switches (/_shop/set).
bool StartAgainstShop(const std::filesystem::path& dir, shoptest::TShopProcess& shop, bool testControl = false);

// The program's log (log.txt) in the data folder set above.
std::string ProgramLogFile();

}  // namespace appfixture
