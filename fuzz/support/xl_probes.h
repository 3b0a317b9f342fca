#pragma once
// The rows and columns a harness reads of an XL table: a header may claim
// 65,535 of each over zero-width rows, and each cell read walks the kinds
// before it, so reading every cell would stall the fuzzer on a few bytes.

#include <cstdint>
#include <vector>

namespace fuzz {

// The first two and the last two of `count`, and one past them.
inline std::vector<uint32_t> XLProbes(uint32_t count) {
  std::vector<uint32_t> probes;
  for (uint32_t i = 0; i <= count; ++i) {
    if (i >= 2 && i + 2 < count) i = count - 2;
    probes.push_back(i);
  }
  return probes;
}

}  // namespace fuzz
