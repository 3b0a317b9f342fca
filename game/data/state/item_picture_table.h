#pragma once
// The item table that the item picture viewer browses: one six-byte record
// per item code 0..255 (its picture number, its kind and its order within
// the kind), and beside it the game state's seen-items bit set, one bit per
// item code.
//
// The table is a program-wide object on the program heap. It exists from
// CreateItemPictureTable until ReleaseItemPictureTable; every record starts
// as "none" (no picture, no kind) and stays so until the game data fills it.
// While the table does not exist every query answers "none" and marking an
// item seen does nothing.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kItemPictureCodes = 256;
// Picture numbers 0..49 name a picture; any other value means none.
inline constexpr int32_t kItemPictureCount = 50;
// The byte value a record holds in every field while nothing filled it.
inline constexpr uint8_t kItemPictureNone = 0xFF;

struct ItemPictureRecord {
  uint8_t reserved[3];
  uint8_t picture;  // 0..49, else none
  uint8_t kind;
  uint8_t order;  // the item's place within its kind
};
static_assert(sizeof(ItemPictureRecord) == 6);
static_assert(offsetof(ItemPictureRecord, picture) == 3);
static_assert(offsetof(ItemPictureRecord, kind) == 4);
static_assert(offsetof(ItemPictureRecord, order) == 5);

struct ItemPictureTable {
  ItemPictureRecord records[kItemPictureCodes];
  uint8_t seen[kItemPictureCodes / 8];
};

// Makes the table (a second call does nothing), every record none and no
// item seen; false when the program heap has no room.
bool CreateItemPictureTable();
void ReleaseItemPictureTable();
ItemPictureTable* GetItemPictureTable();

// The record of item `code`; null without the table or for a code outside
// 0..255.
const ItemPictureRecord* GetItemPictureRecord(int32_t code);
// The picture number 0..49 of item `code`, -1 when it has none.
int32_t GetItemPictureNumber(int32_t code);
// Sets the seen bit of item `code` (0..255; others do nothing).
void MarkItemSeen(int32_t code);
bool IsItemSeen(int32_t code);
