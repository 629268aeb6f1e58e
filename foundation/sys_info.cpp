/*
 * Collects facts about the machine and the running program in SysInfo and AppVersion, and holds
 * the log sink and the instance counter. InitializeSysInfo fills both records once;
 * FinalizeSysInfo leaves the instance group and allows another start. The data folder has to be
 * set before the program joins its group, because the group's folder lies inside it. The system
 * and browser codes of this host are fixed values, while OSCodeOf and IEVersionCodeOf derive such
 * codes from version data.
 */
#include "foundation/sys_info.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "foundation/charset.h"
#include "foundation/date_time.h"
#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"
#include "platform/host_probes.h"
#include "platform/instance_counter.h"
#include "platform/special_folders.h"

#ifndef BREVANO_VERSION_MAJOR
// Only the major number is tested, so a build that defines it must define the other three too.
#define BREVANO_VERSION_MAJOR 0
#define BREVANO_VERSION_MINOR 0
#define BREVANO_VERSION_PATCH 0
#define BREVANO_VERSION_TWEAK 0
#endif

TSysInfo SysInfo;
TAppVersion AppVersion;

namespace {

constexpr const char* BrowserEmulationKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

bool Initialized = false;

// Built at first use, so it does not depend on the order in which global objects are constructed.
// Joining, leaving and counting share this one object.
TInstanceCounter& Instances() {
  static TInstanceCounter counter;
  return counter;
}

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
bool SinkEnabled = false;

std::string FileNamePart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Major version of a "n.n.n" text; -1 without a '.'.
int32_t MajorOf(const std::string& text) {
  size_t dot = text.find('.');
  if (dot == std::string::npos) return -1;
  return ParseIntDef(text.substr(0, dot), 0);
}

void ReportProblem(const std::string& text) {
  // stderr gets the text in any case, since the sink may be off, as it is when InitializeSysInfo
  // joins the instances.
  std::fprintf(stderr, "brevano: %s\n", text.c_str());
  SysLog(text);
}

}  // namespace

void InitializeSysInfo() {
  if (Initialized) return;
  Initialized = true;
  SysInfo = TSysInfo{};
  SysInfo.OSCode = GetOSCode();
  SysInfo.IECode = GetIEVersionCode();
  SysInfo.ProtectedMode = false;
  GetDotNetVersion(SysInfo.DotNet);
  std::string exe = ExeFileName();
  SysInfo.ExeFolder = FolderOfPath(exe);
  SysInfo.ExeName = FileNamePart(exe);
  // The program is always an executable here; its name has no extension.
  SysInfo.ModuleKind = 1;
  SysInfo.RegistryRoot = HKEY_LOCAL_MACHINE;
  SysInfo.RegistryPath = "\\Software\\Quillfen\\";
  // Newer than Vista by construction: the writable per-user root and the
  // per-user data folder.
  GetWritableUserRoot(SysInfo.RegistryRoot, SysInfo.ProtectedMode);
  SysInfo.RegistryPath = "\\Software\\AppDataLow\\Quillfen\\";
  SysInfo.DataFolder = GetSpecialFolder(7) + "Quillfen/";
  SysInfo.CommonFolder = SysInfo.DataFolder + "Common/";
  if (!EnsureDir(SysInfo.DataFolder) || !EnsureDir(SysInfo.CommonFolder))
    ReportProblem("cannot create " + SysInfo.CommonFolder);
  SetSysLogSink(nullptr, false);
  JoinAppInstance();
  ReadAppVersion(exe, AppVersion);
}

void FinalizeSysInfo() {
  if (!Initialized) return;
  LeaveAppInstance();
  Initialized = false;
}

uint8_t GetOSCode() { return 13; }

// The codes are positions in OSCodeName's table: platform 2 with version 5.1 gives 7, WinXP, and
// 6.3 gives 12, Win8. Combinations not listed give 11, the same code as 6.1.
uint8_t OSCodeOf(uint32_t platformId, uint32_t major, uint32_t minor) {
  switch (platformId) {
    case 0: return 1;
    case 1:  // 9x
      if (major == 4 && minor == 0) return 2;
      if (major == 4 && minor == 10) return 3;
      if (major == 4 && minor == 90) return 4;
      return 11;
    case 2:  // NT
      if (major <= 4) return 5;
      if (major == 5) return minor == 0 ? 6 : (minor == 1 ? 7 : (minor == 2 ? 8 : 11));
      if (major == 6) return minor == 0 ? 9 : (minor == 1 ? 11 : (minor <= 3 ? 12 : 11));
      if (major == 10 && minor == 0) return 13;
      return 11;
    default: return 11;
  }
}

void OSCodeName(uint8_t code, std::string& name) {
  static const char* const names[] = {"Unknown", nullptr,   "Win95",  "Win98",    "WinME",
                                      "WinNT",   "Win2000", "WinXP",  "Win2003",  "WinVista",
                                      "Win2008", "Win7",    "Win8",   "Win10"};
  // name keeps its old value for code 1, which has no entry, and for codes from 14 up, so the
  // caller must set it beforehand.
  if (code < sizeof names / sizeof names[0] && names[code]) name = names[code];
}

uint8_t GetIEVersionCode() { return 6; }

uint8_t IEVersionCodeOf(const std::string& version, const std::string& svcVersion) {
  int32_t major = MajorOf(version);
  int32_t svc = MajorOf(svcVersion);
  // The second text wins when it has a dot, because Internet Explorer 10 and later keep a 9.x
  // number in the first: 9.11.9600 with 11.0.9600 gives 11 and so code 6.
  if (svc >= 0) major = svc;
  switch (major) {
    case 6: return 1;
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    case 10: return 5;
    default: return major >= 11 ? 6 : 0;
  }
}

uint8_t GetBrowserEmulation(const std::string& exeFileName) {
  int32_t value = 0;
  if (!RegReadInteger(HKEY_CURRENT_USER, BrowserEmulationKey, FileNamePart(exeFileName), value))
    return 0;
  // Whole thousands carry the browser version, so 8000 and 8888 both give 3.
  switch (value / 1000) {
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    case 10: return 5;
    case 11: return 6;
    default: return 0;
  }
}

bool SetBrowserEmulation(const std::string& exeFileName, uint8_t code) {
  static const int32_t values[] = {0, 0, 7000, 8888, 9999, 10001, 11001};
  if (code < 2 || code > 6) return false;
  // A value that already means this code is left alone, for example 9000 for code 4. Otherwise
  // 9999 is written, and reading it back as 9, code 4, decides the result.
  if (GetBrowserEmulation(exeFileName) == code) return true;
  RegWriteInteger(HKEY_CURRENT_USER, BrowserEmulationKey, FileNamePart(exeFileName), values[code]);
  return GetBrowserEmulation(exeFileName) == code;
}

uint8_t GetModuleKind(const std::string& fileName) {
  std::string name = FileNamePart(fileName);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : UpperCase(name.substr(dot));
  if (ext.find("EXE") != std::string::npos) return 1;
  if (ext.find("OCX") != std::string::npos) return 2;
  return 0;
}

void GetWritableUserRoot(HKEY& root, bool& probed) {
  // The per-user values file is always writable: the per-user root, probed.
  root = HKEY_CURRENT_USER;
  probed = true;
}

void GetDotNetVersion(TDotNetVersion& v) {
  v = TDotNetVersion{};
  struct {
    const char* Key;
    int32_t Major, Minor;
  } const keys[] = {
      {"SOFTWARE\\Microsoft\\.NETFramework\\policy\\v1.0", 1, 0},
      {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322", 1, 1},
      {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727", 2, 0},
      {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.0", 3, 0},
      {"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5", 3, 5},
  };
  // The keys run from old to new and each hit overwrites the last, so 1.1 and 3.5 together give
  // 3.5. The v4 key, tested afterwards, beats them all.
  for (const auto& k : keys)
    if (MachineKeyExists(k.Key)) {
      v.Major = k.Major;
      v.Minor = k.Minor;
    }
  if (MachineKeyExists("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4")) {
    v.Major = 4;
    v.Minor = 0;
    v.Revision = 0;
    v.Release = GetDotNet4Release();
    // Release 378389 gives 4.5, 378675 and 378758 give 4.5.1, and 379893 or more gives 4.5.2.
    // Other numbers, including the 0 of a missing value, stay at 4.0.
    if (v.Release == 378389) v.Minor = 5;
    else if (v.Release == 378675 || v.Release == 378758) { v.Minor = 5; v.Revision = 1; }
    else if (v.Release >= 379893) { v.Minor = 5; v.Revision = 2; }
  }
}

bool MachineKeyExists(const std::string& key) { return RegKeyExists(HKEY_LOCAL_MACHINE, key); }

int32_t GetDotNet4Release() {
  int32_t release = 0;
  if (!RegReadInteger(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                      "Release", release))
    return 0;
  return release;
}

std::u16string GetExeNameW() { return Utf8ToUtf16(ExeFileName()); }

void ReadAppVersion(const std::string& fileName, TAppVersion& v) {
  TDateTime now = Now();
  v = TAppVersion{};
  v.ReadTime = now;
  // The default texts go in first, so each early return below leaves them filled.
  v.VersionText = "Ver 0.0.0 Build 0";
  v.FullVersion = "0.0.0.0";
  v.ShortVersion = "0.0.0";
  v.BuildText = "0";
  v.DateText = DateText(".", now) + " " + TimeText(":", now);
  // Only the running program carries a version record (the build's version).
  std::error_code ec;
  std::string exe = ExeFileName();
  // equivalent compares the files themselves, not the spelling of the paths, so a link to the
  // program matches too. With ec it returns false instead of throwing when a file is missing.
  if (fileName.empty() || exe.empty() || !std::filesystem::equivalent(fileName, exe, ec)) return;
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) return;
  v.Major = BREVANO_VERSION_MAJOR;
  v.Minor = BREVANO_VERSION_MINOR;
  v.Release = BREVANO_VERSION_PATCH;
  v.Build = BREVANO_VERSION_TWEAK;
  std::string shortV = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
                       std::to_string(v.Release);
  v.ShortVersion = shortV;
  v.BuildText = std::to_string(v.Build);
  v.FullVersion = shortV + "." + v.BuildText;
  v.VersionText = "Ver " + shortV + " Build " + v.BuildText;
  v.DateText = DateTimeText(".", UnixToDateTime(st.st_mtime));
  v.Valid = true;
}

int32_t JoinAppInstance() {
  // Instances of one executable share a folder named after its full path.
  std::string exe = ExeFileName();
  std::string name;
  // Dropping the slashes makes a single folder name: /opt/app/run becomes optapprun.
  for (char c : exe)
    if (c != '/') name += c;
  if (name.empty()) name = "brevano";
  std::string data = SysInfo.DataFolder.empty() ? GetSpecialFolder(7) + "Quillfen/" : SysInfo.DataFolder;
  int n = Instances().Join(data + "Instances/" + name);
  // A failed join is reported and counts as 1, so start-up goes on and callers get no zero or
  // negative number.
  if (n <= 0) {
    ReportProblem("instance counter: " + Instances().Error());
    return 1;
  }
  return n;
}

void LeaveAppInstance() { Instances().Leave(); }

int32_t GetAppInstanceCount() { return Instances().Count(); }

std::string GetHostIP() { return HostAddressText(); }

std::string GetCPUName() { return ProcessorName(); }

std::string GetMemoryText() {
  // The division drops the fraction and the added 1 makes up for it: 8,500,000,000 bytes give 8106
  // + 1, so 8107MB.
  uint64_t mb = PhysicalMemoryBytes() / 1048576 + 1;
  return std::to_string(mb) + "MB";
}

int32_t GetColorDepth() { return ScreenColorDepth(); }

std::string GetComputerNameText() { return HostNameText(); }

void SetSysLogSink(std::function<void(const std::string&)> sink, bool enabled) {
  Sink() = std::move(sink);
  SinkEnabled = enabled;
}

void SysLog(const std::string& text) {
  // Calling an empty std::function throws, so the function is tested as well as the flag; unless
  // both hold, the text is dropped.
  if (SinkEnabled && Sink()) Sink()(text);
}
