/*
 * Ties cursor numbers to picture resources and hot spots, registers the pictures with Screen, and
 * picks a resize cursor for an angle. Start-up walks the program's number range, turns each number
 * into a resource name, finds the hot spot under that name and loads the picture. Afterwards a
 * viewer is given a cursor by number alone. The numbers chosen for angles rely on the order of the
 * resize names, so the tables and the angle formula have to change together.
 */
#include "foundation/cursors.h"

#include <cmath>
#include <string>

#include "platform/application.h"
#include "platform/pixel_view.h"
#include "platform/resources.h"

namespace {

constexpr const char* CursorType = "CURSOR";

// Numbers 100..131 in order.
const char* const ToolCursors[] = {
    "Cur_Default_Black", "Cur_Default_Black32", "Cur_Default_Small", "Cur_Default_Hand", "Cur_Hand",
    "Cur_HandGrab",      "Cur_Hint",            "Cur_Zoom_In",       "Cur_Zoom_Out",     "Cur_Doc_Ruler",
    "Cur_Page_Left",     "Cur_Page_Right",      "Cur_Draw_Pen",      "Cur_Draw_Spoid",   "Cur_Draw_Erase",
    "Cur_Draw_Fill",     "Cur_Doc_Move",        "Cur_Doc_Drag",      "Cur_Doc_Text",     "Cur_Txt_Lock",
    "Cur_Txt_Lock_No",   "Cur_Path_Add",        "Cur_Path_Close",    "Cur_Path_Delete",  "Cur_Path_Move",
    "Cur_Path_Start",    "Cur_Path_Toggle",     "Cur_Obj_Move",      "Cur_Obj_Property", "Cur_Obj_Rotate",
    "Cur_Obj_Lock",      "Cur_Obj_Lock_No",
};

// Index i stands for 10 * i degrees; both the number lookup and the angle formula count on this
// order.
const char* const ResizeNames[] = {
    "Cur_Obj_Resize_000", "Cur_Obj_Resize_010", "Cur_Obj_Resize_020", "Cur_Obj_Resize_030", "Cur_Obj_Resize_040",
    "Cur_Obj_Resize_050", "Cur_Obj_Resize_060", "Cur_Obj_Resize_070", "Cur_Obj_Resize_080", "Cur_Obj_Resize_090",
    "Cur_Obj_Resize_100", "Cur_Obj_Resize_110", "Cur_Obj_Resize_120", "Cur_Obj_Resize_130", "Cur_Obj_Resize_140",
    "Cur_Obj_Resize_150", "Cur_Obj_Resize_160", "Cur_Obj_Resize_170",
};

}  // namespace

const std::vector<TCursorPicture>& CursorPictures() {
  // Hot spots: the arrows' tips, the tools' working points, the middle of
  // the symmetric pictures.
  static const std::vector<TCursorPicture> pictures = [] {
    // Looked up by name, so the order is free, but a cursor whose name has no entry here is not
    // registered.
    std::vector<TCursorPicture> v = {
        {"Cur_Default_Black", 1, 1},  {"Cur_Default_Black32", 1, 1}, {"Cur_Default_Small", 1, 1},
        {"Cur_Default_Hand", 1, 1},   {"Cur_Hand", 15, 15},          {"Cur_HandGrab", 15, 15},
        {"Cur_Hint", 1, 1},           {"Cur_Zoom_In", 12, 12},       {"Cur_Zoom_Out", 12, 12},
        {"Cur_Doc_Ruler", 15, 15},    {"Cur_Page_Left", 4, 15},      {"Cur_Page_Right", 27, 15},
        {"Cur_Draw_Pen", 2, 29},      {"Cur_Draw_Spoid", 2, 29},     {"Cur_Draw_Erase", 6, 25},
        {"Cur_Draw_Fill", 27, 24},    {"Cur_Doc_Move", 15, 15},      {"Cur_Doc_Drag", 15, 15},
        {"Cur_Doc_Text", 15, 15},     {"Cur_Txt_Lock", 10, 15},      {"Cur_Txt_Lock_No", 10, 15},
        {"Cur_Path_Add", 1, 1},       {"Cur_Path_Close", 1, 1},      {"Cur_Path_Delete", 1, 1},
        {"Cur_Path_Move", 1, 1},      {"Cur_Path_Start", 1, 1},      {"Cur_Path_Toggle", 1, 1},
        {"Cur_Obj_Move", 15, 15},     {"Cur_Obj_Property", 1, 1},    {"Cur_Obj_Rotate", 15, 15},
        {"Cur_Obj_Lock", 1, 1},       {"Cur_Obj_Lock_No", 1, 1},
    };
    for (const char* name : ResizeNames) v.push_back({name, 15, 15});
    v.push_back({"Cur_Obj_Resize_360", 15, 15});
    v.push_back({"Cur_Obj_Resize_045", 15, 15});
    v.push_back({"Cur_Obj_Resize_135", 15, 15});
    return v;
  }();
  return pictures;
}

// Gives null outside 100..172. Opposite directions share a picture: 145 and 163 both give index
// 13, Cur_Obj_Resize_130, for 130 and 310 degrees.
const char* CursorResourceName(int32_t No) {
  if (No >= 100 && No <= 131) return ToolCursors[No - 100];
  if (No >= 132 && No <= 149) return ResizeNames[No - 132];
  if (No >= 150 && No <= 167) return ResizeNames[No - 150];
  if (No == 168) return "Cur_Obj_Resize_360";
  if (No == 169 || No == 171) return "Cur_Obj_Resize_045";
  if (No == 170 || No == 172) return "Cur_Obj_Resize_135";
  return nullptr;
}

int InitializeCursors() {
  int registered = 0;
  for (int32_t no = FirstProgramCursor; no <= LastProgramCursor; ++no) {
    // Every number in the range must have a name, since a std::string cannot be built from null.
    const std::string name = CursorResourceName(no);
    const TCursorPicture* pic = nullptr;
    for (const TCursorPicture& p : CursorPictures())
      if (name == p.Name) pic = &p;
    TResourcePicture picture;
    // A missing picture is passed over and the rest still load; the returned count then falls
    // short of the range.
    if (!pic || !LoadResourcePicture(CursorType, name, picture)) continue;
    TPixelView view;
    // The view only points into picture, which lives until the end of this pass of the loop.
    view.Bits = picture.Pixels.data();
    view.Width = picture.Width;
    view.Height = picture.Height;
    view.Stride = picture.Width * 4;
    view.Format = TPixelViewFormat::pvBGRA32;
    view.RowOrder = TPixelRowOrder::roTopDown;
    Screen.RegisterCursor(static_cast<TCursor>(no), view, pic->HotX, pic->HotY);
    ++registered;
  }
  return registered;
}

void SetViewerCursor(TControl* Viewer, TCursor Cursor) {
  if (Viewer) Viewer->SetCursor(Cursor);
}

void SetViewerCursorNo(TControl* Viewer, uint8_t No) { SetViewerCursor(Viewer, static_cast<TCursor>(No)); }

uint8_t ResizeCursorForAngle(float Angle) {
  // fmod of an infinity or NaN is NaN, which would fail every comparison below and reach the
  // conversion to int.
  if (!std::isfinite(Angle)) return 132;
  double a = std::fmod(double(Angle), 360.0);
  // fmod keeps the sign of its argument, so -90 becomes 270 here.
  if (a < 0) a += 360;
  if (a > 355 || a <= 5) return 132;
  // The diagonals have their own pictures in windows of six degrees, tested before the ten-degree
  // steps, which would otherwise give 136 for 45.
  if (a > 42 && a <= 48) return 169;
  if (a > 132 && a <= 138) return 170;
  if (a > 222 && a <= 228) return 171;
  if (a > 312 && a <= 318) return 172;
  // Here a lies above 5 and up to 355, so the step is 1..35 and the result 133..167. Each step
  // ends 5 degrees past its multiple of ten: 15 gives 133 and 16 gives 134. For 90, ceil(8.5) is 9
  // and the result 141, Cur_Obj_Resize_090; 270 gives 159, the same picture.
  return static_cast<uint8_t>(132 + static_cast<int>(std::ceil((a - 5) / 10)));
}
