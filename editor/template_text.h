// The template text: the line format of the layout pages ("DOC") and the
// ready-made objects ("OBJ") that come with the program or from files, its
// parser into document records, and the thumbnails of the object templates
// for the clip list. It does not place anything on a page.
#pragma once
#include "document/doc_records.h"
#include "imaging/bitmap32.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Keyword ids of the template lines.
enum TTrwId : uint8_t {
  trwNone, trwComment, trwComma, trwBlank10, trwBlank20, trwSession, trwPage, trwObject, trwPiP,
  trwSeparator, trwTerminator, trwName, trwHint, trwUnit, trwDim, trwColor, trwPrice, trwAttr,
  trwSelected, trwLayer, trwLock, trwResize, trwPtsCnt, trwPts, trwAngle, trwOutLine, trwPiPInfo,
  trwTextInfo, trwDimWH, trwPrevScale, trwPtUnit, trwPtOfs, trwPtCtrl, trwZoomXY, trwBmp, trwGenPts
};

struct TTrwRow {
  TTrwId Id;
  const char* Keyword;
};
constexpr int TrwCount = 36;
extern const TTrwRow TrwInfo[TrwCount];

// The id of the longest keyword the trimmed line starts with (any case; 0
// for none) and its value: the rest with a "//" comment cut off, the first
// ":" and the first ";" removed, trimmed. A continuation line's value is
// the whole trimmed line.
void SplitTemplateLine(std::string_view line, TTrwId& id, std::string& value);
// The keyword of an id; empty when none.
std::string TrwKeyword(int id);

// Kind 2: the [Page] sections into doc.Pages (at most 100; a 101st stops
// with False), the buffer page is the parser's work page. Kind 3: the
// objects into page only (a 151st stops with False). A kind-2 text without
// a [Page] section stores nothing and gives False. Malformed values leave
// their line out; nothing throws.
bool ParseTemplateText(const std::vector<std::string>& lines, int kind, TPxDocRec& doc, TPxPageRec& page);

// The lines of a text in UTF-8: valid UTF-8 as it is, anything else read as
// code page 949. Lines end at CR LF or LF.
std::vector<std::string> TemplateTextLines(std::string_view bytes);
// The TEMPLATES resource name; False with an empty list when there is none.
bool LoadTemplateResource(const std::string& name, std::vector<std::string>& list);
// Source 0 the file name, 1 the resource name. Kind 2 parses into PxTplDoc
// with PxLayoutPage as work page, kind 3 into PxObjTplPage in ptUnit. An
// empty or missing text gives False and changes nothing.
bool LoadTemplateText(int source, int kind, TUnit ptUnit, const std::string& name);

void ClearObjTags(TPxPageRec& page);
// Each non-empty Tag of objects 0..ObjCount-1 that differs from the one
// before it.
void ListObjTags(const TPxPageRec& page, std::vector<std::string>& list);

// One template object on bmp (its size as given): the outline in lineColor,
// or the letter "a" for a text object; with showName the name up to "(" at
// the bottom left. PxFillRec keeps fillColor afterwards.
void DrawTemplateThumb(TBitmap32& bmp, const TPxObjRec& obj, TColor backColor, TColor textColor, bool showName,
                       TColor fillColor, TColor lineColor);

// Titles at the clip list's group starts.
constexpr int32_t ClipTitleText = 20000, ClipTitleShapes = 20001, ClipTitleIDPhotos = 20044;
// Index of the first ID-photo frame of the OBJ text; objects above 43 show their name.
constexpr int32_t ClipFirstIDPhoto = 44;

class TImgList;
// Adds the objects from..ObjCount-1 whose trimmed Tag equals group (any
// case) to list, as 40 x 40 thumbnails, or 42 x 53 under group titles
// ("1.Text  ", "2.Shapes  ", "3.ID Photos  ") with withTitles. Each item:
// name "Img_Obj_<n>" (n from 1), value "URL", id = the object's index.
void FillClipList(TImgList& list, const TPxPageRec& page, const std::string& group, int32_t from, bool withTitles,
                  TColor textColor, TColor fillColor, TColor lineColor, TColor backColor);
