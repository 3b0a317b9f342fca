/*
 * Carries out a base's steps around the capture: counting the armies on it, firing a stratagem
 * bound to it, moving its durability, raising and refilling its garrison, sending full groups out
 * as detachments, and setting its under-attack flag and items. The steps hand work on through the
 * base record: the durability step arms the dispatch timer, the dispatch waits for it and then
 * clears it. Refilling the garrison takes durability from the base. Calls that leave the battle
 * records mostly go through the scope's ops, which are tested for null before use.
 */
#include "game/battle/scene/base_garrison.h"

// Sections: helpers, the step's scope, the step, counting and the bound
// stratagem, durability and the garrison, dispatch, the base's flags and
// items.

#include <algorithm>

#include "engine/core/shared_random.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/mode/side_level.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/base_decision_chain.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_layout_loading.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/base_strength.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/battle_setup.h"
#include "game/battle/stratagem/item_slot_services.h"
#include "game/data/state/character_record.h"

namespace {

// ------------------------------------------------------------------ helpers ---

constexpr int32_t kLastSideValue = 48;
// As a uint16 maximum it can never be less than another distance, so a node out of range is never
// chosen as the nearer one.
constexpr uint16_t kUnreachable = 0xFFFF;

// The bounds check the steps share: a null block or an index outside the base array gives null,
// which callers turn into doing nothing or into their empty result.
BattleBaseRecord* Base(BattleDataBlock* block, int32_t base) {
  return block != nullptr && base >= 0 && base < kBattleBases ? &block->bases[base] : nullptr;
}

// A battle tuning parameter in whole units (thousandths truncated); 0
// without the table.
int32_t ParamUnits(int32_t entry) {
  int32_t value = 0;
  if (!GetBattleAiServices().tuningParameter(entry, &value)) return 0;
  return value / 1000;
}
// The undivided value, for the side level roll, which is handed its limits in thousandths; 0 when
// the parameter cannot be read.
int32_t ParamThousandths(int32_t entry) {
  int32_t value = 0;
  return GetBattleAiServices().tuningParameter(entry, &value) ? value : 0;
}

int32_t RolledLevel(int32_t side, int32_t mode) {
  return RollSideLevel(side, mode, ParamThousandths(kParamLevelLowest), ParamThousandths(kParamLevelHighest));
}

// The base's main route node: its own node, else the first of its list.
int32_t MainNode(const BattleBaseRecord& base) {
  // An own node at or past kBattleRouteNodes counts as unset. A base with neither an own node nor
  // a list gives kBattleNoRouteNode, so callers test the range before they index the route nodes.
  if (base.routeNode < kBattleRouteNodes) return base.routeNode;
  return base.routeNodeCount > 0 ? base.routeNodes[0] : kBattleNoRouteNode;
}

// The node a garrison gathers at: the retreat-node table's entry of the
// base's retreat slot when it has one, else its main node.
int32_t RetreatNode(const BattleBaseRecord& base) {
  if (const BattleAreaEntry* entry = GetRetreatNodeEntry(base.area)) return entry->code;
  return MainNode(base);
}

// The range test comes first so that an army without a current node matches no base. The stored
// count is clamped, so a bad one cannot read past the node array.
bool IsBaseNode(const BattleBaseRecord& base, int32_t node) {
  if (node < 0 || node >= kBattleRouteNodes) return false;
  const int32_t count = std::clamp(base.routeNodeCount, 0, kBaseRouteNodes);
  for (int32_t i = 0; i < count; ++i) {
    if (base.routeNodes[i] == node) return true;
  }
  return false;
}

// An army stands where its current group stands; the nodes of its other groups are not looked at.
int32_t CurrentGroupNode(const BattleDataBlock& block, const BattleArmyRecord& army) {
  const int32_t group = GetArmyCurrentGroup(army);
  return group >= 0 && group < kBattleGroups ? block.groups[group].node : kBattleNoRouteNode;
}

// In a garrison the last list entry serves as the reserve: ReinforceGarrison draws on it, and
// loops written as i + 1 < count leave it out.
int32_t LastGroup(const BattleArmyRecord& army) {
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  return count > 0 ? army.groupList[count - 1] : kBattleNoGroup;
}

// Walks side `side`'s armies through the scope's army walk.
template <typename Visit>
void ForEachArmyOfSide(const BaseStepScope& scope, int32_t side, Visit&& visit) {
  // The visitor's address travels as the walk's data pointer and is cast back for each army, so
  // the walk has to make its calls before it returns. A side other than 0 or 1 visits nothing.
  if (scope.ops.forEachSideArmy == nullptr || !IsSide(side)) return;
  scope.ops.forEachSideArmy(
      side, [](BattleArmyRecord* army, void* data) { (*static_cast<Visit*>(data))(army); }, &visit);
}

}  // namespace

// ---------------------------------------------------------- the step's scope ---

namespace {

// The side services' walk over the side's officer and second lists.
void WalkSideArmies(int32_t side, void (*visit)(BattleArmyRecord* army, void* data), void* data) {
  ForEachSideArmy(GetSideRecord(side), visit, data, kSideListOfficers | kSideListSecond);
}

// Packs the flat argument list of the ops callback into a message record. A null cell leaves the
// message's default cell in place.
void PostSideMessageNow(int32_t side1, int32_t side2, int32_t text, int32_t eventId, int32_t kind1, int32_t value1,
                        int32_t kind2, int32_t value2, const int32_t* cell, int32_t kind3, int32_t value3) {
  SideMessage message;
  message.side1 = side1;
  message.side2 = side2;
  message.text = text;
  message.eventId = eventId;
  message.kinds[0] = kind1;
  message.kinds[1] = kind2;
  message.kinds[2] = kind3;
  message.values[0] = value1;
  message.values[1] = value2;
  message.values[2] = value3;
  if (cell != nullptr) {
    message.cellX = cell[0];
    message.cellZ = cell[1];
  }
  PostSideMessage(GetBattleEventSystem(), message);
}

// Without a simulation block the request is dropped.
void StoreRequest(const AiRequestRecord& request) {
  if (BattleSimBlock* sim = GetBattleSimBlock()) StoreReserveEntry(request, &sim->requests);
}

void SyncArmyAi(int32_t army) { SyncArmyAiFromRecord(GetArmyAiRecord(army)); }

}  // namespace

// Built anew for each BaseTask call, so services installed since the last step are picked up.
// Members not set here keep the defaults of their struct.
BaseStepScope CurrentBaseStepScope() {
  BaseStepScope scope;
  scope.system = GetBattleEventSystem();
  scope.defeat = CurrentUnitDefeatScope();
  scope.ops.forEachSideArmy = &WalkSideArmies;
  scope.ops.postSideMessage = &PostSideMessageNow;
  scope.ops.addToSidePool = &AddToSidePool;
  scope.ops.storeReserveEntry = &StoreRequest;
  scope.ops.syncArmyAiFromRecord = &SyncArmyAi;
  // Captures nothing, so it converts to a plain function pointer; the event system is looked up
  // when the notice is posted, not when the scope is built.
  scope.ops.capture.postBaseCountNotice = [](int32_t side, int32_t type, int32_t mode) {
    PostBaseCountNotice(GetBattleEventSystem(), side, type, mode);
  };
  scope.ops.capture.sceneSideByte = GetBattleSceneServices().sceneSideByte;
  scope.ops.capture.recountSideBases = [](int32_t side) { CountSideBaseKinds(GetBattleDataBlock(), side); };
  scope.ops.capture.setBaseBanner = GetBattleSceneServices().setBaseBanner;
  return scope;
}

// ------------------------------------------------------------------ the step ---

void BaseTask(uint32_t base) {
  // The index is unsigned, so a negative number converted on the way in becomes a large one and
  // fails this same test.
  if (base >= static_cast<uint32_t>(kBattleBases)) return;
  RunBaseDecisionChain(CurrentBaseStepScope(), static_cast<int32_t>(base));
}

// ------------------------------------------ counting and the bound stratagem ---

void CountArmiesInBaseArea(const BaseStepScope& scope, int32_t base, int32_t counts[2]) {
  if (counts == nullptr) return;
  // Zeroed before the other checks, so a bad base or a missing block reads as no pressure from
  // either side.
  counts[0] = counts[1] = 0;
  BattleDataBlock* block = GetBattleDataBlock();
  if (Base(block, base) == nullptr) return;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const int32_t value = block->sides[s].commanderArmy;
    // A side whose value here lies outside 0..48 keeps a count of 0 and its armies are not walked.
    if (value < 0 || value > kLastSideValue) continue;
    BaseAreaCount count;
    count.base = base;
    count.system = scope.system;
    count.postSideMessage = scope.ops.postSideMessage;
    // NoteArmyBaseArea does the counting into a record made fresh for each side, so nothing of
    // side 0's walk carries over into side 1's.
    ForEachArmyOfSide(scope, s, [&count](BattleArmyRecord* army) { NoteArmyBaseArea(army, &count); });
    counts[s] = count.count;
  }
}

// Walks the whole enemy list before firing: an army whose disarm frame has passed gives up the
// placement and ends the check with false, even when an earlier army was already found standing
// there. The stratagem fires only when at least one army stands on the base and none of them
// disarms it. True means the firing was called, not that it had an effect.
bool CheckBasePlacement(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return false;
  const int32_t stratagem = record->boundStratagem;
  if (stratagem < 0 || stratagem > 127) return false;
  // A base held by nobody is checked against side 0, just as one held by side 1 is.
  const int32_t enemy = record->owner == 0 ? 1 : 0;
  const BattleSideRecord& side = block->sides[enemy];
  bool found = false;
  const uint32_t now = GetModeFrameCounter();
  for (int32_t i = 0; i < side.regularArmies.Size(); ++i) {
    const int32_t army = side.regularArmies.entries[i];
    if (army < 0 || army >= kSetupEntryArmies) continue;
    // An army of either side counts even while out of play; one of no side
    // only while it is in play.
    const BattleArmyRecord& stander = block->armies[army];
    if (!IsSide(stander.side) && (stander.flags & kArmyOutOfPlay) != 0) continue;
    if (!IsBaseNode(*record, CurrentGroupNode(*block, block->armies[army]))) continue;
    const int32_t frame = scope.ops.disarmFrame != nullptr ? scope.ops.disarmFrame(army) : -1;
    // -1 stands for no disarm frame. The comparison is strict: at frame 600 a disarm frame of 599
    // gives up the placement, while 600 still counts as an ordinary stander.
    if (frame != -1 && static_cast<uint32_t>(frame) < now) {
      // Copied first, because the release overwrites the bound caster and the notice still needs
      // it.
      const int32_t caster = record->boundCaster;
      ReleaseBasePlacement(*block, base);
      if (scope.ops.postDisarmNotice != nullptr) scope.ops.postDisarmNotice(base, caster, army);
      return false;
    }
    found = true;
  }
  if (!found) return false;
  FireBaseBoundStratagem(scope, base);
  return true;
}

// Takes the power p from the first of up to three effects that has the base-bound kind. With it,
// enemy units lose strength, and enemy groups lose soldiers and are ordered to withdraw; then come
// the timed effect, the holder's message and the release of the placement. Without such an effect,
// or with p at 0, it returns before all of this and the placement stays bound.
void FireBaseBoundStratagem(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return;
  const int32_t stratagem = record->boundStratagem;
  if (stratagem < 0 || stratagem > 127) return;
  int32_t p = 0;
  bool hasEffect = false;
  for (int32_t e = 0; e < 3 && !hasEffect; ++e) {
    AiStratagemEffect effect{};
    if (!GetBattleAiServices().stratagemEffect(stratagem, e, &effect) || effect.kind != kBaseBoundEffectKind) continue;
    hasEffect = true;
    p = effect.parameters[0];
  }
  if (!hasEffect || p == 0) return;
  const int32_t owner = record->owner;

  // Enemy units on the base's nodes burn, never to their last point.
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    const BattleUnitRecord& unit = block->units[u];
    // Enemy here means a side value other than the holder's, so on a base held by nobody the units
    // of both sides can be hit.
    if (unit.group < 0 || unit.group >= kBattleGroups || unit.side == owner) continue;
    if ((unit.flags & kUnitFlagDefeated) != 0) continue;
    const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(u);
    if (runtime == nullptr || !IsBaseNode(*record, runtime->node)) continue;
    // p / 10 is a whole-number percentage of the maximum: p 250 gives 25, so a unit with maximum
    // 400 loses 100. The cap leaves one point: at strength 80 the loss is 79. A unit at 1 or less
    // gets no positive damage and is left alone.
    const float damage = std::min(static_cast<float>(p / 10) * unit.maximumStrength / 100.0f, unit.strength - 1.0f);
    if (damage > 0.0f) AddUnitStrength(u, -damage);
  }

  // Enemy groups on the base lose their soldiers and fall back.
  const int32_t loss = p / 10 * 1000 / 100;
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    BattleGroupRecord& group = block->groups[g];
    if (group.army < 0 || group.army >= kBattleArmies || (group.flags & 0x7u) != 0) continue;
    BattleArmyRecord& army = block->armies[group.army];
    // Groups under a player are passed over here; the unit loop above makes no such exception.
    if (army.side == owner || GetBattleSimServices().isPlayerGroup(g)) continue;
    // Only the group an army currently stands with is hit, not the others in its list.
    if (!IsBaseNode(*record, group.node) || GetArmyCurrentGroup(army) != g) continue;
    // A group without an officer row, already leaderless, or whose leader factor would not stay
    // above 0 goes through the member drop instead. With a loss of 250, a factor of 250 ends here
    // and 251 goes on with 1.
    if (!IsOfficerRow(group.masterRow) || (group.flags & kGroupLeaderless) != 0 || loss >= group.leaderFactor) {
      DropAbsentGroupMembers(scope.defeat, g);
      continue;
    }
    group.leaderFactor -= loss;
    bool removed = false;
    // Starts at 1, so slot 0 keeps its member. Each removal clears both mask bits and lowers both
    // counts together, because masks and counts describe the same members; the floors at 0 hold
    // when a count was already too low.
    for (int32_t slot = 1; slot < std::clamp(group.size, 0, kGroupMaskSlots); ++slot) {
      const uint32_t bit = 1u << slot;
      if ((group.occupiedMask & bit) == 0) continue;
      group.occupiedMask &= ~bit;
      group.boundMask &= ~bit;
      group.unitCount = std::max(group.unitCount - 1, 0);
      group.reserveCount = std::max(group.reserveCount - 1, 0);
      removed = true;
    }
    // Runs once per group, when its masks and counts are final, and before the leaderless flag is
    // read again to decide whether a withdraw order is still given.
    if (removed) StepGroupAfterLoss(g);
    if ((group.flags & kGroupLeaderless) == 0 && IsArmyOnField(army) && scope.ops.storeReserveEntry != nullptr) {
      AiRequestRecord request{};
      InitReserveEntry(&request);
      request.army = group.army;
      request.order = kOrderWithdrawToBase;
      request.status = 0;
      request.lifetime = kWithdrawRequestLifetime;
      scope.ops.storeReserveEntry(request);
    }
  }

  const hxgl::S_VECTOR4 at{record->position[0], record->position[1], record->position[2], 1.0f};
  // The last argument comes to 3 for a base held by side 0 and 2 for one held by side 1.
  GetBattleSimServices().addTimedEntry(at, at, kBaseFireEffectFrames, stratagem == kStratagemVariantTen ? 10 : 9,
                                       2 + (1 - owner));
  if (scope.ops.postSideMessage != nullptr) {
    int32_t cell[2];
    cell[0] = BattleGridIndexOf(record->position[0]);
    cell[1] = BattleGridIndexOf(record->position[2]);
    scope.ops.postSideMessage(owner, owner, kBaseBoundFireText, kBaseNoticeEventId, kSideMessageTagBase, base,
                              kNoticeTagNumber, stratagem, cell, kSideMessageTagNone, 0);
  }
  // The stratagem is used up: with the pair cleared, the next CheckBasePlacement finds nothing
  // bound and cannot fire it again.
  ReleaseBasePlacement(*block, base);
}

// ------------------------------------------------ durability and the garrison ---

void UpdateBaseDurability(int32_t base) {
  BattleBaseRecord* record = Base(GetBattleDataBlock(), base);
  if (record == nullptr) return;
  const int32_t step = ParamUnits(kParamDurabilityStep);
  // The loss and the gain below use the same step, so a base with a fire effect that is also
  // connected and quiet is given both.
  if (record->fireEffect != -1) AddBaseDurability(base, -step);
  // A base cut off or under attack regains nothing, and its dispatch timer is left as it is;
  // CollectFullGarrisonGroups tests both conditions itself before it lets groups go.
  if (record->connected == 0 || (record->baseFlags & kBaseFlagUnderAttack) != 0) return;
  AddBaseDurability(base, step);
  // Armed only while the timer is -1, so later steps at full strength do not push the frame
  // further away.
  if (record->strength >= record->strengthMax && record->dispatchTimer == -1) {
    const int32_t level = RolledLevel(record->owner, -1);
    // Each level below 4 adds one level delay: with a delay of 30, a level delay of 10 and level 2
    // the wait is 30 + 10 * 2 = 50 seconds, 3000 frames at 60 each. The sum is made in 64 bits and
    // clamped from 0 up, so it neither overflows nor turns into -1, which means unarmed.
    const int64_t seconds = int64_t{ParamUnits(kParamDispatchDelay)} +
                            int64_t{ParamUnits(kParamDispatchLevelDelay)} * (4 - level);
    const int64_t frame = int64_t{GetModeFrameCounter()} + seconds * 60;
    record->dispatchTimer = static_cast<int32_t>(std::clamp<int64_t>(frame, 0, INT32_MAX));
  }
  // Losing strength disarms the timer, so the full wait starts again once the base is back at its
  // maximum.
  if (record->strength != record->strengthMax) record->dispatchTimer = -1;
}

// An army flagged as having no groups is raised anew and its members are charged to the side pool;
// a standing one is only refilled through ReinforceGarrison.
void UpdateBaseGarrisonArmy(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return;
  const int32_t g = GarrisonArmyOf(base, record->owner);
  BattleArmyRecord& garrison = block->armies[g];
  if ((garrison.flags & kArmyFlagNoGroups) != 0) {
    RefreshAndRaiseGarrison(base);
    // The garrison is a reference into the block, so this reads the flags as the raise left them;
    // an army still out of play costs the side nothing.
    if ((garrison.flags & kArmyOutOfPlay) == 0 && scope.ops.addToSidePool != nullptr) {
      int32_t members = 0;
      const int32_t count = std::clamp(garrison.groupCount, 0, kArmyGroupListCapacity);
      // Leaves out the last group: of five groups, the members of the first four are charged.
      for (int32_t i = 0; i + 1 < count; ++i) {
        if (const BattleGroupRecord* group = GetGroupRecord(garrison.groupList[i])) members += group->unitCount;
      }
      scope.ops.addToSidePool(garrison.side, -members);
    }
    return;
  }
  if ((garrison.flags & kArmyFlagReplaced) != 0) DisbandClosedGarrison(base);
  const int32_t created = ReinforceGarrison(scope, g, base);
  // Each member made costs the base one point of durability, so three recruits take 3. A refill
  // from an arriving detachment returns 0 and costs nothing.
  AddBaseDurability(base, -created);
}

// Lowers the countdown of a closed base by one per call and disbands on the call that finds it at
// 0: from 2, two calls bring it to 0 and the third releases the groups. A negative countdown never
// disbands.
void DisbandClosedGarrison(int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || (record->baseFlags & kBaseFlagClosed) == 0) return;
  if (record->closingCountdown > 0) {
    --record->closingCountdown;
    return;
  }
  if (record->closingCountdown != 0) return;
  BattleArmyRecord& garrison = block->armies[GarrisonArmyOf(base, record->owner)];
  if ((garrison.flags & kArmyFlagsGone) != 0) return;
  int32_t groups[kArmyGroupListCapacity];
  const int32_t count = std::clamp(garrison.groupCount, 0, kArmyGroupListCapacity);
  // The loop works on a copy, so a release that alters the army's own list cannot make it skip a
  // group. It stops as soon as the army is flagged as having no groups.
  std::copy(garrison.groupList, garrison.groupList + count, groups);
  for (int32_t i = 0; i < count; ++i) {
    ReleaseGroupMembers(groups[i]);
    if ((garrison.flags & kArmyFlagNoGroups) != 0) break;
  }
}

// Raises a garrison only when its army is flagged gone, so calling it for a standing one changes
// nothing. It is placed at the base's retreat node with that node's position, or without node and
// point when the base has neither.
void RaiseBaseGarrison(int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || !IsSide(record->owner)) return;
  const BattleArmyRecord& garrison = block->armies[GarrisonArmyOf(base, record->owner)];
  if ((garrison.flags & kArmyFlagsGone) == 0) return;
  const int32_t node = RetreatNode(*record);
  if (node >= 0 && node < kBattleRouteNodes) {
    const float* at = block->routeNodes[node].position;
    const float point[4] = {at[0], at[1], at[2], 1.0f};
    DeployBaseGarrison(node, base, record->owner != 0 ? 1 : 0, point);
  } else {
    DeployBaseGarrison(kBattleNoRouteNode, base, record->owner != 0 ? 1 : 0, nullptr);
  }
}

// The closing step runs first, so the raise judges the army's flags as that step leaves them.
void RefreshAndRaiseGarrison(int32_t base) {
  DisbandClosedGarrison(base);
  RaiseBaseGarrison(base);
}

// Searches the holder's armies for one that stands on a node of this base and whose AI targets it,
// and gives that army's last group that is not empty. A base under attack takes nobody in.
int32_t FindArrivingDetachmentGroup(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || (record->baseFlags & kBaseFlagUnderAttack) != 0) return kBattleNoGroup;
  // Holds three states: kBattleNoGroup while still looking, -1 once an army decided without a
  // group to give, otherwise the group. The return turns -1 back into kBattleNoGroup.
  int32_t found = kBattleNoGroup;
  ForEachArmyOfSide(scope, record->owner, [&](BattleArmyRecord* army) {
    // The walk cannot be stopped, so later armies are turned away here. The pointer test keeps the
    // index taken from the address below within the army array.
    if (found != kBattleNoGroup || army < block->armies || army >= block->armies + kBattleArmies) return;
    if (!IsBaseNode(*record, CurrentGroupNode(*block, *army))) return;
    const ArmyAiRecord* ai = GetArmyAiRecord(static_cast<int32_t>(army - block->armies));
    if (ai == nullptr || ai->policyTargetBase != base) return;
    for (int32_t i = std::clamp(army->groupCount, 0, kArmyGroupListCapacity) - 1; i >= 0; --i) {
      const BattleGroupRecord* group = GetGroupRecord(army->groupList[i]);
      if (group != nullptr && (group->flags & kGroupEmpty) == 0) {
        found = army->groupList[i];
        return;
      }
    }
    // The first such army decides, even with every group spent.
    found = -1;
  });
  return found < 0 ? kBattleNoGroup : found;
}

// Works only while the garrison's last group carries the spent flag. An arriving detachment fills
// that reserve first; otherwise the reserve supplies one lacking group of the garrison. Returns
// the members created, which the caller takes off the base's durability.
int32_t ReinforceGarrison(const BaseStepScope& scope, int32_t garrison, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  BattleArmyRecord* army = GetArmyRecord(garrison);
  if (record == nullptr || army == nullptr) return 0;
  const int32_t f = LastGroup(*army);
  BattleGroupRecord* reserve = GetGroupRecord(f);
  if (reserve == nullptr || (reserve->flags & kGroupSpent) == 0) return 0;
  const int32_t m = RetreatNode(*record);
  const int32_t d = FindArrivingDetachmentGroup(scope, base);
  if (d != kBattleNoGroup) {
    RecruitMissingMembers(scope.transfer, f, d, m);
    return 0;
  }
  const int32_t count = std::clamp(army->groupCount, 0, kArmyGroupListCapacity);
  // The bits of the group's slots that hold nobody: size 5 gives 11111, and an occupied mask of
  // 10111 leaves 01000, so slot 3 is missing. Size 32 is handled apart because shifting a 32-bit
  // value by 32 is undefined.
  const auto missingBits = [](const BattleGroupRecord& group) {
    const int32_t size = GroupSlotCount(group);
    const uint32_t all = size >= 32 ? ~0u : (1u << size) - 1u;
    return all & ~group.occupiedMask;
  };
  // Chosen in order of need: a group flagged empty, then one without its slot 0, then the one
  // lacking the most members. The reserve itself is never a candidate, as the loops stop before
  // the last entry.
  int32_t h = kBattleNoGroup;
  for (int32_t i = 0; i + 1 < count && h == kBattleNoGroup; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(army->groupList[i]);
    if (group != nullptr && (group->flags & kGroupEmpty) != 0) h = army->groupList[i];
  }
  for (int32_t i = 0; i + 1 < count && h == kBattleNoGroup; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(army->groupList[i]);
    if (group != nullptr && (group->occupiedMask & 1u) == 0) h = army->groupList[i];
  }
  if (h == kBattleNoGroup) {
    int32_t most = -1;
    for (int32_t i = 0; i + 1 < count; ++i) {
      const BattleGroupRecord* group = GetGroupRecord(army->groupList[i]);
      if (group == nullptr || missingBits(*group) == 0) continue;
      const int32_t lacking = group->size - group->unitCount;
      // Strictly greater, so the earlier group wins a tie: lacks of 2, 4 and 4 choose the second
      // group.
      if (lacking > most) {
        most = lacking;
        h = army->groupList[i];
      }
    }
  }
  const BattleGroupRecord* lacking = GetGroupRecord(h);
  // The chosen group must still have units and room for more; if not, the refill ends with 0 and
  // no other group is tried in its place.
  if (lacking == nullptr || lacking->unitCount >= lacking->size || lacking->unitCount <= 0 ||
      missingBits(*lacking) == 0) {
    return 0;
  }
  const int32_t created = RecruitMissingMembers(scope.transfer, h, f, m);
  // Worked out again after the draw and then charged to the side of the army the reserve belongs
  // to.
  reserve->cost = GroupCost(reserve->masterRow, reserve->weaponClass);
  if (scope.ops.addToSidePool != nullptr) {
    if (const BattleArmyRecord* owner = GetArmyRecord(reserve->army)) scope.ops.addToSidePool(owner->side, -reserve->cost);
  }
  return created;
}

// ------------------------------------------------------------------ dispatch ---

int32_t CollectFullGarrisonGroups(int32_t base, int32_t slots[kArmyGroupListCapacity]) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || slots == nullptr || record->connected == 0) return 0;
  if ((record->baseFlags & kBaseFlagUnderAttack) != 0 || record->dispatchTimer == -1) return 0;
  // The cast is sound because -1 was turned away above and the durability step stores no frame
  // below 0.
  if (GetModeFrameCounter() < static_cast<uint32_t>(record->dispatchTimer)) return 0;
  const BattleArmyRecord& garrison = block->armies[GarrisonArmyOf(base, record->owner)];
  const int32_t count = std::clamp(garrison.groupCount, 0, kArmyGroupListCapacity);
  if (count < 3) return 0;
  const BattleGroupRecord* first = GetGroupRecord(garrison.groupList[0]);
  if (first == nullptr || (first->flags & 0x7u) != 0) return 0;
  int32_t k = 0;
  // The first and the last group stay behind, which is why fewer than three groups give nothing:
  // of five, positions 1, 2 and 3 are looked at. What is stored are positions in the garrison's
  // list, not group numbers, so callers go through groupList to reach the group.
  for (int32_t i = 1; i + 1 < count; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(garrison.groupList[i]);
    if (group != nullptr && group->unitCount == group->size) slots[k++] = i;
  }
  return k;
}

// Gives the linked bases held by the same side, or by the other side when sameSide is false, in
// the order of the base's links. A link number at or past kBattleBases is skipped.
int32_t ListLinkedBases(int32_t base, int32_t list[kBaseNeighbours], bool sameSide) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || list == nullptr || !IsSide(record->owner)) return 0;
  const int32_t s = record->owner;
  const int32_t d = sameSide ? s : 1 - s;
  int32_t n = 0;
  for (uint8_t neighbour : record->neighbours) {
    if (neighbour >= kBattleBases || block->bases[neighbour].owner != d) continue;
    // Two detachments already on their way leave the base to them.
    int32_t heading = 0;
    for (int32_t a = kFirstDetachmentArmies[d]; a < kFirstDetachmentArmies[d] + kDetachmentArmies; ++a) {
      const BattleArmyRecord& army = block->armies[a];
      if (army.side != s || (army.flags & kArmyOutOfPlay) != 0) continue;
      const ArmyAiRecord* ai = GetArmyAiRecord(a);
      if (ai != nullptr && ai->policyTargetBase == neighbour) ++heading;
    }
    if (heading >= 2) continue;
    list[n++] = neighbour;
  }
  return n;
}

namespace {

// The full groups may be one short of the minimum garrison: a minimum of 3 is met by 2. The 64-bit
// sum keeps the subtraction from overflowing.
bool MayDispatch(const BattleDataBlock& block, const BattleBaseRecord& base, int32_t full) {
  return IsSide(base.owner) && block.sides[base.owner].dispatchAllowed != 0 &&
         int64_t{full} >= int64_t{base.minimumGarrison} - 1;
}

}  // namespace

// The first choice of DispatchFromBase: a linked base of the same side that is under attack, the
// first in link order. kBattleNoBase sends the caller on to its next choice.
int32_t ChooseAttackedLinkedBase(int32_t base, int32_t full) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || !MayDispatch(*block, *record, full)) return kBattleNoBase;
  int32_t list[kBaseNeighbours];
  const int32_t n = ListLinkedBases(base, list, true);
  for (int32_t i = 0; i < n; ++i) {
    if ((block->bases[list[i]].baseFlags & kBaseFlagUnderAttack) != 0) return list[i];
  }
  return kBattleNoBase;
}

int32_t ChooseRandomEnemyLinkedBase(int32_t base, int32_t full) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || !MayDispatch(*block, *record, full)) return kBattleNoBase;
  int32_t list[kBaseNeighbours];
  const int32_t n = ListLinkedBases(base, list, false);
  // Leaves before the draw, so the random call is never given an empty range.
  if (n == 0) return kBattleNoBase;
  return list[RandomInt(static_cast<uint32_t>(n))];
}

// The last choice: the first linked base of the same side that is nearer to this base than the
// enemy's main base is. Both distances are measured from here, so with the enemy at 100 a
// neighbour at 40 is taken and one at 100 is not.
int32_t ChooseLinkedBaseTowardEnemy(int32_t base, int32_t full) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || !MayDispatch(*block, *record, full)) return kBattleNoBase;
  const int32_t from = MainNode(*record);
  // The node record is addressed with this number below, so a base without a main node has to
  // leave here.
  if (from >= kBattleRouteNodes) return kBattleNoBase;
  RouteBuildState* state = GetBattleSimServices().routeTableState();
  // The route distance from the base's main node to node `to`: the main
  // node's own row, as every route reader takes it (the way back may cost
  // otherwise).
  const auto distance = [&](int32_t to) -> uint16_t {
    if (to < 0 || to >= kBattleRouteNodes) return kUnreachable;
    return ReadFirstRouteTableEntry(block, state, &block->routeNodes[from], to, true);
  };
  const int32_t enemyMain = block->sides[1 - record->owner].homeBase;
  // Without a valid enemy main base the bound is the unreachable value, and the first linked base
  // with any smaller distance is taken.
  const uint16_t toEnemy =
      enemyMain >= 0 && enemyMain < kBattleBases ? distance(MainNode(block->bases[enemyMain])) : kUnreachable;
  int32_t list[kBaseNeighbours];
  const int32_t n = ListLinkedBases(base, list, true);
  for (int32_t i = 0; i < n; ++i) {
    if (distance(MainNode(block->bases[list[i]])) < toEnemy) return list[i];
  }
  return kBattleNoBase;
}

// Takes the number out of the holder's ring for good, so a caller that does not use it has to push
// it back, as DispatchFromBase does. A holder other than side 1 draws from side 0's ring.
int32_t AllocateDetachmentArmy(int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return kBattleNoArmy;
  const int32_t ring = record->owner == 1 ? kSideOneDetachmentRing : kSideZeroDetachmentRing;
  const int32_t army = PopIndexRing(&block->unitQueues, ring, kBattleNoArmy);
  return army >= 0 && army < kBattleArmies ? army : kBattleNoArmy;
}

// Looks for an army of the holder on exactly the base's main node, in play and not a player's,
// whose last group carries the spent flag and can therefore take a garrison group's contents.
int32_t FindSupportArmyAtBase(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return kBattleNoArmy;
  const int32_t node = MainNode(*record);
  int32_t found = kBattleNoArmy;
  ForEachArmyOfSide(scope, record->owner, [&](BattleArmyRecord* army) {
    if (found != kBattleNoArmy || army < block->armies || army >= block->armies + kBattleArmies) return;
    if (node >= kBattleRouteNodes || CurrentGroupNode(*block, *army) != node) return;
    if ((army->flags & kArmyOutOfPlay) != 0 || (army->flagsB & kPlayersArmy) != 0) return;
    const BattleGroupRecord* last = GetGroupRecord(LastGroup(*army));
    if (last != nullptr && (last->flags & kGroupSpent) != 0) found = static_cast<int32_t>(army - block->armies);
  });
  return found;
}

// Builds the army record in place, moves each source group's contents into a fresh group, and
// points the army's AI at the target. It refuses with false only before the record or the free
// groups are touched, so the caller can put the army number back.
bool CreateDetachment(const BaseStepScope& scope, int32_t army, const int32_t groups[kDetachmentMostGroups],
                      int32_t count, int32_t target) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || groups == nullptr || count < 1 || count > kDetachmentMostGroups) return false;
  if (block->freeGroups.count < count) return false;
  const BattleGroupRecord* firstSource = GetGroupRecord(groups[0]);
  if (firstSource == nullptr) return false;
  const BattleArmyRecord* sourceArmy = GetArmyRecord(firstSource->army);
  // Clamped because it indexes the side records below; a source group without an army counts as
  // side 0.
  const int32_t side = sourceArmy != nullptr ? std::clamp(sourceArmy->side, 0, 1) : 0;

  SetupBattleArmyRecord(army, record);
  record->side = side;
  record->officer = kDetachmentOfficer;
  record->modeWord = kDetachmentModeWord;
  // The side's two parameters are capped at 12 and 20: 15 and 18 become 12 and 18.
  record->levelWords[0] = std::min(block->sides[side].sideParamA, 12);
  record->levelWords[1] = std::min(block->sides[side].sideParamB, 20);
  record->formation = count & 1;
  int32_t cost = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = block->freeGroups.Pop();
    BattleGroupRecord* group = GetGroupRecord(d);
    if (group == nullptr) break;
    record->groupList[record->groupCount++] = d;
    group->army = army;
    group->slot = i;
    // The group is emptied before the transfer so nothing of its earlier use remains. Its cost is
    // taken only afterwards, from the master row and weapon class it then has.
    group->size = 1;
    group->leaderFactor = 0;
    group->occupiedMask = group->boundMask = 0;
    group->strength = group->strengthMax = 0;
    group->unitCount = group->reserveCount = 0;
    group->flags = kGroupWaiting;
    TransferGroupContents(scope.defeat, army, d, groups[i]);
    group->cost = GroupCost(group->masterRow, group->weaponClass);
    cost += group->cost;
  }
  if (scope.ops.addToSidePool != nullptr) scope.ops.addToSidePool(side, -cost);
  record->groupPosition = 0;
  record->group = record->groupCount > 0 ? record->groupList[0] : kBattleNoGroup;
  if (BattleGroupRecord* lead = GetGroupRecord(record->group)) {
    // Overwritten after the costs were summed, so the charge to the pool keeps to the row the
    // transfer left.
    lead->masterRow = kDetachmentMasterRow;
    record->masterRow = kDetachmentMasterRow;
    // The army starts where its lead group stands, with the shown position equal to the real one.
    for (int32_t i = 0; i < 4; ++i) record->position[i] = record->shownPosition[i] = lead->position[i];
    record->angle = lead->heading;
  }
  int32_t members = 0;
  for (int32_t i = 0; i < record->groupCount; ++i) {
    if (const BattleGroupRecord* group = GetGroupRecord(record->groupList[i])) members += group->unitCount;
  }
  record->strengthWords[0] = 0;
  // A hundred for each member: groups of 10, 10 and 8 give 2800.
  record->strengthWords[1] = members * 100;
  if (!TestGameModeFlags(kDeployModeResumed, 0)) {
    if (scope.ops.syncArmyAiFromRecord != nullptr) scope.ops.syncArmyAiFromRecord(army);
    if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
      // Set after the sync so that the sync cannot replace the target or the policy. The clamp
      // keeps a bad target within 0..kBattleNoBase before it is narrowed to a byte.
      ai->policyTargetBase = static_cast<uint8_t>(std::clamp(target, 0, kBattleNoBase));
      const BattleBaseRecord* goal = Base(block, target);
      // A target held by the detachment's own side is defended; another one, or no valid base,
      // gives the attack policy.
      ai->policy = goal != nullptr && goal->owner == side ? kArmyAiPolicyDefend : kArmyAiPolicyAttack;
    }
  }
  return true;
}

// Sends full garrison groups out once the timer has come due: one of them to a support army
// already on the spot, else several as a new detachment. When there is no target or no army number
// left it returns with the timer still armed, so the next step tries again.
void DispatchFromBase(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return;
  int32_t slots[kArmyGroupListCapacity];
  const int32_t k = CollectFullGarrisonGroups(base, slots);
  if (k == 0) return;
  const BattleArmyRecord& garrison = block->armies[GarrisonArmyOf(base, record->owner)];
  if ((garrison.flags & (kArmyOutOfPlay | kArmyFlagReplaced)) != 0) return;
  const int32_t v = FindSupportArmyAtBase(scope, base);
  if (v < kBattleNoArmy) {
    const int32_t w = LastGroup(block->armies[v]);
    const BattleGroupRecord* spent = GetGroupRecord(w);
    if (spent != nullptr && (spent->flags & kGroupSpent) != 0) {
      // The draw picks an entry of slots, which in turn is a position in the garrison's list: with
      // slots 1, 2, 4 and a draw of 1, the group at position 2 goes.
      const int32_t b = garrison.groupList[slots[RandomInt(static_cast<uint32_t>(k))]];
      TransferGroupContents(scope.defeat, v, w, b);
      record->dispatchTimer = -1;
      return;
    }
  }
  int32_t target = ChooseAttackedLinkedBase(base, k);
  if (target == kBattleNoBase) target = ChooseRandomEnemyLinkedBase(base, k);
  if (target == kBattleNoBase) target = ChooseLinkedBaseTowardEnemy(base, k);
  if (target == kBattleNoBase) return;
  const int32_t f = AllocateDetachmentArmy(base);
  if (f == kBattleNoArmy) return;
  const int32_t n = std::min(k, kDetachmentMostGroups);
  int32_t groups[kDetachmentMostGroups];
  // Takes the full groups in list order; those beyond the limit stay in the garrison.
  for (int32_t i = 0; i < kDetachmentMostGroups; ++i) groups[i] = i < n ? garrison.groupList[slots[i]] : kBattleNoGroup;
  if (!CreateDetachment(scope, f, groups, n, target)) {
    // The army taken for a detachment that could not be made goes back:
    // otherwise every refusal would use up one of the side's twenty.
    PushIndexRing(&block->unitQueues, record->owner == 1 ? kSideOneDetachmentRing : kSideZeroDetachmentRing, f);
  }
  // Reset even when the detachment was refused, so the wait starts over either way.
  record->dispatchTimer = -1;
}

// ------------------------------------------------ the base's flags and items ---

void UpdateBaseUnderAttack(int32_t base, const int32_t counts[2]) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr || counts == nullptr) return;
  // The side test comes first because 1 - owner is an index into counts. A base held by nobody can
  // be flagged only through its guard army, which must be in play and engaged.
  bool attacked = IsSide(record->owner) && counts[1 - record->owner] > 0;
  const int32_t guard = record->guardArmy;
  if (!attacked && guard >= 0 && guard < kBattleArmies && (block->armies[guard].flags & kArmyOutOfPlay) == 0) {
    const ArmyAiRecord* ai = GetArmyAiRecord(guard);
    attacked = ai != nullptr && (ai->flags & kArmyAiEngaged) != 0;
  }
  // Written both ways on each call, so the flag drops as soon as neither sign of an attack is
  // left.
  if (attacked) {
    record->baseFlags |= kBaseFlagUnderAttack;
  } else {
    record->baseFlags &= ~kBaseFlagUnderAttack;
  }
}

void SpawnBaseItem(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = Base(block, base);
  if (record == nullptr) return;
  // Side 0's bases skip this test; other bases must be connected and not exposed.
  if (record->owner != 0 && (record->connected == 0 || (record->baseFlags & kBaseFlagExposed) != 0)) return;
  const uint32_t now = GetModeFrameCounter();
  // The first item does not wait for the item frame, and its flag is used up even when no spawn
  // point is found below. After that the current frame has to be past the stored one, not merely
  // equal.
  if ((record->baseFlags & kBaseFlagFirstItemPending) != 0) {
    record->baseFlags &= ~kBaseFlagFirstItemPending;
  } else if (now <= record->nextItemFrame) {
    return;
  }
  hxgl::S_VECTOR4 point{};
  // Asked for before the next frame is stored, so a base without a point does not lose a whole
  // period.
  if (scope.ops.baseItemSpawnPoint == nullptr || !scope.ops.baseItemSpawnPoint(base, &point)) return;
  record->nextItemFrame = now + kBaseItemPeriod;
  int32_t type = 0;
  if (scope.ops.itemMode != nullptr && scope.ops.itemMode()) {
    type = kItemModeType;
  } else {
    // Outside the item mode only side 0's bases give items; for the others the period stored above
    // runs on all the same.
    if (record->owner != 0) return;
    // Reaching the limit changes the type of the item instead of stopping it.
    if (block->sides[0].itemCount >= ParamUnits(kParamItemLimit)) {
      type = kItemLimitType;
    } else {
      // Side 1's level is rolled, not the holder's, and clamped because it indexes the type
      // tables.
      const int32_t level = std::clamp(RolledLevel(1, 0), 0, 4);
      type = (record->baseFlags & kBaseFlagUnderAttack) != 0 ? kItemTypesUnderAttack[level] : kItemTypesQuiet[level];
    }
  }
  // The height is taken from the terrain under the point, replacing what the callback gave.
  point.y = GetActorServices().terrainHeightAt(&point);
  point.w = 1.0f;
  SpawnObjectActor(type, &point, kBaseItemFacing, -1, 0);
}

// ------------------------------------------------------------------ notices ---

void PostAttackNotice(PostSideMessageCall post, int32_t attacker, const hxgl::S_VECTOR4& point, int32_t target) {
  const BattleArmyRecord* from = GetArmyRecord(attacker);
  const BattleArmyRecord* to = GetArmyRecord(target);
  if (post == nullptr || from == nullptr || to == nullptr) return;
  // One cell is 1000 units wide: x 45600 falls in cell 45. The clamp keeps cells within 0..127, so
  // -5 gives 0 and 130000 gives 127.
  const int32_t cell[2] = {static_cast<int32_t>(std::clamp(point.x, 0.0f, 127999.0f) / 1000.0f),
                           static_cast<int32_t>(std::clamp(point.z, 0.0f, 127999.0f) / 1000.0f)};
  // The target's side and officer come first, the attacker's second.
  post(to->side, from->side, kAttackNoticeText, kBaseNoticeEventId, kSideMessageTagOfficer, to->officer,
       kSideMessageTagOfficer, from->officer, cell, kSideMessageTagNone, 0);
}
