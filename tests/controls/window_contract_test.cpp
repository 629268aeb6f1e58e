// The controls as the windows of the photo browser and the application use
// them: each entry called the way those windows call it, with the results
// they rely on.
#include "controls/btn.h"
#include "controls/btn_xp.h"
#include "controls/drag_drop_img.h"
#include "controls/img_list.h"
#include "controls/knob.h"
#include "controls/obj_panel.h"
#include "controls/picker_color.h"
#include "controls/picker_list.h"
#include "controls/progress_osx.h"
#include "controls/scroll_bar_ex.h"
#include "controls/spin_num_edit.h"
#include "controls/trace_bar.h"

#include <gtest/gtest.h>

namespace {

TBitmap32 Strip(int32_t w, int32_t h) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = 0xFF000000u | uint32_t(y * 255 / h);
  return b;
}

TEST(WindowContract, ButtonsAsTheWindowsDriveThem) {
  TBtn btn(nullptr);
  EXPECT_EQ(btn.Width(), 30);
  EXPECT_EQ(btn.Height(), 30);
  btn.SetAB_Bitmap(Strip(40, 90));
  EXPECT_EQ(btn.Width(), 40);
  EXPECT_EQ(btn.Height(), 30);
  // The editor writes 0 after the preview and 2 as its sort buttons' inactive look.
  for (const int inx : {0, 2, 3, 1}) {
    btn.SetAB_BtnInx(inx);
    EXPECT_EQ(btn.AB_BtnInx(), inx);
  }
  std::vector<std::string> events;
  btn.OnClickPeek = [&](TComponent*) { events.push_back("peek"); };
  btn.OnBtnClick = [&](TComponent*, TBtnType, bool&) { events.push_back("click"); };
  btn.SetAB_BtnType(btButton);
  btn.MouseDown(mbLeft, ssLeft, 5, 5);
  btn.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"peek", "click"}));
  btn.InputProtect = true;
  btn.MouseDown(mbLeft, ssLeft, 5, 5);
  btn.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(events.back(), "peek");  // the peek still comes, the click does not
  EXPECT_EQ(events.size(), 3u);
  btn.SetAB_Text_Str("\xed\x8e\xb8\xec\xa7\x91");
  EXPECT_EQ(btn.AB_Text_Str(), "\xed\x8e\xb8\xec\xa7\x91");

  TBtnXP check(nullptr);
  check.SetCaption("Jpg");
  EXPECT_EQ(check.Caption(), "Jpg");
  check.SetChecked(true);
  EXPECT_TRUE(check.Checked());
  check.SetChecked(false);
  EXPECT_FALSE(check.Checked());
}

TEST(WindowContract, SpinNumEditMadeInCode) {
  TSpinNumEdit spin(nullptr);
  EXPECT_EQ(spin.Width(), 43);
  EXPECT_EQ(spin.Height(), 16);
  spin.ValueMin = 1;
  spin.ValueMax = 50;
  int changes = 0;
  spin.OnChange = [&](TComponent*) { ++changes; };
  spin.SetValue(12);
  EXPECT_EQ(spin.GetValue(), 12);
  EXPECT_EQ(changes, 1);
  spin.SetValue(80);  // outside the range: ignored
  EXPECT_EQ(spin.GetValue(), 12);
  spin.SetValueQuiet(30);
  EXPECT_EQ(spin.GetValue(), 30);
  EXPECT_EQ(changes, 1);
  spin.SetUnitStr("mm");
  spin.SetShowUnit(true);
  spin.SetInputProtect(true);
  EXPECT_TRUE(spin.InputProtect());
  EXPECT_FALSE(spin.GetEditFocused());
}

TEST(WindowContract, PaletteListItemsCarryTheirResourceURL) {
  TImgList list(nullptr);
  list.SetBounds(0, 0, 200, 300);
  TBitmap32 thumb = Strip(50, 50);
  const std::string url = "http://127.0.0.1:8080/res/clipart/line/001.png";
  EXPECT_EQ(list.AddItem(1, "Line", 0, &thumb, url, "001", 7), 1);
  ASSERT_NE(list.FirstItem(), nullptr);
  EXPECT_EQ(list.FirstItem()->Hint, url);
  EXPECT_EQ(list.FirstItem()->Id, 7);
  EXPECT_EQ(list.GetSelItem(), nullptr);
  list.SetilFilter(" Line ");
  list.SetilFilterCnt(-1);
}

TEST(WindowContract, PickersKnobSlidersAndBars) {
  TPickerList themes(nullptr);
  themes.SetItems({"\xec\xa0\x84\xec\xb2\xb4", "Cover::Arial", "Page::Arial"});
  int listChanges = 0;
  themes.OnChange = [&](TComponent*, int32_t, const std::string&) { ++listChanges; };
  themes.SetItemIndex(2);
  EXPECT_EQ(themes.GetText(), "Page");
  themes.SetItemIndex(9);
  EXPECT_EQ(themes.ItemIndex(), -1);
  EXPECT_EQ(listChanges, 0);

  TPickerColor colour(nullptr);
  colour.SetStyle(TPickerColor::pcsTextLarge);
  colour.SetSelIndex(31);
  EXPECT_EQ(colour.GetSelColor(), 0u);
  colour.SetSelColor(0x0000FE);
  EXPECT_EQ(colour.SelIndex(), 0);
  EXPECT_EQ(colour.GetSelColor(), 0x0000FFu);

  TKnob knob(nullptr);
  knob.SetAngle(90);
  EXPECT_EQ(knob.Angle(), 90);

  TTraceBarEx value(nullptr);
  int valueChanges = 0;
  value.OnChange = [&](TComponent*, int32_t, bool) { ++valueChanges; };
  value.SetValue(40);
  EXPECT_EQ(value.Value(), 40);
  EXPECT_EQ(valueChanges, 0);

  TScrollBarEx bar(nullptr);
  bar.SetMax(100);
  bar.SetPageSize(20);
  bar.SetPosition(95);
  EXPECT_EQ(bar.Position(), 80);
  bar.SetPosition(-4);
  EXPECT_EQ(bar.Position(), 0);

  // The progress drivers take a missing bar.
  TProgressOSX::BeginProgress(nullptr, 100, "x");
  TProgressOSX::StepProgress(nullptr, 10, "");
  TProgressOSX::EndProgress(nullptr);
  TProgressOSX progress(nullptr);
  TProgressOSX::BeginProgress(&progress, 50, "  Saving  ");
  EXPECT_EQ(progress.MaxValue(), 50);
  EXPECT_EQ(progress.Caption(), "Saving");
  TProgressOSX::StepProgress(&progress, 25, "50%");
  EXPECT_EQ(progress.Progress(), 25);
  TProgressOSX::EndProgress(&progress);
  EXPECT_FALSE(progress.Visible());
}

TEST(WindowContract, PanelsAndTheShellDropTarget) {
  TObjPanel panel(nullptr);
  panel.SetBounds(0, 0, 60, 20);
  int draws = 0;
  panel.OnDraw = [&](TComponent*, TBitmap32& back) {
    ++draws;
    EXPECT_EQ(back.Width(), 60);
  };
  panel.SetBackPicture(Strip(60, 20));
  panel.PaintToSurface();
  EXPECT_EQ(draws, 1);

  TDragDropImg drop(nullptr);
  EXPECT_TRUE(drop.UseHelper);
  EXPECT_TRUE(drop.ShowDragImage());
  EXPECT_EQ(drop.FilterEXT(), (std::vector<std::string>{".JPG", ".BMP"}));
  drop.SetFilterEXT({".JPG", ".PNG"});
  EXPECT_EQ(drop.GetDragText(), "");
  TControl target(nullptr);
  drop.SetTargetControl(&target);
  drop.EnableDragImage(&target);
}

}  // namespace
