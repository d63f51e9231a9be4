// The web build's OpenGL 1.1 front end, run natively. GLU itself (the system's libGLU) is the
// reference for the GLU part: this program defines the OpenGL calls GLU makes, so libGLU's
// gluPerspective, gluLookAt and gluSphere draw into a front-end context here, and the result
// must be the same, bit for bit, as the front end's own versions of them.
#include "backend/web/gl11/gl11.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using easel::gl11::Context;
using easel::gl11::DrawState;
using easel::gl11::Matrix;
using easel::gl11::Prim;
using easel::gl11::Vertex;

struct Batch {
  Prim prim;
  DrawState state;
  std::vector<Vertex> vertices;
};

class Recorder : public easel::gl11::Renderer {
 public:
  void Draw(Prim prim, const DrawState& state, std::span<const Vertex> vertices) override {
    batches.push_back({prim, state, {vertices.begin(), vertices.end()}});
  }
  std::vector<Batch> batches;
};

// The context libGLU draws into through the OpenGL calls below.
Context* glu_target = nullptr;

}  // namespace

// What libGLU calls, sent to glu_target.
extern "C" {
void glBegin(GLenum mode) {
  glu_target->Begin(mode);
}
void glEnd() {
  glu_target->End();
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  glu_target->Vertex4(x, y, z, 1);
}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
void glTexCoord2f(GLfloat, GLfloat) {}
void glMultMatrixf(const GLfloat* m) {
  Matrix f;
  std::memcpy(f.data(), m, sizeof f);
  glu_target->MultMatrix(f);
}
void glMultMatrixd(const GLdouble* m) {
  Matrix f;
  for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
  glu_target->MultMatrix(f);
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  glu_target->Translate(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  glu_target->Translate(x, y, z);
}
}

namespace {

constexpr int kWidth = 800, kHeight = 600;

bool SameBits(const Matrix& a, const Matrix& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

bool SameVertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

// A context pair: ours and the one libGLU draws into, both starting from the same matrices.
struct Pair {
  Recorder ourRec, gluRec;
  Context ours{&ourRec, kWidth, kHeight}, glu{&gluRec, kWidth, kHeight};
  Pair() { glu_target = &glu; }
  template <typename F>
  void Both(F f) {
    f(ours);
    f(glu);
  }
};

struct View {
  double eye[3], centre[3], up[3];
};

// The programs' projections and cameras, and a few awkward ones (a tilted up vector, an up
// vector along the line of sight, a camera straight above the origin).
TEST(Gl11Glu, ProjectionAndCameraMatchGlu) {
  const double projections[][4] = {
      {100, 1.1, 0.5, 28}, {55, 1.0, 6.25, 350}, {45, 4.0 / 3, 0.1, 1000}, {170, 0.5, 2, 3}};
  const View views[] = {
      {{0, 0, -4}, {0, 0, 0}, {0, -1, 0}},
      {{0, 0, 50}, {0, 0, 0}, {0, 1, 0}},
      {{12.5, 31.7, -22.1}, {0, 0, 0}, {-0.31, 0.8, 0.2}},
      {{1, 2, 3}, {4, 5, 6}, {1, 1, 1}},
      {{0, 10, 0}, {0, 0, 0}, {0, 1, 0}},
      {{3, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& p : projections) {
    for (const View& v : views) {
      Pair pair;
      pair.Both([](Context& c) {
        c.MatrixMode(GL_PROJECTION);
        c.Translate(0.25f, -0.5f, 0);  // the projection multiplies what is there
      });
      easel::gl11::Perspective(pair.ours, p[0], p[1], p[2], p[3]);
      gluPerspective(p[0], p[1], p[2], p[3]);
      pair.Both([](Context& c) { c.MatrixMode(GL_MODELVIEW); });
      easel::gl11::LookAt(pair.ours, v.eye[0], v.eye[1], v.eye[2], v.centre[0], v.centre[1],
                          v.centre[2], v.up[0], v.up[1], v.up[2]);
      gluLookAt(v.eye[0], v.eye[1], v.eye[2], v.centre[0], v.centre[1], v.centre[2], v.up[0],
                v.up[1], v.up[2]);
      EXPECT_TRUE(SameBits(pair.ours.Top(GL_PROJECTION), pair.glu.Top(GL_PROJECTION)))
          << "fov " << p[0];
      EXPECT_TRUE(SameBits(pair.ours.Top(GL_MODELVIEW), pair.glu.Top(GL_MODELVIEW)))
          << "eye " << v.eye[0] << "," << v.eye[1] << "," << v.eye[2];
    }
  }
}

// The sphere's triangles, vertex for vertex, for the programs' detail and for small and odd
// ones (GLU draws the two polar caps apart from the stacks between them).
TEST(Gl11Glu, SphereMatchesGlu) {
  const struct {
    double radius;
    int slices, stacks;
  } cases[] = {{0.15, 30, 30}, {0.5, 30, 30}, {1, 3, 2}, {2.5, 7, 5}, {1, 2, 1}, {1, 300, 4}};
  for (const auto& s : cases) {
    Pair pair;
    pair.Both([](Context& c) {
      c.MatrixMode(GL_PROJECTION);
      c.Frustum(-1, 1, -1, 1, 1, 10);
      c.MatrixMode(GL_MODELVIEW);
      c.Translate(0.5f, -0.25f, -4);
      c.Color(1, 0, 0, 1);
    });
    easel::gl11::Sphere(pair.ours, s.radius, s.slices, s.stacks);
    GLUquadric* q = gluNewQuadric();
    gluSphere(q, s.radius, s.slices, s.stacks);
    gluDeleteQuadric(q);
    pair.Both([](Context& c) { c.Flush(); });
    ASSERT_EQ(pair.ourRec.batches.size(), pair.gluRec.batches.size());
    for (size_t i = 0; i < pair.ourRec.batches.size(); ++i) {
      EXPECT_TRUE(SameVertices(pair.ourRec.batches[i].vertices, pair.gluRec.batches[i].vertices))
          << s.slices << "x" << s.stacks << ": batch " << i << ", "
          << pair.ourRec.batches[i].vertices.size() << " and "
          << pair.gluRec.batches[i].vertices.size() << " vertices";
    }
    if (s.slices == 30) {
      // 2 caps of 30 triangles and 28 stacks of 30 quads.
      ASSERT_EQ(pair.ourRec.batches.size(), 1u);
      EXPECT_EQ(pair.ourRec.batches[0].vertices.size(), 3u * (2 * 30 + 28 * 30 * 2));
    }
  }
}

}  // namespace

namespace {

constexpr int kSide = 64;  // a small surface for the line tests

using Pixel = std::pair<int, int>;  // column, row (row 0 at the bottom)

// The pixels a one-pixel line draws, read back from the runs the front end hands over.
std::set<Pixel> LinePixels(float x1, float y1, float x2, float y2) {
  Recorder rec;
  Context c(&rec, kSide, kSide);
  const auto ndc = [](float v) { return v * 2 / kSide - 1; };
  c.Begin(GL_LINES);
  c.Vertex4(ndc(x1), ndc(y1), 0, 1);
  c.Vertex4(ndc(x2), ndc(y2), 0, 1);
  c.End();
  c.Flush();
  std::set<Pixel> pixels;
  for (const Batch& b : rec.batches) {
    EXPECT_EQ(b.prim, Prim::kRuns);
    for (size_t i = 0; i + 1 < b.vertices.size(); i += 2) {
      const auto win = [](float v) { return (static_cast<double>(v) + 1) * kSide / 2; };
      const double ax = win(b.vertices[i].x), ay = win(b.vertices[i].y);
      const double bx = win(b.vertices[i + 1].x), by = win(b.vertices[i + 1].y);
      // A run starts a fifth of a step before its first pixel's centre and ends a fifth of a
      // step before the centre of the pixel after its last, in whole steps.
      const double count = std::round(std::max(std::fabs(bx - ax), std::fabs(by - ay)));
      const double sx = (bx - ax) / count, sy = (by - ay) / count;
      EXPECT_NEAR(std::max(std::fabs(sx), std::fabs(sy)), 1, 1e-4);
      for (int k = 0; k < static_cast<int>(count); ++k) {
        pixels.insert({static_cast<int>(std::floor(ax + (k + 0.2) * sx)),
                       static_cast<int>(std::floor(ay + (k + 0.2) * sy))});
      }
    }
  }
  return pixels;
}

// OpenGL's definition, by brute force: a pixel is drawn when the segment meets the inside of
// its diamond (|x - cx| + |y - cy| < 1/2) and ends outside it.
std::set<Pixel> DiamondExit(double x1, double y1, double x2, double y2) {
  std::set<Pixel> pixels;
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      const double cx = i + 0.5, cy = j + 0.5;
      double lo = 0, hi = 1;
      for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
          // sx (x - cx) + sy (y - cy) < 1/2 along x1 + t dx, y1 + t dy
          const double a = sx * (x1 - cx) + sy * (y1 - cy), b = sx * (x2 - x1) + sy * (y2 - y1);
          if (b == 0) {
            if (a >= 0.5) hi = -1;
          } else if (b > 0) {
            hi = std::min(hi, (0.5 - a) / b);
          } else {
            lo = std::max(lo, (0.5 - a) / b);
          }
        }
      }
      const bool meets = lo < hi;
      const bool endsInside = std::fabs(x2 - cx) + std::fabs(y2 - cy) < 0.5;
      if (meets && !endsInside) pixels.insert({i, j});
    }
  }
  return pixels;
}

// Lines in every direction and of every slope, their ends on the 1/256 grid the rasteriser
// snaps to: the pixels drawn are the diamond-exit rule's.
TEST(Gl11Lines, OnePixelLinesFollowTheDiamondExitRule) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> place(8 * 256, 56 * 256), reach(-12 * 256, 12 * 256);
  int checked = 0;
  for (int n = 0; n < 400; ++n) {
    const int x1 = place(random), y1 = place(random);
    const int x2 = x1 + reach(random), y2 = y1 + reach(random);
    const auto at = [](int v) { return 0.5 + v / 256.0; };
    // Leave out lines that pass within 1/128 pixel of a pixel's edge at a pixel's centre: an
    // end moved to a pixel's edge is snapped to the 1/256 grid again, which may tip them, and
    // exactly on the edge the side that wins is each rasteriser's own convention.
    bool tie = false;
    const double dx = x2 - x1, dy = y2 - y1;
    if (std::fabs(dx) >= std::fabs(dy) && dx != 0) {
      for (int c = std::min(x1, x2) / 256 - 1; c <= std::max(x1, x2) / 256 + 1 && !tie; ++c) {
        const double y = at(y1) + (c + 0.5 - at(x1)) * dy / dx;
        tie = std::fabs(y - std::round(y)) < 1.0 / 128;
      }
    } else if (dy != 0) {
      for (int r = std::min(y1, y2) / 256 - 1; r <= std::max(y1, y2) / 256 + 1 && !tie; ++r) {
        const double x = at(x1) + (r + 0.5 - at(y1)) * dx / dy;
        tie = std::fabs(x - std::round(x)) < 1.0 / 128;
      }
    }
    if (tie) continue;
    ++checked;
    const auto ours = LinePixels(static_cast<float>(at(x1)), static_cast<float>(at(y1)),
                                 static_cast<float>(at(x2)), static_cast<float>(at(y2)));
    const auto rule = DiamondExit(at(x1), at(y1), at(x2), at(y2));
    EXPECT_EQ(ours, rule) << "line (" << at(x1) << ", " << at(y1) << ") to (" << at(x2) << ", "
                          << at(y2) << ")";
  }
  EXPECT_GT(checked, 200);
}

}  // namespace

namespace {

// Whether a pixel's centre lies inside one of the batch's triangles (window coordinates of a
// side x side surface).
bool Covered(const Batch& b, int side, int px, int py) {
  const double x = px + 0.5, y = py + 0.5;
  const auto win = [side](float v) { return (static_cast<double>(v) + 1) * side / 2; };
  for (size_t i = 0; i + 2 < b.vertices.size(); i += 3) {
    double ax = win(b.vertices[i].x), ay = win(b.vertices[i].y);
    double bx = win(b.vertices[i + 1].x), by = win(b.vertices[i + 1].y);
    double cx = win(b.vertices[i + 2].x), cy = win(b.vertices[i + 2].y);
    const auto edge = [&](double x0, double y0, double x1, double y1) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const double e0 = edge(ax, ay, bx, by), e1 = edge(bx, by, cx, cy), e2 = edge(cx, cy, ax, ay);
    if ((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0)) return true;
  }
  return false;
}

// A 15-pixel rod: wide lines are drawn wide, square across their major axis, and a line cut by
// the near plane keeps only its visible part.
TEST(Gl11Lines, WideLinesAreDrawnWide) {
  constexpr int kRodSide = 100;
  Recorder rec;
  Context c(&rec, kRodSide, kRodSide);
  const auto ndc = [](float v) { return v * 2 / kRodSide - 1; };
  c.LineWidth(15);
  c.Begin(GL_LINES);
  c.Vertex4(ndc(40.3f), ndc(20.2f), 0, 1);
  c.Vertex4(ndc(44.1f), ndc(80.6f), 0, 1);
  c.End();
  c.Flush();
  ASSERT_EQ(rec.batches.size(), 1u);
  ASSERT_EQ(rec.batches[0].prim, Prim::kTriangles);
  for (const int row : {25, 50, 75}) {
    int count = 0;
    for (int x = 0; x < kRodSide; ++x) count += Covered(rec.batches[0], kRodSide, x, row) ? 1 : 0;
    EXPECT_EQ(count, 15) << "row " << row;
  }
  // Flat ends: nothing below the start's row or above the end's.
  for (int x = 0; x < kRodSide; ++x) {
    EXPECT_FALSE(Covered(rec.batches[0], kRodSide, x, 19));
    EXPECT_FALSE(Covered(rec.batches[0], kRodSide, x, 81));
  }

  // From in front of the camera to behind it, through a perspective projection: the visible
  // half only, with every corner in front (w = 1) and on the surface's side of infinity.
  Recorder rec2;
  Context p(&rec2, kRodSide, kRodSide);
  p.MatrixMode(GL_PROJECTION);
  p.Frustum(-1, 1, -1, 1, 1, 100);
  p.MatrixMode(GL_MODELVIEW);
  p.LineWidth(9);
  p.Begin(GL_LINES);
  p.Vertex4(0, -0.5f, -5, 1);
  p.Vertex4(0, -0.5f, 5, 1);  // behind the eye
  p.End();
  p.Flush();
  ASSERT_EQ(rec2.batches.size(), 1u);
  for (const Vertex& v : rec2.batches[0].vertices) {
    EXPECT_EQ(v.w, 1);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_GE(v.z, -1.0001f);  // cut at the near plane
  }
}

// A frame shaped like magfield3d_a's: thousands of glBegin/glEnd pairs with a colour each,
// spheres under pushed and popped matrices, a floor of lines. The batches break only where the
// kind of primitive or the drawing state changes.
TEST(Gl11Batching, AFrameTakesAFewDrawCalls) {
  Recorder rec;
  Context c(&rec, 800, 600);
  c.MatrixMode(GL_PROJECTION);
  easel::gl11::Perspective(c, 55, 1, 6.25, 350);
  c.MatrixMode(GL_MODELVIEW);
  easel::gl11::LookAt(c, 0, 0, 50, 0, 0, 0, 0, 1, 0);
  c.SetCapability(GL_DEPTH_TEST, true);
  for (int i = 0; i < 8096; ++i) {
    c.Color((64 + 64 * (i % 72)) / 256.0f, (128 + i % 80) / 256.0f, 0.25f, 1);
    const float x = static_cast<float>(i % 40 - 20), y = static_cast<float>(i / 40 % 40 - 20);
    c.Begin(GL_LINES);
    c.Vertex4(x, y, 0, 1);
    c.Vertex4(x + 0.2f, y + 0.1f, 0.05f, 1);
    c.End();
  }
  for (int k = 0; k < 8; ++k) {
    c.Color(k % 2 == 0 ? 1.0f : 0.0f, 0, k % 2 == 0 ? 0.0f : 1.0f, 1);
    c.PushMatrix();
    c.Translate(static_cast<float>(k * 4 - 16), 3, -2);
    easel::gl11::Sphere(c, 0.5, 30, 30);
    c.PopMatrix();
  }
  c.Color(0.5f, 0.5f, 0.5f, 1);
  c.Begin(GL_LINES);
  for (int a = -20; a <= 20; ++a) {
    for (int b = -20; b <= 20; ++b) {
      c.Vertex4(static_cast<float>(a), -20, static_cast<float>(b), 1);
      c.Vertex4(static_cast<float>(a + 1), -20, static_cast<float>(b + 1), 1);
    }
  }
  c.End();
  c.Flush();
  ASSERT_EQ(rec.batches.size(), 3u);
  EXPECT_EQ(rec.batches[0].prim, Prim::kRuns);
  EXPECT_EQ(rec.batches[1].prim, Prim::kTriangles);
  EXPECT_EQ(rec.batches[2].prim, Prim::kRuns);
  for (const Batch& b : rec.batches) EXPECT_TRUE(b.state.depthTest);
  // Each tracer's own colour reached its pixels: the first is (64, 128, 64), the second
  // (128, 129, 64).
  const Vertex& first = rec.batches[0].vertices.front();
  EXPECT_EQ(std::vector<int>(first.rgba, first.rgba + 3), (std::vector<int>{64, 128, 64}));

  // Turning the depth test off between two lines ends the batch; the same state again does not.
  Recorder rec2;
  Context d(&rec2, 800, 600);
  for (const bool depth : {false, false, true, true}) {
    d.SetCapability(GL_DEPTH_TEST, depth);
    d.Begin(GL_LINES);
    d.Vertex4(-0.5f, -0.5f, 0, 1);
    d.Vertex4(0.5f, 0.25f, 0, 1);
    d.End();
  }
  d.Flush();
  ASSERT_EQ(rec2.batches.size(), 2u);
  EXPECT_FALSE(rec2.batches[0].state.depthTest);
  EXPECT_TRUE(rec2.batches[1].state.depthTest);
}

// Misuse is reported as OpenGL reports it and leaves the state as it was.
TEST(Gl11Errors, MisuseSetsTheError) {
  Recorder rec;
  Context c(&rec, 8, 8);
  const struct {
    const char* what;
    void (*misuse)(Context&);
    unsigned error;
  } cases[] = {
      {"pop the last matrix", [](Context& x) { x.PopMatrix(); }, GL_STACK_UNDERFLOW},
      {"push past the depth",
       [](Context& x) {
         for (int i = 0; i < 32; ++i) x.PushMatrix();
       },
       GL_STACK_OVERFLOW},
      {"glBegin twice", [](Context& x) { x.Begin(GL_LINES), x.Begin(GL_LINES); },
       GL_INVALID_OPERATION},
      {"a matrix inside glBegin", [](Context& x) { x.Begin(GL_LINES), x.Translate(1, 0, 0); },
       GL_INVALID_OPERATION},
      {"glEnd alone", [](Context& x) { x.End(); }, GL_INVALID_OPERATION},
      {"an unknown primitive", [](Context& x) { x.Begin(0x4242); }, GL_INVALID_ENUM},
      {"a line width of 0", [](Context& x) { x.LineWidth(0); }, GL_INVALID_VALUE},
  };
  for (const auto& k : cases) {
    Context fresh(&rec, 8, 8);
    k.misuse(fresh);
    EXPECT_EQ(fresh.TakeError(), k.error) << k.what;
    EXPECT_EQ(fresh.TakeError(), static_cast<unsigned>(GL_NO_ERROR)) << k.what;
    EXPECT_EQ(fresh.StackDepth(GL_MODELVIEW), k.error == GL_STACK_OVERFLOW ? 32u : 1u) << k.what;
  }
}

}  // namespace
