#include "game/battle/scene/unit_binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/scene/battle_begin_step.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/scene/unit_relocation.h"
#include "game/battle/script/battle_tables.h"
#include "engine/core/shared_random.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Rows of the fixture: the army officer's, the soldiers' of group type 5,
// and the players'.
constexpr int32_t kOfficerRow = 100;
constexpr int32_t kSoldierRow = 101;
constexpr int32_t kSoldierType = 5;
constexpr int32_t kTestMountRow = 7;  // a mount record with a rider seat (0x10)
constexpr uint32_t kSortHiddenBit = 0x10000000u;

class UnitBindingTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
    SetStats(kOfficerRow, 400, 300, 200);
    SetStats(kSoldierRow, 200, 150, 1200);
    SetStats(kPlayerUnitRows[0], 500, 450, 350);
    SetStats(kPlayerUnitRows[1], 600, 550, 450);
    std::memset(GetBattleTables().groupTypes, 0, sizeof GetBattleTables().groupTypes);
    for (int32_t slot = 1; slot < kGroupSlots; ++slot) {
      GetBattleTables().groupTypes[kSoldierType].words[kGroupTypeFirstOfficer + slot - 1] = kSoldierRow;
    }
    services_->horseRecordFlags = [](int32_t horse, uint8_t* flags) {
      *flags = horse == kTestMountRow ? 0x10 : 0;
      return horse >= 0 && horse < 280;
    };
    InstallBattleActorServices();
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    savedB_ = GetGameModeState()->flagsB.exchange(0);
    QueueUnitIndices(&data_->unitQueues, kBattleUnits);
    ConstructPositionTables(work_.get());
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    // An open field: cells (5..14, 5..14) on route node 3.
    for (int32_t z = 5; z < 15; ++z) {
      for (int32_t x = 5; x < 15; ++x) BattleRouteMap(data_.get()).Cell(x, z, kBattleNoRouteNode, 3);
    }
  }

  void TearDown() override {
    RestoreBattleActorServices();
    ClearCurrentBattlePlayerBlock();
    std::memset(GetBattleTables().groupTypes, 0, sizeof GetBattleTables().groupTypes);
    GetGameModeState()->flagsA.store(savedA_);
    GetGameModeState()->flagsB.store(savedB_);
    ReleaseCharacterTable();
    ActorCoreTest::TearDown();
  }

  static void SetStats(int32_t row, int16_t a, int16_t b, int16_t c) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    record->stats[0] = a;
    record->stats[1] = b;
    record->stats[2] = c;
  }

  // Army `a` on `side`, its active group `g` of `size` slots (all
  // occupied, none bound) standing at (x, z) on node 3 with a full pool of
  // 100 per soldier.
  BattleGroupRecord& MakeGroup(int32_t a, int32_t g, int32_t size, float x = 10500.0f, float z = 10500.0f,
                               int32_t side = 0) {
    BattleArmyRecord& army = data_->armies[a];
    army.index = a;
    army.side = side;
    army.group = g;
    army.masterRow = kOfficerRow;
    BattleGroupRecord& group = data_->groups[g];
    group.index = g;
    group.army = a;
    group.size = size;
    group.occupiedMask = size >= 32 ? ~0u : (1u << size) - 1;
    group.unitCount = size;
    group.reserveCount = size - 1;
    group.strengthMax = 100 * (size - 1);
    group.strength = group.strengthMax;
    group.leaderFactor = 500;
    group.masterRow = kOfficerRow;
    group.weaponClass = kSoldierType;
    group.position[0] = x;
    group.position[2] = z;
    group.node = 3;
    work_->groups[g].slotState = kSortSlotActive;
    return group;
  }

  void SetGroupResults(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    int32_t i = 0;
    for (const auto& [word, mask] : pairs) {
      work_->groupResults[2 * i] = static_cast<int32_t>(word);
      work_->groupResults[2 * i + 1] = static_cast<int32_t>(mask);
      ++i;
    }
    work_->groupResults[2 * i] = kSortResultEnd;
  }
  void SetUnitResults(std::initializer_list<uint32_t> words) {
    int32_t i = 0;
    for (uint32_t word : words) work_->unitResults[i++] = static_cast<int32_t>(word);
    work_->unitResults[i] = kSortResultEnd;
  }

  CActDataBase* Actor(int32_t index) const { return manager_->actors[index]; }
  bool SortHidden(int32_t unit) const {
    return (Actor(unit)->GetStatus()->FirstFlags() & kSortHiddenBit) != 0;
  }
  int32_t FreeUnits() const { return CountFreeUnits(&data_->unitQueues); }

  ScopedBattleData data_;
  std::unique_ptr<SortGroupUnitWork> work_ = std::make_unique<SortGroupUnitWork>();
  BattlePlayerBlock* players_ = nullptr;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
};

// ---------------------------------------------------------------- the binding

TEST_F(UnitBindingTest, TheBattleTellsTheActorsWhichMountAPlayerRides) {
  // The riding pair's partner: the battle's own query, not the default
  // that answers none for every actor.
  EXPECT_EQ(GetActorServices().riddenActorIndex, &GetActorType6Partner);
  EXPECT_EQ(GetActorServices().riddenActorIndex(3), -1) << "an actor that rides nothing";
}

TEST_F(UnitBindingTest, GroupResultsBindRequestedSlotsAndCutTheirStrengthFromThePool) {
  BattleGroupRecord& group = MakeGroup(4, 20, 4);
  // Slots 0..2 asked for; slot 3 is occupied but not asked.
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x7}});
  CollectSortResults(work_.get());

  EXPECT_EQ(group.boundMask, 0x7u);
  EXPECT_EQ(group.occupiedMask, 0xFu);
  EXPECT_EQ(group.unit, 0) << "slot 0's unit leads the group";
  EXPECT_EQ(group.indexCount, 3) << "every bound unit joins the member list";
  EXPECT_EQ(FreeUnits(), kBattleUnits - 3);
  for (int32_t unit = 0; unit < 3; ++unit) {
    SCOPED_TRACE(unit);
    const BattleUnitRecord& record = data_->units[unit];
    EXPECT_EQ(record.group, 20);
    EXPECT_EQ(record.word30, unit) << "units are taken in queue order for slots 0, 1, 2";
    EXPECT_EQ(record.side, 0);
    EXPECT_EQ(record.masterRow, unit == 0 ? kOfficerRow : kSoldierRow);
    EXPECT_NE(Actor(unit), nullptr) << "the unit's actor is spawned";
    EXPECT_EQ(record.floats[1], unit == 0 ? 200.0f : 1000.0f) << "combat values are capped at 1,000";
  }
  // The leader: the leader factor (0.5) scales the officer's 400; the pool
  // is not touched by it.
  EXPECT_EQ(data_->units[0].maximumStrength, 200.0f);
  EXPECT_NE(data_->units[0].flags & kUnitFlagLeader, 0);
  EXPECT_EQ(data_->units[0].colour, 4 % 3) << "an active group's leader takes its army's colour";
  // Soldiers: 100 per reserve soldier over a share of 300 / 3 gives scale 1;
  // each takes one share from the pool and one reserve soldier.
  EXPECT_EQ(data_->units[1].maximumStrength, 200.0f);
  EXPECT_EQ(data_->units[1].strength, 200.0f);
  EXPECT_EQ(data_->units[1].colour, kUnitNoColour);
  EXPECT_EQ(group.strength, 100);
  EXPECT_EQ(group.reserveCount, 1);
  // The worker's view of the group was refreshed before the binding.
  EXPECT_EQ(work_->groups[20].memberCount, 4);
  EXPECT_EQ(work_->groups[20].memberMasks[0], 0xFu);
}

TEST_F(UnitBindingTest, TheScenesHook36TakesOverTheBattlesResults) {
  MakeGroup(4, 20, 2);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x3}});
  SortGroupUnitWork* before = GetSortGroupUnitWork();
  SetSortGroupUnitWork(work_.get());
  CBattleMain scene;
  scene.StepHook36();
  SetSortGroupUnitWork(before);
  EXPECT_EQ(data_->groups[20].boundMask, 0x3u);
}

TEST_F(UnitBindingTest, AThinPoolScalesTheSoldiersDownAndNeverGoesNegative) {
  BattleGroupRecord& group = MakeGroup(4, 20, 5);
  // 25 a reserve soldier against a share of 100, and two reserve soldiers
  // for four asked slots.
  group.strength = 50;
  group.reserveCount = 2;
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x1E}});
  CollectSortResults(work_.get());
  EXPECT_EQ(group.boundMask, 0x1Eu);
  EXPECT_FLOAT_EQ(data_->units[0].maximumStrength, 50.0f) << "200 at scale 0.25";
  EXPECT_FLOAT_EQ(data_->units[1].maximumStrength, 50.0f);
  EXPECT_EQ(group.strength, 0);
  EXPECT_EQ(group.reserveCount, 0) << "kept at 0, not below";
  // A spent pool binds its soldiers at the floor of 1, with nothing left.
  EXPECT_EQ(data_->units[3].maximumStrength, 1.0f);
  EXPECT_EQ(data_->units[3].strength, 0.0f);
}

TEST_F(UnitBindingTest, APoolAtTheTopOfItsRangeIsCutWithoutOverflow) {
  // One reserve soldier holding the whole of a pool as large as the
  // record can keep: the soldier takes all of it.
  BattleGroupRecord& group = MakeGroup(4, 20, 2);
  group.strengthMax = std::numeric_limits<int32_t>::max();
  group.strength = std::numeric_limits<int32_t>::max();
  group.reserveCount = 1;
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x2}});
  CollectSortResults(work_.get());
  EXPECT_EQ(group.boundMask, 0x2u);
  EXPECT_EQ(group.strength, 0);
  EXPECT_EQ(group.reserveCount, 0);
}

TEST_F(UnitBindingTest, EmptyAndHeldResultListsBindNothing) {
  MakeGroup(4, 20, 4);
  SetGroupResults({});
  CollectSortResults(work_.get());
  EXPECT_EQ(FreeUnits(), kBattleUnits);

  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x7}});
  SetUnitResults({0 | kSortUnitHide});
  GetGameModeState()->flagsB.store(0x1000);
  CollectSortResults(work_.get());
  EXPECT_EQ(FreeUnits(), kBattleUnits);
  EXPECT_EQ(work_->groupResults[0], kSortResultEnd) << "a held frame empties both lists";
  EXPECT_EQ(work_->unitResults[0], kSortResultEnd);
}

TEST_F(UnitBindingTest, BadEntriesFromTheWorkerAreSkipped) {
  BattleGroupRecord& group = MakeGroup(4, 20, 4);
  // Group indexes past the table, an inactive group, a group with no army,
  // request bits beyond the group's size and unit indexes past the table.
  work_->groups[21].slotState = 0;
  data_->groups[21].army = 4;
  data_->groups[22].army = kBattleNoArmy;
  work_->groups[22].slotState = kSortSlotActive;
  SetGroupResults({{0xFFF | kSortGroupSlotsGiven, ~0u},
                   {kBattleGroups | kSortGroupSlotsGiven, ~0u},
                   {21 | kSortGroupSlotsGiven, ~0u},
                   {22 | kSortGroupSlotsGiven, ~0u},
                   {20 | kSortGroupSlotsGiven, 0x3FFFFFF0u}});
  SetUnitResults({0xFFF | kSortUnitHide, kBattleUnits | kSortUnitShow, 0x7FFFFFFFu});
  CollectSortResults(work_.get());
  EXPECT_EQ(FreeUnits(), kBattleUnits);
  EXPECT_EQ(group.boundMask, 0u) << "slots 4..29 were asked, but the group has 4";
}

TEST_F(UnitBindingTest, ARefusedSlotLetsTheCollectionGoOn) {
  MakeGroup(4, 20, 2).flags = kGroupOut;
  MakeGroup(5, 21, 2, 90500.0f);  // no spawn point anywhere near
  MakeGroup(6, 22, 2, 11500.0f);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x3}, {21 | kSortGroupSlotsGiven, 0x3},
                   {22 | kSortGroupSlotsGiven, 0x3}});
  CollectSortResults(work_.get());
  EXPECT_EQ(data_->groups[20].boundMask, 0u);
  EXPECT_EQ(data_->groups[21].boundMask, 0u);
  EXPECT_EQ(data_->groups[22].boundMask, 0x3u);
  EXPECT_EQ(FreeUnits(), kBattleUnits - 2) << "the refused slots' units went back";
}

TEST_F(UnitBindingTest, MoreThanThirtyBoundEndTheFramesGroupResults) {
  // Three groups of 16: the second group is finished (32 bound), the third
  // waits for a later frame.
  MakeGroup(4, 20, 16);
  MakeGroup(5, 21, 16, 11500.0f);
  MakeGroup(6, 22, 16, 12500.0f);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0xFFFF}, {21 | kSortGroupSlotsGiven, 0xFFFF},
                   {22 | kSortGroupSlotsGiven, 0xFFFF}});
  CollectSortResults(work_.get());
  EXPECT_EQ(data_->groups[20].boundMask, 0xFFFFu);
  EXPECT_EQ(data_->groups[21].boundMask, 0xFFFFu);
  EXPECT_EQ(data_->groups[22].boundMask, 0u);

  // The next frame binds the rest (the bound slots are no longer asked).
  CollectSortResults(work_.get());
  EXPECT_EQ(data_->groups[22].boundMask, 0xFFFFu);
  EXPECT_EQ(FreeUnits(), kBattleUnits - 48);
}

TEST_F(UnitBindingTest, ExactlyThirtyBoundStillLetTheNextGroupIn) {
  // Two groups of 15 bind 30, which is not more than 30: the third group
  // is handled in the same frame, and once past 30 the fourth waits.
  MakeGroup(4, 20, 15);
  MakeGroup(5, 21, 15, 11500.0f);
  MakeGroup(6, 22, 2, 12500.0f);
  MakeGroup(7, 23, 2, 13500.0f);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x7FFF}, {21 | kSortGroupSlotsGiven, 0x7FFF},
                   {22 | kSortGroupSlotsGiven, 0x3}, {23 | kSortGroupSlotsGiven, 0x3}});
  CollectSortResults(work_.get());
  EXPECT_EQ(data_->groups[21].boundMask, 0x7FFFu);
  EXPECT_EQ(data_->groups[22].boundMask, 0x3u);
  EXPECT_EQ(data_->groups[23].boundMask, 0u);
  EXPECT_EQ(FreeUnits(), kBattleUnits - 32);
}

TEST_F(UnitBindingTest, ASpentBudgetEndsTheCollectionWithoutARefusal) {
  MakeGroup(4, 20, 4);
  MakeGroup(5, 21, 4, 11500.0f);
  data_->unitQueues.rings[kUnitQueueRing].count = 2;
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0xF}, {21 | kSortGroupSlotsGiven, 0xF}});
  CollectSortResults(work_.get());
  EXPECT_EQ(data_->groups[20].boundMask, 0x3u);
  EXPECT_EQ(data_->groups[21].boundMask, 0u);

  // Two players keep half of the battle's units each.
  QueueUnitIndices(&data_->unitQueues, 10);
  GetGameModeState()->flagsA.store(kModeTwoPlayers);
  EXPECT_FALSE(UnitBudgetReached());
  for (int32_t i = 0; i < 5; ++i) PopUnitRing(&data_->unitQueues);
  EXPECT_TRUE(UnitBudgetReached());
  GetGameModeState()->flagsA.store(0);
  EXPECT_FALSE(UnitBudgetReached());
}

struct RefusalCase {
  const char* name;
  void (*prepare)(BattleDataBlock* block);
  int32_t slot;
  bool refused;
};

TEST_F(UnitBindingTest, SlotsThatMayNotSpawnAreRefusedAndKeepTheirUnit) {
  const RefusalCase cases[] = {
      {"out of play", [](BattleDataBlock* b) { b->groups[20].flags = kGroupOut; }, 1, true},
      {"empty", [](BattleDataBlock* b) { b->groups[20].flags = kGroupEmpty; }, 1, true},
      {"no officer row", [](BattleDataBlock* b) { b->armies[4].masterRow = -1; }, 1, true},
      {"keeps its assignments", [](BattleDataBlock* b) { b->armies[4].flagsB = 0x2000000; }, 1, true},
      {"leader only, soldier slot", [](BattleDataBlock* b) { b->armies[4].flagsB = 0x80000; }, 1, true},
      {"no spawn point", [](BattleDataBlock* b) { b->groups[20].position[0] = 90500.0f; }, 1, true},
      {"no units left", [](BattleDataBlock* b) { b->unitQueues.rings[kUnitQueueRing].count = 0; }, 1, false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    for (int32_t z = 5; z < 15; ++z) {
      for (int32_t x = 5; x < 15; ++x) BattleRouteMap(data_.get()).Cell(x, z, kBattleNoRouteNode, 3);
    }
    QueueUnitIndices(&data_->unitQueues, kBattleUnits);
    MakeGroup(4, 20, 4);
    c.prepare(data_.get());
    const int32_t free = FreeUnits();
    bool refused = !c.refused;
    EXPECT_EQ(SpawnGroupSlotUnit(20, c.slot, &refused), kBattleNoUnit);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(FreeUnits(), free) << "a unit taken for a slot that failed goes back";
    EXPECT_EQ(data_->groups[20].boundMask, 0u);
  }
  // The leader-only army still spawns its active group's leader.
  QueueUnitIndices(&data_->unitQueues, kBattleUnits);
  data_->armies[4].flagsB = 0x80000;
  bool refused = true;
  EXPECT_LT(SpawnGroupSlotUnit(20, 0, &refused), kBattleUnits);
  EXPECT_FALSE(refused);
}

TEST_F(UnitBindingTest, SpawnPointsSearchTheRingsThenTheNodesCells) {
  MakeGroup(4, 20, 4, 3500.0f, 3500.0f);
  // The group stands off the network and no ring point (300 units at most)
  // reaches it: its node's cells give the nearest one.
  BattleRouteNodeRecord& node = data_->routeNodes[3];
  uint16_t cells[] = {14 * 128 + 14, 6 * 128 + 5, 5 * 128 + 5};
  node.cells = cells;
  node.cellCapacity = node.cellCount = 3;
  float out[4];
  int32_t at = -1;
  ASSERT_TRUE(FindUnitSpawnPoint(out, data_->groups[20].position, 20, 1, &at));
  EXPECT_EQ(out[0], 5500.0f) << "(5, 5) is nearest to (3, 3)";
  EXPECT_EQ(out[2], 5500.0f);
  EXPECT_EQ(at, 3);

  // A point just off the field finds the ring point 100 units towards it.
  const float edge[4] = {10500.0f, 0.0f, 4950.0f, 1.0f};
  ASSERT_TRUE(FindUnitSpawnPoint(out, edge, 20, 1, &at));
  EXPECT_EQ(out[0], 10500.0f);
  EXPECT_EQ(out[2], 5050.0f) << "the first ring point, 100 units along +z";

  node.cells = nullptr;
  node.cellCount = node.cellCapacity = 0;
  EXPECT_FALSE(FindUnitSpawnPoint(out, data_->groups[20].position, 20, 1, &at));
}

// ------------------------------------------------------------- unit results

TEST_F(UnitBindingTest, UnitResultsShowAndHideBoundActors) {
  MakeGroup(4, 20, 3);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x7}});
  CollectSortResults(work_.get());
  SetGroupResults({});
  for (int32_t unit = 0; unit < 3; ++unit) work_->units[unit].slotState = kSortSlotActive;

  SetUnitResults({0 | kSortUnitHide, 1 | kSortUnitHide});
  CollectSortResults(work_.get());
  EXPECT_TRUE(SortHidden(0));
  EXPECT_NE(work_->units[0].slotState & kSortSlotHidden, 0);
  EXPECT_TRUE(SortHidden(1));

  // A pinned unit is switched on but keeps its status bit.
  work_->units[1].slotState |= kSortSlotPinned;
  SetUnitResults({0 | kSortUnitShow, 1 | kSortUnitShow});
  CollectSortResults(work_.get());
  EXPECT_FALSE(SortHidden(0));
  EXPECT_EQ(work_->units[0].slotState & kSortSlotHidden, 0);
  EXPECT_TRUE(SortHidden(1));
  EXPECT_EQ(work_->units[1].slotState & kSortSlotHidden, 0);

  // Far: only a far, still unit is switched off, and only in the display.
  work_->units[2].slotState |= kSortSlotFar;
  SetUnitResults({0 | kSortUnitHideFar, 2 | kSortUnitHideFar});
  CollectSortResults(work_.get());
  EXPECT_EQ(work_->units[0].slotState & kSortSlotHidden, 0);
  EXPECT_NE(work_->units[2].slotState & kSortSlotHidden, 0);
  EXPECT_FALSE(SortHidden(2));

  // A unit that lost its group has its slot state reset and is left alone.
  data_->units[0].group = kBattleNoGroup;
  SetUnitResults({0 | kSortUnitHide});
  CollectSortResults(work_.get());
  EXPECT_EQ(work_->units[0].slotState, 0);
  EXPECT_FALSE(SortHidden(0));
}

TEST_F(UnitBindingTest, UnitResultsPassOverFixedUnitsButNotDefeatedOnes) {
  MakeGroup(4, 20, 3);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x7}});
  CollectSortResults(work_.get());
  SetGroupResults({});
  for (int32_t unit = 0; unit < 3; ++unit) work_->units[unit].slotState = kSortSlotActive | kSortSlotFar;
  // A fixed unit (a player's own carries the same bit) leaves the sort's
  // display: its slot state is reset and the hide request does nothing. A
  // defeated unit still in its group is hidden like any other.
  data_->units[1].flags |= kUnitFlagFixed;
  data_->units[2].flags |= kUnitFlagDefeated;
  SetUnitResults({1 | kSortUnitHide, 2 | kSortUnitHide});
  CollectSortResults(work_.get());
  EXPECT_EQ(work_->units[1].slotState, 0);
  EXPECT_FALSE(SortHidden(1));
  EXPECT_NE(work_->units[2].slotState & kSortSlotHidden, 0);
  EXPECT_TRUE(SortHidden(2));
  EXPECT_EQ(kUnitFlagPlayer, kUnitFlagFixed) << "a player's own unit is a fixed unit";
}

TEST_F(UnitBindingTest, GroupHideRequestsHideTheNewSoldiersButNotTheLeader) {
  MakeGroup(4, 20, 3);
  SetGroupResults({{20 | kSortGroupSlotsGiven | kSortGroupHideMarked, 0x7}});
  CollectSortResults(work_.get());
  EXPECT_FALSE(SortHidden(0));
  EXPECT_TRUE(SortHidden(1));
  EXPECT_TRUE(SortHidden(2));
  EXPECT_NE(work_->units[2].slotState & kSortSlotHidden, 0);

  MakeGroup(5, 21, 2, 11500.0f);
  SetGroupResults({{21 | kSortGroupSlotsGiven | kSortGroupHide, 0x3}});
  CollectSortResults(work_.get());
  EXPECT_FALSE(SortHidden(4)) << "the plain hide request switches the display only";
  EXPECT_NE(work_->units[4].slotState & kSortSlotHidden, 0);
}

// --------------------------------------------------------------- the players

TEST_F(UnitBindingTest, PlayersUnitsAreBoundWithTheirActorsAndMounts) {
  players_->playerCount = 2;
  for (int32_t p = 0; p < 2; ++p) {
    MakeGroup(p, 30 + p, 1, 10500.0f + 1000.0f * static_cast<float>(p));
    data_->groups[30 + p].masterRow = kPlayerUnitRows[p];
    players_->players[p].army = p;
    players_->players[p].group = 30 + p;
    players_->players[p].mountChoice = kTestMountRow;
  }
  players_->players[1].mountChoice = -1;  // player 1 walks
  SpawnPlayerUnits(players_);

  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const BattlePlayerRecord& player = players_->players[p];
    ASSERT_LT(player.unit, kBattleUnits);
    EXPECT_EQ(player.actor, player.unit);
    EXPECT_NE(Actor(player.unit), nullptr);
    const BattleUnitRecord& unit = data_->units[player.unit];
    EXPECT_NE(unit.flags & kUnitFlagPlayer, 0);
    EXPECT_NE(unit.flags & kUnitFlagLeader, 0);
    EXPECT_EQ(unit.masterRow, kPlayerUnitRows[p]);
    EXPECT_EQ(unit.maximumStrength, p == 0 ? 500.0f : 600.0f) << "a player's unit is not scaled";
  }
  EXPECT_NE(Actor(151), nullptr) << "player 0 rides its reserved mount";
  EXPECT_EQ(players_->players[0].mountWord, 1);
  EXPECT_EQ(players_->players[0].mount, 1);
  EXPECT_EQ(Actor(153), nullptr);
  EXPECT_EQ(players_->players[1].mountWord, 0);
  EXPECT_EQ(players_->players[1].mount, kBattleNoUnit) << "a walking player has no mount";
}

// The battle's begin spawns the players' units in a fresh or an attract
// battle, not in a resumed one (its restore brings them back); run again
// without a records reset it keeps the units it spawned.
TEST_F(UnitBindingTest, TheBattleBeginSpawnsThePlayersUnitsOnceAndNotWhenResuming) {
  players_->playerCount = 2;
  for (int32_t p = 0; p < 2; ++p) {
    MakeGroup(p, 30 + p, 1, 10500.0f + 1000.0f * static_cast<float>(p));
    data_->groups[30 + p].masterRow = kPlayerUnitRows[p];
    players_->players[p].army = p;
    players_->players[p].group = 30 + p;
  }
  GetGameModeState()->flagsA.store(kModeResume);
  BeginBattleStep();
  EXPECT_EQ(players_->players[0].unit, kBattleNoUnit) << "a resumed battle's units come from its restore";
  EXPECT_EQ(FreeUnits(), kBattleUnits);

  GetGameModeState()->flagsA.store(kModeDemoBattle);
  BeginBattleStep();
  int32_t units[2];
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    units[p] = players_->players[p].unit;
    ASSERT_LT(units[p], kBattleUnits);
    EXPECT_NE(Actor(units[p]), nullptr);
    EXPECT_EQ(data_->groups[30 + p].unit, units[p]);
  }
  EXPECT_EQ(FreeUnits(), kBattleUnits - 2);

  BeginBattleStep();
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(players_->players[p].unit, units[p]);
    EXPECT_EQ(data_->groups[30 + p].unit, units[p]);
    EXPECT_EQ(data_->groups[30 + p].indexCount, 1) << "no second member in the leader's slot";
  }
  EXPECT_EQ(FreeUnits(), kBattleUnits - 2) << "no unit was bound twice";
}

// The simulation block of one test, freed at its end.
class ScopedSimBlock {
 public:
  ScopedSimBlock() {
    if (AllocSimBlock() != nullptr) InitSimBlock();
  }
  ~ScopedSimBlock() { FreeSimBlock(); }
  ScopedSimBlock(const ScopedSimBlock&) = delete;
  ScopedSimBlock& operator=(const ScopedSimBlock&) = delete;
};

TEST_F(UnitBindingTest, BoundUnitsAndTheirMountsEnterTheSimulation) {
  ScopedSimBlock sim;
  ASSERT_NE(GetBattleSimBlock(), nullptr);
  players_->playerCount = 1;
  MakeGroup(0, 30, 2);
  data_->groups[30].masterRow = kPlayerUnitRows[0];
  players_->players[0].army = 0;
  players_->players[0].group = 30;
  players_->players[0].mountChoice = kTestMountRow;
  SpawnPlayerUnits(players_);
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(0);
  ASSERT_NE(runtime, nullptr);
  EXPECT_NE(runtime->flags & kUnitRuntimeActive, 0u);
  EXPECT_EQ(runtime->mount, 1) << "player 0's mount, actor 151";
  EXPECT_EQ(GetBattleSimBlock()->mounts[1].ownerUnit, 0);
  EXPECT_EQ(GetBattleSimBlock()->mounts[1].mountType, kTestMountRow);

  // Under game-mode flag 0x1000 nothing spawns from the sort results, and
  // a unit bound directly gets no runtime record.
  GetGameModeState()->flagsA.store(0x1000);
  const float at[4] = {10500.0f, 0.0f, 10500.0f, 1.0f};
  BindUnitToGroupSlot(at, 5, 30, 1, 3);
  EXPECT_EQ(GetUnitRuntimeRecord(5)->flags & kUnitRuntimeActive, 0u);
  EXPECT_EQ(data_->units[5].group, 30);
}

TEST_F(UnitBindingTest, RoamingGroupsSpreadTheirSoldiersAndTheAiCanStopAnArmysSpawns) {
  ScopedSimBlock sim;
  ASSERT_NE(GetBattleSimBlock(), nullptr);
  MakeGroup(4, 20, 3);
  GroupAiRecord* ai = GetGroupAiRecord(20);
  ai->army = GetArmyAiRecord(4);
  ai->flags |= 0x2;
  const uint32_t seed = GetRandomSeed();
  const float given[4] = {10500.0f, 0.0f, 10500.0f, 1.0f};

  SetRandomSeed(1234);
  const float distance = 500.0f + RandomFloat(1500.0f);
  const float angle = RandomFloatSigned(6.2831853f);
  SetRandomSeed(1234);
  float out[4];
  ASSERT_TRUE(FindUnitSpawnPoint(out, given, 20, 1));
  EXPECT_FLOAT_EQ(out[0], 10500.0f + std::sin(angle) * distance);
  EXPECT_FLOAT_EQ(out[2], 10500.0f + std::cos(angle) * distance);

  // The leader, a held army's soldiers and a player's group stay put and
  // draw nothing.
  SetRandomSeed(1234);
  ASSERT_TRUE(FindUnitSpawnPoint(out, given, 20, 0));
  EXPECT_EQ(out[0], 10500.0f);
  data_->armies[4].flagsB = 0x8;
  ASSERT_TRUE(FindUnitSpawnPoint(out, given, 20, 1));
  EXPECT_EQ(out[0], 10500.0f);
  data_->armies[4].flagsB = 0;
  players_->players[1].group = 20;
  ASSERT_TRUE(FindUnitSpawnPoint(out, given, 20, 1));
  EXPECT_EQ(out[0], 10500.0f);
  EXPECT_EQ(GetRandomSeed(), 1234u);
  SetRandomSeed(seed);

  GetArmyAiRecord(4)->flags |= 1u << 27;
  bool refused = false;
  EXPECT_EQ(SpawnGroupSlotUnit(20, 1, &refused), kBattleNoUnit);
  EXPECT_TRUE(refused);
}

TEST_F(UnitBindingTest, PlayersWithoutAGroupOrInARestoredBattleGetNoUnit) {
  players_->playerCount = 1;
  SpawnPlayerUnits(players_);
  EXPECT_EQ(players_->players[0].unit, kBattleNoUnit);
  EXPECT_EQ(FreeUnits(), kBattleUnits);

  MakeGroup(0, 30, 1);
  players_->players[0].group = 30;
  GetGameModeState()->flagsA.store(kModeResume);
  SpawnPlayerUnits(players_);
  EXPECT_EQ(players_->players[0].unit, kBattleNoUnit);
  GetGameModeState()->flagsA.store(0);
  SpawnPlayerUnits(players_);
  EXPECT_EQ(players_->players[0].unit, 0);
}

TEST_F(UnitBindingTest, UnitStatsComeFromTheRowAndStayWithinTheCap) {
  float values[3];
  ComputeUnitStats(values, kSoldierRow, 20);
  EXPECT_EQ(values[0], 200.0f);
  EXPECT_EQ(values[1], 150.0f);
  EXPECT_EQ(values[2], 1000.0f);
  ComputeUnitStats(values, kFullStrengthRow, 20);
  EXPECT_EQ(values[0], 1000.0f);
  EXPECT_EQ(values[2], 1000.0f);
  ComputeUnitStats(values, -1, 20);
  EXPECT_EQ(values[0], 0.0f);
}

// --------------------------------------------------------------- relocation

TEST_F(UnitBindingTest, RelocationRatesNeighbourCells) {
  BattleRouteMap(data_.get()).Link(3, 4).Link(3, 6);
  data_->routeNodes[6].links[0][2] = 1;  // 6 -> 3 half open
  data_->routeNodes[3].links[1][3] = 1;  // 3 -> 6 half open
  data_->routeNodes[7].state = 5;
  data_->routeNodes[8].state = 0;
  const float point[4] = {500.0f, 0.0f, 500.0f, 1.0f};
  struct Case {
    int32_t node, other, rating;
  } const cases[] = {
      {kBattleNoRouteNode, 3, 0}, {3, kBattleNoRouteNode, 0}, {3, 3, 2}, {3, 4, 1}, {3, 6, 0}, {3, 7, 0}, {3, 8, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RateRelocationCell(c.node, c.other, 0, point), c.rating) << c.node << " -> " << c.other;
  }
  data_->routeNodes[3].state = 5;
  EXPECT_EQ(RateRelocationCell(3, 3, 0, point), 0) << "a closed node's own cell";
}

TEST_F(UnitBindingTest, ACellRequestMovesGroupsAndUnitsToTheBestNeighbour) {
  // Cell (9, 10) has a free area; its left neighbour is on another,
  // unlinked node, its right one on the same node.
  BattleRouteMap(data_.get()).Cell(8, 10, kBattleNoRouteNode, 9);
  data_->grid[10 * 128 + 9].value = 2;
  BattleGroupRecord& group = MakeGroup(4, 20, 2, 9400.0f, 10600.0f);
  SetGroupResults({{20 | kSortGroupSlotsGiven, 0x3}});
  CollectSortResults(work_.get());
  ASSERT_NE(Actor(1), nullptr);
  data_->map.relocations[0][0] = kRelocateCell;
  data_->map.relocations[0][2] = 10;  // z
  data_->map.relocations[0][3] = 9;   // x
  ProcessRelocationRequests();

  EXPECT_EQ(group.position[0], 10500.0f);
  EXPECT_EQ(group.position[2], 10500.0f);
  EXPECT_EQ(data_->armies[4].position[0], 10500.0f) << "the army follows its active group";
  EXPECT_EQ(Actor(1)->GetPosition()->Position.x, 10500.0f);
  EXPECT_EQ(Actor(1)->GetPosition()->Position.z, 10500.0f);
  EXPECT_EQ(data_->map.relocations[0][0], kRelocateNone);
  EXPECT_EQ(data_->map.relocations[0][2], kBattleNoRouteNode);
}

TEST_F(UnitBindingTest, ANodeRequestSendsTheArmiesInItToAnOpenLinkedNode) {
  // Node 3 (the field) links to node 4, whose cells lie at x 20..21.
  BattleRouteMap(data_.get()).Link(3, 4).Cell(20, 10, kBattleNoRouteNode, 4).Cell(21, 10, kBattleNoRouteNode, 4);
  uint16_t fieldCells[] = {10 * 128 + 10};
  uint16_t otherCells[] = {10 * 128 + 21, 10 * 128 + 20};
  data_->routeNodes[3].cells = fieldCells;
  data_->routeNodes[3].cellCount = data_->routeNodes[3].cellCapacity = 1;
  data_->routeNodes[4].cells = otherCells;
  data_->routeNodes[4].cellCount = data_->routeNodes[4].cellCapacity = 2;
  MakeGroup(0, 30, 1);
  MakeGroup(7, 31, 1, 11500.0f);
  MakeGroup(8, 32, 1, 12500.0f);
  data_->armies[8].flags = 0x4;  // withdrawn: stays
  players_->playerCount = 1;
  players_->players[0].army = 0;

  data_->map.relocations[3][0] = kRelocateRouteNode;
  data_->map.relocations[3][1] = 3;
  GetGameModeState()->flagsA.store(0x8000);
  ProcessRelocationRequests();
  EXPECT_EQ(data_->armies[0].position[0], 0.0f) << "held by flag 0x8000";
  EXPECT_EQ(data_->map.relocations[3][0], kRelocateNone) << "the slot is used up all the same";

  GetGameModeState()->flagsA.store(0);
  RelocateFromRouteNode(3);
  EXPECT_EQ(data_->armies[0].position[0], 20500.0f) << "the nearest free cell of node 4";
  EXPECT_EQ(data_->armies[7].position[0], 20500.0f);
  EXPECT_EQ(data_->armies[8].position[0], 0.0f);
}

TEST_F(UnitBindingTest, ANodeRequestMovesThePlayersFreeMountAndResetsTheMountsInIt) {
  ScopedSimBlock sim;
  BattleSimBlock* block = GetBattleSimBlock();
  ASSERT_NE(block, nullptr);
  uint16_t fieldCells[] = {10 * 128 + 10};
  data_->routeNodes[3].cells = fieldCells;
  data_->routeNodes[3].cellCount = data_->routeNodes[3].cellCapacity = 1;
  players_->playerCount = 1;
  MakeGroup(0, 30, 1, 20500.0f);  // the player's army stands elsewhere
  data_->armies[0].position[0] = 20500.0f;
  data_->armies[0].position[2] = 10500.0f;
  players_->players[0].army = 0;
  players_->players[0].mount = 1;
  CActDataBase* mount = PlaceTestActor(manager_, 48, 151);
  ASSERT_NE(mount, nullptr);
  mount->GetPosition()->Position = {10200.0f, 35.0f, 10300.0f, 1.0f};
  // Mount records in the node: one free to take an owner, one ridden, one
  // not in use.
  for (int32_t m : {4, 5, 6}) {
    block->mounts[m].position = {10400.0f, 0.0f, 10400.0f, 1.0f};
    block->mounts[m].ownerUnit = 9;
  }
  block->mounts[4].flags = kMountMayTakeOwner;
  block->mounts[5].flags = kMountMayTakeOwner | 0x10000u;
  block->mounts[6].flags = 0;

  RelocateFromRouteNode(3);
  const hxgl::S_VECTOR4& placed = mount->GetPosition()->Position;
  EXPECT_EQ(placed.x, 20500.0f) << "at its player's army";
  EXPECT_EQ(placed.y, 35.0f) << "keeping its own height";
  EXPECT_EQ(placed.z, 10500.0f);
  EXPECT_EQ(block->mounts[1].position.x, 20500.0f);
  EXPECT_EQ(block->mounts[4].ownerUnit, kBattleNoUnit) << "reset";
  EXPECT_EQ(block->mounts[5].ownerUnit, 9);
  EXPECT_EQ(block->mounts[6].ownerUnit, 9);
}

TEST_F(UnitBindingTest, ARelocationLeavesAWalkingPlayersFirstMountActorAlone) {
  uint16_t fieldCells[] = {10 * 128 + 10};
  data_->routeNodes[3].cells = fieldCells;
  data_->routeNodes[3].cellCount = data_->routeNodes[3].cellCapacity = 1;
  players_->playerCount = 1;
  MakeGroup(0, 30, 1, 20500.0f);
  data_->groups[30].masterRow = kPlayerUnitRows[0];
  BattleRouteMap(data_.get()).Cell(20, 10, kBattleNoRouteNode, 4);
  data_->armies[0].position[0] = 20500.0f;
  data_->armies[0].position[2] = 10500.0f;
  players_->players[0].army = 0;
  players_->players[0].group = 30;
  SpawnPlayerUnits(players_);  // player 0 walks
  ASSERT_LT(players_->players[0].unit, kBattleUnits);
  // Actor 150 (a carried object, or another unit's mount) stands in the
  // closing node: it is not the walking player's mount.
  CActDataBase* other = PlaceTestActor(manager_, 48, 150);
  ASSERT_NE(other, nullptr);
  other->GetPosition()->Position = {10200.0f, 0.0f, 10300.0f, 1.0f};
  RelocateFromRouteNode(3);
  EXPECT_EQ(other->GetPosition()->Position.x, 10200.0f);
  EXPECT_EQ(other->GetPosition()->Position.z, 10300.0f);
}

// The whole way from a battle's order entry to a soldier on the field: the
// opening deployment puts the entry's army and groups in play, the sort
// worker names one of the groups' slots, and the binding binds a unit to it.
TEST_F(UnitBindingTest, AnOpeningDeploymentLeavesGroupsWhoseSlotsTheSortResultsBind) {
  ScopedSimBlock sim;
  ASSERT_NE(GetBattleSimBlock(), nullptr);
  players_->playerCount = 1;
  GroupTypeRow& type = GetBattleTables().groupTypes[kSoldierType];
  type.words[kGroupTypeLevel] = 4;
  type.words[kGroupTypeValueA] = 300;
  ResetFreeGroupRing(data_.get());
  BattleOrderEntry& entry = data_->sideOrder.orders[7];
  for (int32_t w = 0; w < kOrderEntryWords; ++w) *OrderEntryWordAt(&entry, w) = -1;
  entry.side = 1;
  entry.level = 2;
  entry.holdFlag = 0;
  *OrderEntryWordAt(&entry, kOrderWordKind) = 0;
  *OrderEntryWordAt(&entry, kOrderWordX) = 9500;
  *OrderEntryWordAt(&entry, kOrderWordZ) = 8500;
  *OrderEntryWordAt(&entry, kOrderWordDirection) = 0;
  *OrderEntryWordAt(&entry, kOrderWordFirstGroup) = kOfficerRow;
  *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 1) = kSoldierType;
  DeployArmies(data_.get());

  const BattleArmyRecord& army = data_->armies[7];
  ASSERT_EQ(army.groupCount, 1);
  const int32_t g = army.group;
  const BattleGroupRecord& group = data_->groups[g];
  EXPECT_EQ(group.position[0], 9500.0f);
  EXPECT_EQ(group.position[2], 8500.0f);
  EXPECT_EQ(group.node, 3);
  EXPECT_EQ(data_->sides[1].regularArmies.count, 1);

  // The worker's publication of the group (its active slot) is the sort
  // worker's own step; it names slots 0 and 2.
  work_->groups[g].slotState = kSortSlotActive;
  SetGroupResults({{static_cast<uint32_t>(g) | kSortGroupSlotsGiven, 0x5}});
  CollectSortResults(work_.get());

  EXPECT_EQ(group.boundMask, 0x5u);
  EXPECT_EQ(group.unit, 0) << "the first unit leads the group";
  const BattleUnitRecord& leader = data_->units[0];
  EXPECT_EQ(leader.group, g);
  EXPECT_EQ(leader.side, 1);
  EXPECT_EQ(leader.masterRow, kOfficerRow);
  EXPECT_EQ(leader.maximumStrength, 400.0f) << "a fresh army's leader is at full strength";
  EXPECT_NE(Actor(0), nullptr);
  const BattleUnitRecord& soldier = data_->units[1];
  EXPECT_EQ(soldier.word30, 2);
  EXPECT_EQ(soldier.masterRow, kSoldierRow);
  EXPECT_EQ(soldier.maximumStrength, 200.0f) << "a reserve soldier carries its full share";
  EXPECT_EQ(group.reserveCount, 2);
  EXPECT_EQ(group.strength, 200) << "one share of 300 / 3 left the pool";
}

}  // namespace
