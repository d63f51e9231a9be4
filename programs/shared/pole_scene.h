// The scene of the two 3D magnetic field programs (magfield3d_a draws it with OpenGL,
// magfield3d_b through the flat camera): eight poles of charge +1 or -1 at random in a cube and
// 8096 tracers drifting along their field. A tracer is taken back when it leaves the cube or
// comes near a -1 pole, and starts again on the sphere of a random +1 pole.
#ifndef PROGRAMS_SHARED_POLE_SCENE_H
#define PROGRAMS_SHARED_POLE_SCENE_H

#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/random.h"

namespace shared {

constexpr int kPoles = 8;
constexpr int kTracers = 8096;
constexpr double kCube = 20;  // the cube spans -kCube..kCube on each axis
constexpr double kPoleRadius = 0.5;
constexpr double kCaptureLimit = 2 * kPoleRadius;  // squared distance to a -1 pole
constexpr double kFieldDivisor = 8;
constexpr double kMoveFactor = 10;
constexpr double kHalfSegment = 0.125;  // half the length of a tracer's stroke

struct SpacePole {
  double x, y, z;
  int32_t charge;  // +1 or -1
};

struct Tracer {
  double x, y, z;
};

struct PoleScene {
  SpacePole spacePoles[kPoles];
  Tracer tracers[kTracers];
  int32_t positivePoles[kPoles];  // indices of the +1 poles, ascending
  int32_t positiveCount;          // at least 1
  double segmentScale;            // kept from one tracer to the next when the field is zero
};

// A whole coordinate in -20..19.
inline double RandomCoordinate() {
  return RandomInt(2 * static_cast<int32_t>(kCube)) - kCube;
}

// Lists the +1 poles; when there is none, pole 0 becomes +1.
inline void FindPositivePoles(PoleScene& s) {
  s.positiveCount = 0;
  for (int k = 0; k < kPoles; ++k) {
    if (s.spacePoles[k].charge > 0) s.positivePoles[s.positiveCount++] = k;
  }
  if (s.positiveCount == 0) {
    s.spacePoles[0].charge = 1;
    s.positivePoles[0] = 0;
    s.positiveCount = 1;
  }
}

// Tracers, then poles (x, y, z, then the charge), at random whole coordinates; then the list
// of +1 poles.
inline void PlaceScene(PoleScene& s) {
  for (Tracer& t : s.tracers) {
    t.x = RandomCoordinate();
    t.y = RandomCoordinate();
    t.z = RandomCoordinate();
  }
  for (SpacePole& pole : s.spacePoles) {
    pole.x = RandomCoordinate();
    pole.y = RandomCoordinate();
    pole.z = RandomCoordinate();
    pole.charge = RandomInt(2) == 0 ? -1 : 1;
  }
  FindPositivePoles(s);
}

// The field at p, divided by kFieldDivisor, into b: each pole adds charge d / |d|^2 for d = p
// minus its centre. True when p is captured: outside the cube (tested first, b stays 0; a
// coordinate that is not a number counts as outside) or within the capture limit of a -1 pole
// (b then holds the field of the poles before that one). A point exactly at a +1 pole's centre
// skips that pole. Vec3 is any point type with members x, y, z.
template <typename Vec3>
bool Field(const PoleScene& s, Vec3 p, Vec3& b) {
  b = {0, 0, 0};
  const auto inside = [](double v) { return v >= -kCube && v <= kCube; };
  if (!inside(p.x) || !inside(p.y) || !inside(p.z)) return true;
  bool captured = false;
  for (const SpacePole& pole : s.spacePoles) {
    const double dx = p.x - pole.x, dy = p.y - pole.y, dz = p.z - pole.z;
    const double s2 = dx * dx + dy * dy + dz * dz;
    if (pole.charge < 0 && s2 < kCaptureLimit) {
      captured = true;
      break;
    }
    if (s2 != 0) {
      const double k = pole.charge / s2;
      b = {b.x + k * dx, b.y + k * dy, b.z + k * dz};
    }
  }
  b = {b.x / kFieldDivisor, b.y / kFieldDivisor, b.z / kFieldDivisor};
  return captured;
}

// A captured tracer starts again on the sphere of a random positive pole (three draws: the
// pole, the height on the sphere, the angle around it).
inline void Rebirth(const PoleScene& s, Tracer& t) {
  const SpacePole& pole = s.spacePoles[s.positivePoles[RandomInt(s.positiveCount)]];
  const double zo =
      RandomInt(static_cast<int32_t>(std::lround(2 * kPoleRadius * 1000))) / 1000.0 - 0.5;
  const double phi = RandomInt(1000) * 2 * std::numbers::pi / 1000;
  const double rho = std::sqrt(kPoleRadius * kPoleRadius - zo * zo);
  t.x = pole.x + rho * std::cos(phi);
  t.y = pole.y + rho * std::sin(phi);
  t.z = pole.z + zo;
}

// A tracer's stroke: along the field, centred on the tracer's place at the start of the frame.
template <typename Vec3>
struct Segment {
  Vec3 from, to;
};

// One tracer's frame: field, rebirth when captured, its stroke, and the move along the field
// (from the new place when it was just reborn).
template <typename Vec3>
Segment<Vec3> StepTracer(PoleScene& s, int i) {
  Tracer& t = s.tracers[i];
  const Vec3 p{t.x, t.y, t.z};
  Vec3 b;
  if (Field(s, p, b)) Rebirth(s, t);
  const double length = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  if (length != 0) s.segmentScale = kHalfSegment / length;
  const double f = s.segmentScale;
  const Segment<Vec3> segment{{p.x - f * b.x, p.y - f * b.y, p.z - f * b.z},
                              {p.x + f * b.x, p.y + f * b.y, p.z + f * b.z}};
  t.x += kMoveFactor * b.x;
  t.y += kMoveFactor * b.y;
  t.z += kMoveFactor * b.z;
  return segment;
}

}  // namespace shared

#endif  // PROGRAMS_SHARED_POLE_SCENE_H
