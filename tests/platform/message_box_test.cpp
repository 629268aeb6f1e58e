/*
 * Runs the message box, file, save and color dialog functions with no user present. A
 * TDialogAnswers on the stack holds prepared answers; each dialog call takes the next one, and its
 * request is kept in Shown() for checking. Answers must therefore be queued before the call and in
 * call order. The filter text conversion is checked by itself, with no dialog.
 */
#include "platform/message_box.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/message_box_hook.h"

using testsupport::TDialogAnswers;

TEST(MessageBoxHook, QueuedAnswersAreGivenInOrderAndRecorded) {
  TDialogAnswers answers;
  answers.Queue(IDYES).Queue(IDCANCEL).Queue(IDOK, "/tmp/a b.jpg");
  EXPECT_TRUE(AskYesNo(nullptr, "저장할까요?", "Brevano"));
  EXPECT_EQ(MessageBox(nullptr, "text", "cap", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
  std::string name = "start.jpg";
  // The name is both input and output: the request keeps "start.jpg" while the variable receives
  // the queued path.
  ASSERT_TRUE(OpenFileDialog(nullptr, "Pictures|*.jpg", name));
  EXPECT_EQ(name, "/tmp/a b.jpg");
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[0].Kind, dkQuestion);
  EXPECT_EQ(answers.Shown()[0].Text, "저장할까요?");
  EXPECT_EQ(answers.Shown()[1].Flags, MB_OKCANCEL | MB_ICONWARNING);
  EXPECT_EQ(answers.Shown()[2].FileName, "start.jpg");
}

TEST(MessageBoxHook, UnansweredDialogFailsTheTestAndIsRefused) {
  TDialogAnswers answers;
  // The refusal depends on the buttons: a plain yes/no box has no cancel, so it gives IDNO; the
  // other cases give IDCANCEL, even with only an OK button.
  struct {
    TDialogKind kind;
    uint32_t flags;
    int refusal;
  } cases[] = {
      {dkQuestion, MB_YESNO, IDNO},
      {dkMessageBox, MB_YESNO, IDNO},
      {dkMessageBox, MB_OK, IDCANCEL},
      {dkMessageBox, MB_YESNOCANCEL, IDCANCEL},
      {dkSaveFile, MB_OK, IDCANCEL},
  };
  for (const auto& c : cases) {
    TDialogRequest r;
    r.Kind = c.kind;
    r.Flags = c.flags;
    r.Text = "nobody answers";
    TDialogAnswer a;
    // Passes only if the call reports exactly one nonfatal failure whose message contains the
    // request's text.
    EXPECT_NONFATAL_FAILURE(a = RunDialog(r), "nobody answers");
    EXPECT_EQ(a.Result, c.refusal);
    EXPECT_TRUE(a.FileName.empty());
  }
}

TEST(MessageBoxHook, CancelledFileDialogLeavesTheNameAlone) {
  TDialogAnswers answers;
  answers.Queue(IDCANCEL);
  std::string name = "keep.qfd";
  EXPECT_FALSE(SaveFileDialog(nullptr, "Documents|*.qfd", name, "qfd"));
  EXPECT_EQ(name, "keep.qfd");
}

TEST(MessageBoxHook, SaveDialogReportsTheChosenFilter) {
  testsupport::TDialogAnswers answers;
  // The filter index counts from 1, so 2 means the PNG pair.
  answers.Queue(IDOK, "/tmp/a.png", 2);
  std::string name = "bv";
  int32_t filter = 1;
  EXPECT_TRUE(SaveFileDialogFilter(nullptr, "JPEG|*.jpg|PNG|*.png", name, filter));
  EXPECT_EQ(name, "/tmp/a.png");
  EXPECT_EQ(filter, 2);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].FilterIndex, 1) << "the dialog starts on the given filter";
}

TEST(MessageBoxHook, ColorDialogStartsOnTheColourAndKeepsItWhenCancelled) {
  testsupport::TDialogAnswers answers;
  // The cancelled answer carries a color too, which must not reach the caller.
  answers.QueueColor(IDOK, 0x123456).QueueColor(IDCANCEL, 0x00FF00);
  uint32_t color = 0xFF00AABB;  // the high byte is no part of the colour
  EXPECT_TRUE(ColorDialog(nullptr, color));
  EXPECT_EQ(color, 0x123456u);
  EXPECT_FALSE(ColorDialog(nullptr, color));
  EXPECT_EQ(color, 0x123456u);
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[0].Kind, dkColor);
  EXPECT_EQ(answers.Shown()[0].Color, 0x00AABBu);
}

// A file dialog's filter names each pattern list once, whether or not the
// name shows it already.
TEST(FileDialogFilter, NamesAndPatternsAsTheQtDialogTakesThem) {
  // Pairs are joined by ";;" and patterns by spaces. "*.*" becomes "*", since Qt would otherwise
  // demand a dot in the name.
  const struct {
    const char* Filter;
    const char* Qt;
  } cases[] = {
      {"JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png", "JPEG (*.jpg);;PNG (*.png)"},
      {"Design|*.qfd", "Design (*.qfd)"},
      {"Pictures|*.jpg;*.png", "Pictures (*.jpg *.png)"},
      {"All files (*.*)|*.*", "All files (*)"},
      {"(old)|*.txt", "(old) (*.txt)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.Filter), c.Qt) << c.Filter;
}
