#pragma once
// Writer of the stage's "0600" light-group blocks (test fixtures, fuzz
// seeds): the count word, the version, eight zero bytes, then one 32-byte
// record per group (colour, fall-off scale, exponent, capacity, a zero
// word).
//
//   std::vector<uint8_t> block = datawriters::BuildStageLightGroupBlock({group});

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

struct StageLightGroupSpec {
  std::array<float, 4> colour = {1.0f, 1.0f, 1.0f, 1.0f};
  float falloffScale = 1.0f;
  float exponent = 1.0f;
  uint32_t capacity = 4;
};

// The count word is the number of groups unless `countWord` says otherwise
// (a count beyond the records written makes a cut block).
std::vector<uint8_t> BuildStageLightGroupBlock(const std::vector<StageLightGroupSpec>& groups,
                                               const std::string& version = "0600", int64_t countWord = -1);

}  // namespace datawriters
