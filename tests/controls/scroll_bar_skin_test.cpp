/*
 * Attaches skinned scroll bars to a memo and a folder tree and checks that both sides stay in
 * step. Dragging a skinned bar scrolls the control, while new content or scrolling in the control
 * moves, resizes or hides the bar. The control's own scroll state, read through ScrollView, is the
 * reference for the skin's numbers. Changes arrive through Qt events, so the tests pump the event
 * queue before they compare.
 */
#include "controls/scroll_bar_skin.h"

#include "platform/panel.h"
#include "platform/tree_view.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> NumberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Members are destroyed in reverse order, so the skin goes before the form that its bars sit on.
// Memo is a plain pointer because the form is its owner.
struct TSkinnedMemo {
  std::unique_ptr<TForm> Form{new TForm(nullptr)};
  TMemo* Memo = nullptr;
  std::unique_ptr<TScrollBar_Skin> Skin{new TScrollBar_Skin(nullptr)};
  explicit TSkinnedMemo(TScrollStyle bars, bool wrap = true) {
    Form->SetBounds(0, 0, 400, 300);
    Memo = new TMemo(Form.get());
    Memo->SetParent(Form.get());
    Memo->SetBounds(20, 30, 200, 120);
    Memo->SetWordWrap(wrap);
    Memo->SetScrollBars(bars);
    Form->SetVisible(true);
    // The form has to be shown and its pending events handled before the scroll bars have real
    // sizes to read.
    QCoreApplication::processEvents();
  }
};

}  // namespace

TEST(ScrollBarSkin, DraggingTheSkinScrollsTheMemoAndNewLinesUpdateTheRange) {
  TSkinnedMemo m(ssVertical);
  m.Memo->SetLines(NumberedLines(200));
  std::vector<std::string> debug;
  m.Skin->OnDebug = [&](const std::string& s) { debug.push_back(s); };
  ASSERT_TRUE(m.Skin->Attach(m.Memo));
  QCoreApplication::processEvents();
  TScrollBarEx* v = m.Skin->VertBar();
  // This is a snapshot. After scrolling or changing the lines, ScrollView has to be called again
  // for current numbers.
  const TScrollViewState native = m.Memo->ScrollView(sbVertical);
  ASSERT_TRUE(native.Visible);
  EXPECT_TRUE(v->Visible());
  EXPECT_EQ(v->Parent(), m.Form.get());
  EXPECT_EQ(v->Left(), native.Left);
  // The memo starts at 20 and is 200 wide, so its right edge is at 220 in the form. The bar must
  // begin within the last 30 pixels before that.
  EXPECT_GE(v->Left(), 20 + 200 - 30);  // over the memo's right edge, in the form's coordinates
  EXPECT_EQ(v->Top(), 30);
  EXPECT_EQ(v->Height(), native.Height);
  EXPECT_EQ(v->Max(), native.Max);
  EXPECT_GE(v->Max(), 200);
  EXPECT_FALSE(m.Skin->HorzBar()->Visible());  // no horizontal bar: hidden, the vertical keeps its height

  // A drag down the skinned track moves the memo's first line.
  EXPECT_EQ(m.Memo->TopLine(), 0);
  v->MouseDown(mbLeft, {}, 5, 5);
  // 55 pixels is close to half of the memo's height of 120, and the range is at least 200, so the
  // first line moves well past 20.
  v->MouseMove({}, 5, 60);
  v->MouseUp(mbLeft, {}, 5, 60);
  QCoreApplication::processEvents();
  EXPECT_GT(m.Memo->TopLine(), 20);
  EXPECT_EQ(v->Position(), m.Memo->ScrollView(sbVertical).Position);
  ASSERT_FALSE(debug.empty());
  EXPECT_EQ(debug.back(), "ScrollPos:" + std::to_string(v->Position()));

  const int32_t before = v->Max();
  // No Update call follows: the attached skin has to notice the longer text by itself once the
  // events are handled.
  m.Memo->SetLines(NumberedLines(400));
  QCoreApplication::processEvents();
  EXPECT_GT(v->Max(), before);
  EXPECT_EQ(v->Max(), m.Memo->ScrollView(sbVertical).Max);

  // One control per skin; a control without a scrolling view is refused too.
  TMemo other(m.Form.get());
  // The skin still holds the first memo, so a second control is refused whatever its type.
  EXPECT_FALSE(m.Skin->Attach(&other));
  TScrollBar_Skin fresh(nullptr);
  TPanel panel(nullptr);
  EXPECT_FALSE(fresh.Attach(&panel));
}

TEST(ScrollBarSkin, BothBarsAndAFreedMemo) {
  TSkinnedMemo m(ssBoth, false);
  std::vector<std::string> lines = NumberedLines(100);
  // With wrapping off, one line of 300 characters is wider than the 200 pixel memo, which brings
  // up the horizontal bar.
  lines[3] = std::string(300, 'w');
  m.Memo->SetLines(lines);
  ASSERT_TRUE(m.Skin->Attach(m.Memo));
  QCoreApplication::processEvents();
  TScrollBarEx* h = m.Skin->HorzBar();
  ASSERT_TRUE(h->Visible());
  EXPECT_EQ(h->Left() + h->Width(), 20 + 200);  // covers the corner square up to the memo's right edge
  EXPECT_EQ(h->Top() + h->Height(), 30 + 120);

  m.Skin->SetUIStyle(sbuBmpLT);
  EXPECT_EQ(m.Skin->SkinThick(), 13);
  m.Skin->SetUIStyle(sbuRect);
  EXPECT_EQ(m.Skin->SkinThick(), 10);

  delete m.Memo;  // the skin outlives its control harmlessly
  // After the memo is gone, Update must drop the reference and hide the bars instead of reading
  // the freed control.
  m.Skin->Update();
  EXPECT_EQ(m.Skin->Attached(), nullptr);
  EXPECT_FALSE(m.Skin->VertBar()->Visible());
  int32_t pos = 5;
  // A late scroll event on a bar without a control must pass without effect. The handler takes the
  // position by reference, so it needs a variable.
  m.Skin->VertBar()->OnScroll(m.Skin->VertBar(), scTrack, pos);
}

TEST(ScrollBarSkin, FolderTreeBarsFollowItsRowsAndScrollIt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(10, 20, 180, 150);
  // 60 rows need far more than the tree's 150 pixels, so a vertical bar is certain.
  for (int i = 0; i < 60; ++i) tree->AddChild(nullptr, "folder " + std::to_string(i));
  form.SetVisible(true);
  QCoreApplication::processEvents();
  // Declared after the form, so it is destroyed first, while the form and its tree still exist.
  TScrollBar_Skin skin(nullptr);
  ASSERT_TRUE(skin.Attach(tree));
  QCoreApplication::processEvents();
  const TScrollViewState native = tree->ScrollView(sbVertical);
  ASSERT_TRUE(native.Visible);
  TScrollBarEx* v = skin.VertBar();
  EXPECT_TRUE(v->Visible());
  EXPECT_EQ(v->Parent(), &form);
  EXPECT_EQ(v->Top(), 20);
  EXPECT_EQ(v->Max(), native.Max);
  EXPECT_FALSE(skin.HorzBar()->Visible());

  // Dragging the skinned bar scrolls the tree; scrolling the tree moves the skin.
  v->MouseDown(mbLeft, {}, 5, 5);
  v->MouseMove({}, 5, 70);
  v->MouseUp(mbLeft, {}, 5, 70);
  QCoreApplication::processEvents();
  EXPECT_GT(tree->ScrollView(sbVertical).Position, 0);
  EXPECT_EQ(v->Position(), tree->ScrollView(sbVertical).Position);
  tree->SetScrollPos(true, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(v->Position(), 0);

  // Fewer rows than fit: no bar.
  tree->Clear();
  // One row fits, so the tree's own bar disappears and the skinned one must follow without a call
  // to Update.
  tree->AddChild(nullptr, "only");
  QCoreApplication::processEvents();
  EXPECT_FALSE(tree->ScrollView(sbVertical).Visible);
  EXPECT_FALSE(v->Visible());
}
