// lightning_b: the start view, the bolt, flying through the scene and ending on Escape.
#include "lightning_b.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "backend/headless/headless.h"
#include "common/random.h"
#include "easel/easel.h"
#include "support/easel_test.h"

namespace {

using easel::test::Key;
using easel::test::Mouse;

using easel::Message;
using easel::MsgKind;
using easel::test::PagePixel;
using lightning_b::model;

constexpr uint32_t kGrey = 7, kYellow = 44;  // palette indices of the named colours

class LightningB : public ::testing::Test {
 protected:
  void SetUp() override {
    easel::headless::SetDesktop(1280, 1024, 24);
    lightning_b::Start();
    ASSERT_EQ(EaselResult(), 0);
    Mouse(MsgKind::kMouseMove, 0, 0, 0);
  }
  void TearDown() override { lightning_b::End(); }

  static int Count(int page, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += PagePixel(page, x, y) == colour;
    return n;
  }
};

TEST_F(LightningB, StartsLookingAlongMinusZFromFiveUnitsAway) {
  EXPECT_EQ(easel::headless::Window().title, "FULGER");
  const camera3d::Camera& c = model.camera;
  EXPECT_DOUBLE_EQ(c.position.z, 5);
  EXPECT_DOUBLE_EQ(c.forward.z, -1);
  EXPECT_DOUBLE_EQ(c.right.x, -1);
  EXPECT_DOUBLE_EQ(c.down.y, 1);
  EXPECT_EQ(c.step, 0.05);
  EXPECT_EQ(model.page, 0);
}

TEST_F(LightningB, TheStartViewShowsTerminalsRodsAndBolt) {
  ASSERT_TRUE(lightning_b::Frame());  // draws page 0 while page 1 is shown
  EXPECT_EQ(model.page, 1);
  // Terminal A (scene x = -2) right of the centre near x 559, B left near x 240, both at
  // y 300, with grey wire spheres about 12 pixels in radius.
  const struct { int cx; } terminals[] = {{559}, {240}};
  for (const auto& t : terminals) {
    EXPECT_GT(Count(0, kGrey, t.cx - 14, 286, t.cx + 14, 299), 20) << t.cx;
    EXPECT_EQ(Count(0, kGrey, t.cx - 30, 260, t.cx + 30, 283), 0) << t.cx;  // nothing above
    EXPECT_GT(Count(0, kGrey, t.cx - 14, 288, t.cx - 10, 312), 0) << t.cx;  // left rim
    EXPECT_GT(Count(0, kGrey, t.cx + 10, 288, t.cx + 14, 312), 0) << t.cx;  // right rim
    EXPECT_EQ(Count(0, kGrey, t.cx - 30, 288, t.cx - 16, 312), 0) << t.cx;
    EXPECT_EQ(Count(0, kGrey, t.cx + 16, 288, t.cx + 30, 312), 0) << t.cx;
    // The rod runs straight down, three pixels wide, past the bottom edge.
    for (int y = 320; y < 600; y += 20) {
      EXPECT_EQ(PagePixel(0, t.cx, y), kGrey) << t.cx << "," << y;
      EXPECT_EQ(PagePixel(0, t.cx + 4, y), 0u) << t.cx << "," << y;
    }
  }
  // The bolt crosses between them close to y 300, in yellow and three pixels thick.
  for (int x = 260; x <= 540; x += 10) {
    const int n = Count(0, kYellow, x, 290, x, 310);
    EXPECT_GE(n, 2) << x;
    EXPECT_LE(n, 8) << x;
  }
  // Nothing else: the upper part of the page and its corners are empty.
  EXPECT_EQ(easel::test::CountSet(0, 0, 0, 799, 280), 0);
  EXPECT_EQ(easel::test::CountSet(0, 0, 320, 200, 599), 0);
  // The first frame's picture is shown by the second.
  ASSERT_TRUE(lightning_b::Frame());
  easel::headless::Sync();
  EXPECT_EQ(easel::headless::ScreenPixel(559, 450), 0xA8A8A8u);
}

TEST_F(LightningB, TheBoltRunsBetweenTheTerminalCentresWithSmallKinks) {
  const struct {
    int32_t n;
    double kink;
  } kinks[] = {{0, 0.075}, {500, 0}, {999, -0.07485}, {250, 0.0375}};
  for (const auto& k : kinks) EXPECT_NEAR(lightning_b::Kink(k.n), k.kink, 1e-15) << k.n;

  lightning_b::Vec3 first[lightning_b::kBoltSegments + 1];
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(lightning_b::Frame());
    const auto& bolt = model.bolt;
    EXPECT_EQ(bolt[0].x, -2);
    EXPECT_EQ(bolt[0].y, 0);
    EXPECT_EQ(bolt[0].z, 0);
    EXPECT_EQ(bolt[15].x, 2);
    EXPECT_EQ(bolt[15].y, 0);
    EXPECT_EQ(bolt[15].z, 0);
    for (int k = 1; k < 15; ++k) {
      EXPECT_NEAR(bolt[k].x, -2 + 4.0 * k / 15, 1e-15);
      EXPECT_GE(bolt[k].y, -0.07485 - 1e-15);
      EXPECT_LE(bolt[k].y, 0.075);
      EXPECT_GE(bolt[k].z, -0.07485 - 1e-15);
      EXPECT_LE(bolt[k].z, 0.075);
    }
    if (frame == 0) std::copy(std::begin(bolt), std::end(bolt), first);
  }
  int moved = 0;
  for (int k = 1; k < 15; ++k) moved += first[k].y != model.bolt[k].y;
  EXPECT_GT(moved, 10);  // fresh kinks every frame
}

TEST_F(LightningB, KinksComeFromTheUnseededSequenceYThenZ) {
  // Start does not seed: after reseeding with the generator's default seed, the bolt's kinks
  // are that sequence's draws in order, y then z for each inner point.
  lightning_b::End();
  RandomSeedWith(5489);
  lightning_b::Start();
  ASSERT_TRUE(lightning_b::Frame());
  RandomSeedWith(5489);
  for (int k = 1; k < 15; ++k) {
    const double y = lightning_b::Kink(RandomInt(1000));
    const double z = lightning_b::Kink(RandomInt(1000));
    EXPECT_EQ(model.bolt[k].y, y) << k;
    EXPECT_EQ(model.bolt[k].z, z) << k;
  }
}

TEST_F(LightningB, FlyingForwardPastTheTerminalsLeavesThemBehindTheNearPlane) {
  Key(EaselVkUp, true);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(lightning_b::Frame());
  EXPECT_NEAR(model.camera.position.z, 3.5, 1e-12);
  // Closer: the terminals are further apart on the screen (depth 3.5 after the move).
  const int drawn = 1 - model.page;
  EXPECT_GT(Count(drawn, kGrey, 620, 285, 640, 315), 0);  // 399.5 + 399.5 * 2 / 3.5

  for (int i = 0; i < 70; ++i) ASSERT_TRUE(lightning_b::Frame());
  Key(EaselVkUp, false);
  ASSERT_TRUE(lightning_b::Frame());
  EXPECT_NEAR(model.camera.position.z, 0, 1e-12);
  // Everything lies at depth 0 now, in front of nothing: the page is blank.
  EXPECT_EQ(easel::test::CountSet(1 - model.page, 0, 0, 799, 599), 0);
}

TEST_F(LightningB, RightDragTurnsTheViewDownwards) {
  const struct {
    const char* name;
    int buttons, mods;
    bool turns;
  } cases[] = {
      {"right", easel::kMouseRight, 0, true},
      {"left", easel::kMouseLeft, 0, false},
      {"right with Shift", easel::kMouseRight, easel::kModShift, false},
  };
  for (const auto& c : cases) {
    camera3d::CameraInit(model.camera, lightning_b::kCameraStart, lightning_b::kCameraStep);
    Mouse(MsgKind::kMouseMove, 0, 64, c.buttons, c.mods);
    ASSERT_TRUE(lightning_b::Frame());
    if (c.turns) {
      EXPECT_NEAR(model.camera.forward.y, std::sin(0.25), 1e-12) << c.name;
    } else {
      EXPECT_EQ(model.camera.forward.y, 0) << c.name;
    }
  }
}

TEST_F(LightningB, EscapeHeldEndsAndOtherKeysDoNothing) {
  const camera3d::Vec3 start = model.camera.position;
  Key('Q', true);
  Key(EaselVkSpace, true);
  Message typed;
  typed.kind = MsgKind::kChar;
  typed.code = 'q';
  easel::headless::Inject(typed);
  easel::headless::Sync();
  ASSERT_TRUE(lightning_b::Frame());
  ASSERT_TRUE(lightning_b::Frame());
  EXPECT_EQ(model.camera.position.z, start.z);
  EXPECT_TRUE(EaselKeyHit());  // typed keys stay unread
  Key(EaselVkEscape, true);
  EXPECT_FALSE(lightning_b::Frame());
  Key(EaselVkEscape, false);
  EXPECT_TRUE(lightning_b::Frame());
}

}  // namespace
