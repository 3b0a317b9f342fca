#pragma once
// The wave patch's Fourier transform: in place, radix-2, decimation in
// time, over separate real and imaginary arrays with a stride, with the
// twiddle factors read from a table of n / 2 cosines and negated sines.

#include <cstdint>

namespace hxgl {

// cosTable[i] = cos(2 pi i / n), negSinTable[i] = -sin(2 pi i / n), i < n / 2
// (the engine's sine and cosine).
void BuildOceanTwiddles(float* cosTable, float* negSinTable, uint32_t n);

// X[k] = sum over j of x[j] e^(-2 pi i j k / n); n a power of two. Element j
// is at re[j * stride], im[j * stride].
void OceanFft(float* re, float* im, uint32_t n, uint32_t stride, const float* cosTable,
              const float* negSinTable);

}  // namespace hxgl
