// The player records' operations over a real battle data block, simulation
// block and the static player block: two players (armies 0 and 1, sides 0
// and 1, which fight each other), their horse armies 140 and 141, follows
// with their messages logged through the operations.

#include "game/battle/scene/battle_player_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/battle_companion_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Exercises the player record operations by swapping their callbacks for loggers, then comparing
// what was called with what the records hold afterwards. The callbacks capture nothing and write
// through g_recordsLog, which SetUp points at the fixture's log_ and TearDown clears. A typical
// test fills player, army and unit records by hand, calls one operation and reads both the log and
// the records. objectKind and objectPosition run the other way: the test sets them and the
// battleObject callback hands them out. Later tests add recorded mount spawns and an actor for
// player 0's unit.
struct RecordsLog {
  std::vector<int32_t> withdrawn;
  std::vector<int32_t> succeeded;
  std::vector<int32_t> officerCalls;
  std::vector<int32_t> sideCalls;
  std::vector<int32_t> removed;
  int32_t objectKind = 0;
  float objectPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
RecordsLog* g_recordsLog = nullptr;

PlayerRecordOps LoggingRecordOps() {
  PlayerRecordOps ops;
  ops.postArmyWithdrawMessage = [](int32_t army) { g_recordsLog->withdrawn.push_back(army); };
  ops.postFollowSuccessMessage = [](int32_t army) { g_recordsLog->succeeded.push_back(army); };
  ops.tryOfficerCall = [](int32_t player) { g_recordsLog->officerCalls.push_back(player); };
  ops.trySideCall = [](int32_t side) { g_recordsLog->sideCalls.push_back(side); };
  ops.battleObject = [](int32_t entry, int32_t* kind, float position[4]) {
    // Entry 7 is the one battle object that exists here. For another entry the callback returns
    // false and leaves kind and position unwritten, so a point follow in a test has to use 7.
    if (entry != 7) return false;
    *kind = g_recordsLog->objectKind;
    for (int32_t i = 0; i < 4; ++i) position[i] = g_recordsLog->objectPosition[i];
    return true;
  };
  ops.removeBattleObject = [](int32_t entry) { g_recordsLog->removed.push_back(entry); };
  // Both arguments go into the result, so an expected number shows which id and officer the
  // operation passed: id 2308 with officer 50 gives 23080 + 50 = 23130.
  ops.officerVoiceId = [](int32_t id, int32_t officer) { return id * 10 + officer; };
  return ops;
}

class PlayerRecordsTest : public BattleCompanionFixture {
 protected:
  void SetUp() override {
    BattleCompanionFixture::SetUp();
    g_recordsLog = &log_;
    ops_ = LoggingRecordOps();
    players_->playerCount = 2;
    for (int32_t p = 0; p < 2; ++p) {
      BattlePlayerRecord& player = players_->players[p];
      player.side = p;
      player.shownSide = p;
      player.army = p;
      player.unit = 10 + p;
      battle_->armies[p].index = p;
      battle_->armies[p].side = p;
    }
    // Bit n of a side's mask stands for side n: 0x2 is bit 1, so side 0 fights side 1, and 0x1 is
    // bit 0 for the way back. Tests on hostile units and shown sides depend on both.
    battle_->sides[0].relationMask = 0x2;
    battle_->sides[1].relationMask = 0x1;
  }
  void TearDown() override {
    g_recordsLog = nullptr;
    BattleCompanionFixture::TearDown();
  }
  // Army `army` at (x, z) on `side`.
  void PlaceArmy(int32_t army, int32_t side, float x, float z) {
    BattleArmyRecord& record = battle_->armies[army];
    record.index = army;
    record.side = side;
    record.position[0] = x;
    record.position[2] = z;
  }
  // Puts player p into a follow by writing the order words directly. Base 3 and flags 9 differ
  // from the reset values 20 and 0, so FollowIsReset can tell a cleared follow from one left
  // alone. Point follows pass 7 as the entry.
  void Follow(int32_t p, int32_t state, int32_t army, int32_t target, int32_t entry = -1) {
    BattlePlayerRecord& player = players_->players[p];
    player.orderKind = state;
    player.orderArmy = army;
    player.targetArmy = target;
    player.targetBase = 3;
    player.orderWord = entry;
    player.orderFlags = 9;
  }
  // The six words of the follow state block; the order's value word and
  // end tick are not part of it.
  static bool FollowIsReset(const BattlePlayerRecord& p) {
    return p.orderKind == -1 && p.orderArmy == 250 && p.orderFlags == 0 && p.targetArmy == 250 && p.targetBase == 20 &&
           p.orderWord == -1;
  }

  RecordsLog log_;
  PlayerRecordOps ops_;
};

// The value is found by a chain: unit 20 is in group 30, the group belongs to army 141, and that
// is player 1's horse army. word30 then picks the slot, so 2 reads the 44 stored in
// itemKindSlots[2].
TEST_F(PlayerRecordsTest, AHorseUnitReadsTheItemSlotOfItsArmysPlayerBySlotNumber) {
  players_->players[1].itemKindSlots[2] = 44;
  battle_->armies[141].index = 141;
  battle_->groups[30].army = 141;
  BattleUnitRecord& unit = PlaceCompanionUnit(20, 1, 0.0f, 0.0f, 30);
  unit.flags = kUnitFlagHorseArmy;
  unit.word30 = 2;
  EXPECT_EQ(GetUnitLinkedValue(players_, 20), 44);
  unit.word30 = 4;
  EXPECT_EQ(GetUnitLinkedValue(players_, 20), -1);
  unit.word30 = 2;
  unit.flags = 0;
  EXPECT_EQ(GetUnitLinkedValue(players_, 20), -1);
  // A one-player battle has no record for army 141.
  unit.flags = kUnitFlagHorseArmy;
  players_->playerCount = 1;
  EXPECT_EQ(GetUnitLinkedValue(players_, 20), -1);
}

TEST_F(PlayerRecordsTest, AnEventRepeatsWhenItDiffersOrThirtySecondsPassed) {
  GameModeState* state = GetGameModeState();
  // The counter runs at 60 ticks a second, so this is second 100. The call at second 129 comes 29
  // seconds later and is refused; the one at 159 comes exactly 30 seconds after that refused call
  // and passes.
  state->frameCounter.store(60 * 100);
  EXPECT_TRUE(ShouldRepeatPlayerEvent(players_, 0, 29));
  state->frameCounter.store(60 * 129);
  EXPECT_FALSE(ShouldRepeatPlayerEvent(players_, 0, 29));
  // The time is taken again on every call: 30 seconds from the last one.
  state->frameCounter.store(60 * 159);
  EXPECT_TRUE(ShouldRepeatPlayerEvent(players_, 0, 29));
  EXPECT_TRUE(ShouldRepeatPlayerEvent(players_, 0, 30));
  EXPECT_FALSE(ShouldRepeatPlayerEvent(players_, 2, 30));
}

TEST_F(PlayerRecordsTest, TheUnitFlagFollowsThePlayerWhoseUnitItIs) {
  SetPlayerUnitFlag(players_, 11, true);
  EXPECT_EQ(players_->players[1].flagWord & 1u, 1u);
  EXPECT_EQ(players_->players[0].flagWord & 1u, 0u);
  SetPlayerUnitFlag(players_, 11, false);
  EXPECT_EQ(players_->players[1].flagWord & 1u, 0u);
  // With flag 0x800000 up, setting the bit through unit 11 has no effect on player 1, while unit
  // 10 still sets player 0's. The bit was cleared just before, so a 0 here means that nothing was
  // written.
  GetGameModeState()->flagsA.store(0x800000u);
  SetPlayerUnitFlag(players_, 11, true);
  EXPECT_EQ(players_->players[1].flagWord & 1u, 0u);
  SetPlayerUnitFlag(players_, 10, true);
  EXPECT_EQ(players_->players[0].flagWord & 1u, 1u);
}

TEST_F(PlayerRecordsTest, AMarkedUnitIsDroppedUnlessItIsAnEnemyAndMarksAreAllowed) {
  BattlePlayerRecord& player = players_->players[0];
  PlaceCompanionUnit(40, 1, 0.0f, 0.0f);
  PlaceCompanionUnit(41, 0, 0.0f, 0.0f);
  player.lockedUnit = 40;
  DropMarkedUnit(&player);
  EXPECT_EQ(player.lockedUnit, 40);
  player.lockedUnit = 41;
  DropMarkedUnit(&player);
  EXPECT_EQ(player.lockedUnit, kBattleNoUnit);
  player.lockedUnit = 40;
  GetGameModeState()->flagsA.store(0x4u);
  DropMarkedUnit(&player);
  EXPECT_EQ(player.lockedUnit, kBattleNoUnit);
}

TEST_F(PlayerRecordsTest, ReleasedFollowersAreWithdrawnWhenFarAndSucceedWhenNearOrNamed) {
  PlaceArmy(0, 0, 0.0f, 0.0f);
  // Player 1's army stands 400 from army 50 and player 0's stands 10400 away, so one release gives
  // one success and one withdrawal. The log holds the follow armies 60 and 61, not the players'
  // own armies 0 and 1.
  PlaceArmy(1, 1, 10000.0f, 0.0f);
  PlaceArmy(50, 0, 10400.0f, 0.0f);
  Follow(0, 0, 60, 50);  // far from army 50
  Follow(1, 0, 61, 50);  // near army 50
  ReleasePlayerFollowers(players_, 50, 5, ops_);
  EXPECT_EQ(log_.withdrawn, (std::vector<int32_t>{60}));
  EXPECT_EQ(log_.succeeded, (std::vector<int32_t>{61}));
  EXPECT_TRUE(FollowIsReset(players_->players[0]));
  EXPECT_TRUE(FollowIsReset(players_->players[1]));
  EXPECT_EQ(battle_->completedBaseCommands, 1);

  // The named player succeeds however far it stands; other states and
  // targets are left alone.
  Follow(0, 0, 60, 50);
  Follow(1, 1, 61, 50);
  // 9999 is the counter's ceiling: player 0 succeeds below, yet the value is expected to stay.
  // Player 1 follows in state 1, not 0, and so keeps its order though it targets the same army.
  battle_->completedBaseCommands = 9999;
  ReleasePlayerFollowers(players_, 50, 0, ops_);
  EXPECT_EQ(log_.succeeded, (std::vector<int32_t>{61, 60}));
  EXPECT_EQ(battle_->completedBaseCommands, 9999);
  EXPECT_EQ(players_->players[1].orderKind, 1);
}

TEST_F(PlayerRecordsTest, FollowsOfArmiesOffTheFieldAreWithdrawn) {
  Follow(0, 2, 60, 50);
  Follow(1, 4, 61, 50);
  // The flag sits on the follow armies 60 and 61, not on their target 50. Both are off the field,
  // but only the follow in state 2 is withdrawn; state 4 must survive the same flag.
  battle_->armies[60].flags = 0x4u;
  battle_->armies[61].flags = 0x4u;
  ResetDefeatedPlayerTargets(players_, ops_);
  EXPECT_EQ(log_.withdrawn, (std::vector<int32_t>{60}));
  EXPECT_TRUE(FollowIsReset(players_->players[0]));
  EXPECT_EQ(players_->players[1].orderKind, 4);
}

TEST_F(PlayerRecordsTest, APointFollowEndsByDistanceOnlyForAnObjectOfKindMinusOne) {
  PlaceArmy(0, 0, 0.0f, 0.0f);
  PlaceArmy(1, 1, 10000.0f, 0.0f);
  log_.objectKind = -1;
  // The object lies 10300 from player 0's army and 300 from player 1's. With kind -1 that distance
  // withdraws the first follow and lets the second succeed, and entry 7 is removed once although
  // two players followed it.
  log_.objectPosition[0] = 10300.0f;
  Follow(0, 3, 60, 250, 7);
  Follow(1, 3, 61, 250, 7);
  ResolvePointForPlayers(players_, 7, ops_);
  EXPECT_EQ(log_.withdrawn, (std::vector<int32_t>{60}));
  EXPECT_EQ(log_.succeeded, (std::vector<int32_t>{61}));
  EXPECT_EQ(log_.removed, (std::vector<int32_t>{7}));

  // Player 0 stands as far away as before, so its success now shows that an object of kind 2 skips
  // the distance test.
  log_.objectKind = 2;
  Follow(0, 3, 60, 250, 7);
  ResolvePointForPlayers(players_, 7, ops_);
  EXPECT_EQ(log_.succeeded, (std::vector<int32_t>{61, 60}));
}

TEST_F(PlayerRecordsTest, ForeignArmiesOnTheFieldAreMarkedButNotThePlayersOrThoseOut) {
  for (int32_t army : {0, 70, 71}) ResetArmyAiRecord(GetArmyAiRecord(army), army);
  PlaceArmy(70, 1, 0.0f, 0.0f);
  PlaceArmy(71, 1, 0.0f, 0.0f);
  battle_->armies[71].flagsB = 0x100u;
  MarkForeignArmyAi(players_, 70);
  MarkForeignArmyAi(players_, 71);
  MarkForeignArmyAi(players_, 0);
  EXPECT_EQ(GetArmyAiRecord(70)->flags & kArmyAiForeignMarks, kArmyAiForeignMarks);
  EXPECT_EQ(GetArmyAiRecord(71)->flags & kArmyAiForeignMarks, 0u);
  EXPECT_EQ(GetArmyAiRecord(0)->flags & kArmyAiForeignMarks, 0u);
}

TEST_F(PlayerRecordsTest, APlayerCallsItsOfficerOnItsOwnSideElseTheShownSide) {
  TryPlayerCall(players_, 1, ops_);
  players_->players[0].shownSide = 1;
  TryPlayerCall(players_, 0, ops_);
  // The two lists hold the same number with different meanings: officerCalls has player 1, whose
  // shown side is its own, and sideCalls has side 1, which player 0 was shown while belonging to
  // side 0.
  EXPECT_EQ(log_.officerCalls, (std::vector<int32_t>{1}));
  EXPECT_EQ(log_.sideCalls, (std::vector<int32_t>{1}));
  EXPECT_TRUE(IsShownSideHostile(players_, 0));
  EXPECT_FALSE(IsShownSideHostile(players_, 1));
}

TEST_F(PlayerRecordsTest, AMountWithoutTheOwnerBitRefusesTheCallAndChangesNothing) {
  BattlePlayerRecord& player = players_->players[0];
  player.mount = 4;
  MountRecord* mount = GetMountRecord(4);
  InitMountRecord(4, mount);
  // The mount starts without kMountMayTakeOwner, so the refusal must leave owner and flags as they
  // were. Once that bit is added, kPlayerMountLocked on the player still refuses on its own; with
  // both obstacles gone unit 10 becomes the owner.
  mount->flags = kMountSummonCleared;
  const int32_t owner = mount->ownerUnit;
  EXPECT_FALSE(SummonPlayerMount(players_, 0, ops_));
  EXPECT_EQ(mount->ownerUnit, owner);
  EXPECT_EQ(mount->flags, kMountSummonCleared);

  mount->flags |= kMountMayTakeOwner;
  player.flagWord = kPlayerMountLocked;
  EXPECT_FALSE(SummonPlayerMount(players_, 0, ops_));
  player.flagWord = 0;
  EXPECT_TRUE(SummonPlayerMount(players_, 0, ops_));
  EXPECT_EQ(mount->ownerUnit, 10);
  EXPECT_EQ(mount->flags & kMountSummonCleared, 0u);
  EXPECT_NE(mount->flags & kMountRequestState2, 0u);

  // Without a mount record a new mount is needed, which nothing spawns
  // without the mount kinds and the spawn.
  player.mount = kBattleNoUnit;
  EXPECT_FALSE(SummonPlayerMount(players_, 0, ops_));
  EXPECT_EQ(player.mount, kBattleNoUnit);
}

struct MountSpawn {
  int32_t actor;
  int32_t kind;
  float heading;
  float position[4];
};
// Points at a vector local to the running test, which sets it before the first summon and clears
// it at the end. Both globals outlive a test, so g_mountSpawnRefuses has to be put back to false
// as well.
std::vector<MountSpawn>* g_mountSpawns = nullptr;
bool g_mountSpawnRefuses = false;

void GiveMountOps(PlayerRecordOps* ops) {
  // Officer 7 rides kind 12; any other officer names a kind past the table.
  ops->officerMountKind = [](int32_t officer) { return officer == 7 ? 12 : 400; };
  ops->spawnMountActor = [](int32_t actor, int32_t kind, float heading, const float position[4]) {
    if (g_mountSpawnRefuses) return false;
    g_mountSpawns->push_back({actor, kind, heading, {position[0], position[1], position[2], position[3]}});
    return true;
  };
}

TEST_F(PlayerRecordsTest, ANewMountIsSpawnedInThePlayersSlotOfItsOfficersKind) {
  std::vector<MountSpawn> spawns;
  g_mountSpawns = &spawns;
  GiveMountOps(&ops_);
  players_->players[0].officer = 7;
  players_->players[1].officer = 8;
  for (int32_t m : {0, 2}) {
    InitMountRecord(m, GetMountRecord(m));
    GetMountRecord(m)->flags = kMountSummonCleared;
  }

  // A refused spawn leaves the player without a mount and the record alone.
  g_mountSpawnRefuses = true;
  // The refusal has to be tried before the spawn that works, because a successful summon fills
  // player 0's mount and the next one would need no spawn.
  EXPECT_FALSE(SummonPlayerMount(players_, 0, ops_));
  EXPECT_EQ(players_->players[0].mount, kBattleNoUnit);
  EXPECT_EQ(GetMountRecord(0)->flags, kMountSummonCleared);
  g_mountSpawnRefuses = false;

  EXPECT_TRUE(SummonPlayerMount(players_, 0, ops_));
  EXPECT_TRUE(SummonPlayerMount(players_, 1, ops_));
  ASSERT_EQ(spawns.size(), 2u);
  // Player p takes mount record 2p, and the actor number is 150 plus that record: 150 for player
  // 0, 152 for player 1. Officer 8's kind 400 lies past the table and arrives as kind 0.
  EXPECT_EQ(spawns[0].actor, 150);
  EXPECT_EQ(spawns[0].kind, 12);
  EXPECT_EQ(spawns[1].actor, 152);
  EXPECT_EQ(spawns[1].kind, 0);
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const int32_t m = p == 0 ? 0 : 2;
    EXPECT_EQ(players_->players[p].mount, m);
    const MountRecord* mount = GetMountRecord(m);
    EXPECT_EQ(mount->ownerUnit, 10 + p);
    EXPECT_EQ(mount->flags & kMountSummonCleared, 0u);
    EXPECT_NE(mount->flags & kMountRequestState2, 0u);
  }
  // A player outside the battle calls nothing.
  players_->playerCount = 1;
  players_->players[1].mount = kBattleNoUnit;
  EXPECT_FALSE(SummonPlayerMount(players_, 1, ops_));
  EXPECT_EQ(spawns.size(), 2u);
  g_mountSpawns = nullptr;
}

TEST_F(PlayerRecordsTest, TheOfficerTextIdFollowsThePlayerAndItsOfficer) {
  struct Case {
    int32_t officer;
    int32_t expected;
  };
  // Officer 50 goes through officerVoiceId and gives 2308 * 10 + 50. Officers 150, 1700 and 2007
  // get the plain id 2308, and one step past 1700 or 2007 the result is 0.
  const Case cases[] = {{50, 23130}, {150, 2308}, {1700, 2308}, {1701, 0}, {2007, 2308}, {2008, 0}, {-1, 0}};
  for (const Case& c : cases) {
    players_->players[0].officer = c.officer;
    EXPECT_EQ(GetPlayerOfficerTextId(players_, 0, ops_), c.expected) << c.officer;
  }
  EXPECT_EQ(GetPlayerOfficerTextId(players_, 1, ops_), 2309);
  EXPECT_EQ(GetPlayerOfficerTextId(players_, 2, ops_), 0);
}

TEST_F(PlayerRecordsTest, ThePlayersArmyIsInABaseAreaWhenItsNodesPartNamesABase) {
  PlaceArmy(0, 0, 5500.0f, 5500.0f);
  battle_->armies[0].groupList[0] = 8;
  battle_->armies[0].groupCount = 1;
  battle_->groups[8].node = 9;
  // A cell is 1000 units wide, so (5500, 5500) falls in column 5 of row 5, stored at row * side +
  // column. The group's node 9 equals the cell's first route node, which makes spread[1] the byte
  // that counts.
  BattleGridCell& cell = battle_->grid[5 * kBattleGridSide + 5];
  cell.routeNodes[0] = 9;
  cell.routeNodes[1] = 12;
  EXPECT_FALSE(IsPlayerArmyInBaseArea(players_, 0, 0));
  cell.spread[1] = 4;
  EXPECT_TRUE(IsPlayerArmyInBaseArea(players_, 0, 0));
  EXPECT_FALSE(IsPlayerArmyInBaseArea(players_, 0, 1));
  // The second node's part reads bytes 10 and 11 instead.
  cell.routeNodes[1] = 9;
  EXPECT_FALSE(IsPlayerArmyInBaseArea(players_, 0, 0));
  GetGameModeState()->flagsB.store(0x2u);
  cell.spread[3] = 4;
  EXPECT_FALSE(IsPlayerArmyInBaseArea(players_, 0, 0));
}

TEST_F(PlayerRecordsTest, StatusBitsReadTheArmyAndOnlyALeaderGetsItsTimers) {
  BattleUnitRecord& unit = PlaceCompanionUnit(20, 1, 0.0f, 0.0f, 30);
  battle_->groups[30].army = 80;
  BattleArmyRecord& army = battle_->armies[80];
  army.index = 80;
  army.flagsB = 0x10000u;
  army.flags = 0x800u | 0x400u;
  army.stratagemTimers[0] = 500;
  army.stratagemTimers[24] = 100;
  ResetArmyAiRecord(GetArmyAiRecord(80), 80);
  GetArmyAiRecord(80)->flags = 0x400u;
  GetGameModeState()->frameCounter.store(200);
  // Before the leader flag is set the unit reports just bits 1 and 3. The leader flag together
  // with group flag 0x8 then adds bits 2, 6 and 10.
  EXPECT_EQ(GetUnitStatusBits(20), (1u << 1) | (1u << 3));
  unit.flags = kUnitFlagLeader;
  battle_->groups[30].flags = 0x8u;
  EXPECT_EQ(GetUnitStatusBits(20), (1u << 1) | (1u << 3) | (1u << 2) | (1u << 6) | (uint64_t{1} << 10));
  EXPECT_EQ(GetUnitStatusBits(kBattleNoUnit), 0u);
}

// ------------------------------------------------------ closed passages

// Player 0's unit 10 has no actor here, so it stands at (0, 0, 0): grid
// cell (0, 0), the corner, where the grid has no -1 neighbours. Node 20's
// gate is closed (zone 2 active on hostile ground), node 21's open.
TEST_F(PlayerRecordsTest, AUnitInOrBesideAClosedGateIsBlocked) {
  battle_->routeZones[2].active = 1;
  battle_->routeZones[2].value = 0;
  battle_->routeNodes[20].zone = 2;
  battle_->routeNodes[21].zone = 4;
  BattleUnitRecord& unit = battle_->units[10];
  unit.index = 10;
  unit.group = 5;
  unit.side = 0;
  struct Case {
    const char* name;
    int32_t x, z;  // the cell naming node 20 (byte 0; byte 1 is 21)
    int32_t result;
  };
  // Result 2 means the unit's own cell names the closed gate, 1 a neighbouring cell, 0 neither.
  // The two far cases guard the index z * side + x: a neighbour at x = -1 in row 1 would otherwise
  // land on (127, 0).
  const Case cases[] = {
      {"its own cell", 0, 0, 2},          {"the cell beside it", 1, 0, 1}, {"the cell ahead", 0, 1, 1},
      {"the diagonal cell", 1, 1, 1},     {"two cells away", 2, 0, 0},
      {"the grid's far edge, no wrap", 127, 0, 0},
      {"the grid's far corner, no wrap", 127, 127, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case refills the grid with node 21, whose gate is open, so that the one cell written
    // below is the only place naming node 20.
    for (BattleGridCell& cell : battle_->grid) {
      cell.routeNodes[0] = cell.routeNodes[1] = 21;
      cell.kind = 0;
    }
    battle_->grid[c.z * kBattleGridSide + c.x].routeNodes[0] = 20;
    EXPECT_EQ(TestPlayerUnitCellBlocked(players_, 0), c.result);
  }
  // A closed gate on the unit's own cell, in any case 0 where the players'
  // place is not read or the unit is not in play.
  battle_->grid[0].routeNodes[1] = 20;
  // The checks below expect 0, which means something only if the gate blocks beforehand. So the
  // result is asserted to be 2 here and again after each refusal is undone.
  ASSERT_EQ(TestPlayerUnitCellBlocked(players_, 0), 2);
  struct Refusal {
    const char* name;
    void (*apply)(BattlePlayerBlock* players, BattleDataBlock* battle);
  };
  const Refusal refusals[] = {
      {"flag 0x1000", [](BattlePlayerBlock*, BattleDataBlock*) { GetGameModeState()->flagsA.store(0x1000u); }},
      {"flag 0x100 of the second word",
       [](BattlePlayerBlock*, BattleDataBlock*) { GetGameModeState()->flagsB.store(0x100u); }},
      {"one player only", [](BattlePlayerBlock* players, BattleDataBlock*) { players->playerCount = 0; }},
      {"no unit", [](BattlePlayerBlock* players, BattleDataBlock*) { players->players[0].unit = kBattleUnits; }},
      {"no group", [](BattlePlayerBlock*, BattleDataBlock* battle) { battle->units[10].group = kBattleGroups; }},
      {"no side", [](BattlePlayerBlock*, BattleDataBlock* battle) { battle->units[10].side = 2; }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    r.apply(players_, battle_.get());
    EXPECT_EQ(TestPlayerUnitCellBlocked(players_, 0), 0);
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    players_->playerCount = 2;
    players_->players[0].unit = 10;
    unit.group = 5;
    unit.side = 0;
    ASSERT_EQ(TestPlayerUnitCellBlocked(players_, 0), 2);
  }
  EXPECT_EQ(TestPlayerUnitCellBlocked(players_, 2), 0);
  EXPECT_EQ(TestPlayerUnitCellBlocked(nullptr, 0), 0);
}

}  // namespace

namespace {

// The product's operations end a successful follow with the follow army's
// event: its message, ping and voice line (116 bytes, event 3000).
TEST_F(PlayerRecordsTest, TheProductsFollowSuccessPostsTheFollowArmysEvent) {
  BattleEventSystem* events = AllocBattleEventSystem();
  ASSERT_NE(events, nullptr);
  ResetBattleEventSystem(events);
  Follow(0, 0, 4, 7);
  ReleasePlayerArmy(players_, 0, true, GetPlayerRecordOps());
  const ActiveEventLists& lists = events->queues[EventQueueOfId(3000)].lists;
  const int32_t node = FirstEventNode(lists);
  ASSERT_NE(node, kEventListNone);
  const BattleEvent header = ReadEventHeader(lists.activeList[node]);
  // The low bits 0x74 are 116, the event's size in bytes, and the top bit is set beside them.
  EXPECT_EQ(header.flagWord, 0x80000074u);
  EXPECT_EQ(header.eventId, 3000);
  EXPECT_EQ(header.listCount0, 3);
  EXPECT_TRUE(FollowIsReset(players_->players[0]));
  ReleaseBattleEventSystem();
}

// Player 0's unit 10 with an actor standing off the field: its cell reads
// as cell 0 on each axis that leaves the grid, and the cells beside that
// one are asked as for a unit standing there.
class OffFieldPlayerUnitTest : public PlayerRecordsTest {
 protected:
  void SetUp() override {
    PlayerRecordsTest::SetUp();
    // An ASSERT that fails in the parent's SetUp returns from that function only, so the failure
    // has to be asked for here before actors are built on top of it.
    if (HasFatalFailure()) return;
    UseFakeActorKinds(&*actorServices_);
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    actor_ = PlaceTestActor(manager_, 0, 10);
    ASSERT_NE(actor_, nullptr);
  }
  void TearDown() override {
    // The actor system goes first, while the battle blocks still exist; actorServices_ is a member
    // and lasts until the fixture itself is destroyed.
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    PlayerRecordsTest::TearDown();
  }
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ActorManager* manager_ = nullptr;
  CActDataBase* actor_ = nullptr;
};

TEST_F(OffFieldPlayerUnitTest, AUnitOffTheFieldIsAskedAtTheFirstCell) {
  battle_->routeZones[2].active = 1;
  battle_->routeZones[2].value = 0;
  battle_->routeNodes[20].zone = 2;
  battle_->routeNodes[21].zone = 4;
  BattleUnitRecord& unit = battle_->units[10];
  unit.index = 10;
  unit.group = 5;
  unit.side = 0;
  for (BattleGridCell& cell : battle_->grid) cell.routeNodes[0] = cell.routeNodes[1] = 21;
  // Node 20's closed gate in cell (1, 0) beside the first cell, and in
  // cell (1, 5) beside (0, 5).
  battle_->grid[0 * kBattleGridSide + 1].routeNodes[0] = 20;
  battle_->grid[5 * kBattleGridSide + 1].routeNodes[0] = 20;
  struct Case {
    const char* name;
    float x, z;
  };
  // Positions are cut to cells of 1000 units. The first four end at cell (0, 0) beside the gate in
  // (1, 0); the last keeps its row, 5500 / 1000 = 5, and ends at (0, 5) beside (1, 5). None stands
  // in a gate cell, so the result is 1.
  const Case cases[] = {
      {"x = -1", -1.0f, 500.0f},
      {"z past the field", 500.0f, 128000.0f},
      {"both far off", -3.0e9f, 3.0e9f},
      {"no number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {"x = -1, row 5", -1.0f, 5500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actor_->GetPosition()->Position = hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f};
    EXPECT_EQ(TestPlayerUnitCellBlocked(players_, 0), 1);
  }
  // Far from both gates nothing is beside.
  actor_->GetPosition()->Position = hxgl::S_VECTOR4{-1.0f, 0.0f, 64500.0f, 1.0f};
  EXPECT_EQ(TestPlayerUnitCellBlocked(players_, 0), 0);
}

}  // namespace

namespace {

// Player 0's unit 10 with an actor on the field: a called mount stands
// where the first direction finds a free point, facing the unit.
TEST_F(OffFieldPlayerUnitTest, ACalledMountStandsAtTheFirstFreePointFacingTheUnit) {
  std::vector<MountSpawn> spawns;
  g_mountSpawns = &spawns;
  GiveMountOps(&ops_);
  players_->players[0].officer = 7;
  BattleUnitRecord& unit = battle_->units[10];
  unit.index = 10;
  unit.group = 5;
  unit.side = 0;
  actor_->GetPosition()->Position = hxgl::S_VECTOR4{20000.0f, 0.0f, 20000.0f, 1.0f};
  actor_->GetPosition()->Rotation.y = 0.5f;
  InitMountRecord(0, GetMountRecord(0));

  // Every cell names node 21; with node 21 in state 5 no direction serves,
  // so the mount stands at the unit with its heading.
  for (BattleGridCell& cell : battle_->grid) cell.routeNodes[0] = cell.routeNodes[1] = 21;
  battle_->routeNodes[21].state = 5;
  ASSERT_TRUE(SummonPlayerMount(players_, 0, ops_));
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_FLOAT_EQ(spawns[0].position[0], 20000.0f);
  EXPECT_FLOAT_EQ(spawns[0].position[2], 20000.0f);
  EXPECT_FLOAT_EQ(spawns[0].heading, 0.5f);

  // With node 21 open the first direction (0: toward +z) is taken, and the
  // mount faces back toward the unit.
  battle_->routeNodes[21].state = 0;
  // The first summon gave the player a mount, and a player with one is served without a spawn, so
  // it is taken away to force a second.
  players_->players[0].mount = kBattleNoUnit;
  ASSERT_TRUE(SummonPlayerMount(players_, 0, ops_));
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_NEAR(spawns[1].position[0], 20000.0f, 250.0f);
  EXPECT_GT(spawns[1].position[2], 20500.0f);
  // The mount stands toward +z of the unit and looks back, a heading of about pi. The absolute
  // value is compared because pi and -pi are the same direction.
  EXPECT_NEAR(std::fabs(spawns[1].heading), 3.14159265f, 0.3f);
  g_mountSpawns = nullptr;
}

}  // namespace
