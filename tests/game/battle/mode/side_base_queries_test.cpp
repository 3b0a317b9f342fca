// The side, base and set-up entry queries: commander codes, mask bits, the
// listed bases, the set-up percentage, the balance and its nudge, a base's
// owner and garrison army, its byte entry and whether an entry is open to a
// side, a neighbour held by a side, the strongest neighbour of side 1, a base's durability lowered, an entry
// against the threshold and the weighted sort, with indices out of range.

#include "game/battle/mode/side_base_queries.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_player_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// The side is found by its commanderArmy, and its code is sideIndex plus one, which leaves 0 free
// for no match: index 0 gives 1 and index 2 gives 3. An index of 3 or 70 has no code and also
// gives 0.
TEST(SideBaseQueriesTest, SideCodeForACommanderValue) {
  ScopedBattleData data;
  data->sides[0].commanderArmy = 7;
  data->sides[0].sideIndex = 0;
  data->sides[1].commanderArmy = 9;
  data->sides[1].sideIndex = 1;
  EXPECT_EQ(SideCodeForValue(7), 1);
  EXPECT_EQ(SideCodeForValue(9), 2);
  EXPECT_EQ(SideCodeForValue(8), 0);
  data->sides[1].sideIndex = 2;
  EXPECT_EQ(SideCodeForValue(9), 3);
  data->sides[1].sideIndex = 3;
  EXPECT_EQ(SideCodeForValue(9), 0);
  data->sides[1].sideIndex = 70;  // a corrupt first value has no code
  EXPECT_EQ(SideCodeForValue(9), 0);
  data->sides[0].commanderArmy = -1;
  EXPECT_EQ(SideCodeForValue(-1), 0) << "no commander matches nothing";
}

TEST(SideBaseQueriesTest, MaskBitsAndListedBases) {
  ScopedBattleData data;
  // The mask is compared with the byte picked by the third argument: 0x1 meets 0x1 at index 1,
  // while 0x2 and 0x4 share no bit with it.
  data->sides[1].relationMask = 0x1u;
  const uint8_t bytes[3] = {0x2u, 0x1u, 0x4u};
  EXPECT_FALSE(SideMaskMatches(1, bytes, 0));
  EXPECT_TRUE(SideMaskMatches(1, bytes, 1));
  EXPECT_FALSE(SideMaskMatches(1, bytes, 2));
  EXPECT_FALSE(SideMaskMatches(2, bytes, 1));
  EXPECT_FALSE(SideMaskMatches(1, nullptr, 1));

  BattleSideBaseList& list = data->requestSetup.sideBases[0];
  list.entries[0] = 2;
  list.entries[1] = 3;
  list.entries[2] = 4;
  list.count = 3;
  // Base 2 drops out as kind 1, so two of the three listed bases remain: enough for a wanted count
  // of 2, too few for 3.
  data->bases[2].kind = 1;
  EXPECT_TRUE(SideHasBasesNotKind1(0, 2));
  EXPECT_FALSE(SideHasBasesNotKind1(0, 3));
  EXPECT_FALSE(SideHasBasesNotKind1(0, 4)) << "the list is shorter";
  EXPECT_FALSE(SideHasBasesNotKind1(2, 0));
  list.count = 1000;  // a corrupt count is cut to the list
  EXPECT_FALSE(SideHasBasesNotKind1(0, 21));
}

TEST(SideBaseQueriesTest, SetupPercentOverTheSidesArmies) {
  ScopedBattleData data;
  // Army 60 is in the side's list but adds nothing to the sums, which come from the set-up entries
  // of armies 3 and 5: (50 + 100) x 100 / 400 = 37.5, cut to 37.
  for (const int32_t army : {3, 5, 60}) {
    data->sides[0].regularArmies.Add(army);
    data->armies[army].side = 0;
  }
  data->sideSetup[3].words[kSetupTotalWord] = 200;
  data->sideSetup[3].words[kSetupValueWord] = 50;
  data->sideSetup[5].words[kSetupTotalWord] = 200;
  data->sideSetup[5].words[kSetupValueWord] = 100;
  EXPECT_EQ(SideSetupPercent(0), 37);  // 150 x 100 / 400
  // Flag bit 0x1 takes army 5 out of both sums, leaving 50 x 100 / 200 = 25.
  data->armies[5].flags = 0x1u;
  EXPECT_EQ(SideSetupPercent(0), 25);
  // With army 5 still flagged the total is now 0, and the answer must be 0 instead of a division
  // by zero.
  data->sideSetup[3].words[kSetupTotalWord] = 0;
  EXPECT_EQ(SideSetupPercent(0), 0);
  EXPECT_EQ(SideSetupPercent(1), 0);
  EXPECT_EQ(SideSetupPercent(7), 0);
}

TEST(SideBaseQueriesTest, BalanceAndItsNudge) {
  ScopedBattleData data;
  // Against a player rating of 400 the steps lie at 200 and 600: a side at 200 gains 2, at 201 or
  // 600 gains 1, and at 601 or more gains nothing.
  struct Case {
    int32_t side;
    int32_t player;
    int32_t after;
  } const cases[] = {{100, 400, 102}, {500, 400, 501}, {700, 400, 700}, {999, 400, 999}, {201, 400, 202},
                     {200, 400, 202}, {600, 400, 601}, {601, 400, 601}};
  for (const Case& c : cases) {
    data->sides[1].rating = c.side;
    data->sides[0].rating = c.player;
    NudgeSideBalance(1, 0);
    EXPECT_EQ(data->sides[1].rating, c.after) << c.side;
  }
  data->sides[0].rating = 5;
  NudgeSideBalance(0, 0);
  EXPECT_EQ(data->sides[0].rating, 5) << "the player's own side is left";
  NudgeSideBalance(2, 0);
  // The rating is held within 0..999: 5 - 100 stops at 0, and 0 + 2000000000 stops at 999.
  AddSideBalance(0, -100);
  EXPECT_EQ(data->sides[0].rating, 0);
  AddSideBalance(0, 2000000000);
  EXPECT_EQ(data->sides[0].rating, 999);
  AddSideBalance(-1, 5);
}

TEST(SideBaseQueriesTest, BaseOwnerAndGarrisonArmy) {
  ScopedBattleData data;
  // Base 3's garrison is army 145 for owner 0 and 165 for side 1, 20 apart, as many as there are
  // bases. Unowned, it answers with the same army as for side 1.
  data->bases[3].owner = 0;
  EXPECT_EQ(GarrisonArmyOfBase(3), 145);
  EXPECT_EQ(GetBaseOwnerOf(3), 0);
  data->bases[3].owner = 1;
  EXPECT_EQ(GarrisonArmyOfBase(3), 165);
  data->bases[3].owner = kBattleNoSide;
  EXPECT_EQ(GarrisonArmyOfBase(3), 165);
  EXPECT_EQ(GarrisonArmyOfBase(20), kBattleNoArmy);
  EXPECT_EQ(GetBaseOwnerOf(20), kBattleNoSide);
  EXPECT_EQ(GetBaseOwnerOf(-1), kBattleNoSide);
}

TEST(SideBaseQueriesTest, ABasesByteEntry) {
  ScopedBattleData data;
  data->areas[5].code = 40;
  // The base's area indexes the area entries, and the code found there is the answer. routeNode
  // gets a different number to show which source was used.
  data->bases[3].area = 5;
  data->bases[3].routeNode = 77;
  EXPECT_EQ(GetBaseByteEntryValue(3), 40);
  EXPECT_EQ(GetBaseByteEntryFirst(&data->bases[3]), 40);
  data->bases[3].area = 24;  // no entry: the base's own node, or 128
  EXPECT_EQ(GetBaseByteEntryValue(3), 77);
  EXPECT_EQ(GetBaseByteEntryFirst(&data->bases[3]), 128);
  data->bases[3].area = 255;
  EXPECT_EQ(GetBaseByteEntryValue(3), 77);
  EXPECT_EQ(GetBaseByteEntryValue(20), 128);
  EXPECT_EQ(GetBaseByteEntryFirst(nullptr), 128);
}

TEST(SideBaseQueriesTest, AByteEntryOpenToASide) {
  struct Case {
    // An entry is open when its code is a usable one (10 passes, 128 and 200 do not), the side's
    // byte does not shut it (0 and 2 pass, 1 and 3 do not), and a base it names belongs to the
    // side with flag 0x8 clear. Base 20 names none, so that last check falls away.
    uint8_t code, base, sideByte;
    int32_t baseOwner;
    uint32_t baseFlags;
    int32_t entry, side;
    bool open;
  };
  const Case cases[] = {
      {10, 20, 0, 0, 0, 6, 1, true},    // no base named
      {10, 20, 2, 0, 0, 6, 1, true},    // the fallback byte
      {10, 20, 1, 0, 0, 6, 1, false},   // the side byte shut
      {10, 20, 3, 0, 0, 6, 1, false},
      {128, 20, 0, 0, 0, 6, 1, false},  // no entry
      {200, 20, 0, 0, 0, 6, 1, false},
      {10, 4, 0, 1, 0, 6, 1, true},     // its base held by the side
      {10, 4, 0, 0, 0, 6, 1, false},    // held by the other side
      {10, 4, 0, 2, 0, 6, 1, false},
      {10, 4, 2, 1, 0x8, 6, 1, false},  // the base is closed
      {10, 4, 2, 1, 0x7, 6, 1, true},
      {10, 20, 0, 0, 0, 24, 1, false},  // indices out of range
      {10, 20, 0, 0, 0, -1, 1, false},
      {10, 20, 0, 0, 0, 6, 2, false},
  };
  for (const Case& c : cases) {
    ScopedBattleData data;
    BattleAreaEntry& entry = data->areas[6];
    entry.code = c.code;
    entry.base = c.base;
    entry.bytes[1] = c.sideByte;
    entry.bytes[0] = 1;  // the other side's byte is not read
    // Base 4 is filled even for rows that name base 20: the first row stays open although base 4
    // belongs to side 0, so its owner was not consulted.
    data->bases[4].owner = c.baseOwner;
    data->bases[4].baseFlags = c.baseFlags;
    EXPECT_EQ(IsByteEntryOpenForSide(c.entry, c.side), c.open)
        << int32_t{c.code} << " " << int32_t{c.base} << " " << int32_t{c.sideByte} << " " << c.baseOwner << " "
        << c.baseFlags << " " << c.entry << " " << c.side;
  }
  EXPECT_FALSE(IsByteEntryOpenForSide(6, 1)) << "no battle data";
}

TEST(SideBaseQueriesTest, ANeighbourBaseHeldBySide) {
  ScopedBattleData data;
  BattleBaseRecord& base = data->bases[0];
  // The slots are cleared first because a slot of 0 would name base 0.
  for (uint8_t& n : base.neighbours) n = kBattleNoBase;
  base.neighbours[2] = 5;
  base.neighbours[6] = 9;
  data->bases[5].owner = 1;
  // A neighbour counts when its owner is the side and connected is set: base 5 fails the second
  // condition until it becomes 1 below, while base 9 passes both for side 0.
  data->bases[5].connected = 0;  // held but cut off from its lines
  data->bases[9].owner = 0;
  data->bases[9].connected = 1;
  EXPECT_FALSE(HasNeighbourBaseOfSide(0, 1));
  EXPECT_TRUE(HasNeighbourBaseOfSide(0, 0));
  data->bases[5].connected = 1;
  EXPECT_TRUE(HasNeighbourBaseOfSide(0, 1));
  EXPECT_FALSE(HasNeighbourBaseOfSide(0, kBattleNoSide));
  base.neighbours[2] = 200;  // a damaged slot names no base
  EXPECT_FALSE(HasNeighbourBaseOfSide(0, 1));
  EXPECT_FALSE(HasNeighbourBaseOfSide(20, 0));
}

TEST(SideBaseQueriesTest, StrongestNeighbourOfSideOne) {
  // A neighbour owned by side 1 scores its strengthMax, or 1 when its state is 1, and the highest
  // score above 0 wins. A later slot must beat the best so far, not equal it, so of two at 900 the
  // first stays.
  struct Neighbour {
    int32_t base;
    int32_t owner;
    int32_t state;
    int32_t strengthMax;
  };
  const struct {
    const char* what;
    std::vector<Neighbour> neighbours;  // slot order
    int32_t expected;
  } cases[] = {
      {"the highest maximum wins", {{4, 1, 2, 300}, {6, 1, 2, 900}, {8, 1, 2, 500}}, 6},
      {"the first wins a tie", {{4, 1, 2, 900}, {6, 1, 2, 900}}, 4},
      {"state 1 scores one", {{4, 1, 1, 5000}, {6, 1, 2, 2}}, 6},
      {"state 1 alone still scores", {{4, 1, 1, 5000}}, 4},
      {"side 0 and unowned bases do not count", {{4, 0, 2, 900}, {6, kBattleNoSide, 2, 900}}, kBattleNoBase},
      {"a score of 0 or less is none", {{4, 1, 2, 0}, {6, 1, 2, -40}}, kBattleNoBase},
      {"a damaged slot names no base", {{200, 1, 2, 900}, {20, 1, 2, 900}, {5, 1, 2, 10}}, 5},
      {"no neighbours", {}, kBattleNoBase},
  };
  for (const auto& c : cases) {
    ScopedBattleData data;
    BattleBaseRecord& from = data->bases[0];
    for (uint8_t& n : from.neighbours) n = kBattleNoBase;
    for (size_t i = 0; i < c.neighbours.size(); ++i) {
      const Neighbour& n = c.neighbours[i];
      from.neighbours[i] = static_cast<uint8_t>(n.base);
      // Neighbours 200 and 20 go into the slots but have no record to fill; writing one here would
      // run past the bases.
      if (n.base >= kBattleBases) continue;
      data->bases[n.base].owner = n.owner;
      data->bases[n.base].state = n.state;
      data->bases[n.base].strengthMax = n.strengthMax;
    }
    EXPECT_EQ(FindStrongestNeighbourBase(0), c.expected) << c.what;
  }
  ScopedBattleData data;
  data->bases[19].neighbours[0] = 3;
  data->bases[3].owner = 1;
  data->bases[3].strengthMax = 10;
  EXPECT_EQ(FindStrongestNeighbourBase(19), 3);
  for (const int32_t bad : {-1, 20, 250, INT32_MAX}) {
    EXPECT_EQ(FindStrongestNeighbourBase(bad), kBattleNoBase) << bad;
  }
}

TEST(SideBaseQueriesTest, LoweringABasesDurability) {
  ScopedBattleData data;
  BattleBaseRecord& base = data->bases[2];
  // LowerBaseValue returns the difference but stores it held within -1000..strengthMax, so the two
  // can differ. In the last two rows the difference does not fit 32 bits, and the returned value
  // stops at the end of the range instead of wrapping.
  struct Case {
    int32_t strength, amount;
    int32_t lowered, kept;
  };
  const Case cases[] = {
      {100, 30, 70, 70},
      {100, 2000, -1900, -1000},  // held at the floor
      {100, -1000, 1100, 500},    // a negative amount raises it up to the maximum
      {-1000, INT32_MAX, INT32_MIN, -1000},
      {500, INT32_MIN, INT32_MAX, 500},
  };
  for (const Case& c : cases) {
    base.strength = c.strength;
    base.strengthMax = 500;
    EXPECT_EQ(LowerBaseValue(2, c.amount), c.lowered) << c.strength << " " << c.amount;
    EXPECT_EQ(base.strength, c.kept) << c.strength << " " << c.amount;
  }
  EXPECT_EQ(LowerBaseValue(20, 5), 0);
}

TEST(SideBaseQueriesTest, SetupEntryAgainstTheThreshold) {
  ScopedBattleData data;
  // The value is compared with the threshold divided by 1000, and equality counts despite the
  // name: 5999 gives 5 and passes, 6000 gives 6 and fails.
  data->sideSetup[7].words[kSetupValueWord] = 5;
  EXPECT_TRUE(IsSetupEntryAboveThreshold(7, 5999)) << "the threshold is truncated to 5";
  EXPECT_TRUE(IsSetupEntryAboveThreshold(7, 5000));
  EXPECT_FALSE(IsSetupEntryAboveThreshold(7, 6000));
  data->sideSetup[7].words[kSetupValueWord] = -1;
  EXPECT_FALSE(IsSetupEntryAboveThreshold(7, -999)) << "truncated toward zero, to 0";
  EXPECT_TRUE(IsSetupEntryAboveThreshold(7, -1000));
  EXPECT_FALSE(IsSetupEntryAboveThreshold(42, 0));
  EXPECT_FALSE(IsSetupEntryAboveThreshold(-1, 0));
}

TEST(SideBaseQueriesTest, SetupEntriesSortByWeight) {
  ScopedBattleData data;
  // Entries 4 and 9 share state 3, which puts them ahead of 1 and 2; 9, passed as the last
  // argument, goes ahead of 4.
  data->sideSetup[4].state = 3;
  data->sideSetup[9].state = 3;
  std::vector<int32_t> entries = {1, 4, 2, 9, 77};
  SortSetupEntriesByWeight(entries.data(), static_cast<int32_t>(entries.size()), 9);
  // Entries 1 and 2 are set up alike yet come out as 2, 1: the sort swaps places and does not keep
  // the order of equals. A stable sort would fail here.
  EXPECT_EQ(entries, (std::vector<int32_t>{9, 4, 2, 1, 77}));
  std::vector<int32_t> equal = {5, 6, 7};
  SortSetupEntriesByWeight(equal.data(), 3, -1);
  EXPECT_EQ(equal, (std::vector<int32_t>{5, 6, 7}));
  SortSetupEntriesByWeight(nullptr, 3, 0);
}

// The second value of a pair answers for a player's army: its order entry
// carries the player word and the battle set-up holds it.
TEST(SideBaseQueriesTest, SideValuePairsAnswerTheSecondValueOnlyForAPlayerArmyInTheSetup) {
  // The heap is declared first and so destroyed last; the set-up made further down is released by
  // hand before that.
  ScopedProgramHeap heap(64 * 1024);
  ASSERT_TRUE(heap.ok());
  ScopedBattleData data;
  // The numbers 10 to 15 show which value was read: pair A is values 0 and 1 (10, 11), pair B
  // values 4 and 5 (14, 15).
  for (int32_t i = 0; i < 6; ++i) data->sides[1].setupValues[i] = static_cast<int16_t>(10 + i);
  // Armies 3 and 119 are players' armies, army 5 is in the set-up without
  // the player word.
  for (BattleOrderEntry& entry : data->sideOrder.orders) entry.holdFlag = 0;
  data->sideOrder.orders[3].holdFlag = 1;
  data->sideOrder.orders[119].holdFlag = -1;  // any non-zero word counts
  BattleArmyRecord army = data->armies[3];
  army.index = 3;
  army.side = 1;
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_EQ(GetSideValuePairA(&army), 10) << "no battle set-up: the first value";
  EXPECT_EQ(GetSideValuePairB(&army), 14);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // Army 3 is keyed on set-up side 0 while its record says side 1, so the search must cover the
  // slots of both set-up sides. Key 120 rules out a missing slot as the reason army 120 gets the
  // first value.
  GetBattleSetup()->sides[0].slots[2].positionKey = 3;
  GetBattleSetup()->sides[1].slots[0].positionKey = 119;
  GetBattleSetup()->sides[1].slots[1].positionKey = 5;
  GetBattleSetup()->sides[1].slots[2].positionKey = 120;
  EXPECT_EQ(GetSideValuePairA(&army), 11);
  EXPECT_EQ(GetSideValuePairB(&army), 15);

  const struct Case {
    int32_t index;
    int32_t side;
    int32_t pairA;
  } cases[] = {
      {119, 1, 11},  // the last army that may answer the second value
      {120, 1, 10},  // an army of 120 or above always answers the first
      {5, 1, 10},    // in the set-up, but its order entry has no player word
      {3, 0, -1},    // side 0's values are still unset (-1)
      {3, 2, -1},    // no side
  };
  for (const Case& c : cases) {
    army.index = c.index;
    army.side = c.side;
    EXPECT_EQ(GetSideValuePairA(&army), c.pairA) << "army " << c.index << " side " << c.side;
  }
  GetBattleSetup()->sides[0].slots[2].positionKey = 250;
  army.index = 3;
  army.side = 1;
  EXPECT_EQ(GetSideValuePairB(&army), 14) << "no set-up slot keyed by the army";
  EXPECT_EQ(GetSideValuePairA(nullptr), -1);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST(SideBaseQueriesTest, ItemScaleFollowsTheEquippedItem18) {
  ScopedProgramHeap heap(256 * 1024);
  ASSERT_TRUE(heap.ok());
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  ReleaseEquipItemTable();
  EXPECT_EQ(ItemScaleFor18(), 1.0f) << "no realm player record";

  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  SetByteListEntry(player, 5, kScaledEquipItem);
  EXPECT_EQ(ItemScaleFor18(), 1.0f) << "no item table";

  ASSERT_TRUE(AllocateEquipItemTable());
  EquipItemRecord* item = GetTable128Entry(GetEquipItemTable(), kScaledEquipItem);
  ASSERT_NE(item, nullptr);
  // valueA is a percentage, so 150 gives 1.5; reading word0 by mistake would give 9.
  item->word0 = 900;  // the first 16-bit value is not the scale
  item->valueA = 150;
  EXPECT_FLOAT_EQ(ItemScaleFor18(), 1.5f);
  SetByteListEntry(player, 5, 17);
  EXPECT_EQ(ItemScaleFor18(), 1.0f) << "item 18 not equipped";
  // Item 18 counts in entry 0 as it did in entry 5, so the lookup is not tied to one position.
  SetByteListEntry(player, 0, kScaledEquipItem);
  item->valueA = 0;
  EXPECT_EQ(ItemScaleFor18(), 0.0f) << "an equipped item of value 0 scales to nothing";

  ReleaseEquipItemTable();
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
}

}  // namespace
