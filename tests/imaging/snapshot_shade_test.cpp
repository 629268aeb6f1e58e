/*
 * Covers a form with a grey-mixed picture of itself, starting from one of its child controls, and
 * checks the mixed pixels, what the form then shows and the removal.
 */
#include "imaging/snapshot_shade.h"

#include <gtest/gtest.h>

TEST(SnapshotShade, GreyMixOfTheEditorOverIt) {
  TForm editor(nullptr);
  editor.SetBounds(0, 0, 100, 60);
  editor.SetColor(clWhite);
  auto* dark = new TCustomControl(&editor);
  dark->SetParent(&editor);
  dark->SetColor(clBlack);
  dark->SetBounds(0, 0, 20, 20);
  TSnapshotShade s;
  ShowSnapshotShade(s, dark);  // a child: its form is covered
  ASSERT_NE(s.Overlay, nullptr);
  EXPECT_EQ(s.Overlay->Parent(), &editor);
  EXPECT_EQ(s.Overlay->Width(), 100);
  EXPECT_FALSE(s.SavedAutoScroll);
  const TBitmap32* pic = SnapshotShadePicture(s);
  ASSERT_NE(pic, nullptr);
  // White mixes with grey 128 to (255 + 128) / 2 = 191 and black to 64, give or take 1 for
  // rounding.
  EXPECT_NEAR(static_cast<int>(pic->Pixel(50, 40) & 0xFF), (255 + 128) / 2, 1);
  EXPECT_NEAR(static_cast<int>(pic->Pixel(5, 5) & 0xFF), 128 / 2, 1);
  // What the editor shows now is the shade.
  const TControl::TGrabbedPicture g = editor.GrabPicture();
  EXPECT_NEAR(g.Pixels[(40 * 100 + 50) * 4], (255 + 128) / 2, 1);
  FreeSnapshotShade(s);
  EXPECT_EQ(s.Overlay, nullptr);
  EXPECT_EQ(editor.ControlCount(), 1);
}
