// Files dropped from the file manager onto one control, and the drag
// pictures of the program's own drags. TDragDropImg registers its control
// with the platform's file drop (TDropTarget is the sink), filters the
// dropped paths by extension and reports the accepted ones through
// OnDropFile after the drop event has returned. TDragDropImgSrc is a drag
// object of the in-program drag manager carrying a picture with a hot spot
// and a text.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "platform/component.h"
#include "platform/controls.h"
#include "platform/drag.h"
#include "platform/file_drop.h"

class TDragDropImg;

class TDropTarget final : public TFileDropSink {
public:
  TDropTarget(TDragDropImg* owner, TControl* target) : FOwner(owner), FTarget(target) {}
  bool FileDragEnter(TPoint screen, const std::vector<std::string>& paths) override;
  bool FileDragOver(TPoint screen) override;
  void FileDragLeave() override;
  void FileDrop(TPoint screen, const std::vector<std::string>& paths) override;
  // The drag under way brings no acceptable file (set at enter).
  bool Rejected() const { return FRejected; }
  TControl* Target() const { return FTarget; }
  void SetTarget(TControl* target) { FTarget = target; }

private:
  TDragDropImg* FOwner;
  TControl* FTarget;
  bool FRejected = false;
};

class TDragDropImgSrc final : public TDragControlObject {
public:
  TDragDropImgSrc(TControl* control, TPoint hotSpot) : TDragControlObject(control), HotSpot(hotSpot) {}
  bool GetDragImage(TPixelView& picture, TPoint& hotSpot) override;
  // 32-bit; pixels of the source's transparent colour have alpha 0.
  TBitmap32 Picture;
  TPoint HotSpot;
  std::string DragText;
  bool ShowImage = true;
};

class TDragDropImg final : public TComponent {
public:
  using TOnDropFile = std::function<void(TPoint dfPoint, const std::vector<std::string>& dfFiles,
                                         const std::string& dfCompName, int32_t dfCompID)>;
  using TOnDropReject = std::function<void(const std::string& dfFileName)>;
  using TOnDebug = std::function<void(const std::string& Msg)>;

  explicit TDragDropImg(TComponent* AOwner);
  ~TDragDropImg() override;

  // One target at a time; the same control again changes nothing, null releases.
  void SetTargetControl(TControl* Control);
  TControl* TargetControl() const { return FTarget ? FTarget->Target() : nullptr; }
  // Lets the drag picture show over Control and every control inside it.
  void EnableDragImage(TControl* Control);
  // Replaces the current drag source. Size 0 keeps the picture's size,
  // otherwise its longer side becomes Size; the text is List's first line.
  TDragDropImgSrc* CreateDragSource(TControl* Control, const std::string& CompName, int32_t CompID,
                                    const TBitmap32& Bitmap, TPoint HotSpot, const std::vector<std::string>* List,
                                    int32_t Size);
  TDragDropImgSrc* DragSource() const { return FSource.get(); }
  std::string GetDragText() const;

  bool ShowDragImage() const { return FShowDragImage; }
  void SetShowDragImage(bool value);
  const std::vector<std::string>& FilterEXT() const { return FFilterEXT; }
  void SetFilterEXT(const std::vector<std::string>& value) { FFilterEXT = value; }
  // Kept for the forms; the file manager draws its own drag picture.
  bool UseHelper = true;

  // The accepted files of the current drop (valid until the next drag).
  const std::vector<std::string>& DroppedFiles() const { return FFiles; }
  TDropTarget* DropTarget() const { return FTarget.get(); }

  TOnDropFile OnDropFile;
  TOnDropReject OnDropReject;
  TOnDebug OnDebug;

private:
  friend class TDropTarget;
  std::unique_ptr<TDropTarget> FTarget;
  std::unique_ptr<TDragDropImgSrc> FSource;
  std::vector<std::string> FFilterEXT{".JPG", ".BMP"};
  std::vector<std::string> FFiles;
  std::string FCompName;
  int32_t FCompID = 0;
  bool FShowDragImage = true;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The paths whose own extension (from the file name's last dot, compared
// upper-cased) is one of filter's entries, each once, in order; an empty
// filter keeps every path.
std::vector<std::string> FilterDropFiles(const std::vector<std::string>& paths, const std::vector<std::string>& filter);

// A copy whose longer side is Size pixels (24-bit result).
TBitmap32 ScaleDragPicture(const TBitmap32& src, int32_t Size);
// Bilinear resize in 15-bit fixed point; both pictures become 24-bit.
void ResizeBilinear24(const TBitmap32& src, TBitmap32& dst, int32_t width, int32_t height);
