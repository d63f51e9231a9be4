// The SDL2 backend: one real window (X11 or Wayland; SDL's offscreen and dummy drivers only
// when SDL_VIDEODRIVER asks for them).
//
// The window thread initialises SDL's video subsystem, owns the window and loops in
// WaitMessage, turning SDL events into the core's Messages and Wake's flag into kWake; no
// other thread feeds SDL's event queue. Between events it sleeps in poll() on the display's
// socket and an eventfd that Wake writes, so an idle window costs no wake-ups; a repaint
// request is served at most once per display refresh. Frames reach the screen through the
// window surface (SDL_GetWindowSurface + SDL_UpdateWindowSurface), on Wayland through
// shared-memory buffers of our own; the window is made with SDL_WINDOW_OPENGL so OpenGL
// contexts can be created on it.
//
// OpenGL: after the window exists, the program thread creates two contexts on it: the window
// context (double-buffered where the driver can; SDL's offscreen driver gives a single-buffered
// EGL pbuffer) and the bitmap context, whose framebuffer object renders into a colour texture
// of the page size that the core copies into the draw page. Making current and swapping run on
// the program thread; the window thread keeps presenting pages through the window surface.
//
// Hints are set before every SDL_Init / SDL_InitSubSystem, because SDL_Quit clears them:
//  - FRAMEBUFFER_ACCELERATION "0": the window surface is a plain shared-memory image, not a GL
//    renderer that would paint over the program's own GL back buffer;
//  - NO_SIGNAL_HANDLERS "1": Ctrl+C keeps ending the program;
//  - MOUSE_AUTO_CAPTURE "0": no pointer grab while a button is held;
//  - TOUCH_MOUSE_EVENTS "0": touches are made into the pointer here, not twice;
//  - VIDEODRIVER: SDL's drivers that can show a window here (unless SDL_VIDEODRIVER is set).
#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "easel/easel.h"
#include "keyboard.h"

namespace easel {
namespace {

// ---- Keys ---------------------------------------------------------------------------------

// Windows-style virtual-key codes that have no EaselVk name.
constexpr int kVkCapital = 0x14;
constexpr int kVkLWin = 0x5B, kVkRWin = 0x5C;
constexpr int kVkNumLock = 0x90, kVkScroll = 0x91;
constexpr int kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD;
constexpr int kVkOemPeriod = 0xBE, kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB;
constexpr int kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE;

struct KeycodeVk {
  SDL_Keycode key;
  int vk;
};

// Keys identified by their SDL keycode (the layout's meaning). Letters and digits are handled
// by range before this table is consulted.
constexpr KeycodeVk kKeycodeTable[] = {
    {SDLK_BACKSPACE, EaselVkBack},
    {SDLK_TAB, EaselVkTab},
    {SDLK_CLEAR, EaselVkClear},
    {SDLK_RETURN, EaselVkReturn},
    {SDLK_RETURN2, EaselVkReturn},
    {SDLK_LSHIFT, EaselVkShift},
    {SDLK_RSHIFT, EaselVkShift},
    {SDLK_LCTRL, EaselVkControl},
    {SDLK_RCTRL, EaselVkControl},
    {SDLK_LALT, EaselVkMenu},
    {SDLK_RALT, EaselVkMenu},
    {SDLK_PAUSE, EaselVkPause},
    {SDLK_CAPSLOCK, kVkCapital},
    {SDLK_ESCAPE, EaselVkEscape},
    {SDLK_SPACE, EaselVkSpace},
    {SDLK_PAGEUP, EaselVkPrior},
    {SDLK_PAGEDOWN, EaselVkNext},
    {SDLK_END, EaselVkEnd},
    {SDLK_HOME, EaselVkHome},
    {SDLK_LEFT, EaselVkLeft},
    {SDLK_UP, EaselVkUp},
    {SDLK_RIGHT, EaselVkRight},
    {SDLK_DOWN, EaselVkDown},
    {SDLK_PRINTSCREEN, EaselVkSnapshot},
    {SDLK_INSERT, EaselVkInsert},
    {SDLK_DELETE, EaselVkDelete},
    {SDLK_LGUI, kVkLWin},
    {SDLK_RGUI, kVkRWin},
    {SDLK_APPLICATION, EaselVkApps},
    {SDLK_MENU, EaselVkApps},
    {SDLK_F1, EaselVkF1},
    {SDLK_F2, EaselVkF1 + 1},
    {SDLK_F3, EaselVkF1 + 2},
    {SDLK_F4, EaselVkF1 + 3},
    {SDLK_F5, EaselVkF1 + 4},
    {SDLK_F6, EaselVkF1 + 5},
    {SDLK_F7, EaselVkF1 + 6},
    {SDLK_F8, EaselVkF1 + 7},
    {SDLK_F9, EaselVkF1 + 8},
    {SDLK_F10, EaselVkF10},
    {SDLK_F11, EaselVkF11},
    {SDLK_F12, EaselVkF12},
    {SDLK_NUMLOCKCLEAR, kVkNumLock},
    {SDLK_SCROLLLOCK, kVkScroll},
    {SDLK_SEMICOLON, kVkOem1},
    {SDLK_EQUALS, kVkOemPlus},
    {SDLK_COMMA, kVkOemComma},
    {SDLK_MINUS, kVkOemMinus},
    {SDLK_PERIOD, kVkOemPeriod},
    {SDLK_SLASH, kVkOem2},
    {SDLK_BACKQUOTE, kVkOem3},
    {SDLK_LEFTBRACKET, kVkOem4},
    {SDLK_BACKSLASH, kVkOem5},
    {SDLK_RIGHTBRACKET, kVkOem6},
    {SDLK_QUOTE, kVkOem7},
};

struct KeypadVk {
  SDL_Scancode scancode;
  int vkNumLockOn;
  int vkNumLockOff;
};

// The keypad, identified by position: its digits and point depend on NumLock, the rest not.
constexpr KeypadVk kKeypadTable[] = {
    {SDL_SCANCODE_KP_0, EaselVkNumpad0 + 0, EaselVkInsert},
    {SDL_SCANCODE_KP_1, EaselVkNumpad0 + 1, EaselVkEnd},
    {SDL_SCANCODE_KP_2, EaselVkNumpad0 + 2, EaselVkDown},
    {SDL_SCANCODE_KP_3, EaselVkNumpad0 + 3, EaselVkNext},
    {SDL_SCANCODE_KP_4, EaselVkNumpad0 + 4, EaselVkLeft},
    {SDL_SCANCODE_KP_5, EaselVkNumpad0 + 5, EaselVkClear},
    {SDL_SCANCODE_KP_6, EaselVkNumpad0 + 6, EaselVkRight},
    {SDL_SCANCODE_KP_7, EaselVkNumpad0 + 7, EaselVkHome},
    {SDL_SCANCODE_KP_8, EaselVkNumpad0 + 8, EaselVkUp},
    {SDL_SCANCODE_KP_9, EaselVkNumpad0 + 9, EaselVkPrior},
    {SDL_SCANCODE_KP_PERIOD, EaselVkDecimal, EaselVkDelete},
    {SDL_SCANCODE_KP_MULTIPLY, EaselVkMultiply, EaselVkMultiply},
    {SDL_SCANCODE_KP_PLUS, EaselVkAdd, EaselVkAdd},
    {SDL_SCANCODE_KP_MINUS, EaselVkSubtract, EaselVkSubtract},
    {SDL_SCANCODE_KP_DIVIDE, EaselVkDivide, EaselVkDivide},
    {SDL_SCANCODE_KP_ENTER, EaselVkReturn, EaselVkReturn},
};

// The virtual-key code of a key event, 0 when the key has none.
int VirtualKey(const SDL_Keysym& keysym) {
  for (const KeypadVk& k : kKeypadTable) {
    if (k.scancode == keysym.scancode) {
      return (keysym.mod & KMOD_NUM) != 0 ? k.vkNumLockOn : k.vkNumLockOff;
    }
  }
  const SDL_Keycode key = keysym.sym;
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  for (const KeycodeVk& k : kKeycodeTable) {
    if (k.key == key) return k.vk;
  }
  // Letters of non-Latin layouts arrive as their own code points: fall back to the position.
  const SDL_Scancode sc = keysym.scancode;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  return 0;
}

int KeyMods(Uint16 mod) {
  int mods = 0;
  if ((mod & KMOD_SHIFT) != 0) mods |= kModShift;
  if ((mod & KMOD_CTRL) != 0) mods |= kModCtrl;
  if ((mod & KMOD_ALT) != 0) mods |= kModAlt;  // KMOD_MODE (AltGr) is deliberately not Alt
  return mods;
}

// ---- Characters ---------------------------------------------------------------------------

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 where the byte is unassigned).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98..9F
};

// The Windows-1252 byte of a code point, or -1 when it has none or is a control character.
int Cp1252FromCodePoint(uint32_t cp) {
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  if (cp < 0x100) return -1;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Decodes one UTF-8 sequence at *p (advancing past it). Malformed bytes give 0xFFFFFFFF and
// advance by one byte.
uint32_t NextCodePoint(const unsigned char*& p) {
  constexpr uint32_t kBad = 0xFFFFFFFFu;
  const unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int extra;
  uint32_t cp;
  uint32_t min;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1Fu, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0Fu, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07u, min = 0x10000;
  } else {
    return kBad;
  }
  const unsigned char* q = p;
  for (int i = 0; i < extra; ++i, ++q) {
    if ((*q & 0xC0) != 0x80) return kBad;  // also stops at the terminating zero
    cp = (cp << 6) | (*q & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
  p = q;
  return cp;
}

// ---- The backend's state ------------------------------------------------------------------

// Messages already translated but not yet handed out (control characters after their key
// down, the second and later characters of one text input event).
constexpr int kPendingCapacity = 40;

// How the window thread can sleep until the window system has something for it.
enum class EventSource : uint8_t {
  kX11,      // the X connection's socket, after Xlib's own queue is empty
  kWayland,  // the Wayland display's socket
  kNone,     // offscreen and dummy drivers: nothing arrives from outside
  kUnknown,  // any other driver: short slices, as SDL offers no way to wait on it
};

// The few Xlib and Wayland calls this backend makes itself, looked up in the libraries SDL's
// drivers have already loaded (SDL loads them only when it talks to that window system, so
// the library does not link them).
struct WindowSystemCalls {
  bool xlibTried = false, waylandTried = false;
  int (*xEventsQueued)(Display*, int) = nullptr;
  int (*xConnectionNumber)(Display*) = nullptr;
  int (*xFlush)(Display*) = nullptr;
  Atom (*xInternAtom)(Display*, const char*, int) = nullptr;
  int (*xChangeProperty)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*,
                         int) = nullptr;
  int (*wlDisplayGetFd)(wl_display*) = nullptr;
  decltype(&wl_proxy_marshal_flags) wlMarshalFlags = nullptr;
  decltype(&wl_proxy_add_listener) wlAddListener = nullptr;
  decltype(&wl_proxy_get_version) wlGetVersion = nullptr;
  decltype(&wl_proxy_destroy) wlProxyDestroy = nullptr;
  decltype(&wl_display_roundtrip) wlRoundtrip = nullptr;
  decltype(&wl_display_flush) wlFlush = nullptr;
  const wl_interface* wlRegistryInterface = nullptr;
  const wl_interface* wlShmInterface = nullptr;
  const wl_interface* wlShmPoolInterface = nullptr;
  const wl_interface* wlBufferInterface = nullptr;
};

// Frames on Wayland. SDL's Wayland driver offers no window surface while framebuffer
// acceleration is off (and with it on, SDL's renderer would share the window's EGL surface
// with the program's OpenGL contexts), so the window thread attaches shared-memory buffers of
// its own to SDL's wl_surface, the way the X11 path puts shared-memory images on the window.
struct WaylandFrames {
  static constexpr int kBuffers = 2;
  wl_proxy* registry = nullptr;
  wl_proxy* shm = nullptr;
  wl_proxy* pool = nullptr;
  wl_proxy* buffers[kBuffers] = {};
  bool busy[kBuffers] = {};  // attached and not yet released by the compositor
  wl_proxy* surface = nullptr;
  uint32_t* memory = nullptr;
  size_t bytes = 0;
  int width = 0, height = 0;
  int locked = -1;  // the buffer between LockFrame and UnlockFrame
};

// Everything this backend keeps between calls, in one place. Constant-initialised, so it
// exists before any exit handler is registered and outlives them all.
struct Sdl2Context {
  // ---- Window thread (set up before the window is reported open, read by the program
  // thread's OpenGL entries only after that) ----
  SDL_Window* window = nullptr;
  EventSource source = EventSource::kUnknown;
  Display* xDisplay = nullptr;
  wl_display* waylandDisplay = nullptr;
  int displayFd = -1;
  int buttons = 0;  // MouseBit bits held, as our events saw them
  // The modifiers as of the event being translated. SDL's own modifier state runs ahead of the
  // queue (it is updated when events are pumped, not when they are taken), so a Ctrl released
  // right after a click would already be gone; key events carry the state in queue order.
  int eventMods = 0;
  SDL_FingerID finger = 0;  // the touch that acts as the left button
  bool fingerDown = false;
  Message pending[kPendingCapacity];
  int pendingHead = 0, pendingCount = 0;
  // The window surface being written between LockFrame and UnlockFrame.
  SDL_Surface* frameSurface = nullptr;
  bool frameLocked = false;
  bool frameConverted = false;
  std::vector<uint32_t> convertBuffer;  // used when the surface is not 32-bit xRGB
  // Presents are at most one per display refresh: a wake that asks for one sooner waits.
  uint64_t lastPresentNs = 0;
  uint64_t refreshNs = 0;
  // The window's own place and size while it is full screen.
  struct Windowed {
    int x = 0, y = 0, w = 0, h = 0;
    bool bordered = true;
  } windowed;
  WaylandFrames wayland;
  WindowSystemCalls calls;

  // ---- Any thread ----
  // Set by Wake, taken by WaitMessage. Release/acquire: what the waker wrote before waking is
  // visible to the window thread that takes the wake.
  std::atomic<bool> wakePending{false};
  // An eventfd the window thread sleeps on beside the display's socket; written by Wake when
  // it sets wakePending, and by the OpenGL entries when they may have read the window
  // thread's events. Made with the first window and kept for the process, so a late Wake
  // never writes to a descriptor that was closed or reused.
  std::atomic<int> wakeFd{-1};

  // ---- Program thread (while the window exists) ----
  SDL_GLContext windowContext = nullptr;
  SDL_GLContext bitmapContext = nullptr;
  bool driversPinned = false;  // PinOpenGLDrivers has run
};

constinit Sdl2Context ctx;

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// One line on stderr, for a fault the user can act on.
[[gnu::format(printf, 1, 2)]] void Report(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string line = "easel: ";
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  line += buffer;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

template <typename F>
void LookUp(void* library, F* out, const char* name) {
  *out = reinterpret_cast<F>(dlsym(library, name));
}

// Loads the Xlib calls once SDL's X11 driver has loaded Xlib. The reference taken here keeps
// the library loaded for the process, so the calls stay valid after SDL lets it go.
bool HaveXlib() {
  WindowSystemCalls& c = ctx.calls;
  if (!c.xlibTried) {
    c.xlibTried = true;
    if (void* x = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
      LookUp(x, &c.xEventsQueued, "XEventsQueued");
      LookUp(x, &c.xConnectionNumber, "XConnectionNumber");
      LookUp(x, &c.xFlush, "XFlush");
      LookUp(x, &c.xInternAtom, "XInternAtom");
      LookUp(x, &c.xChangeProperty, "XChangeProperty");
    }
  }
  return c.xEventsQueued != nullptr && c.xConnectionNumber != nullptr && c.xFlush != nullptr &&
         c.xInternAtom != nullptr && c.xChangeProperty != nullptr;
}

bool HaveWayland() {
  WindowSystemCalls& c = ctx.calls;
  if (!c.waylandTried) {
    c.waylandTried = true;
    if (void* w = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD)) {
      LookUp(w, &c.wlDisplayGetFd, "wl_display_get_fd");
      LookUp(w, &c.wlMarshalFlags, "wl_proxy_marshal_flags");
      LookUp(w, &c.wlAddListener, "wl_proxy_add_listener");
      LookUp(w, &c.wlGetVersion, "wl_proxy_get_version");
      LookUp(w, &c.wlProxyDestroy, "wl_proxy_destroy");
      LookUp(w, &c.wlRoundtrip, "wl_display_roundtrip");
      LookUp(w, &c.wlFlush, "wl_display_flush");
      c.wlRegistryInterface = static_cast<const wl_interface*>(dlsym(w, "wl_registry_interface"));
      c.wlShmInterface = static_cast<const wl_interface*>(dlsym(w, "wl_shm_interface"));
      c.wlShmPoolInterface = static_cast<const wl_interface*>(dlsym(w, "wl_shm_pool_interface"));
      c.wlBufferInterface = static_cast<const wl_interface*>(dlsym(w, "wl_buffer_interface"));
    }
  }
  return c.wlDisplayGetFd != nullptr && c.wlMarshalFlags != nullptr && c.wlAddListener != nullptr &&
         c.wlGetVersion != nullptr && c.wlProxyDestroy != nullptr && c.wlRoundtrip != nullptr &&
         c.wlFlush != nullptr && c.wlRegistryInterface != nullptr && c.wlShmInterface != nullptr &&
         c.wlShmPoolInterface != nullptr && c.wlBufferInterface != nullptr;
}

// ---- Wayland frames (window thread) ----
// Requests by their opcodes in the core Wayland protocol.
constexpr uint32_t kDisplayGetRegistry = 1, kRegistryBind = 0, kShmCreatePool = 0;
constexpr uint32_t kPoolCreateBuffer = 0, kPoolDestroy = 1, kBufferDestroy = 0;
constexpr uint32_t kSurfaceAttach = 1, kSurfaceDamage = 2, kSurfaceCommit = 6;
constexpr uint32_t kShmFormatXrgb8888 = 1;

struct RegistryListener {
  void (*global)(void*, wl_proxy*, uint32_t, const char*, uint32_t);
  void (*globalRemove)(void*, wl_proxy*, uint32_t);
};
struct BufferListener {
  void (*release)(void*, wl_proxy*);
};

void OnGlobal(void*, wl_proxy* registry, uint32_t name, const char* interface, uint32_t) {
  const WindowSystemCalls& c = ctx.calls;
  if (ctx.wayland.shm != nullptr || std::strcmp(interface, "wl_shm") != 0) return;
  ctx.wayland.shm = c.wlMarshalFlags(registry, kRegistryBind, c.wlShmInterface, 1, 0, name,
                                     c.wlShmInterface->name, 1u, nullptr);
}
void OnGlobalRemove(void*, wl_proxy*, uint32_t) {}
void OnRelease(void* data, wl_proxy*) {
  ctx.wayland.busy[reinterpret_cast<uintptr_t>(data)] = false;
}
constexpr RegistryListener kRegistryListener = {OnGlobal, OnGlobalRemove};
constexpr BufferListener kBufferListener = {OnRelease};

template <typename Listener>
int Listen(wl_proxy* proxy, const Listener& listener, void* data) {
  // The listener is a table of function pointers, as libwayland expects it.
  return ctx.calls.wlAddListener(
      proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

void CloseWaylandFrames() {
  WaylandFrames& w = ctx.wayland;
  const WindowSystemCalls& c = ctx.calls;
  for (wl_proxy*& b : w.buffers) {
    if (b != nullptr) c.wlMarshalFlags(b, kBufferDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    b = nullptr;
  }
  if (w.pool != nullptr)
    c.wlMarshalFlags(w.pool, kPoolDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (w.shm != nullptr) c.wlProxyDestroy(w.shm);
  if (w.registry != nullptr) c.wlProxyDestroy(w.registry);
  if (w.memory != nullptr) munmap(w.memory, w.bytes);
  w = WaylandFrames{};
}

// Binds wl_shm and makes two buffers of the window's size. False when the compositor offers
// no shared memory (every compositor must).
bool OpenWaylandFrames(wl_display* display, wl_surface* surface, int width, int height) {
  WaylandFrames& w = ctx.wayland;
  const WindowSystemCalls& c = ctx.calls;
  auto* d = reinterpret_cast<wl_proxy*>(display);
  w.registry = c.wlMarshalFlags(d, kDisplayGetRegistry, c.wlRegistryInterface, c.wlGetVersion(d), 0,
                                nullptr);
  if (w.registry == nullptr) return false;
  Listen(w.registry, kRegistryListener, nullptr);
  c.wlRoundtrip(display);
  if (w.shm == nullptr) return false;
  w.width = width;
  w.height = height;
  const size_t one = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  w.bytes = one * WaylandFrames::kBuffers;
  const int fd = memfd_create("easel-frames", MFD_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(w.bytes)) == 0;
  void* memory =
      ok ? mmap(nullptr, w.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ok = memory != MAP_FAILED;
  if (ok) {
    w.memory = static_cast<uint32_t*>(memory);
    w.pool = c.wlMarshalFlags(w.shm, kShmCreatePool, c.wlShmPoolInterface, 1, 0, nullptr, fd,
                              static_cast<int32_t>(w.bytes));
    ok = w.pool != nullptr;
  }
  close(fd);  // the compositor has its own copy of the descriptor
  for (int i = 0; ok && i < WaylandFrames::kBuffers; ++i) {
    w.buffers[i] = c.wlMarshalFlags(w.pool, kPoolCreateBuffer, c.wlBufferInterface, 1, 0, nullptr,
                                    static_cast<int32_t>(one * static_cast<size_t>(i)), width,
                                    height, width * 4, kShmFormatXrgb8888);
    ok = w.buffers[i] != nullptr;
    if (ok)
      Listen(w.buffers[i], kBufferListener, reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
  }
  w.surface = reinterpret_cast<wl_proxy*>(surface);
  return ok;
}

bool LockWaylandFrame(Frame* out) {
  WaylandFrames& w = ctx.wayland;
  int width = 0, height = 0;
  SDL_GetWindowSize(ctx.window, &width, &height);
  if (width != w.width || height != w.height) {
    // The window changed size (full screen and back): buffers of the new size.
    wl_display* display = ctx.waylandDisplay;
    wl_proxy* surface = w.surface;
    CloseWaylandFrames();
    if (!OpenWaylandFrames(display, reinterpret_cast<wl_surface*>(surface), width, height)) {
      CloseWaylandFrames();
      return false;
    }
  }
  // Both buffers still on the screen: the compositor gives one back once it has shown the
  // other. A compositor that keeps both gets the older one drawn over.
  for (int round = 0; round < 3 && w.busy[0] && w.busy[1]; ++round) {
    ctx.calls.wlRoundtrip(ctx.waylandDisplay);
  }
  w.locked = w.busy[0] ? 1 : 0;
  out->pixels = w.memory + static_cast<size_t>(w.locked) * static_cast<size_t>(w.width) *
                               static_cast<size_t>(w.height);
  out->pitch = w.width;
  out->width = w.width;
  out->height = w.height;
  return true;
}

void UnlockWaylandFrame() {
  WaylandFrames& w = ctx.wayland;
  const WindowSystemCalls& c = ctx.calls;
  if (w.locked < 0) return;
  wl_proxy* buffer = w.buffers[w.locked];
  w.busy[w.locked] = true;
  w.locked = -1;
  const uint32_t v = c.wlGetVersion(w.surface);
  c.wlMarshalFlags(w.surface, kSurfaceAttach, nullptr, v, 0, buffer, 0, 0);
  c.wlMarshalFlags(w.surface, kSurfaceDamage, nullptr, v, 0, 0, 0, w.width, w.height);
  c.wlMarshalFlags(w.surface, kSurfaceCommit, nullptr, v, 0);
  c.wlFlush(ctx.waylandDisplay);
}

void PushPending(const Message& m) {
  if (ctx.pendingCount == kPendingCapacity) return;
  ctx.pending[(ctx.pendingHead + ctx.pendingCount) % kPendingCapacity] = m;
  ++ctx.pendingCount;
}

void SetHints() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // Touches become the pointer and the left button here, once; SDL's own pointer events made
  // from touches would come on top of them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

const char* Env(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr ? value : "";
}

// SDL's drivers that show nothing on any screen. They are used only when SDL_VIDEODRIVER asks
// for them (tests, replays of OpenGL programs): SDL falls back to them by itself when no
// display can be reached, and a program would then run unseen, with no key able to end it.
bool ShowsNothing(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
          std::strcmp(driver, "evdev") == 0);
}

void ReportNoDisplay(const char* sdlError) {
  const std::string forced = Env("SDL_VIDEODRIVER");
  const std::string x11 = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
  if (!forced.empty()) {
    Report(
        "SDL_VIDEODRIVER=%s cannot show a window (%s): unset it, or set "
        "EASEL_BACKEND=headless to run without a window",
        forced.c_str(), sdlError != nullptr ? sdlError : "no display");
  } else if (x11.empty() && wayland.empty()) {
    Report(
        "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set): run the "
        "program in a desktop session, or set EASEL_BACKEND=headless to run without a window");
  } else {
    std::string named = !x11.empty() ? "DISPLAY=" + x11 : "";
    if (!wayland.empty()) {
      if (!named.empty()) named += ", ";
      named += "WAYLAND_DISPLAY=" + wayland;
    }
    Report(
        "cannot reach the display (%s): check that it is running and that this user may "
        "use it, or set EASEL_BACKEND=headless to run without a window",
        named.c_str());
  }
}

// Ends what InitVideo started and, when nothing else in the process uses SDL, everything SDL
// keeps between initialisations.
void QuitVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Whether a Wayland compositor may be listening: one is named, or the default socket exists.
bool WaylandMayAnswer() {
  if (Env("WAYLAND_DISPLAY")[0] != 0) return true;
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  return !runtime.empty() && access((runtime + "/wayland-0").c_str(), F_OK) == 0;
}

// SDL's drivers, in SDL's own order, that can show a window here: never the ones that show
// nothing, nor those whose display is not named (SDL would probe them, and Wayland's library
// prints an error of its own when it has nowhere to look).
std::string VisibleDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || ShowsNothing(name)) continue;
    if (std::strcmp(name, "x11") == 0 && Env("DISPLAY")[0] == 0) continue;
    if (std::strcmp(name, "wayland") == 0 && !WaylandMayAnswer()) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// Initialises video on a driver that shows windows (or on the one SDL_VIDEODRIVER names).
// False, with one line on stderr, when there is none: SDL would otherwise fall back to its
// offscreen driver, and the program would run unseen with no key able to end it.
//
// An X server whose last client has gone resets itself, and a connection attempted during the
// reset is dropped (Xvfb without -noreset: 5-25% of immediate reconnections), so a failure
// while a display is named is retried for a moment before the display is reported unreachable.
bool InitVideo() {
  constexpr int kAttempts = 10;
  const bool driverChosen = Env("SDL_VIDEODRIVER")[0] != 0;
  const bool displayNamed = Env("DISPLAY")[0] != 0 || Env("WAYLAND_DISPLAY")[0] != 0;
  const std::string drivers = driverChosen ? "" : VisibleDrivers();
  if (!driverChosen && drivers.empty()) {
    ReportNoDisplay(nullptr);
    return false;
  }
  for (int attempt = 1;; ++attempt) {
    SetHints();
    if (!driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (driverChosen || !displayNamed || attempt == kAttempts) {
      ReportNoDisplay(driverChosen ? SDL_GetError() : nullptr);
      return false;
    }
    SDL_Delay(10);
  }
}

int MouseBitsFromState(Uint32 state) {
  int bits = 0;
  if ((state & SDL_BUTTON_LMASK) != 0) bits |= kMouseLeft;
  if ((state & SDL_BUTTON_RMASK) != 0) bits |= kMouseRight;
  if ((state & SDL_BUTTON_MMASK) != 0) bits |= kMouseMiddle;
  return bits;
}

int MouseBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kMouseLeft;
    case SDL_BUTTON_RIGHT:
      return kMouseRight;
    case SDL_BUTTON_MIDDLE:
      return kMouseMiddle;
    default:
      return 0;
  }
}

int MouseMods() {
  return ctx.eventMods & (kModShift | kModCtrl);
}

// A touch (finger or pen on a touch screen) acts as the mouse: the first one down moves the
// pointer and holds the left button until it lifts; others meanwhile are ignored. SDL reports
// touch positions as fractions of the window's size.
bool TranslateTouch(const SDL_TouchFingerEvent& f, Message* out) {
  if (f.type == SDL_FINGERDOWN) {
    if (ctx.fingerDown) return false;
    ctx.fingerDown = true;
    ctx.finger = f.fingerId;
  } else if (!ctx.fingerDown || f.fingerId != ctx.finger) {
    return false;
  }
  int w = 1, h = 1;
  SDL_GetWindowSize(ctx.window, &w, &h);
  Message m;
  m.x = static_cast<int>(std::lround(std::clamp(f.x, 0.0f, 1.0f) * static_cast<float>(w - 1)));
  m.y = static_cast<int>(std::lround(std::clamp(f.y, 0.0f, 1.0f) * static_cast<float>(h - 1)));
  m.mods = MouseMods();
  if (f.type == SDL_FINGERMOTION) {
    m.kind = MsgKind::kMouseMove;
    m.buttons = ctx.buttons;
    *out = m;
    return true;
  }
  // The pointer goes to the touch first, so the press lands where the finger is.
  Message move = m;
  move.kind = MsgKind::kMouseMove;
  move.buttons = ctx.buttons;
  if (f.type == SDL_FINGERDOWN) {
    ctx.buttons |= kMouseLeft;
    m.kind = MsgKind::kMouseDown;
  } else {
    ctx.fingerDown = false;
    ctx.buttons &= ~kMouseLeft;
    m.kind = MsgKind::kMouseUp;
  }
  m.buttons = ctx.buttons;
  *out = move;
  PushPending(m);
  return true;
}

// Translates one SDL event. True when *out holds a message for the core.
bool Translate(const SDL_Event& e, Message* out) {
  Message m;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      m.vk = VirtualKey(e.key.keysym);
      if (m.vk == 0) {
        ctx.eventMods = KeyMods(e.key.keysym.mod);
        return false;
      }
      m.mods = KeyMods(e.key.keysym.mod);
      ctx.eventMods = m.mods;
      if (e.type == SDL_KEYUP) {
        m.kind = MsgKind::kKeyUp;
      } else {
        m.kind = MsgKind::kKeyDown;
        const int c = keyboard::ControlChar(m.vk, m.mods);
        if (c >= 0) {
          Message ch;
          ch.kind = MsgKind::kChar;
          ch.code = c;
          ch.mods = m.mods;
          PushPending(ch);
        }
      }
      *out = m;
      return true;
    }
    case SDL_TEXTINPUT: {
      const int mods = ctx.eventMods;
      const auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
      bool first = true;
      while (*p != 0) {
        const int code = Cp1252FromCodePoint(NextCodePoint(p));
        if (code < 0) continue;
        Message ch;
        ch.kind = MsgKind::kChar;
        ch.code = code;
        ch.mods = mods;
        if (first) {
          *out = ch;
          first = false;
        } else {
          PushPending(ch);
        }
      }
      return !first;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      ctx.buttons = MouseBitsFromState(e.motion.state);
      m.kind = MsgKind::kMouseMove;
      m.x = e.motion.x, m.y = e.motion.y;
      m.buttons = ctx.buttons;
      m.mods = MouseMods();
      *out = m;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      const int bit = MouseBit(e.button.button);
      if (bit == 0) return false;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      ctx.buttons = down ? (ctx.buttons | bit) : (ctx.buttons & ~bit);
      m.kind = down ? MsgKind::kMouseDown : MsgKind::kMouseUp;
      m.x = e.button.x, m.y = e.button.y;
      m.buttons = ctx.buttons;
      m.mods = MouseMods();
      *out = m;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) return false;
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(ctx.window, &wx, &wy);
      m.kind = MsgKind::kMouseWheel;
      m.wheel = 120 * notches;
      m.x = wx + e.wheel.mouseX, m.y = wy + e.wheel.mouseY;
      m.buttons = ctx.buttons;
      m.mods = MouseMods();
      *out = m;
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return TranslateTouch(e.tfinger, out);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          m.kind = MsgKind::kCloseRequest;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          m.kind = MsgKind::kExpose;
          break;
        default:
          return false;
      }
      *out = m;
      return true;
    default:
      return false;  // SDL_QUIT follows the close event and is not a request of its own
  }
}

// ---- Backend entries ----------------------------------------------------------------------

bool QueryDesktop(DesktopInfo* out) {
  if (!InitVideo()) return false;
  SDL_DisplayMode mode;
  const bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0;
  if (ok) {
    out->width = mode.w;
    out->height = mode.h;
    out->bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  } else {
    Report("the display reports no screen size (%s)", SDL_GetError());
  }
  QuitVideo();
  return ok;
}

// The window's title as UTF-8 for X window managers and tools. SDL converts the title with
// Xlib's locale machinery, which in the C locale drops the whole name when it holds a
// character no ISO 8859 set has (the Windows-1252 quotes, dashes, bullet, dagger...); the
// title's UTF-8 bytes are set as they are.
void SetX11Title(const char* title) {
  if (ctx.xDisplay == nullptr || !HaveXlib()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(ctx.window, &info) == SDL_FALSE) return;
  const WindowSystemCalls& c = ctx.calls;
  const Atom utf8 = c.xInternAtom(ctx.xDisplay, "UTF8_STRING", 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title);
  const int length = static_cast<int>(std::strlen(title));
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    c.xChangeProperty(ctx.xDisplay, info.info.x11.window, c.xInternAtom(ctx.xDisplay, name, 0),
                      utf8, 8, PropModeReplace, bytes, length);
  }
  c.xFlush(ctx.xDisplay);
}

// Finds how the window thread can wait for this window's events.
void ConnectEventSource() {
  ctx.source = EventSource::kUnknown;
  ctx.xDisplay = nullptr;
  ctx.waylandDisplay = nullptr;
  ctx.displayFd = -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (ShowsNothing(driver)) {
    ctx.source = EventSource::kNone;
  } else if (SDL_GetWindowWMInfo(ctx.window, &info) == SDL_TRUE) {
    if (info.subsystem == SDL_SYSWM_X11 && HaveXlib()) {
      ctx.source = EventSource::kX11;
      ctx.xDisplay = info.info.x11.display;
      ctx.displayFd = ctx.calls.xConnectionNumber(ctx.xDisplay);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND && HaveWayland()) {
      ctx.source = EventSource::kWayland;
      ctx.waylandDisplay = info.info.wl.display;
      ctx.wayland.surface = reinterpret_cast<wl_proxy*>(info.info.wl.surface);
      ctx.displayFd = ctx.calls.wlDisplayGetFd(ctx.waylandDisplay);
    }
  }
  if (ctx.wakeFd.load(std::memory_order_relaxed) < 0) {
    ctx.wakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), std::memory_order_release);
  }
  // The screen's refresh period; 60 Hz where the display does not say.
  SDL_DisplayMode mode;
  int hz = 0;
  if (SDL_GetWindowDisplayMode(ctx.window, &mode) == 0) hz = mode.refresh_rate;
  if (hz <= 0 || hz > 1000) hz = 60;
  ctx.refreshNs = 1000000000ull / static_cast<uint64_t>(hz);
  ctx.lastPresentNs = 0;
}

bool CreateWindow(const WindowDesc& desc, int* clientWidth, int* clientHeight) {
  // Named, so tools (top -H, /proc/<pid>/task/*/comm) can tell the window thread apart.
  pthread_setname_np(pthread_self(), "easel-window");
  if (!InitVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_SHOWN;
  if (!desc.framed) flags |= SDL_WINDOW_BORDERLESS;
  if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = desc.x, y = desc.y, w = desc.width, h = desc.height;
  if (desc.systemPlaced) x = y = SDL_WINDOWPOS_UNDEFINED, w = 640, h = 480;
  ctx.window = SDL_CreateWindow(desc.title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
  // Without a usable OpenGL visual the window can still show frames.
  if (ctx.window == nullptr) ctx.window = SDL_CreateWindow(desc.title, x, y, w, h, flags);
  if (ctx.window == nullptr) {
    Report("the %dx%d window could not be created on the %s display (%s)", w, h,
           SDL_GetCurrentVideoDriver(), SDL_GetError());
    QuitVideo();
    return false;
  }
  ConnectEventSource();
  SDL_GetWindowSize(ctx.window, clientWidth, clientHeight);
  // Frames reach the screen through the window surface, or on Wayland through buffers of our
  // own. SDL offers no surface for screens whose pixels it cannot describe (8-bit colour
  // maps, among others).
  const bool framesOk = ctx.source == EventSource::kWayland
                            ? OpenWaylandFrames(ctx.waylandDisplay,
                                                reinterpret_cast<wl_surface*>(ctx.wayland.surface),
                                                *clientWidth, *clientHeight)
                            : SDL_GetWindowSurface(ctx.window) != nullptr;
  if (!framesOk) {
    SDL_DisplayMode mode;
    const int bits = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? SDL_BITSPERPIXEL(mode.format) : 0;
    Report(
        "the %s display's pixels cannot be written (%s%s): run it with 16-bit colour or "
        "more, or set EASEL_BACKEND=headless",
        SDL_GetCurrentVideoDriver(),
        bits > 0 ? (std::to_string(bits) + "-bit colour, ").c_str() : "", SDL_GetError());
    CloseWaylandFrames();
    SDL_DestroyWindow(ctx.window);
    ctx.window = nullptr;
    QuitVideo();
    return false;
  }
  SetX11Title(desc.title);
  SDL_StartTextInput();

  ctx.buttons = 0;
  ctx.fingerDown = false;
  ctx.eventMods = KeyMods(static_cast<Uint16>(SDL_GetModState()));
  ctx.pendingHead = ctx.pendingCount = 0;
  return true;
}

void DestroyWindow() {
  if (ctx.window == nullptr) return;
  CloseWaylandFrames();
  SDL_StopTextInput();
  SDL_DestroyWindow(ctx.window);
  ctx.window = nullptr;
  ctx.xDisplay = nullptr;
  ctx.waylandDisplay = nullptr;
  ctx.displayFd = -1;
  ctx.frameSurface = nullptr;
  ctx.frameLocked = ctx.frameConverted = false;
  std::vector<uint32_t>().swap(ctx.convertBuffer);
  ctx.pendingHead = ctx.pendingCount = 0;
  QuitVideo();
}

// Wakes the window thread without a message for the core: it looks at the window system's
// events again. Any thread.
void Nudge() {
  const int fd = ctx.wakeFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter (never in practice) already wakes the reader: nothing is lost.
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

// After the program thread used the window system's connection (OpenGL shares it with SDL):
// events it read into Xlib's queue, or Wayland's, would otherwise wait there while the window
// thread sleeps on a socket with nothing left to read.
void AfterProgramThreadUsedDisplay() {
  switch (ctx.source) {
    case EventSource::kX11:
      if (ctx.calls.xEventsQueued(ctx.xDisplay, QueuedAlready) > 0) Nudge();
      break;
    case EventSource::kWayland:
      Nudge();
      break;
    case EventSource::kNone:
    case EventSource::kUnknown:
      break;
  }
}

// The longest the window thread sleeps between looks at a driver it cannot wait on, and
// between looks at a Wayland keyboard while a key is held (SDL makes its repeats as it pumps).
constexpr int kSliceMs = 5;
constexpr int kRepeatSliceMs = 10;
// Even with nothing to do the window thread pumps SDL now and then: SDL keeps the screen saver
// off from there.
constexpr int kIdleMs = 30000;

bool AnyKeyHeld() {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return std::any_of(keys, keys + count, [](Uint8 k) { return k != 0; });
}

// Sleeps until the window system or a waker has something for the window thread, or for at
// most timeoutMs (-1: no limit).
void Sleep(int timeoutMs) {
  pollfd fds[2];
  nfds_t n = 0;
  const int wakeFd = ctx.wakeFd.load(std::memory_order_relaxed);
  if (wakeFd >= 0) fds[n++] = pollfd{wakeFd, POLLIN, 0};
  int limit = timeoutMs < 0 ? kIdleMs : std::min(timeoutMs, kIdleMs);
  switch (ctx.source) {
    case EventSource::kX11:
      ctx.calls.xFlush(ctx.xDisplay);
      // Events another thread read from the socket are already in Xlib's queue.
      if (ctx.calls.xEventsQueued(ctx.xDisplay, QueuedAlready) > 0) return;
      fds[n++] = pollfd{ctx.displayFd, POLLIN, 0};
      break;
    case EventSource::kWayland:
      fds[n++] = pollfd{ctx.displayFd, POLLIN, 0};
      if (AnyKeyHeld()) limit = std::min(limit, kRepeatSliceMs);
      break;
    case EventSource::kNone:
      break;
    case EventSource::kUnknown:
      limit = std::min(limit, kSliceMs);
      break;
  }
  if (poll(fds, n, limit) > 0 && wakeFd >= 0 && (fds[0].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t r = read(wakeFd, &count, sizeof count);
  }
}

bool TakePending(Message* out) {
  if (ctx.pendingCount == 0) return false;
  *out = ctx.pending[ctx.pendingHead];
  ctx.pendingHead = (ctx.pendingHead + 1) % kPendingCapacity;
  --ctx.pendingCount;
  return true;
}

// The window thread sleeps in poll() on the display's socket and an eventfd of its own; it is
// never woken through SDL. SDL's wake-up for a waiting thread is an X event sent to the window
// over a second connection, which the server may handle after this thread has destroyed the
// window: a fatal BadWindow (X_SendEvent) error at exit.
void WaitMessage(Message* out) {
  if (TakePending(out)) return;
  for (;;) {
    // What the window system has delivered comes before a wake. A program that shows pages
    // faster than they are painted has a wake pending every time this thread comes back here;
    // taking the wake first, it would paint back to back and never read a key or a click.
    SDL_Event e;
    if (SDL_PollEvent(&e) != 0) {
      if (Translate(e, out)) return;
      continue;
    }
    // SDL_PollEvent also answers "none" once at the end of each pumped batch; events queued
    // after that batch are still there.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) continue;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
      // The event queue is gone (video not initialised): nothing will ever arrive.
      out->kind = MsgKind::kWake;
      SDL_Delay(10);
      return;
    }
    int timeoutMs = -1;
    if (ctx.wakePending.load(std::memory_order_acquire)) {
      // At most one present per refresh (counted on a fixed grid of refresh periods): a wake
      // in the period of the last present waits for the next one, and the repaint requests
      // made meanwhile become one.
      const uint64_t now = NowNs(), due = (ctx.lastPresentNs / ctx.refreshNs + 1) * ctx.refreshNs;
      if (now >= due || ctx.lastPresentNs == 0) {
        ctx.wakePending.exchange(false, std::memory_order_acq_rel);
        out->kind = MsgKind::kWake;
        return;
      }
      timeoutMs = static_cast<int>((due - now + 999999) / 1000000);
    }
    Sleep(timeoutMs);
  }
}

void Wake() {
  if (!ctx.wakePending.exchange(true, std::memory_order_acq_rel)) Nudge();
}

bool LockFrame(Frame* out) {
  if (ctx.window == nullptr) return false;
  if (ctx.wayland.pool != nullptr) return LockWaylandFrame(out);
  SDL_Surface* s = SDL_GetWindowSurface(ctx.window);
  if (s == nullptr) return false;
  ctx.frameSurface = s;
  const Uint32 format = s->format->format;
  if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) {
    if (SDL_MUSTLOCK(s)) {
      if (SDL_LockSurface(s) != 0) return false;
      ctx.frameLocked = true;
    }
    out->pixels = static_cast<uint32_t*>(s->pixels);
    out->pitch = s->pitch / 4;
    ctx.frameConverted = false;
  } else {
    ctx.convertBuffer.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    out->pixels = ctx.convertBuffer.data();
    out->pitch = s->w;
    ctx.frameConverted = true;
  }
  out->width = s->w;
  out->height = s->h;
  return true;
}

void UnlockFrame() {
  if (ctx.wayland.pool != nullptr) {
    UnlockWaylandFrame();
    ctx.lastPresentNs = NowNs();
    return;
  }
  SDL_Surface* s = ctx.frameSurface;
  if (s == nullptr) return;
  if (ctx.frameConverted) {
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0) ctx.frameLocked = true;
    SDL_ConvertPixels(s->w, s->h, SDL_PIXELFORMAT_XRGB8888, ctx.convertBuffer.data(), s->w * 4,
                      s->format->format, s->pixels, s->pitch);
  }
  if (ctx.frameLocked) SDL_UnlockSurface(s);
  ctx.frameLocked = false;
  ctx.frameSurface = nullptr;
  SDL_UpdateWindowSurface(ctx.window);
  ctx.lastPresentNs = NowNs();
}

// Full screen, and back to the window's own place and size. Without a window manager (a bare
// X server) nothing acts on the full-screen request, so the window is also moved and sized.

void SetFullscreen(bool on) {
  SDL_Window* window = ctx.window;
  if (window == nullptr) return;
  if (on) {
    SDL_GetWindowPosition(window, &ctx.windowed.x, &ctx.windowed.y);
    SDL_GetWindowSize(window, &ctx.windowed.w, &ctx.windowed.h);
    ctx.windowed.bordered = (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0;
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) == 0) {
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowPosition(window, screen.x, screen.y);
      SDL_SetWindowSize(window, screen.w, screen.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, ctx.windowed.bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window, ctx.windowed.w, ctx.windowed.h);
    SDL_SetWindowPosition(window, ctx.windowed.x, ctx.windowed.y);
  }
}

const char* DriverName() {
  const char* name = SDL_GetCurrentVideoDriver();
  return name != nullptr ? name : "none";
}

// ---- OpenGL (program thread) --------------------------------------------------------------

// The framebuffer-object calls, from OpenGL 3.0 / ARB_framebuffer_object or, on older
// drivers, EXT_framebuffer_object (same signatures and enum values for what is used here).
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
};

template <typename F>
bool LoadCall(F* out, const char* name, const char* suffix) {
  std::string full = std::string(name) + suffix;
  *out = reinterpret_cast<F>(SDL_GL_GetProcAddress(full.c_str()));
  return *out != nullptr;
}

// Loads the calls for the current context. False when the driver has no framebuffer objects.
bool LoadFramebufferCalls(FramebufferCalls* fb) {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* suffix;
  if ((version != nullptr && version[0] >= '3' && version[0] <= '9') ||
      SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
    suffix = "";
  } else if (SDL_GL_ExtensionSupported("GL_EXT_framebuffer_object")) {
    suffix = "EXT";
  } else {
    return false;
  }
  return LoadCall(&fb->genFramebuffers, "glGenFramebuffers", suffix) &&
         LoadCall(&fb->bindFramebuffer, "glBindFramebuffer", suffix) &&
         LoadCall(&fb->framebufferTexture2D, "glFramebufferTexture2D", suffix) &&
         LoadCall(&fb->genRenderbuffers, "glGenRenderbuffers", suffix) &&
         LoadCall(&fb->bindRenderbuffer, "glBindRenderbuffer", suffix) &&
         LoadCall(&fb->renderbufferStorage, "glRenderbufferStorage", suffix) &&
         LoadCall(&fb->framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix) &&
         LoadCall(&fb->checkFramebufferStatus, "glCheckFramebufferStatus", suffix);
}

// In the current (bitmap) context: a framebuffer of an RGBA colour texture and a depth
// buffer, bound for drawing and reading, cleared to black, with the viewport over all of it.
bool MakeBitmapFramebuffer(int width, int height, unsigned* texture) {
  FramebufferCalls fb;
  if (!LoadFramebufferCalls(&fb)) return false;
  GLuint colour = 0, depth = 0, framebuffer = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  fb.genRenderbuffers(1, &depth);
  fb.bindRenderbuffer(GL_RENDERBUFFER, depth);
  fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  fb.bindRenderbuffer(GL_RENDERBUFFER, 0);
  fb.genFramebuffers(1, &framebuffer);
  fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  // The objects live as long as the context; deleting the context frees them.
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  *texture = colour;
  return glGetError() == GL_NO_ERROR;
}

void GLDeleteContexts() {
  if (ctx.window != nullptr) SDL_GL_MakeCurrent(ctx.window, nullptr);
  if (ctx.bitmapContext != nullptr) SDL_GL_DeleteContext(ctx.bitmapContext);
  if (ctx.windowContext != nullptr) SDL_GL_DeleteContext(ctx.windowContext);
  ctx.bitmapContext = ctx.windowContext = nullptr;
  if (ctx.window != nullptr) AfterProgramThreadUsedDisplay();
}

// Keeps the OpenGL driver stack loaded once it has been: SDL unloads its OpenGL library when
// video quits, and the driver (with its compiler) would be unloaded and loaded again at every
// window. Staying resident makes reopening cheap, spares the driver's libraries an unload
// they are not all written for, and keeps the memory they still reference reachable.
void PinOpenGLDrivers() {
  if (ctx.driversPinned) return;
  ctx.driversPinned = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        for (const char* stem : {"libGL", "libEGL", "libOpenGL", "libgbm", "libglapi", "libLLVM"}) {
          if (name.rfind(stem, 0) == 0 || path.find("/dri/") != std::string::npos) {
            // One more reference that is never given back.
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        }
        return 0;
      },
      nullptr);
}

bool GLCreateContexts(int width, int height, unsigned* bitmapTexture) {
  // A window made without OpenGL (no usable visual) has no contexts to offer.
  if (ctx.window == nullptr || (SDL_GetWindowFlags(ctx.window) & SDL_WINDOW_OPENGL) == 0) {
    return false;
  }
  ctx.windowContext = SDL_GL_CreateContext(ctx.window);
  if (ctx.windowContext != nullptr) ctx.bitmapContext = SDL_GL_CreateContext(ctx.window);
  // SDL_GL_CreateContext leaves the new context current: the bitmap context is set up now.
  const bool ok = ctx.bitmapContext != nullptr &&
                  MakeBitmapFramebuffer(width, height, bitmapTexture) &&
                  SDL_GL_MakeCurrent(ctx.window, nullptr) == 0;
  if (!ok) GLDeleteContexts();
  if (ok) PinOpenGLDrivers();
  AfterProgramThreadUsedDisplay();
  return ok;
}

bool GLWindowOffscreen(int width, int height) {
  if (ctx.windowContext == nullptr) return false;
  // The same framebuffer as the bitmap context's; its texture lives as long as the context.
  unsigned texture = 0;
  return MakeBitmapFramebuffer(width, height, &texture);
}

bool GLMakeCurrent(GLContext which) {
  if (ctx.window == nullptr) return false;
  bool ok = false;
  switch (which) {
    case GLContext::kNone:
      ok = SDL_GL_MakeCurrent(ctx.window, nullptr) == 0;
      break;
    case GLContext::kWindow:
      ok = ctx.windowContext != nullptr && SDL_GL_MakeCurrent(ctx.window, ctx.windowContext) == 0;
      break;
    case GLContext::kBitmap:
      ok = ctx.bitmapContext != nullptr && SDL_GL_MakeCurrent(ctx.window, ctx.bitmapContext) == 0;
      break;
  }
  AfterProgramThreadUsedDisplay();
  return ok;
}

void GLSwapWindow() {
  if (ctx.window == nullptr || ctx.windowContext == nullptr) return;
  SDL_GL_SwapWindow(ctx.window);
  AfterProgramThreadUsedDisplay();
}

}  // namespace

const Backend kSdl2Backend = {
    .name = "sdl2",
    .QueryDesktop = QueryDesktop,
    .CreateWindow = CreateWindow,
    .DestroyWindow = DestroyWindow,
    .WaitMessage = WaitMessage,
    .Wake = Wake,
    .LockFrame = LockFrame,
    .UnlockFrame = UnlockFrame,
    .DriverName = DriverName,
    .GLCreateContexts = GLCreateContexts,
    .GLMakeCurrent = GLMakeCurrent,
    .GLSwapWindow = GLSwapWindow,
    .GLDeleteContexts = GLDeleteContexts,
    .GLWindowOffscreen = GLWindowOffscreen,
    .SetFullscreen = SetFullscreen,
};

}  // namespace easel
