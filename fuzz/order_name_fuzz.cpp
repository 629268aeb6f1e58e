// Option-coded order names: decode, the prefix tests, the shown names, the
// copies, the in-place patches (which must keep the length) and a
// re-encoding that must read back as the same options.
#include <cstddef>
#include <cstdint>
#include <string>

#include "photos/dsp_effect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static TDSP_Effect* dsp = new TDSP_Effect(nullptr);
  std::string name(reinterpret_cast<const char*>(data), size);
  std::string path = "/f/" + name;

  DSP::TEditOptions o;
  bool ok = TDSP_Effect::DecodeOrderName(name, o);
  volatile bool sink = TDSP_Effect::IsCMYDPrefix(name) ^ TDSP_Effect::IsRGBPrefix(name) ^
                       TDSP_Effect::HasOptionPrefix(name) ^ TDSP_Effect::IsPassMarked(path);
  (void)sink;
  std::string shown = dsp->GetOrderName(path, 0) + dsp->GetOrderName(path, 1) + dsp->GetOptionsText(path);
  int32_t count = 0;
  TDSP_Effect::GetOrderCount(path, count);
  (void)TDSP_Effect::GetOrderRetouch(path);
  (void)TDSP_Effect::GetOrderSize(path);

  std::string np;
  // The patches keep the name's length in the folder the whole path ends in
  // (a "/" inside the name moves that folder).
  const size_t stripped = path.rfind('/') + 1 + TDSP_Effect::StripBackPrintText(path).size();
  if (TDSP_Effect::ChangeOrderCount(path, np, static_cast<int32_t>(size) * 977 - 5000) && np.size() != stripped)
    __builtin_trap();
  if (TDSP_Effect::TogglePassMark(path, np) && np.size() != stripped) __builtin_trap();
  if (TDSP_Effect::ChangeOrderCMYD(path, np, static_cast<uint32_t>(size) * 2654435761u) && np.size() != stripped)
    __builtin_trap();
  TDSP_Effect::ChangeOrderSize(path, np, static_cast<int32_t>(size % 301));

  if (ok) {
    o.Format = fmtJpg;
    std::string again = TDSP_Effect::EncodeOrderName(o, o.PassMark ? 1 : 0, name.substr(74)) + ".jpg";
    DSP::TEditOptions back;
    if (!TDSP_Effect::DecodeOrderName(again, back)) {
      // Paper "????" is read as the older paper word; such names do not read back.
      if (o.Paper != xTypes_Photo::pDnCare) __builtin_trap();
    } else if (back.BorderStyle != o.BorderStyle || back.FullStyle != o.FullStyle ||
               !(back.CMYD == o.CMYD) || back.Paper != o.Paper) {
      __builtin_trap();
    }
  }
  volatile size_t touched = shown.size() + np.size();
  (void)touched;
  return 0;
}
