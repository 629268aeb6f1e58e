/*
 * Puts a read-only QTextEdit inside a control and fills it through text cursors, which still work
 * when the user cannot type. Inserted text takes its look from SelAttributes, while the control's
 * font sets the editor's default format and the scroll step. Wheel events are caught at the
 * viewport and offered to the form, then to this control, before the editor sees them.
 */
#include "platform/rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWheelEvent>

namespace {

// ColorToRGB comes first because system colours such as clWindow hold no channels of their own to
// extract.
QColor Qc(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQc(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

QTextCharFormat FormatOf(const TFont& font) {
  QTextCharFormat f;
  f.setFont(QtFontFor(font));
  // Set after setFont, which overwrites the weight along with the other font properties.
  f.setFontWeight((font.Style & fsBold) ? QFont::Bold : QFont::Normal);
  f.setForeground(Qc(font.Color));
  return f;
}

// The wheel over the text: the parent form first, then Qt's own scrolling.
class TRichWheelFilter final : public QObject {
public:
  explicit TRichWheelFilter(TRichEdit* edit) : FEdit(edit) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Wheel) return false;
    auto* w = static_cast<QWheelEvent*>(e);
    const int dy = w->angleDelta().y();
    if (dy == 0) return false;
    // Fine-grained wheels send less than a full notch of 120 per event, so the parts add up here.
    // Three events of 50 give 50, 100 and 150: the first two are swallowed, the third reports 120
    // and leaves 30. Division truncates toward zero, so scrolling the other way works alike.
    FAccum += dy;
    if (std::abs(FAccum) < 120) return true;
    const int delta = (FAccum / 120) * 120;
    FAccum -= delta;
    const QPoint g = w->globalPosition().toPoint();
    const TShiftState shift = ShiftStateFromQt(static_cast<unsigned>(w->modifiers().toInt()),
                                               static_cast<unsigned>(w->buttons().toInt()));
    if (TForm* f = FEdit->ParentForm())
      if (f->DoMouseWheel(shift, delta, TPoint{g.x(), g.y()})) return true;
    // A false result lets the event go on to the editor, which then scrolls by itself.
    return FEdit->DoMouseWheel(shift, delta, TPoint{g.x(), g.y()});
  }

private:
  TRichEdit* FEdit;
  int FAccum = 0;
};

}  // namespace

TRichEdit::TRichEdit(TComponent* AOwner) : TControl(AOwner) {
  FEdit = new QTextEdit(Widget());
  FEdit->setReadOnly(true);
  FEdit->setAcceptRichText(false);
  FEdit->setUndoRedoEnabled(false);
  FEdit->setLineWrapMode(QTextEdit::WidgetWidth);
  FEdit->document()->setDocumentMargin(1);
  FFilter = new TRichWheelFilter(this);
  FFilter->setParent(FEdit);
  // The viewport, not the QTextEdit itself, is the widget that receives the wheel events over the
  // text.
  FEdit->viewport()->installEventFilter(FFilter);
  SelAttributes = FFont;
  SetColor(clWindow);
  SetFont(FFont);
  SetBounds(Left(), Top(), 185, 89);
}

TRichEdit::~TRichEdit() {
  BeginDestroy();
  // The filter keeps a pointer to this control, so it is detached before the control goes away.
  FEdit->viewport()->removeEventFilter(FFilter);
}

void TRichEdit::SetColor(TColor color) {
  TControl::SetColor(color);
  QPalette p = FEdit->palette();
  p.setColor(QPalette::Base, Qc(color));
  FEdit->setPalette(p);
}

void TRichEdit::SetFont(const TFont& font) {
  FFont = font;
  FEdit->setFont(QtFontFor(font));
  // SelAttributes is left alone, so InsertText keeps using the font set there.
  FEdit->setCurrentCharFormat(FormatOf(font));
  // A line of the scroll bar is a line of text.
  FEdit->verticalScrollBar()->setSingleStep(std::max(1, QFontMetrics(QtFontFor(font)).lineSpacing()));
}

void TRichEdit::SetBorderStyle(TBorderStyle style) {
  FEdit->setFrameShape(style == bsNoneBorder ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TRichEdit::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  FEdit->setGeometry(0, 0, Width(), Height());
}

void TRichEdit::Clear() {
  FEdit->clear();
  // Clearing can reset the current character format, so the control's font is applied again.
  FEdit->setCurrentCharFormat(FormatOf(FFont));
}

void TRichEdit::InsertText(const std::string& text) {
  // textCursor returns a copy, so the caret moves only when the cursor is handed back below. A
  // selection, if there is one, is replaced by the text.
  QTextCursor c = FEdit->textCursor();
  // insertText turns "\n" into a paragraph break; nothing is read as markup.
  c.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), FormatOf(SelAttributes));
  FEdit->setTextCursor(c);
}

void TRichEdit::SetSelStart(int32_t pos) {
  QTextCursor c = FEdit->textCursor();
  // characterCount includes the final paragraph separator: "abc" counts 4, so position 99 becomes
  // 3, and an empty document allows only 0.
  c.setPosition(std::clamp<int>(pos, 0, FEdit->document()->characterCount() - 1));
  FEdit->setTextCursor(c);
}

std::string TRichEdit::Text() const { return FEdit->toPlainText().toStdString(); }

// Each text block gives one line, and an empty block gives a line with no runs: "ab\n\nc" comes
// back as three lines, the second empty.
std::vector<std::vector<TRichEdit::TTextRun>> TRichEdit::Runs() const {
  std::vector<std::vector<TTextRun>> lines;
  for (QTextBlock b = FEdit->document()->begin(); b.isValid(); b = b.next()) {
    std::vector<TTextRun> line;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      const QTextCharFormat cf = f.charFormat();
      line.push_back(TTextRun{f.text().toStdString(), cf.fontWeight() >= QFont::Bold,
                              FromQc(cf.foreground().color())});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void TRichEdit::ScrollLine(bool Up) {
  // Moves by the single step that SetFont derived from the line spacing, and stops at the ends of
  // the range.
  FEdit->verticalScrollBar()->triggerAction(Up ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
}

int32_t TRichEdit::ScrollPos() const { return FEdit->verticalScrollBar()->value(); }
