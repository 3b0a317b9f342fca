#include "game/battle/sim/unit_runtime_setup.h"

#include <algorithm>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/data/state/character_record.h"

namespace {

// The highest coordinate the battle AI keeps a point at.
constexpr float kSimCoordinateMax = 127999.0f;
constexpr int32_t kClassBytes = 50;

// The first route node of the battle grid cell under a point already kept
// inside the battle world; 128 without a battle data block or for a point
// that is not a number.
uint8_t NodeUnder(const hxgl::S_VECTOR4& point) {
  const float at[4] = {point.x, point.y, point.z, point.w};
  const BattleGridCell* cell = GetGridCellAt(at);
  return cell == nullptr ? kSimNoNode : cell->routeNodes[0];
}

// The class byte of the unit's master row when it is 0..49, else 255.
uint8_t UnitKindByte(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  if (record == nullptr) return kUnitNoKindByte;
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), record->masterRow);
  if (row == nullptr || row->byte32 < 0 || row->byte32 >= kClassBytes) return kUnitNoKindByte;
  return static_cast<uint8_t>(row->byte32);
}

}  // namespace

void InitUnitRuntime(UnitRuntimeRecord* record, int32_t group) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (record == nullptr || block == nullptr) return;
  hxgl::S_VECTOR4 position = *GetActorPosition(record->unit);
  position.w = 1.0f;
  ClampVector4(&record->position, &position, 0.0f, kSimCoordinateMax);
  record->heading = GetActorDirection(record->unit);
  record->node = NodeUnder(record->position);
  record->flags |= kUnitRuntimeActive | kUnitRuntimeReevaluate;
  if (GetBattleSimServices().isPlayerGroup(group)) record->flags |= kUnitRuntimePlayerBits;
  GroupAiRecord* groupRecord = GetGroupAiRecord(group);
  record->group = groupRecord;
  if (groupRecord != nullptr) groupRecord->flags |= kGroupAiUnitBound;
  record->kindByte = UnitKindByte(record->unit);
  record->tickStamp = block->tick;
  if (groupRecord != nullptr && (record->flags2 & kUnitRuntimeHoldsGroupTarget) != 0) {
    groupRecord->moveTarget = groupRecord->position;
    groupRecord->flags &= ~kGroupAiMoveBits;
  }
  record->mount = kUnitNoMount;
  // The follow-up set-up: a unit that joins a group is steered by the
  // computer from its next step on (the state SetUnitRuntimeState gives a
  // member of a live group). Without it no unit would ever be stepped.
  if (groupRecord != nullptr && record->controller == kUnitControllerNone) {
    record->controller = kUnitControllerComputer;
    record->waitTimer = 0;
  }
}

void InitUnitRuntimeWithTarget(int32_t unit, int32_t target, int32_t data, int32_t group) {
  UnitRuntimeRecord* record = GetUnitRuntimeRecord(unit);
  if (record == nullptr) return;
  InitUnitRuntime(record, group);
  if (target >= kFirstMountActor && target <= kLastMountActor) AssignRequestSlot(target, record, data);
}

bool AssignRequestSlot(int32_t slot, UnitRuntimeRecord* holder, int32_t value) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || holder == nullptr || slot < kFirstMountActor || slot > kLastMountActor) return false;
  const BattleUnitRecord* unit = GetUnitRecord(holder->unit);
  if (unit == nullptr || !IsOfficerRow(unit->masterRow)) {
    holder->mount = kUnitNoMount;
    return false;
  }
  const int32_t index = slot - kFirstMountActor;
  MountRecord& mount = block->mounts[index];
  InitMountRecord(index, &mount);
  mount.ownerUnit = holder->unit;
  const GroupAiRecord* group = holder->group;
  mount.ownerArmy = group != nullptr && group->army != nullptr ? group->army->army : kBattleNoArmy;
  mount.mountType = value >= 0 && value < kMountNoType ? value : kMountNoType;
  mount.flags |= kMountMayTakeOwner;
  // A player's mount keeps its actor when the mounts in a node are reset.
  if ((unit->flags & kUnitFlagFixed) != 0) mount.flags |= kMountKeepActor;
  const int32_t* listed = block->mountList.elements;
  const int32_t* end = listed == nullptr ? listed : listed + block->mountList.Size();
  // A full list keeps the slot off it (PushSimList refuses).
  if (std::find(listed, end, index) == end) PushSimList(&block->mountList, index);
  holder->mount = static_cast<uint8_t>(index);
  return true;
}
