/*
 * Keeps one heap table behind a file-level pointer; the record and seen-bit queries test that
 * pointer and the code range before they index. Records and bits are numbered by the same item
 * code, so one range check serves both arrays.
 */
#include "game/data/state/item_picture_table.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"

namespace {

ItemPictureTable* g_table = nullptr;

bool IsItemCode(int32_t code) { return code >= 0 && code < kItemPictureCodes; }

}  // namespace

bool CreateItemPictureTable() {
  if (g_table != nullptr) return true;
  g_table = NewOnProgramHeap<ItemPictureTable>();
  if (g_table == nullptr) return false;
  // Fills byte by byte, so each field becomes 255; a picture of 255 then fails the limit of 50 and
  // reads as -1.
  std::memset(g_table->records, kItemPictureNone, sizeof g_table->records);
  std::memset(g_table->seen, 0, sizeof g_table->seen);
  return true;
}

void ReleaseItemPictureTable() {
  DeleteOnProgramHeap(g_table);
  // Cleared so that a later create allocates again instead of taking the freed table for a live
  // one.
  g_table = nullptr;
}

ItemPictureTable* GetItemPictureTable() { return g_table; }

const ItemPictureRecord* GetItemPictureRecord(int32_t code) {
  if (g_table == nullptr || !IsItemCode(code)) return nullptr;
  return &g_table->records[code];
}

int32_t GetItemPictureNumber(int32_t code) {
  const ItemPictureRecord* record = GetItemPictureRecord(code);
  if (record == nullptr || record->picture >= kItemPictureCount) return -1;
  return record->picture;
}

void MarkItemSeen(int32_t code) {
  if (g_table == nullptr || !IsItemCode(code)) return;
  // Code 19 lands in byte 2 (19 >> 3) at bit 3 (19 & 7), mask 0x08.
  g_table->seen[code >> 3] = static_cast<uint8_t>(g_table->seen[code >> 3] | (1u << (code & 7)));
}

bool IsItemSeen(int32_t code) {
  if (g_table == nullptr || !IsItemCode(code)) return false;
  return (g_table->seen[code >> 3] & (1u << (code & 7))) != 0;
}
