// brevano-tool template parse|thumbs: reads a template text (a file or a
// TEMPLATES resource) as the editor does and prints its pages and objects,
// or draws every object as the clip list's thumbnail.
#include "tools/tool_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "document/template_values.h"
#include "editor/template_text.h"
#include "foundation/charset.h"
#include "imaging/bitmap32_ops.h"
#include "tools/tool_pictures.h"

#include <QDir>

namespace {

constexpr const char* TemplateUsage =
    "template parse FILE|--resource NAME [--kind 2|3] [--unit pix|cm|inch|mm] | "
    "template thumbs FILE|--resource NAME OUTDIR";

// Parse uses Kind and Unit as given here or by its options; Thumbs passes its own fixed kind and
// unit to the loader instead.
struct TTemplateArgs {
  // 0 reads Name as a file, 1 as a resource name; the number goes unchanged to LoadTemplateText.
  int Source = 0;
  std::string Name;
  // Decides where Parse looks for the result: 2 is read from the document PxTplDoc, 3 from the
  // single page PxObjTplPage.
  int Kind = 3;
  TUnit Unit = unInch;
  std::string OutDir;
};

// Starts at index 1 because args[0] is the subcommand word. A false return makes CmdTemplate print
// the usage text, and a may then be half filled.
bool ParseArgs(const TToolArgs& args, bool thumbs, TTemplateArgs& a) {
  size_t i = 1;
  if (i < args.size() && args[i] == "--resource") {
    a.Source = 1;
    ++i;
  }
  if (i >= args.size()) return false;
  a.Name = args[i++];
  if (thumbs) {
    if (i >= args.size()) return false;
    a.OutDir = args[i++];
  }
  // Options come in pairs, so a lone word fails: "parse x --kind" has three arguments, i is 2 and
  // i + 1 is already the size. Thumbs accepts no options, so whatever follows OUTDIR is refused
  // here too.
  for (; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || thumbs) return false;
    if (args[i] == "--kind" && (args[i + 1] == "2" || args[i + 1] == "3")) {
      a.Kind = args[i + 1][0] - '0';
    } else if (args[i] == "--unit") {
      const std::string& u = args[i + 1];
      // Checked before parsing, so an unknown unit word ends in the usage text and not in some
      // unit picked by ParseUnitName.
      if (u != "pix" && u != "cm" && u != "inch" && u != "mm") return false;
      a.Unit = ParseUnitName(u);
    } else {
      return false;
    }
  }
  return true;
}

std::string UnitText(uint8_t unit) {
  // The question mark is what gets printed when UnitName leaves s untouched.
  std::string s = "?";
  UnitName(unit, s);
  return s;
}

void PrintObject(int32_t i, const TPxObjRec& o) {
  const TFRect b = FPolyBounds(o.Poly);
  std::printf("  object %d: name \"%s\" tag \"%s\" kind %d lock %d points %d bounds %g,%g-%g,%g",
              i, ShortStrText(o.Name).c_str(), ShortStrText(o.Tag).c_str(), int(o.Attr), int(o.Lock),
              ObjPtsCount(o), b.Left, b.Top, b.Right, b.Bottom);
  const std::string font = ShortStrText(o.TextInfo.FontName);
  const std::string text = PxWStrToStr(o.TextInfo.Text);
  if (!font.empty() || !text.empty())
    std::printf(" font \"%s\" %g text \"%s\"", font.c_str(), o.TextInfo.FontHeight, text.c_str());
  std::printf("\n");
}

void PrintPage(const char* what, int32_t i, const TPxPageRec& p) {
  std::printf("%s %d: name \"%s\" kind %d unit %s size %gx%g tag \"%s\" objects %d\n", what, i,
              ShortStrText(p.Name).c_str(), int(p.Attr), UnitText(p.Dim.Unit).c_str(), p.Dim.Width, p.Dim.Height,
              ShortStrText(p.Tag).c_str(), PageObjCount(p));
  for (int32_t o = 0; o < PageObjCount(p); ++o) PrintObject(o, p.Objs[o]);
}

int Parse(const TTemplateArgs& a) {
  // A failed load does not end the report: the pages are printed as they stand afterwards, and the
  // failure shows in the result line and in exit code 1.
  const bool ok = LoadTemplateText(a.Source, a.Kind, a.Unit, a.Name);
  std::printf("result: %s\n", ok ? "true" : "false");
  if (a.Kind == 2) {
    // The page count is tested first because an empty document has no Pages[0]; the session is
    // then printed as an empty string.
    std::printf("session: \"%s\"\n", DocPageCount(*PxTplDoc) ? ShortStrText(PxTplDoc->Pages[0].Tag).c_str() : "");
    std::printf("pages: %d\n", DocPageCount(*PxTplDoc));
    for (int32_t i = 0; i < DocPageCount(*PxTplDoc); ++i) PrintPage("page", i, PxTplDoc->Pages[i]);
  } else {
    std::printf("session: \"%s\"\n", ShortStrText(PxObjTplPage->Tag).c_str());
    PrintPage("page", 0, *PxObjTplPage);
  }
  std::vector<std::string> tags;
  // For kind 2 the tags come from the first page alone, though every page was printed above.
  ListObjTags(a.Kind == 2 && DocPageCount(*PxTplDoc) ? PxTplDoc->Pages[0] : *PxObjTplPage, tags);
  for (const std::string& t : tags) std::printf("tag: %s\n", t.c_str());
  return ok ? 0 : 1;
}

int Thumbs(const TTemplateArgs& a) {
  if (!LoadTemplateText(a.Source, 3, unPix, a.Name)) {
    std::fprintf(stderr, "cannot read the template text %s\n", a.Name.c_str());
    return 1;
  }
  QDir().mkpath(QString::fromStdString(a.OutDir));
  const TPxPageRec& page = *PxObjTplPage;
  // Every thumbnail also goes onto one sheet, ten a row, for a quick look.
  const int32_t count = PageObjCount(page), cols = 10;
  // Each cell is 44 x 55, one pixel of margin around a 42 x 53 thumbnail. Rows are rounded up: 23
  // objects give (23 + 9) / 10 = 3 rows, so 440 x 165. The minimum of one row keeps the height
  // above zero for a page without objects.
  TBitmap32 sheet(cols * 44, std::max(1, (count + cols - 1) / cols) * 55, pf32bit);
  ResetBitmap32(&sheet, sheet.Width(), sheet.Height(), 0xFF808080u);
  for (int32_t i = 0; i < count; ++i) {
    // The clip list's size with titles: 42 x 53, names above index 43.
    TBitmap32 bmp(42, 53, pf32bit);
    DrawTemplateThumb(bmp, page.Objs[i], 0xFFFFFF, 0x000000, i >= ClipFirstIDPhoto, 0xCFCFCF, 0x404040);
    char name[32];
    std::snprintf(name, sizeof name, "/obj_%02d.png", i);
    const std::string path = a.OutDir + name;
    // The first picture that cannot be written ends the run, so the sheet is not written either.
    if (!SaveToolPicture(path, bmp)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %s\n", path.c_str(), ShortStrText(page.Objs[i].Name).c_str());
    // Object 13 lands in column 3, row 1, with its top left pixel at 133,56. The alpha byte is
    // forced to opaque in the sheet but not in the object's own file.
    for (int32_t y = 0; y < bmp.Height(); ++y)
      for (int32_t x = 0; x < bmp.Width(); ++x)
        sheet.Pixel((i % cols) * 44 + 1 + x, (i / cols) * 55 + 1 + y) = bmp.Pixel(x, y) | 0xFF000000u;
  }
  if (!SaveToolPicture(a.OutDir + "/sheet.png", sheet)) return 1;
  std::printf("%s/sheet.png\n", a.OutDir.c_str());
  return 0;
}

}  // namespace

int CmdTemplate(const TToolArgs& args) {
  // Runs before LoadTemplateText, whose results are read through PxTplDoc and PxObjTplPage.
  InitializeDocRecords();
  TTemplateArgs a;
  if (args.empty() || (args[0] != "parse" && args[0] != "thumbs")) return ToolUsage(TemplateUsage);
  const bool thumbs = args[0] == "thumbs";
  if (!ParseArgs(args, thumbs, a)) return ToolUsage(TemplateUsage);
  return thumbs ? Thumbs(a) : Parse(a);
}
