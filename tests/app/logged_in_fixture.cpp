/*
 * Shows a main window, waits for its first page, then fills in and submits the login form by
 * script. ShowLoggedIn returns without waiting for the login to finish; AtHome does that, pumping
 * messages until the page settles at the address left in home.
 */
#include "tests/app/logged_in_fixture.h"

#include "app/main_window.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/support/test_support.h"

namespace appfixture {

TForm_Brevano* ShowLoggedIn(const std::string& shopBase, std::string& home) {
  auto* form = new TForm_Brevano(nullptr);
  form->SetBounds(0, 0, 1400, 900);
  form->Show();
  const std::string logFile = ProgramLogFile();
  if (!PumpUntil([&] {
        return form->StartupDone() &&
               testsupport::ReadFileBytes(logFile).find("[App] Web:Navi.Complete:") != std::string::npos;
      }, 60000))
    return form;
  form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pw';"
                       "document.getElementById('login').click()");
  // AtHome compares whole addresses, so this query must match the page's exactly.
  home = shopBase + "/home.html?id=kim&pw=pw";
  return form;
}

bool AtHome(TForm_Brevano& form, const std::string& home) {
  return PumpUntil([&] { return form.Web->LocationURL() == home && !form.Web->Busy() && !form.CommandBusy(); },
                   30000);
}

}  // namespace appfixture
