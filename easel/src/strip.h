// The control strip (EASEL_CONTROLS=1): a bar the library draws below the program's page,
// outside the program's client area, with play/pause, step, slower, the speed, faster, help
// (the program's controls over the page), screenshot and full screen.
//
// It is drawn with the library's rasteriser in the colours of the 16-colour default palette,
// its buttons big enough for a finger, and it acts on a press (mouse or touch). Nothing here
// touches the program's page; the core puts the strip's rows below the page in the window.
// Pure drawing and layout; the core calls it on the window thread.
#ifndef EASEL_STRIP_H
#define EASEL_STRIP_H

#include <cstdint>

namespace easel::strip {

constexpr int kHeight = 40;  // rows, in page pixels (enlarged with the page)

enum class Button : uint8_t {
  kNone,
  kPlayPause,
  kStep,
  kSlower,
  kFaster,
  kHelp,
  kScreenshot,
  kFullscreen,
};

// What the strip shows.
struct Look {
  bool paused = false;
  int speed = 2;  // index into the time control's speeds
  bool fullscreen = false;
  bool help = false;  // the help is shown over the page
};

// The button under a point of a strip of the given width (x, y from its top-left).
Button At(int x, int y, int width);

// Draws the strip: width x kHeight pixels, 0x00RRGGBB, rows pitch pixels apart.
void Draw(uint32_t* pixels, int width, int pitch, const Look& look);

}  // namespace easel::strip

#endif  // EASEL_STRIP_H
