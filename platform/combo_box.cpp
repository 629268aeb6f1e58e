/*
 * Wraps a QComboBox that fills the control and does its painting through the control. A paint
 * event calls RenderFace, which lets the Qt style draw into an image, hands that image to
 * AfterPaint through a canvas, and returns it for the copy to the screen. Popup, mouse and focus
 * events go to Qt first and then to the control's hooks, except DropDown, which runs before the
 * popup opens. FItems is the master list; Fill rebuilds the native rows from it.
 */
#include "platform/combo_box.h"

#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace {

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor Qc(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// A combo box whose face goes through its owner's after-paint.
class TNativeCombo final : public QComboBox {
public:
  TNativeCombo(TCustomComboBox* owner, QWidget* parent) : QComboBox(parent), FOwner(owner) {}
  // DropDown comes first, so a handler can still change the items the list is about to show.
  void showPopup() override {
    if (!FOwner->Destroying()) FOwner->DropDown();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (!FOwner->Destroying()) FOwner->CloseUp();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (FOwner->Destroying()) return;
    const TPixelView face = FOwner->RenderFace();
    QPainter p(this);
    // The QImage wraps the view's bytes without copying them; they belong to the control's FFace
    // and outlive this paint.
    p.drawImage(0, 0, QImage(face.Bits, face.Width, face.Height, face.Stride, QImage::Format_ARGB32));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QComboBox::mouseReleaseEvent(e);
    if (!FOwner->Destroying()) FOwner->Released();
  }
  void enterEvent(QEnterEvent* e) override {
    QComboBox::enterEvent(e);
    if (!FOwner->Destroying()) FOwner->PointerOver(true);
  }
  void leaveEvent(QEvent* e) override {
    QComboBox::leaveEvent(e);
    if (!FOwner->Destroying()) FOwner->PointerOver(false);
  }
  void focusInEvent(QFocusEvent* e) override {
    QComboBox::focusInEvent(e);
    if (!FOwner->Destroying()) FOwner->FocusChanged(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QComboBox::focusOutEvent(e);
    if (!FOwner->Destroying()) FOwner->FocusChanged(false);
  }

public:
  // The style's face into img (the widget's own paint, off screen).
  void PaintFace(QImage& img) {
    // The fill clears what AfterPaint drew last time, since the image is reused between paints.
    img.fill(palette().color(QPalette::Button));
    QPainter p(&img);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &p, this);
  }

private:
  TCustomComboBox* FOwner;
};

}  // namespace

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TControl(AOwner) {
  FCombo = new TNativeCombo(this, Widget());
  // Focus given to the outer widget lands on the native box, which is why Focused() asks the box.
  Widget()->setFocusProxy(FCombo);
  FCombo->setFocusPolicy(Qt::StrongFocus);
  FCombo->setEditable(true);
  // FCombo is the connection's context, so the lambda goes with the box. FFilling keeps the row
  // changes made by Fill from reaching OnChange.
  QObject::connect(FCombo, &QComboBox::currentTextChanged, FCombo, [this](const QString&) {
    if (!Destroying() && !FFilling && OnChange) OnChange(this);
  });
  QObject::connect(FCombo, qOverload<int>(&QComboBox::activated), FCombo, [this](int) {
    if (!Destroying() && OnSelect) OnSelect(this);
  });
  SetTabStop(true);
  SetColor(clWindow);
  SetFont(FFont);
  SetBounds(Left(), Top(), 145, 21);
}

TCustomComboBox::~TCustomComboBox() {
  // Sets the flag that the native box's event methods test before they call the owner.
  BeginDestroy();
  // The native box goes first: its focus and leave events must not reach a
  // control that is being destroyed.
  delete FCombo;
  FCombo = nullptr;
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  // The remaining styles, the owner-drawn ones included, give a box without an edit line.
  FCombo->setEditable(style == csDropDown || style == csSimple);
}

// Rebuilds the native rows and keeps the typed text of an editable box. The selection is lost:
// ItemIndex is -1 afterwards.
void TCustomComboBox::Fill() {
  FFilling = true;
  const QString keep = FCombo->currentText();
  FCombo->clear();
  // Sorting works on a copy, so FItems keeps its insertion order. With items "b", "a" and sorting
  // on, row 0 of the box is "a" while Items()[0] is "b".
  std::vector<std::string> items = FItems;
  if (FSorted) std::sort(items.begin(), items.end());
  for (const std::string& i : items) FCombo->addItem(Qs(i));
  // Qt selects the first row added to an empty box; this undoes that.
  FCombo->setCurrentIndex(-1);
  if (FCombo->isEditable()) FCombo->setEditText(keep);
  FFilling = false;
}

void TCustomComboBox::SetItems(const std::vector<std::string>& items) {
  FItems = items;
  Fill();
}

void TCustomComboBox::AddItem(const std::string& item) {
  FItems.push_back(item);
  Fill();
}

int32_t TCustomComboBox::ItemIndex() const { return FCombo->currentIndex(); }
void TCustomComboBox::SetItemIndex(int32_t index) {
  // An index outside the rows clears the selection: with 3 rows, 3 and -5 both become -1.
  FCombo->setCurrentIndex(index >= 0 && index < FCombo->count() ? index : -1);
}
void TCustomComboBox::SetItemHeight(int32_t h) { FItemHeight = h; }
void TCustomComboBox::SetDropDownCount(int32_t n) {
  FDropDownCount = n;
  FCombo->setMaxVisibleItems(std::max(1, n));
}
void TCustomComboBox::SetSorted(bool sorted) {
  FSorted = sorted;
  Fill();
}
void TCustomComboBox::SetMaxLength(int32_t n) {
  FMaxLength = std::max(0, n);
  // 0 means no limit of ours, and 32767 is the line edit's own default. A box that is not editable
  // has no line edit, so the number is just remembered.
  if (QLineEdit* e = FCombo->lineEdit()) e->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}
std::string TCustomComboBox::Text() const { return FCombo->currentText().toStdString(); }
void TCustomComboBox::SetText(const std::string& text) {
  // Text that matches a row selects it; other text goes into the edit line. A box that is not
  // editable keeps its selection when nothing matches.
  const int i = FCombo->findText(Qs(text));
  if (i >= 0) FCombo->setCurrentIndex(i);
  else if (FCombo->isEditable()) FCombo->setEditText(Qs(text));
}

void TCustomComboBox::SetFont(const TFont& font) {
  FFont = font;
  FCombo->setFont(QtFontFor(font));
  QPalette p = FCombo->palette();
  // The edit line draws with Text and the label of a non-editable box with ButtonText, so both get
  // the font colour.
  p.setColor(QPalette::Text, Qc(font.Color));
  p.setColor(QPalette::ButtonText, Qc(font.Color));
  FCombo->setPalette(p);
}

void TCustomComboBox::SetColor(TColor color) {
  TControl::SetColor(color);
  QPalette p = FCombo->palette();
  p.setColor(QPalette::Base, Qc(color));
  // Button is the colour PaintFace fills the image with; Base is the background of the edit line.
  p.setColor(QPalette::Button, Qc(color));
  FCombo->setPalette(p);
}

void TCustomComboBox::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  // Width() and Height() are read back because the base class turns negative sizes into 0.
  FCombo->setGeometry(0, 0, Width(), Height());
}

bool TCustomComboBox::Focused() const { return FCombo->hasFocus(); }

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

// The returned view points into FFace. It holds until a later call finds another size and replaces
// the image, and the next call draws over the same pixels.
TPixelView TCustomComboBox::RenderFace() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  if (!FFace || FFace->width() != w || FFace->height() != h)
    FFace = std::make_unique<QImage>(w, h, QImage::Format_ARGB32);
  static_cast<TNativeCombo*>(FCombo)->PaintFace(*FFace);
  {
    TCanvas canvas;
    canvas.BindImage(FFace.get());
    AfterPaint(canvas);
    // The canvas must let go before the pixels are handed out, as unbinding ends its drawing.
    canvas.Unbind();
  }
  TPixelView v;
  v.Bits = FFace->bits();
  v.Width = w;
  v.Height = h;
  v.Stride = static_cast<int32_t>(FFace->bytesPerLine());
  v.RowOrder = TPixelRowOrder::roTopDown;
  return v;
}
