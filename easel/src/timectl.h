// Time control: a pace for the frame loop, and pause, step and speed, all without the program
// knowing.
//
// A frame ends at each frame boundary: a shown page, a swap of an OpenGL window, a pause of a
// program drawing straight onto the shown page (the frames the checksums count). There the
// program thread may wait:
//   - with a pace (EASEL_FPS=N, 1..1000), until the next 1/N-second deadline;
//   - while paused, until play resumes or a step is granted (one step: one frame);
//   - at a speed other than 1 (1/4, 1/2, 2, 4), the pace is that multiple of N; without a pace
//     a slower speed stretches the program's own frame time.
// Nothing changes while no setting is given and nobody presses Scroll Lock.
//
// Keys: Scroll Lock (not in the key table, so no program sees it) pauses and resumes, when it
// comes up. While paused the keyboard belongs to the time control: Space or Right steps one
// frame, + (or =) and - change the speed, and nothing reaches the program, neither its key
// queue nor the held keys it polls; a key still held when play resumes counts for the program
// only once it has been pressed again. While playing the keyboard is the program's (+ and -
// may be its keys: any key ends some programs), except with Scroll Lock held: Scroll Lock with
// + or - changes the speed without pausing, and every key pressed with it is the time
// control's. A close request resumes play and reaches the program as always.
//
// Threads: the key entries run on the window thread, FrameBoundary on the program thread. The
// pure parts (Pacer, Control, ParseSettings) hold no locks; the entries below guard them.
#ifndef EASEL_TIMECTL_H
#define EASEL_TIMECTL_H

#include <cstdint>
#include <string>

namespace easel::timectl {

// ---- Pure parts -----------------------------------------------------------------------------

// The deadlines of a paced frame loop, in nanoseconds of a monotonic clock.
class Pacer {
 public:
  // The time until which the frame boundary reached at `now` waits, for frames `period` apart
  // (period <= 0: no pace, returns now). Deadlines follow one another exactly one period apart,
  // so a wake-up a little late never adds up to drift (a frame less than a period late runs at
  // once, and the beat goes on). A boundary reached a whole period or more after its deadline
  // (a slow frame, a busy machine) runs at once too, and the beats it missed are dropped: the
  // next deadline is the first beat after now, so a backlog is never caught up with a burst of
  // frames and the beat keeps its phase.
  int64_t Deadline(int64_t now, int64_t period);
  // The next boundary starts afresh (after a pause or a change of speed).
  void Restart() { started_ = false; }

 private:
  int64_t next_ = 0;
  bool started_ = false;
};

// The speeds, as multiples of the pace.
constexpr int kSpeeds = 5;
constexpr int kNormalSpeed = 2;  // index of 1x
struct Ratio {
  int num, den;
};
constexpr Ratio kSpeedRatio[kSpeeds] = {{1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}};
// "1/4x", "1/2x", "1x", "2x", "4x".
const char* SpeedLabel(int speed);

// The time between frames at a pace of fps frames a second (0: none) and a speed. Without a
// pace, a speed below 1 stretches the program's own frame time (naturalNs, measured; 0 when
// not known yet), and a speed of 1 or more does not wait at all.
int64_t PeriodNs(int fps, int speed, int64_t naturalNs);

// What the time control does with a key event (window thread).
enum class KeyAction : uint8_t {
  kPass,     // the program gets it as usual
  kConsume,  // nobody else sees it
};

// The pause, step and speed state and the keys that drive it. Not thread-safe.
class Control {
 public:
  // Key down (auto-repeats too), key up, a character, a close request.
  KeyAction KeyDown(int vk);
  KeyAction KeyUp(int vk);
  KeyAction Char(int code);
  void CloseRequest();

  // The same commands from elsewhere (the control strip).
  void SetPaused(bool paused);
  void Step();
  void SetSpeed(int speed);

  bool paused() const { return paused_; }
  int speed() const { return speed_; }
  int pendingSteps() const { return steps_; }
  bool IsDown(int vk) const { return vk >= 0 && vk < 256 && down_[vk]; }
  // Whether the pause or the speed changed and nobody has taken the change yet.
  bool changePending() const { return changed_; }
  // Whether the pause began or the speed changed since the last TakeChanged.
  bool TakeChanged();
  // Whether held keys must be forgotten by the program (pause began) since the last call.
  bool TakeReleaseHeld();
  // A frame boundary may let the program run: play, or a granted step (used up here).
  bool TakeRun();

 private:
  static constexpr int kMaxSteps = 64;
  bool paused_ = false;
  int speed_ = kNormalSpeed;
  int steps_ = 0;
  bool changed_ = false;
  bool releaseHeld_ = false;
  bool down_[256] = {};         // keys physically down
  bool blocked_[256] = {};      // down, but not the program's: pressed while paused or held across
  bool lastDownTaken_ = false;  // the characters of the last key down are not the program's
  bool chord_ = false;          // a key went down while Scroll Lock was held
};

// The settings, from the environment.
struct Settings {
  int fps = 0;              // EASEL_FPS: 1..1000, 0 = as fast as the program runs
  int scale = 1;            // EASEL_SCALE: 1..8, 0 = auto (the largest that fits the desktop)
  bool fullscreen = false;  // EASEL_FULLSCREEN=1
  bool controls = false;    // EASEL_CONTROLS=1
  bool beside = false;      // EASEL_PLACE=beside: the window opens beside a centred one
};
// Reads the settings through get (getenv or a test's table). A value that is not valid is
// reported in *errors (one line each, naming the variable) and left at its default.
Settings ParseSettings(const char* (*get)(const char* name), std::string* errors);

// ---- The library's entries ------------------------------------------------------------------

// The settings in use (read from the environment on first use, reported on stderr when bad).
const Settings& Current();
// Replaces the settings and the state (tests): play at normal speed.
void Configure(const Settings& settings);

// Program thread, at every frame boundary: waits as the pace, the pause and the speed say.
void FrameBoundary();

// Window thread. KeyDown/KeyUp/Char answer whether the key event still goes to the program.
KeyAction OnKeyDown(int vk);
KeyAction OnKeyUp(int vk);
KeyAction OnChar(int code);
void OnCloseRequest();

// The controls, for the strip and tests (any thread).
struct Snapshot {
  bool paused = false;
  int speed = kNormalSpeed;
  int fps = 0;
  bool holding = false;     // the program thread waits in a pause
  uint64_t boundaries = 0;  // frame boundaries the program thread has passed
};
Snapshot State();
void SetPaused(bool paused);
void TogglePause();
void Step();
void SetSpeed(int speed);

}  // namespace easel::timectl

#endif  // EASEL_TIMECTL_H
