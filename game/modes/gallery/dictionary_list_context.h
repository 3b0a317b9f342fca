#pragma once
// The dictionary's character list as its filters see it: the character
// entries in file order, each leading to its link block, and the current
// character pair (link block and entry) that every lookup of a character
// overwrites. The dictionary data object fills the entry table when it
// loads; until then the table is empty.
//
// Also the list filter that keeps the edit mode's character lists to the
// characters it may use.
//
// Threads: the thread that steps the screens; nothing is locked.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kDictCharaEntryCount = 815;

// A character's link block: the links take its first 80 bytes (the
// dictionary data reads them); the years are 0 when unknown.
struct DictLinkBlock {
  uint8_t links[80];
  uint16_t firstYear;
  uint16_t secondYear;
  int32_t personId;  // signed: a negative id is no person
  int32_t initial;
  int32_t category;
  int32_t value;
};
static_assert(sizeof(DictLinkBlock) == 100);
static_assert(offsetof(DictLinkBlock, secondYear) == 82);
static_assert(offsetof(DictLinkBlock, personId) == 84);
static_assert(offsetof(DictLinkBlock, initial) == 88);
static_assert(offsetof(DictLinkBlock, category) == 92);

struct DictCharaEntry {
  const DictLinkBlock* linkBlock = nullptr;
};

struct DictionaryListContext {
  const DictCharaEntry* entries = nullptr;
  int32_t entryCount = 0;
  const DictLinkBlock* currentRecord = nullptr;
  const DictCharaEntry* currentEntry = nullptr;
};

// The one context of the process.
DictionaryListContext& GetDictionaryListContext();

// The index (0..814) of the character entry whose link block carries
// person id `key`; -1 when no loaded entry has it (or nothing is loaded).
// The current character pair is left alone: the loading page asks this of
// every id while a screen may be walking the list.
int32_t FindDictEntry(int32_t key);

// The screen flag (bit 0x40 of the running screen's flag word) under which
// the character list is restricted.
inline constexpr uint32_t kDictRestrictedScreenFlag = 0x40;

// The character list's rows: category 0 all, 1..5 categories 0..4, 6 the
// officer kinds (person ids below 100); name initial -1 all, 0..26.
inline constexpr int32_t kDictCharaCategoryAll = 0;
inline constexpr int32_t kDictCharaCategoryLast = 6;
inline constexpr int32_t kDictCharaInitialAll = -1;
inline constexpr int32_t kDictCharaInitialLast = 26;

namespace UiFilteringFunc {
namespace Dictionary {
// Every character while no screen runs or the running screen's flag 0x40 is
// clear. Otherwise entry `item` becomes the current character pair and its
// person id must lie in 0..82 or 100..837 and be none of 109, 110, 364,
// 369, 477, 561, 688 and 833. An item outside the entry table, or an entry
// without link block, is refused and leaves the current pair alone. The
// parameter is not used.
bool IsValid(int32_t item, int32_t parameter);
}  // namespace Dictionary

// The character list's category row: 0 keeps every entry; 1..5 the
// entries of category parameter - 1; 6 the entries whose person id is
// below 100 (read unsigned, so a negative id is not); any other value
// none. Each tested entry becomes the current character pair; an item
// outside the table, or one without link block, is refused.
bool IsMatchDictCategory(int32_t item, int32_t parameter);
// The name-initial row: -1 keeps every entry without looking it up;
// otherwise the entry's initial must equal the parameter (the entry
// becomes the current character pair).
bool IsMatchNameInitial(int32_t item, int32_t parameter);
}  // namespace UiFilteringFunc
