// The program's own mouse cursors: numbers 100..172 registered with the
// screen from the CURSOR pictures (32 x 32 with alpha), and the choice of
// the resize arrow that matches an object's rotation.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/controls.h"

constexpr TCursor FirstProgramCursor = 100, LastProgramCursor = 172;

// One picture of the CURSOR resources with its hot spot.
struct TCursorPicture {
  const char* Name;
  int32_t HotX;
  int32_t HotY;
};
// The 53 pictures, tool cursors first, then the resize arrows.
const std::vector<TCursorPicture>& CursorPictures();
// The resource name of a cursor number, or null outside 100..172.
const char* CursorResourceName(int32_t No);

// Registers every program cursor; missing pictures stay unregistered.
// Returns how many were registered.
int InitializeCursors();

void SetViewerCursor(TControl* Viewer, TCursor Cursor);
void SetViewerCursorNo(TControl* Viewer, uint8_t No);
// Cursor number 132..172 for an object turned by Angle degrees.
uint8_t ResizeCursorForAngle(float Angle);
