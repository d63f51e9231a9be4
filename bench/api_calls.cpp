// Instructions per call of the drawing operations, through the public API, for callgrind:
//
//   build/release/bench/api_calls                    # runs every operation (a smoke test)
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="EaselLine(*"
//       build/release/bench/api_calls line          (one command)
//
// callgrind then counts only the instructions inside EaselLine (and what it calls); divide
// the "Collected" total by the number of calls printed. The same for pixel (EaselPixel) and
// circle (EaselCircle). tools/api-calls.sh runs all three and prints instructions per call.
//
// Each operation draws kCalls times on the draw page of a headless 800x600 window, page 1
// while page 0 is shown (the way double-buffered programs draw), with positions spread over
// the page so no branch predictor or cache sees one point: a 10-pixel line, a pixel, a circle
// of radius 3, all wholly on the page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "easel/easel.h"

namespace {

constexpr int kCalls = 100000;

int16_t X(int i) {
  return static_cast<int16_t>(20 + (i * 37) % 760);
}
int16_t Y(int i) {
  return static_cast<int16_t>(20 + (i * 53) % 560);
}

void Lines() {
  for (int i = 0; i < kCalls; ++i) {
    const int16_t x = X(i), y = Y(i);
    EaselLine(x, y, static_cast<int16_t>(x + 9), static_cast<int16_t>(y + (i & 3)));
  }
}

void Pixels() {
  for (int i = 0; i < kCalls; ++i) EaselPixel(X(i), Y(i), static_cast<uint32_t>(i & 255));
}

void Circles() {
  for (int i = 0; i < kCalls; ++i) EaselCircle(X(i), Y(i), 3);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("EASEL_BACKEND", "headless", 0);
  int16_t driver = 3, mode = 6;
  EaselOpen(driver, mode, "api calls");
  if (EaselResult() != 0) {
    std::fprintf(stderr, "api_calls: the window did not open (%d)\n", EaselResult());
    return 1;
  }
  EaselSetShowPage(0);
  EaselSetDrawPage(1);
  EaselSetColor(15);  // white in the default palette
  const char* which = argc > 1 ? argv[1] : "all";
  const bool all = std::strcmp(which, "all") == 0;
  if (all || std::strcmp(which, "line") == 0) Lines();
  if (all || std::strcmp(which, "pixel") == 0) Pixels();
  if (all || std::strcmp(which, "circle") == 0) Circles();
  std::printf("%s: %d calls each\n", which, kCalls);
  EaselClose();
  return 0;
}
