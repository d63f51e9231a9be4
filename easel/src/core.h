// The core's state, split by owner:
//  - Library (core.cpp): the window, its thread and the pages. Fields both threads read without
//    a lock are atomics; the pages and tables are written under graphicsLock (EaselRgb reads the
//    colour table without it: see there); the rest is the program thread's, fixed while a window
//    thread runs.
//  - DrawState (draw.cpp): colours, styles, brushes and the current position. Program thread only.
//  - The input modules keep their own (input.cpp, keyboard.cpp, mouse.cpp).
// Every context is created on first use and never destroyed, so the exit handler can still use
// it after the destructors of other statics have run.
#ifndef EASEL_CORE_H
#define EASEL_CORE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/backend.h"
#include "hooks.h"
#include "palette.h"
#include "raster.h"

namespace easel {

constexpr int kPages = 4;

struct Library {
  // Shared between the threads without a lock.
  std::atomic<bool> open{false};
  std::atomic<int16_t> result{0};
  std::atomic<int32_t> maxX{0}, maxY{0};
  std::atomic<uint16_t> drawPage{0}, showPage{0};
  std::atomic<bool> updateOn{false}, direct{false};
  std::atomic<bool> repaintPending{false};  // a repaint was asked for and not yet made
  std::atomic<bool> closePosted{false};     // EaselClose asked the window thread to end
  std::atomic<bool> threadRunning{false};

  // Program thread; fixed while a window thread runs (it reads them).
  const Backend* backend = nullptr;
  std::thread windowThread;
  int16_t driver = -1, mode = 0;
  bool paletteMode = false;
  int bitsPerPixel = 0;
  int colourCount = 0;
  int paletteSize = 0;

  // Guarded by graphicsLock.
  std::recursive_mutex graphicsLock;
  int width = 0, height = 0;              // page size
  std::vector<uint8_t> pages8[kPages];    // palette modes
  std::vector<uint32_t> pages32[kPages];  // true colour, 0x00BBGGRR
  palette::Rgb colourTable[256];          // the palette as the pages display it; written
                                          // under the lock, read by EaselRgb without it
                                          // (see there)
  uint32_t screenLut[256] = {};           // colourTable as 0x00RRGGBB
};

// Storage whose object is never destroyed: the exit handler may still use it after the
// destructors of other statics have run.
template <typename T>
union Forever {
  T value;
  Forever() : value() {}
  ~Forever() {}
};

// The contexts below live in static storage at fixed addresses, so the primitives' fast path
// reaches them without a guard or a pointer to load. The library's is made before main (its
// first use may come from any static constructor's later code, never from one); the drawing
// state and the statistics need no constructor at run time and no destructor.
inline Forever<Library> gLibrary;
inline Library& Lib() {
  return gLibrary.value;
}

// The draw page as the primitives see it: kept by the core (RetargetDrawing) at every change
// of the draw page, the shown page, the update mode or the palette, so a primitive reads no
// atomics and calls nothing to find where to draw. Program thread only.
//
// Who may look at the draw page while a primitive writes it: the window thread copies the
// shown page to the window (Paint) holding graphicsLock, and reads showPage inside that hold.
// The program thread changes drawPage and showPage only under graphicsLock too. So while the
// draw page is not the shown page, no paint is copying it: a paint that began before the last
// page change ended before that change took the lock (the lock's release/acquire orders its
// reads before our writes), and a paint that begins later reads the other page. Drawing there
// needs no lock. Drawing onto the shown page (direct mode, or update off) keeps the lock.
struct DrawTarget {
  void* pixels = nullptr;  // the draw page's first pixel (uint8_t or uint32_t)
  int width = 0, height = 0;
  bool hidden8 = false;      // an 8-bit page of fewer than 2^31 pixels the window is not
                             // showing: primitives draw on it inline (the programs' case);
                             // anything else goes out of line
  bool indexed = true;       // palette pages: 8-bit pixels
  bool shown = false;        // the draw page is the shown page: draw under graphicsLock
  bool direct = false;       // ... and update is on: the window shows it at the next repaint
  uint32_t pixelMask = 0;    // pixel value = colour value & pixelMask, when not 0 (below)
  uint32_t paletteSize = 0;  // pixel values are colour values modulo this (palette modes)
};

// The drawing state (program thread).
struct DrawState {
  DrawTarget target;
  uint32_t pixel = 0, bkPixel = 0;  // colour and bkColour as pixel values
  raster::Pen pen;                  // the line style as a pen (circles, rectangles)
  raster::Pen linePen;              // ... and for lines (style 5 walks its pattern)
  bool lineSetsEnd = true;          // a thin line also sets its end pixel
  bool solidThinLine = true;        // linePen is solid and thin: lines on the page go inline
  bool repaintDue = false;          // drew onto the shown page since the last repaint request
  uint32_t colour = 0, bkColour = 0;
  int16_t lineStyle = 0, thickness = 1;
  uint16_t linePattern = 0;
  int16_t fillPattern = 1;
  uint32_t fillColour = 0;
  uint8_t userPattern[8] = {};
  raster::Brush<uint32_t> brush;      // colours already converted to pixel values
  raster::Brush<uint32_t> userBrush;  // the user pattern image, built at open
  int32_t cpX = 0, cpY = 0;           // current position
};

inline constinit DrawState gDrawing{};
inline DrawState& Drawing() {
  return gDrawing;
}

// Where the time goes, for the frame benchmarks: off unless switched on (two clock reads per
// primitive are not free). Nanoseconds and counts since the last Reset.
struct Stats {
  std::atomic<bool> enabled{false};
  std::atomic<uint64_t> drawNs{0}, drawCalls{0};  // primitives, program thread
  std::atomic<uint64_t> paintNs{0}, paints{0};    // page -> screen, window thread
  std::atomic<uint64_t> sleepNs{0};               // EaselSleep
  void Reset() { drawNs = drawCalls = paintNs = paints = sleepNs = 0; }
};
inline constinit Stats gStats{};
inline Stats& GetStats() {
  return gStats;
}
uint64_t NowNs();

// A colour value as the pixel value stored in the pages: a palette index modulo the palette
// size, or a 24-bit RGB value in true colour.
// pixelMask is 0xFFFFFF in true colour and size - 1 for a palette whose size is a power of two
// (every default palette); other sizes take the remainder.
inline uint32_t PixelOf(const DrawTarget& t, uint32_t colour) {
  if (t.pixelMask != 0) [[likely]]
    return colour & t.pixelMask;
  return t.paletteSize > 1 ? colour % t.paletteSize : 0;
}
uint32_t PixelValue(uint32_t colour);

// The draw page as a surface; the caller holds graphicsLock or draws where it may (above).
inline raster::Surface8 DrawSurface8() {
  const DrawTarget& t = Drawing().target;
  return {static_cast<uint8_t*>(t.pixels), t.width, t.height, t.width};
}
inline raster::Surface32 DrawSurface32() {
  const DrawTarget& t = Drawing().target;
  return {static_cast<uint32_t*>(t.pixels), t.width, t.height, t.width};
}

// The core keeps DrawState::target (above) current: after a page, update-mode or palette
// change, at open and at close.
void RetargetDrawing();
// Direct drawing asks for one repaint per frame boundary or input read, not one per
// primitive: this sends the request the primitives since the last one left due.
inline void FlushDirectDrawing() {
  DrawState& ds = Drawing();
  if (ds.repaintDue) {
    ds.repaintDue = false;
    RequestRepaint();
  }
}

// Runs draw(surface) on the draw page with the right pixel type, under graphicsLock when the
// window may be presenting that page, and notes a repaint due in direct mode. The one way
// primitives reach a page.
template <typename Draw>
void OnDrawPage(const Draw& draw);

// The drawing defaults of a freshly opened window (draw.cpp).
void SetDrawingDefaults();

// Steps of the process's end (core.cpp), for the input module: whether the window thread was
// ended by the window system (the display went away), and the ending the program thread
// then takes.
void CheckDisplayLost();
// Closes the window (close hooks, then the window thread's end); false when the window thread
// has not ended within limitMs (-1: waits as long as it takes).
bool CloseWindow(int limitMs);
// Registers the exit handler (core.cpp) at the first use of the library.
void EnsureExitHandler();

// Sets the result code and answers whether the window is open (-1 when it is not), inline.
inline bool Begin() {
  Library& lib = Lib();
  if (!lib.open.load(std::memory_order_relaxed)) [[unlikely]] {
    lib.result.store(-1, std::memory_order_relaxed);
    return false;
  }
  lib.result.store(0, std::memory_order_relaxed);
  return true;
}

template <typename Draw>
inline void DrawOnTarget(const DrawTarget& t, const Draw& draw) {
  if (t.indexed) {
    draw(raster::Surface8{static_cast<uint8_t*>(t.pixels), t.width, t.height, t.width});
  } else {
    draw(raster::Surface32{static_cast<uint32_t*>(t.pixels), t.width, t.height, t.width});
  }
}

// The benchmarks' timing of a primitive, when they ask for it (no clock read otherwise).
uint64_t StartTiming();
void EndTiming(uint64_t start);

// Everything but a hidden 8-bit page, or timed: out of line, so the fast path stays small.
template <typename Draw>
[[gnu::noinline]] void OnDrawPageSlow(const Draw& draw) {
  DrawState& ds = Drawing();
  const bool timed = GetStats().enabled.load(std::memory_order_relaxed);
  const uint64_t start = timed ? StartTiming() : 0;
  if (!ds.target.shown) {
    DrawOnTarget(ds.target, draw);
  } else {
    std::lock_guard lock(Lib().graphicsLock);
    DrawOnTarget(ds.target, draw);
    ds.repaintDue |= ds.target.direct;
  }
  if (timed) EndTiming(start);
}

// The closure should hold values, not references to the caller's locals: then the fast path
// keeps them in registers, and only the slow path builds the closure in memory.
// Whether a primitive draws inline: on a hidden 8-bit page, untimed.
inline bool DrawsInline(const DrawTarget& t) {
  return t.hidden8 && !GetStats().enabled.load(std::memory_order_relaxed);
}

template <typename Draw>
inline void OnDrawPage(const Draw& draw) {
  const DrawTarget& t = Drawing().target;
  if (DrawsInline(t)) [[likely]] {
    draw(raster::Surface8{static_cast<uint8_t*>(t.pixels), t.width, t.height, t.width});
    return;
  }
  OnDrawPageSlow(draw);
}

}  // namespace easel

#endif  // EASEL_CORE_H
