/*
 * Holds the table of packaged face files and picks one for a family, weight and slant. SameFamily
 * compares names while skipping spaces and ignoring case. ChoosePackagedFace scans the table
 * twice: first to learn whether the family has the asked slant at all, then to take the nearest
 * weight among the matching faces.
 */
#include "text_faces.h"

#include <cctype>
#include <cstdlib>

namespace easel::text {
namespace {

// Liberation (fonts-liberation) draws Courier New, Arial and Times New Roman; DejaVu Sans
// (fonts-dejavu-core, which has no oblique) draws MS Sans Serif. See kSubstitutes in
// text_fonts.cpp.
constexpr PackagedFace kFaces[] = {
    {"Liberation Mono", 400, false, "LiberationMono-Regular.ttf"},
    {"Liberation Mono", 700, false, "LiberationMono-Bold.ttf"},
    {"Liberation Mono", 400, true, "LiberationMono-Italic.ttf"},
    {"Liberation Mono", 700, true, "LiberationMono-BoldItalic.ttf"},
    {"Liberation Sans", 400, false, "LiberationSans-Regular.ttf"},
    {"Liberation Sans", 700, false, "LiberationSans-Bold.ttf"},
    {"Liberation Sans", 400, true, "LiberationSans-Italic.ttf"},
    {"Liberation Sans", 700, true, "LiberationSans-BoldItalic.ttf"},
    {"Liberation Serif", 400, false, "LiberationSerif-Regular.ttf"},
    {"Liberation Serif", 700, false, "LiberationSerif-Bold.ttf"},
    {"Liberation Serif", 400, true, "LiberationSerif-Italic.ttf"},
    {"Liberation Serif", 700, true, "LiberationSerif-BoldItalic.ttf"},
    {"DejaVu Sans", 400, false, "DejaVuSans.ttf"},
    {"DejaVu Sans", 700, false, "DejaVuSans-Bold.ttf"},
};

}  // namespace

std::span<const PackagedFace> PackagedFaces() {
  return kFaces;
}

bool SameFamily(const char* a, const char* b) {
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    // Casting to unsigned char keeps std::tolower defined for bytes above 127.
    const char ca = static_cast<char>(std::tolower(static_cast<unsigned char>(*a)));
    const char cb = static_cast<char>(std::tolower(static_cast<unsigned char>(*b)));
    if (ca != cb) return false;
    // Both ends were reached together, so for example "Liberation Sans" equals "liberationsans".
    if (ca == 0) return true;
    ++a;
    ++b;
  }
}

const PackagedFace* ChoosePackagedFace(const char* family, int weight, bool italic) {
  // Asking DejaVu Sans for italic finds no italic entry, so its upright faces still qualify.
  bool slantExists = false;
  for (const PackagedFace& f : kFaces) {
    if (SameFamily(f.family, family) && f.italic == italic) slantExists = true;
  }
  const PackagedFace* best = nullptr;
  for (const PackagedFace& f : kFaces) {
    if (!SameFamily(f.family, family) || (slantExists && f.italic != italic)) continue;
    // A strict comparison keeps the earlier entry on a tie: at weight 550, both 400 and 700 are
    // 150 away, and 400 wins.
    if (!best || std::abs(f.weight - weight) < std::abs(best->weight - weight)) best = &f;
  }
  return best;
}

}  // namespace easel::text
