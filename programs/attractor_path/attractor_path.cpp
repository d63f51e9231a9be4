/*
 * Runs the attractor program on the shared model: Start opens the window and fills the tables with
 * the attractor, the edge walls, the scattered random walls and the start particles, Frame runs
 * once per shown frame, and End closes the window. Each Frame flips the draw and show pages, reads
 * the mouse and at most one key, may move the attractor or add a wall or particle, and moves every
 * particle downhill in table order. It then draws everything, with a count label at the pointer.
 * The global summation setting picks between the term-by-term gradient here and the grid-based
 * near-field sum.
 */
#include "attractor_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/random.h"
#include "easel/easel.h"
#include "near_field.h"

namespace attractor_path {

Model model;
Summation summation = Summation::kSkipNegligible;

namespace {

constexpr uint8_t kEscape = 27;
constexpr int16_t kLabelFont = 3, kLabelSize = 2;  // Arial, 16 pixels

double Distance(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2, dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// Each hill pushes, so its term is subtracted; a bump at p itself has dx = dy = 0 and adds
// nothing.
void AddAllHills(Gradient& g, const Bump* hills, int32_t count, double px, double py) {
  for (int32_t i = 0; i < count; ++i) {
    const double dx = px - hills[i].x, dy = py - hills[i].y;
    AddHill(g, hills[i], dx, dy, std::exp(-Exponent(hills[i], dx, dy)));
  }
}

// Start's walls go in through here without the limit and spacing checks that TryAddWall makes.
void AppendWall(double x, double y, double height) {
  model.walls[model.wallCount++] = Bump{x, y, kWallSteepness, height};
}

// A negative height would otherwise wrap to a huge unsigned radius, so it is clamped to 0.
uint16_t Radius(double height) {
  return static_cast<uint16_t>(std::max<int16_t>(0, EaselCoord(height)));
}

void Draw(const Bump& b) {
  EaselCircle(EaselCoord(b.x), EaselCoord(b.y), Radius(b.height));
}

}  // namespace

void Start() {
  int16_t driver = 3, mode = 6;  // 256 colours, 800 x 600
  EaselOpen(driver, mode, "CALEA CEA MAI SCURTA CATRE ATRACTOR");
  model.page = 0;
  RandomSeed();
  model.particleCount = 0;
  model.wallCount = 0;
  model.attractorCount = 1;
  const int32_t maxX = EaselMaxX(), maxY = EaselMaxY();
  model.attractors[0] =
      Bump{(maxX * 50) / 100.0, (maxY * 50) / 100.0, kAttractorSteepness, kAttractorHeight};

  // Edge walls every 20 pixels. Their rows sit a = 1/56.25 of a pixel inside the edges.
  const double a = kWallSteepness;
  // Worked example with a maxX of 799: first = round(15/20) = 1 and lastAcross = round(784/20) =
  // round(39.2) = 39, so each edge row holds walls at x = 20 through 780.
  const int first = static_cast<int>(std::nearbyint(kWallSize / kWallSpacing));
  const int lastAcross = static_cast<int>(std::nearbyint((maxX - kWallSize) / kWallSpacing));
  const int lastDown = static_cast<int>(std::nearbyint((maxY - kWallSize) / kWallSpacing));
  for (int i = first; i <= lastAcross; ++i) {
    AppendWall(kWallSpacing * i, maxY - a, kEdgeWallHeight);  // bottom
    AppendWall(kWallSpacing * i, a, kEdgeWallHeight);         // top
  }
  for (int i = first; i <= lastDown; ++i) {
    AppendWall(a, kWallSpacing * i, kEdgeWallHeight);         // left
    AppendWall(maxX - a, kWallSpacing * i, kEdgeWallHeight);  // right
  }

  const int32_t xRange = static_cast<int32_t>(std::nearbyint(maxX - kWallSize));
  for (int i = 0; i < kScatteredWalls; ++i) {
    const double x = RandomInt(xRange);  // x is drawn before y
    const double y = RandomInt(maxY);
    AppendWall(x, y, kScatteredWallHeight);
  }

  // The start particles sit in a clump on top of the attractor.
  for (int i = 0; i < kStartParticles; ++i) {
    const double x = maxX / 2.0 + RandomInt(5);
    const double y = maxY / 2.0 + RandomInt(5);
    model.particles[i] = Bump{x, y, kStartParticleSteepness, kStartParticleHeight};
  }
  model.particleCount = kStartParticles;
}

bool TryAddWall(double x, double y) {
  if (model.wallCount >= kWallLimit) return false;
  const Bump& attractor = model.attractors[0];
  // The negated comparison rejects a point exactly kNoWallRadius away, and also a NaN distance.
  if (!(Distance(x, y, attractor.x, attractor.y) > kNoWallRadius)) return false;
  for (int32_t i = 0; i < model.wallCount; ++i) {
    // A wall exactly kLeastWallGap from another is still accepted.
    if (Distance(x, y, model.walls[i].x, model.walls[i].y) < kLeastWallGap) return false;
  }
  model.walls[model.wallCount++] = Bump{x, y, kWallSteepness, kDrawnWallHeight};
  return true;
}

bool TryAddParticle(double x, double y) {
  if (model.particleCount >= kParticleLimit) return false;
  model.particles[model.particleCount++] =
      Bump{x, y, kAddedParticleSteepness, kAddedParticleHeight};
  return true;
}

Gradient WellsGradient(double px, double py) {
  Gradient g{0, 0};
  for (int32_t i = 0; i < model.attractorCount; ++i) {
    const Bump& c = model.attractors[i];
    const double dx = px - c.x, dy = py - c.y;
    AddWell(g, c, dx, dy, std::exp(-Exponent(c, dx, dy)));
  }
  return g;
}

Gradient FieldGradient(double px, double py) {
  Gradient g = WellsGradient(px, py);
  AddAllHills(g, model.walls, model.wallCount, px, py);
  AddAllHills(g, model.particles, model.particleCount, px, py);  // the particle itself adds 0
  return g;
}

void StepDownhill(Bump& p, Gradient g) {
  // Example: g = (0.002, -0.001) gives m = 0.002, so x drops by 1 and y rises by 0.5. A gradient
  // of (1e-8, 0) moves nothing.
  if (std::fabs(g.x) > kDeadBand || std::fabs(g.y) > kDeadBand) {
    // One pixel along the steeper axis, proportionally less along the other, however steep.
    const double m = std::max(std::fabs(g.x), std::fabs(g.y));
    p.x -= kStepLength * g.x / m;
    p.y -= kStepLength * g.y / m;
  }
}

void BuildLabel() {
  std::snprintf(model.label, sizeof model.label, "  Ziduri=%d ; Particule=%d",
                static_cast<int>(model.wallCount), static_cast<int>(model.particleCount));
}

bool Frame() {
  // The page drawn into is the one not shown, so EaselClear below wipes only the hidden picture.
  EaselSetDrawPage(model.page);
  model.page = static_cast<int16_t>(1 - model.page);
  EaselSetShowPage(model.page);
  EaselClear();

  const int32_t mouseX = EaselMouseX(), mouseY = EaselMouseY();
  const int32_t buttons = EaselMouseButtons();
  uint8_t key = 0;
  // Only one key is read per frame; any others stay queued for later frames.
  if (EaselKeyHit()) {
    key = EaselReadKey();
    if (key == 0) key = EaselReadKey();  // a special key: its second code is the key
  }

  Bump& attractor = model.attractors[0];
  if (key == 'a') {
    attractor.x = mouseX;
    attractor.y = mouseY;
  }
  // Only a lone button counts: with Shift, Ctrl or a second button held nothing is added.
  if (buttons == 1) TryAddWall(mouseX, mouseY);
  if (buttons == 2) TryAddParticle(mouseX, mouseY);

  // Each particle moves at once, so the ones after it see it at its new place.
  const bool everyTerm = summation == Summation::kEveryTerm;
  // The grid holds only walls, and no wall moves during the particle loop. Particles are summed
  // directly, so each one sees the earlier particles' new places.
  if (!everyTerm) BuildWallGrid();  // the walls stay put for the rest of the frame
  for (int32_t j = 0; j < model.particleCount; ++j) {
    Bump& p = model.particles[j];
    StepDownhill(p, everyTerm ? FieldGradient(p.x, p.y) : NearFieldGradient(p.x, p.y));
  }

  EaselSetColor(EaselColors[EaselLightBlue]);
  // The ring marks only attractor 0, at a fixed radius; the attractor's own circle, drawn next,
  // has radius equal to its height.
  EaselCircle(EaselCoord(attractor.x), EaselCoord(attractor.y), kRingRadius);
  EaselSetColor(EaselColors[EaselWhite]);
  for (int32_t i = 0; i < model.attractorCount; ++i) Draw(model.attractors[i]);
  EaselSetColor(EaselColors[EaselRed]);
  for (int32_t i = 0; i < model.wallCount; ++i) Draw(model.walls[i]);
  EaselSetColor(EaselColors[EaselWhite]);
  for (int32_t j = 0; j < model.particleCount; ++j) Draw(model.particles[j]);

  BuildLabel();
  EaselSetTextStyle(kLabelFont, 0, kLabelSize);
  EaselSetColor(EaselColors[EaselMagenta]);
  // The label follows the pointer and is rebuilt every frame, so it counts walls and particles
  // added this frame.
  EaselTextAt(EaselCoord(mouseX), EaselCoord(mouseY), model.label);

  // Only a first code of 27 matches here, because a special key's first code is 0 and was replaced
  // by its second code.
  return key != kEscape;
}

void End() {
  EaselClose();
}

}  // namespace attractor_path
