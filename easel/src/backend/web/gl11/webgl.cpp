// The OpenGL 1.1 and GLU entry points of the web build and the WebGL 2 renderer under them
// (see webgl.h).
//
// Every entry point below replaces the function of that name Emscripten's WebGL library would
// otherwise supply; the real WebGL calls go through the emscripten_gl* names that library also
// exports. Calls with no surface current do nothing, as OpenGL calls without a context do.
//
// Left out on purpose: lighting, texturing of primitives, fog, display lists, evaluators,
// selection and feedback, polygon modes, stipples, accumulation and stencil through the 1.1
// API. The programs draw flat colours only. Capabilities other than the depth test and blending
// go to WebGL as they are (those it lacks, it ignores).
#include "webgl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

// The WebGL calls, by the names Emscripten's WebGL library exports besides the gl* ones.
extern "C" {
// Declared by hand because this file defines the gl* names itself: calling glEnable here would
// call the wrapper below, not WebGL, so every real WebGL call must use these emscripten_gl* names.
void emscripten_glActiveTexture(GLenum);
void emscripten_glAttachShader(GLuint, GLuint);
void emscripten_glBindAttribLocation(GLuint, GLuint, const GLchar*);
void emscripten_glBindBuffer(GLenum, GLuint);
void emscripten_glBindFramebuffer(GLenum, GLuint);
void emscripten_glBindTexture(GLenum, GLuint);
void emscripten_glBindVertexArray(GLuint);
void emscripten_glBlendFunc(GLenum, GLenum);
void emscripten_glBufferData(GLenum, GLsizeiptr, const void*, GLenum);
void emscripten_glClear(GLbitfield);
void emscripten_glClearColor(GLfloat, GLfloat, GLfloat, GLfloat);
void emscripten_glClearDepthf(GLfloat);
void emscripten_glCompileShader(GLuint);
GLuint emscripten_glCreateProgram();
GLuint emscripten_glCreateShader(GLenum);
void emscripten_glDeleteBuffers(GLsizei, const GLuint*);
void emscripten_glDeleteFramebuffers(GLsizei, const GLuint*);
void emscripten_glDeleteProgram(GLuint);
void emscripten_glDeleteShader(GLuint);
void emscripten_glDeleteVertexArrays(GLsizei, const GLuint*);
void emscripten_glDepthFunc(GLenum);
void emscripten_glDepthMask(GLboolean);
void emscripten_glDisable(GLenum);
void emscripten_glDrawArrays(GLenum, GLint, GLsizei);
void emscripten_glEnable(GLenum);
void emscripten_glEnableVertexAttribArray(GLuint);
void emscripten_glFramebufferTexture2D(GLenum, GLenum, GLenum, GLuint, GLint);
void emscripten_glGenBuffers(GLsizei, GLuint*);
void emscripten_glGenFramebuffers(GLsizei, GLuint*);
void emscripten_glGenVertexArrays(GLsizei, GLuint*);
GLenum emscripten_glGetError();
void emscripten_glGetFloatv(GLenum, GLfloat*);
void emscripten_glGetIntegerv(GLenum, GLint*);
void emscripten_glGetProgramiv(GLuint, GLenum, GLint*);
void emscripten_glGetShaderiv(GLuint, GLenum, GLint*);
void emscripten_glGetShaderInfoLog(GLuint, GLsizei, GLsizei*, GLchar*);
GLboolean emscripten_glIsEnabled(GLenum);
void emscripten_glLinkProgram(GLuint);
void emscripten_glPixelStorei(GLenum, GLint);
void emscripten_glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
void emscripten_glScissor(GLint, GLint, GLsizei, GLsizei);
void emscripten_glShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*);
void emscripten_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const void*);
void emscripten_glTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                const void*);
void emscripten_glUniform1f(GLint, GLfloat);
void emscripten_glUseProgram(GLuint);
GLint emscripten_glGetUniformLocation(GLuint, const GLchar*);
void emscripten_glVertexAttribPointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
void emscripten_glViewport(GLint, GLint, GLsizei, GLsizei);
}

// gluNewQuadric's object. The subset draws filled spheres only, so there is nothing to keep.
class GLUquadric {};

namespace easel::gl11 {
namespace {

// The pixel-store parameters WebGL 2 has, as the subset keeps them per surface.
struct PixelStore {
  // The starting values are GL's own: alignment 4, row lengths and skips 0. ReadFramebuffer uses a
  // default PixelStore to read tightly packed RGBA rows, since a row of 4-byte pixels is always a
  // multiple of 4.
  GLint packAlignment = 4, unpackAlignment = 4;
  GLint packRowLength = 0, packSkipRows = 0, packSkipPixels = 0;
  GLint unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
};

// One glPushAttrib's saving.
struct SavedAttrib {
  // The glPushAttrib mask. Every field below is captured on each push whatever the mask;
  // glPopAttrib uses the mask to pick which of them to put back.
  GLbitfield mask;
  std::array<float, 4> colour;
  float lineWidth;
  // A full copy of the Context's DrawState. glPopAttrib takes single fields out of it (depth test,
  // blend, depth function and mask, blend factors, point size) by group.
  DrawState state;
  Viewport viewport;
  std::array<float, 4> clearColour;
  float clearDepth;
};

// Applies to attribStack and clientStack separately: a 17th push on either sets GL_STACK_OVERFLOW
// and saves nothing.
constexpr size_t kAttribDepth = 16;  // both attribute stacks

// The drawing resources all surfaces share: one program that takes clip coordinates and a
// colour as they are, one vertex array and its buffer.
class WebRenderer : public Renderer {
 public:
  // Needs a WebGL context current. Returns false if either shader fails to compile or the program
  // fails to link.
  bool Init();
  void Release();
  void Apply(const DrawState& s);  // puts s on WebGL
  // Clears the cache, so the next Apply sends every enable, blend and depth setting instead of
  // only those that changed.
  void Forget() { known_ = false; }
  void Draw(Prim prim, const DrawState& state, std::span<const Vertex> vertices) override;

 private:
  // Zero means not created. Release deletes only the nonzero ones and zeroes all three.
  GLuint program_ = 0, buffer_ = 0, vertexArray_ = 0;
  // Location of the pointSize uniform, looked up after linking; -1 until Init has run.
  GLint pointSizeAt_ = -1;
  bool known_ = false;  // applied_ is what WebGL holds
  // The DrawState last sent to WebGL. Apply compares each field with it to skip calls that would
  // change nothing.
  DrawState applied_;
};

// Bound to the shader inputs before linking, so these indices always match the
// glVertexAttribPointer set-up in Init.
constexpr GLuint kPosition = 0, kColour = 1;

// Returns the shader name, or 0 after printing up to 511 characters of the info log and deleting
// the shader. Init treats 0 as failure.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint shader = emscripten_glCreateShader(kind);
  emscripten_glShaderSource(shader, 1, &source, nullptr);
  emscripten_glCompileShader(shader);
  GLint ok = 0;
  emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    // Starts empty, so the message still prints a terminated string if the info log call writes
    // nothing.
    char log[512] = "";
    emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "easel: the WebGL shader did not compile: %s\n", log);
    emscripten_glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds the one pass-through program, binds its attribute slots, links it, and records in a
// vertex array how a Vertex feeds both inputs. The program and the array buffer are left bound for
// every later Draw.
bool WebRenderer::Init() {
  static const char* const kVertex =
      "#version 300 es\n"
      "in vec4 position;\n"
      "in vec4 colour;\n"
      "uniform float pointSize;\n"
      "out vec4 shade;\n"
      "void main() {\n"
      "  gl_Position = position;\n"
      "  gl_PointSize = pointSize;\n"
      "  shade = colour;\n"
      "}\n";
  static const char* const kFragment =
      "#version 300 es\n"
      "precision highp float;\n"
      "in vec4 shade;\n"
      "out vec4 fragment;\n"
      "void main() { fragment = shade; }\n";
  // Both shaders are compiled before either result is checked.
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  if (vs == 0 || fs == 0) return false;
  program_ = emscripten_glCreateProgram();
  emscripten_glAttachShader(program_, vs);
  emscripten_glAttachShader(program_, fs);
  // Must come before glLinkProgram: attribute bindings take effect only at link time.
  emscripten_glBindAttribLocation(program_, kPosition, "position");
  emscripten_glBindAttribLocation(program_, kColour, "colour");
  emscripten_glLinkProgram(program_);
  // Safe once linking has been requested: the shaders stay attached and are freed together with
  // the program.
  emscripten_glDeleteShader(vs);
  emscripten_glDeleteShader(fs);
  GLint linked = 0;
  emscripten_glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  // program_ keeps its name on failure, so a later Release still deletes it.
  if (linked == 0) {
    std::fprintf(stderr, "easel: the WebGL program did not link\n");
    return false;
  }
  pointSizeAt_ = emscripten_glGetUniformLocation(program_, "pointSize");
  emscripten_glGenVertexArrays(1, &vertexArray_);
  emscripten_glGenBuffers(1, &buffer_);
  // The vertex array is bound first so the enables and pointers below are recorded in it. The
  // array-buffer binding is context state, and Draw relies on buffer_ staying bound there.
  emscripten_glBindVertexArray(vertexArray_);
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  emscripten_glEnableVertexAttribArray(kPosition);
  // Four consecutive floats from Vertex::x, with a stride of one whole Vertex. The vertex shader
  // passes them through unchanged, so they must already be clip coordinates.
  emscripten_glVertexAttribPointer(kPosition, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                   reinterpret_cast<const void*>(offsetof(Vertex, x)));
  emscripten_glEnableVertexAttribArray(kColour);
  // Four normalised bytes from Vertex::rgba: 255 becomes 1.0 and 128 about 0.502 in the shader.
  emscripten_glVertexAttribPointer(kColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                   reinterpret_cast<const void*>(offsetof(Vertex, rgba)));
  // No other code in this file changes the program in use, so Draw never binds it again.
  emscripten_glUseProgram(program_);
  // Makes the first Apply after Init send every setting, whatever WebGL held before.
  known_ = false;
  return true;
}

// Deletes whichever of the three objects exist. Afterwards Init can run again.
void WebRenderer::Release() {
  if (program_ != 0) emscripten_glDeleteProgram(program_);
  if (buffer_ != 0) emscripten_glDeleteBuffers(1, &buffer_);
  if (vertexArray_ != 0) emscripten_glDeleteVertexArrays(1, &vertexArray_);
  program_ = buffer_ = vertexArray_ = 0;
  known_ = false;
}

// Sends only what differs from applied_. For example, if only blend goes from false to true, the
// only call made is glEnable(GL_BLEND). When known_ is false, every setting is sent.
void WebRenderer::Apply(const DrawState& s) {
  const auto set = [](GLenum cap, bool on) {
    on ? emscripten_glEnable(cap) : emscripten_glDisable(cap);
  };
  if (!known_ || s.depthTest != applied_.depthTest) set(GL_DEPTH_TEST, s.depthTest);
  if (!known_ || s.blend != applied_.blend) set(GL_BLEND, s.blend);
  // The two factors are compared together because glBlendFunc always sets both of them.
  if (!known_ || s.blendSrc != applied_.blendSrc || s.blendDst != applied_.blendDst) {
    emscripten_glBlendFunc(s.blendSrc, s.blendDst);
  }
  if (!known_ || s.depthFunc != applied_.depthFunc) emscripten_glDepthFunc(s.depthFunc);
  if (!known_ || s.depthMask != applied_.depthMask) emscripten_glDepthMask(s.depthMask);
  // pointSize is copied here too but is never sent by Apply. Draw sets it as a uniform, and only
  // for points.
  applied_ = s;
  known_ = true;
}

// One draw per call. The state is applied first, then the whole span is uploaded to buffer_ and
// drawn from vertex 0.
void WebRenderer::Draw(Prim prim, const DrawState& state, std::span<const Vertex> vertices) {
  Apply(state);
  // Replaces the buffer's whole contents each time, with the stream hint. It relies on buffer_
  // still being bound to GL_ARRAY_BUFFER since Init.
  emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()),
                          vertices.data(), GL_STREAM_DRAW);
  // kRuns maps to GL_LINES and kPoints to GL_POINTS. Every other Prim is drawn as separate
  // triangles, three vertices each.
  GLenum mode = GL_TRIANGLES;
  if (prim == Prim::kRuns) mode = GL_LINES;
  if (prim == Prim::kPoints) {
    mode = GL_POINTS;
    // The uniform keeps its value in the program, so it only needs setting for point draws.
    emscripten_glUniform1f(pointSizeAt_, state.pointSize);
  }
  // An empty span draws nothing.
  emscripten_glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace

// Everything one drawing target needs: its Context front end, its framebuffer, and the WebGL
// settings that are context-wide. Apply(Surface&) must send those settings again whenever this
// surface becomes current.
class Surface {
 public:
  Surface(Renderer* renderer, unsigned fbo, int width, int height)
      : gl(renderer, width, height), framebuffer(fbo) {}
  Context gl;
  // The WebGL framebuffer name, bound to both targets on MakeCurrent. glGetTexImage binds it again
  // as the read framebuffer afterwards.
  unsigned framebuffer;
  // The clear values start at GL's defaults, black with alpha 0 and depth 1. They are stored
  // already clamped to [0, 1] by glClearColor and glClearDepth.
  std::array<float, 4> clearColour{0, 0, 0, 0};
  float clearDepth = 1;
  // The name last bound to GL_TEXTURE_2D on this surface. It is bound again on MakeCurrent, and
  // glGetTexImage uses it as the key into textureSizes.
  GLuint texture2D = 0;
  PixelStore store;
  // glPushClientAttrib saves into clientStack and glPushAttrib into attribStack. Both are capped
  // at kAttribDepth.
  std::vector<PixelStore> clientStack;
  std::vector<SavedAttrib> attribStack;
  GLenum error = GL_NO_ERROR;  // errors the entry points found themselves
};

namespace {

// State of the one WebGL context, shared by all surfaces: the renderer, which surface is current,
// and the texture sizes for glGetTexImage.
struct Shared {
  WebRenderer renderer;
  // Set once renderer.Init succeeds in the first MakeSurface, and cleared by ReleaseShared so the
  // next MakeSurface initialises again.
  bool ready = false;
  // Null means every entry point returns at once. Only MakeCurrent, SurfaceDeleter and
  // ReleaseShared (through MakeCurrent) change it.
  Surface* current = nullptr;
  // Level-0 sizes recorded by glTexImage2D, keyed by texture name, because glGetTexImage must know
  // the width and height to read. A name given new storage overwrites its entry.
  std::map<GLuint, std::pair<int, int>> textureSizes;
  GLuint scratchFramebuffer = 0;  // for glGetTexImage
};

// A reference to one heap object, built on first use.
Shared& S() {
  static Shared& shared = *new Shared;  // never destroyed: no exit-time ordering to worry about
  return shared;
}

Surface* Cur() {
  return S().current;
}

// Keeps only the first error until glGetError reads it. For example, INVALID_ENUM followed by
// INVALID_VALUE reports INVALID_ENUM once, and then the slot is clear.
void Fail(Surface* s, GLenum error) {
  if (s->error == GL_NO_ERROR) s->error = error;
}

// Sends all eight parameters every time, whatever changed.
void ApplyPixelStore(const PixelStore& p) {
  emscripten_glPixelStorei(GL_PACK_ALIGNMENT, p.packAlignment);
  emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, p.unpackAlignment);
  emscripten_glPixelStorei(GL_PACK_ROW_LENGTH, p.packRowLength);
  emscripten_glPixelStorei(GL_PACK_SKIP_ROWS, p.packSkipRows);
  emscripten_glPixelStorei(GL_PACK_SKIP_PIXELS, p.packSkipPixels);
  emscripten_glPixelStorei(GL_UNPACK_ROW_LENGTH, p.unpackRowLength);
  emscripten_glPixelStorei(GL_UNPACK_SKIP_ROWS, p.unpackSkipRows);
  emscripten_glPixelStorei(GL_UNPACK_SKIP_PIXELS, p.unpackSkipPixels);
}

// Puts the surface's own WebGL state on the shared WebGL context.
void Apply(Surface& s) {
  // All of these are held by the shared context, not per framebuffer, so they are sent again
  // whenever this surface becomes current. The framebuffer is bound first.
  emscripten_glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  const Viewport& v = s.gl.GetViewport();
  emscripten_glViewport(v.x, v.y, v.width, v.height);
  emscripten_glClearColor(s.clearColour[0], s.clearColour[1], s.clearColour[2], s.clearColour[3]);
  emscripten_glClearDepthf(s.clearDepth);
  emscripten_glBindTexture(GL_TEXTURE_2D, s.texture2D);
  ApplyPixelStore(s.store);
  // Goes through the renderer's cache, so only the draw settings that differ from the previous
  // surface's are sent.
  S().renderer.Apply(s.gl.State());
}

}  // namespace

// Initialises the shared renderer on the first call, which needs a WebGL context current. Returns
// null if the program cannot be built, and then tries again on the next call. The new surface is
// not made current.
SurfacePtr MakeSurface(unsigned framebuffer, int width, int height) {
  Shared& shared = S();
  if (!shared.ready) {
    if (!shared.renderer.Init()) return nullptr;
    shared.ready = true;
  }
  return SurfacePtr(new Surface(&shared.renderer, framebuffer, width, height));
}

// Clears current when it points at the surface being deleted, so Cur never returns a deleted
// surface.
void SurfaceDeleter::operator()(Surface* s) const {
  if (S().current == s) S().current = nullptr;
  delete s;
}

// Passing the surface that is already current does nothing, not even an Apply. Null leaves no
// surface current.
void MakeCurrent(Surface* surface) {
  Shared& shared = S();
  if (shared.current == surface) return;
  // The old surface's queued vertices are drawn first, while its framebuffer and state are still
  // bound.
  if (shared.current != nullptr) shared.current->gl.Flush();
  shared.current = surface;
  if (surface != nullptr) Apply(*surface);
}

void FlushCurrent() {
  if (Surface* s = Cur()) s->gl.Flush();
}

// Reads width x height RGBA bytes from (0, 0) of the current surface's framebuffer. For example,
// 640 x 480 fills 1,228,800 bytes at out.
void ReadFramebuffer(int width, int height, void* out) {
  Surface* s = Cur();
  if (s == nullptr) return;
  s->gl.Flush();
  // Default packing for the read, then the surface's own store is restored, so the caller's
  // glPixelStorei settings cannot shift or pad the rows.
  ApplyPixelStore(PixelStore{});
  emscripten_glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  ApplyPixelStore(s->store);
}

// Called by glTexImage2D for level 0. A later call for the same name replaces the size.
void NoteTexture(unsigned texture, int width, int height) {
  S().textureSizes[texture] = {width, height};
}

// Makes no surface current (flushing the old one), deletes the renderer's objects and the scratch
// framebuffer, and forgets all texture sizes. The next MakeSurface runs Init again.
void ReleaseShared() {
  Shared& shared = S();
  MakeCurrent(nullptr);
  shared.renderer.Release();
  if (shared.scratchFramebuffer != 0)
    emscripten_glDeleteFramebuffers(1, &shared.scratchFramebuffer);
  shared.scratchFramebuffer = 0;
  shared.textureSizes.clear();
  shared.ready = false;
}

namespace {

// The front end of the current surface, or null.
Context* Ctx() {
  Surface* s = Cur();
  return s != nullptr ? &s->gl : nullptr;
}

// Narrows each element to float and keeps GL's column-major order as it is.
Matrix FromDoubles(const GLdouble* m) {
  Matrix f;
  for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
  return f;
}

Matrix FromFloats(const GLfloat* m) {
  Matrix f;
  std::copy(m, m + 16, f.begin());
  return f;
}

// True only when the value is the parameter's starting value: 0 for maps, shifts, offsets and
// biases, and 1 for scales. For example, GL_RED_SCALE 1 gives true and 0.5 gives false. Unknown
// names give false.
bool DefaultTransfer(GLenum name, GLfloat value) {
  switch (name) {
    case GL_MAP_COLOR:
    case GL_MAP_STENCIL:
    case GL_INDEX_SHIFT:
    case GL_INDEX_OFFSET:
    case GL_RED_BIAS:
    case GL_GREEN_BIAS:
    case GL_BLUE_BIAS:
    case GL_ALPHA_BIAS:
    case GL_DEPTH_BIAS:
      return value == 0;
    case GL_RED_SCALE:
    case GL_GREEN_SCALE:
    case GL_BLUE_SCALE:
    case GL_ALPHA_SCALE:
    case GL_DEPTH_SCALE:
      return value == 1;
    default:
      return false;
  }
}

// A pixel-store parameter: the ones WebGL 2 has are kept and passed on; byte swapping and bit
// order have only their default (false) here.
void StorePixel(GLenum name, GLint value) {
  // Each accepted parameter is kept on the current surface and sent to WebGL at once. Bad names or
  // values set an error and change nothing.
  Surface* s = Cur();
  if (s == nullptr) return;
  PixelStore& p = s->store;
  // Set by every case that falls through to the checks below. The cases that leave it null return
  // before it is used.
  GLint* slot = nullptr;
  switch (name) {
    case GL_PACK_ALIGNMENT:
      slot = &p.packAlignment;
      break;
    case GL_UNPACK_ALIGNMENT:
      slot = &p.unpackAlignment;
      break;
    case GL_PACK_ROW_LENGTH:
      slot = &p.packRowLength;
      break;
    case GL_PACK_SKIP_ROWS:
      slot = &p.packSkipRows;
      break;
    case GL_PACK_SKIP_PIXELS:
      slot = &p.packSkipPixels;
      break;
    case GL_UNPACK_ROW_LENGTH:
      slot = &p.unpackRowLength;
      break;
    case GL_UNPACK_SKIP_ROWS:
      slot = &p.unpackSkipRows;
      break;
    case GL_UNPACK_SKIP_PIXELS:
      slot = &p.unpackSkipPixels;
      break;
    case GL_PACK_SWAP_BYTES:
    case GL_PACK_LSB_FIRST:
    case GL_UNPACK_SWAP_BYTES:
    case GL_UNPACK_LSB_FIRST:
      // Only GL_FALSE is accepted. For example, GL_TRUE sets GL_INVALID_VALUE and nothing is
      // stored.
      if (value != GL_FALSE) Fail(s, GL_INVALID_VALUE);
      return;
    default:
      Fail(s, GL_INVALID_ENUM);
      return;
  }
  // Alignment must be 1, 2, 4 or 8. For example, 3 sets GL_INVALID_VALUE.
  if ((name == GL_PACK_ALIGNMENT || name == GL_UNPACK_ALIGNMENT) && value != 1 && value != 2 &&
      value != 4 && value != 8) {
    return Fail(s, GL_INVALID_VALUE);
  }
  // Applies to row lengths and skips: for example, -1 is rejected, while 0 is stored.
  if (value < 0) return Fail(s, GL_INVALID_VALUE);
  *slot = value;
  // Safe to send now because s is current. On a surface switch, Apply sends the whole store again.
  emscripten_glPixelStorei(name, value);
}

}  // namespace
}  // namespace easel::gl11

using easel::gl11::Ctx;
using easel::gl11::Cur;
using easel::gl11::Surface;

extern "C" {

// ---- matrices ----
void glMatrixMode(GLenum mode) {
  if (auto* c = Ctx()) c->MatrixMode(mode);
}
void glLoadIdentity() {
  if (auto* c = Ctx()) c->LoadIdentity();
}
void glLoadMatrixf(const GLfloat* m) {
  if (auto* c = Ctx()) c->LoadMatrix(easel::gl11::FromFloats(m));
}
// The doubles are rounded to float before the Context sees them, so the precision is that of
// glLoadMatrixf.
void glLoadMatrixd(const GLdouble* m) {
  if (auto* c = Ctx()) c->LoadMatrix(easel::gl11::FromDoubles(m));
}
void glMultMatrixf(const GLfloat* m) {
  if (auto* c = Ctx()) c->MultMatrix(easel::gl11::FromFloats(m));
}
void glMultMatrixd(const GLdouble* m) {
  if (auto* c = Ctx()) c->MultMatrix(easel::gl11::FromDoubles(m));
}
void glPushMatrix() {
  if (auto* c = Ctx()) c->PushMatrix();
}
void glPopMatrix() {
  if (auto* c = Ctx()) c->PopMatrix();
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  if (auto* c = Ctx()) c->Translate(x, y, z);
}
// The double forms of translate, rotate and scale round to float and go through the float entry
// point.
void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  if (auto* c = Ctx()) c->Rotate(angle, x, y, z);
}
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  glRotatef(static_cast<GLfloat>(angle), static_cast<GLfloat>(x), static_cast<GLfloat>(y),
            static_cast<GLfloat>(z));
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  if (auto* c = Ctx()) c->Scale(x, y, z);
}
void glScaled(GLdouble x, GLdouble y, GLdouble z) {
  glScalef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  if (auto* c = Ctx()) c->Ortho(l, r, b, t, n, f);
}
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  if (auto* c = Ctx()) c->Frustum(l, r, b, t, n, f);
}

// ---- colour ----
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (auto* c = Ctx()) c->Color(r, g, b, a);
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  glColor4f(r, g, b, 1);
}
void glColor3d(GLdouble r, GLdouble g, GLdouble b) {
  glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 1);
}
void glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) {
  glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b),
            static_cast<GLfloat>(a));
}
// Bytes map to [0, 1]: 255 gives 1.0 and 128 about 0.502.
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
void glColor3fv(const GLfloat* v) {
  glColor4f(v[0], v[1], v[2], 1);
}
void glColor4fv(const GLfloat* v) {
  glColor4f(v[0], v[1], v[2], v[3]);
}

// ---- immediate mode ----
void glBegin(GLenum mode) {
  if (auto* c = Ctx()) c->Begin(mode);
}
void glEnd() {
  if (auto* c = Ctx()) c->End();
}
// Every glVertex form ends up here. The 2D forms use z = 0, and all forms except this one use w =
// 1.
void glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  if (auto* c = Ctx()) c->Vertex4(x, y, z, w);
}
void glVertex2f(GLfloat x, GLfloat y) {
  glVertex4f(x, y, 0, 1);
}
void glVertex2d(GLdouble x, GLdouble y) {
  glVertex4f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0, 1);
}
void glVertex2i(GLint x, GLint y) {
  glVertex4f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0, 1);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  glVertex4f(x, y, z, 1);
}
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  glVertex4f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z), 1);
}
void glVertex3i(GLint x, GLint y, GLint z) {
  glVertex4f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z), 1);
}
void glVertex2fv(const GLfloat* v) {
  glVertex4f(v[0], v[1], 0, 1);
}
void glVertex3fv(const GLfloat* v) {
  glVertex4f(v[0], v[1], v[2], 1);
}
void glVertex3dv(const GLdouble* v) {
  glVertex3d(v[0], v[1], v[2]);
}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}  // no lighting: normals change nothing
void glLineWidth(GLfloat width) {
  if (auto* c = Ctx()) c->LineWidth(width);
}
void glPointSize(GLfloat size) {
  if (auto* c = Ctx()) c->PointSize(size);
}

// ---- switches ----
void glEnable(GLenum cap) {
  // SetCapability returns true for the capabilities the Context keeps in its DrawState. Any other
  // capability is sent straight to WebGL after a flush, so vertices queued earlier are drawn under
  // the old setting.
  if (auto* c = Ctx()) {
    if (c->SetCapability(cap, true)) return;
    c->Flush();
    emscripten_glEnable(cap);
  }
}
void glDisable(GLenum cap) {
  if (auto* c = Ctx()) {
    if (c->SetCapability(cap, false)) return;
    c->Flush();
    emscripten_glDisable(cap);
  }
}
// The depth test and blend are answered from the Context, because WebGL only receives them when
// the renderer applies the state at a draw.
GLboolean glIsEnabled(GLenum cap) {
  auto* c = Ctx();
  if (c == nullptr) return GL_FALSE;
  if (cap == GL_DEPTH_TEST || cap == GL_BLEND) return c->IsEnabled(cap) ? GL_TRUE : GL_FALSE;
  return emscripten_glIsEnabled(cap);
}
// Stored in the Context's DrawState. WebGL receives it through the renderer's Apply at the next
// draw or clear.
void glBlendFunc(GLenum src, GLenum dst) {
  if (auto* c = Ctx()) c->BlendFunc(src, dst);
}
void glDepthFunc(GLenum func) {
  if (auto* c = Ctx()) c->DepthFunc(func);
}
void glDepthMask(GLboolean flag) {
  // Any nonzero GLboolean counts as true.
  if (auto* c = Ctx()) c->DepthMask(flag != GL_FALSE);
}

// ---- framebuffer ----
void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  // Clamped before storing. For example, (1.5, -0.2, 0.5, 1) becomes (1, 0, 0.5, 1). The stored
  // value serves MakeCurrent, glPushAttrib and GL_COLOR_CLEAR_VALUE.
  Surface* s = Cur();
  if (s == nullptr) return;
  s->clearColour = {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
                    std::clamp(a, 0.0f, 1.0f)};
  emscripten_glClearColor(s->clearColour[0], s->clearColour[1], s->clearColour[2],
                          s->clearColour[3]);
}
void glClearDepth(GLdouble depth) {
  Surface* s = Cur();
  if (s == nullptr) return;
  // Rounded to float first, then clamped: 2.0 is stored as 1 and -1 as 0.
  s->clearDepth = std::clamp(static_cast<float>(depth), 0.0f, 1.0f);
  emscripten_glClearDepthf(s->clearDepth);
}
void glClear(GLbitfield mask) {
  Surface* s = Cur();
  if (s == nullptr) return;
  // Sets GL_INVALID_OPERATION and clears nothing.
  if (s->gl.InsideBeginEnd()) return easel::gl11::Fail(s, GL_INVALID_OPERATION);
  // Vertices queued before the clear are drawn before it, not erased by it.
  s->gl.Flush();
  easel::gl11::S().renderer.Apply(s->gl.State());  // the depth mask decides what clears
  // Only the colour, depth and stencil bits reach WebGL. Any other bit in mask is dropped.
  emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}
// Kept in the Context, so MakeCurrent, GL_VIEWPORT and glPopAttrib can use it, and also sent to
// WebGL now.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  auto* c = Ctx();
  if (c == nullptr) return;
  c->SetViewport({x, y, width, height});
  emscripten_glViewport(x, y, width, height);
}
// Flushes first, so vertices queued earlier are clipped by the old rectangle.
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (auto* c = Ctx()) {
    c->Flush();
    emscripten_glScissor(x, y, width, height);
  }
}
// Both only draw the queued vertices. Neither calls WebGL's own flush or finish.
void glFlush() {
  easel::gl11::FlushCurrent();
}
void glFinish() {
  easel::gl11::FlushCurrent();
}
// Each surface has one colour buffer: the back buffer of the window and the bitmap alike.
void glReadBuffer(GLenum mode) {
  Surface* s = Cur();
  if (s == nullptr) return;
  // The name is not stored: every accepted mode reads the one colour buffer. Any other mode sets
  // GL_INVALID_ENUM.
  switch (mode) {
    case GL_FRONT:
    case GL_BACK:
    case GL_FRONT_LEFT:
    case GL_BACK_LEFT:
    case GL_LEFT:
    case GL_FRONT_AND_BACK:
      return;
    default:
      easel::gl11::Fail(s, GL_INVALID_ENUM);
  }
}
// Unlike ReadFramebuffer, this uses the surface's own pixel store and the caller's format and type
// as they are.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels) {
  if (Cur() == nullptr) return;
  easel::gl11::FlushCurrent();
  emscripten_glReadPixels(x, y, width, height, format, type, pixels);
}

// ---- textures and pixel transfer (the library's bitmap context) ----
void glBindTexture(GLenum target, GLuint texture) {
  Surface* s = Cur();
  if (s == nullptr) return;
  // Only GL_TEXTURE_2D bindings are tracked per surface. Every target is passed on to WebGL.
  if (target == GL_TEXTURE_2D) s->texture2D = texture;
  emscripten_glBindTexture(target, texture);
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels) {
  Surface* s = Cur();
  if (s == nullptr) return;
  // Vertices queued before the upload are drawn first.
  s->gl.Flush();
  // Records the size under the currently bound name. For example, a 256 x 128 upload stores {256,
  // 128}. Other levels and targets are not recorded.
  if (target == GL_TEXTURE_2D && level == 0) {
    easel::gl11::NoteTexture(s->texture2D, width, height);
  }
  emscripten_glTexImage2D(target, level, internalFormat, width, height, border, format, type,
                          pixels);
}
void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels) {
  Surface* s = Cur();
  if (s == nullptr) return;
  s->gl.Flush();  // drawing queued before this must land first
  emscripten_glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}
// Reads the bound texture through a framebuffer of its own: WebGL cannot read textures.
void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
  Surface* s = Cur();
  if (s == nullptr) return;
  auto& shared = easel::gl11::S();
  // Looked up before the checks, since a texture with no recorded size cannot be read.
  const auto size = shared.textureSizes.find(s->texture2D);
  // Only level 0 of a 2D texture as RGBA unsigned bytes can be read, and only one whose size
  // glTexImage2D recorded. Anything else sets GL_INVALID_ENUM and reads nothing.
  if (target != GL_TEXTURE_2D || level != 0 || format != GL_RGBA || type != GL_UNSIGNED_BYTE ||
      size == shared.textureSizes.end()) {
    return easel::gl11::Fail(s, GL_INVALID_ENUM);
  }
  s->gl.Flush();
  // Created on first use and reused by later calls. ReleaseShared deletes it.
  if (shared.scratchFramebuffer == 0) emscripten_glGenFramebuffers(1, &shared.scratchFramebuffer);
  // Only the read binding changes, so the draw framebuffer stays the surface's own.
  emscripten_glBindFramebuffer(GL_READ_FRAMEBUFFER, shared.scratchFramebuffer);
  emscripten_glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                    s->texture2D, 0);
  // Reads the whole level, using the current pack settings. For example, a 256 x 128 texture
  // writes 131,072 bytes at the default alignment.
  emscripten_glReadPixels(0, 0, size->second.first, size->second.second, format, type, pixels);
  emscripten_glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  // Goes back to the surface's framebuffer, which Apply bound for reading as well as drawing.
  emscripten_glBindFramebuffer(GL_READ_FRAMEBUFFER, s->framebuffer);
}
void glPixelStorei(GLenum name, GLint value) {
  easel::gl11::StorePixel(name, value);
}
void glPixelStoref(GLenum name, GLfloat value) {
  // The float is converted toward zero: 4.0 gives 4 and 2.7 gives 2.
  easel::gl11::StorePixel(name, static_cast<GLint>(value));
}
// Pixel transfer keeps its starting state (no maps, scales 1, biases 0): other values are not
// supported.
void glPixelTransferf(GLenum name, GLfloat value) {
  Surface* s = Cur();
  // Any value other than the starting one sets GL_INVALID_ENUM, even for a name that GL knows.
  if (s != nullptr && !easel::gl11::DefaultTransfer(name, value)) {
    easel::gl11::Fail(s, GL_INVALID_ENUM);
  }
}
void glPixelTransferi(GLenum name, GLint value) {
  glPixelTransferf(name, static_cast<GLfloat>(value));
}

// ---- attribute stacks: the groups the subset keeps ----
void glPushAttrib(GLbitfield mask) {
  // Saves every group, whatever the mask. The mask is stored so glPopAttrib restores only the
  // groups it names.
  Surface* s = Cur();
  if (s == nullptr) return;
  if (s->attribStack.size() >= easel::gl11::kAttribDepth) {
    return easel::gl11::Fail(s, GL_STACK_OVERFLOW);
  }
  s->attribStack.push_back({mask, s->gl.CurrentColor(), s->gl.LineWidthValue(), s->gl.State(),
                            s->gl.GetViewport(), s->clearColour, s->clearDepth});
}
void glPopAttrib() {
  Surface* s = Cur();
  if (s == nullptr) return;
  if (s->attribStack.empty()) return easel::gl11::Fail(s, GL_STACK_UNDERFLOW);
  // A copy, because pop_back destroys the element.
  const easel::gl11::SavedAttrib a = s->attribStack.back();
  s->attribStack.pop_back();
  easel::gl11::Context& c = s->gl;
  if (a.mask & GL_CURRENT_BIT) c.Color(a.colour[0], a.colour[1], a.colour[2], a.colour[3]);
  if (a.mask & GL_LINE_BIT) c.LineWidth(a.lineWidth);
  easel::gl11::DrawState state = c.State();
  // The depth test comes back with either the enable or the depth-buffer group, and blend with
  // either the enable or the colour-buffer group. For example, popping a GL_DEPTH_BUFFER_BIT push
  // restores the depth test, function, mask and clear depth, and leaves blend as it is.
  if (a.mask & (GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT)) state.depthTest = a.state.depthTest;
  if (a.mask & (GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT)) state.blend = a.state.blend;
  if (a.mask & GL_DEPTH_BUFFER_BIT) {
    state.depthFunc = a.state.depthFunc;
    state.depthMask = a.state.depthMask;
    // Goes through the entry point, so the value is stored on the surface and sent to WebGL.
    glClearDepth(static_cast<double>(a.clearDepth));
  }
  if (a.mask & GL_COLOR_BUFFER_BIT) {
    state.blendSrc = a.state.blendSrc;
    state.blendDst = a.state.blendDst;
    glClearColor(a.clearColour[0], a.clearColour[1], a.clearColour[2], a.clearColour[3]);
  }
  if (a.mask & GL_POINT_BIT) state.pointSize = a.state.pointSize;
  // The merged state is handed back to the Context in a single call. Groups not in the mask keep
  // their current values.
  c.RestoreState(state);
  if (a.mask & GL_VIEWPORT_BIT) {
    // Through glViewport, so both the Context and WebGL get the old rectangle.
    glViewport(a.viewport.x, a.viewport.y, a.viewport.width, a.viewport.height);
  }
}
// The mask is ignored: every push saves the whole pixel store.
void glPushClientAttrib(GLbitfield) {
  Surface* s = Cur();
  if (s == nullptr) return;
  if (s->clientStack.size() >= easel::gl11::kAttribDepth) {
    return easel::gl11::Fail(s, GL_STACK_OVERFLOW);
  }
  s->clientStack.push_back(s->store);  // the pixel store is the only client state kept
}
void glPopClientAttrib() {
  Surface* s = Cur();
  if (s == nullptr) return;
  if (s->clientStack.empty()) return easel::gl11::Fail(s, GL_STACK_UNDERFLOW);
  s->store = s->clientStack.back();
  s->clientStack.pop_back();
  // Sends the restored store, since WebGL still holds the values that were popped.
  easel::gl11::ApplyPixelStore(s->store);
}

// ---- queries ----
GLenum glGetError() {
  // Reports one error per call: the surface's own first, then the Context's, then WebGL's. For
  // example, with a surface error and a Context error both pending, the first call returns the
  // surface's and the second returns the Context's.
  Surface* s = Cur();
  if (s == nullptr) return GL_NO_ERROR;
  GLenum e = s->error;
  s->error = GL_NO_ERROR;
  if (e == GL_NO_ERROR) e = s->gl.TakeError();
  if (e == GL_NO_ERROR) e = emscripten_glGetError();
  return e;
}
// Matrices, colour, widths and the clear colour come from the surface. The integer queries this
// file keeps go through glGetIntegerv, and the rest go to WebGL after a flush, so that settings
// applied at draw time are in place.
void glGetFloatv(GLenum name, GLfloat* out) {
  Surface* s = Cur();
  if (s == nullptr) return;
  const easel::gl11::Context& c = s->gl;
  switch (name) {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX: {
      // For example, GL_PROJECTION_MATRIX reads the top of the projection stack.
      const GLenum mode = name == GL_MODELVIEW_MATRIX    ? GL_MODELVIEW
                          : name == GL_PROJECTION_MATRIX ? GL_PROJECTION
                                                         : GL_TEXTURE;
      const easel::gl11::Matrix& m = c.Top(mode);
      std::copy(m.begin(), m.end(), out);
      return;
    }
    case GL_CURRENT_COLOR:
      std::copy(c.CurrentColor().begin(), c.CurrentColor().end(), out);
      return;
    case GL_LINE_WIDTH:
      *out = c.LineWidthValue();
      return;
    case GL_POINT_SIZE:
      *out = c.PointSizeValue();
      return;
    case GL_COLOR_CLEAR_VALUE:
      std::copy(s->clearColour.begin(), s->clearColour.end(), out);
      return;
    default: {
      GLint values[16] = {};
      switch (name) {
        case GL_VIEWPORT:
        case GL_MATRIX_MODE:
        case GL_MODELVIEW_STACK_DEPTH:
        case GL_PROJECTION_STACK_DEPTH:
        case GL_TEXTURE_STACK_DEPTH:
        case GL_TEXTURE_BINDING_2D:
          glGetIntegerv(name, values);
          // GL_VIEWPORT fills four values. The other integer queries fill one.
          for (int i = 0; i < (name == GL_VIEWPORT ? 4 : 1); ++i)
            out[i] = static_cast<float>(values[i]);
          return;
        default:
          // out must hold as many floats as WebGL writes for this name.
          s->gl.Flush();
          emscripten_glGetFloatv(name, out);
      }
    }
  }
}
// Reads through glGetFloatv, so the results have float precision.
void glGetDoublev(GLenum name, GLdouble* out) {
  GLfloat values[16] = {};
  glGetFloatv(name, values);
  // Copies 16 values for matrices, 4 for the current colour, viewport and clear colour, and 1 for
  // any other name.
  const int count =
      name == GL_MODELVIEW_MATRIX || name == GL_PROJECTION_MATRIX || name == GL_TEXTURE_MATRIX ? 16
      : name == GL_CURRENT_COLOR || name == GL_VIEWPORT || name == GL_COLOR_CLEAR_VALUE        ? 4
                                                                                               : 1;
  for (int i = 0; i < count; ++i) out[i] = static_cast<double>(values[i]);
}
void glGetIntegerv(GLenum name, GLint* out) {
  Surface* s = Cur();
  if (s == nullptr) return;
  const easel::gl11::Context& c = s->gl;
  switch (name) {
    case GL_VIEWPORT: {
      const easel::gl11::Viewport& v = c.GetViewport();
      out[0] = v.x;
      out[1] = v.y;
      out[2] = v.width;
      out[3] = v.height;
      return;
    }
    case GL_MATRIX_MODE:
      *out = static_cast<GLint>(c.MatrixModeValue());
      return;
    case GL_MODELVIEW_STACK_DEPTH:
      *out = static_cast<GLint>(c.StackDepth(GL_MODELVIEW));
      return;
    case GL_PROJECTION_STACK_DEPTH:
      *out = static_cast<GLint>(c.StackDepth(GL_PROJECTION));
      return;
    case GL_TEXTURE_STACK_DEPTH:
      *out = static_cast<GLint>(c.StackDepth(GL_TEXTURE));
      return;
    case GL_TEXTURE_BINDING_2D:
      *out = static_cast<GLint>(s->texture2D);
      return;
    default:
      // Any other name is read from WebGL as it is.
      emscripten_glGetIntegerv(name, out);
  }
}

// ---- GLU ----
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  // Perspective multiplies the current matrix. It changes nothing when zFar equals zNear, when
  // aspect is 0, or when the sine of half the field of view is 0 (fovy 0 or 360). For example,
  // fovy 90 gives a cotangent of 1, so m[0] = 1/aspect.
  if (auto* c = Ctx()) easel::gl11::Perspective(*c, fovy, aspect, zNear, zFar);
}
// LookAt works in float: the direction and up vector are rounded before they are normalised.
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
               GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
  if (auto* c = Ctx()) {
    easel::gl11::LookAt(*c, eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
  }
}
// Ortho2D is glOrtho with near -1 and far 1.
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  if (auto* c = Ctx()) easel::gl11::Ortho2D(*c, left, right, bottom, top);
}
// The object holds nothing. gluSphere only checks that it is not null.
GLUquadric* gluNewQuadric() {
  return new GLUquadric;
}
void gluDeleteQuadric(GLUquadric* quadric) {
  delete quadric;
}
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
  // A null quadric draws nothing. Sphere lowers slices and stacks above 239 to 239, and draws
  // nothing for fewer than 2 slices, fewer than 1 stack, or a negative radius.
  if (quadric == nullptr) return;
  if (auto* c = Ctx()) easel::gl11::Sphere(*c, radius, slices, stacks);
}

}  // extern "C"
