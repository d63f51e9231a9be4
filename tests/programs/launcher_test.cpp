// launcher: the list on the screen, choosing by keys and by click, starting the chosen demo with
// a clean environment, and ending.
#include "launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "backend/headless/headless.h"
#include "easel/easel.h"
#include "support/easel_test.h"

namespace {

using easel::test::Char;
using easel::test::Deliver;
using easel::test::KeyDown;
using easel::test::Mouse;

namespace fs = std::filesystem;
using launcher::kDemos;
using launcher::kRowHeight;
using launcher::kTop;
using launcher::model;

// A stand-in demo: writes its environment beside itself, counts its starts and ends.
void WriteFakeDemo(const fs::path& dir, const std::string& name) {
  const fs::path path = dir / name;
  // The environment appears whole or not at all (renamed into place), so a reader never sees
  // half of it.
  std::ofstream(path) << "#!/bin/sh\nenv > \"$0.env.part\"\nmv \"$0.env.part\" \"$0.env\"\n"
                         "echo started >> \"$0.log\"\n";
  // Only the owner gets read, write and execute; without the execute bit the launcher could not
  // run the script as a demo.
  fs::permissions(path, fs::perms::owner_all);
}

// Polls up to 500 times at 10 ms, so it gives up after about five seconds. A file that never
// appears reads as an empty string, which the callers check against.
std::string WaitForFile(const fs::path& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns the middle pixel row of list row `row`. The half height is rounded down by integer
// division.
int RowCentre(int row) {
  return kTop + row * kRowHeight + kRowHeight / 2;
}

// Each test gets its own directory holding three fake demos, and the launcher is started and
// scanned against it.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    easel::headless::SetDesktop(1280, 1024, 24);
    // The pid in the name keeps concurrent test processes apart. remove_all clears anything a
    // previous run with the same pid left behind.
    dir_ = fs::path(::testing::TempDir()) / ("launcher_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // "attractor" is deliberately left out, so row 1 stays unbuilt for the tests that expect it.
    for (const char* name : {"blackhole", "attractor_path", "troops"}) WriteFakeDemo(dir_, name);
    launcher::Start();
    ASSERT_EQ(EaselResult(), 0);
    // The directory is set after Start and before Scan, because Scan fills model.built from
    // model.directory.
    model.directory = dir_.string();
    launcher::Scan();
  }
  void TearDown() override {
    // Blocks until every child still listed has exited, so no fake demo outlives the test or
    // writes into the directory being removed.
    for (const launcher::Running& r : model.running) waitpid(r.pid, nullptr, 0);
    launcher::End();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(Launcher, ListsEveryDemoInItsRow) {
  EXPECT_EQ(easel::headless::Window().title, "easel demos");
  EXPECT_STREQ(launcher::kDemoList[0].name, "blackhole");
  EXPECT_STREQ(launcher::kDemoList[kDemos - 1].name, "magfield3d_b");
  for (int row = 0; row < kDemos; ++row) {
    // Every row is hit at its centre near the left edge and at its top pixel near the right. The
    // top pixel belongs to the row it starts.
    EXPECT_EQ(launcher::RowAt(5, RowCentre(row)), row);
    EXPECT_EQ(launcher::RowAt(790, kTop + row * kRowHeight), row);
  }
  // One pixel above the list, the first pixel past the last row, and a negative x all fall outside
  // any row.
  EXPECT_EQ(launcher::RowAt(400, kTop - 1), -1);
  EXPECT_EQ(launcher::RowAt(400, kTop + kDemos * kRowHeight), -1);
  EXPECT_EQ(launcher::RowAt(-1, RowCentre(2)), -1);

  EXPECT_TRUE(model.built[0]);
  EXPECT_FALSE(model.built[1]);  // attractor: not in the directory
  EXPECT_TRUE(model.built[2]);

  ASSERT_TRUE(launcher::Frame());
  easel::headless::Sync();
  // Every row has writing in its name column; built names are white, others dark grey.
  for (int row = 0; row < kDemos; ++row) {
    int white = 0, grey = 0;
    for (int y = kTop + row * kRowHeight; y < kTop + (row + 1) * kRowHeight; ++y) {
      for (int x = 16; x < 150; ++x) {
        const uint32_t p = easel::headless::ScreenPixel(x, y);
        white += p == 0xFCFCFC;
        // Any pixel that is neither white nor black counts as grey, except in the selected row,
        // whose highlight would otherwise be counted.
        grey += p != 0xFCFCFC && p != 0 && row != model.selected;
      }
    }
    if (model.built[row]) {
      EXPECT_GT(white, 30) << launcher::kDemoList[row].name;
    } else {
      EXPECT_EQ(white, 0) << launcher::kDemoList[row].name;
      EXPECT_GT(grey, 30) << launcher::kDemoList[row].name;
    }
  }
}

TEST_F(Launcher, ArrowsAndEnterStartTheChosenDemoWithoutTapeVariables) {
  // These are set in the launcher's own environment. The child must drop both tape variables while
  // keeping the unrelated one.
  setenv("EASEL_RECORD", "/nonexistent/tape", 1);
  setenv("EASEL_CAPTURE_GIF", "/nonexistent/a.gif", 1);
  setenv("EASEL_LAUNCHER_TEST", "kept", 1);
  // Starting from row 0, the selection moves to 1, 2, 1, 2, and Enter starts row 2,
  // attractor_path.
  KeyDown(EaselVkDown);
  KeyDown(EaselVkDown);
  KeyDown(EaselVkUp);
  KeyDown(EaselVkDown);
  Char(13);
  ASSERT_TRUE(launcher::Frame());
  // The demo has already been started inside Frame, so unsetting here only keeps the variables
  // from leaking into later tests.
  unsetenv("EASEL_RECORD");
  unsetenv("EASEL_CAPTURE_GIF");
  EXPECT_EQ(model.selected, 2);
  ASSERT_EQ(model.running.size(), 1u);
  const std::string env = WaitForFile(dir_ / "attractor_path.env");
  EXPECT_NE(env.find("EASEL_LAUNCHER_TEST=kept"), std::string::npos);
  EXPECT_EQ(env.find("EASEL_RECORD"), std::string::npos);
  EXPECT_EQ(env.find("EASEL_CAPTURE_GIF"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "blackhole.env"));

  // Once it has ended the launcher reaps it and says so.
  for (int i = 0; i < 1000 && !model.running.empty(); ++i) ASSERT_TRUE(launcher::Frame());
  EXPECT_TRUE(model.running.empty());
  EXPECT_NE(model.status.find("attractor_path has ended"), std::string::npos);
}

TEST_F(Launcher, DemosStartPacedWithTheStripBesideTheLauncherUnlessTheSettingsSayOtherwise) {
  // The launcher's own EASEL_FPS must not reach the demo. The demo gets 60 from the settings
  // instead.
  setenv("EASEL_FPS", "5", 1);  // the launcher's settings decide, not its own environment
  Char(13);                     // blackhole, with the settings as they start
  ASSERT_TRUE(launcher::Frame());
  unsetenv("EASEL_FPS");
  std::string env = WaitForFile(dir_ / "blackhole.env");
  for (const char* var : {"EASEL_FPS=60\n", "EASEL_CONTROLS=1\n", "EASEL_PLACE=beside\n"}) {
    EXPECT_NE(env.find(var), std::string::npos) << var << env;
  }
  EXPECT_EQ(env.find("EASEL_FPS=5"), std::string::npos);
  EXPECT_EQ(env.find("EASEL_SCALE"), std::string::npos);
  EXPECT_EQ(env.find("EASEL_FULLSCREEN"), std::string::npos);
  for (int i = 0; i < 1000 && !model.running.empty(); ++i) ASSERT_TRUE(launcher::Frame());
  fs::remove(dir_ / "blackhole.env");

  // P: as fast as the machine allows; C: no strip; S twice: full screen. A click on the
  // settings line moves a setting on too.
  Char('p');
  Char('c');
  Char('s');
  ASSERT_TRUE(launcher::Frame());
  // One 's' makes the screen setting enlarged. The click below moves it on to full screen.
  EXPECT_EQ(model.screen, launcher::kEnlarged);
  // This lands 5 pixels inside the third setting (index 2) on the settings line.
  Mouse(easel::MsgKind::kMouseDown, launcher::kSettingsLeft + 2 * launcher::kSettingWidth + 5,
        launcher::kSettingsTop + 5, easel::kMouseLeft);
  ASSERT_TRUE(launcher::Frame());
  Mouse(easel::MsgKind::kMouseUp, 5, launcher::kSettingsTop + 5, 0);
  EXPECT_EQ(model.screen, launcher::kFullScreen);
  // Home brings the selection back to row 0, blackhole.
  KeyDown(EaselVkHome);
  Char(13);
  ASSERT_TRUE(launcher::Frame());
  env = WaitForFile(dir_ / "blackhole.env");
  EXPECT_EQ(env.find("EASEL_FPS"), std::string::npos) << env;
  EXPECT_EQ(env.find("EASEL_CONTROLS"), std::string::npos) << env;
  EXPECT_NE(env.find("EASEL_FULLSCREEN=1\n"), std::string::npos) << env;
  for (int i = 0; i < 1000 && !model.running.empty(); ++i) ASSERT_TRUE(launcher::Frame());
}

// This test has no fixture, because SettingsEnvironment is computed from the model fields alone.
// EASEL_PLACE=beside comes first in both cases.
TEST(LauncherSettings, EveryDemoOpenGLOrFlatGetsTheVariablesOfTheSettings) {
  model.paced = model.controls = true;
  model.screen = launcher::kFullScreen;
  EXPECT_EQ(launcher::SettingsEnvironment(),
            (std::vector<std::string>{"EASEL_PLACE=beside", "EASEL_FPS=60", "EASEL_CONTROLS=1",
                                      "EASEL_FULLSCREEN=1"}));
  model.paced = model.controls = false;
  model.screen = launcher::kEnlarged;
  // With pacing and controls off, their variables disappear entirely rather than being set to 0.
  EXPECT_EQ(launcher::SettingsEnvironment(),
            (std::vector<std::string>{"EASEL_PLACE=beside", "EASEL_SCALE=auto"}));
}

TEST_F(Launcher, AClickStartsTheDemoUnderThePointer) {
  Mouse(easel::MsgKind::kMouseMove, 300, RowCentre(4), 0);
  ASSERT_TRUE(launcher::Frame());
  // Moving the pointer selects the row but does not start anything.
  EXPECT_EQ(model.selected, 4);  // the pointer over a row chooses it
  EXPECT_TRUE(model.running.empty());
  Mouse(easel::MsgKind::kMouseDown, 300, RowCentre(4), easel::kMouseLeft);
  ASSERT_TRUE(launcher::Frame());
  // A button held over two frames must start the demo only once. troops.log with a single line at
  // the end confirms it.
  ASSERT_TRUE(launcher::Frame());  // held: started once
  EXPECT_NE(WaitForFile(dir_ / "troops.env"), "");
  Mouse(easel::MsgKind::kMouseUp, 300, RowCentre(4), 0);
  for (int i = 0; i < 1000 && !model.running.empty(); ++i) ASSERT_TRUE(launcher::Frame());
  EXPECT_EQ(WaitForFile(dir_ / "troops.log"), "started\n");
}

TEST_F(Launcher, ADemoThatIsNotBuiltIsReportedNotStarted) {
  // Row 1 is attractor, which has no file in the directory.
  Mouse(easel::MsgKind::kMouseDown, 300, RowCentre(1), easel::kMouseLeft);  // attractor
  ASSERT_TRUE(launcher::Frame());
  EXPECT_TRUE(model.running.empty());
  EXPECT_NE(model.status.find("Cannot start attractor"), std::string::npos) << model.status;
}

TEST_F(Launcher, EscapeAndTheCloseBoxEndIt) {
  // Escape, delivered as a typed character 27, ends the launcher: Frame returns false.
  Char(27);
  EXPECT_FALSE(launcher::Frame());
  easel::Message close;
  close.kind = easel::MsgKind::kCloseRequest;
  Deliver(close);
  EXPECT_FALSE(launcher::Frame());
  Char('x');
  EXPECT_TRUE(launcher::Frame());  // other keys do not
}

// Installed, the launcher is <prefix>/bin/easel-demos and the demos are in
// <prefix>/lib/easel-demos; in the build tree they are beside it.
TEST_F(Launcher, FindsTheDemosBesideItOrInstalledOutOfPath) {
  const fs::path bin = dir_ / "prefix" / "bin";
  fs::create_directories(bin);
  // Without a sibling lib/easel-demos, the bin directory itself is taken as the demo directory.
  EXPECT_EQ(launcher::DemoDirectory(bin.string()), bin.string());
  fs::create_directories(dir_ / "prefix" / "lib" / "easel-demos");
  WriteFakeDemo(dir_ / "prefix" / "lib" / "easel-demos", "galaxies");
  model.directory = launcher::DemoDirectory(bin.string());
  // fs::equivalent compares the files themselves, so the result passes however its path is
  // spelled.
  EXPECT_TRUE(fs::equivalent(model.directory, dir_ / "prefix" / "lib" / "easel-demos"));
  launcher::Scan();
  // galaxies, written only into the installed directory, is row 5. blackhole is not there, so row
  // 0 is unbuilt.
  EXPECT_TRUE(model.built[5]);  // galaxies
  EXPECT_FALSE(model.built[0]);
}

}  // namespace
