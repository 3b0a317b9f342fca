/*
 * Collects edit soldier and horse numbers into two parallel lists, the fixed previews first and
 * the sides' units after them, and runs each number through a preload step. That step skips a
 * number outside its range or already flagged in the counted id table, and poses the model only
 * when adding the number succeeds. Repeated numbers are therefore harmless.
 */
#include "game/app/edit_unit_models.h"

#include "game/app/chara_posing.h"
#include "game/app/edit_table_access.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/growth_rules.h"

namespace {

constexpr int32_t kLastPreviewSoldier = 99;
constexpr int32_t kLastPreviewHorse = 199;
constexpr int32_t kFirstFixedPreview = 40;
constexpr uint32_t kModeFirstUsedHorse = 0x200;

void PreloadSoldier(CountedIdTable* table, int32_t soldier) {
  if (soldier < 0 || soldier > kLastPreviewSoldier) return;
  if (IsCountedIdFlagged(kCountedIdSoldiers, table, soldier)) return;
  if (AddCountedId(soldier, table, kCountedIdSoldiers)) {
    PoseCharaModel(table, kCharaPoseKindSoldier, soldier, nullptr);
  }
}

void PreloadHorse(CountedIdTable* table, int32_t horse) {
  if (horse < 0 || horse > kLastPreviewHorse) return;
  if (IsCountedIdFlagged(kCountedIdHorses, table, horse)) return;
  if (AddCountedId(horse, table, kCountedIdHorses)) {
    PoseCharaModelSimple(table, kCharaPoseKindHorse, horse);
  }
}

}  // namespace

void PreloadEditUnitModels(CountedIdTable* table) {
  if (table == nullptr || TestGameModeFlags(kGameModeRealmScreen, 0)) return;
  const BattleDataBlock* block = GetBattleDataBlock();
  int32_t soldiers[2 + kBattleDataSides * kBattleDataUnitWords] = {kFirstFixedPreview, kFirstFixedPreview + 1};
  int32_t horses[2 + kBattleDataSides * kBattleDataUnitWords] = {kFirstFixedPreview, kFirstFixedPreview + 1};
  // Counts the filled positions of both arrays. The rest stays zero, and 0 is a valid record
  // number, so the preload loop must stop at n.
  int32_t n = 2;
  // Outside a battle's set-up there is no battle data block: only the two
  // fixed previews.
  if (block != nullptr) {
    for (const BattleDataSide& side : block->sides) {
      for (int32_t i = 0; i < kBattleDataUnitWords; ++i, ++n) {
        soldiers[n] = side.soldiers[i];
        horses[n] = side.horses[i];
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    PreloadSoldier(table, soldiers[i]);
    PreloadHorse(table, horses[i]);
  }
  if (!TestGameModeFlags(kModeFirstUsedHorse, 0)) return;
  for (int32_t horse = 0; horse < kEditHorseCount; ++horse) {
    if (!IsEditRecordInUse(horse, EDIT_KIND_HORSE)) continue;
    PreloadHorse(table, horse);
    // The search ends at the first horse in use even if the lists above already cached it; no
    // second one is tried in its place.
    break;
  }
}
