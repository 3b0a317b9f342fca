/*
 * Checks that damage and hit point questions about a battle object reach the stage gimmicks bound
 * to it. The services take an object index, look through the installed gimmick set and pick the
 * gimmicks whose owner carries that index in battleWord. The set must therefore be installed and
 * filled before a service is called.
 */
#include "game/battle/scene/battle_object_hookup.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/battle/ai/battle_ai_services.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"

namespace {

// The AI's battle-object answers over a gimmick set answered as the
// current stage set's (no stage root: slot 7 is the default gimmick set):
// two gimmicks of a camp bound to battle object 3, one bound to object 4.
class BattleObjectHookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetStageRoot(), nullptr);
    InstallDefaultStageGimmickSet(set_.get());
    camp_.battleWord = 3;
    tower_.battleWord = 4;
    for (int32_t i = 0; i < 3; ++i) {
      gimmicks_[i].kind = 56;
      gimmicks_[i].owner = i < 2 ? &camp_ : &tower_;
      gimmicks_[i].durability = gimmicks_[i].previousDurability = 100.0f;
      // The maximums are 100, 150 and 200, so an answer tells which gimmick it came from.
      gimmicks_[i].maximumDurability = 100.0f + 50.0f * i;
      ASSERT_TRUE(RegisterStageGimmick(set_.get(), &gimmicks_[i]));
    }
    FillBattleObjectAiServices(&services_);
  }
  // The installed pointer outlives the fixture unless it is cleared here, before set_ is
  // destroyed.
  void TearDown() override {
    *set_ = StageGimmickSet{};
    InstallDefaultStageGimmickSet(nullptr);
  }

  std::unique_ptr<StageGimmickSet> set_ = std::make_unique<StageGimmickSet>();
  StageObjectRecord camp_;
  StageObjectRecord tower_;
  CGimmickBasic gimmicks_[3];
  BattleAiServices services_;
};

TEST_F(BattleObjectHookupTest, AnObjectsDamageWearsDownTheStageGimmicksBoundToIt) {
  services_.damageBattleObject(3, 30);
  EXPECT_FLOAT_EQ(gimmicks_[0].durability, 70.0f);
  EXPECT_FLOAT_EQ(gimmicks_[1].durability, 70.0f);
  EXPECT_FLOAT_EQ(gimmicks_[0].previousDurability, 100.0f);
  EXPECT_FLOAT_EQ(gimmicks_[2].durability, 100.0f) << "another object's gimmick";
  // 70 minus 500 stops at 0, and the previous value becomes the 70 from before this hit.
  services_.damageBattleObject(3, 500);
  EXPECT_FLOAT_EQ(gimmicks_[0].durability, 0.0f);
  EXPECT_FLOAT_EQ(gimmicks_[0].previousDurability, 70.0f);
  // Indices past the 40 objects name none.
  tower_.battleWord = 40;
  // The tower now carries 40 itself, so only the range check keeps its gimmick from being hit.
  services_.damageBattleObject(40, 30);
  EXPECT_FLOAT_EQ(gimmicks_[2].durability, 100.0f);
}

TEST_F(BattleObjectHookupTest, AnObjectsMostHitPointsAreItsFirstBoundGimmicks) {
  float most = 0.0f;
  ASSERT_TRUE(services_.battleObjectMaxHitPoints(3, &most));
  // Camp gimmicks have maximums of 100 and 150; the first registered answers, not the larger or
  // the sum.
  EXPECT_FLOAT_EQ(most, 100.0f);
  ASSERT_TRUE(services_.battleObjectMaxHitPoints(4, &most));
  EXPECT_FLOAT_EQ(most, 200.0f);
  EXPECT_FALSE(services_.battleObjectMaxHitPoints(5, &most)) << "no gimmick bound";
  EXPECT_FALSE(services_.battleObjectMaxHitPoints(-1, &most));
  EXPECT_FALSE(services_.battleObjectMaxHitPoints(40, &most));
}

}  // namespace
