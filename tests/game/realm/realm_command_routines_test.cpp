// The command windows' realm routines: purse access by kind, purses and
// officer values, the position rule, list filters, the edit officer's
// entry, negotiation, minions, battle sides and the next way of life.

#include "game/realm/realm_command_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/threshold_block.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_record_routines.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Fixture for the routines that work on officer and influence records. Tests write those records
// directly through the accessors, call one routine and read the same records back, so a change
// made early in a test still holds for its later checks unless it is undone there.
class CommandRoutines : public realm_world::RealmWorld {
 protected:
  static OfficerRecord* Officer(int32_t officer) { return GetRealmOfficer(officer); }
  static InfluenceRecord* Influence(int32_t influence) { return GetInfluenceRecord(GetInfluenceTable(), influence); }
  // Result buffers are longer than the result, so only the first count entries are compared. The
  // count must not exceed the size of the buffer.
  static std::vector<int32_t> Kept(const std::vector<int32_t>& out, int32_t count) {
    return std::vector<int32_t>(out.begin(), out.begin() + count);
  }
};

// ----------------------------------------------------- purses and values

// The screens' kind order is not the record's: kind 1 is the third int.
TEST(PurseRoutines, KindsReachTheirOwnAmounts) {
  // Three different amounts, so that a mixed-up order shows: kind 1 must give 30, not 20.
  CounterBlock purse{10, 20, 30};
  EXPECT_EQ(GetPurseValue(0, &purse), 10);
  EXPECT_EQ(GetPurseValue(1, &purse), 30);
  EXPECT_EQ(GetPurseValue(2, &purse), 20);
  // Kinds outside 0..2 read as 0, and the write with kind 3 below changes nothing.
  for (int32_t kind : {-1, 3}) EXPECT_EQ(GetPurseValue(kind, &purse), 0) << kind;
  EXPECT_EQ(GetPurseValue(0, nullptr), 0);
  SetPurseValue(1, 77, &purse);
  SetPurseValue(2, -88, &purse);
  // One above the largest amount of 999,999: the write is dropped, not cut down to the bound, so
  // the first amount stays 10.
  SetPurseValue(0, 1000000, &purse);  // outside the bounds: kept
  SetPurseValue(3, 5, &purse);
  SetPurseValue(0, 5, nullptr);
  EXPECT_EQ(purse.counter0, 10);
  EXPECT_EQ(purse.counter1, -88);
  EXPECT_EQ(purse.counter2, 77);
}

TEST(PurseRoutines, AddToPurseKind1SaturatesAtBothEnds) {
  struct Case {
    int32_t stored;
    int32_t delta;
    int32_t result;
  };
  const Case cases[] = {
      {999800, 500, 999999}, {-999995, -10, -999999}, {5, INT32_MIN, -999999},
      {0, INT32_MAX, 999999}, {100, -250, -150},      {999999, -1, 999998},
  };
  for (const Case& c : cases) {
    CounterBlock purse{1, 2, c.stored};
    // The return value is the new amount after the cut, not the change: 999,800 + 500 returns
    // 999,999.
    EXPECT_EQ(AddToPurseKind1(c.delta, &purse), c.result) << c.stored << " + " << c.delta;
    EXPECT_EQ(purse.counter2, c.result) << c.stored << " + " << c.delta;
    // The other two amounts must stay at 1 and 2; kind 1 is the third int alone.
    EXPECT_EQ(purse.counter0, 1);
    EXPECT_EQ(purse.counter1, 2);
  }
  EXPECT_EQ(AddToPurseKind1(5, nullptr), 0);
}

TEST_F(CommandRoutines, PurseFullnessAndOfficerValues) {
  Serve(20, 1);
  SetPlayerOfficer(20);
  OfficerStateBlock& live = Officer(20)->live;
  // The first and third amounts are full and the second is not, so a check that looked at the
  // wrong amount would report kind 2 as full.
  live.counters = CounterBlock{999999, 5, 999999};
  EXPECT_FALSE(IsOfficerPurseKind2Full(20));
  EXPECT_TRUE(IsPlayerPurseKind2Open());
  // One amount with room left is enough to make the whole purse not full.
  EXPECT_FALSE(IsOfficerPurseFull(20));
  EXPECT_TRUE(IsPlayerPurseNotFull());
  live.counters.counter1 = 999999;
  EXPECT_TRUE(IsOfficerPurseKind2Full(20)) << "kind 2 is the second amount";
  EXPECT_FALSE(IsPlayerPurseKind2Open());
  EXPECT_TRUE(IsOfficerPurseFull(20));
  EXPECT_FALSE(IsPlayerPurseNotFull());
  // 2103 lies outside the officer table and counts as not full.
  EXPECT_FALSE(IsOfficerPurseFull(2103));

  live.level = 17;
  live.rank = 3;
  live.counterB = 4000;
  live.total = 9000;
  EXPECT_EQ(GetPlayerOfficerLevel(), 17);
  // The rank of 3 is squared and divided by 100, which gives 0.09.
  EXPECT_FLOAT_EQ(GetFriendshipSquareFactor(20), 0.09f);
  EXPECT_FLOAT_EQ(GetThirdCounterFactor(20), 2.0f);
  EXPECT_FLOAT_EQ(GetFirstCounterFactor(20), 3.0f);
  // 1 - 3 = -2: the complement is not held at 0 when the factor passes 1.
  EXPECT_FLOAT_EQ(GetFirstCounterComplement(20), -2.0f);
  for (float value : {GetFriendshipSquareFactor(-1), GetThirdCounterFactor(2103), GetFirstCounterFactor(2103)}) {
    EXPECT_FLOAT_EQ(value, 0.0f);
  }
  // An invalid officer has a factor of 0, so its complement is 1 - 0 = 1.
  EXPECT_FLOAT_EQ(GetFirstCounterComplement(2103), 1.0f);
}

TEST_F(CommandRoutines, CircleAndFollowers) {
  Serve(20, 1);
  SetPlayerOfficer(20);
  // This officer belongs to the circle before anything has been set up for the player.
  EXPECT_TRUE(IsPlayerCircleOfficer(kRealmOfficer1700));
  EXPECT_FALSE(IsPlayerCircleOfficer(-1)) << "an unset second officer word names nobody";
  SetSecondOfficer(Player(), 21);
  // The pair entry is a second way into the circle, apart from the second officer word set above.
  SetOfficerPairEntry(22, 1, Player());
  EXPECT_TRUE(IsPlayerCircleOfficer(21));
  EXPECT_TRUE(IsPlayerCircleOfficer(22));
  // The player is not part of their own circle.
  EXPECT_FALSE(IsPlayerCircleOfficer(20));

  EXPECT_FALSE(IsLinkedByAnyOfficer(20));
  // The link alone is written here; Serve comes later, so at this point 30 points to 20 without
  // having a person.
  Officer(30)->live.link = 20;
  EXPECT_FALSE(IsLinkedByAnyOfficer(20)) << "a follower without a person";
  // State 2 is enough: a follower that has a person counts even when it is not in state 1.
  Serve(30, 1, 2);
  EXPECT_TRUE(IsLinkedByAnyOfficer(20));
  EXPECT_FALSE(IsLinkedByAnyOfficer(-1));
}

TEST_F(CommandRoutines, PositionRuleOfTheAllyScrambleList) {
  Serve(20, 1);
  SetPlayerOfficer(20);
  SetOfficerPosition(20, 9);
  Serve(30, 1);
  // Officer position by kind 0..9 (and 10): '1' passes.
  struct Case {
    int32_t position;
    // The character at index k is the answer for kind k. Kind 4 fails in every row because officer
    // 30 is not linked to the player yet.
    const char* passes;
  };
  const Case cases[] = {
      {0, "11000000000"}, {1, "11000000000"}, {2, "11110000000"}, {4, "11110000000"},
      {5, "11110110000"}, {6, "11110110000"}, {7, "11110111000"}, {9, "11110111000"},
  };
  for (const Case& c : cases) {
    SetOfficerPosition(30, c.position);
    for (int32_t kind = 0; kind <= 10; ++kind) {
      EXPECT_EQ(UiFilteringFunc::IsPositionLowerCheckSuperior(30, kind), c.passes[kind] == '1')
          << "position " << c.position << " kind " << kind;
    }
  }
  // Kind 4 wants the player as the officer's superior.
  SetOfficerPosition(30, 6);
  Officer(30)->live.link = 20;
  EXPECT_TRUE(UiFilteringFunc::IsPositionLowerCheckSuperior(30, 4));
  // The link to the player is still there, so position 4 alone makes kind 4 fail: it needs both
  // the link and a suitable position.
  SetOfficerPosition(30, 4);
  EXPECT_FALSE(UiFilteringFunc::IsPositionLowerCheckSuperior(30, 4));
  // The player passes every kind.
  EXPECT_TRUE(UiFilteringFunc::IsPositionLowerCheckSuperior(20, 9));
  // For the player even a kind outside the list passes, so the check for the player has to come
  // before any look at the kind.
  EXPECT_TRUE(UiFilteringFunc::IsPositionLowerCheckSuperior(20, -1));
  EXPECT_FALSE(UiFilteringFunc::IsPositionLowerCheckSuperior(2103, 0));
}

// ------------------------------------------------------------ list filters

TEST_F(CommandRoutines, LinkFilters) {
  Serve(40, 1);
  // Officers 40 and 41 differ in rank, 4 against 7, and in position, 4 against 2, so the
  // friendship filter and the prefect filter can be told apart by which followers remain.
  Officer(40)->live.rank = 4;
  SetOfficerPosition(40, 4);
  Serve(41, 1);
  Officer(41)->live.rank = 7;
  SetOfficerPosition(41, 2);
  Officer(10)->live.link = 40;
  Officer(11)->live.link = 41;
  Officer(12)->live.link = -1;
  Officer(13)->live.link = 40;
  const std::vector<int32_t> in = {10, 11, 12, 2103, 13, -1};
  // Filled with -5, a value that no filter produces, and with count at -1, so that a result left
  // unwritten would show.
  std::vector<int32_t> out(8, -5);
  int32_t count = -1;
  KeepOfficersWithoutLink(in.data(), 6, out.data(), &count);
  // 2103 and -1 have no record and therefore no link: this filter keeps them, while the filters
  // that need a link drop them.
  EXPECT_EQ(Kept(out, count), (std::vector<int32_t>{12, 2103, -1}));
  // The limit is inclusive and applies to the rank of the officer linked to: 40 with rank 4 passes
  // at 4, 41 with rank 7 only from 7 on.
  KeepOfficersLinkedUpToFriendship(in.data(), 6, 4, out.data(), &count);
  EXPECT_EQ(Kept(out, count), (std::vector<int32_t>{10, 13}));
  KeepOfficersLinkedUpToFriendship(in.data(), 6, 7, out.data(), &count);
  EXPECT_EQ(Kept(out, count), (std::vector<int32_t>{10, 11, 13}));
  KeepOfficersLinkedToPrefect(in.data(), 6, out.data(), &count);
  EXPECT_EQ(Kept(out, count), (std::vector<int32_t>{10, 13}));
  KeepOfficersLinkedToPrefect(in.data(), 0, out.data(), &count);
  // An empty list must still write its count, here over the 2 left from the call before.
  EXPECT_EQ(count, 0);
}

TEST_F(CommandRoutines, InfluencesWithoutRelationAndConfessedOfficers) {
  // The relation byte decides; byte 0 beside it is not read.
  SetRelationValue(GetInfluenceRelation(Influence(3), 5), 12);
  // Byte 0 of influence 6 is set as a decoy; 6 must still pass as having no relation.
  SetRelationByte0(GetInfluenceRelation(Influence(3), 6), 40);
  const std::vector<int32_t> in = {5, 6, 40, 7, -1};
  std::vector<int32_t> out(kInfluenceListCapacity, 9);
  int32_t count = -1;
  KeepInfluencesWithoutRelation(3, in.data(), 5, out.data(), &count);
  // 40 and -1 are no influences, so no relation can be found for them and they stay in the list.
  EXPECT_EQ(Kept(out, count), (std::vector<int32_t>{6, 40, 7, -1}));
  EXPECT_EQ(out[count], -1);
  // The entries after the result are filled with -1 up to the full capacity, not just the one that
  // follows it.
  EXPECT_EQ(out.back(), -1);
  KeepInfluencesWithoutRelation(40, in.data(), 5, out.data(), &count);
  // With an asking influence outside the table the result is empty, but the output is cleared all
  // the same.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out[0], -1);
  // The output is cleared first, yet may be the input; a list longer than
  // the 40 entries the output holds is cut there.
  std::vector<int32_t> self = {5, 6, 40, 7};
  // The output is cleared over its full capacity, so a list that serves as its own output needs
  // room for 40 entries, not only the 4 it holds.
  self.resize(kInfluenceListCapacity, 8);
  KeepInfluencesWithoutRelation(3, self.data(), 4, self.data(), &count);
  EXPECT_EQ(Kept(self, count), (std::vector<int32_t>{6, 40, 7}));
  std::vector<int32_t> longList(100, 9);
  // The one entry past the capacity is a guard: it must still read 77 after a list of 100 has been
  // cut.
  std::vector<int32_t> room(kInfluenceListCapacity + 1, 77);
  KeepInfluencesWithoutRelation(3, longList.data(), 100, room.data(), &count);
  EXPECT_EQ(count, kInfluenceListCapacity);
  EXPECT_EQ(room.back(), 77);
  // A negotiation moves the byte that the filter and the relation test read.
  ApplyNegotiationOutcome(3, 7, -1, true, nullptr);
  EXPECT_TRUE(IsInfluenceRelationSet(3, 7));
  KeepInfluencesWithoutRelation(3, in.data(), 5, out.data(), &count);
  // 7 is gone now: a success without an item raises the relation from 0 to 10, and any value other
  // than 0 counts as a relation.
  EXPECT_EQ(Kept(out, count), (std::vector<int32_t>{6, 40, -1}));

  SetOfficerListEntry(Player(), 0, 8);
  SetOfficerListEntry(Player(), 1, 3);
  SetOfficerListEntry(Player(), 2, 50);  // not listed
  // Removing 8 gives 1, 3, 8, 2 and removing 3 then gives 1, 8, 2. The second 8 stays because each
  // confessed entry is used once.
  std::vector<int32_t> list = {1, 8, 3, 8, 2};
  int32_t n = 5;
  RemoveConfessedOfficers(list.data(), &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Kept(list, n), (std::vector<int32_t>{1, 8, 2})) << "only the first occurrence goes";
}

// ------------------------------------------------ edit officers and records

TEST_F(CommandRoutines, EditOfficerTakesTheKeysPlace) {
  constexpr int32_t kKey = 5;
  // Edit slot n belongs to officer 850 + n, so slot 3 is officer 853.
  constexpr int32_t kEdit = 853;
  Serve(kKey, 4);
  SetOfficerPosition(kKey, 2);
  // A reference into the live record, so the checks at the end of this part see the key as the
  // call left it.
  OfficerStateBlock& key = Officer(kKey)->live;
  key.extra = 7;
  key.link = 60;
  key.counters = CounterBlock{100, -200, 300};
  key.rank = 9;
  key.flags = 0x01;
  // The edit officer has a flag of its own, to show that flags are joined: 0x80 with 0x01 gives
  // 0x81.
  Officer(kEdit)->live.flags = 0x80;
  // From here on the key is entered in each place that may name an officer: a land, an officer
  // slot, another officer's link, and the leader and member words of an influence. An entry that
  // was missed would go on pointing to an emptied record.
  SetLandHolder(7, kKey);
  SetSlotOfficer(GetRealmOfficerSlot(GetRealmOfficerSlotTable(), 19), kKey);
  Officer(70)->live.link = kKey;
  InfluenceRecord* influence = Influence(4);
  SetInfluenceLeader(influence, kKey);
  SetInfluenceMember(influence, 4, kKey);
  // The key serves influence 4 but leads 5 too, so replacing the leader in its own influence alone
  // would not be enough.
  SetInfluenceLeader(Influence(5), kKey);

  ReplaceOfficerWithEditOfficer(3, kKey);
  const OfficerStateBlock& edit = Officer(kEdit)->live;
  EXPECT_EQ(edit.state, 1);
  EXPECT_EQ(edit.officerClass, 2);
  EXPECT_EQ(edit.extra, 7);
  EXPECT_EQ(edit.influence, 4);
  EXPECT_EQ(edit.link, 60);
  EXPECT_EQ(edit.counters.counter1, -200);
  EXPECT_EQ(edit.rank, 9);
  EXPECT_EQ(edit.flags, 0x81);
  EXPECT_EQ(GetLandHolder(7), kEdit);
  EXPECT_EQ(GetSlotOfficer(GetRealmOfficerSlot(GetRealmOfficerSlotTable(), 19)), kEdit);
  EXPECT_EQ(Officer(70)->live.link, kEdit);
  EXPECT_EQ(GetInfluenceLeader(influence), kEdit);
  EXPECT_EQ(GetInfluenceMember(influence, 4), kEdit);
  EXPECT_EQ(GetInfluenceLeader(Influence(5)), kEdit);
  // The key is emptied after the copy; done earlier, the edit officer would receive the -1 values.
  EXPECT_EQ(key.state, -1);
  EXPECT_EQ(key.officerClass, -1);
  EXPECT_EQ(key.influence, -1);
  EXPECT_EQ(key.extra, -1);
  EXPECT_EQ(key.link, -1);

  // Out-of-range values of the key are not carried over.
  Serve(6, 4);
  Officer(6)->live.rank = 0;
  // Neither rank 0 nor influence 45 is a usable value, so officer 854 keeps its own 6 and 2.
  Officer(6)->live.influence = 45;
  Officer(854)->live.rank = 6;
  Officer(854)->live.influence = 2;
  ReplaceOfficerWithEditOfficer(4, 6);
  EXPECT_EQ(Officer(854)->live.rank, 6);
  EXPECT_EQ(Officer(854)->live.influence, 2);

  // Keys 850..2049 and slots beyond 1199 change nothing.
  Serve(900, 4);
  ReplaceOfficerWithEditOfficer(0, 900);
  ReplaceOfficerWithEditOfficer(1200, 10);
  ReplaceOfficerWithEditOfficer(-1, 10);
  EXPECT_EQ(Officer(900)->live.state, 1);
  // Slot 0 would have filled officer 850; its neighbour 851 is untouched and serves as the
  // comparison.
  EXPECT_EQ(Officer(850)->live.state, Officer(851)->live.state);
}

TEST_F(CommandRoutines, BattleMembersFillAForceSlotEntry) {
  ForceSlotRecord* entry = GetForceSlotRecord(GetForceSlotTable(), 7);
  ASSERT_NE(entry, nullptr);
  // A value other than 0, to show that filling the members resets the word.
  SetForceSlotWord(entry, 5);
  // The incoming id at this place is 2103, which names no officer, so the 44 must remain.
  SetForceSlotOfficer(entry, 3, 44);
  realm_world::OfficerAt(10)->live.byte27 = 12;
  // 64 is the first member value that is turned into -1; officer 99 gets 63, the last one that is
  // kept.
  realm_world::OfficerAt(11)->live.byte27 = 64;
  realm_world::OfficerAt(150)->live.byte27 = 9;
  // Ids at every second word; the words between are not members.
  const int32_t ids[9] = {10, 11, 150, 2103, -1, 99, 2102, 0, -5};
  int32_t source[18];
  for (int32_t i = 0; i < 9; ++i) {
    source[2 * i] = ids[i];
    // A filler that must not turn up as a member: the routine has to step over every second int.
    source[2 * i + 1] = 1234;
  }
  realm_world::OfficerAt(99)->live.byte27 = 63;
  realm_world::OfficerAt(0)->live.byte27 = 0;
  FillBattleMembers(7, source);
  const int32_t officers[9] = {10, 11, 150, 44, -1, 99, 2102, 0, -1};
  // Officers 0..99 bring their member value (-1 from 64 on); other ids
  // their place in the list.
  const int32_t values[9] = {12, -1, 2, 3, 4, 63, 6, 0, 8};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(GetForceSlotOfficer(entry, i), officers[i]) << i;
    EXPECT_EQ(GetForceSlotValue(entry, i), values[i]) << i;
  }
  EXPECT_EQ(GetForceSlotWord(entry), 0);

  // Slot 0 is compared as a whole to show that neither a slot outside the table nor a missing
  // source writes to it.
  const ForceSlotRecord before = *GetForceSlotRecord(GetForceSlotTable(), 0);
  FillBattleMembers(40, source);
  FillBattleMembers(0, nullptr);
  EXPECT_EQ(std::memcmp(&before, GetForceSlotRecord(GetForceSlotTable(), 0), sizeof before), 0);
}

TEST_F(CommandRoutines, ChronologySlotCopy) {
  SetPlayerBlockField(&Player()->player, PLAYER_BLOCK_VALUE_A, 321);
  GameProgressCopy* live = SelectProgressCopy(GetGameProgressData(), false);
  ASSERT_NE(live, nullptr);
  CopyPlayerRecordToSlot(3);
  EXPECT_EQ(std::memcmp(GetPlayerBlock(live, 3), &Player()->player, sizeof(PlayerBlock)), 0);
  // The slot next to it must not have received the value, so exactly one slot is written.
  EXPECT_NE(GetPlayerBlockField(GetPlayerBlock(live, 2), PLAYER_BLOCK_VALUE_A), 321);
  // Slots 4 and -1 are outside the table; these calls only have to return.
  CopyPlayerRecordToSlot(4);
  CopyPlayerRecordToSlot(-1);
}

// -------------------------------------------------------------- negotiation

TEST_F(CommandRoutines, NegotiationMovesBothRelationsAndTheFunds) {
  struct Case {
    int32_t item;
    bool success;
    // The step for an item and a result: items 0 and 9 move the relation by 20, items 3 and 6 by
    // 5, and item 12 not at all. Item 3 adds its 5 even without success.
    int32_t step;
  };
  const Case cases[] = {{-1, true, 10}, {-1, false, -10}, {0, true, 20}, {3, false, 5},  {4, true, 10},
                        {5, false, -10}, {6, true, 5},    {9, false, -20}, {10, true, 10}, {11, false, -10},
                        {12, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetNegotiationRelationStep(c.item, c.success), c.step) << c.item;

  // Each side keeps its own entry about the other, and both have to move by the same step.
  RelationEntry* ab = GetInfluenceRelation(Influence(1), 2);
  RelationEntry* ba = GetInfluenceRelation(Influence(2), 1);
  SetRelationValue(ab, 120);
  SetRelationValue(ba, -125);
  *GetInfluencePurse(1) = CounterBlock{100, 999990, 0};
  *GetInfluencePurse(2) = CounterBlock{100, 0, -999990};
  const CounterBlock resources{50, 20, 30};
  ApplyNegotiationOutcome(1, 2, 0, true, &resources);
  // 120 + 20 = 140 does not fit the signed byte and is held at 127 instead of wrapping to a
  // negative relation.
  EXPECT_EQ(GetRelationValue(ab), 127) << "saturates";
  EXPECT_EQ(GetRelationValue(ba), -105);
  EXPECT_EQ(GetInfluencePurse(1)->counter0, 150);
  // 999,990 + 20 passes the bound and is cut to 999,999.
  EXPECT_EQ(GetInfluencePurse(1)->counter1, 999999);
  EXPECT_EQ(GetInfluencePurse(1)->counter2, 30);
  // What influence 1 receives is taken from influence 2: 100 - 50 = 50, and -999,990 - 30 is held
  // at -999,999.
  EXPECT_EQ(GetInfluencePurse(2)->counter0, 50);
  EXPECT_EQ(GetInfluencePurse(2)->counter2, -999999);

  ApplyNegotiationOutcome(1, 2, 9, false, &resources);
  // Failing with item 9 takes 20 from each side: 127 - 20 = 107 and -105 - 20 = -125.
  EXPECT_EQ(GetRelationValue(ab), 107);
  EXPECT_EQ(GetRelationValue(ba), -125);
  EXPECT_EQ(GetInfluencePurse(1)->counter0, 150) << "a failure moves no funds";
  ApplyNegotiationOutcome(1, 40, 0, true, &resources);
  ApplyNegotiationOutcome(1, 2, 0, true, nullptr);
  EXPECT_EQ(GetInfluencePurse(1)->counter0, 150);
  // Without resources the relations still move, -125 + 20 = -105, but no funds do. The call with
  // influence 40 before it changed nothing, or the value would differ.
  EXPECT_EQ(GetRelationValue(ba), -105);
}

// ------------------------------------------------------------------ minions

TEST_F(CommandRoutines, MinionTableHoldsNineFollowersAndCountsAll) {
  Serve(50, 2);
  SetOfficerPosition(50, 4);
  Officer(50)->live.extra = 6;
  // Given out of order on purpose: the table must come out by id, whatever order the officers
  // joined in.
  const int32_t followers[] = {300, 12, 51, 52, 53, 54, 55, 56, 57, 58, 59};
  for (int32_t officer : followers) {
    Serve(officer, 2);
    SetOfficerPosition(officer, 6);
    Officer(officer)->live.extra = 6;
    Officer(officer)->live.link = 50;
  }
  // If 13 were counted, it would take the place after 12 and raise the result to 12.
  Officer(13)->live.link = 50;  // no person
  MinionSlots slots;
  // All 11 followers are counted although nine fit: 12 and 51 to 58 fill places 1 to 9, while 59
  // and 300 are left out.
  EXPECT_EQ(BuildOfficerLinkTable(50, &slots), 11);
  EXPECT_EQ(slots.slots[0].officer, 50);
  EXPECT_EQ(slots.slots[0].position, 4);
  EXPECT_EQ(slots.slots[0].land, 6);
  EXPECT_EQ(slots.slots[1].officer, 12) << "id order";
  EXPECT_EQ(slots.slots[9].officer, 58);
  EXPECT_EQ(slots.slots[9].position, 6);

  EXPECT_EQ(BuildOfficerLinkTable(2103, &slots), 0);
  // An invalid officer still clears the table, so the entries of officer 50 from the call before
  // do not linger.
  for (const MinionSlot& slot : slots.slots) {
    EXPECT_EQ(slot.officer, -1);
    EXPECT_EQ(slot.land, -1);
  }
  EXPECT_EQ(BuildOfficerLinkTable(60, &slots), 0);
  // Officer 60 has no followers but still takes place 0: the table starts with the officer itself.
  EXPECT_EQ(slots.slots[0].officer, 60);
  EXPECT_EQ(slots.slots[1].officer, -1);
  // Without a table the result is 0, not the 11 followers that exist.
  EXPECT_EQ(BuildOfficerLinkTable(50, nullptr), 0);
}

// ------------------------------------------------------------- battle sides

TEST_F(CommandRoutines, BattleSidesLeadInfluences) {
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  for (auto& side : setup->sides) {
    // All flags are cleared first, so that the two slots marked below are the only candidates for
    // leading a side.
    for (BattleSlot& slot : side.slots) slot.flags = 0;
  }
  setup->sides[0].slots[0].officer = 30;
  setup->sides[0].slots[0].flags = 0x02;
  // The leader of this side sits in place 2, so the search cannot simply take the first slot.
  setup->sides[1].slots[2].officer = 31;
  setup->sides[1].slots[2].flags = 0x02;
  setup->params.battleType = 0;  // the player stands on side 0
  Serve(30, 3);
  Serve(40, 3);
  SetInfluenceLeader(Influence(3), 40);
  Serve(31, 6);
  Officer(31)->index = -1;
  SetRootOfficerPerson(31, -1);  // no person: no influence for the side
  // The ruler of the leader's influence is returned, 40, not the leading officer 30.
  EXPECT_EQ(GetSideLeadInfluenceRuler(0), 40);
  EXPECT_EQ(GetSideLeadInfluence(0), 3);
  EXPECT_EQ(GetSideLeadInfluenceRuler(1), GetInfluenceRuler(6));
  // The ruler lookup above still works through influence 6, while the influence itself is refused
  // for a leader without a person.
  EXPECT_EQ(GetSideLeadInfluence(1), -1);
  setup->params.battleType = 1;  // now side 1 is the player's
  // The argument counts from the player: 0 is the player's own side and 1 the opposing one. With
  // the player on side 1, argument 1 reaches side 0 and its influence 3.
  EXPECT_EQ(GetSideLeadInfluence(1), 3);
  EXPECT_EQ(GetSideLeadInfluenceRuler(2), -1);
}

TEST_F(CommandRoutines, BattleFundsShareFollowsThePlayersFollowing) {
  // Starts at -7 so that the 0 expected without a player must have been written.
  int32_t word = -7;
  EXPECT_EQ(ComputeBattleFundsShare(&word, 2), 0) << "no player";
  EXPECT_EQ(word, 0);
  Serve(20, 3);
  SetPlayerOfficer(20);
  *GetInfluencePurse(3) = CounterBlock{1, 999999, 2};
  // The player is the only officer of influence 3, so the share is 1 / 1 and the whole amount is
  // returned.
  EXPECT_EQ(ComputeBattleFundsShare(&word, 0), 999999);
  // One follower and the second officer in play: (1 + 1 + 1) / 4 officers.
  Serve(21, 3);
  Officer(21)->live.link = 20;
  Serve(22, 3);
  SetSecondOfficer(Player(), 22);
  // A fourth officer of the influence with no tie to the player: it enlarges the divisor only.
  Serve(23, 3);
  // 2,999,997 / 4 is cut to 749,999. Multiplying first keeps the result exact, and the product
  // still fits 32 bits.
  EXPECT_EQ(ComputeBattleFundsShare(&word, 2), 999999 * 3 / 4);
  EXPECT_EQ(word, 999999 * 3 / 4);
  // The output word is optional, and the second argument of 8 gives the same share as 2.
  EXPECT_EQ(ComputeBattleFundsShare(nullptr, 8), 999999 * 3 / 4);
}

// ------------------------------------------------ influence order, way of life

TEST_F(CommandRoutines, InfluenceOrderByOfficersInPlay) {
  for (int32_t officer : {10, 11, 12}) Serve(officer, 1);
  Serve(13, 2);
  Serve(14, 2, 2);  // out of play
  const int32_t one = 1;
  const int32_t two = 2;
  // The influence with more officers in play comes first: 3 against 1, since 14 is not counted.
  EXPECT_TRUE(CompareInfluencesByOfficerCount(&one, &two));
  EXPECT_FALSE(CompareInfluencesByOfficerCount(&two, &one));
  Serve(14, 2);
  Serve(15, 2);
  // With 3 against 3 both orders must be false; a comparison used for sorting has to be strict.
  EXPECT_FALSE(CompareInfluencesByOfficerCount(&one, &two)) << "equal counts";
  EXPECT_FALSE(CompareInfluencesByOfficerCount(nullptr, &two));
}

TEST_F(CommandRoutines, NextWayOfLifeTakesTheHighestOpenGrade) {
  ThresholdBlock* bands = GetThresholdBlock();
  for (int32_t i = 0; i < 5; ++i) {
    // Five bands of 100 points each, both ends included: 0..99, 100..199 and so on, so a score of
    // 150 falls into band 1.
    bands->a[i] = static_cast<int16_t>(i * 100);
    bands->b[i] = static_cast<int16_t>(i * 100 + 99);
  }
  EXPECT_EQ(PickNextWayOfLife(), -1) << "no player officer";
  Serve(20, 1);
  SetOfficerPosition(20, 5);
  Officer(20)->live.score = 150;  // band 1
  SetPlayerOfficer(20);
  // 0xFF stands for no current way of life, so there is no grade to beat yet.
  Player()->valueByte = 0xFF;
  RealmTable0* rows = GetRealmTable0();
  // A row is open when bit n of bands covers the player's band and bit p of positions covers the
  // position: band 1 needs 0x02, position 5 needs 0x20. Titles start at -1, which demands nothing.
  auto row = [rows](int32_t n, int32_t grade, uint16_t bands, uint16_t positions) {
    StrategyEventRecord& r = rows->records[n];
    r.head = static_cast<uint8_t>(grade);
    r.flagsA = bands;
    r.flagsB = positions;
    for (int16_t& title : r.values) title = -1;
  };
  // Every row used here is emptied first, so that nothing but the rows below can be picked.
  for (int32_t n = 0; n < 100; ++n) row(n, 0, 0, 0);
  row(10, 30, 0x02, 0x20);
  row(11, 50, 0x02, 0x20);  // needs title 7
  rows->records[11].values[4] = 7;
  rows->records[11].values[5] = 300;  // no such title: met
  // Rows 12 to 14 have higher grades than 10 and 11 but fail one condition each, so a condition
  // that was not tested would change the result.
  row(12, 60, 0x01, 0x20);  // wrong band
  row(13, 70, 0x02, 0x40);  // wrong position
  row(14, 80, 0x02, 0x20);  // adopted already
  SetValueBlockFlag(Player(), 14, true);
  row(15, 30, 0x02, 0x20);  // ties with row 10
  // Row 11 is still closed by its title; of 10 and 15, both of grade 30, the lower row wins.
  EXPECT_EQ(PickNextWayOfLife(), 10);
  SetStatisticsFlag(Player(), 7);
  EXPECT_EQ(PickNextWayOfLife(), 11);
  // Only a grade above the current way of life's counts.
  Player()->valueByte = 11;
  // Row 11 has grade 50 and no open row lies above it; the current way itself does not count.
  EXPECT_EQ(PickNextWayOfLife(), -1);
  Player()->valueByte = 10;
  EXPECT_EQ(PickNextWayOfLife(), 11);
}

// ------------------------------------------------ with the parameter file

class CommandRoutineParams : public realm_world::RealmParamWorld {};

TEST_F(CommandRoutineParams, VirtueAndFriendshipBarsComeFromTheParameters) {
  // Thousandths are cut towards zero, so the bars become -50, 200 and 7. The extra 999 would show
  // up in the cases below if the values were rounded.
  Start({{1, -50999}, {2, 200999}, {3, 7999}});
  // Without a player both tests are false, so neither may be written as the opposite of the other.
  EXPECT_FALSE(IsPlayerVirtueAtLeast());
  EXPECT_FALSE(IsPlayerVirtueBelow());
  Serve(20, 1);
  SetPlayerOfficer(20);
  OfficerRecord* player = GetRealmOfficer(20);
  // Each row is the score, then whether it reaches the upper bar, then whether it is below the
  // lower one. 200 itself reaches its bar, while -50 is not yet below.
  const int32_t virtues[][3] = {{-51, 0, 1}, {-50, 0, 0}, {199, 0, 0}, {200, 1, 0}};
  for (const auto& v : virtues) {
    player->live.score = static_cast<int16_t>(v[0]);
    EXPECT_EQ(IsPlayerVirtueAtLeast(), v[1] == 1) << v[0];
    EXPECT_EQ(IsPlayerVirtueBelow(), v[2] == 1) << v[0];
  }

  Serve(30, 1);
  // Officer 30 leads the player's influence, which makes its rank the friendship that is tested.
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 30);
  SetOfficerPosition(20, 5);
  GetRealmOfficer(30)->live.rank = 6;
  EXPECT_FALSE(IsRulerFriendshipAtLeast());
  // The bar of 7 is inclusive: 6 fails and 7 passes.
  GetRealmOfficer(30)->live.rank = 7;
  EXPECT_TRUE(IsRulerFriendshipAtLeast());
}

}  // namespace
