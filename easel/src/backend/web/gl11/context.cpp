// The fixed-function front end (see gl11.h): matrix stacks, immediate mode, batching.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gl11.h"

namespace easel::gl11 {
namespace {

// The depth of each matrix stack, as the desktop's driver offers.
constexpr size_t kStackDepth = 32;

uint8_t ToByte(float c) {
  return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Vertex Lerp(const Vertex& a, const Vertex& b, float t) {
  Vertex v{a.x + (b.x - a.x) * t,
           a.y + (b.y - a.y) * t,
           a.z + (b.z - a.z) * t,
           a.w + (b.w - a.w) * t,
           {}};
  for (int i = 0; i < 4; ++i) {
    v.rgba[i] = static_cast<uint8_t>(std::lround(a.rgba[i] + (b.rgba[i] - a.rgba[i]) * t));
  }
  return v;
}

}  // namespace

Matrix Identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix p{};
  for (int i = 0; i < 4; ++i) {
    const float ai0 = a[i], ai1 = a[4 + i], ai2 = a[8 + i], ai3 = a[12 + i];
    for (int j = 0; j < 4; ++j) {
      p[4 * j + i] = ai0 * b[4 * j] + ai1 * b[4 * j + 1] + ai2 * b[4 * j + 2] + ai3 * b[4 * j + 3];
    }
  }
  return p;
}

Context::Context(Renderer* renderer, int width, int height)
    : renderer_(renderer),
      matrixMode_(GL_MODELVIEW),
      viewport_{0, 0, width, height},
      width_(width),
      height_(height) {
  for (Stack* s : {&modelview_, &projection_, &texture_}) {
    s->m.reserve(kStackDepth);
    s->m.push_back(Identity());
  }
}

void Context::SetError(unsigned error) {
  if (error_ == GL_NO_ERROR) error_ = error;
}

unsigned Context::TakeError() {
  const unsigned e = error_;
  error_ = GL_NO_ERROR;
  return e;
}

Context::Stack& Context::CurrentStack() {
  switch (matrixMode_) {
    case GL_PROJECTION:
      return projection_;
    case GL_TEXTURE:
      return texture_;
    default:
      return modelview_;
  }
}

const Matrix& Context::Top(unsigned mode) const {
  switch (mode) {
    case GL_PROJECTION:
      return projection_.m.back();
    case GL_TEXTURE:
      return texture_.m.back();
    default:
      return modelview_.m.back();
  }
}

size_t Context::StackDepth(unsigned mode) const {
  switch (mode) {
    case GL_PROJECTION:
      return projection_.m.size();
    case GL_TEXTURE:
      return texture_.m.size();
    default:
      return modelview_.m.size();
  }
}

void Context::Changed() {
  if (matrixMode_ != GL_TEXTURE) mvpStale_ = true;
}

void Context::MatrixMode(unsigned mode) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
    return SetError(GL_INVALID_ENUM);
  }
  matrixMode_ = mode;
}

void Context::LoadIdentity() {
  LoadMatrix(Identity());
}

void Context::LoadMatrix(const Matrix& m) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  CurrentStack().m.back() = m;
  Changed();
}

void Context::MultMatrix(const Matrix& m) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  Matrix& top = CurrentStack().m.back();
  top = Multiply(top, m);
  Changed();
}

void Context::PushMatrix() {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  Stack& s = CurrentStack();
  if (s.m.size() >= kStackDepth) return SetError(GL_STACK_OVERFLOW);
  s.m.push_back(s.m.back());
}

void Context::PopMatrix() {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  Stack& s = CurrentStack();
  if (s.m.size() <= 1) return SetError(GL_STACK_UNDERFLOW);
  s.m.pop_back();
  Changed();
}

void Context::Translate(float x, float y, float z) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  Matrix& m = CurrentStack().m.back();
  for (int i = 0; i < 4; ++i) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
  Changed();
}

void Context::Scale(float x, float y, float z) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  Matrix& m = CurrentStack().m.back();
  for (int i = 0; i < 4; ++i) {
    m[i] *= x;
    m[4 + i] *= y;
    m[8 + i] *= z;
  }
  Changed();
}

void Context::Rotate(float degrees, float x, float y, float z) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) return;  // no axis: the matrix stays as it is
  x /= length;
  y /= length;
  z /= length;
  const double radians = static_cast<double>(degrees) * std::numbers::pi / 180;
  const float s = static_cast<float>(std::sin(radians)), c = static_cast<float>(std::cos(radians));
  const float t = 1 - c;
  const Matrix r = {t * x * x + c,
                    t * x * y + s * z,
                    t * x * z - s * y,
                    0,
                    t * x * y - s * z,
                    t * y * y + c,
                    t * y * z + s * x,
                    0,
                    t * x * z + s * y,
                    t * y * z - s * x,
                    t * z * z + c,
                    0,
                    0,
                    0,
                    0,
                    1};
  MultMatrix(r);
}

void Context::Ortho(double l, double r, double b, double t, double n, double f) {
  const auto L = static_cast<float>(l), R = static_cast<float>(r), B = static_cast<float>(b),
             T = static_cast<float>(t), N = static_cast<float>(n), F = static_cast<float>(f);
  if (L == R || B == T || N == F) return SetError(GL_INVALID_VALUE);
  Matrix m = Identity();
  m[0] = 2.0f / (R - L);
  m[12] = -(R + L) / (R - L);
  m[5] = 2.0f / (T - B);
  m[13] = -(T + B) / (T - B);
  m[10] = -2.0f / (F - N);
  m[14] = -(F + N) / (F - N);
  MultMatrix(m);
}

void Context::Frustum(double l, double r, double b, double t, double n, double f) {
  const auto L = static_cast<float>(l), R = static_cast<float>(r), B = static_cast<float>(b),
             T = static_cast<float>(t), N = static_cast<float>(n), F = static_cast<float>(f);
  if (N <= 0 || F <= 0 || L == R || B == T || N == F) return SetError(GL_INVALID_VALUE);
  Matrix m{};
  m[0] = (2.0f * N) / (R - L);
  m[5] = (2.0f * N) / (T - B);
  m[8] = (R + L) / (R - L);
  m[9] = (T + B) / (T - B);
  m[10] = -(F + N) / (F - N);
  m[11] = -1;
  m[14] = -(2.0f * F * N) / (F - N);
  MultMatrix(m);
}

void Context::Color(float r, float g, float b, float a) {
  colour_ = {r, g, b, a};
  rgba_[0] = ToByte(r);
  rgba_[1] = ToByte(g);
  rgba_[2] = ToByte(b);
  rgba_[3] = ToByte(a);
}

void Context::LineWidth(float width) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  if (!(width > 0)) return SetError(GL_INVALID_VALUE);
  lineWidth_ = width;  // takes effect per primitive: no flush needed
}

void Context::PointSize(float size) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  if (!(size > 0)) return SetError(GL_INVALID_VALUE);
  DrawState next = state_;
  next.pointSize = size;
  SetState(next);
}

void Context::SetState(const DrawState& next) {
  if (next == state_) return;
  Flush();
  state_ = next;
}

bool Context::SetCapability(unsigned cap, bool on) {
  DrawState next = state_;
  switch (cap) {
    case GL_DEPTH_TEST:
      next.depthTest = on;
      break;
    case GL_BLEND:
      next.blend = on;
      break;
    default:
      return false;
  }
  if (inBegin_) {
    SetError(GL_INVALID_OPERATION);
    return true;
  }
  SetState(next);
  return true;
}

void Context::RestoreState(const DrawState& saved) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  SetState(saved);
}

bool Context::IsEnabled(unsigned cap) const {
  return cap == GL_DEPTH_TEST ? state_.depthTest : cap == GL_BLEND && state_.blend;
}

void Context::BlendFunc(unsigned src, unsigned dst) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  DrawState next = state_;
  next.blendSrc = src;
  next.blendDst = dst;
  SetState(next);
}

void Context::DepthFunc(unsigned func) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  if (func < GL_NEVER || func > GL_ALWAYS) return SetError(GL_INVALID_ENUM);
  DrawState next = state_;
  next.depthFunc = func;
  SetState(next);
}

void Context::DepthMask(bool on) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  DrawState next = state_;
  next.depthMask = on;
  SetState(next);
}

void Context::SetViewport(const Viewport& v) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  if (v.width < 0 || v.height < 0) return SetError(GL_INVALID_VALUE);
  // Wide lines already in the batch were laid out for the old viewport.
  Flush();
  viewport_ = v;
}

void Context::Flush() {
  if (batch_.empty()) return;
  renderer_->Draw(batchPrim_, state_, batch_);
  batch_.clear();
}

void Context::Emit(Prim prim) {
  if (prim == batchPrim_) return;
  Flush();
  batchPrim_ = prim;
}

void Context::Begin(unsigned mode) {
  if (inBegin_) return SetError(GL_INVALID_OPERATION);
  if (mode > GL_POLYGON) return SetError(GL_INVALID_ENUM);
  if (mvpStale_) {
    mvp_ = Multiply(projection_.m.back(), modelview_.m.back());
    mvpStale_ = false;
  }
  inBegin_ = true;
  primMode_ = mode;
  prim_.clear();
}

void Context::Vertex4(float x, float y, float z, float w) {
  if (!inBegin_) return;  // a vertex outside glBegin/glEnd draws nothing
  const Matrix& m = mvp_;
  Vertex v{m[0] * x + m[4] * y + m[8] * z + m[12] * w,
           m[1] * x + m[5] * y + m[9] * z + m[13] * w,
           m[2] * x + m[6] * y + m[10] * z + m[14] * w,
           m[3] * x + m[7] * y + m[11] * z + m[15] * w,
           {rgba_[0], rgba_[1], rgba_[2], rgba_[3]}};
  prim_.push_back(v);
}

// A point of a line in window coordinates (x, y in pixels, z in normalised device
// coordinates) with its colour.
struct Context::WindowPoint {
  float x, y, z;
  const uint8_t* rgba;
};

bool Context::ToWindow(Vertex a, Vertex b, WindowPoint* pa, WindowPoint* pb, uint8_t (*rgba)[4]) {
  // Cut the segment at the near plane first, so both ends can be divided by w.
  const float da = a.z + a.w, db = b.z + b.w;  // distances inside the near plane
  if (da < 0 && db < 0) return false;
  if (da < 0) a = Lerp(a, b, da / (da - db));
  if (db < 0) b = Lerp(b, a, db / (db - da));
  if (a.w <= 0 || b.w <= 0) return false;
  const Viewport& v = viewport_;
  if (v.width <= 0 || v.height <= 0) return false;
  const float sx = static_cast<float>(v.width) / 2, sy = static_cast<float>(v.height) / 2;
  std::copy(a.rgba, a.rgba + 4, rgba[0]);
  std::copy(b.rgba, b.rgba + 4, rgba[1]);
  *pa = {(a.x / a.w + 1) * sx + static_cast<float>(v.x),
         (a.y / a.w + 1) * sy + static_cast<float>(v.y), a.z / a.w, rgba[0]};
  *pb = {(b.x / b.w + 1) * sx + static_cast<float>(v.x),
         (b.y / b.w + 1) * sy + static_cast<float>(v.y), b.z / b.w, rgba[1]};
  return true;
}

Vertex Context::FromWindow(float x, float y, float z, const uint8_t* rgba) const {
  const Viewport& v = viewport_;
  return {(x - static_cast<float>(v.x)) * 2 / static_cast<float>(v.width) - 1,
          (y - static_cast<float>(v.y)) * 2 / static_cast<float>(v.height) - 1,
          z,
          1,
          {rgba[0], rgba[1], rgba[2], rgba[3]}};
}

namespace {

// Window coordinates are snapped to 1/256 pixel before a line is laid out, as desktop
// rasterisers do, so the pixels chosen where a line passes close to a pixel's edge are theirs.
constexpr float kSubpixel = 256;

float Snap(float v) {
  return std::round(v * kSubpixel) / kSubpixel;
}

bool NotNegative(float v) {
  return v >= 0;
}

// Which of a line's end pixels are drawn: OpenGL's diamond-exit rule, as the desktop's
// rasteriser decides it (ties included). A line draws the pixel it starts in when it starts
// inside that pixel's diamond (the points less than half a pixel from its centre, in x + y) or
// passes through the diamond afterwards; it draws the pixel it ends in when it has passed
// that diamond and ends outside it. diff: the end's coordinates' fractions minus a half; d:
// the start minus the end; f: the fraction of the end's minor coordinate; slope: d(minor) /
// d(major).
struct EndRule {
  float xdiff, ydiff, dx, dy, f, slope;
  bool InDiamond() const { return std::fabs(xdiff) + std::fabs(ydiff) < 0.5f; }
  bool CrossesRow(bool closedLow) const {
    const float crossing = f + (std::fabs(dx) >= std::fabs(dy) ? xdiff : ydiff) * slope;
    return crossing < 1 && (closedLow ? crossing >= 0 : crossing > 0);
  }
  bool XMajorStart() const {
    if (InDiamond()) return true;
    if (NotNegative(xdiff) == NotNegative(-dx)) return false;
    if (NotNegative(-ydiff) != NotNegative(dy)) return true;
    return CrossesRow(false);
  }
  bool XMajorEnd() const {
    if (InDiamond()) return false;
    if (NotNegative(xdiff) != NotNegative(-dx)) return false;
    if (NotNegative(-ydiff) == NotNegative(dy)) return true;
    return CrossesRow(false);
  }
  bool YMajorStart() const {
    if (InDiamond()) return true;
    if (NotNegative(-ydiff) == NotNegative(dy)) return false;
    if (NotNegative(xdiff) != NotNegative(-dx)) return true;
    return CrossesRow(false);
  }
  bool YMajorEnd() const {
    if (InDiamond()) return false;
    if (NotNegative(-ydiff) != NotNegative(dy)) return false;
    if (NotNegative(xdiff) == NotNegative(-dx)) return true;
    return CrossesRow(true);
  }
};

}  // namespace

// A line as a parallelogram of two triangles: along its major axis from end to end (moved to a
// pixel edge where the diamond-exit rule wants an end pixel drawn or left out), across it one
// pixel or the width rounded, centred on the line. Wide lines are OpenGL's aliased wide lines.
void Context::EmitLine(const Vertex& a, const Vertex& b) {
  WindowPoint pa, pb;
  uint8_t ends[2][4];
  if (!ToWindow(a, b, &pa, &pb, ends)) return;
  // Laid out with y running down the surface, as the desktop's rasteriser sees it.
  const float flip = static_cast<float>(height_);
  pa.y = flip - pa.y;
  pb.y = flip - pb.y;
  float x1 = pa.x, y1 = pa.y, x2 = pb.x, y2 = pb.y;
  const float dx = x1 - x2, dy = y1 - y2;  // from the end back to the start
  if (dx == 0 && dy == 0) return;
  const auto fraction = [](float v) { return v - std::floor(v); };
  const float x1diff = fraction(x1) - 0.5f, y1diff = fraction(y1) - 0.5f;
  float x2diff = fraction(x2) - 0.5f, y2diff = fraction(y2) - 0.5f;
  const float half = static_cast<float>(std::max(1L, std::lround(lineWidth_))) / 2;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  // Moves an end along the major axis to the pixel edge ahead of it or behind it (run: +1 where
  // the line runs towards larger values), and along the minor axis by the slope with it.
  const auto moveToEdge = [](float& major, float& minor, float diff, float run, float slope) {
    const float shift = -diff - 0.5f * run;
    major += shift;
    minor += shift * slope;
  };
  float hx = 0, hy = 0;  // half the width, across the major axis
  if (xMajor) {
    const float dydx = dy / dx;
    if (y2diff == -0.5f && dy < 0) y2diff = 0.5f;
    const bool start = EndRule{x1diff, y1diff, dx, dy, fraction(y1), dydx}.XMajorStart();
    const bool end = EndRule{x2diff, y2diff, dx, dy, fraction(y2), dydx}.XMajorEnd();
    // Without a change the parallelogram covers the start's pixel when the start lies before
    // its centre and the end's pixel when the end lies past it.
    const float run = dx < 0 ? 1.0f : -1.0f;  // +1: the line runs towards larger x
    const bool coversStart = run > 0 ? x1diff <= 0 : x1diff > 0;
    const bool coversEnd = run > 0 ? x2diff > 0 : x2diff <= 0;
    if (coversStart != start) moveToEdge(x1, y1, x1diff, run, dydx);
    if (coversEnd != end) moveToEdge(x2, y2, x2diff, run, dydx);
    hy = half;
  } else {
    const float dxdy = dx / dy;
    if (x2diff == -0.5f && dx < 0) x2diff = 0.5f;
    const bool start = EndRule{x1diff, y1diff, dx, dy, fraction(x1), dxdy}.YMajorStart();
    const bool end = EndRule{x2diff, y2diff, dx, dy, fraction(x2), dxdy}.YMajorEnd();
    const float run = dy < 0 ? 1.0f : -1.0f;
    const bool coversStart = run > 0 ? y1diff <= 0 : y1diff > 0;
    const bool coversEnd = run > 0 ? y2diff > 0 : y2diff <= 0;
    if (coversStart != start) moveToEdge(y1, x1, y1diff, run, dxdy);
    if (coversEnd != end) moveToEdge(y2, x2, y2diff, run, dxdy);
    hx = half;
  }
  // Depth and colour follow the major axis from the original ends.
  const float major1 = xMajor ? pa.x : pa.y, length = (xMajor ? pb.x : pb.y) - major1;
  const auto shade = [&](float major, uint8_t* rgba) {
    const float t = (major - major1) / length;
    const float tc = std::clamp(t, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
      rgba[i] = static_cast<uint8_t>(std::lround(pa.rgba[i] + (pb.rgba[i] - pa.rgba[i]) * tc));
    }
    return pa.z + (pb.z - pa.z) * t;
  };
  if (half > 0.5f) {
    const auto corner = [&](float x, float y, float ox, float oy) {
      uint8_t rgba[4];
      const float z = shade(xMajor ? x : y, rgba);
      // Snapped about the pixel centres, then widened by an exact half width.
      const float sx = Snap(x - 0.5f) + 0.5f + ox, sy = Snap(y - 0.5f) + 0.5f + oy;
      return FromWindow(sx, flip - sy, z, rgba);
    };
    const Vertex a0 = corner(x1, y1, -hx, -hy), a1 = corner(x1, y1, hx, hy);
    const Vertex b0 = corner(x2, y2, -hx, -hy), b1 = corner(x2, y2, hx, hy);
    EmitTriangle(a0, a1, b1);
    EmitTriangle(a0, b1, b0);
    return;
  }

  // One pixel wide: the pixels themselves, worked out in 1/256 pixel units with the sample
  // points on whole units (pixel n's centre at n), so no rasteriser's rounding can move them.
  // Along the major axis a pixel counts when its centre lies in [start, end) of the snapped
  // ends (the lower edge included); across it, the one whose centre lies in [line - 1/2,
  // line + 1/2).
  const auto fixed = [](float v) {
    return static_cast<int64_t>(std::lround((v - 0.5f) * kSubpixel));
  };
  constexpr int64_t kOne = static_cast<int64_t>(kSubpixel);
  const int64_t u0 = fixed(xMajor ? x1 : y1), u1 = fixed(xMajor ? x2 : y2);
  const int64_t w0 = fixed(xMajor ? y1 : x1), w1 = fixed(xMajor ? y2 : x2);
  if (u0 == u1) return;
  const auto ceilDiv = [](int64_t n, int64_t d) {  // d > 0
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
  };
  const int64_t lo = std::min(u0, u1), hi = std::max(u0, u1);
  const int64_t extent = xMajor ? width_ : height_;
  const int64_t across = xMajor ? height_ : width_;
  const int64_t first = std::max<int64_t>(ceilDiv(lo, kOne), 0);
  const int64_t last = std::min<int64_t>(ceilDiv(hi, kOne) - 1, extent - 1);
  Emit(Prim::kRuns);
  const int64_t du = u1 - u0, dw = w1 - w0;
  const int64_t den = (du > 0 ? du : -du) * kOne;
  // Pixels in a straight step from one to the next (along a row or column, or diagonally) go
  // out as one run. A run is off the surface when runFrom's row is -1.
  int64_t runFrom = 0, runFromRow = -1, runStep = 0, runLast = -1, runLastRow = -1;
  const auto emitRun = [&]() {
    if (runFromRow < 0) return;
    // From a fifth of a step before the first pixel's centre to a fifth of a step before the
    // centre of the pixel after the last: inside those two pixels' diamonds, so every line
    // rule draws exactly the pixels between.
    const float step = static_cast<float>(runStep);
    const float ua = static_cast<float>(runFrom) + 0.3f;
    const float wa = static_cast<float>(runFromRow) + 0.5f - 0.2f * step;
    const float count = static_cast<float>(runLast - runFrom + 1);
    const float ub = ua + count, wb = wa + count * step;
    uint8_t ca[4], cb[4];
    const float za = shade(ua, ca), zb = shade(ub, cb);
    if (xMajor) {
      batch_.push_back(FromWindow(ua, flip - wa, za, ca));
      batch_.push_back(FromWindow(ub, flip - wb, zb, cb));
    } else {
      batch_.push_back(FromWindow(wa, flip - ua, za, ca));
      batch_.push_back(FromWindow(wb, flip - ub, zb, cb));
    }
  };
  for (int64_t n = first; n <= last; ++n) {
    // The line across at the centre n: w0 + (n*kOne - u0) * dw / du; the pixel m with
    // m*kOne - kOne/2 <= that < m*kOne + kOne/2.
    int64_t num = (w0 - kOne / 2) * du + (n * kOne - u0) * dw;
    if (du < 0) num = -num;
    int64_t m = ceilDiv(num, den);
    if (m < 0 || m >= across) m = -1;
    const bool continues =
        runFromRow >= 0 && m >= 0 && runLast == n - 1 &&
        (runLast == runFrom ? std::abs(m - runLastRow) <= 1 : m - runLastRow == runStep);
    if (continues) {
      if (runLast == runFrom) runStep = m - runLastRow;
    } else {
      emitRun();
      runFrom = n;
      runFromRow = m;
      runStep = 0;
    }
    runLast = n;
    runLastRow = m;
  }
  emitRun();
}

void Context::EmitTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  Emit(Prim::kTriangles);
  batch_.push_back(a);
  batch_.push_back(b);
  batch_.push_back(c);
}

void Context::End() {
  if (!inBegin_) return SetError(GL_INVALID_OPERATION);
  inBegin_ = false;
  const std::vector<Vertex>& v = prim_;
  const size_t n = v.size();
  switch (primMode_) {
    case GL_POINTS:
      if (n == 0) break;
      Emit(Prim::kPoints);
      batch_.insert(batch_.end(), v.begin(), v.end());
      break;
    case GL_LINES:
      for (size_t i = 0; i + 1 < n; i += 2) EmitLine(v[i], v[i + 1]);
      break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      for (size_t i = 0; i + 1 < n; ++i) EmitLine(v[i], v[i + 1]);
      if (primMode_ == GL_LINE_LOOP && n > 2) EmitLine(v[n - 1], v[0]);
      break;
    case GL_TRIANGLES:
      for (size_t i = 0; i + 2 < n; i += 3) EmitTriangle(v[i], v[i + 1], v[i + 2]);
      break;
    case GL_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) {
          EmitTriangle(v[i], v[i + 1], v[i + 2]);
        } else {
          EmitTriangle(v[i + 1], v[i], v[i + 2]);
        }
      }
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      for (size_t i = 1; i + 1 < n; ++i) EmitTriangle(v[0], v[i], v[i + 1]);
      break;
    case GL_QUADS:
      for (size_t i = 0; i + 3 < n; i += 4) {
        EmitTriangle(v[i], v[i + 1], v[i + 3]);
        EmitTriangle(v[i + 1], v[i + 2], v[i + 3]);
      }
      break;
    case GL_QUAD_STRIP:
      // Quad k has the corners 2k, 2k+1, 2k+3, 2k+2 in order round its edge.
      for (size_t i = 0; i + 3 < n; i += 2) {
        EmitTriangle(v[i], v[i + 1], v[i + 2]);
        EmitTriangle(v[i + 1], v[i + 3], v[i + 2]);
      }
      break;
    default:
      break;
  }
}

}  // namespace easel::gl11
