/*
 * Tests the bar that shows and edits a photo's size, copies, retouching and colour values. TBar
 * puts it in order mode and turns each OnChange call into a line of text, so a test acts on a
 * control and compares the lines. User actions are expected to raise events, while updates made by
 * the program through ShowFor stay silent. The layout tests also compare live buttons with the
 * prepared background pixel by pixel, since both must show the same picture.
 */
#include "photos/info_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VCL_InfoBar;
using xTypes_Photo::TCMYD_Halvora;

namespace {

struct TBar {
  TBar() : Bar(nullptr) {
    Bar.SetBrowserMode(bmOrder);
    Bar.OnChange = [this](TComponent* sender, TEventType t, TEventSize s, const std::string& paper, int32_t copies,
                          TCMYD_Halvora c) {
      EXPECT_EQ(sender, &Bar);
      // A line reads: event type, size event, paper in brackets, copies, then the C, M, Y and D
      // values.
      Events.push_back(std::to_string(t) + " " + std::to_string(s) + " [" + paper + "] " + std::to_string(copies) +
                       " " + std::to_string(c.C) + "," + std::to_string(c.M) + "," + std::to_string(c.Y) + "," +
                       std::to_string(c.D));
    };
  }
  // Empties the log as it returns it, so each check sees only the events since the previous one.
  std::vector<std::string> Take() {
    std::vector<std::string> e;
    e.swap(Events);
    return e;
  }
  void Press(TBtn* b) {
    bool action = true;
    b->OnBtnClick(b, btButton, action);
  }
  // Opens the list with a click, then hovers and clicks inside the wanted cell. Cells are 33 x 15
  // in two columns: index 4 is column 0, row 2, giving the point 5,35.
  void PickSize(int32_t inx) {
    Bar.LookUp()->MouseDown(mbLeft, ssLeft, 5, 5);
    const TPoint at{(inx % 2) * 33 + 5, (inx / 2) * 15 + 5};
    Bar.LookUp()->PopUp()->MouseMove(0, at.X, at.Y);
    Bar.LookUp()->PopUp()->MouseDown(mbLeft, ssLeft, at.X, at.Y);
  }
  TInfoBar Bar;
  std::vector<std::string> Events;
};

// Looks at the horizontal extent only. Controls that merely touch, one ending where the next
// begins, do not overlap.
bool Overlap(const TControl* a, const TControl* b) {
  return a->Left() < b->Left() + b->Width() && b->Left() < a->Left() + a->Width();
}

}  // namespace

TEST(InfoBar, EventTable) {
  TBar t;
  t.Bar.Btn_Copy()->SetValue(5);
  t.Press(t.Bar.Btn_Trim());
  t.Press(t.Bar.Btn_Rota());
  t.Press(t.Bar.Btn_Erase());
  t.Press(t.Bar.Btn_Retouch());
  t.PickSize(4);
  t.Bar.CMYDBox(1)->SetValue(3);
  // Each action gives exactly one event, in the order performed. Fields that do not belong to the
  // event type are empty or zero, so the copy count 5 does not reappear in later lines.
  EXPECT_EQ(t.Take(), (std::vector<std::string>{"1 0 [] 5 0,0,0,0", "3 0 [] 0 0,0,0,0", "4 0 [] 0 0,0,0,0",
                                                "5 0 [] 0 0,0,0,0", "2 0 [] 0 0,0,0,0", "6 1 [5x7] 0 0,0,0,0",
                                                "8 0 [] 0 0,3,0,0"}));
  EXPECT_EQ(t.Bar.CMYD(), (TCMYD_Halvora{0, 3, 0, 0}));
  t.Bar.EventPaused = true;
  // Pausing covers size and colour events but not the copy box, which is why one line still
  // arrives below.
  t.PickSize(4);
  t.Bar.CMYDBox(2)->SetValue(-2);
  t.Bar.Btn_Copy()->SetValue(6);
  EXPECT_EQ(t.Take(), (std::vector<std::string>{"1 0 [] 6 0,0,0,0"})) << "paused: no size or adjustment events";
  EXPECT_EQ(t.Bar.CMYD(), (TCMYD_Halvora{0, 3, 0, 0})) << "nor are the values taken";
}

TEST(InfoBar, ShowForAppliesChangesQuietly) {
  TBar t;
  const TCMYD_Halvora cmyd{1, -2, 3, 0};
  // Returns true when something had to be changed. Setting the boxes and the picker would normally
  // raise events, so they are held back during the call and EventPaused is false again afterwards.
  EXPECT_TRUE(t.Bar.ShowFor({10, 20}, "a.jpg", "D5", 3, rtAll, xTypes_Photo::pqBest, cmyd));
  EXPECT_TRUE(t.Take().empty());
  EXPECT_EQ((TPoint{t.Bar.Left(), t.Bar.Top()}), (TPoint{10, 20}));
  EXPECT_EQ(t.Bar.FileName(), "a.jpg");
  EXPECT_EQ(t.Bar.PhotoSize(), "D5");
  EXPECT_EQ(t.Bar.LookUp()->LookUpInx(), 5);
  EXPECT_EQ(t.Bar.Btn_Copy()->Value(), 3);
  EXPECT_EQ(t.Bar.FileCopyCnt(), 3);
  EXPECT_EQ(t.Bar.RetouchType(), rtAll);
  EXPECT_EQ(t.Bar.CMYD(), cmyd);
  EXPECT_EQ(t.Bar.CMYDBox(1)->Value(), -2);
  EXPECT_FALSE(t.Bar.EventPaused);
  // Identical values are recognised, and the call reports that there was nothing to do.
  EXPECT_FALSE(t.Bar.ShowFor({10, 20}, "a.jpg", "D5", 3, rtAll, xTypes_Photo::pqBest, cmyd));
  // Each row differs from the state before it in one respect: the position, then the copies, then
  // the D value. Each alone must count as a change.
  struct {
    TPoint at;
    int32_t copies;
    TCMYD_Halvora c;
  } changes[] = {{{11, 20}, 3, cmyd}, {{11, 20}, 4, cmyd}, {{11, 20}, 4, {1, -2, 3, 1}}};
  for (const auto& c : changes) EXPECT_TRUE(t.Bar.ShowFor(c.at, "a.jpg", "D5", c.copies, rtAll, xTypes_Photo::pqBest, c.c));
  EXPECT_TRUE(t.Take().empty());
  // Typed into the box: the box differs from the stored copies, so the same
  // values are shown again.
  t.Bar.Btn_Copy()->SetValue(9);
  // Discards the event of the typed value, so only the effect of ShowFor is left to check.
  t.Take();
  EXPECT_TRUE(t.Bar.ShowFor({11, 20}, "a.jpg", "D5", 4, rtAll, xTypes_Photo::pqBest, {1, -2, 3, 1}));
  EXPECT_EQ(t.Bar.Btn_Copy()->Value(), 4);
  t.Bar.HideBar();
  // Hiding parks the bar above the visible area by moving it.
  EXPECT_EQ(t.Bar.Top(), -100);
}

TEST(InfoBar, CopiesAndAdjustments) {
  TBar t;
  t.Bar.SetFileCopyCnt(7);
  t.Bar.SetFileCopyCnt(1000);
  t.Bar.SetFileCopyCnt(-1);
  // Of the three calls only the one within range leaves an event; 1000 and -1 are ignored without
  // a trace.
  EXPECT_EQ(t.Take(), (std::vector<std::string>{"1 0 [] 7 0,0,0,0"}));
  EXPECT_EQ(t.Bar.Btn_Copy()->Value(), 7) << "outside 0..999 the box keeps its value";
  t.Bar.SetCopyCntQuiet(12);
  EXPECT_EQ(t.Bar.Btn_Copy()->Value(), 12);
  EXPECT_TRUE(t.Take().empty());

  t.Bar.SetColorFixMax(5);
  // The limit applies in both directions, so 5 also sets the lower end to -5.
  EXPECT_EQ(t.Bar.CMYDBox(3)->ValueMin, -5);
  t.Bar.SetCMYD({2, 3, -4, 5});
  EXPECT_EQ(t.Take(), (std::vector<std::string>{"8 0 [] 0 2,3,-4,5"})) << "one event for four boxes";
  t.Bar.SetCMYD({2, 3, -4, 5});
  EXPECT_TRUE(t.Take().empty());
  t.Bar.SetCMYD({9, 3, -4, 5});  // C out of range: only the packed value takes it
  // The packed value becomes 9 although the box stays at 2, so the two can differ after an
  // out-of-range value, and no event announces it.
  EXPECT_TRUE(t.Take().empty());
  EXPECT_EQ(t.Bar.CMYDBox(0)->Value(), 2);
  EXPECT_EQ(t.Bar.CMYD(), (TCMYD_Halvora{9, 3, -4, 5}));
  t.Bar.EventPaused = true;
  t.Bar.SetCMYD({0, 0, 0, 0});
  EXPECT_TRUE(t.Take().empty());
  // The call must restore the pause state it found, not simply switch events back on.
  EXPECT_TRUE(t.Bar.EventPaused);
}

TEST(InfoBar, RetouchCycle) {
  TBar t;
  struct {
    TRetouchType from, to;
  } cases[] = {{rtSharpen, rtPerfect}, {rtPerfect, rtAll}, {rtRedEye, rtAll}, {rtAll, rtNone},
               {rtNone, rtSharpen},    {rtCurve, rtCurve}, {rtMachine, rtMachine}, {rtSF0, rtSF0}, {rtSF9, rtSF9}};
  for (const auto& c : cases) {
    t.Bar.SetRetouchType(c.from);
    // Starts out as the original type, so for types outside the cycle the check holds only if a
    // click leaves them unchanged.
    TRetouchType seen = c.from;
    t.Bar.OnChange = [&](TComponent*, TEventType e, TEventSize, const std::string&, int32_t, TCMYD_Halvora) {
      EXPECT_EQ(e, etReto);
      seen = t.Bar.RetouchType();
    };
    t.Bar.RetouchClick();
    EXPECT_EQ(seen, c.to) << int(c.from);
  }
}

TEST(InfoBar, OrderLayouts) {
  TBar t;
  // Reads the positions anew on each call, so the same lambda serves before and after a layout
  // change.
  auto lefts = [&] {
    return std::vector<int32_t>{t.Bar.Btn_Copy()->Left(), t.Bar.Btn_Retouch()->Left(), t.Bar.Btn_Trim()->Left(),
                                t.Bar.Btn_Rota()->Left(), t.Bar.Btn_Erase()->Left()};
  };
  EXPECT_EQ(lefts(), (std::vector<int32_t>{39, 82, 98, 114, 130}));
  EXPECT_TRUE(t.Bar.LookUp()->Visible());
  EXPECT_FALSE(t.Bar.DPIIcon()->Visible());
  t.Bar.SetShowSize(false);
  // Without the size picker each control moves left by 33 pixels, for instance from 39 to 6 and
  // from 82 to 49.
  EXPECT_EQ(lefts(), (std::vector<int32_t>{6, 49, 65, 81, 97}));
  EXPECT_FALSE(t.Bar.LookUp()->Visible());
  t.Bar.SetRetouch(true);
  {
    // The overlay without the picker shows the retouch mark where the live
    // button sits.
    TBitmap32 cell(150, 20, pf32bit);
    TCanvas c(cell.View());
    t.Bar.PaintOverlay(c, {0, 0}, "a.jpg", fmtJpg, 1, {}, 14, rtNone, xTypes_Photo::pqNormal, {});
    c.Unbind();
    // Compares the middle of the 14-pixel retouch mark: the button begins at 49 across and 2 down,
    // so 7 is added to each.
    EXPECT_EQ(cell.Pixel(49 + 7, 2 + 7), t.Bar.Btn_Retouch()->AB_Bitmap().Pixel(7, 7));
  }
  t.Bar.SetShowSize(true);
  EXPECT_TRUE(t.Bar.Btn_Retouch()->Visible());
  // Retouch offered: the overlay's background shows the button's normal face.
  const TBitmap32& strip = t.Bar.Btn_Retouch()->AB_Bitmap();
  // The first 14 columns of the button's bitmap are its normal face, and the background must
  // repeat them at 82,2.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) ASSERT_EQ(t.Bar.OrderBack().Pixel(82 + x, 2 + y), strip.Pixel(x, y));
  t.Bar.SetRetouch(false);
  EXPECT_FALSE(t.Bar.Btn_Retouch()->Visible());
  // The point 90,10 lies where the button's face was, so the plain background colour there shows
  // that the face has been removed again.
  EXPECT_EQ(t.Bar.OrderBack().Pixel(90, 10), 0xFFD7EDF9u);

  // The compact layout: the live controls sit where the overlay draws them.
  t.Bar.SetRetouch(true);
  t.Bar.SetOrdStyle(osVardel);
  EXPECT_TRUE(t.Bar.DPIIcon()->Visible());
  EXPECT_FALSE(t.Bar.LookUp()->Visible());
  EXPECT_EQ(t.Bar.DPIIcon()->Left(), 48);
  // The copy box is 39 pixels into a group that begins at 59, which puts it at 98.
  EXPECT_EQ(t.Bar.Btn_Copy()->Left(), 59 + 39);
  EXPECT_EQ(t.Bar.Btn_Trim()->Left(), 0);
  std::vector<TControl*> shown{t.Bar.Btn_Trim(), t.Bar.DPIIcon(), t.Bar.Btn_Rota(), t.Bar.Btn_Erase(),
                               t.Bar.Btn_Copy(), t.Bar.Btn_Retouch()};
  // Starting k after i tests each pair once and never a control against itself.
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t k = i + 1; k < shown.size(); ++k) EXPECT_FALSE(Overlap(shown[i], shown[k])) << i << " " << k;
  // The bitmap's full width is compared here, so a background that is shifted by even one column
  // fails.
  for (TBtn* b : {t.Bar.Btn_Trim(), t.Bar.Btn_Rota(), t.Bar.Btn_Erase()}) {
    const TBitmap32& s = b->AB_Bitmap();
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < s.Width(); ++x)
        ASSERT_EQ(t.Bar.OrderBack().Pixel(b->Left() + x, 2 + y), s.Pixel(x, y)) << b->Left() << " " << x << "," << y;
  }
}

TEST(InfoBar, ImageModeAndColorFix) {
  TBar t;
  t.Bar.SetBrowserMode(bmImage);
  // The casts give the list a single element type, without which the loop could not deduce it.
  for (TControl* c : {static_cast<TControl*>(t.Bar.LookUp()), static_cast<TControl*>(t.Bar.Btn_Copy()),
                      static_cast<TControl*>(t.Bar.Btn_Trim()), t.Bar.DPIIcon()})
    EXPECT_FALSE(c->Visible());
  EXPECT_EQ(t.Bar.Height(), 20);
  t.Bar.SetColorFix(true);
  // The colour boxes take a second row of 20 pixels, which is given back when they are switched
  // off.
  EXPECT_EQ(t.Bar.Height(), 40);
  t.Bar.SetColorFix(false);
  EXPECT_EQ(t.Bar.Height(), 20);
  t.Bar.SetInputProtect(true);
  EXPECT_TRUE(t.Bar.LookUp()->InputProtect);
  EXPECT_TRUE(t.Bar.Btn_Erase()->InputProtect);
  // Retouching stays usable under input protection, unlike the picker, the erase button and the
  // colour boxes.
  EXPECT_FALSE(t.Bar.Btn_Retouch()->InputProtect);
  EXPECT_TRUE(t.Bar.CMYDBox(0)->InputProtect());
}
