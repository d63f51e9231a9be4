// The spark of the two lightning programs (lightning_a draws it with OpenGL, lightning_b through
// the flat camera): a bolt of kBoltSegments straight segments from one terminal to the other,
// evenly spaced in x, each inner point kinked at random in y and then in z, made anew every
// frame.
#ifndef PROGRAMS_SHARED_BOLT_H
#define PROGRAMS_SHARED_BOLT_H

#include <cstdint>

#include "common/random.h"

namespace shared {

constexpr int kBoltSegments = 15;
constexpr double kKink = 0.15;  // an inner point moves up to about half this in y and z

// The kink of an inner bolt point along one axis for a random draw n in 0..999.
inline double Kink(int32_t n) {
  return (0.5 - n / 1000.0) * kKink;
}

// A new bolt from a to b: straight in x, each inner point kinked in y then z (two draws).
// Vec3 is any point type with members x, y, z.
template <typename Vec3>
void MakeBolt(Vec3 a, Vec3 b, Vec3 (&points)[kBoltSegments + 1]) {
  points[0] = a;
  for (int k = 1; k < kBoltSegments; ++k) {
    const double y = Kink(RandomInt(1000));
    const double z = Kink(RandomInt(1000));
    points[k] = {a.x + (b.x - a.x) * k / kBoltSegments, a.y + y, a.z + z};
  }
  points[kBoltSegments] = b;
}

}  // namespace shared

#endif  // PROGRAMS_SHARED_BOLT_H
