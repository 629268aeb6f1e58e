/*
 * Shows a multi-line text edit by placing a QPlainTextEdit inside the control's own widget and
 * keeping the two in step. The text lives only in the edit and is read from it on demand, while
 * size, colour, font and enabled state go to the control first or are stored, then passed on. In
 * the other direction, signals and event filters turn what happens in the edit into DoEnter,
 * DoExit, Change and ViewChanged.
 */
#include "platform/memo.h"

#include <QEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/scroll_watch_qt.h"

namespace {

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor Qc(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The edit has the focus, not the control's widget: its focus changes are
// the control's enter and exit.
class TMemoFocusFilter final : public QObject {
public:
  explicit TMemoFocusFilter(TMemo* memo) : FMemo(memo) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) FMemo->DoEnter();
    else if (e->type() == QEvent::FocusOut) FMemo->DoExit();
    // False lets the event through, so the edit still handles its own focus change.
    return false;
  }

private:
  TMemo* FMemo;
};

}  // namespace

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner) {
  FEdit = new QPlainTextEdit(Widget());
  Widget()->setFocusProxy(FEdit);
  FEdit->setFocusPolicy(Qt::StrongFocus);
  FEdit->setFrameShape(QFrame::NoFrame);
  // The slot holds a bare this, so the Destroying test keeps OnChange from running on a memo that
  // is being torn down.
  QObject::connect(FEdit, &QPlainTextEdit::textChanged, FEdit, [this] {
    if (!Destroying()) Change();
  });
  auto changed = [this] {
    if (!Destroying()) ViewChanged();
  };
  auto* focus = new TMemoFocusFilter(this);
  // Being a child of the edit, the filter is deleted along with it and needs no field.
  focus->setParent(FEdit);
  FEdit->installEventFilter(focus);
  WatchScrollBars(FEdit, changed);
  FFilter = new TScrollBarWatch(changed);
  FFilter->setParent(FEdit);
  Widget()->installEventFilter(FFilter);
  SetTabStop(true);
  // The setters from here on write into FEdit, so they must come after it is created.
  SetColor(clWindow);
  SetFont(FFont);
  ApplyScrollBars();
  SetWordWrap(true);
  SetBounds(Left(), Top(), 185, 89);
}

TMemo::~TMemo() {
  BeginDestroy();
  // The filter's callback uses this memo, so it comes off before the base class takes over the
  // teardown.
  Widget()->removeEventFilter(FFilter);
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> lines;
  for (QTextBlock b = FEdit->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
  // An empty document still has one empty block, which would read as one line. Two blank lines,
  // from the text "\n", are kept.
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  SetText(text);
}

void TMemo::AddLine(const std::string& line) {
  // Adding an empty line to an empty memo leaves it empty, so LineCount stays 0.
  if (FEdit->document()->isEmpty())
    FEdit->setPlainText(Qs(line));
  else
    FEdit->appendPlainText(Qs(line));
}

int32_t TMemo::LineCount() const { return static_cast<int32_t>(Lines().size()); }

std::string TMemo::Text() const { return FEdit->toPlainText().toStdString(); }

void TMemo::SetText(const std::string& text) {
  const QString q = Qs(text);
  // Equal text is left alone, because setPlainText would reset the cursor and undo history and
  // raise OnChange.
  if (q != FEdit->toPlainText()) FEdit->setPlainText(q);
}

bool TMemo::ReadOnly() const { return FEdit->isReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) { FEdit->setReadOnly(readOnly); }

void TMemo::SetWordWrap(bool wrap) {
  FWordWrap = wrap;
  FEdit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Wrapping decides whether the sideways bar is allowed, so the bars are worked out again.
  ApplyScrollBars();
}

void TMemo::SetScrollBars(TScrollStyle style) {
  FScrollBars = style;
  ApplyScrollBars();
}

void TMemo::ApplyScrollBars() {
  const bool v = FScrollBars == ssVertical || FScrollBars == ssBoth;
  // A wrapping memo never scrolls sideways.
  const bool h = (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap;
  // AlwaysOn rather than as-needed keeps a requested bar in place even when the text fits.
  FEdit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  FEdit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  ViewChanged();
}

void TMemo::SetColor(TColor color) {
  TControl::SetColor(color);
  QPalette p = FEdit->palette();
  p.setColor(QPalette::Base, Qc(color));
  FEdit->setPalette(p);
}

void TMemo::SetFont(const TFont& font) {
  FFont = font;
  FEdit->setFont(QtFontFor(font));
  QPalette p = FEdit->palette();
  p.setColor(QPalette::Text, Qc(font.Color));
  FEdit->setPalette(p);
}

void TMemo::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  // The size is read back from the control after the base call, so the edit covers what the
  // control really got.
  FEdit->setGeometry(0, 0, Width(), Height());
  ViewChanged();
}

void TMemo::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  ViewChanged();
}

void TMemo::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  FEdit->setEnabled(enabled);
}

int32_t TMemo::TopLine() const { return FEdit->cursorForPosition(QPoint(2, 2)).blockNumber(); }

TScrollViewState TMemo::ScrollView(TScrollBarKind kind) const {
  TScrollViewState s;
  // A hidden or zero-sized memo, like a bar switched off below, gives the default state.
  if (!Visible() || Width() <= 0 || Height() <= 0) return s;
  const QScrollBar* bar = kind == sbVertical ? FEdit->verticalScrollBar() : FEdit->horizontalScrollBar();
  const Qt::ScrollBarPolicy policy =
      kind == sbVertical ? FEdit->verticalScrollBarPolicy() : FEdit->horizontalScrollBarPolicy();
  if (policy == Qt::ScrollBarAlwaysOff) return s;
  return ShownBarState(bar, Widget(), Parent() != nullptr, Left(), Top());
}

void TMemo::SetScrollPosition(TScrollBarKind kind, int32_t pos) {
  QScrollBar* bar = kind == sbVertical ? FEdit->verticalScrollBar() : FEdit->horizontalScrollBar();
  // Qt limits the value to the bar's range, so pos may lie outside it.
  bar->setValue(pos);
}

void TMemo::Change() {
  if (OnChange) OnChange(this);
}

void TMemo::ViewChanged() {
  if (OnScrollViewChange) OnScrollViewChange();
}
