// brevano-tool gallery OUTDIR: renders every skinned control in its states
// (normal, hover, pressed, disabled, several values) to one PNG each, so that
// the looks can be checked without running the program.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <functional>
#include <string>

#include "controls/progress_osx.h"
#include "controls/scroll_bar_ex.h"
#include "controls/skin_pictures.h"
#include "controls/trace_bar.h"
#include "tools/tool_commands.h"

namespace {

bool Save(TCustomControl& c, const QString& dir, const std::string& name) {
  c.PaintToSurface();
  const TPixelView v = c.SurfaceView();
  QImage img(v.Bits, v.Width, v.Height, v.Stride, QImage::Format_RGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  if (!img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

int CmdGallery(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("gallery OUTDIR");
  const QString dir = QString::fromStdString(args[0]);
  QDir().mkpath(dir);
  bool ok = true;

  // Progress bar on the 380-pixel pictures of the forms.
  struct { int progress; const char* caption; bool outline; const char* name; } bars[] = {
      {0, "", false, "progress_0"},
      {50, "\xec\xa0\x80\xec\x9e\xa5 \xec\xa4\x91... 50%", false, "progress_50_caption"},  // 저장 중...
      {100, "Done", true, "progress_100_outline"},
      {150, "", false, "progress_over_max"},
  };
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
    if (s.kind == sbHorizontal) sb.SetBounds(0, 0, 240, 13); else sb.SetBounds(0, 0, 13, 200);
    sb.SetUIStyle(s.style);
    sb.SetMax(100);
    sb.SetPageSize(s.page);
    sb.SetPosition(s.pos);
    sb.SetEnabled(s.enabled);
    if (s.drag) {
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
    TBitmap32 back(315, 23, pf32bit);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 315; ++x) back.Pixel(x, y) = 0xFFE8EAEEu;
    t.SetBmpBack(back);
    t.SetOptions(z.options);
    t.SetValue(z.value);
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
    if (v.hoverX >= 0) t.MouseMove(0, v.hoverX, 14);
    if (v.pressX >= 0) t.MouseDown(mbLeft, ssLeft, v.pressX, 14);
    ok &= Save(t, dir, v.name);
    t.RepeatTimer().SetEnabled(false);
  }
  return ok ? 0 : 1;
}
