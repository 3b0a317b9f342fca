#pragma once
// BuildLightPresetFile: the bytes of the residence's light-preset file, a
// header of four little-endian 32-bit words (words 0..2 zero, word 3 the
// byte offset of the records), zero padding up to that offset, then the
// 96-byte records one after another.
//
// Misuse (an offset inside the header) throws std::invalid_argument; a
// broken file is made by patching or cutting the result.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

using LightPresetRecord = std::array<uint8_t, 96>;

std::vector<uint8_t> BuildLightPresetFile(const std::vector<LightPresetRecord>& records, uint32_t dataOffset = 16);

}  // namespace datawriters
