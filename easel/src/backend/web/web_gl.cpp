// The web backend's OpenGL entries (see web_gl.h).
#include <GL/gl.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "backend/web/gl11/webgl.h"
#include "backend/web/web.h"

extern "C" {
// Declared here with C linkage: Emscripten's own WebGL entry points, each acting on the context
// Emscripten has made current, which easel_webgl_create makes the new one.
void emscripten_glBindFramebuffer(GLenum, GLuint);
void emscripten_glBindRenderbuffer(GLenum, GLuint);
void emscripten_glBindTexture(GLenum, GLuint);
GLenum emscripten_glCheckFramebufferStatus(GLenum);
void emscripten_glDeleteFramebuffers(GLsizei, const GLuint*);
void emscripten_glDeleteRenderbuffers(GLsizei, const GLuint*);
void emscripten_glDeleteTextures(GLsizei, const GLuint*);
void emscripten_glFramebufferRenderbuffer(GLenum, GLenum, GLenum, GLuint);
void emscripten_glFramebufferTexture2D(GLenum, GLenum, GLenum, GLuint, GLint);
void emscripten_glGenFramebuffers(GLsizei, GLuint*);
void emscripten_glGenRenderbuffers(GLsizei, GLuint*);
void emscripten_glGenTextures(GLsizei, GLuint*);
void emscripten_glRenderbufferStorage(GLenum, GLenum, GLsizei, GLsizei);
void emscripten_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const void*);
void emscripten_glTexParameteri(GLenum, GLenum, GLint);
}

namespace easel::web {
namespace {

// A WebGL 2 context on an OffscreenCanvas of the calling worker, registered with Emscripten's
// WebGL library and made current. The canvas is never shown, so it is as small as can be: all
// drawing goes to framebuffer objects. 0 when the browser offers no WebGL 2 here.
// (JavaScript: kept out of clang-format's hands.)
// clang-format off
EM_JS(int, easel_webgl_create, (), {
  if (typeof OffscreenCanvas === 'undefined') return 0;
  var attributes = {
    alpha: true, depth: false, stencil: false, antialias: false, premultipliedAlpha: false,
    preserveDrawingBuffer: false, failIfMajorPerformanceCaveat: false
  };
  var context = new OffscreenCanvas(1, 1).getContext('webgl2', attributes);
  if (!context) return 0;
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  var handle = GL.registerContext(context, attributes);
  GL.makeContextCurrent(handle);
  return handle;
});

// Does nothing for a handle Emscripten does not know. The lose-context extension is fetched while
// the entry still exists, because GL.deleteContext removes it. loseContext is called only after
// the handle is no longer current and has been deleted.
EM_JS(void, easel_webgl_destroy, (int handle), {
  var entry = GL.getContext(handle);
  if (!entry) return;
  var lose = entry.GLctx.getExtension('WEBGL_lose_context');
  GL.makeContextCurrent(0);
  GL.deleteContext(handle);
  if (lose) lose.loseContext();
});
// clang-format on

// One framebuffer object of the window's size: an RGBA colour buffer (a texture when
// `texture`, else a renderbuffer) and a 24-bit depth buffer.
struct Target {
  // Zero means not made; FreeTarget skips zero names, so a target left half made by MakeTarget can
  // still be freed.
  GLuint framebuffer = 0, colour = 0, depth = 0;
  // Decides how FreeTarget deletes `colour`: as a texture or as a renderbuffer.
  bool texture = false;
};

// Everything made for one pair of contexts: the WebGL handle (0 when none), the two framebuffer
// targets and the surfaces drawing into them. WebGLCreateContexts fills it, and
// WebGLDeleteContexts empties it back to handle 0.
struct State {
  int handle = 0;
  int width = 0, height = 0;
  Target window, bitmap;
  // Front ends drawing into window.framebuffer and bitmap.framebuffer; they are reset before the
  // targets they draw into are freed.
  gl11::SurfacePtr windowSurface, bitmapSurface;
  // width * height words; ReadFramebuffer fills it and PublishFrame reads it with bottomUp set.
  std::vector<uint32_t> frame;  // the last swapped picture, bottom row first
};

State& S() {
  static State& state = *new State;  // never destroyed: the exit handler may still close
  return state;
}

// Leaves the new framebuffer bound and the texture and renderbuffer bindings at 0. On failure the
// names already made stay in *t for FreeTarget. The result is whether the attachments form a
// complete framebuffer.
bool MakeTarget(Target* t, bool texture, int width, int height) {
  t->texture = texture;
  emscripten_glGenFramebuffers(1, &t->framebuffer);
  emscripten_glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  if (texture) {
    emscripten_glGenTextures(1, &t->colour);
    emscripten_glBindTexture(GL_TEXTURE_2D, t->colour);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // No pixels are given, only storage; WebGLCreateContexts clears it through its surface
    // afterwards.
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            nullptr);
    emscripten_glBindTexture(GL_TEXTURE_2D, 0);
    emscripten_glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      t->colour, 0);
    // The subset did not make this texture, so glGetTexImage on the bitmap texture learns its size
    // from here.
    gl11::NoteTexture(t->colour, width, height);
  } else {
    emscripten_glGenRenderbuffers(1, &t->colour);
    emscripten_glBindRenderbuffer(GL_RENDERBUFFER, t->colour);
    // The window's colour is only drawn to and read back in WebGLSwapWindow, never sampled, so a
    // renderbuffer serves.
    emscripten_glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    emscripten_glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                         t->colour);
  }
  emscripten_glGenRenderbuffers(1, &t->depth);
  emscripten_glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
  // Each target gets its own depth buffer, because the canvas is created with depth off.
  emscripten_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  emscripten_glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                       t->depth);
  emscripten_glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return emscripten_glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FreeTarget(Target* t) {
  if (t->framebuffer != 0) emscripten_glDeleteFramebuffers(1, &t->framebuffer);
  if (t->colour != 0) {
    if (t->texture) {
      emscripten_glDeleteTextures(1, &t->colour);
    } else {
      emscripten_glDeleteRenderbuffers(1, &t->colour);
    }
  }
  if (t->depth != 0) emscripten_glDeleteRenderbuffers(1, &t->depth);
  *t = Target{};
}

}  // namespace

// Any earlier pair is deleted first, so a second call replaces the first pair. Order: context,
// both targets, then both surfaces. After the context exists, any failure is undone by
// WebGLDeleteContexts, and false is returned with *bitmapTexture unchanged. Example: 640 x 480
// gives two 640 x 480 targets and a frame of 307200 words.
bool WebGLCreateContexts(int width, int height, unsigned* bitmapTexture) {
  State& s = S();
  if (s.handle != 0) WebGLDeleteContexts();
  if (width <= 0 || height <= 0) return false;
  s.handle = easel_webgl_create();
  if (s.handle == 0) {
    std::fprintf(stderr, "easel: this browser offers no WebGL 2 to a worker; no OpenGL\n");
    return false;
  }
  s.width = width;
  s.height = height;
  // && stops early: the bitmap target is not made when the window's fails.
  bool ok =
      MakeTarget(&s.window, false, width, height) && MakeTarget(&s.bitmap, true, width, height);
  if (ok) {
    s.windowSurface = gl11::MakeSurface(s.window.framebuffer, width, height);
    s.bitmapSurface = gl11::MakeSurface(s.bitmap.framebuffer, width, height);
    ok = s.windowSurface != nullptr && s.bitmapSurface != nullptr;
  }
  if (!ok) {
    std::fprintf(stderr, "easel: WebGL 2 could not make the OpenGL framebuffers; no OpenGL\n");
    WebGLDeleteContexts();
    return false;
  }
  // Both start cleared, as new contexts' buffers are.
  for (gl11::Surface* surface : {s.windowSurface.get(), s.bitmapSurface.get()}) {
    gl11::MakeCurrent(surface);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // No surface is left current; the core chooses one through WebGLMakeCurrent.
  gl11::MakeCurrent(nullptr);
  s.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  *bitmapTexture = s.bitmap.colour;
  return true;
}

// False only when the asked surface does not exist (no contexts made); kNone always succeeds.
bool WebGLMakeCurrent(GLContext which) {
  State& s = S();
  switch (which) {
    case GLContext::kNone:
      gl11::MakeCurrent(nullptr);
      return true;
    case GLContext::kWindow:
      if (s.windowSurface == nullptr) return false;
      gl11::MakeCurrent(s.windowSurface.get());
      return true;
    case GLContext::kBitmap:
      if (s.bitmapSurface == nullptr) return false;
      gl11::MakeCurrent(s.bitmapSurface.get());
      return true;
  }
  // Reached only for a value that is none of the three enumerators.
  return false;
}

// The read gives the bottom row first, so it is published with bottomUp, and RgbaToCanvas turns it
// top-down. The pitch equals the width because the rows are packed.
void WebGLSwapWindow() {
  State& s = S();
  if (s.windowSurface == nullptr) return;
  gl11::MakeCurrent(s.windowSurface.get());  // no change: the core swaps only when it is current
  gl11::ReadFramebuffer(s.width, s.height, s.frame.data());
  PublishFrame(s.frame.data(), s.width, s.height, s.width, true);
}

// The order matters: no surface is current while the surfaces are destroyed, the surfaces go
// before the shared resources, and every GL object is deleted before easel_webgl_destroy ends the
// context. A handle of 0 makes a second call do nothing.
void WebGLDeleteContexts() {
  State& s = S();
  if (s.handle == 0) return;
  gl11::MakeCurrent(nullptr);
  s.windowSurface.reset();
  s.bitmapSurface.reset();
  gl11::ReleaseShared();
  FreeTarget(&s.window);
  FreeTarget(&s.bitmap);
  easel_webgl_destroy(s.handle);
  s.handle = 0;
  // Swapping with an empty vector frees the capacity, which clear() would keep.
  std::vector<uint32_t>().swap(s.frame);
}

}  // namespace easel::web
