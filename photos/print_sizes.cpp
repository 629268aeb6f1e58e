/*
 * Holds the table of print sizes and the small codes that go with an order photo, and converts
 * between ids, codes, millimetres, inches and pixels. The fixed rows are expanded once into a
 * shared list with 300 dpi pixels and orientation added, and an index over that list finds the
 * first row of an id. Size questions by id go through that index, while codes are turned back into
 * ids by scanning the list in table order. Several ids have more than one row, so row order
 * decides which codes and millimetres an id answers with. Unknown ids and codes get defaults, not
 * errors.
 */
#include "photos/print_sizes.h"

#include <algorithm>
#include <cmath>

#include "foundation/text_routines.h"

using namespace xTypes_Photo;

namespace {

// The hand-kept part of a size; BuildRows derives pixels and orientation from it, so those cannot
// drift from the millimetres.
struct TRowData {
  TPaper_Size Id;
  const char* ShortCode;
  // Every file code is eight characters long, filled up with underscores. The filling is part of
  // the code and takes part in the comparison when a code is looked up.
  const char* FileCode;
  const char* DisplayName;
  // Width and height stand in the row's own direction: 4x6 appears both as 102 x 152 and as 152 x
  // 102. Functions that need the long or short side take the larger or smaller of the two.
  int32_t WidthMM, HeightMM;
};

// Kept as given, also the rows whose millimetres disagree with their names
// and row 153's file code: orders travel by file code.
const TRowData RowData[PrintSizeRowCount] = {
    {psUndefine, "00x00", "00x00___", "Undefined", 102, 152},
    {ps03x04   , "03x04", "03x04___", "3x4", 102, 89},
    {psD03     , "D03", "D03_____", "D3", 89, 119},
    {psD03     , "D03", "D03_____", "D3", 127, 95},
    {psD03     , "D03", "L_DSC___", "L-DSCサイズ ", 127, 95},
    {psD03P    , "D03P", "D03P____", "D3P", 127, 105},
    {psD03C    , "D03C", "D03C____", "D3C", 127, 235},
    {ps03x05   , "03x05", "03x05___", "3x5", 89, 127},
    {ps03x05   , "03x05", "03x05___", "3x5", 127, 89},
    {ps03x05   , "03x05", "LSize___", "Lサイズ", 89, 127},
    {ps03x05   , "03x05", "LSize___", "Lサイズ", 127, 89},
    {psLWide   , "Lwide", "LWide___", "L-WIDEサイズ", 89, 133},
    {psDW03    , "DW03", "DW03____", "DW3", 89, 158},
    {ps03x08   , "03x08", "03x08___", "3x8", 203, 89},
    {ps04x03   , "04x03", "04x03___", "4x3", 102, 82},
    {ps04x03   , "04x03", "04x03___", "4x3", 102, 84},
    {ps04x04   , "04x04", "04x04___", "4x4", 102, 102},
    {ps04x04E  , "04x04E", "04x04E__", "4x4E", 102, 105},
    {ps04x045  , "04x045", "04x045__", "4x4.5", 102, 115},
    {ps04x48   , "04x48", "04x48___", "4x4.8", 102, 122},
    {ps04x05   , "04x05", "04x05___", "4x5", 102, 127},
    {psD04     , "D04", "D04_____", "D4", 102, 136},
    {psD04L    , "D04L", "D04L____", "D4L", 152, 114},
    {psDS04    , "DS04", "DS04____", "DS4", 102, 153},
    {ps04x06   , "04x06", "04x06___", "4x6", 102, 152},
    {ps04x06   , "04x06", "04x06___", "4x6", 152, 102},
    {ps04x06   , "04x06", "04x06___", "4x6", 152, 102},
    {ps04x06   , "04x06", "04x06___", "ハガキサイズ", 102, 152},
    {ps04x06   , "04x06", "04x06___", "ハガキサイズ", 152, 102},
    {ps04x06d2 , "04x06d2", "04x06d2_", "4x6/2", 102, 152},
    {ps04x06d2 , "04x06d2", "04x06d2_", "4x6/2", 152, 102},
    {ps04x07   , "04x07", "04x07___", "4x7", 102, 178},
    {psDW04    , "DW04", "DW04____", "DW4", 102, 181},
    {ps04x08   , "04x08", "04x08___", "4x8", 102, 203},
    {ps04x09   , "04x09", "04x09___", "4x9", 102, 229},
    {ps04x10   , "04x10", "04x10___", "4x10", 254, 102},
    {ps04x11   , "04x11", "04x11___", "4x11", 279, 102},
    {ps04x12   , "04x12", "04x12___", "4x12", 102, 305},
    {ps04x13   , "04x13", "04x13___", "4x13", 102, 330},
    {ps04x14   , "04x14", "04x14___", "4x14", 102, 356},
    {ps04x16   , "04x16", "04x16___", "4x16", 102, 406},
    {ps04x18   , "04x18", "04x18___", "4x18", 102, 457},
    {ps04x22   , "04x22", "04x22___", "4x22", 102, 559},
    {ps05x05   , "05x05", "05x05___", "5x5", 127, 127},
    {psD05     , "D05", "D05_____", "D5", 127, 169},
    {psD05     , "D05", "D05_____", "D5", 152, 114},
    {psDS05    , "DS05", "DS05____", "DS5", 127, 190},
    {psD05L    , "D05L", "D05L____", "D5L", 152, 114},
    {psD05P    , "D05P", "D05P____", "D5P", 152, 123},
    {ps05x06   , "05x06", "05x06___", "5x6", 127, 152},
    {ps05x06   , "05x06", "05x06___", "5x6", 152, 127},
    {ps05x07   , "05x07", "05x07___", "5x7", 127, 178},
    {ps05x75   , "05x75", "05x75___", "5x7.5", 127, 178},
    {ps2LDSC   , "2Ldsc", "2L_DSC__", "2L-DSC", 127, 170},
    {ps05x07   , "05x07", "05x07___", "サイズ", 127, 178},
    {ps05x08   , "05x08", "05x08___", "5x8", 127, 203},
    {ps05x09   , "05x09", "05x09___", "5x9", 127, 229},
    {psDW05    , "DW05", "DW05____", "DW5", 127, 226},
    {ps05x10   , "05x10", "05x10___", "5x10", 127, 254},
    {ps05x10c  , "05x10c", "05x10C__", "5x10C", 127, 267},
    {ps05x11   , "05x11", "05x11___", "5x11", 127, 279},
    {ps05x12   , "05x12", "05x12___", "5x12", 127, 305},
    {ps05x14   , "05x14", "05x14___", "5x14", 127, 356},
    {ps05x14c  , "05x14c", "05x14C__", "5x14C", 127, 369},
    {ps05x14c  , "05x14c", "05x14C__", "5x14C", 127, 400},
    {ps05x15   , "05x15", "05x15___", "5x15", 127, 381},
    {ps05x16   , "05x16", "05x16___", "5x16", 127, 406},
    {ps06x06   , "06x06", "06x06___", "6x6", 152, 152},
    {ps06x07   , "06x07", "06x07___", "6x7", 152, 152},
    {ps06x08   , "06x08", "06x08___", "6x8", 152, 203},
    {ps06x08   , "06x08", "06x08___", "6x8", 203, 152},
    {ps06x09   , "06x09", "06x09___", "6x9", 152, 229},
    {ps06x10   , "06x10", "06x10___", "6x10", 152, 254},
    {ps06x11   , "06x11", "06x11___", "6x11", 152, 279},
    {ps06x12   , "06x12", "06x12___", "6x12", 152, 305},
    {ps06x12   , "06x12", "06x12___", "6x12", 305, 152},
    {ps06x12c  , "06x12c", "06x12C__", "6x12C", 152, 318},
    {ps06x13   , "06x13", "06x13___", "6x13", 152, 330},
    {ps06x14   , "06x14", "06x14___", "6x14", 152, 356},
    {ps06x16   , "06x16", "06x16___", "6x16", 152, 406},
    {ps06x17   , "06x17", "06x17___", "6x17", 152, 432},
    {ps06x18   , "06x18", "06x18___", "6x18", 152, 457},
    {psD06     , "D06", "D06_____", "D6", 152, 203},
    {psDS06    , "DS06", "DS06____", "DS6", 152, 229},
    {psDW06    , "DW06", "DW06____", "DW6", 152, 270},
    {psDP06    , "DP06", "DP06____", "Pano6", 152, 450},
    {ps08x07   , "08x07", "08x07___", "8x7", 203, 152},
    {ps08x08   , "08x08", "08x08___", "8x8", 203, 203},
    {ps08x10   , "08x10", "08x10___", "8x10", 203, 254},
    {ps08x10   , "08x10", "08x10___", "8x10", 254, 203},
    {ps08x10   , "08x10", "08x10___", "6Pサイズ", 203, 254},
    {ps08x10   , "08x10", "08x10___", "6Pサイズ", 254, 203},
    {ps08x11   , "08x11", "08x11___", "8x11", 254, 279},
    {ps08x12   , "08x12", "08x12___", "8x12", 203, 305},
    {ps08x12   , "08x12", "08x12___", "8x12", 305, 203},
    {ps08x12   , "08x12", "08x12___", "8x12", 305, 220},
    {ps08x12   , "08x12", "08x12___", "6PWサイズ", 203, 305},
    {ps08x12   , "08x12", "08x12___", "6PWサイズ", 305, 203},
    {ps08x13   , "08x13", "08x13___", "8x13", 203, 330},
    {ps08x14   , "08x14", "08x14___", "8x14", 203, 356},
    {ps08x16   , "08x16", "08x16___", "8x16", 203, 406},
    {ps08x16c  , "08x16c", "08x16C__", "8x16C", 203, 419},
    {ps08x17   , "08x17", "08x17___", "8x17", 203, 432},
    {ps08x18   , "08x18", "08x18___", "8x18", 203, 457},
    {ps08x20   , "08x20", "08x20___", "8x20", 203, 508},
    {ps08x22   , "08x22", "08x22___", "8x22", 203, 559},
    {ps08x24   , "08x24", "08x24___", "8x24", 203, 610},
    {ps08x28   , "08x28", "08x28___", "8x28", 203, 711},
    {s08x436   , "08x436", "08x436__", "8x436", 203, 436},
    {s08x448   , "08x448", "08x448__", "8x448", 203, 448},
    {psD08     , "D08", "D08_____", "D8", 203, 271},
    {psDW08    , "DW08", "DW08____", "DW8", 203, 361},
    {psDS08    , "DS08", "DS08____", "DS8", 305, 203},
    {ps08x20c  , "08x20c", "08x20C__", "8x20C", 203, 521},
    {ps08x21   , "08x21", "08x21___", "8x21", 203, 533},
    {psDA4     , "DA4", "DA4_____", "DA4", 210, 280},
    {psA1      , "A1", "A1______", "A1", 841, 594},
    {psA2      , "A2", "A2______", "A2", 594, 420},
    {psA3      , "A3", "A3______", "A3", 420, 297},
    {psA4      , "A4", "A4______", "A4", 210, 297},
    {psA4      , "A4", "A4______", "A4", 211, 297},
    {psA4i     , "A4i", "A4i_____", "A4i", 211, 102},
    {psA5      , "A5", "A5______", "A5", 149, 210},
    {ps10x07   , "10x07", "10x07___", "10x07", 254, 178},
    {ps10x08   , "10x08", "10x08___", "10x08", 254, 203},
    {ps10x09   , "10x09", "10x09___", "10x09", 254, 229},
    {ps10x10   , "10x10", "10x10___", "10x10", 254, 254},
    {ps10x11   , "10x11", "10x11___", "10x11", 254, 279},
    {ps4P      , "4P", "4PSize__", "4Pサイズ", 254, 305},
    {ps10x12   , "10x12", "10x12___", "10x12", 254, 305},
    {ps10x12   , "10x12", "10x12___", "10x12", 305, 254},
    {ps10x13   , "10x13", "10x13___", "10x13", 254, 330},
    {ps10x14   , "10x14", "10x14___", "10x14", 254, 356},
    {psD10     , "D10", "D10_____", "D10", 254, 339},
    {ps4PWide  , "4Pwide", "4PWSize_", "4PWサイズ", 254, 365},
    {ps10x15   , "10x15", "10x15___", "10x15", 254, 381},
    {ps10x16   , "10x16", "10x16___", "10x16", 254, 406},
    {psDW10    , "DW10", "DW10____", "DW10", 254, 452},
    {psDS10    , "DS10", "DS10____", "DS10", 254, 381},
    {ps10x17   , "10x17", "10x17___", "10x17", 254, 432},
    {s10x498   , "10x498", "10x498__", "10x498", 254, 498},
    {ps10x20   , "10x20", "10x20___", "10x20", 254, 508},
    {ps10x20c  , "10x20c", "10x20C__", "10x20C", 254, 521},
    {ps10x21   , "10x21", "10x21___", "10x21", 254, 533},
    {ps10x22   , "10x22", "10x22___", "10x22", 254, 559},
    {ps10x24   , "10x24", "10x24___", "10x24", 254, 610},
    {ps10x26   , "10x26", "10x26___", "10x26", 254, 660},
    {ps10x28   , "10x28", "10x28___", "10x28", 254, 711},
    {ps10x30   , "10x30", "10x30___", "10x30", 254, 508},
    {ps10x31   , "10x31", "10x31___", "10x31", 254, 787},
    {ps10x32   , "10x32", "10x32___", "10x32", 254, 813},
    {ps10x36   , "10x36", "10x36___", "10x36", 254, 914},
    {ps11x07   , "11x07", "11x07___", "11x07", 279, 178},
    {ps11x08   , "11x08", "11x07___", "11x08", 279, 203},
    {ps11x09   , "11x09", "11x09___", "11x09", 279, 229},
    {ps11x10   , "11x10", "11x10___", "11x10", 279, 254},
    {ps11x11   , "11x11", "11x11___", "11x11", 279, 279},
    {ps11x12   , "11x12", "11x12___", "11x12", 279, 305},
    {ps11x13   , "11x13", "11x13___", "11x13", 279, 330},
    {ps11x14   , "11x14", "11x14___", "11x14", 279, 356},
    {ps11x15   , "11x15", "11x15___", "11x15", 279, 381},
    {ps11x16   , "11x16", "11x16___", "11x16", 279, 404},
    {ps11x17   , "11x17", "11x17___", "11x17", 279, 432},
    {ps11x18   , "11x18", "11x18___", "11x18", 279, 455},
    {ps11x20   , "11x20", "11x20___", "11x20", 279, 508},
    {ps11x22   , "11x22", "11x22___", "11x22", 279, 559},
    {ps11x23   , "11x23", "11x23___", "11x23", 279, 584},
    {ps11x24   , "11x24", "11x24___", "11x24", 279, 610},
    {ps11x26   , "11x26", "11x26___", "11x26", 279, 660},
    {ps11x28   , "11x28", "11x28___", "11x28", 279, 711},
    {ps11x29   , "11x29", "11x29___", "11x29", 279, 737},
    {ps11x30   , "11x30", "11x30___", "11x30", 279, 762},
    {ps11x36   , "11x36", "11x36___", "11x36", 279, 737},
    {psD11     , "D11", "D11_____", "D11", 279, 372},
    {psDW11    , "DW11", "DW11____", "DW11", 279, 496},
    {ps12x04   , "12x04", "12x04___", "12x04", 305, 102},
    {ps12x07   , "12x07", "12x07___", "12x07", 305, 178},
    {ps12x08   , "12x08", "12x08___", "12x08", 305, 203},
    {ps12x09   , "12x09", "12x09___", "12x09", 305, 229},
    {ps12x10   , "12x10", "12x10___", "12x10", 305, 254},
    {ps12xA4   , "12xA4", "12xA4___", "12xA4", 305, 210},
    {ps12x12   , "12x12", "12x12___", "12x12", 305, 305},
    {ps12x13   , "12x13", "12x13___", "12x13", 305, 330},
    {ps12x14   , "12x14", "12x14___", "12x14", 305, 356},
    {ps12x15   , "12x15", "12x15___", "12x15", 305, 381},
    {ps12x16   , "12x16", "12x16___", "12x16", 305, 406},
    {ps12x17   , "12x17", "12x17___", "12x17", 305, 432},
    {ps12x17   , "12x17", "12x17___", "12x17", 305, 432},
    {ps12x18   , "12x18", "12x18___", "12x18", 305, 457},
    {ps12x18c  , "12x18c", "12x18c__", "12x18c", 305, 457},
    {ps12x18f  , "12x18f", "12x18f__", "12x18f", 305, 457},
    {ps12x19   , "12x19", "12x19___", "12x19", 305, 457},
    {ps12x20   , "12x20", "12x20___", "12x20", 305, 508},
    {ps12x22   , "12x22", "12x22___", "12x22", 305, 559},
    {ps12x24   , "12x24", "12x24___", "12x24", 305, 610},
    {ps12x25   , "12x25", "12x25___", "12x25", 305, 635},
    {ps12x26   , "12x26", "12x26___", "12x26", 305, 660},
    {ps12x28   , "12x28", "12x28___", "12x28", 305, 711},
    {ps12x30   , "12x30", "12x30___", "12x30", 305, 762},
    {ps12x36   , "12x36", "12x36___", "12x36", 305, 914},
    {psD12     , "D12", "D12_____", "D12", 305, 407},
    {psDW12    , "DW12", "DW12____", "DW12", 305, 542},
    {psDS12    , "DS12", "DS12____", "DS12", 305, 457},
    {ps14x18   , "14x18", "14x18___", "14x18", 356, 457},
    {ps14x22   , "14x22", "14x22___", "14x22", 356, 577},
    {ps15x20   , "15x20", "15x20___", "15x20", 381, 508},
    {ps15x30   , "15x30", "15x30___", "15x30", 381, 762},
    {ps16x16   , "16x16", "16x16___", "16x16", 406, 406},
    {ps16x18   , "16x18", "16x18___", "16x18", 406, 457},
    {ps16x20   , "16x20", "16x20___", "16x20", 406, 508},
    {ps16x22   , "16x22", "16x22___", "16x22", 406, 559},
    {ps16x24   , "16x24", "16x24___", "16x24", 406, 610},
    {ps16x28   , "16x28", "16x28___", "16x28", 406, 711},
    {ps17x17   , "17x17", "17x17___", "17x17", 432, 432},
    {ps17x22   , "17x22", "17x22___", "17x22", 432, 577},
    {ps17x25   , "17x25", "17x25___", "17x25", 432, 648},
    {ps20x20   , "20x20", "20x20___", "20x20", 508, 508},
    {ps20x22   , "20x22", "20x22___", "20x22", 508, 508},
    {ps20x24   , "20x24", "20x24___", "20x24", 508, 610},
    {ps20x26   , "20x26", "20x26___", "20x26", 508, 660},
    {ps20x27   , "20x27", "20x27___", "20x27", 508, 686},
    {ps20x30   , "20x30", "20x30___", "20x30", 508, 762},
    {ps20x34   , "20x34", "20x34___", "20x34", 508, 864},
    {ps22x32   , "22x32", "22x32___", "22x32", 559, 813},
    {ps24x24   , "24x24", "24x24___", "24x24", 610, 610},
    {ps24x30   , "24x30", "24x30___", "24x30", 610, 762},
    {ps24x32   , "24x32", "24x32___", "24x32", 610, 813},
    {ps24x34   , "24x34", "24x34___", "24x34", 610, 864},
    {ps24x36   , "24x36", "24x36___", "24x36", 610, 914},
    {ps30x40   , "30x40", "30x40___", "30x40", 762, 1016},
    {ps30x45   , "30x45", "30x45___", "30x45", 762, 1143},
    {ps30x47   , "30x47", "30x47___", "30x47", 762, 1194},
    {ps40x40   , "40x40", "40x40___", "40x40", 1016, 1016},
    {ps40x50   , "40x50", "40x50___", "40x50", 1016, 1270},
    {ps40x60   , "40x60", "40x60___", "40x60", 1016, 1524},
    {ps50x50   , "50x50", "50x50___", "50x50", 1270, 1270},
    {ps50x60   , "50x60", "50x60___", "50x60", 1270, 1524},
};

// Indexed directly by id, so the order must match the numbering of TPaper_Size: a name inserted in
// the middle shifts every later one. Too few names would still compile and leave null pointers at
// the end.
const char* const PaperSizeNames[PaperSizeCount] = {
    "psNone",
    "psAll",
    "psUndefine",
    "ps00x00",
    "ps03x04",
    "ps03x05",
    "psLWide",
    "ps03x08",
    "ps04x03",
    "ps04x04",
    "ps04x04E",
    "ps04x045",
    "ps04x48",
    "ps04x05",
    "ps04x06",
    "ps04x07",
    "ps04x08",
    "ps04x09",
    "ps04x10",
    "ps04x11",
    "ps04x12",
    "ps04x13",
    "ps04x14",
    "ps04x16",
    "ps04x18",
    "ps04x22",
    "ps05x05",
    "ps05x06",
    "ps05x07",
    "ps05x75",
    "ps2LDSC",
    "ps05x08",
    "ps05x09",
    "ps05x10",
    "ps05x10c",
    "ps05x11",
    "ps05x12",
    "ps05x14",
    "ps05x14c",
    "ps05x15",
    "ps05x16",
    "ps06x06",
    "ps06x07",
    "ps06x08",
    "ps06x09",
    "ps06x10",
    "ps06x11",
    "ps06x12",
    "ps06x12c",
    "ps06x13",
    "ps06x14",
    "ps06x16",
    "ps06x17",
    "ps06x18",
    "ps08x07",
    "ps08x08",
    "ps08x10",
    "ps08x11",
    "ps08x12",
    "ps08x13",
    "ps08x14",
    "ps08x16",
    "ps08x16c",
    "ps08x17",
    "ps08x18",
    "ps08x20",
    "ps08x22",
    "ps08x24",
    "ps08x28",
    "s08x436",
    "s08x448",
    "ps08x20c",
    "ps08x21",
    "ps10x07",
    "ps10x08",
    "ps10x09",
    "ps10x10",
    "ps10x11",
    "ps4P",
    "ps10x12",
    "ps10x13",
    "ps10x14",
    "ps4PWide",
    "ps10x15",
    "ps10x16",
    "ps10x17",
    "ps10x18",
    "s10x498",
    "ps10x20",
    "ps10x20c",
    "ps10x21",
    "ps10x22",
    "ps10x24",
    "ps10x26",
    "ps10x28",
    "ps10x30",
    "ps10x31",
    "ps10x32",
    "ps10x36",
    "ps11x07",
    "ps11x08",
    "ps11x09",
    "ps11x10",
    "ps11x11",
    "ps11x12",
    "ps11x13",
    "ps11x14",
    "ps11x15",
    "ps11x16",
    "ps11x17",
    "ps11x18",
    "ps11x20",
    "ps11x22",
    "ps11x23",
    "ps11x24",
    "ps11x26",
    "ps11x28",
    "ps11x29",
    "ps11x30",
    "ps11x36",
    "ps12x04",
    "ps12x07",
    "ps12x08",
    "ps12x09",
    "ps12x10",
    "ps12xA4",
    "ps12x12",
    "ps12x13",
    "ps12x14",
    "ps12x15",
    "ps12x16",
    "ps12x17",
    "ps12x18",
    "ps12x18c",
    "ps12x18f",
    "ps12x19",
    "ps12x20",
    "ps12x22",
    "ps12x24",
    "ps12x25",
    "ps12x26",
    "ps12x28",
    "ps12x30",
    "ps12x36",
    "ps14x18",
    "ps14x20",
    "ps14x22",
    "ps15x20",
    "ps15x30",
    "ps16x16",
    "ps16x18",
    "ps16x20",
    "ps16x22",
    "ps16x24",
    "ps16x28",
    "ps17x17",
    "ps17x22",
    "ps17x25",
    "ps20x20",
    "ps20x22",
    "ps20x24",
    "ps20x26",
    "ps20x27",
    "ps20x28",
    "ps20x30",
    "ps20x34",
    "ps22x32",
    "ps24x24",
    "ps24x30",
    "ps24x32",
    "ps24x34",
    "ps24x36",
    "ps30x40",
    "ps30x45",
    "ps30x47",
    "ps40x40",
    "ps40x50",
    "ps40x60",
    "ps50x50",
    "ps50x60",
    "ps04x06d2",
    "psD03",
    "psD03P",
    "psD03C",
    "psDW03",
    "psD04",
    "psD04L",
    "psDS04",
    "psDW04",
    "psD05",
    "psDS05",
    "psD05L",
    "psD05P",
    "psDW05",
    "psD06",
    "psDS06",
    "psDW06",
    "psDP06",
    "psD08",
    "psDW08",
    "psDS08",
    "psDA4",
    "psA1",
    "psA2",
    "psA3",
    "psA4",
    "psA4i",
    "psA5",
    "psD10",
    "psDW10",
    "psDS10",
    "psD11",
    "psDW11",
    "psD12",
    "psDW12",
    "psDS12",
    "psCal1",
    "psCal2",
    "psCal3",
    "psXX075",
    "psAlbumPage220",
    "psAlbumPage221",
    "psAlbumPage222",
    "psAlbumPage223",
    "psXX101",
    "psSX75B",
    "psAlbumCover226",
    "psAlbumCover227",
    "psAlbumCover228",
    "psAlbumCover229",
    "psAlbumCover230",
    "psAlbumCover231",
    "psAlbumCover232",
    "psAlbumCover233",
    "psAlbumCover234",
    "psAlbumCover235",
    "psAlbumCover236",
    "psAlbumCover237",
    "psAlbumCover238",
    "psAlbumCover239",
    "psAlbumCover240",
    "psAlbumCover241",
    "psAlbumCover242",
    "psAlbumCover243",
    "psAlbumCover244",
    "psAlbumCover245",
    "psAlbumCover246",
    "psAlbumCover247",
    "psAlbumCover248",
    "psAlbumCover249",
    "psAlbumCover250",
    "psAlbumCover251",
    "psAlbumCover252",
    "psAlbumCover253",
    "psAlbumCover254",
    "psAlbumCover255",
    "psAlbumCover256",
    "psAlbumCover257",
    "psAlbumCover258",
    "psAlbumCover259",
    "psAlbumCover260",
    "psAlbumCover261",
    "psAlbumCover262",
    "psAlbumCover263",
    "psAlbumCover264",
    "psAlbumCover265",
    "psAlbumCover266",
    "psAlbumCover267",
    "psAlbumCover268",
    "psAlbumCover269",
    "psAlbumCover270",
    "psAlbumCover271",
    "psAlbumCover272",
    "psAlbumCover273",
    "psAlbumCover274",
    "psAlbumCover275",
    "psAlbumCover276",
    "psAlbumCover277",
    "psAlbumCover278",
    "psAlbumCover279",
    "psAlbumCover280",
    "psAlbumCover281",
    "psAlbumCover282",
    "psAlbumCover283",
    "psAlbumCover284",
    "psAlbumCover285",
    "psAlbumCover286",
    "psAlbumCover287",
    "psAlbumCover288",
    "psAlbumCover289",
    "psAlbumCover290",
    "psAlbumCover291",
    "psAlbumCover292",
    "psAlbumCover293",
    "psAlbumCover294",
    "psAlbumCover295",
    "psPCX1D",
    "psYA4C",
    "psYA4P",
    "psYA5C",
    "psYA5P"
};

// Millimetres to pixels at 300 dpi, to the nearest whole pixel: 102 mm gives 1204.7, so 1205, and
// 152 mm gives 1795.3, so 1795.
int32_t Px300(int32_t mm) { return static_cast<int32_t>(std::nearbyint(mm / 25.4 * 300.0)); }

// Copies the rows one for one and in order. FindPrintSizeRow and SizeIdOf both rely on that order
// to let the first of several matching rows win.
std::vector<TPrintSizeRow> BuildRows() {
  std::vector<TPrintSizeRow> rows;
  rows.reserve(PrintSizeRowCount);
  for (const TRowData& d : RowData) {
    TPrintSizeRow r;
    r.Id = static_cast<int16_t>(d.Id);
    r.ShortCode = d.ShortCode;
    r.FileCode = d.FileCode;
    r.DisplayName = d.DisplayName;
    r.WidthMM = d.WidthMM;
    r.HeightMM = d.HeightMM;
    r.WidthPx = Px300(d.WidthMM);
    r.HeightPx = Px300(d.HeightMM);
    // 1 means at least as wide as high, 2 means higher than wide. A square such as 102 x 102
    // therefore counts as 1, and 102 x 152 as 2.
    r.Orientation = d.WidthMM >= d.HeightMM ? 1 : 2;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Indexed by paper number, with pDnCare as the last one allowed, so a new paper needs its entry at
// the matching place. Each code is four characters long.
const char* const PaperCodes[] = {"Glo_", "Mat_", "Rus_", "Can_", "Flx_", "CoG_", "CoM_", "CoN_", "????"};
// One letter for each retouch number, 17 in all; number 0 is S and number 4 is N. RetouchLetter
// repeats the count as its upper limit, so a longer string needs that limit changed too.
const char* const RetouchLetters = "SPRANLMBCDEFGHIJK";

}  // namespace

// Built on the first call and constant from then on, so references and pointers into it stay valid
// while the program runs. C++ makes the first call of a local static safe between threads.
const std::vector<TPrintSizeRow>& PrintSizeRows() {
  static const std::vector<TPrintSizeRow> rows = BuildRows();
  return rows;
}

// The base of the lookups by id. The caller gets a pointer into the shared list and must not free
// it; null means the id is out of range or has no row, as with psAll or ps00x00.
const TPrintSizeRow* FindPrintSizeRow(int32_t id) {
  // First row per id, built once.
  static const std::vector<int16_t> firstRow = [] {
    // -1 marks an id without a row; 0 could not serve, because it is the index of the first row.
    std::vector<int16_t> v(PaperSizeCount, -1);
    const auto& rows = PrintSizeRows();
    // Runs backwards so that an earlier row overwrites a later one. The three psD03 rows end with
    // the first, 89 x 119, and ps04x06 ends with 102 x 152 named 4x6, not the later postcard rows.
    // Each row's id must lie below PaperSizeCount, since it is used as an index unchecked.
    for (size_t i = rows.size(); i-- > 0;) v[static_cast<size_t>(rows[i].Id)] = static_cast<int16_t>(i);
    return v;
  }();
  // Ids come in as plain int32_t and may be anything, so both ends are checked before the id is
  // used as an index.
  if (id < 0 || id >= PaperSizeCount) return nullptr;
  int16_t i = firstRow[static_cast<size_t>(id)];
  return i < 0 ? nullptr : &PrintSizeRows()[static_cast<size_t>(i)];
}

// Gives the identifier as text, also for ids that have no row in the size table. Out of range
// gives an empty string, not null.
const char* PaperSizeName(int32_t id) {
  return id >= 0 && id < PaperSizeCount ? PaperSizeNames[id] : "";
}

// An id with several names answers with the first: ps03x05 gives 3x5, although later rows call the
// same size by other names.
std::string GetSizeDisplayName(int32_t id) {
  const TPrintSizeRow* r = FindPrintSizeRow(id);
  return r ? r->DisplayName : "?";
}

// Answers "?" for an id without a row. That text matches no short code, so SizeIdOfShortCode would
// turn it into ps04x06.
std::string GetSizeShortCode(int32_t id) {
  const TPrintSizeRow* r = FindPrintSizeRow(id);
  return r ? r->ShortCode : "?";
}

// The way back from SizeIdOfFileCode, though not always to the same text: LSize___ is read as
// ps03x05, which is written as 03x05___.
std::string GetSizeFileCode(int32_t id) {
  // psAll has no row and would otherwise get the 4x6 default below. The eight question marks keep
  // the length of a real file code, but reading them back gives ps04x06, not psAll.
  if (id == psAll) return "????????";
  const TPrintSizeRow* r = FindPrintSizeRow(id);
  // The same default size as in SizeIdOf, so an unknown id written as a code and read back becomes
  // 4x6.
  return r ? r->FileCode : "04x06___";
}

// Side 0 is the long side and side 1 the short one, whatever the row's direction. For ps04x06 they
// are 152 / 25.4 = 5.98 and 102 / 25.4 = 4.02, the true millimetres and not the rounded name.
double GetSizeInches(int32_t id, int32_t side) {
  const TPrintSizeRow* r = FindPrintSizeRow(id);
  // An id without a row answers 6 for both sides, so GetSizePixelsFor makes a square of 1800 x
  // 1800 from it.
  if (!r) return 6;
  if (side == 0) return std::max(r->WidthMM, r->HeightMM) / 25.4;
  if (side == 1) return std::min(r->WidthMM, r->HeightMM) / 25.4;
  return 6 / 25.4;
}

// X is the long side in every case, so the result is landscape or square even for an upright row:
// ps04x06 at 100 dpi gives 598 x 402. Use GetSizePixelsFor when the direction must follow a
// picture.
TPoint GetSizePixels(int32_t id, int32_t dpi) {
  const TPrintSizeRow* r = FindPrintSizeRow(id);
  // Unlike GetSizePixelsFor, an unknown id gives an empty size here, so a caller that divides by
  // it must check first.
  if (!r) return {0, 0};
  auto px = [dpi](int32_t mm) { return static_cast<int32_t>(std::nearbyint(mm / 25.4 * dpi)); };
  return {px(std::max(r->WidthMM, r->HeightMM)), px(std::min(r->WidthMM, r->HeightMM))};
}

// Long side over short side, so the result is at least 1: ps04x06 gives 152 / 102, about 1.49.
double GetSizeAspect(int32_t id) {
  const TPrintSizeRow* r = FindPrintSizeRow(id);
  // The second test keeps a row with a zero side from dividing by zero. The default 1.5 is the
  // shape of 6 by 4 inches.
  if (!r || std::min(r->WidthMM, r->HeightMM) <= 0) return 1.5;
  return static_cast<double>(std::max(r->WidthMM, r->HeightMM)) / std::min(r->WidthMM, r->HeightMM);
}

// The size parameter is the picture's pixels and serves only to choose the direction; the result
// is the paper at 300 dpi. A 900 x 600 picture on ps04x06 gives 1795 x 1205, and a 600 x 900 one
// gives 1205 x 1795.
TPoint GetSizePixelsFor(TPoint size, int32_t id) {
  int32_t longPx = static_cast<int32_t>(std::nearbyint(GetSizeInches(id, 0) * 300));
  int32_t shortPx = static_cast<int32_t>(std::nearbyint(GetSizeInches(id, 1) * 300));
  // A square picture takes the upright paper because equality falls on this side.
  if (size.Y >= size.X) return {shortPx, longPx};
  return {longPx, shortPx};
}

namespace {
// Scans the rows in table order and returns the id of the first match. No match gives ps04x06,
// which a caller cannot tell from a real 4x6 code.
int32_t SizeIdOf(const std::string& code, bool fileCode) {
  std::string u = UpperCase(code);
  // Both texts are put in upper case, so 05x10c__ finds the row written 05x10C__. The full text
  // must match: 05x07 without its underscores is no file code and ends as ps04x06.
  for (const TPrintSizeRow& r : PrintSizeRows())
    if (UpperCase(fileCode ? r.FileCode : r.ShortCode) == u) return r.Id;
  return ps04x06;
}
}  // namespace

// Several file codes may lead to one id: L_DSC___ and D03_____ both give psD03.
int32_t SizeIdOfFileCode(const std::string& code) { return SizeIdOf(code, true); }
// Takes the code without filling, such as 05x07 or D04L; a file code passed here by mistake
// matches nothing and becomes ps04x06.
int32_t SizeIdOfShortCode(const std::string& code) { return SizeIdOf(code, false); }

// The range test depends on the numbering of the ids: an id inserted between psSX75B and psYA4C
// becomes a cover without any change here. psYA5C is tested apart because psYA4P, a page, lies
// between it and the range.
bool IsAlbumCoverSize(int32_t id) { return (id >= psSX75B && id <= psYA4C) || id == psYA5C; }
// Pages have the same dependence on numbering, from psXX075 to psXX101. The two ranges must stay
// apart, or one id would count as both page and cover.
bool IsAlbumPageSize(int32_t id) { return (id >= psXX075 && id <= psXX101) || id == psYA4P || id == psYA5P; }

// The code already ends in its separator, so it can be joined to other name parts directly. A
// number outside the table gives an empty string and adds nothing to a name.
std::string PaperMaterialCode(int32_t paper) {
  return paper >= 0 && paper <= pDnCare ? PaperCodes[paper] : "";
}

std::string RetouchLetter(int32_t retouch) {
  // The first argument is the repeat count: this builds a string of one character. The limit 17
  // must equal the length of RetouchLetters.
  return retouch >= 0 && retouch < 17 ? std::string(1, RetouchLetters[retouch]) : "";
}

// On and off each have their own code, so a stated "no date" differs from a value that is neither,
// which gives an empty string.
std::string DateCode(int32_t date) {
  if (date == dtDateOn) return "D_";
  if (date == dtDateOff) return "N_";
  return "";
}

// One signed byte for each value, C lowest and D highest: C 5, M -3, Y 0, D 1 pack to 0x0100FD05.
// Values outside -128..127 are not limited but wrap: 200 is stored as 0xC8 and comes back as -56.
uint32_t PackCMYD(int32_t c, int32_t m, int32_t y, int32_t d) {
  // The mask cuts a negative number to its own byte; without it, the sign bits of a negative C
  // would fill the three bytes above. The unsigned cast comes first so that D can be shifted into
  // the top bit.
  return (static_cast<uint32_t>(c) & 0xFF) | ((static_cast<uint32_t>(m) & 0xFF) << 8) |
         ((static_cast<uint32_t>(y) & 0xFF) << 16) | ((static_cast<uint32_t>(d) & 0xFF) << 24);
}

// Undoes PackCMYD for values within -128..127, with the bytes in the same order.
TCMYD_Halvora UnpackCMYD(uint32_t packed) {
  TCMYD_Halvora v;
  // The cast to int8_t brings the sign back: byte 0xFD becomes -3. Without it, negative
  // adjustments would read as large positive ones.
  v.C = static_cast<int8_t>(packed & 0xFF);
  v.M = static_cast<int8_t>((packed >> 8) & 0xFF);
  v.Y = static_cast<int8_t>((packed >> 16) & 0xFF);
  v.D = static_cast<int8_t>((packed >> 24) & 0xFF);
  return v;
}

// Writes a number as two upper-case hex digits in two's complement: 5 gives 05 and -3 gives FD.
std::string SignedHex2(int32_t value) {
  // Limits where PackCMYD wraps: 200 becomes 127 and is written 7F. Otherwise it would come out as
  // C8, which stands for a negative number.
  value = std::clamp(value, -128, 127);
  static const char digits[] = "0123456789ABCDEF";
  uint8_t b = static_cast<uint8_t>(value & 0xFF);
  return {digits[b >> 4], digits[b & 15]};
}

// Accepts one to eight hex digits in either case and nothing else, so a sign, a blank or a 0x
// prefix fails. On failure value keeps what it held.
bool HexToInt(const std::string& text, int32_t& value) {
  // Eight digits fill 32 bits; a ninth would push the first one out unnoticed.
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char ch : text) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return false;
    // Each digit moves the earlier ones up by four bits: for 1F, v is 1 and then 16 + 15 = 31. The
    // sum is unsigned because such shifts are well defined up to the top bit.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  // Only eight digits can give a negative number: FFFFFFFF is -1, but FD is 253. To read text from
  // SignedHex2 back, the caller must still narrow the result to int8_t.
  value = static_cast<int32_t>(v);
  return true;
}

// All four edges belong to the rectangle, unlike the usual Windows test that leaves out right and
// bottom. In {0, 0, 10, 10} the point (10, 10) is inside, and two rectangles sharing an edge both
// contain the points on it.
bool PointInRect(TPoint p, const TRect& r) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}
