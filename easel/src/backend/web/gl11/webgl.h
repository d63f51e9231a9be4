// The OpenGL 1.1 subset of the web build, drawn through WebGL 2 (see gl11.h for the front end).
//
// The programs and the library call OpenGL 1.1 and GLU by their usual names; in the web build
// those names are defined by webgl.cpp (C linkage), which sends them to the current Surface's
// front end or, for what WebGL does itself (clearing, the viewport, textures, reading pixels),
// on to WebGL after drawing the pending batch. No legacy GL emulation is involved.
//
// A Surface is one OpenGL context as the library sees it: a front end and a framebuffer object
// of one WebGL 2 context. The backend makes one for the window and one for the bitmap, both on
// the same WebGL context, and makes them current in turn; whatever WebGL state the surfaces
// keep apart (framebuffer, clear values, viewport, switches, pixel store, bound texture) is put
// back on WebGL when a surface becomes current.
//
// Program thread only (the thread that owns the WebGL context).
#ifndef EASEL_BACKEND_WEB_GL11_WEBGL_H
#define EASEL_BACKEND_WEB_GL11_WEBGL_H

#include <memory>

#include "gl11.h"

namespace easel::gl11 {

class Surface;
struct SurfaceDeleter {
  void operator()(Surface* s) const;
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

// A surface drawing into the framebuffer object `framebuffer` of the current WebGL context,
// width x height pixels; null when the shared drawing resources, made with the first surface,
// could not be made. A surface is no longer current when it is destroyed.
SurfacePtr MakeSurface(unsigned framebuffer, int width, int height);

// Makes the surface current (null: none; OpenGL calls then do nothing). Draws the batch of the
// surface that was current.
void MakeCurrent(Surface* surface);

// Draws the current surface's pending batch (before its pixels are read).
void FlushCurrent();

// Reads the current surface's whole colour buffer as RGBA bytes, bottom row first, whatever
// pixel-store state the program has set. Draws the pending batch first.
void ReadFramebuffer(int width, int height, void* out);

// Records the size of a texture made outside the subset, so glGetTexImage can read it.
void NoteTexture(unsigned texture, int width, int height);

// Frees the shared drawing resources (the WebGL context is about to go).
void ReleaseShared();

}  // namespace easel::gl11

#endif  // EASEL_BACKEND_WEB_GL11_WEBGL_H
