// The web view: the shop's pages in a QtWebEngine view inside a control.
// Every main-frame navigation (links, scripts, form GETs, redirects, typed
// loads and pop-ups, which open in the same view) passes OnBeforeNavigate2
// first with the URL as the engine encoded it, the URL of the page it starts
// from (the page shown when it was asked for) and whether it is a redirect;
// cancelling stops it.
// Downloads started by pages are refused: the program fetches its files itself.
#pragma once
#include "platform/controls.h"

#include <functional>
#include <string>

class QWebEngineView;
class TWebPage;

struct TNavigationInfo {
  std::string FromURL;   // encoded; empty before the first page
  bool Redirect = false;
};

class TWebView final : public TControl {
public:
  explicit TWebView(TComponent* AOwner);
  ~TWebView() override;

  // Starts a navigation and sets Busy until it completes (or fails, or is
  // cancelled). A call made before the view is on screen is kept and carried
  // out as soon as it is.
  void Navigate(const std::string& url);
  bool Busy() const { return FBusy; }
  // The URL of the current page (encoded).
  std::string LocationURL() const;
  // Runs a script in the current page; done receives its result as text.
  void RunScript(const std::string& script, std::function<void(const std::string&)> done = {});

  void Resize() override;

  std::function<void(TComponent* Sender, const std::string& URL, const TNavigationInfo& Info, bool& Cancel)>
      OnBeforeNavigate2;
  std::function<void(TComponent* Sender, bool Success)> OnDocumentComplete;
  std::function<void(TComponent* Sender, const std::string& Msg)> OnError;

private:
  friend class TWebPage;
  bool BeforeNavigate(const std::string& url, bool redirect);
  void LoadFinished(bool ok);

  QWebEngineView* FView = nullptr;
  TWebPage* FPage = nullptr;
  bool FBusy = false;
  std::string FBusyURL;  // encoded; the load Busy waits for
};

// Sets up the web profile under folder before the first view is made:
// cookies and storage persist there; the HTTP cache and the visited links
// stay in memory, since shop page URLs carry the customer's password. Needs the application object. Tests and CI
// run with QTWEBENGINE_DISABLE_SANDBOX=1.
bool PrepareWebView2Loader(const std::string& folder);
