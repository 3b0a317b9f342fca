// The simulation block: its layout, its life on the program heap (one
// block at a time, the heap back where it was after the release, a second
// release harmless, a full heap leaving the pointer null), and the values
// of a new battle's records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/release_buffer.h"
#include "engine/core/shared_random.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/test_allocator.h"

namespace {

// Starts each test with a freshly initialised program heap. The teardown releases the block even
// when a failed assertion ends the test early, and that is harmless where the test has already
// released it.
class SimBlockLifeTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4 * 1024 * 1024;

  void SetUp() override { ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes)); }
  void TearDown() override { FreeSimBlock(); }

  // One arena shared by all tests of the fixture. Its 16-byte alignment matches what the block's
  // own address is checked for.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
};

// The counts matter beyond the layout, because an index equal to the count means "none" elsewhere:
// group 600, unit 150, army 250 and base 20. Changing a table's size would also shift those
// values.
TEST(SimBlockLayoutTest, TheBlockHoldsEveryTableAtItsCount) {
  EXPECT_EQ(std::size(BattleSimBlock{}.armies), 250u);
  EXPECT_EQ(std::size(BattleSimBlock{}.groups), 600u);
  EXPECT_EQ(std::size(BattleSimBlock{}.units), 150u);
  EXPECT_EQ(std::size(BattleSimBlock{}.mounts), 150u);
  EXPECT_EQ(std::size(BattleSimBlock{}.spawnSpots), 64u);
  EXPECT_EQ(std::size(BattleSimBlock{}.bases), 20u);
  EXPECT_EQ(std::size(EscortTable{}.records), 40u);
  EXPECT_EQ(std::size(BattleSimBlock{}.nodeSideMasks), 128u);
  // Compares the sum of both arrays, 406 entries, not each one by itself.
  EXPECT_EQ(std::size(UnitBucketTable{}.units) + std::size(UnitBucketTable{}.heads), 150u + 256u);
  EXPECT_EQ(std::size(BehaviourContext{}.gatherSlots), 8u);
  // Table order: the records first, the tick counter last.
  EXPECT_LT(offsetof(BattleSimBlock, armies), offsetof(BattleSimBlock, groups));
  EXPECT_LT(offsetof(BattleSimBlock, escorts), offsetof(BattleSimBlock, workArea));
  EXPECT_LT(offsetof(BattleSimBlock, secondList), offsetof(BattleSimBlock, tick));
}

// Follows one block from allocation to release and compares the heap's free bytes with the figure
// taken at the start, so a leak of any size shows.
TEST_F(SimBlockLifeTest, AllocationPublishesOneBlockAndTheReleaseGivesEveryByteBack) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  EXPECT_EQ(GetBattleSimBlock(), nullptr);
  BattleSimBlock* block = AllocSimBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetBattleSimBlock(), block);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // A second allocation while one exists makes nothing.
  EXPECT_EQ(AllocSimBlock(), nullptr);
  EXPECT_EQ(GetBattleSimBlock(), block);
  InitSimBlock();
  // An owned list taken meanwhile from the engine allocator is given back
  // with the block.
  TestAllocator engine;
  hxgl::SetCurrentAllocator(&engine);
  // The list's elements come from the engine allocator and not from the program heap, so a
  // separate allocator counts them.
  ASSERT_TRUE(AllocSimListElements(&block->units[3].list, 16));
  EXPECT_EQ(block->units[3].list.owned, 1);
  EXPECT_EQ(engine.LiveBlocks(), 1);
  // The second initialisation must not clear the owned pointer: the elements would then have no
  // owner left to release them.
  InitSimBlock();  // a new battle keeps the elements for the release
  EXPECT_EQ(engine.LiveBlocks(), 1);
  // Has to run while the test allocator is still the current one, since the list elements go back
  // to it.
  FreeSimBlock();
  EXPECT_EQ(engine.LiveBlocks(), 0);
  hxgl::SetCurrentAllocator(nullptr);
  EXPECT_EQ(GetBattleSimBlock(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  EXPECT_TRUE(GetProgramHeap().heap.Verify());
  FreeSimBlock();  // a second release does nothing
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

TEST_F(SimBlockLifeTest, AFullHeapLeavesThePointerNull) {
  // Take nearly everything, so the block cannot fit.
  void* filler = GetProgramHeap().heap.AllocAligned(kArenaBytes - 64 * 1024, 16);
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(AllocSimBlock(), nullptr);
  EXPECT_EQ(GetBattleSimBlock(), nullptr);
  InitSimBlock();  // nothing to initialise
  // No block was published, so the teardown has nothing to release and the filler must be returned
  // here.
  GetProgramHeap().heap.Free(filler);
}

// Looks at the block before InitSimBlock has run. Construction alone already has to give usable
// points, null lists and "none" indices.
TEST_F(SimBlockLifeTest, ConstructionGivesEveryPointItsW) {
  BattleSimBlock* block = AllocSimBlock();
  ASSERT_NE(block, nullptr);
  for (const ArmyAiRecord& army : block->armies) {
    for (const auto* p : {&army.position, &army.policyGoal, &army.orderGoal, &army.stateGoal, &army.moveGoal,
                          &army.sixthPoint}) {
      ASSERT_EQ(p->w, 1.0f);
    }
  }
  for (const GroupAiRecord& group : block->groups) ASSERT_EQ(group.goalPoint.w, 1.0f);
  for (const UnitRuntimeRecord& unit : block->units) {
    ASSERT_EQ(unit.position.w, 1.0f);
    ASSERT_EQ(unit.points[1].w, 1.0f);
    ASSERT_EQ(unit.list.elements, nullptr);
  }
  for (const MountRecord& mount : block->mounts) ASSERT_EQ(mount.targetPoint.w, 1.0f);
  for (const SpawnSpot& spot : block->spawnSpots) ASSERT_EQ(spot.position.w, 1.0f);
  for (const BaseAiRecord& base : block->bases) {
    // Here the base index is still the "none" value 20; initialisation later replaces it with the
    // base's own index.
    ASSERT_EQ(base.base, 20);
    // Owner 2 means neither side, as the sides are 0 and 1.
    ASSERT_EQ(base.owner, 2);
    ASSERT_EQ(base.firstArmies.elements, nullptr);
    ASSERT_EQ(base.secondArmies.capacity, 0);
  }
  EXPECT_EQ(block->escorts.records[39].slots[3].group, 600);
  EXPECT_EQ(block->requests.secondSecondary[119].status, kAiRequestEmpty);
}

// Dirties one field in many tables first, so a table that initialisation skips would still show
// the earlier battle's value.
TEST_F(SimBlockLifeTest, ANewBattleStartsFromItsInitialValues) {
  BattleSimBlock* block = AllocSimBlock();
  ASSERT_NE(block, nullptr);
  // What a previous battle left behind.
  block->tick = 5000;
  block->groups[37].stepCountdown = 20;
  block->armies[13].policy = 3;
  block->requests.firstSecondary[99].status = 0;
  block->bases[4].owner = 1;
  block->spawnSpots[2].area = 7;
  block->nodeSideMasks[40] = 3;
  block->groupCountGrid[5000] = 9;
  InitSimBlock();
  EXPECT_EQ(block->nodeSideMasks[40], 0) << "no side is near a node of the new battle yet";
  EXPECT_EQ(block->groupCountGrid[5000], 0);

  EXPECT_EQ(block->tick, 0u);
  // The countdowns spread the groups over 36 ticks instead of stepping them together: 37 mod 36 is
  // 1 and 72 mod 36 is 0.
  EXPECT_EQ(block->groups[37].stepCountdown, 1);
  EXPECT_EQ(block->groups[72].stepCountdown, 0);
  EXPECT_EQ(block->groups[599].group, 599);
  // Node 128 is one past the last of the 128 nodes and means no node.
  EXPECT_EQ(block->groups[5].node, 128);
  EXPECT_EQ(block->groups[5].goalNode, 128);
  EXPECT_EQ(block->groups[5].surface, 999);

  const ArmyAiRecord& army = block->armies[13];
  EXPECT_EQ(army.army, 13);
  EXPECT_EQ(army.policy, 10);
  EXPECT_EQ(army.order, 0);
  // Armies are staggered as well, while their phase counter simply starts at the army index.
  EXPECT_EQ(army.stepCountdown, 1);
  EXPECT_EQ(army.phaseCounter, 13);
  EXPECT_EQ(army.stepsSinceCombat, 255);
  EXPECT_EQ(army.byte100, 100);
  EXPECT_EQ(army.retreatSlot, 24);
  EXPECT_EQ(army.itemSlot, -1);
  EXPECT_EQ(army.orderTargetBase, 20);
  EXPECT_EQ(army.stateBattleObject, 40);
  EXPECT_EQ(block->armies[611 % 250].phaseCounter, 111);

  const UnitRuntimeRecord& unit = block->units[42];
  EXPECT_EQ(unit.unit, 42);
  EXPECT_EQ(unit.pendingKind, 137);
  // A full turn, so the limit does not restrict turning until something sets a smaller one.
  EXPECT_EQ(unit.turnLimit, hxgl::kTwoPi);
  EXPECT_EQ(unit.mount, 150);

  const MountRecord& mount = block->mounts[8];
  EXPECT_EQ(mount.mount, 8);
  // Mounts decide in six phases: 8 mod 6 is 2.
  EXPECT_EQ(mount.decisionCountdown, 2);
  EXPECT_EQ(mount.ownerUnit, 150);
  EXPECT_EQ(mount.mountType, 280);

  EXPECT_EQ(block->bases[4].base, 4);
  EXPECT_EQ(block->bases[4].owner, 2);
  EXPECT_EQ(block->bases[4].node, 0);
  // The lists have room from the start but do not own it, so a release must leave that storage
  // alone.
  EXPECT_EQ(block->bases[4].firstArmies.capacity, 120);
  EXPECT_EQ(block->bases[4].firstArmies.count, 0);
  EXPECT_EQ(block->bases[4].firstArmies.owned, 0);
  // The list carries its own "none" value, here the army count 250.
  EXPECT_EQ(block->bases[4].secondArmies.emptyValue[0], 250);

  EXPECT_EQ(block->spawnSpots[2].area, 128);
  EXPECT_EQ(block->spawnSpots[2].stageObject, -1);
  EXPECT_EQ(block->spawnSpots[2].lastByte, 2);
  EXPECT_EQ(block->requests.firstSecondary[99].status, kAiRequestEmpty);
  EXPECT_EQ(block->requests.requests[0].bidder, 250);
  EXPECT_EQ(block->requests.requests[0].order, 40);

  EXPECT_EQ(block->mountList.capacity, 150);
  EXPECT_EQ(block->mountList.count, 0);
  // The list points into the block itself. A bytewise copy of the block would still refer to the
  // old block's storage.
  EXPECT_EQ(block->mountList.elements, block->mountListStorage);
  EXPECT_EQ(block->secondList.capacity, 150);
  EXPECT_EQ(block->behaviour.gatherSlots[7].group, 600);
  EXPECT_EQ(block->behaviour.gatherSlots[7].members[21], 150);
}

// Both players' phases come from the shared random sequence, so the number and order of the draws
// are part of the behaviour: player 0 draws first.
TEST_F(SimBlockLifeTest, PlayerSlotsDrawTheirPhasesInPlayerOrderAndQueueTheirEntries) {
  BattleSimBlock* block = AllocSimBlock();
  ASSERT_NE(block, nullptr);
  // The battle type affects only the period counter: type 11 starts it at -1, while another type
  // or a missing set-up starts it at 0.
  struct Case {
    int32_t kind;  // -1: no battle set-up
    int32_t periodCounter;
  };
  for (const Case& c : {Case{-1, 0}, Case{11, -1}, Case{3, 0}}) {
    SCOPED_TRACE(c.kind);
    if (c.kind >= 0) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.kind);
    }
    // Leftovers that the set-up has to overwrite, in one player's entries and in the other's free
    // count.
    block->sideRequests[1].entries[5].stratagem = 9;
    block->sideRequests[0].freeCount = 0;
    // The draws: x := x * 1103515245 + 12345, phase (x >> 16) mod 60.
    uint32_t x = 0xC0FFEEu;
    SetRandomSeed(x);
    x = x * 1103515245u + 12345u;
    const int32_t first = static_cast<int32_t>((x >> 16) % 60);
    x = x * 1103515245u + 12345u;
    const int32_t second = static_cast<int32_t>((x >> 16) % 60);
    SetupPlayerSlots(block);
    // The seed matches only if exactly two numbers were drawn; an extra draw would shift every
    // later random result.
    EXPECT_EQ(GetRandomSeed(), x);
    EXPECT_EQ(block->sideRequests[0].countdown, first);
    EXPECT_EQ(block->sideRequests[1].countdown, second);
    for (int32_t player = 0; player < 2; ++player) {
      const SideRequestRecord& plan = block->sideRequests[player];
      EXPECT_EQ(plan.player, player);
      EXPECT_EQ(plan.periodCounter, c.periodCounter);
      // All 20 entries are free, and the ring lists them in order, so entry 19 is the last to be
      // handed out.
      EXPECT_EQ(plan.freeCount, 20);
      EXPECT_EQ(plan.freeRing[19], 19);
      EXPECT_EQ(plan.activeCount, 0);
      EXPECT_EQ(plan.entries[5].stratagem, -1);
      EXPECT_EQ(plan.entries[5].orderKind, 255);
      EXPECT_EQ(plan.entries[5].itemSlot, 255);
      EXPECT_EQ(plan.entries[5].targetArmy, 250);
      EXPECT_EQ(plan.entries[5].targetBase, 20);
      EXPECT_EQ(plan.entries[5].area, 128);
      EXPECT_EQ(plan.entries[5].pointIndex, 40);
      EXPECT_EQ(plan.entries[5].point.w, 1.0f);
    }
    // Released inside the loop, so each pass creates its own set-up and no battle type carries
    // over to the next.
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  }
}

// Before allocation even index 0 answers null. Afterwards the check covers both ends of each
// table, so callers can pass an unchecked index and test the result.
TEST_F(SimBlockLifeTest, AccessorsAnswerNullOutsideTheBlockAndItsTables) {
  EXPECT_EQ(GetArmyAiRecord(0), nullptr);
  BattleSimBlock* block = AllocSimBlock();
  ASSERT_NE(block, nullptr);
  struct Case {
    int32_t index;
    bool valid;
  };
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{149, true}, Case{150, false}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(GetUnitRuntimeRecord(c.index) != nullptr, c.valid);
    EXPECT_EQ(GetMountRecord(c.index) != nullptr, c.valid);
  }
  EXPECT_EQ(GetArmyAiRecord(249), &block->armies[249]);
  EXPECT_EQ(GetArmyAiRecord(250), nullptr);
  EXPECT_EQ(GetGroupAiRecord(599), &block->groups[599]);
  EXPECT_EQ(GetGroupAiRecord(600), nullptr);
}

// The decision countdown is the index mod 6, for example 13 gives 1 and 149 gives 5, which spreads
// the mounts' decisions over six ticks.
TEST(SimRecordHelpersTest, AMountRecordStartsUnusedWithItsDecisionPhase) {
  struct Case {
    int32_t index;
    int32_t countdown;
  } const cases[] = {{0, 0}, {5, 5}, {6, 0}, {13, 1}, {149, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    MountRecord mount;
    // The fill pattern makes any field that initialisation forgets show up as neither zero nor a
    // valid "none" value.
    std::memset(&mount, 0x5A, sizeof(mount));
    InitMountRecord(c.index, &mount);
    EXPECT_EQ(mount.mount, c.index);
    EXPECT_EQ(mount.decisionCountdown, c.countdown);
    EXPECT_EQ(mount.ownerUnit, 150);
    EXPECT_EQ(mount.ownerArmy, 250);
    EXPECT_EQ(mount.mountType, 280);
    EXPECT_EQ(mount.turnTarget, hxgl::kTwoPi);
    EXPECT_EQ(mount.settledTurnTarget, hxgl::kTwoPi);
    EXPECT_EQ(mount.state, 0);
    EXPECT_EQ(mount.flags, 0u);
    EXPECT_EQ(mount.stateEnteredAt, 0u);
    for (const hxgl::S_VECTOR4& v : {mount.position, mount.lastPosition, mount.targetPoint}) {
      EXPECT_EQ(v.x, 0.0f);
      EXPECT_EQ(v.y, 0.0f);
      EXPECT_EQ(v.z, 0.0f);
      EXPECT_EQ(v.w, 1.0f);
    }
  }
  // A null record must simply be ignored; reaching the end without a crash is the check.
  InitMountRecord(3, nullptr);
}

// The step countdown is the index mod 36: 35 stays 35, 36 starts again at 0, and 599 gives 599 -
// 16 * 36 = 23.
TEST(SimRecordHelpersTest, AGroupAiRecordStartsOutOfTheBattleWithItsStepPhase) {
  struct Case {
    int32_t index;
    int32_t stagger;
  } const cases[] = {{0, 0}, {35, 35}, {36, 0}, {40, 4}, {599, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    GroupAiRecord group;
    std::memset(&group, 0x5A, sizeof(group));
    InitGroupAiRecord(&group, c.index);
    EXPECT_EQ(group.group, c.index);
    EXPECT_EQ(group.stepCountdown, c.stagger);
    EXPECT_EQ(group.army, nullptr);
    EXPECT_EQ(group.engagedGroup, nullptr);
    EXPECT_EQ(group.surface, 999);
    EXPECT_EQ(group.state, 0);
    EXPECT_EQ(group.flags, 0u);
    EXPECT_EQ(group.contactCode, 0);
    // All five node fields must start as "no node", because 0 is a real node index.
    for (const uint8_t node : {group.node, group.moveTargetNode, group.stepNode, group.formationNode, group.goalNode}) {
      EXPECT_EQ(node, 128);
    }
    for (const hxgl::S_VECTOR4& v : {group.position, group.moveTarget, group.stepPoint, group.formationGoal,
                                     group.goalPoint, group.sixthPoint}) {
      EXPECT_EQ(v.x, 0.0f);
      EXPECT_EQ(v.y, 0.0f);
      EXPECT_EQ(v.z, 0.0f);
      EXPECT_EQ(v.w, 1.0f);
    }
  }
  InitGroupAiRecord(nullptr, 3);
}

// Starting a record sets its kind and start word and frees its slots, but progress made so far,
// like the army, is kept. Compare the reset, which clears the progress and keeps the start word.
TEST(SimRecordHelpersTest, EscortStartKeepsTheArmyAndProgress) {
  EscortTable table{};
  table.records[39].army = 139;
  table.records[39].progress = 48;
  // The fields are group, unit and value, in that order.
  table.records[39].slots[0] = EscortSlot{1, 2, 3};
  StartEscortRecord(&table, 39);
  StartEscortRecord(&table, 40);  // out of range: nothing
  EXPECT_EQ(table.records[39].army, 139);
  EXPECT_EQ(table.records[39].progress, 48);
  EXPECT_EQ(table.records[39].kind, 1);
  EXPECT_EQ(table.records[39].startWord, 10);
  EXPECT_EQ(table.records[39].slots[0].group, 600);
  EXPECT_EQ(table.records[39].slots[0].value, 30);
}

// A member is identified by its group and value together, so group 7 can hold two slots under
// values 1 and 3. The unit is only the payload and takes no part in the match.
TEST(SimRecordHelpersTest, EscortSlotUpdatesItsMemberElseTakesTheLastFreeSlot) {
  EscortTable table{};
  ResetEscortRecord(&table, 2);
  EscortRecord& record = table.records[2];
  // An empty record fills from its last slot down.
  EXPECT_TRUE(SetEscortSlot(&record, 7, 1, 150));
  EXPECT_TRUE(SetEscortSlot(&record, 7, 3, 150));
  EXPECT_EQ(record.slots[3].group, 7);
  EXPECT_EQ(record.slots[3].value, 1);
  EXPECT_EQ(record.slots[2].group, 7);
  EXPECT_EQ(record.slots[2].value, 3);
  EXPECT_EQ(record.slots[1].group, 600);
  // The member already named keeps its slot and only takes the unit.
  EXPECT_TRUE(SetEscortSlot(&record, 7, 1, 42));
  EXPECT_EQ(record.slots[3].unit, 42);
  EXPECT_EQ(record.slots[1].group, 600);
  // A full record takes no new member and changes nothing.
  EXPECT_TRUE(SetEscortSlot(&record, 8, 0, 150));
  EXPECT_TRUE(SetEscortSlot(&record, 8, 2, 150));
  const EscortRecord before = record;
  EXPECT_FALSE(SetEscortSlot(&record, 9, 0, 150));
  for (int32_t i = 0; i < kSimEscortSlots; ++i) {
    EXPECT_EQ(record.slots[i].group, before.slots[i].group);
    EXPECT_EQ(record.slots[i].value, before.slots[i].value);
    EXPECT_EQ(record.slots[i].unit, before.slots[i].unit);
  }
  EXPECT_FALSE(SetEscortSlot(nullptr, 7, 1, 150));
}

// After a reset the record is idle, with kind 0 and free slots, but it still knows its army and
// start word. An index outside the 40 records, on either side, changes nothing.
TEST(SimRecordHelpersTest, EscortResetKeepsTheArmyAndStartWords) {
  EscortTable table{};
  table.records[5].army = 105;
  table.records[5].startWord = 10;
  table.records[5].kind = 2;
  table.records[5].progress = 64;
  table.records[5].slots[1] = EscortSlot{3, 4, 5};
  ResetEscortRecord(&table, 5);
  ResetEscortRecord(&table, 40);  // out of range: nothing
  ResetEscortRecord(&table, -1);
  EXPECT_EQ(table.records[5].army, 105);
  EXPECT_EQ(table.records[5].startWord, 10);
  EXPECT_EQ(table.records[5].kind, 0);
  EXPECT_EQ(table.records[5].progress, 0);
  EXPECT_EQ(table.records[5].slots[1].group, 600);
  EXPECT_EQ(table.records[5].slots[1].unit, 150);
  EXPECT_EQ(table.records[5].slots[1].value, 30);
}

// Both conditions must hold for the escort to start with kind 1 and progress 0. If either fails,
// the record goes straight to kind 2 with progress 100.
TEST_F(SimBlockLifeTest, ThePlacedArmysEscortStartsOnlyWithoutTheStartFlagAndWithItsRowBit) {
  ScopedBattleData data;
  ASSERT_TRUE(AllocateCharacterTable());
  constexpr int32_t kRow = 40;
  data->armies[139].masterRow = kRow;
  // The mask 0x08000000 is bit 27, which is bit 3 of the highest byte of the flags word. The last
  // row sets bit 3 of the lowest byte instead, to catch a test against the wrong byte.
  struct Case {
    const char* name;
    uint32_t rowFlags;
    int32_t startFlag;
    int32_t kind;
    int32_t progress;
  };
  const Case cases[] = {
      {"byte 63 bit 3, start flag 0", 0x08000000u, 0, 1, 0},
      {"byte 63 bit 3, start flag 1", 0x08000000u, 1, 2, 100},
      {"no row bit", 0u, 0, 2, 100},
      {"bit 3 of byte 60 is another flag", 0x8u, 0, 2, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetCharacterRecord(GetCharacterTable(), kRow)->flags = c.rowFlags;
    EscortTable table{};
    // The start word is set to 10 so its clearing shows. This path zeroes it and leaves the slots,
    // the opposite of what starting a record does.
    table.records[39].startWord = 10;
    table.records[39].slots[2] = EscortSlot{12, 4, 3};
    // Escort armies begin at 100, so army 139 uses record 39.
    CheckArmyEscort(139, &table, c.startFlag);
    EXPECT_EQ(table.records[39].army, 139);
    EXPECT_EQ(table.records[39].startWord, 0);
    EXPECT_EQ(table.records[39].kind, c.kind);
    EXPECT_EQ(table.records[39].progress, c.progress);
    EXPECT_EQ(table.records[39].slots[2].group, 12) << "the slots are left";
  }
  EscortTable untouched{};
  // The armies just outside the range 100 to 139 have no record. An unchecked subtraction would
  // give -1 and 40, both outside the table.
  CheckArmyEscort(99, &untouched, 0);   // no escort record: nothing
  CheckArmyEscort(140, &untouched, 0);
  CheckArmyEscort(100, nullptr, 0);
  for (const EscortRecord& record : untouched.records) EXPECT_EQ(record.kind, 0);
  ReleaseCharacterTable();
}

// Frees the first slot whose group and value both match and leaves a second match alone.
TEST(SimRecordHelpersTest, ASlotTripleIsFreedByGroupAndValue) {
  EscortTable table{};
  EscortRecord& record = table.records[7];
  record.slots[0] = EscortSlot{12, 4, 3};
  record.slots[1] = EscortSlot{12, 5, 9};
  record.slots[2] = EscortSlot{12, 6, 9};
  record.slots[3] = EscortSlot{13, 7, 9};
  // The value is passed before the group, the reverse of their order in the slot.
  ResetGroupSlotTriple(&table, 7, 9, 12);
  EXPECT_EQ(record.slots[0].unit, 4) << "another value";
  EXPECT_EQ(record.slots[1].group, 600) << "the first match";
  EXPECT_EQ(record.slots[1].unit, 150);
  EXPECT_EQ(record.slots[1].value, 30);
  EXPECT_EQ(record.slots[2].unit, 6) << "only the first";
  EXPECT_EQ(record.slots[3].unit, 7) << "another group";
  ResetGroupSlotTriple(&table, 40, 9, 12);  // out of range: nothing
  ResetGroupSlotTriple(nullptr, 7, 9, 12);
}

// The list works in borrowed storage of fixed size: it refuses a push when full and does not grow.
TEST(SimRecordHelpersTest, ListsAddRemoveTheFirstMatchAndRefuseWhenFull) {
  int32_t storage[3];
  SimList list{};
  UseSimListStorage(&list, storage, 3);
  EXPECT_TRUE(PushSimList(&list, 7));
  EXPECT_TRUE(PushSimList(&list, 9));
  EXPECT_TRUE(PushSimList(&list, 7));
  EXPECT_FALSE(PushSimList(&list, 1));
  // Removal closes the gap and keeps the order: 7, 9, 7 becomes 9, 7, because only the first 7
  // goes.
  EXPECT_TRUE(RemoveFromSimList(&list, 7));
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(storage[0], 9);
  EXPECT_EQ(storage[1], 7);
  EXPECT_FALSE(RemoveFromSimList(&list, 4));
  // A count that is not to be trusted reads as the list's room.
  list.count = 99;
  EXPECT_EQ(list.Size(), 3);
  FreeSimList(&list);  // not owned: the storage stays, the list is empty
  EXPECT_EQ(list.elements, nullptr);
}

// After a reset each list is empty, with head -1, and all 16 of its entries are linked into its
// free chain.
TEST(SimRecordHelpersTest, RouteCacheResetChainsEveryEntryFree) {
  RouteCache cache{};
  cache.lists[2].head = 4;
  cache.lists[2].count = 3;
  ResetRouteCache(&cache);
  for (const RouteCacheList& list : cache.lists) {
    EXPECT_EQ(list.head, -1);
    EXPECT_EQ(list.count, 0);
    int32_t free = 0;
    // Follows the chain by index until a negative link ends it. A count below 16 would mean
    // entries lost to later use.
    for (int32_t at = list.freeHead; at >= 0; at = list.next[at]) ++free;
    EXPECT_EQ(free, 16);
  }
}

// The check follows the unit to its group and on to its army, and each of these must be in play.
TEST(SimRecordHelpersTest, AUnitIsUsableWhileItsGroupAndArmyAreInPlay) {
  ScopedBattleData data;
  UnitRuntimeRecord record{};
  ResetUnitRuntimeRecord(&record, 4);
  // An inactive record passes without any look at group or army, so a true answer alone does not
  // prove that the unit is in the battle.
  EXPECT_TRUE(IsUnitUsable(&record)) << "an inactive record";
  record.flags |= kUnitRuntimeActive;
  EXPECT_FALSE(IsUnitUsable(&record)) << "no group";
  // Completes the whole chain of unit 4, group 12 and army 30, so that the cases below can break
  // it at one place each.
  data->units[4].group = 12;
  data->groups[12].army = 30;
  data->groups[12].flags = 0;
  data->armies[30].side = 1;
  data->armies[30].flags = 0;
  EXPECT_TRUE(IsUnitUsable(&record));
  struct Case {
    const char* name;
    uint8_t groupFlags;
    int32_t side;
    uint32_t armyFlags;
  };
  // Each row spoils one condition and keeps the others valid. The flag 0x4 appears in two rows
  // with different meanings, once on the group and once on the army.
  const Case cases[] = {
      {"the group out", 0x1, 1, 0},
      {"the group empty", 0x4, 1, 0},
      {"the army without a side", 0, 2, 0},
      {"the army hidden", 0, 1, 0x4},
  };
  for (const Case& c : cases) {
    data->groups[12].flags = c.groupFlags;
    data->armies[30].side = c.side;
    data->armies[30].flags = c.armyFlags;
    EXPECT_FALSE(IsUnitUsable(&record)) << c.name;
  }
  // The group's flags are cleared again, so the army index is what refuses the unit. It must be
  // checked against the table's size before the army record is read.
  data->groups[12].army = 900;
  data->groups[12].flags = 0;
  EXPECT_FALSE(IsUnitUsable(&record)) << "an army outside the table";
  EXPECT_FALSE(IsUnitUsable(nullptr));
}

}  // namespace
