#include "view.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace easel::view {
namespace {

// The content coordinate a window offset (0 .. span - 1 within the content rectangle) shows:
// the same rounding for drawing and for the mouse, so a click lands on the pixel it points at.
int Source(int offset, int contentSize, int span) {
  return static_cast<int>(static_cast<int64_t>(offset) * contentSize / span);
}

}  // namespace

int FittingScale(int contentWidth, int contentHeight, int frameX, int frameY, int desktopWidth,
                 int desktopHeight) {
  for (int scale = kMaxScale; scale > 1; --scale) {
    if (contentWidth * scale + frameX <= desktopWidth &&
        contentHeight * scale + frameY <= desktopHeight) {
      return scale;
    }
  }
  return 1;
}

Geometry Fit(int pageWidth, int pageHeight, int stripHeight, int windowWidth, int windowHeight,
             bool wholeBlocks) {
  Geometry g;
  g.pageWidth = pageWidth;
  g.pageHeight = pageHeight;
  g.stripHeight = stripHeight;
  g.windowWidth = std::max(windowWidth, 0);
  g.windowHeight = std::max(windowHeight, 0);
  const int cw = g.contentWidth(), ch = g.contentHeight();
  if (cw <= 0 || ch <= 0) return g;
  if (wholeBlocks) {
    const int scale = std::max(1, std::min(g.windowWidth / cw, g.windowHeight / ch));
    g.width = cw * scale;
    g.height = ch * scale;
  } else if (static_cast<int64_t>(g.windowWidth) * ch <=
             static_cast<int64_t>(g.windowHeight) * cw) {
    // Width decides: full width, black above and below.
    g.width = g.windowWidth;
    g.height = static_cast<int>(static_cast<int64_t>(g.windowWidth) * ch / cw);
  } else {
    g.height = g.windowHeight;
    g.width = static_cast<int>(static_cast<int64_t>(g.windowHeight) * cw / ch);
  }
  // Centred; a content larger than the window keeps its top-left corner in view.
  g.x = std::max(0, (g.windowWidth - g.width) / 2);
  g.y = std::max(0, (g.windowHeight - g.height) / 2);
  return g;
}

Area Locate(const Geometry& g, int windowX, int windowY, int* x, int* y) {
  const int dx = windowX - g.x, dy = windowY - g.y;
  if (dx < 0 || dy < 0 || dx >= g.width || dy >= g.height || windowX >= g.windowWidth ||
      windowY >= g.windowHeight) {
    return Area::kOutside;
  }
  const int cx = Source(dx, g.contentWidth(), g.width);
  const int cy = Source(dy, g.contentHeight(), g.height);
  if (cy < g.pageHeight) {
    *x = cx;
    *y = cy;
    return Area::kPage;
  }
  *x = cx;
  *y = cy - g.pageHeight;
  return Area::kStrip;
}

void Compose(const Geometry& g, const uint32_t* content, int contentPitch, uint32_t* dst,
             int dstPitch) {
  const int cw = g.contentWidth(), ch = g.contentHeight();
  const int x0 = g.x, x1 = std::min(g.x + g.width, g.windowWidth);
  const int y0 = g.y, y1 = std::min(g.y + g.height, g.windowHeight);
  // The content column of every window column of the rectangle.
  static thread_local std::vector<int> columns;
  columns.resize(static_cast<size_t>(std::max(x1 - x0, 0)));
  for (int x = x0; x < x1; ++x) columns[static_cast<size_t>(x - x0)] = Source(x - x0, cw, g.width);

  int lastSource = -1;
  for (int y = 0; y < g.windowHeight; ++y) {
    uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
    if (y < y0 || y >= y1 || x1 <= x0) {
      std::memset(row, 0, sizeof(uint32_t) * static_cast<size_t>(g.windowWidth));
      continue;
    }
    const int source = Source(y - y0, ch, g.height);
    if (source == lastSource) {
      // Whole-pixel blocks repeat a row: copy the one just made.
      std::memcpy(row, row - dstPitch, sizeof(uint32_t) * static_cast<size_t>(g.windowWidth));
      continue;
    }
    lastSource = source;
    std::fill(row, row + x0, 0u);
    const uint32_t* src = content + static_cast<std::ptrdiff_t>(source) * contentPitch;
    for (int x = x0; x < x1; ++x) row[x] = src[columns[static_cast<size_t>(x - x0)]];
    std::fill(row + x1, row + g.windowWidth, 0u);
  }
}

}  // namespace easel::view
