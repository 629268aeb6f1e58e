/*
 * Sends synthetic touch events to a control on a shown form and records the messages its OnTouch
 * handler gets. They arrive only once the control accepts touch and while the form is not busy.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "tests/support/touch_events.h"

using testsupport::SendTouch;

TEST(TouchDelivery, AcceptingControlsGetContactsInScreenPixels) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  // Declared after the form, so it is destroyed before its parent.
  TCustomControl c(nullptr);
  c.SetParent(&form);
  c.SetBounds(20, 30, 100, 100);
  std::vector<TTouchMessage> got;
  c.OnTouch = [&](TComponent*, const TTouchMessage& m) { got.push_back(m); };
  form.Show();

  const QPoint a = c.Widget()->mapToGlobal(QPoint(10, 12));
  const QPoint b = c.Widget()->mapToGlobal(QPoint(50, 60));
  // Not accepting: nothing arrives (Qt turns the touch into mouse input).
  SendTouch(c.Widget(), {{3, QEventPoint::Pressed, a}});
  EXPECT_TRUE(got.empty());

  c.SetAcceptTouch(true);
  EXPECT_TRUE(c.Widget()->testAttribute(Qt::WA_AcceptTouchEvents));
  EXPECT_TRUE(SendTouch(c.Widget(), {{3, QEventPoint::Pressed, a}}));
  // The resting finger 3 is reported along with the new one, so finger 4 is found at index 1.
  SendTouch(c.Widget(), {{3, QEventPoint::Stationary, a}, {4, QEventPoint::Pressed, b}});
  SendTouch(c.Widget(), {{3, QEventPoint::Released, a}, {4, QEventPoint::Released, b}});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Count, 1u);
  EXPECT_EQ(got[0].Contacts[0].Id, 3);
  EXPECT_EQ(got[0].Contacts[0].State, tpsPressed);
  EXPECT_EQ(got[0].Contacts[0].Point, (TPoint{a.x(), a.y()}));
  EXPECT_EQ(got[1].Count, 2u);
  EXPECT_EQ(got[1].Contacts[1].State, tpsPressed);
  EXPECT_EQ(got[1].Contacts[1].Point, (TPoint{b.x(), b.y()}));
  // Last is set only when no contact remains down, here once both fingers are released.
  EXPECT_FALSE(got[1].Last);
  EXPECT_TRUE(got[2].Last);
  EXPECT_EQ(got[2].Contacts[0].State, tpsReleased);

  // A busy window drops touch like the mouse.
  got.clear();
  {
    TBusyGuard busy(&form);
    SendTouch(c.Widget(), {{5, QEventPoint::Pressed, a}});
  }
  EXPECT_TRUE(got.empty());
}
