/*
 * Runs the demo launcher. Start opens the window, points model.directory at the demos' programs
 * and scans which are built. Each Frame reads keys, then the mouse, reaps ended demos, and redraws
 * only when something has marked the model dirty. Keys and clicks move the selection, change the
 * three settings, or start a demo through Launch. Launch spawns the demo's program with a filtered
 * environment plus the settings' variables and keeps its pid in model.running until Reap sees it
 * end and reports it on the status line.
 */
#include "launcher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "easel/easel.h"

extern char** environ;

namespace launcher {

Model model;

namespace {

constexpr const char* kHint =
    "Click a demo, or choose with Up and Down and start it with Enter. Scroll Lock pauses a demo.";

// Text: Arial, regular or bold (weight step 1).
constexpr int16_t kArial = 3, kBold = 0x10;

// Variables that would make a demo record, replay or capture the launcher's files, and those
// the settings give.
bool Inherited(std::string_view entry) {
  // An entry is dropped when it begins with any of these prefixes. EASEL_CAPTURE_ has no '=', so
  // it drops the whole family; "EASEL_FPSX=1" is kept because its first ten characters differ from
  // "EASEL_FPS=". A shorter entry is compared whole, since substr stops at its end.
  for (std::string_view drop :
       {"EASEL_RECORD=", "EASEL_REPLAY=", "EASEL_CHECKSUMS=", "EASEL_CAPTURE_",
        "EASEL_FPS=", "EASEL_CONTROLS=", "EASEL_SCALE=", "EASEL_FULLSCREEN=", "EASEL_PLACE="}) {
    if (entry.substr(0, drop.size()) == drop) return false;
  }
  return true;
}

void Text(int16_t x, int16_t y, int16_t font, int16_t size, uint32_t colour, const char* text) {
  EaselSetTextStyle(font, 0, size);
  EaselSetColor(colour);
  EaselTextAt(x, y, text);
}

// The leading letter is the key that toggles the setting in HandleKeys; any index other than the
// three settings gives an empty string.
std::string SettingText(int setting) {
  switch (setting) {
    case kPace:
      return model.paced ? "P  Pace: 60 frames a second" : "P  Pace: as fast as the machine allows";
    case kControls:
      return model.controls ? "C  Control strip: shown" : "C  Control strip: hidden";
    case kScreen:
      return model.screen == kEnlarged     ? "S  Screen: enlarged"
             : model.screen == kFullScreen ? "S  Screen: full screen"
                                           : "S  Screen: window";
    default:
      return "";
  }
}

// The whole window is drawn into model.page and that same page is shown, then model.page flips so
// the next Draw goes to the other page. Clearing dirty means Frame draws again only after the next
// change.
void Draw() {
  EaselSetDrawPage(model.page);
  EaselClear();
  const uint32_t white = EaselColors[EaselWhite], grey = EaselColors[EaselGrey],
                 dark = EaselColors[EaselDarkGrey];
  const uint32_t lightBlue = EaselColors[EaselLightBlue], yellow = EaselColors[EaselYellow];
  const int16_t right = EaselMaxX();
  Text(16, 12, kArial | kBold, 24, yellow, "easel demos");
  Text(200, 18, kArial, 14, grey, kHint);
  EaselSetColor(dark);
  EaselLine(0, kTop - 4, right, kTop - 4);
  for (int i = 0; i < kDemos; ++i) {
    // Row i starts at kTop + i * kRowHeight, so row 2 is at 52 + 68 = 120. The highlight bar stops
    // 2 pixels short of the next row.
    const auto y = static_cast<int16_t>(kTop + i * kRowHeight);
    if (i == model.selected) {
      EaselSetFillStyle(1, EaselRgb(0, 40, 110));
      EaselBar(0, y, right, static_cast<int16_t>(y + kRowHeight - 2));
    }
    const Demo& d = kDemoList[i];
    const bool built = model.built[i];
    Text(16, static_cast<int16_t>(y + 3), kArial | kBold, 16, built ? white : dark, d.name);
    Text(160, static_cast<int16_t>(y + 2), kArial, 15, built ? white : dark, d.description);
    // A demo that Scan did not find is drawn dark with its controls marked; it can still be
    // selected, and Launch still tries it.
    const std::string controls = built ? d.controls : std::string(d.controls) + " (not built)";
    Text(160, static_cast<int16_t>(y + 18), kArial, 14, built ? lightBlue : dark, controls.c_str());
  }
  const auto bottom = static_cast<int16_t>(kTop + kDemos * kRowHeight);
  EaselSetColor(dark);
  EaselLine(0, bottom, right, bottom);
  for (int i = 0; i < kSettings; ++i) {
    // Setting i sits kSettingWidth pixels right of setting i - 1, the same slots SettingAt maps
    // clicks to.
    Text(static_cast<int16_t>(kSettingsLeft + i * kSettingWidth),
         static_cast<int16_t>(kSettingsTop + 3), kArial, 14, lightBlue, SettingText(i).c_str());
  }
  EaselSetColor(dark);
  EaselLine(0, kSettingsTop + kSettingsHeight, right, kSettingsTop + kSettingsHeight);
  Text(16, static_cast<int16_t>(kSettingsTop + kSettingsHeight + 8), kArial, 15, yellow,
       model.status.c_str());
  EaselSetShowPage(model.page);
  model.page = static_cast<int16_t>(1 - model.page);
  model.dirty = false;
}

// Rows out of range, such as -1 from RowAt or Up on the first row, and the row already selected
// change nothing, so they cause no redraw.
void Select(int row) {
  if (row < 0 || row >= kDemos || row == model.selected) return;
  model.selected = row;
  model.dirty = true;
}

void SetStatus(const std::string& status) {
  model.status = status;
  model.dirty = true;
}

std::string Names() {
  std::string names;
  for (const Running& r : model.running) {
    if (!names.empty()) names += ", ";
    names += kDemoList[r.demo].name;
  }
  return names;
}

// Reads the key queue; false when the launcher should end.
bool HandleKeys() {
  // Drains every key waiting this frame. Escape (27) returns at once and leaves any later keys
  // unread.
  while (EaselKeyHit()) {
    const uint8_t code = EaselReadKey();
    if (code == 27) return false;
    if (code == 13) {
      Launch(model.selected);
    } else if (code == 'p' || code == 'P') {
      Toggle(kPace);
    } else if (code == 'c' || code == 'C') {
      Toggle(kControls);
    } else if (code == 's' || code == 'S') {
      Toggle(kScreen);
    } else if (code == 0) {
      switch (EaselReadKey()) {
        case 72:
          Select(model.selected - 1);
          break;  // Up
        case 80:
          Select(model.selected + 1);
          break;  // Down
        case 71:
          Select(0);
          break;  // Home
        case 79:
          Select(kDemos - 1);
          break;  // End
        case 107:
          return false;  // the close box (Alt+F4)
        default:
          break;
      }
    }
  }
  return true;
}

// The pointer and buttons are compared with the values stored last frame. A press is button bit 1
// set now but clear last frame, so holding the button down launches nothing twice.
void HandleMouse() {
  const uint16_t buttons = EaselMouseButtons();
  const uint16_t x = EaselMouseX(), y = EaselMouseY();
  const int row = RowAt(x, y);
  // Select ignores -1, so moving the pointer off the list keeps the highlight where it was.
  if (x != model.mouseX || y != model.mouseY) Select(row);  // the pointer moved over a row
  if ((buttons & 1) && !(model.buttons & 1) && row >= 0) {
    Select(row);
    Launch(row);
  }
  // Toggle ignores -1, so only a press inside the settings line changes a setting. The list rows
  // and the settings line do not overlap.
  if ((buttons & 1) && !(model.buttons & 1)) Toggle(SettingAt(x, y));
  model.buttons = buttons;
  model.mouseX = x;
  model.mouseY = y;
}

}  // namespace

// readlink writes no terminating NUL, so the string is built from the length n it returns. A
// failure, an empty result or a path with no slash gives "."; "/usr/bin/easel-demos" gives
// "/usr/bin".
std::string OwnDirectory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// For own = "/opt/x/bin", the candidate is "/opt/x/bin/../lib/easel-demos". It is used only when
// stat succeeds and finds a directory; otherwise own is returned.
std::string DemoDirectory(const std::string& own) {
  const std::string installed = own + "/../lib/easel-demos";
  struct stat st {};
  if (stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
  return own;
}

int RowAt(int x, int y) {
  // The y < kTop test must come first: for y = 40, (40 - 52) / 34 truncates to 0 and would hit row
  // 0.
  if (x < 0 || x > EaselMaxX() || y < kTop) return -1;
  // For example, y = 130 gives (130 - 52) / 34 = 2. Points below the last row give kDemos or more
  // and are refused.
  const int row = (y - kTop) / kRowHeight;
  return row < kDemos ? row : -1;
}

int SettingAt(int x, int y) {
  // x below kSettingsLeft is refused first for the same truncation reason. x = 300 gives (300 -
  // 16) / 260 = 1, which is kControls.
  if (y < kSettingsTop || y >= kSettingsTop + kSettingsHeight || x < kSettingsLeft) return -1;
  const int setting = (x - kSettingsLeft) / kSettingWidth;
  return setting < kSettings ? setting : -1;
}

// Pace and controls flip. The screen setting cycles window, enlarged, full screen and back to
// window through % kScreens. An unknown setting, -1 included, returns before the model is marked
// dirty.
void Toggle(int setting) {
  switch (setting) {
    case kPace:
      model.paced = !model.paced;
      break;
    case kControls:
      model.controls = !model.controls;
      break;
    case kScreen:
      model.screen = (model.screen + 1) % kScreens;
      break;
    default:
      return;
  }
  model.dirty = true;
}

std::vector<std::string> SettingsEnvironment() {
  // EASEL_PLACE=beside is always given. The others are added only for settings that are on; window
  // mode adds no variable.
  std::vector<std::string> env = {"EASEL_PLACE=beside"};
  if (model.paced) env.emplace_back("EASEL_FPS=60");
  if (model.controls) env.emplace_back("EASEL_CONTROLS=1");
  if (model.screen == kEnlarged) env.emplace_back("EASEL_SCALE=auto");
  if (model.screen == kFullScreen) env.emplace_back("EASEL_FULLSCREEN=1");
  return env;
}

// A demo counts as built when its file in model.directory is executable by this process. The
// result affects only the drawing.
void Scan() {
  for (int i = 0; i < kDemos; ++i) {
    const std::string path = model.directory + "/" + kDemoList[i].name;
    model.built[i] = access(path.c_str(), X_OK) == 0;
  }
  model.dirty = true;
}

bool Launch(int demo) {
  if (demo < 0 || demo >= kDemos) return false;
  const Demo& d = kDemoList[demo];
  const std::string path = model.directory + "/" + d.name;
  // env holds bare pointers into environ and into the strings of settings, a local that lives past
  // the spawn. Inherited drops every name the settings set, so no variable appears twice.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (Inherited(*e)) env.push_back(*e);
  }
  std::vector<std::string> settings = SettingsEnvironment();
  for (std::string& s : settings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string name = d.name;
  // argv[0] is the demo's name. A mutable copy is made because argv needs char*, not const char*.
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, so that number goes to
  // strerror.
  const int error = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, env.data());
  if (error != 0) {
    SetStatus(std::string("Cannot start ") + d.name + ": " + std::strerror(error));
    return false;
  }
  // The launcher does not wait here. Reap polls the stored pid later.
  model.running.push_back(Running{pid, demo});
  SetStatus("Running: " + Names());
  return true;
}

void Reap() {
  // When a pid is collected its entry is erased and i is not advanced, because the next entry has
  // moved into slot i.
  for (size_t i = 0; i < model.running.size();) {
    int status = 0;
    if (waitpid(model.running[i].pid, &status, WNOHANG) == model.running[i].pid) {
      const std::string name = kDemoList[model.running[i].demo].name;
      model.running.erase(model.running.begin() + static_cast<std::ptrdiff_t>(i));
      const std::string still = model.running.empty() ? "" : "  Running: " + Names();
      SetStatus(name + " has ended." + still);
    } else {
      ++i;
    }
  }
}

void Start() {
  int16_t driver = 3, mode = 6;  // 256 colours, 800 x 600
  EaselOpen(driver, mode, "easel demos");
  model.selected = 0;
  // The first Draw draws into page 1 and shows it.
  model.page = 1;
  // The mouse state is taken now, so the pointer position and any button already held do not count
  // as a movement or a press in the first frame.
  model.buttons = EaselMouseButtons();
  model.mouseX = EaselMouseX();
  model.mouseY = EaselMouseY();
  model.running.clear();
  model.paced = true;
  model.controls = true;
  model.screen = kWindow;
  model.status = "Escape or the close box ends the launcher; demos keep running.";
  model.directory = DemoDirectory(OwnDirectory());
  Scan();
}

bool Frame() {
  // Keys are handled first, so Escape ends the frame before any click launches a demo. Reaping
  // before drawing lets the status line report ended demos in the same frame.
  if (!HandleKeys()) return false;
  HandleMouse();
  Reap();
  if (model.dirty) Draw();
  EaselSleep(kPauseMs);
  return true;
}

void End() {
  EaselClose();
}

}  // namespace launcher
