// The GLU functions of the subset (see gl11.h), with GLU's arithmetic: the projection in double,
// the camera's axes in float, the sphere's table of sines and cosines in float.
#include <GL/gl.h>

#include <cmath>

#include "gl11.h"

namespace easel::gl11 {
namespace {

constexpr double kPi = 3.14159265358979323846;

Matrix ToFloat(const double (&m)[16]) {
  Matrix f;
  for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
  return f;
}

void Normalise(float v[3]) {
  const auto r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  if (r == 0) return;
  v[0] /= r;
  v[1] /= r;
  v[2] /= r;
}

void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void Perspective(Context& c, double fovy, double aspect, double zNear, double zFar) {
  const double radians = fovy / 2 * kPi / 180;
  const double deltaZ = zFar - zNear;
  const double sine = std::sin(radians);
  if (deltaZ == 0 || sine == 0 || aspect == 0) return;
  const double cotangent = std::cos(radians) / sine;
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[0] = cotangent / aspect;
  m[5] = cotangent;
  m[10] = -(zFar + zNear) / deltaZ;
  m[11] = -1;
  m[14] = -2 * zNear * zFar / deltaZ;
  m[15] = 0;
  c.MultMatrix(ToFloat(m));
}

void LookAt(Context& c, double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
            double centreZ, double upX, double upY, double upZ) {
  float forward[3] = {static_cast<float>(centreX - eyeX), static_cast<float>(centreY - eyeY),
                      static_cast<float>(centreZ - eyeZ)};
  float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
  float side[3];
  Normalise(forward);
  Cross(forward, up, side);  // side = forward x up
  Normalise(side);
  Cross(side, forward, up);  // up again, square to both
  Matrix m = Identity();
  m[0] = side[0];
  m[4] = side[1];
  m[8] = side[2];
  m[1] = up[0];
  m[5] = up[1];
  m[9] = up[2];
  m[2] = -forward[0];
  m[6] = -forward[1];
  m[10] = -forward[2];
  c.MultMatrix(m);
  c.Translate(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

void Ortho2D(Context& c, double left, double right, double bottom, double top) {
  c.Ortho(left, right, bottom, top, -1, 1);
}

void Sphere(Context& c, double radius, int slices, int stacks) {
  constexpr int kCache = 240;  // GLU's limit on slices and stacks
  if (slices >= kCache) slices = kCache - 1;
  if (stacks >= kCache) stacks = kCache - 1;
  if (slices < 2 || stacks < 1 || radius < 0) return;
  float sinSlice[kCache], cosSlice[kCache], sinStack[kCache], cosStack[kCache];
  for (int i = 0; i < slices; ++i) {
    // The angle is rounded to float, its sine and cosine are taken in double.
    const auto angle = static_cast<double>(static_cast<float>(2 * kPi * i / slices));
    sinSlice[i] = static_cast<float>(std::sin(angle));
    cosSlice[i] = static_cast<float>(std::cos(angle));
  }
  sinSlice[slices] = sinSlice[0];
  cosSlice[slices] = cosSlice[0];
  for (int j = 0; j <= stacks; ++j) {
    const auto angle = static_cast<double>(static_cast<float>(kPi * j / stacks));
    sinStack[j] = static_cast<float>(radius * std::sin(angle));
    cosStack[j] = static_cast<float>(radius * std::cos(angle));
  }
  sinStack[0] = 0;  // the poles are points
  sinStack[stacks] = 0;
  const auto vertex = [&c](float x, float y, float z) { c.Vertex4(x, y, z, 1); };

  // The cap round +z, then the cap round -z, as triangle fans.
  float ring = sinStack[1], z = cosStack[1];
  c.Begin(GL_TRIANGLE_FAN);
  vertex(0, 0, static_cast<float>(radius));
  for (int i = slices; i >= 0; --i) vertex(ring * sinSlice[i], ring * cosSlice[i], z);
  c.End();
  ring = sinStack[stacks - 1];
  z = cosStack[stacks - 1];
  c.Begin(GL_TRIANGLE_FAN);
  vertex(0, 0, static_cast<float>(-radius));
  for (int i = 0; i <= slices; ++i) vertex(ring * sinSlice[i], ring * cosSlice[i], z);
  c.End();

  // The stacks between the caps.
  for (int j = 1; j < stacks - 1; ++j) {
    const float zLow = cosStack[j], zHigh = cosStack[j + 1];
    const float ringLow = sinStack[j], ringHigh = sinStack[j + 1];
    c.Begin(GL_QUAD_STRIP);
    for (int i = 0; i <= slices; ++i) {
      vertex(ringHigh * sinSlice[i], ringHigh * cosSlice[i], zHigh);
      vertex(ringLow * sinSlice[i], ringLow * cosSlice[i], zLow);
    }
    c.End();
  }
}

}  // namespace easel::gl11
