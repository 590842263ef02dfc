#pragma once
// Blur and sharpen read a smooth average of the picture they filter
// (kit/gl/MipCopy.h), made at the spread their radius asks for.
#include <GL/glew.h>

#include <string_view>

// The spread of the average that the filter named by `prefix` ("ch1",
// "fb2", "block1", ...) reads with the uniform values `program` holds now,
// the values its next draw runs with: the level of the coarse copy, 0 to
// MipCopy::kLevels, a fraction between two levels; -1 when the program has
// no such filter (a variant without it) or the filter leaves the picture as
// it is.
float coarseSpreadOf(GLuint program, std::string_view prefix);
