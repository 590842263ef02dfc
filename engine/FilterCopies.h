#pragma once
// Blur and sharpen read a coarse copy of the picture they filter
// (kit/gl/MipCopy.h): two neighbouring levels of it, blended by the radius.
#include <GL/glew.h>

#include <string_view>

// The finer of the two levels of the coarse copy that the filter named by
// `prefix` ("ch1", "fb2", "block1", ...) reads with the uniform values
// `program` holds now, the values its next draw runs with: 0 to
// MipCopy::kLevels - 1; -1 when the program has no such filter (a variant
// without it) or the filter leaves the picture as it is. The programs work
// the same level out from the same values.
int coarseLevelOf(GLuint program, std::string_view prefix);
