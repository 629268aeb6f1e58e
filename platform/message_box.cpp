/*
 * Sends message boxes, questions, file, folder and colour dialogs through one path: a public
 * function fills a TDialogRequest, RunDialog gets a TDialogAnswer for it, and the function unpacks
 * the answer. RunDialog asks the test hook first, then a presenter set for that kind, then the Qt
 * dialogs. In/out arguments are written only after IDOK, so a cancelled dialog leaves the caller's
 * values alone. The hook state, presenters and last folder are shared by the whole process and
 * have no lock.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/controls.h"


namespace {

// Queue is used up from the front, while Shown keeps growing until Clear.
struct THookState {
  bool Enabled = false;
  std::function<void(const TDialogRequest&)> OnUnanswered;
  std::deque<TDialogAnswer> Queue;
  std::vector<TDialogRequest> Shown;
};

THookState& Hook() {
  static THookState state;
  return state;
}

std::map<TDialogKind, TDialogPresenter>& Presenters() {
  static std::map<TDialogKind, TDialogPresenter> presenters;
  return presenters;
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// "Pictures|*.jpg;*.png|All|*.*" -> "Pictures (*.jpg *.png);;All (*)".
QString QtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split(QLatin1Char('|'));
  QStringList out;
  // Parts are taken in pairs of name and patterns. A last name without patterns is dropped, and an
  // empty filter gives an empty result.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Taken literally, "*.*" would leave out names without a dot.
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    // A name that shows its patterns already ("JPEG (*.jpg)") shows them once.
    QString name = parts[i].trimmed();
    // "JPEG (*.jpg)" is cut to "JPEG" before the patterns are added again. Any closing bracket at
    // the end counts, so "Pictures (all)" loses its "(all)" too. The test open > 0 keeps the name
    // from being cut to nothing.
    if (name.endsWith(QLatin1Char(')')))
      if (const qsizetype open = name.lastIndexOf(QStringLiteral(" (")); open > 0) name.truncate(open);
    out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

// A box opened while a modal window is up belongs to that window, so that it
// comes up above it, whoever asked for it.
QWidget* OwnerWidget(const TDialogRequest& r) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return r.Owner ? r.Owner->Widget() : nullptr;
}

TDialogAnswer ShowQtMessageBox(const TDialogRequest& r) {
  QMessageBox box(OwnerWidget(r));
  box.setWindowTitle(Q(r.Caption));
  box.setText(Q(r.Text));
  switch (r.Flags & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // Kept in the order they are added, because the default button is chosen by position.
  std::vector<std::pair<QPushButton*, int>> buttons;
  auto add = [&](QMessageBox::StandardButton b, int id) {
    buttons.emplace_back(box.addButton(b), id);
  };
  uint32_t type = r.Flags & MB_TYPEMASK;
  // A question has Yes and No whatever its flags say.
  if (r.Kind == dkQuestion) type = MB_YESNO;
  switch (type) {
    case MB_OKCANCEL: add(QMessageBox::Ok, IDOK); add(QMessageBox::Cancel, IDCANCEL); break;
    case MB_ABORTRETRYIGNORE:
      add(QMessageBox::Abort, IDABORT); add(QMessageBox::Retry, IDRETRY); add(QMessageBox::Ignore, IDIGNORE);
      break;
    case MB_YESNOCANCEL:
      add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); add(QMessageBox::Cancel, IDCANCEL);
      break;
    case MB_YESNO: add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); break;
    case MB_RETRYCANCEL: add(QMessageBox::Retry, IDRETRY); add(QMessageBox::Cancel, IDCANCEL); break;
    default: add(QMessageBox::Ok, IDOK); break;
  }
  // MB_YESNOCANCEL with MB_DEFBUTTON2 gives position 1, the No button. A position past the last
  // button, such as the third of a Yes/No box, sets no default and leaves the choice to Qt.
  size_t def = (r.Flags & MB_DEFBUTTON3) ? 2 : ((r.Flags & MB_DEFBUTTON2) ? 1 : 0);
  if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
  box.exec();
  TDialogAnswer a;
  // The refusal stands unless one of the buttons added above is reported as clicked.
  a.Result = RefusalFor(r);
  for (auto& [button, id] : buttons)
    if (box.clickedButton() == button) a.Result = id;
  return a;
}

// The folder of the last file or folder chosen in a file dialog this session.
QString& LastFolder() {
  static QString folder;
  return folder;
}

// Where a dialog given no folder starts: the last one chosen, else the
// customer's pictures (else home), never the program's working folder.
QString StartFolder() {
  // The folder is checked again each time, since it may have been removed since it was chosen.
  if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir()) return LastFolder();
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

TDialogAnswer ShowQtFileDialog(const TDialogRequest& r) {
  TDialogAnswer a;
  QString start = Q(r.InitialDir);
  const QString name = Q(r.FileName);
  if (start.isEmpty() && !QFileInfo(name).isAbsolute()) start = StartFolder();
  // An absolute name wins over InitialDir. Otherwise the two are joined: folder "/a" and name
  // "b.txt" start the dialog at "/a/b.txt".
  if (!name.isEmpty()) start = QFileInfo(name).isAbsolute() ? name : start + QLatin1Char('/') + name;
  QString chosen;
  const QString filter = QtFilter(r.Filter);
  const QStringList filters = filter.split(QStringLiteral(";;"));
  // FilterIndex counts from 1. For an index out of range, value() returns an empty string, so no
  // filter is preselected.
  QString selected = filters.value(r.FilterIndex - 1);
  if (r.Kind == dkOpenFile)
    chosen = QFileDialog::getOpenFileName(OwnerWidget(r), Q(r.Caption), start, filter, &selected);
  else if (r.Kind == dkSaveFile)
    chosen = QFileDialog::getSaveFileName(OwnerWidget(r), Q(r.Caption), start, filter, &selected);
  else
    chosen = QFileDialog::getExistingDirectory(OwnerWidget(r), Q(r.Caption), start);
  // An empty path means cancelled; LastFolder then keeps its value.
  if (chosen.isEmpty()) return a;
  // A chosen folder is remembered itself, a chosen file by the folder it is in.
  LastFolder() = r.Kind == dkSelectFolder ? chosen : QFileInfo(chosen).absolutePath();
  // Only the last part of the path is tested, so a dot in a folder name does not count. With
  // DefaultExt "jpg", "photo" becomes "photo.jpg" and "photo.v2" stays as it is.
  if (r.Kind == dkSaveFile && !r.DefaultExt.empty() && !chosen.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
    chosen += QLatin1Char('.') + Q(r.DefaultExt);
  a.Result = IDOK;
  a.FileName = U(chosen);
  // Qt has written the filter in use into selected; its place in the list is turned back into an
  // index from 1. If it is not found, the caller's index goes back unchanged.
  const qsizetype chosenFilter = filters.indexOf(selected);
  a.FilterIndex = chosenFilter >= 0 ? static_cast<int32_t>(chosenFilter) + 1 : r.FilterIndex;
  return a;
}

TDialogAnswer ShowQtColorDialog(const TDialogRequest& r) {
  TDialogAnswer a;
  // Red is in the low byte and blue in the third: 0xFF8000 is read as red 0, green 0x80, blue
  // 0xFF. The answer below is packed in the same order.
  const QColor start(static_cast<int>(r.Color & 0xFF), static_cast<int>((r.Color >> 8) & 0xFF),
                     static_cast<int>((r.Color >> 16) & 0xFF));
  const QColor chosen = QColorDialog::getColor(start, OwnerWidget(r), Q(r.Caption));
  // Qt returns an invalid colour when the dialog is cancelled.
  if (!chosen.isValid()) return a;
  a.Result = IDOK;
  a.Color = static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
            static_cast<uint32_t>(chosen.blue()) << 16;
  return a;
}

}  // namespace

std::string QtFileFilter(const std::string& filter) { return U(QtFilter(filter)); }

// The answer given when nobody chose. Yes/No boxes have no Cancel, so they get IDNO. All others
// get IDCANCEL, including OK-only and Abort/Retry/Ignore boxes, so their callers must be ready for
// a result that matches no button.
int RefusalFor(const TDialogRequest& request) {
  if (request.Kind == dkQuestion || (request.Kind == dkMessageBox && (request.Flags & MB_TYPEMASK) == MB_YESNO))
    return IDNO;
  return IDCANCEL;
}

TDialogAnswer RunDialog(const TDialogRequest& request) {
  THookState& hook = Hook();
  if (hook.Enabled) {
    // Recorded before it is answered, so OnUnanswered already finds the request in Shown.
    hook.Shown.push_back(request);
    if (!hook.Queue.empty()) {
      // The queued answer is returned as it is, with no check that it suits the kind or the
      // buttons of this request.
      TDialogAnswer a = hook.Queue.front();
      hook.Queue.pop_front();
      return a;
    }
    if (hook.OnUnanswered) hook.OnUnanswered(request);
    return TDialogAnswer{RefusalFor(request), {}};
  }
  auto it = Presenters().find(request.Kind);
  // A presenter that wants the standard dialog has to call ShowDefaultDialog; calling RunDialog
  // for the same kind would lead straight back to it.
  if (it != Presenters().end() && it->second) return it->second(request);
  return ShowDefaultDialog(request);
}

// Consults neither the hook nor the presenters.
TDialogAnswer ShowDefaultDialog(const TDialogRequest& request) {
  // Without a display nobody could answer: report and refuse instead of hanging.
  if (QGuiApplication::platformName() == QLatin1String("offscreen") || !qApp) {
    std::fprintf(stderr, "[dialog] %s: %s\n", request.Caption.c_str(), request.Text.c_str());
    return TDialogAnswer{RefusalFor(request), {}};
  }
  if (request.Kind == dkMessageBox || request.Kind == dkQuestion) return ShowQtMessageBox(request);
  if (request.Kind == dkColor) return ShowQtColorDialog(request);
  return ShowQtFileDialog(request);
}

int MessageBox(TControl* owner, const std::string& text, const std::string& caption, uint32_t flags) {
  TDialogRequest r;
  r.Kind = dkMessageBox;
  r.Owner = owner;
  r.Text = text;
  r.Caption = caption;
  r.Flags = flags;
  return RunDialog(r).Result;
}

bool AskYesNo(TControl* owner, const std::string& text, const std::string& caption) {
  TDialogRequest r;
  r.Kind = dkQuestion;
  r.Owner = owner;
  r.Text = text;
  r.Caption = caption;
  r.Flags = MB_YESNO | MB_ICONQUESTION;
  // Anything but IDYES counts as no, including a refusal because there is no display.
  return RunDialog(r).Result == IDYES;
}

// fileName goes in as the proposed name and comes back as the chosen one. For dkSelectFolder it
// holds the folder.
static bool FileRequest(TDialogKind kind, TControl* owner, const std::string& filter, std::string& fileName,
                        const std::string& defaultExt, const std::string& initialDir, const std::string& caption) {
  TDialogRequest r;
  r.Kind = kind;
  r.Owner = owner;
  r.Caption = caption;
  r.Filter = filter;
  r.FileName = fileName;
  r.DefaultExt = defaultExt;
  r.InitialDir = initialDir;
  TDialogAnswer a = RunDialog(r);
  // An empty name is refused even with IDOK, which a queued answer or a presenter may return.
  if (a.Result != IDOK || a.FileName.empty()) return false;
  fileName = a.FileName;
  return true;
}

bool OpenFileDialog(TControl* owner, const std::string& filter, std::string& fileName,
                    const std::string& initialDir, const std::string& caption) {
  return FileRequest(dkOpenFile, owner, filter, fileName, "", initialDir, caption);
}

bool SaveFileDialog(TControl* owner, const std::string& filter, std::string& fileName,
                    const std::string& defaultExt, const std::string& initialDir, const std::string& caption) {
  return FileRequest(dkSaveFile, owner, filter, fileName, defaultExt, initialDir, caption);
}

bool SaveFileDialogFilter(TControl* owner, const std::string& filter, std::string& fileName, int32_t& filterIndex,
                          const std::string& defaultExt, const std::string& initialDir, const std::string& caption) {
  // Fills the request itself because FileRequest does not carry a filter index in or out.
  TDialogRequest r;
  r.Kind = dkSaveFile;
  r.Owner = owner;
  r.Caption = caption;
  r.Filter = filter;
  r.FileName = fileName;
  r.DefaultExt = defaultExt;
  r.InitialDir = initialDir;
  r.FilterIndex = filterIndex;
  TDialogAnswer a = RunDialog(r);
  if (a.Result != IDOK || a.FileName.empty()) return false;
  fileName = a.FileName;
  filterIndex = a.FilterIndex;
  return true;
}

bool SelectFolderDialog(TControl* owner, std::string& folder, const std::string& caption) {
  // The current folder travels as the file name, so an absolute one becomes the place where the
  // dialog starts.
  return FileRequest(dkSelectFolder, owner, "", folder, "", "", caption);
}

bool ColorDialog(TControl* owner, uint32_t& color, const std::string& caption) {
  TDialogRequest r;
  r.Kind = dkColor;
  r.Owner = owner;
  r.Caption = caption;
  // The top byte is dropped on the way in and out; just the three colour bytes take part.
  r.Color = color & 0xFFFFFF;
  const TDialogAnswer a = RunDialog(r);
  if (a.Result != IDOK) return false;
  color = a.Color & 0xFFFFFF;
  return true;
}

// An empty presenter removes the entry, and the kind goes back to the default dialog.
void SetDialogPresenter(TDialogKind kind, TDialogPresenter presenter) {
  if (presenter)
    Presenters()[kind] = std::move(presenter);
  else
    Presenters().erase(kind);
}

namespace DialogTestHook {
void Enable(std::function<void(const TDialogRequest&)> onUnanswered) {
  Hook().Enabled = true;
  // Replaces the handler of an earlier Enable, even when the new one is empty.
  Hook().OnUnanswered = std::move(onUnanswered);
}
// Queue and Shown are kept, so answers left over would serve the next Enable unless Clear is
// called.
void Disable() {
  Hook().Enabled = false;
  Hook().OnUnanswered = nullptr;
}
bool Enabled() { return Hook().Enabled; }
void QueueAnswer(int result, const std::string& fileName, int32_t filterIndex) {
  Hook().Queue.push_back(TDialogAnswer{result, fileName, filterIndex});
}
void QueueColorAnswer(int result, uint32_t color) {
  TDialogAnswer a;
  a.Result = result;
  a.Color = color;
  Hook().Queue.push_back(a);
}
// Lets a test check at its end that each queued answer was used.
size_t PendingAnswers() { return Hook().Queue.size(); }
const std::vector<TDialogRequest>& Shown() { return Hook().Shown; }
// The hook stays enabled and keeps its handler.
void Clear() {
  Hook().Queue.clear();
  Hook().Shown.clear();
}
}  // namespace DialogTestHook
