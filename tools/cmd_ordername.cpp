/*
 * Decodes an order file name into its options, prints them, then encodes them again to see whether
 * the same name comes back. Each further argument is one edit, which Change passes to the matching
 * TDSP_Effect function to get a new name. The edits work on name strings and print the result. The
 * exit code is 1 if the name doesn't decode or an edit is refused.
 */
#include <cstdio>

#include "foundation/file_format.h"
#include "foundation/text_routines.h"
#include "photos/dsp_effect.h"
#include "tools/tool_commands.h"

using namespace xTypes_Photo;

namespace {

void PrintOptions(const DSP::TEditOptions& o) {
  std::printf("format: %s\nprint style: %d\npaper size: %d %s\nunit: %c\npaper: %s\n", FormatName(o.Format),
              o.PrintStyle, o.PaperSize, PaperSizeName(o.PaperSize), UnitLetter(o.Unit),
              PaperMaterialCode(o.Paper).c_str());
  std::printf("retouch: %s\ndate: %s\nborder: %d colour %06X width %d\nfit: %d\ndpi: %d\n",
              RetouchLetter(o.RetouchType).c_str(), DateCode(o.DateType).c_str(), o.BorderStyle, o.BorderColor,
              o.BorderWidth, o.FullStyle, o.DPI);
  std::printf("center: %.4f %.4f\ncmyd: %d %d %d %d\ncount: %d\npass mark: %s\norg name: %s\n", o.Center.X,
              o.Center.Y, o.CMYD.C, o.CMYD.M, o.CMYD.Y, o.CMYD.D, o.Count, o.PassMark ? "yes" : "no",
              o.OrgName.c_str());
}

// FIELD=VALUE: size=CODE retouch=LETTER date=on|off fit=0..2
// border=STYLE,COLOUR,WIDTH count=N pass cmyd=C,M,Y,D
bool Change(const std::string& path, const std::string& arg, std::string& out) {
  size_t eq = arg.find('=');
  // Without '=' the whole argument becomes the key and the value stays empty, which is how a bare
  // "pass" works.
  std::string key = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
  auto nums = [&value]() {
    std::vector<int32_t> v;
    size_t start = 0;
    // The <= lets an empty last field count: "3,,5" gives 3, 0, 5, "3," gives 3, 0, and an empty
    // value gives a single 0. After the last field start is size + 1, which ends the loop.
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      v.push_back(ParseIntDef(value.substr(start, comma - start), 0));
      start = comma + 1;
    }
    return v;
  };
  if (key == "size") return TDSP_Effect::ChangeOrderSize(path, out, SizeIdOfFileCode(value));
  if (key == "retouch") {
    // A letter's position is its TRetouchType value, so 'R' gives 2; the string must keep the
    // order of the enum. The length test below is needed because find also accepts an empty string
    // and runs such as "SP".
    static const std::string letters = "SPRANLMBCDEFGHIJK";
    size_t r = letters.find(UpperCase(value));
    return r != std::string::npos && value.size() == 1 &&
           TDSP_Effect::ChangeOrderRetouch(path, out, static_cast<TRetouchType>(r));
  }
  if (key == "date") return TDSP_Effect::ChangeOrderDate(path, out, value == "on" ? dtDateOn : dtDateOff);
  if (key == "fit") return TDSP_Effect::ChangeOrderFit(path, out, static_cast<TFullStyle>(ParseIntDef(value, 0) % 3));
  if (key == "border") {
    auto v = nums();
    // Missing numbers become 0 and extra ones are dropped, so border=1 also sets colour and width
    // to 0.
    v.resize(3, 0);
    return TDSP_Effect::ChangeOrderBorder(path, out, static_cast<TBorderStyle>(v[0] % 3), v[1], v[2]);
  }
  if (key == "count") return TDSP_Effect::ChangeOrderCount(path, out, ParseIntDef(value, 0));
  if (key == "pass") return TDSP_Effect::TogglePassMark(path, out);
  if (key == "cmyd") {
    auto v = nums();
    v.resize(4, 0);
    return TDSP_Effect::ChangeOrderCMYD(path, out, PackCMYD(v[0], v[1], v[2], v[3]));
  }
  std::fprintf(stderr, "ordername: unknown field %s\n", key.c_str());
  return false;
}

}  // namespace

// Decodes an order file name, shows its forms and re-encodes it.
int CmdOrderName(const TToolArgs& args) {
  if (args.empty()) return ToolUsage("ordername NAME [FIELD=VALUE ...]");
  const std::string& name = args[0];
  TDSP_Effect dsp(nullptr);
  DSP::TEditOptions o;
  bool ok = dsp.GetEditOptions(name, o);
  std::printf("valid: %s\n", ok ? "yes" : "no");
  if (ok) PrintOptions(o);
  std::printf("order name 0: %s\norder name 1: %s\n", dsp.GetOrderName(name, 0).c_str(),
              dsp.GetOrderName(name, 1).c_str());
  std::printf("summary: %s\n", dsp.GetOptionsText(name).c_str());
  if (ok) {
    std::string shown = dsp.GetOrderName(name, 0);
    // The text from offset 74 on is taken from the name as shown; what stands before it is rebuilt
    // from the decoded options. substr throws if the name is shorter than that.
    std::string again = TDSP_Effect::EncodeOrderName(o, o.PassMark ? 1 : 0, shown.substr(74)) +
                        File_FormatInfo(o.Format).Ext;
    // Both names are upper-cased, so a difference in case alone counts as the same.
    std::string a = UpperCase(shown), b = UpperCase(again);
    if (a == b) {
      std::printf("roundtrip: same\n");
    } else {
      // The reported position counts from 1. If one name is the start of the other, it is the
      // place just past the shorter one: ABC against ABCD differs at 4.
      size_t i = 0;
      while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
      std::printf("roundtrip: differs at %zu: %s\n", i + 1, again.c_str());
    }
  }
  int rc = ok ? 0 : 1;
  // Every edit starts from the original name, so edits don't add up, and a refused one doesn't
  // stop those after it.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string out;
    if (Change(name, args[i], out)) {
      std::printf("%s: %s\n", args[i].c_str(), out.c_str());
    } else {
      std::printf("%s: refused\n", args[i].c_str());
      rc = 1;
    }
  }
  return rc;
}
