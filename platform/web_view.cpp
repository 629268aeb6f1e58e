/*
 * Shows web pages in a Qt WebEngine view that fills a control, and lets the control's user veto
 * main-frame navigation. The page object puts main-frame requests to BeforeNavigate, whose answer
 * decides whether the load goes on. Navigate sets the busy mark with the encoded URL,
 * BeforeNavigate moves that URL along with redirects, and the loadingChanged handler clears the
 * mark when a load of it ends. PrepareWebView2Loader has to run before the first view is built,
 * because a view picks its profile once, in its constructor.
 */
#include "platform/web_view.h"

#include <QDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

namespace {
// Null until PrepareWebView2Loader succeeds; a view built before that keeps Qt's default profile.
QWebEngineProfile* SharedProfile = nullptr;

// FBusyURL and the URLs it is compared with take this one spelling, so plain string equality
// works; a blank is %20 on both sides.
std::string Encoded(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }
}

class TWebPage final : public QWebEnginePage {
public:
  TWebPage(QWebEngineProfile* profile, TWebView* owner) : QWebEnginePage(profile), FOwner(owner) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // Subframe requests pass unasked, and so does a request that comes after the owner's
    // destructor has cleared FOwner.
    if (!isMainFrame || !FOwner) return true;
    return FOwner->BeforeNavigate(Encoded(url), type == NavigationTypeRedirect);
  }
  // Pop-ups (window.open, target=_blank) load in this page, through the same hook.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
  friend class TWebView;
  TWebView* FOwner;
};

bool PrepareWebView2Loader(const std::string& folder) {
  if (SharedProfile) return true;
  const QString root = QString::fromStdString(folder);
  if (!QDir().mkpath(root)) return false;
  SharedProfile = new QWebEngineProfile(QStringLiteral("Brevano"));
  SharedProfile->setPersistentStoragePath(root + QStringLiteral("/storage"));
  SharedProfile->setCachePath(root + QStringLiteral("/cache"));
  SharedProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  SharedProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  QObject::connect(SharedProfile, &QWebEngineProfile::downloadRequested,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  return true;
}

TWebView::TWebView(TComponent* AOwner) : TControl(AOwner) {
  QWebEngineProfile* profile = SharedProfile ? SharedProfile : QWebEngineProfile::defaultProfile();
  FView = new QWebEngineView(Widget());
  FPage = new TWebPage(profile, this);
  FView->setPage(FPage);
  QObject::connect(FPage, &QWebEnginePage::loadFinished, [this](bool ok) { LoadFinished(ok); });
  // Busy ends with the load of the URL asked for, not with any load: a
  // cancelled link's load may end after a Navigate, and a Navigate made while
  // a load runs ends both with one completion.
  QObject::connect(FPage, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& info) {
    if (FBusy && info.status() != QWebEngineLoadingInfo::LoadStartedStatus && Encoded(info.url()) == FBusyURL)
      FBusy = false;
  });
  QObject::connect(FPage, &QWebEnginePage::renderProcessTerminated,
                   [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                     if (status != QWebEnginePage::NormalTerminationStatus && OnError) OnError(this, "Edge Error");
                   });
  FView->setGeometry(0, 0, Width(), Height());
}

TWebView::~TWebView() {
  // Cleared first, so that a request raised during the deletes below does not call into a
  // half-destroyed control.
  if (FPage) FPage->FOwner = nullptr;
  delete FView;  // before the page it shows
  delete FPage;
}

void TWebView::Navigate(const std::string& url) {
  const QUrl target = QUrl::fromEncoded(QByteArray::fromStdString(url));
  FBusy = true;
  // Set before load(), so that a request raised from within it already finds the new URL.
  FBusyURL = Encoded(target);
  FPage->load(target);
}

std::string TWebView::LocationURL() const { return Encoded(FPage->url()); }

void TWebView::RunScript(const std::string& script, std::function<void(const std::string&)> done) {
  // The result arrives later, so done is captured by copy. A result without a text form, such as
  // undefined, comes as an empty string.
  FPage->runJavaScript(QString::fromStdString(script), [done](const QVariant& result) {
    if (done) done(result.toString().toStdString());
  });
}

void TWebView::Resize() {
  TControl::Resize();
  if (FView) FView->setGeometry(0, 0, Width(), Height());
}

bool TWebView::BeforeNavigate(const std::string& url, bool redirect) {
  bool cancel = false;
  if (OnBeforeNavigate2) {
    TNavigationInfo info;
    info.FromURL = Encoded(FPage->url());
    info.Redirect = redirect;
    OnBeforeNavigate2(this, url, info, cancel);
  }
  // A redirect or another navigation taken meanwhile replaces the load Busy waits for.
  if (FBusy && !cancel) FBusyURL = url;
  return !cancel;
}

void TWebView::LoadFinished(bool ok) {
  if (OnDocumentComplete) OnDocumentComplete(this, ok);
}
