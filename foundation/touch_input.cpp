/*
 * Decodes gesture messages and raw two-finger touches into records for the caller.
 * DecodeGestureMsg keeps its start values in the shared U, so a gesture's messages must arrive in
 * order: GID_BEGIN sets the start point, the message with the begin flag sets the reference
 * values, and later ones are measured against them. DecodeTouchMsg keeps its progress in the
 * caller's TTouchState, which must be passed again with each message; U holds just the latest
 * contacts and the active flag.
 */
#include "foundation/touch_input.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Shared by every control: one gesture runs at a time.
struct TGestureUnitState {
  TPoint BeginPt;
  uint64_t ZoomStartArg = 0;
  TPoint Mirror;
  int32_t RotateSamples = 0;
  uint8_t RotatePhase = 0;  // 0 waiting for the third sample, 1 begun
  float RotateStartAngle = 0;
  float RotateLastAngle = 0;
  TGestureNotify LastNotify;
  // Kept between messages: a message with fewer points overwrites only the first entries.
  TPoint Contacts[2];
  bool TouchActive = false;
};

TGestureUnitState U;

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

void InitializeTouchInput() { U = TGestureUnitState{}; }

TPoint PointAbsDelta(TPoint A, TPoint B) { return TPoint{std::abs(A.X - B.X), std::abs(A.Y - B.Y)}; }

void PointInc(TPoint& P, TPoint D) {
  P.X += D.X;
  P.Y += D.Y;
}

TPoint MirrorPoint(TPoint P, TPoint Q) { return TPoint{2 * P.X - Q.X, 2 * P.Y - Q.Y}; }

TPoint MidPointRound(TPoint A, TPoint B) {
  // The sum is formed in double, so large coordinates cannot overflow an int.
  return TPoint{RoundHalfEven((double(A.X) + B.X) / 2), RoundHalfEven((double(A.Y) + B.Y) / 2)};
}

float PointDistanceF(TPoint A, TPoint B) {
  return static_cast<float>(std::hypot(double(A.X) - B.X, double(A.Y) - B.Y));
}

float PointAngleF(TPoint A, TPoint B) {
  // std::atan2 answers from -180 to 180 degrees, and negative angles are moved up by a full turn:
  // A (0,0) and B (0,10) give -90, hence 270.
  double a = std::atan2(double(A.Y) - B.Y, double(A.X) - B.X) * 180.0 / Pi;
  if (a < 0) a += 360;
  return static_cast<float>(a);
}

uint8_t GestureState(uint32_t Flags) {
  // The end flag is tested first, so a message carrying both begin and end counts as an end.
  if (Flags & GF_END) return 3;
  if (Flags & GF_BEGIN) return 1;
  return 2;
}

uint64_t RotateAngleToArgument(double radians) {
  // Maps -2 Pi to 2 Pi linearly onto 0 to 65535; 0 radians gives 32767.5, stored as 32768.
  const double a = (radians + 2 * Pi) / (4 * Pi) * 65535.0;
  // Written as a negation so that NaN also ends here, before the integer conversion.
  if (!(a > 0)) return 0;
  return a >= 65535.0 ? 65535 : static_cast<uint64_t>(std::llround(a));
}

double RotateAngleFromArgument(uint64_t argument) {
  // The system's published conversion, with its constants.
  return double(argument) / 65535.0 * 4.0 * 3.14159265 - 6.2831853;
}

void DecodeGestureMsg(const TGestureInfo& Message, TGestureRec& G) {
  // Reset before the data check, so an unreadable message leaves no values of the previous one.
  G = TGestureRec{};
  if (!Message.HasData) return;
  G.Kind = Message.Id >= 1 && Message.Id <= 7 ? static_cast<uint8_t>(Message.Id) : 0;
  G.Location = Message.Location;
  switch (Message.Id) {
    case GID_BEGIN:
      U.BeginPt = Message.Location;
      break;
    case GID_ZOOM:
      G.State = GestureState(Message.Flags);
      if (G.State == 1) {
        U.ZoomStartArg = Message.Arguments;
        // Takes Location as the midpoint of the two fingers: start (30,40) and Location (50,40)
        // put the second point at (70,40).
        U.Mirror = MirrorPoint(Message.Location, U.BeginPt);
      }
      G.First = U.BeginPt;
      G.Second = U.Mirror;
      // Fingers that started on one point count as no change.
      G.Value = U.ZoomStartArg == 0 ? 1.0f : static_cast<float>(double(Message.Arguments) / double(U.ZoomStartArg));
      break;
    case GID_PAN:
    case GID_TWOFINGERTAP:
    case GID_PRESSANDTAP:
      G.State = GestureState(Message.Flags);
      break;
    case GID_ROTATE: {
      const uint8_t p = GestureState(Message.Flags);
      const float angle = static_cast<float>(RotateAngleFromArgument(Message.Arguments) * 180.0 / Pi);
      if (p == 1) {
        U.RotateSamples = 0;
        U.RotatePhase = 0;
        U.Mirror = MirrorPoint(Message.Location, U.BeginPt);
        G.State = 0;
      } else {
        ++U.RotateSamples;
        G.State = 0;
        // The first two samples after the begin message are only counted. The third reports state
        // 1, later ones 2, and the end 3.
        if (U.RotateSamples > 2) {
          G.First = U.BeginPt;
          G.Second = U.Mirror;
          if (U.RotatePhase == 0) {
            U.RotatePhase = 1;
            // A gesture ending on its third sample has reported no beginning, so it reports
            // nothing at all.
            G.State = p == 3 ? 0 : 1;
            U.RotateStartAngle = angle;
          } else {
            G.State = p == 2 ? 2 : 3;
          }
        }
      }
      G.Value = angle;
      U.RotateLastAngle = angle;
      break;
    }
    default:
      G.State = 0;
      break;
  }
}

TPoint GetGestureNotifyPoint(const TGestureNotify& Message) {
  U.LastNotify = Message;
  return Message.Location;
}

void DecodeTouchMsg(const TControl* Viewer, const TTouchMessage& Message, TTouchState& T) {
  const size_t have = Message.Contacts.size() < 2 ? Message.Contacts.size() : 2;
  for (size_t i = 0; i < have; ++i) {
    const TPoint p = Message.Contacts[i].Point;
    U.Contacts[i] = Viewer ? Viewer->ScreenToClient(p) : p;
  }
  // The first one-finger message after two fingers moves Phase from 1 to 2, which reports the end;
  // the next returns it to 0.
  if (Message.Count == 1) {
    if (T.Phase == 1) T.Phase = 2;
    else if (T.Phase == 2) T.Phase = 0;
  } else if (Message.Count >= 2) {
    if (T.Phase == 0) T.Phase = 1;
  }
  T.Changed = true;
  if (T.Phase == 0) {
    T.First = U.Contacts[0];
    T.Count = 0;
    T.Mode = 0;
    T.Event = 0;
  } else if (T.Phase == 1) {
    T.First = U.Contacts[0];
    T.Second = U.Contacts[1];
    T.Centre = MidPointRound(T.First, T.Second);
    const float distance = PointDistanceF(T.First, T.Second);
    const float angle = PointAngleF(T.First, T.Second);
    // The first two-finger sample sets the reference and the next five only refresh the points.
    // The seventh, with Count at 6, decides between zoom and rotate.
    if (T.Count == 0) {
      T.StartCentre = T.Centre;
      T.StartDistance = distance;
      T.StartAngle = angle;
    } else if (T.Count == 6) {
      // Coincident fingers have no scale: they count as unchanged.
      if (T.StartDistance <= 0)
        T.ScaleChange = 0;
      else if (distance <= 0)
        T.ScaleChange = 100;
      else
        T.ScaleChange = std::fabs((T.StartDistance / distance - 1) * 100);
      T.AngleChange = std::fabs(T.StartAngle - angle);
      // Rotation needs more than 0.7 degrees of turn with less than 10 percent of scale change.
      // Distances of 100 at the start and 125 now give |0.8 - 1| * 100 = 20, so that is a zoom
      // whatever the angle.
      T.Mode = T.AngleChange > 0.7f && T.ScaleChange < 10 ? 5 : 3;
      // The reference is taken anew at the decision, so updates start from scale 1 and angle 0
      // without a jump.
      T.StartCentre = T.Centre;
      T.StartDistance = distance;
      T.StartAngle = angle;
      T.LastCentre = T.Centre;
      T.LastScale = 1;
      T.LastAngleDelta = 0;
      T.Event = 1;
    } else if (T.Count > 6) {
      const float scale = T.StartDistance > 0 ? distance / T.StartDistance : 1.0f;
      const float delta = angle - T.StartAngle;
      // Compared with the last values reported as changed, not with the previous sample, so a slow
      // movement adds up until it passes a threshold.
      if (std::fabs(T.LastScale - scale) < 0.01f && std::fabs(T.LastAngleDelta - delta) < 0.4f) {
        T.Changed = false;
      } else {
        T.LastCentre = T.Centre;
        T.LastScale = scale;
        T.LastAngleDelta = delta;
      }
      // Set for unchanged samples too; callers tell them apart by Changed.
      T.Event = 2;
    }
    ++T.Count;
  } else {
    // Makes the next two-finger touch set a new reference.
    T.Count = 0;
    T.Event = 3;
  }
  U.TouchActive = T.Event == 1 || T.Event == 2;
}

bool IsTouchGestureActive() { return U.TouchActive; }
