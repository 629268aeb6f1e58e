/*
 * Copies log lines into a read-only text widget and shows memory use. FLines holds the lines and
 * FShown counts those already in the widget, so Refresh appends only the rest. AddLine refreshes
 * at once; lines put straight into FLines through Memo_Dbg appear at the next timer tick.
 */
#include "app/dialogs/debug_window.h"

#include "platform/timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <fstream>
#include <unistd.h>

// If the file cannot be read, resident stays 0 and so does the result.
long long WorkingSetBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TForm_cDlg_Debug::TForm_cDlg_Debug(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Debug");
  SetFormStyle(fsStayOnTop);
  SetBounds(0, 0, 512, 607);
  QWidget* w = Widget();
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout();
  auto* check = new QPushButton(QStringLiteral("로그인 검사"), w);
  auto* clear = new QPushButton(QStringLiteral("초기화"), w);
  FMemory = new QLabel(QStringLiteral("Mem:0MB"), w);
  FMemory->setStyleSheet(QStringLiteral("color:red;font-weight:bold"));
  top->addWidget(check);
  top->addWidget(clear);
  top->addWidget(FMemory);
  top->addStretch();
  column->addLayout(top);
  FMemo = new QPlainTextEdit(w);
  FMemo->setReadOnly(true);
  FMemo->setStyleSheet(QStringLiteral("background:#F9F9F9"));
  column->addWidget(FMemo);
  QObject::connect(check, &QPushButton::clicked,
                   [this] { AddLine(IsLoggedIn && IsLoggedIn() ? "Login OK" : "Login Fail"); });
  // List, counter and widget are reset together; a stale FShown would make Refresh skip new lines.
  QObject::connect(clear, &QPushButton::clicked, [this] {
    FLines.clear();
    FShown = 0;
    FMemo->clear();
  });
  FTimer = new TTimer(this);
  FTimer->SetInterval(1000);
  FTimer->OnTimer = [this](TComponent*) { TimerTimer(); };
  FTimer->SetEnabled(true);
  // Hiding keeps the form, its lines and its timer alive.
  OnClose = [this](TComponent*, TCloseAction& action) {
    action = caHide;
    if (OnHidden) OnHidden();
  };
}

void TForm_cDlg_Debug::AddLine(const std::string& text) {
  // The test comes before the push, so the list reaches 4001 lines and the next call starts again
  // with one.
  if (FLines.size() > 4000) {
    FLines.clear();
    FShown = 0;
    FMemo->clear();
  }
  FLines.push_back(text);
  Refresh();
}

void TForm_cDlg_Debug::Refresh() {
  // FLines can be emptied from outside through Memo_Dbg; a counter beyond its end means the widget
  // shows lines that are gone.
  if (FShown > FLines.size()) {
    FShown = 0;
    FMemo->clear();
  }
  for (; FShown < FLines.size(); ++FShown) FMemo->appendPlainText(QString::fromStdString(FLines[FShown]));
}

void TForm_cDlg_Debug::TimerTimer() {
  FMemory->setText(QStringLiteral("Mem : %1MB").arg(WorkingSetBytes() >> 20));
  Refresh();
}
