// The brightness level tables: an 8-bit grey bitmap 256 wide and 211 high
// whose row r (from the top) is the 256-byte look-up table of level 90 + r;
// row 10 (level 100) is the identity. The rows are generated from their law
// (see level_tables.cpp) when the unit starts, not stored.
#pragma once
#include <cstdint>

#include "imaging/bitmap32.h"

constexpr int32_t LevelTableFirst = 90;
constexpr int32_t LevelTableLast = 300;
constexpr int32_t LevelTableRows = LevelTableLast - LevelTableFirst + 1;

void InitializeLevelTables();
void FinalizeLevelTables();
// Built on first use when the unit was not started.
const TBitmap32& LevelTables();
// Row of a level: levels below 90 use level 90, above 300 level 300.
const uint8_t* LevelTableRow(int32_t level);
// The law itself, for one level in 90..300.
void BuildLevelRow(int32_t level, uint8_t row[256]);
