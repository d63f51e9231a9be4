/*
 * Each frame the camera is steered by keys and drag, a new bolt is made between the fixed
 * terminals, and wire spheres, rods and bolt are projected through the camera as easel lines. The
 * draw page is set before model.page flips and the other page is shown, so the page being cleared
 * and drawn is the hidden one.
 */
#include "lightning_b.h"

#include "easel/easel.h"

namespace lightning_b {

using camera3d::DrawLine3D;
using camera3d::DrawWireSphere;

Model model;

void Start() {
  int16_t driver = 3, mode = 6;  // 256 colours, 800 x 600
  EaselOpen(driver, mode, "FULGER");
  model.page = 0;
  camera3d::CameraInit(model.camera, kCameraStart, kCameraStep);
}

bool Frame() {
  camera3d::CameraNavigate(model.camera, kDragButtons, kPitchSign, camera3d::Pointer::kSigned);
  model.terminalA = {-2, 0, 0};
  model.terminalB = {2, 0, 0};
  MakeBolt(model.terminalA, model.terminalB, model.bolt);

  EaselSetDrawPage(model.page);
  model.page = static_cast<int16_t>(1 - model.page);
  EaselSetShowPage(model.page);
  EaselClear();
  EaselSetLineStyle(0, 0, kThickness);
  EaselSetColor(EaselColors[EaselGrey]);
  DrawWireSphere(model.camera, model.terminalA, kSphereRadius);
  DrawWireSphere(model.camera, model.terminalB, kSphereRadius);
  DrawLine3D(model.camera, model.terminalA, model.terminalA + kRod);
  DrawLine3D(model.camera, model.terminalB, model.terminalB + kRod);
  EaselSetColor(EaselColors[EaselYellow]);
  for (int k = 0; k < kBoltSegments; ++k)
    DrawLine3D(model.camera, model.bolt[k], model.bolt[k + 1]);

  // Only the high bit 0x8000, key down now, is tested; the loop ends while Escape is held.
  return (EaselAsyncKeyState(EaselVkEscape) & 0x8000) == 0;
}

void End() {
  EaselClose();
}

}  // namespace lightning_b
