#pragma once
// Builds the 2D layer's shader file (archive file 8) from eight compiled
// shaders: a table of eight {size, offset} pairs of 32-bit words, then the
// shaders in order (entry 0 the 2D vertex shader, 1 the 3D vertex shader,
// 2-7 the custom pixel shaders).

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

inline constexpr uint32_t kUiShaderFileShaders = 8;

std::vector<uint8_t> BuildUiShaderFile(const std::array<std::vector<uint8_t>, kUiShaderFileShaders>& shaders);

}  // namespace datawriters
