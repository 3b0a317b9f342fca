#include "game/battle/behaviour/simulation_step.h"

#include <algorithm>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/behaviour_dispatch.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/kind_choice.h"
#include "game/battle/behaviour/leader_action_choice.h"
#include "game/battle/behaviour/mount_records.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/unit_targeting.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/data/state/battle_request.h"

namespace {

constexpr int32_t kSimPositionPeriod = 6;
constexpr int32_t kSimAgePeriod = 60;
constexpr int32_t kSimStandingPeriod = 30;
constexpr int32_t kSimRetargetPeriod = 60;
constexpr int32_t kSimArmyLockPeriod = 1200;
constexpr int32_t kSimRebucketPeriod = 12;
constexpr uint32_t kUnitKeepsPlayerTarget = 0x8u;

bool Suspended() { return TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB); }

// The units of a stagger, in index order: those whose phase (index mod
// `period`) is one of the frame's ticks, tick .. tick + frameTicks - 1.
// Taking the phases of the ticks rather than the units after the first
// phase keeps a frame whose ticks wrap past the period's end (an odd tick
// with 2 ticks a frame) from skipping the units of phase 0. A frame of no
// ticks (or fewer) reaches no unit.
template <typename Step>
void ForStaggeredUnits(uint32_t tick, int32_t period, int32_t frameTicks, Step step) {
  const uint32_t span = static_cast<uint32_t>(std::clamp(frameTicks, 0, period));
  const uint32_t phase = tick % static_cast<uint32_t>(period);
  for (int32_t u = 0; u < kSimUnits; ++u) {
    const uint32_t offset = (static_cast<uint32_t>(u % period) + static_cast<uint32_t>(period) - phase) %
                            static_cast<uint32_t>(period);
    if (offset < span) step(u);
  }
}

// A unit that keeps its present target only while that target is a
// player's unit is not asked to look again while it holds one.
bool KeepsPlayerTarget(const UnitRuntimeRecord& record) {
  if ((record.flags2 & kUnitKeepsPlayerTarget) == 0) return false;
  // An army attacking (order 3) or pursuing (13) another sends its units
  // looking again.
  const int32_t order = GetUnitArmyOrder(&record);
  if (order == 3 || order == 13) return false;
  const UnitRuntimeRecord* target = record.target;
  if (target == nullptr || (target->flags & kUnitRuntimeActive) == 0) return false;
  const BattleSimServices& services = GetBattleSimServices();
  return target->unit == services.playerUnit(0) || target->unit == services.playerUnit(1);
}

}  // namespace

namespace {

// The behaviour kinds' dispatch works on the context's current unit: the
// kind argument is the one the step read from it.
int32_t TransitionOfCurrentKind(BehaviourContext* context, int32_t /*kind*/) { return DispatchUnitTransition(context); }
int32_t AttachedTransitionOfCurrentKind(BehaviourContext* context, int32_t /*kind*/) {
  return CallBehaviourTransition(context);
}
void ActionOfStoredKind(BehaviourContext* context) {
  if (context != nullptr && context->current != nullptr) DispatchUnitAction(context, context->current->kind);
}

// A side's dispatch order handed to the army AI as a request of the
// battle's request table.
void PostDispatchOrder(const DispatchArmyOrder& order) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return;
  AiRequestRecord request;
  InitReserveEntry(&request);
  request.position = order.destination;
  request.army = order.army;
  request.policy = order.value10;
  request.order = order.orderCode;
  request.targetArmy = order.targetArmy;
  request.status = order.zeroA;
  request.lifetime = order.duration;
  request.side = order.byte2;
  request.targetBase = order.targetBase;
  request.targetNode = order.area;
  request.heading = order.zeroF;
  request.itemSlot = order.itemSlot;
  request.delay = order.zeroB;
  StoreReserveEntry(request, &block->requests);
}

SimulationStepOps MakeSimulationStepOps() {
  SimulationStepOps ops{};
  ops.units.transitionHandler = &TransitionOfCurrentKind;
  ops.units.attachedTransitionHandler = &AttachedTransitionOfCurrentKind;
  ops.units.dispatchBehaviour = &ActionOfStoredKind;
  ops.units.chooseLeaderActionKind = [](BehaviourContext* context) { return ChooseLeaderActionKind(context); };
  ops.units.preChooseStep = [](BehaviourContext* context) { UpdateUnitTarget(context); };
  ops.units.stepActorBoundUnit = &RetargetForcedUnit;
  // The behaviour state a unit gives up is its target.
  ops.units.releaseBehaviourState = [](BehaviourContext* context) {
    if (context != nullptr) ReleaseRuntimeTargets(context->current);
  };
  ops.clearMountCells = &ClearMountCells;
  ops.markMountCells = &MarkMountCells;
  ops.stepMountRecords = [](BattleSimBlock* block) { StepMountRecords(block); };
  ops.syncMountRecord = &SyncMountRecord;
  ops.units.queryActorStatus = &IsActorStatus65OrGone;
  ops.stepGatherSlot = &StepGatherSlot;
  ops.rebucketUnit = &RebucketUnit;
  ops.units.removeUnitFromBattle = [](int32_t unit) { GetBattleSimServices().removeUnitFromBattle(unit); };
  ops.sides.postOrder = &PostDispatchOrder;
  ops.sides.requestSideStratagem = [](SideRequestRecord* record) {
    GetBattleSimServices().requestSideStratagem(record);
  };
  return ops;
}

}  // namespace

const SimulationStepOps& GetSimulationStepOps() {
  // Joined when its owner exists: the battle point lists.
  static const SimulationStepOps ops = MakeSimulationStepOps();
  return ops;
}

bool IsUnitOnPhase(int32_t unit, uint32_t tick, int32_t period, int32_t frameTicks) {
  if (period <= 0 || unit < 0) return false;
  const uint32_t phase = tick % static_cast<uint32_t>(period);
  if (static_cast<uint32_t>(unit % period) == phase) return true;
  return frameTicks == 2 && static_cast<uint32_t>((unit ^ 1) % period) == phase;
}

void UpdateSimulationMainThread(BattleSimBlock* block, int32_t frameTicks, const SimulationStepOps& ops) {
  if (block == nullptr || TestGameModeFlags(0, kSimPhaseOffFlagB)) return;
  frameTicks = std::max(frameTicks, 1);
  if (!TestGameModeFlags(kSimRecordHoldFlagsA, kSimRecordHoldFlagsB)) {
    if (ops.clearMountCells != nullptr) ops.clearMountCells(block);
    StepSimulationRecords(block, frameTicks, ops);
  }
  if (!Suspended() && ops.markMountCells != nullptr) ops.markMountCells(block);
  if (ops.stepMountRecords != nullptr) ops.stepMountRecords(block);
  StepUnitRuntimes(block, frameTicks, ops);
}

void UpdateSimulationMainThread(BattleSimBlock* block) {
  UpdateSimulationMainThread(block, GetCurrentTicksPerFrame(), GetSimulationStepOps());
}

void UpdateSimulationMainThread() { UpdateSimulationMainThread(GetBattleSimBlock()); }

void StepSimulationRecords(BattleSimBlock* block, int32_t frameTicks, const SimulationStepOps& ops) {
  if (block == nullptr) return;
  const int32_t battle = GetBattleRequest()->battleId;
  if (battle >= 0 && battle <= kSimSideTimerLastBattle)
    StepSideRequestTimers(block->sideRequests, frameTicks, ops.sides);
  const uint32_t tick = block->tick;
  for (ArmyAiRecord& army : block->armies) SyncArmyAiRecord(&army, tick);
  for (GroupAiRecord& group : block->groups) SyncGroupAiRecord(&group, frameTicks);
  const bool suspended = Suspended();
  // A frame of no ticks (or fewer) lowers no counter; read as unsigned it
  // would empty every one of them.
  const uint32_t ticks = static_cast<uint32_t>(std::max(frameTicks, 0));
  for (int32_t j = 0; j < kSimUnits; ++j) {
    UnitRuntimeRecord& unit = block->units[j];
    if ((unit.flags & kUnitRuntimeActive) == 0) continue;
    if (!suspended) unit.kindCounter = unit.kindCounter > ticks ? unit.kindCounter - ticks : 0;
    if (IsUnitOnPhase(j, tick, kSimAgePeriod, frameTicks)) AgeUnitRecord(&unit, frameTicks);
    if ((unit.flags & kUnitRuntimeActorBound) != 0 || IsUnitOnPhase(j, tick, kSimPositionPeriod, frameTicks)) {
      SyncUnitFromActor(&unit);
    }
    if (IsUnitOnPhase(j, tick, kSimStandingPeriod, frameTicks)) CheckUnitStanding(&unit);
  }
  if (ops.syncMountRecord != nullptr) {
    const int32_t mounts = block->mountList.Size();
    for (int32_t i = 0; i < mounts; ++i) ops.syncMountRecord(block, block->mountList.elements[i]);
  }
}

void StepUnitRuntimes(BattleSimBlock* block, int32_t frameTicks, const SimulationStepOps& ops) {
  if (block == nullptr) return;
  if (!Suspended()) {
    const uint32_t tick = block->tick;
    if (ops.stepGatherSlot != nullptr) {
      for (int32_t slot = 0; slot < kSimGatherSlots; ++slot) ops.stepGatherSlot(block, slot, frameTicks);
    }
    ForStaggeredUnits(tick, kSimRetargetPeriod, frameTicks, [&](int32_t u) {
      UnitRuntimeRecord& unit = block->units[u];
      if ((unit.flags & kUnitRuntimeActive) != 0 && !KeepsPlayerTarget(unit)) unit.flags |= kUnitRuntimeReevaluate;
    });
    ForStaggeredUnits(tick, kSimArmyLockPeriod, frameTicks, [&](int32_t u) {
      UnitRuntimeRecord& unit = block->units[u];
      if ((unit.flags & kUnitRuntimeActive) != 0) unit.armyLock = static_cast<uint8_t>(kBattleNoArmy);
    });
    if (ops.rebucketUnit != nullptr) {
      ForStaggeredUnits(tick, kSimRebucketPeriod, frameTicks, [&](int32_t u) { ops.rebucketUnit(block, u); });
    }
  }
  for (UnitRuntimeRecord& unit : block->units) {
    if ((unit.flags & kUnitRuntimeActive) == 0) continue;
    if (unit.controller == kUnitControllerComputer) {
      StepLeaderUnitBehaviour(&block->behaviour, &unit, frameTicks, ops.units);
    } else if (unit.controller == kUnitControllerAttached) {
      StepTroopUnitBehaviour(&block->behaviour, &unit, frameTicks, ops.units);
    }
  }
}
