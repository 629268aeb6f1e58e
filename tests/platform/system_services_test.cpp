/*
 * Exercises the registry values, the folder lookup and the count of running instances against real
 * files and processes. Each test first makes its own temporary home or folder, so stored state
 * does not carry over between tests. The instance test forks children that join the same folder
 * and hold their place until killed.
 */
#include "platform/instance_counter.h"
#include "platform/registry_values.h"
#include "platform/special_folders.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TTempHome;
using testsupport::WriteFileBytes;

TEST(RegistryValues, WriteReadAndCaseInsensitiveKeys) {
  TTempHome home;
  const char* key = "Software\\Microsoft\\Internet Explorer\\Main";
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key));
  int32_t v = 0;
  EXPECT_FALSE(RegReadInteger(HKEY_CURRENT_USER, key, "x", v));

  ASSERT_TRUE(RegWriteInteger(HKEY_CURRENT_USER, key, "brevano", 11001));
  // Quotes, backslashes and line breaks have a meaning in the registry file's text, so they must
  // be escaped to come back unchanged.
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, "Text", "a \"quoted\" \\ value\nline 2"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "software\\MICROSOFT"));  // parent of a written key
  // Leading and trailing backslashes are ignored.
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "\\SOFTWARE\\microsoft\\internet explorer\\main\\"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key));  // roots are separate
  // Keys match by whole path parts; the beginning of a part is not enough.
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Micro"));

  ASSERT_TRUE(RegReadInteger(HKEY_CURRENT_USER, key, "BREVANO", v));
  EXPECT_EQ(v, 11001);
  std::string s;
  ASSERT_TRUE(RegReadString(HKEY_CURRENT_USER, key, "text", s));
  EXPECT_EQ(s, "a \"quoted\" \\ value\nline 2");
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, key, "brevano", s));  // other type

  ASSERT_TRUE(RegWriteInteger(HKEY_CURRENT_USER, key, "Brevano", -1));  // replaces
  ASSERT_TRUE(RegReadInteger(HKEY_CURRENT_USER, key, "brevano", v));
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(RegDeleteValue(HKEY_CURRENT_USER, key, "brevano"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key, "brevano"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key, "text"));
  EXPECT_EQ(RegistryFileName(), (home / ".config/Quillfen/registry.reg").string());
}

TEST(RegistryValues, DamagedFileReadsAsFarAsItMakesSense) {
  TTempHome home;
  std::filesystem::create_directories(home / ".config/Quillfen");
  // "orphan" precedes any key and is dropped. 0x2a gives the 42 below. "b" lacks its closing
  // quote, and the broken header does not end key K, so "d" still belongs to it.
  WriteFileBytes(home / ".config/Quillfen/registry.reg",
                 "garbage\n\"orphan\"=dword:1\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:0000002a\n"
                 "\"b\"=\"unterminated\n\"c\"\n[broken\n\"d\"=\"ok\"\n");
  int32_t v = 0;
  std::string s;
  EXPECT_TRUE(RegReadInteger(HKEY_CURRENT_USER, "K", "a", v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "K", "b", s));
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "K", "d", s));
  EXPECT_TRUE(RegWriteInteger(HKEY_CURRENT_USER, "K", "e", 1));  // rewrites it clean
  EXPECT_TRUE(RegReadInteger(HKEY_CURRENT_USER, "K", "a", v));
}

TEST(SpecialFolders, FollowTheEnvironment) {
  TTempHome home;
  std::string h = home.Path().string();
  EXPECT_EQ(HomeFolder(), h);
  EXPECT_EQ(XdgDataHome(), h + "/.local/share");
  EXPECT_EQ(XdgConfigHome(), h + "/.config");
  EXPECT_EQ(DesktopFolder(), h + "/Desktop");
  std::filesystem::create_directories(home / ".config");
  WriteFileBytes(home / ".config/user-dirs.dirs",
                 "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"/abs/docs/\"\n");
  // The same call gave the default before the file existed, so the answer must not be cached.
  // $HOME is expanded, and a trailing slash is dropped.
  EXPECT_EQ(DesktopFolder(), h + "/Bureau");
  EXPECT_EQ(DocumentsFolder(), "/abs/docs");
  // The XDG rules accept absolute paths only, so a relative one falls back to the default.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(XdgDataHome(), h + "/.local/share");
  setenv("XDG_DATA_HOME", "/data/home/", 1);
  EXPECT_EQ(XdgDataHome(), "/data/home");
  EXPECT_FALSE(ExeFileName().empty());
}

namespace {

// A child that joins, reports its count through a pipe and waits to be killed.
pid_t SpawnHolder(const std::string& folder, int& count) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    TInstanceCounter c;
    int n = c.Join(folder);
    (void)!write(fds[1], &n, sizeof n);
    pause();
    // Leaves without running the exit handlers and static destructors inherited from the test
    // process.
    _exit(0);
  }
  // With the parent's write end open, the read below would never see end of file if the child died
  // before writing.
  close(fds[1]);
  // Stays -1 if nothing arrives. Otherwise the read waits until the child has joined, which fixes
  // the order of the counts.
  count = -1;
  (void)!read(fds[0], &count, sizeof count);
  close(fds[0]);
  return pid;
}

}  // namespace

TEST(InstanceCounter, CountsLiveProcessesOnly) {
  testsupport::TempDir dir;
  std::string folder = (dir / "instances").string();
  TInstanceCounter self;
  EXPECT_EQ(self.Count(), 0);  // not joined
  EXPECT_EQ(self.Join(folder), 1);
  EXPECT_EQ(self.Count(), 1);

  int n1 = 0, n2 = 0;
  pid_t a = SpawnHolder(folder, n1);
  pid_t b = SpawnHolder(folder, n2);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 3);
  EXPECT_EQ(self.Count(), 3);

  kill(a, SIGKILL);  // a crash: its lock goes with it
  // kill() returns before the process is gone; waiting makes sure its lock is released before
  // counting.
  waitpid(a, nullptr, 0);
  EXPECT_EQ(self.Count(), 2);
  int n3 = 0;
  pid_t c = SpawnHolder(folder, n3);
  // This process, b and the new child make three; the killed one no longer counts.
  EXPECT_EQ(n3, 3);
  kill(b, SIGKILL);
  kill(c, SIGKILL);
  waitpid(b, nullptr, 0);
  waitpid(c, nullptr, 0);
  EXPECT_EQ(self.Count(), 1);
  self.Leave();
  EXPECT_EQ(self.Count(), 0);
  EXPECT_EQ(TInstanceCounter::CountIn(folder), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // stale files are cleaned up
}

TEST(InstanceCounter, JoinFailureIsReportedNotThrown) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "file", "x");
  TInstanceCounter c;
  // The path leads through a regular file, so the folder cannot be created. A successful join
  // counts itself and gives at least 1, which leaves 0 to mean failure.
  EXPECT_EQ(c.Join((dir / "file/sub").string()), 0);
  EXPECT_FALSE(c.Error().empty());
  EXPECT_FALSE(c.Joined());
}
