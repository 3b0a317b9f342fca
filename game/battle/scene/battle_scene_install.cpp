#include "game/battle/scene/battle_scene_install.h"

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/achievements.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/mount_states.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/actor/core/actor_effect_emitters.h"
#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/runtime_battle_events.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/mode/battle_mode_state.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/summon_pool.h"
#include "game/battle/scene/area_cell_search.h"
#include "game/battle/scene/army_health.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_object_hookup.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/side_steps.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/script/battle_parameter_tables.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_queries.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_systems_update.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/scene/unit_strength.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/stratagem/stratagem_base_picks.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_choice.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/weapon_record.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_break.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/ui/screen_render_textures.h"

namespace {

ModeServices g_services;
BattleTaskOps g_taskOps;
BattleSimServices g_simServices;
GimmickServices g_gimmickServices;
BattleAiServices g_aiServices;
StratagemServices g_stratagemServices;
BattleSceneServices g_sceneServices;
Effect::EffectServices g_effectServices;
ViewServices g_viewServices;
// The members that were in place before: screens other than the battle's
// go to them.
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;
SceneControlBlock g_onlineControl{};

CFrame* CreateScreen(SCREEN_ID id) {
  if (id == SCREEN_ONLINE_BATTLE) return NewOnProgramHeap<CBattleMain>();
  return g_createOther(id);
}

void DestroyScreen(CFrame* frame) {
  if (auto* battle = dynamic_cast<CBattleMain*>(frame)) {
    DeleteOnProgramHeap(battle);
    return;
  }
  g_destroyOther(frame);
}

void StartOnlineBattle(CFrame* frame) {
  if (auto* battle = dynamic_cast<CBattleMain*>(frame)) StartBattleThreads(&g_onlineControl, battle);
}

// The battle screen the online mode ran is still the current scene until
// it is destroyed.
void EndBattleScene() {
  if (auto* battle = dynamic_cast<CBattleMain*>(GetCurrentScene())) FinishBattleScene(battle);
}

// The edit mode's test battle of an edit officer slot: the edit mode fills
// the request and the set-up block for it, and the battle runs as a free
// battle's does. Outside a realm game there is no set-up block: one is
// made for the battle and given back after it. A battle that cannot be
// prepared (no such slot, no stored officer, no room for the block) is not
// fought: the request would still hold the last battle's values, so the
// answer 1 sends the edit mode back to its screen.
constexpr int32_t kEditBattleBackToScreen = 1;
int32_t RunEditBattleScene(int32_t slot) {
  const bool madeSetup = GetBattleSetup() == nullptr && CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  int32_t result = kEditBattleBackToScreen;
  if (GetModeServices().prepareEditTestBattle(slot)) {
    // The battle's game-mode words (its time limit among them) come from
    // the request just filled.
    InitBattleModeState(GetGameModeState(), false, false);
    result = RunBattleSceneFrame();
  }
  if (madeSetup) ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  return result;
}

// An online battle that ended with game-mode flag 4 set goes on to its
// result screen.
constexpr uint32_t kModeOnlineResult = 0x4u;
bool OnlineResultPending() { return TestGameModeFlags(kModeOnlineResult, 0); }

// A group of a player taking part in the current battle.
bool IsPlayerGroup(int32_t group) {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || group < 0 || group >= kBattleGroups) return false;
  for (int32_t i = 0; i < block->playerCount && i < kBattlePlayerCount; ++i) {
    if (block->players[i].group == group) return true;
  }
  return false;
}

int32_t BattlePlayerCount() {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  return block != nullptr && block->playerCount >= 2 ? 2 : 1;
}

bool IsBattleSplitScreen() { return IsSplitViewActive(1); }

// A player's army, group or unit in the battle's player records (none without
// the player).
int32_t BattlePlayerArmy(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->army : kBattleNoArmy;
}
int32_t BattlePlayerGroup(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->group : kBattleNoGroup;
}
int32_t BattlePlayerUnit(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr) return kBattleNoUnit;
  return record->unit >= 0 && record->unit < kBattleUnits ? record->unit : kBattleNoUnit;
}

// The unit the player's character took hold of (150 none).
int32_t BattlePlayerLinkedUnit(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr) return kBattleNoUnit;
  return record->linkUnit >= 0 && record->linkUnit < kBattleUnits ? record->linkUnit : kBattleNoUnit;
}

// The affinity class of the weapon the player holds: its weapon row's
// affinity bits, 0 when the player has no equipment or the slot no weapon.
int32_t BattlePlayerWeaponAffinity(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  const int32_t weapon = GetPlayerHeldWeaponId(record);
  if (weapon < 0 || weapon >= kWeaponCount) return 0;
  const WeaponRecord* row = GetWeaponRecord(GetWeaponTable(), weapon);
  return row != nullptr ? GetStyleFromBits(row) : 0;
}

// The units pressing a player's unit, counted on the player's record.
void AddBattlePlayerAttackers(int32_t player, int32_t delta) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= PlayerCountOf(*block)) return;
  AddPlayerAttackers(&block->players[player], delta);
}
int32_t BattlePlayerAttackerCount(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->attackerCount : 0;
}

// A player view's position is the eye of the render manager's camera in
// that slot.
bool BattleViewPosition(int32_t view, hxgl::S_VECTOR4* out) {
  const RenderMgr* manager = GetRenderMgr();
  if (manager == nullptr || out == nullptr || view < 0 || view >= kCameraSlotCount) return false;
  *out = manager->cameraSlots[view].params.eye;
  return true;
}

// The AI's view of a player taking part.
bool ReadAiPlayerRecord(int32_t player, AiPlayerRecord* out) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr) return false;
  *out = AiPlayerRecord{record->army, record->side, record->unit};
  return true;
}

// The fire notice is the route zone command on zone 0 whose mode is the
// side code: 2 while side 0's fires burn, 1 while side 1's do, 0 once they
// are out. A code of another value has no zone mode and posts nothing.
void PostFireNotice(int32_t sideCode, int32_t value, int32_t secondValue) {
  constexpr int32_t kOwnerCodeOfSideCode[] = {2, 1, 0};
  if (sideCode < 0 || sideCode > 2) return;
  (void)QueueSideOwnerEvent(GetBattleEventSystem(), kOwnerCodeOfSideCode[sideCode], value, secondValue);
}

// A player's gauge as the stratagems see it, false without the player; a
// value stored back stays within 0 and the maximum, as every change of the
// gauge does.
bool ReadPlayerStratagemGauge(int32_t player, int32_t* value, int32_t* maximum, bool* blocked) {
  const PlayerGauge* gauge = GetTakingPartPlayerGauge(player);
  if (gauge == nullptr || value == nullptr || maximum == nullptr || blocked == nullptr) return false;
  *value = gauge->value;
  *maximum = gauge->maximum;
  *blocked = gauge->locked;
  return true;
}
void WritePlayerStratagemGauge(int32_t player, int32_t value) {
  PlayerGauge* gauge = GetTakingPartPlayerGauge(player);
  if (gauge != nullptr) gauge->value = std::clamp(value, 0, std::max(gauge->maximum, 0));
}

// A player's group moved: the player's unit stands 10 above the ground at
// the point, facing the heading, and the player's camera goes behind it
// (the second player's only while it has a view of its own).
void PlacePlayerAt(int32_t player, const hxgl::S_VECTOR4& point, float heading) {
  constexpr float kProbeHeight = 30000.0f;
  constexpr float kAboveGround = 10.0f;
  constexpr uint32_t kModeSecondView = 0x800000u;
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr) return;
  const hxgl::S_VECTOR4 probe{point.x, kProbeHeight, point.z, 1.0f};
  const hxgl::S_VECTOR4 at{point.x, GetBattleGroundHeight(probe) + kAboveGround, point.z, 1.0f};
  if (record->unit >= 0 && record->unit < kBattleUnits) {
    // The mount the player rides goes first, so that the rider lands on it.
    constexpr int32_t kFirstNonMountActor = 300;
    const int32_t ridden = GetActorServices().riddenActorIndex(record->unit);
    if (ridden >= 0 && ridden < kFirstNonMountActor) SetActorDirection(GetActorManager(), ridden, heading, &at);
    SetActorDirection(GetActorManager(), record->unit, heading, &at);
  }
  if (TestGameModeFlags(kModeSecondView, 0) && player != 0) return;
  PlaceCameraBehind(player == 0 ? 0 : 1, point, heading);
}

// The army and side tasks' steps that the battle already has. The others
// stay null until their owners exist (see InstallBattleTaskSteps below).
void InstallBattleTaskSteps() {
  g_taskOps = BattleTaskOps{};
  // A summoned army that is disbanded leaves the reinforcement table as the
  // table's own step would take it out.
  g_taskOps.removeReinforcement = [](int32_t army) {
    RemoveReinforcementArmy(GetReinforcementTable(), army, GetBattleReinforcementOps());
  };
  g_taskOps.canEngage = [](int32_t army, int32_t playerArmy) {
    const ArmyAiRecord* record = GetArmyAiRecord(army);
    return record != nullptr && CanEngageArmy(*record, playerArmy);
  };
  // The side alerts gather the armies that may be handed a task.
  g_taskOps.mayAct = [](int32_t army) { return CanArmyAct(army, false, false); };
  // A held army's unit stands in its area when its place lies in ground the
  // area's side counts as its own.
  g_taskOps.unitInsideArea = [](int32_t area, int32_t unit) {
    const BattleSimBlock* simulation = GetBattleSimBlock();
    if (simulation == nullptr || unit < 0 || unit >= kBattleUnits) return true;
    const hxgl::S_VECTOR4& at = simulation->units[unit].position;
    const float point[4] = {at.x, at.y, at.z, at.w};
    return IsPointInSideTerritory(point, area);
  };
  // Side 0 raises no alerts while a player's leading set-up slot is filled.
  g_taskOps.leadingSlotFilled = [] {
    const BattleSetup* setup = GetBattleSetup();
    return FindSideSlot(0, setup) || FindSideSlot(1, setup);
  };
  // The army's own per-second step: a resting army's leader recovers.
  g_taskOps.runtimeStep = [](int32_t army) { (void)RegenerateArmyHealth(army); };
  g_taskOps.inFiveSlots = [](int32_t army) {
    const BattleDataBlock* block = GetBattleDataBlock();
    if (block == nullptr || army < 0 || army >= kBattleArmies) return false;
    const int32_t side = block->armies[army].side;
    return side >= 0 && side < kBattleDataSides && IsSideKeyArmy(block->sides[side], army);
  };
  InstallBattleTaskOps(&g_taskOps);
}

// The battle's tuning parameters are the entries of the game parameter
// file (file 49), kept from start-up; an entry past its end, or no file,
// is no parameter.
bool ReadTuningParameter(int32_t entry, int32_t* out) {
  if (out == nullptr || entry < 0 || static_cast<uint32_t>(entry) >= GetParameterBCount()) return false;
  *out = GetParameterBThousandths(entry);
  return true;
}

// A restored battle's actors after its units came back: the actor part of
// the battle snapshot in the order its pieces name (the players' added
// states, the actors' state bytes, the stage objects on the field, the
// timed area effects and emitters). A snapshot never taken restores
// nothing: its cleared actor part would read as a hundred objects of type 0
// at the origin and every actor in state 0.
void RestoreActorManagerFromSnapshot() {
  BattleSnapshotBlock* snapshot = GetBattleSnapshotBlock();
  if (snapshot == nullptr || snapshot->valid == 0) return;
  RestorePlayerAddedStates(snapshot);
  RestoreActorStatusBytes(snapshot);
  ActorSnapshotStageObject objects[kSnapshotStageObjects];
  SpawnStageObjectActors(objects, ReadStageObjectEntries(snapshot, objects));
  RestoreTimedEffects(snapshot);
}

// The position the actor manager keeps for a player is the player's marker
// slot: where the player's actor stood when it last renewed its marker;
// none before the first marker or without a manager.
bool ReadPlayerKeepPosition(int32_t player, float out[3]) {
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr || out == nullptr || player < 0 || player >= kPlayerMarkerSlots) return false;
  if (manager->events.markerSet[player] == 0) return false;
  for (int32_t i = 0; i < 3; ++i) out[i] = manager->events.markers[player].position[i];
  return true;
}

// What the scene asks of the owners below it that exist: the battle
// state block's slot, the army AI's speed, the realm player's weapons, the
// battle purposes' open entries, the played battles of the progress data,
// the scene copy of the 2D layer's render targets, the main object's quit
// flag, the actor manager's restore from the snapshot and its players'
// keep positions. Taken over the set in place, which the info menu and the
// demo system overlay after it.
void InstallSceneOwners() {
  g_sceneServices = GetBattleSceneServices();
  // The request's officers go to the officer pair of the block's current
  // slot; a slot outside 0..28 takes nothing.
  g_sceneServices.storeBattleSlotOfficer = [](int32_t player, int16_t officer) {
    SetBattleParamGroup3AtSlot(&GetBattleStateBlock()->params, player, officer);
  };
  // The save hands the simulation block's own records: the speed's rule
  // refreshes a change whose end has passed, as it does for any reader.
  g_sceneServices.armySpeedPercent = [](const ArmyAiRecord* record) {
    return GetArmySpeedPercent(const_cast<ArmyAiRecord*>(record));
  };
  // A realm battle's weapons taken are the realm player's own; outside a
  // realm there is no record and nothing is kept.
  g_sceneServices.collectWeapon = [](int32_t weapon) { SetWeaponFlag(weapon, GetRealmPlayerRecord(), true); };
  // A purpose still open (its second word 0) lets its progress byte grow;
  // without the table none is open.
  g_sceneServices.progressEntryOpen = [](int32_t entry) {
    const BattlePurposeRecord* purpose = GetBattlePurposeRecord(GetBattlePurposeTable(), entry);
    return purpose != nullptr && IsBattlePurposeWord1Zero(purpose);
  };
  // A fought battle is played: the free mode lists its scenario from then
  // on.
  g_sceneServices.markBattleFought = [](int32_t battle) {
    SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_SECOND_256, battle);
  };
  // The cover of a paused battle is the scene copy the frame runner draws
  // the last battle picture into; none before the table or its target.
  g_sceneServices.capturedScenePicture = []() -> const hxgl::S_DX9_GD_TEX_SLOT* {
    const hxgl::CDX9Texture* copy = GetScreenRenderTexture(kSceneCopyRenderTargetEntry);
    return copy != nullptr ? &copy->slot : nullptr;
  };
  // The busy test's quit request; the shell keeps no system state word, so
  // a background read does not hold it.
  g_sceneServices.appBusy = [] { return GetGameSystem()->IsQuitting(); };
  g_sceneServices.restoreActorManager = &RestoreActorManagerFromSnapshot;
  g_sceneServices.playerKeepPosition = &ReadPlayerKeepPosition;
  // A battle shown without play steps its records as a running battle's
  // systems update does, without the cameras and the map layers.
  g_sceneServices.stepBattleDataMain = &UpdateBattleData;
  FillBattleObjectSceneServices(&g_sceneServices);
  InstallBattleSceneServices(&g_sceneServices);
}

// A base's stage object is the crate the stage set files under the base's
// index among its crates by index (the base-object numbers run from
// kFirstBaseGimmickObject, one per base); the battle file's state for the
// base is the item the crate holds (-1 takes the crate away). Any other
// object number names no crate, and nothing changes.
void SetBaseCrateContent(int32_t object, int32_t state) {
  const int32_t base = object - kFirstBaseGimmickObject;
  if (base < 0 || base >= kBattleBases) return;
  (void)SetBreakTargetByIndex(GetCurStageSetSlot7(), base, state);
}

// What the battle script asks of the stage that the stage's gimmick set
// answers. Whether a stage object is ready has no answer there yet: that
// member keeps its default (none ready).
void InstallBattleScriptOwners() {
  BattleScriptServices script = GetBattleScriptServices();
  script.setStageGimmickState = &SetBaseCrateContent;
  InstallBattleScriptServices(script);
}

// The menu model scene's units read the battle data as a battle's do; a
// block left by a battle is set up afresh.
void SetUpMenuBattleWork() {
  (void)AllocBattleData();
  if (BattleDataBlock* block = GetBattleDataBlock()) SetupBattleData(block);
}

}  // namespace

void InstallBattleScene() {
  g_services = GetModeServices();
  g_createOther = g_services.createScreen;
  g_destroyOther = g_services.destroyScreen;
  g_services.createScreen = &CreateScreen;
  g_services.destroyScreen = &DestroyScreen;
  g_services.runAttractBattle = &RunBattleScene;
  g_services.startOnlineBattle = &StartOnlineBattle;
  g_services.endBattleScene = &EndBattleScene;
  g_services.onlineResultPending = &OnlineResultPending;
  g_services.runEditBattleScene = &RunEditBattleScene;
  // The menu model scene shows battle units: leaving it gives back their
  // battle work and data tables as a battle's release does.
  g_services.releaseMenuBattleWork = &ReleaseBattleSystems;
  g_services.setUpMenuBattleWork = &SetUpMenuBattleWork;
  InstallModeServices(&g_services);
  g_simServices.isPlayerGroup = &IsPlayerGroup;
  g_simServices.playerCount = &BattlePlayerCount;
  g_simServices.playerGroup = &BattlePlayerGroup;
  g_simServices.playerUnit = &BattlePlayerUnit;
  g_simServices.copyViewFrustum = &CopyViewFrustum;
  g_simServices.isSplitScreen = &IsBattleSplitScreen;
  g_simServices.playerArmy = &BattlePlayerArmy;
  g_simServices.hasFreePassage = &HasFreePassage;
  g_simServices.findAreaCellNear = &FindAreaCellNear;
  g_simServices.routeTableState = &GetRouteTableState;
  // An army taken off the field gives its groups back (both modes alike:
  // the units' own release is not built).
  g_simServices.releaseArmy = [](int32_t army, int32_t) { DisbandArmy(GetBattleDataBlock(), army, true); };
  g_simServices.releaseUnit = [](int32_t unit) { ReleaseBattleUnit(unit); };
  g_simServices.removeUnitFromBattle = [](int32_t unit) { RemoveBattleUnit(unit); };
  g_simServices.groundHeight = &GetBattleGroundHeight;
  g_simServices.findFreePointFrom = [](const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* out,
                                       int32_t* outNode) { return FindFreePointFrom(out, outNode, node, false, point); };
  g_simServices.placePlayerAt = &PlacePlayerAt;
  g_simServices.requestSideStratagem = &RequestSideStratagem;
  g_simServices.playerLinkedUnit = &BattlePlayerLinkedUnit;
  g_simServices.playerWeaponAffinity = &BattlePlayerWeaponAffinity;
  g_simServices.addPlayerAttackers = &AddBattlePlayerAttackers;
  g_simServices.playerAttackerCount = &BattlePlayerAttackerCount;
  g_simServices.viewPosition = &BattleViewPosition;
  // The coarse cells where nothing may be placed are the active stage
  // layout's 512 x 512 map.
  g_simServices.isStageCellBlocked = [](int32_t x, int32_t z) { return TestStageBitMap0(z, x); };
  FillBattleObjectSimServices(&g_simServices);
  InstallBattleSimServices(&g_simServices);
  // The battle object a player strikes becomes the player's link; an item
  // a broken crate holds drops for any player as the event script's do.
  g_gimmickServices = GetGimmickServices();
  g_gimmickServices.setPlayerLinkValue = [](int32_t player, int32_t object) {
    SetPlayerLinkValue(player, object, GetCurrentBattlePlayerBlock());
  };
  g_gimmickServices.dropBattleItem = [](int32_t item, const hxgl::S_VECTOR4* position) {
    if (position == nullptr) return;
    const float point[4] = {position->x, position->y, position->z, position->w};
    (void)SpawnBattleItemDrop(item, point);
  };
  InstallGimmickServices(&g_gimmickServices);
  // The set-up from the request reads the purpose texts, the entries'
  // officers and the officer row bits from the loaded master data.
  InstallBattleRequestSetupOps(&GetMasterDataRequestSetupOps());
  // The special-army table, the army event queue and the report poster
  // have no owner yet: their members keep the defaults.
  FillBattleObjectAiServices(&g_aiServices);
  g_aiServices.playerRecord = &ReadAiPlayerRecord;
  g_aiServices.tuningParameter = &ReadTuningParameter;
  g_aiServices.handleGroupDefeat = [](int32_t group, int32_t defeaterGroup, bool quiet) {
    HandleGroupDefeat(CurrentUnitDefeatScope(), group, defeaterGroup, quiet);
  };
  g_aiServices.findAreaPointNear = [](const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out) {
    return FindCellWithAreaNear(position, out) || FindNearestAreaPosition(position, out);
  };
  g_aiServices.findExitPoint = [](const hxgl::S_VECTOR4& from, int32_t area, hxgl::S_VECTOR4* outPoint,
                                  int32_t* outArea) {
    const BattleSimBlock* block = GetBattleSimBlock();
    return block != nullptr && FindExitPoint(*block, from, area, outPoint, outArea, GetMountStepOps());
  };
  g_aiServices.stratagemRange = [](int32_t stratagem, int32_t* out) {
    const StratagemEffectRecord* row = GetStratagemRow(stratagem);
    if (row == nullptr || out == nullptr) return false;
    *out = StratagemRange(row);
    return true;
  };
  g_aiServices.stratagemEffect = [](int32_t stratagem, int32_t entry, AiStratagemEffect* out) {
    const StratagemEffectRecord* row = GetStratagemRow(stratagem);
    if (row == nullptr || out == nullptr || entry < 0 || entry >= kStratagemRowEffects) return false;
    const StratagemEffect effect = StratagemRowEffect(row, entry);
    *out = {effect.kind, {effect.parameters[0], effect.parameters[1], effect.parameters[2]}};
    return true;
  };
  g_aiServices.allocStratagemRecord = [](int32_t army, int32_t slot, const hxgl::S_VECTOR4& point) {
    return AllocStratagemRecord(army, GetStratagemBoard(), slot, &point);
  };
  g_aiServices.findUsableStratagemSlot = &FindUsableStratagemSlot;
  g_aiServices.spendStratagemPoints = &SpendStratagemPoints;
  g_aiServices.refreshArmyStratagemBonus = &RefreshArmyStratagemBonus;
  // The viewers' share of their rectangles is the vision percentage of the
  // parameter row the battle's situation names.
  g_aiServices.visionPercent = [](int32_t row, int32_t* out) {
    const int32_t percent = ParameterRowVisionPercent(GetBattleTables().parameters, row);
    if (percent < 0 || out == nullptr) return false;
    *out = percent;
    return true;
  };
  // A retired army's markers leave both HUD maps.
  g_aiServices.releaseArmyMarkers = [](int32_t army) {
    for (int32_t view = 0; view < kBattleMapViews; ++view) ReleaseMarkersOfId(view, army);
  };
  InstallBattleAiServices(&g_aiServices);
  // The stage's fires have no owner yet: their members keep the defaults
  // (the demo scenes' members come later, from InstallDemoSystem, over this
  // set). The gathering's requests go to the AI's request table.
  g_stratagemServices.playerArmy = &BattlePlayerArmy;
  // A weather asked for through the table becomes the entry of the
  // parameter rows for it under the current one.
  g_stratagemServices.weatherTransition = [](int32_t current, int32_t requested) {
    return ParameterRowTransition(GetBattleTables().parameters, current, requested);
  };
  g_stratagemServices.postFireNotice = &PostFireNotice;
  // A player's army pays from and fills its player's gauge.
  g_stratagemServices.playerGauge = [](int32_t player) {
    const PlayerGauge* gauge = GetTakingPartPlayerGauge(player);
    return gauge != nullptr ? gauge->value : 0;
  };
  g_stratagemServices.playerStratagemGauge = &ReadPlayerStratagemGauge;
  g_stratagemServices.setPlayerStratagemGauge = &WritePlayerStratagemGauge;
  g_stratagemServices.unlockAchievement = &UnlockAchievementFlag;
  g_stratagemServices.storeAiRequest = [](const AiRequestRecord& request) {
    BattleSimBlock* block = GetBattleSimBlock();
    return block != nullptr && StoreReserveEntry(request, &block->requests);
  };
  g_stratagemServices.captureBase = [](int32_t base, int32_t side, bool releaseDefenders) {
    return CaptureBase(base, side, releaseDefenders);
  };
  // The levels, army counts and target search of a stratagem's use wait
  // for their rules: a slot whose stratagem has a row counts as having a
  // target, and the runner's own target checks decide when it fires.
  g_stratagemServices.hasStratagemTarget = [](int32_t slot, int32_t army, const hxgl::S_VECTOR4*) {
    const BattleDataBlock* block = GetBattleDataBlock();
    if (block == nullptr || army < 0 || army >= kBattleSideSetupEntries || slot < 0 || slot >= kSideSetupItemSlots) {
      return false;
    }
    return GetStratagemRow(block->sideSetup[army].itemSlots[slot]) != nullptr;
  };
  // The side's stratagem requests hold a class back by the level index
  // its parameter row gives, from the battle parameter file's rows.
  g_stratagemServices.parameterRowLevel = [](int32_t row, int32_t stratagemClass) {
    return ParameterRowLevel(GetBattleTables().parameters, row, stratagemClass);
  };
  // A player's army warped by a stratagem goes to the point as any army's
  // target position does: its groups' targets move, and the player's group
  // puts the player's unit and camera there at once (SetGroupTarget). The
  // army keeps its heading.
  g_stratagemServices.warpPlayerArmy = [](int32_t player, const float point[4]) {
    const int32_t army = BattlePlayerArmy(player);
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record != nullptr && point != nullptr) SetArmyTargetPosition(point, army, record->angle);
  };
  g_stratagemServices.settleSeizedBase = [](int32_t base, int32_t side, int32_t caster) {
    SettleSeizedBaseCommands(base, side, caster);
  };
  // The bases a stratagem acts on when its row names none: the enemy's
  // front bases for the assaults and the seizing, an own front base for
  // the reinforcement of one base.
  g_stratagemServices.pickStratagemBase = &PickStratagemBase;
  g_stratagemServices.collectTargetBases = &CollectTargetBases;
  // Summons come from the battle data's summon pool; a summon of value v
  // raises its army from the reinforcement template of kind v, the one
  // template table the battle keeps beside the armies' own entries.
  g_stratagemServices.allocSummonSlot = [] { return AllocSummonSlot(GetBattleDataBlock(), GetModeFrameCounter()); };
  g_stratagemServices.summonTemplate = [](int32_t value, BattleOrderEntry* out) {
    const BattleDataBlock* block = GetBattleDataBlock();
    if (block == nullptr || out == nullptr || value < 0 || value >= kReinforcementKinds) return false;
    *out = block->templates.reinforcements[value];
    return true;
  };
  g_stratagemServices.storeSummonRecord = [](const StratagemSummonRecord& summon) {
    BattleSummonRecord record{summon.side, summon.value, summon.slot, summon.army, summon.lifetimeTicks, 0,
                              {summon.point.x, summon.point.y, summon.point.z, summon.point.w}};
    StoreSummonRecord(GetBattleDataBlock(), record, GetModeFrameCounter());
  };
  // An ambush hurts the officer units it catches through the units' own
  // strength bounds.
  g_stratagemServices.addUnitStrength = [](int32_t unit, float amount) { AddUnitStrength(unit, amount); };
  // A cast is shown on its officer's actor (a unit slot holding a unit
  // kind), or by the row's emitters at an army that has no unit on the
  // field; a strength restore hands the stratagem to each unit's actor the
  // same way. A new weather goes to the stage environment's presets.
  g_stratagemServices.playStratagemOnOfficer = &RunUnitActorAction;
  g_stratagemServices.applyStratagemToUnit = &RunUnitActorAction;
  g_stratagemServices.playStratagemAtArmy = &PlayStratagemAtArmy;
  g_stratagemServices.setStageWeather = &RequestStageWeatherMode;
  // The game effects a stratagem starts (a restored unit's glow) go to the
  // game effect managers.
  g_stratagemServices.playGameEffect = &Effect::PlayEffectAt;
  FillBattleObjectStratagemServices(&g_stratagemServices);
  InstallStratagemServices(&g_stratagemServices);
  // The escorts read the item slot their player's record links them to,
  // an encouragement already running on a player's actor from that actor's
  // action state, and refill the player's gauge; the records' other escort
  // fields wait for their owners.
  EscortOps escorts;
  escorts.unitLinkedItem = [](int32_t unit) { return GetUnitLinkedValue(GetCurrentBattlePlayerBlock(), unit); };
  escorts.isPlayerEffectActive = &TestPlayerActorAction;
  escorts.playerGauge = &GetTakingPartPlayerGauge;
  InstallEscortOps(&escorts);
  // A scene start keeps the stage effects asked for while the application
  // is busy: the battle's own busy test says when.
  g_effectServices = Effect::GetEffectServices();
  g_effectServices.applicationBusy = &TestAppBusyState;
  Effect::InstallEffectServices(&g_effectServices);
  // The turntable hands the second view back to its follow camera when
  // the battle has a second player.
  g_viewServices = GetViewServices();
  g_viewServices.battleHasSecondPlayer = [] { return BattlePlayerCount() == 2; };
  InstallViewServices(&g_viewServices);
  InstallBattleTaskSteps();
  InstallSceneOwners();
  InstallBattleScriptOwners();
}
