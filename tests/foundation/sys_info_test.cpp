/*
 * Maps platform numbers and version texts to small codes, stores a browser setting in the
 * registry, reads version records and follows start-up into the shared SysInfo and AppVersion
 * records. Tests that write registry values or create the data folder open a TTempHome first, so
 * they start from an empty home. Start-up also joins a count of running instances, and
 * FinalizeSysInfo has to give that place back. The log sink is shared in the same way and is
 * removed when its test is done.
 */
#include "foundation/date_time.h"
#include "foundation/sys_info.h"
#include "platform/registry_values.h"
#include "platform/special_folders.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::TTempHome;

TEST(SysInfo, VersionCodes) {
  // 1/4.20, 2/7.0 and 3/1.0 share code 11 with 2/6.1, so an 11 does not identify one system.
  struct {
    uint32_t platform, major, minor;
    uint8_t code;
  } os[] = {
      {0, 3, 10, 1},  {1, 4, 0, 2},  {1, 4, 10, 3}, {1, 4, 90, 4}, {1, 4, 20, 11},
      {2, 4, 0, 5},   {2, 3, 51, 5}, {2, 5, 0, 6},  {2, 5, 1, 7},  {2, 5, 2, 8},
      {2, 6, 0, 9},   {2, 6, 1, 11}, {2, 6, 2, 12}, {2, 6, 3, 12}, {2, 10, 0, 13},
      {2, 7, 0, 11},  {3, 1, 0, 11},
  };
  for (const auto& c : os)
    EXPECT_EQ(OSCodeOf(c.platform, c.major, c.minor), c.code)
        << c.platform << " " << c.major << "." << c.minor;
  EXPECT_EQ(GetOSCode(), 13);
  EXPECT_EQ(GetIEVersionCode(), 6);

  // A code without a name, such as 1 or 200, leaves the string as it was, so a caller must preset
  // it.
  std::string name = "before";
  OSCodeName(1, name);
  EXPECT_EQ(name, "before");
  OSCodeName(13, name);
  EXPECT_EQ(name, "Win10");
  OSCodeName(200, name);
  EXPECT_EQ(name, "Win10");

  // A dotted svc text wins over version: 9.11 with 11.0 gives 6. With "nodot" the version text
  // decides, so 9.0 gives 4.
  struct {
    const char* version;
    const char* svc;
    uint8_t code;
  } ie[] = {
      {"9.11.9600.1", "11.0.9600.1", 6}, {"", "", 0}, {"12.0", "", 6}, {"8.0.6001", "", 3},
      {"6.0", "", 1}, {"9.0", "nodot", 4}, {"x.1", "", 0}, {"5.5", "", 0},
  };
  for (const auto& c : ie) EXPECT_EQ(IEVersionCodeOf(c.version, c.svc), c.code) << c.version;

  EXPECT_EQ(GetModuleKind("X.OCX"), 2);
  // The ending of the whole path decides; ".exe" inside a folder name does not count.
  EXPECT_EQ(GetModuleKind("dir.exe/X.DLL"), 0);
  EXPECT_EQ(GetModuleKind("c:/p/prog.exe"), 1);
  EXPECT_EQ(GetModuleKind("brevano"), 0);
}

TEST(SysInfo, BrowserEmulationValues) {
  TTempHome home;
  const std::string exe = "/opt/x/brevano";
  EXPECT_EQ(GetBrowserEmulation(exe), 0);
  // Codes 1 and 7 are refused before the registry file is even created.
  EXPECT_FALSE(SetBrowserEmulation(exe, 1));
  EXPECT_FALSE(SetBrowserEmulation(exe, 7));
  EXPECT_FALSE(std::filesystem::exists(RegistryFileName()));  // nothing written

  ASSERT_TRUE(SetBrowserEmulation(exe, 6));
  int32_t raw = 0;
  ASSERT_TRUE(RegReadInteger(HKEY_CURRENT_USER,
                             "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                             "FEATURE_BROWSER_EMULATION",
                             "brevano", raw));
  EXPECT_EQ(raw, 11001);
  // A file replaced by a new one gets another inode number, which shows a rewrite even when the
  // contents are equal.
  struct stat before, after;
  ASSERT_EQ(stat(RegistryFileName().c_str(), &before), 0);
  EXPECT_TRUE(SetBrowserEmulation(exe, 6));  // already stored: not written again
  ASSERT_EQ(stat(RegistryFileName().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  struct {
    uint8_t code;
    int32_t value;
  } table[] = {{2, 7000}, {3, 8888}, {4, 9999}, {5, 10001}};
  for (const auto& t : table) {
    EXPECT_TRUE(SetBrowserEmulation(exe, t.code));
    EXPECT_EQ(GetBrowserEmulation("other/dir/brevano"), t.code);  // by file name part
  }
}

TEST(SysInfo, DotNetFromMachineKeys) {
  TTempHome home;
  TDotNetVersion v;
  // The stale 9 must be cleared although no key exists yet.
  v.Major = 9;
  GetDotNetVersion(v);
  EXPECT_EQ(v.Major, 0);
  EXPECT_EQ(GetDotNet4Release(), 0);
  // The key's name alone yields 3.5; it holds no values.
  RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5");
  GetDotNetVersion(v);
  EXPECT_EQ(v.Major, 3);
  EXPECT_EQ(v.Minor, 5);
  // The v3.5 key is still there, so this also shows that v4 takes precedence. Release 378675 reads
  // as 4.5.1.
  RegWriteInteger(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                  "Release", 378675);
  GetDotNetVersion(v);
  EXPECT_EQ(v.Major, 4);
  EXPECT_EQ(v.Minor, 5);
  EXPECT_EQ(v.Revision, 1);
  EXPECT_EQ(v.Release, 378675);
}

TEST(SysInfo, AppVersion) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "plain.exe", "MZ");
  TAppVersion v;
  // Valid starts as true to prove that a file without version data resets it and still gets zero
  // texts.
  v.Valid = true;
  ReadAppVersion((dir / "plain.exe").string(), v);
  EXPECT_FALSE(v.Valid);
  EXPECT_EQ(v.VersionText, "Ver 0.0.0 Build 0");
  EXPECT_EQ(v.FullVersion, "0.0.0.0");
  EXPECT_EQ(v.ShortVersion, "0.0.0");
  EXPECT_EQ(v.BuildText, "0");
  ASSERT_EQ(v.DateText.size(), 19u);
  EXPECT_EQ(v.DateText[13], ':');  // the current time, ':' between the time parts
  EXPECT_GT(v.ReadTime, 40000);

  ReadAppVersion(ExeFileName(), v);  // the running program: the build's version
  EXPECT_TRUE(v.Valid);
  EXPECT_EQ(v.VersionText, "Ver " + v.ShortVersion + " Build " + v.BuildText);
  EXPECT_EQ(v.FullVersion, v.ShortVersion + "." + v.BuildText);
  EXPECT_EQ(v.DateText[13], '.');
  EXPECT_EQ(DefaultPhotoDate, MakeDate(1970, 2, 20));
}

TEST(SysInfo, StartUpFillsTheRecordAndJoinsTheCounter) {
  TTempHome home;
  InitializeSysInfo();
  std::string data = (home / ".local/share/Quillfen/").string();
  EXPECT_EQ(SysInfo.DataFolder, data);
  EXPECT_EQ(SysInfo.CommonFolder, data + "Common/");
  EXPECT_TRUE(std::filesystem::is_directory(SysInfo.CommonFolder));
  EXPECT_EQ(SysInfo.OSCode, 13);
  EXPECT_EQ(SysInfo.IECode, 6);
  EXPECT_TRUE(SysInfo.ProtectedMode);
  EXPECT_EQ(SysInfo.RegistryRoot, HKEY_CURRENT_USER);
  EXPECT_EQ(SysInfo.RegistryPath, "\\Software\\AppDataLow\\Quillfen\\");
  EXPECT_EQ(SysInfo.ExeFolder.back(), '/');
  EXPECT_EQ(SysInfo.ExeFolder + SysInfo.ExeName, ExeFileName());
  EXPECT_TRUE(AppVersion.Valid);
  EXPECT_EQ(GetAppInstanceCount(), 1);
  // Because the second call adds nothing to the count, one FinalizeSysInfo is enough to reach 0.
  InitializeSysInfo();  // a second call does nothing
  EXPECT_EQ(GetAppInstanceCount(), 1);
  FinalizeSysInfo();
  EXPECT_EQ(GetAppInstanceCount(), 0);
}

TEST(SysInfo, ProbesAndLog) {
  std::string mem = GetMemoryText();
  // With fewer than two characters, size() - 2 would wrap around and substr would throw.
  ASSERT_GT(mem.size(), 2u);
  EXPECT_EQ(mem.substr(mem.size() - 2), "MB");
  EXPECT_NE(mem, "1MB");
  EXPECT_FALSE(GetComputerNameText().empty());
  std::string logged;
  SysLog("dropped");
  SetSysLogSink([&](const std::string& s) { logged += s; }, false);
  SysLog("disabled");
  SetSysLogSink([&](const std::string& s) { logged += s; }, true);
  SysLog("kept");
  // The sink holds a reference to the local string, so it must go before the string does.
  SetSysLogSink(nullptr, false);
  EXPECT_EQ(logged, "kept");
}
