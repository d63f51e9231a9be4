// The OpenGL 1.1 fixed-function front end of the web build: the part of OpenGL 1.1 and GLU the
// OpenGL programs and the library's OpenGL binding use, over a renderer that only draws
// pre-transformed vertices (WebGL 2 in the browser, a recorder in the tests).
//
// A Context keeps what OpenGL 1.1 keeps per context for that subset: the matrix stacks, the
// current colour, the line width and point size, the depth test and blending switches, the
// viewport. glBegin/glEnd primitives are transformed on the CPU to clip coordinates (with the
// matrices as 32-bit floats, their product taken in float the way the desktop's driver does)
// and gathered into one batch until something that changes how they are drawn comes along, so a
// frame of thousands of glBegin/glEnd pairs costs a few draw calls. Quads, strips, fans and
// polygons become triangles.
//
// Lines are laid out here, in window coordinates, and never left to the browser's rasteriser:
// WebGL implementations may draw no line wider than one pixel, and they choose other pixels for
// thin lines than the desktop's OpenGL does. A one-pixel line becomes the exact pixels OpenGL's
// diamond-exit rule picks (ends snapped to 1/256 pixel as the desktop's rasteriser snaps them),
// handed over as runs along a row, column or diagonal that any rasteriser draws alike; a wider line
// becomes OpenGL's aliased wide line, a parallelogram the width across its major axis.
//
// Perspective, LookAt, Ortho2D and Sphere are the GLU functions the programs call, computed
// the way GLU computes them (its mix of float and double arithmetic included), issuing their
// OpenGL calls into a Context.
//
// Everything here runs on the thread that made the context current; nothing is shared.
#ifndef EASEL_BACKEND_WEB_GL11_GL11_H
#define EASEL_BACKEND_WEB_GL11_GL11_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace easel::gl11 {

using Matrix = std::array<float, 16>;  // column-major, as OpenGL stores it

// a * b in float, as the driver multiplies matrices.
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Identity();

// A vertex the renderer draws as it is: clip coordinates and an 8-bit RGBA colour.
struct Vertex {
  float x, y, z, w;
  uint8_t rgba[4];
};

// kPoints: the program's points, at the point size of their batch; kRuns: lines through the
// centres of pixels in a straight step (along a row, a column or a diagonal), from a fifth of
// a step before the first centre to a fifth of a step before the centre after the last (the
// pixels of one-pixel lines), drawn one pixel wide.
enum class Prim : uint8_t { kPoints, kRuns, kTriangles };

// The state a batch is drawn with; a change of any of it ends the batch.
struct DrawState {
  bool depthTest = false;
  bool blend = false;
  unsigned blendSrc = 1, blendDst = 0;  // GL_ONE, GL_ZERO
  unsigned depthFunc = 0x0201;          // GL_LESS
  bool depthMask = true;
  float pointSize = 1;
  bool operator==(const DrawState&) const = default;
};

// Where the batches go.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Draw(Prim prim, const DrawState& state, std::span<const Vertex> vertices) = 0;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
};

class Context {
 public:
  // The viewport starts as the whole drawing surface, as OpenGL's does.
  Context(Renderer* renderer, int width, int height);

  // ---- matrices ----
  void MatrixMode(unsigned mode);  // GL_MODELVIEW, GL_PROJECTION (GL_TEXTURE is accepted)
  void LoadIdentity();
  void LoadMatrix(const Matrix& m);
  void MultMatrix(const Matrix& m);
  void PushMatrix();
  void PopMatrix();
  void Translate(float x, float y, float z);
  void Rotate(float degrees, float x, float y, float z);
  void Scale(float x, float y, float z);
  void Ortho(double l, double r, double b, double t, double n, double f);
  void Frustum(double l, double r, double b, double t, double n, double f);
  const Matrix& Top(unsigned mode) const;
  unsigned MatrixModeValue() const { return matrixMode_; }
  size_t StackDepth(unsigned mode) const;

  // ---- immediate mode ----
  void Color(float r, float g, float b, float a);
  void Begin(unsigned mode);
  void Vertex4(float x, float y, float z, float w);
  void End();
  void LineWidth(float width);
  void PointSize(float size);
  const std::array<float, 4>& CurrentColor() const { return colour_; }
  float LineWidthValue() const { return lineWidth_; }
  float PointSizeValue() const { return state_.pointSize; }

  // ---- state that decides how batches are drawn ----
  // Returns false for a capability this subset does not keep (the caller passes it on).
  bool SetCapability(unsigned cap, bool on);
  bool IsEnabled(unsigned cap) const;
  // Puts a saved DrawState back as a whole (glPopAttrib).
  void RestoreState(const DrawState& saved);
  void BlendFunc(unsigned src, unsigned dst);
  void DepthFunc(unsigned func);
  void DepthMask(bool on);
  const DrawState& State() const { return state_; }
  void SetViewport(const Viewport& v);
  const Viewport& GetViewport() const { return viewport_; }

  // Draws the batch gathered so far. Called before anything that reads or clears the
  // framebuffer, before a state change and at the end of a frame.
  void Flush();

  // The first error since the last call (GL_NO_ERROR when none), as glGetError reports it.
  unsigned TakeError();
  bool InsideBeginEnd() const { return inBegin_; }

 private:
  struct Stack {
    std::vector<Matrix> m;  // back() is the top
  };
  Stack& CurrentStack();
  void Changed();  // the current stack's top changed
  void SetError(unsigned error);
  void Emit(Prim prim);  // makes the batch prim's (flushing another kind)
  struct WindowPoint;
  bool ToWindow(Vertex a, Vertex b, WindowPoint* pa, WindowPoint* pb, uint8_t (*rgba)[4]);
  Vertex FromWindow(float x, float y, float z, const uint8_t* rgba) const;
  void EmitLine(const Vertex& a, const Vertex& b);
  void EmitTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
  void SetState(const DrawState& next);

  Renderer* renderer_;
  Stack modelview_, projection_, texture_;
  unsigned matrixMode_;
  Matrix mvp_{};
  bool mvpStale_ = true;

  std::array<float, 4> colour_{1, 1, 1, 1};
  uint8_t rgba_[4] = {255, 255, 255, 255};
  float lineWidth_ = 1;
  DrawState state_;
  Viewport viewport_;
  int width_, height_;  // of the surface
  unsigned error_ = 0;

  bool inBegin_ = false;
  unsigned primMode_ = 0;
  std::vector<Vertex> prim_;  // the vertices of the primitive being specified

  Prim batchPrim_ = Prim::kTriangles;
  std::vector<Vertex> batch_;
};

// The GLU part, computed as GLU computes it.
void Perspective(Context& c, double fovy, double aspect, double zNear, double zFar);
void LookAt(Context& c, double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
            double centreZ, double upX, double upY, double upZ);
void Ortho2D(Context& c, double left, double right, double bottom, double top);
// A filled sphere about the origin (outside orientation, no texture coordinates): fans at the
// poles and a quad strip for each stack between them.
void Sphere(Context& c, double radius, int slices, int stacks);

}  // namespace easel::gl11

#endif  // EASEL_BACKEND_WEB_GL11_GL11_H
