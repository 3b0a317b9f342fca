#pragma once
// The ocean's half floats: IEEE 754 binary16 written with the mantissa cut
// toward zero. The wave grid's normal terms and the tile texture coordinates
// both go through this one conversion, so a value written by either reads
// back the same.

#include <cstdint>

namespace hxgl {

// Magnitudes of 65,536 and more become infinity with the sign; magnitudes
// below the smallest subnormal half become zero with the sign; NaN stays NaN.
uint16_t FloatToHalfTruncated(float value);
// Exact: every half is a float.
float HalfToFloat(uint16_t half);

}  // namespace hxgl
