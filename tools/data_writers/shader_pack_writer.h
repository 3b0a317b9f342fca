#pragma once
// BuildShaderPack: the bytes of a shader pack as the actor shaders read it:
// the file count, one (offset from the pack's start, byte count) pair per
// file, then the files in order (little-endian 32-bit words).

#include <cstdint>
#include <vector>

namespace datawriters {

std::vector<uint8_t> BuildShaderPack(const std::vector<std::vector<uint8_t>>& files);

}  // namespace datawriters
