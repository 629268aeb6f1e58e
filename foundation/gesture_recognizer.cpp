/*
 * Follows the contacts of a touch sequence through a small state machine and reports gestures
 * through the callbacks. Feed takes each message in three passes (presses, moves, releases) and
 * moves FMode from gmNone to a pan, or through gmTwo to a zoom, rotation or tap. Once a two-finger
 * gesture ends, gmDone blocks further ones until the last contact lifts. The contacts, the mode
 * and the angle and distance baselines are shared by all passes, so messages must arrive in order.
 */
#include "foundation/gesture_recognizer.h"

#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Each axis is tested alone and the slop itself does not count: with slop 6, a shift of (6, 6) is
// still at rest and (7, 0) is past.
bool Past(TPoint a, TPoint b, int32_t slop) {
  const TPoint d = PointAbsDelta(a, b);
  return d.X > slop || d.Y > slop;
}

// The angle of b seen from a, counter-clockwise on the screen (y grows down).
double ScreenAngle(TPoint a, TPoint b) { return std::atan2(-(double(b.Y) - a.Y), double(b.X) - a.X); }

// X goes into the low 16 bits and Y into the next 16, each in two's complement: (-2, 3) gives
// 0x0003FFFE.
uint64_t Packed(TPoint d) {
  return (uint64_t(uint32_t(d.Y) & 0xFFFFu) << 16) | (uint64_t(uint32_t(d.X)) & 0xFFFFu);
}

}  // namespace

void TGestureRecognizer::Reset() {
  FContacts.clear();
  FMode = gmNone;
  FFirstHeld = false;
  FTogether = false;
}

void TGestureRecognizer::Send(uint32_t id, uint32_t flags, TPoint location, uint64_t arguments) {
  if (!OnGesture) return;
  TGestureInfo g;
  g.Id = id;
  g.Flags = flags;
  g.Location = location;
  g.Arguments = arguments;
  OnGesture(g);
}

// Finds the two oldest contacts by Order, because the map is sorted by id and not by arrival. With
// a single contact it returns false but still sets a. The pointers hold until that contact is
// erased.
bool TGestureRecognizer::TwoContacts(TContact*& a, TContact*& b) {
  a = b = nullptr;
  for (auto& [id, c] : FContacts) {
    if (!a || c.Order < a->Order) {
      b = a;
      a = &c;
    } else if (!b || c.Order < b->Order) {
      b = &c;
    }
  }
  return a && b;
}

// The angle jumps at half a turn, so the step since the last angle is wrapped before it is added:
// from 179 to -179 degrees gives -358, which becomes +2. The caller must store the total and the
// new angle together, or the step counts twice.
double TGestureRecognizer::TurnedRadians(const TContact& a, const TContact& b) const {
  double d = ScreenAngle(a.Now, b.Now) - FLastAngle;
  while (d > Pi) d -= 2 * Pi;
  while (d <= -Pi) d += 2 * Pi;
  return FTurned + d;
}

void TGestureRecognizer::StartTwo() {
  TContact *a, *b;
  if (!TwoContacts(a, b)) return;
  FStartDistance = PointDistanceF(a->Now, b->Now);
  FStartAngle = FLastAngle = ScreenAngle(a->Now, b->Now);
  FTurned = 0;
}

// Leaves FMode to the caller. Zoom and rotation replace the given location by the midpoint, so
// both contacts must still be in the map.
void TGestureRecognizer::EndMode(TPoint location) {
  TContact *a, *b;
  switch (FMode) {
    case gmPan: Send(GID_PAN, GF_END, location); break;
    case gmZoom:
      if (TwoContacts(a, b)) location = MidPointRound(a->Now, b->Now);
      Send(GID_ZOOM, GF_END, location, TwoContacts(a, b) ? uint64_t(std::lround(PointDistanceF(a->Now, b->Now))) : 0);
      break;
    case gmRotate:
      if (TwoContacts(a, b)) location = MidPointRound(a->Now, b->Now);
      Send(GID_ROTATE, GF_END, location, RotateAngleToArgument(FTurned));
      break;
    default: break;
  }
}

void TGestureRecognizer::Feed(const TTouchMessage& Message) {
  if (Message.Contacts.empty()) return;
  ++FMessages;
  // New contacts first, then moves, then releases: a message may carry all three.
  for (const TTouchContact& c : Message.Contacts) {
    // A repeated press of a known id is ignored here and in the move pass too.
    if (c.State != tpsPressed || FContacts.count(c.Id)) continue;
    if (FContacts.empty()) {
      FMode = gmNone;
      FFirstHeld = false;
      FTogether = false;
      if (OnGestureNotify) OnGestureNotify(TGestureNotify{c.Point});
      Send(GID_BEGIN, GF_BEGIN, c.Point);
    }
    TContact k;
    k.Start = k.Now = c.Point;
    k.Order = FNextOrder++;
    k.Message = FMessages;
    FContacts[c.Id] = k;
    // Only the second contact decides the mode; later ones are tracked without changing it.
    if (FContacts.size() == 2) {
      TContact *a, *b;
      TwoContacts(a, b);
      if (FMode == gmPan) {
        Send(GID_PAN, GF_END, a->Now);
        FMode = gmDone;
      } else if (FMode == gmNone) {
        FFirstHeld = !a->Moved;
        FTogether = a->Message == FMessages;
        FMode = gmTwo;
        StartTwo();
      }
    }
  }

  bool moved = false;
  for (const TTouchContact& c : Message.Contacts) {
    auto it = FContacts.find(c.Id);
    // Releases pass through here as well, so a last shift is counted before the tap tests below.
    if (it == FContacts.end() || c.State == tpsPressed) continue;
    TContact& k = it->second;
    if (k.Now == c.Point) continue;
    k.Now = c.Point;
    if (!k.Moved && Past(k.Now, k.Start, PanSlop)) k.Moved = true;
    moved = true;
  }
  if (moved) {
    TContact *a, *b;
    if (FContacts.size() == 1) {
      TContact& only = FContacts.begin()->second;
      if (FMode == gmNone && only.Moved) {
        FMode = gmPan;
        Send(GID_PAN, GF_BEGIN, only.Now);
      } else if (FMode == gmPan) {
        Send(GID_PAN, 0, only.Now);
      }
    } else if (TwoContacts(a, b)) {
      const TPoint mid = MidPointRound(a->Now, b->Now);
      const float distance = PointDistanceF(a->Now, b->Now);
      const double turned = TurnedRadians(*a, *b);
      FTurned = turned;
      FLastAngle = ScreenAngle(a->Now, b->Now);
      if (FMode == gmTwo) {
        // Zoom is tested first and wins when both slops are passed at once. From a start distance
        // of 100, 110 is not enough; 112 sends a begin with 100, then an update with 112 below.
        if (std::fabs(distance - FStartDistance) > ZoomSlop) {
          FMode = gmZoom;
          Send(GID_ZOOM, GF_BEGIN, mid, uint64_t(std::lround(FStartDistance)));
        } else if (std::fabs(turned) * 180 / Pi > RotateSlop) {
          FMode = gmRotate;
          Send(GID_ROTATE, GF_BEGIN, mid, RotateAngleToArgument(0));
        }
      }
      if (FMode == gmZoom) Send(GID_ZOOM, 0, mid, uint64_t(std::lround(distance)));
      else if (FMode == gmRotate) Send(GID_ROTATE, 0, mid, RotateAngleToArgument(turned));
    }
  }

  std::vector<int32_t> released;
  for (const TTouchContact& c : Message.Contacts)
    if (c.State == tpsReleased && FContacts.count(c.Id)) released.push_back(c.Id);
  // The ids were gathered beforehand because this loop erases contacts, and the tap test needs to
  // know how many lift together.
  for (int32_t id : released) {
    const TContact k = FContacts[id];
    // With three or more contacts down, a release just removes its contact and the mode stays.
    if (FContacts.size() == 2) {
      TContact *a, *b;
      TwoContacts(a, b);
      const bool isSecond = b->Order == k.Order;
      if (FMode == gmZoom || FMode == gmRotate) {
        EndMode(k.Now);
      } else if (FMode == gmTwo) {
        const bool bothNow = released.size() == 2;
        // Press and tap needs the later finger to lift alone, after arriving in a later message
        // than the first. Other unmoved pairs count as a two-finger tap.
        if (isSecond && !bothNow && FFirstHeld && !FTogether && !a->Moved && !b->Moved) {
          // One finger held, the other tapped beside it.
          const TPoint d{b->Now.X - a->Now.X, b->Now.Y - a->Now.Y};
          Send(GID_PRESSANDTAP, GF_BEGIN, a->Now, Packed(d));
          Send(GID_PRESSANDTAP, GF_END, a->Now, Packed(d));
        } else if (!a->Moved && !b->Moved) {
          const TPoint mid = MidPointRound(a->Now, b->Now);
          const uint64_t dist = uint64_t(std::lround(PointDistanceF(a->Now, b->Now)));
          Send(GID_TWOFINGERTAP, GF_BEGIN, mid, dist);
          Send(GID_TWOFINGERTAP, GF_END, mid, dist);
        }
      }
      FMode = gmDone;
    } else if (FContacts.size() == 1) {
      if (FMode == gmPan) EndMode(k.Now);
    }
    // Erased only now, since the end and tap messages above read both positions.
    FContacts.erase(id);
    if (FContacts.empty()) {
      Send(GID_END, GF_END, k.Now);
      FMode = gmNone;
    }
  }
  if (Message.Last && !FContacts.empty()) {
    // The sequence ended without releases for every contact.
    const TPoint at = FContacts.begin()->second.Now;
    // Must come before the clear, as a zoom or rotation takes its final midpoint from the
    // contacts.
    EndMode(at);
    FContacts.clear();
    Send(GID_END, GF_END, at);
    FMode = gmNone;
  }
}
