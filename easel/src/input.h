// The input module: every value the library reads from the outside world passes here (the
// tick count, the key queue, the mouse, the asynchronous key state, the desktop), through the
// read hook of the one feature that may wrap them (the tapes record or serve them).
#ifndef EASEL_INPUT_H
#define EASEL_INPUT_H

#include "backend/backend.h"
#include "hooks.h"

namespace easel::input {

// One read: live(arg), or what the wrapping feature makes of it.
int64_t Read(InputKind kind, int arg, LiveRead live);

// The desktop EaselOpen sizes its window by (the backend's, or the recorded one in a replay).
// *reached is false when the backend cannot reach its display (it has said why on stderr).
DesktopInfo Desktop(const Backend* backend, bool* reached);

}  // namespace easel::input

#endif  // EASEL_INPUT_H
