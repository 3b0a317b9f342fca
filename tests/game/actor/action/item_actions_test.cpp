/*
 * Checks the life of an item or dropped weapon lying in the world: popping out, flying, landing,
 * resting, expiring and being hidden or shown on request. Tests call the action's steps directly
 * on an actor whose position reports a ground height the test picks. Setup comes first, since it
 * decides from the move direction whether the thing flies; the position stages, Decide and
 * AdvanceMotion then pass the flight along through the action flags. Removal is read from the
 * manager's deferred deletions, and requests arrive in its hold flags under the actor's index.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_drop_weapon.h"
#include "game/actor/action/act_module_action_item.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// A position over a ground and a grid of the heights a test sets, counting
// the height updates and landings asked of it.
class ItemGroundPosition : public CActModulePositionBase {
 public:
  float GetGroundHeight() override { return ground; }
  float GetGridHeight() override { return grid; }
  void UpdateHeights(const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, float, float correction) override {
    ++heightUpdates;
    lastCorrection = correction;
  }
  void Land() override { ++landings; }
  void SetMotionPosition(const hxgl::S_VECTOR4* p) override { motionSet = *p; }
  const hxgl::S_VECTOR4* GetMotionPosition() override { return &spawnPoint; }
  float ground = 0.0f;
  // Far below the grounds the tests use, so the expected heights follow from the ground alone.
  float grid = -10000.0f;
  int32_t heightUpdates = 0;
  int32_t landings = 0;
  float lastCorrection = 0.0f;
  hxgl::S_VECTOR4 spawnPoint{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 motionSet{0.0f, 0.0f, 0.0f, 0.0f};
};

using ItemActor = CActDataTmpl<CActModuleActionDropWeapon, FakeCollision, RecordingInput, AnswerModel,
                               RecordingMotion, ItemGroundPosition, FakeEffect, RecordingBehavior, CActModuleStatusItem>;

class ItemActionTest : public BasicActionTest<ItemActor> {
 protected:
  void SetUp() override {
    BasicActionTest<ItemActor>::SetUp();
    // These flags are global and change what Setup and AdvanceTime do, so they are cleared on the
    // way in as well as on the way out.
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
    // Setup takes no argument and reads the move direction through this pointer, so it has to be
    // set before a test calls Setup.
    if (actor != nullptr) actor->action.position = &actor->position;
    return actor;
  }

  bool Queued(const CActDataBase* actor) const {
    for (const CActDataBase* queued : manager_->deferredDeletions) {
      // A null marks the end of the used entries, so the search stops there.
      if (queued == nullptr) break;
      if (queued == actor) return true;
    }
    return false;
  }
};

TEST_F(ItemActionTest, SetupFliesOnlyWithADirectionAndKeepsGalleryItems) {
  ItemActor* resting = PlaceItem(122, 400);
  ASSERT_NE(resting, nullptr);
  // kTwoPi stands for having no direction: the item rests, while the 1.0 given to the next one
  // makes it fly. A landed item gets the same value back.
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
  // A held item gets a step of 0, so the steps that add frameStep to a time or a position leave it
  // where it is.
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
  // The step of 1.0 is added before the life time is tested: 3598 becomes 3599 and stays, 3599
  // becomes 3600 and goes. A requested removal wins over kItemNeverExpires, and kind 124 stays
  // without needing that flag.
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
    // Assigned over what Setup chose, so a case runs with exactly the bits it lists.
    item->action.actionFlags = c.flags;
    item->action.actionTime = c.startTime;
    item->action.frameStep = 1.0f;
    item->action.AdvanceMotion(nullptr);
    EXPECT_EQ(item->action.actionTime, c.startTime + 1.0f) << c.name;
    EXPECT_EQ(Queued(item), c.removed) << c.name;
  }
}

TEST_F(ItemActionTest, ARemovedItemTellsItsLaneSoThePairsNamingItDissolve) {
  ItemActor* item = PlaceItem(122, 420);
  ASSERT_NE(item, nullptr);
  // The request has to be filed under the item's own lane, so the count is looked up at index 3.
  item->status.passLane = 3;
  item->action.actionFlags = kItemRemove;
  item->action.AdvanceMotion(nullptr);
  EXPECT_TRUE(Queued(item));
  ASSERT_EQ(manager_->pairs.removalCounts[3], 1u);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].actorIndex, 420);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].kind, 255) << "every pair naming the item";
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
  // The speeds are left alone until this flag is up. The stage then clears them and puts the
  // direction back to the no-direction value, so the item does not drift on while it rests.
  item->action.actionFlags |= kItemLanded;
  item->action.PositionStageB(&item->position);
  EXPECT_EQ(item->position.MoveSpeed, 0.0f);
  EXPECT_EQ(item->position.VerticalSpeed, 0.0f);
  EXPECT_EQ(item->position.MoveDirection, hxgl::kTwoPi);

  item->action.frameStep = 2.0f;
  // The whole step of 2.0 counts as rest in the call that ends the flight, and a second call
  // brings it to 2 + 2 = 4.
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

  // Bit 0x1 asks for the hide and 0x2 for the show. BeginStep clears the word once it has served
  // the request, so it is not served again in the next frame.
  manager_->holdFlags[410] = 0x1;
  EXPECT_FALSE(weapon->action.BeginStep());
  EXPECT_EQ(weapon->status.FirstFlags() & 0x1D680u, 0x1D680u);
  EXPECT_EQ(manager_->holdFlags[410], 0);

  manager_->holdFlags[410] = 0x2;
  weapon->action.BeginStep();
  EXPECT_EQ(manager_->holdFlags[410], 0);
  // Showing takes two steps: the bits of 0x18200 drop here and those of 0x5480 in AdvanceMotion,
  // and together they make up the 0x1D680 set by the hide. kItemShowAgain carries the request from
  // the first step to the second.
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
  // The word is cleared although there was nothing to show, so the request cannot act on a hide
  // that comes later.
  EXPECT_EQ(manager_->holdFlags[411], 0);
  EXPECT_EQ(weapon->action.actionFlags & kItemShowAgain, 0u);
}

// The item's own steps run on a plain item action; the weapon's on the
// dropped-weapon action of the same actor.
TEST_F(ItemActionTest, APoppedItemFliesFallsAndLandsAboveTheGround) {
  ItemActor* actor = PlaceItem(122);
  ASSERT_NE(actor, nullptr);
  CActModuleActionItem item;
  // This action is not part of an actor, so its status and position are connected by hand before
  // Setup needs them.
  item.status = &actor->status;
  item.position = &actor->position;
  ItemGroundPosition& p = actor->position;
  p.ground = 100.0f;
  p.spawnPoint = {50.0f, 0.0f, 70.0f, 1.0f};
  p.MoveDirection = 0.0f;
  item.Setup();
  // Takes x and z from the spawn point and the height from the ground: 100 + 60 = 160. The upward
  // speed of 10 is given because a direction is set; an item without one starts at 0.
  item.PlaceAfterSetup(&p);
  EXPECT_EQ(p.Position.x, 50.0f);
  EXPECT_EQ(p.PreviousPosition.z, 70.0f);
  EXPECT_EQ(p.motionSet.x, 50.0f);
  EXPECT_EQ(p.Position.y, 160.0f);
  EXPECT_EQ(p.VerticalSpeed, 10.0f);
  EXPECT_EQ(p.MoveSpeed, 1.5f);
  EXPECT_EQ(p.landings, 1);

  item.frameStep = 2.0f;
  // Over a step of 2 the item moves 1.5 x 2 = 3 along z, from 70 to 73, and 10 x 2 = 20 upwards,
  // from 160 to 180. The height uses the speed from before FinishPosition lowers it to 9.
  item.PositionStageC(&p);
  EXPECT_FLOAT_EQ(p.Position.z, 73.0f) << "direction 0 moves along z";
  EXPECT_FLOAT_EQ(p.Position.y, 180.0f);
  item.FinishPosition(&p);
  EXPECT_FLOAT_EQ(p.VerticalSpeed, 9.0f) << "half gravity";

  // Falling below the floor of the flight is held at 60 above the ground.
  p.Position.y = 120.0f;
  item.AfterCollision(&p);
  EXPECT_EQ(p.Position.y, 160.0f);
  item.Decide(false);
  EXPECT_EQ(item.actionFlags & kItemLanded, 0u) << "rising";
  // Landing needs a falling item. At 160 with a speed of 9 it was refused; at 162 with -5 it is
  // accepted, although 162 is still 2 above the floor of the flight.
  p.VerticalSpeed = -5.0f;
  p.Position.y = 162.0f;
  item.Decide(false);
  EXPECT_NE(item.actionFlags & kItemLanded, 0u);
}

TEST_F(ItemActionTest, ARestingItemSpinsAndBobs) {
  ItemActor* actor = PlaceItem(122);
  ASSERT_NE(actor, nullptr);
  CActModuleActionItem item;
  item.status = &actor->status;
  item.position = &actor->position;
  ItemGroundPosition& p = actor->position;
  p.ground = 10.0f;
  item.Setup();
  item.PlaceAfterSetup(&p);
  EXPECT_EQ(p.Position.y, 70.0f);
  EXPECT_EQ(p.VerticalSpeed, 0.0f) << "no pop-out without a direction";
  item.frameStep = 1.0f;
  // The spin is one degree for each unit of the step.
  item.PositionStageA(&p);
  EXPECT_FLOAT_EQ(p.Rotation.y, hxgl::kDegToRad);
  // Half a turn lifts the item 20 above its resting height of 70. One more degree from there
  // passes pi and comes out near -179 degrees.
  p.Rotation.y = hxgl::kPi;
  item.PositionStageC(&p);
  EXPECT_NEAR(p.Position.y, 90.0f, 1e-3f) << "the highest bob at half a turn";
  item.PositionStageA(&p);
  EXPECT_LT(p.Rotation.y, 0.0f) << "wrapped past pi";
}

TEST_F(ItemActionTest, ADroppedWeaponLiesOnTheGround) {
  ItemActor* actor = PlaceItem(123);
  ASSERT_NE(actor, nullptr);
  CActModuleActionDropWeapon& weapon = actor->action;
  ItemGroundPosition& p = actor->position;
  p.ground = 25.0f;
  p.MoveDirection = 1.0f;
  weapon.Setup();
  // Below the ground of 25, the weapon is lifted to exactly 25, without the 60 an item would get
  // on top.
  p.Position.y = 10.0f;
  weapon.AfterCollision(&p);
  EXPECT_EQ(p.Position.y, 25.0f) << "the weapon's flight floor is the ground itself";
  p.VerticalSpeed = -1.0f;
  p.Position.y = 25.0f;
  weapon.Decide(false);
  EXPECT_NE(weapon.actionFlags & kItemLanded, 0u);
  // Clearing the flight flags by hand puts the weapon at rest. The stages then set its yaw to 0
  // and bring it from 80 down to the ground, with no bob.
  weapon.actionFlags &= ~(kItemFlying | kItemLanded);
  p.Rotation.y = 1.0f;
  weapon.frameStep = 1.0f;
  weapon.PositionStageA(&p);
  EXPECT_EQ(p.Rotation.y, 0.0f) << "no spin";
  p.Position.y = 80.0f;
  weapon.PositionStageC(&p);
  EXPECT_EQ(p.Position.y, 25.0f);
}

TEST_F(ItemActionTest, ARestingWeaponTakesTheGalleryViewsYaw) {
  struct Case {
    float viewYaw;
    float yaw;
  };
  static float viewYaw = 0.0f;
  services_->galleryViewYaw = [] { return viewYaw; };
  // 4.0 lies past pi and comes back as about -2.283, while the other values are within pi and pass
  // unchanged. The yaw is set to 0.5 before each call, which is no expected result, so the stage
  // has to write it.
  const Case cases[] = {{1.25f, 1.25f}, {-2.5f, -2.5f}, {4.0f, 4.0f - hxgl::kTwoPi}, {0.0f, 0.0f}};
  ItemActor* actor = PlaceItem(123);
  ASSERT_NE(actor, nullptr);
  actor->action.Setup();
  for (const Case& c : cases) {
    viewYaw = c.viewYaw;
    actor->position.Rotation.y = 0.5f;
    actor->action.PositionStageA(&actor->position);
    EXPECT_FLOAT_EQ(actor->position.Rotation.y, c.yaw) << "view yaw " << c.viewYaw;
  }
}

}  // namespace
