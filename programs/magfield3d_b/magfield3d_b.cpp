/*
 * Runs the 3D pole-field demo on one global model. Start opens the window, seeds the random draws,
 * sets up the camera and has shared::PlaceScene fill the model. Each Frame steps and strokes every
 * tracer, draws the poles as wire spheres and a diagonal hatch, then moves the camera and swaps
 * pages.
 */
#include "magfield3d_b.h"

#include "common/random.h"
#include "easel/easel.h"

namespace magfield3d_b {

using camera3d::DrawLine3D;

Model model;

namespace {
Vec3 CentreOf(const SpacePole& p) {
  return {p.x, p.y, p.z};
}
}  // namespace

void FindPositivePoles() {
  shared::FindPositivePoles(model);
}

uint32_t TracerColour(int i) {
  // Red runs 64 to 4608 and green 128 to 207: for i = 100, red is 64 * 28 + 64 = 1856 and green is
  // 128 + 20 = 148.
  return EaselRgb(static_cast<int16_t>(64 * (i % 72) + 64), static_cast<int16_t>(128 + i % 80), 64);
}

void Start() {
  int16_t driver = 3, mode = 6;  // 256 colours, 800 x 600
  EaselOpen(driver, mode, "CAMP MAGNETIC IN 3D");
  model.page = 0;
  RandomSeed();
  camera3d::CameraInit(model.camera, kCameraStart, kCameraStep);
  model.positiveCount = 0;
  model.segmentScale = 0;
  shared::PlaceScene(model);
}

bool Field(Vec3 p, Vec3& b) {
  return shared::Field(model, p, b);
}

void Rebirth(Tracer& t) {
  shared::Rebirth(model, t);
}

void StepTracer(int i) {
  const shared::Segment<Vec3> s = shared::StepTracer<Vec3>(model, i);
  EaselSetColor(TracerColour(i));
  DrawLine3D(model.camera, s.from, s.to);
}

bool Frame() {
  // Tracers are drawn first so the pole spheres lie over their strokes.
  for (int i = 0; i < kTracers; ++i) StepTracer(i);

  for (const SpacePole& pole : model.spacePoles) {
    EaselSetColor(pole.charge > 0 ? EaselColors[EaselRed] : EaselColors[EaselBlue]);  // red, blue
    camera3d::DrawWireSphere(model.camera, CentreOf(pole), kPoleRadius);
  }

  EaselSetColor(EaselColors[EaselDarkGrey]);
  for (int a = -kHatch; a <= kHatch; ++a) {
    for (int b = -kHatch; b <= kHatch; ++b) {
      // Each stroke joins (a, b) to (a + 1, b + 1): 41 by 41 strokes when kHatch is 20.
      DrawLine3D(model.camera, {static_cast<double>(a), static_cast<double>(b), -kCube},
                 {a + 1.0, b + 1.0, -kCube});
    }
  }

  // The camera moves only after drawing, so its change shows from the next frame.
  camera3d::CameraNavigate(model.camera, kDragButtons, kPitchSign, camera3d::Pointer::kUnsigned);
  EaselSetDrawPage(model.page);
  model.page = static_cast<int16_t>(1 - model.page);
  EaselSetShowPage(model.page);
  EaselClear();
  // The high bit is set while Escape is held down.
  return (EaselAsyncKeyState(EaselVkEscape) & 0x8000) == 0;
}

void End() {
  EaselClose();
}

}  // namespace magfield3d_b
