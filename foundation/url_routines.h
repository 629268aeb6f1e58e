// URLs and paths turned into file names. Results of UrlToFileName and
// UrlToSafeFileName are used as names inside a folder, so they are never
// empty, ".", "..", and hold no path separator ('/' or '\') and no control
// character; such characters become '_'. https is treated like http.
#pragma once
#include <string>
#include <string_view>

bool IsUrl(std::string_view s);  // contains "://"
// Trim(url) up to and including its last '/'; unchanged (trimmed) without one.
std::string UrlBasePath(std::string_view url);
// Cuts from '?' to the end only when 0 < pos('?') < pos('=') < pos('&'), so a
// query with a single parameter stays. Changes url and returns it.
std::string StripUrlQuery(std::string& url);
// A local path (no scheme, and ":\" or "\\" inside) gives its file-name
// part; else the text behind the last '/', without the query when
// stripQuery (see StripUrlQuery).
std::string UrlToFileName(std::string_view s, bool stripQuery);
// A flat name made from the URL's path and query: scheme and host removed,
// '/', '?', '=', '&' and '@' become '_'. The second argument is not used.
std::string UrlToSafeFileName(std::string_view url, int reserved = 0);
// The name made safe as a single name inside a folder (see above).
std::string SafeFileName(std::string_view name);

// Without the text from the last '.' on; unchanged when there is no '.'.
std::string File_StripExt(std::string_view fileName);
// ext without its dot.
std::string File_ChangeExt(std::string_view fileName, std::string_view ext);
// The part behind the last '/', '\' or ':' (the whole text without one).
std::string ExtractFileNamePart(std::string_view path);
// From the last '.' of the file-name part on ("" when it has none).
std::string ExtractFileExtPart(std::string_view path);
