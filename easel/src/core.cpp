// The window, its thread and the pages, and the process's one ordered ending.
//
// EaselOpen starts the window thread and polls every 10 ms until the window exists; the
// window thread creates the window and the pages, then serves backend messages until
// EaselClose asks it to end, which EaselClose also awaits by polling every 10 ms. Showing a
// page only asks for a repaint; the window thread copies the shown page to the screen under
// graphicsLock, so the program thread never copies pixels to the screen itself.
//
// Optional features attach through the hook table (hooks.h); this file names none of them.
#include "core.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cp1252.h"
#include "easel/easel.h"
#include "hooks.h"
#include "input.h"
#include "keyboard.h"
#include "mouse.h"

namespace easel {
namespace {

// The frame a window system puts around a framed client area, counted once for sizing:
// two dialog-frame borders across, two borders and a caption bar down.
constexpr int kFrameX = 2 * 3;
constexpr int kFrameY = 2 * 3 + 19;

constexpr int kPollMs = 10;

struct ModeSize {
  int width, height;
};

// The client size a mode asks for; mode 10 leaves it to the window system (0 x 0).
ModeSize ClientSizeFor(int mode, const DesktopInfo& desk) {
  switch (mode) {
    case 1:
      return {320, 200};
    case 2:
      return {640, 200};
    case 3:
      return {640, 350};
    case 4:
      return {640, 480};
    case 5:
      return {720, 350};
    case 6:
      return {800, 600};
    case 7:
      return {1024, 768};
    case 8:
      return {1280, 1024};
    case 10:
      return {0, 0};
    case 11:
      return {desk.width - kFrameX, desk.height - kFrameY};
    case 12:
      return {desk.width, desk.height};
    case 13:
      return {0, 0};  // a custom size that nothing sets
    default:
      return {65535, 65535};
  }
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Hooks ---------------------------------------------------------------------------------

template <typename Slot, typename... Args>
void Each(Slot Feature::*slot, Args... args) {
  for (const Feature* f : Features()) {
    if (f->*slot) (f->*slot)(args...);
  }
}

template <typename Slot, typename... Args>
void EachReversed(Slot Feature::*slot, Args... args) {
  const auto features = Features();
  for (auto it = features.rbegin(); it != features.rend(); ++it) {
    if ((*it)->*slot) ((*it)->*slot)(args...);
  }
}

void BeforePage() {
  Each(&Feature::beforePage);
}
void AfterPage() {
  Each(&Feature::afterPage);
}

// EaselUpdate(2): whether a feature showed the frame itself (an OpenGL buffer swap).
bool Swapped() {
  for (const Feature* f : Features()) {
    if (f->swap && f->swap()) return true;
  }
  return false;
}

// ---- Window thread -------------------------------------------------------------------------

void CreatePages(int width, int height) {
  Library& lib = Lib();
  std::lock_guard lock(lib.graphicsLock);
  lib.width = width;
  lib.height = height;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (int p = 0; p < kPages; ++p) {
    if (lib.paletteMode) {
      lib.pages8[p].assign(n, 0);
      lib.pages32[p].clear();
    } else {
      lib.pages32[p].assign(n, 0);
      lib.pages8[p].clear();
    }
  }
  for (auto& c : lib.colourTable) c = palette::Rgb{};
  for (auto& c : lib.screenLut) c = 0;
}

void FreePages() {
  Library& lib = Lib();
  std::lock_guard lock(lib.graphicsLock);
  for (int p = 0; p < kPages; ++p) {
    std::vector<uint8_t>().swap(lib.pages8[p]);
    std::vector<uint32_t>().swap(lib.pages32[p]);
  }
}

// Copies the shown page to the window.
void Paint() {
  Library& lib = Lib();
  Stats& stats = GetStats();
  const bool timed = stats.enabled.load(std::memory_order_relaxed);
  const uint64_t start = timed ? NowNs() : 0;
  Frame frame;
  for (const Feature* f : Features()) {
    if (f->paint && f->paint()) return;  // a feature presented the page its own way
  }
  {
    std::lock_guard lock(lib.graphicsLock);
    if (!lib.backend->LockFrame(&frame)) return;
    const int page = lib.showPage.load(std::memory_order_relaxed);
    const int w = std::min(frame.width, lib.width), h = std::min(frame.height, lib.height);
    if (lib.paletteMode) {
      raster::Surface8 src{lib.pages8[page].data(), w, h, lib.width};
      raster::ToRgb(src, lib.screenLut, frame.pixels, frame.pitch);
    } else {
      raster::Surface32 src{lib.pages32[page].data(), w, h, lib.width};
      raster::ToRgb(src, frame.pixels, frame.pitch);
    }
  }
  lib.backend->UnlockFrame();
  if (timed) {
    stats.paintNs.fetch_add(NowNs() - start, std::memory_order_relaxed);
    stats.paints.fetch_add(1, std::memory_order_relaxed);
  }
}

// The keys down as the window thread last saw them, so the key hook can tell a repeat.
std::bitset<256>& KeysDown() {
  static std::bitset<256>& down = *new std::bitset<256>;
  return down;
}

// A key message through the features' key hooks; false when one of them consumed it.
bool OfferKey(int vk, bool down) {
  bool repeat = false;
  if (vk >= 0 && vk < 256) {
    repeat = down && KeysDown()[static_cast<size_t>(vk)];
    KeysDown()[static_cast<size_t>(vk)] = down;
  }
  for (const Feature* f : Features()) {
    if (f->key && f->key(vk, down, repeat)) {
      RequestRepaint();  // a feature that takes keys may show its state on the window
      return false;
    }
  }
  return true;
}

// A character through the features' character hooks; false when one of them consumed it.
bool OfferChar(int code) {
  for (const Feature* f : Features()) {
    if (f->character && f->character(code)) {
      RequestRepaint();
      return false;
    }
  }
  return true;
}

// A mouse message through the features' mouse hooks (which may move it into page
// coordinates); false when one of them consumed it.
bool OfferMouse(Message* m) {
  for (const Feature* f : Features()) {
    if (f->mouse && f->mouse(m)) return false;
  }
  return true;
}

void Dispatch(const Message& m) {
  switch (m.kind) {
    case MsgKind::kKeyDown:
      if (OfferKey(m.vk, true)) keyboard::OnKeyDown(m.vk, m.mods);
      break;
    case MsgKind::kKeyUp:
      if (OfferKey(m.vk, false)) keyboard::OnKeyUp(m.vk);
      break;
    case MsgKind::kChar:
      if (OfferChar(m.code)) keyboard::OnChar(m.code, m.mods);
      break;
    case MsgKind::kCloseRequest:
      Each(&Feature::closeRequest);
      keyboard::OnCloseRequest();
      break;
    case MsgKind::kMouseMove:
    case MsgKind::kMouseDown:
    case MsgKind::kMouseUp:
    case MsgKind::kMouseWheel: {
      Message moved = m;
      if (OfferMouse(&moved)) mouse::OnMessage(moved);
      break;
    }
    case MsgKind::kExpose:
      Paint();
      break;
    case MsgKind::kWake:
      if (Lib().repaintPending.exchange(false, std::memory_order_relaxed)) Paint();
      break;
  }
}

// One priority step above normal, so repaints and input keep up with a busy program. Lowering
// the nice value needs a privilege most users lack; the thread then runs at normal priority,
// which is fine: it sleeps in WaitMessage most of the time.
void RaiseThreadPriority() {
  const auto tid = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, nice - 1);
}

thread_local bool onWindowThread = false;

void WindowThread(WindowDesc desc, std::string title) {
  Library& lib = Lib();
  onWindowThread = true;
  KeysDown().reset();
  RaiseThreadPriority();
  desc.title = title.c_str();
  int clientWidth = 0, clientHeight = 0;
  if (!lib.backend->CreateWindow(desc, &clientWidth, &clientHeight)) {
    lib.result.store(-4, std::memory_order_relaxed);
    lib.threadRunning.store(false, std::memory_order_release);
    return;
  }
  // A feature that shows the page larger than itself gives the page size back.
  Each(&Feature::created, &clientWidth, &clientHeight);
  lib.maxX.store(clientWidth - 1, std::memory_order_relaxed);
  lib.maxY.store(clientHeight - 1, std::memory_order_relaxed);
  CreatePages(clientWidth, clientHeight);
  mouse::Reset(clientWidth, clientHeight);
  keyboard::Reset();
  lib.open.store(true, std::memory_order_release);

  Message m;
  while (!lib.closePosted.load(std::memory_order_acquire)) {
    lib.backend->WaitMessage(&m);
    Dispatch(m);
  }

  keyboard::ReleaseAll();
  FreePages();
  lib.backend->DestroyWindow();
  lib.threadRunning.store(false, std::memory_order_release);
}

// ---- The ending of the process --------------------------------------------------------------
//
// One exit handler, registered at the first use of the library, ends every process the same
// way, whether the program calls EaselClose and returns, returns from main with the window
// still open, or calls exit: the window is closed (the close hooks run) and then every
// feature's exit hook runs once, in reverse order. Every context the handler touches is never
// destroyed, so the destructors of statics that ran before it cannot pull anything away.
//
// Losing the display is different: the window system's fatal-error handler calls exit on the
// window thread while the program thread goes on. Then the handler (on the window thread)
// reports it and raises displayLost; the program thread sees that at its next input read,
// sleep, page show or wait, runs the exit hooks (the window is gone: nothing is closed) and
// ends the process with kDisplayLostStatus. If the program thread does not come by within
// kLostGraceMs (it may be stuck behind the graphics lock that the dying window thread holds),
// the window thread ends the process itself with the same status, without the exit hooks.
// When the window system calls exit on the program thread instead (an OpenGL call found the
// connection gone), the window thread never ends: closing gives up after kLostGraceMs and the
// process ends the same way, after the exit hooks.
//
// kDisplayLostStatus is 74 (EX_IOERR of sysexits.h): the connection to the display is the
// program's input and output, and the status differs from 1 (any failure), 3 (a tape that does
// not fit) and 128+n (a crash), so a script can tell a lost display from the rest.
constexpr int kDisplayLostStatus = 74;
constexpr int kLostGraceMs = 2000;

struct Ending {
  std::atomic<bool> exiting{false};        // the exit hooks are running or about to
  std::atomic<bool> displayLost{false};    // the window thread was ended by the window system
  std::atomic<bool> programEnding{false};  // the program thread took the ending over
  std::atomic<uint32_t> exitHooksRun{0};   // bit i: feature i's exit hook has run
  std::once_flag registered;
};

Ending& End() {
  static Ending& ending = *new Ending;
  return ending;
}

// Each feature's exit hook once, in reverse order. Re-entrant: a hook that ends the process
// (EndProgram) carries on with the hooks after it.
void RunExitHooks() {
  Ending& e = End();
  e.exiting.store(true, std::memory_order_relaxed);
  const auto features = Features();
  for (size_t i = features.size(); i-- > 0;) {
    const uint32_t bit = 1u << i;
    if (e.exitHooksRun.fetch_or(bit, std::memory_order_acq_rel) & bit) continue;
    if (features[i]->exit) features[i]->exit();
  }
}

[[noreturn]] void EndProcessNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

bool CloseWindow(int limitMs) {
  Library& lib = Lib();
  lib.open.store(false, std::memory_order_relaxed);
  EachReversed(&Feature::close);
  lib.closePosted.store(true, std::memory_order_release);
  lib.backend->Wake();
  for (int waited = 0; lib.threadRunning.load(std::memory_order_acquire); waited += kPollMs) {
    if (limitMs >= 0 && waited >= limitMs) return false;
    SleepMs(kPollMs);
    CheckDisplayLost();
  }
  lib.windowThread.join();
  lib.paletteMode = false;
  return true;
}

namespace {

void AtExit() {
  Ending& e = End();
  if (onWindowThread) {
    // The window system ended the process from the window thread: its display is gone.
    std::fprintf(stderr,
                 "easel: the connection to the display was lost; the program ends (status %d)\n",
                 kDisplayLostStatus);
    e.displayLost.store(true, std::memory_order_release);
    for (int waited = 0; waited < kLostGraceMs || e.programEnding.load(std::memory_order_acquire);
         waited += kPollMs) {
      SleepMs(kPollMs);
    }
    EndProcessNow(kDisplayLostStatus);
  }
  e.exiting.store(true, std::memory_order_relaxed);
  // A window thread that does not end is stuck in the window system: the display went away
  // and the window system called exit on this thread, holding the connection the window
  // thread waits for (OpenGL calls share it).
  if (Lib().open.load(std::memory_order_relaxed) && !CloseWindow(kLostGraceMs)) {
    std::fprintf(stderr,
                 "easel: the window does not close at exit: the connection to the display was "
                 "lost; the program ends (status %d)\n",
                 kDisplayLostStatus);
    RunExitHooks();
    EndProcessNow(kDisplayLostStatus);
  }
  RunExitHooks();
}

}  // namespace

void EnsureExitHandler() {
  std::call_once(End().registered, [] { std::atexit(AtExit); });
}

void CheckDisplayLost() {
  Ending& e = End();
  if (!e.displayLost.load(std::memory_order_acquire) || onWindowThread) return;
  if (e.programEnding.exchange(true, std::memory_order_acq_rel)) return;
  // The window thread is inside exit and will never answer: nothing is closed, only the
  // features complete what they write.
  Lib().open.store(false, std::memory_order_relaxed);
  RunExitHooks();
  EndProcessNow(kDisplayLostStatus);
}

bool Exiting() {
  return End().exiting.load(std::memory_order_relaxed);
}

void EndProgram(int status) {
  if (!Exiting() && !End().displayLost.load(std::memory_order_acquire)) {
    // The window first, so that exit handlers of the program's own find it closed.
    if (Lib().open.load(std::memory_order_relaxed)) EaselClose();
#ifdef __EMSCRIPTEN__
    // In a browser exit runs the exit handlers on the page's thread, which would wait forever
    // for a lock this thread holds (a read may end the program from inside an operation):
    // they run here, and find nothing left to do there.
    AtExit();
#endif
    std::exit(status);
  }
  // Already ending: the hooks still to run run here.
  if (Lib().open.load(std::memory_order_relaxed) &&
      !End().displayLost.load(std::memory_order_acquire)) {
    EaselClose();
  }
  RunExitHooks();
  EndProcessNow(status);
}

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool BeginOperation() {
  return Begin();
}

void RequestRepaint() {
  Library& lib = Lib();
  if (!lib.repaintPending.exchange(true, std::memory_order_relaxed)) lib.backend->Wake();
}

void DrewOnPage() {
  Drawing().repaintDue |= Drawing().target.direct;
}

void ReleaseHeldKeys() {
  keyboard::ReleaseAll();
}

void SetResult(int16_t code) {
  Lib().result.store(code, std::memory_order_relaxed);
}

bool IsOpen() {
  return Lib().open.load(std::memory_order_relaxed);
}

const Backend* CurrentBackend() {
  return Lib().backend;
}

void ResetPosition() {
  Drawing().cpX = Drawing().cpY = 0;
}

void FrameBoundary(const FrameInfo& info) {
  Each(&Feature::frame, info);
}

void Rest() {
  Each(&Feature::rest);
}

std::unique_lock<std::recursive_mutex> GraphicsLock() {
  return std::unique_lock(Lib().graphicsLock);
}

PageView::PageView() : lock_(Lib().graphicsLock) {
  const Library& lib = Lib();
  width_ = lib.width;
  height_ = lib.height;
  indexed_ = lib.paletteMode;
}

int PageView::drawPage() const {
  return Lib().drawPage.load(std::memory_order_relaxed);
}

int PageView::showPage() const {
  return Lib().showPage.load(std::memory_order_relaxed);
}

std::span<uint8_t> PageView::Page8(int page) {
  std::vector<uint8_t>& p = Lib().pages8[page];
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  return p.size() == n ? std::span<uint8_t>(p) : std::span<uint8_t>();
}

std::span<uint32_t> PageView::Page32(int page) {
  std::vector<uint32_t>& p = Lib().pages32[page];
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  return p.size() == n ? std::span<uint32_t>(p) : std::span<uint32_t>();
}

const uint32_t (&PageView::screenColours() const)[256] {
  return Lib().screenLut;
}

const palette::Rgb* PageView::palette() const {
  return Lib().colourTable;
}

int PageView::paletteSize() const {
  return Lib().paletteSize;
}

uint32_t PixelValue(uint32_t colour) {
  return PixelOf(Drawing().target, colour);
}

uint64_t StartTiming() {
  return NowNs();
}

void EndTiming(uint64_t start) {
  Stats& stats = GetStats();
  stats.drawNs.fetch_add(NowNs() - start, std::memory_order_relaxed);
  stats.drawCalls.fetch_add(1, std::memory_order_relaxed);
}

void RetargetDrawing() {
  Library& lib = Lib();
  DrawState& ds = Drawing();
  DrawTarget& t = ds.target;
  const int draw = lib.drawPage.load(std::memory_order_relaxed);
  t.indexed = lib.paletteMode;
  {
    std::lock_guard lock(lib.graphicsLock);
    t.width = lib.width;
    t.height = lib.height;
    t.pixels = t.indexed ? static_cast<void*>(lib.pages8[draw].data())
                         : static_cast<void*>(lib.pages32[draw].data());
  }
  t.shown = draw == lib.showPage.load(std::memory_order_relaxed);
  t.direct = lib.direct.load(std::memory_order_relaxed);
  // Inline drawing indexes pixels with int and walks lines in a packed form that needs pages of
  // fewer than 2^31 pixels; larger pages (none a desktop offers) take the general path.
  t.hidden8 = t.indexed && !t.shown && t.pixels != nullptr &&
              int64_t{t.width} * t.height < (int64_t{1} << 31);
  const auto n = static_cast<uint32_t>(lib.paletteMode ? lib.paletteSize : 0);
  t.paletteSize = n;
  if (!t.indexed) {
    t.pixelMask = 0xFFFFFFu;
  } else {
    t.pixelMask = n > 1 && (n & (n - 1)) == 0 ? n - 1 : 0;
  }
  ds.pixel = PixelOf(t, ds.colour);
  ds.bkPixel = PixelOf(t, ds.bkColour);
}

}  // namespace easel

using easel::Lib;
using easel::Library;

void EaselOpen(int16_t& driver, int16_t& mode, const char* caption) {
  Library& lib = Lib();
  lib.result.store(0, std::memory_order_relaxed);
  if (lib.open.load(std::memory_order_relaxed)) {
    lib.result.store(-10, std::memory_order_relaxed);
    return;
  }
  if (driver == 0) {
    driver = 9;
    mode = 10;
  }

  easel::EnsureExitHandler();
  lib.backend = nullptr;
  for (const easel::Feature* f : easel::Features()) {
    if (f->backend && (lib.backend = f->backend()) != nullptr) break;
  }
  if (!lib.backend) lib.backend = easel::ChooseBackend();
  // The desktop is read at every open, so a screen changed between runs is seen.
  bool reached = false;
  const easel::DesktopInfo desk = easel::input::Desktop(lib.backend, &reached);
  if (!reached) {
    lib.result.store(-4, std::memory_order_relaxed);  // the backend has said why on stderr
    return;
  }

  // The mode is tested before the driver.
  const auto [width, height] = easel::ClientSizeFor(mode, desk);
  easel::WindowDesc desc;
  desc.width = width;
  desc.height = height;
  desc.systemPlaced = mode == 10;
  int outerWidth = mode == 10 ? 0 : width + easel::kFrameX;
  int outerHeight = mode == 10 ? 0 : height + easel::kFrameY;
  if (outerWidth <= desk.width && outerHeight <= desk.height) {
    desc.framed = true;
  } else if (width <= desk.width && height <= desk.height) {
    outerWidth = width;
    outerHeight = height;
    desc.framed = false;
  } else {
    if (width == 65535) {
      std::fprintf(stderr, "easel: mode %d is not a window mode (1-8, 10-13)\n", mode);
    } else {
      std::fprintf(stderr,
                   "easel: mode %d needs a %dx%d window, larger than the %dx%d screen: choose a "
                   "smaller mode or a larger screen\n",
                   mode, width, height, desk.width, desk.height);
    }
    lib.result.store(-3, std::memory_order_relaxed);
    return;
  }

  int bits;
  switch (driver) {
    case 1:
      bits = 1;
      break;
    case 2:
      bits = 4;
      break;
    case 3:
      bits = 8;
      break;
    case 9:
      bits = desk.bitsPerPixel;
      break;
    default:
      lib.result.store(-2, std::memory_order_relaxed);
      return;
  }
  lib.driver = driver;
  lib.mode = mode;
  lib.bitsPerPixel = bits;
  lib.paletteMode = driver != 9;
  lib.colourCount = lib.paletteMode ? 1 << bits : 0;
  lib.paletteSize = 0;

  // A feature may make the window larger than the page (the page keeps the mode's size).
  easel::Each(&easel::Feature::plan, &desc, &outerWidth, &outerHeight, desk);
  // Centred on the desktop (the division truncates toward zero).
  desc.x = (desk.width - outerWidth) / 2;
  desc.y = (desk.height - outerHeight) / 2;
  easel::Each(&easel::Feature::place, &desc, outerWidth, outerHeight, desk);
  std::string title(caption ? caption : "");
  if (title.size() > 255) title.resize(255);
  if (title.empty()) title = "easel 1.1";

  lib.closePosted.store(false, std::memory_order_relaxed);
  lib.repaintPending.store(false, std::memory_order_relaxed);
  lib.threadRunning.store(true, std::memory_order_relaxed);
  lib.windowThread = std::thread(easel::WindowThread, desc, easel::Cp1252ToUtf8(title.c_str()));
  do {
    easel::SleepMs(easel::kPollMs);
    easel::CheckDisplayLost();
  } while (!lib.open.load(std::memory_order_acquire) &&
           lib.result.load(std::memory_order_relaxed) == 0);
  if (!lib.open.load(std::memory_order_acquire)) {
    // The thread failed and has ended (or is ending): collect it.
    lib.windowThread.join();
    return;
  }

  lib.showPage.store(0, std::memory_order_relaxed);
  lib.updateOn.store(true, std::memory_order_relaxed);
  EaselSetDrawPage(0);
  for (const easel::Feature* f : easel::Features()) {
    // A feature that cannot work (text without its fonts: -5) leaves the window open,
    // without its drawing defaults.
    if (f->open && !f->open()) return;
  }
  easel::SetDrawingDefaults();
  easel::Each(&easel::Feature::opened);  // OpenGL: -9 when the window system gives none
}

void EaselClose() {
  if (!easel::BeginOperation()) return;
  easel::CloseWindow(-1);
}

int16_t EaselMaxX() {
  return static_cast<int16_t>(Lib().maxX.load(std::memory_order_relaxed));
}
int16_t EaselMaxY() {
  return static_cast<int16_t>(Lib().maxY.load(std::memory_order_relaxed));
}

static uint16_t PageIndex(int16_t p) {
  const auto u = static_cast<uint16_t>(p);
  return u < easel::kPages ? u : uint16_t{0};
}

static void RecomputeDirect() {
  Library& lib = Lib();
  lib.direct.store(lib.drawPage.load(std::memory_order_relaxed) ==
                           lib.showPage.load(std::memory_order_relaxed) &&
                       lib.updateOn.load(std::memory_order_relaxed),
                   std::memory_order_relaxed);
}

void EaselSetDrawPage(int16_t page) {
  Library& lib = Lib();
  if (!easel::BeginOperation()) return;
  easel::BeforePage();  // OpenGL drawing belongs to the page it was drawn on
  {
    std::lock_guard lock(lib.graphicsLock);
    lib.drawPage.store(PageIndex(page), std::memory_order_relaxed);
  }
  RecomputeDirect();
  easel::RetargetDrawing();
  easel::AfterPage();
}

void EaselSetShowPage(int16_t page) {
  Library& lib = Lib();
  if (!easel::BeginOperation()) return;
  easel::BeforePage();
  easel::AfterPage();
  {
    // Under the lock: a paint reads showPage in its hold (see DrawTarget).
    std::lock_guard lock(lib.graphicsLock);
    lib.showPage.store(PageIndex(page), std::memory_order_relaxed);
  }
  RecomputeDirect();
  easel::RetargetDrawing();
  easel::Drawing().repaintDue = false;
  easel::RequestRepaint();
  easel::FrameBoundary({easel::FrameKind::kShown});
  easel::CheckDisplayLost();
}

void EaselUpdate(int16_t how) {
  Library& lib = Lib();
  switch (how) {
    case 0:
      if (lib.updateOn.load(std::memory_order_relaxed)) {
        lib.updateOn.store(false, std::memory_order_relaxed);
        lib.direct.store(false, std::memory_order_relaxed);
        easel::FlushDirectDrawing();  // what was drawn while direct still reaches the screen
        easel::RetargetDrawing();
      }
      break;
    case 1:
      if (!lib.updateOn.load(std::memory_order_relaxed)) {
        lib.updateOn.store(true, std::memory_order_relaxed);
        EaselSetShowPage(static_cast<int16_t>(lib.showPage.load(std::memory_order_relaxed)));
      }
      break;
    case 2:
      if (!easel::Swapped()) {
        EaselSetShowPage(static_cast<int16_t>(lib.showPage.load(std::memory_order_relaxed)));
      }
      break;
    default:
      break;
  }
}

void EaselSleep(uint16_t ms) {
  easel::FlushDirectDrawing();
  // A program that draws straight onto the shown page never shows one: its pauses end its
  // frames, for the checksums and captures.
  if (Lib().direct.load(std::memory_order_relaxed)) {
    easel::FrameBoundary({easel::FrameKind::kSleep});
  }
  easel::CheckDisplayLost();
  for (const easel::Feature* f : easel::Features()) {
    if (f->sleep && f->sleep(ms)) return;
  }
  easel::Stats& stats = easel::GetStats();
  if (!stats.enabled.load(std::memory_order_relaxed)) return easel::SleepMs(ms);
  const uint64_t start = easel::NowNs();
  easel::SleepMs(ms);
  stats.sleepNs.fetch_add(easel::NowNs() - start, std::memory_order_relaxed);
}

int16_t EaselResult() {
  return Lib().result.load(std::memory_order_relaxed);
}

const char* EaselBackendName() {
  static thread_local std::string name;
  const easel::Backend* b = Lib().backend ? Lib().backend : easel::ChooseBackend();
  name = b->name;
  if (Lib().open.load(std::memory_order_relaxed)) name += std::string(":") + b->DriverName();
  return name.c_str();
}

int16_t EaselCoord(double v) {
  if (std::isnan(v)) return INT16_MIN;
  if (v <= INT16_MIN) return INT16_MIN;
  if (v >= INT16_MAX) return INT16_MAX;
  // Adding 1.5 * 2^52 leaves no bits below the units, so the sum is v rounded to a whole
  // number as the rounding mode rounds (by default halves to even, as nearbyint would), and
  // taking it away again is exact. Inline, where nearbyint is a call into the maths library:
  // programs convert every point they draw.
  constexpr double kWhole = 6755399441055744.0;
  return static_cast<int16_t>((v + kWhole) - kWhole);
}
