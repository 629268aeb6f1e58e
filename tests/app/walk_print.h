// The walk's promise about print (walk_checks.h): after a step that places
// or corrects a photo, or adds a frame, the page rendered at 216 dpi from
// the saved design equals the page editor's own render of the page in
// memory, within rounding.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/doc_records.h"

namespace walk {

// Whether the step that turned before into after placed or corrected a
// photo (a slot's picture or effects changed) or added a frame.
bool ChangesThePrint(const TPxPageRec& before, const TPxPageRec& after);

// The design saved into dir, page page read back and rendered from the
// file at full-size decoding, against the editor's render of the page in
// memory: 8 x 8 blocks may differ by a few levels (reduced copies, JPEG).
// The failures, each its own line; checks counts what was compared.
std::vector<std::string> CheckPrintedPage(int32_t page, const std::filesystem::path& dir, int64_t& checks);

}  // namespace walk
