#include "photos/dsp_effect.h"

#include <filesystem>

#include "foundation/sys_info.h"
#include "imaging/correction_library.h"

namespace {

// Browsers and preview boxes each own an engine; the correction library is
// shared and released with the last one.
int EngineCount = 0;

void AcquireCorrectionLibrary() {
  if (EngineCount++ > 0 || PerfectlyClearLoaded()) return;
  // Written out of the program's resources into the library folder.
  if (!SysInfo.CommonFolder.empty()) InstallPerfectlyClear(SysInfo.CommonFolder);
}

void ReleaseCorrectionLibrary() {
  if (EngineCount > 0 && --EngineCount == 0 && PerfectlyClearLoaded()) UnloadPerfectlyClear();
}

}  // namespace

TDSP_Effect::TDSP_Effect(TComponent* AOwner) : TComponent(AOwner) {
  std::error_code ec;
  if (!SysInfo.DataFolder.empty()) std::filesystem::create_directories(SysInfo.DataFolder, ec);
  if (!SysInfo.CommonFolder.empty()) std::filesystem::create_directories(SysInfo.CommonFolder, ec);
  AcquireCorrectionLibrary();
}

TDSP_Effect::~TDSP_Effect() { ReleaseCorrectionLibrary(); }

void TDSP_Effect::DoDspDbg(const std::string& info) {
  if (OnDspDbg) OnDspDbg(this, info);
}

TInput TDSP_Effect::MakeInput(uint8_t kind, const TBitmap32* bitmap, const std::string& fileName) {
  TInput in;
  in.Kind = kind;
  in.Bitmap = bitmap;
  in.FileName = fileName;
  return in;
}
