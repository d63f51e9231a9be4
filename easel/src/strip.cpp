/*
 * Lays out, draws and hit-tests the control strip. Layout is the one source of slot positions: At
 * and Draw each rebuild the slots from the strip's width, so a hit lands on the button drawn
 * there. Draw fills the bar, then paints each slot as a raised face with an icon, or, for the
 * label slot, the speed written with glyphs made of strokes on a small grid. The colours are read
 * from the default palette once, on the first Draw.
 */
#include "strip.h"

#include <cstring>

#include "palette.h"
#include "raster.h"

namespace easel::strip {
namespace {

using raster::Surface32;

// With kHeight 40, buttons cover rows 4 to 35: 32 rows.
constexpr int kTop = 4, kBottom = kHeight - 5;  // buttons span these rows
constexpr int kWide = 56, kNarrow = 40, kLabel = 76, kGap = 4;

struct Slot {
  Button button;
  int x, width;
};

// The strip's slots, left to right: the time controls on the left, the window's on the right.
int Layout(int width, Slot (&out)[8]) {
  // Left slots grow rightward from x = 4, right slots leftward from width - 4; all eight fit out.
  // Nothing keeps the two sides apart on a narrow strip.
  int n = 0;
  int x = kGap;
  auto left = [&](Button b, int w) {
    out[n++] = {b, x, w};
    x += w + kGap;
  };
  left(Button::kPlayPause, kWide);
  left(Button::kStep, kWide);
  // An extra gap after step: slower starts at 132, the label at 176, faster at 256.
  x += kGap * 2;
  left(Button::kSlower, kNarrow);
  left(Button::kNone, kLabel);  // the speed
  left(Button::kFaster, kNarrow);
  // For width 640, full screen sits at 580, screenshot at 520 and help at 460.
  int r = width - kGap;
  auto right = [&](Button b, int w) {
    r -= w;
    out[n++] = {b, r, w};
    r -= kGap;
  };
  right(Button::kFullscreen, kWide);
  right(Button::kScreenshot, kWide);
  right(Button::kHelp, kWide);
  return n;
}

// The 16-colour default palette, as the screen shows it.
struct Colours {
  uint32_t bar, face, faceLit, ink, edge, label;
};
// Each colour role takes a fixed entry of the default palette, converted once for the screen.
Colours MakeColours() {
  palette::Rgb pal[256];
  palette::DefaultPalette(2, pal);
  return {palette::ToScreen(pal[8]), palette::ToScreen(pal[7]),  palette::ToScreen(pal[14]),
          palette::ToScreen(pal[0]), palette::ToScreen(pal[15]), palette::ToScreen(pal[15])};
}

void Box(const Surface32& s, int x1, int y1, int x2, int y2, uint32_t c) {
  raster::Brush<uint32_t> b;
  b.fg = c;
  raster::FillRect(s, x1, y1, x2, y2, b);
}

void Stroke(const Surface32& s, int x1, int y1, int x2, int y2, uint32_t c, int thickness = 2) {
  raster::Pen pen;
  pen.thickness = thickness;
  raster::Line(s, x1, y1, x2, y2, pen, c, nullptr);
  // Sets the end point too, so a zero-length segment, like the two dots of '?', still marks a
  // pixel.
  raster::Pixel(s, x2, y2, c);
}

// A triangle pointing right, filled, in the box (x, y, w, h).
void PlayIcon(const Surface32& s, int x, int y, int w, int h, uint32_t c) {
  for (int row = 0; row <= h; ++row) {
    // Rows widen to the middle and narrow again; with w 16 and h 18, row 4 reaches 7 pixels, row 9
    // reaches 16.
    const int reach = (row <= h / 2 ? row : h - row) * 2 * w / h;
    Box(s, x, y + row, x + reach, y + row, c);
  }
}

// Strokes on a 4 x 6 grid, for the few characters the strip writes: digits of the speeds,
// '/', 'x' and '?'. Each entry is x1, y1, x2, y2; a glyph ends at a row of -1.
struct Segment {
  int8_t x1, y1, x2, y2;
};
// Characters with no glyph give null; Text skips them but still advances.
const Segment* Glyph(char c) {
  static const Segment k1[] = {{1, 1, 2, 0}, {2, 0, 2, 6}, {1, 6, 3, 6}, {-1, -1, -1, -1}};
  static const Segment k2[] = {{0, 1, 1, 0}, {1, 0, 3, 0}, {3, 0, 4, 1},    {4, 1, 4, 2},
                               {4, 2, 0, 6}, {0, 6, 4, 6}, {-1, -1, -1, -1}};
  static const Segment k4[] = {{3, 6, 3, 0}, {3, 0, 0, 4}, {0, 4, 4, 4}, {-1, -1, -1, -1}};
  static const Segment kSlash[] = {{0, 6, 4, 0}, {-1, -1, -1, -1}};
  static const Segment kX[] = {{0, 2, 4, 6}, {0, 6, 4, 2}, {-1, -1, -1, -1}};
  static const Segment kQuery[] = {{0, 1, 1, 0}, {1, 0, 3, 0}, {3, 0, 4, 1}, {4, 1, 4, 2},
                                   {4, 2, 2, 4}, {2, 4, 2, 4}, {2, 6, 2, 6}, {-1, -1, -1, -1}};
  switch (c) {
    case '1':
      return k1;
    case '2':
      return k2;
    case '4':
      return k4;
    case '/':
      return kSlash;
    case 'x':
      return kX;
    case '?':
      return kQuery;
    default:
      return nullptr;
  }
}

constexpr int kCell = 3;  // pixels per grid step

int TextWidth(const char* text) {
  // Each character advances 18 pixels but a glyph spans 12, so the last gap is dropped: "1/4x" is
  // 4 * 18 - 6 = 66 wide.
  return static_cast<int>(std::strlen(text)) * 6 * kCell - 2 * kCell;
}

void Text(const Surface32& s, int x, int y, const char* text, uint32_t c) {
  for (; *text != 0; ++text, x += 6 * kCell) {
    const Segment* g = Glyph(*text);
    // The sentinel entry has x1 -1, which ends the glyph.
    for (; g != nullptr && g->x1 >= 0; ++g) {
      Stroke(s, x + g->x1 * kCell, y + g->y1 * kCell, x + g->x2 * kCell, y + g->y2 * kCell, c);
    }
  }
}

const char* SpeedText(int speed) {
  static const char* const kTexts[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
  // Any index outside the five speeds shows "?".
  return speed >= 0 && speed < 5 ? kTexts[speed] : "?";
}

void Icon(const Surface32& s, Button b, int x, int y, int w, int h, const Look& look, uint32_t ink,
          uint32_t lens) {
  const int cx = x + w / 2, cy = y + h / 2;
  switch (b) {
    case Button::kPlayPause:
      if (look.paused) {
        PlayIcon(s, cx - 7, cy - 9, 16, 18, ink);
      } else {
        Box(s, cx - 8, cy - 9, cx - 3, cy + 9, ink);
        Box(s, cx + 3, cy - 9, cx + 8, cy + 9, ink);
      }
      break;
    case Button::kStep:
      PlayIcon(s, cx - 9, cy - 9, 12, 18, ink);
      Box(s, cx + 6, cy - 9, cx + 9, cy + 9, ink);
      break;
    case Button::kSlower:
      Box(s, cx - 8, cy - 1, cx + 8, cy + 1, ink);
      break;
    case Button::kFaster:
      Box(s, cx - 8, cy - 1, cx + 8, cy + 1, ink);
      Box(s, cx - 1, cy - 8, cx + 1, cy + 8, ink);
      break;
    case Button::kScreenshot: {
      raster::Pen pen;
      pen.thickness = 1;
      Box(s, cx - 12, cy - 7, cx + 12, cy + 9, ink);
      Box(s, cx - 5, cy - 10, cx + 5, cy - 7, ink);
      // The lens is drawn in the caller's lens colour; Draw passes the face colour, so the rings
      // show against the ink body.
      raster::Circle(s, cx, cy + 1, 5, pen, lens);
      raster::Circle(s, cx, cy + 1, 4, pen, lens);
      break;
    }
    case Button::kFullscreen: {
      // Four corners, pointing out (to full screen) or in (back to the window).
      const int o = 11, l = 6;
      // Not full screen: the top-left corner sits at (cx - 11, cy - 9), with arms running 6 pixels
      // inward. Full screen: the corner moves to (cx - 5, cy - 3) and its arms run outward.
      const int d = look.fullscreen ? -l : l;
      for (const int sx : {-1, 1}) {
        for (const int sy : {-1, 1}) {
          const int px = cx + sx * (look.fullscreen ? o - l : o);
          const int py = cy + sy * (look.fullscreen ? o - l - 2 : o - 2);
          Stroke(s, px, py, px - sx * d, py, ink);
          Stroke(s, px, py, px, py - sy * d, ink);
        }
      }
      break;
    }
    case Button::kHelp:
      // A glyph is 4 steps (12 pixels) wide and 18 high, so this centres it; for a 32-row button
      // it starts 7 rows down.
      Text(s, cx - 2 * kCell, y + (h - 6 * kCell) / 2, "?", ink);
      break;
    case Button::kNone:
      break;
  }
}

}  // namespace

Button At(int x, int y, int width) {
  // Rows outside the buttons, such as the edge line and the margins, hit nothing.
  if (y < kTop || y > kBottom) return Button::kNone;
  Slot slots[8];
  const int n = Layout(width, slots);
  for (int i = 0; i < n; ++i) {
    // Slots are tried left to right, so where slots overlap the left one wins. The label slot
    // returns kNone.
    if (x >= slots[i].x && x < slots[i].x + slots[i].width) return slots[i].button;
  }
  return Button::kNone;
}

void Draw(uint32_t* pixels, int width, int pitch, const Look& look) {
  // Built on the first call only.
  static const Colours colours = MakeColours();
  const Surface32 s{pixels, width, kHeight, pitch};
  raster::Fill(s, colours.bar);
  Box(s, 0, 0, width - 1, 0, colours.edge);  // a line between the page and the strip
  Slot slots[8];
  const int n = Layout(width, slots);
  for (int i = 0; i < n; ++i) {
    const Slot& slot = slots[i];
    const int x2 = slot.x + slot.width - 1;
    if (slot.button == Button::kNone) {
      const char* text = SpeedText(look.speed);
      // Centred in the 76-wide label: "1/4x" starts 5 pixels in. The text occupies rows 10 to 28.
      Text(s, slot.x + (slot.width - TextWidth(text)) / 2, kTop + 6, text, colours.label);
      continue;
    }
    // The play button is lit while paused, showing that a press resumes.
    const bool lit = (slot.button == Button::kPlayPause && look.paused) ||
                     (slot.button == Button::kFullscreen && look.fullscreen) ||
                     (slot.button == Button::kHelp && look.help);
    Box(s, slot.x, kTop, x2, kBottom, lit ? colours.faceLit : colours.face);
    Box(s, slot.x, kTop, x2, kTop, colours.edge);  // lit from above
    Box(s, slot.x, kTop, slot.x, kBottom, colours.edge);
    Icon(s, slot.button, slot.x, kTop, slot.width, kBottom - kTop + 1, look, colours.ink,
         colours.face);
  }
}

}  // namespace easel::strip
