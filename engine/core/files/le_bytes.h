#pragma once
// Little-endian words read from and written to byte images (archive
// entries, bundles, picture files, sound headers, effect meshes, saved
// states) at any alignment and whatever the host's byte order.

#include <cstdint>

inline uint16_t LoadLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8);
}

inline uint32_t LoadLe32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

inline void StoreLe32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}
