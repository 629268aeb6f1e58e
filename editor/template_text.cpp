/*
 * Turns template text, from a file or a resource, into page and object records and draws those
 * objects as thumbnails for the clip list. LoadTemplateText reads the bytes, TemplateTextLines
 * decodes and splits them, and ParseTemplateText feeds the lines one by one through
 * SplitTemplateLine into the records; units are normalized last. The results stay in the shared
 * PxTplDoc, PxLayoutPage and PxObjTplPage, so a new load writes over the previous one. The tag and
 * clip list functions work on a page that has already been filled. Drawing a thumbnail also goes
 * through the shared PxFillRec.
 */
#include "editor/template_text.h"

#include "document/doc_units.h"
#include "document/poly_fill.h"
#include "document/raster_marks.h"
#include "document/template_values.h"
#include "controls/img_list.h"
#include "controls/skin_pictures.h"
#include "foundation/charset.h"
#include "foundation/text_routines.h"
#include "imaging/bitmap32_ops.h"
#include "platform/canvas.h"
#include "platform/resources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

// Row order does not matter, because the longest match wins. The empty keyword of trwNone has
// length 0 and so can never win.
const TTrwRow TrwInfo[TrwCount] = {
    {trwNone, ""},          {trwComment, "//"},       {trwComma, ","},
    {trwBlank10, "          "}, {trwBlank20, "                    "},
    {trwSession, "[Session]"}, {trwPage, "[Page]"},   {trwObject, "[Object]"},
    {trwPiP, "[PiP]"},      {trwSeparator, ": "},     {trwTerminator, ";"},
    {trwName, "Name"},      {trwHint, "Hint"},        {trwUnit, "Unit"},
    {trwDim, "Dim"},        {trwColor, "Color"},      {trwPrice, "Price"},
    {trwAttr, "Attr"},      {trwSelected, "Selected"}, {trwLayer, "Layer"},
    {trwLock, "Lock"},      {trwResize, "Resize"},    {trwPtsCnt, "PtsCnt"},
    {trwPts, "Pts"},        {trwAngle, "Angle"},      {trwOutLine, "OutLine"},
    {trwPiPInfo, "PiPInfo"}, {trwTextInfo, "TextInfo"}, {trwDimWH, "DimWH"},
    {trwPrevScale, "PrevScale"}, {trwPtUnit, "PtUnit"}, {trwPtOfs, "PtOfs"},
    {trwPtCtrl, "PtCtrl"},  {trwZoomXY, "ZoomXY"},    {trwBmp, "Bmp"},
    {trwGenPts, "GenPts"},
};

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (prefix.size() > s.size()) return false;
  // The casts matter: toupper is undefined for negative char values, which UTF-8 bytes can be.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

void EraseFirst(std::string& s, char c) {
  const size_t at = s.find(c);
  if (at != std::string::npos) s.erase(at, 1);
}

// StrToInt of a trimmed value: an optional sign and decimal digits only.
bool StrictInt(std::string_view text, int32_t& v) {
  // from_chars does not accept a leading plus sign, so it is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed: "12a" converts without an error but stops at the "a", and a number too
  // big for 32 bits sets ec. On such an error v is not written.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The section of the current line decides whether a key such as Name, Unit or Color goes to the
// session, the page or the object.
enum TSection { secNone, secSession, secPage, secObject, secPiP };

}  // namespace

void SplitTemplateLine(std::string_view line, TTrwId& id, std::string& value) {
  const std::string t = Trim(line);
  id = trwNone;
  size_t best = 0;
  for (const TTrwRow& row : TrwInfo) {
    const size_t n = std::strlen(row.Keyword);
    // Keywords overlap, so a longer match replaces a shorter one: "PtsCnt: 4" matches Pts with 3
    // characters, then PtsCnt with 6.
    if (n > best && StartsWithNoCase(t, row.Keyword)) {
      best = n;
      id = row.Id;
    }
  }
  if (id == trwNone) {
    value = t;
    return;
  }
  std::string rest = t.substr(best);
  const size_t comment = rest.find("//");
  // The comment goes first, so that a colon or semicolon inside it is not taken for the line's
  // own. " : A:B; // x" becomes "A:B", since only the first colon is removed.
  if (comment != std::string::npos) rest.erase(comment);
  EraseFirst(rest, ':');
  EraseFirst(rest, ';');
  value = Trim(rest);
}

std::string TrwKeyword(int id) {
  for (const TTrwRow& row : TrwInfo)
    if (row.Id == id) return row.Keyword;
  return std::string();
}

bool ParseTemplateText(const std::vector<std::string>& lines, int kind, TPxDocRec& doc, TPxPageRec& page) {
  InitPageRec(page, true);
  TSection section = secNone;
  int32_t iObj = -1;
  std::string session;
  int32_t counter = 0;
  bool pageSeen = false;
  // Copies the work page into the next document slot. PageCount follows at once, so a parse that
  // stops later still leaves a count that covers the pages stored so far.
  auto storePage = [&] {
    doc.Pages[counter] = page;
    ++counter;
    doc.PageCount = counter;
  };
  for (const std::string& line : lines) {
    TTrwId id;
    std::string value;
    SplitTemplateLine(line, id, value);
    if (id == trwNone && value.empty()) continue;
    // Taken before the line is handled, so on an [Object] line this is still the previous object
    // or null. That does no harm, as the second switch has no case for section lines.
    TPxObjRec* obj = iObj >= 0 ? &page.Objs[iObj] : nullptr;
    switch (id) {
      case trwSession: section = secSession; break;
      case trwPage:
        // A page is stored when the next [Page] arrives, so the first one stores nothing. The
        // 101st stores page 100 and then stops the parse.
        if (kind == 2 && pageSeen) {
          storePage();
          // The document record holds 100 pages.
          if (counter >= PxMaxPages) return false;
          // A later page therefore inherits what it does not set itself, such as its size or
          // background color.
          page.ObjCount = 0;  // the buffer keeps the other fields
          iObj = -1;
        }
        pageSeen = true;
        section = secPage;
        // The session name has to come before [Page] in the text to reach the page's tag.
        SetShortStrText(page.Tag, session);
        break;
      case trwObject:
        // Tested before the count grows, so the index used below stays inside Objs.
        if (page.ObjCount >= PxMaxObjs) return false;
        section = secObject;
        ++page.ObjCount;
        ++iObj;
        page.Objs[iObj].Visible = 1;
        break;
      // Name, Unit, Color, Selected and GenPts are ignored from here to the next section line, but
      // keys of the second switch still reach the current object.
      case trwPiP: section = secPiP; break;
      case trwName:
        if (section == secPage) {
          SetShortStrText(page.Name, value);
        } else if (section == secObject && obj) {
          SetShortStrText(obj->Name, value);
        } else if (section == secSession) {
          // Goes through the same string type as an object's Tag, so session holds just what such
          // a tag can hold.
          TShortStr<32> cut{};
          SetShortStrText(cut, value);
          session = ShortStrText(cut);
        }
        break;
      case trwUnit:
        if (section == secPage) page.Dim.Unit = ParseUnitName(value);
        else if (section == secObject && obj) obj->PtUnit = ParseUnitName(value);
        break;
      case trwColor:
        if (section == secPage) page.Background.Color1 = ParseHexColor(value);
        else if (section == secObject && obj) obj->Color = ParseHexColor(value);
        break;
      case trwDim: {
        TFPoint wh;
        ParseFPoint(value, wh);
        page.Dim.Width = wh.X;
        page.Dim.Height = wh.Y;
        break;
      }
      case trwSelected:
        if (section == secObject && obj) obj->Selected = ParseTrue(value) ? 1 : 0;
        break;
      case trwGenPts:
        // A count that is not an integer leaves the polygon as it was.
        if (section == secObject && obj) ParseGenPts(value, obj->Poly);
        break;
      default:
        break;
    }
    // The keys below need only a current object and do not look at the section.
    if (!obj) continue;  // object keys before the first [Object]
    switch (id) {
      // A line without a keyword continues the point list of the object's polygon.
      case trwNone: ParsePointList(value, obj->Poly); break;
      case trwHint: SetShortStrText(obj->Hint, value); break;
      case trwLayer: {
        int32_t layer;
        if (StrictInt(value, layer)) obj->Layer = layer;
        break;
      }
      case trwLock: obj->Lock = ParseLockName(value); break;
      // The number in the text is not used. PtsCnt and Pts only reset the stored points; the
      // outline from the text is gathered in Poly.
      case trwPtsCnt: obj->PtsCnt = 0; break;
      case trwPts:
        obj->PtsCnt = 0;
        std::fill(std::begin(obj->Pts), std::end(obj->Pts), TFPoint{0, 0});
        break;
      case trwAngle: obj->Angle = ParseNumber(value); break;
      case trwOutLine: ParseOutLine(value, obj->Line); break;
      case trwTextInfo: ParseTextInfo(value, obj->TextInfo); break;
      case trwAttr:
        // The session name takes precedence over the Attr value, and a tag that is already set
        // stays. Without a session, "Attr: Clip" gives the tag "Clip".
        if (obj->Tag.Len == 0) SetShortStrText(obj->Tag, session.empty() ? value : session);
        obj->Attr = paPoly1;
        obj->PiPMax = 0;
        break;
      default: break;
    }
  }
  // The last page has no [Page] after it, so it is stored here. The limit check above guarantees
  // that a slot is left.
  if (kind == 2) {
    if (!pageSeen) {
      doc.PageCount = 0;
      return false;
    }
    storePage();
  }
  return true;
}

std::vector<std::string> TemplateTextLines(std::string_view bytes) {
  // A byte order mark left in place would keep the first line from matching its keyword.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The choice is made for the whole text: one invalid sequence sends all of it through code page
  // 949.
  const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Cp949ToUtf8(bytes);
  std::vector<std::string> lines;
  size_t from = 0;
  // Empty lines inside the text are kept, but a final line break adds none: "a\n\nb\n" gives "a",
  // "" and "b".
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

bool LoadTemplateResource(const std::string& name, std::vector<std::string>& list) {
  list.clear();
  std::string bytes;
  if (!LoadResourceData("TEMPLATES", name, bytes)) return false;
  list = TemplateTextLines(bytes);
  return true;
}

bool LoadTemplateText(int source, int kind, TUnit ptUnit, const std::string& name) {
  if (!PxTplDoc || !PxObjTplPage || !PxLayoutPage || (kind != 2 && kind != 3)) return false;
  std::vector<std::string> list;
  if (source == 1) {
    if (!LoadTemplateResource(name, list)) return false;
  } else {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    list = TemplateTextLines(bytes);
  }
  // Leaves before a record is touched, so the templates loaded earlier survive.
  if (list.empty()) return false;
  // Objects of the template document never written hold -1 already; the
  // others are written only where they differ, so that they stay shared.
  const TRecordChanges changes(PxTplDoc.Get(), sizeof(TPxDocRec));
  for (TPxPageRec& p : PxTplDoc->Pages)
    for (TPxObjRec& o : p.Objs)
      if (changes.Any(&o, sizeof(TPxObjRec)))
        for (TPxPiPRec& pip : o.PiPs)
          if (pip.ImgID != -1) pip.ImgID = -1;
  if (kind == 2) {
    const bool ok = ParseTemplateText(list, 2, *PxTplDoc, *PxLayoutPage);
    // Runs after a failed parse too, because pages stored before the stop remain in the document.
    NormalizeDocUnits(*PxTplDoc);
    return ok;
  }
  const bool ok = ParseTemplateText(list, 3, *PxTplDoc, *PxObjTplPage);
  // Replaces a Unit given in the text, and is set first so that the normalizing call sees it.
  PxObjTplPage->Dim.Unit = ptUnit;
  NormalizePageUnits(*PxObjTplPage);
  return ok;
}

void ClearObjTags(TPxPageRec& page) {
  for (int32_t i = 0; i < PageObjCount(page); ++i) page.Objs[i].Tag = TShortStr<32>{};
}

void ListObjTags(const TPxPageRec& page, std::vector<std::string>& list) {
  list.clear();
  std::string previous;
  for (int32_t i = 0; i < PageObjCount(page); ++i) {
    const std::string tag = ShortStrText(page.Objs[i].Tag);
    if (!tag.empty() && tag != previous) list.push_back(tag);
    // Empty tags are remembered too, so "A", "", "A" lists A twice. Only neighbors are compared,
    // not the whole list.
    previous = tag;
  }
}

void DrawTemplateThumb(TBitmap32& bmp, const TPxObjRec& obj, TColor backColor, TColor textColor, bool showName,
                       TColor fillColor, TColor lineColor) {
  const int32_t w = bmp.Width(), h = bmp.Height();
  ResetBitmap32(&bmp, w, h, SwapColorRB(backColor) | 0xFF000000u);
  if (w <= 0 || h <= 0) return;
  const std::string name = ShortStrText(obj.Name);
  const int32_t n = ObjPtsCount(obj);
  // The object's kind is judged by its name alone: "text" anywhere in it, in any case, selects the
  // letter.
  if (UpperCase(name).find("TEXT") == std::string::npos) {
    if (n > 0) {
      TFPoly poly{};
      float l = obj.Pts[0].X, t = obj.Pts[0].Y, r = l, b = t;
      for (int32_t i = 1; i < n; ++i) {
        l = std::min(l, obj.Pts[i].X), r = std::max(r, obj.Pts[i].X);
        t = std::min(t, obj.Pts[i].Y), b = std::max(b, obj.Pts[i].Y);
      }
      const float bw = r - l, bh = b - t;
      // Both sides are measured against the width, so the shape is centered in a square at the top
      // and a taller bitmap keeps room below for the name. At width 40 a 2 x 1 box gets 0.8 *
      // min(20, 40) = 16, so it is drawn 32 x 16 at offset 4, 12. A side of zero length leaves the
      // scale to the other; if both are zero, the result is 8e29 and the test below skips the
      // drawing.
      const float scale = 0.8f * std::min(bw > 0 ? w / bw : 1e30f, bh > 0 ? w / bh : 1e30f);
      if (std::isfinite(scale) && scale < 1e29f) {
        const float dx = (w - bw * scale) / 2, dy = (w - bh * scale) / 2;
        for (int32_t i = 0; i < n; ++i)
          poly.Points[i] = {(obj.Pts[i].X - l) * scale + dx, (obj.Pts[i].Y - t) * scale + dy};
        // Repeats the first point to close the outline. When the array is full, it replaces the
        // last point instead, keeping Count within MaxFPolyPoints.
        poly.Points[n < MaxFPolyPoints ? n : n - 1] = poly.Points[0];
        poly.Count = std::min<int32_t>(n + 1, MaxFPolyPoints);
        PxFillRec.Color = fillColor;
        // The fill record is shared, so its mode is put back after the drawing.
        const uint8_t mode = PxFillRec.Mode;
        PxFillRec.Mode = 0;
        // Half the line as the page view shows it (75 pixels per inch), in
        // whatever unit the templates were loaded: 0.01 inch would vanish.
        const float half = ConvertUnit(obj.PtUnit, unPix, obj.Line.Width, 75.0f) / 2;
        DrawPolygonAA(bmp, poly, lineColor, half, true, PxFillRec);
        PxFillRec.Mode = mode;
      }
    }
  } else {
    DrawSmoothBoldText(bmp, u"a");
  }
  if (!showName) return;
  std::string label = name;
  // "Frame (3x4)" is shown as "Frame"; a name that starts with the bracket shows nothing.
  const size_t cut = label.find('(');
  if (cut != std::string::npos) label.erase(cut);
  label = Trim(label);
  if (label.empty()) return;
  TCanvas canvas(bmp.View());
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -9;
  canvas.Font.Color = textColor;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(2, h - 1 - canvas.TextHeight(label), label);
  canvas.Unbind();
}

void FillClipList(TImgList& list, const TPxPageRec& page, const std::string& group, int32_t from, bool withTitles,
                  TColor textColor, TColor fillColor, TColor lineColor, TColor backColor) {
  const std::string want = UpperCase(Trim(group));
  const int32_t w = withTitles ? 42 : 40, h = withTitles ? 53 : 40;
  TBitmap32 textIcon;
  LoadSkinBitmap("CLIP_ICON_Text", textIcon);
  // Guards the loop against a count larger than the object array.
  const int32_t count = std::min<int32_t>(page.ObjCount, PxMaxObjs);
  int32_t added = 0;
  for (int32_t i = std::max(0, from); i < count; ++i) {
    const TPxObjRec& obj = page.Objs[i];
    if (UpperCase(Trim(ShortStrText(obj.Tag))) != want) continue;
    if (withTitles) {
      // Titles hang on fixed object indexes and come after the tag filter, so one appears only if
      // that very object is in the group and not before from. Index 44 gives id 20044, which is
      // ClipTitleIDPhotos.
      const char* title = i == 0 ? "1.Text  " : i == 1 ? "2.Shapes  " : i == ClipFirstIDPhoto ? "3.ID Photos  " : nullptr;
      if (title) list.AddItem(2, "", -1, nullptr, "", title, ClipTitleText + i);
    }
    TBitmap32 thumb;
    // Object 0 uses the skin's icon as it is; if that did not load, it is drawn like the others.
    if (i == 0 && !textIcon.Empty()) {
      thumb = textIcon;
    } else {
      // DrawTemplateThumb takes its size from the bitmap, so the size must be set first.
      ResetBitmap32(&thumb, w, h, 0xFF000000u);
      DrawTemplateThumb(thumb, obj, backColor, textColor, i >= ClipFirstIDPhoto, fillColor, lineColor);
    }
    // The name counts the items added while the id keeps the object's index: if objects 3 and 7
    // match, they become Img_Obj_1 with id 3 and Img_Obj_2 with id 7.
    list.AddItem(1, "Img_Obj_" + std::to_string(++added), 0, &thumb, "URL", "", i);
  }
}
