/*
 * Implements a label and a group box that draw themselves on the canvas, and a drop-down list that
 * forwards to a child QComboBox. Label changes made through SetCaption and SetFont refit the
 * control to its text and then invalidate it. The list's changes reach OnChange through Qt's index
 * signal, which is blocked while items are added or cleared.
 */
#include "platform/std_controls.h"

#include <QComboBox>
#include <QFontMetrics>

namespace {

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The colour a transparent control shows: its parent's.
TColor BackOf(const TControl& c) { return c.Parent() ? c.Parent()->Color() : c.Color(); }

}  // namespace

TLabel::TLabel(TComponent* AOwner) : TCustomControl(AOwner) {
  Font.Name = "Tahoma";
  Font.Height = -11;
  Font.Color = clWindowText;
  SetBounds(Left(), Top(), 65, 13);
}

TLabel::~TLabel() { BeginDestroy(); }

void TLabel::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  AdjustSize();
  Invalidate();
}

void TLabel::SetFont(const TFont& font) {
  Font = font;
  AdjustSize();
  Invalidate();
}

void TLabel::AdjustSize() {
  // An empty caption keeps the previous size, so the label does not shrink to zero width.
  if (!AutoSize || FCaption.empty()) return;
  QFontMetrics fm(QtFontFor(Font));
  SetBounds(Left(), Top(), fm.horizontalAdvance(Qs(FCaption)), fm.height());
}

void TLabel::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Transparent ? BackOf(*this) : Color();
  c.FillRect(ClientRect());
  c.Font = Font;
  c.Brush.Style = bsClear;
  int32_t tw = c.TextWidth(FCaption);
  // In a label 100 wide, a text of 40 starts at 0, 60 or 30 for left, right or centre.
  int32_t x = Alignment == taLeftJustify ? 0 : Alignment == taRightJustify ? Width() - tw : (Width() - tw) / 2;
  c.TextRect(ClientRect(), x, 0, FCaption);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  Font.Name = "Tahoma";
  Font.Height = -11;
  SetBounds(Left(), Top(), 185, 105);
}

TGroupBox::~TGroupBox() { BeginDestroy(); }

void TGroupBox::SetCaption(const std::string& caption) {
  FCaption = caption;
  Invalidate();
}

void TGroupBox::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Color();
  c.FillRect(ClientRect());
  c.Font = Font;
  int32_t th = c.TextHeight("0");
  // The frame starts half a text line down, so the caption sits across its top edge: a text height
  // of 14 puts the edge at 7.
  TRect frame{0, th / 2, Width(), Height()};
  c.DrawEdge(frame, EDGE_ETCHED, BF_RECT);
  if (FCaption.empty()) return;
  int32_t tw = c.TextWidth(FCaption);
  c.Brush.Color = Color();
  // Clears the edge behind the caption with two pixels to spare on each side: a text 50 wide,
  // drawn at 8, clears 6 to 60.
  c.FillRect(TRect{6, 0, 8 + tw + 2, th});
  c.Brush.Style = bsClear;
  c.TextOut(8, 0, FCaption);
}

TComboBox::TComboBox(TComponent* AOwner) : TControl(AOwner) {
  FCombo = new QComboBox(Widget());
  FCombo->setEditable(false);
  // Focus given to the outer widget goes on to the combo box, which handles the keys.
  Widget()->setFocusProxy(FCombo);
  FCombo->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(FCombo, qOverload<int>(&QComboBox::currentIndexChanged), FCombo, [this](int) {
    if (!Destroying() && OnChange) OnChange(this);
  });
  SetTabStop(true);
  // This runs the override below, which uses FCombo, so the combo box has to exist by now.
  SetBounds(Left(), Top(), 145, 21);
}

TComboBox::~TComboBox() { BeginDestroy(); }

void TComboBox::Clear() {
  QSignalBlocker block(FCombo);
  FCombo->clear();
}

void TComboBox::AddItem(const std::string& text) {
  QSignalBlocker block(FCombo);
  // Qt selects the first item added to an empty list; putting the old index back leaves the
  // selection at -1 until something is chosen.
  const int before = FCombo->currentIndex();
  FCombo->addItem(Qs(text));
  FCombo->setCurrentIndex(before);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  Clear();
  for (const std::string& s : items) AddItem(s);
}

int32_t TComboBox::ItemCount() const { return FCombo->count(); }
std::string TComboBox::Item(int32_t index) const { return FCombo->itemText(index).toStdString(); }
int32_t TComboBox::ItemIndex() const { return FCombo->currentIndex(); }

void TComboBox::SetItemIndex(int32_t index) {
  // An index of -1 is let through and clears the selection; others outside the list are ignored.
  if (index < -1 || index >= FCombo->count()) return;
  FCombo->setCurrentIndex(index);
}

std::string TComboBox::Text() const { return FCombo->currentText().toStdString(); }
void TComboBox::SetFont(const TFont& font) { FCombo->setFont(QtFontFor(font)); }

void TComboBox::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  FCombo->setGeometry(0, 0, Width(), Height());
}

void TComboBox::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  FCombo->setEnabled(enabled);
}
