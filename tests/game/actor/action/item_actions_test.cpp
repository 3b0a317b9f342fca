#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_drop_weapon.h"
#include "game/actor/action/act_module_action_item.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

using ItemActor = CActDataTmpl<CActModuleActionDropWeapon, FakeCollision, RecordingInput, AnswerModel,
                               RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, CActModuleStatusItem>;

class ItemActionTest : public BasicActionTest<ItemActor> {
 protected:
  void SetUp() override {
    BasicActionTest<ItemActor>::SetUp();
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    GetActorSystemGlobals().frameFlags.store(0);
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    GetActorSystemGlobals().frameFlags.store(0);
    BasicActionTest<ItemActor>::TearDown();
  }

  ItemActor* PlaceItem(int32_t kind, int32_t index = 400) {
    ItemActor* actor = Place(kind, index);
    if (actor != nullptr) actor->action.position = &actor->position;
    return actor;
  }

  bool Queued(const CActDataBase* actor) const {
    for (const CActDataBase* queued : manager_->deferredDeletions) {
      if (queued == nullptr) break;
      if (queued == actor) return true;
    }
    return false;
  }
};

TEST_F(ItemActionTest, SetupFliesOnlyWithADirectionAndKeepsGalleryItems) {
  ItemActor* resting = PlaceItem(122, 400);
  ASSERT_NE(resting, nullptr);
  resting->position.MoveDirection = hxgl::kTwoPi;
  resting->action.Setup();
  EXPECT_EQ(resting->action.actionFlags & (kItemFlying | kItemNeverExpires), 0u);
  EXPECT_EQ(resting->action.actionTime, 0.0f);
  EXPECT_EQ(resting->action.totalTime, 0.0f);

  ItemActor* popped = PlaceItem(122, 401);
  ASSERT_NE(popped, nullptr);
  popped->position.MoveDirection = 1.0f;
  popped->status.itemId = 83;
  popped->action.Setup();
  EXPECT_NE(popped->action.actionFlags & kItemFlying, 0u);
  EXPECT_NE(popped->action.actionFlags & kItemNeverExpires, 0u) << "the special item stays";

  GetActorSystemGlobals().frameFlags.store(0x10);
  ItemActor* shown = PlaceItem(122, 402);
  ASSERT_NE(shown, nullptr);
  shown->action.Setup();
  EXPECT_NE(shown->action.actionFlags & kItemNeverExpires, 0u);
}

TEST_F(ItemActionTest, TheFrameStepStopsWhileTheGameModeHoldsItems) {
  ItemActor* item = PlaceItem(122);
  ASSERT_NE(item, nullptr);
  item->action.frameStep = 3.0f;
  item->action.AdvanceTime(2.0f);
  EXPECT_EQ(item->action.previousStep, 3.0f);
  EXPECT_EQ(item->action.frameStep, 2.0f);
  GetGameModeState()->flagsB.store(0x1000);
  item->action.AdvanceTime(2.0f);
  EXPECT_EQ(item->action.frameStep, 0.0f);
}

TEST_F(ItemActionTest, AnItemExpiresAtItsLifeTimeUnlessKept) {
  struct Case {
    const char* name;
    int32_t kind;
    uint64_t flags;
    float startTime;
    bool removed;
  };
  const Case cases[] = {
      {"BelowTheLifeTime", 122, 0, 3598.0f, false},
      {"AtTheLifeTime", 122, 0, 3599.0f, true},
      {"NeverExpires", 122, kItemNeverExpires, 5000.0f, false},
      {"KindOneTwentyFourStays", 124, 0, 5000.0f, false},
      {"TakenItemGoesAtOnce", 122, kItemRemove | kItemNeverExpires, 0.0f, true},
  };
  int32_t index = 400;
  for (const Case& c : cases) {
    ItemActor* item = PlaceItem(c.kind, index++);
    ASSERT_NE(item, nullptr) << c.name;
    item->action.Setup();
    item->action.actionFlags = c.flags;
    item->action.actionTime = c.startTime;
    item->action.frameStep = 1.0f;
    item->action.AdvanceMotion(nullptr);
    EXPECT_EQ(item->action.actionTime, c.startTime + 1.0f) << c.name;
    EXPECT_EQ(Queued(item), c.removed) << c.name;
  }
}

TEST_F(ItemActionTest, ALandedFlightEndsAndStopsTheSpeeds) {
  ItemActor* item = PlaceItem(123);
  ASSERT_NE(item, nullptr);
  item->position.MoveDirection = 1.0f;
  item->action.Setup();
  item->position.MoveSpeed = 1.5f;
  item->position.VerticalSpeed = -4.0f;
  item->action.PositionStageB(&item->position);
  EXPECT_EQ(item->position.MoveSpeed, 1.5f) << "still flying";
  item->action.actionFlags |= kItemLanded;
  item->action.PositionStageB(&item->position);
  EXPECT_EQ(item->position.MoveSpeed, 0.0f);
  EXPECT_EQ(item->position.VerticalSpeed, 0.0f);
  EXPECT_EQ(item->position.MoveDirection, hxgl::kTwoPi);

  item->action.frameStep = 2.0f;
  item->action.AdvanceMotion(nullptr);
  EXPECT_EQ(item->action.actionFlags & (kItemFlying | kItemLanded), 0u);
  EXPECT_EQ(item->action.restTime, 2.0f) << "the rest starts in the step that ends the flight";
  item->action.AdvanceMotion(nullptr);
  EXPECT_EQ(item->action.restTime, 4.0f);
}

TEST_F(ItemActionTest, AFlyingWeaponGathersNoRestTime) {
  ItemActor* weapon = PlaceItem(123);
  ASSERT_NE(weapon, nullptr);
  weapon->position.MoveDirection = 1.0f;
  weapon->action.Setup();
  weapon->action.frameStep = 1.0f;
  weapon->action.AdvanceMotion(nullptr);
  EXPECT_EQ(weapon->action.restTime, 0.0f);
}

TEST_F(ItemActionTest, TheWeaponHidesAndShowsOnRequest) {
  ItemActor* weapon = PlaceItem(123, 410);
  ASSERT_NE(weapon, nullptr);
  weapon->action.Setup();
  EXPECT_FALSE(weapon->action.BeginStep()) << "no request";

  manager_->holdFlags[410] = 0x1;
  EXPECT_FALSE(weapon->action.BeginStep());
  EXPECT_EQ(weapon->status.FirstFlags() & 0x1D680u, 0x1D680u);
  EXPECT_EQ(manager_->holdFlags[410], 0);

  manager_->holdFlags[410] = 0x2;
  weapon->action.BeginStep();
  EXPECT_EQ(manager_->holdFlags[410], 0);
  EXPECT_EQ(weapon->status.FirstFlags() & 0x18200u, 0u);
  EXPECT_NE(weapon->action.actionFlags & kItemShowAgain, 0u);
  EXPECT_NE(weapon->status.FirstFlags() & 0x5480u, 0u) << "the rest of the hide flags wait for the life step";

  weapon->action.frameStep = 1.0f;
  weapon->action.AdvanceMotion(nullptr);
  EXPECT_EQ(weapon->status.FirstFlags() & 0x1D680u, 0u);
  EXPECT_EQ(weapon->action.actionFlags & kItemShowAgain, 0u);
}

TEST_F(ItemActionTest, AShowRequestForAVisibleWeaponIsDropped) {
  ItemActor* weapon = PlaceItem(123, 411);
  ASSERT_NE(weapon, nullptr);
  weapon->action.Setup();
  manager_->holdFlags[411] = 0x2;
  weapon->action.BeginStep();
  EXPECT_EQ(manager_->holdFlags[411], 0);
  EXPECT_EQ(weapon->action.actionFlags & kItemShowAgain, 0u);
}

}  // namespace
