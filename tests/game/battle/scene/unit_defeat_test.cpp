// A unit's defeat and removal over a small battle: army 3 of side 1 leads
// with group 10 (leader unit 20 in slot 0, soldier unit 21 in slot 1, two
// soldiers still in reserve in slots 2 and 3) and holds group 11; player
// 0's unit 5 (side 0) stands in group 40 of army 7.

#include "game/battle/scene/unit_defeat.h"

#include <gtest/gtest.h>

#include "game/actor/collision/act_collide_damage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/sim_list.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/item_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// These are indices into the armies, groups and units of the battle data, so the expected values
// below follow from them: the bit of army 3 in a mask is 1 << 3 = 8, and a notice for group 10
// beaten by group 40 reads 10 * 1000 + 40 = 10040.
constexpr int32_t kDefeatArmy = 3;
constexpr int32_t kDefeatGroup = 10;
constexpr int32_t kDefeatSecondGroup = 11;
constexpr int32_t kDefeatLeader = 20;
constexpr int32_t kDefeatSoldier = 21;
constexpr int32_t kPlayerArmy = 7;
constexpr int32_t kPlayerGroup = 40;
constexpr int32_t kPlayerUnit = 5;

// What the defeat asked of the world outside the records.
struct DefeatTrace {
  // The lists keep the order of the calls, so a test that compares a whole list checks which unit
  // or group was reported, how often and in which sequence.
  std::vector<int32_t> despawned;
  std::vector<int32_t> stepsAfterLoss;
  std::vector<int32_t> reset;
  int32_t released = 0;
  std::vector<int32_t> playersDefeated;
  std::vector<int32_t> stratagemsCancelled;
  // Player and kill count share one number, player * 10000 + kills: player 0's hundredth kill
  // reads 100, player 1's would read 10100.
  std::vector<int32_t> milestones;
  // Filled only where a test installs the notice operations. A group defeat notice is stored as
  // group * 1000 + defeater, a reinforcement notice as the negated group, so the sign tells the
  // two apart.
  std::vector<int32_t> notices;
  int32_t missionEnds = 0;
  // Read by the fixture's modeFlags operation, which answers true only for a mask that contains
  // kModeArmyDefeatHeld. The other mode flags stay off unless a test replaces the operation.
  bool modeHold = false;
  // Item drops spawned: item, owner, angle; the item row each table item
  // reads.
  struct Drop {
    // Owner is the player the item is meant for, or -1 for anyone. The angle is stored in radians,
    // as the spawn operation received it.
    int32_t item;
    int32_t owner;
    float angle;
  };
  std::vector<Drop> drops;
  // One row serves whatever item is looked up, so a test sets its index and effect kind before the
  // drop to choose how a table item is judged.
  ItemRecord itemRow{};
  hxgl::S_VECTOR4 actorAt{1000.0f, 0.0f, 2000.0f, 1.0f};
  // The records live inside the trace, so assigning a fresh DefeatTrace also wipes each unit's
  // runtime flags and attacker list.
  std::array<UnitRuntimeRecord, kBattleUnits> runtime{};
};
// The operations are lambdas without captures and can't hold the fixture, so they reach the
// running test's trace through this pointer. SetUp points it at the fixture and TearDown clears
// it; calling one of the operations after that would go through a null pointer.
DefeatTrace* g_defeatTrace = nullptr;

class UnitDefeatTest : public ::testing::Test {
 protected:
  // Also called by hand from the item drop test, after it has rebuilt the data, the players and
  // the trace. It relies on fresh battle data: Bind takes entries from a group's free list, so a
  // second run over the same data would list each unit twice.
  void SetUp() override {
    g_defeatTrace = &trace_;
    scope_.block = data_.get();
    scope_.players = &players_;
    // The unit indexes the array with no range check, so the code under test has to refuse a bad
    // unit before it asks for the record. The out-of-range test depends on that order.
    scope_.ops.runtimeRecord = [](int32_t unit) { return &g_defeatTrace->runtime[unit]; };
    scope_.ops.releaseRuntimeTargets = [](UnitRuntimeRecord*) { ++g_defeatTrace->released; };
    scope_.ops.resetRuntimeRecord = [](UnitRuntimeRecord*, int32_t unit) { g_defeatTrace->reset.push_back(unit); };
    scope_.ops.despawnActor = [](int32_t actor) { g_defeatTrace->despawned.push_back(actor); };
    scope_.ops.stepGroupAfterLoss = [](int32_t group) { g_defeatTrace->stepsAfterLoss.push_back(group); };
    scope_.ops.postKillMilestone = [](int32_t player, int32_t kills) {
      g_defeatTrace->milestones.push_back(player * 10000 + kills);
    };
    scope_.ops.postPlayerDefeated = [](int32_t player) { g_defeatTrace->playersDefeated.push_back(player); };
    scope_.ops.cancelArmyStratagems = [](int32_t army) { g_defeatTrace->stratagemsCancelled.push_back(army); };
    // Both conditions are needed: without the mask test, modeHold would switch on each mode flag
    // the code asks about, not just the one that holds a beaten army on the field.
    scope_.ops.modeFlags = [](uint32_t mask) { return g_defeatTrace->modeHold && (mask & kModeArmyDefeatHeld) != 0; };
    scope_.ops.actorPosition = [](int32_t) -> const hxgl::S_VECTOR4* { return &g_defeatTrace->actorAt; };
    scope_.ops.itemRow = [](int32_t) -> const ItemRecord* { return &g_defeatTrace->itemRow; };
    scope_.ops.spawnDroppedItem = [](int32_t item, const hxgl::S_VECTOR4&, float angle, int32_t owner) {
      g_defeatTrace->drops.push_back({item, owner, angle});
    };

    BattleArmyRecord& army = data_->armies[kDefeatArmy];
    army.index = kDefeatArmy;
    army.side = 1;
    army.group = kDefeatGroup;
    // The first bit makes the army's fall cost its side morale, the second is cleared when the
    // army is defeated. Tests that overwrite flagsB as a whole lose both.
    army.flagsB = kArmyListRegular | kArmyClearedOnDefeat;
    // The order matters to the expectations: when the army falls its groups are stepped in list
    // order, first 10 and then 11, and groupCount bounds the list.
    army.groupList[0] = kDefeatGroup;
    army.groupList[1] = kDefeatSecondGroup;
    army.groupCount = 2;
    // Occupied 0xF fills slots 0 to 3 and bound 0x3 says that slots 0 and 1 have a unit standing
    // in the battle. Slots 2 and 3 are occupied but not bound, which is the reserve of 2, and the
    // unit count of 4 covers both kinds.
    MakeGroup(kDefeatGroup, kDefeatArmy, 4, 0xFu, 0x3u, 4, 2);
    // Nobody of this group is bound, not even the leader in slot 0. The count of 3 is that leader
    // plus a reserve of 2, which is why the count ends at 1, not 0, once the reserve is dropped.
    MakeGroup(kDefeatSecondGroup, kDefeatArmy, 3, 0x7u, 0x0u, 3, 2);
    // The master row decides how a kill is scored: row 100 counts as an officer and row 2300 as a
    // soldier, here without any character table being loaded.
    Bind(kDefeatLeader, kDefeatGroup, 0, 1, 100);
    Bind(kDefeatSoldier, kDefeatGroup, 1, 1, 2300);
    // Bind lists a unit as a member but doesn't make it the group's leader, so the leader is named
    // separately.
    data_->groups[kDefeatGroup].unit = kDefeatLeader;

    BattleArmyRecord& own = data_->armies[kPlayerArmy];
    own.index = kPlayerArmy;
    own.side = 0;
    own.group = kPlayerGroup;
    MakeGroup(kPlayerGroup, kPlayerArmy, 1, 0x1u, 0x1u, 1, 0);
    Bind(kPlayerUnit, kPlayerGroup, 0, 0, 2308);
    // The fixed flag keeps the player's unit in its group: ReleaseUnitAssignment refuses it.
    data_->units[kPlayerUnit].flags |= kUnitFlagFixed;
    players_.players[0].unit = kPlayerUnit;
    players_.players[0].side = 0;
    // Player 0 starts out targeting the army that will fall, so a test can see whether the defeat
    // drops the target or leaves it.
    players_.players[0].targetArmy = kDefeatArmy;
    // Each mask has one bit per side. Side 0 holds 0x2, the bit of side 1, and side 1 holds 0x1,
    // the bit of side 0. Player 0 is credited for victims of side 1 through that bit; with 0x1 in
    // its place the same kill credits nobody.
    data_->sides[0].relationMask = 0x2u;
    data_->sides[1].relationMask = 0x1u;
  }
  void TearDown() override { g_defeatTrace = nullptr; }

  // A program heap of the test's own with the character table on it; the
  // heap goes with the test.
  void UseCharacterTable() {
    // 4 << 20 is 4194304 bytes, 4 MiB.
    constexpr uint32_t kHeapBytes = 4u << 20;
    heap_ = std::make_unique<ScopedProgramHeap>(kHeapBytes);
    // A fatal assertion leaves only the function it stands in, so callers wrap this helper in
    // ASSERT_NO_FATAL_FAILURE. Otherwise a failed allocation would let the test run on and read a
    // table that isn't there.
    ASSERT_TRUE(heap_->ok());
    ASSERT_TRUE(AllocateCharacterTable());
  }

  // Writes the masks and counts exactly as given and doesn't check that they agree, which lets a
  // test build a group whose counts are deliberately out of step. The strength of 300 out of 1000
  // is the pool the reserve test calculates with.
  void MakeGroup(int32_t g, int32_t army, int32_t size, uint32_t occupied, uint32_t bound, int32_t count,
                 int32_t reserve) {
    BattleGroupRecord& group = data_->groups[g];
    group.index = g;
    group.army = army;
    group.size = size;
    group.occupiedMask = occupied;
    group.boundMask = bound;
    group.unitCount = count;
    group.reserveCount = reserve;
    group.strength = 300;
    group.strengthMax = 1000;
  }
  // Unit `u` bound to slot `slot` of group `g` and listed as its member.
  void Bind(int32_t u, int32_t g, int32_t slot, int32_t side, int32_t row) {
    // Fills in the unit and its place in the member list but leaves the group's masks and counts
    // alone. The slot passed here should already be described by MakeGroup, or be meant to differ
    // from it.
    BattleUnitRecord& unit = data_->units[u];
    unit.index = u;
    unit.group = g;
    unit.word30 = slot;
    unit.side = side;
    unit.masterRow = row;
    // Strength 50 of 100 makes the unit exactly half strong, the factor that turns up when it
    // returns to the reserve.
    unit.strength = 50.0f;
    unit.maximumStrength = 100.0f;
    BattleGroupRecord& group = data_->groups[g];
    // Takes the first entry off the free list. The next link has to be read before the head moves
    // on, since it is the only way to the remaining free entries.
    const int32_t e = group.freeHead;
    group.freeHead = group.next[e];
    group.entries[e].words[0] = u;
    group.entries[e].words[1] = g;
    group.entries[e].words[2] = slot;
    // The index list holds entry numbers, not units: a member is found by reading indexEntries
    // first and then word 0 of that entry. Tests that check who is left in a group follow the same
    // two steps.
    group.indexEntries[group.indexCount++] = e;
    ++group.entryCount;
  }

  ScopedBattleData data_;
  BattlePlayerBlock players_;
  DefeatTrace trace_;
  UnitDefeatScope scope_;
  // Last, so it goes before the other members, as a heap of the test body did.
  std::unique_ptr<ScopedProgramHeap> heap_;
};

// The fall of one unit runs upward: the unit is marked, its group loses its leader, and because
// that is the army's active group the whole army leaves the field, taking its second group along.
// The kill is credited to player 0 on the way.
TEST_F(UnitDefeatTest, LeaderFallTakesTheArmyOffTheFieldAndCreditsThePlayer) {
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));

  EXPECT_NE(data_->units[kDefeatLeader].flags & kUnitFlagDefeated, 0);
  EXPECT_NE(trace_.runtime[kDefeatLeader].flags & kUnitRuntimeDefeated, 0u);
  EXPECT_EQ(trace_.released, 1);
  const BattleGroupRecord& group = data_->groups[kDefeatGroup];
  EXPECT_NE(group.flags & kGroupLeaderless, 0);
  EXPECT_EQ(group.unit, kBattleNoUnit);
  // The reserve soldiers (slots 2, 3) are dropped; the units stay.
  EXPECT_EQ(group.occupiedMask, 0x3u);
  // The count falls from 4 to 2, the two bound units. The fallen leader still counts, because
  // defeat only marks a unit; taking it out of its slot is the work of RemoveUnitFromBattle.
  EXPECT_EQ(group.unitCount, 2);
  EXPECT_EQ(group.reserveCount, 0);
  // The second group held only reserve: its leader's loss marks it
  // leaderless without a second army defeat.
  const BattleGroupRecord& second = data_->groups[kDefeatSecondGroup];
  // Bound was 0, so dropping the slots that are occupied but not bound turns 0x7 into 0. Only the
  // reserve of 2 comes off the count of 3, which leaves 1 although no slot is occupied.
  EXPECT_EQ(second.occupiedMask, 0u);
  EXPECT_NE(second.flags & kGroupLeaderless, 0);
  EXPECT_EQ(second.unitCount, 1);
  EXPECT_EQ(trace_.stepsAfterLoss, (std::vector<int32_t>{kDefeatGroup, kDefeatSecondGroup}));

  const BattleArmyRecord& army = data_->armies[kDefeatArmy];
  EXPECT_NE(army.flags & kArmyFlagDefeatedOut, 0u);
  EXPECT_EQ(army.flagsB & kArmyClearedOnDefeat, 0u);
  // The defeating army is found through the defeater's group: unit 5 stands in group 40, and group
  // 40 belongs to army 7.
  EXPECT_EQ(army.defeatingArmy, kPlayerArmy);
  EXPECT_EQ(players_.players[0].targetArmy, kBattleNoArmy);

  EXPECT_EQ(players_.players[0].killCount, 1);
  EXPECT_EQ(players_.players[0].officerKills, 1);
  EXPECT_EQ(data_->officerDefeatCount, 1);
  // Defeated armies are kept as bits, 32 to a word. Army 3 lies in word 0 as bit 3, value 8.
  EXPECT_NE(players_.players[0].defeatedArmies[0] & (1u << kDefeatArmy), 0u);
}

// A fallen unit forgets its attackers: each pair of its list's storage
// reads (150, 3) and the list is empty; its runtime record is marked.
TEST_F(UnitDefeatTest, AFallenUnitsAttackerPairsAreCleared) {
  int32_t storage[4] = {};
  UnitRuntimeRecord& runtime = trace_.runtime[kDefeatSoldier];
  UseSimListStorage(&runtime.list, storage, 4);
  // A pair is packed into one number, the unit in the low half and a second value in the high
  // half. Pushing 5 gives (5, 0), and 7 | (2 << 16) gives (7, 2).
  ASSERT_TRUE(PushSimList(&runtime.list, kPlayerUnit));
  ASSERT_TRUE(PushSimList(&runtime.list, 7 | (2 << 16)));
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_EQ(runtime.list.count, 0);
  // The loop reads all four entries, the two that were never pushed included, so emptying the list
  // has to overwrite its whole storage and not just the part in use. The pair (150, 3) is stored
  // as 150 + 3 * 65536 = 196758.
  for (const int32_t pair : storage) {
    EXPECT_EQ(pair & 0xFFFF, kBattleNoUnit);
    EXPECT_EQ(pair >> 16, 3);
  }
  EXPECT_NE(runtime.flags & kUnitRuntimeDefeated, 0u);
  // The runtime record belongs to the fixture and outlives the array in this function, so the list
  // is cleared while its storage still exists.
  ClearSimList(&runtime.list);
}

// An army whose active group falls takes state word 4; one of another side
// than 0 led by a row of type code 16 also drops the voice focus.
TEST_F(UnitDefeatTest, AFallingArmyLeavesAndAType16LeaderDropsTheVoiceFocus) {
  ASSERT_NO_FATAL_FAILURE(UseCharacterTable());
  // No unit of the fixture stands on row 70. The leader's type code is looked up through the
  // army's own master row, not through the unit that leads its group.
  constexpr int32_t kArmyRow = 70;
  struct Case {
    const char* name;
    int32_t side;
    int16_t typeCode;
    int32_t focus;
  };
  const Case cases[] = {
      {"side 1, type 16", 1, 16, kBattleNoArmy},
      {"side 1, type 15", 1, 15, 9},
      {"side 0, type 16", 0, 16, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleArmyRecord& army = data_->armies[kDefeatArmy];
    army.side = c.side;
    army.masterRow = kArmyRow;
    // The same army and group fall three times. State and flags of the army and flags of the group
    // go back to 0 so that each case begins with an undefeated army.
    army.state = 0;
    army.flags = 0;
    GetCharacterRecord(GetCharacterTable(), kArmyRow)->typeCode = c.typeCode;
    // The focus is on army 9, not on the falling army 3. It is dropped all the same in the first
    // case, so the decision hangs on side and type code, not on whose voice has the focus.
    data_->focusArmy = 9;
    data_->groups[kDefeatGroup].flags = 0;
    HandleGroupDefeat(scope_, kDefeatGroup, kBattleNoGroup, true);
    EXPECT_EQ(army.state, 4);
    EXPECT_EQ(data_->focusArmy, c.focus);
  }
  // The table was allocated on the test's own heap, so it is released here, before the fixture's
  // heap goes.
  ReleaseCharacterTable();
}

// While the mode shows player 0's view alone only player 0's target of the
// falling army is dropped.
TEST_F(UnitDefeatTest, AFallingArmyDropsOnlyPlayerZerosTargetInTheSingleView) {
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single);
    // Static, because the operation is a lambda without captures and can only reach variables of
    // static duration. It is set anew in each pass before anything reads it.
    static bool singleView = false;
    singleView = single;
    scope_.ops.modeFlags = [](uint32_t mask) { return singleView && (mask & kModeSinglePlayerView) != 0; };
    // The fixture gives a target to player 0 only. Here each player targets the falling army, so
    // player 1's target shows the difference: dropped in the ordinary view, kept in the single
    // view.
    for (BattlePlayerRecord& player : players_.players) {
      player.targetArmy = kDefeatArmy;
      player.orderKind = 1;
    }
    data_->armies[kDefeatArmy].flags = 0;
    data_->groups[kDefeatGroup].flags = 0;
    HandleGroupDefeat(scope_, kDefeatGroup, kBattleNoGroup, true);
    EXPECT_EQ(players_.players[0].targetArmy, kBattleNoArmy);
    EXPECT_EQ(players_.players[1].targetArmy, single ? kDefeatArmy : kBattleNoArmy);
  }
}

// Defeat and removal are two steps. After the first the soldier is marked and credited but still
// holds its slot; the second frees the slot, takes the unit off the member list and despawns its
// actor.
TEST_F(UnitDefeatTest, SoldierFallLeavesGroupAndArmyInPlayUntilRemoved) {
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_EQ(data_->groups[kDefeatGroup].flags & kGroupLeaderless, 0);
  EXPECT_EQ(data_->armies[kDefeatArmy].flags & kArmyFlagDefeatedOut, 0u);
  EXPECT_EQ(players_.players[0].killCount, 1);
  EXPECT_EQ(players_.players[0].officerKills, 0);  // row 2300 is no officer

  ASSERT_TRUE(RemoveUnitFromBattle(scope_, kDefeatSoldier));
  const BattleGroupRecord& group = data_->groups[kDefeatGroup];
  // Slot 1 goes from both masks, 0xF to 0xD and 0x3 to 0x1, and the count drops from 4 to 3. The
  // reserve stays at 2: a soldier that has fallen doesn't return to it.
  EXPECT_EQ(group.occupiedMask, 0xDu);
  EXPECT_EQ(group.boundMask, 0x1u);
  EXPECT_EQ(group.unitCount, 3);
  EXPECT_EQ(group.reserveCount, 2);
  EXPECT_EQ(group.indexCount, 1);
  EXPECT_EQ(group.entries[group.indexEntries[0]].words[0], kDefeatLeader);
  EXPECT_EQ(trace_.despawned, std::vector<int32_t>{kDefeatSoldier});
  EXPECT_EQ(trace_.reset, std::vector<int32_t>{kDefeatSoldier});
  EXPECT_EQ(trace_.stepsAfterLoss, std::vector<int32_t>{kDefeatGroup});
  // Having no group is what marks a unit as out of the battle, and it is why both calls below are
  // refused.
  EXPECT_EQ(data_->units[kDefeatSoldier].group, kBattleNoGroup);
  // Out of the battle: neither defeated nor removed again.
  EXPECT_FALSE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_FALSE(RemoveUnitFromBattle(scope_, kDefeatSoldier));
  EXPECT_EQ(players_.players[0].killCount, 1);
}

// The two fields are filled crosswise, so each has one player pointing at the removed soldier and
// one pointing at the leader. Clearing without comparing the unit would fail here just as not
// clearing would.
TEST_F(UnitDefeatTest, ARemovedUnitIsNoLongerAnyPlayersLinkedOrMarkedUnit) {
  players_.players[0].linkUnit = kDefeatLeader;
  players_.players[1].linkUnit = kDefeatSoldier;
  players_.players[0].lockedUnit = kDefeatSoldier;
  players_.players[1].lockedUnit = kDefeatLeader;
  ASSERT_TRUE(RemoveUnitFromBattle(scope_, kDefeatSoldier));
  EXPECT_EQ(players_.players[0].linkUnit, kDefeatLeader);
  EXPECT_EQ(players_.players[1].linkUnit, kBattleNoUnit);
  EXPECT_EQ(players_.players[0].lockedUnit, kBattleNoUnit);
  EXPECT_EQ(players_.players[1].lockedUnit, kDefeatLeader);
}

// Removing a soldier that was never defeated sends it back to the reserve: its slot stays occupied
// but is no longer bound, so 0x3 becomes 0x1, the reserve grows from 2 to 3 and the count stays 4.
// Its strength returns to the pool as 50 / 100 * 100 = 50, giving 350. The group has lost nobody,
// so it isn't stepped.
TEST_F(UnitDefeatTest, UndefeatedSoldierGoesBackToTheReserveWithItsShare) {
  ASSERT_TRUE(RemoveUnitFromBattle(scope_, kDefeatSoldier));
  const BattleGroupRecord& group = data_->groups[kDefeatGroup];
  EXPECT_EQ(group.occupiedMask, 0xFu);
  EXPECT_EQ(group.boundMask, 0x1u);
  EXPECT_EQ(group.reserveCount, 3);
  EXPECT_EQ(group.unitCount, 4);
  // Half its strength times the pool's share of 300 / 3.
  EXPECT_EQ(group.strength, 350);
  EXPECT_TRUE(trace_.stepsAfterLoss.empty());
}

// The item held by the army passes to the first soldier that falls, into item slot 0, and the
// army's own field goes to -1 so that it is handed out once. The kill record's victimSpecial mark
// is counted separately from the ordinary kill count.
TEST_F(UnitDefeatTest, AFallingSoldierDropsItsArmysItemAndCountsTheKillRecordsMarks) {
  data_->armies[kDefeatArmy].reservedItem = 5;
  players_.playerCount = 1;
  BattlePlayerRecord& player = players_.players[0];
  player.orderKind = 0;
  // Army 70 is not the one under attack. What ties this order to the kill is targetArmy, which
  // names the army of the fallen soldier.
  player.orderArmy = 70;
  player.targetArmy = kDefeatArmy;
  DamageKillRecord info;
  info.victimSpecial = 1;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, &info, false));
  EXPECT_EQ(data_->units[kDefeatSoldier].itemSlots[0], 5);
  EXPECT_EQ(data_->armies[kDefeatArmy].reservedItem, -1);
  EXPECT_EQ(player.infoKills, 1);
  // The defeating player's follow of the fallen army ends with it.
  EXPECT_EQ(player.orderKind, -1);
  EXPECT_EQ(player.orderArmy, kBattleNoArmy);
}

TEST_F(UnitDefeatTest, ALowOfficerKillCountsAsLowAndAPlayableOfficerKillAsPlayable) {
  ASSERT_NO_FATAL_FAILURE(UseCharacterTable());
  constexpr int32_t kRow = 60;
  struct Case {
    int32_t officer;
    int32_t low;
    int32_t playable;
  };
  // One officer number for each outcome: 50 counts as low, 500 and 2060 count as playable, and
  // 1500 is an officer that raises neither counter.
  const Case cases[] = {{50, 1, 0}, {500, 0, 1}, {2060, 0, 1}, {1500, 0, 0}};
  for (const Case& c : cases) {
    BattlePlayerRecord& player = players_.players[0];
    player.lowOfficerKills = 0;
    player.playableKills = 0;
    GetCharacterRecord(GetCharacterTable(), kRow)->officer = c.officer;
    data_->units[kDefeatSoldier].masterRow = kRow;
    // Defeat leaves the soldier in its group and only marks it, so clearing the unit's flags is
    // enough to let it fall again in the next case.
    data_->units[kDefeatSoldier].flags = 0;
    ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false)) << c.officer;
    EXPECT_EQ(player.lowOfficerKills, c.low) << c.officer;
    EXPECT_EQ(player.playableKills, c.playable) << c.officer;
  }
  ReleaseCharacterTable();
}

// A beaten group is told by its officer's notice, a reinforcement army's
// group without an officer by the reinforcement notice, a quiet defeat not
// at all; the mission ends with its target army's leading unit.
TEST_F(UnitDefeatTest, GroupDefeatNoticesAndTheMissionsEnd) {
  ASSERT_NO_FATAL_FAILURE(UseCharacterTable());
  // The fixture leaves the notice and mission-end operations unset, so this test installs its own.
  // Group 10 beaten by group 40 is recorded as 10040, and a reinforcement defeat of the same group
  // as -10.
  scope_.ops.postGroupDefeatNotice = [](int32_t group, int32_t defeater) {
    g_defeatTrace->notices.push_back(group * 1000 + defeater);
  };
  scope_.ops.postReinforcementDefeat = [](int32_t group) { g_defeatTrace->notices.push_back(-group); };
  scope_.ops.postMissionEnd = [] { ++g_defeatTrace->missionEnds; };
  constexpr int32_t kOfficerRow = 60;
  constexpr int32_t kSoldierRow = 61;
  // An officer number of -1 marks a row without an officer. The two rows let a case choose between
  // the officer's notice and the reinforcement check just by changing the group's master row.
  GetCharacterRecord(GetCharacterTable(), kOfficerRow)->officer = 500;
  GetCharacterRecord(GetCharacterTable(), kSoldierRow)->officer = -1;
  struct Case {
    const char* name;
    int32_t army;
    int32_t row;
    bool quiet;
    // Only the mission leader mark is varied here. The last two cases share army 21 and differ in
    // nothing else, which shows that the army alone doesn't end the mission.
    uint32_t runtimeFlags2;
    std::vector<int32_t> notices;
    int32_t missionEnds;
  };
  const Case cases[] = {
      {"an officer's group", kDefeatArmy, kOfficerRow, false, 0, {kDefeatGroup * 1000 + kPlayerGroup}, 0},
      {"a quiet defeat", kDefeatArmy, kOfficerRow, true, 0, {}, 0},
      {"no officer, ordinary army", kDefeatArmy, kSoldierRow, false, 0, {}, 0},
      {"no officer, reinforcement army", 125, kSoldierRow, false, 0, {-kDefeatGroup}, 0},
      {"the mission's target army", 21, kSoldierRow, false, kUnitRuntimeMissionLeader, {}, 1},
      {"the target army's unit not leading the mission", 21, kSoldierRow, false, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.notices.clear();
    trace_.missionEnds = 0;
    // Which notice applies depends on the army's index, so the army is copied to the index a case
    // needs and the group is pointed at it. For army 3 the assignment copies the record onto
    // itself.
    data_->armies[c.army] = data_->armies[kDefeatArmy];
    data_->groups[kDefeatGroup].army = c.army;
    data_->groups[kDefeatGroup].flags = 0;
    // The officer for the notice is read from the group's master row. The unit's own row stays 100
    // in each case.
    data_->groups[kDefeatGroup].masterRow = c.row;
    data_->units[kDefeatLeader].flags = 0;
    // The runtime record still carries the defeated mark of the previous case, so it is put back
    // to active before the leader falls again.
    trace_.runtime[kDefeatLeader].flags = kUnitRuntimeActive;
    trace_.runtime[kDefeatLeader].flags2 = c.runtimeFlags2;
    ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, c.quiet));
    EXPECT_EQ(trace_.notices, c.notices);
    EXPECT_EQ(trace_.missionEnds, c.missionEnds);
  }
  ReleaseCharacterTable();
}

// A player whose own group beats an officer's group is offered a call;
// another defeater, or a group without an officer, calls nobody.
TEST_F(UnitDefeatTest, APlayerGroupThatBeatsAnOfficerIsCalledOn) {
  ASSERT_NO_FATAL_FAILURE(UseCharacterTable());
  constexpr int32_t kOfficerRow = 60;
  constexpr int32_t kSoldierRow = 61;
  GetCharacterRecord(GetCharacterTable(), kOfficerRow)->officer = 500;
  GetCharacterRecord(GetCharacterTable(), kSoldierRow)->officer = -1;
  // Static so that the lambda can reach it. It is emptied at the start of each case, which also
  // removes what an earlier run of the test left behind.
  static std::vector<int32_t> calls;
  scope_.ops.kills.records.tryOfficerCall = [](int32_t player) { calls.push_back(player); };
  players_.playerCount = 1;
  // The player is recognised by its group: the defeating group passed in below is compared with
  // this field, and no defeating unit is involved.
  players_.players[0].group = kPlayerGroup;
  // The shown side is set equal to the player's own side, since the fixture sets only the latter.
  players_.players[0].shownSide = players_.players[0].side;
  struct Case {
    const char* name;
    int32_t row;
    int32_t defeaterGroup;
    bool quiet;
    size_t calls;
  };
  const Case cases[] = {
      {"beaten by the player's group", kOfficerRow, kPlayerGroup, false, 1},
      {"a quiet defeat", kOfficerRow, kPlayerGroup, true, 0},
      {"beaten by another group", kOfficerRow, kDefeatSecondGroup, false, 0},
      {"a group without an officer", kSoldierRow, kPlayerGroup, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    data_->groups[kDefeatGroup].flags = 0;
    data_->groups[kDefeatGroup].masterRow = c.row;
    // The group's defeat is called directly, not through a fallen unit, so each case can name the
    // defeating group and the quiet flag freely. Group 11 as defeater belongs to no player and
    // calls nobody.
    HandleGroupDefeat(scope_, kDefeatGroup, c.defeaterGroup, c.quiet);
    EXPECT_EQ(calls.size(), c.calls);
  }
  ReleaseCharacterTable();
}

// A fallen army with flagsB bit 6 sends its AI back to the route's start,
// unless it is already out or withdrawn.
TEST_F(UnitDefeatTest, AFallenArmyReturningToItsRouteHasItsRouteReset) {
  static std::vector<int32_t> resets;
  // The fake records army and value as one number, so 324 stands for army 3 with value 24. It also
  // sets bit 0x8 in the army's flags, as a change the caller has to live with while it is still
  // handling the same army.
  scope_.ops.resetArmyRouteState = [](BattleArmyRecord* record, int32_t army, int32_t value) {
    record->flags |= 0x8u;
    resets.push_back(army * 100 + value);
  };
  struct Case {
    uint32_t flags;
    uint32_t flagsB;
    bool reset;
  };
  // The first two cases differ only in the return bit. The last two hold that bit but start with
  // an army that is already out or withdrawn, and either flag is enough to prevent the reset.
  for (const Case& c : {Case{0, kArmyReturnsToRoute, true}, Case{0, 0, false},
                        Case{kArmyFlagOut, kArmyReturnsToRoute, false},
                        Case{kArmyFlagWithdrawn, kArmyReturnsToRoute, false}}) {
    SCOPED_TRACE(c.flags * 1000 + c.flagsB);
    resets.clear();
    data_->armies[kDefeatArmy].flags = c.flags;
    // Replaces the whole word, so the fixture's regular-list and cleared-on-defeat bits are gone
    // and the return bit is the only one that can be set.
    data_->armies[kDefeatArmy].flagsB = c.flagsB;
    HandleArmyDefeat(scope_, kDefeatArmy, kBattleNoArmy);
    EXPECT_EQ(resets, c.reset ? std::vector<int32_t>{kDefeatArmy * 100 + 24} : std::vector<int32_t>{});
  }
}

// Order kind 1 names its army in orderArmy, here the army that falls. The order ends as soon as
// that army leaves the field.
TEST_F(UnitDefeatTest, AnArmyTakenOffTheFieldEndsThePlayersOrderWithIt) {
  players_.playerCount = 1;
  BattlePlayerRecord& player = players_.players[0];
  player.orderKind = 1;
  player.orderArmy = kDefeatArmy;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  EXPECT_EQ(player.orderKind, -1);
  EXPECT_EQ(player.orderArmy, kBattleNoArmy);
}

// With order kind 0 the link to the fallen army is targetArmy, while orderArmy names another army.
// Beating the target ends the order as completed, which the count of completed commands shows.
TEST_F(UnitDefeatTest, APlayerWhoBeatsTheArmyItFollowsEndsTheFollowSuccessfully) {
  players_.playerCount = 1;
  BattlePlayerRecord& player = players_.players[0];
  player.orderKind = 0;
  player.orderArmy = 70;
  player.targetArmy = kDefeatArmy;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  EXPECT_EQ(player.orderKind, -1);
  EXPECT_EQ(player.targetArmy, kBattleNoArmy);
  EXPECT_EQ(data_->completedBaseCommands, 1);
}

// The kill counts as an event kill only when the player's actor takes
// action event 15.
TEST_F(UnitDefeatTest, AKillThePlayersActorAnswersCountsAsAnEventKill) {
  static bool takes;
  static std::vector<int32_t> offered;
  // Static variables keep their values when the tests are repeated in one process, so both are
  // reset before the first kill.
  takes = false;  // a repeated run finds it true
  offered.clear();
  scope_.ops.postActorActionEvent = [](int32_t actor, int32_t event) {
    // The actor has the same index as the player's unit, so an offer of event 15 to unit 5 reads 5
    // * 100 + 15 = 515.
    offered.push_back(actor * 100 + event);
    return takes;
  };
  // The first kill is offered but not taken, the second is taken. Two offers against one counted
  // event kill show that the counter follows the actor's answer, not the offer.
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_EQ(players_.players[0].eventCounters[0], 0);
  takes = true;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  EXPECT_EQ(players_.players[0].eventCounters[0], 1);
  EXPECT_EQ(offered, (std::vector<int32_t>{kPlayerUnit * 100 + 15, kPlayerUnit * 100 + 15}));
}

// A defeater linked to another actor credits that actor's player: the
// player's own unit counts the kill, any other unit nobody.
TEST_F(UnitDefeatTest, ALinkedDefeaterCreditsTheLinkedActorsPlayer) {
  static int32_t link = -1;
  // Answers for any actor it is asked about, so the link applies to whichever unit is the defeater
  // in the calls below.
  scope_.ops.actorLinkedIndex = [](int32_t, int32_t* out) {
    *out = link;
    return link >= 0;
  };
  constexpr int32_t kVehicle = 30;
  // Unit 30 is on side 0 and is no player's own unit. Without the link, its kill would credit
  // nobody.
  Bind(kVehicle, kDefeatSecondGroup, 1, 0, 2300);
  link = kPlayerUnit;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kVehicle, nullptr, false));
  EXPECT_EQ(players_.players[0].killCount, 1);
  // The defeater is now the player's own unit, but its link leads to unit 21, which no player
  // controls. The count stays at 1, so a link replaces the defeater and doesn't merely add to it.
  link = kDefeatSoldier;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  EXPECT_EQ(players_.players[0].killCount, 1);
}

// Only a waiting stratagem (state 1, id 0..127) cast by the army counts.
TEST(UnitDefeatStratagemTest, OnlyAWaitingStratagemOfTheArmyCounts) {
  // The board is built on the heap and must be constructed before the first query, which then
  // finds no stratagem at all.
  auto board = std::make_unique<StratagemBoard>();
  ConstructStratagemInstanceSet(board.get());
  EXPECT_FALSE(HasStratagemOnArmy(board.get(), 3));
  // Any record of the board can hold the match, so the search must not stop at the first one.
  // Record 7 is then changed one field at a time: 127 is the last id that counts, 128 is one too
  // many, and a valid id in the timed state doesn't count either.
  ActiveStratagem& record = board->records[7];
  record.state = kStratagemWaiting;
  record.stratagem = 127;
  record.caster = 3;
  EXPECT_TRUE(HasStratagemOnArmy(board.get(), 3));
  EXPECT_FALSE(HasStratagemOnArmy(board.get(), 4));
  record.stratagem = 128;
  EXPECT_FALSE(HasStratagemOnArmy(board.get(), 3));
  record.stratagem = 5;
  record.state = kStratagemTimed;
  EXPECT_FALSE(HasStratagemOnArmy(board.get(), 3));
  // A missing board and the no-army index are both answered with false, so callers needn't check
  // for them.
  EXPECT_FALSE(HasStratagemOnArmy(nullptr, 3));
  EXPECT_FALSE(HasStratagemOnArmy(board.get(), kBattleNoArmy));
}

// Player 0 beating an officer while the officer's army has a stratagem
// waiting unlocks achievement 36; a soldier, or no stratagem, does not.
TEST_F(UnitDefeatTest, BeatingAnOfficerMidStratagemUnlocksItsAchievement) {
  static bool waiting = false;
  static std::vector<int32_t> unlocked;
  // The list is static and may hold entries of an earlier run. The waiting flag needs no such
  // reset, as it is set before each defeat.
  unlocked.clear();
  scope_.ops.stratagemOnArmy = [](int32_t army) { return waiting && army == kDefeatArmy; };
  scope_.ops.unlockAchievement = [](int32_t achievement) { unlocked.push_back(achievement); };
  // Unit 21 stands on soldier row 2300, unit 20 on officer row 100.
  waiting = true;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_TRUE(unlocked.empty());
  waiting = false;
  // Clearing the flags lets the same soldier fall again, now on officer row 100. That gives an
  // officer kill without a stratagem and saves the leader, whose fall takes the army off the
  // field, for the last step.
  data_->units[kDefeatSoldier].flags = 0;
  data_->units[kDefeatSoldier].masterRow = 100;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_TRUE(unlocked.empty());
  waiting = true;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  EXPECT_EQ(unlocked, std::vector<int32_t>{36});
}

// The relation bits of a player's side: only sides 0 and 1 hold any.
TEST_F(UnitDefeatTest, TheSideFlagBitIsThePlayersSidesRelationBit) {
  struct Case {
    int32_t side;
    int32_t bit;
    bool set;
  };
  // Side 0 holds bit 1, side 1 bit 0 (the fixture's relation masks).
  const Case cases[] = {{0, 1, true}, {0, 0, false}, {1, 0, true}, {1, 1, false},
                        {0, -1, false}, {0, 32, false}, {kBattleNoSide, 1, false}};
  // Bits -1 and 32 can't be shifted into a 32-bit mask, so they must be refused before the shift.
  // The no-side value must likewise be caught before it is used as an index.
  for (const Case& c : cases) {
    players_.players[1].side = c.side;
    EXPECT_EQ(TestSideFlagBit(&players_, 1, c.bit), c.set) << c.side << " " << c.bit;
  }
  // Player index 2 and a missing player block are both answered with false.
  EXPECT_FALSE(TestSideFlagBit(&players_, 2, 1));
  EXPECT_FALSE(TestSideFlagBit(nullptr, 0, 1));
}

// A kill raises the player's streak while its side holds the streak's side
// bit: by 30 for an officer (unit 20, row 100), by 1 for a soldier (unit
// 21, row 2300); a streak that is not 0 renews its copy from the limit.
TEST_F(UnitDefeatTest, KillsRaiseTheStreakWhileTheSideHoldsItsBit) {
  struct Case {
    const char* name;
    int32_t streakSide;
    int32_t victim;
    int32_t streakBefore;
    int32_t streak;
    int32_t copy;
  };
  const Case cases[] = {
      {"an officer", 1, kDefeatLeader, 0, 30, 7},
      {"a soldier", 1, kDefeatSoldier, 4, 5, 7},
      {"a bit the side does not hold", 0, kDefeatSoldier, 0, 0, -1},
      {"no streak side, a streak left", -1, kDefeatSoldier, 3, 3, 7},
      {"at the top", 1, kDefeatSoldier, INT32_MAX, INT32_MAX, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattlePlayerRecord& player = players_.players[0];
    player.streakSide = c.streakSide;
    player.killStreak = c.streakBefore;
    // The copy starts at -1 and the limit at 7, so a 7 afterwards proves that it was renewed. In
    // the case with a streak of 3 and no streak side the copy is renewed too, although the streak
    // doesn't grow; with a streak of 0 it stays -1.
    player.streakCopy = -1;
    player.streakLimit = 7;
    data_->units[c.victim].flags = 0;
    // The first case fells the leader and marks the group leaderless, so the group's flags are
    // cleared along with the victim's before the next case.
    data_->groups[kDefeatGroup].flags = 0;
    ASSERT_TRUE(HandleUnitDefeat(scope_, c.victim, kPlayerUnit, nullptr, false));
    EXPECT_EQ(player.killStreak, c.streak);
    EXPECT_EQ(player.streakCopy, c.copy);
  }
}

// Under game-mode flag 0x800 player 0's kills count in the game's
// progress: a kill record with byte 23 set raises the special-kill
// counter (at most 65535) and unlocks achievement 7; a low officer beaten
// while the player's score lies in 850..2049 gets its beaten bit.
TEST_F(UnitDefeatTest, PlayerZerosKillsCountInTheGamesProgressUnderItsModeFlag) {
  ASSERT_NO_FATAL_FAILURE(UseCharacterTable());
  // Progress, mode switch and unlock list are static for the lambdas' sake and therefore survive
  // into a repeated run. Progress and list are wiped here, and the switch is turned off again at
  // the end.
  static auto progress = std::make_unique<GameProgressCopy>();
  static bool modeOn = false;
  static std::vector<int32_t> unlocked;
  *progress = GameProgressCopy{};
  unlocked.clear();
  scope_.ops.liveProgress = []() -> GameProgressCopy* { return progress.get(); };
  scope_.ops.modeFlags = [](uint32_t mask) { return modeOn && (mask & kModeProgressKills) != 0; };
  scope_.ops.unlockAchievement = [](int32_t achievement) { unlocked.push_back(achievement); };
  constexpr int32_t kRow = 60;
  // The officer number serves two purposes: it makes the soldier's row a low officer, and it is
  // the index of the byte in flagBytes that receives the beaten bit.
  constexpr int32_t kOfficer = 42;
  GetCharacterRecord(GetCharacterTable(), kRow)->officer = kOfficer;
  data_->units[kDefeatSoldier].masterRow = kRow;

  struct Case {
    const char* name;
    bool mode;
    uint8_t byte23;
    uint16_t counterBefore;
    // The scores 849, 2049 and 2050 sit on the edges of the range, so a comparison that is off by
    // one fails a case.
    int32_t score;
    uint16_t counter;
    bool achievement;
    uint8_t officerByte;
  };
  const Case cases[] = {
      {"a special kill", true, 1, 10, 900, 11, true, kProgressOfficerBeaten},
      {"a plain kill", true, 0, 10, 2049, 10, false, kProgressOfficerBeaten},
      {"a score too low", true, 0, 10, 849, 10, false, 0},
      {"a score too high", true, 1, 10, 2050, 11, true, 0},
      {"the counter full", true, 1, UINT16_MAX, 900, UINT16_MAX, true, kProgressOfficerBeaten},
      {"without the mode flag", false, 1, 10, 900, 10, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modeOn = c.mode;
    unlocked.clear();
    progress->word36292 = c.counterBefore;
    progress->flagBytes[kOfficer] = 0;
    players_.players[0].score = c.score;
    data_->units[kDefeatSoldier].flags = 0;
    DamageKillRecord info;
    info.victimTest300 = c.byte23;
    ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, &info, false));
    EXPECT_EQ(progress->word36292, c.counter);
    // Counts only the one achievement in question, so other unlocks caused by the same kill don't
    // disturb the check, while a double unlock would.
    EXPECT_EQ(std::count(unlocked.begin(), unlocked.end(), kAchievementSpecialKills), c.achievement ? 1 : 0);
    EXPECT_EQ(progress->flagBytes[kOfficer], c.officerByte);
  }
  // Player 1's kills do not count in the progress.
  modeOn = true;
  progress->word36292 = 0;
  players_.playerCount = 2;
  // The former leader becomes player 1's unit, with the mode flag on and a marked kill record, so
  // that the counter would move if the progress were not kept for player 0 alone.
  players_.players[1].unit = kDefeatLeader;
  players_.players[1].side = 1;
  data_->units[kDefeatSoldier].flags = 0;
  DamageKillRecord info;
  info.victimTest300 = 1;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kDefeatLeader, &info, false));
  EXPECT_EQ(progress->word36292, 0);
  modeOn = false;
  ReleaseCharacterTable();
}

// Starting from 99, one kill is enough. The recorded value is 0 * 10000 + 100.
TEST_F(UnitDefeatTest, HundredthKillIsTold) {
  players_.players[0].killCount = 99;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_EQ(trace_.milestones, std::vector<int32_t>{100});
}

// The second report is refused before anything is done: the kill isn't counted again and the
// unit's targets aren't released a second time.
TEST_F(UnitDefeatTest, DefeatedTwiceCountsOnce) {
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_FALSE(HandleUnitDefeat(scope_, kDefeatSoldier, kPlayerUnit, nullptr, false));
  EXPECT_EQ(players_.players[0].killCount, 1);
  EXPECT_EQ(trace_.released, 1);
  EXPECT_TRUE(trace_.playersDefeated.empty());
}

TEST_F(UnitDefeatTest, OutOfRangeUnitsAreRefused) {
  // Covers one below the first unit, one past the last and a value far outside. The fixture's
  // runtime lookup has no range check, so a late refusal would read outside the array.
  for (const int32_t unit : {-1, kBattleUnits, 9999}) {
    SCOPED_TRACE(unit);
    EXPECT_FALSE(HandleUnitDefeat(scope_, unit, kPlayerUnit, nullptr, false));
    EXPECT_FALSE(RemoveUnitFromBattle(scope_, unit));
    EXPECT_FALSE(ReleaseUnitAssignment(scope_, unit));
  }
  // A unit no group holds is not in the battle.
  EXPECT_FALSE(HandleUnitDefeat(scope_, 60, kPlayerUnit, nullptr, false));
  EXPECT_EQ(players_.players[0].killCount, 0);
  EXPECT_TRUE(trace_.despawned.empty());
  // A copy of the scope with its block removed: with no battle the defeat is refused, though unit
  // and operations are valid.
  UnitDefeatScope none = scope_;
  none.block = nullptr;
  EXPECT_FALSE(HandleUnitDefeat(none, kDefeatLeader, kPlayerUnit, nullptr, false));
}

// A player's own unit takes a separate path. The fall is counted and announced, but the usual
// marks on unit, group and army stay clear, so the unit keeps its place in the battle.
TEST_F(UnitDefeatTest, PlayersOwnUnitOnlyCountsThePlayersDefeat) {
  players_.players[0].army = kPlayerArmy;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kPlayerUnit, kDefeatLeader, nullptr, false));
  // A second report of the same fall counts nothing.
  EXPECT_FALSE(HandleUnitDefeat(scope_, kPlayerUnit, kDefeatLeader, nullptr, false));
  EXPECT_EQ(data_->playerDefeatCount, 1);
  EXPECT_EQ(trace_.playersDefeated, std::vector<int32_t>{0});
  // The stratagems the player's army cast fail with it.
  EXPECT_EQ(trace_.stratagemsCancelled, std::vector<int32_t>{kPlayerArmy});
  EXPECT_EQ(data_->units[kPlayerUnit].flags & kUnitFlagDefeated, 0);
  EXPECT_EQ(data_->groups[kPlayerGroup].flags & kGroupLeaderless, 0);
  EXPECT_EQ(data_->armies[kPlayerArmy].flags & kArmyFlagDefeatedOut, 0u);
  // Fixed: never released.
  EXPECT_FALSE(ReleaseUnitAssignment(scope_, kPlayerUnit));
  EXPECT_EQ(data_->units[kPlayerUnit].group, kPlayerGroup);
  EXPECT_TRUE(trace_.despawned.empty());
}

// In battles 40..119 the player's fall only ends the battle; the battles
// around them count it and cancel the army's stratagems first.
TEST_F(UnitDefeatTest, APlayersFallInBattles40To119OnlyPostsTheDefeat) {
  players_.players[0].army = kPlayerArmy;
  static int32_t battle = 0;
  // The battle number is read through an operation, and the static variable lets one test step
  // through several battles.
  scope_.ops.battleNumber = [] { return battle; };
  struct Case {
    int32_t battle;
    int32_t counted;
  };
  // 39 and 120 lie just outside the range, 40 and 119 are its ends, and -1 stands for a number
  // below all battles. The defeat is posted in each case; only the count and the cancelled
  // stratagems depend on the range.
  for (const Case& c : {Case{39, 1}, Case{40, 0}, Case{50, 0}, Case{119, 0}, Case{120, 1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.battle);
    battle = c.battle;
    // A player's fall is remembered in this field, not in the unit's flags, and a second report is
    // refused while it is set. It has to be cleared for the next case.
    players_.players[0].unitFell = 0;
    data_->playerDefeatCount = 0;
    trace_.playersDefeated.clear();
    trace_.stratagemsCancelled.clear();
    ASSERT_TRUE(HandleUnitDefeat(scope_, kPlayerUnit, kDefeatLeader, nullptr, false));
    EXPECT_EQ(trace_.playersDefeated, std::vector<int32_t>{0});
    EXPECT_EQ(data_->playerDefeatCount, c.counted);
    EXPECT_EQ(trace_.stratagemsCancelled.size(), static_cast<size_t>(c.counted));
  }
}

TEST_F(UnitDefeatTest, KillsWithoutAPlayerDefeaterCreditNobody) {
  struct Case {
    const char* name;
    int32_t defeater;
    int32_t ownSideMask;  // player 0's side relation mask
  };
  for (const Case& c : {Case{"no defeater", kBattleNoUnit, 0x2}, Case{"a computer unit", kDefeatLeader, 0x2},
                        Case{"player's side fights itself", kPlayerUnit, 0x1}}) {
    SCOPED_TRACE(c.name);
    // In the last case side 0 holds only its own bit, 0x1. The victim is of side 1, so the
    // player's kill isn't credited although the defeater is the player's own unit.
    data_->sides[0].relationMask = static_cast<uint32_t>(c.ownSideMask);
    data_->units[kDefeatSoldier].flags = 0;
    ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, c.defeater, nullptr, false));
    EXPECT_EQ(players_.players[0].killCount, 0);
  }
}

// Release joins both steps: a quiet defeat without a defeater, then the removal. That's why the
// army leaves with no defeating army recorded and no kill credited.
TEST_F(UnitDefeatTest, ReleaseDefeatsQuietlyThenRemoves) {
  ASSERT_TRUE(ReleaseUnitAssignment(scope_, kDefeatLeader));
  EXPECT_EQ(data_->units[kDefeatLeader].group, kBattleNoGroup);
  EXPECT_NE(data_->groups[kDefeatGroup].flags & kGroupLeaderless, 0);
  EXPECT_NE(data_->armies[kDefeatArmy].flags & kArmyFlagDefeatedOut, 0u);
  EXPECT_EQ(data_->armies[kDefeatArmy].defeatingArmy, kBattleNoArmy);
  EXPECT_EQ(players_.players[0].killCount, 0);
  // The leader's slot is gone from both masks (it fell, it does not go
  // back to the reserve).
  EXPECT_EQ(data_->groups[kDefeatGroup].occupiedMask & 1u, 0u);
  // The leader's slot 0 is taken out of 0x3. The soldier in slot 1 stays bound, as only the
  // released unit is removed.
  EXPECT_EQ(data_->groups[kDefeatGroup].boundMask, 0x2u);
  EXPECT_EQ(trace_.despawned, std::vector<int32_t>{kDefeatLeader});
}

// A unit taken out drops its two items: the first for the player its
// flag bits name, the second for anyone; a lone item takes a full turn.
TEST_F(UnitDefeatTest, ATakenOutUnitDropsItsItemsByItsFlagsAndTheItemRows) {
  // One full turn in radians. A lone item gets the full turn as its angle; of two items the first
  // gets 0 and the second half a turn, about 3.14.
  constexpr float kTurn = 6.2831855f;
  struct Case {
    const char* name;
    int32_t items[2];
    uint8_t flags;
    int32_t rowIndex;
    int16_t rowEffect;
    bool modeHold;
    std::vector<DefeatTrace::Drop> expected;
  };
  const Case cases[] = {
      {"an item beyond 82 is none", {5, 90}, kUnitFlagDropForPlayer0, 60, 3, false, {{5, 0, kTurn}}},
      {"two items lie half a turn apart", {5, 7}, 0, 60, 3, false, {{5, -1, 0.0f}, {7, -1, kTurn / 2}}},
      {"the second item is anyone's", {-1, 7}, kUnitFlagDropForPlayer1, 60, 3, false, {{7, -1, kTurn}}},
      {"player 0's mark wins over player 1's", {9, -1}, kUnitFlagDropForPlayer0 | kUnitFlagDropForPlayer1, 60, 3,
       false, {{9, 0, kTurn}}},
      {"a table item with a defined row", {60, -1}, kUnitFlagDropForPlayer1, 60, 3, false, {{60, 1, kTurn}}},
      {"a row whose first word is 83", {60, -1}, 0, 83, 3, false, {}},
      {"an unloaded row", {60, -1}, 0, -1, 3, false, {}},
      {"a row whose effect kind is 24", {60, -1}, 0, 60, 24, false, {}},
      {"game-mode flag 4 drops nothing", {5, 7}, 0, 60, 3, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A dropped unit is out of its group, so the whole battle is rebuilt for each case. The
    // framework runs SetUp once per test, which is why it is called by hand here, after the data,
    // the players and the trace are fresh.
    ConstructBattleData(data_.get());
    players_ = BattlePlayerBlock{};
    trace_ = DefeatTrace{};
    SetUp();
    BattleUnitRecord& unit = data_->units[kDefeatSoldier];
    unit.itemSlots[0] = c.items[0];
    unit.itemSlots[1] = c.items[1];
    // Overwrites the unit's flags with just the drop marks of the case. With neither mark set, the
    // first item is spawned with owner -1.
    unit.flags = c.flags;
    trace_.itemRow.index = c.rowIndex;
    trace_.itemRow.effectKind = c.rowEffect;
    trace_.modeHold = c.modeHold;
    ASSERT_TRUE(DropUnitItems(scope_, kDefeatSoldier));
    // Stops the test if the number of drops differs, since the loop below indexes both lists with
    // the expected size.
    ASSERT_EQ(trace_.drops.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(trace_.drops[i].item, c.expected[i].item);
      EXPECT_EQ(trace_.drops[i].owner, c.expected[i].owner);
      EXPECT_FLOAT_EQ(trace_.drops[i].angle, c.expected[i].angle);
    }
    // The unit is out of the battle either way.
    EXPECT_EQ(data_->units[kDefeatSoldier].group, kBattleNoGroup);
  }
}

// The turn is passed in whole turns and handed on in radians. 3.0 is cut to one turn, 6.2831855,
// and -2.0 is raised to 0. A NaN also ends as 0; it compares false with both limits, so a plain
// range check would let it through.
TEST_F(UnitDefeatTest, ItemDropTurnIsKeptToOneTurnAndBadItemsAreRefused) {
  const hxgl::S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  trace_.itemRow.index = 60;
  EXPECT_TRUE(SpawnItemDrop(scope_, 5, at, -1, 3.0f));
  EXPECT_TRUE(SpawnItemDrop(scope_, 5, at, -1, -2.0f));
  EXPECT_TRUE(SpawnItemDrop(scope_, 5, at, -1, std::nanf("")));
  // 82 is the last item that can be dropped, so 83 and -1 are refused without reaching the spawn
  // operation. The drop count of 3 below confirms it.
  EXPECT_FALSE(SpawnItemDrop(scope_, 83, at, -1, 1.0f));
  EXPECT_FALSE(SpawnItemDrop(scope_, -1, at, -1, 1.0f));
  ASSERT_EQ(trace_.drops.size(), 3u);
  EXPECT_FLOAT_EQ(trace_.drops[0].angle, 6.2831855f);
  EXPECT_FLOAT_EQ(trace_.drops[1].angle, 0.0f);
  EXPECT_FLOAT_EQ(trace_.drops[2].angle, 0.0f);
}

// Both item slots are filled, yet nothing is spawned: releasing a unit skips the drop that
// DropUnitItems performs before taking a unit out.
TEST_F(UnitDefeatTest, AReleasedUnitLeavesNoItemsBehind) {
  data_->units[kDefeatSoldier].itemSlots[0] = 5;
  data_->units[kDefeatSoldier].itemSlots[1] = 7;
  ASSERT_TRUE(ReleaseUnitAssignment(scope_, kDefeatSoldier));
  EXPECT_TRUE(trace_.drops.empty());
  EXPECT_EQ(data_->units[kDefeatSoldier].group, kBattleNoGroup);
}

// A listed army that falls before it was tested costs its side morale:
// 25 with an officer row at its head, else 10, never below 0.
TEST_F(UnitDefeatTest, AFallenArmyCostsItsSideMorale) {
  struct Case {
    const char* name;
    int32_t masterRow;
    uint32_t flags;
    uint32_t flagsB;
    int32_t rating;
    int32_t expected;
  };
  // The amounts follow the leader's row: 500 - 25 = 475 with an officer row, 500 - 10 = 490
  // without one. A rating of 20 would become -5 and is held at 0.
  const Case cases[] = {
      {"an officer's army", 100, 0, kArmyListRegular, 500, 475},
      {"an army without an officer row", -1, 0, kArmyListRegular, 500, 490},
      {"morale stops at 0", 100, 0, kArmyListRegular, 20, 0},
      {"a tested army", 100, kArmyFlagHeld, kArmyListRegular, 500, 500},
      {"an army off the regular list", 100, 0, 0, 500, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleArmyRecord& army = data_->armies[kDefeatArmy];
    army.masterRow = c.masterRow;
    army.flags = c.flags;
    army.flagsB = c.flagsB;
    data_->sides[1].rating = c.rating;
    // The other side gets a rating of its own so that the loss can be seen to hit only the fallen
    // army's side.
    data_->sides[0].rating = 300;
    HandleArmyDefeat(scope_, kDefeatArmy, kBattleNoArmy);
    EXPECT_EQ(data_->sides[1].rating, c.expected);
    EXPECT_EQ(data_->sides[0].rating, 300);
  }
}

// The excluded bit protects the group, not the army: the group keeps its leader and isn't marked
// leaderless, but the army is still taken off the field.
TEST_F(UnitDefeatTest, ArmyKeptOutOfDefeatHandlingKeepsItsGroupLed) {
  data_->armies[kDefeatArmy].flagsB |= kArmyExcluded;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kBattleNoUnit, nullptr, true));
  EXPECT_EQ(data_->groups[kDefeatGroup].flags & kGroupLeaderless, 0);
  EXPECT_EQ(data_->groups[kDefeatGroup].unit, kDefeatLeader);
  // Its active group was beaten all the same: the army leaves.
  EXPECT_NE(data_->armies[kDefeatArmy].flags & kArmyFlagDefeatedOut, 0u);
}

// The reverse of the excluded army: the group becomes leaderless, but the army stays, and so does
// the player's target.
TEST_F(UnitDefeatTest, ArmyKeptOnGroupLossStaysInPlay) {
  data_->armies[kDefeatArmy].flagsB |= kArmyKeepsOnGroupLoss;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  EXPECT_NE(data_->groups[kDefeatGroup].flags & kGroupLeaderless, 0);
  EXPECT_EQ(data_->armies[kDefeatArmy].flags & kArmyFlagDefeatedOut, 0u);
  EXPECT_EQ(players_.players[0].targetArmy, kDefeatArmy);
}

// The mode flag stops the defeat part way. The cleared-on-defeat bit is already gone, but the army
// isn't marked out and its groups keep their reserve slots, 0xF in group 10.
TEST_F(UnitDefeatTest, ModeFlagHoldsTheArmyOnTheField) {
  trace_.modeHold = true;
  ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatLeader, kPlayerUnit, nullptr, false));
  const BattleArmyRecord& army = data_->armies[kDefeatArmy];
  EXPECT_EQ(army.flags & kArmyFlagDefeatedOut, 0u);
  EXPECT_EQ(army.flagsB & kArmyClearedOnDefeat, 0u);
  EXPECT_EQ(data_->groups[kDefeatGroup].occupiedMask, 0xFu);
}

// The mounts the army-mount fakes hand out, and the armies asked for one.
static MountRecord g_defeatMounts[2];
static std::vector<int32_t> g_mountTakers;

TEST_F(UnitDefeatTest, AFallenArmyLetsGoOfTheMountItStillOwns) {
  // An index outside the two records gives a null pointer, as the case with mount -1 needs: the
  // caller must check the record before it writes an owner.
  scope_.ops.mountRecord = [](int32_t mount) -> MountRecord* {
    return mount >= 0 && mount < 2 ? &g_defeatMounts[mount] : nullptr;
  };
  struct Case {
    int32_t mount;      // what the army rides (150 none)
    int32_t ownerArmy;  // who owns mount 1 before the defeat
    bool modeHold;
    int32_t ownerAfter;
    int32_t unitAfter;
    bool asked;
  };
  constexpr int32_t kOtherArmy = 77;
  const Case cases[] = {
      {1, kDefeatArmy, false, kBattleNoArmy, kBattleNoUnit, true},
      // Another army took the mount meanwhile: it keeps it.
      {1, kOtherArmy, false, kOtherArmy, 5, true},
      // No mount, or a mount index outside the records: nothing changes.
      {kUnitNoMount, kDefeatArmy, false, kDefeatArmy, 5, true},
      {-1, kDefeatArmy, false, kDefeatArmy, 5, true},
      // An army held on the field keeps its mount and is not asked.
      {1, kDefeatArmy, true, kDefeatArmy, 5, false},
  };
  // What the army rides is passed to the lambda through this static, set anew for each case.
  static int32_t s_riding = kUnitNoMount;
  scope_.ops.takeArmyMount = [](int32_t army) {
    g_mountTakers.push_back(army);
    return s_riding;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mount * 1000 + c.ownerArmy);
    g_mountTakers.clear();
    s_riding = c.mount;
    trace_.modeHold = c.modeHold;
    // The mount is given back to its starting owner in each case. The army's flags are not reset,
    // yet cases after the first still expect the question about the mount, so an army already out
    // is asked again when its defeat is handled directly.
    g_defeatMounts[1].ownerArmy = c.ownerArmy;
    g_defeatMounts[1].ownerUnit = 5;
    HandleArmyDefeat(scope_, kDefeatArmy, kBattleNoArmy);
    EXPECT_EQ(g_defeatMounts[1].ownerArmy, c.ownerAfter);
    EXPECT_EQ(g_defeatMounts[1].ownerUnit, c.unitAfter);
    EXPECT_EQ(g_mountTakers, c.asked ? std::vector<int32_t>{kDefeatArmy} : std::vector<int32_t>{});
  }
}

TEST_F(UnitDefeatTest, AbsentLeaderDefeatsItsGroup) {
  // Group 11 holds its leader in reserve (slot 0 not bound).
  data_->armies[kDefeatArmy].group = kDefeatSecondGroup;
  // Slots 0 to 2 are occupied but none is bound, so all three are dropped and the missing leader
  // counts as fallen. The second call finds no such slot and returns false.
  ASSERT_TRUE(DropAbsentGroupMembers(scope_, kDefeatSecondGroup));
  const BattleGroupRecord& group = data_->groups[kDefeatSecondGroup];
  EXPECT_NE(group.flags & kGroupLeaderless, 0);
  EXPECT_EQ(group.occupiedMask, 0u);
  EXPECT_EQ(group.unitCount, 1);
  EXPECT_NE(data_->armies[kDefeatArmy].flags & kArmyFlagDefeatedOut, 0u);
  // Nothing left to drop.
  EXPECT_FALSE(DropAbsentGroupMembers(scope_, kDefeatSecondGroup));
}

TEST_F(UnitDefeatTest, FallenGuardWearsItsGarrisonBaseDown) {
  // Army 165 guards base 3 (162 + 3); its guard of class 20 falls.
  constexpr int32_t kGarrison = kSecondGarrisonArmy + 3;
  // The garrison army starts as a copy of army 3, so its index still reads 3 and must be
  // corrected. Then the group is pointed at the new army, which is how the fallen unit leads to
  // the base.
  data_->armies[kGarrison] = data_->armies[kDefeatArmy];
  data_->armies[kGarrison].index = kGarrison;
  data_->armies[kGarrison].flags |= kArmyFlagGarrison;
  data_->groups[kDefeatGroup].army = kGarrison;
  BattleBaseRecord& base = data_->bases[3];
  base.position[0] = base.position[2] = 5000.0f;
  base.position[1] = 0.0f;
  base.owner = 1;
  base.strength = -995;
  base.strengthMax = 500;
  // Row 2300 is given class 20, the class that wears a base down, and any other row class 7. The
  // last case uses row 100 to get the class that doesn't count.
  scope_.ops.masterRowClass = [](int32_t row) { return row == 2300 ? 20 : 7; };
  struct Case {
    const char* name;
    int32_t owner;
    float x;
    int32_t row;
    int32_t strength;
  };
  // Only the first case meets all conditions: the base belongs to the guard's side, lies inside
  // the world and the guard has the right class. Its strength goes from -995 to -1000; each other
  // case breaks one condition and leaves it alone.
  for (const Case& c : {Case{"held by the guard's side", 1, 5000.0f, 2300, -1000},
                        Case{"held by the other side", 0, 5000.0f, 2300, -995},
                        Case{"outside the world", 1, -1.0f, 2300, -995},
                        Case{"another class", 1, 5000.0f, 100, -995}}) {
    SCOPED_TRACE(c.name);
    base.owner = c.owner;
    base.position[0] = c.x;
    base.strength = -995;
    data_->units[kDefeatSoldier].flags = 0;
    data_->units[kDefeatSoldier].masterRow = c.row;
    ASSERT_TRUE(HandleUnitDefeat(scope_, kDefeatSoldier, kBattleNoUnit, nullptr, false));
    EXPECT_EQ(base.strength, c.strength);
  }
}

// The same call does one step at a time: a unit still in play is defeated, a defeated one is
// removed, and one without a group is refused. No defeater is named, so no kill is credited.
TEST_F(UnitDefeatTest, UnitReportDefeatsFirstThenRemoves) {
  ASSERT_TRUE(ReportUnitOutOfPlay(scope_, kDefeatSoldier));
  EXPECT_NE(data_->units[kDefeatSoldier].flags & kUnitFlagDefeated, 0);
  EXPECT_TRUE(trace_.despawned.empty());
  ASSERT_TRUE(ReportUnitOutOfPlay(scope_, kDefeatSoldier));
  EXPECT_EQ(trace_.despawned, std::vector<int32_t>{kDefeatSoldier});
  EXPECT_EQ(data_->units[kDefeatSoldier].group, kBattleNoGroup);
  EXPECT_FALSE(ReportUnitOutOfPlay(scope_, kDefeatSoldier));
  EXPECT_FALSE(ReportUnitOutOfPlay(scope_, kBattleUnits));
  EXPECT_EQ(players_.players[0].killCount, 0);
}

// Disbanding empties the group at once, bound units and reserve alike, unlike the leader's fall,
// after which the bound units keep their slots.
TEST_F(UnitDefeatTest, DisbandClearsTheGroupsMembers) {
  DisbandGroup(scope_, kDefeatGroup);
  const BattleGroupRecord& group = data_->groups[kDefeatGroup];
  EXPECT_NE(group.flags & kGroupLeaderless, 0);
  EXPECT_EQ(group.occupiedMask, 0u);
  EXPECT_EQ(group.boundMask, 0u);
  EXPECT_EQ(group.unitCount, 0);
  EXPECT_EQ(group.unit, kBattleNoUnit);
  EXPECT_EQ(group.reserveCount, 0);
}

TEST_F(UnitDefeatTest, ADisbandedGroupOutsideTheArmysLeadLeavesNoReserveToRecruitFrom) {
  // The second group is not the army's active group: its army stays, so
  // only the disband itself can empty its reserve.
  DisbandGroup(scope_, kDefeatSecondGroup);
  const BattleGroupRecord& group = data_->groups[kDefeatSecondGroup];
  EXPECT_EQ(data_->armies[kDefeatArmy].flags & kArmyFlagDefeatedOut, 0u);
  EXPECT_EQ(group.occupiedMask, 0u);
  EXPECT_EQ(group.reserveCount, 0);
}

TEST_F(UnitDefeatTest, AFallenArmysGroupsKeepNoReserveCountOutOfStepWithTheirSlots) {
  // Two reserve slots (2, 3) but a count of five.
  data_->groups[kDefeatGroup].reserveCount = 5;
  // Clearing slots 2 and 3 and subtracting two from the count would leave a reserve of 3 with no
  // slots behind it. The count has to be set to 0 on its own.
  HandleArmyDefeat(scope_, kDefeatArmy, kBattleNoArmy);
  EXPECT_EQ(data_->groups[kDefeatGroup].occupiedMask, 0x3u);
  EXPECT_EQ(data_->groups[kDefeatGroup].reserveCount, 0);
  EXPECT_EQ(data_->groups[kDefeatSecondGroup].reserveCount, 0);
}

TEST(UnitDefeatCountTest, KillCountStopsAtItsCapAndTellsItsHundreds) {
  struct Case {
    int32_t before;
    int32_t after;
    int32_t milestone;
  };
  // The return value is the new count when it is a hundred worth telling, otherwise 0. At the cap
  // the count stays as it is and nothing is told again; without a player the result is 0.
  for (const Case& c : {Case{0, 1, 0}, Case{99, 100, 100}, Case{499, 500, 500}, Case{500, 501, 0},
                        Case{kKillCountCap - 1, kKillCountCap, 0}, Case{kKillCountCap, kKillCountCap, 0}}) {
    SCOPED_TRACE(c.before);
    BattlePlayerRecord player;
    player.killCount = c.before;
    EXPECT_EQ(CountPlayerKill(&player), c.milestone);
    EXPECT_EQ(player.killCount, c.after);
  }
  EXPECT_EQ(CountPlayerKill(nullptr), 0);
}

}  // namespace

namespace {

// The actors' kill report reaches the current battle's records once the
// battle's actor services are installed.
TEST(UnitDefeatInstallTest, ActorsKillReportDefeatsTheUnit) {
  // No fixture and no fake operations here: the scoped data becomes the current battle, and the
  // call runs through the installed services. The army's active group is 11, so the loss in group
  // 10 doesn't concern the army's lead.
  ScopedBattleData data;
  BattleArmyRecord& army = data->armies[kDefeatArmy];
  army.index = kDefeatArmy;
  army.side = 1;
  army.group = kDefeatSecondGroup;
  BattleGroupRecord& group = data->groups[kDefeatGroup];
  group.army = kDefeatArmy;
  group.size = 2;
  group.occupiedMask = group.boundMask = 0x3u;
  BattleUnitRecord& unit = data->units[kDefeatSoldier];
  unit.group = kDefeatGroup;
  unit.word30 = 1;
  unit.side = 1;

  InstallBattleActorServices();
  // The services are shared by the whole program, so they are restored right after the calls and
  // before the checks, and later tests don't see the battle's handlers.
  GetActorServices().reportKill(kDefeatSoldier, kBattleNoUnit, nullptr);
  GetActorServices().reportKill(kBattleUnits + 3, kBattleNoUnit, nullptr);  // a mount's actor: no unit
  RestoreBattleActorServices();
  EXPECT_NE(unit.flags & kUnitFlagDefeated, 0);
  // The soldier stands in slot 1, not in the leader's slot 0, so its fall leaves the group led.
  EXPECT_EQ(group.flags & kGroupLeaderless, 0);
}

// The product's removal runs the group AI's bookkeeping after the loss: a
// group left with nobody present is spent.
TEST(UnitDefeatInstallTest, RemovingTheLastUnitSpendsItsGroup) {
  ScopedBattleData data;
  BattleArmyRecord& army = data->armies[kDefeatArmy];
  army.index = kDefeatArmy;
  army.side = 1;
  army.group = kDefeatSecondGroup;
  army.groupList[0] = kDefeatGroup;
  army.groupList[1] = kDefeatSecondGroup;
  army.groupCount = 2;
  BattleGroupRecord& group = data->groups[kDefeatGroup];
  group.army = kDefeatArmy;
  group.size = 2;
  // Only slot 1 is filled, so the soldier is the last unit of the group and its removal takes the
  // count from 1 to 0.
  group.occupiedMask = group.boundMask = 0x2u;
  group.unitCount = 1;
  BattleUnitRecord& unit = data->units[kDefeatSoldier];
  unit.group = kDefeatGroup;
  unit.word30 = 1;
  unit.side = 1;

  // The order matters: a unit removed without being defeated goes back to the reserve, and the
  // group wouldn't be empty.
  ASSERT_TRUE(DefeatBattleUnit(kDefeatSoldier, kBattleNoUnit, nullptr));
  ASSERT_TRUE(RemoveBattleUnit(kDefeatSoldier));
  EXPECT_EQ(group.unitCount, 0);
  EXPECT_NE(group.flags & kGroupEmpty, 0);
  EXPECT_EQ(data->units[kDefeatSoldier].group, kBattleNoGroup);
}

// A withdrawn army's AI comes back idle only from the guard-base state;
// the tested mark goes in every case.
TEST(ResetWithdrawnArmyAiTest, OnlyTheGuardBaseStateIsPutBackToIdle) {
  struct Case {
    const char* name;
    int32_t state;
    bool reset;
  };
  const Case cases[] = {{"guarding a base", kArmyAiStateGuardBase, true}, {"attacking", 4, false}, {"idle", 0, false}};
  ScopedBattleData data;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleArmyRecord& army = data->armies[kDefeatArmy];
    // Two flags are set so that the check can tell clearing the tested mark alone from clearing
    // the whole word.
    army.flags = kArmyFlagHeld | kArmyFlagOut;
    ArmyAiRecord ai{};
    ResetArmyAiRecord(&ai, kDefeatArmy);
    ai.state = c.state;
    // Position and node differ from the order's goal, so a reset shows as a copy: the goal's x
    // goes from 1 to 4000 and its node from 3 to 12, which makes the army's own place its goal.
    ai.position = hxgl::S_VECTOR4{4000.0f, 0.0f, 7000.0f, 1.0f};
    ai.node = 12;
    ai.orderGoal = hxgl::S_VECTOR4{1.0f, 0.0f, 2.0f, 1.0f};
    ai.orderGoalNode = 3;
    ai.stateTargetArmy = 8;
    ai.stateTargetBase = 5;
    ai.orderTargetArmy = 9;
    ai.orderTargetBase = 6;
    ai.stepCountdown = 4;
    ai.phaseCounter = 5;
    ai.stepTimer = 6;

    ResetWithdrawnArmyAi(&army, &ai);
    EXPECT_EQ(army.flags, kArmyFlagOut) << "only the tested mark is cleared";
    EXPECT_EQ(ai.state, c.reset ? 0 : c.state);
    EXPECT_FLOAT_EQ(ai.orderGoal.x, c.reset ? 4000.0f : 1.0f);
    EXPECT_EQ(ai.orderGoalNode, c.reset ? 12 : 3);
    if (c.reset) {
      EXPECT_FLOAT_EQ(ai.stateGoal.z, 7000.0f);
      EXPECT_EQ(ai.stateGoalNode, 12);
    }
    EXPECT_EQ(ai.stateTargetArmy, c.reset ? kBattleNoArmy : 8);
    EXPECT_EQ(ai.stateTargetBase, c.reset ? kBattleNoBase : 5);
    EXPECT_EQ(ai.orderTargetArmy, c.reset ? kBattleNoArmy : 9);
    EXPECT_EQ(ai.orderTargetBase, c.reset ? kBattleNoBase : 6);
    EXPECT_EQ(ai.stepCountdown, c.reset ? 0 : 4);
    EXPECT_EQ(ai.phaseCounter, c.reset ? 0 : 5);
    EXPECT_EQ(ai.stepTimer, c.reset ? 0 : 6);
  }
  // Without an AI record only the mark goes; without either nothing fails.
  data->armies[kDefeatArmy].flags = kArmyFlagHeld;
  ResetWithdrawnArmyAi(&data->armies[kDefeatArmy], nullptr);
  EXPECT_EQ(data->armies[kDefeatArmy].flags, 0u);
  ResetWithdrawnArmyAi(nullptr, nullptr);
  ResetWithdrawnArmyAi(kBattleArmies);
}

// The battle's own defeat scope gives the players' fiftieth kills their
// weapon skills.
TEST(UnitDefeatInstallTest, TheKillSkillsReachThePlayersActors) {
  ScopedBattleData data;
  // Compares the function itself without calling it, so no players or actors are needed.
  EXPECT_EQ(CurrentUnitDefeatScope().ops.kills.applyKillSkills, &ApplyPlayerAbilityItems);
}

// The battle's own scope reads the player's owned weapons (a weapon owned
// is held, so it is not dropped) and the live copy of the game progress.
TEST(UnitDefeatInstallTest, TheScopeReadsTheOwnedWeaponsAndTheLiveProgress) {
  ScopedBattleData data;
  constexpr uint32_t kHeapBytes = 4u << 20;
  ScopedProgramHeap heap(kHeapBytes);
  ASSERT_TRUE(heap.ok());
  // The scope is taken before the progress table exists and used again after it is allocated. Its
  // functions must therefore look the table up at each call and not keep what they found at the
  // start.
  const UnitDefeatScope scope = CurrentUnitDefeatScope();
  ASSERT_NE(scope.ops.drops.weaponHeld, nullptr);
  ASSERT_NE(scope.ops.liveProgress, nullptr);
  ASSERT_NE(scope.ops.requestDefeatCamera, nullptr);
  scope.ops.requestDefeatCamera(kDefeatLeader);  // no camera slots: nothing asked
  EXPECT_EQ(scope.ops.drops.weaponHeld(12), 0) << "no progress table: nothing owned";
  EXPECT_EQ(scope.ops.liveProgress(), nullptr);
  ASSERT_TRUE(AllocateGameProgressData());
  // Weapon 12 is marked and 13 is not, so the answer must come from the single weapon's flag.
  SetProgressFlag(&GetGameProgressData()->copies[0], PROGRESS_SET_WEAPON, 12);
  EXPECT_EQ(scope.ops.drops.weaponHeld(12), 1);
  EXPECT_EQ(scope.ops.drops.weaponHeld(13), 0);
  EXPECT_EQ(scope.ops.liveProgress(), &GetGameProgressData()->copies[0]);
  // The table is released before the local heap it was allocated from goes out of scope.
  ReleaseGameProgressData();
}

}  // namespace

// ------------------------------------------- removal of a defeated unit

namespace {

// Kept outside the fixture's trace, so it has to be emptied in SetUp; otherwise the effects of one
// test would still be there in the next.
std::vector<std::array<int32_t, 2>> g_removalEffects;

class DefeatedUnitRemovalTest : public UnitDefeatTest {
 protected:
  // The base class must run first: it builds the battle and points the shared trace pointer at it,
  // and this class only adds one more operation to the scope.
  void SetUp() override {
    UnitDefeatTest::SetUp();
    g_removalEffects.clear();
    scope_.ops.playRemovalEffect = [](int32_t kind, int32_t unit) { g_removalEffects.push_back({kind, unit}); };
  }
};

TEST_F(DefeatedUnitRemovalTest, OnlyASpentUnitOfASideInAGroupThatIsNotFixedIsRemoved) {
  struct Case {
    const char* name;
    float strength;
    int32_t side;
    int32_t group;
    uint8_t flags;
    bool removed;
  };
  // Each of the last four cases breaks one condition: strength left, fixed, a side other than 0
  // and 1, or no group. Strength counts as spent at 0 and below.
  const Case cases[] = {
      {"spent", 0.0f, 1, kDefeatGroup, 0, true},
      {"below zero", -3.0f, 0, kDefeatGroup, 0, true},
      {"strength left", 0.5f, 1, kDefeatGroup, 0, false},
      {"fixed", 0.0f, 1, kDefeatGroup, kUnitFlagFixed, false},
      {"no side", 0.0f, 2, kDefeatGroup, 0, false},
      {"no group", 0.0f, 1, kBattleNoGroup, 0, false},
  };
  for (const Case& c : cases) {
    BattleUnitRecord& unit = data_->units[kDefeatSoldier];
    // A copy of the whole group, member list included, taken before the removal. Writing it back
    // restores masks, counts and list in one step; the unit's own fields are put back separately.
    const BattleGroupRecord before = data_->groups[kDefeatGroup];
    unit.strength = c.strength;
    unit.side = c.side;
    unit.group = c.group;
    unit.flags = c.flags;
    EXPECT_EQ(RemoveUnitIfDefeated(scope_, kDefeatSoldier), c.removed) << c.name;
    // A unit ends without a group either because it was removed or because the case started it
    // without one, so both are accepted here.
    EXPECT_EQ(unit.group == kBattleNoGroup, c.removed || c.group == kBattleNoGroup) << c.name;
    EXPECT_EQ(trace_.despawned.size(), c.removed ? 1u : 0u) << c.name;
    // Put the soldier back for the next case.
    data_->groups[kDefeatGroup] = before;
    unit.index = kDefeatSoldier;
    unit.group = kDefeatGroup;
    unit.word30 = 1;
    trace_.despawned.clear();
  }
  EXPECT_FALSE(RemoveUnitIfDefeated(scope_, -1));
  EXPECT_FALSE(RemoveUnitIfDefeated(scope_, kBattleUnits));
}

TEST_F(DefeatedUnitRemovalTest, DetachingTheLeaderLeavesTheGroupLeaderlessAndClearsEveryPlayersWord) {
  // Slot 0 holds the removal effect's kind here, and 82 comes back as the first value of the
  // recorded effect.
  data_->units[kDefeatLeader].itemSlots[0] = 82;
  players_.players[1].unit = kDefeatLeader;
  RemoveDefeatedUnit(scope_, kDefeatLeader);

  ASSERT_EQ(g_removalEffects.size(), 1u);
  EXPECT_EQ(g_removalEffects[0][0], 82);
  EXPECT_EQ(g_removalEffects[0][1], kDefeatLeader);
  const BattleGroupRecord& group = data_->groups[kDefeatGroup];
  EXPECT_EQ(group.unit, kBattleNoUnit);
  // The leader leaves slot 0 for good: 0xF becomes 0xE, 0x3 becomes 0x2 and the count goes from 4
  // to 3. The soldier moves up to be the only entry in the member list.
  EXPECT_EQ(group.occupiedMask, 0xEu);
  EXPECT_EQ(group.boundMask, 0x2u);
  EXPECT_EQ(group.unitCount, 3);
  EXPECT_EQ(group.indexCount, 1);
  EXPECT_EQ(group.entries[group.indexEntries[0]].words[0], kDefeatSoldier);
  EXPECT_EQ(trace_.stepsAfterLoss, std::vector<int32_t>{kDefeatGroup});
  EXPECT_EQ(trace_.despawned, std::vector<int32_t>{kDefeatLeader});
  EXPECT_EQ(trace_.reset, std::vector<int32_t>{kDefeatLeader});
  // Player 1 pointed at the removed unit and loses it; player 0 pointed at another unit and keeps
  // it.
  EXPECT_EQ(players_.players[1].unit, kBattleNoUnit);
  EXPECT_EQ(players_.players[0].unit, kPlayerUnit);
  EXPECT_EQ(data_->units[kDefeatLeader].group, kBattleNoGroup);
  // A second detach finds no group and changes nothing.
  DetachUnit(scope_, kDefeatLeader);
  EXPECT_EQ(trace_.despawned.size(), 1u);
}

TEST_F(DefeatedUnitRemovalTest, AKindBeyondTheEffectsShowsNoEffectButStillDetaches) {
  data_->units[kDefeatSoldier].itemSlots[0] = kMostRemovalEffectKind + 1;
  RemoveDefeatedUnit(scope_, kDefeatSoldier);
  EXPECT_TRUE(g_removalEffects.empty());
  EXPECT_EQ(data_->units[kDefeatSoldier].group, kBattleNoGroup);
  // The count never falls below 0 nor rises above the group's size.
  BattleGroupRecord& group = data_->groups[kDefeatSecondGroup];
  // The count is set to 0 although three slots are occupied, so that one more subtraction would
  // give -1. Unit 30 was never entered in the member list either, and still its slot 2 is freed,
  // 0x7 to 0x3.
  group.unitCount = 0;
  data_->units[30].group = kDefeatSecondGroup;
  data_->units[30].word30 = 2;
  DetachUnit(scope_, 30);
  EXPECT_EQ(group.unitCount, 0);
  EXPECT_EQ(group.occupiedMask, 0x3u);
}

}  // namespace
