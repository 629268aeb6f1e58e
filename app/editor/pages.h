// The rules of the editor window's page bar and price labels: which page
// operation the current page's kind and the side limit refuse (with the
// message shown), and the texts of the price labels. The editor window
// applies them (TForm_Editor page bar handlers, UpdatePriceLabels).
#pragma once
#include <cstdint>
#include <string>

struct TServer_QFD;

enum TPageBarAction : uint8_t { pbAdd, pbDelete, pbCopy };

// The refusal message, "" when the action may run. Adding tests the kind
// before the limit, copying the limit before the kind; deleting only the kind.
std::string PageBarRefusal(TPageBarAction action, uint8_t pageKind, int32_t sides, int32_t maxPages);

struct TPriceLabels {
  bool Visible = false;  // both labels, exactly when the base price is not 0
  std::string Sum;       // total "0," + " "
  std::string Info;      // "원(base원+extra원)" with extra sides, else "원"
};
TPriceLabels PriceLabelTexts(const TServer_QFD& qfd, int32_t sides);
// Thousands separators: 30000 gives "30,000".
std::string ThousandsText(int64_t value);
