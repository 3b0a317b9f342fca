#pragma once
// The four bytes of a file tag or version ("_M1G", "0300") as the
// little-endian word a reader compares them by.

#include <cstdint>

namespace hxgl {

constexpr uint32_t FileTag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

}  // namespace hxgl
