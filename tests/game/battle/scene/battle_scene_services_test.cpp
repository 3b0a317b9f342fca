// The battle scene's services as production has them without an owner's
// installation: the realm settlement's parameters come from the game
// parameter file.

#include "game/battle/scene/battle_scene_services.h"

#include <gtest/gtest.h>

#include "game/data/state/master_data_load.h"
#include "tests/game/data/archive/archive_fixture.h"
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

}  // namespace
