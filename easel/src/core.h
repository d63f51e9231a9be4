// The core's state, split by owner:
//  - Library (core.cpp): the window, its thread and the pages. Fields both threads read without
//    a lock are atomics; the pages, the colour table and the presentation table are guarded by
//    graphicsLock; the rest is the program thread's, fixed while a window thread runs.
//  - DrawState (draw.cpp): the drawing state of Parts 1.2 and 1.3: colours, styles, brushes and
//    the current position. Program thread only.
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
  palette::Rgb colourTable[256];          // the palette as the pages display it
  uint32_t screenLut[256] = {};           // colourTable as 0x00RRGGBB
};

Library& Lib();

// The drawing state (program thread).
struct DrawState {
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

DrawState& Drawing();

// Where the time goes, for the frame benchmarks: off unless switched on (two clock reads per
// primitive are not free). Nanoseconds and counts since the last Reset.
struct Stats {
  std::atomic<bool> enabled{false};
  std::atomic<uint64_t> drawNs{0}, drawCalls{0};  // primitives, program thread
  std::atomic<uint64_t> paintNs{0}, paints{0};    // page -> screen, window thread
  std::atomic<uint64_t> sleepNs{0};               // EaselSleep
  void Reset() { drawNs = drawCalls = paintNs = paints = sleepNs = 0; }
};
Stats& GetStats();
uint64_t NowNs();

// A colour value as the pixel value stored in the pages: a palette index modulo the palette
// size, or a 24-bit RGB value in true colour.
uint32_t PixelValue(uint32_t colour);

// The draw page as a surface; the caller holds graphicsLock.
raster::Surface8 DrawSurface8();
raster::Surface32 DrawSurface32();

// Runs draw(surface) on the draw page with the right pixel type, under graphicsLock, then
// lets the window show it in direct mode. The one way primitives reach a page.
template <typename Draw>
void OnDrawPage(Draw draw);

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

}  // namespace easel

#include "hooks.h"

namespace easel {

template <typename Draw>
void OnDrawPage(Draw draw) {
  Library& lib = Lib();
  Stats& stats = GetStats();
  const bool timed = stats.enabled.load(std::memory_order_relaxed);
  const uint64_t start = timed ? NowNs() : 0;
  {
    std::lock_guard lock(lib.graphicsLock);
    if (lib.paletteMode) {
      draw(DrawSurface8());
    } else {
      draw(DrawSurface32());
    }
  }
  DrewOnPage();
  if (timed) {
    stats.drawNs.fetch_add(NowNs() - start, std::memory_order_relaxed);
    stats.drawCalls.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace easel

#endif  // EASEL_CORE_H
