/*
 * Builds the content of a small test shop. BuildShopSite fills site.Assets, keyed by URL path,
 * with the configuration text, the resource lists and their drawn pictures, the design documents
 * and the help pages; RenderShopPage makes the pages that depend on the query when they are asked
 * for. Base, UploadBase and Build have to be set before BuildShopSite runs, as the configuration
 * text is put together from them at once. The lists hold one item per line with fields joined by
 * "::", and the file names in them must match the asset paths registered beside them.
 */
#include "server/shop_content.h"

#include "server/shop_designs.h"
#include "server/shop_picture.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

const char* const ShopConfigPath = "/quillsys/_brevanoeditor/config/";

namespace {

// One orderable design: its fields make up the links of the home page and the plan of its
// document.
struct TDesign {
  const char* File;     // under /designs/, no "=" in the name
  const char* Product;  // shown name, UTF-8
  const char* Name;     // design name, used raw for titles and file names
  // Written into the links as plain decimal numbers, in this order.
  int Pages, Price, PagePrice;
  // The last field of the option text; the first design's value also serves alone as the Option of
  // the save link.
  const char* Option5;
  float PageWidthMm = 420, PageHeightMm = 297;
};

// The order matters: the home page takes entry 0 for its save and upload links. Entries without a
// page size keep 420 by 297 mm.
const TDesign Designs[] = {
    {"album01.qfd", "포토북", "album01", 20, 15000, 500, "A4"},
    {"calendar01.qfd", "Wall Calendar", "calendar01", 13, 12000, 0, "A3"},
    {"board01.qfd", "포토 보드", "board01", 1, 9000, 0, "30x40"},
    // Small pages: a whole book renders in moments (the long runs use it).
    {"cards01.qfd", "포토 카드", "cards01", 4, 6000, 500, "10x15", 150, 100},
};

// Form encoding of UTF-8 text: letters, digits and - . _ stay, a blank is "+".
std::string FormEncode(const std::string& text) {
  std::string out;
  // Read as unsigned char: isalnum needs that, and a negative char would print as more than two
  // hex digits. "포" is the bytes ED 8F AC and becomes "%ED%8F%AC".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') out.push_back(static_cast<char>(c));
    else if (c == ' ') out.push_back('+');
    else {
      // Room for the percent sign, two digits and the terminator.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string Param(const std::multimap<std::string, std::string>& params, const std::string& name) {
  auto it = params.find(name);
  // A missing name and an empty value look the same to the caller.
  return it == params.end() ? std::string() : it->second;
}

// Title and body go in as HTML, so text that comes from the query has to be escaped by the caller.
// The title appears twice, in the head and as the heading.
std::string Page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title>\n<style>body{font-family:sans-serif;margin:24px}a.cmd,button{display:inline-block;"
         "margin:4px;padding:6px 12px;border:1px solid #888;border-radius:4px;text-decoration:none;"
         "color:#000;background:#eee}</style></head>\n<body>\n<h1>" + title + "</h1>\n" + body +
         "</body></html>\n";
}

// Only the address is escaped, which keeps its "&" and quotes inside the attribute; id and text go
// in as they are.
std::string CommandLink(const std::string& id, const std::string& href, const std::string& text) {
  return "<a class=\"cmd\" id=\"" + id + "\" href=\"" + HtmlEscape(href) + "\">" + text + "</a>\n";
}

// The command and its parameters sit in the path, without a "?". For the second design the option
// reads "Wall+Calendar::calendar01::13::12000::0::A3". Only the product name is encoded, since the
// other fields in the table are plain ASCII without "&" or "=".
std::string DownloadHref(const TShopSite& site, const TDesign& d) {
  return "/PCApp/CmdType=Download&Option=" + FormEncode(d.Product) + "::" + d.Name + "::" +
         std::to_string(d.Pages) + "::" + std::to_string(d.Price) + "::" + std::to_string(d.PagePrice) +
         "::" + d.Option5 + "&FileName=" + site.Base + "/designs/" + d.File;
}

// The same six fields in the same order as in DownloadHref; a change to one needs the same change
// in the other.
std::string UploadOption(const TDesign& d) {
  return FormEncode(d.Product) + "::" + d.Name + "::" + std::to_string(d.Pages) + "::" +
         std::to_string(d.Price) + "::" + std::to_string(d.PagePrice) + "::" + d.Option5;
}

std::string UserLine(const std::multimap<std::string, std::string>& params) {
  // An empty or missing id counts as not logged in. The id comes from the query, so it is escaped
  // before it is shown.
  const std::string id = Param(params, "id");
  return id.empty() ? "<p id=\"user\">로그인하지 않음 / Not logged in</p>\n"
                    : "<p id=\"user\">" + HtmlEscape(id) + " 님 환영합니다 / Welcome, " + HtmlEscape(id) + "</p>\n";
}

void AddPng(TShopSite& site, const std::string& path, TShopShape shape, int hue, int w, int h, bool alpha) {
  // The picture is drawn and encoded here, while the site is built, and replaces an asset already
  // stored under the same path. The last value stays empty, as the content is held in memory.
  site.Assets[path] = {"image/png", EncodePng(DrawShopPicture(shape, hue, w, h, alpha)), ""};
}

void AddText(TShopSite& site, const std::string& path, const std::string& text) {
  site.Assets[path] = {"text/plain; charset=utf-8", text, ""};
}

// The four items of a clip-art-like category: two themes with two items each.
struct TClipKind {
  const char* Category;
  const char* List;  // path below /res/
  // Both the first field of the list lines and the stem of the picture names, as in "star_01.png"
  // for a code "star".
  const char* Code;
  TShopShape Shape;
  // Starting hue; item i adds 15 * i, so 40 gives 55, 70, 85 and 100.
  int Hue;
};

const TClipKind ClipKinds[] = {
    {"Line", "clipart/line.txt", "line", ssStripes, 0},
    {"Symbol", "clipart/symbol.txt", "symbol", ssStar, 40},
    {"Shape", "clipart/shape.txt", "shape", ssDisc, 80},
    {"Product", "clipart/product.txt", "product", ssSquare, 120},
    {"InfoGraph", "clipart/infograph.txt", "infograph", ssRing, 160},
    {"Vector", "clipart/vector.txt", "vector", ssStar, 280},
};

// Items pick their theme by (i - 1) / 2: items 1 and 2 take the first, items 3 and 4 the second. A
// fifth item would need a third theme.
const char* const Themes[] = {"기본", "여행"};

// Font files of the system; those that are not installed are left out of the list.
const struct {
  const char* File;
  const char* Face;
  const char* Name;
} Fonts[] = {
    {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "NanumGothic", "나눔고딕"},
    {"/usr/share/fonts/truetype/nanum/NanumBarunGothic.ttf", "NanumBarunGothic", "나눔바른고딕"},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "Liberation Sans", "Liberation Sans"},
};

void BuildResources(TShopSite& site) {
  // Gathers one "category::list path" line per category. The font, frame and layout blocks add
  // their own, and the rest are appended at the end, so the index is stored last.
  std::string index;
  // Font: 6 items, the file in item 5.
  {
    std::string list = "// font list: code::name::number::face::-::file\n";
    int n = 0;
    for (const auto& f : Fonts) {
      if (!std::filesystem::exists(f.File)) {
        // A missing font leaves a note and does not stop the build. The number is raised only for
        // listed fonts, so it has no gaps: without the second font, the third gets number 2.
        site.Notes.push_back(std::string("font not installed: ") + f.File);
        continue;
      }
      const std::string file = std::filesystem::path(f.File).filename().string();
      // The content stays empty and the third value names the file on disk, unlike the drawn
      // pictures.
      site.Assets["/res/font/" + file] = {"font/ttf", "", f.File};
      list += std::string("font::") + f.Name + "::" + std::to_string(++n) + "::" + f.Face + "::-::" + file + "\n";
    }
    AddText(site, "/res/font/list.txt", list);
    index += "Font::font/list.txt\n";
  }
  // Frame: 8 items, thumbnail 4, file 5.
  {
    std::string list = "// frame list: code::kind::number::name::thumbnail::file::width::height\n";
    for (int i = 1; i <= 4; ++i) {
      const std::string stem = "frame_0" + std::to_string(i);
      AddPng(site, "/res/frame/" + stem + "_t.png", ssFrame, 30 * i, 80, 80, true);
      // The size is repeated at the end of the list line as "400::300"; the two must change
      // together.
      AddPng(site, "/res/frame/" + stem + ".png", ssFrame, 30 * i, 400, 300, true);
      list += "frame::frame::" + std::to_string(i) + "::" + Themes[(i - 1) / 2] + " 액자 " + std::to_string(i) +
              "::" + stem + "_t.png::" + stem + ".png::400::300\n";
    }
    AddText(site, "/res/frame/list.txt", list);
    index += "Frame::frame/list.txt\n";
  }
  // Line, Symbol, Shape, Product, InfoGraph, Vector: 6 items, thumbnail 4, PNG 5, theme 3.
  for (const auto& k : ClipKinds) {
    std::string list = std::string("// ") + k.Code + " list: code::kind::number::theme::thumbnail::picture\n";
    // Each kind gets four items. Their pictures lie under /res/clipart/, the folder the lists
    // themselves are in, so the lines name them without a folder.
    for (int i = 1; i <= 4; ++i) {
      const std::string stem = std::string(k.Code) + "_0" + std::to_string(i);
      // Thumbnail and picture share shape and hue and differ only in size.
      AddPng(site, "/res/clipart/" + stem + "_t.png", k.Shape, k.Hue + 15 * i, 80, 80, true);
      AddPng(site, "/res/clipart/" + stem + ".png", k.Shape, k.Hue + 15 * i, 256, 256, true);
      list += std::string(k.Code) + "::clip::" + std::to_string(i) + "::" + Themes[(i - 1) / 2] + "::" + stem +
              "_t.png::" + stem + ".png\n";
    }
    AddText(site, std::string("/res/") + k.List, list);
  }
  // Layout: 10 items, Cover/Page 1, number 2, thumbnail 4, document 5, photo count 8.
  {
    std::string list = "// layout list: code::Cover|Page::number::name::thumbnail::document::-::-::photos::-\n";
    // The photo count picks the document, so the first two entries share one. Counts must stay
    // between 1 and 10, the range BuildDocuments makes.
    const struct { const char* Kind; int Photos; } layouts[] = {{"Cover", 1}, {"Page", 1}, {"Page", 2}, {"Page", 3}, {"Page", 4}};
    int n = 0;
    for (const auto& l : layouts) {
      char doc[16];
      // A count of 2 gives "p0201.qfd"; BuildDocuments forms its names with the same pattern.
      std::snprintf(doc, sizeof doc, "p%02d01.qfd", l.Photos);
      // Raises n, which the hue and the list line below then use as the item number.
      const std::string stem = "layout_0" + std::to_string(++n);
      AddPng(site, "/res/layout/" + stem + "_t.png", ssSquare, 200 + 10 * n, 80, 60, false);
      list += std::string("layout::") + l.Kind + "::" + std::to_string(n) + "::사진 " + std::to_string(l.Photos) +
              "장 / " + std::to_string(l.Photos) + " photos::" + stem + "_t.png::" + doc + "::-::-::" +
              std::to_string(l.Photos) + "::-\n";
    }
    AddText(site, "/res/layout/list.txt", list);
    index += "Layout::layout\\list.txt\n";
  }
  // Icon: 8 items, thumbnail 5, file 6, theme 3.
  {
    std::string list = "// icon list: code::kind::number::theme::-::thumbnail::file::-\n";
    for (int i = 1; i <= 4; ++i) {
      const std::string stem = "icon_0" + std::to_string(i);
      AddPng(site, "/res/icon/" + stem + "_t.png", ssRing, 300 + 10 * i, 80, 80, true);
      AddPng(site, "/res/icon/" + stem + ".png", ssRing, 300 + 10 * i, 128, 128, true);
      // The "-" fields hold the place of unused columns, so that the thumbnail stays field 5 and
      // the file field 6, counted from 0.
      list += "icon::icon::" + std::to_string(i) + "::" + Themes[(i - 1) / 2] + "::-::" + stem + "_t.png::" + stem +
              ".png::-\n";
    }
    AddText(site, "/res/icon/list.txt", list);
  }
  // BackGround: 8 items, Cover/Page 1, number 2, subfolder 4, thumbnail 5, picture 6.
  {
    std::string list = "// background list: code::Cover|Page::number::name::folder::thumbnail::picture::-\n";
    // Folder goes both into the asset path and into its own field of the line, while the file
    // names in the line stay without it.
    const struct { const char* Kind; const char* Folder; const char* Name; int Hue; } bgs[] = {
        {"Cover", "sky", "하늘 / Sky", 210}, {"Cover", "sky", "새벽 / Dawn", 250},
        {"Page", "forest", "숲 / Forest", 110}, {"Page", "forest", "잎 / Leaf", 90}};
    int n = 0;
    for (const auto& b : bgs) {
      // One number runs through both folders, so the names do not repeat: bg_01 and bg_02 are
      // under sky, bg_03 and bg_04 under forest.
      const std::string stem = "bg_0" + std::to_string(++n);
      const std::string folder = std::string("/res/background/") + b.Folder + "/";
      AddPng(site, folder + stem + "_t.png", ssGradient, b.Hue, 80, 60, false);
      AddPng(site, folder + stem + ".png", ssGradient, b.Hue, 640, 480, false);
      list += std::string("bg::") + b.Kind + "::" + std::to_string(n) + "::" + b.Name + "::" + b.Folder + "::" + stem +
              "_t.png::" + stem + ".png::-\n";
    }
    AddText(site, "/res/background/list.txt", list);
  }
  // The index: paths relative to its folder; "\" and one leading "/" are allowed.
  index += "Line::clipart\\line.txt\nSymbol::/clipart/symbol.txt\nShape::clipart/shape.txt\n"
           "Product::clipart/product.txt\nIcon::icon/list.txt\nInfoGraph::clipart/infograph.txt\n"
           "Vector::clipart/vector.txt\nBackGround::background/list.txt\n";
  AddText(site, "/res/index.txt", index);
}

// Documents are made on their first request (the writer needs a large buffer).
void BuildDocuments(TShopSite& site) {
  for (const auto& d : Designs) {
    TShopAsset asset{"application/octet-stream", "", ""};
    // Marks an asset whose content is still empty and has to be made from Plan.
    asset.Document = true;
    // The third value is the photo count, 0 for the designs; the layout documents below have one
    // page and 1 to 10 photos.
    asset.Plan = {d.Name, d.Pages, 0, d.PageWidthMm, d.PageHeightMm};
    site.Assets[std::string("/designs/") + d.File] = asset;
  }
  for (int photos = 1; photos <= 10; ++photos) {
    char name[16];
    // The names run from p0101.qfd to p1001.qfd.
    std::snprintf(name, sizeof name, "p%02d01.qfd", photos);
    TShopAsset asset{"application/octet-stream", "", ""};
    asset.Document = true;
    asset.Plan = {name, 1, photos};
    site.Assets[std::string("/template_layout/") + name] = asset;  // also under /res/layout/
  }
}

void BuildHelp(TShopSite& site) {
  // The number becomes part of the path, so 11 is served as /help/help11.html. Text is HTML placed
  // inside one paragraph; the retouch entry closes that paragraph and opens a second one itself.
  const struct { int Number; const char* Title; const char* Text; } pages[] = {
      {11, "롱다리 / Long legs", "사진의 아래쪽을 늘려 다리를 길게 보이게 합니다. / Stretches the lower part of a photo."},
      {12, "보정 / Retouch",
       "파일 탐색에서 사진을 고른 뒤, 이미지 필터에서 효과(효과없음, 세피아, 흑백), 자동보정, 밝기, 선명도, "
       "회전과 반전을 고릅니다. 파일저장을 누르면 보정된 사진이 원본 옆에 새 파일(이름 끝 Retouch.jpg)로 "
       "저장됩니다.</p>\n<p>Choose a photo under 파일 탐색, then pick an effect (none, sepia, black and white), "
       "auto-fix, brightness, sharpness, rotation and flips under 이미지 필터. 파일저장 writes the retouched photo "
       "as a new file beside the original (its name ends in Retouch.jpg)."},
      {13, "썸네일 / Thumbnail", "사진의 일부를 잘라 작은 사진을 만듭니다. / Crops a part of a photo into a small picture."},
      {14, "배경 제거 / Background removal", "사진에서 인물만 남기고 배경을 지웁니다. / Cuts the person out of a photo."},
  };
  for (const auto& p : pages)
    site.Assets["/help/help" + std::to_string(p.Number) + ".html"] = {
        "text/html; charset=utf-8", Page(p.Title, std::string("<p>") + p.Text + "</p>\n"), ""};
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  // One pass over the input, so the "&" of a replacement is not escaped again. Both kinds of
  // quotes are covered, which makes the result fit quoted attributes too, and the bytes of UTF-8
  // characters pass unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Returns the first value of that name exactly as it stands in the query, with its percent signs
// and plus signs; a missing name gives an empty string.
std::string RawQueryValue(const std::string& rawQuery, const std::string& name) {
  size_t pos = 0;
  // Position size() is still allowed, for an empty query or one ending in "&"; after the last pair
  // pos is size() + 1 and the loop ends.
  while (pos <= rawQuery.size()) {
    size_t end = rawQuery.find('&', pos);
    if (end == std::string::npos) end = rawQuery.size();
    const std::string pair = rawQuery.substr(pos, end - pos);
    // The name is compared from the start of the pair together with its "=", so "option" does not
    // match "myoption=1". Later "=" signs stay in the value.
    if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
    pos = end + 1;
  }
  return std::string();
}

// One "key::value" per line, ended by CR LF. The html names here, up to the service page, are ones
// RenderShopPage knows, so renaming one means changing both places. Only the upload address uses
// UploadBase.
std::string ShopConfigText(const TShopSite& site) {
  const std::string& b = site.Base;
  char version[64];
  // The build number is padded to four digits, so 7 gives "b0007"; a longer number is written in
  // full.
  std::snprintf(version, sizeof version, "/ver/Brevano_b%04d.exe", site.Build);
  return "Name::Brevano Test Shop\r\n"
         "URL_Version_Brevano::" + b + version + "\r\n"
         "URL_Version_Remover::" + b + "/tools/rmbg.7z\r\n"
         "URL_Resources::" + b + "/res/index.txt\r\n"
         "URL_Login::" + b + "/login.html\r\n"
         "URL_Home::" + b + "/home.html?id=&pw=\r\n"
         "URL_Point::" + b + "/point.html?id=&pw=\r\n"
         "URL_Agent::" + b + "/agent.html?id=&pw=\r\n"
         "URL_OrderInfo::" + b + "/orderinfo.html?id=&pw=\r\n"
         "URL_Notice::" + b + "/notice.html\r\n"
         "URL_Order::" + b + "/order.html?id=&pw=&option=&totalpage=\r\n"
         "URL_Message::" + b + "/message.html?id=&pw=&msg=\r\n"
         "URL_ServiceApp::" + b + "/service.html?id=&pw=&option=\r\n"
         "URL_Upload::" + site.UploadBase + "/upload/?id=&pw=&option=&upload\r\n";
}

void BuildShopSite(TShopSite& site) {
  site.Assets[ShopConfigPath] = {"text/plain; charset=utf-8", ShopConfigText(site), ""};
  BuildResources(site);
  BuildDocuments(site);
  BuildHelp(site);
}

// Compares name with the known pages and fills html for a match. For an unknown name it returns
// false and leaves html untouched.
bool RenderShopPage(const TShopSite& site, const std::string& name,
                    const std::multimap<std::string, std::string>& params, const std::string& rawQuery,
                    std::string& html) {
  const std::string close = CommandLink("close", "/PCApp/CmdType=PopupClose", "닫기 / Close");
  if (name == "login" || name == "login-again") {
    // A Login the program did not take (an empty id or password) reaches
    // the shop itself: the form comes again with a word to the customer.
    const std::string notice = name == "login-again"
                                   ? "<p id=\"notice\">아이디와 비밀번호를 입력하여 주십시요. / "
                                     "Please enter your ID and password.</p>\n"
                                   : "";
    // The submit handler returns false, so the browser does not send the form itself; the script
    // goes to the Login command instead. encodeURIComponent keeps an "&" or "=" in the password
    // from splitting the command.
    html = Page("로그인 / Log in",
                notice +
                "<form id=\"login-form\" onsubmit=\"return sendLogin()\">\n"
                "<p><label>아이디 / ID <input id=\"id\" name=\"id\" autocomplete=\"username\" autofocus></label></p>\n"
                // Focused while the page is read, before it has loaded (the
                // autofocus alone comes at the next drawing, after keys typed
                // the moment the form shows).
                "<script>document.getElementById('id').focus();</script>\n"
                "<p><label>비밀번호 / Password <input id=\"pw\" name=\"pw\" type=\"password\" "
                "autocomplete=\"current-password\"></label></p>\n"
                "<p><button id=\"login\" type=\"submit\">로그인 / Log in</button></p>\n</form>\n"
                "<script>\nfunction sendLogin() {\n"
                "  var id = document.getElementById('id').value, pw = document.getElementById('pw').value;\n"
                "  location.href = '/PCApp/CmdType=Login&id=' + encodeURIComponent(id) + '&pw=' +\n"
                "      encodeURIComponent(pw) + '&NextURL=Y';\n"
                "  return false;\n}\n</script>\n");
    return true;
  }
  if (name == "home") {
    std::string body = UserLine(params) + "<h2>디자인 / Designs</h2>\n<ul>\n";
    for (const auto& d : Designs)
      body += std::string("<li>") + CommandLink(std::string("download-") + d.Name, DownloadHref(site, d),
                                                std::string(d.Product) + " (" + d.Name + ")") + "</li>\n";
    body += "</ul>\n<h2>편집 / Editing</h2>\n";
    // NextURL stands last because its value carries "?", "&" and "=" of its own, unencoded; the
    // command cannot be split at every "&".
    body += CommandLink("save", "/PCApp/CmdType=FileSave&Option=" + std::string(Designs[0].Option5) +
                                    "&NextURL=" + site.Base + "/savecheck/?id=&pw=&Option=",
                        "이미지로 저장 / Save as images");
    body += CommandLink("upload", "/PCApp/CmdType=FileUpload&Option=" + UploadOption(Designs[0]) + "&NextURL=" +
                                      site.Base + "/cart.html",
                        "주문 올리기 / Upload order");
    body += close;
    html = Page("홈 / Home", body);
    return true;
  }
  if (name == "order") {
    // Taken undecoded, because it goes back into a command link: a "%26" in it must not turn into
    // an "&" that would start a new parameter. The text shown on the page comes from params
    // instead.
    const std::string option = RawQueryValue(rawQuery, "option");
    std::string body = UserLine(params) + "<p>옵션 / Options: <span id=\"option\">" + HtmlEscape(Param(params, "option")) +
                       "</span></p>\n<p>페이지 수 / Pages: <span id=\"totalpage\">" +
                       HtmlEscape(Param(params, "totalpage")) + "</span></p>\n";
    body += CommandLink("upload", "/PCApp/CmdType=FileUpload&Option=" + option + "&NextURL=" + site.Base + "/cart.html",
                        "주문하기 / Order");
    body += close;
    html = Page("주문 / Order", body);
    return true;
  }
  if (name == "message") {
    std::string body = "<p>결과 / Result: <b id=\"result\">" + HtmlEscape(Param(params, "msg")) + "</b></p>\n";
    // Written with a capital O, unlike the "option" of the order and service pages; the lookup
    // tells them apart. The paragraph appears only when there is a value.
    const std::string option = Param(params, "Option");
    if (!option.empty()) body += "<p>옵션 / Options: <span id=\"result-option\">" + HtmlEscape(option) + "</span></p>\n";
    html = Page("알림 / Message", body + close);
    return true;
  }
  // Pages with fixed text around the user line. Text goes in as HTML, so entries may hold tags and
  // must not be filled from the query unescaped.
  const struct { const char* Name; const char* Title; const char* Text; } simple[] = {
      {"point", "포인트 / Points", "보유 포인트 / Your points: <b>1,000</b>"},
      {"agent", "대리점 / Agent", "가까운 대리점을 찾아 보세요. / Find an agent near you."},
      {"orderinfo", "주문 정보 / Order information", "최근 주문이 없습니다. / No recent orders."},
      {"notice", "공지사항 / Notices", "<ul><li>테스트 상점입니다. / This is the test shop.</li></ul>"},
      {"service", "서비스 / Service", "서비스 안내 / Service information"},
      {"cart", "장바구니 / Cart", "주문이 접수되었습니다. / Your order was received."},
  };
  for (const auto& s : simple)
    if (name == s.Name) {
      std::string body = UserLine(params) + "<p>" + s.Text + "</p>\n";
      // Only the service page also shows the option it was called with.
      if (name == "service") body += "<p>option: <span id=\"option\">" + HtmlEscape(Param(params, "option")) + "</span></p>\n";
      html = Page(s.Title, body + close);
      return true;
    }
  return false;
}
