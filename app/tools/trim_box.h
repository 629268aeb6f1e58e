// The crop box of the user background: a JPEG photo fitted into the control
// with the largest frame of a fixed width-to-height ratio, which slides
// along the photo's one free axis; SaveCrop cuts that part out of the full
// photo. Empty, it shows a hint picture.
#pragma once
#include <functional>
#include <string>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"

struct TTrimLayout {
  TFRect PicArea{0, 0, 0, 0};
  TFRect FrameRect{0, 0, 0, 0};
  bool Loaded = false;
  TPoint FullSize{100, 100};
  bool SlideVertical = false;
  float Slack = 0;
  float FramePos = 0.5f;
};

// The rectangle of Aspect fitted and centred in (0, 0, Area); Size its size.
TFRect FitAspectFRect(TFPoint area, TFPoint aspect, TFPoint& size);

class TTrimBox final : public TCustomControl {
public:
  using TOnTrimDraw = std::function<void(TBitmap32& Canvas)>;

  explicit TTrimBox(TComponent* AOwner);
  ~TTrimBox() override;

  const std::string& FileName() const { return FFileName; }
  float TrimRatio() const { return FTrimRatio; }
  void SetTrimRatio(float ratio);
  int32_t UIMargin() const { return FUIMargin; }
  void SetUIMargin(int32_t margin);
  TColor UILineColor() const { return FUILineColor; }
  void SetUILineColor(TColor color);
  int32_t UILineWidth() const { return FUILineWidth; }
  void SetUILineWidth(int32_t width);
  void SetColor(TColor color) override;
  TOnTrimDraw OnTrimDraw;

  // JPEG only; decodes at about the shown size. Also FileName's writer.
  bool LoadPicture(const std::string& fileName);
  void Clear();
  // The frame's part of the full photo, JPEG 98. The target is deleted
  // first; the result is the writer's.
  bool SaveCrop(const std::string& fileName);
  using TControl::Refresh;
  // 0: paint now, 1: later.
  void Refresh(int how);
  bool PtInFrame(int32_t x, int32_t y) const;
  void Layout();

  TTrimLayout TrimLayout;
  const TBitmap32& Picture() const { return FPicture; }
  const TBitmap32& BackBuffer() const { return FBackBuffer; }
  bool Dragging() const { return FDragging; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Resize() override;

protected:
  void Paint() override;

private:
  void Render();

  TBitmap32 FBackBuffer, FPicture, FHelpPicture;
  bool FDirty = true;
  bool FDragging = false;
  TPoint FDownPoint, FCurPoint;
  float FDownFramePos = 0.5f;
  std::string FFileName;
  float FTrimRatio = 1.0f;
  int32_t FUIMargin = 5;
  TColor FUILineColor = clRed;
  int32_t FUILineWidth = 2;
};
