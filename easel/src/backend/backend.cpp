// The table of backends and the choice among them.
#include "backend/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace easel {
namespace {

// In order of preference: real windows first, memory only last. Memory only is never chosen
// for a program that did not ask for it: it would run unseen, with no key able to end it.
const Backend* const kBackends[] = {
#if EASEL_HAVE_SDL2
    &kSdl2Backend,
#endif
#if EASEL_HAVE_WEB
    &kWebBackend,
#endif
    &kHeadlessBackend,
};

// Whether an unknown EASEL_BACKEND has been reported (a program may open many windows).
std::atomic<bool> unknownReported{false};

}  // namespace

const Backend* ChooseBackend() {
  const char* wanted = std::getenv("EASEL_BACKEND");
  if (wanted == nullptr || *wanted == 0) return kBackends[0];
  for (const Backend* b : kBackends) {
    if (std::strcmp(b->name, wanted) == 0) return b;
  }
  if (!unknownReported.exchange(true, std::memory_order_relaxed)) {
    std::string known;
    for (const Backend* b : kBackends) known += std::string(known.empty() ? "" : " or ") + b->name;
    std::fprintf(stderr, "easel: EASEL_BACKEND=%s is not a backend (use %s); using %s\n", wanted,
                 known.c_str(), kBackends[0]->name);
  }
  return kBackends[0];
}

}  // namespace easel
