// brevano-tool qfd objects: every page's objects of a document, one line
// each: page, index, kind, hint, the text of text objects and the picture
// names in the object's slots.
#include <cstdio>
#include <string>

#include "document/doc_ops.h"
#include "document/picture_store.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "tools/tool_commands.h"

int QfdObjects(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("qfd objects FILE");
  // Both set-ups come before the load, which fills the shared PxDoc instead of a document owned by
  // this command.
  InitializeLanguageTexts();
  InitializeDocRecords();
  TObjFileDB store(nullptr);
  uint8_t productType = 0;
  TQfdEnv env;
  env.Message = [](int32_t no, const std::string& text, const std::string&) {
    std::fprintf(stderr, "message %d: %s\n", no, text.c_str());
  };
  const bool whole = LoadQfdFile(args[0], *PxDoc, store, 0, productType, nullptr, nullptr, nullptr, env);
  const bool damaged = ToolQfdDamaged(args[0]);
  // Only a load that failed without recorded damage ends here. A damaged document is still listed
  // as far as it was read, and the exit code at the end is then 1.
  if (!whole && !damaged) {
    std::fprintf(stderr, "error: %s did not load\n", args[0].c_str());
    return 1;
  }
  for (int32_t pg = 0; pg < DocPageCount(*PxDoc); ++pg) {
    const TPxPageRec& page = PxDoc->Pages[pg];
    for (int32_t o = 0; o < PageObjCount(page); ++o) {
      const TPxObjRec& obj = page.Objs[o];
      std::string line = "page " + std::to_string(pg) + " obj " + std::to_string(o) + " " +
                         GetAttrRec(obj.Attr).DisplayName + " hint=" + ShortStrText(obj.Hint);
      if (obj.Attr == paText)
        line += " text=\"" + PxWStrToStr(obj.TextInfo.Text) + "\" font=\"" + ShortStrText(obj.TextInfo.FontName) + "\"";
      // ObjPiPMax gives the last slot index, hence the <=.
      for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
        std::string name;
        // Slots with ImgID -1 are empty and are left out, as are ids the store has no name for.
        // Numbers can therefore skip, for example from slot0 to slot2.
        if (obj.PiPs[k].ImgID != -1 && store.GetName(obj.PiPs[k].ImgID, name))
          line += " slot" + std::to_string(k) + "=" + name;
      }
      std::printf("%s\n", line.c_str());
    }
  }
  return whole && !damaged ? 0 : 1;
}
