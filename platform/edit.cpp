/*
 * Puts a QLineEdit inside the control's widget and routes its events through the control's own
 * virtual calls. An event filter on the line edit hands a key press to KeyDown first and then, for
 * a character, to KeyPress, which edits the text itself while the Qt event is swallowed. Text
 * changes come back through the textChanged signal to Change and OnChange. Filter and signal both
 * hold a raw pointer to the control, so teardown has to silence them before the base class goes.
 */
#include "platform/edit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include "platform/keys.h"

namespace {

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor Qc(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Turns the line edit's keys and focus into the control's calls.
class TEditFilter final : public QObject {
public:
  explicit TEditFilter(TEdit* edit) : FEdit(edit) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        uint16_t vk = VirtualKeyFromQtKey(k->key(), k->modifiers() & Qt::KeypadModifier);
        const TShiftState shift = ShiftStateFromQt(k->modifiers(), 0);
        // KeyDown may set vk to 0 to swallow the key; then neither KeyPress nor the line edit gets
        // it.
        if (vk) {
          FEdit->KeyDown(vk, shift);
          if (vk == 0) return true;
        }
        const QString text = k->text();
        // Ctrl and Alt combinations stay with the line edit, which keeps its own copy, paste and
        // undo shortcuts working.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        // Printable characters, Backspace (8) and Enter (13) count as typing. Tab (9) and Esc (27)
        // fail this test and go on to the line edit.
        if (text.size() == 1 && (text[0].unicode() >= 32 || text[0].unicode() == 8 || text[0].unicode() == 13)) {
          char16_t ch = text[0].unicode();
          FEdit->KeyPress(ch);
          return true;
        }
        if (k->key() == Qt::Key_Backspace) {
          char16_t ch = 8;
          FEdit->KeyPress(ch);
          return true;
        }
        return false;
      }
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        // A held key sends repeated releases; dropping them gives many KeyDown calls but one
        // KeyUp.
        if (k->isAutoRepeat()) return false;
        uint16_t vk = VirtualKeyFromQtKey(k->key(), k->modifiers() & Qt::KeypadModifier);
        if (vk) FEdit->KeyUp(vk, ShiftStateFromQt(k->modifiers(), 0));
        return false;
      }
      case QEvent::FocusIn: FEdit->DoEnter(); return false;
      case QEvent::FocusOut: FEdit->DoExit(); return false;
      default: return false;
    }
  }

private:
  TEdit* FEdit;
};

}  // namespace

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
  FEdit = new QLineEdit(Widget());
  Widget()->setFocusProxy(FEdit);
  FEdit->setFocusPolicy(Qt::StrongFocus);
  FFilter = new TEditFilter(this);
  FFilter->setParent(FEdit);
  FEdit->installEventFilter(FFilter);
  // The line edit is the connection's context object, so the connection ends with it.
  QObject::connect(FEdit, &QLineEdit::textChanged, FEdit, [this](const QString&) {
    if (!Destroying()) Change();
  });
  SetTabStop(true);
  SetColor(clWindow);
  SetFont(FFont);
  SetBounds(Left(), Top(), 121, 21);
}

TEdit::~TEdit() {
  // The line edit outlives this body, so a late focus or text event could still reach a
  // half-destroyed control. BeginDestroy must come before the base destructor for the Destroying
  // check to help.
  BeginDestroy();
  FEdit->removeEventFilter(FFilter);
}

std::string TEdit::Text() const { return FEdit->text().toStdString(); }

void TEdit::SetText(const std::string& text) {
  const QString q = Qs(text);
  // Writing an equal text does nothing: the cursor stays and OnChange does not run.
  if (q != FEdit->text()) FEdit->setText(q);
}

void TEdit::SetBorderStyle(TBorderStyle style) {
  FBorderStyle = style;
  FEdit->setFrame(style != bsNoneBorder);
}

void TEdit::SetColor(TColor color) {
  TControl::SetColor(color);
  QPalette p = FEdit->palette();
  p.setColor(QPalette::Base, Qc(color));
  FEdit->setPalette(p);
}

void TEdit::SetFont(const TFont& font) {
  FFont = font;
  FEdit->setFont(QtFontFor(font));
  QPalette p = FEdit->palette();
  p.setColor(QPalette::Text, Qc(font.Color));
  FEdit->setPalette(p);
}

bool TEdit::ReadOnly() const { return FEdit->isReadOnly(); }
void TEdit::SetReadOnly(bool readOnly) { FEdit->setReadOnly(readOnly); }

void TEdit::SetInputMethodEnabled(bool enabled) { FEdit->setAttribute(Qt::WA_InputMethodEnabled, enabled); }
bool TEdit::InputMethodEnabled() const { return FEdit->testAttribute(Qt::WA_InputMethodEnabled); }

void TEdit::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  FEdit->setEnabled(enabled);
}

void TEdit::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  FEdit->setGeometry(0, 0, Width(), Height());
}

void TEdit::SelectAll() { FEdit->selectAll(); }

void TEdit::PasteText(const std::string& text) {
  // QLineEdit's insert ignores the read-only state, so it is tested here.
  if (!FEdit->isReadOnly()) FEdit->insert(Qs(text));
}

bool TEdit::Focused() const { return FEdit->hasFocus(); }

void TEdit::KeyPress(char16_t& Key) {
  // The base call comes first because it may change Key or clear it to 0; the code below acts on
  // what is left.
  TControl::KeyPress(Key);
  if (Key == 0 || FEdit->isReadOnly()) return;
  if (Key == 8) {
    FEdit->backspace();
    return;
  }
  if (Key < 32) return;
  // A selection is replaced by the insert, so the text cannot grow. With a limit of 5 and "hello"
  // in the field, "x" is dropped unless something is selected. Zero means no limit.
  if (FMaxLength > 0 && !FEdit->hasSelectedText() && FEdit->text().size() >= FMaxLength) return;
  FEdit->insert(QString(QChar(Key)));
}

void TEdit::DoEnter() {
  if (AutoSelect) FEdit->selectAll();
  TControl::DoEnter();
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}
