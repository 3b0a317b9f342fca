// The battle scene's services as production has them without an owner's
// installation: the realm settlement's parameters come from the game
// parameter file; the battle AI's tuning parameters, which the battle
// scene installs from the battle's parameter file; and the menu model
// scene's release of the battle data, which it installs too; the parameter
// rows' stratagem levels, read from the battle parameter file; and the
// scene's own services reaching the owners it sees: the battle state
// block's slot, the army AI's speed, the realm player's weapons, the
// battle purposes' open entries, the progress data's played battles, the
// scene copy as the cover picture and the main object's quit flag.

#include "game/battle/scene/battle_scene_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/actor_effect_emitters.h"
#include "game/actor/core/actor_queries.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_save_sections.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/stratagem/stratagem_base_picks.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_player_record.h"
#include "game/effect/effect_play.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_env_requests.h"
#include "game/ui/screen_render_textures.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_battle_scene.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

class BattleSceneServicesTest : public ArchiveFixture {
 protected:
  void TearDown() override { ReleaseFixedTables47And49(); }
};

// Leaving the scope puts back every set the scene's installation changed,
// so no later test meets the battle's answers: the stage gimmicks' set and
// the escorts' (installed by value) among them.
TEST(BattleSceneInstallScope, LeavesNoSetOfTheBattleBehind) {
  const ModeServices* modes = &GetModeServices();
  const BattleSimServices* simulation = &GetBattleSimServices();
  const GimmickServices* gimmicks = &GetGimmickServices();
  const BattleAiServices* ai = &GetBattleAiServices();
  const StratagemServices* stratagems = &GetStratagemServices();
  const BattleTaskOps* tasks = &GetBattleTaskOps();
  const BattleRequestSetupOps* requestSetup = &GetBattleRequestSetupOps();
  const BattleSceneServices* scene = &GetBattleSceneServices();
  const auto escortItem = GetEscortOps().unitLinkedItem;
  const auto dropItem = GetGimmickServices().dropBattleItem;
  {
    ScopedBattleScene installed;
    ASSERT_NE(GetGimmickServices().dropBattleItem, dropItem) << "the battle drops the gimmicks' items";
    ASSERT_NE(GetEscortOps().unitLinkedItem, escortItem);
  }
  EXPECT_EQ(&GetModeServices(), modes);
  EXPECT_EQ(&GetBattleSimServices(), simulation);
  EXPECT_EQ(&GetGimmickServices(), gimmicks);
  EXPECT_EQ(GetGimmickServices().dropBattleItem, dropItem);
  EXPECT_EQ(&GetBattleAiServices(), ai);
  EXPECT_EQ(&GetStratagemServices(), stratagems);
  EXPECT_EQ(&GetBattleTaskOps(), tasks);
  EXPECT_EQ(&GetBattleRequestSetupOps(), requestSetup);
  EXPECT_EQ(&GetBattleSceneServices(), scene);
  EXPECT_EQ(GetEscortOps().unitLinkedItem, escortItem);
}

TEST_F(BattleSceneServicesTest, SettlementParametersAreTheParameterFilesEntries) {
  const BattleSceneServices defaults{};
  ASSERT_NE(defaults.gameParameter, nullptr) << "the settlement would read every parameter as 0";
  EXPECT_EQ(defaults.gameParameter(58), 0) << "no file yet";
  datawriters::MasterArchiveWriter master;
  // The captives kept and an escape chance, in thousandths as stored; a
  // value that a float division would not keep exact stays whole.
  master.SetParameter(kParameterFileAId, 58, 2000);
  master.SetParameter(kParameterFileAId, 57, 40999);
  master.SetParameter(kParameterFileAId, 96, 16777217);
  master.SetParameter(kParameterFileBId, 0, 0);
  ASSERT_TRUE(WriteArchive(master.Build()));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(LoadFixedTables47And49());
  EXPECT_EQ(defaults.gameParameter(58), 2000);
  EXPECT_EQ(defaults.gameParameter(57), 40999);
  EXPECT_EQ(defaults.gameParameter(96), 16777217);
  EXPECT_EQ(defaults.gameParameter(-1), 0);
  EXPECT_EQ(defaults.gameParameter(100000), 0);
}

TEST_F(BattleSceneServicesTest, TheBattleAiReadsItsTuningParametersFromTheBattleParameterFile) {
  ScopedBattleScene installed;
  int32_t value = 7;
  EXPECT_FALSE(GetBattleAiServices().tuningParameter(21, &value)) << "no file yet";
  EXPECT_EQ(value, 7);

  datawriters::MasterArchiveWriter master;
  // The realm's file holds other values at the same entries: only the
  // battle's file is read, in thousandths as stored.
  master.SetParameter(kParameterFileAId, 21, 111);
  master.SetParameter(kParameterFileAId, 84, 222);
  master.SetParameter(kParameterFileBId, 21, 30500);
  master.SetParameter(kParameterFileBId, 84, -1500);
  master.SetParameter(kParameterFileBId, 89, 0);
  ASSERT_TRUE(WriteArchive(master.Build()));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(LoadFixedTables47And49());
  const auto read = [](int32_t entry) {
    int32_t out = 7;
    EXPECT_TRUE(GetBattleAiServices().tuningParameter(entry, &out)) << entry;
    return out;
  };
  EXPECT_EQ(read(21), 30500);
  EXPECT_EQ(read(84), -1500);
  EXPECT_EQ(read(88), 0);
  EXPECT_EQ(read(89), 0) << "the file's last entry";
  // Entries the file does not hold are no parameter.
  for (const int32_t entry : {90, -1, 100000}) {
    value = 7;
    EXPECT_FALSE(GetBattleAiServices().tuningParameter(entry, &value)) << entry;
    EXPECT_EQ(value, 7) << entry;
  }
}

// The casts are shown and the weather handed on through their owners:
// the actors' effect records and emitters, the stage environment and the
// game effect managers.
TEST_F(BattleSceneServicesTest, StratagemCastsAndWeatherReachTheActorsAndTheStage) {
  ScopedBattleScene installed;
  const StratagemServices& services = GetStratagemServices();
  EXPECT_EQ(services.playStratagemOnOfficer, &RunUnitActorAction);
  EXPECT_EQ(services.applyStratagemToUnit, &RunUnitActorAction);
  EXPECT_EQ(services.playStratagemAtArmy, &PlayStratagemAtArmy);
  EXPECT_EQ(services.setStageWeather, &RequestStageWeatherMode);
  EXPECT_EQ(services.playGameEffect, &Effect::PlayEffectAt);
}

// The stratagems' base picks are the battle's own, and their summons come
// from the battle data's summon pool with the reinforcement template their
// value names.
TEST_F(BattleSceneServicesTest, StratagemBasePicksAndSummonsReachTheBattleData) {
  ScopedBattleScene installed;
  ScopedBattleData data;
  const StratagemServices& services = GetStratagemServices();
  EXPECT_EQ(services.pickStratagemBase, &PickStratagemBase);
  EXPECT_EQ(services.collectTargetBases, &CollectTargetBases);

  data->templates.reinforcements[3].side = 1;
  data->templates.reinforcements[3].level = 7;
  BattleOrderEntry entry{};
  ASSERT_TRUE(services.summonTemplate(3, &entry));
  EXPECT_EQ(entry.side, 1);
  EXPECT_EQ(entry.level, 7);
  for (const int32_t value : {-1, kReinforcementKinds}) EXPECT_FALSE(services.summonTemplate(value, &entry)) << value;

  GetGameModeState()->frameCounter.store(500);
  ASSERT_EQ(services.allocSummonSlot(), 0);
  StratagemSummonRecord summon{1, 3, 0, kFirstSummonedArmy, 600, {10.0f, 0.0f, 20.0f, 1.0f}};
  data->armies[kFirstSummonedArmy].side = 1;
  data->armies[kFirstSummonedArmy].flags = 0;
  services.storeSummonRecord(summon);
  EXPECT_EQ(data->summons.records[0].army, kFirstSummonedArmy);
  EXPECT_EQ(data->summons.records[0].summonTick, 500u);
  EXPECT_EQ(data->summons.records[0].point[2], 20.0f);
  EXPECT_EQ(services.allocSummonSlot(), 1) << "slot 0's summon still lives";
  GetGameModeState()->frameCounter.store(1100);
  EXPECT_EQ(services.allocSummonSlot(), 0) << "its lifetime ran out";
  GetGameModeState()->frameCounter.store(0);
}

// Leaving the menu model scene gives back the battle work and data tables
// through the battle scene's installation, as a battle's release does.
TEST_F(BattleSceneServicesTest, TheMenuModelScenesReleaseFreesTheBattleData) {
  ScopedBattleScene installed;
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  ASSERT_NE(AllocBattleData(), nullptr);
  ASSERT_NE(GetBattleDataBlock(), nullptr);
  GetModeServices().releaseMenuBattleWork();
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  // Nothing left to release: a second leave does nothing.
  GetModeServices().releaseMenuBattleWork();
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
}

// The side's stratagem requests read a class's level index from the
// parameter rows the battle tables last loaded: byte 4 + class of the row,
// a signed byte.
TEST_F(BattleSceneServicesTest, StratagemLevelsComeFromTheBattleParameterRows) {
  ScopedBattleScene installed;
  datawriters::BattleFilesWriter files;
  files.parameterBase = 100;  // row 3's byte 6 is stored as 2181 = 0x885
  std::vector<uint8_t> image = files.Parameters();
  LinkDataContainer container;
  ASSERT_TRUE(container.Attach(0, image.data(), static_cast<uint32_t>(image.size())));
  BattleParameterTables& loaded = GetBattleTables().parameters;
  const BattleParameterTables before = loaded;
  ASSERT_TRUE(ReadBattleParameterTables(container, &loaded));
  container.Release();
  const StratagemServices& services = GetStratagemServices();
  EXPECT_EQ(services.parameterRowLevel(3, 2), -123);
  EXPECT_EQ(services.parameterRowLevel(21, 2), -1) << "no such row";
  EXPECT_EQ(services.parameterRowLevel(3, 21), -1) << "past the row";
  loaded.parameterRows[5][4 + 7] = 12;
  EXPECT_EQ(services.parameterRowLevel(5, 7), 12);
  loaded = before;
}

// Under game-mode flag 0x400 the request's officers go to the officer pair
// of the battle state block's current slot; another slot's pair keeps its
// officers, and a slot outside 0..28 takes none.
TEST_F(BattleSceneServicesTest, TheRequestsOfficersReachTheBattleStateBlocksSlot) {
  ScopedBattleScene installed;
  InitBattleStateBlock();
  BattleParamRecord& params = GetBattleStateBlock()->params;
  SetBattleParamSlot(&params, 6);
  BattleRequest request{};
  request.playerCount = 2;
  request.playerOfficer[0] = 120;
  request.playerOfficer[1] = 845;
  StoreRequestOfficersInBattleSlot(&request);
  EXPECT_EQ(GetBattleParamGroup3(&params, 6, 0), 120);
  EXPECT_EQ(GetBattleParamGroup3(&params, 6, 1), 845);
  EXPECT_EQ(GetBattleParamGroup3(&params, 5, 0), -1);
  EXPECT_EQ(GetBattleParamGroup3(&params, 7, 1), -1);
  // One player: only the first officer of the next slot is written.
  SetBattleParamSlot(&params, 7);
  request.playerCount = 1;
  StoreRequestOfficersInBattleSlot(&request);
  EXPECT_EQ(GetBattleParamGroup3(&params, 7, 0), 120);
  EXPECT_EQ(GetBattleParamGroup3(&params, 7, 1), -1);
  // No slot: nothing anywhere.
  SetBattleParamSlot(&params, -1);
  request.playerOfficer[0] = 300;
  StoreRequestOfficersInBattleSlot(&request);
  for (int32_t slot = 0; slot < kBattleParamElements; ++slot) {
    EXPECT_NE(GetBattleParamGroup3(&params, slot, 0), 300) << slot;
  }
  InitBattleStateBlock();
}

// The simulation section saves each army's speed by the army AI's rule: the
// record's own percent, the slowest while the army is held, 20 less in a
// slow march.
TEST_F(BattleSceneServicesTest, TheSavedArmySpeedIsTheArmyAisSpeed) {
  ScopedBattleScene installed;
  BattleSimBlock* sim = AllocSimBlock();
  ASSERT_NE(sim, nullptr);
  struct Case {
    int32_t army;
    uint8_t percent;
    uint8_t hold;
    int32_t state;
    uint8_t saved;
  };
  const Case cases[] = {
      {4, 130, 0, 0, 130},
      {5, 130, 1, 0, kArmySlowestPercent},
      {6, 100, 0, kArmyStateSlowMarch, 80},
      {7, 60, 0, kArmyStateSlowMarch, kArmySlowestPercent},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& record = sim->armies[c.army];
    record.byte100 = c.percent;
    record.holdByte = c.hold;
    record.stratagemStrengthBonus = 0;
    record.state = c.state;
  }
  std::vector<uint8_t> section(kSimulationSectionBytes);
  ASSERT_TRUE(WriteSimulationSection(section.data(), static_cast<uint32_t>(section.size())));
  constexpr uint32_t kArmyEntry = 128;
  constexpr uint32_t kSpeedByte = 116;
  for (const Case& c : cases) {
    EXPECT_EQ(section[static_cast<uint32_t>(c.army) * kArmyEntry + kSpeedByte], c.saved) << c.army;
  }
  FreeSimBlock();
}

// A realm battle's weapons taken become the realm player's own; without
// the record (no realm) nothing is kept and nothing fails.
TEST_F(BattleSceneServicesTest, ACollectedWeaponIsTheRealmPlayersOwn) {
  ScopedBattleScene installed;
  const auto collect = GetBattleSceneServices().collectWeapon;
  ASSERT_NE(collect, nullptr);
  collect(100);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  EXPECT_FALSE(TestOwnedWeapon(player, 100)) << "taken while there was no realm";
  collect(100);
  collect(kRealmWeaponIds - 1);
  collect(kRealmWeaponIds);
  EXPECT_TRUE(TestOwnedWeapon(player, 100));
  EXPECT_TRUE(TestOwnedWeapon(player, kRealmWeaponIds - 1));
  EXPECT_FALSE(TestOwnedWeapon(player, 101));
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
}

// The reduced battle step answers the application's busy test: busy once
// the program is asked to quit.
TEST_F(BattleSceneServicesTest, TheBusyTestHoldsOnceTheProgramQuits) {
  ScopedBattleScene installed;
  GameSystem* system = GetGameSystem();
  ASSERT_FALSE(system->IsQuitting());
  EXPECT_FALSE(TestAppBusyState());
  EXPECT_FALSE(StepReducedBattle()) << "no battle data: the step is skipped, the test answered";
  system->RequestQuit();
  EXPECT_TRUE(TestAppBusyState());
  EXPECT_TRUE(StepReducedBattle());
  system->quit.store(0);
  EXPECT_FALSE(TestAppBusyState());
}

// The settlement's progress bytes grow for the battle purposes still open
// (their second word 0); without the table none is.
TEST_F(BattleSceneServicesTest, AProgressEntryIsOpenWhileItsPurposeIs) {
  ScopedBattleScene installed;
  const auto open = GetBattleSceneServices().progressEntryOpen;
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open(3)) << "no purpose table";
  ASSERT_TRUE(AllocateBattlePurposeTable());
  BattlePurposeTable* table = GetBattlePurposeTable();
  SetBattlePurposeWord(GetBattlePurposeRecord(table, 3), 1, 7);
  EXPECT_TRUE(open(0));
  EXPECT_FALSE(open(3));
  EXPECT_TRUE(open(kBattlePurposeRecordCount - 1));
  EXPECT_FALSE(open(kBattlePurposeRecordCount));
  EXPECT_FALSE(open(-1));
  ReleaseBattlePurposeTable();
}

// A fought battle (0..255) becomes a played scenario of the live progress
// copy, the set the free mode lists its event battles from.
TEST_F(BattleSceneServicesTest, AFoughtBattleIsAPlayedScenario) {
  ScopedBattleScene installed;
  const auto mark = GetBattleSceneServices().markBattleFought;
  ASSERT_NE(mark, nullptr);
  mark(12);  // no progress data: nothing to write
  ASSERT_TRUE(AllocateGameProgressData());
  mark(12);
  mark(255);
  mark(256);
  const GameProgressData* data = GetGameProgressData();
  EXPECT_TRUE(TestProgressFlag(&data->copies[0], PROGRESS_SET_SECOND_256, 12));
  EXPECT_TRUE(TestProgressFlag(&data->copies[0], PROGRESS_SET_SECOND_256, 255));
  EXPECT_FALSE(TestProgressFlag(&data->copies[0], PROGRESS_SET_SECOND_256, 13));
  EXPECT_FALSE(TestProgressFlag(&data->copies[1], PROGRESS_SET_SECOND_256, 12)) << "the saved copy waits for a save";
  ReleaseGameProgressData();
}

// The cover of a paused battle shows the scene copy target of the 2D
// layer's render targets, the picture the frame runner copies the battle
// into; none before the table is made or after it is released.
class BattleSceneCoverTest : public hxgl::test::GfxDeviceTest {};

TEST_F(BattleSceneCoverTest, TheCoverPictureIsTheSceneCopyTarget) {
  ScopedBattleScene installed;
  const auto picture = GetBattleSceneServices().capturedScenePicture;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture(), nullptr) << "no render-target table yet";
  ASSERT_NE(MakeDevice(), nullptr);
  ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
  const hxgl::CDX9Texture* copy = GetScreenRenderTexture(kSceneCopyRenderTargetEntry);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(picture(), &copy->slot);
  EXPECT_NE(picture(), &GetScreenRenderTexture(kFloatRenderTargetEntry)->slot);
  DestroyScreenRenderTextures();
  EXPECT_EQ(picture(), nullptr);
}

}  // namespace
