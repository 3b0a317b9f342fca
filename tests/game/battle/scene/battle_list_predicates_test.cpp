// The info menu's battle list filters over a real battle data block,
// player block and master rows: which side entries name a listable army,
// which bases lie in the world, and what the army-order lists leave out.

#include "game/battle/scene/battle_list_predicates.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

using namespace UiFilteringFunc;

constexpr int32_t kListedRow = 70;

class BattleListPredicatesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 32u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    InitGameModeState();
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kListedRow);
    SetCharacterFlag(row, 1, true);
    row->marker = 0;
    ClearCurrentBattlePlayerBlock();
  }
  void TearDown() override {
    FreeSimBlock();
    ClearCurrentBattlePlayerBlock();
    GetGameModeState()->flagsA.store(0);
    ReleaseGameState();
    // The game state keeps this table past its release; it must not
    // outlive the fixture's heap.
    ReleaseStratagemEffectTable();
  }

  // Army `army` of side `side` whose officer's master row is listed,
  // entered in the side's regular list (at entry = its position).
  int32_t AddRegular(int32_t side, int32_t army, int32_t officer) {
    BattleArmyRecord& record = battle_->armies[army];
    record.masterRow = kListedRow;
    record.side = side;
    record.officer = officer;
    record.flags = 0;
    record.flagsB = 0;
    battle_->sides[side].regularArmies.Add(army);
    return battle_->sides[side].regularArmies.count - 1;
  }

  void PlaceBase(int32_t base, float x, float y, float z, int32_t owner) {
    BattleBaseRecord& record = battle_->bases[base];
    record.position[0] = x;
    record.position[1] = y;
    record.position[2] = z;
    record.owner = owner;
  }

  ScopedBattleData battle_;
  ScopedProgramHeap heap_{kHeapBytes};
};

TEST_F(BattleListPredicatesTest, ItemsOutsideTheListsAreDroppedByEveryPredicate) {
  AddRegular(0, 0, 3);
  PlaceBase(0, 500.0f, 0.0f, 500.0f, 0);
  for (int32_t item : {520, -1, 600, -250}) {
    SCOPED_TRACE(item);
    for (int32_t tab = -1; tab <= 3; ++tab) EXPECT_FALSE(BattleInfo::IsMatchCategory(item, tab));
    EXPECT_FALSE(OrderArmy::IsOrderArmy(item, 0));
    EXPECT_FALSE(OrderArmy::IsTargetAllyArmy(item, 0));
    EXPECT_FALSE(OrderArmy::IsTargetEnemyArmy(item, 0));
    EXPECT_FALSE(OrderArmy::IsTargetAllyBase(item, 0));
    EXPECT_FALSE(OrderArmy::IsTargetEnemyBase(item, 0));
  }
  // The same army and base are listed through their own ids.
  EXPECT_TRUE(BattleInfo::IsMatchCategory(0, 0));
  EXPECT_TRUE(BattleInfo::IsMatchCategory(500, 2));
  EXPECT_FALSE(BattleInfo::IsMatchCategory(0, 1));
  EXPECT_FALSE(BattleInfo::IsMatchCategory(500, 0));
}

TEST_F(BattleListPredicatesTest, EntriesMapThroughTheSidesListsOnly) {
  AddRegular(1, 7, 4);
  BattleSideRecord& side = battle_->sides[1];
  // The second list's entries 40 and 41 are armies 140 and 141.
  for (int32_t n = 0; n < 42; ++n) side.secondArmies.Add(n < 40 ? 7 : 100 + n);
  for (int32_t army : {140, 141}) {
    battle_->armies[army] = battle_->armies[7];
  }
  side.specialArmies.Add(7);

  EXPECT_TRUE(IsSideArmyEntryShown(0, 1));
  EXPECT_FALSE(IsSideArmyEntryShown(1, 1)) << "past the regular list's count";
  EXPECT_TRUE(IsSideArmyEntryShown(140, 1));
  EXPECT_TRUE(IsSideArmyEntryShown(141, 1));
  EXPECT_TRUE(IsSideArmyEntryShown(222, 1));
  EXPECT_FALSE(IsSideArmyEntryShown(223, 1)) << "past the special list's count";
  for (int32_t entry : {100, 139, 142, 221, 242, 249, 250, -1}) {
    EXPECT_FALSE(IsSideArmyEntryShown(entry, 1)) << entry;
  }
  EXPECT_TRUE(BattleInfo::IsMatchCategory(250 + 140, 1));
  EXPECT_TRUE(OrderArmy::IsTargetEnemyArmy(250 + 222, 0));

  // Entries 140 and 141 only while the side has the first colour.
  side.colourIndex = 3;
  EXPECT_FALSE(IsSideArmyEntryShown(140, 1));
  EXPECT_FALSE(IsSideArmyEntryShown(141, 1));
  EXPECT_TRUE(IsSideArmyEntryShown(222, 1));

  // A hidden side shows nothing; a side other than 0 or 1 names nothing.
  side.listFlags |= 0x1u;
  EXPECT_FALSE(IsSideArmyEntryShown(0, 1));
  EXPECT_FALSE(IsSideArmyEntryShown(0, 2));
}

TEST_F(BattleListPredicatesTest, ArmyFlagsAndTheOfficersRowDecide) {
  const int32_t entry = AddRegular(0, 12, 9);
  BattleArmyRecord& army = battle_->armies[12];
  struct Case {
    uint32_t flagsA;
    uint32_t flagsB;
    bool rowListed;
    uint8_t marker;
    bool shown;
  } const cases[] = {
      {0, 0, true, 0, true},
      {0, 0, false, 0, false},
      {0, 0, true, 1, false},          // the byte after the flag word must be 0
      {0x10000, 0, false, 1, true},    // bit 16 lists it whatever its row
      {0x10001, 0x200, false, 1, true},
      {0x1, 0, true, 0, false},
      {0x2, 0, true, 0, false},
      {0x4, 0, true, 0, false},
      {0, 0x200, true, 0, false},
      {0, 0x10000, true, 0, false},
      {0, 0x100, true, 0, true},
  };
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kListedRow);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flagsA << " " << c.flagsB << " " << c.rowListed);
    army.flags = c.flagsA;
    army.flagsB = c.flagsB;
    SetCharacterFlag(row, 1, c.rowListed);
    row->marker = c.marker;
    EXPECT_EQ(IsSideArmyEntryShown(entry, 0), c.shown);
  }
  // An army of the other side in this side's list is not shown; nor is an
  // officer without a master row.
  army.flags = army.flagsB = 0;
  SetCharacterFlag(row, 1, true);
  row->marker = 0;
  army.side = 1;
  EXPECT_FALSE(IsSideArmyEntryShown(entry, 0));
  army.side = 0;
  army.masterRow = -1;
  EXPECT_FALSE(IsSideArmyEntryShown(entry, 0));
}

TEST_F(BattleListPredicatesTest, TheOrderListLeavesOutBothPlayersArmiesAndThePartnerRuleHidesOne) {
  for (int32_t army = 0; army < 4; ++army) AddRegular(0, army, 10 + army);
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  players->playerCount = 1;
  players->players[0].army = 0;
  players->players[1].army = 2;  // still compared with one player
  EXPECT_FALSE(OrderArmy::IsOrderArmy(0, 0));
  EXPECT_TRUE(OrderArmy::IsOrderArmy(1, 0));
  EXPECT_FALSE(OrderArmy::IsOrderArmy(2, 0));
  EXPECT_TRUE(OrderArmy::IsOrderArmy(3, 0));
  EXPECT_TRUE(OrderArmy::IsTargetAllyArmy(0, 0));
  EXPECT_FALSE(OrderArmy::IsTargetEnemyArmy(0, 0));

  // Both flags: with one player army 1 is hidden, with two the second
  // player's army; one flag alone hides nothing.
  GetGameModeState()->flagsA.store(kModeListHidePartner);
  EXPECT_TRUE(IsSideArmyEntryShown(1, 0));
  GetGameModeState()->flagsA.store(kModeListHidePartner | kModeListInfoMenu);
  EXPECT_FALSE(IsSideArmyEntryShown(1, 0));
  EXPECT_TRUE(IsSideArmyEntryShown(2, 0));
  players->playerCount = 2;
  EXPECT_TRUE(IsSideArmyEntryShown(1, 0));
  EXPECT_FALSE(IsSideArmyEntryShown(2, 0));
}

TEST_F(BattleListPredicatesTest, BaseTabsKeepBasesInTheWorldByOwner) {
  struct Case {
    float x, y, z;
    int32_t owner;
    bool listed, ally, enemy;
  } const cases[] = {
      {0.0f, 0.0f, 0.0f, 0, true, true, false},
      {127999.0f, 10.0f, 5.0f, 1, true, false, true},
      {500.0f, 0.0f, 500.0f, 2, true, false, false},
      {500.0f, -1.0f, 500.0f, 0, false, false, false},
      {128000.0f, 0.0f, 500.0f, 1, false, false, false},
      {500.0f, 0.0f, 128000.0f, 0, false, false, false},
      {-0.5f, 0.0f, 500.0f, 1, false, false, false},
  };
  int32_t base = 0;
  for (const Case& c : cases) {
    PlaceBase(base, c.x, c.y, c.z, c.owner);
    const int32_t item = 500 + base;
    EXPECT_EQ(BattleInfo::IsMatchCategory(item, 2), c.listed) << base;
    EXPECT_EQ(OrderArmy::IsTargetAllyBase(item, 0), c.ally) << base;
    EXPECT_EQ(OrderArmy::IsTargetEnemyBase(item, 0), c.enemy) << base;
    ++base;
  }
  // A base item never passes the army tabs.
  EXPECT_FALSE(BattleInfo::IsMatchCategory(500, 0));
  EXPECT_FALSE(OrderArmy::IsTargetAllyArmy(500, 0));
}

// Side 0 takes orders only while its value word is 0..48, it is not hidden
// and some army of its regular list may take one (the army's AI record
// exists and it is in play); the first such army is enough.
TEST_F(BattleListPredicatesTest, AnyStageEntryActiveNeedsASideInPlayWithAnOrderableArmy) {
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  BattleSideRecord& side = battle_->sides[0];
  AddRegular(0, 4, 3);
  AddRegular(0, 9, 5);
  // Armies of the other side never count.
  AddRegular(1, 12, 6);
  struct Case {
    int32_t value;
    uint32_t listFlags;
    uint32_t firstFlags;
    uint32_t secondFlags;
    bool active;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},
      {48, 0, 0, 0, true},
      {-1, 0, 0, 0, false},
      {49, 0, 0, 0, false},
      {10, 0x1u, 0, 0, false},
      {10, 0, 0x4u, 0, true},  // the second army still takes orders
      {10, 0, 0x1u, 0x2u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.listFlags << " " << c.firstFlags);
    side.commanderArmy = c.value;
    side.listFlags = c.listFlags;
    battle_->armies[4].flags = c.firstFlags;
    battle_->armies[9].flags = c.secondFlags;
    EXPECT_EQ(AnyStageEntryActive(), c.active);
  }

  // Only the regular list is asked: an empty one leaves nothing to order.
  side.commanderArmy = 10;
  side.listFlags = 0;
  battle_->armies[4].flags = 0;
  battle_->armies[9].flags = 0;
  side.regularArmies.count = 0;
  EXPECT_FALSE(AnyStageEntryActive());
  side.regularArmies.Add(9);
  EXPECT_TRUE(AnyStageEntryActive());

  // Without the simulation block no army has an AI record to take orders.
  FreeSimBlock();
  EXPECT_FALSE(AnyStageEntryActive());
}

TEST_F(BattleListPredicatesTest, BaseEditListGreysTheBasesOfSide1) {
  for (int32_t base = 0; base < 20; ++base) PlaceBase(base, 500.0f, 0.0f, 500.0f, base % 3);
  for (int32_t base = 0; base < 20; ++base) EXPECT_EQ(IsDisableBaseEditList(base), base % 3 == 1) << base;
  // Ids past the list's 20 items, or negative, are never greyed.
  EXPECT_FALSE(IsDisableBaseEditList(-1));
  EXPECT_FALSE(IsDisableBaseEditList(20));
  EXPECT_FALSE(IsDisableBaseEditList(501));
}

TEST_F(BattleListPredicatesTest, BattleInfoItemsResolveToTheSidesArmies) {
  const int32_t entry0 = AddRegular(0, 12, 3);
  const int32_t entry1 = AddRegular(1, 40, 4);
  battle_->sides[1].specialArmies.Add(41);
  EXPECT_EQ(ArmyOfBattleInfoItem(entry0), 12);
  EXPECT_EQ(ArmyOfBattleInfoItem(250 + entry1), 40);
  EXPECT_EQ(ArmyOfBattleInfoItem(250 + 222), 41) << "the special list";
  for (int32_t item : {-1, entry0 + 1, 250 + 223, 500, 520}) EXPECT_EQ(ArmyOfBattleInfoItem(item), 250) << item;
}

TEST_F(BattleListPredicatesTest, BattleInfoListGreysArmiesOutOfActionOrWithdrawn) {
  struct Case {
    int32_t side;
    int32_t state;
    uint32_t flags;
    bool disabled;
  };
  const Case cases[] = {
      {0, 0, 0, true}, {0, 3, 0, true}, {1, 2, 0, true}, {0, 4, 0, false},
      {0, 4, 0x10000, true}, {2, 0, 0, false} /* no side */,
  };
  for (const Case& c : cases) {
    battle_->sides[0].regularArmies.count = 0;
    const int32_t entry = AddRegular(0, 5, 3);
    battle_->armies[5].side = c.side;
    battle_->armies[5].state = c.state;
    battle_->armies[5].flags = c.flags;
    EXPECT_EQ(IsDisableBattleInfoList(entry), c.disabled) << c.side << " " << c.state << " " << c.flags;
  }
  EXPECT_FALSE(IsDisableBattleInfoList(500));
  EXPECT_FALSE(IsDisableBattleInfoList(520));
  EXPECT_TRUE(IsDisableBattleInfoList(521));
  EXPECT_FALSE(IsDisableBattleInfoList(249)) << "an entry without an army";
}

TEST_F(BattleListPredicatesTest, BattleInfoSortPutsSide0BasesFirstAndKind0FirstPerOwner) {
  struct Base {
    int32_t owner;
    int32_t kind;
  };
  const Base bases[] = {{0, 2}, {1, 0}, {0, 0}, {1, 3}, {0, 1}, {2, 0}, {2, 4}};
  for (int32_t i = 0; i < 7; ++i) {
    PlaceBase(i, 500.0f, 0.0f, 500.0f, bases[i].owner);
    battle_->bases[i].kind = bases[i].kind;
  }
  // The only pairs (a, b) in which a goes after b.
  const std::set<std::pair<int32_t, int32_t>> after = {
      // any other owner after side 0
      {501, 500}, {501, 502}, {501, 504}, {503, 500}, {503, 502}, {503, 504},
      {505, 500}, {505, 502}, {505, 504}, {506, 500}, {506, 502}, {506, 504},
      // within one owner, kind 0 first
      {500, 502}, {504, 502}, {503, 501}, {506, 505},
  };
  for (int32_t a = 500; a < 507; ++a) {
    for (int32_t b = 500; b < 507; ++b) {
      EXPECT_EQ(CUiSortFunc::BattleInfoSort(a, b), after.count({a, b}) == 1) << a << " " << b;
    }
  }
  // Sides 1 and 2 differ and neither is 0: no order either way.
  EXPECT_FALSE(CUiSortFunc::BattleInfoSort(503, 505));
  EXPECT_FALSE(CUiSortFunc::BattleInfoSort(505, 503));
  // Armies, the end item and bases outside the world are not ordered.
  for (const auto& [a, b] : std::vector<std::pair<int32_t, int32_t>>{{7, 3}, {3, 7}, {501, 3}, {3, 502}, {520, 500}}) {
    EXPECT_FALSE(CUiSortFunc::BattleInfoSort(a, b)) << a << " " << b;
  }
  battle_->bases[1].position[0] = -1.0f;
  EXPECT_FALSE(CUiSortFunc::BattleInfoSort(501, 500)) << "a base outside the world";
}

}  // namespace

TEST_F(BattleListPredicatesTest, BaseEditListKeepsSide0sBasesWithKindZeroFirst) {
  for (int32_t base = 0; base < 4; ++base) PlaceBase(base, 500.0f, 0.0f, 500.0f, base == 3 ? 1 : 0);
  battle_->bases[0].state = 0;
  battle_->bases[1].state = 2;
  battle_->bases[2].state = 4;
  EXPECT_TRUE(UiFilteringFunc::BaseEdit::IsAllyBase(0, 0));
  EXPECT_FALSE(UiFilteringFunc::BaseEdit::IsAllyBase(3, 0));
  EXPECT_FALSE(UiFilteringFunc::BaseEdit::IsAllyBase(20, 0));
  EXPECT_TRUE(CUiSortFunc::BaseEditSort(1, 0)) << "a kind-0 base goes before the others";
  EXPECT_TRUE(CUiSortFunc::BaseEditSort(2, 0));
  EXPECT_FALSE(CUiSortFunc::BaseEditSort(0, 1));
  EXPECT_FALSE(CUiSortFunc::BaseEditSort(1, 2)) << "two bases of other kinds are not ordered";
  EXPECT_FALSE(CUiSortFunc::BaseEditSort(2, 1));
  for (const auto& [a, b] : std::vector<std::pair<int32_t, int32_t>>{{20, 0}, {-1, 0}, {1, 20}, {501, 500}}) {
    EXPECT_FALSE(CUiSortFunc::BaseEditSort(a, b)) << "ids outside the bases: " << a << " " << b;
  }
  battle_->bases[0].position[0] = -1.0f;
  EXPECT_FALSE(CUiSortFunc::BaseEditSort(1, 0)) << "a base outside the world is not ordered";
}
