// A program that ends in the way its argument names, with its window open, for the test of the
// library's one ordered ending:
//   return  returns from main (the library closes the window at exit)
//   exit    calls exit(0) from a procedure
//   close   calls EaselClose and returns (the ordinary ending)
//   run     draws and shows frames until a key comes or the process is ended from outside
// "gl" as a second argument draws the frames with the OpenGL window context first.
// Prints "open" once the window is open and has shown a frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "easel/easel.h"

namespace {

bool gl = false;

void Frame(int i) {
  if (gl) {
    EaselUpdate(2);  // swaps the window context's buffers
    return;
  }
  EaselClear();
  EaselCircle(400, 300, static_cast<uint16_t>(i % 250));
  EaselSetShowPage(0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* how = argc > 1 ? argv[1] : "return";
  gl = argc > 2 && std::strcmp(argv[2], "gl") == 0;
  int16_t driver = 3, mode = 6;
  EaselOpen(driver, mode, "EXIT PATHS");
  if (EaselResult() != 0 && !(EaselResult() == -9 && !gl)) {
    std::printf("open failed: %d\n", EaselResult());
    return 2;
  }
  if (gl) EaselGLSelect(true);
  Frame(0);
  std::printf("open %s\n", EaselBackendName());
  std::fflush(stdout);
  if (std::strcmp(how, "exit") == 0) std::exit(0);
  if (std::strcmp(how, "close") == 0) {
    if (gl) EaselGLSelect(false);
    EaselClose();
  }
  if (std::strcmp(how, "run") == 0) {
    for (int i = 1; !EaselKeyHit(); ++i) {
      Frame(i);
      EaselSleep(5);
    }
  }
  return 0;
}
