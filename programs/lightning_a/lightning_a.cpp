/*
 * Draws the lightning scene through OpenGL. Each Frame adds the automatic turn, feeds mouse and
 * arrow keys to Steer, resets the terminals, builds a fresh bolt with MakeBolt, and passes the
 * model to DrawScene before flushing and updating the window. Start must run first, since it
 * selects the OpenGL context and makes the quadric that Sphere draws with; End frees that quadric
 * after the window closes.
 */
#include "lightning_a.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "easel/easel.h"

namespace lightning_a {

Model model;

namespace {

using shared::Held;

void Vertex(Vec3 p) {
  glVertex3d(p.x, p.y, p.z);
}

Vec3 Plus(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

void Sphere(Vec3 centre) {
  glColor3f(1, 0, 0);
  shared::DrawSphere(model.quadric, centre, kSphereRadius, kSphereDetail);
}

void Rod(Vec3 from) {
  glBegin(GL_LINES);
  Vertex(from);
  Vertex(Plus(from, kRod));
  glEnd();
}

}  // namespace

void Start() {
  int16_t driver = 3, mode = 6;  // 256 colours, 800 x 600
  EaselOpen(driver, mode, "FULGER");
  EaselGLSelect(true);
  model.distance = kStartDistance;
  model.yaw = kStartYaw;
  model.pitch = kStartPitch;
  model.mouseX = model.mouseY = model.prevMouseX = model.prevMouseY = 0;
  model.quadric = gluNewQuadric();
}

void Steer(uint16_t mouseX, uint16_t mouseY, uint16_t buttons, bool nearer, bool farther) {
  // The turn is the pixel difference from the position stored last frame. On the first frame that
  // position is the 0, 0 set by Start.
  model.prevMouseX = model.mouseX;
  model.prevMouseY = model.mouseY;
  model.mouseX = static_cast<int16_t>(mouseX);
  model.mouseY = static_cast<int16_t>(mouseY);
  if (buttons == kOrbitButtons) {
    model.yaw += model.mouseX - model.prevMouseX;
    model.pitch += model.mouseY - model.prevMouseY;
  }
  // At distance 0.0015, one nearer step would give 0.0005, so std::max holds the distance at
  // kMinDistance, 0.001.
  if (nearer) model.distance = std::max(model.distance - kZoomStep, kMinDistance);
  if (farther) model.distance += kZoomStep;
}

View CameraView(double yaw, double pitch, double distance) {
  return shared::OrbitView(yaw, pitch, distance, +1);
}

void DrawScene() {
  shared::BeginOrbitFrame(kFieldOfView, kAspect, model.distance,
                          CameraView(model.yaw, model.pitch, model.distance));

  Sphere(model.terminalA);
  Sphere(model.terminalB);

  glLineWidth(kRodWidth);
  glColor3f(0.4f, 0.4f, 0.4f);
  Rod(model.terminalA);
  Rod(model.terminalB);
  glLineWidth(1);

  // Segment k joins bolt points k and k + 1, so kBoltSegments segments use all kBoltSegments + 1
  // points, from terminalA to terminalB.
  for (int k = 0; k < kBoltSegments; ++k) {
    glColor3f(1, 1, 0);
    glBegin(GL_LINES);
    Vertex(model.bolt[k]);
    Vertex(model.bolt[k + 1]);
    glEnd();
  }
}

bool Frame() {
  model.yaw += kAutoTurn;
  const uint16_t mouseX = EaselMouseX();
  const uint16_t mouseY = EaselMouseY();
  const uint16_t buttons = EaselMouseButtons();
  const bool nearer = Held(EaselVkUp);
  const bool farther = Held(EaselVkDown);
  Steer(mouseX, mouseY, buttons, nearer, farther);
  model.terminalA = kTerminalA;
  model.terminalB = kTerminalB;
  MakeBolt(model.terminalA, model.terminalB, model.bolt);
  DrawScene();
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

}  // namespace lightning_a
