// The picture area of the photo tools: one photo at full resolution, fitted
// into the control, shown (vmView), stretched between two lines (vmLeg) or
// cut out by a crop window of a fixed aspect (vmTrim). Everything is drawn
// into a control-sized back buffer that Paint copies to the screen.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"

enum TView_Mode : uint8_t { vmView, vmLeg, vmTrim };

// Src resampled to width (keeping its aspect), the rows between the lines
// top and bottom (fractions of the height) stretched so that the lower line
// lands at target; rows above stay, rows below move down. Alpha 255.
void LegStretch(const TBitmap32& src, int32_t width, double top, double bottom, double target, TBitmap32& dst);

class TView : public TCustomControl {
public:
  explicit TView(TComponent* AOwner);
  ~TView() override;

  TView_Mode Mode() const { return FMode; }
  void SetMode(TView_Mode mode);
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t margin);
  void SetColor(TColor color) override;

  // Nil does nothing. Paints at once, so Display and PicRect are current.
  void SetBitmap(const TBitmap32* bmp);
  bool LoadFromFile(const std::string& fileName);
  // Working as JPEG quality 99.
  bool SaveToFile(const std::string& fileName);
  // The crop window's part of Working, resampled to the trim size, JPEG 99.
  bool SaveTrim(const std::string& fileName);
  bool IsLoaded() const { return FLoaded; }
  void SetTrimSize(int32_t width, int32_t height);
  TPoint GetTrimSize() const;
  void SetShowFrame(bool value);
  bool ShowFrame() const { return FShowFrame; }
  // After Working was changed directly.
  void Refit();
  using TControl::Refresh;
  // 0: repaint later, 1: paint now.
  void Refresh(int how);

  TRect NormToScreen(const TFRect& r) const;
  TFRect ScreenToNorm(const TRect& r) const;
  bool IsInsideUnit(const TFRect& r) const;

  // 0 none, 1 upper line, 2 lower line, 3 stretch marker.
  uint8_t HitTestHandle(int32_t x, int32_t y) const;
  // Moves the dragged handle to y; false when y is outside its range.
  bool DragHandle(int32_t y);
  uint8_t DragHandleKind() const { return FDragHandle; }
  bool Dragging() const { return FDragging; }

  // The photo (alpha 255; what is saved) and, in vmTrim, the copies as
  // loaded and automatically corrected. The retouch dialog edits them and
  // calls Refit.
  TBitmap32 Working;
  TBitmap32 AsLoaded;
  TBitmap32 AutoFixed;

  double TopLine = 0.5;
  double BottomLine = 0.9;
  // Fractions of the displayed picture.
  TFRect CropRect{0, 0, 0.1f, 0.1f};
  const TFPoint& TrimSize() const { return FTrimSize; }
  bool HasTrim() const { return FHasTrim; }
  const TRect& PicRect() const { return FPicRect; }
  const TBitmap32& Display() const { return FDisplay; }
  const TBitmap32& BackBuffer() const { return FBackBuffer; }
  const TBitmap32& Marker(int index) const { return FMarkers[index]; }
  bool CropDragging() const { return FCropDragging; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;

protected:
  void Paint() override;

private:
  void Render();
  void RenderView();
  void RenderLeg();
  void RenderTrim();
  void Layout();
  void Rescale();
  void FillBack();
  void DrawLine(int32_t y, bool withMarker);
  void DrawCropFrame();
  bool DragCropWindow(int32_t x, int32_t y);

  bool FDirty = true;
  TBitmap32 FBackBuffer, FDisplay;
  // Working at the displayed width, taken when a stretch drag starts.
  TBitmap32 FStretchSource;
  TBitmap32 FMarkers[4];
  uint8_t FDragHandle = 0;
  bool FDragging = false;
  double FStretchLines[2] = {0.5, 0.9};
  bool FCropDragging = false;
  TPoint FDragStart;
  TFRect FDragStartCrop{};
  bool FHasTrim = false;
  bool FShowFrame = true;
  TFPoint FTrimSize{10, 10};
  TView_Mode FMode = vmView;
  TRect FPicRect{0, 0, 100, 100};
  bool FLoaded = false;
  bool FNeedRescale = false;
  bool FKeepLayout = false;
  int32_t FMargin = 5;
};
