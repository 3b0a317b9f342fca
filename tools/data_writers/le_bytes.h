#pragma once
// Little-endian integers written into built file images, as the archive, XL
// tables, bundles and picture files store them.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datawriters {

// The low `width` bytes of `value` at `at`, least significant first; the
// bytes must already be there.
inline void PutLe(std::vector<uint8_t>* out, size_t at, uint64_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The low `width` bytes of `value` appended, least significant first.
inline void AppendLe(std::vector<uint8_t>* out, uint64_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A float appended as its four bytes, least significant first.
inline void AppendFloatLe(std::vector<uint8_t>* out, float value) {
  AppendLe(out, std::bit_cast<uint32_t>(value), 4);
}

}  // namespace datawriters
