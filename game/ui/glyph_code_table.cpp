/*
 * Reads the font's list of character codes from raw bytes and finds a code's glyph index by binary
 * search. The reader checks everything the search depends on, above all the strictly ascending
 * order, since a code's position in the list is its glyph index.
 */
#include "game/ui/glyph_code_table.h"

#include <cstring>

namespace {

// What a code the font cannot hold is drawn as.
constexpr uint32_t kReplacementCode = 0xA1AF;

uint32_t ReadWord(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

int32_t ReadGlyphCodeTable(const void* data, uint32_t size, GlyphCodeTable* table) {
  table->count = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (bytes == nullptr || size < kGlyphCodeTableHeaderBytes) return GLYPH_TABLE_SHORT;
  if (std::memcmp(bytes, kGlyphCodeTableTag, 4) != 0) return GLYPH_TABLE_BAD_TAG;
  const uint32_t count = ReadWord(bytes + 4);
  if (count > kGlyphCodeCapacity) return GLYPH_TABLE_TOO_MANY;
  // The size check above keeps this subtraction from wrapping. Three codes need 8 + 6 = 14 bytes.
  if (uint64_t{count} * 2 > size - kGlyphCodeTableHeaderBytes) return GLYPH_TABLE_SHORT;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t code = 0;
    std::memcpy(&code, bytes + kGlyphCodeTableHeaderBytes + 2 * i, 2);
    if (code < kFirstGlyphCode || code > kLastGlyphCode) return GLYPH_TABLE_OUT_OF_RANGE;
    // The lookup is a binary search: a table out of order would answer
    // wrong glyphs for codes it holds.
    if (i > 0 && code <= previous) return GLYPH_TABLE_NOT_ASCENDING;
    table->codes[i] = code;
    previous = code;
  }
  // Set last, so a failure halfway leaves the count at 0 even though some codes were already
  // written.
  table->count = count;
  return GLYPH_TABLE_OK;
}

uint16_t FindGlyphIndex(const GlyphCodeTable& table, uint32_t code, uint16_t fallback) {
  if (code < kFirstGlyphCode || code > kLastGlyphCode) code = kReplacementCode;
  int32_t lo = 0;
  // An empty table gives hi = -1, so the loop is skipped and the fallback is returned.
  int32_t hi = static_cast<int32_t>(table.count) - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const uint32_t value = table.codes[mid];
    if (value == code) return static_cast<uint16_t>(mid);
    if (value < code) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return fallback;
}
