#pragma once
// Single-precision constants shared by the math functions, given by their
// bit patterns so that every build uses exactly the same values.

#include <bit>
#include <cstdint>

namespace hxgl {

inline constexpr float kPi = std::bit_cast<float>(uint32_t{0x40490FDB});      // 3.1415927
inline constexpr float kTwoPi = std::bit_cast<float>(uint32_t{0x40C90FDB});   // 6.2831855
inline constexpr float kHalfPi = std::bit_cast<float>(uint32_t{0x3FC90FDB});  // 1.5707964
// Degrees to radians (pi / 180).
inline constexpr float kDegToRad = std::bit_cast<float>(uint32_t{0x3C8EFA35});  // 0.017453292
// Radians to degrees: 57.29578, one step above the float quotient 180 / kPi.
inline constexpr float kRadToDeg = std::bit_cast<float>(uint32_t{0x42652EE1});  // 57.29578
// The engine's "too short to trust" length and near-zero tolerance.
inline constexpr float kSmallLength = std::bit_cast<float>(uint32_t{0x37480000});  // 1.1920929e-5

}  // namespace hxgl
