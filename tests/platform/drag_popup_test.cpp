/*
 * Drives the drag manager and the popup placement by direct calls, with no real mouse or window.
 * The drag tests share a fixture whose handlers append text to one log, so a single comparison
 * checks both which callbacks ran and in what order. The manager's state is static and outlives a
 * test, so the fixture clears it on destruction. The placement test is a plain table of
 * rectangles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/drag.h"
#include "platform/popup.h"

namespace {

// Two controls side by side; the drag manager is told which is where.
struct TDragFixture {
  TDragFixture() : Source(nullptr), Target(nullptr) {
    Source.SetName("Source");
    Target.SetName("Target");
    // Only X decides: 1000 to 1099 is Target and every other point finds no control.
    DragManager::SetControlAtFunction([this](TPoint p) -> TControl* {
      if (p.X >= 1000 && p.X < 1100) return &Target;
      return nullptr;
    });
    Target.OnDragOver = [this](TComponent*, TComponent* src, int32_t, int32_t, TDragState st, bool& accept) {
      Log.push_back("over " + std::to_string(st) + " " + src->Name());
      accept = AcceptDrop;
    };
    Target.OnDragDrop = [this](TComponent*, TComponent* src, int32_t, int32_t) { Log.push_back("drop " + src->Name()); };
    Source.OnEndDrag = [this](TComponent*, TComponent* target, int32_t, int32_t) {
      Log.push_back(std::string("end ") + (target ? target->Name() : "none"));
    };
  }
  // The lookup and the handlers capture this fixture, so the drag is cancelled while they and the
  // log still exist, and the lookup is then removed from the static manager.
  ~TDragFixture() {
    DragManager::Cancel();
    DragManager::SetControlAtFunction(nullptr);
  }
  TCustomControl Source, Target;
  std::vector<std::string> Log;
  bool AcceptDrop = true;
};

}  // namespace

TEST(DragManager, OverDropAndEnd) {
  TDragFixture f;
  f.Source.BeginDrag(true);
  EXPECT_TRUE(f.Source.Dragging());
  DragManager::MoveTo({10, 10});
  DragManager::MoveTo({1010, 10});
  DragManager::MoveTo({1020, 10});
  DragManager::Drop({1030, 10});
  // The move to X 10 logs nothing, 1010 enters with state 0, and 1020 stays with state 2. The drop
  // at 1030 asks the target once more before it lands.
  EXPECT_EQ(f.Log, (std::vector<std::string>{"over 0 Source", "over 2 Source", "over 2 Source", "drop Source",
                                             "end Target"}));
  EXPECT_FALSE(DragManager::Active());
}

TEST(DragManager, RefusedDropAndEscEndWithoutTarget) {
  {
    TDragFixture f;
    f.AcceptDrop = false;
    f.Source.BeginDrag(true);
    DragManager::MoveTo({1010, 10});
    DragManager::Drop({1010, 10});
    EXPECT_EQ(f.Log, (std::vector<std::string>{"over 0 Source", "over 2 Source", "end none"}));
  }
  {
    TDragFixture f;
    f.Source.BeginDrag(true);
    DragManager::MoveTo({1010, 10});
    DragManager::Cancel();
    // Cancelling over a target first tells it with state 1 that the drag has left, then ends with
    // no target.
    EXPECT_EQ(f.Log, (std::vector<std::string>{"over 0 Source", "over 1 Source", "end none"}));
  }
}

TEST(DragManager, ThresholdAndStartDragObject) {
  TDragFixture f;
  struct TPictureDrag : TDragObject {
    bool GetDragImage(TPixelView& pic, TPoint& hot) override {
      pic.Bits = Pixels;
      pic.Width = 2;
      pic.Height = 2;
      pic.Stride = 8;
      hot = {1, 1};
      return true;
    }
    // Two rows of 8 bytes, each holding two pixels of four bytes.
    uint8_t Pixels[16] = {};
  } object;
  object.SetName("Picture");
  f.Source.OnStartDrag = [&](TComponent*, TDragObject*& o) { o = &object; };
  DragManager::NotePress({500, 500});
  f.Source.BeginDrag(false, 5);
  // The pointer is 3 and 2 away from the press, under the threshold of 5. The next move is far
  // past it, so that one move both starts the drag and reports entering Target.
  DragManager::MoveTo({503, 502});
  EXPECT_FALSE(DragManager::Active()) << "still under the threshold";
  DragManager::MoveTo({1010, 500});
  ASSERT_TRUE(DragManager::Active());
  EXPECT_EQ(DragManager::Object(), &object);
  DragManager::Drop({1010, 500});
  EXPECT_EQ(f.Log, (std::vector<std::string>{"over 0 Picture", "over 2 Picture", "drop Picture", "end Target"}));
}

TEST(DragManager, FreedSourceEndsTheDrag) {
  TDragFixture f;
  auto* src = new TCustomControl(nullptr);
  src->BeginDrag(true);
  delete src;
  EXPECT_FALSE(DragManager::Active());
  DragManager::MoveTo({1010, 10});
  EXPECT_TRUE(f.Log.empty());
}

TEST(Popup, PlacementBesideTheAnchor) {
  const TRect work{0, 0, 1000, 800};
  struct {
    TRect anchor;
    TSize size;
    TRect placed;
  } cases[] = {
      {{100, 100, 150, 120}, {200, 150}, {100, 120, 300, 270}},  // below, left edges aligned
      {{100, 700, 150, 720}, {200, 150}, {100, 550, 300, 700}},  // flipped above near the bottom
      {{900, 100, 950, 120}, {200, 150}, {800, 120, 1000, 270}}, // kept inside on the right
      {{-50, 100, 0, 120}, {200, 150}, {0, 120, 200, 270}},
      {{100, 50, 150, 60}, {200, 780}, {100, 20, 300, 800}},     // fits neither way: pushed inside
  };
  // In the last row, below would end at 60 + 780 = 840, past 800, and above would start at 50 -
  // 780, under 0, so the top becomes 800 - 780 = 20.
  for (const auto& c : cases) EXPECT_EQ(PlacePopup(c.anchor, c.size, work), c.placed);
}
