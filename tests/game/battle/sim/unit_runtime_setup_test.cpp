// A unit's runtime record set up from its actor: the clamped place and
// facing, the route node under it, the group link, the player's flag bits,
// the class byte of its master row, the tick, and the mount it rides.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/data/state/character_record.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kPlayerGroup = 12;

class UnitRuntimeSetupTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    UseFakeActorKinds(&*actorServices_);
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    ASSERT_TRUE(AllocateCharacterTable());
    block_ = AllocSimBlock();
    ASSERT_NE(block_, nullptr);
    InitSimBlock();
    simServices_->isPlayerGroup = [](int32_t group) { return group == kPlayerGroup; };
  }

  void TearDown() override {
    FreeSimBlock();
    ReleaseCharacterTable();
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
  }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Unit `unit`'s actor at a point with a facing, and its master row's
  // class byte.
  void PlaceUnit(int32_t unit, hxgl::S_VECTOR4 at, float facing, int32_t row, int8_t classByte) {
    CActDataBase* actor = PlaceTestActor(manager_, 0, unit);
    ASSERT_NE(actor, nullptr);
    actor->GetPosition()->SetPositionFromVector(&at);
    actor->GetPosition()->Rotation.y = facing;
    data_->units[unit].masterRow = row;
    if (row >= 0 && row < kCharacterCount) GetCharacterRecord(GetCharacterTable(), row)->byte32 = classByte;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simServices_;
  ScopedBattleData data_;
  ActorManager* manager_ = nullptr;
  BattleSimBlock* block_ = nullptr;
};

TEST_F(UnitRuntimeSetupTest, TheRecordTakesItsActorsPlaceNodeGroupAndClass) {
  data_->grid[7 * 128 + 3].routeNodes[0] = 44;
  PlaceUnit(5, {3500.0f, 20.0f, 7250.0f, 0.0f}, 1.25f, 300, 17);
  block_->tick = 777;
  UnitRuntimeRecord* record = GetUnitRuntimeRecord(5);
  InitUnitRuntime(record, 40);

  EXPECT_EQ(record->position.x, 3500.0f);
  EXPECT_EQ(record->position.y, 20.0f);
  EXPECT_EQ(record->position.z, 7250.0f);
  EXPECT_EQ(record->position.w, 1.0f);
  EXPECT_EQ(record->heading, 1.25f);
  EXPECT_EQ(record->node, 44);
  EXPECT_EQ(record->flags, 0x5u);
  EXPECT_EQ(record->group, &block_->groups[40]);
  EXPECT_EQ(block_->groups[40].flags & 0x4u, 0x4u);
  EXPECT_EQ(record->kindByte, 17);
  EXPECT_EQ(record->tickStamp, 777u);
  EXPECT_EQ(record->mount, 150);
}

// The simulation steps a record by its controller: a unit that joins a
// group is computer-steered from then on (with its wait run down, so it
// chooses at its next step); a record without a group record is not
// stepped, and one already attached to a player stays attached.
TEST_F(UnitRuntimeSetupTest, AUnitJoiningAGroupIsComputerSteeredFromItsNextStep) {
  struct Case {
    const char* name;
    int32_t group;
    int32_t controllerBefore;
    int32_t controllerAfter;
  };
  const Case cases[] = {
      {"joins group 40", 40, kUnitControllerNone, kUnitControllerComputer},
      {"no group record", 600, kUnitControllerNone, kUnitControllerNone},
      {"already attached", 40, kUnitControllerAttached, kUnitControllerAttached},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceUnit(5, {3500.0f, 20.0f, 7250.0f, 0.0f}, 0.0f, 300, 17);
    UnitRuntimeRecord* record = GetUnitRuntimeRecord(5);
    record->controller = c.controllerBefore;
    record->waitTimer = 30;
    InitUnitRuntime(record, c.group);
    EXPECT_EQ(record->controller, c.controllerAfter);
    EXPECT_EQ(record->waitTimer, c.controllerAfter == c.controllerBefore ? 30u : 0u);
  }
}

TEST_F(UnitRuntimeSetupTest, APlaceOutsideTheWorldIsClampedIntoIt) {
  struct Case {
    hxgl::S_VECTOR4 at;
    hxgl::S_VECTOR4 kept;
  };
  const Case cases[] = {
      {{130000.0f, -50.0f, 64000.0f, 0.0f}, {127999.0f, 0.0f, 64000.0f, 1.0f}},
      {{-10.0f, 900.0f, 200000.0f, 0.0f}, {0.0f, 900.0f, 127999.0f, 1.0f}},
  };
  int32_t unit = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(unit);
    PlaceUnit(unit, c.at, 0.0f, -1, 0);
    UnitRuntimeRecord* record = GetUnitRuntimeRecord(unit);
    InitUnitRuntime(record, 0);
    EXPECT_EQ(record->position.x, c.kept.x);
    EXPECT_EQ(record->position.y, c.kept.y);
    EXPECT_EQ(record->position.z, c.kept.z);
    EXPECT_EQ(record->position.w, c.kept.w);
    ++unit;
  }
}

TEST_F(UnitRuntimeSetupTest, APlaceThatIsNotANumberStandsOnNoNode) {
  data_->grid[0].routeNodes[0] = 5;
  PlaceUnit(7, {std::nanf(""), 0.0f, 0.0f, 1.0f}, 0.0f, -1, 0);
  InitUnitRuntime(GetUnitRuntimeRecord(7), 0);
  EXPECT_EQ(GetUnitRuntimeRecord(7)->node, 128);
  EXPECT_EQ(GetUnitRuntimeRecord(7)->flags & 0x1u, 0x1u);
}

TEST_F(UnitRuntimeSetupTest, OnlyThePlayersGroupMarksItsUnitsAsAPlayers) {
  PlaceUnit(1, {1000.0f, 0.0f, 1000.0f, 1.0f}, 0.0f, 10, 3);
  PlaceUnit(2, {1000.0f, 0.0f, 1000.0f, 1.0f}, 0.0f, 10, 3);
  InitUnitRuntime(GetUnitRuntimeRecord(1), kPlayerGroup);
  InitUnitRuntime(GetUnitRuntimeRecord(2), kPlayerGroup + 1);
  EXPECT_EQ(GetUnitRuntimeRecord(1)->flags, 0x8000005u);
  EXPECT_EQ(GetUnitRuntimeRecord(2)->flags & 0x8000000u, 0u);
}

TEST_F(UnitRuntimeSetupTest, AClassByteOutsideTheCategoriesOrNoRowGives255) {
  struct Case {
    int32_t row;
    int8_t classByte;
    uint8_t kind;
  };
  const Case cases[] = {{20, 0, 0}, {21, 49, 49}, {22, 50, 255}, {23, -1, 255}, {-1, 5, 255}, {2360, 5, 255}};
  int32_t unit = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    PlaceUnit(unit, {1.0f, 0.0f, 1.0f, 1.0f}, 0.0f, c.row, c.classByte);
    InitUnitRuntime(GetUnitRuntimeRecord(unit), 0);
    EXPECT_EQ(GetUnitRuntimeRecord(unit)->kindByte, c.kind);
    ++unit;
  }
}

TEST_F(UnitRuntimeSetupTest, AUnitHoldingItsGroupsTargetResetsTheGroupsMove) {
  PlaceUnit(3, {1.0f, 0.0f, 1.0f, 1.0f}, 0.0f, -1, 0);
  GroupAiRecord& group = block_->groups[9];
  group.position = {5000.0f, 0.0f, 6000.0f, 1.0f};
  group.moveTarget = {1.0f, 2.0f, 3.0f, 1.0f};
  group.flags = 0x1u | 0x8u | 0x10u | 0x10000u | 0x20u;
  GetUnitRuntimeRecord(3)->flags2 = 0x1u;
  InitUnitRuntime(GetUnitRuntimeRecord(3), 9);
  EXPECT_EQ(group.moveTarget.x, 5000.0f);
  EXPECT_EQ(group.moveTarget.z, 6000.0f);
  EXPECT_EQ(group.flags, 0x1u | 0x4u | 0x20u);

  // Without the bit the group's move stays.
  GroupAiRecord& other = block_->groups[10];
  other.flags = 0x8u;
  other.moveTarget = {1.0f, 2.0f, 3.0f, 1.0f};
  GetUnitRuntimeRecord(4)->flags2 = 0;
  PlaceUnit(4, {1.0f, 0.0f, 1.0f, 1.0f}, 0.0f, -1, 0);
  InitUnitRuntime(GetUnitRuntimeRecord(4), 10);
  EXPECT_EQ(other.moveTarget.x, 1.0f);
  EXPECT_EQ(other.flags, 0x8u | 0x4u);
}

TEST_F(UnitRuntimeSetupTest, AMountTargetBindsTheMountOnceAndOtherTargetsBindNothing) {
  block_->armies[33].army = 33;
  block_->groups[2].army = &block_->armies[33];
  // An officer's unit (its row names officer 500) rides the mount.
  PlaceUnit(6, {1.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 40, 0);
  GetCharacterRecord(GetCharacterTable(), 40)->officer = 500;
  InitUnitRuntimeWithTarget(6, 157, 12, 2);
  const MountRecord& mount = block_->mounts[7];
  EXPECT_EQ(mount.ownerUnit, 6);
  EXPECT_EQ(mount.ownerArmy, 33);
  EXPECT_EQ(mount.mountType, 12);
  EXPECT_EQ(mount.flags, 0x8000u);
  EXPECT_EQ(GetUnitRuntimeRecord(6)->mount, 7);
  ASSERT_EQ(block_->mountList.count, 1);
  EXPECT_EQ(block_->mountList.elements[0], 7);
  // Bound again (the unit set up once more): still listed once.
  InitUnitRuntimeWithTarget(6, 157, 999, 2);
  EXPECT_EQ(block_->mountList.count, 1);
  EXPECT_EQ(block_->mounts[7].mountType, 280);

  for (int32_t target : {149, 300, -1}) {
    SCOPED_TRACE(target);
    InitUnitRuntimeWithTarget(6, target, 12, 2);
    EXPECT_EQ(GetUnitRuntimeRecord(6)->mount, 150);
    EXPECT_EQ(block_->mountList.count, 1);
  }
  // A unit outside the records: nothing, no crash.
  InitUnitRuntimeWithTarget(150, 157, 12, 2);
  InitUnitRuntimeWithTarget(-1, 157, 12, 2);
}

TEST_F(UnitRuntimeSetupTest, ARequestSlotGoesOnlyToAnOfficersUnitAndAFixedOneKeepsItsActor) {
  block_->armies[21].army = 21;
  block_->groups[4].army = &block_->armies[21];
  struct Case {
    const char* what;
    int32_t row;
    int16_t officer;
    uint8_t unitFlags;
    bool assigned;
    uint32_t flags;
  };
  const Case cases[] = {
      {"an officer's unit", 60, 0, 0, true, 0x8000u},
      {"the last officer id", 61, 2102, 0, true, 0x8000u},
      {"a fixed (player's) unit keeps the mount's actor", 62, 300, 0x8, true, 0x18000u},
      {"a row past the officers", 63, 2103, 0, false, 0},
      {"a row of no officer", 64, -1, 0, false, 0},
      {"no row", -1, 0, 0, false, 0},
  };
  int32_t unit = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceUnit(unit, {1.0f, 0.0f, 1.0f, 1.0f}, 0.0f, c.row, 0);
    if (c.row >= 0) GetCharacterRecord(GetCharacterTable(), c.row)->officer = c.officer;
    data_->units[unit].flags = c.unitFlags;
    UnitRuntimeRecord* record = GetUnitRuntimeRecord(unit);
    InitUnitRuntime(record, 4);
    const int32_t slot = 170 + unit;
    block_->mounts[slot - 150].ownerUnit = 150;
    block_->mounts[slot - 150].flags = 0;
    EXPECT_EQ(AssignRequestSlot(slot, record, 9), c.assigned);
    EXPECT_EQ(record->mount, c.assigned ? slot - 150 : 150);
    const MountRecord& mount = block_->mounts[slot - 150];
    EXPECT_EQ(mount.ownerUnit, c.assigned ? unit : 150);
    EXPECT_EQ(mount.flags, c.flags);
    if (c.assigned) {
      EXPECT_EQ(mount.ownerArmy, 21);
      EXPECT_EQ(mount.mountType, 9);
    }
    ++unit;
  }
  EXPECT_EQ(block_->mountList.count, 3);
  // A slot outside the free actors, or no holder: nothing.
  UnitRuntimeRecord* record = GetUnitRuntimeRecord(20);
  for (int32_t slot : {149, 300}) {
    SCOPED_TRACE(slot);
    EXPECT_FALSE(AssignRequestSlot(slot, record, 9));
    EXPECT_EQ(record->mount, 40);
  }
  EXPECT_FALSE(AssignRequestSlot(160, nullptr, 9));
  EXPECT_EQ(block_->mountList.count, 3);
}

// The route node under a unit's actor reads the actor the record's first
// word names, at the actor's own place; a record naming no unit has no
// actor (actor 150 is the first mount's).
TEST_F(UnitRuntimeSetupTest, TheNodeUnderAUnitIsTheNodeUnderItsActor) {
  // Cell (3, 7) split along its diagonal: node 44 below it, 45 above.
  BattleGridCell& cell = data_->grid[7 * 128 + 3];
  cell.routeNodes[0] = 45;
  cell.routeNodes[1] = 44;
  cell.kind = 1;
  data_->grid[0].routeNodes[1] = 9;
  data_->grid[0].kind = 0;
  PlaceUnit(5, {3500.0f, 20.0f, 7499.0f, 1.0f}, 0.0f, -1, 0);
  PlaceUnit(6, {3500.0f, 20.0f, 7500.0f, 1.0f}, 0.0f, -1, 0);
  data_->units[5].index = 5;
  data_->units[6].index = 6;
  EXPECT_EQ(TestGridCellAtActor(&data_->units[5]), 44);
  EXPECT_EQ(TestGridCellAtActor(&data_->units[6]), 45);
  const hxgl::S_VECTOR4 at = GetActorPositionOf(&data_->units[5]);
  EXPECT_EQ(at.x, 3500.0f);
  EXPECT_EQ(at.y, 20.0f);
  // Unit 7's record names an empty actor slot, unit 8's no unit at all: the
  // zero point, in cell (0, 0).
  data_->units[7].index = 7;
  data_->units[8].index = kBattleUnits;
  CActDataBase* mount = PlaceTestActor(manager_, 0, kBattleUnits);
  ASSERT_NE(mount, nullptr);
  hxgl::S_VECTOR4 mountAt{3500.0f, 20.0f, 7499.0f, 1.0f};
  mount->GetPosition()->SetPositionFromVector(&mountAt);
  EXPECT_EQ(TestGridCellAtActor(&data_->units[7]), 9);
  EXPECT_EQ(TestGridCellAtActor(&data_->units[8]), 9);
  EXPECT_EQ(GetActorPositionOf(&data_->units[8]).w, 1.0f);
  // By unit index: the unit's record, so an index out of range has no actor.
  EXPECT_EQ(GetUnitActorPosition(5).x, 3500.0f);
  EXPECT_EQ(GetUnitActorPosition(5).y, 20.0f);
  for (int32_t unit : {-1, kBattleUnits}) {
    const hxgl::S_VECTOR4 none = GetUnitActorPosition(unit);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
  }
  EXPECT_EQ(TestGridCellAtActor(nullptr), kBattleNoRouteNode);
}

}  // namespace
