// The help window: one page of the shop's help site in a second web view
// on the program's web profile, loaded at the first activation. Pages shown
// here carry no commands: the view has no command handler.
#pragma once
#include <string>

#include "platform/controls.h"

class TWebView;

struct THelpSettings {
  // Scheme and host of the help site; empty: those of URL_Resources.
  std::string Site;
};
extern THelpSettings HelpSettings;

// The site's address: the setting, or the scheme, host and port of URL_Resources.
std::string HelpSiteURL();
// Site + "/help/help" + two-digit number + ".html"; empty without a site.
std::string HelpPageURL(int number);

class TForm_Web final : public TForm {
public:
  explicit TForm_Web(TComponent* AOwner);

  std::string PageURL;
  TWebView* Web = nullptr;
  void FormActivate();
  bool FirstActivation() const { return FFirst; }

private:
  bool FFirst = true;
};
