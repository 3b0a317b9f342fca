/*
 * Turns edit-table records into bone poses. PoseCountedModel picks the route by list, horses going
 * to PoseCharaModelSimple and the rest to PoseCharaModel, while PoseEditOfficerInto supplies its
 * own block. Both posing functions settle the destination block first and read the record after
 * it, so a missing record resets the chosen block.
 */
#include "game/app/chara_posing.h"

#include <cstring>

#include "game/app/edit_table_access.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/appearance/chara_pose.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/growth_rules.h"

namespace {

constexpr int32_t kHorseSliderFirstByte = 16;
// PoseCharaModelSimple copies this byte range straight out of the look, so the range has to end
// inside HorseLook.
static_assert(kHorseSliderFirstByte + kCharaPoseHorseSliders <= static_cast<int32_t>(sizeof(HorseLook)));

const uint8_t* EditPartCells() {
  EditTable* table = GetEditTable();
  return table != nullptr ? reinterpret_cast<const uint8_t*>(table->block.partCells) : nullptr;
}

bool IsHeadFixed(int32_t n, int32_t partType) {
  return IsHeadFixedByPart(GetEditTableOfficer(n), EditPartCells(), partType);
}

}  // namespace

bool IsHeadFixedByPart0(int32_t n) { return IsHeadFixed(n, 0); }
bool IsHeadFixedByPart5(int32_t n) { return IsHeadFixed(n, 5); }

void PoseCharaModel(CountedIdTable* table, int32_t kind, int32_t index, CharaPoseBlock* block) {
  if (block == nullptr) {
    // A null block asks for the cached one, which needs a table and a kind with a list of its own.
    // A caller's block needs neither: an unknown kind then falls through to the reset below.
    if (table == nullptr || (kind != kCharaPoseKindOfficer && kind != kCharaPoseKindSoldier)) return;
    block = GetCountedIdPose(kind == kCharaPoseKindOfficer ? kCountedIdOfficers : kCountedIdSoldiers, table, index);
  }
  CharaPoseInputs in;
  bool read = false;
  if (kind == kCharaPoseKindOfficer) {
    read = ReadOfficerPoseInputs(GetEditTableOfficer(index), &in);
  } else if (kind == kCharaPoseKindSoldier) {
    read = ReadSoldierPoseInputs(GetEditTableSoldier(index), &in);
  }
  if (!read) {
    ResetCharaPoseBlock(block, kCharaPoseBones);
    return;
  }
  in.headFixed = IsHeadFixedByPart0(index) || IsHeadFixedByPart5(index);
  BuildCharaPose(in, GetEditBodyShapeData(), block);
}

void PoseCharaModelSimple(CountedIdTable* table, int32_t kind, int32_t slot) {
  if (table == nullptr || kind != kCharaPoseKindHorse) return;
  CharaPoseBlock* block = GetCountedIdPose(kCountedIdHorses, table, slot);
  // The realm screens show the realm's own horse designs; that table holds
  // only its 42 designs, so a higher slot there has no record and stays
  // at the reset pose. Both records lay the look out alike (the slider
  // bytes at 16..21 of a 28-byte look).
  const HorseLook* record = nullptr;
  if (TestGameModeFlags(kGameModeRealmScreen, 0)) {
    record = GetRealmHorseLook(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), slot);
  } else {
    const EditHorseRecord* edit = GetEditTableHorse(slot);
    record = edit != nullptr ? &edit->look : nullptr;
  }
  if (record == nullptr) {
    BuildHorsePose(nullptr, block);
    return;
  }
  uint8_t sliders[kCharaPoseHorseSliders];
  std::memcpy(sliders, reinterpret_cast<const uint8_t*>(record) + kHorseSliderFirstByte, sizeof sliders);
  BuildHorsePose(sliders, block);
}

bool PoseCountedModel(int32_t id, CountedIdTable* table, int32_t list) {
  // The flag is tested before posing because an uncached id would resolve to the list's first
  // block and overwrite the pose held there.
  if (table == nullptr || !IsCountedIdFlagged(list, table, id)) return false;
  if (list == kCountedIdHorses) {
    PoseCharaModelSimple(table, kCharaPoseKindHorse, id);
  } else {
    // The list number doubles as the kind: officers are 0 and soldiers 1 in both numberings.
    PoseCharaModel(table, list, id, nullptr);
  }
  return true;
}

void PoseEditOfficerInto(CharaPoseBlock* block, int32_t index, CountedIdTable* table) {
  // Passed on as null, the block would make PoseCharaModel write the cached pose instead.
  if (block == nullptr) return;
  PoseCharaModel(table, kCharaPoseKindOfficer, index, block);
}
