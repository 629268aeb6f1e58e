/*
 * Checks how one 33 x 15 cell of a size picker is drawn and how the button and its popup grid
 * share a selection. TPicker holds a button with twelve texts and records what OnChange reports.
 * The tests open the grid by pressing the button; moving the mouse then changes the grid's own
 * index, and a press on an item carries that item to the button.
 */
#include "photos/lookup_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/bitmap32.h"

namespace {

const std::vector<std::string> Sizes{"3x5", "D3", "4x6", "D4", "5x7", "D5", "8x10", "D8", "10x15", "D10", "A4", "DA4"};

// $00BBGGRR of a 32-bit pixel.
TColor At(const TBitmap32& b, int x, int y) {
  const uint32_t p = b.Pixel(x, y);
  // Swaps the red and blue bytes and drops the top byte: pixel 0xFFFAEDB4 gives 0xB4EDFA.
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// Btn is given the address of Form, so Form must stay declared before it. The OnChange lambda
// holds this, so an instance must not be copied or moved.
struct TPicker {
  TPicker() : Form(nullptr), Btn(&Form) {
    Form.SetBorderStyle(bsNoneBorder);
    Form.SetBounds(400, 300, 200, 100);
    Btn.SetParent(&Form);
    Btn.SetBounds(50, 40, 33, 15);
    Btn.Show();
    Btn.SetLookUpList(Sizes);
    Btn.OnChange = [this](TComponent*, int32_t inx, const std::string& text) {
      Changes.push_back(std::to_string(inx) + " " + text);
    };
  }
  void Open() { Btn.MouseDown(mbLeft, ssLeft, 5, 5); }
  TForm Form;
  TLookUpBtn Btn;
  std::vector<std::string> Changes;
};

}  // namespace

TEST(LookUpCell, FillsAndFrames) {
  struct {
    TBrowserMode mode;
    const char* text;
    TLookUpState state;
    TColor inside, corner, frameInner;
  } cases[] = {
      {bmImage, "D4", lsNormal, 0xB4EDFA, 0x07C6F5, 0xB4EDFA},
      {bmOrder, "D4", lsNormal, 0xF9EDD7, 0xEBC57C, 0xF9EDD7},
      {bmOrder, "D4", lsMousePos, 0xF9EDD7, clRed, clRed},
      {bmImage, "D4", lsPressed, 0xB4EDFA, clBlack, clBlack},
      {bmOrder, "  ", lsMousePos, 0x808080, 0x808080, 0x808080},  // blank: plain grey
      {bmImage, "D4", lsDisable, 0x808080, 0x808080, 0x808080},
  };
  // The cell at (2, 3) spans x 2 to 34 and y 3 to 17. Pixel (3, 4) lies one step inside the
  // corner, so it shows the fill when the frame is one pixel wide and the frame colour when it is
  // two.
  for (const auto& c : cases) {
    TBitmap32 b(40, 20, pf32bit);
    TCanvas canvas(b.View());
    DrawLookUpCell(canvas, c.mode, TPoint{2, 3}, c.text, c.state);
    canvas.Unbind();
    EXPECT_EQ(At(b, 4, 6), c.inside) << c.text << " " << int(c.state);
    EXPECT_EQ(At(b, 2, 3), c.corner);
    EXPECT_EQ(At(b, 2 + 32, 3 + 14), c.corner) << "the cell is 33 x 15";
    EXPECT_EQ(At(b, 3, 4), c.frameInner) << "the 2-pixel frame";
    EXPECT_EQ(At(b, 2 + 33, 3), 0u) << "nothing right of the cell";
  }
  // The text is drawn, centred: some dark pixels in the middle third only.
  TBitmap32 b(33, 15, pf32bit);
  TCanvas canvas(b.View());
  DrawLookUpCell(canvas, bmOrder, TPoint{0, 0}, "D4", lsNormal);
  canvas.Unbind();
  // The low byte of a TColor is red. The fill 0xF9EDD7 has 0xD7 there and the frame 0xEBC57C has
  // 0x7C, both above 0x60, so just the text counts as dark.
  int dark = 0, left = 0;
  for (int y = 1; y < 14; ++y)
    for (int x = 1; x < 32; ++x)
      if ((At(b, x, y) & 0xFF) < 0x60) (x < 8 ? left : dark)++;
  EXPECT_GT(dark, 0);
  EXPECT_EQ(left, 0);
}

TEST(LookUpBtn, TextSelectionAndUnknownText) {
  TPicker p;
  EXPECT_EQ(p.Btn.LookUpInx(), 0);
  EXPECT_EQ(p.Btn.LookUpTxt(), "3x5");
  p.Btn.SetLookUpTxt("d8");
  EXPECT_EQ(p.Btn.LookUpInx(), 7);
  EXPECT_EQ(p.Btn.FaceText(), "D8");
  p.Btn.SetLookUpTxt("9x13");
  EXPECT_EQ(p.Btn.LookUpInx(), 0);
  EXPECT_EQ(p.Btn.LookUpTxt(), "??");
  EXPECT_EQ(p.Btn.FaceText(), "??");
  p.Btn.SetLookUpInx(20);
  EXPECT_EQ(p.Btn.FaceText(), " ") << "past the end: a blank face";
}

TEST(LookUpBtn, GridSizeAndPlace) {
  TPicker p;
  EXPECT_EQ(p.Btn.PopUp()->GridSize(), (TSize{66, 90}));
  p.Btn.SetLookUpColumn(4);
  EXPECT_EQ(p.Btn.PopUp()->GridSize(), (TSize{132, 45}));
  p.Btn.SetLookUpColumn(2);
  p.Btn.SetLookUpInx(5);
  p.Open();
  TPopUpWin* g = p.Btn.PopUp();
  ASSERT_TRUE(g->Popped());
  // One pixel left of the button, level with its bottom edge. The grid starts three rows (45)
  // above and one column (33) left of this point.
  const TPoint under = p.Btn.ClientToScreen(TPoint{-1, 15});
  // Item 5 is row 2, column 1: that cell lies over the button.
  EXPECT_EQ((TRect{g->Left(), g->Top(), g->Width(), g->Height()}), (TRect{under.X - 33, under.Y - 45, 66, 90}));
  EXPECT_EQ(g->LookUpInx(), 5);
  EXPECT_EQ(g->LookUpState(), lsPressed);
  g->MouseDown(mbLeft, ssLeft, -5, 10);  // outside: closes, nothing picked
  EXPECT_FALSE(g->Popped());
  EXPECT_TRUE(p.Changes.empty());
  p.Btn.InputProtect = true;
  p.Open();
  EXPECT_FALSE(g->Popped());
}

TEST(LookUpBtn, HoverAndPick) {
  TPicker p;
  p.Open();
  TPopUpWin* g = p.Btn.PopUp();
  // The index is y / 15 * 2 + x / 33, so (40, 20) gives 1 * 2 + 1 = 3. The rows run in order on
  // one open grid: the last two keep the 11 set before them.
  struct {
    TPoint at;
    int32_t index;
  } hovers[] = {
      {{0, 0}, 0}, {{32, 14}, 0}, {{33, 0}, 1}, {{40, 20}, 3}, {{10, 89}, 10}, {{65, 75}, 11},
      {{66, 10}, 11},  // outside: unchanged
      {{5, -1}, 11},
  };
  for (const auto& h : hovers) {
    g->MouseMove(0, h.at.X, h.at.Y);
    EXPECT_EQ(g->LookUpInx(), h.index) << h.at.X << "," << h.at.Y;
  }
  g->MouseDown(mbLeft, ssLeft, 40, 20);
  EXPECT_FALSE(g->Popped());
  EXPECT_EQ(p.Btn.LookUpInx(), 3);
  p.Open();
  g->MouseMove(0, 40, 20);
  g->MouseDown(mbLeft, ssLeft, 40, 20);
  EXPECT_EQ(p.Changes, (std::vector<std::string>{"3 D4", "3 D4"})) << "the same item again reports again";
}

TEST(LookUpBtn, BlankCellsCannotBePicked) {
  TPicker p;
  p.Btn.SetLookUpList({"3x5", "   ", "D4"});
  p.Open();
  TPopUpWin* g = p.Btn.PopUp();
  EXPECT_EQ(g->GridSize(), (TSize{66, 30}));
  g->MouseMove(0, 40, 5);
  g->MouseDown(mbLeft, ssLeft, 40, 5);  // the item of spaces
  EXPECT_FALSE(g->Popped());
  p.Open();
  g->MouseMove(0, 5, 20);                // "D4"
  g->MouseMove(0, 40, 20);               // the grid's empty cell: hover stays on "D4"
  // The press goes by the cell under the mouse, not by the hovered index: item 2 is still hovered,
  // yet nothing is picked.
  g->MouseDown(mbLeft, ssLeft, 40, 20);  // pressed on the empty cell
  EXPECT_FALSE(g->Popped());
  EXPECT_TRUE(p.Changes.empty());
  EXPECT_EQ(p.Btn.LookUpInx(), 0);
}
