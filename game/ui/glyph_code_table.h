#pragma once
// GlyphCodeTable: the Big5 codes the glyph texture holds, in ascending
// order; a code's position is its glyph index (column index mod 64, row
// index / 64 of the 64 x 128 glyph grid).
//
// The table travels with the glyph texture it describes: it is the extra
// data of the font's "GT1G" container (archive file 35), so the two can
// never disagree. Layout, little-endian:
//   0  4 bytes  "FGCT"
//   4  uint32   count (at most 7,884)
//   8  count x uint16  the codes, strictly ascending, each 0xA140..0xFA56
// Bytes after the codes are ignored.

#include <cstdint>

inline constexpr uint32_t kGlyphCodeCapacity = 7884;
inline constexpr uint16_t kFirstGlyphCode = 0xA140;
inline constexpr uint16_t kLastGlyphCode = 0xFA56;
inline constexpr char kGlyphCodeTableTag[4] = {'F', 'G', 'C', 'T'};
inline constexpr uint32_t kGlyphCodeTableHeaderBytes = 8;

struct GlyphCodeTable {
  uint32_t count = 0;
  uint16_t codes[kGlyphCodeCapacity] = {};
};

enum GLYPH_TABLE_RESULT_ID : int32_t {
  GLYPH_TABLE_OK = 0,
  GLYPH_TABLE_SHORT = -1,        // fewer bytes than the header or the codes need
  GLYPH_TABLE_BAD_TAG = -2,
  GLYPH_TABLE_TOO_MANY = -3,     // count above 7,884
  GLYPH_TABLE_OUT_OF_RANGE = -4, // a code outside 0xA140..0xFA56
  GLYPH_TABLE_NOT_ASCENDING = -5,
};

// Reads the table from `size` bytes at `data`. On any failure `table` is
// left empty (count 0: every code then draws as the fallback glyph) and the
// failure is returned.
int32_t ReadGlyphCodeTable(const void* data, uint32_t size, GlyphCodeTable* table);

// The glyph index of `code`, or `fallback` when the table does not hold
// it; codes outside 0xA140..0xFA56 are looked up as 0xA1AF.
uint16_t FindGlyphIndex(const GlyphCodeTable& table, uint32_t code, uint16_t fallback);
