/*
 * Connects the shared pole scene to an OpenGL orbit view. Start seeds the generator, places poles
 * and tracers, and makes the quadric. Each Frame feeds mouse and arrows to Steer, then DrawFrame
 * sets the camera and steps and draws every tracer before the poles and floor. Stepping happens
 * inside drawing, so each frame moves every tracer exactly once. The small wrappers pass model to
 * the shared functions.
 */
#include "magfield3d_a.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "common/random.h"
#include "easel/easel.h"

namespace magfield3d_a {

Model model;

namespace {

using shared::Held;

void DrawPoles() {
  for (const SpacePole& pole : model.spacePoles) {
    if (pole.charge > 0) {
      glColor3f(1, 0, 0);
    } else {
      glColor3f(0, 0, 1);
    }
    shared::DrawSphere(model.quadric, {pole.x, pole.y, pole.z}, kPoleRadius, kSphereDetail);
  }
}

void DrawFloor() {
  glColor3f(0.5f, 0.5f, 0.5f);
  glBegin(GL_LINES);
  // For each whole a and b from -kHatch to kHatch, a one-unit diagonal runs on the floor plane y =
  // -kCube; with kHatch 20 that is 41 by 41 strokes.
  for (int a = -kHatch; a <= kHatch; ++a) {
    for (int b = -kHatch; b <= kHatch; ++b) {
      glVertex3d(a, -kCube, b);
      glVertex3d(a + 1, -kCube, b + 1);
    }
  }
  glEnd();
}

}  // namespace

void Start() {
  int16_t driver = 3, mode = 6;  // 256 colours, 800 x 600
  EaselOpen(driver, mode, "CAMP MAGNETIC IN 3D");
  RandomSeed();
  EaselGLSelect(true);
  model.yaw = 0;
  model.pitch = 0;
  model.distance = kStartDistance;
  model.prevMouseX = model.prevMouseY = 0;
  model.segmentScale = 0;
  PlaceScene();
  model.quadric = gluNewQuadric();
}

void PlaceScene() {
  shared::PlaceScene(model);
}

void FindPositivePoles() {
  shared::FindPositivePoles(model);
}

bool Field(Vec3 p, Vec3& b) {
  return shared::Field(model, p, b);
}

void Rebirth(Tracer& t) {
  shared::Rebirth(model, t);
}

Segment StepTracer(int i) {
  return shared::StepTracer<Vec3>(model, i);
}

// Red repeats every 72 tracers and green every 80. Tracer 0 gets (0.25, 0.5, 0.25) and tracer 1
// gets (0.5, 129/256, 0.25).
Colour TracerColour(int i) {
  return {static_cast<float>((64 + 64 * (i % 72)) / 256.0),
          static_cast<float>((128 + i % 80) / 256.0), 0.25f};
}

void Steer(uint16_t mouseX, uint16_t mouseY, uint16_t buttons, bool up, bool down, bool left,
           bool right) {
  if (buttons == kOrbitButtons) {
    // uint16_t mouseX is promoted to int before subtracting int32_t prevMouseX, so moving left
    // gives a negative turn.
    model.yaw += mouseX - model.prevMouseX;
    model.pitch += mouseY - model.prevMouseY;
  }
  // std::max keeps the camera at least kMinDistance from the origin however long Up is held.
  if (up) model.distance = std::max(model.distance - kZoomStep, kMinDistance);
  if (down) model.distance += kZoomStep;
  if (left) model.yaw -= kTurnStep;
  if (right) model.yaw += kTurnStep;
  // The position is stored whether or not the button is held, so a drag that starts later turns
  // only by movement made during the drag.
  model.prevMouseX = mouseX;
  model.prevMouseY = mouseY;
}

View CameraView(double yaw, double pitch, double distance) {
  return shared::OrbitView(yaw, pitch, distance, -1);
}

void DrawFrame() {
  shared::BeginOrbitFrame(kFieldOfView, kAspect, model.distance,
                          CameraView(model.yaw, model.pitch, model.distance));

  // StepTracer advances tracer i as it returns its segment, so drawing and stepping cannot be
  // separated.
  for (int i = 0; i < kTracers; ++i) {
    const Segment s = StepTracer(i);
    const Colour c = TracerColour(i);
    glColor3f(c.r, c.g, c.b);
    glBegin(GL_LINES);
    glVertex3d(s.from.x, s.from.y, s.from.z);
    glVertex3d(s.to.x, s.to.y, s.to.z);
    glEnd();
  }
  DrawPoles();
  DrawFloor();
}

bool Frame() {
  const uint16_t mouseX = EaselMouseX();
  const uint16_t mouseY = EaselMouseY();
  const uint16_t buttons = EaselMouseButtons();
  const bool up = Held(EaselVkUp);
  const bool down = Held(EaselVkDown);
  const bool left = Held(EaselVkLeft);
  const bool right = Held(EaselVkRight);
  Steer(mouseX, mouseY, buttons, up, down, left, right);
  DrawFrame();
  glFlush();
  EaselUpdate(2);
  return !Held(EaselVkEscape);
}

void End() {
  EaselGLSelect(false);
  EaselClose();
  gluDeleteQuadric(model.quadric);
  model.quadric = nullptr;
}

}  // namespace magfield3d_a
