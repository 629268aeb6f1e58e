/*
 * Tests copying and moving of files and folders, with dialogs answered from a queue instead of a
 * user. Each test gets a fresh temporary tree with a file, a nested folder and a symbolic link.
 * TransferFiles then works on it, and both its result counters and the files on disk are checked.
 * Answers must be queued before the transfer starts, because it asks while it runs.
 */
#include "photos/file_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/language_texts.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TDialogAnswers;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

class FileTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeLanguageTexts();
    fs::create_directories(dir / "src/tree/inner");
    fs::create_directories(dir / "dst");
    WriteFileBytes(dir / "src/photo.jpg", "new");
    WriteFileBytes(dir / "src/tree/inner/deep.txt", "deep");
    // The target is relative to the link's own folder, so a copied link resolves inside the copied
    // tree.
    fs::create_symlink("inner/deep.txt", dir / "src/tree/link");
  }
  std::string P(const std::string& rel) const { return (dir / rel).string(); }
  TempDir dir;
};

TEST_F(FileTransfer, CopiesTreesAndLinksAsLinks) {
  const TTransferResult r = TransferFiles({P("src/photo.jpg"), P("src/tree")}, P("dst"), false, nullptr);
  // Counts the items passed in, not the files inside them: the tree holds a file and a link yet
  // adds one.
  EXPECT_EQ(r.Done, 2);
  EXPECT_EQ(ReadFileBytes(dir / "dst/tree/inner/deep.txt"), "deep");
  ASSERT_TRUE(fs::is_symlink(dir / "dst/tree/link"));
  EXPECT_EQ(fs::read_symlink(dir / "dst/tree/link"), "inner/deep.txt");
  EXPECT_TRUE(fs::exists(dir / "src/photo.jpg"));
}

TEST_F(FileTransfer, NameConflictAsksAndNeverReplaces) {
  WriteFileBytes(dir / "dst/photo.jpg", "old");
  {
    TDialogAnswers answers;
    answers.Queue(IDNO);  // skip
    // With true as the third argument the source is moved, so skipping must leave both the old
    // target and the source in place.
    const TTransferResult r = TransferFiles({P("src/photo.jpg")}, P("dst"), true, nullptr);
    EXPECT_EQ(r.Skipped, 1);
    EXPECT_EQ(ReadFileBytes(dir / "dst/photo.jpg"), "old");
    EXPECT_TRUE(fs::exists(dir / "src/photo.jpg"));
  }
  TDialogAnswers answers;
  answers.Queue(IDYES);  // keep both
  const TTransferResult r = TransferFiles({P("src/photo.jpg")}, P("dst"), true, nullptr);
  EXPECT_EQ(r.Done, 1);
  EXPECT_EQ(ReadFileBytes(dir / "dst/photo.jpg"), "old");
  // The number goes before the extension, and the existing file keeps its name and content.
  EXPECT_EQ(ReadFileBytes(dir / "dst/photo (2).jpg"), "new");
  EXPECT_FALSE(fs::exists(dir / "src/photo.jpg"));
}

TEST_F(FileTransfer, RefusesAFolderIntoItselfOrBelow) {
  for (const char* target : {"src/tree", "src/tree/inner"}) {
    TDialogAnswers answers;
    answers.Queue(IDOK);
    const TTransferResult r = TransferFiles({P("src/tree")}, P(target), false, nullptr);
    EXPECT_TRUE(r.Refused) << target;
    EXPECT_EQ(r.Done, 0);
  }
  // The refusal has to come before anything is created, or a partial copy would be left inside the
  // source.
  EXPECT_FALSE(fs::exists(dir / "src/tree/inner/tree"));
  // A sibling whose name merely starts the same is no subfolder.
  fs::create_directories(dir / "src/treeX");
  // A plain prefix comparison would wrongly accept treeX; a match has to end at a path separator.
  EXPECT_FALSE(IsSameOrBelow(P("src/tree"), P("src/treeX")));
  // Trailing slashes and dot-dot parts are resolved first: src/tree/inner/.. is src/tree itself,
  // which counts as the same folder.
  EXPECT_TRUE(IsSameOrBelow(P("src/tree/"), P("src/tree/inner/..")));
}

TEST_F(FileTransfer, FailuresAreReportedOnceAtTheEnd) {
  TDialogAnswers answers;
  answers.Queue(IDOK);
  // The good file stands between two missing ones, which shows that a failure does not stop the
  // items after it.
  const TTransferResult r =
      TransferFiles({P("src/missing1"), P("src/photo.jpg"), P("src/missing2")}, P("dst"), false, nullptr);
  EXPECT_EQ(r.Failed, 2);
  EXPECT_EQ(r.Done, 1);
  ASSERT_EQ(answers.Shown().size(), 1u);
  // The single message must also name the last failure, so it cannot have been composed at the
  // first one.
  EXPECT_NE(answers.Shown()[0].Text.find("missing2"), std::string::npos);
}

}  // namespace
