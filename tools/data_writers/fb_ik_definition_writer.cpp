/*
 * Writes a count, a table of 8-byte headers and then the variable-length entries, all
 * little-endian. The table is reserved first, and each offset is patched in as its entry is
 * appended.
 */
#include "tools/data_writers/fb_ik_definition_writer.h"

#include <cstddef>

namespace datawriters {

namespace {

void Put16(std::vector<uint8_t>* out, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32At(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*out)[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

std::vector<uint8_t> BuildFbIkDefinitionFile(const std::vector<std::vector<FbIkDefinitionRow>>& entries) {
  std::vector<uint8_t> file(4 + 8 * entries.size(), 0);
  Put32At(&file, 0, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    // Taken before the row count is appended, so it points at that count. With two entries the
    // first starts at 20; one row makes it 2 + 24 bytes long, so the second starts at 46.
    Put32At(&file, 4 + 8 * i, static_cast<uint32_t>(file.size()));
    Put16(&file, static_cast<int16_t>(entries[i].size()));
    for (const FbIkDefinitionRow& row : entries[i]) {
      for (int16_t v : row) Put16(&file, v);
    }
  }
  return file;
}

}  // namespace datawriters
