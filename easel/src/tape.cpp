#include "tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#define XXH_INLINE_ALL  // the hash compiled in, as in capture.cpp
#include <xxhash.h>
//
#include "capture.h"
#include "easel/easel.h"
#include "hooks.h"

namespace easel::tape {

namespace detail {
std::atomic<int> mode{kUnset};
std::atomic<bool> skipSleep{false};
}  // namespace detail

namespace {

constexpr char kMagic[8] = {'E', 'a', 's', 'e', 'l', 'T', 'a', 'p'};
constexpr int kSmall = 15;  // a record's low nibble: the value itself below this, else a varint
constexpr size_t kFlushBytes = 4096;

const char* const kKindNames[kKindCount] = {
    "end of tape", "tick-count", "key-hit",       "read-key",       "mouse-buttons", "mouse-x",
    "mouse-y",     "async-key",  "desktop-width", "desktop-height", "desktop-depth", "check",
};

// The largest value each kind can carry (all are non-negative).
constexpr int64_t kMaxValue[kKindCount] = {
    0, 0xFFFFFFFF, 1, 255, 0xFFFF, 0xFFFF, 0xFFFF, 511, INT32_MAX, INT32_MAX, INT32_MAX, 0,
};
constexpr int kCheckHead = static_cast<int>(Kind::kCheck) << 4;

bool IsRead(Kind kind) {
  return kind != Kind::kEnd && kind != Kind::kCheck;
}

// The chained checksum of a tape's bytes: the previous link seeds the hash of the bytes since.
uint64_t Chain(uint64_t previous, const void* bytes, size_t size) {
  return XXH3_64bits_withSeed(bytes, size, previous);
}

uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t u) {
  return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
}

void PutVarint(std::string* out, uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

// ---- The tape in use ---------------------------------------------------------------------------

struct State {
  // The program thread's reads and frames, and a signal's flush on another thread.
  std::recursive_mutex lock;
  std::string path;
  // Recording (also while a replay is converted to the current version).
  std::string recordPath;
  std::FILE* file = nullptr;
  std::optional<Encoder> encoder;
  // Replaying: the whole tape, checked when it was opened.
  Loaded tape;
  size_t next = 0, nextCheck = 0;
  uint64_t reads = 0;   // reads recorded or served so far
  uint64_t frames = 0;  // pages shown so far
  // The pages shown so far, each page's checksum chained onto the ones before; a check holds
  // it, so a page that differs anywhere is found at the next check.
  uint64_t pages = 0;
  uint64_t checkedFrame = 0;  // the frame of the last check passed
  bool openPending = false;   // EaselOpen read the desktop and has not made its window yet
};

State& Tape() {
  static State& state = *new State;  // never destroyed: exit handlers still use it
  return state;
}

// A read as the messages show it: its kind, and the key for an asynchronous poll.
std::string Describe(Kind kind, int64_t vk) {
  std::string s = KindName(kind);
  if (kind == Kind::kAsyncKey) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " 0x%02X", static_cast<unsigned>(vk));
    s += buf;
  }
  return s;
}

// Ends the program after a tape problem: the window closed, status 3 (the core's ordered
// ending, also from the exit hook).
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "easel: %s\n", message.c_str());
  State& t = Tape();
  // A recording or conversion that fails gets no end mark: it did not end as recorded.
  if (t.file) std::fclose(t.file);
  t.file = nullptr;
  t.encoder.reset();
  detail::mode.store(kOff, std::memory_order_relaxed);
  detail::skipSleep.store(false, std::memory_order_relaxed);
  EndProgram(3);
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

[[noreturn]] void Mismatch(const std::string& what) {
  Fail("the tape " + Quoted(Tape().path) + " does not match this program at read " +
       std::to_string(Tape().reads) + ": " + what);
}

std::string Hex32(uint64_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v & 0xFFFFFFFFu));
  return buf;
}

// Reads a whole tape file. Only a regular file of a plausible size is a tape: a directory, a
// pipe or a device is refused before anything is read.
bool ReadTapeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  constexpr off_t kMaxTapeBytes = off_t{1} << 30;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    *error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    *error = "it is a directory, not a tape";
    ok = false;
  } else if (!S_ISREG(st.st_mode)) {
    *error = "it is not a regular file";
    ok = false;
  } else if (st.st_size > kMaxTapeBytes) {
    *error = "it is too large to be a tape (" + std::to_string(st.st_size) + " bytes)";
    ok = false;
  }
  if (ok) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    while (ok && have < out->size()) {
      const ssize_t n = ::read(fd, out->data() + have, out->size() - have);
      if (n > 0) {
        have += static_cast<size_t>(n);
      } else if (n == 0) {
        out->resize(have);  // shortened while being read
        break;
      } else if (errno != EINTR) {
        *error = std::strerror(errno);
        ok = false;
      }
    }
  }
  ::close(fd);
  return ok;
}

// Writes what the encoder holds: everything, or only once a block has gathered. False when the
// file could not take it.
bool WriteOut(bool all) {
  State& t = Tape();
  if (!t.encoder || !t.file || (!all && t.encoder->size() < kFlushBytes)) return true;
  const std::string bytes = t.encoder->Take();
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), t.file) == bytes.size();
  if (all) ok = std::fflush(t.file) == 0 && ok;
  return ok;
}

std::string WriteError() {
  return "cannot write the tape " + Quoted(Tape().recordPath) + ": " + std::strerror(errno);
}

void Close() {
  State& t = Tape();
  std::lock_guard lock(t.lock);
  if (t.file) std::fclose(t.file);
  t.file = nullptr;
  t.encoder.reset();
  t.path.clear();
  t.recordPath.clear();
  t.tape = Loaded{};
  t.next = t.nextCheck = 0;
  t.reads = t.frames = 0;
  t.openPending = false;
  t.pages = t.checkedFrame = 0;
  detail::mode.store(kOff, std::memory_order_relaxed);
  detail::skipSleep.store(false, std::memory_order_relaxed);
}

// Whether the last EaselOpen of a replay made its window (the open hook says so), seen at the
// next read or page: EaselOpen reads the desktop before it makes the window.
void CheckOpened() {
  State& t = Tape();
  if (!t.openPending) return;
  t.openPending = false;
  const int16_t result = EaselResult();
  if (!IsOpen()) {
    Fail("the tape " + Quoted(t.path) + " cannot be replayed: EaselOpen failed during the " +
         "replay (result " + std::to_string(result) + ") at read " + std::to_string(t.reads));
  }
}

std::string PagesDiffer(uint64_t checked, uint64_t frame, uint64_t pages, uint32_t recorded) {
  return "a page from page " + std::to_string(checked + 1) + " to page " + std::to_string(frame) +
         " differs from the recorded run (checksum of the pages " + Hex32(pages) + ", recorded " +
         Hex32(recorded) + ")";
}

void FinishTape() {
  State& t = Tape();
  std::lock_guard lock(t.lock);
  const int m = detail::mode.load(std::memory_order_relaxed);
  const Loaded& tape = t.tape;
  if (m == kReplay && t.next < tape.records.size()) {
    const Record& r = tape.records[t.next];
    Fail("the tape " + Quoted(t.path) + " does not match this program: the program ended after " +
         std::to_string(t.reads) + " reads, and the tape goes on with " +
         Describe(r.kind, r.value >> 1) + " (" + std::to_string(tape.records.size() - t.next) +
         " more reads)");
  } else if (m == kReplay && t.nextCheck < tape.checks.size()) {
    Mismatch("the program ended after showing " + std::to_string(t.frames) +
             " pages; the recorded run showed page " +
             std::to_string(tape.checks[t.nextCheck].frame));
  } else if (m == kReplay && !tape.endedNormally) {
    // The recorded run did not end here (it was killed, or the tape was cut): the replay cannot
    // say that this ending is the recorded one.
    Fail("the tape " + Quoted(t.path) + " is cut short: it has no end mark (its recording did " +
         "not end normally, or its end is damaged), and the program ended after its last " +
         "read, " + std::to_string(t.reads));
  } else if (m == kReplay && tape.version >= 2 && tape.end.frame != t.frames) {
    Mismatch("the program ended after showing " + std::to_string(t.frames) +
             " pages, the recorded run after " + std::to_string(tape.end.frame));
  } else if (m == kReplay && tape.end.page &&
             static_cast<uint32_t>(t.pages) != tape.end.pageChecksum) {
    Mismatch(PagesDiffer(t.checkedFrame, t.frames, t.pages, tape.end.pageChecksum));
  }
  if (t.encoder) {
    t.encoder->End(t.frames, t.frames > 0, t.pages);
    if (!WriteOut(true)) std::fprintf(stderr, "easel: %s\n", WriteError().c_str());
  }
  Close();
}

// Opens path for a recording; false (reported) when it cannot be created.
void StartRecording(const std::string& path) {
  State& t = Tape();
  t.recordPath = path;
  t.file = std::fopen(path.c_str(), "wb");
  if (!t.file) Fail("cannot write the tape " + Quoted(path) + ": " + std::strerror(errno));
  t.encoder.emplace(ProgramName());
  if (!WriteOut(true)) Fail(WriteError());
  capture::CatchEndingSignals();  // a recording ended by a signal keeps what it has
}

}  // namespace

const char* KindName(Kind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < static_cast<size_t>(kKindCount) ? kKindNames[i] : "unknown";
}

const char* ProgramName() {
  return program_invocation_short_name;
}

// ---- Encoder / Decoder ------------------------------------------------------------------------

Encoder::Encoder(const std::string& programName) {
  std::string header(kMagic, sizeof kMagic);
  header.push_back(static_cast<char>(kVersion));
  PutVarint(&header, programName.size());
  header += programName;
  Append(header);
}

void Encoder::Append(const std::string& bytes) {
  out_ += bytes;
  segment_ += bytes;
}

void Encoder::PutChain(int bytes) {
  chain_ = Chain(chain_, segment_.data(), segment_.size());
  segment_.clear();
  std::string le;
  for (int i = 0; i < bytes; ++i) le.push_back(static_cast<char>(chain_ >> (8 * i)));
  Append(le);
}

void Encoder::Put(Kind kind, int64_t value) {
  if (kind == Kind::kEnd) return End(lastCheckFrame_, false, 0);
  const auto k = static_cast<size_t>(kind);
  const uint64_t z = ZigZag(value - last_[k]);
  last_[k] = value;
  std::string bytes;
  if (z < kSmall) {
    bytes.push_back(static_cast<char>(k << 4 | z));
  } else {
    bytes.push_back(static_cast<char>(k << 4 | kSmall));
    PutVarint(&bytes, z - kSmall);
  }
  Append(bytes);
  if (segment_.size() >= kCheckBytes) CheckBytes();
}

void Encoder::Check(uint64_t frame, bool page, uint64_t pageChecksum) {
  std::string bytes(1, static_cast<char>(kCheckHead | (page ? 1 : 0)));
  PutVarint(&bytes, frame - lastCheckFrame_);
  lastCheckFrame_ = frame;
  for (int i = 0; page && i < 4; ++i) bytes.push_back(static_cast<char>(pageChecksum >> (8 * i)));
  Append(bytes);
  PutChain(4);
}

void Encoder::CheckBytes() {
  if (segment_.size() > 4) Check(lastCheckFrame_, false, 0);
}

void Encoder::End(uint64_t frames, bool page, uint64_t pageChecksum) {
  std::string bytes(1, static_cast<char>(page ? 1 : 0));
  PutVarint(&bytes, frames - lastCheckFrame_);
  for (int i = 0; page && i < 4; ++i) bytes.push_back(static_cast<char>(pageChecksum >> (8 * i)));
  Append(bytes);
  PutChain(8);
}

std::string Encoder::Take() {
  std::string bytes;
  bytes.swap(out_);
  return bytes;
}

namespace {

bool GetVarint(const std::vector<uint8_t>& bytes, size_t* pos, uint64_t* out) {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (*pos >= bytes.size()) return false;
    const uint8_t b = bytes[(*pos)++];
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) {
      *out = v;
      return true;
    }
  }
  return false;
}

}  // namespace

Decoder::Decoder(std::vector<uint8_t> bytes, bool checkBytes)
    : bytes_(std::move(bytes)), checkBytes_(checkBytes) {
  if (bytes_.size() < sizeof kMagic + 1 || std::memcmp(bytes_.data(), kMagic, sizeof kMagic) != 0) {
    error_ = "not a tape (no tape header)";
    return;
  }
  pos_ = sizeof kMagic;
  version_ = bytes_[pos_++];
  if (version_ != 1 && version_ != kVersion) {
    error_ = "tape version " + std::to_string(version_) + ", this library reads versions 1 and " +
             std::to_string(kVersion);
    return;
  }
  uint64_t length = 0;
  if (!GetVarint(bytes_, &pos_, &length) || length > bytes_.size() - pos_) {
    error_ = "damaged header";
    return;
  }
  name_.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  pos_ += length;
}

bool Decoder::Damaged(const std::string& what, size_t at, bool ranOut) {
  ranOut_ = ranOut;
  error_ =
      what + " at byte " + std::to_string(at) + " (before read " + std::to_string(reads_ + 1) + ")";
  return false;
}

// The chained checksum of the bytes before pos_, against the one stored there.
bool Decoder::TakeChain(int bytes) {
  const size_t at = pos_;
  if (bytes_.size() - pos_ < static_cast<size_t>(bytes)) {
    return Damaged("a check cut short", at, true);
  }
  chain_ = Chain(chain_, bytes_.data() + segment_, pos_ - segment_);
  uint64_t stored = 0;
  for (int i = 0; i < bytes; ++i) stored |= static_cast<uint64_t>(bytes_[pos_++]) << (8 * i);
  segment_ = at;
  const uint64_t mask = bytes == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
  if (checkBytes_ && stored != (chain_ & mask)) {
    return Damaged("the checksum of its bytes does not match", at);
  }
  return true;
}

bool Decoder::Next(Record* out) {
  {
    if (!error_.empty() || pos_ >= bytes_.size()) return false;
    const size_t at = pos_;
    const uint8_t head = bytes_[pos_++];
    const int k = head >> 4;
    *out = Record{};
    if (version_ >= 2 && (k == 0 || k == static_cast<int>(Kind::kCheck))) {
      // A check or the end mark: the frame, the page's checksum, the bytes' checksum.
      const bool page = (head & 1) != 0;
      uint64_t distance = 0;
      if ((head & 0x0E) != 0) return Damaged("damaged check", at);
      if (!GetVarint(bytes_, &pos_, &distance) || (page && bytes_.size() - pos_ < 4)) {
        return Damaged("damaged check", at, pos_ >= bytes_.size() || page);
      }
      if (distance > UINT64_MAX - lastCheckFrame_) return Damaged("damaged check", at);
      const bool end = k == 0;
      if (!end && distance == 0 && page) return Damaged("damaged check", at);
      out->kind = end ? Kind::kEnd : Kind::kCheck;
      out->frame = lastCheckFrame_ + distance;
      out->page = page;
      for (int i = 0; page && i < 4; ++i) {
        out->pageChecksum |= static_cast<uint32_t>(bytes_[pos_++]) << (8 * i);
      }
      if (!TakeChain(end ? 8 : 4)) return false;
      lastCheckFrame_ = out->frame;
      out->value = !end && distance == 0 ? 1 : 0;  // 1: a check of the bytes alone
      return true;
    }
    uint64_t z = head & 0x0F;
    if (z == kSmall) {
      uint64_t rest = 0;
      if (!GetVarint(bytes_, &pos_, &rest) || rest > UINT64_MAX - kSmall) {
        return Damaged("damaged record", at, pos_ >= bytes_.size());
      }
      z = rest + kSmall;
    }
    if (k >= kKindCount || !IsRead(static_cast<Kind>(k))) {
      if (k == 0) {  // version 1's end mark
        out->kind = Kind::kEnd;
        return z == 0 || Damaged("damaged end mark", at);
      }
      return Damaged("unknown record kind " + std::to_string(k), at);
    }
    // Both the last value and the result lie in [0, kMaxValue]: a larger difference is damage,
    // and checking it first keeps the sum from overflowing.
    const int64_t delta = UnZigZag(z);
    if (delta < -kMaxValue[k] || delta > kMaxValue[k] || last_[k] + delta < 0 ||
        last_[k] + delta > kMaxValue[k]) {
      return Damaged(std::string("value out of range for ") + kKindNames[k], at);
    }
    last_[k] += delta;
    ++reads_;
    out->kind = static_cast<Kind>(k);
    out->value = last_[k];
    return true;
  }
}

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

bool Load(std::vector<uint8_t> bytes, Loaded* out, std::string* error, bool checkBytes) {
  *out = Loaded{};
  if (bytes.empty()) {
    *error = "the file is empty";
    return false;
  }
  Decoder decoder(std::move(bytes), checkBytes);
  if (!decoder.error().empty()) {
    *error = decoder.error();
    return false;
  }
  out->version = decoder.version();
  out->programName = decoder.programName();
  // What the last check (or the header, before any) vouches for, in version 2.
  size_t verifiedReads = 0, verifiedChecks = 0;
  Record r;
  while (decoder.Next(&r)) {
    if (out->endedNormally) {
      *error = "damaged: records after its end mark";
      return false;
    }
    if (r.kind == Kind::kEnd) {
      out->endedNormally = true;
      out->end = r;
    } else if (r.kind == Kind::kCheck) {
      if (r.value == 0)
        out->checks.push_back({r.frame, out->records.size(), r.page, r.pageChecksum});
      verifiedReads = out->records.size();
      verifiedChecks = out->checks.size();
    } else {
      out->records.push_back(r);
    }
  }
  if (!decoder.error().empty() && !decoder.ranOut()) {
    *error = "damaged: " + decoder.error();
    return false;
  }
  if (out->version >= 2 && !out->endedNormally) {
    // Cut off: what follows the last check may be cut inside a record, or damaged where no
    // checksum covers it. The replay goes as far as the checks vouch for.
    out->records.resize(verifiedReads);
    out->checks.resize(verifiedChecks);
    out->cut = true;
    return true;
  }
  if (!decoder.error().empty()) {
    *error = "damaged: " + decoder.error();
    return false;
  }
  return true;
}

// ---- Recording and replaying --------------------------------------------------------------

void Configure(Mode m, const std::string& path, bool skipSleep, const std::string& convertTo) {
  Close();
  State& t = Tape();
  std::lock_guard lock(t.lock);
  if (m == kRecord) {
    t.path = path;
    StartRecording(path);
  } else if (m == kReplay) {
    t.path = path;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadTapeFile(path, &bytes, &error) || !Load(std::move(bytes), &t.tape, &error)) {
      Fail("the tape " + Quoted(path) + " cannot be replayed: " + error);
    }
    if (t.tape.programName != ProgramName()) {
      Fail("the tape " + Quoted(path) + " cannot be replayed: it was recorded from " +
           Printable(t.tape.programName) + ", not from " + ProgramName());
    }
    if (!convertTo.empty()) {
      StartRecording(convertTo);
    } else if (t.tape.version < kVersion) {
      std::fprintf(stderr,
                   "easel: the tape %s is of version %d, which has no checksums: damage to it "
                   "may go unnoticed (EASEL_REPLAY=old EASEL_RECORD=new converts it)\n",
                   Quoted(path).c_str(), t.tape.version);
    }
  } else {
    return;
  }
  detail::skipSleep.store(m == kReplay && skipSleep, std::memory_order_relaxed);
  detail::mode.store(m, std::memory_order_relaxed);
}

void Finish() {
  FinishTape();
}

namespace {

// A page was shown: its checksum chained onto the pages before, and checked or noted every
// kCheckEvery pages.
void Frame(bool havePage, uint64_t pageChecksum) {
  State& t = Tape();
  std::lock_guard lock(t.lock);
  const int m = detail::mode.load(std::memory_order_relaxed);
  if (m == kOff) return;
  CheckOpened();
  ++t.frames;
  const uint64_t page = havePage ? pageChecksum : 0;
  t.pages = XXH3_64bits_withSeed(&page, sizeof page, t.pages);
  if (m == kReplay && t.nextCheck < t.tape.checks.size() &&
      t.tape.checks[t.nextCheck].frame == t.frames) {
    const Loaded::Check& c = t.tape.checks[t.nextCheck++];
    if (c.readsBefore != t.reads) {
      Mismatch("the program showed page " + std::to_string(t.frames) + " after read " +
               std::to_string(t.reads) + ", the recorded run after read " +
               std::to_string(c.readsBefore));
    }
    if (c.page && static_cast<uint32_t>(t.pages) != c.pageChecksum) {
      Mismatch(PagesDiffer(t.checkedFrame, t.frames, t.pages, c.pageChecksum));
    }
    t.checkedFrame = t.frames;
  }
  if (t.encoder && t.frames % kCheckEvery == 0) {
    t.encoder->Check(t.frames, true, t.pages);
    if (!WriteOut(false)) Fail(WriteError());
  }
}

}  // namespace

void FlushForSignal() {
  State& t = Tape();
  std::lock_guard lock(t.lock);
  if (!t.encoder) return;
  t.encoder->CheckBytes();
  WriteOut(true);
}

namespace detail {

int SetupFromEnvironment() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (mode.load(std::memory_order_relaxed) != kUnset) return;  // configured by a test
    const char* record = std::getenv("EASEL_RECORD");
    const char* replay = std::getenv("EASEL_REPLAY");
    const bool recording = record && *record, replaying = replay && *replay;
    if (replaying) {
      // With EASEL_RECORD too, the replay writes the same reads to a tape of this version.
      const char* backend = std::getenv("EASEL_BACKEND");
      const bool headless = !backend || !*backend || std::strcmp(backend, "headless") == 0;
      Configure(kReplay, replay, headless, recording ? record : "");
    } else if (recording) {
      Configure(kRecord, record);
    } else {
      mode.store(kOff, std::memory_order_relaxed);
    }
  });
  return mode.load(std::memory_order_relaxed);
}

int64_t Serve(Kind kind, int arg) {
  State& t = Tape();
  std::lock_guard lock(t.lock);
  CheckOpened();
  ++t.reads;
  const Loaded& tape = t.tape;
  if (t.nextCheck < tape.checks.size() && tape.checks[t.nextCheck].readsBefore < t.reads) {
    Mismatch("the recorded run showed page " + std::to_string(tape.checks[t.nextCheck].frame) +
             " before this read, the program has shown " + std::to_string(t.frames) +
             " pages; program asked for " + Describe(kind, arg));
  }
  if (t.next == tape.records.size()) {
    Mismatch(std::string(tape.endedNormally
                             ? "the tape ended"
                             : "the tape is cut short (its recording did not end normally, or "
                               "its end is damaged)") +
             " after read " + std::to_string(t.reads - 1) + ", program asked for " +
             Describe(kind, arg));
  }
  const Record& r = tape.records[t.next];
  if (r.kind != kind || (kind == Kind::kAsyncKey && r.value >> 1 != (arg & 0xFF))) {
    Mismatch("expected " + Describe(r.kind, r.value >> 1) + ", program asked for " +
             Describe(kind, arg));
  }
  ++t.next;
  if (t.encoder) {
    t.encoder->Put(r.kind, r.value);
    if (!WriteOut(false)) Fail(WriteError());
  }
  if (kind == Kind::kAsyncKey) return (r.value & 1) ? INT16_MIN : 0;
  return r.value;
}

void Note(Kind kind, int arg, int64_t value) {
  State& t = Tape();
  std::lock_guard lock(t.lock);
  ++t.reads;
  if (kind == Kind::kAsyncKey) value = static_cast<int64_t>(arg & 0xFF) * 2 + (value != 0 ? 1 : 0);
  t.encoder->Put(kind, value);
  if (!WriteOut(false)) Fail(WriteError());
}

}  // namespace detail

// ---- Hooks -------------------------------------------------------------------------------------

namespace {

// A replay draws headless unless EASEL_BACKEND names a backend.
const Backend* ReplayBackend() {
  if (CurrentMode() == kReplay) {
    const char* wanted = std::getenv("EASEL_BACKEND");
    if (!wanted || !*wanted) return &kHeadlessBackend;
  }
  return nullptr;
}

static_assert(static_cast<int>(InputKind::kTick) == static_cast<int>(Kind::kTick) &&
                  static_cast<int>(InputKind::kAsyncKey) == static_cast<int>(Kind::kAsyncKey) &&
                  static_cast<int>(InputKind::kDesktopDepth) ==
                      static_cast<int>(Kind::kDesktopDepth),
              "the input kinds are the tape's record kinds");

// Every outside read: live when no tape is in use, else recorded or served from the tape.
int64_t WrapRead(InputKind kind, int arg, LiveRead live) {
  const int m = CurrentMode();
  if (m == kOff) return live(arg);
  const auto k = static_cast<Kind>(kind);
  int64_t value;
  if (m == kReplay) {
    value = detail::Serve(k, arg);
  } else {
    value = live(arg);
    detail::Note(k, arg, value);
  }
  // The desktop's last field is read just before EaselOpen makes the window.
  if (m == kReplay && k == Kind::kDesktopDepth) Tape().openPending = true;
  return value;
}

bool WindowMade() {
  Tape().openPending = false;
  return true;
}

// The shown pages (and the pauses of a program drawing on the shown page); an OpenGL window's
// frames come from the system's rasteriser and are not checked.
void OnFrame(const FrameInfo& info) {
  if (info.kind != FrameKind::kShown && info.kind != FrameKind::kSleep) return;
  if (CurrentMode() == kOff) return;
  uint64_t sum = 0;
  const bool have = capture::ShownChecksum(&sum);
  Frame(have, sum);
}

bool SwallowSleep(uint16_t) {
  return SkipSleep();
}

}  // namespace

extern const Feature kFeature = {
    .name = "tape",
    .backend = ReplayBackend,
    .read = WrapRead,
    .open = WindowMade,
    .frame = OnFrame,
    .sleep = SwallowSleep,
    .exit = FinishTape,
};

}  // namespace easel::tape
