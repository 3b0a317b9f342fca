#pragma once
// Little-endian words of the collision files, read from any byte address
// (the files keep no alignment).

#include <cstdint>
#include <cstring>

namespace hxgl::ce {

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t LoadHalf(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline float LoadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace hxgl::ce
