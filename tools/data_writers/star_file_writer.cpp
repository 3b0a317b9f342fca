/*
 * Lays out star records as one little-endian byte image with a 16-byte header; nothing is checked,
 * so header and records can disagree.
 */
#include "tools/data_writers/star_file_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildStarFile(const std::vector<StarRecord>& stars, const std::string& version,
                                   std::optional<uint32_t> countWord) {
  std::vector<uint8_t> out = {'_', 'D', 'V', 'S'};
  // A short version is filled with '0' and a long one is cut: "12" gives "1200".
  for (int k = 0; k < 4; ++k) out.push_back(k < static_cast<int>(version.size()) ? version[k] : '0');
  AppendLe(&out, countWord.value_or(static_cast<uint32_t>(stars.size())), 4);
  AppendLe(&out, 0, 4);
  for (const StarRecord& star : stars) {
    AppendFloatLe(&out, star.x);
    AppendFloatLe(&out, star.y);
    AppendFloatLe(&out, star.z);
    AppendFloatLe(&out, star.pointSize);
    AppendLe(&out, star.colour, 4);
  }
  return out;
}

}  // namespace datawriters
