/*
 * Paints the editor window's own pictures in code and hands them out, preferring a stored BITMAP
 * resource of the right size to a freshly painted one. EditorSkin is where the paths meet: it
 * records the request in a list kept for the process, takes the picture from the set
 * PrepareEditorSkins decodes on another thread, else loads the resource itself, else runs the
 * painter it was given. The decoded set is shared between threads under one lock, and each of its
 * pictures is moved out on first use. PrepareEditorSkins is optional, and helps those requests
 * that come after it.
 */
#include "app/editor/skins.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>

#include "app/editor/glyphs.h"
#include "controls/skin_pictures.h"
#include "imaging/bitmap32_ops.h"
#include "platform/kept_threads.h"
#include "platform/resources.h"

namespace {

// Window colours in $BBGGRR.
constexpr TColor MenuFace = 0x3A3430, MenuHover = 0x4E4742, Accent = 0xD08A2E, ToolFace = 0xF4F2F0,
                 ToolHover = 0xE6E2DE, ToolDown = 0xCFC8C2, TextDark = 0x3C3C3C, TextLight = 0xF0F0F0;

// Turns a $BBGGRR colour into opaque $AARRGGBB by swapping the outer bytes: MenuFace 0x3A3430
// becomes 0xFF30343A. TCanvas takes the first form, FillRect32 the second.
uint32_t Argb(TColor c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Leaves the brush clear so that the face shows between the letters; fills and frames therefore
// have to be drawn before the caption.
void Caption(TCanvas& c, const TRect& r, const std::string& text, TColor color, int32_t height, bool bold) {
  c.Font.Name = "나눔바른고딕";
  c.Font.Height = -height;
  c.Font.Style = bold ? fsBold : 0;
  c.Font.Color = color;
  c.Brush.Style = bsClear;
  TRect box = r;
  c.DrawText(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Frame(TBitmap32& strip, TEditorSkinLook look, int frame, int32_t w, int32_t h, const std::string& text,
           TEditorGlyph glyph) {
  // Frames lie one below the other: with h = 69, frame 1 covers rows 69 to 137. All the vertical
  // positions below start from r.Top.
  const TRect r{0, frame * h, w, frame * h + h};
  TCanvas c(strip.View());
  c.Pen.Style = psSolid;
  switch (look) {
    case eslMenu: {
      const TColor face = frame == 0 ? MenuFace : frame == 1 ? MenuHover : Accent;
      c.Brush.Color = face;
      c.FillRect(r);
      // The palette's picture over its caption; smaller on a short tab.
      const bool shortTab = h < 60;
      // With h = 69 the glyph takes rows 13 to 37 and the caption rows 45 to 65; with h = 40 they
      // shrink to rows 5 to 21 and 21 to 38, so the two do not overlap.
      const int32_t cx = w / 2, cy = r.Top + h / 2 - (shortTab ? 7 : 9), d = shortTab ? 8 : 12;
      // The glyph painter writes to the strip itself, so the canvas lets go of the pixels and
      // takes them up again for the line and the caption.
      c.Unbind();
      DrawEditorGlyph(strip, TRect{cx - d, cy - d, cx + d, cy + d}, glyph, frame == 0 ? 0xCFC8C2 : TextLight);
      c.Bind(strip.View());
      c.Pen.Color = 0x2A2522;
      c.MoveTo(0, r.Bottom - 1);
      c.LineTo(w, r.Bottom - 1);
      Caption(c, shortTab ? TRect{0, r.Top + h - 19, w, r.Top + h - 2} : TRect{0, r.Top + h - 24, w, r.Top + h - 4}, text,
              frame == 2 ? TextLight : 0xCFC8C2, 12, false);
      break;
    }
    case eslTool:
    case eslToggle: {
      const TColor face = frame == 0 ? ToolFace : frame == 1 ? ToolHover : ToolDown;
      c.Brush.Color = face;
      c.FillRect(r);
      c.Brush.Color = 0xC8C2BC;
      c.FrameRect(r);
      // Frames count from 0 here, so a toggle's inactive look, with grey ink, is the middle one,
      // where a tool shows its hover look.
      const bool active = look == eslToggle ? frame != 1 : true;
      const TColor ink = active ? TextDark : 0xA0A0A0;
      // Three layouts: the caption alone without a glyph, the glyph alone up to 34 pixels high (d
      // = 7 for a 30 x 30 button), and the glyph above the caption on taller buttons.
      if (glyph == egNone) {
        Caption(c, r, text, ink, 12, look == eslToggle && frame == 2);
      } else if (h <= 34) {
        // A small square button: the picture alone.
        const int32_t d = std::min(w, h) * 7 / 30, cx = w / 2, cy = r.Top + h / 2;
        c.Unbind();
        DrawEditorGlyph(strip, TRect{cx - d, cy - d, cx + d, cy + d}, glyph, ink);
        c.Bind(strip.View());
      } else {
        const int32_t d = 12, cx = w / 2, cy = r.Top + h / 2 - 9;
        c.Unbind();
        DrawEditorGlyph(strip, TRect{cx - d, cy - d, cx + d, cy + d}, glyph, ink);
        c.Bind(strip.View());
        Caption(c, TRect{0, r.Top + h - 26, w, r.Top + h - 6}, text, ink, 12, false);
      }
      break;
    }
    case eslPage: {
      // White goes down first because the rounded shape, set in by one pixel, leaves the corners
      // and the rim uncovered.
      c.Brush.Color = 0xFFFFFF;
      c.FillRect(r);
      c.Brush.Color = frame == 0 ? 0xFFFFFF : frame == 1 ? ToolHover : ToolDown;
      c.Pen.Color = 0xA8A29C;
      c.RoundRect(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, 8, 8);
      Caption(c, r, text, TextDark, 12, false);
      break;
    }
    case eslAction: {
      c.Brush.Color = frame == 0 ? Accent : frame == 1 ? 0xE09A3E : 0xB07420;
      c.FillRect(r);
      Caption(c, r, text, TextLight, 13, true);
      break;
    }
  }
  c.Unbind();
}

}  // namespace

TBitmap32 EditorButtonStrip(TEditorSkinLook look, int32_t w, int32_t h, const std::string& caption,
                            TEditorGlyph glyph) {
  TBitmap32 strip(w, 3 * h, pf32bit);
  FillRect32(&strip, TRect{0, 0, w, 3 * h}, 0xFFFFFFFFu);
  for (int f = 0; f < 3; ++f) Frame(strip, look, f, w, h, caption, glyph);
  // Sets the alpha byte and keeps the colour, so the strip is opaque whatever alpha the canvas
  // drawing left behind.
  for (int y = 0; y < strip.Height(); ++y)
    for (int x = 0; x < w; ++x) strip.Pixel(x, y) |= 0xFF000000u;
  return strip;
}

TBitmap32 EditorHeaderPicture(int32_t w, int32_t h, TColor face, TColor line, const std::string& caption) {
  TBitmap32 bmp(w, h, pf32bit);
  FillRect32(&bmp, TRect{0, 0, w, h}, Argb(face));
  FillRect32(&bmp, TRect{0, h - 1, w, h}, Argb(line));
  if (!caption.empty()) {
    TCanvas c(bmp.View());
    c.Font.Name = "나눔바른고딕";
    c.Font.Height = -13;
    c.Font.Style = fsBold;
    c.Font.Color = TextDark;
    c.Brush.Style = bsClear;
    TRect r{10, 0, w, h};
    c.DrawText(caption, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    c.Unbind();
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.Pixel(x, y) |= 0xFF000000u;
  return bmp;
}

TBitmap32 EditorLayerTab(bool vertical) {
  const int32_t w = vertical ? 24 : 140, h = vertical ? 120 : 28;
  TBitmap32 bmp(w, h, pf32bit);
  FillRect32(&bmp, TRect{0, 0, w, h}, Argb(MenuFace));
  TCanvas c(bmp.View());
  c.Font.Name = "나눔바른고딕";
  c.Font.Height = -12;
  c.Font.Color = TextLight;
  c.Brush.Style = bsClear;
  if (vertical) {
    // The text is not turned: each syllable gets an upright box 20 pixels high, from row 30 to row
    // 90, which centres the word in the 120 rows.
    const char* letters[] = {"레", "이", "어"};
    for (int i = 0; i < 3; ++i) {
      TRect r{0, 30 + i * 20, w, 50 + i * 20};
      c.DrawText(letters[i], r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  } else {
    TRect r{10, 0, w, h};
    c.DrawText("레이어  ▸", r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  c.Unbind();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.Pixel(x, y) |= 0xFF000000u;
  return bmp;
}

TBitmap32 EditorPickerStrip(int32_t w, int32_t h) {
  TBitmap32 strip(w, 3 * h, pf32bit);
  FillRect32(&strip, TRect{0, 0, w, 3 * h}, 0xFFFFFFFFu);
  TCanvas c(strip.View());
  for (int f = 0; f < 3; ++f) {
    const TRect r{0, f * h, w, f * h + h};
    // Set again for each frame along with the colours, since the frames share one canvas and the
    // arrow and the divider change its pen and brush.
    c.Brush.Style = bsSolid;
    c.Brush.Color = f == 0 ? 0xFFFFFF : f == 1 ? 0xF7F5F3 : ToolHover;
    c.FillRect(r);
    c.Brush.Color = f == 0 ? 0xC8C2BC : Accent;
    c.FrameRect(r);
    // The arrow: a small filled triangle pointing down.
    c.Pen.Style = psSolid;
    c.Pen.Color = f == 0 ? 0x8C847E : Accent;
    c.Brush.Color = c.Pen.Color;
    // For a field of 205 x 28 the arrow's tip is at (191, 18) and the divider at x = 178.
    const int32_t cx = w - 14, cy = r.Top + h / 2 + 2;
    c.Polygon({{cx - 4, cy - 3}, {cx + 4, cy - 3}, {cx, cy + 2}});
    c.Pen.Color = 0xE0DCD8;
    c.MoveTo(w - 27, r.Top + 5);
    c.LineTo(w - 27, r.Bottom - 5);
  }
  c.Unbind();
  for (int y = 0; y < strip.Height(); ++y)
    for (int x = 0; x < w; ++x) strip.Pixel(x, y) |= 0xFF000000u;
  return strip;
}

namespace {

// Built on first use. The list has no lock, so requests for skins have to stay on one thread.
std::vector<TEditorSkinEntry>& Entries() {
  static std::vector<TEditorSkinEntry> entries;
  return entries;
}

// The pictures PrepareEditorSkins decoded, each handed out once.
struct TPrepared {
  std::mutex Lock;
  std::condition_variable Ready;
  // Both flags are read and written under Lock. Started means that a result will come, so waiting
  // is allowed; Done means that Pictures is filled.
  bool Started = false, Done = false;
  std::map<std::string, TBitmap32> Pictures;
};

TPrepared& Prepared() {
  static TPrepared p;
  return p;
}

// Resource names compare case-insensitively.
std::string Key(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return name;
}

// Waits for the whole batch, not just for the picture asked for. The picture is moved out and its
// entry erased, so a second request for the same name returns false and the caller loads it.
bool TakePrepared(const std::string& name, TBitmap32& bmp) {
  TPrepared& p = Prepared();
  std::unique_lock<std::mutex> g(p.Lock);
  if (!p.Started) return false;
  p.Ready.wait(g, [&] { return p.Done; });
  auto it = p.Pictures.find(Key(name));
  if (it == p.Pictures.end()) return false;
  bmp = std::move(it->second);
  p.Pictures.erase(it);
  return true;
}

}  // namespace

void PrepareEditorSkins() {
  TPrepared& p = Prepared();
  {
    std::lock_guard<std::mutex> g(p.Lock);
    if (p.Started) return;
    p.Started = true;
  }
  try {
    KeptThreads::Run([&p] {
      std::map<std::string, TBitmap32> decoded;
      // Decoding runs without the lock. Indexing the map creates the entry before the load, so a
      // failed load has to erase it again; otherwise an empty picture would be handed out.
      for (const std::string& name : ResourceNames(RT_BITMAP))
        if (name.rfind("Editor_", 0) == 0 && !LoadSkinBitmap(name, decoded[Key(name)])) decoded.erase(Key(name));
      std::lock_guard<std::mutex> g(p.Lock);
      // Pictures and Done change under one lock, so a waiting thread that sees Done also finds the
      // pictures.
      p.Pictures = std::move(decoded);
      p.Done = true;
      p.Ready.notify_all();
    });
  } catch (const std::system_error&) {
    // Without this step TakePrepared would wait for a Done that no thread sets.
    std::lock_guard<std::mutex> g(p.Lock);
    p.Started = false;  // no thread: the window decodes them itself
  }
}

const std::vector<TEditorSkinEntry>& EditorSkinEntries() { return Entries(); }

TBitmap32 EditorSkin(const std::string& name, int32_t w, int32_t h, std::function<TBitmap32()> draw) {
  auto& entries = Entries();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const TEditorSkinEntry& e) { return e.Name == name; });
  if (it == entries.end()) it = entries.insert(entries.end(), TEditorSkinEntry{name, w, h, {}});
  // A repeated name keeps its place in the list but takes the latest size and painter.
  it->Width = w;
  it->Height = h;
  it->Draw = draw;
  TBitmap32 bmp;
  // A picture of another size is dropped and the painter runs, so callers always get the size they
  // asked for as long as draw keeps to it.
  if ((TakePrepared(name, bmp) || LoadSkinBitmap(name, bmp)) && bmp.Width() == w && bmp.Height() == h) return bmp;
  return draw();
}

// Here h is the height of one frame, while the recorded size is the whole strip: 70 x 69 becomes
// 70 x 207. The painter captures by value because the entry keeps it after this call.
TBitmap32 EditorButtonSkin(const std::string& button, TEditorSkinLook look, int32_t w, int32_t h,
                           const std::string& caption) {
  const TEditorGlyph glyph = EditorGlyphOfButton(button);
  return EditorSkin("Editor_" + button, w, 3 * h, [=] { return EditorButtonStrip(look, w, h, caption, glyph); });
}
