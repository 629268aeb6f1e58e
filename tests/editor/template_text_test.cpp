/*
 * Tests the template text format from the bottom up: one line split into keyword and value, whole
 * texts parsed through TParse, raw bytes cut into lines, then texts loaded from resources and
 * files. A kind 3 text fills one page with objects, a kind 2 text stores its pages in a document.
 * The parser cases share one document record, while the TRecords cases work on the global
 * PxObjTplPage and PxTplDoc and also check the thumbnails and the clip list made from the loaded
 * objects.
 */
#include "editor/template_text.h"

#include "controls/img_list.h"

#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "foundation/text_routines.h"
#include "document/poly_fill.h"
#include "tests/support/golden_image.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct TDocDeleter {
  void operator()(TPxDocRec* d) const { delete d; }
};

// One document for all cases: the record is large.
TPxDocRec& SharedDoc() {
  // Made at the first call and kept until the program ends, so what one case stores is still there
  // for the next.
  static std::unique_ptr<TPxDocRec, TDocDeleter> doc{new TPxDocRec};
  return *doc;
}

// Parses in its constructor and keeps the outcome. The page is new for each TParse but the
// document is shared, so check one parse's Doc before constructing the next.
struct TParse {
  TPxDocRec* Doc = &SharedDoc();
  std::unique_ptr<TPxPageRec> Page{new TPxPageRec};
  bool Result = false;
  TParse(const Lines& lines, int kind) {
    // A known start value: a kind 3 parse has to leave the 1 alone, and a kind 2 parse has to
    // replace it, even by 0 when no page is found.
    Doc->PageCount = 1;
    Result = ParseTemplateText(lines, kind, *Doc, *Page);
  }
  const TPxObjRec& Obj(int i) const { return Page->Objs[i]; }
};

// Keywords match in either case and must match whole, so DimWH is not taken for Dim. A line
// without a keyword gives trwNone with its text unchanged, tail comment included, because it may
// continue a point list.
TEST(TemplateText, SplitTemplateLine) {
  struct Case {
    const char* line;
    TTrwId id;
    const char* value;
  } cases[] = {
      {"Unit : Inch", trwUnit, "Inch"},
      {"  UNIT : inch  ", trwUnit, "inch"},
      {"PtsCnt : 4", trwPtsCnt, "4"},
      {"pts", trwPts, ""},
      {"Name : Star; // five points", trwName, "Star"},
      {"Name : a:b;c;", trwName, "a:bc;"},  // only the first ":" and ";" go
      {"DimWH : 1,2", trwDimWH, "1,2"},
      {"Dim : 6,4;", trwDim, "6,4"},
      {"[Object]  # 12", trwObject, "# 12"},
      {"// comment", trwComment, "comment"},
      {"0.1,0.1 0.2,0.1 // tail", trwNone, "0.1,0.1 0.2,0.1 // tail"},
      {"GenPts : Star 0,0 2,2 5", trwGenPts, "Star 0,0 2,2 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TTrwId id;
    std::string value;
    SplitTemplateLine(c.line, id, value);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(TrwKeyword(trwPtsCnt), "PtsCnt");
  // A number outside the table must give an empty text and not read past the end.
  EXPECT_EQ(TrwKeyword(99), "");
  // Pins the position of the entry in the table: a keyword inserted before it shifts the index and
  // fails here.
  EXPECT_EQ(TrwInfo[35].Id, trwGenPts);
}

TEST(TemplateText, ObjectsOfAKind3Text) {
  // The lines ahead of [Session] belong to no section and must have no effect; the Layer check on
  // the second object would notice a 7 slipping through.
  const Lines text = {
      "// banner",
      "Name : ignored before any section;",
      "Layer : 7",
      "0,0 1,1",
      "[Session]",
      "  Name : Basic;",
      "[Page]",
      "  Unit : cm",
      "  Dim : 6,4",
      "  Color : 00FF00",
      "[Object] # 0",
      "  Name : Text; // the text tool",
      "  Attr : Text",
      "  TextInfo : Reserved",
      "  Unit : inch",
      "[Object] # 1",
      "  Name : Box",
      "  Attr : Poly",
      "  Layer : 2.5",
      "  Lock : LockRZ",
      "  Selected : TRUE",
      "  Angle : 30",
      "  Color : 0000FF",
      "  OutLine : True,00A5FF,1.20",
      "  TextInfo : Gulim,0.3,two words",
      "  Pts",
      "    0,0 2,0",
      "    2,1 0,1",
      "  PtsCnt : 4",
      "[Object] # 2",
      "  Attr : Poly",
      "  GenPts : Polygon 0,0 2,2 6",
      "  GenPts : Star 0,0 2,2 x",
  };
  TParse p(text, 3);
  ASSERT_TRUE(p.Result);
  EXPECT_EQ(p.Page->ObjCount, 3);
  EXPECT_EQ(p.Doc->PageCount, 1);  // kind 3 stores no page
  EXPECT_EQ(p.Page->Dim.Unit, unCm);
  EXPECT_FLOAT_EQ(p.Page->Dim.Width, 6);
  EXPECT_EQ(p.Page->Background.Color1, 0x0000FF00u);
  // The session's name becomes the tag of the page and of its objects, which is how objects are
  // grouped later.
  EXPECT_EQ(ShortStrText(p.Page->Tag), "Basic");

  const TPxObjRec& t = p.Obj(0);
  EXPECT_EQ(ShortStrText(t.Name), "Text");
  EXPECT_EQ(ShortStrText(t.Tag), "Basic");
  EXPECT_EQ(t.Attr, paPoly1);
  EXPECT_EQ(t.Visible, 1);
  EXPECT_EQ(t.PtUnit, unInch);
  // Without commas the value is all text: font name and height stay empty and zero. Compare
  // "Gulim,0.3,two words" below, which fills the three parts.
  EXPECT_EQ(ShortStrText(t.TextInfo.FontName), "");
  EXPECT_FLOAT_EQ(t.TextInfo.FontHeight, 0);
  // The parsed text ends in a blank, here and in "two words " below.
  EXPECT_EQ(PxWStrToStr(t.TextInfo.Text), "Reserved ");

  const TPxObjRec& b = p.Obj(1);
  // A newly initialised object supplies the default layer, so the check holds if that default
  // changes.
  TPxObjRec fresh;
  InitObjRec(fresh, true);
  EXPECT_EQ(b.Layer, fresh.Layer);  // "2.5" is no integer: the line is left out
  EXPECT_EQ(b.Lock, plLockRZ);
  EXPECT_EQ(b.Selected, 1);
  EXPECT_FLOAT_EQ(b.Angle, 30);
  // The text gives red, green, blue, while the record has red in the low byte: 0000FF becomes
  // 0x00FF0000. The page colour 00FF00 looks the same either way and would not show a mix-up.
  EXPECT_EQ(b.Color, 0x00FF0000u);
  EXPECT_EQ(b.Line.Show, 1);
  EXPECT_FLOAT_EQ(b.Line.Width, 1.2f);
  EXPECT_EQ(ShortStrText(b.TextInfo.FontName), "Gulim");
  EXPECT_FLOAT_EQ(b.TextInfo.FontHeight, 0.3f);
  EXPECT_EQ(PxWStrToStr(b.TextInfo.Text), "two words ");
  EXPECT_EQ(b.PtsCnt, 0);  // PtsCnt after the list empties it
  // Just the count was reset. The third point, 2,1, is still in the array.
  EXPECT_FLOAT_EQ(b.Pts[2].X, 2);

  const TPxObjRec& g = p.Obj(2);
  EXPECT_EQ(ObjPtsCount(g), 6);  // the star with a bad count leaves the hexagon
  EXPECT_EQ(ShortStrText(g.Name), "");
}

TEST(TemplateText, PointListsAcrossContinuationLines) {
  TParse p({"[Object]", "Pts", "0,0 1,0", "1,1", "", "0,1"}, 3);
  // The points add up over the lines, 2 + 1 + 1 = 4, and the empty line between them does not end
  // the list.
  ASSERT_TRUE(p.Result);
  EXPECT_EQ(ObjPtsCount(p.Obj(0)), 4);
  EXPECT_FLOAT_EQ(p.Obj(0).Pts[3].Y, 1);
  // A new Pts starts over.
  TParse again({"[Object]", "Pts", "0,0 1,0 1,1", "Pts", "5,5"}, 3);
  EXPECT_EQ(ObjPtsCount(again.Obj(0)), 1);
  EXPECT_FLOAT_EQ(again.Obj(0).Pts[0].X, 5);
  // The second point of the first list had X = 1. Zero means that a new Pts clears the old points
  // and does not merely restart the count.
  EXPECT_FLOAT_EQ(again.Obj(0).Pts[1].X, 0);
}

TEST(TemplateText, LayoutPagesOfAKind2Text) {
  const Lines text = {
      "[Session]", "Name : Layouts",
      "[Page]", "Name : First", "Unit : inch", "Dim : 6,4", "Color : FFFFFF",
      "[Object]", "Name : A", "Attr : Poly", "GenPts : Rect 0,0 1,1",
      "[Object]", "Name : B", "Attr : Poly",
      "[Page]", "Name : Second", "Dim : 12,4",
      "[Object]", "Attr : Poly",
      "[Page]", "Name : Third",
  };
  // The parser works through one page record, handed in as Page, and the finished pages are found
  // in Doc->Pages.
  TParse p(text, 2);
  ASSERT_TRUE(p.Result);
  ASSERT_EQ(p.Doc->PageCount, 3);
  const TPxPageRec* pages = p.Doc->Pages;
  EXPECT_EQ(ShortStrText(pages[0].Name), "First");
  EXPECT_EQ(ShortStrText(pages[1].Name), "Second");
  EXPECT_EQ(ShortStrText(pages[2].Name), "Third");
  EXPECT_EQ(pages[0].ObjCount, 2);
  EXPECT_EQ(pages[1].ObjCount, 1);
  // The object count starts again at zero for each page, although other fields carry over.
  EXPECT_EQ(pages[2].ObjCount, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ShortStrText(pages[i].Tag), "Layouts");
  EXPECT_EQ(ShortStrText(pages[0].Objs[1].Tag), "Layouts");
  EXPECT_EQ(ShortStrText(pages[1].Objs[0].Tag), "Layouts");
  // Fields a later page does not set carry over, its objects' too.
  EXPECT_EQ(pages[1].Dim.Unit, unInch);
  EXPECT_FLOAT_EQ(pages[1].Dim.Width, 12);
  EXPECT_FLOAT_EQ(pages[2].Dim.Width, 12);
  // This object states neither name nor points. It shows those left by the object at the same
  // index on the page before, A with its four corners, and not those of B, which was read last.
  EXPECT_EQ(ShortStrText(pages[1].Objs[0].Name), "A");
  EXPECT_EQ(ObjPtsCount(pages[1].Objs[0]), 4);
}

TEST(TemplateText, Limits) {
  Lines pages;
  // Two lines per page, 101 pages in all: one more than the document takes. The parse fails, but
  // the first hundred pages stay.
  for (int i = 0; i < 101; ++i) pages.insert(pages.end(), {"[Page]", "Name : P" + std::to_string(i)});
  TParse manyPages(pages, 2);
  EXPECT_FALSE(manyPages.Result);
  EXPECT_EQ(manyPages.Doc->PageCount, 100);
  EXPECT_EQ(ShortStrText(manyPages.Doc->Pages[99].Name), "P99");
  // 200 lines are exactly 100 pages, so the limit itself is still accepted.
  pages.resize(200);
  TParse hundred(pages, 2);
  EXPECT_TRUE(hundred.Result);
  EXPECT_EQ(hundred.Doc->PageCount, 100);

  Lines objs;
  for (int i = 0; i < 151; ++i) objs.insert(objs.end(), {"[Object]", "Name : O" + std::to_string(i)});
  TParse manyObjs(objs, 3);
  EXPECT_FALSE(manyObjs.Result);
  EXPECT_EQ(manyObjs.Page->ObjCount, 150);
  EXPECT_EQ(ShortStrText(manyObjs.Obj(149).Name), "O149");

  // In a kind 2 text an object needs a page before it. The count drops from the 1 set by TParse to
  // 0.
  TParse noPage({"[Session]", "Name : x", "[Object]"}, 2);
  EXPECT_FALSE(noPage.Result);
  EXPECT_EQ(noPage.Doc->PageCount, 0);
  // Shapes with no size or no corners give empty polygons, nothing divides by zero.
  TParse empty({"[Object]", "GenPts : Polygon 0,0 2,2 0", "[Object]", "GenPts : Star 0,0 -2,2 -5"}, 3);
  EXPECT_TRUE(empty.Result);
  EXPECT_EQ(ObjPtsCount(empty.Obj(0)), 0);
}

TEST(TemplateText, TextEncodingAndLines) {
  EXPECT_EQ(TemplateTextLines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
  // The byte order mark is removed, and a line break at the very end does not add an empty line.
  EXPECT_EQ(TemplateTextLines("\xEF\xBB\xBF" "x\r\n"), (Lines{"x"}));
  // "한" in code page 949 and in UTF-8.
  EXPECT_EQ(TemplateTextLines("Name : \xC7\xD1"), (Lines{"Name : \xED\x95\x9C"}));
  // Valid UTF-8 stays as it is. The bytes C7 D1 above are not valid: C7 opens a two-byte sequence
  // and D1 cannot continue it, so that line is read as code page 949.
  EXPECT_EQ(TemplateTextLines("Name : \xED\x95\x9C"), (Lines{"Name : \xED\x95\x9C"}));
}

// Prepares the global records before each test. The tests then load the text they need themselves
// and do not count on what another one loaded.
struct TRecords : ::testing::Test {
  void SetUp() override { InitializeDocRecords(); }
};

TEST_F(TRecords, LoadTemplateTextFromResourcesAndFiles) {
  // The first argument picks the source: 1 takes the name as a resource, 0 takes it as a file
  // path.
  ASSERT_TRUE(LoadTemplateText(1, 3, unPix, "OBJ"));
  const TPxPageRec& page = *PxObjTplPage;
  ASSERT_GE(page.ObjCount, 50);
  EXPECT_EQ(page.Dim.Unit, unPix);
  std::vector<std::string> tags;
  ListObjTags(page, tags);
  EXPECT_EQ(tags, std::vector<std::string>{"Basic"});
  EXPECT_EQ(UpperCase(ShortStrText(page.Objs[0].Name)).find("TEXT"), 0u);
  for (int i = 1; i < page.ObjCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ShortStrText(page.Objs[i].Tag), "Basic");
    EXPECT_GE(ObjPtsCount(page.Objs[i]), 3);
    EXPECT_EQ(page.Objs[i].PtUnit, unPix);
    EXPECT_EQ(UpperCase(ShortStrText(page.Objs[i].Name)).find("TEXT"), std::string::npos);
    // A bracket in the name marks an ID photo, as in "ID photo (3x4cm)". They must start exactly
    // at ClipFirstIDPhoto and run to the end, so adding a shape before them means moving that
    // constant too.
    const bool idPhoto = ShortStrText(page.Objs[i].Name).find('(') != std::string::npos;
    EXPECT_EQ(idPhoto, i >= ClipFirstIDPhoto);
  }
  ClearObjTags(*PxObjTplPage);
  ListObjTags(page, tags);
  EXPECT_TRUE(tags.empty());

  ASSERT_TRUE(LoadTemplateText(1, 2, unInch, "doc"));
  EXPECT_GE(PxTplDoc->PageCount, 3);
  for (int i = 0; i < PxTplDoc->PageCount; ++i) EXPECT_GT(PxTplDoc->Pages[i].ObjCount, 0);

  // Missing texts change nothing.
  PxObjTplPage->ObjCount = 3;
  EXPECT_FALSE(LoadTemplateText(1, 3, unPix, "NO_SUCH_TEXT"));
  EXPECT_FALSE(LoadTemplateText(0, 3, unPix, "/nonexistent/obj.txt"));
  EXPECT_EQ(PxObjTplPage->ObjCount, 3);
  // The list goes in with one entry to show the difference from the records: a failed resource
  // load empties it.
  std::vector<std::string> list{"x"};
  EXPECT_FALSE(LoadTemplateResource("NO_SUCH_TEXT", list));
  EXPECT_TRUE(list.empty());

  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "t.txt", "[Object]\r\nName : From file\r\nGenPts : Rect 0,0 1,1\r\n");
  ASSERT_TRUE(LoadTemplateText(0, 3, unInch, (dir / "t.txt").string()));
  EXPECT_EQ(PxObjTplPage->ObjCount, 1);
  EXPECT_EQ(ShortStrText(PxObjTplPage->Objs[0].Name), "From file");
}

TEST_F(TRecords, TemplateThumbnails) {
  ASSERT_TRUE(LoadTemplateText(1, 3, unPix, "OBJ"));
  // Gives the index of the first object with exactly this name, or -1, which the ASSERT_GE below
  // catches before it is used as an index.
  auto find = [](const std::string& name) {
    for (int i = 0; i < PxObjTplPage->ObjCount; ++i)
      if (ShortStrText(PxObjTplPage->Objs[i].Name) == name) return i;
    return -1;
  };
  struct Case {
    const char* name;
    bool showName;
    const char* golden;
  } cases[] = {
      {"Star 5", false, "editor/template_thumb_star.png"},
      {"Text", false, "editor/template_thumb_text.png"},
      {"ID photo (3x4cm)", true, "editor/template_thumb_id_photo.png"},
  };
  // PxFillRec is shared by the program's drawing code, so a mode set here must still be there
  // after each thumbnail.
  PxFillRec.Mode = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int i = find(c.name);
    ASSERT_GE(i, 0);
    TBitmap32 bmp(42, 53, pf32bit);
    DrawTemplateThumb(bmp, PxObjTplPage->Objs[i], 0xFFFFFF, 0x000000, c.showName, 0x00C0C0, 0x404040);
    // An empty text means that the picture matches; otherwise the text ends up in the failure
    // message.
    EXPECT_EQ(testsupport::CompareWithGolden(bmp, c.golden), "");
    // The shared fill keeps the fill colour and its mode.
    EXPECT_EQ(PxFillRec.Color, 0x00C0C0u);
    EXPECT_EQ(PxFillRec.Mode, 1);
  }
}

}  // namespace

TEST_F(TRecords, FillClipListListsOneGroup) {
  ASSERT_TRUE(LoadTemplateText(1, 3, unPix, "OBJ"));
  const int objs = PxObjTplPage->ObjCount;
  // One object moves to another group, so the list has to leave it out while keeping the ids of
  // those after it.
  SetShortStrText(PxObjTplPage->Objs[5].Tag, "Other");
  struct Item {
    int kind, id;
    std::string name, title, hint;
    int w, h;
  };
  // The list is local to the lambda and its entries go with it, so the fields are copied into
  // Items before returning.
  auto fill = [](const std::string& group, int from, bool titles) {
    TImgList list(nullptr);
    FillClipList(list, *PxObjTplPage, group, from, titles, 0x000000, 0x808080, 0x808080, 0xFFFFFF);
    std::vector<Item> items;
    for (TImg_Data* d = list.FirstItem(); d; d = d->Next)
      items.push_back({d->Kind, d->Id, d->Name, d->Title, d->Hint, d->Bitmap.Width(), d->Bitmap.Height()});
    return items;
  };

  // With titles from the text tool on: the three group titles before objects 0, 1 and 44.
  std::vector<Item> all = fill("  basic ", 0, true);
  // Blanks around the group name and its case do not matter. Objects less the one moved away, plus
  // three titles: 50 objects would give 52 entries.
  ASSERT_EQ(all.size(), size_t(objs - 1 + 3));
  EXPECT_EQ(all[0].kind, 2);
  EXPECT_EQ(all[0].title, "1.Text");
  EXPECT_EQ(all[0].id, ClipTitleText);
  EXPECT_EQ(all[1].id, 0);  // the text tool, shown by its own icon
  EXPECT_EQ(all[1].name, "Img_Obj_1");
  EXPECT_EQ(all[1].hint, "URL");
  EXPECT_EQ(all[2].id, ClipTitleShapes);
  int titles = 0, n = 0;
  for (const Item& it : all) {
    if (it.kind == 2) {
      ++titles;
      continue;
    }
    EXPECT_NE(it.id, 5);  // another group
    // The name counts the listed objects from 1 and is not made from the id: objects 0 to 4 are 1
    // to 5, and object 6 is Img_Obj_6 because 5 was left out.
    EXPECT_EQ(it.name, "Img_Obj_" + std::to_string(++n));
    EXPECT_EQ(it.w, 42);
    EXPECT_EQ(it.h, 53);
  }
  EXPECT_EQ(titles, 3);
  auto idTitle = std::find_if(all.begin(), all.end(), [](const Item& it) { return it.id == ClipTitleIDPhotos; });
  ASSERT_NE(idTitle, all.end());
  EXPECT_EQ((idTitle + 1)->id, ClipFirstIDPhoto);

  // From index 1 without titles: 40 x 40 shapes only; an unknown group adds nothing.
  std::vector<Item> shapes = fill("Basic", 1, false);
  // Object 0 falls to the start index and object 5 to its other tag, hence two fewer.
  ASSERT_EQ(shapes.size(), size_t(objs - 2));
  EXPECT_EQ(shapes[0].id, 1);
  EXPECT_EQ(shapes[0].w, 40);
  EXPECT_EQ(shapes[0].h, 40);
  EXPECT_TRUE(fill("Nothing", 0, true).empty());
}
