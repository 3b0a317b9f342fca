// The simulation records' one-line operations: the action event posts
// against actors that take only the events a test grants, and the bit and
// state tests through the host group and its army AI, with missing
// records.

#include "game/battle/sim/record_operations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/unit_target_queries.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

namespace {

// An Action module that takes the events whose bits a test sets and
// counts every event put to it.
class RecordOpsAction : public FakeAction {
 public:
  // The count and the code are recorded before the answer, so refused events show up too. The
  // range test comes before the shift because shifting a 64-bit value by a negative amount or by
  // 64 or more is undefined.
  bool TestActionState(int32_t code) override {
    ++asked;
    lastCode = code;
    return code >= 0 && code < 64 && ((granted >> code) & 1u) != 0;
  }
  // Bit n grants event n. The tests go up to event 39, which a 32-bit word could not hold.
  uint64_t granted = 0;
  int32_t asked = 0;
  // Event 0 is a real code, so -1 stands for nothing asked yet.
  int32_t lastCode = -1;
};

using RecordOpsActor = CActDataTmpl<RecordOpsAction, FakeCollision, FakeInput, FakeModel, FakeMotion, FakePosition,
                                    FakeEffect, FakeBehavior, FakeStatus>;

// Each test gets a working actor manager and simulation block, with unit 4 in group 7, group 7
// under army 3, and the behaviour context pointing at unit 4. Actors are not placed here, so a
// test can first try a post with none present.
class RecordOperationsTest : public ::testing::Test {
 protected:
  static constexpr int32_t kUnit = 4;
  static constexpr int32_t kMount = 6;
  static constexpr uint32_t kArenaBytes = 16u << 20;

  void SetUp() override {
    // The heap gets its arena before the manager and the simulation block are created, and
    // TearDown takes the arena away only after both are gone.
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    UseFakeActorKinds(&*actorServices_);
    // Size and constructor must name the same type, since the constructor builds a RecordOpsActor
    // in place in a block of the reported size.
    actorServices_->kindSize = [](int32_t) -> uint32_t { return sizeof(RecordOpsActor); };
    actorServices_->constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) RecordOpsActor(); };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    block_ = AllocSimBlock();
    ASSERT_NE(block_, nullptr);
    InitSimBlock();
    army_ = &block_->armies[3];
    group_ = &block_->groups[7];
    // The host tests follow these links from unit to group to army, and setting one to null later
    // breaks the chain at that point.
    group_->army = army_;
    group_->flags = kGroupAiActive;
    unit_ = &block_->units[kUnit];
    unit_->flags = kUnitRuntimeActive;
    unit_->group = group_;
    context_ = &block_->behaviour;
    // The context variants find their unit through this pointer, so they must agree with the calls
    // made on unit_ directly.
    context_->current = unit_;
  }

  void TearDown() override {
    FreeSimBlock();
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  static uint8_t* Arena() {
    // An array of 16 MiB is too large for a usual stack, so it is static. All tests share it, and
    // SetUp initialises the heap over it anew.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  RecordOpsAction* ActionOf(int32_t actor) {
    // The actor is placed on the first request and reused afterwards, so counts and grants carry
    // on within a test. The cast below holds because constructKind builds nothing but
    // RecordOpsActor.
    CActDataBase* placed = manager_->actors[actor];
    if (placed == nullptr) placed = PlaceTestActor(manager_, 0, actor);
    EXPECT_NE(placed, nullptr);
    return placed != nullptr ? static_cast<RecordOpsAction*>(placed->GetAction()) : nullptr;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ActorManager* manager_ = nullptr;
  BattleSimBlock* block_ = nullptr;
  ArmyAiRecord* army_ = nullptr;
  GroupAiRecord* group_ = nullptr;
  UnitRuntimeRecord* unit_ = nullptr;
  BehaviourContext* context_ = nullptr;
};

// ------------------------------------------------------------------ posts

TEST_F(RecordOperationsTest, PostAnswersWhetherTheActorTookTheEvent) {
  RecordOpsAction* action = ActionOf(kUnit);
  ASSERT_NE(action, nullptr);
  // Only event 37 is granted, so each post in the loops must answer true for 37 and false for any
  // other code.
  action->granted = uint64_t{1} << 37;
  for (const int32_t code : kUnitActorEventCodes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(PostUnitActorEvent(unit_, code), code == 37);
    EXPECT_EQ(action->lastCode, code);
  }
  for (const int32_t code : kContextActorEventCodes) EXPECT_EQ(PostContextActorEvent(context_, code), code == 37);
}

// A refused post puts to the unit's actor only the events it tries, once
// each: one for the plain and the gated post, 5 then 39 for the fallback.
TEST_F(RecordOperationsTest, RefusedPostAsksOnlyItsOwnEvents) {
  RecordOpsAction* action = ActionOf(kUnit);
  ASSERT_NE(action, nullptr);
  // The asked count runs on through the test: 1 after the plain post, 2 after the gated one, and 4
  // after the fallback, which asks twice.
  EXPECT_FALSE(PostUnitActorEvent(unit_, 12));
  EXPECT_EQ(action->asked, 1);
  EXPECT_EQ(action->lastCode, 12);
  EXPECT_FALSE(PostUnitActorEventGated(unit_));
  EXPECT_EQ(action->asked, 2);
  EXPECT_EQ(action->lastCode, 15);
  EXPECT_FALSE(PostUnitActorEventWithFallback(unit_));
  EXPECT_EQ(action->asked, 4);
  EXPECT_EQ(action->lastCode, 39);
}

TEST_F(RecordOperationsTest, PostWithoutAnActorOrUnit) {
  // Unit 4 is a valid index, but its actor slot is still empty because ActionOf has not been
  // called.
  EXPECT_FALSE(PostUnitActorEvent(unit_, 0));  // no actor placed
  EXPECT_FALSE(PostUnitActorEvent(nullptr, 0));
  EXPECT_FALSE(PostContextActorEvent(nullptr, 0));
  BehaviourContext empty{};
  EXPECT_FALSE(PostContextActorEvent(&empty, 0));
  UnitRuntimeRecord outside{};
  // Unit indexes end at 149. Actor 150 is the slot of mount 0, so a unit post with index 150 must
  // not get through.
  outside.unit = 150;
  EXPECT_FALSE(PostUnitActorEvent(&outside, 0));
  outside.unit = -1;
  EXPECT_FALSE(PostUnitActorEvent(&outside, 0));
}

TEST_F(RecordOperationsTest, FallbackPostTriesThirtyNineAfterFive) {
  RecordOpsAction* action = ActionOf(kUnit);
  ASSERT_NE(action, nullptr);
  // Event 5 is refused and 39 accepted, so the post succeeds on its second question.
  action->granted = uint64_t{1} << 39;
  EXPECT_TRUE(PostUnitActorEventWithFallback(unit_));
  EXPECT_EQ(action->asked, 2);
  action->asked = 0;
  action->granted = uint64_t{1} << 5;
  EXPECT_TRUE(PostUnitActorEventWithFallback(unit_));
  EXPECT_EQ(action->asked, 1);  // 5 taken: 39 never posted
}

TEST_F(RecordOperationsTest, GatedPostSkipsTheActorForBit15) {
  RecordOpsAction* action = ActionOf(kUnit);
  ASSERT_NE(action, nullptr);
  // Nothing is granted to the actor here, so the true answer can come only from the flag bit, and
  // the count of 0 shows the actor was not asked.
  unit_->flags2 = 1u << 15;
  EXPECT_TRUE(PostUnitActorEventGated(unit_));
  EXPECT_EQ(action->asked, 0);
  unit_->flags2 = 0;
  // This 15 is the event code, a different thing from bit 15 of flags2, which was just cleared.
  action->granted = uint64_t{1} << 15;
  EXPECT_TRUE(PostUnitActorEventGated(unit_));
  EXPECT_EQ(action->lastCode, 15);
  EXPECT_FALSE(PostUnitActorEventGated(nullptr));
}

TEST_F(RecordOperationsTest, MountPostGoesToActor150PlusItsIndex) {
  MountRecord& mount = block_->mounts[kMount];
  InitMountRecord(kMount, &mount);
  EXPECT_FALSE(PostMountActorEvent(&mount));  // no actor yet
  // Actor 6 shares the mount's index but belongs to unit 6. It is granted event 0 first, so a post
  // sent there by mistake would succeed and fail the test.
  RecordOpsAction* unitActor = ActionOf(kMount);
  RecordOpsAction* mountActor = ActionOf(150 + kMount);
  ASSERT_NE(unitActor, nullptr);
  ASSERT_NE(mountActor, nullptr);
  unitActor->granted = 1;
  EXPECT_FALSE(PostMountActorEvent(&mount));
  mountActor->granted = 1;
  EXPECT_TRUE(PostMountActorEvent(&mount));
  EXPECT_EQ(mountActor->lastCode, 0);
  // Index 150 is one past the last mount, so it is refused although the actor for mount 6 would
  // still accept the event.
  mount.mount = 150;
  EXPECT_FALSE(PostMountActorEvent(&mount));
  EXPECT_FALSE(PostMountActorEvent(nullptr));
}

// ------------------------------------------------------------ unit tests

TEST_F(RecordOperationsTest, UnitFlagTests) {
  // Bits 0 and 31 are the two ends of the word. Bit numbers 32 and -1 must answer false without
  // shifting, as such a shift is undefined.
  unit_->flags = kUnitRuntimeActive | (1u << 31);
  unit_->flags2 = (1u << 4) | (1u << 21);
  EXPECT_TRUE(TestUnitFlagBit(unit_, 0));
  EXPECT_TRUE(TestUnitFlagBit(unit_, 31));
  EXPECT_FALSE(TestUnitFlagBit(unit_, 7));
  EXPECT_FALSE(TestUnitFlagBit(unit_, 32));
  EXPECT_FALSE(TestUnitFlagBit(unit_, -1));
  EXPECT_TRUE(TestUnitFlag2Bit(unit_, 21));
  EXPECT_TRUE(TestActiveUnitFlag2Bit(unit_, 4));
  // The active-gated tests need bit 0 of the first word.
  unit_->flags = 0;
  EXPECT_TRUE(TestUnitFlag2Bit(unit_, 4));
  EXPECT_FALSE(TestActiveUnitFlag2Bit(unit_, 4));
  // The word was cleared above, so the result is bit 11 alone: 1 << 11 is 0x800.
  SetUnitFlag11(unit_);
  EXPECT_EQ(unit_->flags, 0x800u);
  SetUnitFlag11(nullptr);
  EXPECT_FALSE(TestUnitFlagBit(nullptr, 0));
  EXPECT_FALSE(TestUnitFlag2Bit(nullptr, 0));
  EXPECT_FALSE(TestActiveUnitFlag2Bit(nullptr, 0));
}

TEST_F(RecordOperationsTest, RoleKindAndTargetTests) {
  unit_->role = 13;
  unit_->kind = 6;
  EXPECT_TRUE(IsUnitRole(unit_, 13));
  EXPECT_FALSE(IsUnitRole(unit_, 23));
  EXPECT_TRUE(IsContextUnitRole(context_, 13));
  EXPECT_TRUE(IsContextUnitKind(context_, 6));
  EXPECT_FALSE(IsContextUnitKind(nullptr, 6));
  EXPECT_FALSE(HasUnitTarget(unit_));
  // Only the presence of the pointer counts. The test never marks unit 9 active.
  unit_->target = &block_->units[9];
  EXPECT_TRUE(HasUnitTarget(unit_));
  EXPECT_FALSE(HasUnitTarget(nullptr));
}

TEST_F(RecordOperationsTest, HostGroupAndArmyTests) {
  // Group state 3, army order 9 and army state 4 all differ, so a test that read the wrong field
  // would fail.
  group_->state = 3;
  group_->flags = kGroupAiActive | (1u << 12);
  army_->order = 9;
  army_->state = 4;
  army_->flags = (1u << 25);
  EXPECT_TRUE(IsHostGroupState(unit_, 3));
  EXPECT_TRUE(TestHostGroupFlagBit(unit_, 12));
  EXPECT_FALSE(TestHostGroupFlagBit(unit_, 13));
  EXPECT_TRUE(IsHostArmyOrder(unit_, 9));
  EXPECT_TRUE(IsContextArmyOrder(context_, 9));
  EXPECT_FALSE(IsContextArmyOrder(context_, 20));
  EXPECT_TRUE(IsHostArmyState4Unmarked(unit_));
  // Bit 22 of the unit's own flags is the mark. The army is still in state 4, but the answer turns
  // false.
  unit_->flags |= 1u << 22;
  EXPECT_FALSE(IsHostArmyState4Unmarked(unit_));
  EXPECT_TRUE(TestHostArmyFlagBit(unit_, 25));
  EXPECT_FALSE(TestHostArmyFlagBit(unit_, 26));
  // Flag bit 11, or else the unit's kind 6.
  EXPECT_FALSE(IsHostArmyFlag11OrKind6(unit_));
  unit_->kind = 6;
  EXPECT_TRUE(IsHostArmyFlag11OrKind6(unit_));
  // With the kind back at 0, only the army's flag bit 11 can make the next answer true.
  unit_->kind = 0;
  army_->flags |= 1u << 11;
  EXPECT_TRUE(IsHostArmyFlag11OrKind6(unit_));
  // Without a host, or a host without an army, every test is false, even
  // the kind-6 alternative.
  group_->army = nullptr;
  unit_->kind = 6;
  EXPECT_FALSE(IsHostArmyFlag11OrKind6(unit_));
  EXPECT_FALSE(IsHostArmyOrder(unit_, 9));
  unit_->group = nullptr;
  EXPECT_FALSE(IsHostGroupState(unit_, 3));
  EXPECT_FALSE(TestHostGroupFlagBit(unit_, 0));
}

// ----------------------------------------------------------- group tests

TEST_F(RecordOperationsTest, GroupStateAndFlagTests) {
  struct Case {
    int32_t state;
    bool holding;
  };
  // Of the states tried, 4, 7 and 9 hold. The values beside them, such as 3, 5 and 8, must not.
  const Case cases[] = {{2, false}, {3, false}, {4, true}, {5, false}, {7, true}, {8, false}, {9, true}};
  for (const Case& c : cases) {
    group_->state = c.state;
    EXPECT_EQ(IsGroupAiStateHolding(group_), c.holding) << c.state;
    EXPECT_TRUE(IsGroupAiState(group_, c.state));
  }
  group_->flags = 0;
  EXPECT_FALSE(HasGroupAiFlag2Or40000(group_));
  // 0x40000 is bit 18, so the mask test and the single-bit test must agree on it. Either 0x40000
  // or 0x2 is enough alone.
  group_->flags = 0x40000u;
  EXPECT_TRUE(HasGroupAiFlag2Or40000(group_));
  EXPECT_TRUE(TestGroupAiFlagBit(group_, 18));
  group_->flags = 0x2u;
  EXPECT_TRUE(HasGroupAiFlag2Or40000(group_));
  EXPECT_FALSE(IsGroupAiStateHolding(nullptr));
  EXPECT_FALSE(HasGroupAiFlag2Or40000(nullptr));
}

TEST_F(RecordOperationsTest, GroupArmyTests) {
  army_->order = 9;
  army_->state = 12;
  army_->policy = 4;
  EXPECT_TRUE(IsGroupArmyOrder(group_, 9));
  EXPECT_TRUE(IsGroupArmyState12Or13(group_));
  EXPECT_TRUE(IsGroupArmyPolicy(group_, 4));
  EXPECT_TRUE(IsGroupArmyFlag11OrOrder9(group_));
  // Order 9 was enough without the flag. With order 0 the answer is false until bit 11 is set.
  army_->order = 0;
  EXPECT_FALSE(IsGroupArmyFlag11OrOrder9(group_));
  army_->flags = 1u << 11;
  EXPECT_TRUE(IsGroupArmyFlag11OrOrder9(group_));
  army_->state = 4;
  EXPECT_TRUE(IsGroupArmyState4Unmarked(group_));
  // For a group the mark is bit 10 of its own flags, whereas the unit version looks at bit 22 of
  // the unit.
  group_->flags |= 1u << 10;
  EXPECT_FALSE(IsGroupArmyState4Unmarked(group_));
  group_->army = nullptr;
  // Order 0 is asked on purpose: a missing army must give false and not pass as an army whose
  // order is 0.
  EXPECT_FALSE(IsGroupArmyOrder(group_, 0));
  EXPECT_FALSE(IsGroupArmyState(group_, 4));
  EXPECT_FALSE(TestGroupArmyFlagBit(group_, 11));
}

TEST_F(RecordOperationsTest, BlockLookupsByIndex) {
  army_->state = 10;
  EXPECT_TRUE(IsActiveGroupArmyState10(7));
  // The army is still in state 10, so the false answer comes from the group no longer being
  // active.
  group_->flags = 0;
  EXPECT_FALSE(IsActiveGroupArmyState10(7));
  EXPECT_FALSE(IsActiveGroupArmyState10(600));
  EXPECT_FALSE(IsActiveGroupArmyState10(-1));
  // 0x2 is bit 1. Army 4 was not given the bit and index 250 is out of range, so both answer
  // false.
  army_->flags = 0x2u;
  EXPECT_TRUE(TestArmyAiFlag1(3));
  EXPECT_FALSE(TestArmyAiFlag1(4));
  EXPECT_FALSE(TestArmyAiFlag1(250));
  // From here army_ and group_ point into freed memory, so only lookups by index may follow. They
  // must find no block and answer false. TearDown calls FreeSimBlock a second time.
  FreeSimBlock();
  EXPECT_FALSE(TestArmyAiFlag1(3));
  EXPECT_FALSE(IsActiveGroupArmyState10(7));
}

// ----------------------------------------------------------------- mounts

TEST_F(RecordOperationsTest, MountStateAndFlagTests) {
  MountRecord mount{};
  InitMountRecord(kMount, &mount);
  struct Case {
    int32_t state;
    bool twoOrThree;
    bool sixOrNineToTwelve;
  };
  // States 5, 8 and 13 sit just outside the second set, which is 6 and then 9 to 12. State 1 does
  // the same for the pair 2 and 3.
  const Case cases[] = {{1, false, false}, {2, true, false},  {3, true, false},   {5, false, false},
                        {6, false, true},  {8, false, false}, {9, false, true},   {12, false, true},
                        {13, false, false}};
  for (const Case& c : cases) {
    mount.state = c.state;
    EXPECT_EQ(IsMountState2Or3(&mount), c.twoOrThree) << c.state;
    EXPECT_EQ(IsMountState6Or9To12(&mount), c.sixOrNineToTwelve) << c.state;
    EXPECT_TRUE(IsMountState(&mount, c.state));
  }
  mount.flags = 0;
  SetMountStateDone(&mount);
  EXPECT_TRUE(TestMountFlagBit(&mount, 5));
  EXPECT_FALSE(TestMountFlagBit(&mount, 8));
  mount.strain = 2;
  EXPECT_FALSE(IsMountStrained(&mount));
  // Strain counts from 3 upwards, so 2 is the last value that does not.
  mount.strain = 3;
  EXPECT_TRUE(IsMountStrained(&mount));
  EXPECT_FALSE(IsMountStrained(nullptr));
  EXPECT_FALSE(IsMountState2Or3(nullptr));
}

TEST_F(RecordOperationsTest, MountTurnStampAndService) {
  MountRecord mount{};
  InitMountRecord(kMount, &mount);
  mount.turnTarget = 1.0f;
  // Bits 3 and 4 (0x18) must be cleared by the cancel, while the done bit set beside them must
  // survive.
  mount.flags = 0x18u | kMountStateDone;
  mount.padWords[0] = 7;
  mount.padWords[1] = 8;
  CancelMountTurn(&mount);
  EXPECT_EQ(mount.turnTarget, hxgl::kTwoPi);
  EXPECT_EQ(mount.flags, kMountStateDone);
  EXPECT_EQ(mount.padWords[0], 0u);
  EXPECT_EQ(mount.padWords[1], 0u);

  // The stamp lies 0x10 ticks before the counter wraps and the reading 0x10 after it. Unsigned
  // subtraction gives 0x10 - 0xFFFFFFF0 = 0x20.
  StampMountState(&mount, 0xFFFFFFF0u);
  EXPECT_EQ(MountTicksSinceStamp(&mount, 0x10u), 0x20u);  // across the wrap
  EXPECT_EQ(MountTicksSinceStamp(nullptr, 5), 0u);

  mount.ownerUnit = kUnit;
  DropMountOfInactiveUnit(&mount);
  EXPECT_EQ(mount.ownerUnit, kUnit);  // the served unit is active
  // Clearing the unit's flags makes it inactive, so the same call now replaces owner 4 with 150,
  // the value for no unit.
  unit_->flags = 0;
  DropMountOfInactiveUnit(&mount);
  EXPECT_EQ(mount.ownerUnit, 150);
  // 150 is past the last unit, so it must be left alone and not used to look up a unit record.
  mount.ownerUnit = 150;
  DropMountOfInactiveUnit(&mount);
  EXPECT_EQ(mount.ownerUnit, 150);
  DropMountOfInactiveUnit(nullptr);
}

// ------------------------------------------------------------ cell planes

TEST_F(RecordOperationsTest, CellPlaneBitsSetAndClearWithinTheGrid) {
  // Cell (3, 5) is bit 3 * 128 + 5 = 389, which lies in byte 48 as bit 5, so that byte reads 0x20.
  SetCellPlaneBit(block_, 0, 3, 5, true);
  EXPECT_EQ(block_->cellSets[0][(3 * 128 + 5) / 8], 1u << ((3 * 128 + 5) % 8));
  EXPECT_TRUE(TestVisibilityBit(3, 5, *block_));
  // The last cell is bit 127 * 128 + 127 = 16383, the top bit of byte 2047, which is the plane's
  // last byte.
  SetCellPlaneBit(block_, 1, 127, 127, true);
  EXPECT_EQ(block_->cellSets[1][kSimCellSetBytes - 1], 0x80u);
  SetCellPlaneBit(block_, 0, 3, 5, false);
  EXPECT_EQ(block_->cellSets[0][(3 * 128 + 5) / 8], 0u);
  // Nothing outside the planes or the grid, and nothing for a null block.
  const uint8_t before = block_->cellSets[1][0];
  // Row and column each need their own range check: row 0, column 128 would work out to bit 128,
  // which is the cell at row 1, column 0.
  for (const auto& [plane, row, column] : {std::tuple{2, 0, 0}, {-1, 0, 0}, {1, 128, 0}, {1, 0, 128}, {1, -1, 0}}) {
    SetCellPlaneBit(block_, plane, row, column, true);
  }
  EXPECT_EQ(block_->cellSets[1][0], before);
  SetCellPlaneBit(nullptr, 0, 0, 0, true);
}

}  // namespace
