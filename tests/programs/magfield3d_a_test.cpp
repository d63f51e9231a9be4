// magfield3d_a: placement, the field and its captures, rebirth, tracer steps and colours, the
// camera and its input, ending on Escape, and the OpenGL picture (on SDL's offscreen driver).
#include "magfield3d_a.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "common/random.h"
#include "easel/easel.h"
#include "support/easel_test.h"

namespace {

using easel::test::Key;
using easel::test::Mouse;

using easel::Message;
using easel::MsgKind;
using magfield3d_a::model;
using magfield3d_a::SpacePole;
using magfield3d_a::Vec3;

// Straight-line distance from a point to a pole's centre, used to check that reborn tracers sit
// 0.5 from pole 0.
double Distance(Vec3 a, SpacePole b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// A dipole: +1 at the origin (pole 0) and -1 at (10, 0, 0) (pole 7), with poles 1..6 as three
// +1/-1 pairs on shared places far away, whose fields cancel.
void PlaceDipole() {
  // Pole 0 is the only +1 pole whose field reaches the tracers, so it anchors the field cases
  // below.
  model.spacePoles[0] = {0, 0, 0, 1};
  const Vec3 pairs[] = {{-15, 15, 15}, {15, -15, -15}, {-15, -15, 15}};
  for (int k = 0; k < 3; ++k) {
    // Odd indices get +1 and even indices get -1 at the same spot, so each pair's two terms have
    // equal size and opposite sign.
    model.spacePoles[1 + 2 * k] = {pairs[k].x, pairs[k].y, pairs[k].z, 1};
    model.spacePoles[2 + 2 * k] = {pairs[k].x, pairs[k].y, pairs[k].z, -1};
  }
  // The -1 pole goes last, so a tracer captured near it has already had every other pole's term
  // added to the returned field.
  model.spacePoles[7] = {10, 0, 0, -1};
  // The positive list must be rebuilt after charges change, or rebirth would still use the list
  // from Start.
  magfield3d_a::FindPositivePoles();
}

class MagField3dA : public ::testing::Test {
 protected:
  void SetUp() override {
    // Choosing the headless backend lets the test read pixels and inject input without a real
    // display.
    setenv("EASEL_BACKEND", "headless", 1);
    easel::headless::SetDesktop(1280, 1024, 24);
    magfield3d_a::Start();
    // A right edge of 799 means the window is 800 pixels wide whatever the desktop size.
    ASSERT_EQ(EaselMaxX(), 799);
    // A move with no buttons and no modifiers clears any button state left over from an earlier
    // test.
    Mouse(MsgKind::kMouseMove, 0, 0, 0);
  }
  // End after each test lets the next Start begin from a fresh model and window.
  void TearDown() override { magfield3d_a::End(); }
};

TEST_F(MagField3dA, StartPlacesEverythingOnTheLatticeAndListsThePositivePoles) {
  EXPECT_EQ(easel::headless::Window().title, "CAMP MAGNETIC IN 3D");
  EXPECT_EQ(model.yaw, 0);
  EXPECT_EQ(model.pitch, 0);
  EXPECT_EQ(model.distance, 50);
  // The lattice is the whole numbers from -20 to 19 inclusive, which gives 40 values per axis.
  auto onLattice = [](double v) { return v == std::floor(v) && v >= -20 && v <= 19; };
  for (const auto& t : model.tracers) {
    ASSERT_TRUE(onLattice(t.x) && onLattice(t.y) && onLattice(t.z)) << t.x << t.y << t.z;
  }
  int positives = 0;
  for (int k = 0; k < magfield3d_a::kPoles; ++k) {
    const SpacePole& p = model.spacePoles[k];
    EXPECT_TRUE(onLattice(p.x) && onLattice(p.y) && onLattice(p.z));
    EXPECT_TRUE(p.charge == 1 || p.charge == -1);
    if (p.charge > 0) {
      // A running counter matched against the list proves the positive poles are listed in
      // ascending index order with none skipped.
      EXPECT_EQ(model.positivePoles[positives++], k);
    }
  }
  EXPECT_EQ(model.positiveCount, positives);
  // This can hold even when the random charges are all -1, because FindPositivePoles then turns
  // pole 0 positive.
  EXPECT_GE(model.positiveCount, 1);
}

TEST_F(MagField3dA, StartSeedsTheGeneratorSoRunsDiffer) {
  const auto first = model.tracers[0];
  const auto second = model.tracers[1];
  magfield3d_a::End();
  magfield3d_a::Start();  // at least one 10 ms poll later: another seed
  // Six equal coordinates across two seeds would be a rare coincidence, so a match would point to
  // an unchanged seed.
  EXPECT_FALSE(first.x == model.tracers[0].x && first.y == model.tracers[0].y &&
               first.z == model.tracers[0].z && second.x == model.tracers[1].x &&
               second.y == model.tracers[1].y && second.z == model.tracers[1].z);
}

TEST_F(MagField3dA, WithoutAPositivePolePoleZeroBecomesTheSourceOfEveryRebirth) {
  // With every charge -1 there is nothing to list until FindPositivePoles acts.
  for (SpacePole& p : model.spacePoles) p.charge = -1;
  magfield3d_a::FindPositivePoles();
  EXPECT_EQ(model.spacePoles[0].charge, 1);
  EXPECT_EQ(model.positiveCount, 1);
  EXPECT_EQ(model.positivePoles[0], 0);
  for (int i = 0; i < 200; ++i) {
    magfield3d_a::Tracer t{};
    magfield3d_a::Rebirth(t);
    EXPECT_NEAR(Distance({t.x, t.y, t.z}, model.spacePoles[0]), 0.5, 1e-12);
    EXPECT_GE(t.z - model.spacePoles[0].z, -0.5);
    // The upper bound of 0.499 rather than 0.5 shows the vertical offset from the pole never
    // reaches +0.5.
    EXPECT_LE(t.z - model.spacePoles[0].z, 0.499 + 1e-12);
  }
}

TEST_F(MagField3dA, TheFieldPointsFromPositiveToNegativePolesAndCapturesNearNegativeOnes) {
  PlaceDipole();
  const struct {
    const char* name;
    Vec3 p;
    bool captured;
    Vec3 b;
  } cases[] = {
      // Midway: each pole gives 1/(8 * 5) along +x.
      {"midway", {5, 0, 0}, false, {0.05, 0, 0}},
      {"off the axis", {5, 5, 0}, false, {(5.0 / 50 + 5.0 / 50) / 8, (5.0 / 50 - 5.0 / 50) / 8, 0}},
      // At the +1 centre its own term is skipped; the -1 pole 10 away is left.
      {"at the +1 centre", {0, 0, 0}, false, {0.1 / 8, 0, 0}},
      // At or near the -1 centre: captured with the field of the poles before it.
      {"at the -1 centre", {10, 0, 0}, true, {0.1 / 8, 0, 0}},
      {"just inside the limit", {9.01, 0, 0}, true, {9.01 / (9.01 * 9.01) / 8, 0, 0}},
      {"on the limit", {9, 0, 0}, false, {(1.0 / 9 + 1.0) / 8, 0, 0}},
      // The cube test comes first: no field at all.
      {"beyond the cube", {20.5, 0, 0}, true, {0, 0, 0}},
      {"below the cube", {0, -20.001, 0}, true, {0, 0, 0}},
      {"on the cube's face", {0, 20, 0}, false, {10.0 / 500 / 8, (20.0 / 400 - 20.0 / 500) / 8, 0}},
  };
  // Each case checks both the capture flag that Field returns and the field it writes. The "on the
  // limit" case shows capture needs a distance strictly below 1: at x = 9 the -1 pole is exactly 1
  // away and adds its full term of 1/8.
  for (const auto& c : cases) {
    // Seeding b with 9s shows that Field overwrites every component, including the zeros it writes
    // for points outside the cube.
    Vec3 b{9, 9, 9};
    EXPECT_EQ(magfield3d_a::Field(c.p, b), c.captured) << c.name;
    EXPECT_NEAR(b.x, c.b.x, 1e-12) << c.name;
    EXPECT_NEAR(b.y, c.b.y, 1e-12) << c.name;
    EXPECT_NEAR(b.z, c.b.z, 1e-12) << c.name;
  }
}

TEST_F(MagField3dA, ATracerDrawsAQuarterUnitAlongTheFieldThenMovesTenTimesIt) {
  PlaceDipole();
  model.tracers[5] = {5, 0, 0};
  // At (5, 0, 0) the field is (0.05, 0, 0) and its length is 0.05, so the scale is 0.125 / 0.05 =
  // 2.5. The stroke then runs from 5 - 2.5 * 0.05 = 4.875 to 5.125, and the tracer moves by 10 *
  // 0.05 = 0.5 to x = 5.5.
  const magfield3d_a::Segment s = magfield3d_a::StepTracer(5);
  EXPECT_NEAR(s.from.x, 4.875, 1e-12);
  EXPECT_NEAR(s.to.x, 5.125, 1e-12);
  EXPECT_EQ(s.from.y, 0);
  EXPECT_EQ(s.to.z, 0);
  EXPECT_NEAR(model.tracers[5].x, 5.5, 1e-12);
  EXPECT_NEAR(model.segmentScale, 0.125 / 0.05, 1e-12);
}

TEST_F(MagField3dA, ACapturedTracerDrawsAtItsOldPlaceAndMovesOnFromItsRebirth) {
  PlaceDipole();
  const struct {
    const char* name;
    Vec3 p;
    Vec3 partial;  // the field it was captured with
  } cases[] = {
      {"at a -1 pole", {10, 0, 0}, {0.1 / 8, 0, 0}},
      {"out of the cube", {21, 3, 4}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // A scale of 3 marks the value left by an earlier tracer, so the test can see whether a zero
    // field keeps it.
    model.segmentScale = 3;
    model.tracers[9] = {c.p.x, c.p.y, c.p.z};
    // The same seed before StepTracer and before a separate Rebirth makes both draw the same
    // random numbers, so reborn shows where StepTracer put the tracer.
    RandomSeedWith(11);
    const magfield3d_a::Segment s = magfield3d_a::StepTracer(9);
    RandomSeedWith(11);
    magfield3d_a::Tracer reborn{};
    magfield3d_a::Rebirth(reborn);
    const double length = std::hypot(c.partial.x, c.partial.y, c.partial.z);
    // Outside the cube the captured field is zero, so there is no length to divide by and the old
    // scale stays.
    const double scale = length != 0 ? 0.125 / length : 3;  // kept from the tracer before
    EXPECT_EQ(model.segmentScale, scale) << c.name;
    EXPECT_NEAR(s.from.x, c.p.x - scale * c.partial.x, 1e-12) << c.name;
    EXPECT_NEAR(s.to.x, c.p.x + scale * c.partial.x, 1e-12) << c.name;
    EXPECT_EQ(s.from.y, c.p.y) << c.name;
    // The move after rebirth uses the field from the old place. For the out-of-cube case that
    // field is zero, so the tracer stays exactly at its rebirth point.
    EXPECT_NEAR(model.tracers[9].x, reborn.x + 10 * c.partial.x, 1e-12) << c.name;
    EXPECT_EQ(model.tracers[9].y, reborn.y) << c.name;
    EXPECT_EQ(model.tracers[9].z, reborn.z) << c.name;
    // With seed 11 the rebirth lands on pole 0's sphere, even though poles 1, 3 and 5 are also
    // positive.
    EXPECT_NEAR(Distance({reborn.x, reborn.y, reborn.z}, model.spacePoles[0]), 0.5, 1e-12);
  }
}

TEST_F(MagField3dA, TracerColoursCycleRedEvery72AndGreenEvery80) {
  const struct {
    int i;
    float r, g;
  } cases[] = {
      {0, 0.25f, 0.5f},
      {1, 0.5f, 129 / 256.0f},
      {2, 0.75f, 130 / 256.0f},
      {3, 1.0f, 131 / 256.0f},
      {71, 4608 / 256.0f, 199 / 256.0f},
      {72, 0.25f, 200 / 256.0f},
      {79, 2.0f, 207 / 256.0f},
      {80, 2.25f, 0.5f},
  };
  // From the cases, red is 0.25 * (i % 72 + 1), blue is always 0.25, and green is (128 + i % 80) /
  // 256. At i = 71 red reaches 18, so red is not held to 1. Exact float equality holds because
  // every value here is a multiple of a power of two.
  for (const auto& c : cases) {
    const magfield3d_a::Colour colour = magfield3d_a::TracerColour(c.i);
    EXPECT_EQ(colour.r, c.r) << c.i;
    EXPECT_EQ(colour.g, c.g) << c.i;
    EXPECT_EQ(colour.b, 0.25f) << c.i;
  }
}

TEST_F(MagField3dA, TheLeftButtonAloneOrbitsOneDegreePerPixel) {
  const struct {
    const char* name;
    int buttons, mods;
    bool turns;
  } cases[] = {
      {"left", easel::kMouseLeft, 0, true},
      {"left with Shift", easel::kMouseLeft, easel::kModShift, false},
      {"left with Ctrl", easel::kMouseLeft, easel::kModCtrl, false},
      {"left and middle", easel::kMouseLeft | easel::kMouseMiddle, 0, false},
      {"right", easel::kMouseRight, 0, false},
  };
  for (const auto& c : cases) {
    model.yaw = model.pitch = 0;
    model.prevMouseX = model.prevMouseY = 0;
    // The first frame turns by the whole pointer position: the previous one starts at 0.
    Mouse(MsgKind::kMouseMove, 200, 70, c.buttons, c.mods);
    ASSERT_TRUE(magfield3d_a::Frame());
    Mouse(MsgKind::kMouseMove, 190, 90, c.buttons, c.mods);
    ASSERT_TRUE(magfield3d_a::Frame());
    EXPECT_EQ(model.yaw, c.turns ? 190 : 0) << c.name;
    EXPECT_EQ(model.pitch, c.turns ? 90 : 0) << c.name;
    // The previous pointer position is updated on every frame, even when the buttons do not turn
    // the camera.
    EXPECT_EQ(model.prevMouseX, 190) << c.name;
    EXPECT_EQ(model.prevMouseY, 90) << c.name;
  }
}

TEST_F(MagField3dA, ArrowsZoomAndTurnWhileHeldAndOtherKeysDoNothing) {
  const struct {
    int vk;
    double distance, yaw;  // per frame
  } cases[] = {
      {EaselVkUp, -0.3, 0}, {EaselVkDown, 0.3, 0}, {EaselVkLeft, 0, -1},
      {EaselVkRight, 0, 1}, {'A', 0, 0},           {EaselVkSpace, 0, 0},
  };
  for (const auto& c : cases) {
    model.distance = 50;
    model.yaw = model.pitch = 0;
    Key(c.vk, true);
    // Four frames with the key held give four steps of 0.3 in distance or 1 degree in yaw.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(magfield3d_a::Frame());
    Key(c.vk, false);
    // A frame after the release must add nothing, which shows the keys act only while they are
    // held.
    ASSERT_TRUE(magfield3d_a::Frame());
    EXPECT_NEAR(model.distance, 50 + 4 * c.distance, 1e-12) << c.vk;
    EXPECT_EQ(model.yaw, 4 * c.yaw) << c.vk;
    EXPECT_EQ(model.pitch, 0) << c.vk;
  }
  // All four at once act together.
  model.distance = 50;
  for (int vk : {EaselVkUp, EaselVkDown, EaselVkLeft, EaselVkRight}) Key(vk, true);
  // Up and Down cancel each other, and so do Left and Right, within the same frame.
  ASSERT_TRUE(magfield3d_a::Frame());
  for (int vk : {EaselVkUp, EaselVkDown, EaselVkLeft, EaselVkRight}) Key(vk, false);
  EXPECT_NEAR(model.distance, 50, 1e-12);
  EXPECT_EQ(model.yaw, 0);
}

TEST_F(MagField3dA, TheCameraStopsShortOfTheOriginAndEscapeEnds) {
  model.distance = 0.7;
  Key(EaselVkUp, true);
  // Four steps of 0.3 from 0.7 would go to -0.5, so the distance has to be held at kMinDistance
  // instead.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(magfield3d_a::Frame());
  Key(EaselVkUp, false);
  EXPECT_EQ(model.distance, magfield3d_a::kMinDistance);
  Key(EaselVkEscape, true);
  // Frame returns false on a held Escape, which is how the program's loop ends.
  EXPECT_FALSE(magfield3d_a::Frame());
  Key(EaselVkEscape, false);
}

// ---- The OpenGL picture --------------------------------------------------------------------

struct Picture {
  // The buffer holds 800 by 600 pixels with three tightly packed bytes each.
  std::vector<unsigned char> rgb = std::vector<unsigned char>(800 * 600 * 3);
  uint32_t At(int x, int y) const {
    // glReadPixels fills rows from the bottom of the window up, so 599 - y turns a top-left row
    // number into a buffer row. The result is 0xRRGGBB.
    const size_t i = 3 * (static_cast<size_t>(599 - y) * 800 + static_cast<size_t>(x));
    return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 |
           rgb[i + 2];
  }
};

Picture ReadPicture() {
  Picture p;
  // An alignment of 1 means rows carry no padding, which matches the 800 * 3 stride that At
  // assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
  return p;
}

// Where the frame's matrices put a scene point, in pixels (top-left origin).
Vec3 Project(Vec3 p) {
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble x, y, z;
  // gluProject measures y from the bottom and returns depth in z, from 0 at the near plane to 1 at
  // the far plane.
  gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
  return {x, 600 - y, z};
}

// Poles and the floor are compared against these exact colours, so any blending or shading of them
// would make the checks fail.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0x808080;

class MagField3dAOpenGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offscreen SDL video driver gives an OpenGL context without a visible window.
    setenv("EASEL_BACKEND", "sdl2", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    magfield3d_a::Start();
    // If the backend fell back to another one, the GL calls below would have no context, so the
    // test is skipped.
    if (std::string(EaselBackendName()).rfind("sdl2", 0) != 0) {
      GTEST_SKIP() << "built without the SDL2 backend";
    }
    ASSERT_EQ(EaselResult(), 0);
    // A fixed seed and a fresh scene make the pole layout, and so the counts below, repeatable.
    RandomSeedWith(3);
    magfield3d_a::PlaceScene();
  }
  void TearDown() override {
    magfield3d_a::End();
    // The driver setting is removed so that later tests in the same process do not inherit it.
    unsetenv("SDL_VIDEODRIVER");
  }
};

TEST_F(MagField3dAOpenGL, TheFrameShowsColouredPolesTracersAndTheGreyFloor) {
  ASSERT_TRUE(magfield3d_a::Frame());
  const Picture p = ReadPicture();
  // Every pole shows as a disc of its colour around its centre (about 6 pixels in radius),
  // unless a nearer pole covers it; tracers born on its surface may cross it.
  int seen = 0;
  for (const SpacePole& pole : model.spacePoles) {
    const Vec3 at = Project({pole.x, pole.y, pole.z});
    bool covered = false;
    for (const SpacePole& other : model.spacePoles) {
      const Vec3 o = Project({other.x, other.y, other.z});
      // A pole counts as covered when another pole is nearer to the camera and less than 12 pixels
      // away, two disc radii, so its disc may overlap this one.
      covered |= &other != &pole && o.z < at.z && std::hypot(o.x - at.x, o.y - at.y) < 12;
    }
    // The 6-pixel margin keeps the 7 by 7 sample inside the picture, and a depth below 1 keeps the
    // pole in front of the far plane.
    const bool inside = at.x >= 6 && at.x < 794 && at.y >= 6 && at.y < 594 && at.z < 1;
    if (covered || !inside) continue;
    ++seen;
    int own = 0, other = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        const uint32_t c = p.At(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
        own += c == (pole.charge > 0 ? kRed : kBlue);
        other += c == (pole.charge > 0 ? kBlue : kRed);
      }
    }
    // More than 20 of the 49 sampled pixels must be in the pole's own colour, while none may be in
    // the opposite colour.
    EXPECT_GT(own, 20) << pole.x << "," << pole.y << "," << pole.z;
    EXPECT_EQ(other, 0) << pole.x << "," << pole.y << "," << pole.z;
  }
  EXPECT_GE(seen, 4);
  // The floor: grey strokes only below its far edge, and plenty of them.
  const double farEdge = Project({0, -20, -20}).y;
  int grey = 0, tracer = 0, above = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const uint32_t c = p.At(x, y);
      if (c == kGrey) {
        ++grey;
        above += y < farEdge - 2;
      }
      // Tracers: blue 0.25, green from 0.5 up.
      const uint32_t g = c >> 8 & 0xFF;
      // A tracer's blue of 0.25 becomes byte 64, and its green of 128/256 to 207/256 becomes bytes
      // 128 to 207.
      tracer += (c & 0xFF) == 64 && g >= 128 && g <= 207;
    }
  }
  EXPECT_GT(grey, 3000);
  EXPECT_EQ(above, 0);
  EXPECT_GT(tracer, 3000);
}

TEST_F(MagField3dAOpenGL, TheUpVectorGivesTheViewOfTheVerticalAndStaysWholeOverTheTop) {
  auto lookAt = [](double yaw, double pitch, bool vertical, double(&m)[16]) {
    const magfield3d_a::View v = magfield3d_a::CameraView(yaw, pitch, 50);
    // The vertical-only up vector keeps the sign of cos(pitch), so past 90 degrees it flips the
    // same way the camera does.
    const double up = std::cos(pitch * std::numbers::pi / 180);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (vertical) {
      // At a pitch of exactly 90 this up vector would be zero, which is why the compared views use
      // 89 and 91 but not 90.
      gluLookAt(v.eye.x, v.eye.y, v.eye.z, 0, 0, 0, 0, up, 0);
    } else {
      gluLookAt(v.eye.x, v.eye.y, v.eye.z, 0, 0, 0, v.up.x, v.up.y, v.up.z);
    }
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
  };
  // At yaw 0 and pitch 0 the eye sits on the +z axis at the given distance, with +y up.
  const magfield3d_a::View start = magfield3d_a::CameraView(0, 0, 50);
  EXPECT_EQ(start.eye.z, 50);
  EXPECT_EQ(start.up.y, 1);
  const struct {
    double yaw, pitch;
  } views[] = {{0, 0}, {30, 10}, {200, -45}, {75, 135}, {10, 89}, {10, 91}, {350, -89}};
  for (const auto& c : views) {
    double vertical[16], ours[16];
    lookAt(c.yaw, c.pitch, true, vertical);
    lookAt(c.yaw, c.pitch, false, ours);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours[i], vertical[i], 1e-4) << c.yaw << "," << c.pitch;
  }
  // These cases compare the matrix at 90, -90 and 450 degrees with one taken 1e-4 degrees away, so
  // the camera's own up vector has no jump or degenerate case where the vertical one fails.
  for (double pitch : {90.0, -90.0, 450.0}) {
    double at[16], beside[16];
    lookAt(30, pitch, false, at);
    lookAt(30, pitch - 1e-4, false, beside);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(at[i], beside[i], 1e-3) << pitch << " [" << i << "]";
  }
  // Straight above the origin the poles are still drawn.
  model.pitch = 90;
  ASSERT_TRUE(magfield3d_a::Frame());
  const Picture p = ReadPicture();
  int poles = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) poles += p.At(x, y) == kRed || p.At(x, y) == kBlue;
  EXPECT_GT(poles, 100);
}

}  // namespace
