#pragma once
// Glyph pages: double-byte text drawn from page sheets while the font's
// texture set is missing. Each page is an 8 x 8 sheet of the 64 trail bytes
// that share bits 7 and 3; four pages make one archive picture group, and
// the picture of a text's page is loaded into texture slot 11 on request.
//
// A text reads as a glyph only when it is exactly two non-zero bytes; any
// other text decodes to nothing and asks for nothing.

#include <cstdint>

struct TextureSlotTable;

// The slot the page pictures are loaded into.
inline constexpr int32_t kGlyphPageSlot = 11;
// The archive id of the first page picture.
inline constexpr int32_t kGlyphPageFirstId = 29808;
// One entry per lead byte 0x81..0xFC: the lead's picture group (lead
// 0xA1..0xFA give 0..89), -1 for the leads that have none.
inline constexpr int32_t kGlyphPageLeadFirst = 0x81;
inline constexpr int32_t kGlyphPageTableEntries = 124;
int16_t GetGlyphPageGroup(int32_t index);

// A two-byte text (lead L, trail T, then a zero byte): page
// 4 (L - 129) + 2 (T >> 7) + ((T >> 3) & 1), row (T >> 4) & 7, column T & 7.
// False, with the outputs untouched, for any other text.
bool DecodeGlyphCell(const char* text, int32_t* page, int32_t* row, int32_t* column);
// The picture id of a page: 29808 + 4 x group + (page & 3), where a group
// below 0 or a page outside the table counts as group 0.
int32_t GetGlyphPageSheetId(int32_t page);

// Null text: slot 11's ready byte. Otherwise whether slot 11 holds the
// picture of the text's page and is ready; false for a text that does not
// decode and without a table.
bool IsGlyphPageReady(const TextureSlotTable* table, const char* text);
bool IsGlyphPageReady(const char* text);
// Asks slot 11 for the picture of the text's page, only while the glyph
// page holder (CreateLinkTexSet36) does not exist: then the pages come
// from the holder instead, whether or not it has loaded its texture set.
void RequestGlyphPage(TextureSlotTable* table, const char* text);
void RequestGlyphPage(const char* text);
// The glyph page holder exists and holds its texture set.
bool IsLinkTexSet36Ready();
