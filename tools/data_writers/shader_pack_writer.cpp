/*
 * Reserves the whole pair table up front, then fills each pair just before its file is appended,
 * when the vector's size is that file's offset.
 */
#include "tools/data_writers/shader_pack_writer.h"

#include <cstring>

namespace datawriters {

namespace {

void PutWord(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  std::memcpy(out->data() + at, bytes, 4);
}

}  // namespace

std::vector<uint8_t> BuildShaderPack(const std::vector<std::vector<uint8_t>>& files) {
  const uint32_t count = static_cast<uint32_t>(files.size());
  std::vector<uint8_t> pack(4 + size_t{8} * count);
  PutWord(&pack, 0, count);
  for (uint32_t k = 0; k < count; ++k) {
    // Two files of 10 and 5 bytes put the table's end at 20, so the pairs are (20, 10) and (30,
    // 5).
    PutWord(&pack, 4 + size_t{8} * k, static_cast<uint32_t>(pack.size()));
    PutWord(&pack, 8 + size_t{8} * k, static_cast<uint32_t>(files[k].size()));
    pack.insert(pack.end(), files[k].begin(), files[k].end());
  }
  return pack;
}

}  // namespace datawriters
