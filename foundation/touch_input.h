// Touch and gesture input turned into plain records: the gesture record of
// one gesture message (kind, phase, location, the two points of a two-finger
// gesture and its zoom factor or angle), and the two-finger tracker of the
// page editor, which decides after a few samples whether the fingers zoom or
// rotate and then reports only the changes that matter. The gesture
// messages come from foundation/gesture_recognizer.h, the raw touch messages
// from the platform layer's touch delivery.
#pragma once
#include <cstdint>

#include "foundation/geometry.h"
#include "platform/controls.h"

// Gesture ids and flags as the system numbers them.
constexpr uint32_t GID_BEGIN = 1, GID_END = 2, GID_ZOOM = 3, GID_PAN = 4, GID_ROTATE = 5, GID_TWOFINGERTAP = 6,
                   GID_PRESSANDTAP = 7;
constexpr uint32_t GF_BEGIN = 1, GF_INERTIA = 2, GF_END = 4;

// The gesture information of one gesture message. HasData false stands for
// a message whose information could not be read: it decodes to nothing.
struct TGestureInfo {
  bool HasData = true;
  uint32_t Id = 0;
  uint32_t Flags = 0;
  TPoint Location;        // screen pixels
  uint64_t Arguments = 0;  // zoom: finger distance; rotate: encoded angle
};

// Sent before a gesture starts: where it starts.
struct TGestureNotify {
  TPoint Location;
};

struct TGestureRec {
  uint8_t Kind = 0;   // gesture id 1..7, 0 for any other
  uint8_t State = 0;  // 0 none, 1 begins, 2 in progress, 3 ends
  TPoint Location;
  TPoint First;
  TPoint Second;
  float Value = 0;  // zoom: distance / start distance; rotate: degrees
};

struct TTouchState {
  uint8_t Event = 0;  // 0 none, 1 begin, 2 update, 3 end
  uint8_t Mode = 0;   // 0 undecided, 3 zoom, 5 rotate
  TPoint Centre;
  TPoint First;
  TPoint Second;
  int32_t Count = 0;
  bool Changed = false;
  uint8_t Phase = 0;  // 0 idle, 1 two fingers down, 2 released
  TPoint StartCentre;
  float StartAngle = 0;
  float StartDistance = 0;
  TPoint LastCentre;
  float LastAngleDelta = 0;
  float LastScale = 0;
  float ScaleChange = 0;
  float AngleChange = 0;
};

// Clears the shared gesture state and the kept contacts.
void InitializeTouchInput();

void DecodeGestureMsg(const TGestureInfo& Message, TGestureRec& G);
TPoint GetGestureNotifyPoint(const TGestureNotify& Message);
// Contacts are mapped from screen pixels by Viewer's ScreenToClient (as they
// are when Viewer is null).
void DecodeTouchMsg(const TControl* Viewer, const TTouchMessage& Message, TTouchState& T);
bool IsTouchGestureActive();

TPoint PointAbsDelta(TPoint A, TPoint B);
void PointInc(TPoint& P, TPoint D);
TPoint MirrorPoint(TPoint P, TPoint Q);
TPoint MidPointRound(TPoint A, TPoint B);
float PointDistanceF(TPoint A, TPoint B);
// Degrees of A - B, in [0, 360).
float PointAngleF(TPoint A, TPoint B);
uint8_t GestureState(uint32_t Flags);

// The system's angle argument of a rotation gesture and back (radians).
uint64_t RotateAngleToArgument(double radians);
double RotateAngleFromArgument(uint64_t argument);
