#pragma once
// Texture pack files: a 32-bit count, then per picture a 32-bit offset and
// size from the file's start, then the pictures' bytes in order.

#include <cstdint>
#include <vector>

namespace datawriters {

std::vector<uint8_t> WriteTexturePack(const std::vector<std::vector<uint8_t>>& pictures);

}  // namespace datawriters
