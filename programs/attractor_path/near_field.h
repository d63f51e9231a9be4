// attractor_path's fast sum of the gradient (near_field.cpp): the same numbers as FieldGradient,
// bit for bit, from the hills near a point, found through a grid of the walls.
#ifndef PROGRAMS_ATTRACTOR_PATH_NEAR_FIELD_H
#define PROGRAMS_ATTRACTOR_PATH_NEAR_FIELD_H

#include "attractor_path.h"

namespace attractor_path {

// Sorts the walls as they stand into the grid; the walls must stay put while it is used.
void BuildWallGrid();
// The gradient at p through the grid as last built.
Gradient NearFieldGradient(double px, double py);

}  // namespace attractor_path

#endif  // PROGRAMS_ATTRACTOR_PATH_NEAR_FIELD_H
