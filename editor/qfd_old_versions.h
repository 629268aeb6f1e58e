// Reading document files of the versions before the current one (0.6 to
// 3.0). LoadQfdFile hands such files over by their magic; the page import
// reads their headers with the twins of ReadQfdInfoCur.
#pragma once
#include "editor/qfd_read_blocks.h"

#include <vector>

// Page converters: the unpacked page block of an older layout into a
// current page record (zeroed first; a block of another length leaves it
// empty). Version 2.6 has two layouts, told apart by the length.
void ConvertPage06(const std::vector<uint8_t>& raw, TPxPageRec& page);
void ConvertPage10(const std::vector<uint8_t>& raw, TPxPageRec& page);
void ConvertPage22(const std::vector<uint8_t>& raw, TPxPageRec& page);
void ConvertPage24(const std::vector<uint8_t>& raw, TPxPageRec& page);
void ConvertPage26(const std::vector<uint8_t>& raw, TPxPageRec& page);
void ConvertPage30(const std::vector<uint8_t>& raw, TPxPageRec& page);

// Version 2.0: Info receives the 21 bytes +225..+245 of the 1,486-byte
// header (product type, product number, width, height, unit).
bool ReadQfdInfo20(TStream& s, int32_t& pageCount, uint8_t info[21], uint8_t& productType, uint8_t settings[389],
                   uint8_t& compression, int32_t& pictureCount, const TQfdEnv& env = {});
// Versions 2.2 / 2.4 and 2.6: as ReadQfdInfoCur.
bool ReadQfdInfo22(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                   int32_t& pictureCount, const TQfdEnv& env = {});
bool ReadQfdInfo26(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                   int32_t& pictureCount, const TQfdEnv& env = {});
