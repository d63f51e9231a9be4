// Replay tapes: every value a program reads from outside, recorded in order or served back.
//
// A program's run is fully determined by what the library hands it from outside: the desktop
// it opens on, the tick count that seeds its generator, each key-queue and mouse read, each
// asynchronous key poll. EASEL_RECORD=path writes those values, in the order they are read, to
// a tape; EASEL_REPLAY=path serves them back instead of the live ones, so every page is drawn
// exactly as in the recorded run. A replay that no longer fits the program (a different read,
// a tape that ends too early or goes on after the program has ended, another program's tape) is
// reported on stderr with the index of the read, and the program is ended with status 3 after
// its window has been closed.
//
// Self-checking: each shown page (EaselSetShowPage, or a pause of a program drawing on the shown
// page) is hashed (the checksum EASEL_CHECKSUMS writes) and chained onto the pages before it;
// every 32nd page the recording notes the low 32 bits of that chain and the read it came after,
// and its end mark notes how many pages were shown and the chain of all of them. A replay that
// draws any page otherwise, or shows one between other reads, is reported as a misfit at the
// next check. Every check also holds a checksum of the tape's own bytes before it,
// so damage anywhere is found when the tape is opened, before the program runs.
//
// File: the 8 bytes "EaselTap", a version byte (2; version 1, without checks, is still read),
// the program name (varint length, bytes), then records. A read's record: a first byte
// kind << 4 | small; the value is stored as the zigzag of its difference from the previous value
// of the same kind: small itself when below 15, else 15 and a varint of (zigzag - 15).
// A check: 0xB0 | page (bit 0: a page checksum follows), a varint of the frame's distance from
// the previous check's frame (0: a check of the bytes alone, written every 4 KiB), the page
// checksum (4 bytes, little-endian) when bit 0 is set, and the low 32 bits of the chained
// checksum of the file's bytes up to there: XXH3-64 of the bytes since the previous check's
// checksum, seeded with that previous check's full chained value (0 for the first). The end
// mark: 0x00 | page, a varint of the number of pages shown minus the last check's frame, the
// last page's checksum when bit 0 is set, and the full 64-bit chained checksum (8 bytes).
// Version 1's end mark is the single byte 0x00.
//
// Threads: every read runs on the program thread; only the mode is an atomic.
#ifndef EASEL_TAPE_H
#define EASEL_TAPE_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/backend.h"

namespace easel::tape {

enum class Kind : uint8_t {
  kEnd = 0,
  kTick = 1,      // EaselTickCount
  kKeyHit,        // EaselKeyHit (0 or 1)
  kReadKey,       // EaselReadKey
  kMouseButtons,  // EaselMouseButtons
  kMouseX,        // EaselMouseX
  kMouseY,        // EaselMouseY
  kAsyncKey,      // EaselAsyncKeyState: vk * 2 + (held ? 1 : 0)
  kDesktopWidth,  // the desktop EaselOpen sizes its window by
  kDesktopHeight,
  kDesktopDepth,
  kCheck,  // not a read: a check of the tape's bytes and of a shown page
};
constexpr int kKindCount = 12;

// "mouse-x", "key-hit", ...
const char* KindName(Kind kind);

enum Mode : int { kUnset = 0, kOff, kRecord, kReplay };

// ---- State -------------------------------------------------------------------------------
// The tape attaches to the core as a feature (features.cpp): it wraps the input module's reads,
// chooses the headless backend for a replay, swallows sleeps nobody waits for, and finishes the
// tape at exit.

namespace detail {
extern std::atomic<int> mode;
extern std::atomic<bool> skipSleep;
int SetupFromEnvironment();
int64_t Serve(Kind kind, int arg);
void Note(Kind kind, int arg, int64_t value);
}  // namespace detail

// After a signal (any thread): writes what a recording holds, with a check of its bytes, so
// the tape replays up to here. Serialised with the program thread's reads.
void FlushForSignal();

inline int CurrentMode() {
  const int m = detail::mode.load(std::memory_order_relaxed);
  return m != kUnset ? m : detail::SetupFromEnvironment();
}

// Whether EaselSleep returns at once (a replay on the headless backend has nobody to wait for).
inline bool SkipSleep() {
  return detail::skipSleep.load(std::memory_order_relaxed);
}

// ---- Control, for the project's tests ------------------------------------------------------

// Starts recording to (kRecord) or replaying from (kReplay) path, or stops (kOff) without
// finishing. A tape that cannot be opened or read is reported and ends the program (status 3).
// A replay with convertTo set also writes the reads it serves to a tape of the current version
// there, with the checks of the pages it shows (EASEL_REPLAY=old EASEL_RECORD=new).
void Configure(Mode mode, const std::string& path, bool skipSleep = false,
               const std::string& convertTo = "");
// What happens at exit: a recording gets its end record and is closed; a replay must have been
// used up exactly (otherwise: reported, status 3). The mode is off afterwards.
void Finish();
// Whether a tape is being replayed.
inline bool Replaying() {
  return CurrentMode() == kReplay;
}
// The name tapes are recorded under and checked against.
const char* ProgramName();

// ---- The file format ----------------------------------------------------------------------

constexpr uint8_t kVersion = 2;
constexpr uint64_t kCheckEvery = 32;  // shown pages between page checks
constexpr size_t kCheckBytes = 4096;  // at most this many bytes between checks

struct Record {
  Kind kind = Kind::kEnd;
  int64_t value = 0;
  // Checks and the end mark (version 2): the frame they were written at (the number of pages
  // shown, for the end), and the low 32 bits of the chained checksum of the pages up to it.
  uint64_t frame = 0;
  bool page = false;
  uint32_t pageChecksum = 0;
};

class Encoder {
 public:
  explicit Encoder(const std::string& programName);
  // A read; kEnd writes the end mark of a run that showed no page.
  void Put(Kind kind, int64_t value);
  // A check at frame (every kCheckEvery pages), with the pages' chained checksum.
  void Check(uint64_t frame, bool page, uint64_t pageChecksum);
  // The end mark: the pages shown in all, and their chained checksum.
  void End(uint64_t frames, bool page, uint64_t pageChecksum);
  // A check of the bytes alone, when any have been written since the last check.
  void CheckBytes();
  // The bytes written since the last Take (the header included the first time).
  std::string Take();
  size_t size() const { return out_.size(); }

 private:
  void Append(const std::string& bytes);
  void PutChain(int bytes);
  std::string out_;
  int64_t last_[16] = {};
  uint64_t lastCheckFrame_ = 0;
  std::string segment_;  // the bytes since the last check's checksum
  uint64_t chain_ = 0;   // the checksum of every byte before them
};

class Decoder {
 public:
  // Parses the header; error() says what was wrong when it is not a tape. checkBytes false
  // skips the checksums of the tape's bytes (for fuzzing what lies behind them).
  explicit Decoder(std::vector<uint8_t> bytes, bool checkBytes = true);
  const std::string& error() const { return error_; }
  const std::string& programName() const { return name_; }
  int version() const { return version_; }
  // The next read, check or end mark (a check of the bytes alone has value 1);
  // false at the end of the bytes, or with error() set when they are damaged.
  bool Next(Record* out);
  // Whether the error is the bytes ending inside a record (as a cut-off recording does), not
  // damage found in them.
  bool ranOut() const { return ranOut_; }

 private:
  bool Damaged(const std::string& what, size_t at, bool ranOut = false);
  bool TakeChain(int bytes);
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  std::string error_, name_;
  int version_ = 0;
  bool checkBytes_;
  bool ranOut_ = false;
  int64_t last_[16] = {};
  uint64_t lastCheckFrame_ = 0;
  uint64_t reads_ = 0;
  size_t segment_ = 0;  // where the bytes since the last check's checksum start
  uint64_t chain_ = 0;
};

// A tape as a replay uses it: checked whole when it is opened.
struct Loaded {
  int version = 0;
  std::string programName;
  std::vector<Record> records;  // the reads, in order
  struct Check {
    uint64_t frame;
    uint64_t readsBefore;  // reads made before the page was shown
    bool page;
    uint32_t pageChecksum;
  };
  std::vector<Check> checks;   // page checks, in order
  bool endedNormally = false;  // the tape closes with its end mark
  Record end;                  // the end mark (version 2): pages shown, the last one's checksum
  // Version 2 without its end mark: the reads and checks after the last verified check were
  // dropped (cut off, or damaged where nothing vouches for them).
  bool cut = false;
};
// Decodes and checks a tape file's bytes; false with *error saying what is wrong.
// checkBytes false skips the checksums of the bytes (for fuzzing what lies behind them).
bool Load(std::vector<uint8_t> bytes, Loaded* out, std::string* error, bool checkBytes = true);
// text with its bytes outside printable ASCII as \xHH, for messages.
std::string Printable(const std::string& text);

}  // namespace easel::tape

#endif  // EASEL_TAPE_H
