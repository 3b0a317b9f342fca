#pragma once
// The engine's sine and cosine: one range reduction into [0, pi/2] and short
// polynomials, used for every angle the engine turns into a rotation. The
// largest error over a turn is about 1.2e-5; 0, pi/2, pi and 3pi/2 (as
// single-precision values) give exact results.

namespace hxgl {

// Both values with one reduction. a = 0 (either sign) gives exactly 0 and 1.
// Angles of 2^24 and above are reduced by an exact remainder; an infinite
// or NaN angle gives NaNs.
void SinCos(float a, float* sin_out, float* cos_out);
// The same sine and cosine as SinCos, bit for bit.
float FastSin(float a);
float FastCos(float a);

}  // namespace hxgl
