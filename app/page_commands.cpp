/*
 * Answers two separate questions about a page URL: which command marker its path carries, and
 * whether it belongs to one of the shop's own origins. ClassifyWebCommand is pure text work and
 * looks at no origin; IsShopOrigin reduces both sides to a TOrigin through OriginOf and compares
 * those. Neither keeps anything between calls, so they can be asked in either order.
 */
#include "app/page_commands.h"

#include "foundation/text_routines.h"

#include <QUrl>

namespace {

struct TOrigin {
  std::string Scheme, Host;
  int Port = -1;
  bool operator==(const TOrigin&) const = default;
};

bool OriginOf(const std::string& url, TOrigin& origin) {
  const QUrl u = QUrl::fromEncoded(QByteArray::fromStdString(Trim(url)), QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) return false;
  origin.Scheme = u.scheme().toLower().toStdString();
  if (origin.Scheme != "http" && origin.Scheme != "https") return false;
  origin.Host = u.host().toLower().toStdString();
  origin.Port = u.port(origin.Scheme == "https" ? 443 : 80);
  return true;
}

}  // namespace

TWebCommand ClassifyWebCommand(const std::string& url) {
  static const struct { const char* Marker; TWebCommand Kind; } markers[] = {
      {"/PCAPP/CMDTYPE=LOGIN", wcLogin},       {"/PCAPP/CMDTYPE=DOWNLOAD", wcDownload},
      {"/PCAPP/CMDTYPE=FILESAVE", wcFileSave}, {"/PCAPP/CMDTYPE=FILEUPLOAD", wcFileUpload},
      {"/PCAPP/CMDTYPE=POPUPCLOSE", wcPopupClose}};
  // The path: after "scheme://authority", up to the query or fragment.
  std::string path = url;
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  path = UpperCase(path.substr(0, path.find_first_of("?#")));
  for (const auto& m : markers) {
    const std::string marker = m.Marker;
    for (size_t at = path.find(marker); at != std::string::npos; at = path.find(marker, at + 1)) {
      const size_t end = at + marker.size();
      // The marker has to end here: "/PCAPP/CMDTYPE=LOGIN&id=a" counts, "/PCAPP/CMDTYPE=LOGINX"
      // does not, and the search goes on behind it.
      if (end == path.size() || path[end] == '&') return m.Kind;
    }
  }
  return wcNone;
}

bool IsShopOrigin(const std::string& url, const TServer_Info& info) {
  TOrigin origin;
  if (!OriginOf(url, origin)) return false;
  const std::string* urls[] = {&info.URL_Version_Brevano, &info.URL_Version_Remover, &info.URL_Resources,
                               &info.URL_Login, &info.URL_Home, &info.URL_Point, &info.URL_Agent,
                               &info.URL_OrderInfo, &info.URL_Notice, &info.URL_Order, &info.URL_Message,
                               &info.URL_ServiceApp, &info.URL_Upload};
  TOrigin shop;
  if (OriginOf(BuildServerURL(info, ukConfig, 0), shop) && shop == origin) return true;
  // An empty configuration URL has no host, so OriginOf refuses it and it can match nothing.
  for (const std::string* u : urls)
    if (OriginOf(*u, shop) && shop == origin) return true;
  return false;
}

bool IsShopOrigin(const std::string& url) { return IsShopOrigin(url, Server_Info); }
