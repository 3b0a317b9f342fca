/*
 * Writes a 16-byte header and then 64 bytes per quad, four corners of four floats, so one quad
 * makes an 80-byte file.
 */
#include "tools/data_writers/occluder_file_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildOccluderFile(const std::vector<OccluderQuad>& quads,
                                       const std::string& version, int64_t sizeWord) {
  std::vector<uint8_t> out = {'_', 'C', 'O', 'Q'};
  // A short version is filled with zeros and a long one cut, keeping the header at 16 bytes.
  for (size_t i = 0; i < 4; ++i) out.push_back(i < version.size() ? static_cast<uint8_t>(version[i]) : 0);
  const uint64_t size = 16 + 64 * quads.size();
  AppendLe(&out, sizeWord < 0 ? size : static_cast<uint64_t>(sizeWord), 4);
  AppendLe(&out, quads.size(), 4);
  for (const OccluderQuad& quad : quads) {
    for (const OccluderCorner& c : quad) {
      AppendFloatLe(&out, c.x);
      AppendFloatLe(&out, c.y);
      AppendFloatLe(&out, c.z);
      AppendFloatLe(&out, 0.0f);
    }
  }
  return out;
}

}  // namespace datawriters
