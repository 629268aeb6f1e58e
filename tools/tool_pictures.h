// Picture files for the tool's subcommands, read and written through Qt's
// image plug-ins until the system's own readers cover the format. Output
// format follows the file extension (PNG keeps alpha).
#pragma once
#include <string>

#include "imaging/bitmap32.h"

bool LoadToolPicture(const std::string& path, TBitmap32& bmp);
// Written beside path and renamed over it once complete (the old file stays
// on any failure); ToolWriteReason then says why, as strerror does. Takes its
// own bitmap: a caller done with its bitmap moves it in.
bool SaveToolPicture(const std::string& path, TBitmap32 bmp);
std::string ToolWriteReason();
// Whole-string decimal int32.
bool ParseToolInt(const std::string& text, int32_t& value);
