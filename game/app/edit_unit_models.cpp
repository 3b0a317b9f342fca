#include "game/app/edit_unit_models.h"

#include <cstring>

#include "game/app/edit_table_access.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/growth_rules.h"

namespace {

constexpr int32_t kPoseKindHorse = 2;
constexpr int32_t kHorseSliders = 6;
constexpr int32_t kHorseSliderFirstByte = 16;
constexpr int32_t kHorseSliderRows = 5;
constexpr int32_t kLastPreviewSoldier = 99;
constexpr int32_t kLastPreviewHorse = 199;
constexpr int32_t kFirstFixedPreview = 40;
constexpr uint32_t kModeFirstUsedHorse = 0x200;

struct HorseScaleTable {
  float rows[kHorseSliderRows][3];
  const int8_t* bones;
  int32_t boneCount;
};

constexpr int8_t kBodyBones[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
constexpr int8_t kNeckBones[] = {16, 31, 40, 41};
constexpr int8_t kLegBones[] = {14, 15, 32, 33, 34, 35};
constexpr int8_t kHeadBones[] = {11};
constexpr int8_t kTrunkBones[] = {5, 6, 7, 8, 9, 10, 44, 45, 21, 22, 23, 24, 25, 26, 42, 43};
constexpr int8_t kTailBones[] = {27, 28, 29};

template <size_t N>
constexpr int32_t Count(const int8_t (&)[N]) {
  return static_cast<int32_t>(N);
}

// Slider k reads record byte 16 + k.
const HorseScaleTable kHorseTables[kHorseSliders] = {
    {{{0.92f, 0.92f, 0.92f}, {1, 1, 1}, {1.083f, 1.083f, 1.083f}, {1.166f, 1.166f, 1.166f}, {1.25f, 1.25f, 1.25f}},
     kBodyBones, Count(kBodyBones)},
    {{{0.96f, 0.96f, 0.96f}, {1, 1, 1}, {1.04f, 1.04f, 1.04f}, {1.08f, 1.08f, 1.08f}, {1.12f, 1.12f, 1.12f}},
     kNeckBones, Count(kNeckBones)},
    {{{0.92f, 1, 1}, {1, 1, 1}, {1.07f, 1, 1}, {1.14f, 1, 1}, {1.21f, 1, 1}}, kLegBones, Count(kLegBones)},
    {{{0.8f, 1, 1}, {0.9f, 1, 1}, {1, 1, 1}, {1.15f, 1, 1}, {1.3f, 1, 1}}, kHeadBones, Count(kHeadBones)},
    {{{0.75f, 1, 1}, {0.875f, 1, 1}, {1, 1, 1}, {1.125f, 1, 1}, {1.25f, 1, 1}}, kTrunkBones, Count(kTrunkBones)},
    {{{0.8f, 1, 1}, {0.9f, 1, 1}, {1, 1, 1}, {1.15f, 1, 1}, {1.3f, 1, 1.1f}}, kTailBones, Count(kTailBones)},
};

void PreloadSoldier(CountedIdTable* table, int32_t soldier) {
  if (soldier < 0 || soldier > kLastPreviewSoldier) return;
  if (IsCountedIdFlagged(kCountedIdSoldiers, table, soldier)) return;
  // Posing a soldier needs the designers' body-shape posing, which is not
  // built yet: the entry is cached and keeps its reset pose.
  AddCountedId(soldier, table, kCountedIdSoldiers);
}

void PreloadHorse(CountedIdTable* table, int32_t horse) {
  if (horse < 0 || horse > kLastPreviewHorse) return;
  if (IsCountedIdFlagged(kCountedIdHorses, table, horse)) return;
  if (AddCountedId(horse, table, kCountedIdHorses)) {
    PoseCharaModelSimple(table, kPoseKindHorse, horse);
  }
}

}  // namespace

void PoseCharaModelSimple(CountedIdTable* table, int32_t kind, int32_t slot) {
  if (table == nullptr || kind != kPoseKindHorse) return;
  CharaPoseBlock* block = GetCountedIdPose(kCountedIdHorses, table, slot);
  ResetCharaPoseBlock(block, kCharaPoseBones);
  // The realm's own horse records, read in the realm modes, are not built
  // yet; their horses keep the reset pose.
  if (TestGameModeFlags(kGameModeRealmScreen, 0)) return;
  const EditHorseRecord* record = GetEditTableHorse(slot);
  if (record == nullptr) return;
  uint8_t sliders[kHorseSliders];
  std::memcpy(sliders, reinterpret_cast<const uint8_t*>(record) + kHorseSliderFirstByte, sizeof sliders);
  for (int32_t k = 0; k < kHorseSliders; ++k) {
    // A value outside the table's rows (a damaged record) scales nothing.
    if (sliders[k] >= kHorseSliderRows) continue;
    const HorseScaleTable& t = kHorseTables[k];
    const float* row = t.rows[sliders[k]];
    for (int32_t i = 0; i < t.boneCount; ++i) {
      float* scale = block->scale[t.bones[i]];
      for (int32_t c = 0; c < 3; ++c) scale[c] *= row[c];
    }
  }
}

void PreloadEditUnitModels(CountedIdTable* table) {
  if (table == nullptr || TestGameModeFlags(kGameModeRealmScreen, 0)) return;
  const BattleDataBlock* block = GetBattleDataBlock();
  int32_t soldiers[2 + kBattleDataSides * kBattleDataUnitWords] = {kFirstFixedPreview, kFirstFixedPreview + 1};
  int32_t horses[2 + kBattleDataSides * kBattleDataUnitWords] = {kFirstFixedPreview, kFirstFixedPreview + 1};
  int32_t n = 2;
  for (const BattleDataSide& side : block->sides) {
    for (int32_t i = 0; i < kBattleDataUnitWords; ++i, ++n) {
      soldiers[n] = side.soldiers[i];
      horses[n] = side.horses[i];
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
    break;
  }
}
