// The battle data preparation over a real archive: the battle's files,
// written by the battle files writer, load into the scene's block and the
// preparation goes on past the load (sides and hostile masks, armies
// deployed into the side lists); the scene's release then lets go of the
// text tables before their buffers go.

#include <gtest/gtest.h>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/data/state/battle_request.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/battle_files_writer.h"

namespace {

constexpr int32_t kLoadMap = 12;
constexpr int32_t kLoadBattle = 21;

class PreparationLoadTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    GameModeState* mode = GetGameModeState();
    mode->flagsA.store(0);
    mode->flagsB.store(0);
    mode->modeLevel.store(0);
    mode->stageId.store(kLoadMap);
    mode->battleId.store(kLoadBattle);
    SetBattleDataBlock(nullptr);
  }
  void TearDown() override {
    ReleaseBattleSystems();
    GameModeState* mode = GetGameModeState();
    mode->stageId.store(0);
    mode->battleId.store(0);
    *GetBattleRequest() = savedRequest_;
  }
  BattleRequest savedRequest_ = *GetBattleRequest();
};

TEST_F(PreparationLoadTest, ABattlesFilesLoadAndThePreparationDeploysItsSidesAndArmies) {
  datawriters::BattleFilesWriter files;
  files.messages = {"first message"};
  // Side rows: commander army, relates to 0, relates to 1, area, A, B, rating.
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  files.sideRows[1] = {1, 1, 0, 5, 6, 7, 400};
  for (int32_t army : {0, 1, 2}) {
    auto& words = files.deployment[army].words;
    words[kOrderWordSide] = army == 2 ? 0 : army;
    words[kOrderWordLevel] = 4;
    words[kOrderWordHold] = 0;
    words[kOrderWordKind] = 0;
    words[kOrderWordX] = 10 * (army + 1);
    words[kOrderWordZ] = 20;
    words[kOrderWordDirection] = 0;
  }
  datawriters::LinkDataArchiveWriter archive;
  files.AddTo(&archive, kLoadMap, kLoadBattle);
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());

  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(PrepareBattleData(block));

  EXPECT_EQ(GetSideHostileMask(0), 0x2u);
  EXPECT_EQ(GetSideHostileMask(1), 0x1u);
  EXPECT_EQ(block->sides[0].commanderArmy, 0);
  EXPECT_EQ(block->sides[1].rating, 400);
  EXPECT_EQ(block->sides[1].controlFlag, 1);
  EXPECT_EQ(block->armies[1].side, 1);
  EXPECT_EQ(block->armies[2].side, 0);
  EXPECT_EQ(block->armies[3].side, kBattleNoSide);
  EXPECT_EQ(block->sides[0].regularArmies.Size(), 2);
  EXPECT_EQ(block->sides[1].regularArmies.Size(), 1);
  EXPECT_EQ(block->sideOrder.orders[2].placement[kOrderWordX - 4], 3000);
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(players->playerCount, 1);
  EXPECT_STREQ(GetBattleMessageText(GetBattleTextHolder().tableB, 0), "first message");

  // The release detaches the tables before the work buffers are freed.
  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleTextHolder().tableB.GetImage(), nullptr);
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
}

TEST_F(PreparationLoadTest, ABattleWithoutItsMapStopsAfterThePlayersReset) {
  datawriters::BattleFilesWriter files;
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  datawriters::LinkDataArchiveWriter archive;
  files.AddTo(&archive, kLoadMap, kLoadBattle);
  archive.AddStored(datawriters::BattleFilesWriter::kMapContainerFile + kLoadMap, {});
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(PrepareBattleData(block));
  EXPECT_EQ(GetSideHostileMask(0), 0u);
  EXPECT_EQ(block->sides[0].commanderArmy, -1);
  EXPECT_EQ(GetCurrentBattlePlayerBlock()->playerCount, 0);
}

}  // namespace
