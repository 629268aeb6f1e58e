/*
 * Runs tables of cases through PriceLabelTexts and PageBarRefusal, with no editor window or
 * document behind them. The first table fixes how prices are split and written, the second which
 * refusal wins when two could apply.
 */
#include "app/editor/pages.h"

#include <gtest/gtest.h>

#include "app/shop/server_link.h"

namespace {

// Sides beyond the included ones are charged one by one: 30 sides with 20 included at 500 give 10
// x 500 = 5,000 on top of 25,000. At 18 or 20 sides no sum in brackets follows.
TEST(EditorPages, PriceLabels) {
  struct {
    int32_t base, included, perSide, sides;
    bool visible;
    const char* sum;
    const char* info;
  } cases[] = {
      {25000, 20, 500, 30, true, "30,000 ", "원(25,000원+5,000원)"},
      {25000, 20, 500, 18, true, "25,000 ", "원"},
      {25000, 20, 500, 20, true, "25,000 ", "원"},
      {0, 20, 500, 30, false, "", ""},
      {1200000, 10, 1500, 1010, true, "2,700,000 ", "원(1,200,000원+1,500,000원)"},
  };
  for (const auto& c : cases) {
    TServer_QFD q;
    q.BasePrice = c.base;
    q.BasePages = c.included;
    q.PagePrice = c.perSide;
    const TPriceLabels l = PriceLabelTexts(q, c.sides);
    EXPECT_EQ(l.Visible, c.visible) << c.sides;
    // A base price of 0 hides the labels, and their texts are then not compared.
    if (!c.visible) continue;
    EXPECT_EQ(l.Sum, c.sum);
    EXPECT_EQ(l.Info, c.info);
  }
}

TEST(EditorPages, PageBarRefusalOrder) {
  const std::string limitAdd = "현재 앨범을 구성할 수 있는 최대 페이지입니다\r\n더 이상 페이지 추가가 불가능합니다";
  const std::string limitCopy = "현재 앨범을 구성할 수 있는 최대 페이지입니다\r\n더 이상 페이지 복사가 불가능합니다";
  struct {
    TPageBarAction action;
    uint8_t kind;
    int32_t sides;
    std::string message;
  } cases[] = {
      {pbAdd, 3, 99, "커버 페이지는 추가가 불가능합니다."},  // the kind before the limit
      {pbAdd, 6, 10, "삽지 페이지는 추가가 불가능합니다."},
      {pbAdd, 1, 99, limitAdd},
      {pbAdd, 1, 98, ""},
      {pbCopy, 7, 99, limitCopy},  // the limit before the kind
      {pbCopy, 7, 10, "커버 페이지는 복사가 불가능합니다."},
      {pbCopy, 5, 10, "삽지 페이지는 복사가 불가능합니다."},
      {pbCopy, 0, 10, ""},
      {pbDelete, 4, 99, "커버 페이지는 삭제가 불가능합니다."},
      {pbDelete, 5, 1, "삽지 페이지는 삭제가 불가능합니다."},
      {pbDelete, 2, 99, ""},
  };
  // The maximum is 99 here, so 98 sides still take an added page and 99 do not; deleting is
  // allowed at 99.
  for (const auto& c : cases)
    EXPECT_EQ(PageBarRefusal(c.action, c.kind, c.sides, 99), c.message) << int(c.action) << " kind " << int(c.kind);
}

}  // namespace
