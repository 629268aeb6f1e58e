/*
 * Draws the information strip of a photo cell and runs the one live control that takes its place,
 * keeping the painted and the live parts at matching pixel positions. The child controls call
 * private handlers, which pass through Raise to OnChange. SetBrowserMode is the centre of the
 * layout: it combines FOrdStyle, FShowSize and FRetouch, reloads FOrderBack and ends in
 * SetRetouch, which draws the retouch mark into that picture. PaintOverlayAs later copies the same
 * picture for cells without the live bar. Values set by the program must not come back as user
 * edits, so ShowFor and SetCMYD pause events and the copies box has a quiet setter.
 */
#include "photos/info_bar.h"

#include "controls/skin_pictures.h"
#include "foundation/text_fitting.h"
#include "photos/print_sizes.h"

using namespace VCL_InfoBar;
using xTypes_Photo::TCMYD_Halvora;
using xTypes_Photo::TPrnQuality;

namespace {

// A TColor holds red in its lowest byte, so 0xB4EDFA is red FA, green ED, blue B4. DrawLookUpCell
// fills its cells with the same two values for the same two modes, so change them together.
constexpr TColor ImageCellFill = 0xB4EDFA;
constexpr TColor OrderCellFill = 0xF9EDD7;

TBitmap32 Skin(const std::string& name) {
  TBitmap32 b;
  LoadSkinBitmap(name, b, pf32bit);
  return b;
}

// Bitmap pixels are ARGB while a TColor has red lowest, so the channels are rearranged: 0xB4EDFA
// is stored as 0xFFFAEDB4, fully opaque. The test on each pixel lets the square hang over an edge
// or meet an empty picture without writing outside it.
void FillSquare(TBitmap32& b, int32_t x0, int32_t y0, int32_t n, TColor c) {
  const uint32_t px = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  for (int32_t y = y0; y < y0 + n; ++y)
    for (int32_t x = x0; x < x0 + n; ++x)
      if (x >= 0 && y >= 0 && x < b.Width() && y < b.Height()) b.Pixel(x, y) = px;
}

// The folder is cut before the extension so that a dot in a folder name is not mistaken for one:
// "C:\a.b\photo" gives "photo". Only the last extension goes, so "trip.v2.jpg" gives "trip.v2",
// and ".jpg" gives an empty name.
std::string BareName(const std::string& path) {
  std::string name = path;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

TFont BoxFont() {
  TFont f;
  f.Name = "MS Sans Serif";
  f.Height = -11;
  f.Color = clWindowText;
  return f;
}

}  // namespace

// The resolution icon: a picture control as large as its picture.
class TInfoBarIcon final : public TCustomControl {
public:
  explicit TInfoBarIcon(TComponent* AOwner) : TCustomControl(AOwner) {}
  // The control takes the size of the picture and keeps its place, so pictures of different sizes
  // can be swapped without a separate layout step.
  void SetPicture(const TBitmap32& b) {
    FPicture = b;
    SetBounds(Left(), Top(), b.Width(), b.Height());
    Invalidate();
  }

protected:
  void Paint() override {
    if (!FPicture.Empty()) Canvas().Draw(0, 0, FPicture.View());
  }

private:
  TBitmap32 FPicture;
};

TInfoBar::TInfoBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clWindow);
  // The bar starts out of sight: 145 pixels wide at -1000 and 20 high at -100, it ends left of and
  // above its parent's origin until ShowFor or MoveTo places it.
  SetBounds(-1000, -100, 145, 20);
  // The entries come in pairs, matching the default of two columns: the size in the left column,
  // its short code in the right.
  FLookUpList = {"3x5", "D3", "4x6", "D4", "5x7", "D5", "8x10", "D8", "10x15", "D10", "A4", "DA4"};

  FLookUp = new TLookUpBtn(this);
  FLookUp->SetParent(this);
  FLookUp->SetBounds(3, 2, LookUpCellW, LookUpCellH);
  FLookUp->SetHint("\xec\x9d\xb8\xed\x99\x94 \xec\x82\xac\xec\x9d\xb4\xec\xa6\x88");  // 인화 사이즈
  FLookUp->SetLookUpList(FLookUpList);
  // Installing the list selects its first entry, so the default is chosen afterwards. Counting
  // from 0, index 3 is "D4".
  FLookUp->SetLookUpInx(3);
  FLookUp->SetLookUpTxt("D4");
  FLookUp->OnChange = [this](TComponent*, int32_t inx, const std::string& text) { SizePicked(inx, text); };

  FCopy = new TSpinNumEdit(this);
  FCopy->SetParent(this);
  FCopy->SetBounds(39, 2, 43, 16);
  TFont narrow;
  narrow.Name = "Arial Narrow";
  narrow.Height = -11;
  narrow.Color = clWindowText;
  FCopy->SetFont(narrow);
  FCopy->SetColor(0xF9EDD7);
  FCopy->ValueMin = 0;
  FCopy->ValueMax = 999;
  FCopy->SetValue(1);
  FCopy->SetHint("\xec\x9d\xb8\xed\x99\x94 \xeb\xa7\xa4\xec\x88\x98");  // 인화 매수
  FCopy->SetTabStop(false);
  FCopy->SetUnitStr("\xeb\xa7\xa4");  // 매
  FCopy->SetShowUnit(true);
  FCopy->OnChange = [this](TComponent*) { CopyCntChange(); };

  const struct {
    const char* strip;
    const char* hint;
    int32_t left;
  } btns[4] = {
      {"Btn_Retouch", "\xec\x82\xac\xec\xa7\x84 \xeb\xb3\xb4\xec\xa0\x95", 82},           // 사진 보정
      {"Btn_Trim", "\xec\x82\xac\xec\xa7\x84 \xed\x8e\xb8\xec\xa7\x91", 98},              // 사진 편집
      {"Btn_Rota", "\xeb\xac\xb4\xec\x86\x90\xec\x8b\xa4 \xed\x9a\x8c\xec\xa0\x84", 114},  // 무손실 회전
      {"Btn_Erase", "\xed\x8c\x8c\xec\x9d\xbc \xec\x82\xad\xec\xa0\x9c", 130},            // 파일 삭제
  };
  for (int i = 0; i < 4; ++i) {
    TBtn* b = new TBtn(this);
    b->SetParent(this);
    b->SetAB_Bitmap(Skin(btns[i].strip));
    b->SetBounds(btns[i].left, 2, b->Width(), b->Height());
    b->SetHint(btns[i].hint);
    b->AB_BtnGroup = 1;
    b->SetAB_BtnInx(1);
    b->SetAB_BtnType(btButton);
    b->AB_Tracking = true;
    b->SetEnabled(true);
    b->SetTabStop(false);
    FBtns[i] = b;
  }
  // Retouch goes through RetouchClick because the bar itself keeps the type and steps it; the
  // other three only report the click and change nothing here.
  FBtns[0]->OnBtnClick = [this](TComponent*, TBtnType, bool&) { RetouchClick(); };
  FBtns[1]->OnBtnClick = [this](TComponent*, TBtnType, bool&) { Raise(etTrim); };
  FBtns[2]->OnBtnClick = [this](TComponent*, TBtnType, bool&) { Raise(etRota); };
  FBtns[3]->OnBtnClick = [this](TComponent*, TBtnType, bool&) { Raise(etEras); };

  // The pictures are stored by quality value, the same index that DPIPicture reads.
  FDPI[xTypes_Photo::pqBest] = Skin("BTN_DPI_Good");
  FDPI[xTypes_Photo::pqNormal] = Skin("BTN_DPI_Normal");
  FDPI[xTypes_Photo::pqBad] = Skin("BTN_DPI_Bad");
  FIcon = new TInfoBarIcon(this);
  FIcon->SetParent(this);
  FIcon->SetBounds(48, 2, 15, 15);
  FIcon->SetPicture(FDPI[xTypes_Photo::pqNormal]);

  const struct {
    int32_t left;
    TColor color;
    const char* hint;
  } boxes[4] = {{2, 0xFFFF8E, "Cyan"}, {37, 0xFFA2FF, "Magenta"}, {72, 0x77FFFF, "Yellow"}, {107, 0xE0E0E0, "Density"}};
  for (int i = 0; i < 4; ++i) {
    TSpinNumEdit* e = new TSpinNumEdit(this);
    e->SetParent(this);
    e->SetBounds(boxes[i].left, 20, 33, 16);
    // These left edges and the top of 20 are repeated as xs and XY.Y + 20 in the two paint
    // routines; move them together, or the painted numbers will jump when the live bar covers a
    // cell.
    e->SetColor(boxes[i].color);
    e->SetHint(boxes[i].hint);
    e->SetFont(BoxFont());
    e->ValueMin = -8;
    e->ValueMax = 8;
    e->SetValue(0);
    e->SetShowUnit(false);
    e->SetTabStop(false);
    e->OnChange = [this](TComponent*) { CMYDChange(); };
    FBoxes[i] = e;
  }

  FOrderBack = Skin("Base_Order");
  FOrder2 = Skin("Base_Order2");
  FImageBack = Skin("Base_Image");
  for (TControl* c : {static_cast<TControl*>(FLookUp), static_cast<TControl*>(FCopy), static_cast<TControl*>(FIcon)})
    c->Show();
  for (TControl* c : FBtns) c->Show();
  for (TControl* c : FBoxes) c->Show();
  Show();
}

TInfoBar::~TInfoBar() { BeginDestroy(); }

TControl* TInfoBar::DPIIcon() const { return FIcon; }

// A quality above pqBad would index past the three pictures, so it falls back to slot 1.
const TBitmap32& TInfoBar::DPIPicture(TPrnQuality q) const { return FDPI[q <= xTypes_Photo::pqBad ? q : 1]; }

void TInfoBar::Raise(TEventType t, TEventSize s, const std::string& paper, int32_t copies, TCMYD_Halvora cmyd) {
  if (OnChange) OnChange(this, t, s, paper, copies, cmyd);
}

// ---------------------------------------------------------------- events

void TInfoBar::SizePicked(int32_t, const std::string& text) {
  if (!EventPaused) Raise(etSize, esEdit, text);
}

// EventPaused is not consulted here, so code that must stay silent has to use SetCopyCntQuiet, as
// ShowFor does.
void TInfoBar::CopyCntChange() { Raise(etEdit, esNone, "", FCopy->Value()); }

void TInfoBar::CMYDChange() {
  if (EventPaused) return;
  // FCMYD is updated before the event, so a handler that asks the bar for CMYD() gets the same mix
  // as the event carries.
  FCMYD = TCMYD_Halvora{static_cast<int8_t>(FBoxes[0]->Value()), static_cast<int8_t>(FBoxes[1]->Value()),
                        static_cast<int8_t>(FBoxes[2]->Value()), static_cast<int8_t>(FBoxes[3]->Value())};
  Raise(etCMYD, esNone, "", 0, FCMYD);
}

// Each click moves one step round the cycle rtSharpen, rtPerfect, rtAll, rtNone and back to
// rtSharpen; rtRedEye joins it at rtAll. The event does not carry the type, so the step is taken
// first and a handler can read the new value from RetouchType().
void TInfoBar::RetouchClick() {
  switch (FRetouchType) {
    case rtSharpen: FRetouchType = rtPerfect; break;
    case rtPerfect:
    case rtRedEye: FRetouchType = rtAll; break;
    case rtAll: FRetouchType = rtNone; break;
    case rtNone: FRetouchType = rtSharpen; break;
    default: break;
  }
  Invalidate();
  Raise(etReto);
}

// ---------------------------------------------------------------- operations

bool TInfoBar::ShowFor(TPoint XY, const std::string& FileName, const std::string& PhotoSize, int32_t CopyCnt,
                       TRetouchType RetouchType, TPrnQuality PrnQuality, TCMYD_Halvora CMYD) {
  // The count is compared with both FFileCopyCnt and the box because a user edit changes only the
  // box; without the second test, the old count would not be put back. The place counts too: after
  // HideBar the top is -100, so showing the same cell again gets past this test.
  if (FileName == FFileName && PhotoSize == FPhotoSize && CopyCnt == FFileCopyCnt && CopyCnt == FCopy->Value() &&
      RetouchType == FRetouchType && PrnQuality == FPrnQuality && CMYD == FCMYD && Left() == XY.X && Top() == XY.Y)
    return false;
  // The size, count and colour setters below touch controls whose changes are normally reported.
  // The pause covers the colour boxes, and the quiet setter covers the copies box.
  EventPaused = true;
  SetFileName(FileName);
  SetPhotoSize(PhotoSize);
  SetCopyCntQuiet(CopyCnt);
  SetRetouchType(RetouchType);
  SetPrnQuality(PrnQuality);
  SetCMYD(CMYD);
  EventPaused = false;
  // The move comes last, so the bar arrives at the new cell with that cell's values already set.
  MoveTo(XY);
  return true;
}

// Hiding only moves the bar above its parent; even at the taller height of 40 it ends at -60. Its
// values, left edge and visible flag stay, and MoveTo or ShowFor brings it back.
void TInfoBar::HideBar() { SetTop(-100); }

void TInfoBar::MoveTo(TPoint XY) { SetBounds(XY.X, XY.Y, Width(), Height()); }

void TInfoBar::SetCopyCntQuiet(int32_t n) {
  FFileCopyCnt = n;
  FCopy->SetValueQuiet(n);
  Invalidate();
}

void TInfoBar::SetCMYD(TCMYD_Halvora CMYD) {
  // The former state is restored rather than simply cleared, so a call from inside ShowFor stays
  // silent. Without the pause, each changed box would run CMYDChange and report a mix of old and
  // new values.
  const bool paused = EventPaused;
  EventPaused = true;
  bool changed = false;
  const int8_t v[4] = {CMYD.C, CMYD.M, CMYD.Y, CMYD.D};
  for (int i = 0; i < 4; ++i) {
    const int32_t before = FBoxes[i]->Value();
    FBoxes[i]->SetValue(v[i]);
    // The box is read back and compared with its own earlier value, so writing the value it
    // already holds does not count as a change.
    changed |= FBoxes[i]->Value() != before;
  }
  EventPaused = paused;
  if (changed && !paused)
    Raise(etCMYD, esNone, "", 0,
          TCMYD_Halvora{static_cast<int8_t>(FBoxes[0]->Value()), static_cast<int8_t>(FBoxes[1]->Value()),
                        static_cast<int8_t>(FBoxes[2]->Value()), static_cast<int8_t>(FBoxes[3]->Value())});
  FCMYD = CMYD;
  Invalidate();
}

// ---------------------------------------------------------------- properties

void TInfoBar::SetLookUpList(const std::vector<std::string>& List) {
  FLookUpList = List;
  FLookUp->SetLookUpList(List);
  Invalidate();
}

void TInfoBar::SetLookUpTxt(const std::string& Text) {
  FLookUp->SetLookUpTxt(Text);
  FLookUpTxt = FLookUp->LookUpTxt();
  Invalidate();
}

void TInfoBar::SetLookUpColumn(int32_t n) {
  FLookUpColumn = n;
  FLookUp->SetLookUpColumn(n);
  Invalidate();
}

void TInfoBar::SetRetouchType(TRetouchType t) {
  FRetouchType = t;
  Invalidate();
}

void TInfoBar::SetColorFix(bool on) {
  FColorFix = on;
  // The colour boxes start at 20 and end at 36, so they lie outside the bar at height 20 and fit
  // inside it at 40.
  SetHeight(on ? 40 : 20);
  Invalidate();
}

// The range is symmetric: 5 allows -5 to 5. Box values are narrowed to int8_t when they are
// reported, so n must not exceed 127.
void TInfoBar::SetColorFixMax(int32_t n) {
  if (n == FColorFixMax) return;
  FColorFixMax = n;
  for (TSpinNumEdit* e : FBoxes) {
    e->ValueMin = -n;
    e->ValueMax = n;
  }
  Invalidate();
}

void TInfoBar::SetFileName(const std::string& name) {
  FFileName = name;
  Invalidate();
}

void TInfoBar::SetPhotoSize(const std::string& size) {
  FLookUp->SetLookUpTxt(size);
  FPhotoSize = FLookUp->LookUpTxt();
  Invalidate();
}

void TInfoBar::SetFileCopyCnt(int32_t n) {
  FFileCopyCnt = n;
  FCopy->SetValue(n);
  Invalidate();
}

// The style decides strips, positions and background, so the whole layout is rebuilt by setting
// the current mode again. SetShowSize relies on the same step.
void TInfoBar::SetOrdStyle(TOrdStyle s) {
  FOrdStyle = s;
  SetBrowserMode(FBrowserMode);
}

void TInfoBar::SetShowSize(bool v) {
  FShowSize = v;
  SetBrowserMode(FBrowserMode);
}

void TInfoBar::SetPrnQuality(TPrnQuality q) {
  FPrnQuality = q;
  FIcon->SetPicture(DPIPicture(q));
  Invalidate();
}

void TInfoBar::SetSkipBackImg(bool v) {
  FSkipBackImg = v;
  Invalidate();
}

void TInfoBar::SetInputProtect(bool v) {
  FInputProtect = v;
  FLookUp->InputProtect = v;
  for (int i = 1; i < 4; ++i) FBtns[i]->InputProtect = v;  // retouch stays usable
  FCopy->SetInputProtect(v);
  for (TSpinNumEdit* e : FBoxes) e->SetInputProtect(v);
}

void TInfoBar::SetBrowserMode(TBrowserMode m) {
  FBrowserMode = m;
  FLookUp->SetBrowserMode(m);
  if (m == bmImage) {
    FLookUp->Hide();
    FCopy->Hide();
    FIcon->Hide();
    const char* strips[4] = {"Btn_Retouchi", "Btn_Trimi", "Btn_Rotai", "Btn_Erasei"};
    for (int i = 0; i < 4; ++i) {
      FBtns[i]->Hide();
      FBtns[i]->SetAB_Bitmap(Skin(strips[i]));
    }
  } else {
    const bool vardel = FOrdStyle == osVardel;
    FCopy->Show();
    FLookUp->SetVisible(!vardel && FShowSize);
    FIcon->SetVisible(vardel);
    const char* normal[4] = {"Btn_Retouch", "Btn_Trim", "Btn_Rota", "Btn_Erase"};
    const char* compact[4] = {"Btn_Retouchv", "Btn_Trimv", "Btn_Rotav", "Btn_Erasev"};
    for (int i = 0; i < 4; ++i) {
      TBtn* b = FBtns[i];
      b->SetAB_Bitmap(Skin(vardel ? compact[i] : normal[i]));
      // The strips of the two styles may differ in width, and the row below is laid out from
      // Width(), so each button must take its new width first.
      b->SetBounds(b->Left(), b->Top(), b->AB_Bitmap().Width(), b->Height());
      if (i > 0) b->Show();
    }
    FBtns[0]->SetVisible(!vardel);
    // This loads a fresh picture and so drops any retouch mark drawn into the old one; SetRetouch
    // at the end draws it again.
    FOrderBack = Skin(!FShowSize ? "Base_Order2" : vardel ? "Base_Orderv" : "Base_Order");
    if (!vardel) {
      // Without the size cell, everything after it moves 33 pixels left: the copies box from 39 to
      // 6, the retouch button from 82 to 49. PaintOverlayAs applies the same -33.
      const int32_t s = FShowSize ? 0 : 33;
      FCopy->SetLeft(39 - s);
      FBtns[0]->SetLeft(82 - s);
      FBtns[1]->SetLeft(98 - s);
      FBtns[2]->SetLeft(114 - s);
      FBtns[3]->SetLeft(130 - s);
    } else {
      TBtn* trim = FBtns[1];
      trim->SetLeft(0);
      // The gap after the trim button leaves room for the quality icon. With an icon 15 wide and a
      // trim button 46 wide, rotate starts at 63; erase, copies and retouch then follow, each 2
      // pixels after the one before.
      FBtns[2]->SetLeft(FDPI[xTypes_Photo::pqBest].Width() + trim->Width() + 2);
      TControl* prev = FBtns[2];
      for (TControl* c : {static_cast<TControl*>(FBtns[3]), static_cast<TControl*>(FCopy),
                          static_cast<TControl*>(FBtns[0])}) {
        c->SetLeft(prev->Left() + prev->Width() + 2);
        prev = c;
      }
    }
  }
  // This must follow the layout, because it uses the button's final position and strip and draws
  // into the FOrderBack just loaded. In the order mode it also has the last word on whether the
  // retouch button is visible.
  SetRetouch(FRetouch);
  Invalidate();
}

void TInfoBar::SetRetouch(bool Value) {
  FRetouch = Value;
  TBtn* b = FBtns[0];
  if (FBrowserMode == bmImage) {
    // The image background is blanked at the button's place whatever Value is.
    FillSquare(FImageBack, b->Left(), b->Top(), 15, ImageCellFill);
  } else if (FOrdStyle == osVardel) {
    b->SetVisible(Value);
  } else {
    b->SetVisible(Value);
    if (Value) {
      // The top left 14 by 14 pixels of the strip are copied into the background, so cells painted
      // by PaintOverlayAs show the mark without a live button. Switching it off paints a 15 pixel
      // square, which covers the whole copy.
      const TBitmap32& strip = b->AB_Bitmap();
      for (int32_t y = 0; y < 14 && y < strip.Height(); ++y)
        for (int32_t x = 0; x < 14 && x < strip.Width(); ++x) {
          const int32_t tx = b->Left() + x, ty = b->Top() + y;
          if (tx >= 0 && ty >= 0 && tx < FOrderBack.Width() && ty < FOrderBack.Height())
            FOrderBack.Pixel(tx, ty) = strip.Pixel(x, y);
        }
    } else {
      FillSquare(FOrderBack, b->Left(), b->Top(), 15, OrderCellFill);
    }
  }
  Invalidate();
}

// ---------------------------------------------------------------- painting

void TInfoBar::Paint() {
  TCanvas& c = Canvas();
  // In the order mode only the background is drawn here, since the child controls paint
  // themselves; in the image mode SetBrowserMode hides the buttons and the name is painted as
  // text.
  if (FBrowserMode == bmImage) {
    if (!FImageBack.Empty()) c.Draw(0, 0, FImageBack.View());
    PaintImageInfo(c, TPoint{0, 0}, FCMYD, FFileName);
  } else if (!FOrderBack.Empty()) {
    c.Draw(0, 0, FOrderBack.View());
  }
}

void TInfoBar::PaintImageInfo(TCanvas& Canvas, TPoint XY, TCMYD_Halvora CMYD, const std::string& FileName) {
  PaintImageInfoAs(Canvas, XY, CMYD, FileName, TextColor, TextBold);
}

void TInfoBar::PaintImageInfoAs(TCanvas& Canvas, TPoint XY, TCMYD_Halvora CMYD, const std::string& FileName,
                                TColor textColor, bool textBold) const {
  const TRect clip = Canvas.ClipRect();
  Canvas.Brush.Style = bsSolid;
  Canvas.Brush.Color = Color();
  // The fill runs to the right and bottom of the clip rectangle, not to the size of the strip, so
  // the caller's clip decides how much of the canvas is overwritten.
  Canvas.FillRect(TRect{XY.X, XY.Y, clip.Right, clip.Bottom});
  TFont f;
  f.Name = "\xeb\x8f\x8b\xec\x9b\x80";  // 돋움
  f.Height = 13;                         // a 10-point cell
  f.Color = textColor;
  f.Style = textBold ? fsBold : 0;
  Canvas.Font = f;
  Canvas.Brush.Style = bsClear;
  DrawTextEllipsis(Canvas, TPoint{XY.X + 2, XY.Y + 2}, Width(), BareName(FileName), 2);
  if (FColorFix) {
    Canvas.Font = FBoxes[0]->Font();
    const int8_t v[4] = {CMYD.C, CMYD.M, CMYD.Y, CMYD.D};
    const int32_t xs[4] = {2, 37, 72, 107};
    for (int i = 0; i < 4; ++i) Canvas.TextOut(XY.X + xs[i], XY.Y + 20, std::to_string(v[i]));
  }
  Canvas.Brush.Style = bsSolid;
}

void TInfoBar::PaintOverlay(TCanvas& Canvas, TPoint XY, const std::string& FileName, TFormat, int32_t CopyCnt,
                            TPoint, int32_t PaperSize, TRetouchType, TPrnQuality PrnQuality, TCMYD_Halvora CMYD) {
  PaintOverlayAs(Canvas, XY, FileName, CopyCnt, PaperSize, PrnQuality, CMYD, TextColor, TextBold);
}

void TInfoBar::PaintOverlayAs(TCanvas& Canvas, TPoint XY, const std::string& FileName, int32_t CopyCnt,
                              int32_t PaperSize, TPrnQuality PrnQuality, TCMYD_Halvora CMYD, TColor textColor,
                              bool textBold) const {
  if (FBrowserMode == bmImage) {
    if (!FSkipBackImg && !FImageBack.Empty()) Canvas.Draw(XY.X, XY.Y, FImageBack.View());
    PaintImageInfoAs(Canvas, XY, CMYD, FileName, textColor, textBold);
    return;
  }
  // s moves the painted count to where the live copies box stands. Its left edge is 39 in the
  // normal style, 39 + 59 = 98 for osVardel, and 39 - 33 = 6 when the size cell is hidden.
  int32_t s = FOrdStyle == osVardel ? 59 : 0;
  if (FShowSize) {
    if (!FOrderBack.Empty()) Canvas.Draw(XY.X, XY.Y, FOrderBack.View());
  } else {
    // The order background was loaded from "Base_Order2" and carries the
    // retouch mark; the plain picture only when it is missing.
    const TBitmap32& back = FOrderBack.Empty() ? FOrder2 : FOrderBack;
    if (!back.Empty()) Canvas.Draw(XY.X, XY.Y, back.View());
    s = -33;
  }
  Canvas.Font = FCopy->Font();
  Canvas.Brush.Style = bsSolid;
  Canvas.Brush.Color = FCopy->Color();
  // The old count is wiped before the new one is written. The number starts at the left of this
  // field and the unit 14 pixels further on.
  Canvas.FillRect(TRect{XY.X + s + 39, XY.Y + 2, XY.X + s + 67, XY.Y + 17});
  Canvas.Brush.Style = bsClear;
  Canvas.TextOut(XY.X + s + 39, XY.Y + 2, std::to_string(CopyCnt));
  Canvas.TextOut(XY.X + s + 53, XY.Y + 2, FCopy->UnitStr());
  if (FColorFix) {
    Canvas.Font = FBoxes[0]->Font();
    const int8_t v[4] = {CMYD.C, CMYD.M, CMYD.Y, CMYD.D};
    const int32_t xs[4] = {2, 37, 72, 107};
    for (int i = 0; i < 4; ++i) Canvas.TextOut(XY.X + xs[i], XY.Y + 20, std::to_string(v[i]));
  }
  Canvas.Brush.Style = bsSolid;
  if (FOrdStyle == osVardel) {
    // The icon and the size cell are drawn at the offsets the constructor gives the live controls,
    // 48,2 and 3,2, so nothing shifts when the bar moves over the cell.
    const TBitmap32& icon = DPIPicture(PrnQuality);
    if (!icon.Empty()) Canvas.Draw(XY.X + 48, XY.Y + 2, icon.View());
  } else if (FShowSize) {
    DrawLookUpCell(Canvas, FBrowserMode, TPoint{XY.X + 3, XY.Y + 2}, GetSizeShortCode(PaperSize), lsNormal);
  }
}
