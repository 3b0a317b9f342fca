#pragma once
// Small record operations that other parts of the game call on game data:
// the category tabs of list windows, the registration of entries in a
// realm record's 20-slot table, the reset of a 20-byte id record, the copy
// of a 12-byte record and the empty 13-byte name.
//
// Sections: category tabs, slot tables, id records, 12-byte records, names.
//
// Every operation does nothing (or reports no slot) for a null argument.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------- category tabs
// A list window's category block: N enable bytes, N spare bytes, the
// category numbers in display order and their count.
template <int32_t N>
struct CategoryTabBlock {
  uint8_t enabled[N];
  uint8_t spare[N];
  int32_t categories[N];
  int32_t count;
};
using CategoryTabBlock4 = CategoryTabBlock<4>;
using CategoryTabBlock5 = CategoryTabBlock<5>;
using CategoryTabBlock6 = CategoryTabBlock<6>;
static_assert(sizeof(CategoryTabBlock4) == 28);
static_assert(offsetof(CategoryTabBlock4, categories) == 8);
static_assert(sizeof(CategoryTabBlock5) == 36);
static_assert(offsetof(CategoryTabBlock5, categories) == 12);
static_assert(offsetof(CategoryTabBlock5, count) == 32);
static_assert(sizeof(CategoryTabBlock6) == 40);
static_assert(offsetof(CategoryTabBlock6, count) == 36);

// Every category enabled, the spare bytes cleared, and the list rebuilt
// from the enabled ones: 0..N-1 in order, count N.
void InitCategoryTabs4(CategoryTabBlock4* block);
void InitCategoryTabs5(CategoryTabBlock5* block);
void InitCategoryTabs6(CategoryTabBlock6* block);

// ------------------------------------------------------------ slot tables
// The slot table of a realm record: 20 entry pointers (null = a free
// slot), one further word, and a flag word paired with each pointer. The
// realm record gives the entries and flags their meaning; the table lives
// in memory only.
inline constexpr int32_t kSlotTableSlots = 20;

struct RealmSlotTable {
  void* entries[kSlotTableSlots];
  uint32_t word;
  uint32_t flags[kSlotTableSlots];
};

// Stores the entry in the first free slot, with its flag 0 (AddSlotEntry)
// or 1 (AddFlaggedSlotEntry), and returns that slot 0..19. Returns
// kSlotTableSlots, storing nothing, when every slot is taken, for a null
// table and for a null entry (a null entry would not take the slot).
int32_t AddSlotEntry(RealmSlotTable* table, void* entry);
int32_t AddFlaggedSlotEntry(RealmSlotTable* table, void* entry);

// ------------------------------------------------------------- id records
// A 20-byte id record of the realm and battle rules.
struct IdRecord {
  int16_t idA;      // -1
  int16_t valueA;   // 0
  int16_t idB;      // -1
  int16_t valueB;   // 0
  int32_t id32;     // -1
  int16_t idC;      // -1
  int16_t valueC;   // 0
  uint8_t marks[2];   // 255, 255
  uint8_t spare[2];   // 0, 0
};
static_assert(sizeof(IdRecord) == 20);
static_assert(offsetof(IdRecord, id32) == 8);
static_assert(offsetof(IdRecord, idC) == 12);
static_assert(offsetof(IdRecord, marks) == 16);
static_assert(offsetof(IdRecord, spare) == 18);

// The reset state in the comments above.
void ResetIdRecord(IdRecord* record);

// -------------------------------------------------------- 12-byte records
struct TwelveByteRecord {
  int16_t values[2];
  uint8_t bytes[8];
};
static_assert(sizeof(TwelveByteRecord) == 12);
static_assert(offsetof(TwelveByteRecord, bytes) == 4);

// Field by field; nothing when either is null.
void CopyTwelveByteRecord(TwelveByteRecord* destination, const TwelveByteRecord* source);

// ------------------------------------------------------------------ names
inline constexpr int32_t kName13Bytes = 13;
// All 13 bytes of a name field zero: the empty text.
void ClearName13(char* name);
