// The demo launcher: one window listing the fourteen demos, each with a line on what it shows
// and a line on its controls. A click on a demo, or the arrow keys and Enter, starts it: the
// demo's program, found beside the launcher's own, runs as a process of its own while the
// launcher stays open (several demos may run at once; the launcher reaps them as they end and
// says so on its status line). A demo that is not built is greyed out. Escape, or the close
// box, ends the launcher; demos still running carry on.
#ifndef PROGRAMS_LAUNCHER_H
#define PROGRAMS_LAUNCHER_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

struct Demo {
  const char* name;
  const char* description;
  const char* controls;
};
// kDemos and kDemoList: made from programs/programs.json when the project is configured.
#include "launcher_demos.inc"

// The list: rows of kRowHeight pixels from kTop down, across the whole window; below it the
// settings line, then the status line.
constexpr int kTop = 52;
constexpr int kRowHeight = 34;
constexpr int kSettingsTop = kTop + kDemos * kRowHeight + 6;
constexpr int kSettingsHeight = 22;
constexpr int kSettingsLeft = 16;
constexpr int kSettingWidth = 260;  // each setting's part of the line

// How the demos are started (the settings line; keys P, C and S change them).
enum Setting { kPace, kControls, kScreen, kSettings };
enum Screen { kWindow, kEnlarged, kFullScreen, kScreens };
constexpr int kPauseMs = 15;

struct Running {
  pid_t pid;
  int demo;
};

struct Model {
  int selected;             // the highlighted row
  int16_t page;             // the page drawn into next
  bool built[kDemos];       // the demo's program exists beside the launcher
  std::string directory;    // where the demos' programs are looked for
  std::string status;       // the bottom line
  uint16_t buttons;         // the mouse buttons of the last frame
  uint16_t mouseX, mouseY;  // the pointer of the last frame
  bool dirty;               // the window needs drawing again
  bool paced;               // demos run at 60 frames a second (else as fast as they can)
  bool controls;            // demos show the control strip
  int screen;               // Screen: the demos' windows
  std::vector<Running> running;
};
extern Model model;

void Start();  // opens the window and looks for the demos
bool Frame();  // one frame; false once Escape or the close box ended the launcher
void End();    // closes the window

// The row (demo index) at a window point, -1 outside the list.
int RowAt(int x, int y);
// The setting at a window point, -1 outside the settings line.
int SettingAt(int x, int y);
// Moves a setting on to its next value.
void Toggle(int setting);
// The variables a demo gets for the settings ("EASEL_FPS=60", ...).
std::vector<std::string> SettingsEnvironment();
// Looks again for the demos' programs in model.directory.
void Scan();
// Starts a demo; false (and the status line says why) when it cannot be started. The demo gets
// the launcher's environment without the variables that record, replay or capture a run, and
// with the settings' variables; it opens beside the launcher.
bool Launch(int demo);
// Collects demos that have ended.
void Reap();
// The directory of the running executable.
std::string OwnDirectory();
// Where the demos' programs are, given the launcher's directory: <own>/../lib/easel-demos when
// that directory exists (installed: <prefix>/bin/easel-demos runs the demos kept out of PATH in
// <prefix>/lib/easel-demos), otherwise the launcher's own directory (the build tree).
std::string DemoDirectory(const std::string& own);

}  // namespace launcher

#endif  // PROGRAMS_LAUNCHER_H
