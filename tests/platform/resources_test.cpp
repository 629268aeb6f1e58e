/*
 * Checks that resources are found by type and name in any letter case and decode to the expected
 * size and depth, and that requested font faces map to the installed ones.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fonts.h"

TEST(Resources, FoundByTypeAndNameWithoutCase) {
  struct {
    const char* type;
    const char* name;
    int w, h, depth;
  } cases[] = {
      {"BITMAP", "SCRL_VERT", 13, 14, 32},
      {"bitmap", "scrl_horz", 14, 13, 32},
      {"Bitmap", "TraceBarEx_Hint.bmp", 35, 20, 32},  // a name that carries ".bmp"
      {"BITMAP", "traceBarEx_btn_back.BMP", 201, 28, 32},
      {"BITMAP", "PROGRESS_BACK_380", 380, 16, 24},
  };
  for (const auto& c : cases) {
    TResourcePicture pic;
    ASSERT_TRUE(LoadResourcePicture(c.type, c.name, pic)) << c.name;
    EXPECT_EQ(pic.Width, c.w);
    EXPECT_EQ(pic.Height, c.h);
    EXPECT_EQ(pic.BitDepth, c.depth) << c.name;
    // Four bytes are stored per pixel whatever the source depth: the 24-bit 380 x 16 picture still
    // takes 24320 bytes.
    EXPECT_EQ(pic.Pixels.size(), size_t(c.w) * c.h * 4);
  }
  std::string bytes;
  EXPECT_TRUE(LoadResourceData("BITMAP", "TBB_Bar", bytes));
  // Raw data comes back undecoded; a PNG file starts with one non-text byte followed by these
  // three letters.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_FALSE(FindResource("BITMAP", "NO_SUCH_PICTURE"));
  EXPECT_FALSE(FindResource("CURSOR", "SCRL_VERT")) << "the type counts";
  TResourcePicture none;
  EXPECT_FALSE(LoadResourcePicture("BITMAP", "NO_SUCH_PICTURE", none));
  const auto names = ResourceNames("BITMAP");
  // The comparison is exact, so the list must give names in their stored letter case.
  EXPECT_NE(std::find(names.begin(), names.end(), "TBB_Ctl"), names.end());
}

TEST(Fonts, SubstitutionTable) {
  // Faces match without case, Korean names are given as UTF-8 bytes, and a face outside the table
  // comes back unchanged.
  struct {
    const char* face;
    const char* installed;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"\xea\xb5\xb4\xeb\xa6\xbc", "NanumGothic"},                                // 굴림
      {"\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95", "NanumBarunGothic"},  // 맑은 고딕
      {"MS Shell Dlg 2", "Liberation Sans"},
      {"Some Embedded Face", "Some Embedded Face"},
  };
  for (const auto& c : cases) EXPECT_EQ(SubstituteFontName(c.face), c.installed) << c.face;
}
