// What the bundled shop serves: the configuration list, the shop's pages
// (Korean and English) whose links send the program's page commands, the
// resource index with one list per palette category and the pictures they
// name, designs and layout templates, help pages and the removal tool.
// Everything is made from the shop's base address (documents on their first
// request); nothing is read from outside but the system's own font files
// that the font list offers.
#pragma once
#include "server/shop_designs.h"

#include <map>
#include <string>
#include <vector>

struct TShopAsset {
  std::string ContentType;
  std::string Body;
  std::string FilePath;  // served from this file instead of Body when set
  bool Document = false; // a QFD document made on first request from Plan
  TShopDocumentPlan Plan;
};

struct TShopSite {
  std::string Base;        // "http://127.0.0.1:PORT"
  std::string UploadBase;  // the upload listener, "http://127.0.0.1:PORT"
  int Build = 1;           // build number in the version file name
  std::map<std::string, TShopAsset> Assets;  // by request path
  std::vector<std::string> Notes;            // what could not be made
  std::string Folder;                        // the server's own folder
};

// The configuration folder's path on the shop's configuration server.
extern const char* const ShopConfigPath;

std::string ShopConfigText(const TShopSite& site);
// Fills Assets: configuration, resource index, lists, pictures, help pages.
void BuildShopSite(TShopSite& site);

// A page of the shop: name is "login" ("login-again": with a word to enter
// both fields), "home", "point", "agent", "orderinfo",
// "notice", "order", "message", "service" or "cart"; params are the decoded query
// values, rawQuery the query as it arrived. False for an unknown name.
bool RenderShopPage(const TShopSite& site, const std::string& name,
                    const std::multimap<std::string, std::string>& params,
                    const std::string& rawQuery, std::string& html);

std::string HtmlEscape(const std::string& text);
// The value of name in a raw query ("a=1&b=2"), undecoded; empty when absent.
std::string RawQueryValue(const std::string& rawQuery, const std::string& name);
