#pragma once
// Reading and writing the fields of effect nodes and particle records.
//
// Nodes and particles lie at data-given offsets inside effect blocks and
// storage records, so a float or a vector may sit at any 4-byte boundary:
// every access copies, none casts. Vectors are four floats, matrices
// sixteen, both in the layout of S_VECTOR4 and S_MATRIX44.

#include <cstdint>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

inline float NodeFloat(const uint8_t* node, uint32_t at) {
  float value;
  std::memcpy(&value, node + at, sizeof(value));
  return value;
}
inline int32_t NodeInt(const uint8_t* node, uint32_t at) {
  int32_t value;
  std::memcpy(&value, node + at, sizeof(value));
  return value;
}
inline uint32_t NodeWord(const uint8_t* node, uint32_t at) {
  uint32_t value;
  std::memcpy(&value, node + at, sizeof(value));
  return value;
}
inline void SetNodeFloat(uint8_t* node, uint32_t at, float value) { std::memcpy(node + at, &value, sizeof(value)); }
inline void SetNodeWord(uint8_t* node, uint32_t at, uint32_t value) { std::memcpy(node + at, &value, sizeof(value)); }

inline S_VECTOR4 LoadVector(const void* at) {
  S_VECTOR4 v;
  std::memcpy(&v, at, sizeof(v));
  return v;
}
inline void StoreVector(void* at, const S_VECTOR4& v) { std::memcpy(at, &v, sizeof(v)); }
inline S_MATRIX44 LoadMatrix(const void* at) {
  S_MATRIX44 m;
  std::memcpy(&m, at, sizeof(m));
  return m;
}
inline void StoreMatrix(void* at, const S_MATRIX44& m) { std::memcpy(at, &m, sizeof(m)); }

// The low eight bits of x converted to an integer toward zero. Values no
// integer holds (beyond 2^62, NaN) give 0 rather than undefined behaviour.
inline uint8_t LowByteTowardZero(float x) {
  if (!(x > -4.6e18f && x < 4.6e18f)) return 0;
  return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(x)) & 0xFF);
}

}  // namespace hxgl
