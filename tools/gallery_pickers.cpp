// Gallery pictures of the drop-down pickers: the list button in its three
// looks and with its list open, the six colour-button styles and the grid.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "controls/color_picker.h"
#include "controls/color_rect_picker.h"
#include "controls/od_panel.h"
#include "controls/flat_combo_box.h"
#include "controls/spin_num.h"
#include "platform/timer.h"
#include "controls/picker_color.h"
#include "controls/picker_list.h"

namespace {

// Copies the bitmap pixel by pixel into a QImage and saves it as dir/name.png. The path goes to
// stdout on success and to stderr on failure, and the false result lets a caller combine many
// pictures into one flag.
bool SaveBitmap(const TBitmap32& b, const QString& dir, const std::string& name) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  // Format_RGB32 expects FF in the top byte, so it is forced here whatever alpha the control left
  // in the pixel.
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) img.setPixel(x, y, b.Pixel(x, y) | 0xFF000000u);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

// Each block builds its own control without a parent and lets it go at the end of the scope, so no
// state carries over from one picture to the next. Results are joined with &=, which still
// evaluates the right side: a picture that cannot be written turns the result false but the later
// ones are still made.
bool SavePickerGallery(const QString& dir) {
  bool ok = true;
  const char* states[] = {"normal", "over", "pressed"};
  for (uint8_t s = 0; s < 3; ++s) {
    TPickerList p(nullptr);
    p.SetItems({"\xec\xa0\x84\xec\xb2\xb4", "\xea\xb8\xb0\xed\x98\xb8"});  // 전체, 기호
    // The loop index serves both as the state value and as the index into the file names, so the
    // order of states[] has to follow the values SetStateValue takes.
    p.SetStateValue(s);
    p.PaintToSurface();
    ok &= SaveBitmap(p.Face(), dir, std::string("pickerlist_") + states[s]);
  }
  {
    TPickerList p(nullptr);
    p.SetItems({"\xea\xb5\xb4\xeb\xa6\xbc::\xea\xb5\xb4\xeb\xa6\xbc", "Arial::Arial", "Times New Roman::Times New Roman",
                "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95::\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95"});
    p.SetItemHeight(20);
    p.SetBounds(0, 0, 206, 28);
    // Four items of height 20 need 4 * 20 = 80 pixels, so the height given here leaves room for
    // every row.
    p.List()->SetBounds(0, 0, 206, 80);
    p.List()->SetItemIndex(1);
    TBitmap32 list;
    p.List()->RenderTo(list);
    ok &= SaveBitmap(list, dir, "pickerlist_open_fonts");
  }
  const char* styles[] = {"textl", "texts", "texts2", "solidl", "solids", "guides"};
  for (uint8_t st = 0; st < 6; ++st) {
    TPickerColor p(nullptr);
    // The cast ties the order of styles[] to the numeric order of TPickerStyle. A style inserted
    // in the enum without a name at the same place here would put pictures under wrong names.
    p.SetStyle(static_cast<TPickerColor::TPickerStyle>(st));
    // Style 0 takes index 31; the others take 17 to 21, so each style shows a different selection.
    p.SetSelIndex(st == 0 ? 31 : 16 + st);
    p.PaintToSurface();
    ok &= SaveBitmap(p.Face(), dir, std::string("pickercolor_") + styles[st]);
  }
  {
    TPickerColor p(nullptr);
    p.Grid()->SetSelIndex(37);
    TBitmap32 grid;
    p.Grid()->RenderTo(grid);
    ok &= SaveBitmap(grid, dir, "pickercolor_grid_open");
  }
  // The colour button as the trim window has it, and its pop-up.
  struct {
    int Look;
    const char* Name;
  } faces[] = {{0, "colorpicker_flat"}, {1, "colorpicker_hot"}, {2, "colorpicker_pressed"}, {3, "colorpicker_dropped"}};
  for (const auto& f : faces) {
    TColorPicker b(nullptr);
    b.SetBounds(0, 0, 36, 17);
    b.Flat = true;
    b.DropDownWidth = 13;
    b.SetSelectionColor(0x3C5AFA);
    // Look 0 matches none of these tests and stays idle. The two presses differ only in x: of the
    // 36 pixels the last 13 begin at 36 - 13 = 23, so x 30 falls among them and x 5 does not.
    if (f.Look == 1) b.MouseEnter();
    if (f.Look == 2) b.MouseDown(mbLeft, ssLeft, 5, 5);
    if (f.Look == 3) b.MouseDown(mbLeft, ssLeft, 30, 5);
    b.PaintToSurface();
    const TPixelView v = b.SurfaceView();
    TBitmap32 face(v.Width, v.Height, pf32bit);
    // Rows of the surface are Stride bytes apart, which need not equal Width * 4. The row offset
    // is therefore added to a byte pointer first, and only then is the row read as 32-bit pixels.
    for (int32_t y = 0; y < v.Height; ++y)
      for (int32_t x = 0; x < v.Width; ++x)
        face.Pixel(x, y) = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(v.Bits) + y * v.Stride)[x];
    ok &= SaveBitmap(face, dir, f.Name);
    // Done for every look, before b is destroyed, so that a list dropped by the press at x 30 is
    // not left open.
    b.SetDroppedDown(false);
  }
  struct {
    bool System, Custom, Accelerators;
    const char* Name;
  } popups[] = {{false, false, false, "colorpopup_rows"},
                {true, false, false, "colorpopup_system"},
                {false, true, false, "colorpopup_custom"},
                {false, false, true, "colorpopup_accelerators"}};
  for (const auto& pp : popups) {
    TColorPicker b(nullptr);
    // The accelerator case swaps in captions with an ampersand, which marks the letter to
    // underline; the other three cases share the plain captions.
    b.SetDefaultText(pp.Accelerators ? "&Automatic" : "\xea\xb8\xb0\xeb\xb3\xb8 \xec\x83\x89\xec\x83\x81");  // 기본 색상
    b.SetCustomText(pp.Accelerators ? "More &colours" : "\xed\x99\x95\xec\x9e\xa5 \xec\x83\x89\xec\x83\x81");  // 확장 색상
    b.SetShowSystemColors(pp.System);
    TColorPopup& p = *b.Popup();
    p.SelectColor(0xF5DE93);
    p.Hover = 20;
    if (pp.Custom) {
      // The custom page is set up by hand, with the combs built before one is selected. It comes
      // after SelectColor, so that call cannot overwrite the values set here.
      p.CustomMode = true;
      p.BuildCombs();
      p.CombSelection = 31;
      p.Selected = -2;
      p.SetIntensity(0.8f);
    }
    // ShownHeight is asked only now, when the options and the mode are in place, and the surface
    // is painted at that size.
    p.SetBounds(0, 0, p.Width(), p.ShownHeight());
    p.PaintToSurface();
    const TPixelView v = p.SurfaceView();
    TBitmap32 pic(v.Width, v.Height, pf32bit);
    for (int32_t y = 0; y < v.Height; ++y)
      for (int32_t x = 0; x < v.Width; ++x)
        pic.Pixel(x, y) = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(v.Bits) + y * v.Stride)[x];
    ok &= SaveBitmap(pic, dir, pp.Name);
  }
  // The swatch grid with a pressed swatch and the no-colour pattern in swatch 0.
  {
    TColorRectPicker g(nullptr);
    // 16645629 is 0xFDFDFD, a near white whose three channels are equal, so the byte order of the
    // colour does not matter.
    g.SetBackGround(16645629);
    g.SetColorSelected(clBtnFace);
    g.OnColorSelect = [](TComponent*, TColor) {};
    // x is 13 * 5 + 4 = 69, four pixels into column 5 when columns are 13 wide and counted from 0.
    // The picture is taken between press and release, as the release would end the pressed look.
    g.MouseDown(mbLeft, ssLeft, 13 * 5 + 4, 4);
    g.PaintToSurface();
    ok &= SaveBitmap(g.BackBuffer(), dir, "colorrect_pressed_nocolor");
    // The handler is removed before the release, so MouseUp has none to call.
    g.OnColorSelect = nullptr;
    g.MouseUp(mbLeft, 0, 13 * 5 + 4, 4);
  }
  // The spin box with each arrow held.
  for (const int arrow : {0, 1, 2}) {
    TSpinNum s(nullptr);
    s.SetDelta(0.1);
    s.SetValue(2.5);
    // Both presses use the same x and differ in y, 3 for the upper arrow and 12 for the lower.
    // Arrow 0 presses nothing and gives the resting picture.
    if (arrow == 1) s.MouseDown(mbLeft, ssLeft, 36, 3);
    if (arrow == 2) s.MouseDown(mbLeft, ssLeft, 36, 12);
    TControl::TGrabbedPicture pic = s.GrabPicture();
    TBitmap32 b(pic.Width, pic.Height, pf32bit);
    // A grabbed picture has no stride: its rows follow each other directly, so pixel (x, y) is at
    // y * Width + x.
    for (int32_t y = 0; y < pic.Height; ++y)
      for (int32_t x = 0; x < pic.Width; ++x)
        b.Pixel(x, y) = reinterpret_cast<const uint32_t*>(pic.Pixels.data())[y * pic.Width + x];
    ok &= SaveBitmap(b, dir, arrow == 0 ? "spinnum" : arrow == 1 ? "spinnum_up_pressed" : "spinnum_down_pressed");
    // No MouseUp is sent to the held arrow, so the timer is switched off by hand before s goes out
    // of scope.
    s.Timer()->SetEnabled(false);
  }
  // The tiled panel: a 30-pixel tile across 100 pixels.
  {
    TODPanel p(nullptr);
    p.SetBounds(0, 0, 100, 12);
    TBitmap32 tile(30, 12, pf32bit);
    // The first two columns have their own colour to make each seam visible. Tiled from the left
    // edge, they appear at x 0, 30, 60 and 90, and the last tile is cut to 10 pixels.
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 30; ++x) tile.Pixel(x, y) = x < 2 ? 0xFF3F64CAu : (y % 4 < 2 ? 0xFFE8EAEEu : 0xFFC8CCD4u);
    p.SetBackBmpClip(tile);
    p.SetBackBmpUse(true);
    ok &= SaveBitmap(p.BackBuffer(), dir, "odpanel_tiled");
  }
  // The flat font box with a grey, a black and no border.
  struct {
    TColor Border;
    const char* Name;
  } combos[] = {{clGray, "flatcombo_gray"}, {clBlack, "flatcombo_black"}, {clNone, "flatcombo_clnone"}};
  for (const auto& c : combos) {
    TFlatComboBox box(nullptr);
    box.SetBounds(0, 0, 200, 25);
    box.SetColor(clWhite);
    TFont f;
    f.Name = "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95";
    // By the VCL convention a negative height gives the size of the characters themselves, without
    // the internal leading of the line.
    f.Height = -13;
    box.SetFont(f);
    box.SetItems({"\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95", "Arial"});
    // Item 0 is the same string as the font name above, so the box shows the name of the font it
    // is drawn in.
    box.SetItemIndex(0);
    box.BorderColor = c.Border;
    // Grabbed with the text field the native box lays over its face.
    TControl::TGrabbedPicture pic = box.GrabPicture();
    TBitmap32 b(pic.Width, pic.Height, pf32bit);
    for (int32_t y = 0; y < pic.Height; ++y)
      for (int32_t x = 0; x < pic.Width; ++x)
        b.Pixel(x, y) = reinterpret_cast<const uint32_t*>(pic.Pixels.data())[y * pic.Width + x];
    ok &= SaveBitmap(b, dir, c.Name);
  }
  return ok;
}
