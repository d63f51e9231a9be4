// The core's table of hooks: how optional features attach to the core.
//
// The core (core.cpp, input.cpp, draw.cpp) owns the window thread, the pages, the palette, the
// result code and the graphics lock. Everything optional (the OpenGL binding, text, replay
// tapes, capture, and whatever comes next) is a Feature: a table of named function slots that
// the core calls at named moments. A slot left null means "not interested". The features are
// listed once, in features.cpp, in the order the core calls them; closing and exit run in the
// reverse order. The core never includes a feature's header.
//
// The second half of this file is what the core offers features in return: the locked view of
// the pages, the result code, the frame boundary, and the one way to end the process.
#ifndef EASEL_HOOKS_H
#define EASEL_HOOKS_H

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "backend/backend.h"
#include "palette.h"

namespace easel {

// What ended a frame. The same notion of a frame everywhere: checksums, captures, pacing.
enum class FrameKind : uint8_t {
  kShown,    // EaselSetShowPage (EaselUpdate 1 and 2 show through it)
  kSwap,     // EaselUpdate(2) about to swap an OpenGL window context's buffers
  kSwapped,  // ... and the same frame once it is on the screen: a feature counts one of the two
  kSleep,    // EaselSleep while drawing straight onto the shown page (it never shows a page)
};

// A true-colour picture of the window, 0x00BBGGRR, top row first.
struct WindowPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

struct FrameInfo {
  FrameKind kind = FrameKind::kShown;
  // kSwap only: reads the OpenGL window's back buffer (the frame about to be shown). Costly;
  // call it only when the picture is wanted.
  bool (*readWindow)(WindowPixels* out) = nullptr;
};

// Every read of the outside world, in the order of the tape format's record kinds.
enum class InputKind : uint8_t {
  kTick = 1,      // EaselTickCount
  kKeyHit,        // EaselKeyHit (0 or 1)
  kReadKey,       // EaselReadKey
  kMouseButtons,  // EaselMouseButtons
  kMouseX,        // EaselMouseX
  kMouseY,        // EaselMouseY
  kAsyncKey,      // EaselAsyncKeyState (arg: the virtual key; value: the 16-bit state)
  kDesktopWidth,  // the desktop EaselOpen sizes its window by
  kDesktopHeight,
  kDesktopDepth,
};

// The live value of a read.
using LiveRead = int64_t (*)(int arg);

struct Feature {
  const char* name = "";

  // ---- Program thread ----
  // Chooses the backend for EaselOpen instead of the usual choice (null: no opinion).
  const Backend* (*backend)() = nullptr;
  // Wraps every read of the outside world: returns the value the program gets, normally
  // live(arg). At most one feature fills this slot (the tapes).
  int64_t (*read)(InputKind kind, int arg, LiveRead live) = nullptr;
  // EaselOpen has sized the window (desc: client size and style; outer size with the frame)
  // and may make it larger than the page, which keeps the mode's size.
  void (*plan)(WindowDesc* desc, int* outerWidth, int* outerHeight,
               const DesktopInfo& desk) = nullptr;
  // The window has been centred on the desktop (desc.x, desc.y: its outer top-left); the
  // feature may put it elsewhere.
  void (*place)(WindowDesc* desc, int outerWidth, int outerHeight,
                const DesktopInfo& desk) = nullptr;
  // The window exists and its pages are blank; the drawing defaults are not set yet. False
  // stops the opening there (the feature has set the result code).
  bool (*open)() = nullptr;
  // EaselOpen is done setting the drawing defaults.
  void (*opened)() = nullptr;
  // Around a change of the draw page or the shown page (and before a page is shown again).
  void (*beforePage)() = nullptr;
  void (*afterPage)() = nullptr;
  // A frame ended. May block the program thread (a pause).
  void (*frame)(const FrameInfo& info) = nullptr;
  // The program thread is held in a pause (called when the pause begins and again after every
  // change of the time control while it lasts): work for the window that only the program
  // thread can do, such as text from the font cache.
  void (*rest)() = nullptr;
  // EaselSleep(ms): true swallows the sleep (nobody is watching a replay).
  bool (*sleep)(uint16_t ms) = nullptr;
  // EaselUpdate(2): true when the feature showed the frame itself (an OpenGL buffer swap).
  bool (*swap)() = nullptr;
  // EaselClose, before the window thread is asked to end: release what belongs to the window.
  void (*close)() = nullptr;

  // ---- Window thread ----
  // The window was created with this client size: a feature that shows the page enlarged
  // sets the page size back.
  void (*created)(int* clientWidth, int* clientHeight) = nullptr;
  // A repaint: true when the feature presented the shown page itself (through PageView).
  bool (*paint)() = nullptr;
  // A mouse message: true consumes it; the feature may move it into page coordinates.
  bool (*mouse)(Message* m) = nullptr;
  // A key went down (repeat: it was already down) or up. True consumes it: the keyboard
  // module never sees it, so neither the key queue nor the held-key state has it.
  bool (*key)(int vk, bool down, bool repeat) = nullptr;
  // A character typed; true consumes it (the key queue never gets it).
  bool (*character)(int code) = nullptr;
  // The user asked to close the window (the close key is queued after this, always).
  void (*closeRequest)() = nullptr;

  // ---- Process exit ----
  // Runs once, after the window is closed: complete and close what the feature writes.
  void (*exit)() = nullptr;
};

// The features, in calling order (features.cpp).
std::span<const Feature* const> Features();

// ---- What the core offers features ------------------------------------------------------------

// The pages as one locked view: holds the graphics lock for its lifetime, so the window
// thread is not presenting while a feature reads or writes them.
class PageView {
 public:
  PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool indexed() const { return indexed_; }  // palette pages (else true colour)
  int drawPage() const;
  int showPage() const;
  // The palette as 0x00RRGGBB screen colours, for presenting palette pages (256 entries).
  const uint32_t (&screenColours() const)[256];
  // A page's pixels, width() * height() of them, row by row; empty while no window exists.
  std::span<uint8_t> Page8(int page);
  std::span<uint32_t> Page32(int page);
  // The palette the pages are shown with (256 entries) and how many of them are in use.
  const palette::Rgb* palette() const;
  int paletteSize() const;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  int width_ = 0, height_ = 0;
  bool indexed_ = false;
};

// Takes the graphics lock for the block, for a feature that must not run during a present.
std::unique_lock<std::recursive_mutex> GraphicsLock();

// Sets the result code to 0 and answers whether the window is open (-1 when it is not).
bool BeginOperation();
void SetResult(int16_t code);
bool IsOpen();
// The backend of the current (or last) window.
const Backend* CurrentBackend();
// The draw page changed behind the primitives' back (OpenGL pixels laid over it).
void DrewOnPage();
// Asks the window thread to repaint the whole window (coalesced).
void RequestRepaint();
// Nothing counts as held for the program any more (its keys were taken away).
void ReleaseHeldKeys();
// The current position goes back to the page origin (an OpenGL context was selected).
void ResetPosition();
// Ends a frame: runs every feature's frame hook. For a feature that shows frames itself.
void FrameBoundary(const FrameInfo& info);
// Runs every feature's rest hook: the program thread is held in a pause (the time control).
void Rest();
// Whether the process is ending (the exit hooks are running or about to).
bool Exiting();
// Ends the process with this status after the ordered shutdown: the window closed, every
// feature's exit hook run once. Safe to call from an exit hook.
[[noreturn]] void EndProgram(int status);

}  // namespace easel

#endif  // EASEL_HOOKS_H
