// Partner lab names: the input is split at newlines into folder names and a
// file name (the last line); the path reader, the name conversion, the
// template matcher, the splitter and the order markers of a converted name
// must never read outside their text nor keep more fields than they hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "photos/dsp_effect.h"
#include "photos/partner_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static TDSP_Effect* dsp = new TDSP_Effect(nullptr);
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string path = "/nonexistent-partner-fuzz";
  std::string name;
  size_t start = 0;
  for (;;) {
    size_t nl = input.find('\n', start);
    if (nl == std::string::npos) {
      name = input.substr(start);
      break;
    }
    path += "/" + input.substr(start, nl - start);
    start = nl + 1;
  }
  std::string full = path + "/" + name;

  std::string orderNo, lab;
  xTypes_Photo::TPaper_Size paperSize = xTypes_Photo::psNone;
  int32_t count = 0;
  xTypes_Photo::TFullStyle fit = xTypes_Photo::fsImage;
  xTypes_Photo::TBorderStyle border = xTypes_Photo::bsBorderYes;
  xTypes_Photo::TPaperMaterial paper = xTypes_Photo::pGlossy;
  TRetouchType retouch = rtSharpen;
  bool ok = ParsePartnerOrderPath(full, orderNo, lab, paperSize, count, fit, border, paper, retouch,
                                  [](const std::string&) { return false; });
  if (ok && count != 1) __builtin_trap();

  std::string converted = dsp->ConvertForeignName(static_cast<int32_t>(size), name, full);
  // A converted name reads back through the order-name decoder.
  std::string shown = dsp->GetOrderName(path + "/" + converted, 0);

  std::string markNo, markDate;
  ReadOrderMarkers(name, input, markNo, markDate);
  ReadOrderMarkers(shown, name, markNo, markDate);

  TSplitFields f;
  MatchTemplate(name, "nnnnnnnn-nnnnnnnnn_*_ccc_nnn_*.ccc", f);
  if (f.Count < 0 || f.Count > TSplitFields::MaxFields) __builtin_trap();
  MatchTemplate(name, input.substr(0, 64), f);
  SplitByChar(input, size ? input[0] : '_', f);
  if (f.Count < 0 || f.Count > TSplitFields::MaxFields) __builtin_trap();
  size_t total = 0;
  for (int32_t i = 1; i <= f.Count; ++i) total += f[i].size();

  volatile size_t touched = markNo.size() + markDate.size() + orderNo.size() + lab.size() + converted.size() + shown.size() + total;
  (void)touched;
  return 0;
}
