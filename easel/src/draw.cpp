// Colours, drawing state and the flat primitives.
//
// The fast path: a primitive checks that the window is open, and hands the rasteriser the
// draw page (DrawState::target), the pixel value and the pen, all prepared when they were set
// (EaselSetColor, EaselSetLineStyle, page changes), so it calls nothing but the rasteriser.
// It takes graphicsLock only when it draws onto the shown page (see DrawTarget in core.h);
// in direct mode it leaves one repaint due, which the next frame boundary or input read sends.
#include <algorithm>
#include <array>

#include "core.h"
#include "easel/easel.h"

namespace easel {
namespace {

uint32_t namedColours[256] = {};

// EaselRgb's answers in palette modes: the nearest palette entry of each colour value asked
// for recently, so that a program may call EaselRgb every time it needs a colour instead of
// keeping a table of its own, with room for the tens of thousands of shades a field plot asks
// for. Program thread only (EaselRgb and LoadPalette); emptied whenever a palette is loaded.
palette::NearestCache<16> rgbCache;

// The pens of the current line style (program thread): for circles and rectangles, and for
// lines, where style 5 walks its pattern and a thin pen also sets the end pixel.
void UpdatePens() {
  DrawState& ds = easel::Drawing();
  raster::Pen pen;
  switch (ds.lineStyle) {
    case 0:
      pen.style = raster::PenStyle::kSolid;
      break;
    case 1:
      pen.style = raster::PenStyle::kDot;
      break;
    case 2:
      pen.style = raster::PenStyle::kDashDot;
      break;
    case 3:
      pen.style = raster::PenStyle::kDash;
      break;
    case 4:
      pen.style = raster::PenStyle::kDashDotDot;
      break;
    default:
      pen.style = raster::PenStyle::kNull;
      break;  // 5 walks its pattern itself; 6 null
  }
  pen.thickness = ds.thickness;
  ds.pen = pen;
  if (ds.lineStyle == 5) {
    // The pattern walk: bit (counter mod 16) of the pattern decides each pixel, end excluded.
    pen.style = raster::PenStyle::kMask;
    pen.mask = ds.linePattern;
    pen.thickness = 1;
  }
  ds.linePen = pen;
  ds.lineSetsEnd = ds.lineStyle != 5 && ds.thickness == 1;
  ds.solidThinLine = pen.style == raster::PenStyle::kSolid && pen.thickness <= 1;
}

template <typename T>
raster::Brush<T> BrushAs(const raster::Brush<uint32_t>& b) {
  raster::Brush<T> out;
  out.kind = b.kind;
  std::copy(std::begin(b.rows), std::end(b.rows), std::begin(out.rows));
  out.opaque = b.opaque;
  out.fg = static_cast<T>(b.fg);
  out.bg = static_cast<T>(b.bg);
  return out;
}

void LoadPalette() {
  Library& lib = Lib();
  palette::Rgb pal[256];
  const int n = palette::DefaultPalette(lib.driver, pal);
  {
    std::lock_guard lock(lib.graphicsLock);
    for (int i = 0; i < 256; ++i) {
      lib.colourTable[i] = i < n ? pal[i] : palette::Rgb{};
      lib.screenLut[i] = palette::ToScreen(lib.colourTable[i]);
    }
    // Pages hold indices modulo the palette size; the table repeats the palette so that any
    // byte displays as its entry.
    for (int i = n; i < 256 && n > 0; ++i) lib.screenLut[i] = lib.screenLut[i % n];
    for (int i = 0; i < 256; ++i)
      namedColours[i] = static_cast<uint32_t>(palette::Nearest(pal, n, palette::kNamed[i]));
    rgbCache.Clear();
  }
  lib.paletteSize = n;
  RetargetDrawing();  // pixel values are taken modulo the new size
  RequestRepaint();
}

}  // namespace

void SetDrawingDefaults() {
  Library& lib = Lib();
  DrawState& ds = easel::Drawing();
  if (lib.paletteMode) {
    LoadPalette();
  } else {
    for (int i = 0; i < 256; ++i) namedColours[i] = palette::ToValue(palette::kNamed[i]);
  }
  ds.lineStyle = 0;
  ds.linePattern = 0;
  ds.thickness = 1;
  UpdatePens();
  EaselSetColor(namedColours[250]);
  EaselSetBkColor(namedColours[12]);
  // The user pattern: all bits set, in white on the background colour.
  std::fill(std::begin(ds.userPattern), std::end(ds.userPattern), uint8_t{0xFF});
  ds.userBrush.kind = raster::BrushKind::kPattern;
  std::copy(std::begin(ds.userPattern), std::end(ds.userPattern), std::begin(ds.userBrush.rows));
  ds.userBrush.opaque = true;
  ds.userBrush.fg = PixelValue(namedColours[250]);
  ds.userBrush.bg = PixelValue(ds.bkColour);
  EaselSetFillStyle(8, namedColours[250]);
  EaselSetFillStyle(1, namedColours[250]);
  ds.cpX = ds.cpY = 0;
}

}  // namespace easel

using easel::DrawState;
using easel::Lib;
using easel::Library;

const uint32_t (&EaselColors)[256] = easel::namedColours;

uint32_t EaselRgb(int16_t r, int16_t g, int16_t b) {
  const uint32_t value = (static_cast<uint32_t>(static_cast<uint16_t>(r)) & 0xFFu) |
                         static_cast<uint32_t>(static_cast<uint16_t>(g)) << 8 |
                         (static_cast<uint32_t>(static_cast<uint16_t>(b)) & 0xFFu) << 16;
  Library& lib = Lib();
  if (!lib.paletteMode || lib.paletteSize == 0) return value;
  // No lock. Only a write can race with this read, and this thread makes every write to the
  // colour table while a palette is loaded (paletteSize > 0): LoadPalette, on the program
  // thread, under the lock so that other threads' reads stay whole. The window thread writes
  // the table only in CreatePages, before it raises `open` (release); EaselOpen sets
  // paletteSize to 0 before it starts that thread and waits for `open` (acquire) before it
  // loads a palette, so those writes happen before every read here. Other readers (a PNG of
  // the shown page taken on the window thread with Print Screen, the checksums, the OpenGL
  // bitmap sync) hold the lock through PageView; reads do not race with reads. The cache is
  // this thread's alone.
  return easel::rgbCache.Lookup(value, lib.colourTable, lib.paletteSize);
}

uint32_t EaselMaxColor() {
  Library& lib = Lib();
  return lib.paletteMode ? static_cast<uint32_t>(lib.paletteSize - 1) : 16777215u;
}

void EaselSetColor(uint32_t colour) {
  DrawState& ds = easel::Drawing();
  ds.colour = colour;
  ds.pixel = easel::PixelOf(ds.target, colour);
  easel::Begin();
}

void EaselSetBkColor(uint32_t colour) {
  if (!easel::Begin()) return;
  DrawState& ds = easel::Drawing();
  ds.bkColour = colour;
  ds.bkPixel = easel::PixelOf(ds.target, colour);
}

void EaselSetLineStyle(int16_t style, uint16_t pattern, int16_t thickness) {
  if (!easel::BeginOperation()) return;
  if (style < 0 || style > 6) {
    Lib().result.store(-7, std::memory_order_relaxed);
    return;
  }
  Library& lib = Lib();
  DrawState& ds = easel::Drawing();
  std::lock_guard lock(lib.graphicsLock);
  ds.lineStyle = style;
  ds.linePattern = pattern;
  ds.thickness = thickness;
  easel::UpdatePens();
}

void EaselSetFillStyle(int16_t pattern, uint32_t colour) {
  if (!easel::BeginOperation()) return;
  if (pattern < 0 || pattern > 9) {
    Lib().result.store(-7, std::memory_order_relaxed);
    return;
  }
  Library& lib = Lib();
  DrawState& ds = easel::Drawing();
  if (pattern == 0) colour = ds.bkColour;
  easel::raster::Brush<uint32_t> brush;
  switch (pattern) {
    case 0:
    case 1:
      brush.kind = easel::raster::BrushKind::kSolid;
      brush.fg = easel::PixelValue(colour);
      break;
    case 8:
      brush = ds.userBrush;
      break;
    case 9:
      brush.kind = easel::raster::BrushKind::kHollow;
      break;
    default:  // 2..7: hatch lines in the colour, gaps keep what is there
      brush.kind = easel::raster::BrushKind::kPattern;
      std::copy(std::begin(easel::raster::kHatchRows[pattern - 2]),
                std::end(easel::raster::kHatchRows[pattern - 2]), std::begin(brush.rows));
      brush.opaque = false;
      brush.fg = easel::PixelValue(colour);
      break;
  }
  std::lock_guard lock(lib.graphicsLock);
  ds.fillPattern = pattern;
  ds.fillColour = colour;
  ds.brush = brush;
}

// The primitives hand OnDrawPage closures that hold values (see there); each reads the drawing
// state through Drawing(), a fixed address, rather than through a captured reference.
void EaselPixel(int16_t x, int16_t y, uint32_t colour) {
  if (!easel::Begin()) return;
  const easel::DrawTarget& t = easel::Drawing().target;
  const uint32_t c = easel::PixelOf(t, colour);
  if (easel::DrawsInline(t)) [[likely]] {
    // The page has pixels; the unsigned compares also turn negative coordinates away.
    if (static_cast<unsigned>(x) < static_cast<unsigned>(t.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(t.height)) {
      static_cast<uint8_t*>(t.pixels)[y * t.width + x] = static_cast<uint8_t>(c);
    }
    return;
  }
  easel::OnDrawPageSlow([x, y, c](const auto& s) {
    using T = std::remove_pointer_t<decltype(s.pixels)>;
    easel::raster::Pixel(s, x, y, static_cast<T>(c));
  });
}

namespace easel {
namespace {

// Every line but the programs' common one (below): any pen, any page, clipped or timed.
[[gnu::noinline]] void GeneralLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t c) {
  OnDrawPage([x1, y1, x2, y2, c](const auto& s) {
    using T = std::remove_pointer_t<decltype(s.pixels)>;
    const DrawState& d = Drawing();
    raster::Line(s, x1, y1, x2, y2, d.linePen, static_cast<T>(c), nullptr);
    // A thin pen stops before the end pixel; the line still covers both end points.
    if (d.lineSetsEnd) raster::Pixel(s, x2, y2, static_cast<T>(c));
  });
}

// The walk of EaselLine's common case, kept out of line: inlined into EaselLine, its loop
// competes for registers with the checks around it and loses.
[[gnu::noinline]] void SolidLine8(uint8_t* pixels, int64_t pitch, int64_t start, int64_t ddx,
                                  int64_t ddy, uint8_t c) {
  raster::SolidLineFrom(pixels, pitch, start, ddx, ddy, c);
}

}  // namespace
}  // namespace easel

void EaselLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!easel::Begin()) return;
  DrawState& ds = easel::Drawing();
  const uint32_t c = ds.pixel;
  ds.cpX = x2;
  ds.cpY = y2;
  const easel::DrawTarget& t = ds.target;
  // Read once: the pixel store below may alias anything, so the compiler would read again.
  const int width = t.width;
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(t.height);
  // The unsigned compares also turn negative coordinates away.
  if (easel::DrawsInline(t) && ds.solidThinLine && static_cast<unsigned>(x1) < w &&
      static_cast<unsigned>(x2) < w && static_cast<unsigned>(y1) < h &&
      static_cast<unsigned>(y2) < h) [[likely]] {
    // The programs' line: Line's own common case, and the end pixel stored as it is known to
    // be on the page. The end pixel goes first (the walk leaves it out, so the order changes
    // nothing); the walk is then a tail call with every value in a register.
    auto* const pixels = static_cast<uint8_t*>(t.pixels);
    if (ds.lineSetsEnd) pixels[y2 * width + x2] = static_cast<uint8_t>(c);
    easel::SolidLine8(pixels, width, int64_t{y1} * width + x1, x2 - x1, y2 - y1,
                      static_cast<uint8_t>(c));
    return;
  }
  easel::GeneralLine(x1, y1, x2, y2, c);
}

void EaselCircle(int16_t x, int16_t y, uint16_t r) {
  if (!easel::Begin()) return;
  const uint32_t c = easel::Drawing().pixel;
  easel::OnDrawPage([x, y, r, c](const auto& s) {
    using T = std::remove_pointer_t<decltype(s.pixels)>;
    easel::raster::Circle(s, x, y, r, easel::Drawing().pen, static_cast<T>(c));
  });
}

void EaselRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!easel::Begin()) return;
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  const uint32_t c = easel::Drawing().pixel;
  easel::OnDrawPage([left, right, top, bottom, c](const auto& s) {
    using T = std::remove_pointer_t<decltype(s.pixels)>;
    const T p = static_cast<T>(c);
    if (left == right && top == bottom) {
      easel::raster::Pixel(s, left, top, p);
      return;
    }
    // A closed outline: each side stops before its end, where the next side starts.
    const easel::raster::Pen& pen = easel::Drawing().pen;
    easel::raster::DashState dash;
    easel::raster::Line(s, left, top, right, top, pen, p, &dash);
    easel::raster::Line(s, right, top, right, bottom, pen, p, &dash);
    easel::raster::Line(s, right, bottom, left, bottom, pen, p, &dash);
    easel::raster::Line(s, left, bottom, left, top, pen, p, &dash);
  });
}

void EaselBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!easel::Begin()) return;
  easel::OnDrawPage([x1, y1, x2, y2](const auto& s) {
    using T = std::remove_pointer_t<decltype(s.pixels)>;
    easel::raster::FillRect(s, x1, y1, x2, y2, easel::BrushAs<T>(easel::Drawing().brush));
  });
}

void EaselClear() {
  if (!easel::Begin()) return;
  DrawState& ds = easel::Drawing();
  ds.cpX = ds.cpY = 0;
  const uint32_t c = ds.bkPixel;
  easel::OnDrawPage([c](const auto& s) {
    using T = std::remove_pointer_t<decltype(s.pixels)>;
    easel::raster::Fill(s, static_cast<T>(c));
  });
}
