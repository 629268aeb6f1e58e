// The text panel, undo and the status strip, driven as a person drives
// them: presses and keys enter through the window system, so focus and key
// routing run as on a desktop. One main window against the bundled shop
// serves every test; each test opens the shop's album afresh.
#include "app/editor/window.h"
#include "app/main_window.h"
#include "controls/btn.h"
#include "controls/obj_panel.h"
#include "document/doc_geometry.h"
#include "document/page_view.h"
#include "document/template_values.h"
#include "document/text_objects.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/charset.h"
#include "foundation/debug_log.h"
#include "foundation/geometry.h"
#include "foundation/language_texts.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/web_view.h"
#include "tests/app/album_fixture.h"
#include "tests/app/logged_in_fixture.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace shoptest;

namespace {

using appfixture::PumpUntil;

class EditorTextPanel : public appfixture::AlbumInEditor {
protected:
  void TearDown() override {
    if (Form_Editor && Form_Editor->ObjLayer->Visible()) Click(*E().Img_Layer_H);
  }

  static void ClickStripPage(int32_t page) {
    TObjPreviews& strip = *E().Previews;
    for (const TPvPage& e : strip.Pages())
      if (e.Index == page) {
        Click(strip, TPoint{(e.Box.Left + e.Box.Right) / 2 + strip.OffsetXY - strip.Scroll(),
                            (e.Box.Top + e.Box.Bottom) / 2 + strip.OffsetXY});
        return;
      }
    ADD_FAILURE() << "no thumbnail of page " << page;
  }
  // The middle of a text's words as drawn (its box laid out around them).
  static TPoint WordsCentre(int32_t obj) {
    auto laidOut = std::make_unique<TPxObjRec>(Page().Objs[obj]);
    FitTextObjBox(PxView, *laidOut);
    TFPoly view{};
    DocToViewPoly(PxView, laidOut->PtUnit, laidOut->Poly, view, 75.0f, 0);
    const TFRect r = FPolyBounds(view);
    return TPoint{int32_t((r.Left + r.Right) / 2), int32_t((r.Top + r.Bottom) / 2)};
  }
  static TPoint Beside() {
    return TPoint{int32_t(PxView.PageRect.Right) + 8, int32_t(PxView.PageRect.Top + PxView.PageRect.Bottom) / 2};
  }
  // A text with the words typed into the memo, added by the panel's button;
  // its index (selected).
  static int32_t AddText(const QString& words) {
    Click(*E().Btn_Menu_03_Text);
    Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(words);
    Click(*E().Btn_Text_Add);
    const int32_t text = OV().InxObj;
    if (text < 0 || Page().Objs[text].Attr != paText) return -1;
    return text;
  }
  static std::string Words(const TPxObjRec& obj) {
    std::vector<std::u16string> lines;
    ObjTextToLines(obj.TextInfo.Text, lines, u"");
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + Utf16ToUtf8(lines[i]);
    return s;
  }
  static float Points(const TPxObjRec& obj) { return InchToPoints(obj.TextInfo.FontHeight); }
  // The object whose row the layer list marks; -1 with no rows.
  static int32_t LayerMarked() {
    const TLayerRow* row = E().ObjLayer->Row(E().ObjLayer->CursorRow());
    return row ? row->ObjIndex : -1;
  }

};

// Words typed into the memo for the selected text are one undo step of their
// own, taken when the next action begins, also when that action is a button
// that takes no focus: one undo takes back the typing alone, and redo brings
// it back.
TEST_F(EditorTextPanel, TypingIsOneUndoStepWhenTheNextActionBegins) {
  struct TCase {
    const char* Name;
    std::function<void()> Next;  // the next action, pressed straight from the memo
    int Undos;                   // undo presses that take back the action itself
  } cases[] = {
      {"undo button", [] {}, 0},
      {"bold toggle", [] { Click(*E().Btn_Font_Bold); }, 1},
      {"size larger", [] { Click(*E().Btn_FontSize_Larger); }, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    const int32_t text = AddText("Hello");
    ASSERT_GE(text, 0);
    Click(*E().Btn_FontSize_Larger);
    ASSERT_FLOAT_EQ(Points(Page().Objs[text]), 26);
    Click(*E().Memo_Prop_Txt_Text, TPoint{150, 12});
    Key(Qt::Key_End);
    Type(" world");
    ASSERT_EQ(Words(Page().Objs[text]), "Hello world");
    ASSERT_TRUE(E().Memo_Prop_Txt_Text->Native()->hasFocus());
    c.Next();
    for (int i = 0; i < c.Undos; ++i) Click(*E().Btn_Menu_Undo);
    EXPECT_EQ(Words(Page().Objs[text]), "Hello world") << "the action is undone alone";
    Click(*E().Btn_Menu_Undo);
    EXPECT_EQ(Words(Page().Objs[text]), "Hello") << "the typing is undone alone";
    EXPECT_FLOAT_EQ(Points(Page().Objs[text]), 26) << "the size before the typing stays";
    ASSERT_TRUE(E().Btn_Menu_Redo->Visible());
    Click(*E().Btn_Menu_Redo);
    EXPECT_EQ(Words(Page().Objs[text]), "Hello world") << "redo brings the typed words back";
    EXPECT_FLOAT_EQ(Points(Page().Objs[text]), 26);
  }
}

// After undo and redo the page, the layer list and the text panel show the
// same selected object, and the panel's setters act on that one: the text
// when it is still on the page, nothing when the undo took it away.
TEST_F(EditorTextPanel, UndoAndRedoKeepPageLayerListAndPanelsOnOneSelection) {
  Click(*E().Img_Layer_V);
  ASSERT_TRUE(E().ObjLayer->Widget()->isVisible());
  const int32_t text = AddText("Hello");
  ASSERT_GE(text, 0);
  Click(*E().Btn_FontSize_Larger);
  Click(*E().Btn_FontSize_Larger);
  ASSERT_FLOAT_EQ(Points(Page().Objs[text]), 27);

  const auto same = [&](int32_t obj, const char* when) {
    SCOPED_TRACE(when);
    Settle();
    EXPECT_EQ(OV().InxObj, obj) << "the page editor's selection";
    EXPECT_EQ(PxMouseState.Sel.iObj, obj) << "the selection the page shows";
    EXPECT_EQ(LayerMarked(), obj) << "the layer list's row";
  };
  Click(*E().Btn_Menu_Undo);
  same(text, "undo");
  EXPECT_EQ(E().Ed_Txt_Height->Text(), "26");
  Click(*E().Btn_Menu_Redo);
  same(text, "redo");
  EXPECT_EQ(E().Ed_Txt_Height->Text(), "27");
  Click(*E().Btn_Menu_Undo);
  Click(*E().Btn_FontSize_Smaller);
  EXPECT_FLOAT_EQ(Points(Page().Objs[text]), 25) << "the size box acts on the text the page shows selected";
  EXPECT_EQ(E().Ed_Txt_Height->Text(), "25");

  // Back to before a text was added: nothing is selected, and the setters
  // change nothing and keep the redo step.
  SetUp();
  const int32_t added = AddText("Gone");
  ASSERT_GE(added, 0);
  Click(*E().Btn_Menu_Undo);
  ASSERT_EQ(PageObjCount(Page()), added);
  EXPECT_EQ(OV().InxObj, -1);
  EXPECT_EQ(PxMouseState.Sel.iObj, -1);
  const int32_t count = PxPageUndo->Count, at = PxPageUndo->Position;
  Click(*E().Btn_FontSize_Larger);
  Click(*E().Btn_Font_Bold);
  EXPECT_EQ(PxPageUndo->Count, count);
  EXPECT_EQ(PxPageUndo->Position, at);
  EXPECT_TRUE(E().Btn_Menu_Redo->Visible());
}

// A text just added gets the box laid out around its words as its stored
// box: a click on the words selects the text, not the frame beneath.
TEST_F(EditorTextPanel, AClickOnTheWordsOfANewTextSelectsIt) {
  ClickStripPage(2);
  ASSERT_EQ(OV().GetCurPage(), 2);
  const int32_t text = AddText("Summer holidays at the sea 2026");
  ASSERT_GE(text, 0);
  const TPxObjRec& obj = Page().Objs[text];
  ASSERT_EQ(obj.PtsCnt, 4) << "the stored box is laid out around the words";
  Click(OV(), Beside());
  ASSERT_EQ(OV().InxObj, -1);

  // Points of the drawn box over another object.
  auto laidOut = std::make_unique<TPxObjRec>(obj);
  FitTextObjBox(PxView, *laidOut);
  TFPoly view{};
  DocToViewPoly(PxView, obj.PtUnit, laidOut->Poly, view, 75.0f, 0);
  const TFRect r = FPolyBounds(view);
  int tried = 0;
  for (float y = r.Top + 3; y < r.Bottom - 3 && tried < 6; y += 5)
    for (float x = r.Left + 3; x < r.Right - 3 && tried < 6; x += 7) {
      TFPoint doc{};
      ViewToDocPt({x, y}, PxView.PageRect, {PxView.VisRect.Left, PxView.VisRect.Top}, doc, PxView.PageDim.Unit,
                  PxView.Zoom);
      if (!PtInFPoly({x, y}, view)) continue;
      bool over = false;
      for (int32_t o = 0; o < text && !over; ++o)
        over = Page().Objs[o].Visible && Page().Objs[o].Attr != paImgB && PtInFPoly(doc, Page().Objs[o].Poly);
      if (!over) continue;
      ++tried;
      SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
      Click(OV(), TPoint{int32_t(x), int32_t(y)});
      EXPECT_EQ(OV().InxObj, text);
      EXPECT_EQ(PxMouseState.Sel.iObj, text);
      Click(OV(), Beside());
    }
  EXPECT_GE(tried, 3) << "the words lie over another object";
}

// A page change leaves nothing selected, whichever way it is made: the size
// box, the style toggles and the memo then change no text of the page
// arrived at, not even the one at the index the selection had (page 3 is a
// copy of page 2, so both hold the text at that index).
TEST_F(EditorTextPanel, AfterAPageChangeThePanelChangesNoText) {
  struct TWay {
    const char* Name;
    int32_t From;  // the page whose text is selected before the change
    std::function<void()> Go;
  } ways[] = {
      {"next button", 2, [] { Click(*E().Btn_Page_Next); }},
      {"previous button", 3, [] { Click(*E().Btn_Page_Prev); }},
      {"strip", 2, [] { ClickStripPage(3); }},
      {"copy", 2, [] { Click(*E().Btn_Page_Copy); }},
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    SetUp();
    ClickStripPage(2);
    ASSERT_EQ(OV().GetCurPage(), 2);
    const int32_t text = AddText("Hello");
    ASSERT_GE(text, 0);
    Click(*E().Btn_Page_Copy);
    ASSERT_EQ(OV().GetCurPage(), 3);
    ASSERT_EQ(Page().Objs[text].Attr, paText);
    if (OV().GetCurPage() != way.From) ClickStripPage(way.From);
    ASSERT_EQ(OV().GetCurPage(), way.From);
    Click(OV(), WordsCentre(text));
    ASSERT_EQ(OV().InxObj, text);

    way.Go();
    ASSERT_NE(OV().GetCurPage(), way.From);
    ASSERT_LT(text, PageObjCount(Page()));
    ASSERT_EQ(Page().Objs[text].Attr, paText);
    EXPECT_EQ(OV().InxObj, -1);
    const TPxObjRec before = Page().Objs[text];
    const int32_t count = PxPageUndo->Count, at = PxPageUndo->Position;
    Click(*E().Btn_FontSize_Larger);
    Click(*E().Btn_Font_Bold);
    Click(*E().Memo_Prop_Txt_Text, TPoint{150, 12});
    Key(Qt::Key_End);
    Type("!");
    Click(OV(), Beside());
    EXPECT_EQ(std::memcmp(&Page().Objs[text].TextInfo, &before.TextInfo, sizeof before.TextInfo), 0)
        << "the text keeps its words, size and style";
    EXPECT_EQ(PxPageUndo->Count, count);
    EXPECT_EQ(PxPageUndo->Position, at);
  }
}

// The status strip's counts ("( 24 남음)" last) keep clear of the zoom icon
// and control at the right, with the layer list shown or not, at every
// window width from the smallest the main window takes.
TEST_F(EditorTextPanel, TheStatusStripKeepsClearOfTheZoomControls) {
  ASSERT_TRUE(LoadLanguage(langKR));
  QWidget* window = form->Widget();
  const QSize size = window->size();
  for (bool layers : {false, true}) {
    if (layers != E().ObjLayer->Visible()) Click(layers ? static_cast<TControl&>(*E().Img_Layer_V) : *E().Img_Layer_H);
    for (int width : {window->minimumWidth(), 900, 1000, 1100, 1200, 1300, 1400, 1600, 1920}) {
      SCOPED_TRACE(testing::Message() << (layers ? "layer list, " : "") << "window " << width);
      window->resize(width, size.height());
      QTest::qWait(150);  // the fit after resizing
      Settle();
      const auto grab = [] {
        OV().Redraw(1);
        Settle();
        return OV().GrabPicture();
      };
      const TControl::TGrabbedPicture shown = grab();
      OV().SetShowDocInfo(false);
      const TControl::TGrabbedPicture hidden = grab();
      OV().SetShowDocInfo(true);
      ASSERT_EQ(shown.Width, hidden.Width);
      ASSERT_EQ(shown.Height, hidden.Height);
      ASSERT_TRUE(OV().ZoomTrace->Visible());
      const TRect zoom{OV().ZoomTrace->Left() - 2, OV().ZoomTrace->Top() - 2,
                       OV().ZoomTrace->Left() + OV().ZoomTrace->Width() + 2,
                       OV().ZoomTrace->Top() + OV().ZoomTrace->Height() + 2};
      // The zoom icon (20 x 20 at the view's width - 96) is no part of the strip.
      const int32_t iconLeft = FastRound(PxView.ViewWidth) - 96;
      int strip = 0, under = 0;
      for (int32_t y = 0; y < shown.Height; ++y)
        for (int32_t x = 0; x < shown.Width; ++x) {
          const size_t at = (size_t(y) * shown.Width + x) * 4;
          if (std::memcmp(&shown.Pixels[at], &hidden.Pixels[at], 4) == 0) continue;
          if (x >= iconLeft && x < iconLeft + 20 && y >= 5 && y < 25) continue;
          ++strip;
          if (x >= zoom.Left && x < zoom.Right && y >= zoom.Top && y < zoom.Bottom) ++under;
        }
      EXPECT_GT(strip, 0) << "the strip is drawn";
      EXPECT_EQ(under, 0) << "pixels of the strip at the zoom control";
    }
  }
  window->resize(size);
  QTest::qWait(150);
  Settle();
}

}  // namespace
