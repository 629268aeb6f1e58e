/*
 * Builds help page addresses and shows one page in a web view. The address comes from HelpSettings
 * or else from the shop's resource address. PageURL has to be set before the window is first
 * activated, because that is the only time it is read.
 */
#include "app/dialogs/help_window.h"

#include <QUrl>
#include <cstdio>

#include "app/dialogs/dialog_look.h"
#include "app/shop/server_link.h"
#include "platform/application.h"
#include "platform/web_view.h"

THelpSettings HelpSettings;

std::string HelpSiteURL() {
  if (!HelpSettings.Site.empty()) return HelpSettings.Site;
  const QUrl res(QString::fromStdString(Server_Info.URL_Resources));
  if (!res.isValid() || res.host().isEmpty()) return "";
  // Path, query, fragment and user information are dropped; scheme, host and port remain.
  return res.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::StripTrailingSlash)
      .toStdString();
}

std::string HelpPageURL(int number) {
  std::string site = HelpSiteURL();
  if (site.empty()) return "";
  while (!site.empty() && site.back() == '/') site.pop_back();
  // Pads to two digits: 7 gives help07.html, while 123 keeps all three.
  char name[32];
  std::snprintf(name, sizeof name, "/help/help%02d.html", number);
  return site + name;
}

TForm_Web::TForm_Web(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("\xeb\x8f\x84\xec\x9b\x80\xeb\xa7\x90");  // 도움말
  SetBounds(0, 0, 852, 586);
  CentreOnOwner(this, dynamic_cast<TControl*>(AOwner));
  Web = new TWebView(this);
  Web->SetParent(this);
  Web->SetAlign(alClient);
  AlignControls();
  OnActivate = [this](TComponent*) { FormActivate(); };
  // Where a platform never activates a window, the first show counts.
  OnShow = [this](TComponent*) { Application.PostCall(this, [this] { FormActivate(); }); };
}

void TForm_Web::FormActivate() {
  // Activation and the call posted by OnShow both arrive here; the flag lets only the first one
  // load the page.
  if (!FFirst) return;
  FFirst = false;
  if (!PageURL.empty()) Web->Navigate(PageURL);
}
