// The web backend (see web.h): frames to the page through a lock-free triple buffer, input
// from the page through a single-producer ring and a futex.
#include "backend/web/web.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

#include "cp1252.h"
#include "easel/easel.h"
#include "keyboard.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include "timectl.h"
#endif

namespace easel::web {

void ToCanvas(const uint32_t* pixels, int width, int height, int pitch, bool bottomUp,
              uint8_t* rgba) {
  for (int y = 0; y < height; ++y) {
    const int from = bottomUp ? height - 1 - y : y;
    const uint32_t* src = pixels + static_cast<ptrdiff_t>(from) * pitch;
    uint8_t* dst = rgba + static_cast<ptrdiff_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = src[x];
      dst[4 * x + 0] = static_cast<uint8_t>(p >> 16);
      dst[4 * x + 1] = static_cast<uint8_t>(p >> 8);
      dst[4 * x + 2] = static_cast<uint8_t>(p);
      dst[4 * x + 3] = 255;
    }
  }
}

void RgbaToCanvas(const uint32_t* rgbaPixels, int width, int height, int pitch, bool bottomUp,
                  uint8_t* rgba) {
  for (int y = 0; y < height; ++y) {
    const int from = bottomUp ? height - 1 - y : y;
    const auto* src =
        reinterpret_cast<const uint8_t*>(rgbaPixels + static_cast<ptrdiff_t>(from) * pitch);
    uint8_t* dst = rgba + static_cast<ptrdiff_t>(y) * width * 4;
    std::copy(src, src + static_cast<ptrdiff_t>(width) * 4, dst);
    for (int x = 0; x < width; ++x) dst[4 * x + 3] = 255;
  }
}

int Cp1252Of(uint32_t codePoint) {
  if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<int>(codePoint);
  }
  if (codePoint < 0x100) return -1;  // control characters, and 0x80..0x9F as code points
  for (int c = 0x80; c < 0xA0; ++c) {
    if (Cp1252ToUnicode(static_cast<uint8_t>(c)) == codePoint) return c;
  }
  return -1;
}

}  // namespace easel::web

#ifdef __EMSCRIPTEN__

// In library_web.js: they run on the page's main thread, the callers wait for them.
extern "C" {
int easel_js_screen(int axis);  // the screen's width (0) or height (1) in device pixels
void easel_js_window(const char* title, int width, int height);
}

namespace easel {
namespace {

// ---- Frames: window thread (or the OpenGL program thread) -> the page's main thread --------
//
// Three slots. The writer owns `back`, the reader owns `front`, and `middle` holds the third
// slot's index, with kFresh set when the writer put a frame there the reader has not taken.
// Each side only ever exchanges its own slot with the middle one, so a slot belongs to exactly
// one side at a time: the page never sees a frame half written, and never waits.
constexpr uint32_t kFresh = 4;

struct Slot {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

struct Frames {
  Slot slots[3];
  std::atomic<uint32_t> middle{1};
  int back = 0;                // writers' (under writerLock)
  int front = 2;               // the page's
  std::mutex writerLock;       // the window thread and an OpenGL program thread may both publish
  std::vector<uint32_t> work;  // the repaint's 0x00RRGGBB frame (window thread)
};

Frames& F() {
  static Frames& frames = *new Frames;
  return frames;
}

// Under writerLock: slot `back` has been filled; make it the newest.
void PublishBack(Frames& f) {
  const uint32_t old =
      f.middle.exchange(static_cast<uint32_t>(f.back) | kFresh, std::memory_order_acq_rel);
  f.back = static_cast<int>(old & 3);
}

// Fills the writers' slot with a width x height frame through fill(rgba) and makes it the
// newest.
template <typename Fill>
void Publish(int width, int height, Fill fill) {
  if (width <= 0 || height <= 0) return;
  Frames& f = F();
  std::lock_guard lock(f.writerLock);
  Slot& slot = f.slots[f.back];
  slot.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  slot.width = width;
  slot.height = height;
  fill(slot.rgba.data());
  PublishBack(f);
}

// ---- Input: the page's main thread -> the window thread -----------------------------------
//
// The page is the only producer of the ring and the window thread its only consumer. Every
// put and every Wake bumps `signal` and wakes the futex on it; WaitMessage reads `signal`
// before it looks for work and sleeps only while it is unchanged, so no wake-up is lost.
constexpr uint32_t kRingSize = 512;

struct Inbox {
  Message ring[kRingSize];
  std::atomic<uint32_t> head{0}, tail{0};  // consumed / produced counts
  std::atomic<uint32_t> signal{0};
  std::atomic<bool> wakePending{false};
  std::atomic<bool> windowExists{false};
  std::atomic<uint32_t> dropped{0};
  std::atomic<int> width{0}, height{0};  // the window's client size
};

Inbox& In() {
  static Inbox& inbox = *new Inbox;
  return inbox;
}

void Signal() {
  Inbox& in = In();
  in.signal.fetch_add(1, std::memory_order_release);
  emscripten_futex_wake(&in.signal, 1);
}

// Main thread only.
void Put(const Message& m) {
  Inbox& in = In();
  if (!in.windowExists.load(std::memory_order_acquire)) return;
  const uint32_t tail = in.tail.load(std::memory_order_relaxed);
  if (tail - in.head.load(std::memory_order_acquire) >= kRingSize) {
    // The window thread is far behind (the page cannot wait for it): the message is lost.
    in.dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  in.ring[tail % kRingSize] = m;
  in.tail.store(tail + 1, std::memory_order_release);
  Signal();
}

bool QueryDesktop(DesktopInfo* out) {
  // The page scales the canvas to fit, so the desktop is the screen, but never smaller than
  // the largest mode a program opens: a window always fits.
  const int w = easel_js_screen(0), h = easel_js_screen(1);
  out->width = std::max(w, 1024);
  out->height = std::max(h, 768);
  out->bitsPerPixel = 32;
  return true;
}

bool CreateWindow(const WindowDesc& desc, int* clientWidth, int* clientHeight) {
  *clientWidth = desc.width;
  *clientHeight = desc.height;
  Inbox& in = In();
  in.width.store(desc.width, std::memory_order_relaxed);
  in.height.store(desc.height, std::memory_order_relaxed);
  in.head.store(in.tail.load(std::memory_order_acquire), std::memory_order_release);
  in.wakePending.store(false, std::memory_order_relaxed);
  in.windowExists.store(true, std::memory_order_release);
  // The page learns the caption and size (the JS side copies the caption before returning).
  easel_js_window(desc.title, desc.width, desc.height);
  return true;
}

void DestroyWindow() {
  In().windowExists.store(false, std::memory_order_release);
}

void WaitMessage(Message* out) {
  Inbox& in = In();
  for (;;) {
    const uint32_t seen = in.signal.load(std::memory_order_acquire);
    const uint32_t head = in.head.load(std::memory_order_relaxed);
    if (head != in.tail.load(std::memory_order_acquire)) {
      *out = in.ring[head % kRingSize];
      in.head.store(head + 1, std::memory_order_release);
      return;
    }
    if (in.wakePending.exchange(false, std::memory_order_acq_rel)) {
      *out = Message{};
      return;
    }
    emscripten_futex_wait(&in.signal, seen, std::numeric_limits<double>::infinity());
  }
}

void Wake() {
  In().wakePending.store(true, std::memory_order_release);
  Signal();
}

bool LockFrame(Frame* out) {
  Frames& f = F();
  const int w = In().width.load(std::memory_order_relaxed);
  const int h = In().height.load(std::memory_order_relaxed);
  f.work.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  out->pixels = f.work.data();
  out->pitch = w;
  out->width = w;
  out->height = h;
  return w > 0 && h > 0;
}

void UnlockFrame() {
  Frames& f = F();
  const int w = In().width.load(std::memory_order_relaxed);
  const int h = In().height.load(std::memory_order_relaxed);
  Publish(w, h, [&](uint8_t* rgba) { web::ToCanvas(f.work.data(), w, h, w, false, rgba); });
}

const char* DriverName() {
  return "browser";
}

}  // namespace

// The page presents, so the window thread's repaint only converts and hands over. OpenGL: the
// entries live in web_gl.cpp when it is built.
const Backend kWebBackend = {
    .name = "web",
    .QueryDesktop = QueryDesktop,
    .CreateWindow = CreateWindow,
    .DestroyWindow = DestroyWindow,
    .WaitMessage = WaitMessage,
    .Wake = Wake,
    .LockFrame = LockFrame,
    .UnlockFrame = UnlockFrame,
    .DriverName = DriverName,
#if EASEL_HAVE_WEB_GL
    .GLCreateContexts = web::WebGLCreateContexts,
    .GLMakeCurrent = web::WebGLMakeCurrent,
    .GLSwapWindow = web::WebGLSwapWindow,
    .GLDeleteContexts = web::WebGLDeleteContexts,
#endif
};

void web::PublishFrame(const uint32_t* pixels, int width, int height, int pitch, bool bottomUp) {
  Publish(width, height,
          [&](uint8_t* rgba) { web::RgbaToCanvas(pixels, width, height, pitch, bottomUp, rgba); });
}

}  // namespace easel

// ---- The page's entries (main thread) ------------------------------------------------------
extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* easel_web_frame() {
  using namespace easel;
  Frames& f = F();
  if ((f.middle.load(std::memory_order_acquire) & kFresh) == 0) return nullptr;
  const uint32_t old = f.middle.exchange(static_cast<uint32_t>(f.front), std::memory_order_acq_rel);
  f.front = static_cast<int>(old & 3);
  return f.slots[f.front].rgba.data();
}

EMSCRIPTEN_KEEPALIVE int easel_web_frame_width() {
  return easel::F().slots[easel::F().front].width;
}

EMSCRIPTEN_KEEPALIVE int easel_web_frame_height() {
  return easel::F().slots[easel::F().front].height;
}

EMSCRIPTEN_KEEPALIVE void easel_web_key(int down, int vk, int mods, int codePoint) {
  using namespace easel;
  if (vk <= 0 || vk > 254) return;
  Message m;
  m.kind = down ? MsgKind::kKeyDown : MsgKind::kKeyUp;
  m.vk = vk;
  m.mods = mods & (kModShift | kModCtrl | kModAlt);
  Put(m);
  if (!down) return;
  int c = keyboard::ControlChar(vk, m.mods);
  if (c < 0 && codePoint > 0) c = web::Cp1252Of(static_cast<uint32_t>(codePoint));
  if (c < 0) return;
  Message ch;
  ch.kind = MsgKind::kChar;
  ch.code = c;
  ch.mods = m.mods;
  Put(ch);
}

EMSCRIPTEN_KEEPALIVE void easel_web_mouse(int kind, int x, int y, int buttons, int mods,
                                          int wheel) {
  using namespace easel;
  static constexpr MsgKind kKinds[] = {MsgKind::kMouseMove, MsgKind::kMouseDown, MsgKind::kMouseUp,
                                       MsgKind::kMouseWheel};
  if (kind < 0 || kind > 3) return;
  Message m;
  m.kind = kKinds[kind];
  m.x = x;
  m.y = y;
  m.buttons = buttons & (kMouseLeft | kMouseRight | kMouseMiddle);
  m.mods = mods & (kModShift | kModCtrl | kModAlt);
  m.wheel = wheel;
  Put(m);
}

EMSCRIPTEN_KEEPALIVE void easel_web_close() {
  easel::Message m;
  m.kind = easel::MsgKind::kCloseRequest;
  easel::Put(m);
}

EMSCRIPTEN_KEEPALIVE int easel_web_state(int what) {
  // timectl's snapshot takes its lock for a few loads; the page asks at most once a frame.
  const easel::timectl::Snapshot s = easel::timectl::State();
  switch (what) {
    case 0:
      return s.paused ? 1 : 0;
    case 1:
      return s.speed;
    case 2:
      return static_cast<int>(s.boundaries & 0x7FFFFFFF);
    case 3:
      return s.fps;
    default:
      return -1;
  }
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
