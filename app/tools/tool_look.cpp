/*
 * Wraps Qt widgets as controls and draws the tools' buttons. Each wrapper hosts one Qt widget that
 * fills it and passes text, colours and selection through, converting between std::string and
 * QString on the way. Colours arrive as TColor, with red in the lowest byte, and are reordered for
 * Qt and for bitmap pixels. MakeToolButton feeds the strip from ToolButtonStrip to a skinned
 * button.
 */
#include "app/tools/tool_look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWidget>

#include "controls/btn.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Writes red first, each channel padded to two digits: 0xFDFEFF becomes #fffefd.
QString Css(TColor c) {
  return QStringLiteral("#%1%2%3")
      .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// Call it once per control, as a Qt widget holds one layout. The new widget is a child of the
// control's widget, which therefore deletes it.
template <typename W>
W* Host(TControl* control) {
  auto* layout = new QHBoxLayout(control->Widget());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* w = new W(control->Widget());
  layout->addWidget(w);
  return w;
}

}  // namespace

TToolLabel::TToolLabel(TComponent* AOwner) : TControl(AOwner) {
  FLabel = Host<QLabel>(this);
  SetFontLook(12, clBlack);
}

std::string TToolLabel::Caption() const { return FLabel->text().toStdString(); }
void TToolLabel::SetCaption(const std::string& text) { FLabel->setText(Q(text)); }

void TToolLabel::SetFontLook(int32_t pixels, TColor color, bool bold) {
  QFont f(QStringLiteral("맑은 고딕"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  FLabel->setFont(f);
  // The style sheet is replaced as a whole, so it carries the text colour alone; the background is
  // painted by the host widget behind the label.
  FLabel->setStyleSheet(QStringLiteral("color:%1").arg(Css(color)));
}

void TToolLabel::SetColor(TColor color) {
  TControl::SetColor(color);
  // Without this a plain child widget would not paint its palette's window colour.
  Widget()->setAutoFillBackground(true);
  QPalette p = Widget()->palette();
  p.setColor(QPalette::Window, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  Widget()->setPalette(p);
}

TToolMemo::TToolMemo(TComponent* AOwner) : TControl(AOwner) {
  FMemo = Host<QPlainTextEdit>(this);
  FMemo->setReadOnly(true);
  FMemo->setFrameShape(QFrame::NoFrame);
  QFont f(QStringLiteral("맑은 고딕"));
  f.setPixelSize(12);
  FMemo->setFont(f);
  SetColor(0xE6E6E6);
}

void TToolMemo::Add(const std::string& line) { FMemo->appendPlainText(Q(line)); }
void TToolMemo::Clear() { FMemo->clear(); }

std::vector<std::string> TToolMemo::Lines() const {
  std::vector<std::string> out;
  // An empty Qt document still has one empty block, which is left out, so a cleared memo gives no
  // lines. An empty first line followed by others is kept.
  for (QTextBlock b = FMemo->document()->begin(); b.isValid(); b = b.next())
    if (!(out.empty() && b.text().isEmpty() && !b.next().isValid())) out.push_back(b.text().toStdString());
  return out;
}

void TToolMemo::SetColor(TColor color) {
  TControl::SetColor(color);
  FMemo->setStyleSheet(QStringLiteral("background:%1").arg(Css(color)));
}

TToolComboBox::TToolComboBox(TComponent* AOwner) : TControl(AOwner) {
  FCombo = Host<QComboBox>(this);
  FCombo->setEditable(false);
  // Qt sends this signal for a changed index, whether the user or the program changed it.
  QObject::connect(FCombo, &QComboBox::currentIndexChanged, [this](int) {
    if (OnChange) OnChange(this);
  });
}

void TToolComboBox::SetItems(const std::vector<std::string>& items) {
  // Refilling changes the current index; with signals blocked until the return, OnChange does not
  // run for it.
  const QSignalBlocker block(FCombo);
  FCombo->clear();
  for (const auto& s : items) FCombo->addItem(Q(s));
}

int32_t TToolComboBox::ItemCount() const { return FCombo->count(); }
std::string TToolComboBox::Item(int32_t index) const { return FCombo->itemText(index).toStdString(); }
int32_t TToolComboBox::ItemIndex() const { return FCombo->currentIndex(); }

void TToolComboBox::SetItemIndex(int32_t index) {
  // Qt sends no signal when the index stays the same, so OnChange is called here; the other path
  // gets its call from the signal.
  if (index == FCombo->currentIndex()) {
    if (OnChange) OnChange(this);
    return;
  }
  FCombo->setCurrentIndex(index);
}

// The frames lie one below the other: a 90 x 36 button gives a 90 x 108 strip whose frame f starts
// at row 36 * f.
TBitmap32 ToolButtonStrip(int32_t width, int32_t height, TColor face, TColor edge) {
  TBitmap32 b(width, height * 3, pf32bit);
  // Turns a TColor into an opaque ARGB pixel, moving red to the high side, and clamps each shaded
  // channel so that it cannot wrap around.
  auto px = [](TColor c, int shade) {
    auto ch = [shade](uint32_t v) { return uint32_t(std::clamp<int>(int(v) + shade, 0, 255)); };
    return 0xFF000000u | (ch(c & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch((c >> 16) & 0xFF);
  };
  // Added to each channel of the face: 244 becomes 254 under the pointer and 216 when pressed.
  const int shades[3] = {0, 10, -28};
  for (int32_t f = 0; f < 3; ++f)
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        const bool corner = (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
        // The four corner pixels are fully transparent, which softens the outline; the edge
        // darkens in the pressed frame alone.
        b.Pixel(x, f * height + y) = corner ? 0u : border ? px(edge, f == 2 ? -30 : 0) : px(face, shades[f]);
      }
  return b;
}

TBtn* MakeToolButton(TControl* parent, const std::string& caption, int32_t width, int32_t height, TBtnType type,
                     TColor face, TColor edge, TColor text) {
  auto* b = new TBtn(parent);
  b->SetParent(parent);
  b->SetAB_Bitmap(ToolButtonStrip(width, height, face, edge));
  b->SetAB_BtnType(type);
  TFont f;
  f.Name = "맑은 고딕";
  // A negative font height means character height in pixels, without the line's extra spacing.
  f.Height = -12;
  f.Color = text;
  b->SetAB_Text_Font(f);
  b->AB_Text_Align = taMiddle;
  // Centres a 16 px text line: a height of 36 gives an offset of 10.
  b->SetAB_Text_PosY((height - 16) / 2);
  b->SetAB_Text_Str(caption);
  b->AB_Tracking = true;
  return b;
}

// A null button counts as not pressed.
bool BtnDown(const TBtn* btn) { return btn && btn->AB_BtnInx() == 3; }

void SetupToolForm(TForm* form, const std::string& caption) {
  form->SetCaption(caption);
  form->SetBorderStyle(bsSizeable);
  form->SetColor(clWhite);
  form->SetBounds(0, 0, 1000, 700);
  form->SetConstraints({800, 600});
}
