// Gallery pictures of the editor window: the whole window with its palettes
// filled from the object templates and a few swatches, the left menu, a
// palette page with its theme picker and the page bar.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "app/editor/window.h"
#include "controls/btn.h"
#include "controls/color_rect_picker.h"
#include "controls/img_list.h"
#include "controls/obj_panel.h"
#include "controls/picker_list.h"
#include "document/doc_records.h"
#include "editor/obj_viewer.h"
#include "editor/template_text.h"
#include "foundation/language_texts.h"
#include "controls/scroll_bar_skin.h"
#include "photos/shell_tree.h"
#include "platform/application.h"
#include "platform/std_controls.h"
#include "platform/notebook.h"

namespace {

// Sets up one editor window with sample data and takes pictures of it, or of parts of it, in a
// series of states. The global records and language texts are initialised before the window exists
// and finalised, in reverse order, after its block has destroyed it. The steps share that one
// window, so their order matters: palettes filled at the start are still there when their notebook
// pages are grabbed later, and a setting made for one picture stays for the next. Controls are
// grabbed directly, while the open picker list is rendered to a bitmap first.
bool SaveEditorGrab(TControl& c, const QString& dir, const char* name) {
  TControl::TGrabbedPicture g = c.GrabPicture();
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (g.Width <= 0 || !img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// Copies pixel by pixel with alpha forced to 0xFF, so pixels drawn with alpha 0 still come out
// opaque. An empty bitmap is refused before a file is written.
bool SaveEditorPicture(const TBitmap32& b, const QString& dir, const char* name) {
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) img.setPixel(x, y, b.Pixel(x, y) | 0xFF000000u);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (b.Empty() || !img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// A white 80 x 80 tile with a grey one-pixel edge and a disc of radius 28 in the middle. The hue
// is picked by i % 5, so tiles 0 and 5 share a colour.
TBitmap32 Disc(int i) {
  TBitmap32 b(80, 80, pf32bit);
  const uint32_t hues[] = {0xFFE05050u, 0xFF50A0E0u, 0xFF60C070u, 0xFFE0B040u, 0xFF9070D0u};
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool edge = x == 0 || y == 0 || x == 79 || y == 79;
      const bool disc = (x - 40) * (x - 40) + (y - 40) * (y - 40) < 28 * 28;
      b.Pixel(x, y) = edge ? 0xFFD9D9D9u : (disc ? hues[i % 5] : 0xFFFFFFFFu);
    }
  return b;
}

}  // namespace

bool SaveEditorGallery(const QString& dir) {
  InitializeDocRecords();
  InitializeLanguageTexts();  // the folder tree's desktop and computer names
  bool ok = true;
  {
    TForm_Editor e(nullptr);
    e.SetBounds(0, 0, 1097, 963);
    e.Op_Top_Header->Hide();
    e.Btn_Menu_07_Layout->Show();
    e.Btn_Menu_12_BackGround->Show();
    e.SetLayerPanel(0);
    InitDocRec(*PxDoc);
    e.OV->Redraw(1);
    LoadTemplateText(1, 3, unPix, "OBJ");
    // Caps the page at 44 objects before its tags are listed and the frame list is filled, so both
    // work on the same set.
    if (PxObjTplPage->ObjCount > 44) PxObjTplPage->ObjCount = 44;
    std::vector<std::string> tags;
    ListObjTags(*PxObjTplPage, tags);
    // The test for no tags is needed because front() on an empty vector is undefined.
    FillClipList(*e.IL_02_Frame, *PxObjTplPage, tags.empty() ? "" : tags.front(), 1, true, 0x808080, 0x808080,
                 0x808080, 0xFFFFFF);
    for (int i = 0; i < 9; ++i) {
      const TBitmap32 pic = Disc(i);
      e.IL_04_Line->AddItem(1, i < 5 ? "기본" : "여행", 1, &pic, "line" + std::to_string(i), "", i + 1);
    }
    e.FillThemePicker({"l :: c :: 1 :: 기본 :: a :: b", "l :: c :: 2 :: 여행 :: a :: b"}, 6, e.PL_Line_Thema, 3);
    e.SelectMenuButton(1);
    e.Btn_Page_Add->Show();
    e.Btn_Page_Del->Show();
    e.Btn_Page_Copy->Show();
    e.OP_Body_Menu_TopResize();
    e.OP_Bottom_MenuResize();
    e.Lbl_AlbumTitle->SetCaption("포토북/여름 여행");
    e.Lbl_Page_Info->SetCaption("1 / 12");
    ok &= SaveEditorGrab(e, dir, "editor_window");
    ok &= SaveEditorGrab(*e.Op_Menu_00_Base, dir, "editor_left_menu");
    ok &= SaveEditorGrab(*e.OP_Bottom_Menu, dir, "editor_page_bar");
    {
      // The photo page with a long folder list: the tree's flat scroll bar
      // (shown without the first activation).
      e.FirstActivate = false;
      e.Show();
      Application.ProcessMessages();
      for (int i = 0; i < 40; ++i) e.ShellTree->AddChild(nullptr, "폴더 " + std::to_string(i + 1));
      e.Skin_ShellTree->SetUIStyle(sbuRect);
      // Lets pending events run so that the grab sees the added folders and the new scroll bar
      // style.
      Application.ProcessMessages();
      ok &= SaveEditorGrab(*e.OP_User_Photo, dir, "editor_folder_tree");
    }
    e.SelectMenuButton(2);
    // The page is set after the menu button, so the picture shows page 1 whatever page the button
    // chose.
    e.NB_Property->SetPageIndex(1);
    ok &= SaveEditorGrab(*e.NB_Property, dir, "editor_frame_palette");
    e.SelectMenuButton(4);
    e.NB_Property->SetPageIndex(3);
    ok &= SaveEditorGrab(*e.NB_Property, dir, "editor_line_palette");
    {
      // The line picker's list as it opens under the picker.
      e.PL_Line_Thema->MouseDown(mbLeft, ssLeft, 5, 5);
      e.PL_Line_Thema->MouseUp(mbLeft, 0, 5, 5);
      // A y of one item height plus 3 falls three pixels into the second row, so that row is the
      // hovered one.
      e.PL_Line_Thema->List()->MouseMove(0, 5, e.PL_Line_Thema->ItemHeight() + 3);
      TBitmap32 list;
      // The list is rendered while it is still open; the bitmap can then be saved after the popup
      // has closed.
      e.PL_Line_Thema->List()->RenderTo(list);
      e.PL_Line_Thema->List()->ClosePopup();
      ok &= SaveEditorPicture(list, dir, "editor_line_picker_list");
    }
    // The property panels: object (above the frames), text and picture.
    e.NB_Property->SetPageIndex(1);
    e.CP_Prop_Obj_OutLine_Color->SetColorSelected(0x00C04000);
    e.CP_Prop_Obj_Color->SetColorSelected(0x336699);
    e.Btn_Prop_Obj_OutLine->SetAB_BtnInx(3);
    ok &= SaveEditorGrab(*e.NB_Property, dir, "editor_object_panel");
    e.NB_Property->SetPageIndex(2);
    e.Btn_Font_Bold->SetAB_BtnInx(3);
    ok &= SaveEditorGrab(*e.NB_Property, dir, "editor_text_panel");
    e.NB_Property->SetPageIndex(12);
    e.Btn_Prop_Img_ftr_NoEffect->SetAB_BtnInx(3);
    ok &= SaveEditorGrab(*e.NB_Property, dir, "editor_picture_panel");
  }
  FinalizeLanguageTexts();
  FinalizeDocRecords();
  return ok;
}
