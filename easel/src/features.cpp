// The features attached to the core, in the order the core calls them (closing and exit run
// in reverse). Adding a feature: write its Feature table in its own file and list it here.
//
// Order matters where features meet: the tapes come first, so they choose the backend and
// wrap the reads before anything else looks; text installs its fonts before OpenGL makes its
// contexts; capture sees a frame (and Print Screen) before the time control holds the program
// there (or takes the keyboard while paused);
// at exit capture completes its files before the tape writes its end, and the tape's last
// word (a replay that did not fit) is the last thing a user reads.
#include "hooks.h"

namespace easel {

namespace tape {
extern const Feature kFeature;
}
namespace text {
extern const Feature kFeature;
}
namespace gl {
extern const Feature kFeature;
}
namespace capture {
extern const Feature kFeature;
}
namespace timectl {
extern const Feature kFeature;
}
namespace view {
extern const Feature kFeature;
}

namespace {
const Feature* const kFeatures[] = {&tape::kFeature,    &text::kFeature,    &gl::kFeature,
                                    &capture::kFeature, &timectl::kFeature, &view::kFeature};
}  // namespace

std::span<const Feature* const> Features() {
  return kFeatures;
}

}  // namespace easel
