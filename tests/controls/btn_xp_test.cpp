/*
 * Drives a picture-strip toggle button by calling its mouse and key handlers directly and checks
 * the state it lands in. The test strips encode the frame number as a grey level, so one painted
 * pixel tells which frame was drawn and can be compared with the reported state. The cases go from
 * single-button transitions over veto and radio grouping to sizing, the disabled look and the
 * keyboard.
 */
#include "controls/btn_xp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seven 15 x 15 frames; frame k is flat grey 30 * (k + 1).
TBitmap32 Strip(int32_t frames = 7) {
  // Frames are stacked downwards, so seven of them make a 15 x 105 bitmap.
  TBitmap32 b(15, 15 * frames, pf32bit);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < 15; ++x) {
      // The same value fills all three colour channels, so reading it back does not depend on byte
      // order. Frame 6 gives 210; a ninth frame would give 270 and spill out of its byte.
      const uint32_t v = 30u * (y / 15 + 1);
      b.Pixel(x, y) = 0xFF000000u | v | (v << 8) | (v << 16);
    }
  return b;
}

// Inverts the grey of Strip(): a low byte of 120 gives 120 / 30 - 1 = 3. It repaints first, so the
// answer belongs to the current state, and samples the middle of the 15 x 15 picture.
int32_t PaintedFrame(TBtnXP& b) {
  b.PaintToSurface();
  return static_cast<int32_t>((b.Face().Pixel(7, 7) & 0xFF) / 30) - 1;
}

// The owner frees the button; with a null owner the caller has to delete it.
TBtnXP* MakeButton(TComponent* owner, TControl* parent, TBtnXPStyle style, int32_t group = 0) {
  auto* b = new TBtnXP(owner);
  if (parent) b->SetParent(parent);
  b->SetBtnImgCnt(7);
  b->SetBtnBitmap(Strip());
  b->BtnStyle = style;
  b->BtnGroup = group;
  return b;
}

}  // namespace

// Leaving while pressed ends the Down look for good: coming back inside stays Moving, and
// releasing a check button then changes nothing. A radio button still becomes checked when
// released outside.
TEST(BtnXP, TransitionTable) {
  // D press, M move (held), U release; positions: i inside, o outside.
  struct {
    const char* Name;
    TBtnXPStyle Style;
    bool StartChecked;
    // Pairs of action and position letters with one States entry per pair, so "DiMoUo" needs
    // three.
    const char* Steps;
    std::vector<TBtnXPState> States;  // after each step
    bool Checked;
    // OnSelectDone fires once per completed press, even when the release cancels the change;
    // hovering alone gives 0.
    int DoneCount;
  } cases[] = {
      {"check click", bsCheck, false, "DiUi", {bxUnChkDown, bxChk}, true, 1},
      {"uncheck click", bsCheck, true, "DiUi", {bxChkDown, bxUnChk}, false, 1},
      {"check leave release", bsCheck, false, "DiMoUo", {bxUnChkDown, bxUnChkMoving, bxUnChk}, false, 1},
      {"check leave, back, release", bsCheck, false, "DiMoMiUi",
       {bxUnChkDown, bxUnChkMoving, bxUnChkMoving, bxUnChk}, false, 1},
      {"radio click", bsRadio, false, "DiUi", {bxUnChkDown, bxChk}, true, 1},
      {"radio leave release still checks", bsRadio, false, "DiMoUo", {bxUnChkDown, bxUnChkMoving, bxChk}, true, 1},
      {"checked radio stays", bsRadio, true, "DiUi", {bxChkDown, bxChk}, true, 1},
      {"hover and leave", bsCheck, true, "MiMo", {bxChkMoving, bxChk}, true, 0},
  };
  for (const auto& c : cases) {
    TForm form(nullptr);
    TBtnXP* b = MakeButton(&form, &form, c.Style);
    // Set before the handler is attached, so the setup cannot add to the count.
    b->SetChecked(c.StartChecked);
    int done = 0;
    b->OnSelectDone = [&](TComponent*) {
      ++done;
      // By the time the event fires, the flag and the state must already agree.
      EXPECT_EQ(b->Checked(), b->BtnState() == bxChk) << c.Name;
    };
    const std::string steps = c.Steps;
    for (size_t i = 0; i + 1 < steps.size(); i += 2) {
      const int32_t x = steps[i + 1] == 'i' ? 5 : 200;
      const int32_t y = steps[i + 1] == 'i' ? 5 : 5;
      if (steps[i] == 'D') b->MouseDown(mbLeft, ssLeft, x, y);
      if (steps[i] == 'M') b->MouseMove(ssLeft, x, y);
      if (steps[i] == 'U') b->MouseUp(mbLeft, 0, x, y);
      EXPECT_EQ(b->BtnState(), c.States[i / 2]) << c.Name << " step " << i / 2;
      // The state's numeric value doubles as its frame index, so reordering the enum would break
      // the pictures.
      EXPECT_EQ(PaintedFrame(*b), static_cast<int32_t>(c.States[i / 2])) << c.Name;
    }
    EXPECT_EQ(b->Checked(), c.Checked) << c.Name;
    EXPECT_EQ(done, c.DoneCount) << c.Name;
  }
}

TEST(BtnXP, SelectVetoRestoresAndStops) {
  TForm form(nullptr);
  TBtnXP* b = MakeButton(&form, &form, bsCheck);
  int done = 0;
  // The handler leaves action untouched and the click is refused: action arrives false, and a
  // handler has to set it to true to let the change through.
  b->OnSelect = [](TComponent*, bool&) {};
  b->OnSelectDone = [&](TComponent*) { ++done; };
  b->MouseDown(mbLeft, ssLeft, 5, 5);
  b->MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(b->BtnState(), bxUnChk);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(done, 0);
  b->OnSelect = [](TComponent*, bool& action) { action = true; };
  b->MouseDown(mbLeft, ssLeft, 5, 5);
  b->MouseUp(mbLeft, 0, 5, 5);
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(done, 1);
}

TEST(BtnXP, RadioGroupsPerNumberAndForm) {
  TForm form(nullptr), other(nullptr);
  auto* panel = new TCustomControl(&form);
  panel->SetParent(&form);
  TBtnXP* a = MakeButton(&form, panel, bsRadio, 215);
  TBtnXP* b = MakeButton(&form, panel, bsRadio, 215);
  // Sits on the form while a sits on the panel; a group spans the whole form, so the click on a
  // clears this one too.
  TBtnXP* c = MakeButton(&form, &form, bsRadio, 215);
  TBtnXP* d = MakeButton(&form, &form, bsRadio, 220);
  TBtnXP* e = MakeButton(&other, &other, bsRadio, 215);
  for (TBtnXP* x : {b, c, d, e}) x->SetChecked(true);
  a->MouseDown(mbLeft, ssLeft, 5, 5);
  a->MouseUp(mbLeft, 0, 5, 5);
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_FALSE(c->Checked());
  EXPECT_TRUE(d->Checked());
  EXPECT_TRUE(e->Checked());
  // Without any container the button still checks itself.
  TBtnXP* loose = MakeButton(nullptr, nullptr, bsRadio, 215);
  loose->MouseDown(mbLeft, ssLeft, 5, 5);
  loose->MouseUp(mbLeft, 0, 5, 5);
  EXPECT_TRUE(loose->Checked());
  // Nothing owns this button, so the test frees it.
  delete loose;
}

TEST(BtnXP, WidthFollowsStripAndCaption) {
  TBtnXP b(nullptr);
  EXPECT_EQ(b.Width(), 30);
  EXPECT_EQ(b.Height(), 30);
  b.SetBtnImgCnt(7);
  b.SetBtnBitmap(Strip());
  b.SetCaption("Jpg");
  const int32_t text = b.CaptionWidth();
  EXPECT_GT(text, 0);
  // One frame's width, the caption and 8 pixels of spacing; the height is 105 / 7 = 15.
  EXPECT_EQ(b.Width(), 15 + text + 8);
  EXPECT_EQ(b.Height(), 15);
  b.SetBtnImgCnt(0);  // refused
  EXPECT_EQ(b.BtnImgCnt(), 7);
  // A shared strip sizes the sharer; a freed source leaves an empty strip.
  auto* src = new TBtnXP(nullptr);
  src->SetBtnImgCnt(7);
  src->SetBtnBitmap(Strip());
  TBtnXP sharer(nullptr);
  sharer.SetBtnImgCnt(7);
  sharer.SetBtnBitmapSrc(src);
  EXPECT_EQ(sharer.Height(), 15);
  EXPECT_EQ(PaintedFrame(sharer), 0);
  // The source goes first on purpose: the sharer must notice that, and painting without a strip
  // must still return normally.
  delete src;
  EXPECT_TRUE(sharer.Strip().Empty());
  sharer.PaintToSurface();
}

TEST(BtnXP, DisabledLooksAndSixFrames) {
  TBtnXP b(nullptr);
  b.SetBtnImgCnt(7);
  b.SetBtnBitmap(Strip());
  b.SetBtnEnable(false);
  // Frame 6, the seventh, is the disabled picture.
  EXPECT_EQ(PaintedFrame(b), 6);
  b.MouseDown(mbLeft, ssLeft, 5, 5);
  b.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_FALSE(b.Checked());
  // KeyUp takes the key by reference, hence a variable.
  uint16_t space = VK_SPACE;
  b.KeyUp(space, 0);
  EXPECT_FALSE(b.Checked());
  // Six frames: no disabled picture, the checked state's frame shows.
  b.SetBtnImgCnt(7);
  TBtnXP six(nullptr);
  six.SetBtnBitmap(Strip(6));
  six.SetChecked(true);
  six.SetBtnEnable(false);
  EXPECT_EQ(PaintedFrame(six), 3);
  // Setting the count to 6 also turns the button back on.
  six.SetBtnImgCnt(6);
  EXPECT_TRUE(six.BtnEnable());
}

TEST(BtnXP, SpaceTogglesAtKeyUp) {
  TBtnXP b(nullptr);
  b.SetBtnImgCnt(7);
  b.SetBtnBitmap(Strip());
  std::string log;
  b.OnFocused = [&](TComponent*) { log += "F"; };
  b.OnSelectDone = [&](TComponent*) { log += "D"; };
  uint16_t space = VK_SPACE;
  // No key press comes before it: the release alone toggles, and OnFocused runs ahead of
  // OnSelectDone.
  b.KeyUp(space, 0);
  EXPECT_TRUE(b.Checked());
  EXPECT_EQ(log, "FD");
  b.KeyUp(space, 0);
  EXPECT_FALSE(b.Checked());
}
