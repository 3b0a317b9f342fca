#pragma once
// Writer of "_DVS" star files (test fixtures, fuzz seeds): the 16-byte
// header and 20 bytes per star. The count word may be given apart from the
// stars, and the version changed, to build refused files.
//
//   std::vector<uint8_t> file = datawriters::BuildStarFile(
//       {{0.0f, 100.0f, 0.0f, 2.0f, 0xFFFFFFFFu}});

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

struct StarRecord {
  float x, y, z;
  float pointSize;
  uint32_t colour;
};

std::vector<uint8_t> BuildStarFile(const std::vector<StarRecord>& stars,
                                   const std::string& version = "1000",
                                   std::optional<uint32_t> countWord = std::nullopt);

}  // namespace datawriters
