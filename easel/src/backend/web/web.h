// The web backend: a program built with Emscripten runs in a browser page.
//
// The program's main runs on a worker (PROXY_TO_PTHREAD) and the core's window thread is
// another worker, exactly as on the desktop. Neither may touch the page, so the backend hands
// finished frames to the page's main thread through a lock-free triple buffer: the writer
// fills its own slot and swaps it in as the newest; the page (web/runtime.js) takes the newest
// slot on each animation frame and copies it to its canvas. The page's DOM listeners call the
// exported input functions below, which queue the same Messages the other backends produce;
// the window thread sleeps on a futex until one arrives.
//
// Exported to the page (main thread only; web/runtime.js is their one caller):
//   uint8_t* easel_web_frame(void)           the newest frame not yet taken (RGBA, 4 bytes a
//                                            pixel, rows top-down), or null when none is new
//   int easel_web_frame_width(void), easel_web_frame_height(void)   the size of the frame
//                                            easel_web_frame returned last
//   void easel_web_key(int down, int vk, int mods, int codePoint)   a key went down/up; vk is
//                                            a Windows virtual-key code (KeyboardEvent.keyCode
//                                            in Chromium), codePoint the character it typed or 0
//   void easel_web_mouse(int kind, int x, int y, int buttons, int mods, int wheel)
//                                            kind 0 move, 1 down, 2 up, 3 wheel; x, y in page
//                                            pixels; buttons 1 left, 2 right, 4 middle
//   void easel_web_close(void)               the tab is closing: the window's close request
//   int easel_web_state(int what)            0 paused (0/1), 1 speed index (2 is 1x), 2 frame
//                                            boundaries passed, 3 frames per second asked (0:
//                                            unpaced)
#ifndef EASEL_BACKEND_WEB_WEB_H
#define EASEL_BACKEND_WEB_WEB_H

#include <cstdint>

#include "backend/backend.h"

namespace easel::web {

// Hands a finished OpenGL frame to the page, the same way the window thread hands the flat
// pages: pixels as glReadPixels(GL_RGBA, GL_UNSIGNED_BYTE) gives them (bytes R, G, B, A in
// memory; alpha is ignored, every pixel is shown opaque), pitch in pixels, bottomUp when the
// first row in memory is the bottom one. Copied before it returns. Any thread; the newest frame
// wins, the page shows at most one per animation frame.
void PublishFrame(const uint32_t* pixels, int width, int height, int pitch, bool bottomUp);

// The canvas's RGBA bytes (alpha 255, rows top-down) of 0x00RRGGBB pixels (the core's frames)
// or of R, G, B, A bytes (an OpenGL read-back), flipping rows when bottomUp. Pure; the unit
// tests check them on the desktop.
void ToCanvas(const uint32_t* xrgb, int width, int height, int pitch, bool bottomUp, uint8_t* rgba);
void RgbaToCanvas(const uint32_t* rgbaPixels, int width, int height, int pitch, bool bottomUp,
                  uint8_t* rgba);

#if EASEL_HAVE_WEB_GL
// The backend's OpenGL entries, in web_gl.cpp (see Backend in backend.h).
bool WebGLCreateContexts(int width, int height, unsigned* bitmapTexture);
bool WebGLMakeCurrent(GLContext which);
void WebGLSwapWindow();
void WebGLDeleteContexts();
#endif

// The Windows-1252 byte of a Unicode code point, or -1 when it has none or is a control
// character.
int Cp1252Of(uint32_t codePoint);

}  // namespace easel::web

#endif  // EASEL_BACKEND_WEB_WEB_H
