// partnername, orderfolder and preview: the partner lab name conversion, a
// whole order folder's renaming and the print preview of one photo.
#include <cstdio>

#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"
#include "photos/dsp_effect.h"
#include "photos/partner_names.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

using namespace xTypes_Photo;

namespace {

// Any value other than fsImage and fsPaper prints as noresize.
std::string FitName(TFullStyle f) { return f == fsImage ? "image" : f == fsPaper ? "paper" : "noresize"; }

std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// Splits at commas and keeps empty fields as 0, so the result has at least one element; callers
// resize it to the count they need.
std::vector<int32_t> Numbers(const std::string& text) {
  std::vector<int32_t> v;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    v.push_back(ParseIntDef(text.substr(start, comma - start), 0));
    start = comma + 1;
  }
  return v;
}

}  // namespace

// Reports which foreign form a name has and what it converts to. The form comes partly from direct
// tests and partly from whether ConvertForeignName changed the name.
int CmdPartnerName(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("partnername PATH");
  const std::string& path = args[0];
  TDSP_Effect dsp(nullptr);
  // These receive the parts of a partner path and are printed only if ParsePartnerOrderPath
  // accepted it, so their starting values don't reach the output.
  std::string orderNo, lab;
  TPaper_Size size = psNone;
  int32_t count = 0;
  TFullStyle fit = fsImage;
  TBorderStyle border = bsBorderYes;
  TPaperMaterial paper = pGlossy;
  TRetouchType retouch = rtSharpen;
  std::string form = "none";
  TSplitFields fields;
  std::string bare = NthFolderName(path, 0);
  // If no last name can be split off, the whole argument serves as the name.
  if (bare.empty()) bare = path;
  // The partner path is tried first; the template test runs only when that fails, so a name
  // fitting both is reported as a partner path.
  if (ParsePartnerOrderPath(path, orderNo, lab, size, count, fit, border, paper, retouch)) form = "partner path";
  else if (MatchTemplate(UpperCase(bare), "nnnnnnnn-nnnnnnnnn_*_ccc_nnn_*.ccc", fields) && fields.Count == 7)
    form = "name template";
  std::string converted = dsp.ConvertForeignName(0, bare, path);
  // Neither test matched, yet the conversion changed the name, which leaves the old paper word as
  // the form to report.
  if (form == "none" && converted != bare) form = "old paper word";
  // Fitting the template isn't enough: if the conversion left the name alone, the form goes back
  // to none.
  if (form == "name template" && converted == bare) form = "none";
  std::printf("name: %s\nform: %s\n", converted.c_str(), form.c_str());
  if (form == "partner path")
    std::printf("order number: %s\nlab: %s\nsize: %s\npaper: %s\nborder: %d\nfit: %s\nretouch: %s\n",
                orderNo.c_str(), lab.c_str(), PaperSizeName(size), PaperMaterialCode(paper).c_str(), border,
                FitName(fit).c_str(), RetouchLetter(retouch).c_str());
  return 0;
}

// With --dry-run it lists the name each picture would get and leaves the folder alone; without it
// PrepareOrderFolder does the work.
int CmdOrderFolder(const TToolArgs& args) {
  const char* usage = "orderfolder FOLDER [--dry-run]";
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--dry-run")) return ToolUsage(usage);
  std::string folder = args[0];
  // The slash is needed because folder and file name are simply joined below.
  if (folder.back() != '/') folder += '/';
  TDSP_Effect dsp(nullptr);
  if (args.size() == 2) {
    int32_t index = 0;
    for (const TListedFile& f : ListFolder(folder, "*.*")) {
      TFormat fmt = File_Format(f.Name, false);
      if (fmt != fmtJpg && fmt != fmtPNG) continue;
      std::string bare = TDSP_Effect::StripBackPrintText(f.Name);
      // The index rises only for JPEG and PNG files, since others are skipped before this line.
      // The name is converted without its back print text, and "(unchanged)" is judged against
      // that stripped name, not f.Name.
      std::string to = dsp.ConvertForeignName(++index, bare, folder + bare);
      std::printf("%s -> %s\n", f.Name.c_str(), to == bare ? "(unchanged)" : to.c_str());
    }
    return 0;
  }
  // The handler must be set before PrepareOrderFolder runs, or its messages would not be printed.
  dsp.OnDspDbg = [](TComponent*, const std::string& info) { std::printf("%s\n", info.c_str()); };
  std::string orderNo, orderDate;
  dsp.PrepareOrderFolder(folder, orderNo, orderDate);
  std::printf("order number: %s\norder date: %s\n", orderNo.c_str(), orderDate.c_str());
  return 0;
}

// Turns the options into the arguments of one RenderPreview call, saves the picture and prints the
// values that describe its layout.
int CmdPreview(const TToolArgs& args) {
  const char* usage =
      "preview PHOTO OUT.png [--size CODE] [--fit image|paper|noresize] [--border yes|ex|no] [--width MM] "
      "[--center X,Y] [--date] [--side N] [--cmyd C,M,Y,D]";
  if (args.size() < 2) return ToolUsage(usage);
  int32_t size = ps04x06, width = 3, side = 512;
  TFullStyle fit = fsPaper;
  TBorderStyle border = bsBorderNo;
  TRatio center;
  TPhoto_Date date = dtDateOff;
  uint32_t cmyd = 0;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--date") { date = dtDateOn; continue; }
    // --date is the one option without a value. All others need a following argument, which the
    // next line consumes by advancing i, so an option left last without one shows the usage.
    if (!more) return ToolUsage(usage);
    const std::string& v = args[++i];
    if (a == "--size") {
      size = SizeIdOfFileCode(v);
      int32_t id;
      // A value that parses as an integer is taken as the size id itself and overrides the code
      // lookup above.
      if (ParseToolInt(v, id)) size = id;
    } else if (a == "--fit") {
      if (v == "image") fit = fsImage;
      else if (v == "paper") fit = fsPaper;
      else if (v == "noresize") fit = fsNoResize;
      else return ToolUsage(usage);
    } else if (a == "--border") {
      if (v == "yes") border = bsBorderYes;
      else if (v == "ex") border = bsBorderYesEx;
      else if (v == "no") border = bsBorderNo;
      else return ToolUsage(usage);
    } else if (a == "--width") {
      if (!ParseToolInt(v, width)) return ToolUsage(usage);
    } else if (a == "--center") {
      size_t comma = v.find(',');
      if (comma == std::string::npos) return ToolUsage(usage);
      // A coordinate that doesn't parse falls back to 0.5, so "x,0.2" gives 0.5 and 0.2.
      center.X = ParseFloatDef(v.substr(0, comma), 0.5f);
      center.Y = ParseFloatDef(v.substr(comma + 1), 0.5f);
    } else if (a == "--side") {
      if (!ParseToolInt(v, side) || side <= 0 || side > 8192) return ToolUsage(usage);
    } else if (a == "--cmyd") {
      auto n = Numbers(v);
      // Fewer than four values are filled up with 0 and extra ones dropped: "1,2" becomes 1, 2, 0,
      // 0.
      n.resize(4, 0);
      cmyd = PackCMYD(n[0], n[1], n[2], n[3]);
    } else {
      return ToolUsage(usage);
    }
  }
  TDSP_Effect dsp(nullptr);
  TBitmap32 preview;
  TImgDBEntry entry;
  ClearEntry(entry);
  int32_t dpi = 10;
  int16_t cursor = 0;
  TRect cut, inner;
  TMetaTagRec stamps{};
  // The stamps start zeroed and must be read before the render call, which takes them as an
  // argument.
  ReadMetaTag(args[0], stamps);
  dsp.RenderPreview(TDSP_Effect::MakeInput(0, nullptr, args[0]), preview, rtNone, date, side, size, border, width,
                    0x404040, fit, center, dpi, entry, cursor, cut, inner, PackCMYD(1, 1, 1, 1), cmyd, 0xE0E0E0,
                    stamps, true);
  // An empty bitmap is how a failed render shows here, so it is tested before saving.
  if (preview.Empty()) {
    std::fprintf(stderr, "preview: no picture size in %s\n", args[0].c_str());
    return 1;
  }
  if (!SaveToolPicture(args[1], preview)) {
    std::fprintf(stderr, "preview: cannot write %s\n", args[1].c_str());
    return 1;
  }
  std::printf("dpi: %d\ncursor: %d\ncut: %s\ninner: %s\n", dpi, cursor, RectText(cut).c_str(),
              RectText(inner).c_str());
  return 0;
}
