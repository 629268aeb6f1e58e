/*
 * Turns the EXIF date from a JPEG's header into text; styles above 1 return before the file is
 * opened.
 */
#include "imaging/jpeg_date_text.h"

#include "foundation/date_time.h"
#include "imaging/jpeg_info.h"

std::string GetJpegDateText(const std::string& fileName, uint8_t style) {
  if (style > 1) return std::string();
  TJpegTInfo info;
  if (!ReadJpegInfo(fileName, info, 0) || !info.DateFound) return std::string();
  return style == 0 ? DateTimeText(".", info.Date) : DateText(".", info.Date);
}
