// Readers of the naming conventions that partner labs use for the order
// folders they hand over: a splitter, a name template matcher and the path
// reader of the lab's folder layouts. The conversion of a whole folder into
// option-prefixed names is TDSP_Effect's (ConvertForeignName,
// PrepareOrderFolder).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "imaging/auto_enhance.h"
#include "photos/photo_types.h"

// At most 20 fields of at most 40 characters (cut on a UTF-8 boundary);
// further parts are dropped.
struct TSplitFields {
  static constexpr int32_t MaxFields = 20;
  static constexpr size_t MaxChars = 40;
  int32_t Count = 0;
  std::array<std::string, MaxFields> Fields;

  void Clear();
  void Add(const std::string& field);
  // 1-based; "" outside 1..Count.
  const std::string& operator[](int32_t index) const;
};

// Every part between separators; an empty part between two separators is
// kept, an empty remainder after the last one is not.
void SplitByChar(const std::string& text, char separator, TSplitFields& fields);
// 'n' a digit, 'c' an ASCII letter, "-_." that separator (ends a field), '*'
// a run up to the next '_' or '.', anything else skipped. Running out of
// text is a match.
bool MatchTemplate(const std::string& text, const std::string& tmpl, TSplitFields& fields);

// Answers whether a folder (with '/') already holds a name beginning
// "0001_Photo".
using THoldsConvertedName = std::function<bool(const std::string& folder)>;
bool FolderHoldsConvertedName(const std::string& folder);

// True when the path lies in one of the partner lab's order-folder layouts.
// Outputs a form does not set keep the values passed in. Names that are not
// valid UTF-8 are read as code page 949.
bool ParsePartnerOrderPath(const std::string& path, std::string& orderNo, std::string& labCode,
                           xTypes_Photo::TPaper_Size& paperSize, int32_t& count,
                           xTypes_Photo::TFullStyle& fullStyle, xTypes_Photo::TBorderStyle& borderStyle,
                           xTypes_Photo::TPaperMaterial& paper, TRetouchType& retouchType,
                           const THoldsConvertedName& holdsConverted = FolderHoldsConvertedName);

// The order number and date of an order folder: from the marker behind the
// option prefix of an order name (GetOrderName mode 0), else from a folder
// name with '_' at 15, 23, 29, 37 and 39; "" when neither gives them.
void ReadOrderMarkers(const std::string& orderName, const std::string& folderName, std::string& orderNo,
                      std::string& orderDate);
