// The face files the web build packages, and how a face is chosen among them where there is
// no fontconfig (the browser): the same files as the desktop's font packages, chosen as
// fontconfig chooses on the desktop, so text is drawn with the same outlines.
#ifndef EASEL_TEXT_FACES_H
#define EASEL_TEXT_FACES_H

#include <span>

namespace easel::text {

struct PackagedFace {
  const char* family;
  int weight;  // OpenType weight
  bool italic;
  const char* file;  // the file's name, without a directory
};

// Every packaged face (the web build's font package holds exactly these files).
std::span<const PackagedFace> PackagedFaces();

// The packaged face for a family, weight and slant: of the faces of that family, those of the
// slant asked for if there are any, and of those the one nearest in weight. Null when no face
// of the family is packaged.
const PackagedFace* ChoosePackagedFace(const char* family, int weight, bool italic);

// Family names compare as fontconfig compares them: ignoring case and blanks.
bool SameFamily(const char* a, const char* b);

}  // namespace easel::text

#endif  // EASEL_TEXT_FACES_H
