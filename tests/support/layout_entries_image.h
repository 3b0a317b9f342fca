#pragma once
// A loaded image holding a 30-entry layout table, as CopyLayoutEntries30
// reads it: a 16-byte header whose fourth word is the entries' offset,
// `gap` bytes after the header, then the 30 packed 14-byte entries.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/mode/battle_snapshot_copies.h"

inline std::vector<uint8_t> BuildLayoutEntriesImage(const LayoutEntryTable30& table, uint32_t gap = 0) {
  const uint32_t offset = kLayoutImageHeaderBytes + gap;
  std::vector<uint8_t> image(offset + kLayoutEntries * kLayoutEntryStoredBytes, 0);
  std::memcpy(image.data() + kLayoutEntriesOffsetWord, &offset, 4);
  uint8_t* at = image.data() + offset;
  for (const LayoutEntry& entry : table.entries) {
    std::memcpy(at, entry.values, 12);
    std::memcpy(at + 12, &entry.value16, 2);
    at += kLayoutEntryStoredBytes;
  }
  return image;
}

// A table whose every value differs, so a misplaced field shows.
inline LayoutEntryTable30 PatternedLayoutTable() {
  LayoutEntryTable30 table{};
  for (int32_t i = 0; i < kLayoutEntries; ++i) {
    for (int32_t v = 0; v < 3; ++v) table.entries[i].values[v] = i * 1000 + v - 40000;
    table.entries[i].value16 = static_cast<int16_t>(-i * 7 - 1);
  }
  return table;
}
