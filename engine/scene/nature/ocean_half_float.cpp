/*
 * Converts between 32-bit and 16-bit floats by moving sign, exponent and mantissa bits directly.
 * Narrowing drops the low mantissa bits without rounding, and both directions handle subnormal
 * halves separately because these have no implicit leading 1.
 */
#include "engine/scene/nature/ocean_half_float.h"

#include <bit>

namespace hxgl {

uint16_t FloatToHalfTruncated(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  // Tested before the overflow case, which would otherwise turn a NaN into infinity.
  if (magnitude > 0x7F800000u) return static_cast<uint16_t>(sign | 0x7E00u);  // NaN
  // 65,536 = 2^16: the first float whose truncated half exponent overflows.
  if (magnitude >= 0x47800000u) return static_cast<uint16_t>(sign | 0x7C00u);
  const int32_t exponent = static_cast<int32_t>(magnitude >> 23) - 127;
  if (exponent >= -14) {
    // Rebiases from 127 to 15: 1.5 has exponent 0, giving 15 and mantissa 0x200, so the half is
    // 0x3E00. Values from 65,504 up to 65,536 stay at 0x7BFF.
    const uint32_t halfExponent = static_cast<uint32_t>(exponent + 15);
    const uint32_t mantissa = (magnitude & 0x7FFFFFu) >> 13;
    return static_cast<uint16_t>(sign | (halfExponent << 10) | mantissa);
  }
  // Subnormal halves count units of 2^-24; anything below one unit is 0.
  if (exponent < -24) return sign;
  const uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
  // At exponent -24 the shift is 23 and leaves 1 unit; at -15 it is 14 and leaves 512.
  const uint32_t shift = static_cast<uint32_t>(-exponent - 14 + 13);
  return static_cast<uint16_t>(sign | (mantissa >> shift));
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  if (exponent == 0x1F) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
  if (exponent != 0) {
    // 112 is the difference between the two exponent biases, 127 - 15.
    return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
  }
  if (mantissa == 0) return std::bit_cast<float>(sign);
  // Subnormal: normalise into a float.
  int32_t e = -14;
  // Ends because the mantissa is not 0 here. Half 0x0001 takes ten shifts and arrives at e = -24.
  while ((mantissa & 0x400u) == 0) {
    mantissa <<= 1;
    --e;
  }
  mantissa &= 0x3FFu;
  return std::bit_cast<float>(sign | (static_cast<uint32_t>(e + 127) << 23) | (mantissa << 13));
}

}  // namespace hxgl
