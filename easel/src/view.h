// The view: how the program's page (and the control strip below it) fills a window larger
// than the page, and how the window's pixels map back to the program's coordinates.
//
// The program always sees its own page size: EaselMaxX/EaselMaxY, the mouse coordinates it
// reads and every captured frame are the page's. What the window shows is the "content" (the
// page, with the strip's rows below it when the strip is on), enlarged:
//   - EASEL_SCALE=N (1..8) or auto (the largest that fits the desktop): a window of N times the
//     content, every page pixel an N x N block;
//   - full screen (EASEL_FULLSCREEN=1, or the strip's button): the content as large as the
//     screen allows with its aspect ratio kept, centred on black.
// A point of the window falls on the page, on the strip, or outside both (the black borders),
// and the program never hears of the last two.
//
// Everything here is pure and runs on the window thread.
#ifndef EASEL_VIEW_H
#define EASEL_VIEW_H

#include <cstdint>
#include <vector>

namespace easel::view {

constexpr int kMaxScale = 8;

// Where the content appears in a window.
struct Geometry {
  int pageWidth = 0, pageHeight = 0;  // the program's page
  int stripHeight = 0;                // rows of the strip below the page (content pixels)
  int windowWidth = 0, windowHeight = 0;
  int x = 0, y = 0, width = 0, height = 0;  // the content's rectangle in the window

  int contentWidth() const { return pageWidth; }
  int contentHeight() const { return pageHeight + stripHeight; }
  // The window shows the page 1:1 at its origin and nothing else: no view is needed.
  bool identity() const {
    return stripHeight == 0 && x == 0 && y == 0 && width == pageWidth && height == pageHeight &&
           windowWidth == pageWidth && windowHeight == pageHeight;
  }
};

// The largest scale from 1 to kMaxScale at which a window of the content's size times the
// scale, with its frame (frameX, frameY), fits the desktop; 1 when even that does not fit.
int FittingScale(int contentWidth, int contentHeight, int frameX, int frameY, int desktopWidth,
                 int desktopHeight);

// The content in a window of the given size: centred, as large as fits with its aspect ratio
// kept; with wholeBlocks only whole multiples of the content's size (at least 1, and then
// clipped when the window is smaller than the content).
Geometry Fit(int pageWidth, int pageHeight, int stripHeight, int windowWidth, int windowHeight,
             bool wholeBlocks);

enum class Area : uint8_t { kPage, kStrip, kOutside };

// What a window point shows. On the page, *x and *y receive page coordinates; on the strip,
// coordinates within the strip (0, 0 its top-left).
Area Locate(const Geometry& g, int windowX, int windowY, int* x, int* y);

// Draws the content (contentWidth x contentHeight pixels, pitch in pixels) into the window's
// pixels (windowWidth x windowHeight, dstPitch): each window pixel takes the content pixel
// Locate maps it to, and pixels outside the content rectangle are black.
void Compose(const Geometry& g, const uint32_t* content, int contentPitch, uint32_t* dst,
             int dstPitch);

// ---- For the OpenGL binding (view_hooks.cpp) --------------------------------------------------

// Whether this window shows more than the page (enlarged, full screen or with the strip), so
// an OpenGL window frame must reach it through ShowWindowFrame rather than straight from
// OpenGL. Program thread, from EaselOpen on.
bool Active();
// Presents an OpenGL window frame (the page's size, top row first, 0x00RRGGBB) in place of the
// shown page until a page is shown again. Takes the pixels and gives back the previous frame's
// buffer for the next one. Program thread.
void ShowWindowFrame(std::vector<uint32_t>* pixels);

}  // namespace easel::view

#endif  // EASEL_VIEW_H
