/*
 * Records what a program shows, frame by frame: a checksum line per frame, chosen frames and the
 * last one as PNG files, and a GIF of the first frames, as the environment or a test's Configure
 * asks. The frame hook hands each shown frame to TakeFrame, which works under one recursive lock
 * and reads either the shown page or an OpenGL window picture already read back. detail::state
 * starts unset and becomes off or on the first time it is consulted. The GIF lags one frame
 * behind: the newest frame is held until the next one gives its delay. Finish completes the files
 * and resets everything, and it runs at exit, before reconfiguring, and on a thread woken through
 * a pipe by a caught SIGINT, SIGTERM or SIGHUP.
 */
#include "capture.h"

#define XXH_INLINE_ALL  // the hash compiled in: the library links no more than before
#include <xxhash.h>
//
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "easel/easel.h"
#include "hooks.h"
#include "tape.h"

namespace easel::capture {

namespace detail {
// kUnset until the environment or Configure decides, then kOff or kOn; the hooks read it relaxed
// so they can skip all work when nothing is captured.
std::atomic<int> state{0};
}  // namespace detail

namespace {

// The three values of detail::state.
constexpr int kUnset = 0, kOff = 1, kOn = 2;
constexpr int kMinDelayCs = 2;  // viewers show shorter GIF delays as a tenth of a second

void Warn(const std::string& message) {
  std::fprintf(stderr, "easel: %s\n", message.c_str());
}

// ---- PNG ------------------------------------------------------------------------------------

// The libpng calls, apart so that the jump back on an error crosses no object with a destructor.
bool EncodePng(std::FILE* file, const Picture& p, png_bytep* rows, png_colorp colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when libpng jumps back on an error; that case and a missing info struct
  // both end here, destroying what was made.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               p.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // All 256 palette entries are written, whatever indices the picture uses.
  if (p.indexed) png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---- What is being captured (program thread) ------------------------------------------------

struct State {
  // The program thread's frames, and the finishing after a signal on another thread.
  std::recursive_mutex lock;
  Settings settings;
  // Frames counted since Configure, the first being 1; it numbers the checksum lines and the PNG
  // names.
  uint64_t frame = 0;
  std::FILE* checksums = nullptr;
  size_t nextPng = 0;  // index into settings.pngFrames
  Picture last;        // the last frame shown, for pngLast
  bool haveLast = false;
  GifWriter gif;
  bool gifFailed = false;
  uint64_t gifTaken = 0;  // frames handed to the GIF (the held one included)
  Picture held;           // the newest frame, written once the next one gives its delay
  bool haveHeld = false;
  uint64_t heldAt = 0;  // when it was shown (ns)
  // The delay the held frame gets when GifClose writes it: the last one measured.
  int lastDelay = kMinDelayCs;
};

State& Capture() {
  static State& state = *new State;  // never destroyed: exit handlers still use it
  return state;
}

// Example: frame 42 with pngDir "out" and program name "demo" gives out/demo-000042.png. Numbers
// wider than six digits simply grow.
std::string FramePath(uint64_t frame) {
  char name[64];
  std::snprintf(name, sizeof name, "-%06" PRIu64 ".png", frame);
  return Capture().settings.pngDir + "/" + tape::ProgramName() + name;
}

// A failed write only warns; capturing goes on.
void SavePng(const std::string& path, const Picture& picture) {
  std::string error;
  if (!WritePng(path, picture, &error)) Warn("cannot write " + path + ": " + error);
}

// A failure sets gifFailed, which stops TakeFrame from offering more frames and stops GifClose
// from adding the held one.
void GifAdd(const Picture& picture, int delayCs) {
  State& s = Capture();
  std::string error;
  if (!s.gif.Add(picture, delayCs, &error)) {
    Warn("cannot write " + s.settings.gif + ": " + error);
    s.gifFailed = true;
  }
}

// The held frame is written with the last measured delay so that the final frame is kept, and then
// the file is ended. A close error is reported only when no earlier failure has already been
// reported.
void GifClose() {
  State& s = Capture();
  if (s.haveHeld && s.gif.open() && !s.gifFailed) GifAdd(s.held, s.lastDelay);
  s.haveHeld = false;
  std::string error;
  if (s.gif.open() && !s.gif.Close(&error) && !s.gifFailed) {
    Warn("cannot write " + s.settings.gif + ": " + error);
  }
}

// A checksum line could not be written: said once, and no more are tried.
void ChecksumsFailed(int error) {
  State& s = Capture();
  Warn("cannot write " + s.settings.checksums + " (EASEL_CHECKSUMS): " + std::strerror(error) +
       "; no more checksums are written");
  // With the file closed and null, TakeFrame writes no more checksums.
  std::fclose(s.checksums);
  s.checksums = nullptr;
}

// The first frame opens the file, which fixes the GIF's size and global palette; a true-colour
// first frame turns GIF output off for the run. Each later frame fixes the held frame's delay from
// the time between them. Example: frames 53 ms apart give lround(5.3) = 5 centiseconds, while 12
// ms gives 1, raised to 2.
void TakeGifFrame(const Picture& picture) {
  State& s = Capture();
  const auto now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
  if (s.gifTaken == 0) {
    std::string error;
    if (!picture.indexed) {
      Warn("EASEL_CAPTURE_GIF: only palette pages can be written as GIF frames");
      s.gifFailed = true;
      return;
    }
    if (!s.gif.Open(s.settings.gif, picture, &error)) {
      Warn("cannot write " + s.settings.gif + ": " + error);
      s.gifFailed = true;
      return;
    }
  }
  if (s.haveHeld) {
    // Rounded to centiseconds; replays run at no particular pace, so they get a fixed delay.
    const int delay =
        s.settings.fixedDelay
            ? kMinDelayCs
            : static_cast<int>(std::lround(static_cast<double>(now - s.heldAt) / 1e7));
    // A GIF delay is a 16-bit field, hence the upper bound.
    s.lastDelay = std::clamp(delay, kMinDelayCs, 65535);
    GifAdd(s.held, s.lastDelay);
  }
  s.held = picture;
  s.haveHeld = true;
  s.heldAt = now;
  // After gifFrames frames the file is completed, and TakeFrame's gifNow stays false from then on.
  if (++s.gifTaken == s.settings.gifFrames) GifClose();
}

// Runs once per process, and does nothing when Configure has already set the state. An unset
// EASEL_CAPTURE_FRAMES means the last frame only, and a bad list keeps its valid items. An unset
// EASEL_CAPTURE_GIF_FRAMES leaves gifFrames as Settings gives it.
void SetupFromEnvironment() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (detail::state.load(std::memory_order_relaxed) != kUnset) return;  // set by a test
    Settings s;
    auto env = [](const char* name) {
      const char* v = std::getenv(name);
      return std::string(v ? v : "");
    };
    s.checksums = env("EASEL_CHECKSUMS");
    s.pngDir = env("EASEL_CAPTURE_PNG");
    s.gif = env("EASEL_CAPTURE_GIF");
    const std::string frames = env("EASEL_CAPTURE_FRAMES");
    if (frames.empty()) {
      s.pngLast = true;
    } else if (!ParseFrames(frames, &s.pngFrames, &s.pngLast)) {
      Warn("EASEL_CAPTURE_FRAMES=" + frames +
           ": expected frame numbers (from 1) and \"last\", separated by commas; the valid ones "
           "are used");
    }
    const std::string count = env("EASEL_CAPTURE_GIF_FRAMES");
    if (!count.empty() && !ParseCount(count, &s.gifFrames)) {
      Warn("EASEL_CAPTURE_GIF_FRAMES=" + count +
           ": expected a frame count (a whole number from 1); 200 frames are written");
      s.gifFrames = 200;
    }
    // The PNG directory must already exist; it is never created.
    if (!s.pngDir.empty()) {
      struct stat st {};
      std::string why;
      if (::stat(s.pngDir.c_str(), &st) != 0) {
        why = std::strerror(errno);
      } else if (!S_ISDIR(st.st_mode)) {
        why = "not a directory";
      }
      if (!why.empty()) {
        Warn("EASEL_CAPTURE_PNG=" + s.pngDir + ": " + why + "; no PNG frames are written");
        s.pngDir.clear();
      }
    }
    // Replayed frames get the fixed delay instead of a measured one.
    s.fixedDelay = tape::Replaying();
    Configure(s);
  });
}

}  // namespace

// Hashes the indices and then all 256 palette colours as packed r, g, b bytes, so two pages with
// the same indices but different colours give different sums.
uint64_t Checksum(const uint8_t* indices, size_t count, const palette::Rgb* pal) {
  XXH3_state_t state;
  // A stack-allocated XXH3 state is initialised before the reset, as xxhash asks.
  XXH3_INITSTATE(&state);
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, indices, count);
  uint8_t rgb[3 * 256];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = pal[i].r, rgb[3 * i + 1] = pal[i].g, rgb[3 * i + 2] = pal[i].b;
  }
  XXH3_64bits_update(&state, rgb, sizeof rgb);
  return XXH3_64bits_digest(&state);
}

uint64_t Checksum(const uint32_t* pixels, size_t count) {
  static_assert(std::endian::native == std::endian::little,
                "true-colour checksums hash the pixels as little-endian words in place");
  // count is in pixels, so four bytes each are hashed.
  return XXH3_64bits(pixels, count * sizeof *pixels);
}

// Copies the shown page: indices with their palette, or pixels with the palette zeroed. False when
// the view gives the page no pixels.
bool ShownPicture(Picture* out) {
  PageView view;
  const int page = view.showPage();
  out->width = view.width();
  out->height = view.height();
  out->indexed = view.indexed();
  if (view.indexed()) {
    const std::span<const uint8_t> pixels = view.Page8(page);
    if (pixels.empty()) return false;
    out->indices.assign(pixels.begin(), pixels.end());
    out->pixels.clear();
    std::copy(view.palette(), view.palette() + 256, out->palette);
  } else {
    const std::span<const uint32_t> pixels = view.Page32(page);
    if (pixels.empty()) return false;
    out->pixels.assign(pixels.begin(), pixels.end());
    out->indices.clear();
    std::fill(std::begin(out->palette), std::end(out->palette), palette::Rgb{});
  }
  return true;
}

// The checksum of the shown page, hashed where it lies.
bool ShownChecksum(uint64_t* out) {
  PageView view;
  const int page = view.showPage();
  const size_t n = static_cast<size_t>(view.width()) * static_cast<size_t>(view.height());
  if (view.indexed()) {
    const std::span<const uint8_t> pixels = view.Page8(page);
    if (pixels.empty()) return false;
    *out = Checksum(pixels.data(), n, view.palette());
  } else {
    const std::span<const uint32_t> pixels = view.Page32(page);
    if (pixels.empty()) return false;
    *out = Checksum(pixels.data(), n);
  }
  return true;
}

uint64_t Checksum(const Picture& p) {
  if (p.indexed) return Checksum(p.indices.data(), p.indices.size(), p.palette);
  return Checksum(p.pixels.data(), p.pixels.size());
}

// Refuses an empty picture, or one whose pixel count is not width * height. Palette pictures
// become palette PNGs whose row pointers point straight into indices. True colour is expanded to
// an RGB byte copy through palette::FromValue. On any failure, including the close, the partial
// file is removed.
bool WritePng(const std::string& path, const Picture& p, std::string* error) {
  const auto w = static_cast<size_t>(p.width), h = static_cast<size_t>(p.height);
  if (w == 0 || h == 0 || (p.indexed ? p.indices.size() : p.pixels.size()) != w * h) {
    *error = "no picture";
    return false;
  }
  std::vector<uint8_t> rgb;
  std::vector<png_bytep> rows(h);
  png_color colours[256];
  if (p.indexed) {
    for (size_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(p.indices.data() + y * w);
    for (int i = 0; i < 256; ++i)
      colours[i] = png_color{p.palette[i].r, p.palette[i].g, p.palette[i].b};
  } else {
    rgb.resize(3 * w * h);
    for (size_t i = 0; i < w * h; ++i) {
      const palette::Rgb c = palette::FromValue(p.pixels[i]);
      rgb[3 * i] = c.r, rgb[3 * i + 1] = c.g, rgb[3 * i + 2] = c.b;
    }
    for (size_t y = 0; y < h; ++y) rows[y] = rgb.data() + 3 * y * w;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  bool ok = EncodePng(file, p, rows.data(), colours);
  // fclose runs first, so the file is closed whatever EncodePng returned.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    *error = "libpng could not write the picture";
    std::remove(path.c_str());
  }
  return ok;
}

// ---- GIF ------------------------------------------------------------------------------------

namespace {

// Falls back to the code's number when giflib has no text for it.
std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

ColorMapObject* MakeColourMap(const palette::Rgb* pal) {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = GifColorType{pal[i].r, pal[i].g, pal[i].b};
  return GifMakeMapObject(256, colours);
}

// Compares all 256 entries.
bool SamePalette(const Picture& a, const Picture& b) {
  return std::equal(std::begin(a.palette), std::end(a.palette), std::begin(b.palette));
}

}  // namespace

// Completes an open file and drops any error.
GifWriter::~GifWriter() {
  std::string ignored;
  Close(&ignored);
}

// Any open file is closed first. Only palette pictures of up to 65535 pixels each way are
// accepted, the limit of the GIF size fields. The first picture's palette becomes the global
// table, and the picture is kept as global_ so that Add can leave out a local table for frames
// that share it. On a failure after the file is open, Close ends it, and the giflib error is
// returned.
bool GifWriter::Open(const std::string& path, const Picture& first, std::string* error) {
  Close(error);
  if (!first.indexed || first.width <= 0 || first.height <= 0 || first.width > 65535 ||
      first.height > 65535) {
    *error = "not a palette picture of a size GIF can hold";
    return false;
  }
  // Created like every other file (0666 less the umask); giflib's own open makes it 0600.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  int code = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &code);
  if (!gif) {
    ::close(fd);
    *error = GifError(code);
    return false;
  }
  gif_ = gif;
  global_ = first;
  // With nothing to compare against, the first Add writes the whole frame.
  haveLast_ = false;
  // Selects the GIF89 format, which the extensions written below and in Add require.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = MakeColourMap(first.palette);
  // 8 bits of colour resolution for a 256-entry table; background index 0.
  bool ok = map && EGifPutScreenDesc(gif, first.width, first.height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  // Loop forever.
  static const GifByteType kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  // Leader, the two blocks in order, then the trailer; && stops at the first failure.
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kApp, kApp) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  if (!ok) {
    *error = GifError(gif->Error);
    std::string ignored;
    Close(&ignored);
  }
  return ok;
}

// Writes only the rectangle that differs from the last added frame. DISPOSE_DO_NOT leaves the
// earlier frames on the canvas, so the rectangle laid over them gives the whole picture. Example:
// a 320 x 200 frame that differs in rows 10 to 12, at columns 5..40 and 7..30, gives left 5, top
// 10, right 40 and bottom 12: a 36 x 3 image at (5, 10).
bool GifWriter::Add(const Picture& p, int delayCs, std::string* error) {
  auto* gif = static_cast<GifFileType*>(gif_);
  if (!gif) {
    *error = "not open";
    return false;
  }
  if (!p.indexed || p.width != global_.width || p.height != global_.height) {
    *error = "the frame's size or kind differs from the first frame's";
    return false;
  }
  // The rectangle that differs from the canvas; all of it when the palette changed.
  const int w = p.width;
  int left = 0, top = 0, right = w - 1, bottom = p.height - 1;
  // A changed palette recolours every pixel, so in that case the whole frame is written.
  if (haveLast_ && SamePalette(p, last_)) {
    // An empty rectangle, which any differing row widens.
    left = w, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y) {
      const uint8_t* a = p.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      const uint8_t* b = last_.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      if (std::memcmp(a, b, static_cast<size_t>(w)) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      // The row is known to differ, so both scans stop inside it.
      int x0 = 0, x1 = w - 1;
      while (a[x0] == b[x0]) ++x0;
      while (a[x1] == b[x1]) --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    if (right < 0) left = top = right = bottom = 0;  // unchanged: one pixel, for the delay
  }
  GraphicsControlBlock gcb;
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = std::clamp(delayCs, 0, 65535);
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&gcb, extension);
  // A local colour table only when the palette differs from the global one.
  ColorMapObject* local = SamePalette(p, global_) ? nullptr : MakeColourMap(p.palette);
  if (!local && gif->Image.ColorMap) {
    // giflib drops the previous frame's table here without freeing it.
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  bool ok =
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
      EGifPutImageDesc(gif, left, top, right - left + 1, bottom - top + 1, false, local) == GIF_OK;
  GifFreeMapObject(local);
  // Each row of the rectangle, right - left + 1 pixels wide, starting at column `left`.
  for (int y = top; ok && y <= bottom; ++y) {
    auto* row = const_cast<GifPixelType*>(p.indices.data() +
                                          static_cast<size_t>(y) * static_cast<size_t>(w) +
                                          static_cast<size_t>(left));
    ok = EGifPutLine(gif, row, right - left + 1) == GIF_OK;
  }
  if (!ok) {
    *error = GifError(gif->Error);
    return false;
  }
  // Kept only after a successful write, for the next Add to compare against.
  last_ = p;
  haveLast_ = true;
  return true;
}

// gif_ is cleared before the close, so a failed close is not tried again, for instance by the
// destructor.
bool GifWriter::Close(std::string* error) {
  auto* gif = static_cast<GifFileType*>(gif_);
  if (!gif) return true;
  gif_ = nullptr;
  int code = 0;
  if (EGifCloseFile(gif, &code) != GIF_OK) {
    *error = GifError(code);
    return false;
  }
  return true;
}

// ---- Settings and hooks ---------------------------------------------------------------------

bool ParseCount(const std::string& text, uint64_t* out) {
  // Digits only, and at most 19 of them, so strtoull cannot go past uint64; zero is refused.
  // Example: "200" gives 200, while "+5", " 5", "0" and "" fail.
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const uint64_t n = std::strtoull(text.c_str(), nullptr, 10);
  if (n == 0) return false;
  *out = n;
  return true;
}

// Splits on commas and trims spaces, taking "last" or a count from each item. Any bad item makes
// the result false, but the valid ones are kept. The frames end sorted and without duplicates, as
// TakeFrame's forward scan needs. Example: "5, last,3,5,x" gives {3, 5}, *last true, result false.
// With the <= bound, a trailing comma yields one more, empty, item, which fails.
bool ParseFrames(const std::string& text, std::vector<uint64_t>* frames, bool* last) {
  frames->clear();
  *last = false;
  bool ok = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    uint64_t n = 0;
    if (item == "last") {
      *last = true;
    } else if (ParseCount(item, &n)) {
      frames->push_back(n);
    } else {
      ok = false;
    }
    start = end + 1;
  }
  std::sort(frames->begin(), frames->end());
  frames->erase(std::unique(frames->begin(), frames->end()), frames->end());
  return ok;
}

void Configure(const Settings& settings) {
  State& s = Capture();
  std::lock_guard lock(s.lock);
  // Any earlier capture is completed first, so reconfiguring loses no half-written file.
  Finish();
  s.settings = settings;
  // On whenever any output is named, even if the checksum file cannot be opened.
  const bool on = !settings.checksums.empty() || !settings.pngDir.empty() || !settings.gif.empty();
  if (!settings.checksums.empty()) {
    s.checksums = std::fopen(settings.checksums.c_str(), "w");
    if (s.checksums) {
      setvbuf(s.checksums, nullptr, _IOLBF, 0);  // complete lines even if the program is killed
    } else {
      Warn("EASEL_CHECKSUMS=" + settings.checksums + ": " + std::strerror(errno) +
           "; no checksums are written");
    }
  }
  // Signals are caught only once something could be left unwritten.
  if (on) CatchEndingSignals();
  detail::state.store(on ? kOn : kOff, std::memory_order_relaxed);
}

// Runs at exit, after a caught signal and from Configure; a second call finds nothing open and
// only resets. The held GIF frame and the last PNG are written before the settings are cleared,
// because FramePath reads pngDir from them.
void Finish() {
  State& s = Capture();
  std::lock_guard lock(s.lock);
  if (s.checksums && std::fclose(s.checksums) != 0) {
    Warn("cannot write " + s.settings.checksums + " (EASEL_CHECKSUMS): " + std::strerror(errno));
  }
  s.checksums = nullptr;
  GifClose();
  if (s.haveLast) SavePng(FramePath(s.frame), s.last);
  s.settings = Settings{};
  s.frame = 0;
  s.nextPng = 0;
  s.last = Picture{};
  s.haveLast = s.gifFailed = false;
  s.gifTaken = 0;
  s.held = Picture{};
  s.heldAt = 0;
  s.lastDelay = kMinDelayCs;
  // Only kOn turns to kOff, so an unset state stays unset and the environment is still read later.
  if (detail::state.load(std::memory_order_relaxed) == kOn) {
    detail::state.store(kOff, std::memory_order_relaxed);
  }
}

namespace {

// One more frame: its checksum, PNG and GIF frame as the settings ask. given is the frame's
// picture when the caller has it (an OpenGL window frame); otherwise the shown page is read,
// and copied only when a picture is wanted.
void TakeFrame(Picture* given) {
  State& s = Capture();
  std::lock_guard lock(s.lock);
  if (detail::state.load(std::memory_order_relaxed) != kOn) return;  // finished meanwhile
  ++s.frame;
  if (s.checksums) {
    uint64_t sum = 0;
    // The checksum of `given` is taken before the picture is moved out of it below.
    const bool have = given ? (sum = Checksum(*given), true) : ShownChecksum(&sum);
    if (have && std::fprintf(s.checksums, "%" PRIu64 " %016" PRIx64 "\n", s.frame, sum) < 0) {
      ChecksumsFailed(errno);
    }
  }
  const std::vector<uint64_t>& frames = s.settings.pngFrames;
  while (s.nextPng < frames.size() && frames[s.nextPng] < s.frame) ++s.nextPng;
  const bool pngNow =
      !s.settings.pngDir.empty() && s.nextPng < frames.size() && frames[s.nextPng] == s.frame;
  const bool pngLast = !s.settings.pngDir.empty() && s.settings.pngLast;
  const bool gifNow = !s.settings.gif.empty() && !s.gifFailed && s.gifTaken < s.settings.gifFrames;
  // When nothing wants a picture, the page is not copied.
  if (!pngNow && !pngLast && !gifNow) return;
  Picture picture;
  if (given) {
    picture = std::move(*given);
  } else if (!ShownPicture(&picture)) {
    return;
  }
  if (pngNow) SavePng(FramePath(s.frame), picture);
  if (gifNow) TakeGifFrame(picture);
  if (pngLast) {
    // Every frame is kept, because which one is the last is known only at Finish.
    s.last = std::move(picture);
    s.haveLast = true;
  }
}

}  // namespace

void detail::Shown() {
  // The first call reads the environment.
  if (state.load(std::memory_order_relaxed) == kUnset) SetupFromEnvironment();
  if (state.load(std::memory_order_relaxed) != kOn) return;
  TakeFrame(nullptr);
}

bool Capturing() {
  if (detail::state.load(std::memory_order_relaxed) == kUnset) SetupFromEnvironment();
  return detail::state.load(std::memory_order_relaxed) == kOn;
}

void OnWindowFrame(Picture&& frame) {
  if (Capturing()) TakeFrame(&frame);
}

void PrintScreen() {
  // Nobody presses keys in a headless window: only tests that name a directory want pictures.
  const char* dir = std::getenv("EASEL_SCREENSHOT_DIR");
  // In the headless backend, screenshots are written only when EASEL_SCREENSHOT_DIR is set to
  // something.
  if (CurrentBackend() == &kHeadlessBackend && !(dir && *dir)) return;
  Picture picture;
  if (!ShownPicture(&picture)) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char millis[8];
  std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms.count()));
  // The name ends in the local time down to the millisecond, so presses in different seconds or
  // milliseconds give different files.
  const std::string path = std::string(dir && *dir ? dir : ".") + "/easel-" + tape::ProgramName() +
                           "-" + stamp + millis + ".png";
  std::string error;
  if (WritePng(path, picture, &error)) {
    Warn("screenshot saved to " + path);
  } else {
    Warn("cannot save a screenshot to " + path + ": " + error);
  }
}

// ---- Ending signals ------------------------------------------------------------------------
//
// SIGINT, SIGTERM and SIGHUP end a program by default with nothing written: a GIF without its
// trailer, no "last" PNG. While something is captured (or a tape recorded) they are caught. The
// handler only writes the signal's number to a pipe (async-signal-safe); a thread waiting on it
// completes the files under the capture lock, so never in the middle of a frame, flushes the
// tape, and then raises the signal again with its default disposition, so the process ends with
// the usual status. Signals a program handles or ignores itself are left alone.

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
int signalPipe[2] = {-1, -1};

// Only write and errno are touched. errno is put back because the interrupted code may read it. If
// the byte cannot be written, the default action runs at once.
void OnEndingSignal(int sig) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(sig);
  if (::write(signalPipe[1], &byte, 1) != 1) {
    std::signal(sig, SIG_DFL);  // nobody to finish: end as usual
    std::raise(sig);
  }
  errno = saved;
}

// Waits for the first signal byte, reading again after a failed read; only that one signal is
// handled, and then the process ends. The signal is unblocked for this thread so that raise
// delivers it here.
[[noreturn]] void FinishAfterSignal() {
  unsigned char byte = 0;
  while (::read(signalPipe[0], &byte, 1) != 1) {
  }
  const int sig = byte;
  Finish();
  tape::FlushForSignal();
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  std::_Exit(128 + sig);  // not reached: the default disposition ends the process
}

}  // namespace

// Once per process; if the pipe cannot be made, no signal is caught. Only signals still at their
// default disposition get the handler, and SA_RESTART makes interrupted system calls in the
// program resume.
void CatchEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
    std::thread(FinishAfterSignal).detach();
    for (const int sig : kEndingSignals) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = OnEndingSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(sig, &action, nullptr);
    }
  });
}

// ---- Hooks ---------------------------------------------------------------------------------

namespace {

// Other frames go to detail::Shown, which reads the environment on its first call; kOff returns
// early. A swap's window is read back only while capturing is on.
void OnFrame(const FrameInfo& info) {
  if (info.kind == FrameKind::kSwapped) return;  // counted before the swap, with its pixels
  if (info.kind != FrameKind::kSwap) {
    if (detail::state.load(std::memory_order_relaxed) != kOff) detail::Shown();
    return;
  }
  // An OpenGL window frame, read back just before the swap that shows it.
  if (!Capturing() || !info.readWindow) return;
  WindowPixels window;
  if (!info.readWindow(&window)) return;
  Picture picture;
  picture.indexed = false;
  picture.width = window.width;
  picture.height = window.height;
  picture.pixels = std::move(window.pixels);
  TakeFrame(&picture);
}

// Print Screen is not in the key table, so no program sees it in its queue.
bool OnKey(int vk, bool down, bool repeat) {
  // Auto-repeats are ignored, so holding the key saves one screenshot.
  if (vk == EaselVkSnapshot && down && !repeat) PrintScreen();
  return false;
}

}  // namespace

// Registers the frame, key and exit hooks; exit runs Finish.
extern const Feature kFeature = {
    .name = "capture",
    .frame = OnFrame,
    .key = OnKey,
    .exit = Finish,
};

}  // namespace easel::capture
