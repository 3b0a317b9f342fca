#pragma once
// BuildFbIkDefinitionFile: the bytes of an IK definition file: the entry
// count, one 8-byte header per entry (its offset, then 0), then each entry
// as an i16 row count and its rows of twelve i16 values (little-endian).

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

using FbIkDefinitionRow = std::array<int16_t, 12>;

std::vector<uint8_t> BuildFbIkDefinitionFile(const std::vector<std::vector<FbIkDefinitionRow>>& entries);

}  // namespace datawriters
