#pragma once
// Writer of "_MHQ" height maps (test fixtures, fuzz seeds, benchmarks): a
// grid of w x d cells, the heights of its (w + 1) x (d + 1) vertices from a
// function, quantised to 24-bit codes between the smallest and largest
// height, with a split flag per vertex (the cell whose lowest corner it is).
//
//   std::vector<uint8_t> map = datawriters::BuildHeightMap(
//       4, 4, 2.0f, [](int i, int j) { return 0.5f * i + j; },
//       [](int, int) { return false; });

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datawriters {

std::vector<uint8_t> BuildHeightMap(uint16_t w, uint16_t d, float cellSize,
                                    const std::function<float(int i, int j)>& height,
                                    const std::function<bool(int i, int j)>& split,
                                    const std::string& version = "0100");

}  // namespace datawriters
