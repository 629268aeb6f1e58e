// brevano-tool gallery OUTDIR: renders every skinned control in its states
// (normal, hover, pressed, disabled, several values) to one PNG each, so that
// the looks can be checked without running the program.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>

#include "controls/btn.h"
#include "controls/btn_xp.h"
#include "controls/knob.h"
#include "controls/obj_panel.h"
#include "controls/progress_osx.h"
#include "controls/spin_num_edit.h"
#include "controls/scroll_bar_ex.h"
#include "controls/skin_pictures.h"
#include "controls/trace_bar.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "tools/tool_commands.h"

namespace {

}  // namespace

// These renderers are called by CmdGallery and report success the same way. They stand outside the
// unnamed namespaces, because a declaration inside one would name a different function, local to
// this file.
bool SaveCursorGallery(const QString& dir);
bool SaveImgListGallery(const QString& dir);
bool SavePhotoBrowserGallery(const QString& dir);
bool SaveDragGallery(const QString& dir);  // gallery_drag.cpp
bool SaveDialogGallery(const QString& dir);
bool SavePickerGallery(const QString& dir);
bool SaveWorkViewGallery(const QString& dir);
bool SaveFrameGallery(const QString& dir);

// Controls made of child controls are grabbed with their children.
bool SaveGrab(TControl& c, const QString& dir, const std::string& name) {
  TControl::TGrabbedPicture g = c.GrabPicture();
  // The image only wraps the grabbed pixels, so g has to outlive it. Rows are 4 bytes per pixel
  // without padding.
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  // An empty grab is refused first, before the image is copied. The copy owns its pixels and no
  // longer depends on g.
  if (g.Width <= 0 || !img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

bool SaveEditorGallery(const QString& dir);  // gallery_editor.cpp

namespace {

bool Save(TCustomControl& c, const QString& dir, const std::string& name) {
  // The control is painted into its own surface, without being shown in a window, and the view
  // below points straight into that memory.
  c.PaintToSurface();
  const TPixelView v = c.SurfaceView();
  // The row stride comes from the surface and is not assumed to be four times the width. RGB32
  // ignores the alpha byte, so the picture comes out opaque whatever the control left there.
  QImage img(v.Bits, v.Width, v.Height, v.Stride, QImage::Format_RGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  if (!img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// A three-frame strip: blue-grey normal, lighter hover, dark pressed.
TBitmap32 ButtonStrip(int32_t w, int32_t fh) {
  // The frames are stacked from top to bottom: a width of 80 and a frame height of 28 give a strip
  // of 80 x 84.
  TBitmap32 b(w, fh * 3, pf32bit);
  const uint32_t faces[3] = {0xFF8EA4C8u, 0xFFB4C6E4u, 0xFF4A6088u};
  for (int32_t f = 0; f < 3; ++f)
    for (int32_t y = 0; y < fh; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // y counts within one frame, so each of the three frames gets its own border.
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == fh - 1;
        b.Pixel(x, f * fh + y) = edge ? 0xFF303848u : faces[f];
      }
  return b;
}

// Draws the buttons, the check and radio buttons and the knob. Every picture uses a new control,
// so no state carries over from the one before. A failed save clears ok but the remaining pictures
// are still drawn.
void Gallery31(const QString& dir, bool& ok) {
  // Picture buttons: each type in its looks.
  struct { TBtnType type; int inx; bool hover; bool enabled; const char* name; } btns[] = {
      {btButton, 1, false, true, "btn_button_normal"},   {btButton, 1, true, true, "btn_button_hover"},
      {btButton, 3, false, true, "btn_button_pressed"},  {btButton, 1, false, false, "btn_button_disabled"},
      {btToggle, 1, false, true, "btn_toggle_off"},      {btToggle, 1, true, true, "btn_toggle_hover"},
      {btToggle, 3, false, true, "btn_toggle_on"},       {btToggle, 3, false, false, "btn_toggle_disabled"},
      {btGroup, 1, false, true, "btn_group_normal"},     {btGroup, 1, true, true, "btn_group_hover"},
      {btGroup, 3, false, true, "btn_group_selected"},   {btGroup, 1, false, false, "btn_group_disabled"},
  };
  for (const auto& b : btns) {
    TBtn btn(nullptr);
    btn.SetAB_Bitmap(ButtonStrip(80, 28));
    btn.SetAB_BtnType(b.type);
    btn.SetAB_BtnInx(b.inx);
    btn.SetAB_Text_Str("OK");
    btn.AB_Text_Align = taMiddle;
    btn.SetAB_Text_PosY(7);
    btn.AB_Tracking = true;
    // Hover is brought about by a real mouse move to a point inside the 80 x 28 face, so the
    // control's own tracking code is exercised as well.
    if (b.hover) btn.MouseMove(0, 10, 10);
    // Disabling comes last, after the type, index and hover have been set, so the picture shows
    // how it changes those looks.
    btn.SetEnabled(b.enabled);
    ok &= Save(btn, dir, b.name);
  }
  struct { TTextAlign align; int vwidth; bool focus; const char* name; } caps[] = {
      {taManual, 0, false, "btn_caption_manual"}, {taLeft, 140, false, "btn_caption_left_wide"},
      {taMiddle, 0, false, "btn_caption_middle"}, {taRight, 0, false, "btn_caption_right"},
      {taMiddle, 0, true, "btn_caption_text_focus"},
  };
  for (const auto& c : caps) {
    TBtn btn(nullptr);
    btn.SetAB_Bitmap(ButtonStrip(80, 28));
    // A width of 0 in the table means that the control keeps the width it already has.
    if (c.vwidth) btn.SetAB_VWidth(c.vwidth);
    btn.SetAB_Text_Str("\xed\x8e\xb8\xec\xa7\x91");  // 편집
    btn.AB_Text_Align = c.align;
    btn.SetAB_Text_PosY(7);
    btn.AB_Text_Focus = c.focus;
    // The text focus sample also gets button index 3, the one used for the pressed and switched-on
    // looks above.
    if (c.focus) btn.SetAB_BtnInx(3);
    ok &= Save(btn, dir, c.name);
  }
  {
    TBtn btn(nullptr);
    btn.SetAB_Bitmap(ButtonStrip(80, 28));
    // The focus handler is called directly, as no window is open that could give the button the
    // focus.
    btn.DoEnter();
    ok &= Save(btn, dir, "btn_focus_rect");
  }

  // Check and radio buttons in their seven states.
  TBitmap32 check, radio;
  // Both strips are loaded once and serve the fourteen buttons of the loop as well as the two
  // single samples after it.
  LoadSkinBitmap("BtnXP_Check", check);
  LoadSkinBitmap("BtnXP_Radio", radio);
  const char* states[] = {"unchk", "unchk_moving", "unchk_down", "chk", "chk_moving", "chk_down", "disable"};
  for (int style = 0; style < 2; ++style)
    for (int st = 0; st < 7; ++st) {
      TBtnXP b(nullptr);
      b.SetBtnImgCnt(7);
      b.SetBtnBitmap(style == 0 ? check : radio);
      b.SetCaption(style == 0 ? "A4" : "03x04");
      // The state names have seven entries but only 0 to 5 are passed on as states. The seventh
      // sample takes state 5, chk_down, and is then disabled by the next line.
      b.SetBtnState(static_cast<TBtnXPState>(std::min(st, 5)));
      if (st == 6) b.SetBtnEnable(false);
      ok &= Save(b, dir, std::string(style == 0 ? "btnxp_check_" : "btnxp_radio_") + states[st]);
    }
  {
    TBitmap32 six = check;
    // Cutting the strip to 90 rows leaves six frames of 15. SetBtnImgCnt is not called for this
    // button, unlike the others, so it works with its own default count.
    six.SetHeight(90);
    TBtnXP b(nullptr);
    b.SetBtnBitmap(six);
    b.SetCaption("Jpg");
    b.SetChecked(true);
    b.SetBtnEnable(false);
    ok &= Save(b, dir, "btnxp_check_disabled_six_frames");
    TBtnXP f(nullptr);
    f.SetBtnImgCnt(7);
    f.SetBtnBitmap(radio);
    f.SetCaption("Png");
    f.DoEnter();
    ok &= Save(f, dir, "btnxp_radio_focused");
  }

  // The knob.
  struct { int angle; bool held; bool enabled; const char* name; } knobs[] = {
      {0, false, true, "knob_0"}, {45, false, true, "knob_45"}, {270, false, true, "knob_270"},
      {120, true, true, "knob_held"}, {90, false, false, "knob_disabled"},
  };
  for (const auto& k : knobs) {
    TKnob kn(nullptr);
    kn.SetAngle(k.angle);
    kn.SetEnabled(k.enabled);
    // The press is not followed by a release, so the knob is painted while it is held.
    if (k.held) kn.MouseDown(mbLeft, ssLeft, 27, 27);
    ok &= Save(kn, dir, k.name);
  }
}

void GalleryPanels(const QString& dir, bool& ok) {
  // A striped background (so its placement shows) with corner pictures.
  TBitmap32 back(120, 40, pf32bit), right(24, 24, pf32bit), bottom(30, 12, pf32bit);
  // The shade alternates in cells of 10 x 10. Pixel (25, 13) lies in column 2 and row 1; the sum 3
  // is odd, so it gets the darker blue.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 120; ++x) back.Pixel(x, y) = ((x / 10 + y / 10) % 2) ? 0xFF5A78B4u : 0xFF8CA8DCu;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) right.Pixel(x, y) = 0xFFE08030u;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 30; ++x) bottom.Pixel(x, y) = 0xFF40A060u;
  const char* names[] = {"objpanel_left", "objpanel_middle", "objpanel_right", "objpanel_center",
                         "objpanel_scrollh_dragged", "objpanel_scrollv"};
  // The index serves both as the TBackAlign value and as the place in names, so the names have to
  // follow the order of that enumeration.
  for (int a = 0; a < 6; ++a) {
    TObjPanel p(nullptr);
    p.SetBounds(0, 0, 200, 80);
    p.SetColor(RGB(0xE8, 0xEA, 0xEE));
    p.SetBackAlign(static_cast<TBackAlign>(a));
    TBitmap32 wide = back;
    if (a == baScrollH) {
      // Scrolling needs a picture wider than the 200-pixel panel. The 400-pixel one repeats the
      // pattern every 120 pixels, which is an even number of cells, so the joins do not show.
      wide = TBitmap32(400, 40, pf32bit);
      for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 400; ++x) wide.Pixel(x, y) = back.Pixel(x % 120, y);
    }
    p.SetBackPicture(wide);
    p.SetBackPictureRight(right);
    p.SetBackPictureBottom(bottom);
    if (a == baScrollH) {
      // Drags the background 45 pixels to the left, from 100 to 55, and lets go, so the picture
      // shows the position after the drag and not a held mouse button.
      p.MouseDown(mbLeft, ssLeft, 100, 20);
      p.MouseMove(ssLeft, 55, 20);
      p.MouseUp(mbLeft, 0, 55, 20);
    }
    ok &= Save(p, dir, names[a]);
  }
  TPanel plain(nullptr);
  plain.SetBounds(0, 0, 160, 40);
  plain.SetCaption("TPanel");
  ok &= Save(plain, dir, "panel_raised_caption");
}


// Uses SaveGrab instead of Save, since painting only the control's own surface would leave out its
// child controls.
void GallerySpins(const QString& dir, bool& ok) {
  struct { bool unit; int value; const char* name; } spins[] = {
      {false, 12, "spinnumedit_plain"}, {true, 3, "spinnumedit_unit"},
  };
  for (const auto& s : spins) {
    TSpinNumEdit e(nullptr);
    e.SetBounds(0, 0, 60, 16);
    // The unit is set in both samples, and only SetShowUnit decides whether it appears. The plain
    // one therefore also shows that a hidden unit stays hidden.
    e.SetUnitStr("mm");
    e.SetShowUnit(s.unit);
    e.SetValue(s.value);
    ok &= SaveGrab(e, dir, s.name);
  }
}

}  // namespace

bool SaveFolderTreePictures(const QString& dir);  // cmd_folders.cpp
bool SavePrintOptionsGallery(const QString& dir);  // gallery_print_options.cpp
bool SaveShellListGallery(const QString& dir);     // gallery_shell_list.cpp

// Renders every group in turn and returns 1 if at least one picture could not be written. One
// failure does not stop the run, so the rest of the gallery can still be looked at.
int CmdGallery(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("gallery OUTDIR");
  const QString dir = QString::fromStdString(args[0]);
  QDir().mkpath(dir);
  // Results are collected with "ok &= call", which always makes the call. Written as "ok = ok &&
  // call", the first failure would skip all later pictures.
  bool ok = true;

  // Progress bar on the 380-pixel pictures of the forms.
  struct { int progress; const char* caption; bool outline; const char* name; } bars[] = {
      {0, "", false, "progress_0"},
      {50, "\xec\xa0\x80\xec\x9e\xa5 \xec\xa4\x91... 50%", false, "progress_50_caption"},  // 저장 중...
      {100, "Done", true, "progress_100_outline"},
      {150, "", false, "progress_over_max"},
  };
  // The last row passes 150, beyond the 100 of a finished bar, to show how the control draws a
  // value that is too large.
  for (const auto& b : bars) {
    TProgressOSX p(nullptr);
    TBitmap32 back, bar;
    LoadSkinBitmap("PROGRESS_BACK_380", back, pf24bit);
    LoadSkinBitmap("PROGRESS_BAR_380", bar, pf24bit);
    p.SetBounds(0, 0, 380, 16);
    p.SetProgBack(back);
    p.SetProgBar(bar);
    p.SetColor(clBtnFace);
    p.SetProgress(b.progress);
    p.SetCaption(b.caption);
    p.SetDrawOutLine(b.outline);
    ok &= Save(p, dir, b.name);
  }

  // Scroll bars: both skinned styles, both kinds, idle, dragged and disabled.
  struct { TsbrUIStyle style; TScrollBarKind kind; int pos; int page; int drag; bool enabled; const char* name; } scrolls[] = {
      {sbuRect, sbHorizontal, 0, 20, 0, true, "scroll_rect_h_start"},
      {sbuRect, sbHorizontal, 40, 20, 30, true, "scroll_rect_h_pressed"},
      {sbuRect, sbHorizontal, 80, 20, 0, false, "scroll_rect_h_disabled"},
      {sbuBmpLT, sbHorizontal, 30, 20, 0, true, "scroll_skin_h"},
      {sbuBmpLT, sbHorizontal, 30, 20, 40, true, "scroll_skin_h_pressed"},
      {sbuBmpLT, sbVertical, 60, 30, 0, true, "scroll_skin_v"},
      {sbuBmpLT, sbVertical, 0, 2, 0, true, "scroll_skin_v_min_thumb"},
  };
  for (const auto& s : scrolls) {
    TScrollBarEx sb(nullptr);
    sb.SetKind(s.kind);
    // Both kinds are 13 pixels thick; only the long side differs, 240 lying and 200 standing.
    if (s.kind == sbHorizontal) sb.SetBounds(0, 0, 240, 13); else sb.SetBounds(0, 0, 13, 200);
    sb.SetUIStyle(s.style);
    // The range and the page size are set before the position, so the position is applied to the
    // final range and not to the defaults.
    sb.SetMax(100);
    sb.SetPageSize(s.page);
    sb.SetPosition(s.pos);
    sb.SetEnabled(s.enabled);
    if (s.drag) {
      // Presses near the start of the bar and moves along its own axis, from 5 to 35 for a drag of
      // 30. There is no release, so the bar is painted in the middle of the drag. A drag of 0
      // means no mouse action at all.
      sb.MouseDown(mbLeft, ssLeft, 5, 5);
      if (s.kind == sbHorizontal) sb.MouseMove(ssLeft, 5 + s.drag, 5); else sb.MouseMove(ssLeft, 5, 5 + s.drag);
    }
    ok &= Save(sb, dir, s.name);
  }

  // Zoom slider.
  struct { int value; TTBOptions options; int pressX; const char* name; } zooms[] = {
      {50, tboShowBack | tboShowValue, -1, "tracebase_50"},
      {100, tboShowBack | tboShowValue | tboShowFit, -1, "tracebase_100_fit"},
      {400, tboShowBack | tboShowValue, -1, "tracebase_400"},
      {172, tboShowBack | tboShowValue | tboShowFit, 120, "tracebase_thumb_pressed"},
      {100, tboShowBack | tboShowValue | tboShowFit, 260, "tracebase_fit_pressed"},
  };
  for (const auto& z : zooms) {
    TTraceBarBase t(nullptr);
    // The slider gets a plain background of 315 x 23, so the gallery needs no skin picture for it.
    TBitmap32 back(315, 23, pf32bit);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 315; ++x) back.Pixel(x, y) = 0xFFE8EAEEu;
    t.SetBmpBack(back);
    t.SetOptions(z.options);
    t.SetValue(z.value);
    // A pressX of -1 means no press. The values 120 and 260 aim at different places along the
    // slider, and the button stays down while the picture is painted.
    if (z.pressX >= 0) t.MouseDown(mbLeft, ssLeft, z.pressX, 10);
    ok &= Save(t, dir, z.name);
  }

  // Value slider of the photo tools.
  struct { int value; int hoverX; int pressX; const char* name; } values[] = {
      {0, -1, -1, "tracebarex_0"},
      {50, -1, -1, "tracebarex_50"},
      {100, -1, -1, "tracebarex_100"},
      {50, 12, -1, "tracebarex_hover_left"},
      {50, -1, 186, "tracebarex_pressed_right"},
      {70, -1, 125, "tracebarex_dragging_bubble"},
  };
  for (const auto& v : values) {
    TTraceBarEx t(nullptr);
    t.SetValue(v.value);
    // Hover and press are separate columns, each switched off by -1; the table uses at most one of
    // them in a row.
    if (v.hoverX >= 0) t.MouseMove(0, v.hoverX, 14);
    if (v.pressX >= 0) t.MouseDown(mbLeft, ssLeft, v.pressX, 14);
    ok &= Save(t, dir, v.name);
    // The press is not released, so the repeat timer is switched off by hand once the picture is
    // saved.
    t.RepeatTimer().SetEnabled(false);
  }
  // The helpers take ok by reference and clear it themselves, while the functions called after
  // them return their result.
  Gallery31(dir, ok);
  GalleryPanels(dir, ok);
  GallerySpins(dir, ok);
  ok &= SaveCursorGallery(dir);
  ok &= SaveFrameGallery(dir);
  ok &= SaveFolderTreePictures(dir);
  // Layer list: selected, locked and hidden rows; twelve rows bring the bar.
  {
    TObjLayerList layers(nullptr);
    layers.SetBounds(0, 0, 140, 320);
    const uint32_t colours[] = {0xFF3F64CA, 0xFFF08C28, 0xFF5CA05C, 0xFFC84646};
    for (int i = 0; i < 12; ++i) {
      TBitmap32 thumb(50, 50, pf32bit);
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
          thumb.Pixel(x, y) = (x > 8 && x < 42 && y > 8 && y < 42) ? colours[i % 4] : 0xFFFFFFFFu;
      // The first flag is true for rows 0, 3, 6 and 9, the second is false for rows 1, 5 and 9.
      // Row 9 therefore shows both special looks at once, and the other rows show them singly or
      // not at all.
      layers.AddLayer(i, "Object " + std::to_string(i), i % 2 ? "Picture" : "Shape", i % 3 == 0, i % 4 != 1, thumb);
    }
    layers.SelectLayerOf(10);
    // The call stands before "&& ok" on purpose: the other way round, an earlier failure would
    // skip the picture.
    ok = Save(layers, dir, "layer_list") && ok;
  }
  // Page strip: cover, spreads, single and end pages with the current frame;
  // a narrower strip scrolled to its end brings the bar.
  for (int scrolled = 0; scrolled < 2; ++scrolled) {
    TObjPreviews strip(nullptr);
    // Set before the bounds, so the strip knows its height limit when it gets its size of 110
    // pixels.
    strip.SetHeightMax(200);
    strip.SetBounds(0, 0, scrolled ? 420 : 900, 110);
    const TPxPageAttr kinds[] = {ppaCoverDouble, ppaPageDouble, ppaPageDouble, ppaPageSingle,
                                 ppaEndPageSingle, ppaEndPageDouble};
    const uint32_t colours[] = {0xFF3F64CA, 0xFFF08C28, 0xFF5CA05C, 0xFFC84646, 0xFF8C5CB4, 0xFF40A0B0};
    for (int i = 0; i < 6; ++i) {
      // Everything but the two single kinds counts as a spread, so covers and double end pages
      // also get the wide thumbnail of 240 pixels instead of 120.
      const bool dbl = kinds[i] != ppaPageSingle && kinds[i] != ppaEndPageSingle;
      const int w = dbl ? 240 : 120, h = 80;
      TBitmap32 thumb(w, h, pf32bit);
      // x is taken modulo 120, so a spread shows two coloured blocks, one on each page: columns 16
      // to 104 and 136 to 224. A single page shows just the first.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          thumb.Pixel(x, y) = (x % 120 > 15 && x % 120 < 105 && y > 15 && y < 65) ? colours[i] : 0xFFFFFFFFu;
      // The page size is taken from the thumbnail, so both have the same proportions, 3 to 1 for a
      // spread and 3 to 2 for a single page.
      strip.AddPage(i, "Page " + std::to_string(i), kinds[i], TFPoint{float(w), float(h)}, thumb);
    }
    // Page 5 is the last one, which moves the narrow strip to its end; the wide strip selects page
    // 2 in the middle.
    strip.SelectPage(scrolled ? 5 : 2);
    // Grabbed with its children, so the bar shows.
    const TControl::TGrabbedPicture g = strip.GrabPicture();
    // Wraps the grabbed pixels without copying them, so g must stay alive until the copy is saved
    // below. Unlike SaveGrab, it uses RGB32 and so ignores the alpha values.
    QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_RGB32);
    const QString path = dir + (scrolled ? QStringLiteral("/page_strip_scrolled.png") : QStringLiteral("/page_strip.png"));
    ok = img.copy().save(path, "PNG") && ok;
    std::printf("%s\n", path.toUtf8().constData());
  }
  ok &= SaveImgListGallery(dir);
  ok &= SavePhotoBrowserGallery(dir);
  ok &= SaveDragGallery(dir);
  ok &= SaveDialogGallery(dir);
  ok &= SavePickerGallery(dir);
  ok &= SaveWorkViewGallery(dir);
  ok &= SavePrintOptionsGallery(dir);
  ok &= SaveShellListGallery(dir);
  ok &= SaveEditorGallery(dir);
  return ok ? 0 : 1;
}
