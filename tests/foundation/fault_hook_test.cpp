// The fault switch and the owners that obey it: the one file writer, the
// moves, the archive unpacker and the HTTP client fail the chosen call as the
// system would, and a failed write leaves the old file and no temporary.
#include "foundation/archive_extract.h"
#include "foundation/fault_hook.h"
#include "foundation/file_helpers.h"
#include "foundation/http_transfer.h"
#include "foundation/save_temp.h"
#include "tests/foundation/loopback_server.h"
#include "tests/support/test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Lists a folder by name, hidden and temporary files included, so comparing the whole list also
// proves that nothing extra was left. Sorting is needed because directory iteration has no defined
// order.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets fault rules for one block and clears them at its end, also when a failed ASSERT leaves the
// test early. The rules are global, so without this they would reach the next test.
struct TFaultScope {
  explicit TFaultScope(std::vector<TFaultRule> rules) { SetFaults(std::move(rules)); }
  ~TFaultScope() { ClearFaults(); }
};

TEST(FaultHook, ParsesRulesAndRefusesMalformedOnes) {
  std::vector<TFaultRule> rules;
  // Rules are separated by semicolons and read op:kind:match, with an optional count before the
  // match. Without a count Times is -1.
  ASSERT_TRUE(ParseFaults("write:nospace:/data/;download:404:http://127.0.0.1:8080/designs/x.qfd;rename:eio:2:a", rules));
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].Op, foWrite);
  EXPECT_EQ(rules[0].Kind, fkNoSpace);
  EXPECT_EQ(rules[0].Match, "/data/");
  EXPECT_EQ(rules[0].Times, -1);
  // A URL's colons stay in the match; digits and a colon first are a count.
  EXPECT_EQ(rules[1].Match, "http://127.0.0.1:8080/designs/x.qfd");
  EXPECT_EQ(rules[1].Kind, fkNotFound);
  EXPECT_EQ(rules[2].Times, 2);
  EXPECT_EQ(rules[2].Match, "a");
  // In turn: no match part, unknown operation, unknown kind, no match part again, and a count of
  // 0. The list still holds three rules at the first round, so its being empty shows that a
  // refused text clears it.
  for (const char* bad : {"write:nospace", "erase:nospace:x", "write:full:x", "upload:refused", "write:eio:0:x"}) {
    EXPECT_FALSE(ParseFaults(bad, rules)) << bad;
    EXPECT_TRUE(rules.empty()) << bad;
  }
}

TEST(FaultHook, CountedRuleFailsOnlyItsCalls) {
  // Only calls with the right operation and a path containing the match use up the count: the
  // first two calls below leave both failures for the write calls, and the fifth passes.
  TFaultScope faults({{foWrite, fkIoError, "counted", 2}});
  EXPECT_FALSE(FaultFor(foWrite, "/x/other"));
  EXPECT_FALSE(FaultFor(foRename, "/x/counted"));
  EXPECT_EQ(FaultFor(foWrite, "/x/counted"), fkIoError);
  EXPECT_EQ(FaultFor(foWrite, "/x/counted"), fkIoError);
  EXPECT_FALSE(FaultFor(foWrite, "/x/counted"));
  EXPECT_EQ(FaultsMet(), 2);
}

// Every kind of failed write, on a file that is there and one that is not.
TEST(OneWriter, FailedWriteLeavesTheOldFileNoTemporaryAndTheReason) {
  // The last row fails the move into place instead of the write: by then the new bytes are on disk
  // under another name, and they too must be gone afterwards.
  const struct {
    TFaultOp Op;
    TFaultKind Kind;
    int Errno;
    const char* Text;
  } cases[] = {
      {foWrite, fkNoSpace, ENOSPC, "저장 공간이 부족합니다."},
      {foWrite, fkNoPermission, EACCES, "파일을 쓸 권한이 없습니다."},
      {foWrite, fkIoError, EIO, "디스크 입출력 오류가 났습니다."},
      {foWrite, fkReadOnly, EROFS, "읽기 전용 폴더입니다."},
      {foRename, fkNoSpace, ENOSPC, "저장 공간이 부족합니다."},
  };
  const std::string big(300000, 'n');  // more than one write's worth
  for (const auto& c : cases) {
    TempDir dir;
    const std::string old = (dir / "old.bin").string(), fresh = (dir / "new.bin").string();
    testsupport::WriteFileBytes(old, "old bytes");
    {
      // Matching on the folder catches the target and any temporary beside it, whatever its name.
      TFaultScope faults({{c.Op, c.Kind, dir.Path().string()}});
      EXPECT_FALSE(WriteFileReplacing(old, big)) << c.Text;
      EXPECT_EQ(LastSaveError(), c.Errno) << c.Text;
      EXPECT_FALSE(WriteFileReplacing(fresh, big)) << c.Text;
      EXPECT_EQ(LastSaveError(), c.Errno) << c.Text;
      // The text is made from the stored errno, so a user reads the reason for the latest failure.
      EXPECT_EQ(SaveErrorText(LastSaveError()), c.Text);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(old), "old bytes") << c.Text;
    // One check for two promises: new.bin never appeared, and no temporary is left beside old.bin.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old.bin"}) << c.Text;
    // The switch off, the same write goes through whole.
    ASSERT_TRUE(WriteFileReplacing(old, big));
    EXPECT_EQ(testsupport::ReadFileBytes(old), big);
    // A successful write resets the error to 0, so an old reason cannot be taken for a new one.
    EXPECT_EQ(LastSaveError(), 0);
  }
}

// A real failure, not the switch: a folder that is gone.
TEST(OneWriter, MissingFolderIsReportedWithItsErrno) {
  TempDir dir;
  EXPECT_FALSE(WriteFileReplacing((dir / "gone" / "x.bin").string(), std::string("x")));
  EXPECT_EQ(LastSaveError(), ENOENT);
  EXPECT_EQ(SaveErrorText(ENOENT), "폴더가 없습니다.");
}

TEST(OneWriter, MovesAndCopiesObeyTheSwitch) {
  TempDir dir;
  const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();
  testsupport::WriteFileBytes(a, "a");
  {
    // Two rules at once: moves onto b fail as read-only, and writes to c fail for lack of space.
    // Moves report through errno and the copy through LastSaveError.
    TFaultScope faults({{foRename, fkReadOnly, "/b"}, {foWrite, fkNoSpace, "/c"}});
    EXPECT_FALSE(MoveFileTo(a, b, false));
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(RenameFileTo(a, b));
    EXPECT_FALSE(CopyFileTo(a, c, false));
    EXPECT_EQ(LastSaveError(), ENOSPC);
  }
  // The source survives each failed call, and neither target was begun.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a"});
  EXPECT_TRUE(MoveFileTo(a, b, false));
}

// Builds a zip with one file. Here libarchive hands its output to a callback that appends to a
// string, so no buffer size has to be guessed.
std::string ZipOf(const std::string& name, const std::string& body) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* to, const void* buf, size_t n) -> la_ssize_t {
        static_cast<std::string*>(to)->append(static_cast<const char*>(buf), n);
        // The callback must return the number of bytes it took; fewer would mean a short write,
        // and a negative value an error.
        return la_ssize_t(n);
      },
      nullptr);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name.c_str());
  archive_entry_set_size(e, la_int64_t(body.size()));
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_write_header(a, e);
  archive_write_data(a, body.data(), body.size());
  archive_entry_free(e);
  // The zip's directory is written on closing, so the string is complete only after this.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

TEST(OneWriter, UnpackingOntoAFullDiskLeavesNoCutFile) {
  TempDir dir;
  const std::string zip = ZipOf("font.ttf", std::string(100000, 'f'));
  // An older file of the same name stands in the way, so the test also shows that unpacking does
  // not destroy it before the new one is whole.
  testsupport::WriteFileBytes((dir / "font.ttf").string(), "old font");
  TComp7z comp;
  {
    TFaultScope faults({{foWrite, fkNoSpace, "font.ttf"}});
    EXPECT_FALSE(comp.ExtractAllFromMemory(zip, dir.Path().string()));
    EXPECT_EQ(LastSaveError(), ENOSPC);
  }
  EXPECT_EQ(testsupport::ReadFileBytes((dir / "font.ttf").string()), "old font");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"font.ttf"});
  // The same unpacker object works again once the fault is gone; a failed run leaves it usable.
  ASSERT_TRUE(comp.ExtractAllFromMemory(zip, dir.Path().string()));
  EXPECT_EQ(testsupport::ReadFileBytes((dir / "font.ttf").string()), std::string(100000, 'f'));
}

// The client meets a 404 or a cut body on the chosen URL only; the server
// answers every request whole.
TEST(FaultHook, DownloadAnswers404OrIsCutShort) {
  const std::string body(20000, 'd');
  // The body is declared before the server because the handler refers to it until the server is
  // destroyed. Every path gets the same 200 answer, so the differences below arise in the client.
  testsupport::TLoopbackServer server([&](testsupport::TLoopbackServer&, int fd, const std::string&) {
    testsupport::TLoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                                  "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  TFaultScope faults({{foDownload, fkNotFound, "/missing"}, {foDownload, fkCutShort, "/cut"}});
  const struct {
    const char* Path;
    bool Ok;
    long Status;
    // A refused address gives 404 and no bytes. A cut one keeps the server's 200 and the first
    // 10,000 of 20,000 bytes, so the status alone does not tell that a download is whole.
    size_t Size;
  } cases[] = {{"/whole", true, 200, body.size()}, {"/missing", false, 404, 0}, {"/cut", false, 200, body.size() / 2}};
  for (const auto& c : cases) {
    TSimpleHTTP http;
    THttpMemoryStream got;
    bool ok = false;
    // A failed transfer may return false or throw; both count as not ok, and the status and data
    // are checked either way.
    try {
      ok = http.Get(base + c.Path, got);
    } catch (const std::exception&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.Ok) << c.Path;
    EXPECT_EQ(http.StatusCode(), c.Status) << c.Path;
    EXPECT_EQ(got.Data.size(), c.Size) << c.Path;
  }
}

}  // namespace
