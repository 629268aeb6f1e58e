// Turns the raw touch messages of one control into the gesture messages the
// system's gesture engine would send (foundation/touch_input.h decodes them):
// a notify point and begin at the first contact, pan while one contact moves
// past a slop, zoom or rotate for two contacts, two-finger tap (both land
// in one message, or both lift in one, or the first lifts first), press and
// tap (one contact held while a later second one taps), end when the last
// one lifts.
// Taps come as a begin and an end message; zoom and rotate end when a
// finger lifts. Points are screen pixels, as the messages carry them.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "foundation/touch_input.h"

class TGestureRecognizer final {
public:
  // Movement (pixels) before a contact counts as moved.
  int32_t PanSlop = 6;
  // Change of the finger distance (pixels) that makes a zoom, and of the
  // fingers' angle (degrees) that makes a rotation.
  int32_t ZoomSlop = 10;
  float RotateSlop = 4;

  std::function<void(const TGestureNotify&)> OnGestureNotify;
  std::function<void(const TGestureInfo&)> OnGesture;

  void Feed(const TTouchMessage& Message);
  // Forgets every contact without sending anything.
  void Reset();

private:
  enum TMode : uint8_t { gmNone, gmPan, gmTwo, gmZoom, gmRotate, gmDone };
  struct TContact {
    TPoint Start;
    TPoint Now;
    bool Moved = false;
    int32_t Order = 0;
    uint32_t Message = 0;  // the message that brought it
  };
  void Send(uint32_t id, uint32_t flags, TPoint location, uint64_t arguments = 0);
  void StartTwo();
  void EndMode(TPoint location);
  bool TwoContacts(TContact*& a, TContact*& b);
  double TurnedRadians(const TContact& a, const TContact& b) const;

  std::map<int32_t, TContact> FContacts;
  int32_t FNextOrder = 0;
  TMode FMode = gmNone;
  bool FFirstHeld = false;  // the first contact stayed put when the second came
  bool FTogether = false;   // both came in one message: a two-finger tap
  uint32_t FMessages = 0;
  float FStartDistance = 0;
  double FStartAngle = 0;
  double FTurned = 0;
  double FLastAngle = 0;
};
