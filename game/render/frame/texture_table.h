#pragma once
// TextureTable: the process-wide table of texture pairs, two textures per
// row, that the stage's cloth binding reads (a flag's banner design takes
// the pair of its row). The table's filler sets `rows` and `rowCount`;
// until then the table is empty and every row lookup answers null.
//
// Filled before the stage binds from it and read on the stepping and
// drawing threads alike; nobody writes it while a stage is shown.

#include <cstdint>

namespace hxgl {
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

struct TextureTableRow {
  hxgl::S_DX9_GD_TEX_SLOT* textures[2] = {};
};

struct TextureTable {
  TextureTableRow* rows = nullptr;
  int32_t rowCount = 0;
};

// The process-wide table (never null).
TextureTable* GetTextureTable();
// Row `row` of the process-wide table; null outside it.
const TextureTableRow* GetTextureTableRow(int32_t row);
