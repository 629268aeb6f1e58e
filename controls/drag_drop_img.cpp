/*
 * Filters files dropped on a control and prepares the picture and text for a drag that starts
 * inside the program. For a file drop, the platform calls the TDropTarget sink, which writes the
 * accepted paths into its owner's FFiles and posts a call that runs the owner's handlers. For an
 * own drag, CreateDragSource scales the bitmap, makes one colour transparent and keeps the result
 * in FSource until the next source replaces it.
 */
#include "controls/drag_drop_img.h"

#include <cmath>

#include "platform/application.h"

namespace {

std::string Upper(std::string s) {
  // Only ASCII letters change; other bytes, such as those of UTF-8 names, pass through untouched.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The extension of the path's file name, from its last dot ("" without one).
std::string OwnExtension(const std::string& path) {
  // The directory part is cut off first, so the dot in "/a.b/file" does not count as an extension.
  // The result keeps its dot, so filter entries need one too: ".JPG", not "JPG".
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : Upper(name.substr(dot));
}

// The drag picture: 32-bit, the bottom-left colour transparent.
TBitmap32 WithTransparentColour(const TBitmap32& src, uint32_t key) {
  TBitmap32 out = src;
  out.SetPixelFormat(pf32bit);
  for (int32_t y = 0; y < out.Height(); ++y)
    for (int32_t x = 0; x < out.Width(); ++x) {
      uint32_t& p = out.Pixel(x, y);
      // Each pixel gets its alpha set here, 0 for the key colour and 255 for the others, whatever
      // the converted source held.
      p = (p & 0x00FFFFFFu) == key ? (p & 0x00FFFFFFu) : (p | 0xFF000000u);
    }
  return out;
}

uint32_t BottomLeftRGB(const TBitmap32& bmp) {
  if (bmp.Empty()) return 0;
  const uint8_t* s = bmp.ScanLine(bmp.Height() - 1);
  // An 8-bit row holds palette indexes, so the colour is looked up. Otherwise the first three
  // bytes are joined low byte first: 10 20 30 in hex becomes 0x302010, the layout the key is
  // compared in.
  if (bmp.PixelFormat() == pf8bit) return bmp.Palette()[s[0]] & 0x00FFFFFFu;
  return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
}

}  // namespace

// ---------------------------------------------------------------- filter

std::vector<std::string> FilterDropFiles(const std::vector<std::string>& paths, const std::vector<std::string>& filter) {
  if (filter.empty()) return paths;
  std::vector<std::string> out;
  for (const std::string& p : paths) {
    const std::string ext = OwnExtension(p);
    if (ext.empty()) continue;
    for (const std::string& entry : filter)
      if (Upper(entry) == ext) {
        out.push_back(p);
        // Stops at the first match, so a filter holding both ".jpg" and ".JPG" does not list a
        // path twice.
        break;
      }
  }
  return out;
}

// ---------------------------------------------------------------- pictures

void ResizeBilinear24(const TBitmap32& src, TBitmap32& dst, int32_t width, int32_t height) {
  // Works on a copy, so the caller's picture keeps its format and src and dst may be the same
  // bitmap.
  TBitmap32 s = src;
  s.SetPixelFormat(pf24bit);
  dst = TBitmap32(std::max(width, 0), std::max(height, 0), pf24bit);
  // Must come before the steps below, which divide by width and height.
  if (s.Empty() || dst.Empty()) return;
  const int32_t sw = s.Width(), sh = s.Height();
  // The step is rounded down, so the last sample stays within the source. Going from 4 pixels to 2
  // gives 3 * 32768 / 2 = 49152, which samples at 0 and 1.5.
  const int64_t stepX = (int64_t(sw - 1) * 32768) / width;
  const int64_t stepY = (int64_t(sh - 1) * 32768) / height;
  int64_t posY = 0;
  for (int32_t y = 0; y < height; ++y, posY += stepY) {
    const int32_t sy = int32_t(posY >> 15);
    const int32_t fy = int32_t(posY & 0x7FFF);
    const uint8_t* r0 = s.ScanLine(sy);
    const uint8_t* r1 = s.ScanLine(sy + 1 < sh ? sy + 1 : sy);
    uint8_t* d = dst.ScanLine(y);
    int64_t posX = 0;
    for (int32_t x = 0; x < width; ++x, posX += stepX) {
      const int32_t sx = int32_t(posX >> 15);
      const int32_t fx = int32_t(posX & 0x7FFF);
      const int32_t sx1 = sx + 1 < sw ? sx + 1 : sx;
      // Weights in 15-bit fixed point that sum to exactly 32768.
      const int32_t w11 = (fx * fy) >> 15;
      // For fx = fy = 16384, the middle of four pixels, w11, w10, w01 and w00 all come to 8192.
      const int32_t w10 = fx - w11, w01 = fy - w11;
      const int32_t w00 = 32768 - fx - fy + w11;
      for (int c = 0; c < 3; ++c) {
        const int32_t v = r0[3 * sx + c] * w00 + r0[3 * sx1 + c] * w10 + r1[3 * sx + c] * w01 + r1[3 * sx1 + c] * w11;
        d[3 * x + c] = uint8_t(v >> 15);
      }
    }
  }
}

TBitmap32 ScaleDragPicture(const TBitmap32& src, int32_t Size) {
  TBitmap32 out;
  if (src.Empty() || Size <= 0) return out;
  int32_t w, h;
  if (src.Height() >= src.Width()) {
    h = Size;
    w = int32_t(std::nearbyint(double(Size) * src.Width() / src.Height()));
  } else {
    w = Size;
    h = int32_t(std::nearbyint(double(src.Height()) / src.Width() * Size));
  }
  // A 200 by 100 picture with Size 64 becomes 64 by 32. The lower limit of 1 keeps a very thin
  // picture from vanishing: 1000 by 5 would round to a height of 0.
  ResizeBilinear24(src, out, std::max(w, 1), std::max(h, 1));
  return out;
}

// ---------------------------------------------------------------- drag source

bool TDragDropImgSrc::GetDragImage(TPixelView& picture, TPoint& hotSpot) {
  if (Picture.Empty()) return false;
  // Asked when the drag starts: a hidden picture starts hidden.
  if (!ShowImage) DragManager::SetDragImageVisible(false);
  picture = Picture.View();
  // The hot spot is passed on as given, also when the picture was scaled, so callers state it in
  // pixels of the final picture.
  hotSpot = HotSpot;
  return true;
}

// ---------------------------------------------------------------- drop target

bool TDropTarget::FileDragEnter(TPoint, const std::vector<std::string>& paths) {
  FOwner->FFiles = FilterDropFiles(paths, FOwner->FFilterEXT);
  FRejected = FOwner->FFiles.empty();
  return !FRejected;
}

bool TDropTarget::FileDragOver(TPoint) { return !FRejected; }

void TDropTarget::FileDragLeave() {}

void TDropTarget::FileDrop(TPoint screen, const std::vector<std::string>& paths) {
  // A drag turned down at enter ends here without running a handler.
  if (FRejected) return;
  TDragDropImg* owner = FOwner;
  owner->FFiles = FilterDropFiles(paths, owner->FFilterEXT);
  std::string refused;
  if (owner->FFiles.empty() && !paths.empty()) refused = paths.front();
  // The file manager is answered first; the handlers run afterwards.
  std::weak_ptr<bool> alive = owner->FAlive;
  Application.PostCall(FTarget, [alive, owner, screen, refused] {
    // The component may be destroyed before the posted call runs. FAlive goes with it, so this
    // test has to come before owner is used.
    if (alive.expired()) return;
    if (!owner->FFiles.empty()) {
      if (owner->OnDropFile) owner->OnDropFile(screen, owner->FFiles, "", 0);
    } else if (!refused.empty() && owner->OnDropReject) {
      owner->OnDropReject(refused);
    }
    if (owner->OnDebug) owner->OnDebug("Drop");
  });
}

// ---------------------------------------------------------------- component

TDragDropImg::TDragDropImg(TComponent* AOwner) : TComponent(AOwner) {}

TDragDropImg::~TDragDropImg() {
  BeginDestroy();
  // Revokes the registration while the sink still exists, so the platform is not left with a
  // pointer to a freed FTarget.
  SetTargetControl(nullptr);
}

void TDragDropImg::SetTargetControl(TControl* Control) {
  TControl* current = TargetControl();
  if (Control == current) return;
  if (current) RevokeFileDrop(current);
  if (!Control) {
    // The sink is kept for reuse; its null target makes TargetControl report none.
    if (FTarget) FTarget->SetTarget(nullptr);
    return;
  }
  if (!FTarget)
    FTarget = std::make_unique<TDropTarget>(this, Control);
  else
    FTarget->SetTarget(Control);
  RegisterFileDrop(Control, FTarget.get());
}

void TDragDropImg::EnableDragImage(TControl* Control) {
  if (!Control) return;
  Control->DisplayDragImage = true;
  // Reaches the controls present now; ones added later need another call.
  for (int i = 0; i < Control->ControlCount(); ++i) EnableDragImage(Control->Controls(i));
}

TDragDropImgSrc* TDragDropImg::CreateDragSource(TControl* Control, const std::string& CompName, int32_t CompID,
                                                const TBitmap32& Bitmap, TPoint HotSpot,
                                                const std::vector<std::string>* List, int32_t Size) {
  // Pointers returned by earlier calls become invalid here, since the component owns the source.
  FSource.reset();
  auto src = std::make_unique<TDragDropImgSrc>(Control, HotSpot);
  if (!Bitmap.Empty()) {
    // Taken from the unscaled bitmap, because interpolation can blend the corner pixel with its
    // neighbours.
    const uint32_t key = BottomLeftRGB(Bitmap);
    src->Picture = WithTransparentColour(Size == 0 ? Bitmap : ScaleDragPicture(Bitmap, Size), key);
  }
  src->DragText = List && !List->empty() ? List->front() : std::string();
  src->ShowImage = FShowDragImage;
  FCompName = CompName;
  FCompID = CompID;
  FSource = std::move(src);
  return FSource.get();
}

std::string TDragDropImg::GetDragText() const { return FSource ? FSource->DragText : std::string(); }

void TDragDropImg::SetShowDragImage(bool value) {
  FShowDragImage = value;
  if (FSource) FSource->ShowImage = value;
  // Changes the visible picture only if the drag under way is this component's own.
  if (FSource && DragManager::Active() && DragManager::Object() == FSource.get()) DragManager::SetDragImageVisible(value);
}
