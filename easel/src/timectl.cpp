#include "timectl.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core.h"
#include "easel/easel.h"
#include "hooks.h"
#include "tape.h"

namespace easel::timectl {
namespace {

constexpr int kVkScroll = 0x91;  // Scroll Lock: not in the key table, never the program's

bool ValidKey(int vk) {
  return vk >= 0 && vk < 256;
}

// A whole number from lo to hi written only with digits; false otherwise.
bool ParseInt(const char* text, int lo, int hi, int* out) {
  if (text == nullptr || *text == 0 || std::strlen(text) > 6) return false;
  int v = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "1"/"0" (or empty: off).
bool ParseSwitch(const char* text, bool* out) {
  if (text == nullptr || *text == 0 || std::strcmp(text, "0") == 0) {
    *out = false;
    return true;
  }
  if (std::strcmp(text, "1") == 0) {
    *out = true;
    return true;
  }
  return false;
}

}  // namespace

// ---- Pacer ----------------------------------------------------------------------------------

int64_t Pacer::Deadline(int64_t now, int64_t period) {
  if (period <= 0) {
    started_ = false;
    return now;
  }
  if (!started_) {
    // The first paced frame: no wait, and the beat starts here.
    started_ = true;
    next_ = now + period;
    return now;
  }
  if (now - next_ >= period) {
    // One or more whole beats went by (a slow frame, a busy machine): they are lost, never
    // made up with a burst. This frame runs at once and the next waits for the first beat
    // after now, so the beat keeps its phase and only the whole beats missed are lost.
    next_ += ((now - next_) / period + 1) * period;
    return now;
  }
  const int64_t deadline = next_;
  next_ += period;
  return deadline;
}

// ---- Speeds ---------------------------------------------------------------------------------

const char* SpeedLabel(int speed) {
  static const char* const kLabels[kSpeeds] = {"1/4x", "1/2x", "1x", "2x", "4x"};
  return speed >= 0 && speed < kSpeeds ? kLabels[speed] : "?";
}

int64_t PeriodNs(int fps, int speed, int64_t naturalNs) {
  if (speed < 0 || speed >= kSpeeds) speed = kNormalSpeed;
  const Ratio r = kSpeedRatio[speed];
  if (fps > 0) return 1'000'000'000LL * r.den / (static_cast<int64_t>(fps) * r.num);
  if (r.num < r.den && naturalNs > 0) return naturalNs * r.den / r.num;
  return 0;
}

// ---- Control --------------------------------------------------------------------------------

KeyAction Control::KeyDown(int vk) {
  if (!ValidKey(vk)) return paused_ ? KeyAction::kConsume : KeyAction::kPass;
  const bool repeat = down_[vk];
  down_[vk] = true;
  if (vk == kVkScroll) {
    if (!repeat) chord_ = false;  // pauses or plays when it comes up, unless a chord
    lastDownTaken_ = true;
    return KeyAction::kConsume;
  }
  if (down_[kVkScroll]) {
    // Pressed with Scroll Lock held: a chord of the time control's (+ and - change the speed
    // without pausing); the key is not the program's until pressed again.
    chord_ = true;
    blocked_[vk] = true;
    lastDownTaken_ = true;
    return KeyAction::kConsume;
  }
  if (paused_) {
    blocked_[vk] = true;
    lastDownTaken_ = true;
    if (vk == EaselVkSpace || vk == EaselVkRight) Step();
    return KeyAction::kConsume;
  }
  lastDownTaken_ = blocked_[vk];
  return blocked_[vk] ? KeyAction::kConsume : KeyAction::kPass;
}

KeyAction Control::KeyUp(int vk) {
  if (vk == kVkScroll && down_[vk] && !chord_) SetPaused(!paused_);
  if (ValidKey(vk)) down_[vk] = blocked_[vk] = false;
  // Releases always reach the keyboard module: a key it counts as held must come up there.
  return KeyAction::kPass;
}

KeyAction Control::Char(int code) {
  if (paused_ || down_[kVkScroll]) {
    if (code == '+' || code == '=') SetSpeed(speed_ + 1);
    if (code == '-') SetSpeed(speed_ - 1);
    return KeyAction::kConsume;
  }
  return lastDownTaken_ ? KeyAction::kConsume : KeyAction::kPass;
}

void Control::CloseRequest() {
  SetPaused(false);
}

void Control::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  steps_ = 0;
  changed_ = true;
  if (paused) {
    // The program forgets what is held now, and gets those keys back only from a new press.
    releaseHeld_ = true;
    for (int vk = 0; vk < 256; ++vk) blocked_[vk] = blocked_[vk] || down_[vk];
  }
}

void Control::Step() {
  if (!paused_) {
    SetPaused(true);  // from play, a step first stops it
    return;
  }
  if (steps_ < kMaxSteps) ++steps_;
}

void Control::SetSpeed(int speed) {
  if (speed < 0) speed = 0;
  if (speed >= kSpeeds) speed = kSpeeds - 1;
  if (speed == speed_) return;
  speed_ = speed;
  changed_ = true;
}

bool Control::TakeChanged() {
  const bool c = changed_;
  changed_ = false;
  return c;
}

bool Control::TakeReleaseHeld() {
  const bool r = releaseHeld_;
  releaseHeld_ = false;
  return r;
}

bool Control::TakeRun() {
  if (!paused_) return true;
  if (steps_ == 0) return false;
  --steps_;
  return true;
}

// ---- Settings -------------------------------------------------------------------------------

Settings ParseSettings(const char* (*get)(const char* name), std::string* errors) {
  Settings s;
  auto report = [errors](const char* name, const char* value, const char* what) {
    if (errors == nullptr) return;
    *errors += std::string("easel: ") + name + "=\"" + value + "\" is not " + what +
               "; the setting is ignored\n";
  };
  if (const char* v = get("EASEL_FPS"); v != nullptr && *v != 0) {
    if (!ParseInt(v, 0, 1000, &s.fps)) report("EASEL_FPS", v, "a frame rate from 0 to 1000");
  }
  if (const char* v = get("EASEL_SCALE"); v != nullptr && *v != 0) {
    if (std::strcmp(v, "auto") == 0) {
      s.scale = 0;
    } else if (!ParseInt(v, 1, 8, &s.scale)) {
      report("EASEL_SCALE", v, "a scale from 1 to 8 or \"auto\"");
    }
  }
  if (const char* v = get("EASEL_FULLSCREEN"); !ParseSwitch(v, &s.fullscreen)) {
    report("EASEL_FULLSCREEN", v, "0 or 1");
  }
  if (const char* v = get("EASEL_CONTROLS"); !ParseSwitch(v, &s.controls)) {
    report("EASEL_CONTROLS", v, "0 or 1");
  }
  if (const char* v = get("EASEL_PLACE"); v != nullptr && *v != 0) {
    if (std::strcmp(v, "beside") == 0) {
      s.beside = true;
    } else if (std::strcmp(v, "centre") != 0 && std::strcmp(v, "center") != 0) {
      report("EASEL_PLACE", v, "\"beside\" or \"centre\"");
    }
  }
  return s;
}

// ---- The library's entries ------------------------------------------------------------------

namespace {

struct Shared {
  std::mutex lock;  // guards control and settings after start-up
  std::condition_variable changed;
  Control control;
  Settings settings;
  // Whether a frame boundary has anything to do: paused, paced, or not at normal speed. Written
  // under lock; the program thread reads it without, and looks again under the lock.
  std::atomic<bool> engaged{false};
  bool holding = false;                 // the program thread waits in a pause (under lock)
  uint64_t commands = 0;                // commands taken so far (under lock)
  std::atomic<uint64_t> boundaries{0};  // frame boundaries passed
};

// Never destroyed: the window thread may still pass keys while the process ends.
Shared& S() {
  static Shared& shared = *new Shared;
  return shared;
}

void UpdateEngaged(Shared& s) {
  s.engaged.store(s.control.paused() || s.settings.fps > 0 || s.control.speed() != kNormalSpeed,
                  std::memory_order_release);
}

std::once_flag loaded;

void Load() {
  std::call_once(loaded, [] {
    std::string errors;
    const Settings settings =
        ParseSettings([](const char* n) -> const char* { return std::getenv(n); }, &errors);
    if (!errors.empty()) std::fputs(errors.c_str(), stderr);
    Shared& s = S();
    std::lock_guard guard(s.lock);
    s.settings = settings;
    UpdateEngaged(s);
  });
}

// After a command: wake a waiting program thread, and let the program forget held keys when
// a pause began. The caller holds the lock.
void Changed(Shared& s) {
  ++s.commands;
  UpdateEngaged(s);
  if (s.control.TakeReleaseHeld()) ReleaseHeldKeys();
  s.changed.notify_all();
}

// The program thread's own record of its frames.
struct ProgramClock {
  Pacer pacer;
  int64_t lastEnd = 0;    // when the last boundary let the program go on
  int64_t naturalNs = 0;  // the program's own frame time (its work and its pauses), averaged
};
ProgramClock clock;

int64_t Now() {
  return static_cast<int64_t>(NowNs());
}

std::chrono::steady_clock::time_point TimePoint(int64_t ns) {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

}  // namespace

const Settings& Current() {
  Load();
  return S().settings;
}

void Configure(const Settings& settings) {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  s.settings = settings;
  s.control = Control();
  clock = ProgramClock();
  Changed(s);
}

void FrameBoundary() {
  Load();
  Shared& s = S();
  const int64_t start = Now();
  if (clock.lastEnd != 0) {
    const int64_t work = start - clock.lastEnd;
    clock.naturalNs = clock.naturalNs == 0 ? work : clock.naturalNs + (work - clock.naturalNs) / 8;
  }
  if (!s.engaged.load(std::memory_order_acquire)) {
    clock.lastEnd = start;
    s.boundaries.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // A replay on the headless backend skips the program's pauses; it skips the pace as well.
  const bool paced = !tape::SkipSleep();
  std::unique_lock guard(s.lock);
  for (;;) {
    if (s.control.paused()) {
      if (s.control.TakeRun()) {  // one step: the next frame runs at once
        s.holding = false;
        clock.pacer.Restart();
        break;
      }
      if (!s.holding) {
        // Said once each time the program comes to rest: the frame on the screen is this one.
        std::fprintf(
            stderr, "easel: paused at frame %llu\n",
            static_cast<unsigned long long>(s.boundaries.load(std::memory_order_relaxed) + 1));
      }
      s.holding = true;
      // What only the program thread can do for the window while it rests (the help's text),
      // without the lock: a command given meanwhile is looked at before waiting.
      const uint64_t seen = s.commands;
      guard.unlock();
      Rest();
      guard.lock();
      if (s.commands == seen) s.changed.wait(guard);
      continue;
    }
    s.holding = false;
    if (s.control.TakeChanged()) clock.pacer.Restart();
    const int64_t period = paced ? PeriodNs(s.settings.fps, s.control.speed(), clock.naturalNs) : 0;
    const int64_t deadline = clock.pacer.Deadline(Now(), period);
    bool interrupted = false;
    while (!interrupted && Now() < deadline) {
      s.changed.wait_until(guard, TimePoint(deadline));
      interrupted = s.control.paused() || s.control.changePending();
    }
    if (!interrupted) break;
  }
  s.boundaries.fetch_add(1, std::memory_order_relaxed);
  clock.lastEnd = Now();
}

KeyAction OnKeyDown(int vk) {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  // Print Screen keeps working while paused: capture sees every key before the time control.
  const KeyAction action = s.control.KeyDown(vk);
  Changed(s);
  return action;
}

KeyAction OnKeyUp(int vk) {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  const KeyAction action = s.control.KeyUp(vk);  // Scroll Lock coming up pauses or plays
  Changed(s);
  return action;
}

KeyAction OnChar(int code) {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  const KeyAction action = s.control.Char(code);
  Changed(s);
  return action;
}

void OnCloseRequest() {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  s.control.CloseRequest();
  Changed(s);
}

Snapshot State() {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  return {s.control.paused(), s.control.speed(), s.settings.fps, s.holding,
          s.boundaries.load(std::memory_order_relaxed)};
}

void SetPaused(bool paused) {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  s.control.SetPaused(paused);
  Changed(s);
}

void TogglePause() {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  s.control.SetPaused(!s.control.paused());
  Changed(s);
}

void Step() {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  s.control.Step();
  Changed(s);
}

void SetSpeed(int speed) {
  Load();
  Shared& s = S();
  std::lock_guard guard(s.lock);
  s.control.SetSpeed(speed);
  Changed(s);
}

// ---- Hooks -------------------------------------------------------------------------------------

namespace {

// Every frame counts once: an OpenGL frame once it is on the screen, so a pause holds the
// frame the user sees.
void OnFrame(const FrameInfo& info) {
  if (info.kind != FrameKind::kSwap) FrameBoundary();
}

// A key the time control keeps, or Scroll Lock coming up, may have changed what the control
// strip shows.
bool OnKey(int vk, bool down, bool) {
  const bool kept = (down ? OnKeyDown(vk) : OnKeyUp(vk)) == KeyAction::kConsume;
  if (kept || vk == kVkScroll) RequestRepaint();
  return kept;
}

bool OnCharacter(int code) {
  const bool kept = OnChar(code) == KeyAction::kConsume;
  if (kept) RequestRepaint();
  return kept;
}

}  // namespace

extern const Feature kFeature = {
    .name = "timectl",
    .frame = OnFrame,
    .key = OnKey,
    .character = OnCharacter,
    .closeRequest = OnCloseRequest,
};

}  // namespace easel::timectl
