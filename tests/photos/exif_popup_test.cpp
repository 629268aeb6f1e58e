/*
 * Tests the pop-up that shows picture data as formatted text under a header with a close label.
 * The first tests cover its geometry and how text is stored as runs per line, including which
 * characters are filtered out. The later ones show it and drive it through activation changes,
 * clicks and wheel messages, counting OnClose calls or reading the scroll position.
 */
#include "photos/exif_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"

using TRun = TRichEdit::TTextRun;

TEST(ExifPopup, LayoutKeepsEverythingInsideTheFrame) {
  TForm_Exif f(nullptr);
  EXPECT_EQ((TSize{f.Width(), f.Height()}), (TSize{210, 106}));
  EXPECT_EQ(f.Pnl_Header->Caption(), "\xec\x9a\x94 \xec\x95\xbd");
  for (TSize s : {TSize{210, 106}, TSize{300, 150}, TSize{140, 75}}) {
    f.SetBounds(10, 10, s.cx, s.cy);
    // A one-pixel frame stays free on each side, the header takes rows 1 to 14 and the text the
    // rest. At 210 x 106 the text rectangle is {1, 14, 209, 105}.
    EXPECT_EQ(f.Pnl_Header->BoundsRect(), (TRect{1, 1, s.cx - 1, 14}));
    EXPECT_EQ(f.RTF->BoundsRect(), (TRect{1, 14, s.cx - 1, s.cy - 1}));
    EXPECT_EQ(f.Lbl_Close->Left() + f.Lbl_Close->Width(), s.cx - 2);
    EXPECT_EQ(f.Lbl_Close->Top(), 0);
    EXPECT_GT(f.Lbl_Close->Width(), 0);
  }
  // Never smaller than 140 x 75, whichever side is asked below it.
  struct { TSize asked, kept; } small[] = {{{100, 50}, {140, 75}}, {{139, 200}, {140, 200}}, {{300, 10}, {300, 75}}};
  for (const auto& c : small) {
    f.SetBounds(10, 10, c.asked.cx, c.asked.cy);
    EXPECT_EQ((TSize{f.Width(), f.Height()}), c.kept);
    EXPECT_EQ(f.RTF->BoundsRect(), (TRect{1, 14, c.kept.cx - 1, c.kept.cy - 1}));
  }
}

TEST(ExifPopup, CaptionsAndValuesKeepTheirOwnAttributes) {
  TForm_Exif f(nullptr);
  EXPECT_EQ(f.RTF->Text(), "Exif 2.2");
  // A new pop-up already holds a text, which would otherwise come before the added runs.
  f.ClearText();
  f.AddText(0x800000, true, "Model : ");
  f.AddText(clBlack, false, "EOS 5D");
  f.NewLine();
  f.AddText(0x800000, true, "File : ");
  f.AddText(clBlack, false, "\xec\x82\xac\xec\xa7\x84.jpg");  // 사진.jpg
  // The outer list holds lines and the inner one runs. Neighbouring pieces with different
  // attributes must stay separate, and NewLine starts the second line.
  EXPECT_EQ(f.RTF->Runs(), (std::vector<std::vector<TRun>>{
                               {{"Model : ", true, 0x800000}, {"EOS 5D", false, clBlack}},
                               {{"File : ", true, 0x800000}, {"\xec\x82\xac\xec\xa7\x84.jpg", false, clBlack}}}));
}

TEST(ExifPopup, OutsideTextCannotEditOrFormat) {
  TForm_Exif f(nullptr);
  f.ClearText();
  struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Can\bon\x7f", "Canon"},              // backspace and delete are not keys here
      {"a\r\nb\tc\x1b", "abc"},              // no line breaks or tabs from outside
      {"<b>bold</b>&amp;", "<b>bold</b>&amp;"},  // never markup
  };
  for (const auto& c : cases) {
    f.ClearText();
    f.AddText(clBlack, false, c.text);
    EXPECT_EQ(f.RTF->Text(), c.shown);
    // A line break that slipped through the filter would show up here as a second line, even if
    // the plain text looked right.
    ASSERT_EQ(f.RTF->Runs().size(), 1u);
    EXPECT_FALSE(f.RTF->Runs()[0][0].Bold);
  }
}

TEST(ExifPopup, ClosesOnDeactivationOnlyWhenVisibleAndOnX) {
  TForm_Exif f(nullptr);
  int closes = 0;
  f.OnClose = [&](TComponent*, TCloseAction&) { ++closes; };
  Application.ActivationChanged(false);
  EXPECT_EQ(closes, 0) << "a hidden pop-up is left alone";
  f.Show();
  // Gaining activation must not close the pop-up; only losing it does.
  Application.ActivationChanged(true);
  EXPECT_TRUE(f.Visible());
  Application.ActivationChanged(false);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(f.Visible());
  f.Show();
  // The label takes the same route as deactivation, through OnClose, so the counter rises again.
  f.Lbl_Close->Click();
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(f.Visible());
}

TEST(ExifPopup, WheelScrollsOneLine) {
  TForm_Exif f(nullptr);
  f.ClearText();
  // Enough lines to overflow the text area; otherwise the wheel would have nothing to scroll.
  for (int i = 0; i < 30; ++i) {
    f.AddText(clBlack, false, "line " + std::to_string(i));
    f.NewLine();
  }
  f.Show();
  Application.ProcessMessages();
  f.RTF->SetSelStart(0);
  const int32_t top = f.RTF->ScrollPos();
  EXPECT_TRUE(f.DoMouseWheel(0, -120, TPoint{}));
  // The step is measured rather than fixed, and later positions are compared with it. Three
  // messages, down, down and up, end one step below the start.
  const int32_t step = f.RTF->ScrollPos() - top;
  EXPECT_GT(step, 0);
  EXPECT_LT(step, 30) << "one line, not a page";
  EXPECT_TRUE(f.DoMouseWheel(0, -240, TPoint{}));
  EXPECT_EQ(f.RTF->ScrollPos(), top + 2 * step) << "one line per message, whatever the delta";
  EXPECT_TRUE(f.DoMouseWheel(0, 120, TPoint{}));
  EXPECT_EQ(f.RTF->ScrollPos(), top + step);
}
