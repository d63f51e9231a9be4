// attractor_path's fast sum of the field's gradient, kept apart from the physics in
// attractor_path.cpp, which it reproduces bit for bit.
//
// A hill's term k h dx E shrinks like exp(-(k/2) d^2): a wall 100 pixels away adds about
// 1e-37 to a gradient that is mostly 1e-5 or more, and rounding drops it. The fast sum leaves out
// such terms, and proves for every sum that leaving them out changed no bit of the result.

#include "near_field.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "attractor_path.h"

namespace attractor_path {

namespace {

// The fast sum skips a hill whose exponent (k/2) d^2 is at least kFarExponent. Such a term
// t = k h dx E is tiny: |dx| <= d = sqrt(2x/k), so |t| <= sqrt(2 k h^2 x) e^-x, which falls with
// x, hence |t| <= sqrt(2 k h^2 X) e^-X for X = kFarExponent. Adding t to a partial sum s leaves
// s unchanged when |t| <= |s| 2^-55 (less than half the spacing of doubles next to s). The fast
// sum checks that every partial sum is at least 2^57 times the bound, a margin of 4 for the
// rounding of the bound itself; when one is not, it sums every term instead.
constexpr double kFarExponent = 64;  // walls beyond about 85 pixels, particles beyond 113..141
const double kFarTail = std::ldexp(std::exp(-kFarExponent), 57);

// What the fast sum needs to know to prove that the hills it skipped changed nothing.
struct Skipped {
  bool any = false;
  double weight = 0;      // the largest k h^2 of any hill that may have been skipped
  double leastX, leastY;  // the smallest magnitude of any partial sum so far
};

// Adds hill c's term unless its exponent puts it among the negligible ones.
void AddIfNear(Gradient& g, Skipped& skipped, const Bump& c, double px, double py) {
  const double dx = px - c.x, dy = py - c.y;
  const double exponent = Exponent(c, dx, dy);
  if (exponent >= kFarExponent) {
    skipped.any = true;
    skipped.weight = std::max(skipped.weight, c.steepness * c.height * c.height);
    return;
  }
  AddHill(g, c, dx, dy, std::exp(-exponent));
  skipped.leastX = std::min(skipped.leastX, std::fabs(g.x));
  skipped.leastY = std::min(skipped.leastY, std::fabs(g.y));
}

// The walls by square cells of the window, so that the fast sum visits only the walls near a
// particle. Walls outside the window go into the border cells. Within a cell the walls keep
// their table order, and the fast sum visits the chosen walls in table order, so its partial
// sums are those of the plain sum with the far terms left out.
constexpr int kCell = 32, kColumns = 25, kRows = 19;  // covers 800 x 600
constexpr int kMarkWords = (kWallRoom + 63) / 64;
struct WallGrid {
  int32_t first[kColumns * kRows + 1];  // the walls of cell c: order[first[c] .. first[c + 1])
  int32_t order[kWallRoom];
  double reach;   // a wall farther than this from p has an exponent of at least kFarExponent
  double weight;  // the largest k h^2 of all walls
};
WallGrid grid;

int CellOf(double v, int cells) {
  const double c = std::floor(v / kCell);
  if (!(c > 0)) return 0;  // also NaN
  return c >= cells - 1 ? cells - 1 : static_cast<int>(c);
}

int CellOf(const Bump& b) {
  return CellOf(b.y, kRows) * kColumns + CellOf(b.x, kColumns);
}

}  // namespace

void BuildWallGrid() {
  int32_t counts[kColumns * kRows] = {};
  double leastSteepness = std::numeric_limits<double>::infinity();
  grid.weight = 0;
  for (int32_t i = 0; i < model.wallCount; ++i) {
    const Bump& w = model.walls[i];
    ++counts[CellOf(w)];
    leastSteepness = std::min(leastSteepness, w.steepness);
    grid.weight = std::max(grid.weight, w.steepness * w.height * w.height);
  }
  grid.first[0] = 0;
  for (int c = 0; c < kColumns * kRows; ++c) grid.first[c + 1] = grid.first[c] + counts[c];
  for (int c = 0; c < kColumns * kRows; ++c) counts[c] = grid.first[c];  // next free slot
  for (int32_t i = 0; i < model.wallCount; ++i) grid.order[counts[CellOf(model.walls[i])]++] = i;
  // (k/2) d^2 >= X when d >= sqrt(2X / k); the margin covers the rounding of the exponent.
  grid.reach = leastSteepness > 0 ? std::sqrt(2 * kFarExponent / leastSteepness) * 1.01 + 1
                                  : std::numeric_limits<double>::infinity();
}

namespace {

void AddNearWalls(Gradient& g, Skipped& skipped, double px, double py) {
  if (model.wallCount == 0) return;
  // Any wall outside the cells looked at is skipped.
  skipped.any = true;
  skipped.weight = std::max(skipped.weight, grid.weight);
  uint64_t marks[kMarkWords];
  const int words = (model.wallCount + 63) / 64;
  std::fill(marks, marks + words, 0);
  const int left = CellOf(px - grid.reach, kColumns), right = CellOf(px + grid.reach, kColumns);
  const int top = CellOf(py - grid.reach, kRows), bottom = CellOf(py + grid.reach, kRows);
  for (int row = top; row <= bottom; ++row) {
    for (int c = row * kColumns + left; c <= row * kColumns + right; ++c) {
      for (int32_t k = grid.first[c]; k < grid.first[c + 1]; ++k) {
        marks[grid.order[k] / 64] |= uint64_t{1} << (grid.order[k] % 64);
      }
    }
  }
  for (int word = 0; word < words; ++word) {
    for (uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
      AddIfNear(g, skipped, model.walls[word * 64 + std::countr_zero(bits)], px, py);
    }
  }
}

}  // namespace

Gradient NearFieldGradient(double px, double py) {
  Gradient g = WellsGradient(px, py);
  Skipped skipped;
  skipped.leastX = std::fabs(g.x);
  skipped.leastY = std::fabs(g.y);
  AddNearWalls(g, skipped, px, py);
  for (int32_t i = 0; i < model.particleCount; ++i) {
    AddIfNear(g, skipped, model.particles[i], px, py);
  }
  if (skipped.any) {
    const double bound = std::sqrt(2 * kFarExponent * skipped.weight) * kFarTail;
    // Near a balance point the sum is small enough for far terms to count: sum them all.
    if (std::min(skipped.leastX, skipped.leastY) < bound) return FieldGradient(px, py);
  }
  return g;
}

Gradient FastFieldGradient(double px, double py) {
  BuildWallGrid();
  return NearFieldGradient(px, py);
}

}  // namespace attractor_path
