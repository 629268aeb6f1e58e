// Flicker-free panel of the windows' header strips, side menus and tool
// areas: the colour, a background picture placed by BackAlign, pictures
// pinned to the right and bottom edges, then the owner's OnDraw, composed
// in a back buffer. In the two scroll alignments a drag moves the
// background and the panel's children with it.
#pragma once
#include <functional>
#include <vector>

#include "imaging/bitmap32.h"
#include "platform/component_ref.h"
#include "platform/panel.h"

enum TBackAlign : uint8_t { baLeft, baMiddle, baRight, baCenter, baScrollH, baScrollV };

class TObjPanel : public TCustomPanel {
public:
  using TOnDraw = std::function<void(TComponent* Sender, TBitmap32& Back)>;
  using TOnDestroy = std::function<void(TComponent* Sender)>;

  explicit TObjPanel(TComponent* AOwner);
  ~TObjPanel() override;

  TBackAlign BackAlign() const { return FBackAlign; }
  void SetBackAlign(TBackAlign a);
  // An empty picture clears it. Pictures are kept 32-bit with their alpha
  // (a PNG read through PngToBitmap32 keeps its alpha here).
  void SetBackPicture(const TBitmap32& bmp);
  void SetBackPictureRight(const TBitmap32& bmp);
  void SetBackPictureBottom(const TBitmap32& bmp);
  bool HasBackCache() const { return !FBackCache.Empty(); }
  TPoint ScrollOffset() const { return FScroll; }
  int RecordedChildren() const { return static_cast<int>(FChildren.size()); }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  // The buffer Paint composed last.
  const TBitmap32& BackBuffer() const { return FBack; }
  TOnDraw OnDraw;
  // Stored only: an event from a destructor would meet a half-destroyed form.
  TOnDestroy OnDestroy;

protected:
  void Paint() override;

private:
  struct TChildPos {
    TComponentRef<TControl> Control;
    int32_t Left, Top;
  };
  void Compose();
  TBitmap32 FBack, FBackCache, FRightCache, FBottomCache;
  TBackAlign FBackAlign = baLeft;
  bool FPressed = false;
  TPoint FPressPt, FCurPt, FPressScroll, FScroll;
  std::vector<TChildPos> FChildren;
  bool FRecorded = false;
};
