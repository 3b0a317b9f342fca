/*
 * Computes an unscaled in-place Fourier transform by reordering the input and then joining ever
 * larger blocks. BuildOceanTwiddles must have filled the tables for the same n that OceanFft
 * receives.
 */
#include "engine/scene/nature/ocean_fft.h"

#include <utility>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"

namespace hxgl {

void BuildOceanTwiddles(float* cosTable, float* negSinTable, uint32_t n) {
  for (uint32_t i = 0; i < n / 2; ++i) {
    float s = 0.0f, c = 0.0f;
    SinCos(2.0f * kPi * static_cast<float>(i) / static_cast<float>(n), &s, &c);
    cosTable[i] = c;
    negSinTable[i] = -s;
  }
}

void OceanFft(float* re, float* im, uint32_t n, uint32_t stride, const float* cosTable,
              const float* negSinTable) {
  // Bit-reversal permutation.
  for (uint32_t i = 1, j = 0; i < n; ++i) {
    // Adds 1 to j from its top bit downwards, so j is i with its bits reversed. For n = 8, i = 1,
    // 2, 3 give j = 4, 2, 6.
    uint32_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j |= bit;
    // Swaps each pair once; without the test the later visit would undo it.
    if (i < j) {
      std::swap(re[i * stride], re[j * stride]);
      std::swap(im[i * stride], im[j * stride]);
    }
  }
  // Stages joining blocks of length s into blocks of 2s.
  for (uint32_t s = 1; s < n; s <<= 1) {
    // Spreads the one table over all stages: for n = 8 and s = 2 the step is 2, so m = 1 reads
    // entry 2, a quarter turn.
    const uint32_t twiddleStep = n / (2 * s);
    for (uint32_t m = 0; m < s; ++m) {
      const float wr = cosTable[m * twiddleStep];
      const float wi = negSinTable[m * twiddleStep];
      for (uint32_t k = m; k < n; k += 2 * s) {
        float* xr = &re[k * stride];
        float* xi = &im[k * stride];
        float* yr = &re[(k + s) * stride];
        float* yi = &im[(k + s) * stride];
        // Both products are needed before y is overwritten, as each uses its real and imaginary
        // parts.
        const float tr = wr * *yr - wi * *yi;
        const float ti = wr * *yi + wi * *yr;
        *yr = *xr - tr;
        *yi = *xi - ti;
        *xr = *xr + tr;
        *xi = *xi + ti;
      }
    }
  }
}

}  // namespace hxgl
