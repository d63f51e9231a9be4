/*
 * Turns the window's mouse messages into events, drops moves, presses and releases outside the
 * client area, and records each in a small ring queue under a lock while also publishing its
 * buttons, position and wheel as atomics. The program thread reads the latest values without the
 * lock through Buttons, X and Y, or copies the queued events with Recent. Reset sets the client
 * size and empties the queue; until it runs the size is zero, so only wheel messages pass the
 * bounds test.
 */
#include "mouse.h"

#include <atomic>
#include <mutex>

namespace easel::mouse {
namespace {

// Slots 1..16 of a 17-entry array (slot 0 unused), at most 15 events.
constexpr int kSlots = 16;
struct Queue {
  std::mutex lock;
  Event events[kSlots + 1];
  int head = 0, tail = 0;
  int clientWidth = 0, clientHeight = 0;
};
// The module's context: the queue and the latest event's fields, which the program thread reads
// without the lock.
struct MouseState {
  Queue queue;
  std::atomic<uint16_t> lastButtons{0}, lastX{0}, lastY{0};
  std::atomic<int16_t> lastWheel{0};
};

MouseState& Mouse() {
  static MouseState& state = *new MouseState;
  return state;
}

int Advance(int index) {
  return index == kSlots ? 1 : index + 1;
}

void Record(const Event& e) {
  std::lock_guard guard(Mouse().queue.lock);
  Mouse().queue.events[Mouse().queue.tail] = e;
  Mouse().lastButtons.store(e.buttons, std::memory_order_relaxed);
  Mouse().lastX.store(e.x, std::memory_order_relaxed);
  Mouse().lastY.store(e.y, std::memory_order_relaxed);
  Mouse().lastWheel.store(e.wheel, std::memory_order_relaxed);
  Mouse().queue.tail = Advance(Mouse().queue.tail);
  // Full: with head 1, the sixteenth event lands in slot 16, tail wraps to 1 and meets head, so
  // head moves to 2, dropping the oldest event and keeping 15.
  if (Mouse().queue.head == Mouse().queue.tail) Mouse().queue.head = Advance(Mouse().queue.head);
}

}  // namespace

void Reset(int clientWidth, int clientHeight) {
  std::lock_guard guard(Mouse().queue.lock);
  Mouse().queue.head = Mouse().queue.tail = 1;
  Mouse().queue.clientWidth = clientWidth;
  Mouse().queue.clientHeight = clientHeight;
}

void OnMessage(const Message& m) {
  Event e;
  switch (m.kind) {
    case MsgKind::kMouseMove:
      e.kind = kMoved;
      break;
    case MsgKind::kMouseDown:
      e.kind = kPressed;
      break;
    case MsgKind::kMouseUp:
      e.kind = kReleased;
      break;
    case MsgKind::kMouseWheel:
      e.kind = kWheel;
      break;
    default:
      return;
  }
  if (e.kind != kWheel) {
    int width, height;
    {
      // Reset writes these two fields under the same lock.
      std::lock_guard guard(Mouse().queue.lock);
      width = Mouse().queue.clientWidth;
      height = Mouse().queue.clientHeight;
    }
    if (m.x < 0 || m.y < 0 || m.x >= width || m.y >= height) return;
  }
  // The three button bits pass through as given; Shift adds 8 and Ctrl adds 16.
  e.buttons = static_cast<uint16_t>((m.buttons & (kMouseLeft | kMouseRight | kMouseMiddle)) |
                                    (m.mods & kModShift ? 8 : 0) | (m.mods & kModCtrl ? 16 : 0));
  // Positions are taken as their low 16 bits, as the window system packs them.
  e.x = static_cast<uint16_t>(m.x);
  e.y = static_cast<uint16_t>(m.y);
  e.wheel = e.kind == kWheel ? static_cast<int16_t>(m.wheel) : int16_t{0};
  Record(e);
}

uint16_t Buttons() {
  return Mouse().lastButtons.load(std::memory_order_relaxed);
}
uint16_t X() {
  return Mouse().lastX.load(std::memory_order_relaxed);
}
uint16_t Y() {
  return Mouse().lastY.load(std::memory_order_relaxed);
}

int Recent(Event* out, int capacity) {
  std::lock_guard guard(Mouse().queue.lock);
  // Copies oldest first from head, stopping at tail or after capacity events, and returns how many
  // it copied.
  int n = 0;
  for (int i = Mouse().queue.head; i != Mouse().queue.tail && n < capacity; i = Advance(i))
    out[n++] = Mouse().queue.events[i];
  return n;
}

}  // namespace easel::mouse
