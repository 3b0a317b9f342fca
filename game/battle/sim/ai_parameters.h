#pragma once
// The battle AI's parameter area (the unit category table) and its load
// from the battle AI parameter file.
//
// The file is a container of three sub-files: the 50 category rows, the
// 200 reaction rows and the third table. Its header is the sub-file count
// followed by (offset, size) pairs, so the three offsets are its words 1,
// 3 and 5.

#include <cstdint>

// The archive id of the battle AI parameter file.
inline constexpr int32_t kAiParameterFileId = 24176;

inline constexpr int32_t kUnitCategories = 50;
inline constexpr int32_t kReactionBands = 4;
inline constexpr int32_t kReactionRows = kUnitCategories * kReactionBands;
inline constexpr int32_t kReactionRowBytes = 16;
inline constexpr int32_t kCategoryExtraBytes = 2000;
// Engage ranges below this are raised to it when read.
inline constexpr uint16_t kMinimumEngageRange = 600;

// One officer category's ranges: word 0, the engage, hold and close
// ranges.
struct UnitCategoryRow {
  uint16_t words[4];
};
static_assert(sizeof(UnitCategoryRow) == 8);
enum UNIT_CATEGORY_WORD_ID : int32_t {
  UNIT_CATEGORY_WORD0 = 0,
  UNIT_CATEGORY_ENGAGE_RANGE = 1,
  UNIT_CATEGORY_HOLD_RANGE = 2,
  UNIT_CATEGORY_CLOSE_RANGE = 3,
};

// Four reaction rows per category (row 4c + band b); bytes 0..3 are
// reaction rates.
struct ReactionRow {
  uint8_t bytes[kReactionRowBytes];
};
static_assert(sizeof(ReactionRow) == kReactionRowBytes);

struct UnitCategoryTable {
  UnitCategoryRow categories[kUnitCategories];
  ReactionRow reactions[kReactionRows];
  uint8_t extra[kCategoryExtraBytes];
};
static_assert(sizeof(UnitCategoryTable) == 400 + 3200 + 2000);

struct BattleSimBlock;

// Parses a whole parameter file image into `table`. False, `table`
// untouched, when the image is not a container of at least three
// sub-files whose entries lie inside it. A sub-file shorter than its table
// fills the front and leaves the rest zero; a longer one is cut. After the
// copy the fixed rules apply: category 31's four reaction rows are
// cleared but for bytes 4 and 6, which become 1, and category 9's word 0
// and engage range become 9999 and 2000.
bool ParseAiParameters(const uint8_t* data, uint32_t size, UnitCategoryTable* table);
// Reads the parameter file from the archive whole into `block`'s table,
// frees the file buffer. False, the block untouched, when the file cannot
// be read or parsed.
bool LoadAiParameters(BattleSimBlock* block);
// The edit mode's own officer categories, 31..49, whose rows and reaction
// rows an edited officer's extra file sets.
inline constexpr int32_t kFirstEditCategory = 31;
inline constexpr int32_t kLastEditCategory = 49;
// For category i of 31..49 only: its row takes the eight bytes of `row`
// and its four reaction rows the 64 bytes of `reactions`; any other i
// changes nothing. A null source leaves its part as it is.
void SetEditSlot(int32_t i, const uint8_t row[8], UnitCategoryTable* table, const uint8_t reactions[64]);
// The edit mode's load of the whole table from three blocks it holds: `a`
// gives the 400 bytes of category rows, `b` the 3,200 bytes of reaction
// rows and `c` the 2,000 bytes of the third table. Then every edit
// category's (31..49) four reaction rows are cleared but for bytes 4 and
// 6, which become 1, and category 9's word 0 and engage range become 9999
// and 2000. Nothing when a block or the table is null.
void LoadEditSlotBlock(const uint8_t* a, UnitCategoryTable* record, const uint8_t* b, const uint8_t* c);
// A category's engage range, never below 600; 600 for a category outside
// 0..49.
uint16_t GetEngageRange(const UnitCategoryTable& table, int32_t category);
