// The EXIF date of a JPEG file as the texts the photo tools show.
#pragma once
#include <cstdint>
#include <string>

// Style 0: "YYYY.MM.DD HH.MM.SS", style 1: "YYYY.MM.DD"; empty when the file
// has no EXIF date (or cannot be read), and for other styles.
std::string GetJpegDateText(const std::string& fileName, uint8_t style);
