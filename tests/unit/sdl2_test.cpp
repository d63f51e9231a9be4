// The SDL2 backend's message loop, on SDL's dummy video driver (no display, no OpenGL).
#include <gtest/gtest.h>

#if EASEL_HAVE_SDL2
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/backend.h"

namespace easel {
namespace {

// A window of the SDL2 backend, driven by the test thread as the window thread would drive it.
class Sdl2Window : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 200;

  void SetUp() override {
    setenv("EASEL_BACKEND", "sdl2", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    backend_ = ChooseBackend();
    WindowDesc desc;
    desc.title = "test";
    desc.width = kWidth;
    desc.height = kHeight;
    int width = 0, height = 0;
    ASSERT_TRUE(backend_->CreateWindow(desc, &width, &height));
    open_ = true;
  }
  void TearDown() override {
    if (open_) backend_->DestroyWindow();
    unsetenv("SDL_VIDEODRIVER");
    setenv("EASEL_BACKEND", "headless", 1);
  }

  // Takes messages up to and including the window system's first expose.
  void SkipExpose() {
    Message m;
    do backend_->WaitMessage(&m);
    while (m.kind != MsgKind::kExpose);
  }

  // Puts an event on SDL's queue, as the window system would.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  static SDL_Event Touch(uint32_t type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.tfinger.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }

  // Every message the backend hands out until (and without) the wake that follows them.
  std::vector<Message> MessagesBeforeWake() {
    backend_->Wake();
    std::vector<Message> out;
    for (Message m;;) {
      backend_->WaitMessage(&m);
      if (m.kind == MsgKind::kWake) return out;
      out.push_back(m);
    }
  }

  const Backend* backend_ = nullptr;
  bool open_ = false;
};

// A program that shows pages faster than they are painted has a wake pending whenever the
// window thread comes back for its next message. Were the wake handed out before what the
// window system has already delivered, that thread would paint back to back and never read a
// key or a click for as long as the program ran.
TEST_F(Sdl2Window, DeliveredEventsComeBeforeAPendingWake) {
  // Showing the new window queued an event of its own (an expose); then a page is shown.
  backend_->Wake();
  Message m;
  backend_->WaitMessage(&m);
  EXPECT_EQ(m.kind, MsgKind::kExpose) << "the wake came before the window system's event";
  // The wake is not lost: it follows the delivered events.
  for (int i = 0; i < 16 && m.kind != MsgKind::kWake; ++i) backend_->WaitMessage(&m);
  EXPECT_EQ(m.kind, MsgKind::kWake);
}

// Repaint requests between two presents become one, and it is served no earlier than the next
// refresh period (60 Hz where the display does not tell; the dummy display does not).
TEST_F(Sdl2Window, WakesAfterAPresentWaitForTheNextRefreshAndCoalesce) {
  SkipExpose();
  Frame frame;
  ASSERT_TRUE(backend_->LockFrame(&frame));
  backend_->UnlockFrame();
  const auto period = std::chrono::nanoseconds(1000000000 / 60);
  const auto presented = std::chrono::steady_clock::now().time_since_epoch();
  for (int i = 0; i < 100; ++i) backend_->Wake();
  Message m;
  backend_->WaitMessage(&m);
  ASSERT_EQ(m.kind, MsgKind::kWake);
  const auto woken = std::chrono::steady_clock::now().time_since_epoch();
  EXPECT_GT(woken / period, presented / period) << "served in the refresh of the last present";
  // The hundred requests were one: an event pushed now comes next, not another wake.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  Push(e);
  backend_->WaitMessage(&m);
  EXPECT_EQ(m.kind, MsgKind::kExpose);
}

// A touch acts as the mouse: the first finger moves the pointer there and holds the left
// button until it lifts; a second finger meanwhile changes nothing. Positions are fractions
// of the window, as SDL reports them.
TEST_F(Sdl2Window, TheFirstTouchIsThePointerWithTheLeftButton) {
  SkipExpose();
  Push(Touch(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  Push(Touch(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger: ignored
  Push(Touch(SDL_FINGERMOTION, 7, 1.0f, 1.0f));
  Push(Touch(SDL_FINGERMOTION, 8, 0.1f, 0.1f));
  Push(Touch(SDL_FINGERUP, 8, 0.1f, 0.1f));
  Push(Touch(SDL_FINGERUP, 7, 0.0f, 0.0f));
  Push(Touch(SDL_FINGERDOWN, 8, 2.0f, -1.0f));  // the next touch may be any finger; clamped
  const int cx = 160, cy = 50;                  // 0.5 and 0.25 of 319 x 199, rounded
  struct Expected {
    MsgKind kind;
    int x, y, buttons;
  };
  const Expected expected[] = {
      {MsgKind::kMouseMove, cx, cy, 0},
      {MsgKind::kMouseDown, cx, cy, kMouseLeft},
      {MsgKind::kMouseMove, kWidth - 1, kHeight - 1, kMouseLeft},
      {MsgKind::kMouseMove, 0, 0, kMouseLeft},
      {MsgKind::kMouseUp, 0, 0, 0},
      {MsgKind::kMouseMove, kWidth - 1, 0, 0},
      {MsgKind::kMouseDown, kWidth - 1, 0, kMouseLeft},
  };
  const std::vector<Message> got = MessagesBeforeWake();
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].kind, expected[i].kind);
    EXPECT_EQ(got[i].x, expected[i].x);
    EXPECT_EQ(got[i].y, expected[i].y);
    EXPECT_EQ(got[i].buttons, expected[i].buttons);
  }
}

}  // namespace
}  // namespace easel
#endif  // EASEL_HAVE_SDL2
