// Replay tapes: the file format, record -> replay giving the same pages, and every way a tape
// can fail to fit the program being reported with its read index and status 3.
#include "tape.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "blackhole.h"
#include "capture.h"
#include "common/random.h"
#include "core.h"
#include "easel/easel.h"

namespace {

using easel::tape::Decoder;
using easel::tape::Encoder;
using easel::tape::Kind;
using easel::tape::Record;

// Joins the test temporary directory, the process id and the given name, so two processes running
// these tests at once do not share a file.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/tape_test_" + std::to_string(getpid()) + "_" + name;
}

// Reads the whole file as raw bytes through the stream buffer, so checksum files and tapes compare
// byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary mode keeps bytes such as "\r\n" unchanged. The unnamed stream closes at the end of the
// statement, so the file is complete before anything reads it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The Decoder takes bytes, while Encoder::Take hands back a string.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Stops at the first false from Next, which marks both a clean end and a failure; callers tell
// them apart through error().
std::vector<Record> DecodeAll(Decoder& d) {
  std::vector<Record> out;
  Record r;
  while (d.Next(&r)) out.push_back(r);
  return out;
}

// ---- The file format --------------------------------------------------------------------------

TEST(TapeFormat, RecordsComeBackInOrderWithTheirValues) {
  // Values sit at the edges: a tick just below 2^32 followed by 5 after wrapping, and a mouse-x
  // falling from 65535 to 3. The async key appears with and without its low bit: 0x1B * 2 + 1 is
  // key 0x1B with that bit set, as the mismatch messages below show.
  const std::vector<Record> records = {
      {Kind::kDesktopWidth, 1280},
      {Kind::kDesktopHeight, 1024},
      {Kind::kDesktopDepth, 24},
      {Kind::kTick, 0xFFFFFFF0u},
      {Kind::kKeyHit, 0},
      {Kind::kMouseX, 799},
      {Kind::kMouseY, 0},
      {Kind::kMouseButtons, 31},
      {Kind::kTick, 5},  // wrapped
      {Kind::kKeyHit, 1},
      {Kind::kReadKey, 0},
      {Kind::kReadKey, 255},
      {Kind::kAsyncKey, 0x1B * 2 + 1},
      {Kind::kAsyncKey, 0x1B * 2},
      {Kind::kMouseX, 65535},
      {Kind::kMouseX, 3},
      {Kind::kEnd, 0},
  };
  // The name given here is written into the header and comes back from programName().
  Encoder e("troops");
  for (const Record& r : records) e.Put(r.kind, r.value);
  Decoder d(Bytes(e.Take()));
  // An empty error right after construction means the header was accepted; records are checked
  // only as Next reaches them.
  ASSERT_EQ(d.error(), "");
  EXPECT_EQ(d.programName(), "troops");
  const std::vector<Record> back = DecodeAll(d);
  EXPECT_EQ(d.error(), "");
  ASSERT_EQ(back.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(back[i].kind, records[i].kind) << i;
    EXPECT_EQ(back[i].value, records[i].value) << i;
  }
}

TEST(TapeFormat, AQuietFrameTakesOneByteARead) {
  Encoder e("p");
  e.Put(Kind::kMouseX, 400);
  e.Put(Kind::kMouseY, 300);
  e.Put(Kind::kMouseButtons, 0);
  e.Put(Kind::kKeyHit, 0);
  // Take empties the encoder, so the second Take counts only the hundred frames. That is 100
  // frames × 4 reads = 400 bytes, one byte per read, even with mouse-x moving by up to 2 between
  // frames.
  const size_t first = e.Take().size();
  for (int frame = 0; frame < 100; ++frame) {
    e.Put(Kind::kMouseX, 400 + frame % 3);
    e.Put(Kind::kMouseY, 300);
    e.Put(Kind::kMouseButtons, 0);
    e.Put(Kind::kKeyHit, 0);
  }
  // The first Take also holds the header, so it is longer than the four one-byte reads.
  EXPECT_GT(first, 4u);
  EXPECT_EQ(e.Take().size(), 400u);
}

TEST(TapeFormat, DamagedTapesAreRecognised) {
  Encoder good("blackhole");
  good.Put(Kind::kKeyHit, 1);
  // Keeps just the header: 8 bytes of "EaselTap", a version byte, a name-length byte and the 9
  // letters of "blackhole". Each record case then appends its own bytes.
  const std::string header = good.Take().substr(0, 8 + 1 + 1 + 9);
  struct Case {
    const char* what;
    std::string bytes;
    bool headerFails;
    const char* error;
  };
  const Case cases[] = {
      {"another file", "\x89PNG\r\n\x1a\n and so on", true, "not a tape"},
      {"empty", "", true, "not a tape"},
      {"a later version", std::string("EaselTap\x03\x01p", 11), true, "version 3"},
      {"a name longer than the file", std::string("EaselTap\x01\x09pro", 13), true, "header"},
      {"an unknown kind", header + "\xC0", false, "unknown record kind 12"},
      {"a varint running off the end", header + "\x1F\xFF\xFF", false, "damaged record"},
      {"key-hit of 2", header + "\x24", false, "out of range for key-hit"},
      {"a negative mouse-x", header + "\x51", false, "out of range for mouse-x"},
      // The largest difference a varint holds, which overflowed the sum.
      {"a huge negative delta", header + "\x1F\xF0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", false,
       "out of range for tick-count"},
      {"a huge positive delta", header + "\x1F\xEF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", false,
       "out of range for tick-count"},
  };
  // Header cases already fail in the constructor. The rest must pass the header and then fail at
  // the first Next with the expected message.
  for (const Case& c : cases) {
    Decoder d(Bytes(c.bytes));
    if (c.headerFails) {
      EXPECT_NE(d.error().find(c.error), std::string::npos) << c.what << ": " << d.error();
      continue;
    }
    ASSERT_EQ(d.error(), "") << c.what;
    Record r;
    EXPECT_FALSE(d.Next(&r)) << c.what;
    EXPECT_NE(d.error().find(c.error), std::string::npos) << c.what << ": " << d.error();
  }
}

// ---- Record, then replay ----------------------------------------------------------------------

// A small program that reads every kind of outside value and lets each one shape its pages.
struct Probe {
  // The page to draw on next; it alternates between 0 and 1.
  int16_t page = 0;
  int frames = 0;
  // The last key read other than Escape. It sets the length of the bar drawn each frame, so a key
  // read differently changes the page.
  uint8_t lastKey = 0;

  // Driver 3, mode 1 gives 320 × 200. The replay can match the random pixels only if RandomSeed
  // ends with the same seed.
  void Start() {
    int16_t driver = 3, mode = 1;  // 320 x 200
    EaselOpen(driver, mode, "probe");
    RandomSeed();
  }
  // Draws one page while showing the other, then lets every outside value shape the picture. The
  // buttons pick the colour and radius, the mouse places the circle, a held 'A' adds a square and
  // keys lengthen the bar. Returns false on Escape.
  bool Frame() {
    ++frames;
    EaselSetDrawPage(page);
    page = static_cast<int16_t>(1 - page);
    EaselSetShowPage(page);
    EaselClear();
    for (int i = 0; i < 20; ++i) EaselPixel(RandomInt(320), RandomInt(200), EaselColors[250]);
    const uint16_t buttons = EaselMouseButtons();
    const int16_t x = static_cast<int16_t>(EaselMouseX()), y = static_cast<int16_t>(EaselMouseY());
    EaselSetColor(EaselColors[(buttons & 1) ? 207 : 105]);
    EaselCircle(x, y, static_cast<uint16_t>(5 + buttons));
    if (EaselAsyncKeyState('A') & 0x8000) EaselBar(0, 0, 10, 10);
    // Drains every pending key within one frame; the left-arrow key gives two codes, 0 then 75, so
    // lastKey ends at 75.
    while (EaselKeyHit()) {
      const uint8_t code = EaselReadKey();
      if (code == 27) return false;
      lastKey = code;
    }
    EaselSetColor(EaselColors[253]);
    EaselBar(20, 190, static_cast<int16_t>(20 + lastKey), 195);
    EaselSleep(1);
    return true;
  }
  void End() { EaselClose(); }
};

// Every other field keeps its default.
easel::Message Msg(easel::MsgKind kind) {
  easel::Message m;
  m.kind = kind;
  return m;
}

// What the user does before frame n of the recorded run.
void UserInputBefore(int n) {
  using easel::MsgKind;
  easel::Message m;
  // Input comes only before frames 3 to 20. The Escape before frame 20 makes that frame return
  // false, which gives the recorded run its 20 frames.
  switch (n) {
    case 3:
      m = Msg(MsgKind::kMouseMove), m.x = 100, m.y = 50;
      break;
    case 5:
      m = Msg(MsgKind::kMouseDown), m.x = 120, m.y = 60, m.buttons = easel::kMouseLeft;
      break;
    case 8:
      m = Msg(MsgKind::kMouseUp), m.x = 150, m.y = 90;
      break;
    case 10:
      m = Msg(MsgKind::kChar), m.code = 'q';
      break;
    case 12:
      m = Msg(MsgKind::kKeyDown), m.vk = EaselVkLeft;  // puts 0, 75
      break;
    case 14:
      m = Msg(MsgKind::kKeyDown), m.vk = 'A';
      break;
    case 17:
      m = Msg(MsgKind::kKeyUp), m.vk = 'A';
      break;
    case 20:
      m = Msg(MsgKind::kChar), m.code = 27;
      break;
    default:
      return;
  }
  // Hands the message to the headless backend before the frame runs, as a user's action would
  // arrive.
  easel::headless::Inject(m);
  easel::headless::Sync();
}

// Each shown page adds one line to the file at path, which is why 20 frames give 20 lines below.
void CaptureChecksums(const std::string& path) {
  easel::capture::Settings s;
  s.checksums = path;
  easel::capture::Configure(s);
}

// Finishing both closes the tape and the checksum file, so they can be read and the next Configure
// starts afresh.
void StopAll() {
  easel::tape::Finish();
  easel::capture::Finish();
}

TEST(TapeReplay, EveryKindOfReadReplaysToTheSamePages) {
  easel::headless::SetDesktop(1920, 1080, 32);
  const std::string tape = TempPath("probe.tape"), recorded = TempPath("probe.rec"),
                    replayed = TempPath("probe.rep");

  // From here on, the recording keeps each outside value the program reads.
  easel::tape::Configure(easel::tape::kRecord, tape);
  CaptureChecksums(recorded);
  Probe live;
  live.Start();
  for (int n = 1;; ++n) {
    UserInputBefore(n);
    if (!live.Frame()) break;
  }
  live.End();
  StopAll();

  // The replay gets other live input, which it must not see.
  easel::tape::Configure(easel::tape::kReplay, tape, true);
  CaptureChecksums(replayed);
  Probe again;
  again.Start();
  // An Escape is injected at once. A replay that read live input would stop after one frame
  // instead of the recorded 20.
  easel::Message key = Msg(easel::MsgKind::kChar);
  key.code = 27;
  easel::headless::Inject(key);
  easel::headless::Sync();
  while (again.Frame()) {
  }
  again.End();
  StopAll();

  EXPECT_EQ(live.frames, 20);
  EXPECT_EQ(again.frames, live.frames);
  // 75 is the second code of the left-arrow key read at frame 12, the last key of the recorded
  // run.
  EXPECT_EQ(again.lastKey, 75);
  const std::string sums = ReadFile(recorded);
  EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 20);
  // Equal checksum files mean that each of the 20 shown pages matched.
  EXPECT_EQ(ReadFile(replayed), sums);
}

TEST(TapeReplay, BlackholeReplaysFrameForFrame) {
  easel::headless::SetDesktop(1280, 1024, 24);
  const std::string tape = TempPath("blackhole.tape"), recorded = TempPath("blackhole.rec"),
                    replayed = TempPath("blackhole.rep"), other = TempPath("blackhole.other");

  // Returns the frame count, including the frame that returned false; a space is injected after
  // keyAfter frames.
  auto run = [](easel::tape::Mode mode, const std::string& tapePath, const std::string& sums,
                int keyAfter) {
    // kOff leaves the tape unconfigured, giving a plain live run.
    if (mode != easel::tape::kOff) easel::tape::Configure(mode, tapePath, true);
    CaptureChecksums(sums);
    blackhole::Start();
    int frames = 1;
    for (; blackhole::Frame(); ++frames) {
      if (frames == keyAfter) {
        easel::Message key = Msg(easel::MsgKind::kChar);
        key.code = ' ';
        easel::headless::Inject(key);
        easel::headless::Sync();
      }
    }
    blackhole::End();
    StopAll();
    return frames;
  };
  // The space is injected after frame 40 and the run ends at the next frame, hence the 41 expected
  // below.
  const int recordedFrames = run(easel::tape::kRecord, tape, recorded, 40);
  EaselSleep(5);  // another tick count for the live run below
  const int liveFrames = run(easel::tape::kOff, "", other, 40);
  // The space injected after frame 5 must go unseen, because the tape delivers the recorded key
  // after frame 40 instead.
  const int replayedFrames = run(easel::tape::kReplay, tape, replayed, 5);  // key ignored

  EXPECT_EQ(recordedFrames, 41);
  EXPECT_EQ(replayedFrames, recordedFrames);
  EXPECT_EQ(ReadFile(replayed), ReadFile(recorded));
  // The pages do depend on the seed: a live run seeded from another tick differs.
  EXPECT_EQ(liveFrames, recordedFrames);
  // The frame counts are the same but the pages differ: only the seed, taken from a later tick,
  // sets the two runs apart.
  EXPECT_NE(ReadFile(other), ReadFile(recorded));
}

TEST(TapeReplay, TheRecordedDesktopSizesTheWindow) {
  const std::string tape = TempPath("desktop.tape");
  easel::headless::SetDesktop(1024, 768, 24);
  easel::tape::Configure(easel::tape::kRecord, tape);
  // Mode 12 sizes the window by the desktop, so the desktop values read at open go onto the tape.
  int16_t driver = 3, mode = 12;  // the desktop's size
  EaselOpen(driver, mode, "desk");
  ASSERT_EQ(EaselMaxX(), 1023);
  EaselClose();
  StopAll();

  // The live desktop now differs, yet the replay must still size the window from the recorded 1024
  // × 768.
  easel::headless::SetDesktop(1920, 1080, 32);
  easel::tape::Configure(easel::tape::kReplay, tape, true);
  EaselOpen(driver, mode, "desk");
  EXPECT_EQ(EaselMaxX(), 1023);
  EXPECT_EQ(EaselMaxY(), 767);
  // Checks the headless window itself, not only what EaselMaxX reports.
  EXPECT_EQ(easel::headless::Window().width, 1024);
  EaselClose();
  StopAll();
}

// ---- Tapes that do not fit ---------------------------------------------------------------------

void ReportWindowAtExit() {
  // Prints 1 while the library still marks the window open. The first mismatch pattern requires 0,
  // so a failing replay must close the window and leave through exit, letting atexit handlers run.
  std::fprintf(stderr, "window open at exit: %d\n", easel::Lib().open.load() ? 1 : 0);
}

// vk is used only by kAsyncKey calls.
struct Call {
  Kind kind;
  int vk = 0;
};

// Makes one read of the given kind and drops the result, since the tape cares only about the order
// and kind of reads. Kinds without a read do nothing.
void Perform(const Call& c) {
  switch (c.kind) {
    case Kind::kTick:
      EaselTickCount();
      break;
    case Kind::kKeyHit:
      EaselKeyHit();
      break;
    case Kind::kReadKey:
      EaselReadKey();
      break;
    case Kind::kMouseButtons:
      EaselMouseButtons();
      break;
    case Kind::kMouseX:
      EaselMouseX();
      break;
    case Kind::kMouseY:
      EaselMouseY();
      break;
    case Kind::kAsyncKey:
      EaselAsyncKeyState(c.vk);
      break;
    default:
      break;
  }
}

// A replay case: the records for the tape, the reads to make, and the pattern that stderr must
// match.
struct MismatchCase {
  const char* what;
  const char* program;  // the name in the tape; nullptr: this test program's
  std::vector<Record> tape;
  std::vector<Call> calls;
  bool exitAfterCalls;  // the program ends (exit 0) after its calls
  const char* message;  // a regular expression for stderr
};

// The program of a mismatch case: a window, a replay and the case's reads.
void RunMismatchCase(const MismatchCase& c, const std::string& path) {
  // The window opens before the replay is configured, which keeps the desktop reads off the tape,
  // so the case's first call is read 1.
  easel::headless::SetDesktop(1920, 1080, 32);
  int16_t driver = 3, mode = 1;
  EaselOpen(driver, mode, "mismatch");
  std::atexit(ReportWindowAtExit);
  easel::tape::Configure(easel::tape::kReplay, path, true);
  for (const Call& call : c.calls) Perform(call);
  // Ending the program here lets the replay see where it stopped, so leftover records or a missing
  // end mark are reported with status 3.
  if (c.exitAfterCalls) std::exit(0);
}

void ReplayAndExpectStatus3(const MismatchCase& c) {
  const std::string path = TempPath("mismatch.tape");
  // A null name stands for this program's own, so only the "another program's tape" case differs.
  Encoder e(c.program ? c.program : easel::tape::ProgramName());
  for (const Record& r : c.tape) e.Put(r.kind, r.value);
  // Reads back(), so the case must have at least one record; each case listed does.
  if (c.tape.back().kind != Kind::kEnd) e.CheckBytes();  // what a cut-off recording vouches for
  WriteFile(path, e.Take());
  // Runs the case in a child process and matches its exit status and stderr against the case's
  // pattern.
  EXPECT_EXIT(RunMismatchCase(c, path), ::testing::ExitedWithCode(3), c.message) << c.what;
}

TEST(TapeMismatch, IsReportedWithTheReadIndexAndEndsTheProgramWithStatus3) {
  // The "threadsafe" style starts each child by running the test binary again rather than forking
  // the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the first case the program reads tick, key-hit, key-hit against a tape of tick, key-hit,
  // mouse-x. The third read is the mismatch: mouse-x was expected, but key-hit was asked for.
  const std::vector<MismatchCase> cases = {
      {"another read than recorded",
       nullptr,
       {{Kind::kTick, 77}, {Kind::kKeyHit, 0}, {Kind::kMouseX, 5}, {Kind::kEnd, 0}},
       {{Kind::kTick}, {Kind::kKeyHit}, {Kind::kKeyHit}},
       false,
       "does not match this program at read 3: expected mouse-x, program asked for "
       "key-hit\n.*window open at exit: 0"},
      {"another key polled",
       nullptr,
       {{Kind::kAsyncKey, 0x1B * 2 + 1}, {Kind::kEnd, 0}},
       {{Kind::kAsyncKey, 0x20}},
       false,
       "at read 1: expected async-key 0x1B, program asked for async-key 0x20"},
      {"a read after the end",
       nullptr,
       {{Kind::kKeyHit, 0}, {Kind::kEnd, 0}},
       {{Kind::kKeyHit}, {Kind::kReadKey}},
       false,
       "at read 2: the tape ended after read 1, program asked for read-key"},
      {"a tape cut short",
       nullptr,
       {{Kind::kKeyHit, 0}},
       {{Kind::kKeyHit}, {Kind::kMouseY}},
       false,
       "at read 2: the tape is cut short .*after read 1, program asked for mouse-y"},
      {"a program that ends before the tape",
       nullptr,
       {{Kind::kKeyHit, 0}, {Kind::kKeyHit, 1}, {Kind::kEnd, 0}},
       {{Kind::kKeyHit}},
       true,
       "the program ended after 1 reads, and the tape goes on with key-hit"},
      {"a tape without its end mark, used up exactly",
       nullptr,
       {{Kind::kKeyHit, 0}},
       {{Kind::kKeyHit}},
       true,
       "is cut short: it has no end mark .*after its last read, 1"},
      {"another program's tape",
       "attractor",
       {{Kind::kKeyHit, 0}, {Kind::kEnd, 0}},
       {{Kind::kKeyHit}},
       false,
       "was recorded from attractor, not from tape_test"},
  };
  for (const MismatchCase& c : cases) ReplayAndExpectStatus3(c);
}

// The header of a version 1 tape (no checks) of this program.
std::string OldHeader() {
  const std::string name = easel::tape::ProgramName();
  // The name length goes into a single byte after version byte 1, followed by the name.
  return std::string("EaselTap\x01", 9) + static_cast<char>(name.size()) + name;
}

TEST(TapeMismatch, EveryMalformedFileEndsTheProgramWithTheSameMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A complete tape with two reads and its end mark; several cases below cut or alter it.
  Encoder e(easel::tape::ProgramName());
  e.Put(Kind::kTick, 1000);
  e.Put(Kind::kKeyHit, 1);
  e.Put(Kind::kEnd, 0);
  const std::string good = e.Take();
  // An encoder given no records yields only its header.
  const std::string header = Encoder(easel::tape::ProgramName()).Take();
  struct Case {
    const char* what;
    std::string bytes;  // written to the file; "<dir>" makes a directory, "<none>" nothing
    const char* reason;
  };
  // "an unknown version" keeps good's bytes after the version byte and puts 7 in its place.
  const Case cases[] = {
      {"another file", "GIF89a...", "not a tape"},
      {"an empty file", "", "the file is empty"},
      {"a directory", "<dir>", "a directory"},
      {"no file", "<none>", "No such file"},
      {"a header cut short", good.substr(0, 11), "header"},
      {"a record cut short (version 1)", OldHeader() + "\x1F\xFF", "damaged record"},
      {"an overflowing delta", header + "\x1F\xF0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01",
       "out of range"},
      {"an unknown version", "EaselTap\x07" + good.substr(9), "version 7"},
      {"records after the end", good + "\x20", "after its end"},
  };
  for (const Case& c : cases) {
    const std::string path = TempPath("malformed.tape");
    // Clears what the previous case left, so each case starts from its own file, directory or
    // nothing.
    std::remove(path.c_str());
    if (c.bytes == "<dir>") {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (c.bytes != "<none>") {
      WriteFile(path, c.bytes);
    }
    // Configure alone must fail: a malformed file ends the program with status 3 before any read.
    EXPECT_EXIT(
        easel::tape::Configure(easel::tape::kReplay, path), ::testing::ExitedWithCode(3),
        std::string("easel: the tape \".*malformed.tape\" cannot be replayed: .*") + c.reason)
        << c.what;
    // Removes only the directory case; a plain file stays until the next remove.
    rmdir(path.c_str());
  }
}

TEST(TapeMismatch, AFaithfulReplayEndsWithTheProgramsOwnStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = TempPath("faithful.tape");
  Encoder e(easel::tape::ProgramName());
  e.Put(Kind::kKeyHit, 1);
  e.Put(Kind::kReadKey, 27);
  e.Put(Kind::kEnd, 0);
  WriteFile(path, e.Take());
  // Status 0 comes from the program itself: the tape supplies key-hit 1 and read-key 27, and its
  // end mark agrees with the end of the reads.
  EXPECT_EXIT(
      {
        easel::tape::Configure(easel::tape::kReplay, path);
        if (EaselKeyHit() && EaselReadKey() == 27) std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

// ---- Self-checking tapes -----------------------------------------------------------------------

// A program of `frames` pages, one key-hit read each; `extraPixelAt` draws one more pixel on
// that page, `extraShowAt` shows that page twice.
void PagesProgram(int frames, int extraPixelAt, int extraShowAt) {
  // Each frame shows the page it has just drawn, so there is one showing per frame unless
  // extraShowAt repeats it.
  int16_t driver = 3, mode = 1;  // 320 x 200
  EaselOpen(driver, mode, "pages");
  for (int16_t f = 1; f <= frames; ++f) {
    // The one read per page, so read counts locate each page for the checks.
    EaselKeyHit();
    EaselSetDrawPage(static_cast<int16_t>(f % 2));
    EaselClear();
    EaselPixel(f, f, EaselColors[15]);
    if (f == extraPixelAt) EaselPixel(f, 0, EaselColors[15]);
    EaselSetShowPage(static_cast<int16_t>(f % 2));
    if (f == extraShowAt) EaselSetShowPage(static_cast<int16_t>(f % 2));
  }
  EaselClose();
}

TEST(TapeChecks, AReplayShowingOtherPagesOrADamagedTapeIsReportedWhereFound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  easel::headless::SetDesktop(1920, 1080, 32);
  const std::string tape = TempPath("pages.tape"), damaged = TempPath("pages-damaged.tape");
  easel::tape::Configure(easel::tape::kRecord, tape);
  // Seventy pages give checks after pages 32 and 64, and the end mark after page 70.
  PagesProgram(70, 0, 0);
  StopAll();
  const std::string bytes = ReadFile(tape);
  easel::tape::Loaded loaded;
  std::string error;
  ASSERT_TRUE(easel::tape::Load(Bytes(bytes), &loaded, &error)) << error;
  ASSERT_EQ(loaded.checks.size(), 2u);  // pages 32 and 64, then the end mark at 70
  EXPECT_EQ(loaded.checks[1].frame, 64u);
  EXPECT_EQ(loaded.checks[1].readsBefore, 3u + 64u);  // the desktop's three, a key-hit a page
  EXPECT_EQ(loaded.end.frame, 70u);

  struct Case {
    const char* what;
    int extraPixelAt, extraShowAt;
    const char* message;
  };
  // A change on page 10 is found only at the check after page 32: 3 desktop reads plus 32 key-hits
  // = read 35. A change on page 69 is found at the end mark, 3 + 70 = 73. Showing page 5 twice
  // shifts the count, so the 32nd showing comes after page 31, at read 34 instead of 35.
  const Case cases[] = {
      {"a faithful replay", 0, 0, nullptr},
      {"page 10 drawn otherwise", 10, 0, "at read 35: a page from page 1 to page 32 differs"},
      {"page 69 drawn otherwise", 69, 0, "at read 73: a page from page 65 to page 70 differs"},
      {"the last page shown twice", 0, 70,
       "ended after showing 71 pages, the recorded run after 70"},
      {"a page shown twice", 0, 5, "showed page 32 after read 34, the recorded run after read 35"},
  };
  for (const Case& c : cases) {
    // Each replay runs in its own child, which exits 0 when nothing is reported.
    auto replay = [&] {
      easel::tape::Configure(easel::tape::kReplay, tape, true);
      PagesProgram(70, c.extraPixelAt, c.extraShowAt);
      std::exit(0);
    };
    if (c.message) {
      EXPECT_EXIT(replay(), ::testing::ExitedWithCode(3), c.message) << c.what;
    } else {
      EXPECT_EXIT(replay(), ::testing::ExitedWithCode(0), "") << c.what;
    }
  }

  // A byte changed anywhere is found when the tape is opened, before the program runs.
  for (const size_t at : {size_t{12}, bytes.size() / 2, bytes.size() - 3}) {
    std::string copy = bytes;
    copy[at] = static_cast<char>(copy[at] ^ 0x10);
    WriteFile(damaged, copy);
    EXPECT_EXIT(easel::tape::Configure(easel::tape::kReplay, damaged), ::testing::ExitedWithCode(3),
                "pages-damaged.tape\" cannot be replayed: ")
        << "byte " << at;
  }
}

TEST(TapeChecks, AWindowThatDoesNotOpenDuringAReplayIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = TempPath("small-desktop.tape");
  Encoder e(easel::tape::ProgramName());
  e.Put(Kind::kDesktopWidth, 100);  // too small for 320 x 200
  e.Put(Kind::kDesktopHeight, 100);
  e.Put(Kind::kDesktopDepth, 32);
  e.Put(Kind::kKeyHit, 0);
  e.Put(Kind::kEnd, 0);
  WriteFile(path, e.Take());
  // Three desktop reads come first, so the failed open is reported at read 3 with EaselOpen's
  // result of -3, instead of the program running on to its key-hit.
  auto replay = [&path] {
    easel::tape::Configure(easel::tape::kReplay, path, true);
    int16_t driver = 3, mode = 1;
    EaselOpen(driver, mode, "small");
    EaselKeyHit();
    std::exit(0);
  };
  EXPECT_EXIT(replay(), ::testing::ExitedWithCode(3),
              "EaselOpen failed during the replay \\(result -3\\) at read 3");
}
