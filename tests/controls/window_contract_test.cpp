// The controls as the windows of the photo browser and the application use
// them: each entry called the way those windows call it, with the results
// they rely on.
#include "controls/btn.h"
#include "controls/btn_xp.h"
#include "controls/color_picker.h"
#include "controls/color_rect_picker.h"
#include "controls/drag_drop_img.h"
#include "controls/flat_combo_box.h"
#include "controls/form_panel.h"
#include "controls/img_list.h"
#include "controls/knob.h"
#include "controls/obj_panel.h"
#include "controls/picker_color.h"
#include "controls/picker_list.h"
#include "controls/progress_osx.h"
#include "controls/scroll_bar_ex.h"
#include "controls/scroll_bar_skin.h"
#include "controls/spin_num.h"
#include "controls/spin_num_edit.h"
#include "controls/trace_bar.h"

#include <gtest/gtest.h>

#include "platform/memo.h"

namespace {

// Makes a test picture whose opaque rows differ only in their low byte, rising from 0 at the top
// by y * 255 / h. With h = 90, row 45 gets 45 * 255 / 90 = 127 and the last row gets 252. A height
// of 0 never reaches the division, because the outer loop does not run.
TBitmap32 Strip(int32_t w, int32_t h) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = 0xFF000000u | uint32_t(y * 255 / h);
  return b;
}

// The members the windows set and read that no test below drives: compiled,
// never run, so a changed name or type breaks the build here.
[[maybe_unused]] void CallForms(TBtn& btn, TBtnXP& check, TImgList& list, TKnob& knob, TObjPanel& panel,
                                TPickerColor& colour, TPickerList& texts, TProgressOSX& progress,
                                TSpinNumEdit& spin, TTraceBarEx& trace, TScrollBar_Skin& skin) {
  TFont font;
  btn.SetEnabled(false);
  btn.SetAB_Text_PosX(3);
  btn.SetAB_Text_PosY(3);
  btn.SetAB_Text_Font(font);
  btn.AB_Text_Align = taMiddle;
  btn.AB_BtnGroup = 1;
  btn.OnFocused = [](TComponent*) {};
  check.BtnGroup = 2;
  check.OnFocused = [](TComponent*) {};
  check.OnSelect = [](TComponent*, bool&) {};
  check.OnSelectDone = [](TComponent*) {};
  TImg_Data item;
  item.Kind = 1;
  // The reads feed assignments on purpose: Id, X and Y must add up to something Tag accepts, and
  // Name and Hint must join into a Title, so a change to one of these field types stops the build.
  item.Tag = item.Id + item.X + item.Y;
  item.Title = item.Name + item.Hint;
  list.SetilOfs_iX(1);
  list.SetilOfs_iY(1);
  list.SetilOfs_dX(1);
  list.SetilOfs_dY(1);
  list.SetilFilterUnique(true);
  list.SetUIScrollBar(sbuRect);
  // Passing the getter's result back to the setter ties the two types together without naming the
  // type here.
  list.SetUIDevice(list.UIDevice());
  list.ilScrollBar()->SetUIStyle(sbuRect);
  list.OnSelect = [](TComponent*) {};
  knob.OnChange = [](TComponent*, int32_t) {};
  knob.OnDebug = [](TComponent*, const std::string&) {};
  panel.SetBackPictureRight(TBitmap32{});
  panel.SetBackPictureBottom(TBitmap32{});
  panel.SetBackAlign(baLeft);
  panel.OnDestroy = [](TComponent*) {};
  colour.SetState(TPickerColor::pcsNormal);
  colour.OnChange = [](TComponent*, int32_t, TColor) {};
  texts.SetState(TPickerList::plsNormal);
  progress.SetCaption("...");
  progress.SetMaxValue(100);
  progress.SetProgress(1);
  progress.SetDrawOutLine(true);
  spin.SetColor(0xD8D8D8);
  spin.ValueMin = 1;
  spin.ValueMax = 99;
  trace.OnHintText = [](TComponent*, int32_t, std::string&) {};
  skin.OnDebug = [](const std::string&) {};
  skin.SetScrollNormal(0xCDCDCD);
  skin.SetScrollPress(clGray);
}

TEST(WindowContract, ButtonsAsTheWindowsDriveThem) {
  TBtn btn(nullptr);
  EXPECT_EQ(btn.Width(), 30);
  EXPECT_EQ(btn.Height(), 30);
  // The 40 by 90 bitmap sets the width to 40, while the height is 30, a third of the bitmap's
  // height and not the full 90.
  btn.SetAB_Bitmap(Strip(40, 90));
  EXPECT_EQ(btn.Width(), 40);
  EXPECT_EQ(btn.Height(), 30);
  // The editor writes 0 after the preview and 2 as its sort buttons' inactive look.
  for (const int inx : {0, 2, 3, 1}) {
    // Each index must read back as written. The list ends with 1, so that is the index the button
    // holds when the clicks below begin.
    btn.SetAB_BtnInx(inx);
    EXPECT_EQ(btn.AB_BtnInx(), inx);
  }
  std::vector<std::string> events;
  // Both handlers write to one list, so the test checks the order of the two events and not just
  // that each came.
  btn.OnClickPeek = [&](TComponent*) { events.push_back("peek"); };
  btn.OnBtnClick = [&](TComponent*, TBtnType, bool&) { events.push_back("click"); };
  btn.SetAB_BtnType(btButton);
  btn.MouseDown(mbLeft, ssLeft, 5, 5);
  btn.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"peek", "click"}));
  // With input protected, a second press and release adds one entry instead of two. The list is
  // then peek, click, peek, which gives the size of 3.
  btn.InputProtect = true;
  btn.MouseDown(mbLeft, ssLeft, 5, 5);
  btn.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(events.back(), "peek");  // the peek still comes, the click does not
  EXPECT_EQ(events.size(), 3u);
  // The caption is spelled as escaped bytes, so the test does not depend on how this source is
  // encoded. It must come back byte for byte.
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
  // Made without a form to read properties from, the control has to bring its own default size.
  TSpinNumEdit spin(nullptr);
  EXPECT_EQ(spin.Width(), 43);
  EXPECT_EQ(spin.Height(), 16);
  spin.ValueMin = 1;
  spin.ValueMax = 50;
  int changes = 0;
  spin.OnChange = [&](TComponent*) { ++changes; };
  // Unlike the trace bar and the list picker further down, this control reports a value set in
  // code, so the handler has run once by now.
  spin.SetValue(12);
  EXPECT_EQ(spin.GetValue(), 12);
  EXPECT_EQ(changes, 1);
  // A value out of range is dropped, not clamped: 80 leaves 12 in place instead of becoming 50.
  // The counter checked after the quiet write shows that this call reported nothing either.
  spin.SetValue(80);  // outside the range: ignored
  EXPECT_EQ(spin.GetValue(), 12);
  // The quiet setter stores the value without calling OnChange, so the counter stays at 1 from the
  // first SetValue.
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
  // The first item added to an empty list makes AddItem return 1. The URL goes in as the fifth
  // argument and comes back in Hint, and the last argument comes back in Id.
  EXPECT_EQ(list.AddItem(1, "Line", 0, &thumb, url, "001", 7), 1);
  // An ASSERT, because the next lines dereference the item and a null pointer would crash the test
  // program instead of failing one test.
  ASSERT_NE(list.FirstItem(), nullptr);
  EXPECT_EQ(list.FirstItem()->Hint, url);
  EXPECT_EQ(list.FirstItem()->Id, 7);
  // Adding an item does not select it.
  EXPECT_EQ(list.GetSelItem(), nullptr);
  // No result is checked for the two filter calls. They only have to accept a name padded with
  // spaces and a count of -1.
  list.SetilFilter(" Line ");
  list.SetilFilterCnt(-1);
}

TEST(WindowContract, PickersKnobSlidersAndBars) {
  TPickerList themes(nullptr);
  themes.SetItems({"\xec\xa0\x84\xec\xb2\xb4", "Cover::Arial", "Page::Arial"});
  int listChanges = 0;
  themes.OnChange = [&](TComponent*, int32_t, const std::string&) { ++listChanges; };
  // GetText returns the part of an item before the double colon, so "Page::Arial" gives "Page".
  themes.SetItemIndex(2);
  EXPECT_EQ(themes.GetText(), "Page");
  // Index 9 lies outside the three items and clears the selection to -1, where keeping index 2
  // would leave a stale choice. Neither of the two writes calls OnChange.
  themes.SetItemIndex(9);
  EXPECT_EQ(themes.ItemIndex(), -1);
  EXPECT_EQ(listChanges, 0);

  TPickerColor colour(nullptr);
  colour.SetStyle(TPickerColor::pcsTextLarge);
  colour.SetSelIndex(31);
  EXPECT_EQ(colour.GetSelColor(), 0u);
  // The colour asked for need not match exactly: 0x0000FE selects entry 0, and the picker then
  // answers with that entry's own colour, 0x0000FF.
  colour.SetSelColor(0x0000FE);
  EXPECT_EQ(colour.SelIndex(), 0);
  EXPECT_EQ(colour.GetSelColor(), 0x0000FFu);

  TKnob knob(nullptr);
  knob.SetAngle(90);
  EXPECT_EQ(knob.Angle(), 90);

  TTraceBarEx value(nullptr);
  int valueChanges = 0;
  // The handler is attached before the write, so a count of 0 proves that SetValue reports nothing
  // when called from code.
  value.OnChange = [&](TComponent*, int32_t, bool) { ++valueChanges; };
  value.SetValue(40);
  EXPECT_EQ(value.Value(), 40);
  EXPECT_EQ(valueChanges, 0);

  TScrollBarEx bar(nullptr);
  bar.SetMax(100);
  bar.SetPageSize(20);
  // The highest position is Max less the page size, 100 - 20 = 80, so 95 is pulled back to 80. At
  // the other end -4 becomes 0.
  bar.SetPosition(95);
  EXPECT_EQ(bar.Position(), 80);
  bar.SetPosition(-4);
  EXPECT_EQ(bar.Position(), 0);

  // The progress drivers take a missing bar.
  TProgressOSX::BeginProgress(nullptr, 100, "x");
  // Windows without a bar may run the same sequence of begin, step and end, so each driver has to
  // return quietly on null.
  TProgressOSX::StepProgress(nullptr, 10, "");
  TProgressOSX::EndProgress(nullptr);
  TProgressOSX progress(nullptr);
  // BeginProgress takes over the maximum and trims the spaces around the caption. The bar then
  // stands at 25 of 50 after the step, and EndProgress hides it.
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
  // The width check inside the handler only counts if the handler runs, which is why the number of
  // draws is checked after painting.
  panel.OnDraw = [&](TComponent*, TBitmap32& back) {
    ++draws;
    EXPECT_EQ(back.Width(), 60);
  };
  panel.SetBackPicture(Strip(60, 20));
  panel.PaintToSurface();
  EXPECT_EQ(draws, 1);

  TDragDropImg drop(nullptr);
  // These are the defaults of a new drop target, read before anything is set.
  EXPECT_TRUE(drop.UseHelper);
  EXPECT_TRUE(drop.ShowDragImage());
  EXPECT_EQ(drop.FilterEXT(), (std::vector<std::string>{".JPG", ".BMP"}));
  drop.SetFilterEXT({".JPG", ".PNG"});
  // Nothing has been dropped yet, so the text is empty.
  EXPECT_EQ(drop.GetDragText(), "");
  TControl target(nullptr);
  drop.SetTargetControl(&target);
  drop.EnableDragImage(&target);
}

TEST(WindowContract, ColourButtonsAndSwatchGrids) {
  // The trim window's colour button: captions of its two rows, a colour set
  // from outside reported once, and the drop-down's open and close.
  TComponent owner(nullptr);
  // The picker is created with an owner, and the test itself does not delete it.
  auto* picker = new TColorPicker(&owner);
  picker->SetDefaultText("\xea\xb8\xb0\xeb\xb3\xb8 \xec\x83\x89\xec\x83\x81");
  picker->SetCustomText("\xed\x99\x95\xec\x9e\xa5 \xec\x83\x89\xec\x83\x81");
  std::vector<std::string> events;
  picker->OnChange = [&](TComponent*) { events.push_back("change"); };
  // The handler reads DroppedDown while it is being called, so the control must have switched its
  // state before it raises the event. Otherwise the log would show open and closed the wrong way
  // round.
  picker->OnDropChanged = [&](TComponent*) { events.push_back(picker->DroppedDown() ? "open" : "closed"); };
  picker->SetSelectionColor(clWhite);
  picker->SetSelectionColor(clWhite);  // equal: ignored
  EXPECT_EQ(picker->SelectionColor(), clWhite);
  picker->SetDroppedDown(true);
  EXPECT_EQ(picker->Popup()->Selected, 152);  // the open grid shows it
  picker->SetSelectionColor(0xF5DE93);
  EXPECT_EQ(picker->Popup()->Selected, 1);  // and follows a change while open
  picker->SetDroppedDown(false);
  // Two writes of white give one change, and the write made while the grid is open gives the
  // second, between open and closed.
  EXPECT_EQ(events, (std::vector<std::string>{"change", "open", "change", "closed"}));

  // The editor's outline and fill grids.
  TColorRectPicker grid(nullptr);
  // The sizes fit each other: 15 cells of 13 take 195 of the 196 pixels in width, and 40 cells at
  // 15 to a row need three rows, 39 of the 40 pixels in height.
  grid.SetBounds(0, 0, 196, 40);
  grid.SetBackGround(16645629);
  grid.SetColorWidth(13);
  grid.SetColorHeight(13);
  grid.SetColorCount(15);
  grid.SetColorTotal(40);
  EXPECT_EQ(grid.BackGround(), 16645629u);
  EXPECT_EQ(grid.ColorCount(), 15);
  EXPECT_EQ(grid.ColorTotal(), 40);
  // Pairs of the colour written and the colour kept. Where the top byte is 0xFF, the rest is
  // dropped and 0xFF000000 is kept, so 0xFF000005 and 0xFFFFFFFF both read back as that one value.
  // clGray passes through unchanged.
  struct {
    TColor set, kept;
  } selected[] = {{clGray, clGray}, {0xFF000000u, 0xFF000000u}, {0xFF000005u, 0xFF000000u}, {0xFFFFFFFFu, 0xFF000000u}};
  for (const auto& c : selected) {
    grid.SetColorSelected(c.set);
    EXPECT_EQ(grid.ColorSelected(), c.kept) << std::hex << c.set;
    EXPECT_EQ(grid.Colors(0), c.kept);  // cell 0 shows the selection
  }
  TColor reported = 0;
  grid.OnColorSelect = [&](TComponent*, TColor colour) { reported = colour; };
  // The row at y = 5 is searched for the first pixel that lies on swatch 3, so the test does not
  // repeat the grid's layout arithmetic. The break keeps it to one click.
  for (int32_t x = 0; x < grid.Width(); ++x)
    if (grid.SwatchAt(x, 5) == 3) {
      grid.MouseDown(mbLeft, ssLeft, x, 5);
      grid.MouseUp(mbLeft, 0, x, 5);
      break;
    }
  // A click must do both things: report the swatch's colour to the handler and make it the
  // selection.
  EXPECT_EQ(reported, grid.Colors(3));
  EXPECT_EQ(grid.ColorSelected(), grid.Colors(3));
}

TEST(WindowContract, SpinBoxFlatComboAndFormPanel) {
  TSpinNum spin(nullptr);
  // Max goes first, since SetMin refuses a minimum above the current maximum.
  spin.SetMax(10);
  spin.SetMin(2);
  spin.SetMin(12);  // above Max: ignored
  EXPECT_EQ(spin.Min(), 2);
  spin.SetDelta(0.5);
  spin.Inx = 4;
  // It starts at -1, a value different from Inx = 4, so a call of the handler would show.
  int32_t reportedInx = -1;
  spin.OnChange = [&](int32_t inx, double) { reportedInx = inx; };
  // Unlike TSpinNumEdit, this box clamps: 40 becomes the maximum 10 and -3 the minimum 2, while
  // 5.5 lies in range and is kept.
  struct {
    double set, kept;
  } values[] = {{5.5, 5.5}, {40, 10}, {-3, 2}};
  for (const auto& v : values) {
    spin.SetValue(v.set);
    EXPECT_EQ(spin.Value(), v.kept) << v.set;
  }
  EXPECT_EQ(spin.Delta(), 0.5);
  EXPECT_EQ(reportedInx, -1);  // writing Value reports nothing

  TFlatComboBox combo(nullptr);
  combo.BorderColor = 0xA0A0A0;
  combo.SetStyle(csDropDownList);
  combo.SetItems({"A4", "Letter"});
  int changes = 0;
  combo.OnChange = [&](TComponent*) { ++changes; };
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Text(), "Letter");
  EXPECT_EQ(combo.Items().size(), 2u);
  EXPECT_EQ(combo.Style(), csDropDownList);

  // The main window's frame: a margin and an inner colour; its states as a drag goes.
  TForm form(nullptr);
  // The frame is aligned to fill this form, which makes (150, 100) its centre, away from the edges
  // where a press would start resizing.
  form.SetBounds(0, 0, 300, 200);
  auto* frame = new TFormPanel(&form);
  frame->SetParent(&form);
  frame->SetAlign(alClient);
  frame->SetMargin(2);
  frame->SetColorBack(0xE1E1E1);
  EXPECT_EQ(frame->Margin(), 2);
  EXPECT_EQ(frame->ColorBack(), 0xE1E1E1u);
  frame->OnDebug = [](const std::string&) {};
  // Each pair holds downed and resizing in that order, so the expected list reads as pressed
  // without resizing, then released.
  std::vector<std::pair<bool, bool>> states;
  frame->OnState = [&](bool downed, bool resizing) { states.emplace_back(downed, resizing); };
  EXPECT_EQ(frame->TargetForm(), &form);
  frame->MouseDown(mbLeft, ssLeft, 150, 100);  // the centre: downed, not resizing
  frame->MouseUp(mbLeft, 0, 150, 100);
  EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
}

TEST(WindowContract, ScrollBarsAndTheirSkin) {
  TScrollBarEx bar(nullptr);
  // The values of a bar nobody has configured. Windows that leave a property alone depend on
  // these.
  EXPECT_TRUE(bar.Enabled());
  EXPECT_EQ(bar.UIStyle(), sbuRect);
  EXPECT_EQ(bar.Kind(), sbHorizontal);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Position(), 30);
  EXPECT_EQ(bar.PageSize(), 10);
  EXPECT_EQ(bar.BackGround(), 0xFAFAFAu);
  EXPECT_EQ(bar.ScrollNormal(), 0xB0B0B0u);
  EXPECT_EQ(bar.ScrollPress(), clGray);
  bar.SetKind(sbVertical);
  EXPECT_EQ(bar.Kind(), sbVertical);
  bar.SetSmallChange(7);
  EXPECT_EQ(bar.SmallChange(), 7);
  bar.SetPageSize(500);
  EXPECT_EQ(bar.PageSize(), 100);  // clamped to Max

  // The skin on a memo: one control only, its colours and styles on both bars.
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 10, 200, 100);
  TScrollBar_Skin skin(nullptr);
  EXPECT_TRUE(skin.Attach(memo));
  EXPECT_FALSE(skin.Attach(memo));  // already attached
  TControl plain(nullptr);
  // A second skin is used so that the refusal can only come from the plain control and not from a
  // skin that is already attached.
  TScrollBar_Skin other(nullptr);
  EXPECT_FALSE(other.Attach(&plain));  // no scrolling view
  skin.SetBackGround(0x123456);
  for (TScrollBarEx* b : {skin.VertBar(), skin.HorzBar()}) EXPECT_EQ(b->BackGround(), 0x123456u);
  // Each style brings its own thickness, 13 for sbuBmpLT and 10 for sbuRect. The loop ends on
  // sbuRect, and the next step relies on that being the current style.
  struct {
    TsbrUIStyle style;
    int32_t thick;
  } styles[] = {{sbuBmpLT, 13}, {sbuRect, 10}};
  for (const auto& st : styles) {
    skin.SetUIStyle(st.style);
    EXPECT_EQ(skin.SkinThick(), st.thick);
    for (TScrollBarEx* b : {skin.VertBar(), skin.HorzBar()}) EXPECT_EQ(b->UIStyle(), st.style);
  }
  // The thickness of 12 is set by hand. If writing the same style again were not skipped, it would
  // fall back to 10.
  skin.SetSkinThick(12);
  skin.SetUIStyle(sbuRect);  // unchanged: nothing happens
  EXPECT_EQ(skin.SkinThick(), 12);

  // A press on the trace bar's arrows steps by ValueSnap and reports it.
  TTraceBarEx trace(nullptr);
  trace.SetBounds(0, 0, 200, 30);
  trace.SetMin(0);
  trace.SetMax(100);
  trace.SetValueSnap(5);
  trace.SetValue(50);
  std::vector<int32_t> reported;
  trace.OnChange = [&](TComponent*, int32_t v, bool) { reported.push_back(v); };
  // The left arrow is found by hit testing along y = 10, so its pixel position is not fixed here.
  for (int32_t x = 0; x < trace.Width(); ++x)
    if (trace.HitTest(x, 10) == tbbLeft) {
      trace.MouseDown(mbLeft, ssLeft, x, 10);
      // Checked between press and release, while the button is still held.
      EXPECT_EQ(trace.ActiveBtn(), tbbLeft);
      trace.MouseUp(mbLeft, 0, x, 10);
      break;
    }
  // Stops the test if no arrow was found or nothing was reported, since front() on an empty vector
  // is undefined. The first report is 50 - 5 = 45.
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), 45);
}

}  // namespace
