// The owner's list of attack objects (by the groups of their pairs) and
// the launch arithmetic of the attack pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/pairs/act_pair_ss_attack.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/pairs/attack_object_def.h"
#include "game/actor/pairs/attack_objects.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Checks the list of attack objects that an owner's action module carries, and the arithmetic for
// launching them. The list holds bare actor indices; an entry's group is found through the attack
// pair between owner and object. The fixture therefore places the actor, then the pair with its
// definition, and lists the index last. The launch tests need no manager and feed numbers straight
// to the functions, with StateAction answering the action-state query from one settable code.
class StateAction : public CActModuleActionBase {
 public:
  bool TestActionState(int32_t code) override { return code == state; }
  int32_t state = -1;
};

class AttackObjectListTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    // The fake kinds go in before the manager starts, because StartManager is handed the size and
    // constructor callbacks they install.
    UseFakeActorKinds(&*services_);
    InstallActorPairServices(&*services_);
    StartManager(services_->kindSize, services_->constructKind);
    for (int32_t g = 0; g < 3; ++g) {
      // Each definition's group equals its position in the table, so a group number also serves as
      // the index for SetDefinition.
      defs_[g].group = static_cast<int8_t>(g);
      table_[g] = &defs_[g];
    }
    owner_ = PlaceTestActor(manager_, 0, 1);
    ASSERT_NE(owner_, nullptr);
  }
  // Object `index` of `group` (0..2), bound to the owner by an attack pair
  // (or, with `grab`, by a grab pair), and listed.
  void Object(int32_t index, int32_t group, bool grab = false) {
    CActDataBase* object = PlaceTestActor(manager_, 0, index);
    ASSERT_NE(object, nullptr);
    if (grab) {
      ASSERT_NE(PlaceTestPair(manager_, owner_, object, 2, 0), nullptr);
    } else {
      auto* pair = PlaceTestPairOf<CActPairLv1SimpleSSAttack>(manager_, owner_, object, kSimpleSSAttackPairKind, 0);
      ASSERT_NE(pair, nullptr);
      pair->SetDefinition(table_, static_cast<uint16_t>(group));
    }
    ASSERT_TRUE(AddAttackObject(Action(), index));
  }
  CActModuleActionBase* Action() { return owner_->GetAction(); }
  // Copies all ten slots, free ones included, so a test sees the -1 entries at the end as well.
  std::vector<int32_t> Listed() {
    return std::vector<int32_t>(Action()->attackObjects, Action()->attackObjects + kAttackObjectSlots);
  }

  CActDataBase* owner_ = nullptr;
  AttackObjectDef defs_[3];
  const AttackObjectDef* table_[3] = {};
};

}  // namespace

TEST_F(AttackObjectListTest, GroupsAreCountedAndTheOldestOfAGroupIsTakenFirst) {
  Object(20, 1);
  Object(21, 2);
  Object(22, 1);
  Object(23, 1);
  Object(24, 1, true);  // a grab pair's partner is no attack object
  EXPECT_EQ(CountAttackObjects(Action(), 1), 3);
  EXPECT_EQ(CountAttackObjects(Action(), 2), 1);
  EXPECT_EQ(CountAttackObjects(Action(), 0), 0);
  EXPECT_EQ(CountAttackObjects(Action(), -1), 0) << "no group counts nothing";

  // Group 1 gives up 20, the first of its three entries. Object 24 stays listed though it counts
  // for no group, and 22 and 23 remain for the last count.
  EXPECT_EQ(PopOldestAttackObject(1, Action()), 20);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{21, 22, 23, 24, -1, -1, -1, -1, -1, -1})) << "the rest close up";
  EXPECT_EQ(PopOldestAttackObject(2, Action()), 21);
  EXPECT_EQ(PopOldestAttackObject(5, Action()), -1);
  EXPECT_EQ(CountAttackObjects(Action(), 1), 2);
}

TEST_F(AttackObjectListTest, EntriesAreRemovedByIndexAndTheListHoldsTen) {
  for (int32_t i = 0; i < kAttackObjectSlots; ++i) Object(30 + i, 0);
  // No actor was placed at 99, and the same call succeeds once a slot is free: adding depends on
  // room and a non-negative index.
  EXPECT_FALSE(AddAttackObject(Action(), 99)) << "all ten in use";
  EXPECT_FALSE(AddAttackObject(Action(), -1));
  EXPECT_TRUE(RemoveAttackObject(34, Action()));
  EXPECT_FALSE(RemoveAttackObject(34, Action())) << "listed once";
  // The removal above left a -1 in the last slot, so a plain search for -1 would find it; the
  // index has to be refused first.
  EXPECT_FALSE(RemoveAttackObject(-1, Action())) << "a free entry is no object";
  EXPECT_EQ(Listed(), (std::vector<int32_t>{30, 31, 32, 33, 35, 36, 37, 38, 39, -1}));
  EXPECT_TRUE(AddAttackObject(Action(), 99));
  EXPECT_EQ(Listed().back(), 99);
  for (CActModuleActionBase* none : {static_cast<CActModuleActionBase*>(nullptr)}) {
    EXPECT_EQ(CountAttackObjects(none, 0), 0);
    EXPECT_EQ(PopOldestAttackObject(0, none), -1);
    EXPECT_FALSE(RemoveAttackObject(30, none));
    EXPECT_FALSE(AddAttackObject(none, 30));
  }
}

TEST_F(AttackObjectListTest, SpawnPointFollowsTheOwnersHeading) {
  AttackObjectDef def{};
  def.sideOffset = 2;
  def.upOffset = 1;
  def.forwardOffset = -3;
  struct Case {
    float heading, x, y, z;
  } cases[] = {
      {0.0f, 100.0f + 100.0f, 50.0f, 10.0f - 150.0f},
      {hxgl::kPi / 2.0f, 100.0f - 150.0f, 50.0f, 10.0f - 100.0f},
      {hxgl::kPi, 100.0f - 100.0f, 50.0f, 10.0f + 150.0f},
  };
  // Offsets count in units of 50: side 2, up 1, forward -3 become 100, 50, -150. Heading 0 adds
  // side to x and forward to z. At a quarter turn forward goes to x and side is taken from z: 100
  // - 150 = -50 and 10 - 100 = -90.
  for (const Case& c : cases) {
    owner_->GetPosition()->Position = {100.0f, 0.0f, 10.0f, 1.0f};
    owner_->GetPosition()->Rotation.y = c.heading;
    const hxgl::S_VECTOR4 at = ComputeAttackSpawnPoint(owner_, &def);
    EXPECT_NEAR(at.x, c.x, 1e-3f) << c.heading;
    EXPECT_NEAR(at.y, c.y, 1e-3f) << c.heading;
    EXPECT_NEAR(at.z, c.z, 1e-3f) << c.heading;
  }
  const hxgl::S_VECTOR4 plain = ComputeAttackSpawnPoint(owner_, nullptr);
  EXPECT_FLOAT_EQ(plain.x, 100.0f) << "without a definition: the owner's position";
}

TEST(AttackLaunch, LobRangeAndSpeedScale) {
  // Speed 10 from the ground: c = 7.0710678, range = 2c x 7.0710678 = 100.
  EXPECT_NEAR(ComputeLobRange(10.0f, 0.0f), 100.0f, 1e-3f);
  // 50 up: (c + sqrt(50 + 100)) x c.
  EXPECT_NEAR(ComputeLobRange(10.0f, 50.0f), (7.0710678f + std::sqrt(150.0f)) * 7.0710678f, 1e-3f);
  // Under the root stands 50 - 2000, which is negative; the answer is 0 instead of a NaN.
  EXPECT_FLOAT_EQ(ComputeLobRange(10.0f, -1000.0f), 0.0f) << "no real reach below the ground";
  struct Case {
    float distance, range, scale;
  } cases[] = {
      {50.0f, 100.0f, 1.0f},    // nearer than the natural reach keeps the base speed
      {100.0f, 100.0f, 1.0f},   // at the reach
      {400.0f, 100.0f, 2.0f},   // four times as far: twice as fast
      {400.0f, 0.0f, 1.0f},     // no reach to scale
  };
  // Reach grows with the square of the speed, so the scale is a root: sqrt(400 / 100) = 2. It is
  // held at 1 from below, where 50 / 100 would give about 0.71, and a zero range is not divided
  // by.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ComputeLobSpeedScale(c.distance, c.range), c.scale) << c.distance << " " << c.range;
  }
}

TEST(AttackLaunch, ArcSpeedNearAndFar) {
  struct Case {
    float distance, rise, speed;
  } cases[] = {
      {0.0f, 0.0f, 10.0f},
      {250.0f, 300.0f, 30.0f},
      {500.0f, 0.0f, 50.0f},
      // 2000 on the level: H = 200, across = 2000 / (20 + 20) = 50.
      {2000.0f, 0.0f, std::sqrt(2500.0f + 400.0f)},
      // 650 rising 100: H = 20 + 50 = 70 lies below the rise, so 150;
      // across = 650 / (10 + sqrt(300)).
      {650.0f, 100.0f, std::sqrt(std::pow(650.0f / (10.0f + std::sqrt(300.0f)), 2.0f) + 300.0f)},
      // Falling 1000: H = 20 - 500 is negative: no apex, speed 10.
      {650.0f, -1000.0f, 10.0f},
  };
  // The three near cases ignore the rise and fit 10 + 0.08 x distance: 250 gives 30. Farther out,
  // the upward speed is sqrt(2H) and the flight time is sqrt(2H) + sqrt(2(H - rise)). For 650
  // rising 100, H = 150 gives 17.32 + 10, so across is about 23.79 and the whole speed about
  // 29.43.
  for (const Case& c : cases) {
    EXPECT_NEAR(ComputeArcLaunchSpeed(c.distance, c.rise), c.speed, 1e-3f) << c.distance << " " << c.rise;
  }
  // An infinite distance falls back to the base speed of 10 and does not spread into the result.
  EXPECT_FLOAT_EQ(ComputeArcLaunchSpeed(std::numeric_limits<float>::infinity(), 0.0f), 10.0f);
}

TEST(AttackLaunch, OwnerLetsGoByStateOrFlagByTheReleaseRule) {
  StateAction action;
  struct Case {
    int32_t state;
    bool letGoFlag;
    uint16_t secondFlags;
    bool released;
  } cases[] = {
      {10, false, 0, true},       {10, false, 0x200, false},  {3, false, 0, false},
      {3, true, 0x200, true},     {3, true, 0, false},        {10, true, 0x200, true},
  };
  // Bit 0x200 of the second flags picks the rule: with it the let-go flag decides alone, without
  // it state 10 does. So state 10 with 0x200 and no flag keeps the object.
  for (const Case& c : cases) {
    action.state = c.state;
    // The flag is bit 47 of the action flags. The 64-bit type is needed before the shift, as
    // moving a 32-bit int by 32 is undefined.
    action.actionFlags = c.letGoFlag ? uint64_t{0x8000} << 32 : 0;
    EXPECT_EQ(IsObjectReleasedByOwner(&action, c.secondFlags), c.released)
        << c.state << " " << c.letGoFlag << " " << c.secondFlags;
  }
  EXPECT_FALSE(IsObjectReleasedByOwner(nullptr, 0));
}
