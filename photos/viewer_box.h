// The print preview box of the print options window: keeps one photo's print
// options, has the engine render the print preview from a 1024-pixel working
// copy, and lets the photo (the crop centre) or a text stamp be dragged. It
// does no imaging itself.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "document/meta_tags.h"
#include "imaging/bitmap32.h"
#include "photos/dsp_effect.h"
#include "platform/controls.h"

// Rendering waits for the next paint, so the preview and its rectangles describe the last render,
// not the latest setter call. LoadPhoto takes the options from the caller, while SetFileName asks
// the engine for the file's own.
class TViewer_Box : public TCustomControl {
 public:
  using TChangeDPI = std::function<void(TComponent* Sender, int32_t CurDPI)>;
  using TCanMoving = std::function<void(TComponent* Sender, TCursor Cursor)>;
  using TOnMoved = std::function<void(TComponent* Sender, xTypes_Photo::TRatio OfsXY)>;
  using TOnDbgMsg = std::function<void(const std::string& Msg)>;

  explicit TViewer_Box(TComponent* AOwner);
  ~TViewer_Box() override;

  void LoadPhoto(const std::string& fileName, xTypes_Photo::TPaper_Size paperSize,
                 xTypes_Photo::TBorderStyle borderStyle, TColor borderColor, int32_t borderWidth,
                 xTypes_Photo::TFullStyle fullStyle, int32_t dpi, const xTypes_Photo::TRatio& center,
                 TRetouchType retouchType, xTypes_Photo::TPhoto_Date dateType, uint32_t baseCMYD, uint32_t photoCMYD);
  // Reads size, stamps and working copy from the file again and keeps the print options; stamp
  // positions changed by dragging are replaced by the file's.
  void ReloadPhoto();
  // Asks for no repaint itself; the centre goes back to the middle and the rectangles stay empty
  // until the next render fills them.
  void ResetView();
  void NotifyDSP() {}

  const std::string& FileName() const { return FFileName; }
  // "VIRTUAL.BMP" keeps rendering from the current working copy.
  void SetFileName(const std::string& value);
  xTypes_Photo::TPaper_Size PaperSize() const { return FPaperSize; }
  void SetPaperSize(xTypes_Photo::TPaper_Size value);
  // May differ from the value last set, as a render can replace it.
  int32_t DPI() const { return FDPI; }
  void SetDPI(int32_t value);
  // The DPI of the last render: 0 before the first one, 1 after ResetView.
  int32_t DPICur() const { return FDPICur; }
  xTypes_Photo::TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(xTypes_Photo::TBorderStyle value);
  int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value);
  TRetouchType RetouchType() const { return FRetouchType; }
  void SetRetouchType(TRetouchType value);
  xTypes_Photo::TPhoto_Date DateType() const { return FDateType; }
  void SetDateType(xTypes_Photo::TPhoto_Date value);
  xTypes_Photo::TFullStyle FullStyle() const { return FFullStyle; }
  void SetFullStyle(xTypes_Photo::TFullStyle value);
  // The photo's own adjustment, packed as PackCMYD.
  uint32_t CMYD() const { return FPhotoCMYD; }
  void SetCMYD(uint32_t value);
  uint32_t BaseCMYD() const { return FBaseCMYD; }
  // Fractions per axis, with 0.5 the middle; dragging keeps both within 0 to 1, while a loaded
  // value is taken as given.
  const xTypes_Photo::TRatio& Center() const { return FCenter; }
  int32_t ScreenMax() const { return FScreenMax; }
  void SetScreenMax(int32_t value);

  // The render's outputs, in preview pixels.
  const TRect& InnerRect() const { return FInnerRect; }
  // Its Right and Bottom are what a photo drag is divided by to get the change of the centre.
  const TRect& CutRect() const { return FCutRect; }
  const TMetaTagRec& Stamps() const { return FStamps; }
  // Size of the photo in the file turned upright, not of the smaller working copy.
  TPoint PhotoSize() const { return FPhotoSize; }
  const TBitmap32& Preview() const { return FPreview; }
  // The box-sized picture that Paint draws: background, preview and frame.
  const TBitmap32& Screen() const { return FScreen; }
  // Made by the box with itself as owner, so callers must not delete it.
  TDSP_Effect* Engine() const { return FDSP; }
  // 0 nothing, 1 the photo, 2 a text stamp (index in block).
  int32_t HitTest(int32_t x, int32_t y, int32_t& block) const;

  // Fired from within Paint, when the render came back with another DPI; pumping messages in the
  // handler is refused there.
  TChangeDPI OnChangeDPI;
  TCanMoving OnCanMoving;
  // Fired when the mouse button is released, not during the moves.
  TOnMoved OnMoved;
  // Receives the time of each render as text, such as "12[mS]".
  TOnDbgMsg OnDbgMsg;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  void Paint() override;

 private:
  void Redraw();
  void ClearDrag();
  void RenderPreviewPicture();
  void ComposeScreen();
  TPoint PreviewOffset() const;
  bool IsVirtual() const;

  TDSP_Effect* FDSP = nullptr;
  std::string FFileName;
  xTypes_Photo::TPaper_Size FPaperSize = xTypes_Photo::ps04x06;
  int32_t FDPI = 10;
  int32_t FDPICur = 0;
  xTypes_Photo::TBorderStyle FBorderStyle = xTypes_Photo::bsBorderNo;
  int32_t FBorderWidth = 3;
  TColor FBorderColor = clBlack;
  TRetouchType FRetouchType = rtSharpen;
  xTypes_Photo::TPhoto_Date FDateType = xTypes_Photo::dtDateOn;
  xTypes_Photo::TFullStyle FFullStyle = xTypes_Photo::fsPaper;
  // Smaller side of the box, handed to the engine as the preview's limit.
  int32_t FScreenMax = 0;
  uint32_t FBaseCMYD = 0, FPhotoCMYD = 0;
  xTypes_Photo::TRatio FCenter{0.5, 0.5};
  TPoint FPhotoSize{0, 0};
  TMetaTagRec FStamps{};
  // Three stages: FWork is read from the file, FPreview is rendered from it, FScreen is composed
  // at box size.
  TBitmap32 FWork, FPreview, FScreen;
  // Starts true so the first paint renders.
  bool FNeedRedraw = true;
  TRect FInnerRect, FCutRect;
  bool FDragging = false;
  // FStart is the press point that movement is measured from; FLast is the latest pointer
  // position.
  TPoint FStart, FLast;
  // A drag adds its whole movement to this value, never to the already moved centre.
  xTypes_Photo::TRatio FCenterAtPress{0.5, 0.5};
  // The HitTest result at the press; the block index means something only when the kind is 2.
  int32_t FHitKind = 0, FHitBlock = 0;
  // The pressed stamp's position before the drag, in thousandths of the inner rectangle.
  TPoint FBlockAtPress{0, 0};
};
