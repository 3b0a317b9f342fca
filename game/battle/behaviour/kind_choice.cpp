/*
 * Tests whether a unit should take one particular behaviour kind. Each WantsKind function reads
 * the context's current unit and answers yes or no, and several also write what the kind will work
 * on into the record, such as a gimmick or an escorted unit. Outside systems are reached through
 * KindChoiceOps, a table of function pointers built once. Some tests consume request flags or take
 * a random draw before looking at the unit, so calling them in another order, or twice, changes
 * both the records and the later rolls.
 */
#include "game/battle/behaviour/kind_choice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/battle/sim/unit_target_queries.h"
#include "game/data/state/character_record.h"
#include "game/stage/stage_heights.h"

namespace {

// Length of each table indexed by the mode selector; the clamped index and the tables must change
// together.
constexpr int32_t kChoiceSelectors = 6;
// One past the last route node 127: an area at or above it switches off the area filter in
// FindStageObjectSlotNear.
constexpr uint8_t kChoiceAnyArea = 128;
// Height given to the probe point in WantsKind14 in place of the group's own height.
constexpr float kChoiceProbeHeight = 30000.0f;

// Second flag word bits.
constexpr uint32_t kChoiceHoldsGroupTarget = 0x1u;
constexpr uint32_t kChoiceReevaluating = 0x4u;
constexpr uint32_t kChoiceLevelTop = 0x8u;
constexpr uint32_t kChoiceGarrisonBound = 0x20u;
constexpr uint32_t kChoiceMapSlotBound = 0x40u;
constexpr uint32_t kChoiceGimmickSeeker = 0x80u;
constexpr uint32_t kChoiceNoGroupMove = 0x200u;
constexpr uint32_t kChoiceClimber = 0x400u;
constexpr uint32_t kChoiceStaysPut = 0x2000u;
constexpr uint32_t kChoiceRider = 0x8000u;

// Game-mode flags (first word).
constexpr uint32_t kChoiceModeActorsFree = 0x2u;
// Under this flag WantsKind11 refuses before it touches the record.
constexpr uint32_t kChoiceModeNoRetire = 0x4u;
constexpr uint32_t kChoiceModeStageSurfaces = 0x4000u;
// Limits the player searches of kinds 47, 66 and 89 to player 0.
constexpr uint32_t kChoiceModeFirstPlayerOnly = 0x800000u;

// A null context gives a null record, so the tests need only one null check.
UnitRuntimeRecord* Current(BehaviourContext* context) { return context != nullptr ? context->current : nullptr; }

bool IsActiveTarget(const UnitRuntimeRecord& record) {
  return IsActiveUnit(record.target);
}

// Game-mode flag 2 sends an active unit bound to an actor through the
// whole choice like any other unit; the tests of kinds 10, 11 and 35 must
// still refuse it, and ask this first.
bool IsBoundUnderFreeActors(const UnitRuntimeRecord& record) {
  return TestGameModeFlags(kChoiceModeActorsFree, 0) && IsActiveUnit(&record) && IsUnitActorBound(&record);
}

int32_t Selector() { return GetGameModeValue12(); }
// Selector values outside 0..5 read the nearest end of a table instead of running past it.
int32_t SelectorIndex() { return std::clamp(Selector(), 0, kChoiceSelectors - 1); }

uint8_t UnitFlagsOf(int32_t unit) {
  const BattleUnitRecord* battleUnit = GetUnitRecord(unit);
  // A missing record reads as no flags set, so the leader and horse army tests simply fail.
  return battleUnit != nullptr ? battleUnit->flags : uint8_t{0};
}

bool IsPlayerUnitIndex(int32_t unit) { return unit >= 0 && unit < kSimUnits; }
// The x/z distance from the record to unit `unit`'s actor; none when the
// unit has no actor.
bool DistanceToActor(const UnitRuntimeRecord& record, int32_t unit, float* distance) {
  // The actor must be known to exist before its position is dereferenced. On false the output is
  // left unwritten, so callers read it only after a true result.
  if (!IsPlayerUnitIndex(unit) || ActorAt(unit) == nullptr) return false;
  *distance = HorizontalDistance(*GetActorPosition(unit), record.position);
  return true;
}

// A route node 0..127 of the battle; null else.
const BattleRouteNodeRecord* AreaRecord(int32_t area) {
  // Node numbers come straight from records and may hold the "no node" value, which must not reach
  // the lookup.
  if (area < 0 || area >= kSimNoNode) return nullptr;
  return GetRouteNodeRecord(area);
}

// A turn limit in [-pi, pi] is a turn being held (2 pi is none).
bool IsTurnHeld(const UnitRuntimeRecord& record) {
  return record.turnLimit >= -hxgl::kPi && record.turnLimit <= hxgl::kPi;
}

int32_t GridCellIndex(float value) {
  // The negated comparisons send negative values and values that are not numbers to cell 0, and
  // the upper limit keeps the cast within the integer's range. A coordinate of 2500 gives cell 2.
  if (!(value >= 0.0f) || !(value < 1.0e9f)) return 0;
  return static_cast<int32_t>(value / 1000.0f);
}

// The mount condition of kinds 20 and 40: a rider (second flag 0x8000) or
// a unit whose actor accepts event 15 must be active, re-evaluating and
// accept event 15 again; any other unit passes.
bool PassesMountCondition(const UnitRuntimeRecord& record) {
  // Both signs of riding must be absent to pass here; the rider bit alone is enough to bring in
  // the stricter test below.
  if ((record.flags2 & kChoiceRider) == 0 && !UnitActorHolds(record.unit, 15)) return true;
  return IsActiveUnit(&record) && (record.flags & kUnitRuntimeReevaluate) != 0 && UnitActorHolds(record.unit, 15);
}

bool SetGimmickFrom(UnitRuntimeRecord* record, int32_t stageObject) {
  // A negative object means the search found nothing. The old gimmick is then kept, and the false
  // result can serve directly as the test's answer.
  if (stageObject < 0) return false;
  record->gimmickIndex = stageObject;
  return true;
}

const SpawnSpot* SpawnSpots() {
  const BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr ? block->spawnSpots : nullptr;
}

}  // namespace

// ------------------------------------------------- the services of other owners

namespace {

// The table passes records by reference while the wrapped functions take pointers; these small
// adapters bridge the two.
bool CanUnitEngageNow(const UnitRuntimeRecord& record) { return CanEngageNow(&record); }
bool IsRecordNearGround(const UnitRuntimeRecord& record) { return IsUnitNearGround(&record); }
int32_t AffinityClassOfUnit(int32_t unit) { return GetUnitAffinityClass(GetUnitRecord(unit)); }

KindChoiceOps MakeKindChoiceOps() {
  // Value initialisation makes each entry not assigned below null, which is why the tests check a
  // pointer before calling it.
  KindChoiceOps ops{};
  ops.isNodeNear = &IsNodeNear;
  ops.queryActorStatus = &IsActorStatus65OrGone;
  // The Status module's value where the actor's status applies it, 0 for
  // no actor or a status without it.
  ops.getActorStatusValue = &GetActorStatusValue50;
  // A rider's mount is the partner of its riding pair (pair kind 6) while
  // its actor is in the riding state.
  ops.getRiddenActor = &GetActorType6Partner;
  ops.isCellInState5Area = &IsCellInState5Area;
  ops.canEngageNow = &CanUnitEngageNow;
  ops.isUnitNearGround = &IsRecordNearGround;
  ops.groundHeightUnder = &GroundHeightUnder;
  ops.getUnitAffinityClass = &AffinityClassOfUnit;
  ops.getSideRelationValue = &GetSideRelationValue;
  // The data block and route table state are fetched on each call and not captured, so a table
  // built once keeps working when they change.
  ops.routeEntersEnemyBase = [](int32_t from, int32_t to, int32_t side) {
    return RouteEntersEnemyBase(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), from, to, side);
  };
  ops.getMapSlotStandPoint = [](int32_t slot, hxgl::S_VECTOR4* point) {
    return GetMapSlotStandPoint(slot, point, nullptr, nullptr);
  };
  ops.getBaseOfGarrisonArmy = &GetBaseOfGarrisonArmy;
  // The spot cheapest to reach from the unit's area, nearest the unit
  // among equals; its stage object becomes the unit's gimmick.
  ops.findNearestSpawnSpot = [](const UnitRuntimeRecord& record) -> int32_t {
    const BattleSimBlock* block = GetBattleSimBlock();
    const int32_t spot =
        FindNearestSpawnSpotFrom(GetBattleSimServices().routeTableState(), record.destinationArea, record.position);
    // The search gives a spot index, but the unit needs the spot's stage object. The index is
    // checked before it is used, and failure becomes -1.
    return block != nullptr && spot >= 0 && spot < kSimSpawnSpots ? block->spawnSpots[spot].stageObject : -1;
  };
  ops.findLiveEntryByIndex = [](int32_t index) {
    const BattleSimBlock* block = GetBattleSimBlock();
    return block != nullptr && FindLiveEntryByIndex(block->spawnSpots, index) != nullptr;
  };
  return ops;
}

}  // namespace

const KindChoiceOps& GetKindChoiceOps() {
  // Joined when their owners exist: the readiness test and attack rate,
  // and the weapon class state. The readiness and rate send units to kind
  // 79, whose transition is not built yet: a unit sent there would keep
  // the kind for good.
  static const KindChoiceOps ops = MakeKindChoiceOps();
  // Callers share this one table by reference for the life of the program.
  return ops;
}

// ------------------------------------------------------------- shared routines

int32_t FindStageObjectSlotNear(const SpawnSpot* spots, int32_t area, const hxgl::S_VECTOR4& point, float radius) {
  if (spots == nullptr) return -1;
  // Returns the first spot in slot order that fits, not the nearest one, so the order of the spots
  // decides between several candidates.
  for (int32_t i = 0; i < kSimSpawnSpots; ++i) {
    const SpawnSpot& spot = spots[i];
    // A spot out of use, or one whose stage object is gone or broken
    // (state 2 or 3), gives the unit no gimmick to head for.
    if (!IsEntryObjectLive(spot)) continue;
    // With a real area the spot must lie in that same area; from 128 up, spots of all areas are
    // considered.
    if (area < kChoiceAnyArea && spot.area != area) continue;
    if (HorizontalDistance(spot.position, point) <= radius) return spot.stageObject;
  }
  return -1;
}

float GetCollisionHeightAtPoint(const hxgl::S_VECTOR4& point) {
  // Points outside the world give 0 without asking the collision lookup.
  if (!IsInBattleWorldBounds(point)) return 0.0f;
  const float height = GetCollisionHeightAt(&point, nullptr, nullptr);
  // Anything not above zero, including a value that is not a number, becomes 0, so callers get a
  // height they can compare.
  return height > 0.0f ? height : 0.0f;
}

int32_t RollModeTable(int32_t bonus) {
  // Higher selectors narrow the range and so make a roll below a given rate likelier: a rate of 50
  // hits 50 draws in 800 at selector 0, but 50 in 100 at selector 5.
  static constexpr int32_t kRanges[kChoiceSelectors] = {800, 550, 400, 200, 100, 100};
  // The bonus moves along the same table: selector 1 with bonus 4 uses index 5, and larger sums
  // stay there.
  const int32_t index = std::clamp(bonus + Selector(), 0, kChoiceSelectors - 1);
  return static_cast<int32_t>(RandomInt(static_cast<uint32_t>(kRanges[index])));
}

// ----------------------------------------------------- the tests, in order

int32_t KindThreeChance(int32_t level) {
  // The chances at levels 0, 5, 10 and 15. Level 7 lies 0.4 of the way from 12 to 25, which gives
  // 17.2, truncated to 17; from level 15 both ends are 50.
  static constexpr float kSteps[4] = {0.0f, 12.0f, 25.0f, 50.0f};
  level = std::max(level, 0);
  const int32_t i = std::min(level / 5, 3);
  const float lo = kSteps[i];
  const float hi = kSteps[std::min(i + 1, 3)];
  const float f = static_cast<float>(level % 5) / 5.0f;
  return static_cast<int32_t>((1.0f - f) * lo + f * hi);
}

bool WantsKind3(BehaviourContext* context) {
  // Drawn before the record is looked at, so each call uses one number even if the unit is refused
  // at once.
  const uint32_t p = NextRandom() % 100u;
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  // At level 0 the chance is 0, so no draw passes.
  if (static_cast<int32_t>(p) >= KindThreeChance(record->aiLevel)) return false;
  return IsActiveWithFlag2(record, kChoiceLevelTop) && UnitActorHolds(record->unit, 25);
}

bool WantsKind13(BehaviourContext* context, const KindChoiceOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  // The owned mark serves one call: it is remembered, then cleared whatever the answer, and
  // matters again only at the final return.
  const bool wasOwned = (record->flags & kChoiceMountOwned) != 0;
  record->flags &= ~kChoiceMountOwned;
  if (!UnitActorHolds(record->unit, 15) || !IsActiveWithFlag2(record, kChoiceReevaluating) ||
      (GetUnitArmyAiFlags(record) & (1u << 26)) != 0) {
    return false;
  }
  const int32_t ridden = ops.getRiddenActor != nullptr ? ops.getRiddenActor(record->unit) : -1;
  // The actor number minus the first mount actor indexes the mount table, so the range has to be
  // settled before the lookup.
  if (ridden < kFirstMountActor || ridden > kLastMountActor) return false;
  const MountRecord* mount = GetMountRecord(ridden - kFirstMountActor);
  // A mount without a record, or with another owner, is accepted outright. One this unit already
  // owns counts only if the mark was set on entry.
  if (mount == nullptr || mount->ownerUnit != record->unit) return true;
  return wasOwned;
}

bool WantsKind38(BehaviourContext* context) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  const CharacterRecord* row = GetUnitMasterRow(*record);
  if (row == nullptr || (GetCharacterFlagByte(row, CHARACTER_HIGH_FLAGS) & 0x8u) == 0) return false;
  // The character's flag alone is not enough; a closed army slot still refuses the kind.
  return !IsArmySlotClosed(record);
}

bool WantsKind52(BehaviourContext* context) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || (UnitFlagsOf(record->unit) & kUnitFlagHorseArmy) == 0) return false;
  // WantsKind34 is asked for its answer but can also clear the stuck flag, so this line may change
  // the record. When it says no, a held turn with the move flag set does instead.
  if (!WantsKind34(context) && !(IsTurnHeld(*record) && (record->flags & kChoiceMoveTurnHeld) != 0)) return false;
  const int32_t army = GetUnitArmyIndex(record);
  if (army != kFirstPlayerArmy && army != kFirstPlayerArmy + 1) return false;
  // Subtracting the first player army turns the army index into player 0 or 1.
  const int32_t playerUnit = GetBattleSimServices().playerUnit(army - kFirstPlayerArmy);
  if (!IsPlayerUnitIndex(playerUnit)) return false;
  // Any one of these events on the player's actor refuses the kind.
  for (const int32_t event : {20, 0, 7, 2, 8}) {
    if (UnitActorHolds(playerUnit, event)) return false;
  }
  float distance = 0.0f;
  // The player's actor must exist and be at least 5000 away; the distance is read only once the
  // query has succeeded.
  return DistanceToActor(*record, playerUnit, &distance) && distance >= 5000.0f;
}

bool WantsKind34(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  switch (record->role) {
    case 6:
    case 14:
    case 15:
    case 16:
    case 23:
    case 24:
      return false;
    default:
      if (record->role > 26) return false;
  }
  // A request to leave the area, or an unusable destination, is enough by itself; the stuck flag
  // counts only while a turn is held.
  if ((record->flags & kChoiceLeaveArea) != 0) return true;
  if (!IsRouteNodeUsable(record->destinationArea)) return true;
  if (!IsTurnHeld(*record) || (record->flags & kChoiceStuck) == 0) return false;
  // A unit whose actor holds event 21 is not treated as stuck. The flag is dropped so that it does
  // not fire again once the event ends.
  if (UnitActorHolds(record->unit, 21)) {
    record->flags &= ~kChoiceStuck;
    return false;
  }
  return true;
}

bool WantsKind26(BehaviourContext* context) {
  // The draw is taken even when the unit turns out not to qualify; only 95 to 99 pass, 5 values in
  // 100.
  const uint32_t p = NextRandom() % 100u;
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || p < 95u || !UnitActorHolds(record->unit, 15)) return false;
  float distance = 0.0f;
  // The unit number is checked first, so the distance is not trusted when no player unit was
  // found.
  return IsPlayerUnitIndex(FindNearestPlayerUnit(*record, &distance)) && distance <= 300.0f;
}

bool WantsKind25(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || !TestGameModeFlags(kChoiceModeStageSurfaces, 0)) return false;
  const BattleRouteNodeRecord* area = AreaRecord(record->destinationArea);
  // The unit's destination area must not be in state 5 itself, while the cell it stands on must
  // belong to an area that is.
  if (area == nullptr || area->state == 5) return false;
  // Cells are 1000 units wide, so a position of 2500 by 7300 asks about cell 2, 7.
  return ops.isCellInState5Area != nullptr &&
         ops.isCellInState5Area(GridCellIndex(record->position.x), GridCellIndex(record->position.z));
}

bool WantsKind20(BehaviourContext* context, const KindChoiceOps& ops) {
  // One draw per call, ahead of all tests; values from 80 up pass, which is 20 in 100.
  const uint32_t p = NextRandom() % 100u;
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || p < 80u) return false;
  const BattleRouteNodeRecord* area = AreaRecord(record->destinationArea);
  if (area == nullptr || (area->state != 3 && area->state != 4)) return false;
  if (!UnitActorHolds(record->unit, 0) || !PassesMountCondition(*record)) return false;
  int32_t found = -1;
  // The flag chooses the search by route cost. Without it, the first live spot within 2000 in the
  // destination area is taken, and the area filter applies because the area was found to be a real
  // node above.
  if ((record->flags & kChoiceRankedSpawnSpot) != 0) {
    if (ops.findNearestSpawnSpot != nullptr) found = ops.findNearestSpawnSpot(*record);
  } else {
    found = FindStageObjectSlotNear(SpawnSpots(), record->destinationArea, record->position, 2000.0f);
  }
  return SetGimmickFrom(record, found);
}

bool WantsKind40(BehaviourContext* context, const KindChoiceOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || (record->flags & kChoiceFlaggedGimmick) == 0) return false;
  // The request is used up here: flag and parameter are cleared before the remaining tests, so a
  // refused request is not tried again.
  record->flags &= ~kChoiceFlaggedGimmick;
  if (record->kindParameter == -1) return false;
  const int32_t stageObject = record->kindParameter;
  record->kindParameter = -1;
  if (!PassesMountCondition(*record)) return false;
  // The requested object may have gone since the request was made, so it must still have a live
  // entry before it becomes the gimmick.
  if (ops.findLiveEntryByIndex == nullptr || !ops.findLiveEntryByIndex(stageObject)) return false;
  return SetGimmickFrom(record, stageObject);
}

bool WantsKind14(BehaviourContext* context, const KindChoiceOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || record->group == nullptr) return false;
  if ((record->flags2 & kChoiceGimmickSeeker) == 0 || (record->flags2 & kChoiceRider) != 0) return false;
  // A unit whose actor holds event 15, or whose group has flag 0x2, is left out of this search.
  if (UnitActorHolds(record->unit, 15) || (record->group->flags & 0x2u) != 0) return false;
  if (ops.groundHeightUnder == nullptr || ops.isUnitNearGround == nullptr) return false;
  // Works on a copy, so raising the height does not move the group.
  hxgl::S_VECTOR4 p = record->group->position;
  p.y = kChoiceProbeHeight;
  // The surface at the group's position must stand at least 500 above the ground there: with
  // ground at 200, a surface at 650 is refused and one at 700 passes.
  if (GetCollisionHeightAtPoint(p) < ops.groundHeightUnder(p) + 500.0f) return false;
  // A unit within 1000 of the group that is near the ground gets no gimmick; one farther off, or
  // not near the ground, goes on to the search.
  if (HorizontalDistance(p, record->position) <= 1000.0f && ops.isUnitNearGround(*record)) return false;
  return SetGimmickFrom(record, FindStageObjectSlotNear(SpawnSpots(), kChoiceAnyArea, p, 1000.0f));
}

bool WantsKind57(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || record->role != 4 || GetUnitArmyOrder(record) != 21) return false;
  const UnitRuntimeRecord* target = record->target;
  // Without an active target bound to an actor the kind is taken at once, and the node and
  // distance tests below do not apply.
  if (target == nullptr || !IsActiveUnit(target) || !IsUnitActorBound(target)) return true;
  if (ops.isNodeNear == nullptr || !ops.isNodeNear(record->node, target->node)) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if ((army->flags & (1u << 24)) != 0) return false;
  // With such a target, the unit must also be more than 5000 from its army's position.
  return HorizontalDistance(army->position, record->position) > 5000.0f;
}

bool WantsKind79A(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  // Selector 0 rules the kind out, unless the mode flag for free actors is set.
  if (!TestGameModeFlags(kChoiceModeActorsFree, 0) && Selector() == 0) return false;
  if (!IsOfficerUnitRow(record) || !IsActiveTarget(*record)) return false;
  if (!UnitActorHolds(record->unit, 10) || !UnitActorHolds(record->unit, 22) || UnitActorHolds(record->unit, 23)) return false;
  // A missing readiness test or rate refuses the unit before anything is drawn.
  if (ops.isAttackReady == nullptr || ops.attackRate == nullptr || !ops.isAttackReady(*record)) return false;
  const BattleSimServices& services = GetBattleSimServices();
  // Event 20 on either player's actor blocks the kind for the unit, whichever player it is
  // fighting.
  for (int32_t player = 0; player < 2; ++player) {
    const int32_t unit = services.playerUnit(player);
    if (IsPlayerUnitIndex(unit) && UnitActorHolds(unit, 20)) return false;
  }
  const int32_t rate = ops.attackRate(record->aiLevel, record->officerCategory);
  const int32_t roll = static_cast<int32_t>(RandomInt(record->reactionInterval));
  // Up to selector 4 the rate is halved in whole numbers, so 61 counts as 30; above that it
  // applies in full. The draw comes last, so refused units take none.
  return roll < (Selector() <= 4 ? rate / 2 : rate);
}

bool WantsKind79B(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  const BattleArmyRecord* army = GetUnitBattleArmy(record);
  // A leader whose army carries flag 0x1000 gets the bonus, which lifts the selector limit below
  // and narrows the final roll.
  const bool capped = (UnitFlagsOf(record->unit) & kUnitFlagLeader) != 0 && army != nullptr &&
                      (army->flags & 0x1000u) != 0;
  const int32_t bonus = capped ? 4 : 0;
  // Selectors 0 to 2 rule the kind out for all but units with the bonus.
  if (Selector() <= 2 && bonus != 4) return false;
  if (!IsOfficerUnitRow(record) || GetUnitRecordSide(record->unit) == 0 || !IsActiveTarget(*record)) return false;
  if (!UnitActorHolds(record->unit, 23) || !UnitActorHolds(record->unit, 10)) return false;
  if (ops.isAttackReady == nullptr || ops.attackRate == nullptr || ops.isWeaponClassUsable == nullptr) return false;
  if (!ops.isAttackReady(*record)) return false;
  const BattleUnitRecord* battleUnit = GetUnitRecord(record->unit);
  if (battleUnit == nullptr || !ops.isWeaponClassUsable(battleUnit->masterRow)) return false;
  // With bonus 4 and selector 1 the roll runs over 100 values, where the selector alone would give
  // 550.
  return RollModeTable(bonus) < ops.attackRate(record->aiLevel, record->officerCategory);
}

bool WantsKind89(BehaviourContext* context, const KindChoiceOps& ops) {
  static constexpr uint32_t kRelatedChance[kChoiceSelectors] = {0, 0, 10, 10, 20, 30};
  // Used when the relation is 0, the other table when it is 1. At selector 4 the chances are 50
  // and 20 percent; the first two columns are 0, and those selectors are refused earlier anyway.
  static constexpr uint32_t kUnrelatedChance[kChoiceSelectors] = {0, 0, 30, 30, 50, 70};
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || Selector() <= 1 || !IsActiveWithFlag2(record, kChoiceLevelTop)) return false;
  if (GetUnitRecordSide(record->unit) == 0) return false;
  const UnitRuntimeRecord* target = record->target;
  if (target == nullptr || !IsActiveUnit(target) || !IsUnitActorBound(target)) return false;
  if (!UnitActorHolds(record->unit, 10) || UnitActorHolds(record->unit, 9) || UnitActorHolds(record->unit, 2)) return false;
  const int32_t player = FindPlayerOfUnit(target->unit);
  if (player < 0) return false;
  if (TestGameModeFlags(kChoiceModeFirstPlayerOnly, 0) && player == 1) return false;
  // Fighting a player is not enough; this unit must be the one linked to that player.
  if (GetBattleSimServices().playerLinkedUnit(player) != record->unit) return false;
  if (ops.getUnitAffinityClass == nullptr || ops.getSideRelationValue == nullptr) return false;
  const int32_t unitClass = ops.getUnitAffinityClass(record->unit);
  if (unitClass < 0 || unitClass > 2) return false;
  const BattleUnitRecord* battleUnit = GetUnitRecord(record->unit);
  // The unit qualifies at half its maximum strength or below: 50 of 100 passes, 51 does not.
  if (battleUnit == nullptr || battleUnit->strength > battleUnit->maximumStrength * 0.5f) return false;
  const int32_t relation = ops.getSideRelationValue(player, unitClass);
  // Relation 2 favours the unit, and such a unit does not take the kind.
  if (relation == 2) return false;
  if (relation != 0) return RandomPercent(kRelatedChance[SelectorIndex()]);
  // Only relation 0 asks for the status value, and anything above 50 refuses it before a draw is
  // made.
  if (ops.getActorStatusValue == nullptr || ops.getActorStatusValue(record->unit) > 50) return false;
  return RandomPercent(kUnrelatedChance[SelectorIndex()]);
}

bool WantsKind66(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || GetUnitRecordSide(record->unit) != 0) return false;
  // The second flag word blocks only active units; an inactive one passes even with these bits
  // set.
  if (IsActiveUnit(record) && (record->flags2 & (kChoiceLevelTop | kChoiceHoldsGroupTarget)) != 0) return false;
  const uint8_t category = record->officerCategory;
  if (category != 0 && category != 1 && category != 14 && category != 15) return false;
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t players = TestGameModeFlags(kChoiceModeFirstPlayerOnly, 0) ? 1 : 2;
  int32_t nearest = kBattleNoUnit;
  // Serves as both the search limit and the best distance so far, so a player's actor must be
  // closer than 2000. On a tie the first player is kept.
  float best = 2000.0f;
  for (int32_t player = 0; player < players; ++player) {
    if (!services.isPlayerAvailable(player)) continue;
    const int32_t unit = services.playerUnit(player);
    float distance = 0.0f;
    if (!DistanceToActor(*record, unit, &distance) || distance >= best) continue;
    best = distance;
    nearest = unit;
  }
  if (nearest == kBattleNoUnit) return false;
  // Written only on success; a refusal leaves the earlier escorted unit in the record.
  record->escortedUnit = nearest;
  return true;
}

bool WantsKind9(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  if (IsActiveUnit(record) && (record->flags2 & (kChoiceStaysPut | kChoiceNoGroupMove)) != 0) return false;
  const int32_t side = GetUnitRecordSide(record->unit);
  // Tested before the map slot, so a unit with both bits follows the garrison rule alone.
  if ((record->flags2 & kChoiceGarrisonBound) != 0) {
    if (ops.getBaseOfGarrisonArmy == nullptr || ops.routeEntersEnemyBase == nullptr) return false;
    int32_t areaA = kSimNoNode;
    int32_t areaB = kSimNoNode;
    ops.getBaseOfGarrisonArmy(GetUnitArmyIndex(record), &areaA, &areaB);
    // A unit already headed for one of the base's two areas needs no move. Otherwise the route
    // from its node to its destination decides.
    if (areaA == record->destinationArea || areaB == record->destinationArea) return false;
    return ops.routeEntersEnemyBase(record->node, record->destinationArea, side);
  }
  if ((record->flags2 & kChoiceMapSlotBound) != 0) {
    const BattleArmyRecord* army = GetUnitBattleArmy(record);
    // The slot number is checked before it is passed to the stand point lookup.
    if (army == nullptr || army->mapSlot < 0 || army->mapSlot >= kBattleMapSlots) return false;
    if (ops.getMapSlotStandPoint == nullptr || ops.routeEntersEnemyBase == nullptr) return false;
    hxgl::S_VECTOR4 stand = kSimOrigin;
    ops.getMapSlotStandPoint(army->mapSlot, &stand);
    // Within 2500 of the stand point the unit counts as in place and the route is not examined.
    if (HorizontalDistance(stand, record->position) < 2500.0f) return false;
    return ops.routeEntersEnemyBase(record->destinationArea, army->targetNode, side);
  }
  if (IsActiveTarget(*record) && IsUnitActorBound(record->target)) return false;
  const bool offRoute = (record->flags & kChoiceOffGroupRoute) != 0;
  // The flag works in opposite ways. While the group is in state 3 the unit qualifies if it is not
  // off the route; in other states, or without a group, it must be off the route and have no
  // active target.
  if (record->group != nullptr && record->group->state == 3) return !offRoute;
  return offRoute && !IsActiveTarget(*record);
}

bool WantsKind10(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || IsBoundUnderFreeActors(*record)) return false;
  // The unit's own flag is enough. Otherwise bit 14 of its army's flags can trigger the kind, and
  // the record is marked to show that the army was the cause.
  if ((record->flags & kChoiceTimedAction) != 0) return true;
  if ((GetUnitArmyAiFlags(record) & (1u << 14)) == 0) return false;
  record->flags |= kChoiceTimedByArmy;
  return true;
}

bool WantsKind35(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || IsBoundUnderFreeActors(*record)) return false;
  if (record->role != 0 && record->role != 1 && record->role != 4) return false;
  const int32_t playerUnit = record->nearestPlayerUnit;
  if (!IsPlayerUnitIndex(playerUnit)) return false;
  const int32_t unitSide = GetUnitRecordSide(record->unit);
  const BattleSideRecord* playerSide = GetSideRecord(GetUnitRecordSide(playerUnit));
  // The unit's side is used as a shift count below, so it has to be in range first.
  if (playerSide == nullptr || unitSide < 0 || unitSide >= kBattleNoSide) return false;
  if ((playerSide->relationMask & (1u << unitSide)) != 0) return false;
  const int32_t player = FindPlayerOfUnit(playerUnit);
  // The counter must be exactly 300, so a call made while it holds any other value has no effect.
  if (player < 0 || GetBattleSimServices().playerCounter(player) != 300) return false;
  record->challengedUnit = playerUnit;
  return true;
}

bool WantsKind11(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || TestGameModeFlags(kChoiceModeNoRetire, 0) || IsBoundUnderFreeActors(*record)) return false;
  if (record->group == nullptr) return false;
  // The unit's own focus flag skips the group and army tests; without it the group needs flag
  // 0x2000 and the army must not have 0x10.
  if ((record->flags & kChoiceFaceFocus) == 0) {
    if ((record->group->flags & 0x2000u) == 0 || (GetUnitArmyAiFlags(record) & 0x10u) != 0) return false;
  }
  const int32_t g = std::max<int32_t>(record->group->workByte, 16);
  // Spreading by unit number gives units of one group different values. With a base of 16, unit 20
  // gets 19, since 20 mod 17 is 3; if it is active and re-evaluating it gets 18, since 20 mod 3 is
  // 2.
  const int32_t spread = IsActiveWithFlag2(record, kChoiceReevaluating) ? record->unit % 3 : record->unit % 17;
  record->kindScratch = static_cast<uint8_t>(g + spread);
  // The focus request is used up on success, so the next call needs a new one or the group's flag.
  record->flags &= ~kChoiceFaceFocus;
  return true;
}

bool WantsKind85(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || record->officerCategory != 0 || GetUnitRecordSide(record->unit) != 0) return false;
  if ((record->flags2 & (kChoiceMapSlotBound | kChoiceGarrisonBound)) != 0) return false;
  // These conditions also decide whether the draw below happens, so changing any of them shifts
  // the later rolls of the battle.
  if (ops.canEngageNow == nullptr || !ops.canEngageNow(*record)) return false;
  // The kind is never taken, but the draw keeps the battle's roll sequence.
  if (IsPlayerUnitIndex(record->nearestPlayerUnit)) NextRandom();
  return false;
}

bool WantsKind17(BehaviourContext* context, const KindChoiceOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || !IsActiveTarget(*record) || IsActiveWithFlag2(record, kChoiceClimber)) return false;
  if (ops.isUnitNearGround == nullptr || !ops.isUnitNearGround(*record)) return false;
  const UnitRuntimeRecord* target = record->target;
  // The target must stand at least 500 higher than the unit: from height 100, a target at 599 is
  // refused and one at 600 passes.
  if (record->position.y + 500.0f > target->position.y) return false;
  // The search is centred on the target, in any area, because the object has to be near the place
  // the unit wants to reach.
  return SetGimmickFrom(record, FindStageObjectSlotNear(SpawnSpots(), kChoiceAnyArea, target->position, 1000.0f));
}

bool WantsKind47(BehaviourContext* context) {
  const UnitRuntimeRecord* record = Current(context);
  // Together these leave roles 0, 1, 2, 4, 5, 7, 8 and 10 among the non-negative ones.
  if (record == nullptr || record->role == 3 || record->role == 6 || record->role == 9 || record->role > 10) {
    return false;
  }
  if (GetUnitRecordSide(record->unit) != 0) return false;
  const int32_t army = GetUnitArmyIndex(record);
  if (army == kFirstPlayerArmy || army == kFirstPlayerArmy + 1 || GetUnitArmyOrder(record) == 34) {
    return false;
  }
  // With the first-player flag, player 0's unit is used however far away it is, and the distance
  // test below still applies.
  const int32_t playerUnit = TestGameModeFlags(kChoiceModeFirstPlayerOnly, 0) ? GetBattleSimServices().playerUnit(0)
                                                                              : record->nearestPlayerUnit;
  const UnitRuntimeRecord* player = GetUnitRuntimeRecord(playerUnit);
  float distance = 0.0f;
  if (player == nullptr || !DistanceToActor(*record, playerUnit, &distance) || distance > 500.0f) return false;
  // Being close is not enough; the player's unit must have a target of its own.
  return (player->flags & kUnitRuntimeHasTarget) != 0;
}

bool WantsKind30(BehaviourContext* context) {
  // Drawn before any test, so each call advances the generator once; 5 values in 100 pass.
  const uint32_t p = NextRandom() % 100u;
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || p < 95u || GetUnitArmyOrder(record) != 4) return false;
  const int32_t playerUnit = record->nearestPlayerUnit;
  float distance = 0.0f;
  if (!DistanceToActor(*record, playerUnit, &distance) || distance > 500.0f) return false;
  // The player's unit must not be holding event 21 at that moment.
  return !UnitActorHolds(playerUnit, 21);
}

bool WantsKind64(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || GetUnitClassByte(*record) != 1) return false;
  // A retreating army, or one told to turn in place, overrides the unit's own choice.
  if (GetUnitArmyOrder(record) == kArmyOrderRetreat || (GetUnitArmyAiFlags(record) & kArmyAiTurnInPlace) != 0) {
    return false;
  }
  if (!IsActiveTarget(*record) || !UnitActorHolds(record->unit, 51)) return false;
  const float d = HorizontalDistance(record->target->position, record->position);
  const bool status = ops.queryActorStatus != nullptr && ops.queryActorStatus(record->unit);
  // The status sets which distance counts: with it the target must be within 1000, without it at
  // least 1500 away. At 1200 the answer is no in both cases.
  return status ? d <= 1000.0f : d >= 1500.0f;
}

bool WantsKind65(BehaviourContext* context, const KindChoiceOps& ops) {
  const UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || GetUnitClassByte(*record) != 14) return false;
  if (GetUnitArmyOrder(record) == kArmyOrderRetreat || (GetUnitArmyAiFlags(record) & kArmyAiTurnInPlace) != 0) {
    return false;
  }
  if (record->officerCategory == 15) return false;
  // A missing query counts as no status and so lets the unit through, whereas a missing entry in
  // most other tests refuses it.
  return !(ops.queryActorStatus != nullptr && ops.queryActorStatus(record->unit));
}
