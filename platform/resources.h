// Named resources compiled in with Qt's resource system. A file
// resources/<area>/<TYPE>/<name>[.<ext>] is the resource of that type and
// name; both compare case-insensitively, and a name matches the file name
// with or without its last extension ("TraceBarEx_Hint.bmp" is found as
// TraceBarEx_Hint.bmp.png, "SCRL_VERT" as SCRL_VERT.png).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Common types.
inline constexpr const char* RT_BITMAP = "BITMAP";

bool FindResource(const std::string& type, const std::string& name);
// The stored bytes; false when there is no such resource.
bool LoadResourceData(const std::string& type, const std::string& name, std::string& bytes);
// Every name of a type (as the files spell them, extension dropped).
std::vector<std::string> ResourceNames(const std::string& type);

// A decoded picture: top-down BGRA rows (alpha 255 where the file has none)
// and the bit depth the file stored (8, 24 or 32).
struct TResourcePicture {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitDepth = 0;
  std::vector<uint8_t> Pixels;  // Width * 4 bytes a row
};
// Any picture format Qt reads (PNG, BMP); false when missing or undecodable.
bool LoadResourcePicture(const std::string& type, const std::string& name, TResourcePicture& picture);
