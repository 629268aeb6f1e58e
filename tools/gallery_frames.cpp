// Gallery sheets of the window frame panel (margins 2 and 3, with a child)
// and of a memo under the skinned scroll bars in both flat styles.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <string>

#include "controls/form_panel.h"
#include "controls/scroll_bar_skin.h"
#include "controls/skin_pictures.h"

// In cmd_gallery.cpp.
bool SaveGrab(TControl& c, const QString& dir, const std::string& name);

// Builds small forms in code and saves each through SaveGrab: two frame panels that differ in
// margin, then two scrolled memos that differ in scroll bar style. Every form is local to its loop
// pass, and events are processed just before the grab so that pending layout and paint work is
// done. A failed save turns the result false without stopping the loops.
bool SaveFrameGallery(const QString& dir) {
  bool ok = true;
  for (int margin : {2, 3}) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNoneBorder);
    form.SetBounds(0, 0, 240, 150);
    auto* frame = new TFormPanel(&form);
    frame->SetParent(&form);
    frame->SetColor(RGB(0x40, 0x60, 0x90));
    frame->SetMargin(margin);
    frame->SetAlign(alClient);
    auto* inner = new TPanel(&form);
    inner->SetParent(frame);
    inner->SetColor(RGB(0xF4, 0xF4, 0xF4));
    inner->SetBevelOuter(bvNone);
    inner->SetCaption("Margin " + std::to_string(margin));
    // Comes after inner has been parented to the frame; before that there is no child to place.
    frame->PlaceFirstChild();
    QCoreApplication::processEvents();
    ok &= SaveGrab(form, dir, "formpanel_margin" + std::to_string(margin));
  }
  for (TsbrUIStyle style : {sbuRect, sbuBmpLT}) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 260, 170);
    form.SetColor(RGB(0xFF, 0xFF, 0xFF));
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 10, 240, 150);
    memo->SetWordWrap(false);
    memo->SetScrollBars(ssBoth);
    std::vector<std::string> lines;
    // Sixty lines overflow the 150-pixel height. The third carries 60 extra dashes and, with word
    // wrap off, stays on one line, which gives the horizontal bar a long line to work with.
    for (int i = 0; i < 60; ++i) lines.push_back("Line " + std::to_string(i) + (i == 2 ? std::string(60, '-') : ""));
    memo->SetLines(lines);
    // Declared after the form, so it is destroyed first, while the memo it is attached to still
    // exists.
    TScrollBar_Skin skin(nullptr);
    skin.SetUIStyle(style);
    if (style == sbuBmpLT) {
      TBitmap32 v, h;
      LoadSkinBitmap("SCRL_VERT", v);
      LoadSkinBitmap("SCRL_HORZ", h);
      skin.VertBar()->Renderer().SetSkins(v, h);
      skin.HorzBar()->Renderer().SetSkins(v, h);
    }
    form.SetVisible(true);
    skin.Attach(memo);
    memo->SetScrollPosition(sbVertical, 12);
    QCoreApplication::processEvents();
    ok &= SaveGrab(form, dir, style == sbuRect ? "memo_skin_rect" : "memo_skin_bmplt");
  }
  return ok;
}
