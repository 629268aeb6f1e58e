// The scroll bar of every scrolling component: the system's bar, or one of
// two flat skinned looks drawn by TScrollBar_Render into a back buffer (a
// rectangle thumb, or a thumb built from a small skin picture). Skinned bars
// have no arrows and no page clicks: a press anywhere on the track drags the
// thumb, and only scTrack is reported.
#pragma once
#include <functional>
#include <memory>

#include "imaging/bitmap32.h"
#include "platform/controls.h"
#include "platform/scroll_bar.h"

enum TsbrUIStyle : uint8_t { sbuNative, sbuRect, sbuBmpLT };

class TScrollBarEx;
using TsbrCustomDraw = std::function<void(TScrollBarEx* ScrollBar, TRect Base, TRect Scroll, bool& DefaultDraw)>;

class TScrollBar_Render final {
public:
  explicit TScrollBar_Render(TScrollBarEx* owner);
  ~TScrollBar_Render();

  // Replaces the skin pictures (made 32-bit).
  void SetSkins(const TBitmap32& vert, const TBitmap32& horz);
  const TBitmap32& SkinVert() const { return FSkinVert; }
  const TBitmap32& SkinHorz() const { return FSkinHorz; }

  void Render();
  // The thumb and track of the current state for a track of the buffer's size.
  void ThumbGeometry(TRect& track, TRect& thumb) const;
  int32_t DragPosition(int32_t startPosition, int32_t travel) const;
  // Thumb picture of the skinned style at a length (made for DrawSkinThumb).
  TBitmap32 SkinThumb(int32_t length) const;

  void MouseDown(int32_t X, int32_t Y);
  void MouseMove(int32_t X, int32_t Y);
  void MouseUp(int32_t X, int32_t Y);

  void SetStyle(int32_t style);
  void SetTransparent(bool v);
  void SetEnabled(bool v);
  void SetKind(TScrollBarKind v);
  void SetMax(int32_t v);
  void SetPageSize(int32_t v);
  void SetPosition(int32_t v);
  void SetBackGround(TColor v);
  void SetScrollNormal(TColor v);
  void SetScrollPress(TColor v);
  int32_t Style() const { return FStyle; }
  bool Enabled() const { return FEnabled; }
  TScrollBarKind Kind() const { return FKind; }
  int32_t Max() const { return FMax; }
  int32_t PageSize() const { return FPageSize; }
  int32_t Position() const { return FPosition; }
  bool Pressed() const { return FPressed; }
  TScrollEvent OnScroll;

private:
  void DrawRectThumb(TCanvas& c, const TRect& thumb);
  void DrawSkinThumb(const TRect& thumb);
  int32_t TrackLength() const;
  void Report(int32_t pos);

  TScrollBarEx* FOwner;
  TBitmap32 FSkinVert;
  TBitmap32 FSkinHorz;
  int32_t FStyle = 1;
  bool FTransparent = false;
  bool FEnabled = true;
  TScrollBarKind FKind = sbVertical;
  int32_t FMax = 100;
  int32_t FPageSize = 10;
  int32_t FPosition = 30;
  TColor FBackGround = 0xFAFAFA;
  TColor FScrollNormal = 0xB0B0B0;
  TColor FScrollPress = 0x808080;
  bool FPressed = false;
  int32_t FPressCoord = 0;
  int32_t FPressPosition = 0;
};

class TScrollBarEx : public TCustomControl {
public:
  explicit TScrollBarEx(TComponent* AOwner);
  ~TScrollBarEx() override;

  bool Enabled() const { return FOwnEnabled; }
  void SetEnabled(bool enabled) override;
  TsbrUIStyle UIStyle() const { return FUIStyle; }
  void SetUIStyle(TsbrUIStyle style);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  int32_t SkinThick() const { return FSkinThick; }
  void SetSkinThick(int32_t v);
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind v);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t v);
  int32_t PageSize() const { return FPageSize; }
  void SetPageSize(int32_t v);
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t v);
  int32_t SmallChange() const { return FSmallChange; }
  void SetSmallChange(int32_t v);
  TColor BackGround() const { return FBackGround; }
  void SetBackGround(TColor v);
  TColor ScrollNormal() const { return FScrollNormal; }
  void SetScrollNormal(TColor v);
  TColor ScrollPress() const { return FScrollPress; }
  void SetScrollPress(TColor v);

  // Mode 0 invalidates, 1 paints at once, other values only mark dirty.
  void Redraw(int32_t mode);
  void DoBarScroll(TComponent* Sender, TScrollCode ScrollCode, int32_t& ScrollPos);

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;

  TScrollBar_Render& Renderer() { return *FRender; }
  TScrollBar* NativeBar() { return FNative; }
  TBitmap32& BackBuffer() { return FBuffer; }
  // Bound to the back buffer while the renderer draws (for OnCustomDraw).
  TCanvas& BufferCanvas() { return FBufferCanvas; }

  TScrollEvent OnScroll;
  TsbrCustomDraw OnCustomDraw;

protected:
  void Paint() override;

private:
  void SendState();
  TBitmap32 FBuffer;
  TCanvas FBufferCanvas;
  TScrollBar* FNative = nullptr;
  std::unique_ptr<TScrollBar_Render> FRender;
  bool FDirty = true;
  bool FOwnEnabled = true;
  TsbrUIStyle FUIStyle = sbuRect;
  bool FTransparent = false;
  int32_t FSkinThick = 0;
  TScrollBarKind FKind = sbHorizontal;
  int32_t FMax = 100;
  int32_t FPageSize = 10;
  int32_t FPosition = 30;
  int32_t FSmallChange = 0;
  TColor FBackGround = 0xFAFAFA;
  TColor FScrollNormal = 0xB0B0B0;
  TColor FScrollPress = 0x808080;
};
