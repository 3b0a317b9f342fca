#include "game/battle/scene/battle_start.h"

#include <algorithm>

#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/event/battle_event_services.h"
#include "game/data/state/battle_request.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/scene/soldier_resources.h"
#include "game/battle/scene/switch_table.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr uint32_t kGarrisonOutOfPlay = 0x1u;
// The game-mode flags (word A) that keep the start message off: a stage
// switch, a resumed battle and a held menu exit.
constexpr uint32_t kStartMessageOff = kModeStageSwitch | kModeResume | kModeMenuExitHold;
constexpr int32_t kStartMessageKind = 4;
constexpr int32_t kStartActorMark = 196758;

bool IsLinkedBase(uint8_t base) { return base < kBattleBases; }

// A base outside the battle world takes no part in the spread.
bool IsSpreadingBase(const BattleDataBlock& block, uint8_t base) {
  return IsLinkedBase(base) && IsBaseValid(block.bases[base]);
}

// A linked base that counts for a base's control: one whose link to its
// side's home stands.
bool IsActiveNeighbour(const BattleDataBlock& block, uint8_t linked) {
  return IsSpreadingBase(block, linked) && block.bases[linked].connected != 0;
}

// The control value of a base's own node (see the header).
int32_t BaseNodeControl(const BattleDataBlock& block, const BattleBaseRecord& base) {
  if (base.connected != 0) {
    int32_t others = base.owner != 0 ? 1 : 0;
    int32_t sideZero = base.owner == 0 ? 1 : 0;
    for (uint8_t linked : base.neighbours) {
      if (!IsActiveNeighbour(block, linked)) continue;
      if (block.bases[linked].owner != 0) {
        ++others;
      } else {
        ++sideZero;
      }
    }
    if (others == sideZero) return 0;
    const int32_t control = (others - sideZero) * kRouteControlMax / (others + sideZero);
    return std::clamp(control, -kRouteControlMax, kRouteControlMax);
  }
  for (uint8_t linked : base.neighbours) {
    if (!IsActiveNeighbour(block, linked)) continue;
    if (block.bases[linked].owner != base.owner) {
      return base.owner != 0 ? -kRouteControlMax : kRouteControlMax;
    }
  }
  return 0;
}

// The first player's side as its record holds it; 0 without a player block.
int32_t FirstPlayerSide() { return GetCurrentBattlePlayerBlock() != nullptr ? GetBattleEventPlayerSide(0) : 0; }

// The lost-ground report: after the battle's first minute, once two or
// more of side 0's armies stand on nodes whose control has just fallen to
// -20 or below, one of them (a draw when several) is reported.
constexpr uint32_t kLostGroundAfterSeconds = 60;
constexpr int32_t kLostGroundControl = -20;
constexpr int32_t kLostGroundArmies = 42;
constexpr uint32_t kLostGroundExcluded = 0x1u | 0x2u | 0x4u;
constexpr uint32_t kLostGroundUnreported = 0x100u;
constexpr uint32_t kLostGroundReportBit = 0x8u;
constexpr int32_t kLostGroundReportKind = 2;
constexpr int32_t kLostGroundReportValue = 1000;

bool HasLostGround(const BattleDataBlock& block, int32_t army, const int32_t (&previous)[kBattleRouteNodes]) {
  if (army < 0 || army >= kLostGroundArmies) return false;
  const BattleArmyRecord& record = block.armies[army];
  if ((record.side != 0 && record.side != 1) || (record.flags & kLostGroundExcluded) != 0) return false;
  if (record.group < 0 || record.group >= kBattleGroups) return false;
  const int32_t node = block.groups[record.group].node;
  if (node < 0 || node >= kBattleRouteNodes) return false;
  return block.routeNodes[node].control <= kLostGroundControl && previous[node] > kLostGroundControl;
}

void ReportLostGround(const BattleDataBlock& block, const int32_t (&previous)[kBattleRouteNodes]) {
  if (GetModeFrameSeconds() < kLostGroundAfterSeconds) return;
  const auto& list = block.sides[0].regularArmies;
  int32_t lost = 0;
  for (int32_t n = 0; n < list.Size(); ++n) {
    if (HasLostGround(block, list.entries[n], previous)) ++lost;
  }
  if (lost < 2) return;
  int32_t chosen[kLostGroundArmies];
  int32_t count = 0;
  for (int32_t n = 0; n < list.Size() && count < kLostGroundArmies; ++n) {
    const int32_t army = list.entries[n];
    if (!HasLostGround(block, army, previous) || (block.armies[army].flagsB & kLostGroundUnreported) != 0) continue;
    chosen[count++] = army;
  }
  if (count == 0) return;
  const int32_t army = chosen[RandomInt(static_cast<uint32_t>(count))];
  if (const auto report = GetBattleSceneServices().battleReport) {
    report(kLostGroundReportKind, kLostGroundReportValue, army, 1, 0);
  }
  GetGameModeState()->battleReport.fetch_or(kLostGroundReportBit, std::memory_order_relaxed);
}

void SpreadOverLinkedNodes(BattleDataBlock* block) {
  const int32_t playerSide = FirstPlayerSide();
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    BattleRouteNodeRecord& node = block->routeNodes[n];
    if (node.state >= kRouteNodeUnwalkable || !IsSpreadingBase(*block, node.linkedBases[0])) continue;
    const uint8_t firstNode = block->bases[node.linkedBases[0]].routeNode;
    if (firstNode >= kBattleRouteNodes || firstNode == n) continue;
    int32_t sum = 0;
    int32_t count = 0;
    for (uint8_t linked : node.linkedBases) {
      if (!IsSpreadingBase(*block, linked)) continue;
      const uint8_t baseNode = block->bases[linked].routeNode;
      if (baseNode >= kBattleRouteNodes) continue;
      sum += block->routeNodes[baseNode].control;
      ++count;
    }
    node.control = std::clamp(sum / count, -kRouteControlMax, kRouteControlMax);
    if (node.control > 0) node.owner = static_cast<uint8_t>(playerSide == 0 ? 1 : 0);
    if (node.control < 0) node.owner = static_cast<uint8_t>(playerSide);
  }
}

}  // namespace

void SetupRouteNodesAndBases(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr) return;
  for (BattleRouteNodeRecord& node : block->routeNodes) {
    node.attrition[0] = node.attrition[1] = kRouteNodeNoAttrition;
    if (node.state == kRouteNodeSpecial) SetGameFlags(kModeSpecialRouteNodes, 0);
  }
  for (BattleGridCell& cell : block->grid) {
    if (cell.kind == kCellKindOutside) continue;
    for (uint8_t& spread : cell.spread) spread = kBattleNoBase;
  }
  // The grid's second step joins here with the battle simulation's grid.
  ApplyPendingSwitches(GetSwitchTable(), block);
  for (BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) continue;
    if (base.guardArmy >= 0 && base.guardArmy < kBattleNoArmy) {
      block->armies[base.guardArmy].flags |= kGarrisonOutOfPlay;
      ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(base.guardArmy));
    }
    // The set-up emptied the task schedule: without its task again the
    // base would never be stepped (no capture, no garrison) after a reset.
    ScheduleBattleTask(block, BaseTask, static_cast<uint32_t>(&base - block->bases));
    base.boundStratagem = -1;
    base.boundCaster = kBattleNoArmy;
  }
  LinkBasesToRouteNodes(block);
  ResetRouteTables(block, state);
}

void SpreadBaseControl(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr || state == nullptr) return;
  // The step that finishes the build sets the active byte.
  if (!IsRouteTableBuildComplete(state)) {
    StepRouteTableBuild(block, state);
    if (!IsRouteTableBuildComplete(state)) return;
  }
  if (state->active == 0) return;
  // The controls before this spread, for the lost-ground report.
  int32_t previous[kBattleRouteNodes];
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) previous[n] = block->routeNodes[n].control;
  for (const BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base) || base.routeNode >= kBattleRouteNodes) continue;
    BattleRouteNodeRecord& node = block->routeNodes[base.routeNode];
    node.owner = static_cast<uint8_t>(base.owner);
    node.control = BaseNodeControl(*block, base);
  }
  SpreadOverLinkedNodes(block);
  state->active = 0;
  ReportLostGround(*block, previous);
}

void PlaceBaseMarkers(const BattleDataBlock* block) {
  if (block == nullptr || !IsBattleTypeBelow12(GetBattleSetup())) return;
  const auto registerMarker = GetBattleSceneServices().registerBaseMarker;
  for (const BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) continue;
    // A base stands on the highest ground under it, whatever height its
    // record gives.
    hxgl::S_VECTOR4 at{base.position[0], StageGroundHeightAt(base.position[0], base.position[2]), base.position[2],
                       1.0f};
    // A deploy height, where the stage gives one, is where its bases stand.
    const float deploy = GetActorServices().deployHeightAt(&at);
    if (deploy >= 0.0f) at.y = deploy;
    if (registerMarker != nullptr) registerMarker(at, base.kind, base.owner);
  }
}

void ShowBattleStartMessage(int32_t message, bool closeNotice, bool preparing) {
  const BattleSceneServices& services = GetBattleSceneServices();
  if (!preparing) {
    if (closeNotice) {
      // The scene takes over from the line the message window shows: the
      // script no longer waits on it.
      CloseBattleMessageWindow(GetSceneMessageWindow());
      if (services.hideBattleNotice != nullptr) services.hideBattleNotice();
    }
    if (BattleSimBlock* simulation = GetBattleSimBlock(); simulation != nullptr && services.markUnitActor != nullptr) {
      for (const UnitRuntimeRecord& unit : simulation->units) {
        if ((unit.flags & kUnitRuntimeActive) != 0) services.markUnitActor(unit.unit, kStartActorMark);
      }
    }
  }
  // The event scene reads the officer's rows by this word: a request word
  // outside the officers hands over no officer rather than a stray row.
  const int32_t officer = GetBattleRequest()->playerOfficer[0];
  if (services.setEventSceneOfficer != nullptr) {
    services.setEventSceneOfficer(officer >= 0 && officer <= kArmyMostOfficer ? officer : -1);
  }
  const uint32_t flags = GetGameModeState()->flagsA.load(std::memory_order_relaxed);
  if ((flags & kStartMessageOff) == 0 && services.showEventSceneMessage != nullptr) {
    services.showEventSceneMessage(message);
  }
  if (BattleDataBlock* block = GetBattleDataBlock()) block->map.markedArmy = kBattleNoArmy;
}

void PrepareBattleStart() {
  // The players' horses join here with their owner, before the opening run.
  RunBattleStartEvents();
  // The opening run's seed window is closed again here; the message draws
  // nothing, so it may follow it.
  if (GetBattleSetup() != nullptr && GetBattleSetupKind() == kStartMessageKind &&
      !GetBattleEventServices().demoType12OrKind014() && !TestGameModeFlags(kModeDemoBattle | kModeResume, 0) &&
      !GetBattleSceneServices().infoMenuActive()) {
    ShowBattleStartMessage(kBattleStartMessage, false, true);
  }
  // The generator is back to its own state: the requests draw nothing
  // either way.
  (void)RequestBattleCharacters(GetSoldierResourceOps());
  if (GetBattleSetupKind() == kBattleKindOwnPath) return;
  BattleDataBlock* block = GetBattleDataBlock();
  RouteBuildState* state = GetRouteTableState();
  // The preparation's recomputation has finished by now, so the first call
  // spreads. A build restarted since (a link change) takes far more steps
  // than these calls; its spread then waits for the worker's steps. The
  // algorithm worker is idle here: it is kicked only by running frames,
  // which begin after this job.
  for (int32_t call = 0; call < kStartSpreadCalls; ++call) SpreadBaseControl(block, state);
  PlaceBaseMarkers(block);
  // The players' armies near their start base join here with their owner.
}
