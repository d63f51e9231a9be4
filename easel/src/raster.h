// The rasteriser: pure functions over a pixel surface, with no library state.
//
// Pixels are uint8_t (palette indices) or uint32_t (true-colour 0x00BBGGRR); every function is
// a template instantiated for both. Coordinates are plain ints and may lie anywhere: each
// function clips to the surface before walking, so the cost follows the visible part and
// nothing outside the surface is ever written. A surface may be empty (width or height 0).
//
// Pixel rules:
//   - Line: thin pens walk from (x1, y1) towards (x2, y2) and stop before the end pixel; the
//     caller sets it when it wants it. Wide pens (thickness > 1) fill every pixel whose centre
//     lies within thickness/2 of the segment: round ends, and round joins when segments meet.
//   - Circle(cx, cy, r) with a thin pen is the midpoint circle and spans exactly cx - r .. cx + r
//     and cy - r .. cy + r (r = 0 is one pixel, r < 0 nothing); with a wide pen it is the
//     annulus of pixel centres within thickness/2 of the circle.
//   - Distances exactly thickness/2 count as inside.
//   - FillRect fills both corners inclusive, corners in any order.
//   - Brush patterns are 8x8 and aligned to the surface origin.
#ifndef EASEL_RASTER_H
#define EASEL_RASTER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace easel::raster {

template <typename T>
struct Surface {
  T* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // in pixels
};
using Surface8 = Surface<uint8_t>;
using Surface32 = Surface<uint32_t>;

// A pen: how lines, rectangle outlines and circles are stroked.
//   kSolid draws every pixel; kDot..kDashDotDot are on/off runs starting "on" (dot 3,3;
//   dash 18,6; dash-dot 9,6,3,6; dash-dot-dot 9,3,3,3,3,3); kMask draws the pixel when
//   bit (counter mod 16) of mask is set. The counter advances once per walked pixel, drawn or
//   not, and starts at 0 on each Line call unless the caller passes a DashState. kNull draws
//   nothing. Dashes apply to thin pens only: a wide pen is always solid.
//   On a circle the counter starts at 0 at the top pixel and runs clockwise (y down), octant
//   after octant, each octant walked from where the previous one ended; a pixel shared by two
//   octants (on an axis or a diagonal) is drawn when either draws it.
enum class PenStyle : uint8_t { kSolid, kDot, kDashDot, kDash, kDashDotDot, kMask, kNull };
struct Pen {
  PenStyle style = PenStyle::kSolid;
  uint16_t mask = 0;  // kMask only
  int thickness = 1;  // <= 1 is a thin (one-pixel) pen
};

// Where a dash pattern stands along a run of connected segments (a rectangle outline keeps
// one going round all four sides). Start each independent line with a fresh value. Line keeps
// the counter reduced modulo 48, a multiple of every pattern's period, so it never overflows.
struct DashState {
  int counter = 0;
};

// A brush: how bars are filled.
//   kSolid fills with fg. kPattern uses the 8 rows (bit 7 of a row is its leftmost pixel):
//   set bits take fg; clear bits take bg when opaque and keep the old pixel otherwise.
//   kHollow fills nothing.
enum class BrushKind : uint8_t { kSolid, kPattern, kHollow };
template <typename T>
struct Brush {
  BrushKind kind = BrushKind::kSolid;
  uint8_t rows[8] = {};
  bool opaque = false;
  T fg = 0, bg = 0;
};

// The hatch rows for fill patterns 2..7 (horizontal, vertical, cross, rising diagonal,
// falling diagonal, diagonal cross); index 0..5. Within each 8x8 cell the horizontal line is
// row 0, the vertical line column 0, the rising diagonal (/) the pixels with x + y = 7 and the
// falling one (\) those with x = y (all mod 8); the crosses are unions.
extern const uint8_t kHatchRows[6][8];

// Defined here: it is called once per line for the end pixel, and a call would cost more than
// the store.
template <typename T>
inline void Pixel(const Surface<T>& s, int x, int y, T c) {
  if (s.pixels == nullptr || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
  s.pixels[static_cast<std::ptrdiff_t>(y) * s.pitch + x] = c;
}

template <typename T>
inline bool OnSurface(const Surface<T>& s, int x, int y) {
  return x >= 0 && x < s.width && y >= 0 && y < s.height;
}

namespace detail {

// A solid line with both end points on the surface, so nothing to clip: steps 0..n-1
// (n = dmaj >= 1) from p, where majStep and minStep move one pixel along the major and minor
// axes. It is walked from both ends at once, step 0 forwards and step n-1 backwards, each walk
// taking (n + 1) / 2 steps; when n is odd they meet on the middle pixel and both set it. The
// two walks share nothing, so the processor overlaps their steps.
//
// Walking backwards uses the error term of the forward walk. D(i) always lies in
// (2 dmin - 2 dmaj, 2 dmin]; a minor step after pixel i leaves D(i + 1) <= 4 dmin - 2 dmaj and
// no minor step leaves it above, so going back from step i the minor axis steps back exactly
// when D(i) <= 4 dmin - 2 dmaj. The last step has k(n - 1) = dmin, less one when 2 dmin >= n,
// and so D(n - 1) = dmaj * (2 dmin - 1 - 2 k(n - 1)).
//
// Each walk keeps its error term biased so that it is negative exactly when the minor axis
// steps (forwards -D, backwards D - (4 dmin - 2 dmaj) - 1), and takes the step through the
// sign mask rather than a branch: the minor steps of a short line follow no pattern a branch
// predictor could learn, and compilers turn a plain condition here back into a jump.
template <typename T>
inline void SolidInsideLine(T* p, std::ptrdiff_t majStep, std::ptrdiff_t minStep, int64_t dmaj,
                            int64_t dmin, T c) {
  const int64_t twoMaj = 2 * dmaj, twoMin = 2 * dmin;
  const int64_t kEnd = dmin - (twoMin >= dmaj ? 1 : 0);
  // Offsets from p rather than pointers: the backward walk ends one step before the start,
  // which may lie outside the surface.
  std::ptrdiff_t a = 0;
  int64_t ea = dmaj - twoMin;
  std::ptrdiff_t b =
      static_cast<std::ptrdiff_t>(dmaj - 1) * majStep + static_cast<std::ptrdiff_t>(kEnd) * minStep;
  int64_t eb = dmaj * (twoMin - 1 - 2 * kEnd) - (2 * twoMin - twoMaj) - 1;
  for (int64_t m = (dmaj + 1) >> 1; m > 0; --m) {
    p[a] = c;
    p[b] = c;
    const int64_t ma = ea >> 63, mb = eb >> 63;  // all ones where the minor axis steps
    a += majStep + (static_cast<std::ptrdiff_t>(ma) & minStep);
    b -= majStep + (static_cast<std::ptrdiff_t>(mb) & minStep);
    // Subtracting first keeps the masked add alone on the path from one term to the next.
    ea -= twoMin;
    eb -= twoMin;
    ea += ma & twoMaj;
    eb += mb & twoMaj;
  }
}

// The same walk, for surfaces of fewer than 2^31 pixels and lines shorter than 2^28 pixels:
// each walk keeps its error term and its pixel's index in one 64-bit word, E * 2^32 + index.
// The index always lies in [0, 2^32) where it is read, so the word is negative exactly when E
// is, the low 32 bits are the index, and one masked add steps both: fewer instructions per pixel
// than two separate updates, where a short line's time goes.
template <typename T>
inline void SolidInsideLinePacked(T* pixels, int64_t start, int64_t majStep, int64_t minStep,
                                  int64_t dmaj, int64_t dmin, T c) {
  constexpr int64_t kHigh = int64_t{1} << 32;
  const int64_t twoMaj = 2 * dmaj, twoMin = 2 * dmin;
  const int64_t kEnd = dmin - (twoMin >= dmaj ? 1 : 0);
  int64_t sa = (dmaj - twoMin) * kHigh + start;
  int64_t sb = (dmaj * (twoMin - 1 - 2 * kEnd) - (2 * twoMin - twoMaj) - 1) * kHigh + start +
               (dmaj - 1) * majStep + kEnd * minStep;
  const int64_t stepA = majStep - twoMin * kHigh, minorA = minStep + twoMaj * kHigh;
  const int64_t stepB = -majStep - twoMin * kHigh, minorB = twoMaj * kHigh - minStep;
  for (int64_t m = (dmaj + 1) >> 1; m > 0; --m) {
    pixels[static_cast<uint32_t>(sa)] = c;
    pixels[static_cast<uint32_t>(sb)] = c;
    const int64_t ma = sa >> 63, mb = sb >> 63;  // all ones where the minor axis steps
    sa += stepA + (ma & minorA);
    sb += stepB + (mb & minorB);
  }
}

// A line's axes from its signed distances across (ddx) and down (ddy): the lengths along the
// major and minor axes, and the index steps along them on a surface of the given pitch. They are
// picked with masks: they are as random as the lines, and a mispredicted branch would cost more
// than a short line's whole walk.
struct LineAxes {
  int64_t dmaj, dmin, majStep, minStep;
};
inline LineAxes AxesOf(int64_t ddx, int64_t ddy, int64_t pitch) {
  const int64_t left = ddx >> 63, up = ddy >> 63;
  const int64_t dx = (ddx ^ left) - left, dy = (ddy ^ up) - up;
  const int64_t xMajor = -int64_t{dx >= dy};  // all ones when x is the major axis
  const int64_t dmaj = dy ^ ((dx ^ dy) & xMajor);
  const int64_t stepX = 1 | left, stepY = (pitch ^ up) - up;
  const int64_t majStep = stepY ^ ((stepX ^ stepY) & xMajor);
  return {dmaj, dx + dy - dmaj, majStep, stepX + stepY - majStep};
}

}  // namespace detail

// A solid thin line from the pixel at index start, moving ddx pixels across and ddy rows down
// (the pitch apart) to its end pixel, which is left out as in Line; both ends lie on a surface
// of fewer than 2^31 pixels, and the line is shorter than 2^28 pixels. For callers that keep
// their page's pixels and pitch at hand and have checked both ends: six values, all passed in
// registers.
template <typename T>
inline void SolidLineFrom(T* pixels, int64_t pitch, int64_t start, int64_t ddx, int64_t ddy, T c) {
  const detail::LineAxes a = detail::AxesOf(ddx, ddy, pitch);
  if (a.dmaj == 0) return;
  detail::SolidInsideLinePacked(pixels, start, a.majStep, a.minStep, a.dmaj, a.dmin, c);
}

// The common line, defined here so that callers that know their pen is solid and thin can
// inline it: both end points on s (the caller has checked, and s has pixels), walked from
// (x1, y1) up to the end pixel, which is left out as in Line. The same pixels as Line draws
// with a solid thin pen.
template <typename T>
inline void SolidLineOnSurface(const Surface<T>& s, int x1, int y1, int x2, int y2, T c) {
  const int64_t start = int64_t{y1} * s.pitch + x1;
  const int64_t ddx = int64_t{x2} - x1, ddy = int64_t{y2} - y1;
  // Both ends lie on s, so the line is shorter than the larger of its sides.
  constexpr int64_t kSide = int64_t{1} << 28;
  if (int64_t{s.height} * s.pitch < (int64_t{1} << 31) && s.width < kSide && s.height < kSide)
      [[likely]] {
    SolidLineFrom(s.pixels, int64_t{s.pitch}, start, ddx, ddy, c);
    return;
  }
  const detail::LineAxes a = detail::AxesOf(ddx, ddy, s.pitch);
  if (a.dmaj == 0) return;
  detail::SolidInsideLine(s.pixels + start, static_cast<std::ptrdiff_t>(a.majStep),
                          static_cast<std::ptrdiff_t>(a.minStep), a.dmaj, a.dmin, c);
}

// One segment. dash may be null for a fresh pattern.
template <typename T>
void Line(const Surface<T>& s, int x1, int y1, int x2, int y2, const Pen& pen, T c,
          DashState* dash);

template <typename T>
void Circle(const Surface<T>& s, int cx, int cy, int r, const Pen& pen, T c);

template <typename T>
void FillRect(const Surface<T>& s, int x1, int y1, int x2, int y2, const Brush<T>& brush);

// Sets every pixel of the surface to c.
template <typename T>
void Fill(const Surface<T>& s, T c);

// Converts an 8-bit surface to 32-bit pixels through a 256-entry table. dstPitch is in pixels.
// On x86-64 processors with AVX-512 VBMI this uses byte-permute instructions (several times
// the speed); elsewhere it runs ToRgbPortable, which is exposed so tests can check both.
void ToRgb(const Surface8& src, const uint32_t (&lut)[256], uint32_t* dst, int dstPitch);
void ToRgbPortable(const Surface8& src, const uint32_t (&lut)[256], uint32_t* dst, int dstPitch);
// Converts a true-colour surface (0x00BBGGRR) to 0x00RRGGBB.
void ToRgb(const Surface32& src, uint32_t* dst, int dstPitch);

}  // namespace easel::raster

#endif  // EASEL_RASTER_H
