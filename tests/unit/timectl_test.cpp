// Time control: the pacing clock, the pause/step/speed keys, the settings, and a program
// thread held at its frame boundaries on the headless backend.
#include "timectl.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blackhole.h"
#include "capture.h"
#include "keyboard.h"
#include "support/easel_test.h"
#include "tape.h"

namespace easel {
namespace {

using timectl::KeyAction;

// Virtual-key code the tests press and release as Scroll Lock. The Control toggles the pause when
// this key is released, not when it is pressed.
constexpr int kScroll = 0x91;
// Nanoseconds per millisecond. Every time and period given to the pacer is in nanoseconds, so 10 *
// kMs is a 10 ms period.
constexpr int64_t kMs = 1'000'000;

// ---- Pacing clock ---------------------------------------------------------------------------

TEST(Pacer, KeepsABeatWithoutDriftOrCatchingUp) {
  // Boundaries reached at `now`; the deadline each must wait until. Period 10 ms.
  const struct {
    // Streamed with a failing check, so a wrong deadline names the row it came from.
    const char* what;
    int64_t now, deadline;
  } steps[] = {
      {"first frame: no wait, the beat starts", 0, 0},
      {"early: waits for the beat", 3 * kMs, 10 * kMs},
      {"woke at 10, 2 ms of work: the next deadline stays on the beat", 12 * kMs, 20 * kMs},
      {"slow frame, half a period late: no wait", 35 * kMs, 30 * kMs},
      {"back on the beat", 38 * kMs, 40 * kMs},
      {"late by a period and a half: no wait, beat 60 is dropped", 65 * kMs, 65 * kMs},
      {"the next beat after now, on the old phase", 66 * kMs, 70 * kMs},
      {"a long stall: one frame, not a burst", 503 * kMs, 503 * kMs},
      {"then the first beat after the stall", 504 * kMs, 510 * kMs},
      {"and on", 511 * kMs, 520 * kMs},
  };
  // One pacer is fed every row in order, because each expected deadline depends on the beat set by
  // the rows before it. At 35 ms, beat 30 has already passed, so that past deadline means no wait.
  // At 65 ms, more than a period behind beat 50, the deadline is now itself, yet the next call
  // still lands on 70, the old 10 ms phase.
  timectl::Pacer pacer;
  for (const auto& s : steps) EXPECT_EQ(pacer.Deadline(s.now, 10 * kMs), s.deadline) << s.what;
}

// Simulates 600 frames: each boundary comes 2 ms after the previous wake-up, and each wake-up is
// up to 0.6 ms past its deadline. Deadlines come from the beat, not from the late wake-up, so the
// lateness must not add up over the run.
TEST(Pacer, RunsAtTheRateOverManyFramesWhateverTheWakeUpJitter) {
  timectl::Pacer pacer;
  // Integer division gives 16'666'666 ns, so 599 periods fall only about 400 ns short of 599/60 s.
  const int64_t period = 1'000'000'000 / 60;
  int64_t now = 0;
  for (int frame = 0; frame < 600; ++frame) {
    const int64_t deadline = pacer.Deadline(now + 2 * kMs, period);  // 2 ms of work a frame
    // After the last frame, 599 % 7 = 4, so now sits 0.4 ms past its deadline. The final check's
    // 1e6 ns tolerance absorbs this.
    now = deadline + (frame % 7) * 100'000;                          // up to 0.6 ms late
  }
  // The beat starts at the first boundary (2 ms); 599 periods later comes the last deadline,
  // however late each wake-up was.
  EXPECT_NEAR(static_cast<double>(now), 2.0 * kMs + 599.0 * period, 1e6);
}

TEST(Pacer, RestartAndNoPaceNeverWait) {
  // Restart makes the next call act like the first one: no wait, and the beat begins there (2 ms).
  // A period of 0 (no pace) also returns now, and the paced call after it starts a fresh beat
  // instead of waiting for the old phase.
  timectl::Pacer pacer;
  EXPECT_EQ(pacer.Deadline(0, 10 * kMs), 0);
  EXPECT_EQ(pacer.Deadline(1 * kMs, 10 * kMs), 10 * kMs);
  pacer.Restart();
  EXPECT_EQ(pacer.Deadline(2 * kMs, 10 * kMs), 2 * kMs);
  EXPECT_EQ(pacer.Deadline(3 * kMs, 0), 3 * kMs);
  EXPECT_EQ(pacer.Deadline(4 * kMs, 10 * kMs), 4 * kMs) << "no pace in between: a fresh beat";
}

TEST(Pacer, PeriodFollowsPaceAndSpeed) {
  // speed indexes the steps 1/4x, 1/2x, 1x, 2x, 4x, so 2 is 1x and each step halves or doubles the
  // period. At 60 fps, speed 0 gives four 1x periods: 66'666'666 ns. Without a pace, a 5 ms
  // natural frame is stretched to 10 or 20 ms by the slow steps. 1x and faster give 0, which means
  // no wait.
  const struct {
    int fps, speed;
    int64_t natural, period;
  } cases[] = {
      {60, 2, 0, 16'666'666},
      {60, 0, 0, 66'666'666},
      {60, 1, 0, 33'333'333},
      {60, 3, 0, 8'333'333},
      {60, 4, 0, 4'166'666},
      {1000, 2, 0, 1'000'000},
      {1, 2, 0, 1'000'000'000},
      // Without a pace: slower stretches the program's own frame time, faster cannot help.
      {0, 2, 5 * kMs, 0},
      {0, 1, 5 * kMs, 10 * kMs},
      {0, 0, 5 * kMs, 20 * kMs},
      {0, 4, 5 * kMs, 0},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timectl::PeriodNs(c.fps, c.speed, c.natural), c.period)
        << c.fps << " fps, speed " << timectl::SpeedLabel(c.speed);
  }
}

// ---- Keys -----------------------------------------------------------------------------------

TEST(Control, ScrollLockPausesAndTheKeyboardIsTheTimeControlsWhilePaused) {
  // A fresh Control is playing at 1x. While playing, ordinary keys and their characters are passed
  // on to the program.
  timectl::Control c;
  EXPECT_EQ(c.KeyDown('A'), KeyAction::kPass);
  EXPECT_EQ(c.Char('a'), KeyAction::kPass);
  EXPECT_EQ(c.KeyUp('A'), KeyAction::kPass);

  // Scroll Lock is consumed, auto-repeat included, so the program never sees it.
  EXPECT_EQ(c.KeyDown(kScroll), KeyAction::kConsume);
  EXPECT_EQ(c.KeyDown(kScroll), KeyAction::kConsume) << "auto-repeat";
  EXPECT_FALSE(c.paused()) << "Scroll Lock acts when it comes up";
  c.KeyUp(kScroll);
  EXPECT_TRUE(c.paused());
  c.KeyUp(kScroll);
  EXPECT_TRUE(c.paused()) << "a release without its press does not toggle";
  // TakeRun answers whether the program may run its next frame, spending a queued step when
  // paused. Paused with nothing queued, it may not.
  EXPECT_FALSE(c.TakeRun());

  // Space and Right step one frame each; their characters go nowhere.
  EXPECT_EQ(c.KeyDown(EaselVkSpace), KeyAction::kConsume);
  // The space character from the step key is consumed as well, so a step never types into the
  // program.
  EXPECT_EQ(c.Char(' '), KeyAction::kConsume);
  c.KeyUp(EaselVkSpace);
  EXPECT_EQ(c.KeyDown(EaselVkRight), KeyAction::kConsume);
  c.KeyUp(EaselVkRight);
  // Each step key queues one step, and each true TakeRun spends one. Two presses therefore allow
  // exactly two frames.
  EXPECT_EQ(c.pendingSteps(), 2);
  EXPECT_TRUE(c.TakeRun());
  EXPECT_TRUE(c.TakeRun());
  EXPECT_FALSE(c.TakeRun());

  // Speed: + or = faster, - slower, within 1/4x..4x; Escape and letters are swallowed.
  const struct {
    int code;
    const char* label;
  } speeds[] = {{'+', "2x"},   {'=', "4x"},   {'+', "4x"},   {'-', "2x"},  {'-', "1x"},
                {'-', "1/2x"}, {'-', "1/4x"}, {'-', "1/4x"}, {'+', "1/2x"}};
  // Each character moves one step and stops at the ends. A + at 4x stays 4x, and a - at 1/4x stays
  // 1/4x.
  for (const auto& s : speeds) {
    EXPECT_EQ(c.Char(s.code), KeyAction::kConsume);
    EXPECT_STREQ(timectl::SpeedLabel(c.speed()), s.label) << static_cast<char>(s.code);
  }
  EXPECT_EQ(c.KeyDown(EaselVkEscape), KeyAction::kConsume);
  EXPECT_EQ(c.Char(27), KeyAction::kConsume);
  c.KeyUp(EaselVkEscape);

  c.KeyDown(kScroll);
  c.KeyUp(kScroll);
  EXPECT_FALSE(c.paused());
  // After resuming, TakeRun is true because the program plays freely, not because a step was
  // queued.
  EXPECT_TRUE(c.TakeRun());
  EXPECT_EQ(c.pendingSteps(), 0);
}

TEST(Control, WhilePlayingPlusAndMinusAreTheProgramsUnlessScrollLockIsHeld) {
  constexpr int kEquals = 0xBB;  // the = and + key
  timectl::Control c;
  // Without Scroll Lock held, the = key and its + character go to the program, and the speed stays
  // at 1x.
  EXPECT_EQ(c.KeyDown(kEquals), KeyAction::kPass);
  EXPECT_EQ(c.Char('+'), KeyAction::kPass) << "+ alone while playing: the program's key";
  c.KeyUp(kEquals);
  EXPECT_STREQ(timectl::SpeedLabel(c.speed()), "1x");

  // Scroll Lock held: + (the = key or the keypad's) and - change the speed; other keys go
  // nowhere; its release neither pauses nor plays.
  c.KeyDown(kScroll);
  // Each chord presses a key while Scroll Lock is down. The main = key and keypad Add raise the
  // speed, keypad Subtract lowers it, and A changes nothing but is still consumed. The speeds run
  // 1x, 2x, 4x, 2x, 2x.
  const struct {
    int vk, code;
    const char* label;
  } chords[] = {{kEquals, '+', "2x"},
                {EaselVkAdd, '+', "4x"},
                {EaselVkSubtract, '-', "2x"},
                {'A', 'a', "2x"}};
  for (const auto& k : chords) {
    EXPECT_EQ(c.KeyDown(k.vk), KeyAction::kConsume) << k.code;
    EXPECT_EQ(c.Char(k.code), KeyAction::kConsume) << k.code;
    EXPECT_STREQ(timectl::SpeedLabel(c.speed()), k.label) << k.code;
    // A is left down so the test can check that a key pressed during a chord stays the Control's
    // until it is released.
    if (k.vk != 'A') c.KeyUp(k.vk);  // A stays held
  }
  c.KeyUp(kScroll);
  EXPECT_FALSE(c.paused()) << "a chord does not pause";
  EXPECT_TRUE(c.TakeChanged()) << "the pace takes the new speed at once";
  EXPECT_EQ(c.KeyDown('A'), KeyAction::kConsume) << "A, held since the chord, is not the program's";
  c.KeyUp('A');
  // Once A is released and pressed afresh, both the key and its character are the program's again.
  EXPECT_EQ(c.KeyDown('A'), KeyAction::kPass);
  EXPECT_EQ(c.Char('a'), KeyAction::kPass);
}

TEST(Control, AKeyHeldAcrossThePauseCountsOnlyOncePressedAgain) {
  timectl::Control c;
  // Up goes down while playing, so it is passed on and the program counts it as held.
  EXPECT_EQ(c.KeyDown(EaselVkUp), KeyAction::kPass);  // held before the pause
  c.KeyDown(kScroll);
  c.KeyUp(kScroll);
  EXPECT_TRUE(c.TakeReleaseHeld()) << "the program forgets the held keys when the pause begins";
  // TakeReleaseHeld reports true once per pause start and false after that.
  EXPECT_FALSE(c.TakeReleaseHeld());
  EXPECT_EQ(c.KeyDown('B'), KeyAction::kConsume);  // pressed while paused
  c.KeyDown(kScroll);
  c.KeyUp(kScroll);
  ASSERT_FALSE(c.paused());

  // Both still held: their auto-repeats and characters are not the program's.
  EXPECT_EQ(c.KeyDown(EaselVkUp), KeyAction::kConsume);
  EXPECT_EQ(c.KeyDown('B'), KeyAction::kConsume);
  EXPECT_EQ(c.Char('b'), KeyAction::kConsume);
  // Released and pressed again, they are.
  EXPECT_EQ(c.KeyUp('B'), KeyAction::kPass);
  EXPECT_EQ(c.KeyDown('B'), KeyAction::kPass);
  EXPECT_EQ(c.Char('b'), KeyAction::kPass);
  EXPECT_EQ(c.KeyDown(EaselVkUp), KeyAction::kConsume) << "Up was never released";
}

TEST(Control, CommandsFromTheStripAndTheCloseBox) {
  timectl::Control c;
  // A first Step on a playing program only pauses it and queues nothing. The second Step queues
  // one.
  c.Step();
  EXPECT_TRUE(c.paused()) << "a step while playing stops first";
  EXPECT_EQ(c.pendingSteps(), 0);
  c.Step();
  EXPECT_EQ(c.pendingSteps(), 1);
  // SetSpeed clamps the index to 0..kSpeeds - 1. So 99 gives the fastest step and -3 the slowest.
  c.SetSpeed(99);
  EXPECT_EQ(c.speed(), timectl::kSpeeds - 1);
  c.SetSpeed(-3);
  EXPECT_EQ(c.speed(), 0);
  // TakeChanged is set by the speed change and cleared by reading it.
  EXPECT_TRUE(c.TakeChanged());
  EXPECT_FALSE(c.TakeChanged());
  // The close request both resumes and drops the queued step, so a program held at a boundary can
  // go on to its end.
  c.CloseRequest();
  EXPECT_FALSE(c.paused()) << "the close box ends the pause, so the program can end";
  EXPECT_EQ(c.pendingSteps(), 0);
}

// ---- Settings -------------------------------------------------------------------------------

std::map<std::string, std::string> env;
// Reads variables from the global env map instead of the process environment, returning nullptr
// for a name that is not set. The pointer stays valid only until env is reassigned.
const char* FakeEnv(const char* name) {
  const auto it = env.find(name);
  return it == env.end() ? nullptr : it->second.c_str();
}

TEST(Settings, ReadFromTheEnvironmentBadValuesReportedAndIgnored) {
  // Defaults are fps 0, scale 1, windowed, no controls. "auto" gives scale 0, and fps is accepted
  // from 0 to 1000. A bad value is reported and keeps its default, while the other variables still
  // apply: with EASEL_CONTROLS=2, EASEL_FPS=30 is still read.
  const struct {
    std::map<std::string, std::string> vars;
    int fps, scale;
    bool fullscreen, controls;
    const char* error;  // a piece of the report, or "" for none
  } cases[] = {
      {{}, 0, 1, false, false, ""},
      {{{"EASEL_FPS", "60"}, {"EASEL_SCALE", "2"}}, 60, 2, false, false, ""},
      {{{"EASEL_FPS", "0"}, {"EASEL_SCALE", "auto"}, {"EASEL_FULLSCREEN", "1"}},
       0,
       0,
       true,
       false,
       ""},
      {{{"EASEL_FPS", "1000"}, {"EASEL_CONTROLS", "1"}, {"EASEL_PLACE", "beside"}},
       1000,
       1,
       false,
       true,
       ""},
      {{{"EASEL_FPS", "1001"}}, 0, 1, false, false, "EASEL_FPS=\"1001\""},
      {{{"EASEL_FPS", "-5"}}, 0, 1, false, false, "EASEL_FPS"},
      {{{"EASEL_FPS", "60fps"}}, 0, 1, false, false, "EASEL_FPS"},
      {{{"EASEL_FPS", "99999999999999999999"}}, 0, 1, false, false, "EASEL_FPS"},
      {{{"EASEL_SCALE", "9"}}, 0, 1, false, false, "EASEL_SCALE=\"9\""},
      {{{"EASEL_SCALE", "0"}}, 0, 1, false, false, "EASEL_SCALE"},
      {{{"EASEL_FULLSCREEN", "yes"}}, 0, 1, false, false, "EASEL_FULLSCREEN"},
      {{{"EASEL_CONTROLS", "2"}, {"EASEL_FPS", "30"}}, 30, 1, false, false, "EASEL_CONTROLS"},
      {{{"EASEL_PLACE", "somewhere"}}, 0, 1, false, false, "EASEL_PLACE"},
  };
  for (const auto& c : cases) {
    // Each case replaces the whole map, so no variable carries over from the row before.
    env = c.vars;
    std::string errors;
    const timectl::Settings s = timectl::ParseSettings(FakeEnv, &errors);
    const std::string what = errors.empty() ? "no report" : errors;
    EXPECT_EQ(s.fps, c.fps) << what;
    EXPECT_EQ(s.scale, c.scale) << what;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << what;
    EXPECT_EQ(s.controls, c.controls) << what;
    // beside is true exactly when EASEL_PLACE is "beside". Any other value is reported and leaves
    // it false.
    EXPECT_EQ(s.beside, c.vars.count("EASEL_PLACE") && c.vars.at("EASEL_PLACE") == "beside");
    if (*c.error == 0) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
  }
}

// ---- A program held at its frame boundaries (headless) --------------------------------------

Message Key(MsgKind kind, int vk) {
  // Only kind and vk are set; the tests use this for key-down and key-up messages.
  Message m;
  m.kind = kind;
  m.vk = vk;
  return m;
}
Message Char(int code) {
  Message m;
  m.kind = MsgKind::kChar;
  m.code = code;
  return m;
}
// Types one key as the headless backend receives it: down, the character if code is not negative,
// then up. It then calls Sync, after which the tests read the state the keys left. The default -1
// is for keys with no character, such as Right.
void Press(int vk, int code = -1) {
  headless::Inject(Key(MsgKind::kKeyDown, vk));
  if (code >= 0) headless::Inject(Char(code));
  headless::Inject(Key(MsgKind::kKeyUp, vk));
  headless::Sync();
}

// Polls every millisecond with no timeout, so it returns only once the condition holds. The tests
// use it to wait for the program thread.
template <typename F>
void WaitFor(F condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class TimeWindow : public test::Window {
 protected:
  // Configure({}) resets the time control to default settings before the window opens and after it
  // closes, so no pause or speed leaks into the next test.
  void SetUp() override {
    timectl::Configure({});
    test::Window::SetUp();
  }
  void TearDown() override {
    timectl::Configure({});
    test::Window::TearDown();
  }
};

TEST_F(TimeWindow, KeysWhilePausedReachNeitherTheQueueNorTheHeldState) {
  // Up pressed while playing reaches both the held state and the queue, where it reads as two
  // keys: a 0, then its code.
  headless::Inject(Key(MsgKind::kKeyDown, EaselVkUp));
  headless::Sync();
  ASSERT_NE(EaselAsyncKeyState(EaselVkUp), 0);
  ASSERT_EQ(EaselReadKey(), 0);
  ASSERT_EQ(EaselReadKey(), 72);
  Press(kScroll);
  EXPECT_TRUE(timectl::State().paused);
  EXPECT_EQ(EaselAsyncKeyState(EaselVkUp), 0) << "held keys are let go when the pause begins";

  // None of these keys, pressed while paused, reaches the queue or the held state. That includes
  // Left, which would otherwise queue two entries.
  headless::Inject(Key(MsgKind::kKeyDown, 'X'));
  headless::Inject(Char('x'));
  headless::Inject(Key(MsgKind::kKeyDown, EaselVkEscape));
  headless::Inject(Char(27));
  headless::Inject(Key(MsgKind::kKeyDown, EaselVkLeft));  // a special key: 0, 75
  headless::Sync();
  EXPECT_FALSE(EaselKeyHit());
  EXPECT_EQ(EaselAsyncKeyState('X'), 0);
  EXPECT_EQ(EaselAsyncKeyState(EaselVkEscape), 0);

  Press(kScroll);
  EXPECT_FALSE(timectl::State().paused);
  headless::Inject(Key(MsgKind::kKeyDown, EaselVkEscape));  // auto-repeat of a key still held
  headless::Inject(Char(27));
  headless::Sync();
  EXPECT_FALSE(EaselKeyHit());
  EXPECT_EQ(EaselAsyncKeyState(EaselVkEscape), 0);

  // Only a release followed by a fresh press makes Escape the program's: it is marked held, and 27
  // is queued once.
  headless::Inject(Key(MsgKind::kKeyUp, EaselVkEscape));
  headless::Inject(Key(MsgKind::kKeyDown, EaselVkEscape));
  headless::Inject(Char(27));
  headless::Sync();
  EXPECT_NE(EaselAsyncKeyState(EaselVkEscape), 0);
  ASSERT_TRUE(EaselKeyHit());
  EXPECT_EQ(EaselReadKey(), 27);
  EXPECT_FALSE(EaselKeyHit());
}

TEST_F(TimeWindow, APausedProgramWaitsAtItsFrameBoundaryAndStepsOneFrameAKey) {
  // The program thread flips between pages 0 and 1. Each SetShowPage is a frame boundary, where a
  // paused time control holds the thread, and frames counts the boundaries passed.
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  int16_t page = 0;
  std::thread program([&] {
    while (!stop.load()) {
      EaselSetDrawPage(page);
      page = static_cast<int16_t>(1 - page);
      EaselSetShowPage(page);
      frames.fetch_add(1);
    }
  });
  WaitFor([&] { return frames.load() > 5; });
  // The press only sets the pause. The test then waits until the program thread is actually
  // holding at a boundary.
  Press(kScroll);
  WaitFor([] { return timectl::State().holding; });
  // held is read only once the thread is holding, so the count cannot move until a step is
  // pressed.
  const int held = frames.load();
  const uint64_t boundaries = timectl::State().boundaries;

  // Steps 1 and 3 use Space with its character, step 2 uses Right with none. Each step must pass
  // exactly one boundary and one frame before the thread holds again.
  for (int step = 1; step <= 3; ++step) {
    Press(step == 2 ? EaselVkRight : EaselVkSpace, step == 2 ? -1 : ' ');
    WaitFor([&] { return timectl::State().boundaries == boundaries + step; });
    WaitFor([] { return timectl::State().holding; });
    EXPECT_EQ(frames.load(), held + step);
  }
  Press('A', 'a');
  Press(EaselVkEscape, 27);
  EXPECT_TRUE(timectl::State().holding) << "other keys do not step";
  EXPECT_EQ(timectl::State().boundaries, boundaries + 3);
  // The a and Escape characters typed while paused were swallowed, so nothing waits in the queue.
  EXPECT_FALSE(EaselKeyHit());

  // Resume before setting stop: a thread held at a boundary would never see stop, and join would
  // wait forever.
  Press(kScroll);
  WaitFor([&] { return frames.load() > held + 10; });
  stop.store(true);
  program.join();
}

// ---- Tapes across pauses ---------------------------------------------------------------------

std::string TempPath(const std::string& name) {
  // The process id in the name keeps test processes that run at the same time from sharing files
  // in the temp directory.
  return ::testing::TempDir() + "/timectl_test_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes per-frame checksums to path, with every other capture setting at its default.
// RunBlackhole calls capture::Finish after the run.
void CaptureChecksums(const std::string& path) {
  capture::Settings s;
  s.checksums = path;
  capture::Configure(s);
}

// blackhole on a program thread; while it runs, `user` acts as the person at the keyboard.
template <typename User>
int RunBlackhole(User user) {
  // user runs on the calling thread while the program runs. It gets the live frame count and the
  // done flag, which is set once blackhole::End returns. The tape and capture are finished only
  // after join, so nothing is finished while the program may still be drawing.
  std::atomic<int> frames{0};
  std::atomic<bool> done{false};
  std::thread program([&] {
    blackhole::Start();
    while (blackhole::Frame()) frames.fetch_add(1);
    blackhole::End();
    done.store(true);
  });
  user(frames, done);
  program.join();
  tape::Finish();
  capture::Finish();
  return frames.load();
}

TEST(TimeTape, ARunRecordedAcrossPausesReplaysWithTheSameFrames) {
  headless::SetDesktop(1280, 1024, 24);
  timectl::Configure({});
  const std::string tape = TempPath("paused.tape"), recorded = TempPath("paused.rec"),
                    replayed = TempPath("paused.rep");

  // The recording: 10 free frames, a pause, a swallowed Q, one step by Space, then resume. After
  // at least 10 more frames, E ends blackhole.
  tape::Configure(tape::kRecord, tape);
  CaptureChecksums(recorded);
  const int recordedFrames = RunBlackhole([](std::atomic<int>& frames, std::atomic<bool>&) {
    WaitFor([&] { return frames.load() >= 10; });
    Press(kScroll);
    WaitFor([] { return timectl::State().holding; });
    Press('Q', 'q');  // blackhole ends on any key: not on this one
    const uint64_t boundaries = timectl::State().boundaries;
    Press(EaselVkSpace, ' ');
    WaitFor([&] {
      const timectl::Snapshot s = timectl::State();
      return s.holding && s.boundaries == boundaries + 1;
    });
    Press(kScroll);
    const int resumed = frames.load();
    WaitFor([&] { return frames.load() >= resumed + 10; });
    Press('E', 'e');  // ends it
  });
  // Reset so the replay starts playing, not in the state the recording left behind.
  timectl::Configure({});

  // During the replay the user only waits for the end. The run must reach the same frames without
  // the pause and step being pressed again.
  tape::Configure(tape::kReplay, tape, true);
  CaptureChecksums(replayed);
  const int replayedFrames = RunBlackhole(
      [](std::atomic<int>&, std::atomic<bool>& done) { WaitFor([&] { return done.load(); }); });

  // 10 frames before the pause, the stepped frame and 10 after resuming give at least 21.
  EXPECT_GE(recordedFrames, 21);
  EXPECT_EQ(replayedFrames, recordedFrames);
  const std::string sums = ReadFile(recorded);
  // At least one checksum line per frame. Identical files show the pause and step changed nothing
  // that was drawn.
  EXPECT_GE(std::count(sums.begin(), sums.end(), '\n'), recordedFrames);
  EXPECT_EQ(ReadFile(replayed), sums);
  std::remove(tape.c_str());
  std::remove(recorded.c_str());
  std::remove(replayed.c_str());
}

}  // namespace
}  // namespace easel
