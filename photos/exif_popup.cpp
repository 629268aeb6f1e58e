/*
 * Builds a borderless form by hand and keeps its three controls laid out inside a one-pixel frame.
 * The constructor makes the header, the close label and the rich edit, sizes the form and lays it
 * out through FormResize, which later calls of Resize use again. Text enters through AddText and
 * NewLine, both of which set the attributes at the caret before they insert. The form closes on a
 * click on the label or when the application is deactivated.
 */
#include "photos/exif_popup.h"

namespace {

constexpr TColor ExifBackColor = 0x00C7FF;
constexpr TColor ExifHeaderColor = 0x3EE5FF;
constexpr TColor ExifTextColor = 0xA1FFFF;

TFont ExifFont() {
  TFont f;
  f.Name = "MS Sans Serif";
  f.Height = -11;
  f.Color = clWindowText;
  return f;
}

// The "X" of the header: a bold label as wide as its text.
class TCloseLabel final : public TCustomControl {
public:
  // The font must be complete before the measuring, as bold text is wider. FormResize later reads
  // the size set here and only moves the label.
  explicit TCloseLabel(TComponent* AOwner) : TCustomControl(AOwner) {
    FFont = ExifFont();
    FFont.Style = fsBold;
    FFont.Color = clBlack;
    TCanvas measure;
    measure.Font = FFont;
    const TSize s = measure.TextExtent("X");
    SetBounds(0, 0, s.cx, s.cy);
    SetCursor(crHandPoint);
  }

protected:
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush.Style = bsSolid;
    c.Brush.Color = Parent() ? Parent()->Color() : Color();
    c.FillRect(ClientRect());
    c.Font = FFont;
    c.Brush.Style = bsClear;
    c.TextOut(0, 0, "X");
  }

private:
  TFont FFont;
};

// Control characters (other than none) never reach the text: typed one per
// byte they would act as keys.
std::string WithoutControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, so bytes from 0x80 up (parts of UTF-8 characters) pass; as signed values
  // they would be below 0x20 and vanish. Tabs and line feeds are dropped too, so line breaks come
  // from NewLine.
  for (unsigned char ch : text)
    if (ch >= 0x20 && ch != 0x7F) out.push_back(static_cast<char>(ch));
  return out;
}

}  // namespace

TForm_Exif::TForm_Exif(TComponent* AOwner) : TForm(AOwner), FFont(ExifFont()) {
  SetName("Form_Exif");
  SetBorderStyle(bsNoneBorder);
  SetColor(ExifBackColor);

  Pnl_Header = new TPanel(this);
  Pnl_Header->SetName("Pnl_Header");
  Pnl_Header->SetParent(this);
  Pnl_Header->SetCaption("\xec\x9a\x94 \xec\x95\xbd");  // 요 약
  Pnl_Header->SetColor(ExifHeaderColor);
  Pnl_Header->SetBevelOuter(bvNone);
  Pnl_Header->Font = FFont;
  Pnl_Header->Font.Style = fsBold;
  // Without a border there is no title bar to drag, so the header starts the move.
  Pnl_Header->OnMouseDown = [this](TComponent*, TMouseButton Button, TShiftState, int32_t, int32_t) {
    if (Button == mbLeft) StartSystemMove();
  };
  Pnl_Header->Show();

  Lbl_Close = new TCloseLabel(this);
  Lbl_Close->SetName("Lbl_Close");
  Lbl_Close->SetParent(Pnl_Header);
  Lbl_Close->OnClick = [this](TComponent*) { Close(); };
  Lbl_Close->Show();

  RTF = new TRichEdit(this);
  RTF->SetName("RTF");
  RTF->SetParent(this);
  RTF->SetBorderStyle(bsNoneBorder);
  RTF->SetColor(ExifTextColor);
  RTF->SetFont(FFont);
  RTF->SelAttributes = FFont;
  RTF->InsertText("Exif 2.2");
  RTF->SetSelStart(0);
  RTF->Show();

  SetConstraints({140, 75});
  SetBounds(Left(), Top(), 210, 106);
  FormResize();
}

TForm_Exif::~TForm_Exif() { BeginDestroy(); }

void TForm_Exif::FormResize() {
  // The pointers start as null, so a resize that arrives before all three controls exist does
  // nothing.
  if (!Pnl_Header || !RTF || !Lbl_Close) return;
  Pnl_Header->SetBounds(1, 1, Width() - 2, 13);
  // At 210 x 106 the header takes rows 1 to 13 and the text 91 rows from row 14, which leaves row
  // 105 to the frame.
  RTF->SetBounds(1, Pnl_Header->Height() + 1, Width() - 2, Height() - Pnl_Header->Height() - 2);
  Lbl_Close->SetBounds(Width() - Lbl_Close->Width() - 2, 0, Lbl_Close->Width(), Lbl_Close->Height());
}

void TForm_Exif::Resize() {
  TForm::Resize();
  FormResize();
}

void TForm_Exif::ClearText() { RTF->Clear(); }

void TForm_Exif::AddText(TColor Colour, bool Bold, const std::string& Text) {
  // Starts from a fresh copy of FFont, so colour and weight of one call don't carry over into the
  // next.
  TFont f = FFont;
  f.Color = Colour;
  f.Style = Bold ? fsBold : 0;
  RTF->SelAttributes = f;
  RTF->InsertText(WithoutControls(Text));
}

void TForm_Exif::NewLine() {
  RTF->SelAttributes = FFont;
  RTF->InsertText("\n");
}

bool TForm_Exif::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  TForm::DoMouseWheel(Shift, WheelDelta, MousePos);
  RTF->ScrollLine(WheelDelta > 0);
  return true;
}

void TForm_Exif::WndProc(TMessage& message) {
  // WParam is 0 when the application loses the activation. The base class still gets the message
  // after the close.
  if (message.Msg == WM_ACTIVATEAPP && message.WParam == 0 && Visible()) Close();
  TForm::WndProc(message);
}

void TForm_Exif::Paint() {
  TForm::Paint();
  TCanvas& c = Canvas();
  c.Pen.Color = ExifBackColor;
  c.Pen.Width = 1;
  c.MoveTo(0, 0);
  c.LineTo(Width() - 1, 0);
  c.LineTo(Width() - 1, Height() - 1);
  c.LineTo(0, Height() - 1);
  c.LineTo(0, 0);
}
