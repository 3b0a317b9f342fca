#include "game/app/game_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/terrain/terrain_services.h"
#include "game/actor/action/effect_record.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/app/auto_fetch.h"
#include "game/app/edit_systems.h"
#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/scene_main.h"
#include "game/app/ui_colour_tables.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/officer_record.h"
#include "game/actor/core/act_data.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/data/state/battle_item_effects.h"
#include "game/data/state/state_services.h"
#include "game/data/state/info_menu_hook.h"
#include "game/battle/mode/game_mode_state.h"
#include "engine/core/frame_timer.h"
#include "game/app/mode_services.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/effect/battle_fx_shared.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operate_manager.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/effect/player_effect_slots.h"
#include "game/effect/stage_effect_manager.h"
#include "game/effect/effect_root.h"
#include "game/effect/weather_effect_manager.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/work_record220.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/realm/command_effects.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/event_actor_slots.h"
#include "game/realm/events/event_placeholder_subjects.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "game/realm/realm_services.h"
#include "game/render/deferred/render_utilities.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_motion.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_events.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_param_file.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/gimmick/stage_flags.h"
#include "game/stage/stage_ground_sounds.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/render/deferred/sky_and_clouds.h"
#include "game/render/frame/shadow_caster_list.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_material_shading.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_swappable_model.h"
#include "game/stage/stage_wall_sweep.h"
#include "game/ui/loading_windows.h"
#include "game/ui/screen_message.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/effect_archive_writer.h"
#include "tools/data_writers/gimmick_param_writer.h"

namespace {

// The actor family's set is the shell's while the game services are in: the
// kinds answer for every code, the added states have their block size, and
// removal puts the no-kinds defaults back.
TEST(GameServices, InstallsTheActorKindsUntilRemoved) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  for (int32_t kind : {0, 47, 130}) EXPECT_GT(GetActorServices().kindSize(kind), 0u) << kind;
  EXPECT_EQ(GetActorServices().kindSize(131), 0u);
  EXPECT_GT(GetActorServices().addedStateSize(), 0u) << "the added-state pool is sized for the action's records";
  EXPECT_EQ(GetActorServices().largestPairSize(), LargestPairSize()) << "the pair pool fits the pair classes";
  EXPECT_GT(LargestPairSize(), 0u);
  EXPECT_EQ(GetActorServices().stepPairRegistry, &StepPairRegistry) << "requested pairs are created";
  const ActorServices defaults{};
  EXPECT_NE(GetActorServices().writeSpawnWords, defaults.writeSpawnWords) << "the kinds write their spawn words";
  EXPECT_NE(GetActorServices().writeObjectSpawnWords, defaults.writeObjectSpawnWords);
  EXPECT_NE(GetActorServices().isSpecialCharaRsc, defaults.isSpecialCharaRsc) << "the resources' own-resource tests";
  // What the spawns and the scene's budgets reach: the edit records of the
  // appearance binding, the loader's holder binding and start, the lead
  // figure's check and the resource set's sizing.
  EXPECT_NE(GetActorServices().isEditSlotUsed, defaults.isEditSlotUsed);
  EXPECT_NE(GetActorServices().bindCharaRscSlotToActor, defaults.bindCharaRscSlotToActor);
  EXPECT_NE(GetActorServices().checkLeadActorCharaRsc, defaults.checkLeadActorCharaRsc);
  EXPECT_NE(GetActorServices().startCharaRscLoader, defaults.startCharaRscLoader);
  EXPECT_NE(GetActorServices().configureRscList, defaults.configureRscList);
  EXPECT_NE(GetActorServices().configureRscManager, defaults.configureRscManager);
  EXPECT_NE(GetActorServices().configureMotionStore, defaults.configureMotionStore);
  // The look queries ask the add-on registry for the add-on colours.
  EXPECT_NE(GetActorServices().isDlcItemRegistered, defaults.isDlcItemRegistered);
  uint8_t horseFlags = 0x5A;
  EXPECT_FALSE(GetActorServices().horseRecordFlags(280, &horseFlags)) << "horse records are animals 0..279";
  EXPECT_EQ(horseFlags, 0x5A);
  const bool ownTable = GetAnimalTable() == nullptr;
  alignas(16) static uint8_t animalArena[512 * 1024];
  if (ownTable) {
    ASSERT_TRUE(GetProgramHeap().heap.Init(animalArena, sizeof(animalArena)));
    ASSERT_TRUE(AllocateAnimalTable());
  }
  GetAnimalRecord(GetAnimalTable(), 279)->flags = 0x21;
  EXPECT_TRUE(GetActorServices().horseRecordFlags(279, &horseFlags)) << "the last horse record";
  EXPECT_EQ(horseFlags, 0x21);
  // The gallery's column test reads the animal's type code.
  GetAnimalRecord(GetAnimalTable(), 12)->typeCode = 210;
  int16_t type = -1;
  EXPECT_FALSE(GetActorServices().animalEntryType(280, &type));
  ASSERT_TRUE(GetActorServices().animalEntryType(12, &type));
  EXPECT_EQ(type, 210);
  EXPECT_TRUE(IsEntryColumnEnabled(12, 27));
  EXPECT_FALSE(IsEntryColumnEnabled(12, 26));
  if (ownTable) ReleaseAnimalTable();
  EXPECT_NE(GetActorServices().applyItemToActor, defaults.applyItemToActor) << "items reach the actions";
  EXPECT_EQ(GetActorServices().applyItemEffect, &ApplyItemEffect) << "touched items follow the game data's rule";
  EXPECT_NE(GetActorServices().officerVoiceRate, defaults.officerVoiceRate) << "voices follow the edit officers";
  EXPECT_EQ(GetActorServices().officerVoiceRate(-1), 1.0f) << "an actor without a character speaks at 1.0";
  EXPECT_EQ(GetActorServices().applyEffectRecord, &ApplyEffectRecord) << "tactics reach the officers' actions";
  EXPECT_NE(GetActorServices().startActorAddedState, defaults.startActorAddedState);
  EXPECT_NE(GetActorServices().isItemEffectActive, defaults.isItemEffectActive);
  EXPECT_NE(GetActorServices().postFatalDamageRequest, defaults.postFatalDamageRequest);
  EXPECT_NE(GetActorServices().extraPartScale, defaults.extraPartScale) << "the part scale reads the edit data";
  EXPECT_NE(GetActorServices().elementEffectPair, defaults.elementEffectPair) << "elements change the trails";
  EXPECT_EQ(GetActorServices().stageGridSegmentBlocked, &IsActiveStageSegmentBlocked) << "shots meet stage walls";
  EXPECT_EQ(GetActorServices().isCurStageId110To139, &IsCurStageId110To139);
  EXPECT_EQ(GetActorServices().isCurrentFrameFlag, &IsCurrentFrameFlag)
      << "the gallery and edit screens choose their actor modes";
  EXPECT_EQ(GetViewServices().traceCameraWalls, &TraceActiveStageCameraWalls) << "cameras meet stage walls";
  EXPECT_EQ(GetViewServices().sweepCameraSphere, &SweepActiveStageCameraSphere);
  EXPECT_EQ(GetViewServices().resetViewAdaptation, &ResetViewAdaptation) << "the close-ups restart the adaptation";
  EXPECT_EQ(hxgl::GetTerrainServices().readHeightMap, &CreateHeightMapCallback) << "terrains keep their height maps";
  EXPECT_EQ(GetStateServices().battleSnapshotParts[BATTLE_SNAPSHOT_PART_ACTOR], &InitActorSnapshotPart)
      << "a new battle snapshot holds the actor part's empty records";
  {
    // The battle request's unit limit reads the graphics setting.
    const int32_t character = GetGameSettings().character.load();
    GetGameSettings().character.store(0);
    EXPECT_EQ(ResetBattleRequest()->unitLimit, kBattleUnitLimitFull);
    GetGameSettings().character.store(character);
    ResetBattleRequest();
  }
  RemoveGameServices();
  EXPECT_EQ(hxgl::GetTerrainServices().readHeightMap, nullptr);
  EXPECT_EQ(GetStateServices().battleSnapshotParts[BATTLE_SNAPSHOT_PART_ACTOR], nullptr);
  EXPECT_EQ(GetActorServices().kindSize(0), 0u);
  EXPECT_EQ(GetActorServices().addedStateSize(), 0u);
  EXPECT_EQ(GetActorServices().largestPairSize(), 0u);
  EXPECT_EQ(GetActorServices().writeSpawnWords, ActorServices{}.writeSpawnWords);
}

// The actors and the cameras ask the stage's height answers, and the battle
// sound its ground sounds; without a stage the whole square is flat open
// ground.
TEST(GameServices, TheActorsCamerasAndBattleSoundReadTheStagesAnswers) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const ActorServices& actor = GetActorServices();
  EXPECT_EQ(actor.isInsideStageArea, &IsInsideStageArea);
  EXPECT_EQ(actor.terrainHeightAt, &GetTerrainHeightAt);
  EXPECT_EQ(actor.topCollisionHeightAt, &GetTopCollisionHeightAt);
  EXPECT_EQ(actor.groundHeightAt, &GetGroundHeightAt);
  EXPECT_EQ(GetSoundManagersServices().battle.stageSeForCell, &GetStageSeAtCell);
  const hxgl::S_VECTOR4 p{1250, 100, 1250, 1};
  {
    StageRoot* before = GetStageRoot();
    InstallStageRoot(nullptr);
    EXPECT_TRUE(actor.isInsideStageArea(&p));
    EXPECT_EQ(GetViewServices().topCollisionHeightAt(&p), 30000.0f);
    EXPECT_EQ(GetViewServices().stageGridHeightAt(&p), 0.0f);
    EXPECT_EQ(actor.collisionHeightAt(&p), 0.0f);
    EXPECT_EQ(actor.groundMaterialAt(&p), 0);
    EXPECT_EQ(Effect::GetEffectServices().groundMaterialAt(p), 0);
    // The spawn checks' walk maps, deploy height and cell class are the
    // stage's, and without one nothing is marked, deployable or classed.
    EXPECT_NE(actor.stageWalkMapMarked, ActorServices{}.stageWalkMapMarked);
    EXPECT_NE(actor.deployHeightAt, ActorServices{}.deployHeightAt);
    EXPECT_NE(actor.stageCellClass, ActorServices{}.stageCellClass);
    EXPECT_FALSE(actor.stageWalkMapMarked(0, 12, 12));
    EXPECT_FALSE(actor.stageWalkMapMarked(1, 12, 12));
    EXPECT_LT(actor.deployHeightAt(&p), 0.0f);
    EXPECT_EQ(actor.stageCellClass(&p), -1);
    InstallStageRoot(before);
  }
  {
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(4, 4));
    for (int32_t z = 0; z < 4; ++z) {
      for (int32_t x = 0; x < 4; ++x) stage.Cell(x, z).height = 2000;
    }
    stage.Cell(2, 2).material = 5;
    stage.Cell(2, 2).soundMaterial = 4;
    // The cameras' ceiling goes through the actors' answer to the layout.
    EXPECT_NEAR(GetViewServices().topCollisionHeightAt(&p), 2000.0f, 0.01f);
    EXPECT_EQ(actor.groundMaterialAt(&p), 5);
    // The presentation director's motion sounds read the same ground.
    EXPECT_EQ(Effect::GetEffectServices().groundMaterialAt(p), 5);
    EXPECT_EQ(GetSoundManagersServices().battle.stageSeForCell(2, 2), 844);
    const hxgl::S_VECTOR4 outside{2000.5f, 0, 100, 1};
    EXPECT_FALSE(actor.isInsideStageArea(&outside));
  }
  RemoveGameServices();
  EXPECT_FALSE(GetActorServices().isInsideStageArea(&p)) << "the defaults again";
}

// The officers find the active stage's ladders and the player its operable
// gimmick through the stage's gimmick queries.
TEST(GameServices, TheOfficersLaddersAndThePlayersGimmickAreTheActiveStages) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  StageRoot* rootBefore = GetStageRoot();
  StageGimmickSet* setBefore = GetDefaultStageGimmickSet();
  InstallStageRoot(nullptr);
  auto set = std::make_unique<StageGimmickSet>();
  InstallDefaultStageGimmickSet(set.get());

  // A ladder whose one part, centred at (0, 250, 1000), is anchored at its
  // foot; and a lever in state 2 standing at (0, 0, 1200).
  StagePartLocator anchor;
  anchor.attackId = 0;
  anchor.placement = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  StagePartDefinition definition;
  definition.locators = &anchor;
  definition.locatorCount = 1;
  StagePartEffectDefinition anchored;
  anchored.locatorCount = 1;
  StageObjectGroup ladderObject;
  StageObjectPart part;
  part.owner = &ladderObject;
  part.definition = &definition;
  part.effectDefinition = &anchored;
  part.centre = hxgl::S_VECTOR4{0.0f, 250.0f, 1000.0f, 1.0f};
  part.worldMax = hxgl::S_VECTOR4{10.0f, 500.0f, 1010.0f, 1.0f};
  part.worldMatrix = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1000, 1}}};
  ladderObject.firstEntry = &part;
  ladderObject.entryCount = 1;
  CGimmickLadder ladder;
  ladder.kind = 11;
  ladder.state = CGimmickLadder::kStateStanding;
  ladder.owner = &ladderObject;
  ASSERT_TRUE(RegisterStageGimmick(set.get(), &ladder));
  StageObjectGroup leverObject;
  leverObject.position = hxgl::S_VECTOR4{0.0f, 0.0f, 1200.0f, 1.0f};
  CGimmickBasic lever;
  lever.kind = 29;
  lever.state = 2;
  lever.owner = &leverObject;
  ASSERT_TRUE(RegisterStageGimmick(set.get(), &lever));

  const ActorServices& actor = GetActorServices();
  const hxgl::S_VECTOR4 officer{0.0f, 0.0f, 800.0f, 1.0f};
  ActorLadderEntry entry;
  ASSERT_TRUE(actor.nearestLadder(&officer, false, &entry));
  EXPECT_EQ(entry.ladder, 0);
  EXPECT_EQ(entry.bottom.z, 1000.0f);
  EXPECT_EQ(entry.top.y, 500.0f);
  EXPECT_EQ(entry.axis.y, 1.0f);
  EXPECT_FALSE(actor.nearestLadder(&officer, true, &entry)) << "a player climbs only a ladder in state 1";
  EXPECT_EQ(actor.ladderState(entry.ladder), CGimmickLadder::kStateStanding);
  ActorNearGimmick near;
  ASSERT_TRUE(actor.nearOperableGimmick(&officer, &near));
  EXPECT_EQ(near.index, 1);
  EXPECT_EQ(near.position.z, 1200.0f);
  const hxgl::S_VECTOR4 away{0.0f, 0.0f, -800.0f, 1.0f};
  EXPECT_FALSE(actor.nearOperableGimmick(&away, &near));

  InstallDefaultStageGimmickSet(setBefore);
  InstallStageRoot(rootBefore);
  RemoveGameServices();
  EXPECT_FALSE(GetActorServices().nearestLadder(&officer, false, &entry)) << "the defaults again";
}

// The residence turn's exchange step reaches the shell's fetch triggers,
// and the game data reaches the realm's officer lists, while the services
// are in.
TEST(GameServices, InstallsTheRealmsServicesUntilRemoved) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_EQ(GetRealmServices().triggerOfficerFetch, &TriggerOfficerFetch);
  EXPECT_EQ(GetRealmServices().triggerArmyFetch, &TriggerArmyFetch);
  EXPECT_EQ(GetRealmServices().applyCommandEffect, &ApplyCommandEffect) << "resolved commands take their effects";
  EXPECT_EQ(GetRealmServices().buildRealmEditWorkTable, &RebuildRealmEditWorkOfficers)
      << "a new realm builds the edit work table from its edit officers";
  EXPECT_EQ(GetRealmServices().buildEditWorkTable, &RebuildEditWorkOfficers)
      << "the free battles' created officers come from the stored edit block";
  EXPECT_EQ(GetRealmServices().resolveEventActors, &ResolveEventActors) << "event messages and scenes get their actors";
  EXPECT_EQ(GetRealmServices().resolveActorCode, &ResolveEventActorCode) << "their actor codes name officers";
  EXPECT_EQ(GetStateServices().officerIdSort, &SortOfficerIdsInListOrder) << "the officer picks follow the lists' order";
  EXPECT_EQ(GetStateServices().realmData.listInfluenceOfficers, &ListInfluenceOfficersInPlay)
      << "the game data's rules list the realm's officers";
  EXPECT_EQ(GetStateServices().realmData.listOfficersLinkedTo, &ListOfficersInPlayLinkedTo);
  RemoveGameServices();
  EXPECT_EQ(GetRealmServices().triggerOfficerFetch, RealmServices{}.triggerOfficerFetch);
  EXPECT_EQ(GetRealmServices().triggerArmyFetch, RealmServices{}.triggerArmyFetch);
}

// The realm's and the UI's calls that the shell answers from their owners:
// the shared screen message, the command definitions and the battle
// request.
TEST(GameServices, TheSharedMessageCommandTypesAndBattleRequestAnswerFromTheirOwners) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const RealmServices& realm = GetRealmServices();
  const UiServices& ui = GetUiServices();

  ScreenMessageState* message = GetScreenMessageState();
  const ScreenMessageState saved = *message;
  for (int32_t state : {kScreenMessageOpening, kScreenMessageClosing, kScreenMessageShown, kScreenMessageHidden}) {
    message->state = state;
    message->message = 117;
    realm.clearSharedMessageState();
    EXPECT_EQ(message->state, kScreenMessageHidden) << state;
    EXPECT_EQ(message->message, 117) << "only the state word is cleared";
  }
  *message = saved;

  // The realm's screens show their help line through the frames' shared
  // message record (CFrame::SetMessageOwner): that is the state a
  // strategy event must find cleared.
  realm.clearSharedMessageState();  // no record: nothing to clear
  const bool hadPanel = GetGuideBar() != nullptr;
  ASSERT_TRUE(hadPanel || CreateGuideBar());
  GuideBar* panel = GetGuideBar();
  ASSERT_NE(panel, nullptr);
  const int32_t savedState = panel->state;
  const int32_t savedOwner = panel->ownerId;
  for (int32_t state : {kUiOpening, kUiClosing, kUiShown}) {
    panel->state = state;
    panel->ownerId = 329;
    realm.clearSharedMessageState();
    EXPECT_EQ(panel->state, kUiHidden) << state;
    EXPECT_EQ(panel->ownerId, 329) << "only the state word is cleared";
  }
  panel->state = savedState;
  panel->ownerId = savedOwner;
  if (!hadPanel) DestroyGuideBar();

  EXPECT_EQ(ui.commandStrategyType(7), -1) << "no command definitions";
  ASSERT_TRUE(kWorkRecord220TableOps.allocate());
  WorkRecord220* row = GetWorkRecord220(GetWorkRecord220Table(), 7);
  ASSERT_NE(row, nullptr);
  row->lead[0] = 3;
  GetWorkRecord220(GetWorkRecord220Table(), 8)->lead[0] = 0xFF;
  EXPECT_EQ(ui.commandStrategyType(7), 3) << "the row's first byte";
  EXPECT_EQ(ui.commandStrategyType(8), -1) << "signed";
  EXPECT_EQ(ui.commandStrategyType(100), -1);
  EXPECT_EQ(ui.commandStrategyType(-1), -1);
  kWorkRecord220TableOps.release();
  EXPECT_EQ(ui.isCommandAvailable, &IsCommandAvailable);

  BattleRequest* request = GetBattleRequest();
  const uint8_t pending = request->pendingFlag;
  request->pendingFlag = 1;
  EXPECT_TRUE(ui.battleRequestHoldsLoading());
  request->pendingFlag = 0;
  EXPECT_FALSE(ui.battleRequestHoldsLoading());
  request->pendingFlag = pending;

  RemoveGameServices();
  EXPECT_EQ(GetRealmServices().clearSharedMessageState, RealmServices{}.clearSharedMessageState);
  EXPECT_EQ(GetUiServices().commandStrategyType, UiServices{}.commandStrategyType);
}

// A realm member that a library above the shell installed before the
// shell's own set (the info menu's player information pages) stays.
IPlayerInfoPages* NoPlayerInfoPages() { return nullptr; }

TEST(GameServices, KeepsTheRealmMembersInstalledAboveTheShell) {
  RealmServices above;
  above.createPlayerInfoPages = &NoPlayerInfoPages;
  InstallRealmServices(&above);
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_EQ(GetRealmServices().createPlayerInfoPages, &NoPlayerInfoPages);
  EXPECT_EQ(GetRealmServices().triggerOfficerFetch, &TriggerOfficerFetch);
  RemoveGameServices();
  EXPECT_EQ(GetRealmServices().createPlayerInfoPages, RealmServices{}.createPlayerInfoPages);
}

// The screens' installers run before the shell's start-up installs its
// sets (the demo system writes into the UI, stage, gimmick, view and actor
// sets), so their members must survive it.
bool AnsweredAbove() { return true; }
int32_t RequestStateAbove() { return 7; }
bool EntriesAbove(InfoMenuEntries* out) {
  *out = InfoMenuEntries{1, 0};
  return true;
}

TEST(GameServices, KeepsTheMembersTheScreensInstalledBeforeTheShell) {
  UiServices ui = GetUiServices();
  ui.demoRequestState = &RequestStateAbove;
  InstallUiServices(&ui);
  StageServices stage = GetStageServices();
  stage.isDemoEventType6 = &AnsweredAbove;
  InstallStageServices(&stage);
  GimmickServices gimmick = GetGimmickServices();
  gimmick.isDemoEventType6 = &AnsweredAbove;
  InstallGimmickServices(&gimmick);
  ViewServices view = GetViewServices();
  view.demoEventType6Or7 = &AnsweredAbove;
  InstallViewServices(&view);
  ActorServices actor = GetActorServices();
  actor.demoMessageShown = &AnsweredAbove;
  InstallActorServices(&actor);
  // The info menu's entries for the game data's filters.
  StateServices state = GetStateServices();
  state.infoMenu = &EntriesAbove;
  InstallStateServices(&state);

  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_EQ(GetUiServices().demoRequestState, &RequestStateAbove);
  EXPECT_EQ(GetStateServices().infoMenu, &EntriesAbove);
  EXPECT_EQ(GetInfoMenuWeaponEntry(), 1);
  EXPECT_NE(GetStateServices().runningMode, StateServices{}.runningMode) << "with the shell's own state members";
  EXPECT_EQ(GetStageServices().isDemoEventType6, &AnsweredAbove);
  EXPECT_EQ(GetGimmickServices().isDemoEventType6, &AnsweredAbove);
  EXPECT_EQ(GetViewServices().demoEventType6Or7, &AnsweredAbove);
  EXPECT_EQ(GetActorServices().demoMessageShown, &AnsweredAbove);
  EXPECT_EQ(GetActorServices().isInsideStageArea, &IsInsideStageArea) << "the shell's own members go in too";
  RemoveGameServices();
  EXPECT_EQ(GetStageServices().isDemoEventType6, StageServices{}.isDemoEventType6);
  EXPECT_EQ(GetInfoMenuStratagemEntry(), -1);
}

// The software keyboard edits its text through the gallery's functions.
TEST(GameServices, InstallsTheKeyboardsTextOperationsUntilRemoved) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const UiKeyboardServices& keyboard = GetUiServices().keyboard;
  EXPECT_EQ(keyboard.clearText, &ClearKeyboardText);
  EXPECT_EQ(keyboard.getText, &GetKeyboardText);
  EXPECT_EQ(keyboard.insertCandidate, &InsertKeyboardCodeChar);
  EXPECT_EQ(keyboard.insertSetChar, &InsertKeyboardTableChar);
  EXPECT_EQ(keyboard.command, &KeyboardCommand);
  EXPECT_EQ(keyboard.nextKeyInRow, &NextKeyInRow);
  EXPECT_EQ(keyboard.prevKeyInRow, &PrevKeyInRow);
  EXPECT_EQ(keyboard.layoutPageBar, &LayoutKeyboardPageBar);
  EXPECT_EQ(keyboard.layoutFrame, &LayoutKeyboardFrame);
  EXPECT_EQ(keyboard.focusInputCell, &FocusInputCell);
  EXPECT_EQ(keyboard.updateInputDisplay, &UpdateInputDisplay);
  RemoveGameServices();
  EXPECT_EQ(GetUiServices().keyboard.clearText, UiKeyboardServices{}.clearText);
}

// The list filters ask the running screen's flag word through the shell.
TEST(GameServices, TheScreenFlagQuestionIsTheCurrentFramesFlagWord) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_EQ(GetUiServices().currentScreenFlag, &IsCurrentFrameFlag);
  RemoveGameServices();
  EXPECT_EQ(GetUiServices().currentScreenFlag, UiServices{}.currentScreenFlag);
}

// The damage rates take their campaign table while the battle set-up's
// type is a realm battle (0..11); a free battle (12), no type (255) or no
// set-up at all takes the other table.
TEST(GameServices, TheActorsCampaignDamageTableFollowsTheBattleSetUpsType) {
  ScopedProgramHeap heap(64 * 1024);
  ASSERT_TRUE(heap.ok());
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  ASSERT_EQ(GetBattleSetup(), nullptr);
  EXPECT_FALSE(GetActorServices().unitKindFlag());
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  const struct {
    uint8_t type;
    bool campaign;
  } cases[] = {{0, true}, {5, true}, {11, true}, {12, false}, {255, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SetBattleType(GetBattleSetup(), c.type);
    EXPECT_EQ(GetActorServices().unitKindFlag(), c.campaign);
  }
  SetBattleType(GetBattleSetup(), 0);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_FALSE(GetActorServices().unitKindFlag()) << "a released set-up leaves no campaign behind";
  RemoveGameServices();
  EXPECT_FALSE(GetActorServices().unitKindFlag());
}

// The models' frame blocks are the render queue's block being written;
// without a queue, or for another block, there is none.
TEST(GameServices, TheActorsFrameBlockIsTheRenderQueuesBlockBeingWritten) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  if (GetRenderQueue() != nullptr) DestroyRenderQueue();
  EXPECT_EQ(GetActorServices().renderFrameCounter(), 0u);
  EXPECT_EQ(GetActorServices().renderFrameBlock(0), nullptr) << "no queue";
  // The queue lives on the program heap.
  constexpr uint32_t kQueueHeapBytes = 8u << 20;
  alignas(16) static uint8_t queueHeap[kQueueHeapBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(queueHeap, kQueueHeapBytes));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  for (int32_t step = 0; step < 4; ++step) {
    const uint32_t written = GetActorServices().renderFrameCounter();
    EXPECT_EQ(written, queue->GetWriteIndex());
    EXPECT_EQ(GetActorServices().renderFrameBlock(written), queue->GetWriteFrameMemory());
    EXPECT_EQ(GetActorServices().renderFrameBlock(written + 3), queue->GetWriteFrameMemory()) << "modulo 3";
    EXPECT_EQ(GetActorServices().renderFrameBlock(written + 1), nullptr) << "a block the drawer may hold";
    EXPECT_EQ(GetActorServices().renderFrameBlock(written + 2), nullptr);
    ASSERT_TRUE(queue->BeginFrameBuffer());
    queue->EndFrameBuffer();
  }
  DestroyRenderQueue();
  RemoveGameServices();
  EXPECT_EQ(GetActorServices().renderFrameBlock(0), nullptr);
}

// The actors read the camera slots' eyes and the split-view byte of the
// render manager; a slot outside the two, or no manager, answers nothing.
TEST(GameServices, TheActorsCameraHooksReadTheRenderManagersSlots) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  if (GetRenderMgr() != nullptr) DestroyRenderMgr();
  hxgl::S_VECTOR4 eye{-1.0f, -1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(GetActorServices().cameraEye(0, &eye)) << "no manager";
  EXPECT_FALSE(GetActorServices().cameraTarget(0, &eye));
  EXPECT_EQ(eye.x, -1.0f);
  EXPECT_FALSE(GetActorServices().splitViewOn());

  constexpr uint32_t kCameraHookHeapBytes = 1u << 20;
  alignas(16) static uint8_t cameraHookHeap[kCameraHookHeapBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(cameraHookHeap, kCameraHookHeapBytes));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[0].params.eye = {1.0f, 2.0f, 3.0f, 1.0f};
  manager->cameraSlots[1].params.eye = {4.0f, 5.0f, 6.0f, 1.0f};
  struct Case {
    int32_t slot;
    bool answers;
    float x;
  };
  const Case cases[] = {{0, true, 1.0f}, {1, true, 4.0f}, {-1, false, 0.0f}, {2, false, 0.0f}};
  for (const Case& c : cases) {
    eye = {-1.0f, -1.0f, -1.0f, -1.0f};
    EXPECT_EQ(GetActorServices().cameraEye(c.slot, &eye), c.answers) << c.slot;
    EXPECT_EQ(eye.x, c.answers ? c.x : -1.0f) << c.slot;
  }
  EXPECT_FALSE(GetActorServices().cameraEye(0, nullptr));
  // The point each slot looks at, for the view's direction.
  manager->cameraSlots[1].params.target = {7.0f, 8.0f, 9.0f, 1.0f};
  hxgl::S_VECTOR4 target{};
  ASSERT_TRUE(GetActorServices().cameraTarget(1, &target));
  EXPECT_EQ(target.z, 9.0f);
  EXPECT_FALSE(GetActorServices().cameraTarget(2, &target));
  manager->splitView = 0;
  EXPECT_FALSE(GetActorServices().splitViewOn());
  manager->splitView = 1;
  EXPECT_TRUE(GetActorServices().splitViewOn());
  DestroyRenderMgr();
  RemoveGameServices();
}

// The timed effects, the battle snapshot, the object spawn and the camera
// mode's player queries answer from their owners once the shell is in: the
// layout's placement map, the item table, the render manager's slots and
// the character records.
TEST(GameServices, TheActorsEffectSquaresObjectTypesAndCameraSlotsAnswerFromTheirOwners) {
  // The layout, the item table and the character records live on the
  // program heap, which outlasts the layout's scope.
  ScopedProgramHeap heap(8u << 20);
  ASSERT_TRUE(heap.ok());
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const ActorServices& actor = GetActorServices();
  {
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(4, 4));
    static uint8_t maps[kStageBitMapBytes];
    std::fill(std::begin(maps), std::end(maps), uint8_t{0});
    const uint32_t bit = 3u * kStageBitMap0Side + 2u;  // square x 2, z 3
    maps[kStageBitMap0Offset + bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    stage.layout.bitMaps = maps;
    struct Case {
      float x, z;
      bool blocked;
    };
    const Case cases[] = {{500.0f, 750.0f, true},  {749.9f, 999.9f, true}, {750.0f, 750.0f, false},
                          {500.0f, 1000.0f, false}, {0.0f, 0.0f, false},    {std::nanf(""), 0.0f, true}};
    for (const Case& c : cases) EXPECT_EQ(actor.isEffectCellBlocked(c.x, c.z), c.blocked) << c.x << ", " << c.z;
    stage.layout.bitMaps = nullptr;
    EXPECT_FALSE(actor.isEffectCellBlocked(500.0f, 750.0f)) << "a layout without maps blocks nothing";
    // The shader entries' texture context is the active set's environment
    // map's; without a map there is none, and no pattern is applied.
    EXPECT_EQ(actor.stageSetTextureContext(), nullptr);
    StageEnvMap envMap;
    envMap.context = reinterpret_cast<hxgl::CDX9TexContext*>(&envMap);  // compared, never used
    stage.root.sets[0].envMap = &envMap;
    EXPECT_EQ(actor.stageSetTextureContext(), envMap.context);
    stage.root.sets[0].envMap = nullptr;
    EXPECT_EQ(actor.applyStagePattern, &ApplyPatternMapIndex0);
    actor.applyStagePattern(nullptr);
  }

  ASSERT_TRUE(AllocateItemTable());
  ItemTable* items = GetItemTable();
  ResetItemTable(items);
  ASSERT_TRUE(PlaceWeaponItem(items, 20, 4000));
  int16_t words[10] = {};
  ASSERT_TRUE(actor.objectTypeWords(20, words));
  EXPECT_EQ(words[2], 9) << "the effect kind";
  EXPECT_EQ(words[6], 4000) << "the weapon record";
  EXPECT_FALSE(actor.objectTypeWords(83, words));

  // An item actor is saved under its record when the record names an item
  // or a weapon; a cleared record names neither.
  const uint32_t bytes = actor.kindSize(122);
  ASSERT_GT(bytes, 0u);
  std::vector<std::max_align_t> block(bytes / sizeof(std::max_align_t) + 1);
  CActDataBase* object = actor.constructKind(122, block.data());
  ASSERT_NE(object, nullptr);
  object->GetStatus()->kind = 122;
  auto* status = static_cast<CActModuleStatusItem*>(object->GetStatus());
  status->itemId = 20;
  EXPECT_EQ(actor.savedObjectType(object), 20);
  status->itemId = 21;
  EXPECT_EQ(actor.savedObjectType(object), -1) << "a record without item or weapon";
  status->itemId = 20;
  object->GetStatus()->kind = 107;
  EXPECT_EQ(actor.savedObjectType(object), -1) << "not an item actor";
  EXPECT_EQ(actor.savedObjectType(nullptr), -1);
  object->~CActDataBase();
  ReleaseItemTable();
  EXPECT_FALSE(actor.objectTypeWords(20, words)) << "no table";

  // The character record word by word.
  ASSERT_TRUE(AllocateCharacterTable());
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 7);
  ASSERT_NE(row, nullptr);
  row->lookWords[1] = 321;
  int16_t master[36] = {};
  ASSERT_TRUE(actor.officerMasterWords(7, master));
  EXPECT_EQ(master[9], 321);
  EXPECT_FALSE(actor.officerMasterWords(kCharacterCount, master));
  ReleaseCharacterTable();

  // Camera slot 1 as the player queries read it.
  if (GetRenderMgr() != nullptr) DestroyRenderMgr();
  EXPECT_EQ(actor.cameraSlot(0), nullptr) << "no manager";
  constexpr uint32_t kSlotHeapBytes = 1u << 20;
  alignas(16) static uint8_t slotHeap[kSlotHeapBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(slotHeap, kSlotHeapBytes));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[1].params.target = {7.0f, 8.0f, 9.0f, 1.0f};
  manager->cameraSlots[1].orientation[0] = 0.25f;
  manager->cameraSlots[1].orientation[1] = 1.5f;
  const ActorCameraSlot* slot = actor.cameraSlot(1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->position.z, 9.0f);
  EXPECT_EQ(slot->rotation.y, 1.5f);
  EXPECT_EQ(slot->facing, 1.5f);
  EXPECT_EQ(actor.cameraSlot(2), nullptr);
  // The camera-relative pads turn their stick by the slot's inverse view.
  EXPECT_EQ(actor.cameraStickMatrix(1), &manager->cameraSlots[1].inverseView);
  EXPECT_EQ(actor.cameraStickMatrix(2), nullptr);
  DestroyRenderMgr();
  EXPECT_EQ(actor.cameraStickMatrix(0), nullptr) << "no manager";
  RemoveGameServices();
}

// The actors' per-view culling asks the stage: a view whose special area
// the actor's surroundings do not touch hides it, and the layout's
// occluders are the stage's own test.
TEST(GameServices, TheActorsViewCullingAsksTheStage) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const ActorServices& actor = GetActorServices();
  EXPECT_EQ(actor.stageOcclusionTest, &StageOcclusionTest);
  {
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(4, 4));
    const hxgl::S_VECTOR4 centre{1000.0f, 0.0f, 1000.0f, 1.0f};
    EXPECT_FALSE(actor.findStageObjectsAround(&centre, 0)) << "no settings, no view environment";
    StageSettings settings;
    stage.root.sets[0].settings = &settings;
    EXPECT_FALSE(actor.findStageObjectsAround(&centre, 0)) << "a view in no special area sees every area";
    // Special area 5 names no area the cells around the actor lie in.
    settings.views[1].specialAreaId = 5;
    EXPECT_TRUE(actor.findStageObjectsAround(&centre, 1));
    EXPECT_FALSE(actor.findStageObjectsAround(&centre, 0)) << "view 0 is still in no special area";
    EXPECT_FALSE(actor.findStageObjectsAround(&centre, 2));
    stage.root.sets[0].settings = nullptr;
  }
  RemoveGameServices();
}

// The 2D flush asks the running screen whether its pictures come through
// the render queue: only a screen that steps asynchronously says so.
class StepKindFrame : public CFrame {
 public:
  explicit StepKindFrame(bool async) : async_(async) {}
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return true; }
  void Draw() override {}
  bool IsStepAsync() override { return async_; }

 private:
  bool async_;
};

TEST(GameServices, TheStagesEnvironmentReadsTheSplitViewGameModeWordAndViewCameras) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  if (GetRenderMgr() != nullptr) DestroyRenderMgr();
  const StageServices& stage = GetStageServices();
  float eye[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(stage.viewCameraPosition(0, eye)) << "no manager";
  float angle = 0.0f;
  EXPECT_FALSE(stage.viewCameraAngles(0, &angle, &angle)) << "no manager";
  EXPECT_FALSE(stage.secondViewActive());

  GameModeState* mode = GetGameModeState();
  ASSERT_NE(mode, nullptr);
  const uint32_t flags = mode->flagsA.load();
  mode->flagsA.store(0x801001u);
  EXPECT_EQ(stage.gameModeFlags(), 0x801001u);
  mode->flagsA.store(flags);

  constexpr uint32_t kStageHookHeapBytes = 1u << 20;
  alignas(16) static uint8_t stageHookHeap[kStageHookHeapBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(stageHookHeap, kStageHookHeapBytes));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[1].params.eye = {4.0f, 5.0f, 6.0f, 0.0f};
  ASSERT_TRUE(stage.viewCameraPosition(1, eye));
  EXPECT_EQ(eye[0], 4.0f);
  EXPECT_EQ(eye[2], 6.0f);
  EXPECT_EQ(eye[3], 1.0f) << "a position";
  EXPECT_FALSE(stage.viewCameraPosition(2, eye));
  EXPECT_FALSE(stage.viewCameraPosition(0, nullptr));
  // The secondary stage lights turn with the view's orientation angles.
  manager->cameraSlots[1].orientation[0] = 0.25f;
  manager->cameraSlots[1].orientation[1] = -1.5f;
  float pitch = 0.0f;
  float yaw = 0.0f;
  ASSERT_TRUE(stage.viewCameraAngles(1, &pitch, &yaw));
  EXPECT_EQ(pitch, 0.25f);
  EXPECT_EQ(yaw, -1.5f);
  EXPECT_FALSE(stage.viewCameraAngles(2, &pitch, &yaw));
  EXPECT_FALSE(stage.viewCameraAngles(0, nullptr, &yaw));
  // The second view counts only while the split leaves it on screen.
  manager->splitView = 1;
  EXPECT_EQ(stage.secondViewActive(), IsSplitViewActive(1));
  manager->splitView = 0;
  EXPECT_FALSE(stage.secondViewActive());
  DestroyRenderMgr();
  // The water surface's area texture reaches the ocean; a null ocean or
  // value block is refused there.
  EXPECT_NE(stage.setOceanAreaTexture, StageServices{}.setOceanAreaTexture) << "the ocean's area texture is installed";
  const float area[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  stage.setOceanAreaTexture(nullptr, nullptr, 0, area);
  stage.setOceanAreaTexture(nullptr, nullptr, 0, nullptr);
  RemoveGameServices();
  EXPECT_FALSE(GetStageServices().viewCameraPosition(0, eye)) << "the defaults are back";
}

// The stage steps, restarts and releases its gimmicks through the gimmick
// library, and the gimmicks reach the cameras, actors, battle records and
// sounds the shell has; the members whose owners do not exist yet keep the
// answers of a world without them.
TEST(GameServices, TheStageReachesItsGimmicksAndTheGimmicksReachTheShell) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const StageServices& stage = GetStageServices();
  const StageServices stageDefaults{};
  EXPECT_EQ(stage.updateGimmickSet, &UpdateGimmickSet);
  EXPECT_EQ(stage.deliverGimmickEvents, &ClearGimmickQueues) << "the collision step's notes reach the gimmicks";
  EXPECT_EQ(GetActorServices().queueGimmickContact, &QueueFrameGimmickContact);
  EXPECT_EQ(GetActorServices().queueGimmickTrigger, &QueueFrameGimmickTrigger);
  EXPECT_EQ(stage.releaseGimmickSet, &ReleaseStageGimmicks);
  EXPECT_NE(stage.restartGimmicks, stageDefaults.restartGimmicks);
  EXPECT_NE(stage.viewCamera, stageDefaults.viewCamera);
  EXPECT_NE(stage.screenFrameCount, stageDefaults.screenFrameCount);
  // A stage model load request reads its record through the model
  // table's reload; without a stage nothing is read.
  EXPECT_EQ(stage.loadStageModel, &ReloadSwappableModel);
  EXPECT_FALSE(stage.loadStageModel(0));
  EXPECT_EQ(stage.restoreSavedGimmicks, stageDefaults.restoreSavedGimmicks) << "waits for the battle save's block";
  // The stage's textures pass through the texture-quality filter; the
  // sky's turn, the clouds' placement and the height fog are the game
  // rendering's.
  EXPECT_NE(stage.createFilteredTexContext, stageDefaults.createFilteredTexContext);
  EXPECT_EQ(stage.createFilteredTexContext(nullptr, 0), nullptr);
  EXPECT_NE(stage.createHeightFogShader, stageDefaults.createHeightFogShader) << "the game's height fog";
  EXPECT_EQ(stage.createHeightFogShader(nullptr, 0), nullptr);
  EXPECT_EQ(stage.placeCloudPlane, &PlaceCloudPlane);
  EXPECT_EQ(stage.computeSunRotation, &ComputeSunRotation);
  // The stage objects' draws take their shader values from the stage, and
  // the shadow coordinators build the stage casters' nodes there.
  const RenderFrameServices& frame = GetRenderFrameServices();
  EXPECT_EQ(frame.applyStageObjectShaderValues, &ApplyStageObjectShaderValues);
  EXPECT_EQ(frame.applyStageClothShaderValues, &ApplyStageClothShaderValues);
  // The deferred depth pass's stage depth objects wait for the stage.
  const RenderFrameServices frameDefaults;
  EXPECT_EQ(frame.drawStageDepthObjects, frameDefaults.drawStageDepthObjects) << "waits for the stage's depth objects";
  ShadowSubmission caster;
  caster.kind = 0;
  EXPECT_FALSE(frame.addShadowCasterNode(nullptr, caster, 0)) << "the actors' nodes wait";
  caster.kind = kShadowCasterStage;
  EXPECT_FALSE(frame.addShadowCasterNode(nullptr, caster, 0)) << "no coordinator";
  EXPECT_NE(stage.bindTerrainDeferredInputs, stageDefaults.bindTerrainDeferredInputs);
  stage.bindTerrainDeferredInputs(nullptr);  // no manager: nothing bound
  EXPECT_EQ(stage.requestTexture, stageDefaults.requestTexture) << "waits for the texture request ring";
  stage.restartGimmicks();  // no stage: nothing to start
  // The banner officer's design reaches the flag-bearing objects through
  // the gimmick library; an object without a flag, or none, is passed by.
  EXPECT_EQ(stage.applyObjectFlagDesign, &ApplyObjectFlagDesign);
  StageObjectGroup plain;
  stage.applyObjectFlagDesign(&plain);
  stage.applyObjectFlagDesign(nullptr);
  // The object file's gimmick parameters are read by the gimmick library's
  // loader into the set's record; a damaged file or no set is refused.
  {
    TestAllocator allocator;
    StageGimmickSet set;
    datawriters::GimmickParamFile params;
    params.AddFloat(12, 5.0f);
    const std::vector<uint8_t> bytes = datawriters::BuildGimmickParamFile(params);
    ASSERT_TRUE(stage.loadGimmickParams(&set, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator));
    EXPECT_TRUE(IsGimmickParamFileValid(&set.paramFile));
    EXPECT_FALSE(stage.loadGimmickParams(&set, bytes.data(), 8, &allocator)) << "truncated";
    EXPECT_FALSE(stage.loadGimmickParams(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator));
    ReleaseGimmickParamFile(&set.paramFile, &allocator);
  }

  const GimmickServices& gimmick = GetGimmickServices();
  const GimmickServices defaults{};
  EXPECT_NE(gimmick.cameraPosition, defaults.cameraPosition);
  EXPECT_NE(gimmick.secondCameraInUse, defaults.secondCameraInUse);
  EXPECT_NE(gimmick.drawDistance, defaults.drawDistance);
  EXPECT_NE(gimmick.shakeCamera, defaults.shakeCamera);
  EXPECT_NE(gimmick.renderWriteIndex, defaults.renderWriteIndex);
  EXPECT_NE(gimmick.actorUnit, defaults.actorUnit);
  EXPECT_NE(gimmick.actorPosition, defaults.actorPosition);
  EXPECT_NE(gimmick.boundActorPosition, defaults.boundActorPosition);
  EXPECT_EQ(gimmick.gameModeFlags, &TestGameModeFlags);
  EXPECT_NE(gimmick.isActorHandleAlive, defaults.isActorHandleAlive);
  EXPECT_NE(gimmick.removeActor, defaults.removeActor);
  EXPECT_NE(gimmick.playSe, defaults.playSe);
  EXPECT_NE(gimmick.playManagedSe, defaults.playManagedSe);
  EXPECT_NE(gimmick.playPositionalSe, defaults.playPositionalSe);
  EXPECT_NE(gimmick.playSeAt, defaults.playSeAt);
  EXPECT_NE(gimmick.isSoundPlaying, defaults.isSoundPlaying);
  EXPECT_NE(gimmick.setSoundPosition, defaults.setSoundPosition);
  EXPECT_NE(gimmick.stopSound, defaults.stopSound);
  EXPECT_NE(gimmick.startStageEffect, defaults.startStageEffect);
  EXPECT_NE(gimmick.stopStageEffect, defaults.stopStageEffect);
  EXPECT_NE(gimmick.playEffectAt, defaults.playEffectAt);
  EXPECT_EQ(gimmick.playerGroundObjectId, &GetPlayerGroundSurfaceId);
  // Owners that do not exist yet.
  EXPECT_EQ(gimmick.readAttack, defaults.readAttack);
  EXPECT_EQ(gimmick.createAttackActor, defaults.createAttackActor);
  EXPECT_EQ(gimmick.findCarryingShip, defaults.findCarryingShip);
  EXPECT_EQ(gimmick.waterHeightAt, defaults.waterHeightAt);

  // Without their owners the installed members answer "none".
  if (GetRenderMgr() != nullptr) DestroyRenderMgr();
  StageRoot* before = GetStageRoot();
  InstallStageRoot(nullptr);
  hxgl::S_VECTOR4 point{-1.0f, -1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(gimmick.cameraPosition(0, &point)) << "no render manager";
  EXPECT_EQ(gimmick.drawDistance(3), 0.0f) << "no stage";
  EXPECT_EQ(gimmick.drawDistance(-1), 0.0f);
  GimmickActorFacts facts;
  EXPECT_FALSE(gimmick.actorUnit(150, &facts)) << "actors past the units have no unit yet";
  EXPECT_FALSE(gimmick.actorUnit(-1, &facts));
  EXPECT_FALSE(gimmick.actorUnit(0, nullptr));
  EXPECT_FALSE(gimmick.isActorHandleAlive(-1));
  gimmick.removeActor(-1);  // a dead handle removes nothing
  EXPECT_EQ(gimmick.playSe(7), 0) << "no sound manager";
  gimmick.playSeAt(7, nullptr);
  EXPECT_EQ(gimmick.playPositionalSe(7, nullptr, 1.0f, 0), 0);

  constexpr uint32_t kGimmickHookHeapBytes = 1u << 20;
  alignas(16) static uint8_t gimmickHookHeap[kGimmickHookHeapBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(gimmickHookHeap, kGimmickHookHeapBytes));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[1].params.eye = {4.0f, 5.0f, 6.0f, 1.0f};
  ASSERT_TRUE(gimmick.cameraPosition(1, &point));
  EXPECT_EQ(point.x, 4.0f);
  EXPECT_EQ(point.z, 6.0f);
  EXPECT_FALSE(gimmick.cameraPosition(2, &point));
  EXPECT_NE(stage.viewCamera(1), nullptr);
  EXPECT_EQ(stage.viewCamera(1)->eye.x, 4.0f);
  EXPECT_EQ(stage.viewCamera(2), nullptr);
  manager->splitView = 0;
  EXPECT_FALSE(gimmick.secondCameraInUse()) << "camera 1 without split view";
  manager->splitView = 1;
  manager->cameraSlots[0].fullHeight = 0;
  EXPECT_TRUE(gimmick.secondCameraInUse());
  manager->splitView = 0;
  DestroyRenderMgr();
  InstallStageRoot(before);

  RemoveGameServices();
  EXPECT_EQ(GetGimmickServices().cameraPosition, defaults.cameraPosition) << "the defaults are back";
  EXPECT_EQ(GetStageServices().updateGimmickSet, stageDefaults.updateGimmickSet);
  EXPECT_EQ(GetStageServices().applyObjectFlagDesign, stageDefaults.applyObjectFlagDesign);
}

TEST(GameServices, TheScreensPicturesGoThroughTheRenderQueueOnlyWhileItStepsAsynchronously) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_FALSE(GetUiServices().picturesThroughRenderQueue()) << "no screen";
  StepKindFrame async(true);
  StepKindFrame sync(false);
  system.currentFrame.store(&async);
  EXPECT_TRUE(GetUiServices().picturesThroughRenderQueue());
  system.currentFrame.store(&sync);
  EXPECT_FALSE(GetUiServices().picturesThroughRenderQueue());
  system.currentFrame.store(&async);
  RemoveGameServices();
  EXPECT_FALSE(GetUiServices().picturesThroughRenderQueue());
  system.currentFrame.store(nullptr);
}

TEST(GameServices, TheSharedFrameCounterIsTheCurrentScreensPictureCount) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_EQ(GetSharedFrameCounter(), 0u) << "no screen";
  StepKindFrame frame(false);
  frame.SetPictureCount(12);
  system.currentFrame.store(&frame);
  EXPECT_EQ(GetSharedFrameCounter(), 12u);
  frame.CountPicture();
  EXPECT_EQ(GetSharedFrameCounter(), 13u);
  system.currentFrame.store(nullptr);
  RemoveGameServices();
}

// The effects defer while a 3D scene frame is current and date their
// releases by its picture count; without a screen there is neither.
TEST(GameServices, TheEffectsReadTheCurrentScreensSceneFlagAndPictureCount) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const Effect::EffectServices& effects = Effect::GetEffectServices();
  uint64_t counter = 99;
  EXPECT_FALSE(effects.sceneFrameCurrent());
  EXPECT_FALSE(effects.frameStepCounter(&counter));
  StepKindFrame frame(false);
  frame.SetPictureCount(40);
  system.currentFrame.store(&frame);
  EXPECT_FALSE(effects.sceneFrameCurrent()) << "not a 3D scene";
  frame.flags |= kSceneFrameFlags;
  EXPECT_TRUE(effects.sceneFrameCurrent());
  EXPECT_TRUE(effects.frameStepCounter(&counter));
  EXPECT_EQ(counter, 40u);
  system.currentFrame.store(nullptr);
  RemoveGameServices();
  EXPECT_EQ(Effect::GetEffectServices().sceneFrameCurrent, Effect::EffectServices{}.sceneFrameCurrent);
}

// The banners ask the current screen whether models are shown without a
// stage (its preview flag), and read an officer's banner design from byte
// 106 of the officer's record.
TEST(GameServices, TheBannersReadTheScreensPreviewFlagAndTheOfficersDesignByte) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const GimmickServices& gimmicks = GetGimmickServices();
  EXPECT_FALSE(gimmicks.previewMode()) << "no screen";
  StepKindFrame frame(false);
  GameSystem* shell = GetGameSystem();
  CFrame* before = shell->currentFrame.exchange(&frame);
  EXPECT_FALSE(gimmicks.previewMode());
  frame.flags |= kStageScreenPreview;
  EXPECT_TRUE(gimmicks.previewMode());
  shell->currentFrame.store(before);

  EXPECT_EQ(gimmicks.officerBannerDesign(5), -1) << "no officer table";
  ASSERT_TRUE(AllocateOfficerTable());
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), 5);
  ASSERT_NE(officer, nullptr);
  officer->live.styles[0] = 3;
  officer->live.styles[1] = 4;
  officer->live.styles[2] = 17;
  EXPECT_EQ(reinterpret_cast<const int8_t*>(officer)[106], 17);
  EXPECT_EQ(gimmicks.officerBannerDesign(5), 17);
  officer->live.styles[2] = -1;
  EXPECT_EQ(gimmicks.officerBannerDesign(5), -1) << "no design";
  EXPECT_EQ(gimmicks.officerBannerDesign(kOfficerCount), -1);
  EXPECT_EQ(gimmicks.officerBannerDesign(-1), -1);
  ReleaseOfficerTable();
  RemoveGameServices();
  EXPECT_FALSE(GetGimmickServices().previewMode());
}

// The scene releases reach the effect root through the modes' set: the
// shell adds its members to the set the screens' libraries installed
// before it, and its removal puts that set back.
TEST(GameServices, TheScenesReleaseTheEffectRootThroughTheModesSetKeepingTheScreensMembers) {
  static ModeServices before;
  before = ModeServices{};
  before.releaseDemoSystem = [] {};
  InstallModeServices(&before);
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const ModeServices& mode = GetModeServices();
  EXPECT_NE(&mode, &before);
  EXPECT_EQ(mode.releaseDemoSystem, before.releaseDemoSystem);
  EXPECT_EQ(mode.clearEffectStageOwnedFlags, &Effect::ClearWorkChannelFlags);
  EXPECT_EQ(mode.resetEffectRoot, &Effect::ReleaseSceneEffects);
  EXPECT_EQ(mode.releaseEffectRootSceneResources, &Effect::ReleaseEffectEngine);
  // A second install keeps the first one's predecessor.
  InstallGameServices(&system);
  RemoveGameServices();
  EXPECT_EQ(&GetModeServices(), &before);
  InstallModeServices(nullptr);
}

// The menu model scene's picture request step is the shell's: without it
// a menu frame never serves an emblem or flag request.
TEST(GameServices, TheMenuSceneStepsThePictureRequestsAndThePortraitThroughTheModesSet) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const ModeServices& mode = GetModeServices();
  EXPECT_NE(mode.stepPictureRequests, ModeServices{}.stepPictureRequests);
  mode.stepPictureRequests(0);  // no picture requests object: nothing to step
  // The portrait's model follows in the same step; without it a portrait
  // never gets past idle.
  EXPECT_NE(mode.stepPortraitCamera, ModeServices{}.stepPortraitCamera);
  mode.stepPortraitCamera(0);  // no portrait camera: nothing to step
  RemoveGameServices();
}

// The residence and battle begin steps make the loading window through
// the modes' set: once, and the same window at every later begin.
TEST(GameServices, TheScenesBeginStepsMakeTheLoadingWindowOnce) {
  CloseLoadingWindow();
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const ModeServices& mode = GetModeServices();
  mode.allocFrontWorkArea();
  const CLoadingWin* window = GetLoadingWindow();
  EXPECT_NE(window, nullptr);
  mode.allocFrontWorkArea();
  EXPECT_EQ(GetLoadingWindow(), window);
  EXPECT_FALSE(IsLoadingShown()) << "made, not shown: the load phases show it";
  RemoveGameServices();
  CloseLoadingWindow();
}

// The effects step and draw with the camera block of their view's slot;
// the event scenes' member installed before the shell's set stays.
TEST(GameServices, TheEffectsReadTheViewCamerasAndKeepTheDemosMember) {
  static Effect::EffectServices before;
  before = Effect::EffectServices{};
  before.demoEventType = [] { return 9; };
  Effect::InstallEffectServices(&before);
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const Effect::EffectServices& effects = Effect::GetEffectServices();
  EXPECT_EQ(effects.demoEventType(), 9);
  if (GetRenderMgr() != nullptr) DestroyRenderMgr();
  hxgl::S_CAMERA camera{};
  EXPECT_FALSE(effects.viewCamera(0, &camera)) << "no manager";
  alignas(16) static uint8_t heap[1u << 20];
  ASSERT_TRUE(GetProgramHeap().heap.Init(heap, sizeof(heap)));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[1].params.farPlane = 1234.0f;
  manager->cameraSlots[1].params.eye = {4.0f, 5.0f, 6.0f, 1.0f};
  ASSERT_TRUE(effects.viewCamera(1, &camera));
  EXPECT_EQ(camera.farPlane, 1234.0f);
  EXPECT_EQ(camera.eye.y, 5.0f);
  EXPECT_FALSE(effects.viewCamera(2, &camera));
  // A slot's hide byte is its full-height byte; a slot past the two is
  // never hidden.
  manager->cameraSlots[0].fullHeight = 0;
  manager->cameraSlots[1].fullHeight = 1;
  EXPECT_FALSE(effects.viewHidden(0));
  EXPECT_TRUE(effects.viewHidden(1));
  EXPECT_FALSE(effects.viewHidden(2));
  manager->cameraSlots[1].fullHeight = 0;
  EXPECT_FALSE(effects.viewHidden(1));
  // The distance to the nearest camera: the second only in split view.
  manager->cameraSlots[0].params.eye = {0.0f, 0.0f, 0.0f, 1.0f};
  manager->splitView = 0;
  EXPECT_FLOAT_EQ(effects.nearestViewDistance(hxgl::S_VECTOR4{4.0f, 5.0f, 9.0f, 1.0f}), std::sqrt(122.0f));
  DestroyRenderMgr();
  EXPECT_FALSE(std::isfinite(effects.nearestViewDistance(hxgl::S_VECTOR4{})));
  EXPECT_FALSE(effects.viewHidden(0)) << "no manager";
  RemoveGameServices();
}

// The program heap in `heap`, then the shell's services on a new system.
void InstallShellOnHeap(GameSystem* system, uint8_t* heap, uint32_t size) {
  ASSERT_TRUE(GetProgramHeap().heap.Init(heap, size));
  InitGameSystem(system);
  InstallGameServices(system);
}

// The stage effects sit on the stage's objects with the light manager's
// lights and the battle sound manager's sounds; without their owners they
// get none of them.
TEST(GameServices, TheStageEffectsReachTheStageObjectsLightsAndSounds) {
  alignas(16) static uint8_t heap[4u << 20];
  GameSystem system;
  ASSERT_NO_FATAL_FAILURE(InstallShellOnHeap(&system, heap, sizeof(heap)));
  const Effect::EffectServices& effects = Effect::GetEffectServices();
  hxgl::S_MATRIX44 matrix{};
  EXPECT_FALSE(effects.stageObjectMatrix(0, &matrix)) << "no stage object set";
  uint32_t handle = 77;
  EXPECT_FALSE(effects.playPositionalSe(583, hxgl::S_VECTOR4{}, &handle)) << "no battle sound manager";
  EXPECT_EQ(handle, 77u);
  EXPECT_FALSE(effects.isSePlaying(500));
  effects.stopSe(500);
  if (GetLightManager() != nullptr) DestroyLightManager();
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  EXPECT_EQ(effects.addDynamicLight(1, 2, 3, at), kPointLightNone) << "no light manager";
  effects.moveDynamicLight(0, at);
  effects.releaseDynamicLight(0);

  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  const uint32_t light = effects.addDynamicLight(1, 2, 3, at);
  ASSERT_LT(light, kPointLightNone);
  EXPECT_EQ(lights->PointLiveCount(), 1u);
  EXPECT_EQ(lights->GetPointLight(light)->lightClass, 3);
  effects.moveDynamicLight(light, hxgl::S_VECTOR4{10.0f, 20.0f, 30.0f, 1.0f});
  const PointLight* moved = lights->GetPointLight(light);
  EXPECT_EQ(moved->position[1], 20.0f);
  EXPECT_EQ(moved->basePosition[2], 30.0f);
  EXPECT_EQ(moved->previousPosition[0], 10.0f);
  effects.releaseDynamicLight(light);
  EXPECT_EQ(lights->PointLiveCount(), 0u);
  effects.releaseDynamicLight(light);
  EXPECT_EQ(lights->PointLiveCount(), 0u) << "a free light is not returned twice";
  effects.moveDynamicLight(light, at);
  EXPECT_EQ(lights->GetPointLight(light)->position[0], 0.0f) << "a free light stays cleared";
  DestroyLightManager();
  RemoveGameServices();
}

// The actors' action effects reach the effect root's action manager.
TEST(GameServices, TheActorsActionEffectsReachTheActionManager) {
  alignas(16) static uint8_t heap[8u << 20];
  GameSystem system;
  ASSERT_NO_FATAL_FAILURE(InstallShellOnHeap(&system, heap, sizeof(heap)));
  const ActorServices& actor = GetActorServices();
  ActionEffectRequest request;
  request.ownerKey = 12;
  request.attach = 0;
  EXPECT_EQ(actor.requestActionEffect(&request, 41, -1), nullptr) << "no root";
  EXPECT_FALSE(actor.hasActionEffectOfKey(12, 41));
  ASSERT_NE(Effect::CreateEffectRoot(), nullptr);
  // No effect memory in this scene: the entry is kept without an object
  // until the manager's next step.
  EXPECT_EQ(actor.requestActionEffect(&request, 41, -1), nullptr);
  EXPECT_TRUE(actor.hasActionEffectOfKey(12, 41));
  EXPECT_FALSE(actor.hasActionEffectOfKey(13, 41));
  EXPECT_FALSE(actor.isEffectRootLoaded(41));
  actor.stopActionEffectsOfKey(12);
  EXPECT_FALSE(actor.hasActionEffectOfKey(12, 41));
  // Kind 55 is a new object of effect 72 at the placement.
  EXPECT_EQ(actor.requestActionEffectKind(55, &request, -1), nullptr);
  ASSERT_NE(Effect::g_pEffectRoot->actionManager.FindEntryOfKind(55, 12), nullptr);
  actor.stopActionEffectKindOfKey(12, 55, 0);
  EXPECT_EQ(Effect::g_pEffectRoot->actionManager.FindEntryOfKind(55, 12), nullptr);
  Effect::DestroyEffectRoot();
  RemoveGameServices();
}

// The shell's services over an effect root with a scene's memory while a
// scene frame runs: every operation on an effect object then waits in the
// root's deferred queue, where the tests read it.
class ShellEffectRootTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 80u << 20;

  void SetUp() override {
    alignas(16) static uint8_t heap[kHeapBytes];
    ASSERT_NO_FATAL_FAILURE(InstallShellOnHeap(&system_, heap, kHeapBytes));
  }
  void TearDown() override {
    Effect::DestroyEffectRoot();
    effects_.reset();
    RemoveGameServices();
  }
  // Done after the shell is in, so that the scene frame is the test's.
  void StartDeferringRoot() {
    effects_.emplace();
    (*effects_)->sceneFrameCurrent = [] { return true; };
    root_ = Effect::CreateEffectRoot();
    ASSERT_NE(root_, nullptr);
    ASSERT_TRUE(root_->SetUpMemory());
  }
  // The deferred operation of `kind` on `object`; null when none waits.
  const Effect::EffectOperateRecord* Deferred(int32_t kind, const Effect::CNormalEffectObject* object) const {
    for (uint32_t i = 0; i < Effect::CEffectOperateManager::kRecordCount; ++i) {
      const Effect::EffectOperateRecord* record = root_->queueB.GetRecord(i);
      if (record->kind == kind && record->object == object) return record;
    }
    return nullptr;
  }
  static hxgl::S_MATRIX44 At(float x, float y, float z) {
    hxgl::S_MATRIX44 m{};
    const hxgl::S_VECTOR4 t{x, y, z, 1.0f};
    hxgl::MatrixTranslation(&m, &t);
    return m;
  }

  GameSystem system_;
  std::optional<ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices>> effects_;
  Effect::SEffectRoot* root_ = nullptr;
};

// The player links' and unit outlines' effects by handle: made at a
// transform, moved, stopped and ended at once, played once without a
// handle; none without a root or an object.
TEST_F(ShellEffectRootTest, TheActorsLinkAndOutlineEffectsReachTheEffectObjects) {
  const ActorServices& actor = GetActorServices();
  const hxgl::S_MATRIX44 span = At(100.0f, 0.0f, 200.0f);
  EXPECT_EQ(actor.createEffect(2441, &span), 0u) << "no root";
  EXPECT_FALSE(actor.placeEffect(Effect::MakeEffectHandle(2441, 0), &span));
  ASSERT_NO_FATAL_FAILURE(StartDeferringRoot());

  const uint32_t handle = actor.createEffect(2441, &span);
  Effect::CNormalEffectObject* edge = Effect::FindEffectObject(handle);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->GetId(), 2441);
  const Effect::EffectOperateRecord* play = Deferred(Effect::EOP_PLAY_SCALED, edge);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->matrix.m[3][2], 200.0f);
  EXPECT_EQ(play->scale, 1.0f);

  const hxgl::S_MATRIX44 moved = At(300.0f, 0.0f, 400.0f);
  EXPECT_TRUE(actor.placeEffect(handle, &moved));
  const Effect::EffectOperateRecord* place = Deferred(Effect::EOP_SET_MATRIX, edge);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->matrix.m[3][0], 300.0f);
  EXPECT_FALSE(actor.placeEffect(Effect::MakeEffectHandle(2441, 1), &moved)) << "no such object";

  actor.stopEffect(handle);
  const Effect::EffectOperateRecord* stop = Deferred(Effect::EOP_STOP, edge);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->fade, 0);
  actor.endEffect(handle);
  const Effect::EffectOperateRecord* end = Deferred(Effect::EOP_END, edge);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->fade, 0);
  const uint32_t queued = root_->queueB.GetQueuedCount();
  actor.stopEffect(Effect::MakeEffectHandle(2681, 0));
  actor.endEffect(Effect::MakeEffectHandle(2441, 1));
  EXPECT_EQ(root_->queueB.GetQueuedCount(), queued) << "invalid or gone handles are ignored";

  // A one-shot edge is a new object of its own, one per call.
  actor.playEffectOnce(2444, &span);
  actor.playEffectOnce(2444, &moved);
  Effect::CNormalEffectObject* first = Effect::GetFirstEffectObject(2444);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->nextInChain, nullptr);
  EXPECT_NE(Deferred(Effect::EOP_PLAY_SCALED, first), nullptr);
  EXPECT_NE(Deferred(Effect::EOP_PLAY_SCALED, first->nextInChain), nullptr);
}

// A link's action effect starts by its kind at the actor's place, keyed by
// its index; nothing without a root or an actor.
TEST_F(ShellEffectRootTest, TheLinksActionEffectStartsByKindAtTheActor) {
  ScopedServices<&GetActorServices, &InstallActorServices> kinds;
  UseFakeActorKinds(&*kinds);
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(SetUpActorManager(manager));
  CActDataBase* actor = PlaceTestActor(manager, 0, 5);
  ASSERT_NE(actor, nullptr);
  actor->GetEffect()->status = actor->GetStatus();  // as the spawn wires it
  actor->GetPosition()->Position = hxgl::S_VECTOR4{10.0f, 20.0f, 30.0f, 1.0f};
  kinds->startActionEffect(61, 5);  // no root: nothing
  ASSERT_NO_FATAL_FAILURE(StartDeferringRoot());
  // Kind 61 restarts the single-instance object of effect 49.
  static uint8_t attributes[Effect::kMaxEffectId + 1] = {};
  attributes[49] = Effect::kAttrSingleInstance;
  root_->resources.EffectAttributeTable = attributes;
  kinds->startActionEffect(61, 6);
  EXPECT_EQ(Effect::GetFirstEffectObject(49), nullptr) << "no actor at index 6";
  kinds->startActionEffect(61, 5);
  Effect::CNormalEffectObject* object = Effect::GetFirstEffectObject(49);
  ASSERT_NE(object, nullptr);
  const Effect::EffectOperateRecord* start = Deferred(Effect::EOP_START, object);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->matrix.m[3][0], 10.0f);
  EXPECT_EQ(start->matrix.m[3][1], 20.0f);
  EXPECT_EQ(start->matrix.m[3][2], 30.0f);
  root_->resources.EffectAttributeTable = nullptr;
  DestroyActorSystem();
  ResetActorSystem();
}

// A view's ambient effects are the weather records of its group (kind -1
// stops them all), and the weather follows the view's bound actor, the
// origin without one.
TEST(GameServices, TheStagesAmbientEffectsAreTheWeatherRecordsOfTheView) {
  alignas(16) static uint8_t heap[8u << 20];
  GameSystem system;
  ASSERT_NO_FATAL_FAILURE(InstallShellOnHeap(&system, heap, sizeof(heap)));
  const StageServices& stage = GetStageServices();
  stage.startAmbientEffect(1, 4);
  EXPECT_FALSE(stage.hasAmbientEffect(1, 4)) << "no root";
  ASSERT_NE(Effect::CreateEffectRoot(), nullptr);
  GetBattleRequest()->stageId = 1;
  Effect::CWeatherEffectManager& weather = Effect::g_pEffectRoot->weatherManager;
  stage.startAmbientEffect(1, 4);
  stage.startAmbientEffect(1, 5);
  stage.startAmbientEffect(0, 5);
  EXPECT_EQ(weather.GetRecord(1, 4)->active, 1);
  EXPECT_EQ(weather.GetRecord(1, 4)->ids[0], 1620);
  EXPECT_EQ(weather.GetRecord(0, 4)->active, 0);
  // No effect memory in this scene: nothing runs.
  EXPECT_FALSE(stage.hasAmbientEffect(1, 4));
  stage.stopAmbientEffects(1, 4);
  EXPECT_EQ(weather.GetRecord(1, 4)->active, 0);
  EXPECT_EQ(weather.GetRecord(1, 5)->active, 1);
  stage.stopAmbientEffects(1, -1);
  EXPECT_EQ(weather.GetRecord(1, 5)->active, 0);
  EXPECT_EQ(weather.GetRecord(0, 5)->active, 1);
  Effect::DestroyEffectRoot();
  ResetBattleRequest();

  const hxgl::S_VECTOR4 at = Effect::GetEffectServices().boundActorPosition(1);
  EXPECT_EQ(at.x, 0.0f);
  EXPECT_EQ(at.y, 0.0f);
  EXPECT_EQ(at.z, 0.0f);
  RemoveGameServices();
}

// The battle presentation: the scenes set it up, blend its lights and
// release it through the mode services; its spot lights are the light
// manager's and its camera motions reach the Motion camera once.
TEST(GameServices, TheBattlePresentationReachesTheLightsCamerasAndScenes) {
  alignas(16) static uint8_t heap[4u << 20];
  GameSystem system;
  ASSERT_NO_FATAL_FAILURE(InstallShellOnHeap(&system, heap, sizeof(heap)));
  const ViewServices& view = GetViewServices();
  const ModeServices& mode = GetModeServices();
  BattleFxCameraMotion motion{};
  EXPECT_FALSE(view.takeBattleFxCameraMotion(0, &motion)) << "no director";
  EXPECT_EQ(view.battleFxMotionStep(0), static_cast<float>(GetCurrentTicksPerFrame()));
  EXPECT_NE(mode.stepBattleFxView, ModeServices{}.stepBattleFxView);

  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  mode.setUpMenuBattleFx();
  ASSERT_NE(GetBattleFxShared(), nullptr);
  ASSERT_NE(GetBattleFxPerSide(), nullptr);
  ASSERT_NE(Effect::g_pPlayerEffectSlots, nullptr);
  EXPECT_TRUE(GetBattleFxPerSide()->HasWorkArea());
  EXPECT_EQ(lights->SpotLiveCount(), 2u) << "a spot record per side";
  EXPECT_FALSE(view.takeBattleFxCameraMotion(1, &motion)) << "no motion asked for";
  mode.stepBattleFxView(0);
  mode.releaseBattleFxWorld();
  EXPECT_EQ(lights->SpotLiveCount(), 0u);
  EXPECT_FALSE(GetBattleFxPerSide()->HasWorkArea());
  mode.destroyBattleFxObjects();
  EXPECT_EQ(GetBattleFxShared(), nullptr);
  EXPECT_EQ(GetBattleFxPerSide(), nullptr);
  EXPECT_EQ(Effect::g_pPlayerEffectSlots, nullptr);
  DestroyLightManager();
  RemoveGameServices();
}

// The Motion camera plays the director's motion out of the resources'
// work heap, and the scene frees that heap (its world release, or the
// effect objects' destruction) before it releases its camera slots: each
// release has the camera let go of the motion and go back to the follow
// camera first. A demo event's camera in the other slot plays on.
TEST(GameServices, TheBattlePresentationsReleasesEndItsMotionCamerasFirst) {
  alignas(16) static uint8_t heap[4u << 20];
  GameSystem system;
  ASSERT_NO_FATAL_FAILURE(InstallShellOnHeap(&system, heap, sizeof(heap)));
  const ModeServices& mode = GetModeServices();
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  CView cameras[kViewModuleSlotCount];
  for (CView& camera : cameras) ResetCamera(&camera, nullptr);
  CView* const bound[kViewModuleSlotCount] = {&cameras[0], &cameras[1]};
  const std::vector<uint8_t> file =
      datawriters::BuildBattleFxCameraMotionFile({{2, datawriters::BuildA2g(datawriters::SampleA2g())}});
  struct Case {
    const char* name;
    void (*release)();
  };
  const Case cases[] = {{"world release", mode.releaseBattleFxWorld},
                        {"objects destroyed", mode.destroyBattleFxObjects}};
  for (const Case& c : cases) {
    mode.setUpMenuBattleFx();
    BattleFxPerSide* perSide = GetBattleFxPerSide();
    ASSERT_NE(perSide, nullptr);
    const auto size = static_cast<uint32_t>(file.size());
    ASSERT_TRUE(ReadBattleFxCameraMotions(file.data(), size, &perSide->workHeap, &perSide->common));
    const hxgl::CMotionData2* track = perSide->FindCommonCameraMotion(2);
    ASSERT_NE(track, nullptr);
    // Both slots run the Motion camera, slot 0 on the director's motion
    // (sub-kind 0), slot 1 on a demo event's (3).
    RequestViewModule(slots, 0, 1, 1);
    RequestViewModule(slots, 1, 1, 1);
    UpdateViewModules(slots, bound, 1.0f);
    CViewModuleMotion* playing[kViewModuleSlotCount] = {};
    for (int32_t slot = 0; slot < kViewModuleSlotCount; ++slot) {
      ASSERT_NE(slots->active[slot], nullptr) << c.name;
      ASSERT_TRUE(IsMotionViewActive(slot)) << c.name;
      playing[slot] = static_cast<CViewModuleMotion*>(slots->active[slot]);
      playing[slot]->motion = track;
      playing[slot]->subKind = slot == 0 ? 0 : 3;
      slots->pendingKind[slot] = -1;
    }
    c.release();
    EXPECT_EQ(playing[0]->motion, nullptr) << c.name;
    EXPECT_EQ(slots->pendingKind[0], 0) << c.name << ": back to the follow camera";
    EXPECT_EQ(playing[1]->motion, track) << c.name << ": the demo's camera plays on";
    EXPECT_EQ(slots->pendingKind[1], -1) << c.name;
    playing[1]->motion = nullptr;
  }
  mode.destroyBattleFxObjects();
  DestroyViewModuleSlots();
  RemoveGameServices();
}

// Texts draw in the second table of the text colour block, and in opaque
// black while the block is not loaded.
TEST(GameServices, TextColoursAreTheSecondTableOfTheColourBlock) {
  alignas(16) static uint8_t arena[64 * 1024];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  ReleaseTextColourTable();
  EXPECT_EQ(GetUiServices().textColours(), nullptr);
  ASSERT_TRUE(LoadTextColourTable());
  EXPECT_EQ(GetUiServices().textColours(), GetTextColourTable() + kTextColourBlock);
  ReleaseTextColourTable();
  RemoveGameServices();
  EXPECT_EQ(GetUiServices().textColours(), nullptr);
}

// Frames and bars take their slices from the table of file 9, and none
// while it is not loaded.
TEST(GameServices, LayoutTableIsTheTableOfFileNine) {
  alignas(16) static uint8_t arena[64 * 1024];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  ReleaseUiColourTable();
  EXPECT_EQ(GetUiServices().layoutTable(), nullptr);
  ASSERT_TRUE(LoadUiColourTable());
  EXPECT_EQ(static_cast<const void*>(GetUiServices().layoutTable()), static_cast<const void*>(GetUiColourTable()));
  ReleaseUiColourTable();
  RemoveGameServices();
  EXPECT_EQ(GetUiServices().layoutTable(), nullptr);
}

// The actors' and the user interface's sounds as the shell installs them,
// played against a battle sound manager over the sound-effect manager on
// the capture output: each reaches the manager and leaves a playing slot
// (or a handle that moves). The shell's set is taken before the sound
// fixture installs its own services, since removing the game services
// clears them.
class GameServicesBattleSoundTest : public SoundDeviceFixture {
 protected:
  static void SetUpTestSuite() {
    GameSystem system;
    InitGameSystem(&system);
    InstallGameServices(&system);
    shellActor_ = GetActorServices();
    shellGimmick_ = GetGimmickServices();
    shellUi_ = GetUiServices();
    RemoveGameServices();
  }
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    // A unit whose officer record names a row with a loaded bank, so the
    // action sounds and voices are not refused.
    BattleSoundQueries& q = soundServices_->battle;
    q.playerUnit = [](int32_t) { return -1; };
    q.playerPosition = [](int32_t, hxsl::Vec4* out) {
      *out = hxsl::Vec4{0.0f, 0.0f, 0.0f, 1.0f};
      return true;
    };
    q.unitVoiceInfo = [](int32_t, BattleUnitVoiceInfo* out) {
      *out = BattleUnitVoiceInfo{};
      out->hasRow = true;
      out->characterId = 3000;  // keeps the cue given
      out->modelIndex = 0;
      return true;
    };
    // Banks 0..9 and officer bank 0 (voice type 0).
    datawriters::LinkDataArchiveWriter writer;
    const int cues[] = {18, 128, 128, 89, 42, 42, 42, 42, 42, 128};
    for (int bank = 0; bank < 10; ++bank) writer.AddStored(30416 + bank, SoundBankFile(cues[bank]));
    writer.AddStored(30417 + 11, SoundBankFile(28));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitSoundManagers());
    LoadSoundManagersInitialData();
    ASSERT_TRUE(AcquireVoiceTypeBank(0));
    ASSERT_TRUE(CreateBattleSoundManager());
  }
  void TearDown() override {
    ReleaseBattleSoundManager();
    ReleaseSoundManagers();
    SoundDeviceFixture::TearDown();
  }
  static const SeVoiceSlot* PlayingSlot(int32_t handle) {
    const int32_t i = GetSeManager()->FindSlot(handle);
    return i >= 0 ? &GetSeManager()->Slot(i) : nullptr;
  }
  static ActorServices shellActor_;
  static GimmickServices shellGimmick_;
  static UiServices shellUi_;
};
ActorServices GameServicesBattleSoundTest::shellActor_;
GimmickServices GameServicesBattleSoundTest::shellGimmick_;
UiServices GameServicesBattleSoundTest::shellUi_;

// The user interface's sound member plays the id it is given: the system
// sounds as before, and the ids of a window's own sounds past that range.
// Ids outside every range play nothing.
TEST_F(GameServicesBattleSoundTest, TheUiSoundMemberPlaysAnyKnownId) {
  struct Case {
    int32_t id;
    int32_t playing;
  };
  const Case cases[] = {{1, 1},  {3, 1},  {5, 1},  {7, 1},  {17, 1}, {50, 1}, {kSeOfficerFirst + 4, 1},
                        {-1, 0}, {kSeIdLast + 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    shellUi_.playSystemSe(c.id, 1.0f);
    EXPECT_EQ(CountSePlaying(c.id), c.playing);
  }
}

// The gimmicks' sounds: the SE manager's request keeps the caller's factor
// (the ship's sailing sound), the battle's positional sound follows its
// source, and a hit sound at a point goes through the SE manager, so it is
// heard without a battle sound manager, which the battle's sound needs.
TEST_F(GameServicesBattleSoundTest, TheGimmicksSoundsKeepTheirFactorAndReachTheirManagers) {
  const GimmickServices& gimmick = shellGimmick_;
  const hxgl::S_VECTOR4 at{100.0f, 0.0f, 0.0f, 1.0f};

  const int32_t managed = gimmick.playManagedSe(52, 1.0f, 0.25f, 60);
  const SeVoiceSlot* slot = PlayingSlot(managed);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->id, 52);
  EXPECT_FLOAT_EQ(slot->factor, 0.25f) << "the caller's factor, not the id's";
  EXPECT_EQ(slot->state & kSeSlotPositional, 0u);

  const int32_t positional = gimmick.playPositionalSe(53, &at, 1.0f, 0);
  slot = PlayingSlot(positional);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->id, 53);
  EXPECT_NE(slot->state & kSeSlotPositional, 0u);
  EXPECT_TRUE(gimmick.isSoundPlaying(positional));
  const hxgl::S_VECTOR4 moved{-50.0f, 10.0f, 20.0f, 1.0f};
  gimmick.setSoundPosition(positional, &moved);
  EXPECT_EQ(slot->position.x, -50.0f) << "the running sound follows its source";

  ReleaseBattleSoundManager();
  gimmick.playSeAt(54, &at);
  EXPECT_EQ(CountSePlaying(54), 1) << "a hit sound needs no battle";
  EXPECT_EQ(gimmick.playPositionalSe(55, &at, 1.0f, 0), 0) << "the battle's sound needs the battle";
  EXPECT_EQ(CountSePlaying(55), 0);
}

TEST_F(GameServicesBattleSoundTest, TheActorsSoundsReachTheBattleSoundManager) {
  const ActorServices& actor = shellActor_;
  const hxgl::S_VECTOR4 at{100.0f, 0.0f, 0.0f, 1.0f};

  actor.playActionSe(22, &at, 3, 1.0f);
  EXPECT_EQ(CountSePlaying(ActionSeId(22)), 1) << "action index 22 plays its table id";

  actor.playUnitVoice(4, 3, 1);
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 4), 1) << "the unit's officer bank, cue 4";

  actor.playScreenSe(50);
  EXPECT_EQ(CountSePlaying(50), 1);
  actor.playBattleSe(51);
  EXPECT_EQ(CountSePlaying(51), 1);

  const uint32_t started = actor.startActionSe(30, &at, 3);
  ASSERT_NE(PlayingSlot(static_cast<int32_t>(started)), nullptr) << "the started action sound is kept by its handle";
  EXPECT_EQ(PlayingSlot(static_cast<int32_t>(started))->id, ActionSeId(30));

  uint32_t handle = 0;
  ASSERT_TRUE(actor.playPositionalSe(60, &at, &handle));
  const SeVoiceSlot* slot = PlayingSlot(static_cast<int32_t>(handle));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->id, 60);
  EXPECT_NE(slot->state & kSeSlotPositional, 0u);
  const hxgl::S_VECTOR4 moved{-50.0f, 10.0f, 20.0f, 1.0f};
  actor.moveSound(handle, &moved);
  EXPECT_EQ(slot->position.x, -50.0f) << "the running sound follows the point";
  EXPECT_EQ(slot->position.z, 20.0f);
}

// Without a battle sound manager the actors' sounds play nothing and hand
// back no handle; a halted battle refuses them too.
TEST_F(GameServicesBattleSoundTest, NoManagerOrAHaltedBattlePlaysNothing) {
  const ActorServices& actor = shellActor_;
  const hxgl::S_VECTOR4 at{100.0f, 0.0f, 0.0f, 1.0f};
  for (bool halted : {false, true}) {
    if (halted) {
      ASSERT_TRUE(CreateBattleSoundManager());
      HaltBattleSound();
    } else {
      ReleaseBattleSoundManager();
    }
    actor.playActionSe(22, &at, 3, 1.0f);
    actor.playUnitVoice(4, 3, 1);
    actor.playScreenSe(50);
    actor.playBattleSe(51);
    EXPECT_EQ(actor.startActionSe(30, &at, 3), 0u) << halted;
    uint32_t handle = 9;
    EXPECT_FALSE(actor.playPositionalSe(60, &at, &handle)) << halted;
    EXPECT_EQ(handle, 9u) << "no handle given back";
    for (int32_t id : {ActionSeId(22), kSeOfficerFirst + 4, 50, 51, ActionSeId(30), 60}) {
      EXPECT_EQ(CountSePlaying(id), 0) << id << " halted " << halted;
    }
  }
}

// A gimmick part's effect slot starts on the stage effect manager: on the
// part, with the slot's own placement, when the part owns it; in the world,
// with the placement carried through the part's pose, when it does not;
// a caller's position and angles win. A slot without an effect starts
// nothing; a stop reaches the entry. The one-shot effects start on the
// game effect managers at the matrix.
TEST_F(ShellEffectRootTest, TheGimmicksEffectsReachTheStageEffectManagerAndTheOneShots) {
  const GimmickServices& gimmicks = GetGimmickServices();
  StagePartEffectPlacement placements[2];
  placements[0].position = {10.0f, 20.0f, 30.0f, 1.0f};
  placements[0].angles = {0.5f, 0.0f, 0.0f, 0.0f};
  placements[0].effectId = 5;
  placements[1].effectId = 600;  // no effect
  StagePartEffectDefinition effects;
  effects.effectSlotCount = 2;
  effects.placements = placements;
  StageObjectEntry part;
  part.effectDefinition = &effects;
  part.worldMatrix = At(100.0f, 0.0f, 0.0f);
  EXPECT_EQ(gimmicks.startStageEffect(&part, 0, 7, nullptr, nullptr), -1) << "no root";
  ASSERT_NO_FATAL_FAILURE(StartDeferringRoot());
  Effect::CStageEffectManager& stage = root_->stageManager;

  const int32_t onPart = gimmicks.startStageEffect(&part, 0, 7, nullptr, nullptr);
  ASSERT_GE(onPart, 0);
  const Effect::StageEffectEntry* entry = stage.FindEntry(onPart);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, 5);
  EXPECT_EQ(entry->stageObject, 7);
  EXPECT_EQ(entry->state, Effect::kStageStartRequested);
  EXPECT_EQ(entry->position[0], 10.0f) << "local to the part";
  EXPECT_EQ(entry->orientation[0], 0.5f);

  const int32_t inWorld = gimmicks.startStageEffect(&part, 0, -1, nullptr, nullptr);
  ASSERT_GE(inWorld, 0);
  ASSERT_NE(inWorld, onPart);
  entry = stage.FindEntry(inWorld);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->stageObject, -1);
  EXPECT_FLOAT_EQ(entry->position[0], 110.0f) << "through the part's pose";
  EXPECT_FLOAT_EQ(entry->position[2], 30.0f);
  EXPECT_NEAR(entry->orientation[0], 0.5f, 1e-5f);

  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  const hxgl::S_VECTOR4 angles{0.0f, 1.5f, 0.0f, 0.0f};
  const int32_t placed = gimmicks.startStageEffect(&part, 0, 7, &at, &angles);
  ASSERT_GE(placed, 0);
  entry = stage.FindEntry(placed);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->position[2], 3.0f);
  EXPECT_EQ(entry->orientation[1], 1.5f);

  EXPECT_EQ(gimmicks.startStageEffect(&part, 1, 7, nullptr, nullptr), -1) << "the slot shows no effect";
  EXPECT_EQ(gimmicks.startStageEffect(&part, 2, 7, nullptr, nullptr), -1) << "the part has no such slot";
  EXPECT_EQ(gimmicks.startStageEffect(nullptr, 0, 7, nullptr, nullptr), -1);

  gimmicks.stopStageEffect(onPart);
  EXPECT_EQ(stage.FindEntry(onPart)->state, Effect::kStageStopRequested);
  gimmicks.stopStageEffect(400);  // no such entry: nothing

  static uint8_t attributes[Effect::kMaxEffectId + 1] = {};
  attributes[49] = Effect::kAttrSingleInstance;
  root_->resources.EffectAttributeTable = attributes;
  gimmicks.playEffectAt(49, nullptr);
  EXPECT_EQ(Effect::GetFirstEffectObject(49), nullptr) << "no matrix: nothing";
  const hxgl::S_MATRIX44 matrix = At(5.0f, 6.0f, 7.0f);
  gimmicks.playEffectAt(49, &matrix);
  Effect::CNormalEffectObject* object = Effect::GetFirstEffectObject(49);
  ASSERT_NE(object, nullptr);
  const Effect::EffectOperateRecord* start = Deferred(Effect::EOP_START, object);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->matrix.m[3][2], 7.0f);
  root_->resources.EffectAttributeTable = nullptr;
}

// The gimmicks' recorded paths are the active stage set's track A of their
// key in the gimmick parameter file, interpolated at 60 frames a second,
// with a key's hold bit as its attack flag; the water's high level is the
// float of its link id and a gust's box the vector of its parameter number.
// A key without a track, float or vector has none. The ships' rocking comes from the active stage settings.
TEST(GameServices, TheGimmicksPathsWaterLevelsGustsAndRockingComeFromTheActiveStageSet) {
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const GimmickServices& gimmick = GetGimmickServices();
  GimmickPathSample sample;
  float level = -1.0f;
  EXPECT_FALSE(gimmick.sampleGimmickPath(12, 0.0f, &sample)) << "no stage";
  EXPECT_FALSE(gimmick.waterHighLevel(12, &level));
  float width = -1.0f;
  float length = -1.0f;
  EXPECT_FALSE(gimmick.gustParameters(20, &width, &length)) << "no stage";

  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(2, 2));
  StageGimmickSet set;
  stage.root.sets[0].gimmickSet = &set;
  datawriters::GimmickParamFile params;
  params.AddFloat(12, 250.0f);
  params.AddVector(20, {400.0f, 3000.0f});  // a gust's width and length
  params.AddVector(21, {400.0f});           // a short row: no length
  params.AddTrack(2, 12, {{{0, 0, 0}, {0, 90, 0}, 0, 1}, {{0, 100, 0}, {0, 0, 0}, 60, 3}});
  params.AddTrack(1, 13, {{{5, 5, 5}, {0, 0, 0}, 0, 1}});  // track B is no path
  params.AddTrack(2, 14, {{{5, 5, 5}, {0, 0, 0}, 0, 0}});  // its first key is missing
  const std::vector<uint8_t> bytes = datawriters::BuildGimmickParamFile(params);
  TestAllocator allocator;
  ASSERT_EQ(LoadGimmickParamFile(&set.paramFile, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator),
            GIMMICK_PARAM_OK);

  struct Case {
    float time;
    float y;
    float yaw;
    bool attack;
    bool ended;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.5707963f, false, false},
      {0.5f, 50.0f, 0.7853982f, false, false},
      {1.0f, 100.0f, 0.0f, true, true},
      {3.0f, 100.0f, 0.0f, true, true},  // past the end: the last key, its flag too
  };
  for (const Case& c : cases) {
    sample = GimmickPathSample{};
    ASSERT_TRUE(gimmick.sampleGimmickPath(12, c.time, &sample)) << c.time;
    EXPECT_FLOAT_EQ(sample.position.y, c.y) << c.time;
    EXPECT_NEAR(sample.angles.y, c.yaw, 1e-5f) << c.time;
    EXPECT_EQ(sample.attack, c.attack) << c.time;
    EXPECT_EQ(sample.ended, c.ended) << c.time;
  }
  for (const int32_t key : {13, 14, 15, -1}) EXPECT_FALSE(gimmick.sampleGimmickPath(key, 0.0f, &sample)) << key;
  EXPECT_FALSE(gimmick.sampleGimmickPath(12, 0.0f, nullptr));

  ASSERT_TRUE(gimmick.waterHighLevel(12, &level));
  EXPECT_EQ(level, 250.0f);
  level = -1.0f;
  EXPECT_FALSE(gimmick.waterHighLevel(13, &level));
  EXPECT_FALSE(gimmick.waterHighLevel(-1, &level));
  EXPECT_EQ(level, -1.0f);
  EXPECT_FALSE(gimmick.waterHighLevel(12, nullptr));

  ASSERT_TRUE(gimmick.gustParameters(20, &width, &length));
  EXPECT_EQ(width, 400.0f);
  EXPECT_EQ(length, 3000.0f);
  ASSERT_TRUE(gimmick.gustParameters(21, &width, &length));
  EXPECT_EQ(width, 400.0f);
  EXPECT_EQ(length, 0.0f) << "the missing float is the table's zero";
  width = length = -1.0f;
  // The float of number 12 is no gust row; the gust keeps its empty box.
  for (const int32_t row : {12, 22, -1}) EXPECT_FALSE(gimmick.gustParameters(row, &width, &length)) << row;
  EXPECT_EQ(width, -1.0f);
  EXPECT_FALSE(gimmick.gustParameters(20, nullptr, &length));

  ReleaseGimmickParamFile(&set.paramFile, &allocator);
  stage.root.sets[0].gimmickSet = nullptr;

  // The ships rock as far as the rocking table gives for the active stage
  // settings' sea direction (degrees); a direction past the table rocks
  // nothing.
  EXPECT_EQ(gimmick.shipRockingAngle(), 1.0f) << "no settings: row 0";
  StageSettings settings;
  stage.root.sets[0].settings = &settings;
  const struct {
    int32_t row;
    float degrees;
  } rows[] = {{0, 1.0f}, {2, 2.0f}, {6, 5.0f}, {9, 3.0f}, {10, 0.0f}, {-1, 0.0f}};
  for (const auto& r : rows) {
    settings.seaDirectionIndex = r.row;
    EXPECT_EQ(gimmick.shipRockingAngle(), r.degrees) << r.row;
  }
  stage.root.sets[0].settings = nullptr;
  RemoveGameServices();
}

}  // namespace
