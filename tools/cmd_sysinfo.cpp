#include "tools/tool_commands.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/sys_info.h"
#include "foundation/text_routines.h"

// The system record as the program fills it at start-up, and the number of
// running instances of this executable; --hold keeps the instance joined.
int CmdSysinfo(const TToolArgs& args) {
  double hold = 0;
  if (args.size() == 2 && args[0] == "--hold") {
    hold = ParseFloatDef(args[1], -1);
    if (hold < 0) return ToolUsage("sysinfo [--hold SECONDS]");
  } else if (!args.empty()) {
    return ToolUsage("sysinfo [--hold SECONDS]");
  }
  InitializeSysInfo();
  std::string os;
  OSCodeName(SysInfo.OSCode, os);
  std::printf("version: %s\n", AppVersion.VersionText.c_str());
  std::printf("full version: %s\n", AppVersion.FullVersion.c_str());
  std::printf("data: %s\n", SysInfo.DataFolder.c_str());
  std::printf("common: %s\n", SysInfo.CommonFolder.c_str());
  std::printf("registry: %s\n", SysInfo.RegistryPath.c_str());
  std::printf("os: %s\n", os.c_str());
  std::printf("instances: %d\n", GetAppInstanceCount());
  std::fflush(stdout);
  if (hold > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hold));
  FinalizeSysInfo();
  return 0;
}
