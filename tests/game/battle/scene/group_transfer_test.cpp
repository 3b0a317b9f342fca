// Members handed between groups: one member entry, the leader and reserve
// with their strength share, a soldier's move into a slot of its class, a
// whole group's contents, and a recruit group made of what another lacks
// at a spawn point of a route node.

#include "game/battle/scene/group_transfer.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/base_ownership_fixture.h"

namespace {

constexpr int32_t kSource = 10;
constexpr int32_t kTarget = 11;
constexpr int32_t kArmy = 30;

class GroupTransferTest : public BaseOwnershipFixture {
 protected:
  void SetUp() override {
    BaseOwnershipFixture::SetUp();
    // TransferGroupContents takes this scope, since a transfer can end in the defeat of the
    // source. It points at the fixture's own battle data and players.
    scope_.block = data_.get();
    scope_.players = players_;
    FieldArmy(kArmy, 0, kSource);
  }
  // A group of `size` slots: `occupied` and `bound` masks, counts from
  // them (reserve = occupied but not bound, leader slot excluded).
  void MakeGroup(int32_t g, int32_t size, uint32_t occupied, uint32_t bound, int32_t army = kArmy) {
    BattleGroupRecord& group = data_->groups[g];
    // The setup comes first because the fields below are written over what it leaves. It also
    // provides the empty member list that BindUnit takes entries from.
    SetupBattleGroupRecord(&group, g);
    group.army = army;
    group.size = size;
    group.occupiedMask = occupied;
    group.boundMask = bound;
    group.unitCount = std::popcount(occupied);
    // Bit 0 is the leader's slot and never counts as reserve. Occupied 0xF with bound 0x3 leaves
    // 0xC, two reserve soldiers; with nothing bound it leaves 0xE, three.
    group.reserveCount = std::popcount(occupied & ~bound & ~1u);
    group.leaderFactor = 1000;
    group.flags = 0;
  }
  // Unit `unit` bound to slot `slot` of group `g` with its member entry.
  void BindUnit(int32_t g, int32_t unit, int32_t slot) {
    BattleGroupRecord& group = data_->groups[g];
    // The entry comes off the head of the group's free list and its number is added to the index
    // list. MakeGroup must have run before, and its masks must already include this slot, as they
    // are not changed here.
    const int32_t e = group.freeHead;
    group.freeHead = group.next[e];
    group.entries[e].words[0] = unit;
    group.entries[e].words[1] = g;
    group.entries[e].words[2] = slot;
    group.indexEntries[group.indexCount++] = e;
    ++group.entryCount;
    // The unit's own record repeats group and slot, the slot in word30. Entry and unit must agree,
    // because a move has to update both.
    data_->units[unit].index = unit;
    data_->units[unit].group = g;
    data_->units[unit].word30 = slot;
    data_->units[unit].side = 0;
  }

  UnitDefeatScope scope_;
};

TEST_F(GroupTransferTest, MoveMemberCarriesEntryUnitAndRuntimeAndKeepsCountsInRange) {
  struct Case {
    const char* name;
    int32_t sourceCount;  // written over the mask's count
    int32_t targetOccupiedBits;
    int32_t sourceAfter;
    int32_t targetAfter;
  };
  // The counts are held within range even where they disagree with the masks. A target already at
  // 4 of 4 stays at 4 rather than going to 5, and a source at 0 stays at 0 rather than going to
  // -1.
  const Case cases[] = {
      {"ordinary", 2, 0x1, 1, 2},
      {"target already at its maximum", 2, 0x7, 1, 4},
      {"source count already 0", 0, 0x1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slots 0 and 2 are occupied and slot 2 is bound, where unit 7 sits. Once it has left, the
    // occupied mask drops from 0x5 to 0x1 and the bound mask to 0.
    MakeGroup(kSource, 4, 0x5, 0x4);
    BindUnit(kSource, 7, 2);
    data_->groups[kSource].unitCount = c.sourceCount;
    MakeGroup(kTarget, 4, uint32_t(c.targetOccupiedBits), 0);
    // Set so that the test can see the arriving member clear it.
    data_->groups[kTarget].flags = kGroupEmpty;
    // Mask 0x7 gives a count of 3, so the full count that this row needs is written by hand.
    if (c.targetAfter == 4) data_->groups[kTarget].unitCount = 4;
    UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(7);
    ASSERT_NE(runtime, nullptr);
    runtime->group = GetGroupAiRecord(kSource);
    // Position and last position are made to differ, so that the copy made by the move can be told
    // from a value that was there before.
    runtime->position = {1500.0f, 0.0f, 2500.0f, 1.0f};
    runtime->lastPosition = {};
    runtime->flags |= 0x8u | 0x10u;  // a destination in the old group

    // The fourth argument is the slot in the target and the fifth the slot in the source: slot 3
    // becomes bit 0x8 in both target masks.
    ASSERT_TRUE(MoveMember(kSource, 7, kTarget, 3, 2));
    const BattleGroupRecord& a = data_->groups[kSource];
    const BattleGroupRecord& b = data_->groups[kTarget];
    EXPECT_EQ(a.occupiedMask, 0x1u);
    EXPECT_EQ(a.boundMask, 0u);
    EXPECT_EQ(a.unitCount, c.sourceAfter);
    EXPECT_EQ(FindGroupMemberUnit(a, 2), kBattleNoUnit);
    EXPECT_EQ(b.unitCount, c.targetAfter);
    EXPECT_NE(b.occupiedMask & 0x8u, 0u);
    EXPECT_NE(b.boundMask & 0x8u, 0u);
    EXPECT_EQ(b.flags & kGroupEmpty, 0);
    EXPECT_EQ(FindGroupMemberUnit(b, 3), 7);
    EXPECT_EQ(data_->units[7].group, kTarget);
    EXPECT_EQ(data_->units[7].word30, 3);
    EXPECT_EQ(runtime->group, GetGroupAiRecord(kTarget));
    // The host change restarts the standing check and drops the old
    // group's destination.
    EXPECT_EQ(runtime->flags & (0x8u | 0x10u), 0u);
    EXPECT_EQ(runtime->lastPosition.x, 1500.0f);
    EXPECT_EQ(runtime->lastPosition.z, 2500.0f);
    // The target's AI record was made anew: active for a group of an army.
    EXPECT_NE(GetGroupAiRecord(kTarget)->flags & kGroupAiActive, 0u);
  }
}

TEST_F(GroupTransferTest, MoveMemberRefusesWhatTheSourceDoesNotList) {
  MakeGroup(kSource, 4, 0x5, 0x4);
  BindUnit(kSource, 7, 2);
  MakeGroup(kTarget, 4, 0x1, 0);
  // A copy, not a reference, so that the masks can be compared after the refused calls. A refusal
  // has to come before the first change, or the unit would be left half moved.
  const BattleGroupRecord before = data_->groups[kSource];
  EXPECT_FALSE(MoveMember(kSource, 8, kTarget, 3, 2));  // unit 8 is not listed
  EXPECT_FALSE(MoveMember(kSource, 7, kTarget, 30, 2));  // no slot 30
  EXPECT_FALSE(MoveMember(kSource, 7, kSource, 3, 2));
  EXPECT_EQ(data_->groups[kSource].occupiedMask, before.occupiedMask);
  EXPECT_EQ(FindGroupMemberUnit(data_->groups[kSource], 2), 7);
  EXPECT_EQ(data_->groups[kTarget].unitCount, 1);
}

TEST_F(GroupTransferTest, MoveLeaderAndMembersTable) {
  struct Case {
    const char* name;
    uint8_t sourceFlags;
    uint32_t sourceOccupied;
    int32_t targetSize;
    uint32_t targetOccupied;
    // Afterwards.
    uint32_t targetOccupiedAfter;
    int32_t targetCount;
    int32_t targetReserve;
    int32_t targetStrength;
    uint32_t sourceOccupiedAfter;
    int32_t sourceReserve;
    int32_t sourcePerMille;
  };
  // In the first row slot 0 is the target's one free slot: 0x6 becomes 0x7, and the four reserve
  // soldiers stay behind in 0x1E. In the last row slots 3 and 4 are free, so two soldiers go over:
  // the source falls from 0x1E to 0x6 and the target grows from 0x7 to 0x1F.
  const Case cases[] = {
      // A full target takes the leader and no member.
      {"full target", 0, 0x1F, 3, 0x6, 0x7, 3, 0, 0, 0x1E, 4, 1000},
      // Four reserve soldiers of 100 each fill four free slots: the
      // target's strength is capped at its pool, the source's strength
      // per mille falls by the target's share.
      {"whole reserve", kGroupLeaderless, 0x1E, 5, 0x1, 0x1F, 5, 4, 200, 0x0, 0, 800},
      {"room for two", kGroupLeaderless, 0x1E, 5, 0x7, 0x1F, 5, 2, 200, 0x6, 2, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeGroup(kSource, 5, c.sourceOccupied, 0);
    BattleGroupRecord& q = data_->groups[kSource];
    q.flags = c.sourceFlags;
    q.masterRow = 321;
    q.leaderFactor = 1000;
    // With four reserve soldiers, a strength of 400 makes 100 for each.
    q.strength = q.strengthMax = 400;
    MakeGroup(kTarget, c.targetSize, c.targetOccupied, 0);
    BattleGroupRecord& p = data_->groups[kTarget];
    p.flags = kGroupLeaderless;
    // MakeGroup counted the target's unbound slots as reserve. Set to 0, the count afterwards
    // shows just the soldiers that arrived, such as 2 in the last row.
    p.reserveCount = 0;
    p.strength = 0;
    p.strengthMax = 200;
    p.masterRow = 5;

    MoveLeaderAndMembers(kSource, kTarget);
    EXPECT_EQ(p.occupiedMask, c.targetOccupiedAfter);
    EXPECT_EQ(p.unitCount, c.targetCount);
    EXPECT_EQ(p.reserveCount, c.targetReserve);
    EXPECT_EQ(p.strength, c.targetStrength);
    EXPECT_EQ(q.occupiedMask, c.sourceOccupiedAfter);
    EXPECT_EQ(q.reserveCount, c.sourceReserve);
    EXPECT_EQ(q.leaderFactor, c.sourcePerMille);
    // The leader goes over only if the source has one. It then brings its masterRow along and
    // clears the target's leaderless flag; otherwise the target keeps row 5 and stays leaderless.
    const bool leaderMoved = (c.sourceFlags & kGroupLeaderless) == 0;
    EXPECT_EQ(p.masterRow, leaderMoved ? 321 : 5);
    EXPECT_EQ((p.flags & kGroupLeaderless) == 0, leaderMoved);
  }
}

TEST_F(GroupTransferTest, TransferMovesBoundSoldiersAndDefeatsTheLeaderlessSource) {
  // Source: leader unit 20 (slot 0) and soldier 21 (slot 1) bound, two
  // reserve soldiers in slots 2 and 3.
  MakeGroup(kSource, 4, 0xF, 0x3);
  BindUnit(kSource, 20, 0);
  BindUnit(kSource, 21, 1);
  data_->groups[kSource].masterRow = 44;
  data_->groups[kSource].unit = 20;
  // Both runtimes carry the flag beforehand, so its absence at the end shows that the transfer
  // cleared it for leader and soldier alike.
  GetUnitRuntimeRecord(20)->flags |= kUnitRuntimeHandedOver;
  GetUnitRuntimeRecord(21)->flags |= kUnitRuntimeHandedOver;
  // The target begins with one slot and no army. Its later size of 4 can come just from the
  // source, and its army from the argument.
  MakeGroup(kTarget, 1, 0, 0, kBattleNoArmy);
  // SetUp fields only kArmy, so the receiving army gets its index and side by hand.
  data_->armies[kArmy + 1].index = kArmy + 1;
  data_->armies[kArmy + 1].side = 0;

  TransferGroupContents(scope_, kArmy + 1, kTarget, kSource);
  const BattleGroupRecord& b = data_->groups[kTarget];
  EXPECT_EQ(b.army, kArmy + 1);
  EXPECT_EQ(b.size, 4);
  EXPECT_EQ(b.masterRow, 44);
  EXPECT_EQ(b.unit, 20);
  // With bound members in the source just these go over: slots 0 and 1 make 0x3, and the reserve
  // in slots 2 and 3 does not arrive.
  EXPECT_EQ(b.occupiedMask, 0x3u);
  EXPECT_EQ(b.boundMask, 0x3u);
  EXPECT_EQ(b.unitCount, 2);
  // The leader came with its entry: the group is no longer leaderless.
  EXPECT_EQ(b.flags & (kGroupEmpty | kGroupLeaderless), 0);
  EXPECT_EQ(FindGroupMemberUnit(b, 0), 20);
  EXPECT_EQ(FindGroupMemberUnit(b, 1), 21);
  EXPECT_EQ(GetUnitRuntimeRecord(20)->flags & kUnitRuntimeHandedOver, 0u);
  EXPECT_EQ(GetUnitRuntimeRecord(21)->flags & kUnitRuntimeHandedOver, 0u);
  // The source lost its leader: it is defeated.
  const BattleGroupRecord& c = data_->groups[kSource];
  EXPECT_EQ(c.unit, kBattleNoUnit);
  EXPECT_EQ(FindGroupMemberUnit(c, 0), kBattleNoUnit);
  EXPECT_NE(c.flags & kGroupLeaderless, 0);
}

TEST_F(GroupTransferTest, TransferOfAReserveOnlyGroupMovesLeaderAndReserve) {
  // Nothing is bound here, so the transfer works on masks and strength alone. All four slots go
  // over, the leader in slot 0 and three counted as reserve, together with the full strength of
  // 300.
  MakeGroup(kSource, 4, 0xF, 0);
  data_->groups[kSource].strength = data_->groups[kSource].strengthMax = 300;
  MakeGroup(kTarget, 1, 0, 0, kBattleNoArmy);
  TransferGroupContents(scope_, kArmy, kTarget, kSource);
  const BattleGroupRecord& b = data_->groups[kTarget];
  EXPECT_EQ(b.occupiedMask, 0xFu);
  EXPECT_EQ(b.boundMask, 0u);
  EXPECT_EQ(b.unitCount, 4);
  EXPECT_EQ(b.reserveCount, 3);
  EXPECT_EQ(b.strength, 300);
  EXPECT_EQ(b.flags & kGroupEmpty, 0);
  EXPECT_NE(GetGroupAiRecord(kTarget)->flags & kGroupAiActive, 0u);
  EXPECT_EQ(data_->groups[kSource].occupiedMask, 0u);
  EXPECT_EQ(data_->groups[kSource].unitCount, 0);
}

class SpawnPointTest : public GroupTransferTest {
 protected:
  void GiveCells(int32_t node, std::vector<uint16_t> cells) {
    // The node record keeps just a pointer to the cells, so the vector is stored in the fixture
    // before its address is taken. Another call replaces the cells of the earlier one.
    cells_ = std::move(cells);
    BattleRouteNodeRecord& record = data_->routeNodes[node];
    record.cells = cells_.data();
    record.cellCount = record.cellCapacity = int32_t(cells_.size());
    // The node's own position is what a spawn falls back to when no cell will do, so it lies far
    // from the cells under test.
    record.position[0] = 64000.0f;
    record.position[1] = 10.0f;
    record.position[2] = 32000.0f;
  }
  std::vector<uint16_t> cells_;
};

// The occupancy operation is a lambda without captures, so each row passes its answer through this
// global.
bool g_allOccupied = false;

TEST_F(SpawnPointTest, PickNodeSpawnPointTable) {
  // Cells are numbered by row * 128 + column, here 391. A cell is 1000 units wide and the spawn
  // point is its centre: column 7 gives x = 7500 and row 3 gives z = 3500.
  const uint16_t cell = 3 * 128 + 7;  // column 7, row 3
  struct Case {
    const char* name;
    uint8_t firstKind;
    bool occupied;
    float x, z;
  };
  const Case cases[] = {
      {"free cell", 0, false, 7500.0f, 3500.0f},
      {"every try occupied", 0, true, 64000.0f, 32000.0f},
      {"moving surface", kGridCellSurface, false, 64000.0f, 32000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All twelve entries name the same cell, so the outcome does not depend on which one is
    // picked.
    GiveCells(5, std::vector<uint16_t>(12, cell));
    data_->grid[cell].kind = c.firstKind;
    g_allOccupied = c.occupied;
    GroupTransferOps ops;
    ops.isCellOccupied = [](int32_t, int32_t) { return g_allOccupied; };
    const hxgl::S_VECTOR4 at = PickNodeSpawnPoint(ops, 5);
    EXPECT_FLOAT_EQ(at.x, c.x);
    EXPECT_FLOAT_EQ(at.z, c.z);
    EXPECT_FLOAT_EQ(at.w, 1.0f);
  }
  // A node outside the nodes gives the origin.
  const hxgl::S_VECTOR4 none = PickNodeSpawnPoint(GroupTransferOps{}, 200);
  EXPECT_FLOAT_EQ(none.x, 0.0f);
}

TEST_F(SpawnPointTest, RecruitGivesTheTargetWhatTheSourceLacks) {
  // Row 2 goes with the weaponClass given to the source below: a type of five members and strength
  // 1000.
  GetBattleTables().groupTypes[2].words[kGroupTypeLevel] = 5;
  GetBattleTables().groupTypes[2].words[kGroupTypeValueA] = 1000;
  const uint16_t cell = 10 * 128 + 10;
  GiveCells(6, {cell});
  data_->grid[cell].kind = 0;
  // The army stands at the same x as the spawn cell's centre, 10500, so the line between them runs
  // along z alone and the expected heading is exactly 0.
  data_->armies[kArmy].position[0] = 10500.0f;
  data_->armies[kArmy].position[2] = 0.0f;
  struct Case {
    const char* name;
    uint32_t sourceOccupied;
    uint32_t targetOccupied;
    bool leaderless;
    int32_t created;
    int32_t count;
  };
  // The target gets the slots of 0x1F that the source leaves open: 0x13 leaves 0xC, and 0x6 leaves
  // 0x19. The second includes slot 0, so that group has a leader, and its three members still make
  // a reserve of two.
  const Case cases[] = {
      {"source has its leader", 0x13, 0xC, true, 2, 2},
      {"source lacks its leader", 0x6, 0x19, false, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeGroup(kSource, 5, c.sourceOccupied, 0x1);
    BattleGroupRecord& s = data_->groups[kSource];
    s.weaponClass = 2;
    s.strengthMax = 800;
    s.masterRow = 100;
    // Source flags must not simply be copied: the target may end up with no bit besides
    // kGroupLeaderless and kGroupKeptOnRecruit.
    s.flags = 0x81;
    MakeGroup(kTarget, 1, 0, 0, kBattleNoArmy);
    const int32_t created = RecruitMissingMembers(GroupTransferOps{}, kSource, kTarget, 6);
    const BattleGroupRecord& t = data_->groups[kTarget];
    EXPECT_EQ(created, c.created);
    EXPECT_EQ(t.occupiedMask, c.targetOccupied);
    EXPECT_EQ(t.boundMask, 0u);
    EXPECT_EQ(t.unitCount, c.count);
    EXPECT_EQ(t.reserveCount, 2);
    // Two missing soldiers of a type of five members and strength 1000.
    EXPECT_EQ(t.strength, 500);
    EXPECT_EQ((t.flags & kGroupLeaderless) != 0, c.leaderless);
    EXPECT_EQ(t.flags & ~(kGroupLeaderless | kGroupKeptOnRecruit), 0);
    EXPECT_NE(t.flags & kGroupKeptOnRecruit, 0);
    EXPECT_EQ(t.node, 6);
    EXPECT_EQ(t.unit, kBattleNoUnit);
    EXPECT_FLOAT_EQ(t.position[0], 10500.0f);
    EXPECT_FLOAT_EQ(t.position[2], 10500.0f);
    EXPECT_NEAR(t.heading, 0.0f, 1e-6f);  // straight ahead along z
    // The new group is noted first and its source second. The army record is not reset between the
    // rows, and the pair is still expected in these same two places.
    EXPECT_EQ(data_->armies[kArmy].recruitGroups[0], kTarget);
    EXPECT_EQ(data_->armies[kArmy].recruitGroups[1], kSource);
  }
}

}  // namespace
