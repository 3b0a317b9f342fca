// The battle scene's services as production has them without an owner's
// installation: the realm settlement's parameters come from the game
// parameter file; the battle AI's tuning parameters, which the battle
// scene installs from the battle's parameter file; and the menu model
// scene's release of the battle data, which it installs too; the parameter
// rows' stratagem levels, read from the battle parameter file.

#include "game/battle/scene/battle_scene_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_effect_emitters.h"
#include "game/actor/core/actor_queries.h"
#include "game/app/mode_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/master_data_load.h"
#include "game/effect/effect_play.h"
#include "game/stage/stage_env_requests.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

class BattleSceneServicesTest : public ArchiveFixture {
 protected:
  void TearDown() override { ReleaseFixedTables47And49(); }
};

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
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simulation;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagems;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> requestSetup;
  InstallBattleScene();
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
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simulation;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagems;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> requestSetup;
  InstallBattleScene();
  const StratagemServices& services = GetStratagemServices();
  EXPECT_EQ(services.playStratagemOnOfficer, &RunUnitActorAction);
  EXPECT_EQ(services.applyStratagemToUnit, &RunUnitActorAction);
  EXPECT_EQ(services.playStratagemAtArmy, &PlayStratagemAtArmy);
  EXPECT_EQ(services.setStageWeather, &RequestStageWeatherMode);
  EXPECT_EQ(services.playGameEffect, &Effect::PlayEffectAt);
}

// Leaving the menu model scene gives back the battle work and data tables
// through the battle scene's installation, as a battle's release does.
TEST_F(BattleSceneServicesTest, TheMenuModelScenesReleaseFreesTheBattleData) {
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simulation;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagems;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> requestSetup;
  InstallBattleScene();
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
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simulation;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagems;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> requestSetup;
  InstallBattleScene();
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

}  // namespace
