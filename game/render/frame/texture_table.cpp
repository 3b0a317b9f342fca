/*
 * Answers row lookups from one static table, with a bounds check ahead of each row access.
 */
#include "game/render/frame/texture_table.h"

TextureTable* GetTextureTable() {
  static TextureTable table;
  return &table;
}

const TextureTableRow* GetTextureTableRow(int32_t row) {
  const TextureTable* table = GetTextureTable();
  if (table->rows == nullptr || row < 0 || row >= table->rowCount) return nullptr;
  return &table->rows[row];
}
