// The main window against the bundled shop with the customer logged in, for
// the tests that drive the editor as a person does.
#pragma once
#include <string>

class TForm_Brevano;

namespace appfixture {

// A 1400 x 900 main window, shown, its start-up done and the shop's login
// page answered for "kim"; home is the home page the login leads to. Null
// when start-up does not finish.
TForm_Brevano* ShowLoggedIn(const std::string& shopBase, std::string& home);

// Whether the web page settles at home with no page command under way.
bool AtHome(TForm_Brevano& form, const std::string& home);

}  // namespace appfixture
