// The system record filled once at start-up (folders, version codes,
// registry root), the program's version record, the single-instance
// counter, the partner editions and the host probes of the environment
// report. The Windows and browser version codes are fixed to the newest
// systems known (Windows 10, browser 11), so that every "Vista and later"
// branch is taken; the .NET probes read the registry values file and find
// nothing there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/geometry.h"
#include "platform/registry_values.h"

struct TDotNetVersion {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Revision = 0;
  int32_t Release = 0;
};

struct TSysInfo {
  uint8_t OSCode = 0;
  uint8_t IECode = 0;
  bool ProtectedMode = false;
  TDotNetVersion DotNet;
  std::string ExeFolder;  // with a trailing '/'
  std::string ExeName;
  uint8_t ModuleKind = 0;
  std::string DataFolder;    // with a trailing '/'
  std::string CommonFolder;  // DataFolder + "Common/"
  std::string RegistryPath;
  HKEY RegistryRoot = HKEY_LOCAL_MACHINE;
};

// ReadAppVersion gives the defaults: "Ver 0.0.0 Build 0", "0.0.0.0",
// "0.0.0", "0" and the current time.
struct TAppVersion {
  bool Valid = false;
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
  TDateTime ReadTime = 0;
  std::string VersionText;
  std::string FullVersion;
  std::string ShortVersion;
  std::string BuildText;
  std::string DateText;
};

// Stored as one byte; the print-order engine keys its tables by the ordinal.
enum TVendor : uint8_t {
  vdQuillfen, vdLumvio, vdYarnwick, vdTavrin, vdQuenlo, vdMarvesh, vdPellix, vdSundrel,
  vdBrakko, vdVelmoor, vdVardel, vdNoviq, vdBrisvaleK, vdBrisvaleJ, vdBrisvaleT, vdZennet,
  vdLorvane, vdFerrix, vdHalvora, vdOskarn, vdUserDefine, vdVontar2500, vdPollenor, vdOxbrin,
  vdTramley, vdRuko, vdQuillBasic, vdYenbrook, vdCordane, vdMirvale, vdRosquel, vdAltivo,
  vdPlovex1, vdQuillPro
};
static_assert(vdQuillPro == 33);

// The global records; filled by InitializeSysInfo, read-only afterwards.
extern TSysInfo SysInfo;
extern TAppVersion AppVersion;

// The date given to photos whose date cannot be read: 1970-02-20. The
// photo browser's table knows it as NoDateValue.
constexpr TDateTime DefaultPhotoDate = 25619.0;
constexpr TDateTime NoDateValue = DefaultPhotoDate;

// Fills the records, creates the data and common folders and joins the
// instance counter; a second call does nothing. Finalize leaves the counter.
void InitializeSysInfo();
void FinalizeSysInfo();

uint8_t GetOSCode();  // 13
// The code of a Windows version (platform id 0 Win32s, 1 9x, 2 NT).
uint8_t OSCodeOf(uint32_t platformId, uint32_t major, uint32_t minor);
// Codes without a name (1) leave name unchanged.
void OSCodeName(uint8_t code, std::string& name);
uint8_t GetIEVersionCode();  // 6
// The code of the "Version" and "svcVersion" texts (the latter wins when it
// holds a '.').
uint8_t IEVersionCodeOf(const std::string& version, const std::string& svcVersion);
uint8_t GetBrowserEmulation(const std::string& exeFileName);
bool SetBrowserEmulation(const std::string& exeFileName, uint8_t code);
uint8_t GetModuleKind(const std::string& fileName);  // 1 "EXE", 2 "OCX", else 0
void GetWritableUserRoot(HKEY& root, bool& probed);
void GetDotNetVersion(TDotNetVersion& v);
bool MachineKeyExists(const std::string& key);
int32_t GetDotNet4Release();
std::u16string GetExeNameW();
// The program's own executable carries the build's version; other files
// have no version record and keep the defaults.
void ReadAppVersion(const std::string& fileName, TAppVersion& v);

// Never throw: a counter that cannot be joined is logged and the program
// goes on as the first instance.
int32_t JoinAppInstance();
void LeaveAppInstance();
int32_t GetAppInstanceCount();

std::string GetHostIP();
std::string GetCPUName();
std::string GetMemoryText();  // "%dMB", (bytes div 1048576) + 1
int32_t GetColorDepth();
std::string GetComputerNameText();

// The diagnostics sink of SysLog: empty unless a caller attaches one.
void SetSysLogSink(std::function<void(const std::string&)> sink, bool enabled);
void SysLog(const std::string& text);
