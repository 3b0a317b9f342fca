/*
 * Writes the offset table from the pictures' sizes alone, then the pictures without gaps.
 */
#include "tools/data_writers/texture_pack_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> WriteTexturePack(const std::vector<std::vector<uint8_t>>& pictures) {
  std::vector<uint8_t> out;
  AppendLe(&out, pictures.size(), 4);
  // Offsets count from the file's start, past the count and table: two pictures put the first at
  // 20.
  uint64_t at = 4 + 8 * pictures.size();
  for (const auto& picture : pictures) {
    AppendLe(&out, at, 4);
    AppendLe(&out, picture.size(), 4);
    at += picture.size();
  }
  for (const auto& picture : pictures) out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

}  // namespace datawriters
