/*
 * Decides whether a page operation is refused and words the price labels, working from plain
 * values without touching a window. A refusal is a ready message, and an empty text lets the
 * operation run. PriceLabelTexts formats its amounts with ThousandsText.
 */
#include "app/editor/pages.h"

#include <algorithm>

#include "app/shop/server_link.h"

namespace {

bool IsCover(uint8_t kind) { return kind == 3 || kind == 4 || kind == 7; }
bool IsEndPage(uint8_t kind) { return kind == 5 || kind == 6; }

std::string LimitText(const char* verb) {
  return std::string("현재 앨범을 구성할 수 있는 최대 페이지입니다\r\n더 이상 페이지 ") + verb + "가 불가능합니다";
}

}  // namespace

std::string PageBarRefusal(TPageBarAction action, uint8_t pageKind, int32_t sides, int32_t maxPages) {
  switch (action) {
    case pbAdd:
      if (IsCover(pageKind)) return "커버 페이지는 추가가 불가능합니다.";
      if (IsEndPage(pageKind)) return "삽지 페이지는 추가가 불가능합니다.";
      // Reaching the limit is enough: with a maximum of 40, 39 sides may grow and 40 may not.
      if (sides >= maxPages) return LimitText("추가");
      return "";
    case pbDelete:
      if (IsCover(pageKind)) return "커버 페이지는 삭제가 불가능합니다.";
      if (IsEndPage(pageKind)) return "삽지 페이지는 삭제가 불가능합니다.";
      return "";
    case pbCopy:
      if (sides >= maxPages) return LimitText("복사");
      if (IsCover(pageKind)) return "커버 페이지는 복사가 불가능합니다.";
      if (IsEndPage(pageKind)) return "삽지 페이지는 복사가 불가능합니다.";
      return "";
  }
  return "";
}

std::string ThousandsText(int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits left are a multiple of three: in 30000 that is at i = 2,
    // giving "30,000".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

TPriceLabels PriceLabelTexts(const TServer_QFD& qfd, int32_t sides) {
  TPriceLabels l;
  l.Visible = qfd.BasePrice != 0;
  // Fewer sides than the base count as 0 extra, so the price never drops below the base. With base
  // 30000 for 20 sides, 500 a side and 24 sides, extra is 4 * 500 = 2000 and the sum reads "32,000
  // ".
  const int64_t extraSides = std::max<int64_t>(0, int64_t(sides) - qfd.BasePages);
  const int64_t extra = extraSides * qfd.PagePrice;
  l.Sum = ThousandsText(qfd.BasePrice + extra) + " ";
  l.Info = extraSides > 0 ? "원(" + ThousandsText(qfd.BasePrice) + "원+" + ThousandsText(extra) + "원)" : "원";
  return l;
}
