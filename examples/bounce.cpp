// bounce: a ball bounces around the window.
//   The arrow keys (held) push it, Space gives it the next colour, a left click throws it from
//   the pointer, Escape or the close box ends the program.
//   `bounce 300` ends by itself after 300 frames (for scripts: EASEL_BACKEND=headless runs
//   without a window, EASEL_CAPTURE_PNG=dir saves the last frame as a picture).
#include <easel/easel.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;  // 0: no limit

  int16_t driver = 3, mode = 4;  // 256 colours, 640 x 480
  EaselOpen(driver, mode, "bounce");
  if (EaselResult() != 0) {
    std::fprintf(stderr, "bounce: no window (easel result %d)\n", EaselResult());
    return 1;
  }
  const double right = EaselMaxX(), bottom = EaselMaxY();
  const int radius = 24;
  const uint32_t colours[] = {EaselColors[253], EaselColors[207], EaselColors[105],
                              EaselColors[122], EaselColors[142]};  // yellow, red, green, ...
  int colour = 0;
  double x = right / 2, y = bottom / 3, vx = 4, vy = 0;
  int16_t page = 0;
  bool running = true;

  for (long frame = 1; running && (frames <= 0 || frame <= frames); ++frame) {
    // Draw on one page while the window shows the other, the one finished last frame: the
    // window never shows a half-drawn picture.
    EaselSetDrawPage(page);
    page = static_cast<int16_t>(1 - page);
    EaselSetShowPage(page);
    EaselClear();
    EaselSetColor(EaselColors[59]);  // dark grey floor line
    EaselLine(0, EaselCoord(bottom - 1), EaselCoord(right), EaselCoord(bottom - 1));
    EaselSetLineStyle(0, 0, 3);  // solid, 3 pixels thick
    EaselSetColor(colours[colour]);
    EaselCircle(EaselCoord(x), EaselCoord(y), radius);
    EaselSetLineStyle(0, 0, 1);

    // Keys waiting in the queue: a character is its code, a special key is 0 and a second code.
    while (EaselKeyHit()) {
      const uint8_t key = EaselReadKey();
      if (key == 27) running = false;                          // Escape
      if (key == ' ') colour = (colour + 1) % 5;               // Space
      if (key == 0 && EaselReadKey() == 107) running = false;  // the close box
    }
    // Keys held down right now: steer.
    if (EaselAsyncKeyState(EaselVkLeft) & 0x8000) vx -= 0.3;
    if (EaselAsyncKeyState(EaselVkRight) & 0x8000) vx += 0.3;
    if (EaselAsyncKeyState(EaselVkUp) & 0x8000) vy -= 0.6;

    // The mouse: a left click throws the ball from the pointer.
    if (EaselMouseButtons() & 1) {
      x = EaselMouseX();
      y = EaselMouseY();
      vy = -8;
    }

    // Move: gravity, then bounce off the walls and the floor, losing a little speed.
    vy += 0.4;
    x += vx;
    y += vy;
    if (x < radius || x > right - radius) {
      vx = -0.9 * vx;
      x = x < radius ? radius : right - radius;
    }
    if (y > bottom - radius) {
      vy = -0.85 * vy;
      y = bottom - radius;
    }
    if (y < radius) {
      vy = 0;
      y = radius;
    }

    EaselSleep(16);  // about 60 frames a second
  }
  EaselClose();
  return 0;
}
