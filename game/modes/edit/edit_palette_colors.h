#pragma once
// The designers' colour lookups: a colour slot of the character designers
// (2..74) and a palette index give a 32-bit colour from the edit table's
// palettes, and the palette grid window reads its pages of 16 colours to a
// row. Palette colours are taken as stored (no gamma conversion), with
// alpha 255, in the layout of GetEditPaletteColor (edit_table_access.h).
//
// The palettes are the ten banks of the edit table, by first entry: 0,
// 256, 512, 527, 541, 551, 569, 579, 587 and 596; no colour slot uses the
// bank at 569.
//
// Threads: the thread that steps the screens.

#include <cstdint>

// Opaque black: the colour of a slot without a bank.
inline constexpr uint32_t kEditOpaqueBlack = 0xFF000000u;
inline constexpr int32_t kEditPaletteGridColumns = 16;

// The colour of entry `index` of the bank that colour slot `slot` uses;
// opaque black for a slot without a bank (8, 12..15, 21..28 and the
// others, any slot below 2 or above 74). An index outside the bank reads
// as the bank reader of that bank says.
uint32_t GetEditColorSlotColor(int32_t slot, int32_t index);
// Entry row x 16 + column of the bank at 256 on page 1, of the bank at 0
// on any other page.
uint32_t GetEditPaletteGridColor(int32_t page, int32_t row, int32_t column);

// One reader per bank, named by its first entry. The banks at 527 and 551
// read their index 0 for an index at or past their end (14, 18); the
// others give 0 (no colour) for an index outside the bank, as they do
// without the edit table.
uint32_t GetEditPaletteColor256(int32_t index);
uint32_t GetEditPaletteColor512(int32_t index);
uint32_t GetEditPaletteColor527(int32_t index);
uint32_t GetEditPaletteColor541(int32_t index);
uint32_t GetEditPaletteColor551(int32_t index);
uint32_t GetEditPaletteColor579(int32_t index);
uint32_t GetEditPaletteColor587(int32_t index);
uint32_t GetEditPaletteColor596(int32_t index);
