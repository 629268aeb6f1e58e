/*
 * Checks TBtn, a button drawn from a strip of three frames, by feeding it mouse and key calls and
 * comparing three results: the frame painted, the stored index and the order of its events. Strip
 * gives each frame its own grey, so PaintedFrame can tell from one pixel which frame is on the
 * face. TRecorder turns the events into a string of letters, which makes their order as well as
 * their number part of each expectation. The later tests cover size, index limits, the disabled
 * look and the resetting of a group.
 */
#include "controls/btn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frame k (1..3) of the strip is flat grey 40 * k.
TBitmap32 Strip(int32_t w, int32_t fh) {
  // The frames lie one below the other, so the bitmap is three frames high: rows 0 to fh - 1 are
  // frame 1.
  TBitmap32 b(w, fh * 3, pf32bit);
  for (int32_t f = 0; f < 3; ++f)
    for (int32_t y = 0; y < fh; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = 40u * (f + 1);
        b.Pixel(x, f * fh + y) = 0xFF000000u | v | (v << 8) | (v << 16);
      }
  return b;
}

// The frame a painted face shows, read from its centre pixel.
int32_t PaintedFrame(TBtn& b) {
  // The face is painted afresh here, so the pixel shows the button's present state.
  b.PaintToSurface();
  const uint32_t v = b.Face().Pixel(b.Width() / 2, b.Height() / 2) & 0xFF;
  // Grey 120 / 40 gives frame 3. This holds for enabled buttons only: a disabled frame 1 is mixed
  // to 116 and would read as 2.
  return static_cast<int32_t>(v / 40);
}

// The hooks hold a pointer to the recorder, so it has to stay alive and in place until the last
// event.
struct TRecorder {
  std::string Log;
  void Attach(TBtn& b) {
    b.OnClickPeek = [this](TComponent*) { Log += "P"; };
    b.OnClick = [this](TComponent*) { Log += "C"; };
    b.OnBtnClick = [this](TComponent*, TBtnType, bool&) { Log += "B"; };
    b.OnFocused = [this](TComponent*) { Log += "F"; };
  }
};

struct TStep {
  char Kind;  // D press, M move (left held), H move without a button, U release
  int32_t X, Y;
  int32_t Shown;  // frame drawn after the step
};

}  // namespace

// Each row is one gesture on a 60 x 30 face, so x = 90 is outside, while (60, 30), just past the
// last pixel, still counts as inside. P comes at the press, even if the gesture is then cancelled.
// A completed click adds BC for a toggle, CB for a plain button and only B for a group button.
TEST(Btn, PressMoveReleaseSequences) {
  struct {
    const char* Name;
    TBtnType Type;
    int32_t Inx;
    bool Tracking;
    std::vector<TStep> Steps;
    // The stored index can differ from the frame last drawn: a hover draws frame 2 but leaves the
    // index at 1.
    int32_t InxAfter;
    const char* Events;
  } cases[] = {
      {"toggle on", btToggle, 1, false, {{'D', 5, 5, 3}, {'U', 5, 5, 3}}, 3, "PBC"},
      {"toggle off", btToggle, 3, false, {{'D', 5, 5, 1}, {'U', 5, 5, 1}}, 1, "PBC"},
      {"toggle cancelled from off", btToggle, 1, false, {{'D', 5, 5, 3}, {'M', 90, 5, 1}, {'U', 90, 5, 1}}, 1, "P"},
      {"toggle cancelled from on", btToggle, 3, false, {{'D', 5, 5, 1}, {'M', 90, 5, 3}, {'U', 90, 5, 3}}, 3, "P"},
      {"toggle back inside", btToggle, 1, false,
       {{'D', 5, 5, 3}, {'M', 90, 5, 1}, {'M', 5, 5, 3}, {'U', 5, 5, 3}}, 3, "PBC"},
      {"group select", btGroup, 1, false, {{'D', 5, 5, 3}, {'U', 5, 5, 3}}, 3, "PB"},
      {"group selected, dragged out", btGroup, 3, false, {{'D', 5, 5, 3}, {'M', 90, 5, 3}, {'U', 90, 5, 3}}, 3, "P"},
      {"group unselected, dragged out", btGroup, 1, false, {{'D', 5, 5, 3}, {'M', 90, 5, 1}, {'U', 5, 5, 1}}, 1, "P"},
      {"button click", btButton, 1, false, {{'D', 5, 5, 3}, {'U', 5, 5, 1}}, 1, "PCB"},
      {"button released outside", btButton, 1, false, {{'D', 5, 5, 3}, {'M', 90, 5, 1}, {'U', 90, 5, 1}}, 1, "P"},
      {"button back inside", btButton, 1, false,
       {{'D', 5, 5, 3}, {'M', 90, 5, 1}, {'M', 5, 5, 3}, {'U', 5, 5, 1}}, 1, "PCB"},
      {"edge counts as inside", btButton, 1, false, {{'D', 5, 5, 3}, {'U', 60, 30, 1}}, 1, "PCB"},
      {"toggle hover is a look", btToggle, 1, true, {{'H', 5, 5, 2}, {'H', 90, 5, 1}}, 1, "F"},
      {"group hover", btGroup, 1, true, {{'H', 5, 5, 2}, {'H', 90, 5, 1}}, 1, "F"},
      {"selected group hover", btGroup, 3, true, {{'H', 5, 5, 3}, {'H', 90, 5, 3}}, 3, "F"},
      {"button hover", btButton, 1, true, {{'H', 5, 5, 2}, {'H', 90, 5, 1}}, 1, "F"},
      {"no hover without tracking", btButton, 1, false, {{'H', 5, 5, 1}}, 1, ""},
      {"toggle no hover right after click", btToggle, 1, true, {{'D', 5, 5, 3}, {'U', 5, 5, 3}, {'H', 6, 6, 3}}, 3,
       "PBCF"},
  };
  for (const auto& c : cases) {
    TBtn b(nullptr);
    b.SetAB_Bitmap(Strip(60, 30));
    b.SetAB_BtnType(c.Type);
    b.SetAB_BtnInx(c.Inx);
    b.AB_Tracking = c.Tracking;
    TRecorder r;
    r.Attach(b);
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      const TStep& s = c.Steps[i];
      if (s.Kind == 'D') b.MouseDown(mbLeft, ssLeft, s.X, s.Y);
      if (s.Kind == 'M') b.MouseMove(ssLeft, s.X, s.Y);
      if (s.Kind == 'H') b.MouseMove(0, s.X, s.Y);
      if (s.Kind == 'U') b.MouseUp(mbLeft, 0, s.X, s.Y);
      // Checked after every step, because a wrong look halfway, such as a toggle still pressed
      // after the mouse has left, need not show in the final index.
      EXPECT_EQ(PaintedFrame(b), s.Shown) << c.Name << " step " << i;
    }
    EXPECT_EQ(b.AB_BtnInx(), c.InxAfter) << c.Name;
    EXPECT_EQ(r.Log, c.Events) << c.Name;
  }
}

TEST(Btn, ProtectedOrDisabledPressOnlyPeeks) {
  for (bool protect : {true, false}) {
    TBtn b(nullptr);
    b.SetAB_Bitmap(Strip(60, 30));
    b.SetAB_BtnType(btButton);
    // One flag picks one lock per pass: true is InputProtect on an enabled button, false a
    // disabled button without InputProtect. Each lock must stop the click on its own.
    b.InputProtect = protect;
    b.SetEnabled(protect);
    TRecorder r;
    r.Attach(b);
    b.MouseDown(mbLeft, ssLeft, 5, 5);
    b.MouseUp(mbLeft, 0, 5, 5);
    uint16_t key = VK_RETURN;
    b.KeyDown(key, 0);
    // A disabled button still takes Enter as a press, which only peeks.
    EXPECT_EQ(r.Log, protect ? "P" : "PP") << protect;
    EXPECT_EQ(b.AB_BtnInx(), 1);
  }
}

TEST(Btn, EnterAndSpaceClickAtOneOne) {
  for (uint16_t k : {VK_RETURN, VK_SPACE}) {
    TBtn b(nullptr);
    b.SetAB_Bitmap(Strip(60, 30));
    b.SetAB_BtnType(btButton);
    TRecorder r;
    r.Attach(b);
    uint16_t key = k;
    // The key press alone gives the whole click, with the same event order as the mouse; no key
    // release is sent.
    b.KeyDown(key, 0);
    EXPECT_EQ(r.Log, "PCB");
  }
}

TEST(Btn, SizeFollowsStripOrFixedSides) {
  // A fixed side of 0 means that side follows the strip: width as it is, height a third. Each side
  // is decided separately, so a 60 x 90 strip with a fixed height of 40 gives 60 x 40. With
  // neither strip nor fixed sides the button is 30 x 30.
  struct {
    int32_t StripW, StripH, VWidth, VHeight, W, H;
  } cases[] = {
      {60, 90, 0, 0, 60, 30}, {60, 90, 0, 40, 60, 40}, {60, 90, 80, 0, 80, 30}, {0, 0, 0, 0, 30, 30},
  };
  for (const auto& c : cases) {
    TBtn b(nullptr);
    b.SetAB_VWidth(c.VWidth);
    b.SetAB_VHeight(c.VHeight);
    b.SetAB_Bitmap(c.StripW ? Strip(c.StripW, c.StripH / 3) : TBitmap32());
    EXPECT_EQ(b.Width(), c.W);
    EXPECT_EQ(b.Height(), c.H);
  }
  // A scaled frame fills the whole face with its own frame only.
  TBtn b(nullptr);
  b.SetAB_VHeight(40);
  b.SetAB_Bitmap(Strip(60, 30));
  b.SetAB_BtnInx(2);
  b.PaintToSurface();
  // The 30 rows of frame 2 are stretched to 40. The first and last rows are where grey of frame 1
  // (40) or frame 3 (120) would show if scaling read across the frame border.
  for (int32_t y : {0, 20, 39}) EXPECT_EQ(b.Face().Pixel(30, y) & 0xFF, 80u) << y;
}

TEST(Btn, FrameRowIsLimited) {
  struct {
    int32_t Inx, Shown;
  } cases[] = {{0, 1}, {-5, 1}, {2, 2}, {7, 3}};
  for (const auto& c : cases) {
    TBtn b(nullptr);
    b.SetAB_Bitmap(Strip(60, 30));
    b.SetAB_BtnInx(c.Inx);
    EXPECT_EQ(PaintedFrame(b), c.Shown) << c.Inx;
    // Only the drawing is limited to 1..3; the index reads back as it was set, so 7 draws frame 3
    // and stays 7.
    EXPECT_EQ(b.AB_BtnInx(), c.Inx);
  }
}

TEST(Btn, DisabledMixesWithSilver) {
  TBtn b(nullptr);
  b.SetAB_Bitmap(Strip(60, 30));
  b.SetEnabled(false);
  b.PaintToSurface();
  // No index is set, so this is frame 1 with its grey of 40. The mask leaves alpha out of the
  // comparison.
  EXPECT_EQ(b.Face().Pixel(30, 15) & 0xFFFFFF, 0x747474u);  // (40 + 192) div 2 = 116
}

TEST(Btn, GroupResetCoversTheTopMostOwnerOnly) {
  TForm form(nullptr), other(nullptr);
  auto* left = new TCustomControl(&form);
  auto* right = new TCustomControl(&form);
  left->SetParent(&form);
  right->SetParent(&form);
  auto make = [](TForm& owner, TControl* parent, int32_t group) {
    auto* b = new TBtn(&owner);
    b->SetParent(parent);
    b->SetAB_Bitmap(Strip(60, 30));
    b->AB_BtnGroup = group;
    // All start selected, so a button that gets reset is recognised by its index of 1.
    b->SetAB_BtnInx(3);
    return b;
  };
  // The buttons differ from the clicked one in one respect each: the parent panel, the group
  // number or the owning form. Only the one with another panel may be reset, since the group
  // reaches across panels of the same form.
  TBtn* a = make(form, left, 4);
  TBtn* sameOtherPanel = make(form, right, 4);
  TBtn* otherGroup = make(form, right, 5);
  TBtn* otherForm = make(other, &other, 4);
  a->SetAB_BtnInx(1);
  // No type is set on these buttons, so the test relies on the type a new TBtn starts with being
  // one that resets its group on a click.
  a->MouseDown(mbLeft, ssLeft, 5, 5);
  a->MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(a->AB_BtnInx(), 3);
  EXPECT_EQ(sameOtherPanel->AB_BtnInx(), 1);
  EXPECT_EQ(otherGroup->AB_BtnInx(), 3);
  EXPECT_EQ(otherForm->AB_BtnInx(), 3);
}
