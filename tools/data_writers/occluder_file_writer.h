#pragma once
// Writer of "_COQ" occluder files (test fixtures, fuzz seeds): a list of
// quads, each four corners in the order the occluder walks its edges.
//
//   std::vector<uint8_t> file = datawriters::BuildOccluderFile({quad});

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

struct OccluderCorner {
  float x, y, z;
};
using OccluderQuad = std::array<OccluderCorner, 4>;

// The header's size word is the file's own size unless `sizeWord` says
// otherwise; each corner's fourth float is written as 0 (the reader sets 1).
std::vector<uint8_t> BuildOccluderFile(const std::vector<OccluderQuad>& quads,
                                       const std::string& version = "0100",
                                       int64_t sizeWord = -1);

}  // namespace datawriters
