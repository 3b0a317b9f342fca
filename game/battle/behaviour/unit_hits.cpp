/*
 * Notes on the struck unit's runtime record who hit it and raises a flag there when it should
 * choose its target again. The same call may stamp an army's first hit frame when one of the two
 * units is actor-bound. Separately, a unit's targets can be released and its record rebucketed.
 */
#include "game/battle/behaviour/unit_hits.h"

#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

// Second flag word: bit 8 keeps a hit from making either unit choose
// again; bit 3 lets the struck unit keep a target that has it too.
constexpr uint32_t kHitNoReevaluate = 0x100u;
constexpr uint32_t kHitKeepsTarget = 0x8u;

bool TargetKeepsUnit(const UnitRuntimeRecord& record) {
  const UnitRuntimeRecord* target = record.target;
  return target != nullptr && (target->flags & kUnitRuntimeActive) != 0 && (target->flags2 & kHitKeepsTarget) != 0;
}

}  // namespace

void RecordUnitHit(int32_t a, int32_t b) {
  UnitRuntimeRecord* hit = a >= 0 && a < kBattleUnits ? GetUnitRuntimeRecord(a) : nullptr;
  UnitRuntimeRecord* attacker = b >= 0 && b < kBattleUnits ? GetUnitRuntimeRecord(b) : nullptr;
  if (hit == nullptr || attacker == nullptr) return;
  hit->lastAttacker = attacker;
  if (IsTargetActorBound(attacker)) {
    // Set ahead of the 0x100 test below, so that bit does not hold back this request.
    if (hit->target != attacker) hit->flags |= kUnitRuntimeReevaluate;
    RecordArmyFirstHit(a);
  } else if (IsTargetActorBound(hit)) {
    // The army tried is that of the bound unit's opponent; when both are bound, only the struck
    // unit's.
    RecordArmyFirstHit(b);
  }
  if (((hit->flags2 | attacker->flags2) & kHitNoReevaluate) != 0) return;
  // With 0x8 on the struck unit but a null or inactive target, the new choice still goes ahead.
  if ((hit->flags2 & kHitKeepsTarget) != 0 && TargetKeepsUnit(*hit)) return;
  hit->flags |= kUnitRuntimeReevaluate;
}

void RecordArmyFirstHit(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  if (record == nullptr || (record->flags & kUnitFlagLeader) == 0 || record->side == 0) return;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  // Once a frame replaces -1, later hits leave it alone.
  if (army == nullptr || army->firstHitFrame != -1) return;
  army->firstHitFrame = static_cast<int32_t>(GetModeFrameCounter());
}

void TouchUnitRuntime(UnitRuntimeRecord* record) {
  BattleSimBlock* sim = GetBattleSimBlock();
  if (record == nullptr || sim == nullptr) return;
  ReleaseRuntimeTargets(record);
  RebucketUnit(sim, record->unit);
}

void TouchUnitRuntimeByIndex(int32_t unit) {
  // A bad index becomes null, which TouchUnitRuntime ignores.
  TouchUnitRuntime(unit >= 0 && unit < kBattleUnits ? GetUnitRuntimeRecord(unit) : nullptr);
}
