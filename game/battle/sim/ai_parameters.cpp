#include "game/battle/sim/ai_parameters.h"

#include <cstring>

#include "game/battle/sim/battle_sim_block.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

constexpr int32_t kAiParameterTables = 3;
constexpr uint32_t kContainerKindCountOffsetSize = 0;
// Category 31's reaction rows (every edit category's, in the edit mode's
// load) keep only two switched-on bytes; category 9 gets fixed ranges.
constexpr int32_t kQuietCategory = 31;
constexpr int32_t kQuietOnBytes[2] = {4, 6};
constexpr int32_t kFixedCategory = 9;
constexpr uint16_t kFixedCategoryWord0 = 9999;
constexpr uint16_t kFixedCategoryEngageRange = 2000;

// Copies sub-file `n` over `size` bytes at `out`: a shorter sub-file fills
// the front, a longer one is cut; false when the sub-file's range is not
// within the image.
bool CopyTable(const LinkDataContainer& container, const uint8_t* data, uint32_t n, void* out, uint32_t size) {
  uint32_t offset = 0;
  uint32_t length = 0;
  if (!container.GetSubFileRange(n, &offset, &length)) return false;
  std::memset(out, 0, size);
  std::memcpy(out, data + offset, length < size ? length : size);
  return true;
}

// Categories first..last keep only the switched-on bytes in their reaction
// rows.
void QuietCategories(UnitCategoryTable* table, int32_t first, int32_t last) {
  for (int32_t category = first; category <= last; ++category) {
    for (int32_t band = 0; band < kReactionBands; ++band) {
      ReactionRow& row = table->reactions[category * kReactionBands + band];
      row = ReactionRow{};
      for (int32_t byte : kQuietOnBytes) row.bytes[byte] = 1;
    }
  }
}

void FixCategoryNine(UnitCategoryTable* table) {
  table->categories[kFixedCategory].words[UNIT_CATEGORY_WORD0] = kFixedCategoryWord0;
  table->categories[kFixedCategory].words[UNIT_CATEGORY_ENGAGE_RANGE] = kFixedCategoryEngageRange;
}

}  // namespace

bool ParseAiParameters(const uint8_t* data, uint32_t size, UnitCategoryTable* table) {
  if (data == nullptr || table == nullptr) return false;
  // The container record only reads the image; it never writes through it.
  LinkDataContainer container;
  if (!container.Attach(kContainerKindCountOffsetSize, const_cast<uint8_t*>(data), size)) return false;
  if (container.GetSubFileCount() < kAiParameterTables) return false;
  // Parsed aside, so a bad table leaves `table` as it was.
  UnitCategoryTable parsed;
  if (!CopyTable(container, data, 0, parsed.categories, sizeof parsed.categories) ||
      !CopyTable(container, data, 1, parsed.reactions, sizeof parsed.reactions) ||
      !CopyTable(container, data, 2, parsed.extra, sizeof parsed.extra)) {
    return false;
  }
  QuietCategories(&parsed, kQuietCategory, kQuietCategory);
  FixCategoryNine(&parsed);
  *table = parsed;
  return true;
}

void LoadEditSlotBlock(const uint8_t* a, UnitCategoryTable* record, const uint8_t* b, const uint8_t* c) {
  if (a == nullptr || record == nullptr || b == nullptr || c == nullptr) return;
  std::memcpy(record->categories, a, sizeof record->categories);
  std::memcpy(record->reactions, b, sizeof record->reactions);
  std::memcpy(record->extra, c, sizeof record->extra);
  QuietCategories(record, kFirstEditCategory, kLastEditCategory);
  FixCategoryNine(record);
}

void SetEditSlot(int32_t i, const uint8_t row[8], UnitCategoryTable* table, const uint8_t reactions[64]) {
  if (table == nullptr || i < kFirstEditCategory || i > kLastEditCategory) return;
  static_assert(sizeof(UnitCategoryRow) == 8 && sizeof(ReactionRow) * kReactionBands == 64);
  if (row != nullptr) std::memcpy(&table->categories[i], row, sizeof(UnitCategoryRow));
  if (reactions != nullptr) std::memcpy(&table->reactions[i * kReactionBands], reactions, 64);
}

bool LoadAiParameters(BattleSimBlock* block) {
  if (block == nullptr) return false;
  WholeLinkDataFile file(kAiParameterFileId);
  if (file.data() == nullptr) return false;
  return ParseAiParameters(file.data(), file.size(), &block->categories);
}

uint16_t GetEngageRange(const UnitCategoryTable& table, int32_t category) {
  if (category < 0 || category >= kUnitCategories) return kMinimumEngageRange;
  const uint16_t range = table.categories[category].words[UNIT_CATEGORY_ENGAGE_RANGE];
  return range < kMinimumEngageRange ? kMinimumEngageRange : range;
}
