// The shared look of the program's borderless dialogs: a background picture
// that sizes the window and drags it, a 15 x 15 rounded window shape (and an
// optional transparent colour key), picture-strip buttons with their
// captions drawn at run time, and centred text lines over the background.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TBtn;

// Dialog pictures from the resources (32-bit); false with an empty bitmap
// when one is missing.
bool LoadDialogPicture(const std::string& name, TBitmap32& bmp);

// The window shape of a round rectangle (0, 0)-(w + 1, h + 1) with a corner
// ellipse ew x eh, as row runs; with a key colour the background's pixels
// of exactly that colour are left out too.
std::vector<TRect> DialogRegion(const TBitmap32& back, int32_t ew, int32_t eh, bool useKey, TColor key);

// Lines of read-only, borderless, centred text (the dialogs' memos).
struct TDlgMemo {
  TRect Bounds;
  TColor Color = 0x636363;
  std::vector<std::string> Lines;
  void Clear() { Lines.clear(); }
  void Add(const std::string& line) { Lines.push_back(line); }
};
// Bold 15 px "맑은 고딕", each line centred, from the top of the memo.
void DrawMemo(TCanvas& canvas, const TDlgMemo& memo);
// The lines of a text with '\n' breaks.
std::vector<std::string> SplitLines(const std::string& text);

// A push button from a three-frame picture strip with a white bold caption.
TBtn* MakeDialogButton(TControl* parent, const std::string& picture, int32_t x, int32_t y,
                       const std::string& caption);

// Positions a form centred on the form of Owner (the main form, then the
// screen, when there is none), never above or left of that screen's work
// area.
void CentreOnOwner(TForm* form, TControl* owner);

class TBorderlessDialog : public TForm {
public:
  // Without the picture the window takes fallbackW x fallbackH.
  TBorderlessDialog(TComponent* AOwner, const std::string& backPicture, int32_t fallbackW, int32_t fallbackH,
                    bool useKey = false, TColor key = 0);

  const TBitmap32& Img_Back() const { return FBack; }
  // A left press on the background drags the window.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;
  // Drawn over the background on every paint.
  virtual void PaintOver(TCanvas&) {}
  TBitmap32 FBack;
};
