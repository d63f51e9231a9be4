// Magnetic field in 3D through OpenGL: eight poles (red spheres +1, blue -1) at random in a
// cube, and 8096 tracers drifting along their field, each drawn as a short segment along the
// local field. Tracers leave the positive poles and are taken back when they reach a negative
// pole or leave the cube, to start again on a random positive pole. Grey diagonal strokes hatch
// the floor of the cube. The camera orbits the origin: a left-button drag or the left and
// right arrows turn it, the up and down arrows move it nearer and farther. Escape held ends.
#ifndef PROGRAMS_MAGFIELD3D_A_H
#define PROGRAMS_MAGFIELD3D_A_H

#include <cstdint>

#include "shared/orbit_view.h"
#include "shared/pole_scene.h"

namespace magfield3d_a {

using shared::Vec3;

using shared::kCaptureLimit;
using shared::kCube;
using shared::kFieldDivisor;
using shared::kHalfSegment;
using shared::kMoveFactor;
using shared::kPoleRadius;
using shared::kPoles;
using shared::kTracers;
constexpr int kSphereDetail = 30;  // slices and stacks
constexpr int kHatch = 20;         // floor strokes from -kHatch to kHatch each way, in y = -kCube

constexpr double kStartDistance = 50;
constexpr double kZoomStep = 0.3;      // per frame while an arrow key is held
constexpr double kTurnStep = 1;        // degrees per frame while an arrow key is held
constexpr double kMinDistance = 0.3;   // the camera stops short of the origin
constexpr uint16_t kOrbitButtons = 1;  // the left button alone turns the view
constexpr double kFieldOfView = 55;    // vertical, degrees
constexpr double kAspect = 1.0;
using shared::kFarFactor;  // near and far planes: these times the distance
using shared::kNearFactor;

using shared::SpacePole;
using shared::Tracer;

// The poles and tracers (shared::PoleScene), and the camera.
struct Model : shared::PoleScene {
  double yaw, pitch, distance;  // the camera: degrees, degrees, scene units
  int32_t prevMouseX, prevMouseY;
  GLUquadric* quadric;  // draws every sphere; made at start, freed at the end
};
extern Model model;

void Start();  // opens the window, seeds, selects the window's OpenGL context, places all
bool Frame();  // one frame; false once Escape is held
void End();    // selects the bitmap context again and closes the window

// Places tracers and poles at random whole coordinates in -20..19 and lists the +1 poles.
void PlaceScene();
// Lists the +1 poles in model.positivePoles; when there is none, pole 0 becomes +1.
void FindPositivePoles();
// The field at p, divided by kFieldDivisor, into b (shared::Field). True when p is captured:
// outside the cube, or within the capture limit of a -1 pole.
bool Field(Vec3 p, Vec3& b);
// A captured tracer starts again on the sphere of a random positive pole (three draws).
void Rebirth(Tracer& t);

// One tracer's frame without drawing: field, rebirth, segment, move. The segment runs along
// the field through the tracer's place at the start of the frame.
using Segment = shared::Segment<Vec3>;
Segment StepTracer(int i);
// The colour of tracer i's segment, as OpenGL takes it.
struct Colour {
  float r, g, b;
};
Colour TracerColour(int i);

// One frame of input: the left button alone turns the view one degree per pixel the mouse
// moved since the last frame; the arrows move and turn the camera one step each.
void Steer(uint16_t mouseX, uint16_t mouseY, uint16_t buttons, bool up, bool down, bool left,
           bool right);

// The camera looking at the origin from yaw, pitch (degrees) and distance: shared::OrbitView
// with yaw sign -1 (the eye starts on +z and a growing yaw turns it towards -x).
using shared::View;
View CameraView(double yaw, double pitch, double distance);

// The OpenGL drawing of one frame: projection and camera, then every tracer (stepping the
// model), the poles and the floor hatching.
void DrawFrame();

}  // namespace magfield3d_a

#endif  // PROGRAMS_MAGFIELD3D_A_H
