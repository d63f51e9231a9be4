// text: the four fonts, in sizes and directions, with a line that follows the mouse.
//   Escape or the close box ends the program; `text 100` ends by itself after 100 frames.
#include <easel/easel.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;  // 0: no limit

  int16_t driver = 3, mode = 4;  // 256 colours, 640 x 480
  EaselOpen(driver, mode, "text");
  if (EaselResult() != 0) {
    std::fprintf(stderr, "text: no window (easel result %d)\n", EaselResult());
    return 1;
  }
  const char* names[] = {"Courier New", "MS Sans Serif", "Times New Roman", "Arial"};
  int16_t page = 0;
  bool running = true;

  for (long frame = 1; running && (frames <= 0 || frame <= frames); ++frame) {
    EaselSetDrawPage(page);  // draw on one page, show the other (finished last frame)
    page = static_cast<int16_t>(1 - page);
    EaselSetShowPage(page);
    EaselClear();

    // One line per font slot (bits 0-3 of the font number), 24 pixels high.
    EaselSetTextAlign(0, 0);  // left, top of the cell
    for (int16_t slot = 0; slot < 4; ++slot) {
      EaselSetTextStyle(slot, 0, 24);
      EaselSetColor(EaselColors[250]);
      EaselTextAt(20, static_cast<int16_t>(20 + 40 * slot), names[slot]);
    }
    // Bold (weight step 1 in bits 4-7), underlined (bits 8-11), italic (bits 12-15).
    EaselSetColor(EaselColors[253]);
    EaselSetTextStyle(0x0013, 0, 32);
    EaselTextAt(20, 200, "Arial bold");
    EaselSetTextStyle(0x1102, 0, 32);
    EaselTextAt(300, 200, "Times italic underlined");

    // Turned text: the direction is in degrees counter-clockwise.
    EaselSetColor(EaselColors[122]);
    EaselSetTextStyle(3, 90, 20);
    EaselTextAt(600, 440, "upwards");

    // Centred on the pointer, and a counter showing the frames go by.
    char line[64];
    std::snprintf(line, sizeof line, "(%d, %d)", EaselMouseX(), EaselMouseY());
    EaselSetColor(EaselColors[105]);
    EaselSetTextStyle(3, 0, 16);
    EaselSetTextAlign(1, 1);  // centred, bottom of the cell
    EaselTextAt(static_cast<int16_t>(EaselMouseX()), static_cast<int16_t>(EaselMouseY()), line);
    std::snprintf(line, sizeof line, "frame %ld", frame);
    EaselSetTextAlign(2, 1);  // right
    EaselTextAt(EaselMaxX() - 10, EaselMaxY() - 10, line);

    while (EaselKeyHit()) {
      const uint8_t key = EaselReadKey();
      if (key == 27) running = false;
      if (key == 0 && EaselReadKey() == 107) running = false;
    }
    EaselSleep(30);
  }
  EaselClose();
  return 0;
}
