// The orbiting OpenGL view of lightning_a and magfield3d_a: a camera on a sphere around the
// origin, placed by yaw and pitch (degrees) and distance, looking at the origin through a
// perspective projection whose near and far planes follow the distance. Also the two drawing
// steps both programs repeat: a sphere at a point, and a key held.
#ifndef PROGRAMS_SHARED_ORBIT_VIEW_H
#define PROGRAMS_SHARED_ORBIT_VIEW_H

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

#include "easel/easel.h"

namespace shared {

struct Vec3 {
  double x, y, z;
};

constexpr double kNearFactor = 1.0 / 8, kFarFactor = 7;  // of the distance

// Where the camera is and which way is up.
struct View {
  Vec3 eye;
  Vec3 up;  // unit length, at right angles to the line of sight
};
// The camera looking at the origin from yaw, pitch (degrees) and distance. yawSign +1 turns the
// eye from +z towards +x as the yaw grows, -1 towards -x. The up vector is the one the vertical
// (0, cos pitch, 0) leaves after it is made square to the line of sight, so the view turns over
// smoothly as the camera passes over the top; straight above or below the origin, where the
// vertical runs along the line of sight, it is the limit of that, and the picture keeps its
// orientation instead of collapsing.
inline View OrbitView(double yaw, double pitch, double distance, int yawSign) {
  const double y = yaw * std::numbers::pi / 180, p = pitch * std::numbers::pi / 180;
  const double sy = std::sin(y), cy = std::cos(y), sp = std::sin(p), cp = std::cos(p);
  View v;
  v.eye = {yawSign * distance * sy * cp, distance * sp, distance * cy * cp};
  v.up = {-yawSign * sy * sp, cp, -cy * sp};
  return v;
}

// A fresh frame seen through the view: the projection (vertical field of view in degrees, the
// aspect given), the cleared colour and depth buffers with the depth test on, the camera.
inline void BeginOrbitFrame(double fieldOfView, double aspect, double distance, const View& v) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fieldOfView, aspect, distance * kNearFactor, distance * kFarFactor);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glLoadIdentity();
  gluLookAt(v.eye.x, v.eye.y, v.eye.z, 0, 0, 0, v.up.x, v.up.y, v.up.z);
}

// A sphere of the given radius at centre, drawn by quadric with detail slices and stacks in the
// current colour.
inline void DrawSphere(GLUquadric* quadric, Vec3 centre, double radius, int detail) {
  glPushMatrix();
  glTranslatef(static_cast<float>(centre.x), static_cast<float>(centre.y),
               static_cast<float>(centre.z));
  gluSphere(quadric, radius, detail, detail);
  glPopMatrix();
}

// Whether the key is held down now (the top bit of its asynchronous state).
inline bool Held(int vk) {
  return (EaselAsyncKeyState(vk) & 0x8000) != 0;
}

}  // namespace shared

#endif  // PROGRAMS_SHARED_ORBIT_VIEW_H
