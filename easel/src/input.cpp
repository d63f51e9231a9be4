// The input module (see input.h) and the input operations of the public header.
#include "input.h"

#include <chrono>
#include <thread>

#include "core.h"
#include "easel/easel.h"
#include "keyboard.h"
#include "mouse.h"

namespace easel::input {
namespace {

// The read hook, found once: at most one feature wraps the reads.
struct InputState {
  std::once_flag found;
  int64_t (*wrap)(InputKind, int, LiveRead) = nullptr;
};

InputState& Input() {
  static InputState& state = *new InputState;
  return state;
}

constexpr int kPollMs = 10;

// The desktop being read, for the live reads of its three fields.
thread_local DesktopInfo desktopRead;

}  // namespace

int64_t Read(InputKind kind, int arg, LiveRead live) {
  InputState& in = Input();
  std::call_once(in.found, [&in] {
    EnsureExitHandler();
    for (const Feature* f : Features()) {
      if (f->read) {
        in.wrap = f->read;
        break;
      }
    }
  });
  CheckDisplayLost();
  FlushDirectDrawing();  // the program looks at its input: the window shows what it drew
  return in.wrap ? in.wrap(kind, arg, live) : live(arg);
}

DesktopInfo Desktop(const Backend* backend, bool* reached) {
  DesktopInfo desk;
  *reached = backend->QueryDesktop(&desk);
  if (!*reached) return DesktopInfo{};  // no display: nothing to read, the open fails
  desktopRead = desk;
  desk.width = static_cast<int>(
      Read(InputKind::kDesktopWidth, 0, [](int) -> int64_t { return desktopRead.width; }));
  desk.height = static_cast<int>(
      Read(InputKind::kDesktopHeight, 0, [](int) -> int64_t { return desktopRead.height; }));
  desk.bitsPerPixel = static_cast<int>(
      Read(InputKind::kDesktopDepth, 0, [](int) -> int64_t { return desktopRead.bitsPerPixel; }));
  return desk;
}

}  // namespace easel::input

using easel::InputKind;
using easel::input::Read;

bool EaselKeyHit() {
  return Read(InputKind::kKeyHit, 0, [](int) -> int64_t { return easel::keyboard::Hit(); }) != 0;
}

uint8_t EaselReadKey() {
  return static_cast<uint8_t>(Read(InputKind::kReadKey, 0, [](int) -> int64_t {
    if (!easel::IsOpen()) return 0;
    uint8_t code = 0;
    while (!easel::keyboard::Take(&code)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(easel::input::kPollMs));
      easel::CheckDisplayLost();
    }
    return code;
  }));
}

uint16_t EaselMouseButtons() {
  return static_cast<uint16_t>(
      Read(InputKind::kMouseButtons, 0, [](int) -> int64_t { return easel::mouse::Buttons(); }));
}
uint16_t EaselMouseX() {
  return static_cast<uint16_t>(
      Read(InputKind::kMouseX, 0, [](int) -> int64_t { return easel::mouse::X(); }));
}
uint16_t EaselMouseY() {
  return static_cast<uint16_t>(
      Read(InputKind::kMouseY, 0, [](int) -> int64_t { return easel::mouse::Y(); }));
}

int16_t EaselAsyncKeyState(int vk) {
  return static_cast<int16_t>(Read(InputKind::kAsyncKey, vk, [](int key) -> int64_t {
    return easel::keyboard::AsyncState(key);
  }));
}

uint32_t EaselTickCount() {
  return static_cast<uint32_t>(Read(InputKind::kTick, 0, [](int) -> int64_t {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }));
}
