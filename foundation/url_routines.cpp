/*
 * Turns URLs and paths into file names. Both converters trim their input, send local paths through
 * ExtractFileNamePart and cut other text down to the part they want; each of their returns then
 * goes through SafeFileName, which alone decides what a name may hold, so a new return has to do
 * the same. Nothing is kept between calls.
 */
#include "foundation/url_routines.h"

#include "foundation/text_routines.h"

namespace {

size_t PosOf(std::string_view s, char c) {  // 1-based, 0 when absent
  size_t p = s.find(c);
  return p == std::string_view::npos ? 0 : p + 1;
}

bool IsWebAddress(const std::string& upper) {
  return upper.find("HTTP://") != std::string::npos || upper.find("HTTPS://") != std::string::npos;
}

bool IsLocalPath(const std::string& s) {
  std::string upper = UpperCase(s);
  // The scheme is ruled out first, so a web address with a backslash pair in its query is not
  // taken for a local path.
  return !IsWebAddress(upper) &&
         (s.find(":\\") != std::string::npos || s.find("\\\\") != std::string::npos);
}

}  // namespace

bool IsUrl(std::string_view s) { return s.find("://") != std::string_view::npos; }

std::string UrlBasePath(std::string_view url) {
  std::string s = Trim(url);
  size_t p = s.rfind('/');
  return p == std::string::npos ? s : s.substr(0, p + 1);
}

std::string StripUrlQuery(std::string& url) {
  size_t q = PosOf(url, '?'), e = PosOf(url, '='), a = PosOf(url, '&');
  // Positions count from 1: "a.jpg?x=1&y=2" gives 6, 8 and 10, so erase(5) leaves "a.jpg". A
  // missing '=' or '&' gives 0 and fails the order test.
  if (q > 0 && q < e && e < a) url.erase(q - 1);
  return url;
}

std::string SafeFileName(std::string_view name) {
  std::string r;
  r.reserve(name.size());
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so UTF-8 names survive.
    r += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
  }
  if (r.empty() || r == ".") return "_";
  if (r == "..") return "__";
  return r;
}

std::string ExtractFileNamePart(std::string_view path) {
  size_t p = path.find_last_of("/\\:");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFileExtPart(std::string_view path) {
  std::string name = ExtractFileNamePart(path);
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string UrlToFileName(std::string_view text, bool stripQuery) {
  std::string s = Trim(text);
  if (IsLocalPath(s)) return SafeFileName(ExtractFileNamePart(s));
  size_t p = s.rfind('/');
  if (p == std::string::npos) return SafeFileName(s);
  std::string name = s.substr(p + 1);
  if (stripQuery) StripUrlQuery(name);
  return SafeFileName(name);
}

std::string UrlToSafeFileName(std::string_view url, int /*reserved*/) {
  std::string s = Trim(url);
  if (IsLocalPath(s)) return SafeFileName(ExtractFileNamePart(s));
  if (s.find('/') == std::string::npos) return SafeFileName(s);
  std::string upper = UpperCase(s);
  size_t scheme = upper.find("HTTP://");
  size_t schemeLen = 7;
  size_t secure = upper.find("HTTPS://");
  // The scheme that stands first wins. Its offset is found in upper but used on s, so both must
  // have the same length.
  if (secure != std::string::npos && (scheme == std::string::npos || secure < scheme)) {
    scheme = secure;
    schemeLen = 8;
  }
  if (scheme != std::string::npos) s.erase(0, scheme + schemeLen);
  size_t host = s.find('/');
  if (host != std::string::npos) s.erase(0, host + 1);
  for (char& c : s)
    if (c == '/' || c == '?' || c == '=' || c == '&' || c == '@') c = '_';
  return SafeFileName(s);
}

std::string File_StripExt(std::string_view fileName) {
  size_t p = fileName.rfind('.');
  return std::string(p == std::string_view::npos ? fileName : fileName.substr(0, p));
}

std::string File_ChangeExt(std::string_view fileName, std::string_view ext) {
  return File_StripExt(fileName) + "." + std::string(ext);
}
