// The month's appointments over small month records: the sort order with
// its ties, the thresholds, the player skipped or checked, the land lords
// and the follower posts, the player's succession, the first appointment
// awaiting the player and the month's run with its officer event.
//
// Thresholds: 100 for every rule (rows 34..38). Influence 1 is the
// player's: ruler 10 in land 0; influence 2 a computer's: ruler 20 in land
// 5. The player is officer 11 (position 5) unless a test says otherwise.

#include "game/realm/month_appointments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_residence_rules.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

constexpr int32_t kPlayer = 11;

// A test rates officers into the month record, runs a rule on it and checks the results. A rule
// reads the merits from the record but writes to the officers, influences and lands as well as
// back to the record, so the tests look at each side.
class MonthAppointments : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Parameters are stored in thousandths: 100000 is a threshold of 100.
    Start({{kParamSuccessionMerit, 100000},
           {kParamPosition2Merit, 100000},
           {kParamPosition3Merit, 100000},
           {kParamLandLordMerit, 100000},
           {kParamPromotionMerit, 100000}});
    // Lords take entries from one shared table; it must be empty for the first lord to land in
    // entry 0.
    ClearLordTable();
    record = std::make_unique<MonthStatisticsRecord>();
    for (InfluenceMeritList& block : record->influences) {
      // -1 marks a free post. Zero would name officer 0.
      block.headOfficer = block.position2Holder = block.position3Holder = -1;
      for (int32_t& lord : block.lordSlots) lord = -1;
    }
    Rule(1, 10, 0);
    Rule(2, 20, 5);
    Place(kPlayer, 1, 5, 0);
    SetPlayerOfficer(kPlayer);
  }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  static RealmPlayerRecord* Player() { return GetRealmPlayerRecord(); }
  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  static void Place(int32_t officer, int32_t influence, int32_t position, int32_t land) {
    Serve(officer, influence);
    // Position and land go straight into the officer's record. The influence's posts and the
    // land's holder are separate, so a test that needs them sets them too.
    Rec(officer)->live.officerClass = static_cast<int8_t>(position);
    Rec(officer)->live.extra = static_cast<int8_t>(land);
  }
  // A ruler is recorded in four places that must agree: his own position, the influence's leader,
  // the land's holder and the month record's head officer.
  void Rule(int32_t influence, int32_t ruler, int32_t land) {
    Place(ruler, influence, 1, land);
    SetInfluenceLeader(Influence(influence), ruler);
    SetLandHolder(land, ruler);
    record->influences[influence].headOfficer = ruler;
  }
  // An officer of the influence (position 5 unless given) with its merits.
  MonthMeritEntry& Rate(int32_t influence, int32_t officer, uint32_t a, uint32_t b, uint32_t tie = 0,
                        int32_t position = 5) {
    // An officer already in play is left as he is, and then the position argument has no effect; a
    // test that reuses an officer must place him again itself.
    if (officer != kPlayer && !IsOfficerInPlay(officer)) Place(officer, influence, position, 0);
    InfluenceMeritList& block = record->influences[influence];
    MonthMeritEntry& entry = block.entries[block.count++];
    entry = MonthMeritEntry{};
    entry.officer = officer;
    // No appointment yet; a rule writes the new position here.
    entry.position = -1;
    entry.meritA = a;
    entry.meritB = b;
    entry.tieKey = tie;
    return entry;
  }
  // The rules sort the entries in place, so an index or the reference from Rate may point at
  // another officer afterwards. Look the officer up again instead.
  const MonthMeritEntry* EntryOf(int32_t influence, int32_t officer) const {
    const InfluenceMeritList& block = record->influences[influence];
    for (int32_t i = 0; i < block.count; ++i) {
      if (block.entries[i].officer == officer) return &block.entries[i];
    }
    return nullptr;
  }

  std::unique_ptr<MonthStatisticsRecord> record;
};

// --------------------------------------------------------------- sort order

TEST_F(MonthAppointments, OnEqualMeritAndTieKeyThePlayerIsAppointedWhateverTheDraws) {
  // Both have the same merits and tie key, and the player is listed second, so neither merit nor
  // list order explains his win.
  Rate(1, 12, 0, 300, 7);
  Rate(1, kPlayer, 0, 300, 7);
  for (uint32_t seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    // The post from the previous seed has to be cleared in the officer, the influence and the
    // record, or it would count as filled.
    SetOfficerPosition(kPlayer, 5);
    Influence(1)->third = -1;
    record->influences[1].position3Holder = -1;
    SetRandomSeed(seed);
    // The flags in order: true for the player's influence and false for the others, check without
    // changing anything, and pass over the player.
    EXPECT_TRUE(AppointPosition3(record.get(), true, false, false));
    EXPECT_EQ(GetOfficerPosition(kPlayer), 3);
    EXPECT_EQ(Influence(1)->third, kPlayer);
    EXPECT_EQ(record->influences[1].position3Holder, kPlayer);
    EXPECT_EQ(EntryOf(1, kPlayer)->position, 3);
    EXPECT_EQ(EntryOf(1, kPlayer)->promoted, 1);
    EXPECT_EQ(GetOfficerPosition(12), 5);
  }
}

TEST_F(MonthAppointments, TheTieKeyThenADrawOrderEqualMerits) {
  // A higher tie key wins over the entry listed first.
  Rate(2, 21, 300, 0, 1);
  Rate(2, 22, 300, 0, 2);
  EXPECT_TRUE(AppointPosition2(record.get(), false, false, false));
  EXPECT_EQ(Influence(2)->second, 22);

  // Equal tie keys: one draw of 50; a non-zero draw puts the first after.
  for (const bool zeroDraw : {true, false}) {
    SCOPED_TRACE(zeroDraw);
    Influence(2)->third = -1;
    InfluenceMeritList& block = record->influences[2];
    block.position3Holder = -1;
    block.count = 0;
    // The winner of the first pass now holds position 3, and Rate does not move an officer already
    // in play, so both are put back to position 5 here.
    Place(23, 2, 5, 0);
    Place(24, 2, 5, 0);
    Rate(2, 23, 0, 300, 4);
    Rate(2, 24, 0, 300, 4);
    // Works out the generator's first draw of 50 in advance and stops at the first seed that gives
    // the wanted kind. Seed 0 gives 12345 >> 16 = 0, a zero draw; seed 1 gives 16838 % 50 = 38, a
    // non-zero one.
    uint32_t seed = 0;
    while (((seed * 1103515245u + 12345u) >> 16) % 50 == 0 ? !zeroDraw : zeroDraw) ++seed;
    SetRandomSeed(seed);
    EXPECT_TRUE(AppointPosition3(record.get(), false, false, false));
    EXPECT_EQ(Influence(2)->third, zeroDraw ? 23 : 24);
  }
}

TEST_F(MonthAppointments, PromotionsSortTheirEntriesByTheSameOrderAsTheOtherRules) {
  // Repeats the generator's step n times, so comparing seeds counts the draws a rule made.
  const auto steps = [](uint32_t seed, int32_t n) {
    for (int32_t i = 0; i < n; ++i) seed = seed * 1103515245u + 12345u;
    return seed;
  };
  // A higher tie key goes first although its entry was listed second. The
  // merge's last step weighs the remaining entry against itself, a tie that
  // draws in every rule.
  Rate(2, 21, 200, 0, 1, 6);
  Rate(2, 22, 200, 0, 2, 6);
  SetRandomSeed(5);
  EXPECT_TRUE(PromotePosition6Officers(record.get(), false, false, false));
  EXPECT_EQ(record->influences[2].entries[0].officer, 22);
  // The tie keys differ, so ordering 21 and 22 takes no draw; the single step is the merge's last
  // one.
  EXPECT_EQ(GetRandomSeed(), steps(5, 1));

  // Equal sums and tie keys take a draw of 50 more.
  InfluenceMeritList& block = record->influences[2];
  block.count = 0;
  Place(23, 2, 6, 0);
  Place(24, 2, 6, 0);
  // 100 + 100 and 0 + 200 make the same sum, 200, so the differing merits still tie.
  Rate(2, 23, 100, 100, 4, 6);
  Rate(2, 24, 0, 200, 4, 6);
  SetRandomSeed(5);
  EXPECT_TRUE(PromotePosition6Officers(record.get(), false, false, false));
  EXPECT_EQ(GetRandomSeed(), steps(5, 2));
  // Promotion has no single post to fill: both officers reach 100 and both move from 6 to 5.
  EXPECT_EQ(GetOfficerPosition(23), 5);
  EXPECT_EQ(GetOfficerPosition(24), 5);
}

TEST_F(MonthAppointments, AnOfficerWhoLeftTheInfluenceSinceTheRecordWasMadeIsPassedOver) {
  // Officer 21 was rated, then dismissed: in play without influence.
  Rate(2, 21, 300, 300);
  ReleaseOfficerFromInfluence(21);
  ASSERT_TRUE(IsOfficerInPlay(21));
  EXPECT_FALSE(AppointPosition2(record.get(), false, false, false));
  EXPECT_FALSE(AppointPosition3(record.get(), false, false, false));
  EXPECT_EQ(Influence(2)->second, -1);
  EXPECT_EQ(Influence(2)->third, -1);
  EXPECT_EQ(GetOfficerPosition(21), 9);
  // One still serving behind it is appointed.
  Rate(2, 22, 200, 0);
  // Officer 21 still sorts first with 300 against 200. He is stepped over and the search goes on,
  // rather than ending with the post empty.
  EXPECT_TRUE(AppointPosition2(record.get(), false, false, false));
  EXPECT_EQ(Influence(2)->second, 22);
}

// --------------------------------------------------------------- thresholds

TEST_F(MonthAppointments, PostsGoToTheBestOfficerAtOrAboveTheThresholdNotToTheExcluded) {
  // 99 is just short and 100 just enough. 0x80000000 would be negative as a signed number, so it
  // checks that merits are compared unsigned.
  const struct {
    uint32_t merit;
    bool appointed;
  } cases[] = {{99, false}, {100, true}, {0x80000000u, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.merit);
    InfluenceMeritList& block = record->influences[2];
    block.count = 0;
    block.position2Holder = -1;
    Influence(2)->second = -1;
    // The round with merit 100 moves officer 25 to position 2, so he is put back before each
    // round.
    Place(25, 2, 5, 0);
    Rate(2, 20, 5000, 0);  // the head himself: never
    Rate(2, 25, c.merit, 0);
    EXPECT_EQ(AppointPosition2(record.get(), false, false, false), c.appointed);
    EXPECT_EQ(Influence(2)->second, c.appointed ? 25 : -1);
    EXPECT_EQ(GetOfficerPosition(20), 1);
  }
  // The position-2 rule leaves the player's influence to the other side.
  EXPECT_EQ(Influence(1)->second, -1);
}

TEST_F(MonthAppointments, ASkippedPlayerLeavesThePostEmptyAndACheckChangesNothing) {
  Rate(1, kPlayer, 500, 0);
  Rate(1, 12, 400, 0);
  EXPECT_TRUE(AppointPosition2(record.get(), true, true, false)) << "the check reports the player";
  EXPECT_EQ(GetOfficerPosition(kPlayer), 5);
  EXPECT_EQ(record->influences[1].entries[0].officer, kPlayer);
  EXPECT_EQ(EntryOf(1, kPlayer)->position, -1);

  // The player still comes first, 500 against 400. Passing him over ends the search for this post
  // instead of handing it to the next officer.
  EXPECT_FALSE(AppointPosition2(record.get(), true, false, true));
  EXPECT_EQ(Influence(1)->second, -1) << "no position 2 this month, though officer 12 qualifies";
  EXPECT_EQ(GetOfficerPosition(12), 5);

  // While the player rules the influence its posts wait.
  SetOfficerPosition(kPlayer, 1);
  EXPECT_FALSE(AppointPosition2(record.get(), true, false, false));
}

// ----------------------------------------------------------------- lords

TEST_F(MonthAppointments, ALordTakesTheFirstLandTheRulerHoldsBesidesHisOwn) {
  Rate(2, 26, 200, 0);
  EXPECT_FALSE(AppointLandLord(record.get(), false, false, false)) << "the ruler holds only his own land";

  // Two spare lands: the lower number, 7, is given and 9 stays with the ruler.
  SetLandHolder(7, 20);
  SetLandHolder(9, 20);
  Place(27, 2, 6, 5);  // a follower of the ruler's
  // The link to the ruler makes him a follower.
  Rec(27)->live.link = 20;
  EXPECT_TRUE(AppointLandLord(record.get(), false, false, false));
  EXPECT_EQ(GetOfficerPosition(26), 4);
  EXPECT_EQ(GetLandHolder(7), 26);
  EXPECT_EQ(GetOfficerLand(26), 7);
  // The new lord becomes the ruler's follower, and takes the ruler's former follower as his own.
  EXPECT_EQ(GetOfficerLinkedOfficer(26), 20);
  EXPECT_EQ(GetLordTableEntry(0)->officer, 26);
  EXPECT_EQ(record->influences[2].lordSlots[0], 26);
  EXPECT_EQ(record->influences[2].lordCount, 1);
  EXPECT_EQ(EntryOf(2, 26)->position, 4);
  EXPECT_EQ(GetOfficerLinkedOfficer(27), 26) << "one of one follower comes along";
  EXPECT_EQ(GetOfficerLand(27), 7);
}

TEST_F(MonthAppointments, WithEveryFollowerPostUsedNoLordIsAppointed) {
  SetLandHolder(7, 20);
  Rate(2, 26, 200, 0);
  // Any officer number marks an entry as used; these officers need not be in play. A lord needs a
  // free entry, so nothing changes even though land 7 is spare and 26 has the merit.
  for (int32_t i = 0; i < kLordTableEntries; ++i) GetLordTableEntry(i)->officer = static_cast<int16_t>(100 + i);
  EXPECT_FALSE(AppointLandLord(record.get(), false, false, false));
  EXPECT_EQ(GetOfficerPosition(26), 5);
  EXPECT_EQ(GetLandHolder(7), 20);
}

// -------------------------------------------------------------- succession

TEST_F(MonthAppointments, SuccessionGivesThePlayerTheRulersLandsAndFollowersAndRetiresTheRuler) {
  // The player's post is written in the officer, the influence and the record, as an appointment
  // would have left it.
  SetOfficerPosition(kPlayer, 2);
  Influence(1)->second = kPlayer;
  record->influences[1].position2Holder = kPlayer;
  SetLandHolder(3, 10);
  Place(12, 1, 6, 0);
  Rec(12)->live.link = 10;
  Player()->officerList[0] = 10;
  Player()->officerList[1] = 30;
  Rate(1, 12, 900, 0);  // not the player: passed over
  // Succession weighs the sum of both merits: 60 + 40 just reaches 100.
  Rate(1, kPlayer, 60, 40);
  EXPECT_TRUE(TryPlayerSuccession(record.get(), true, false, false));
  EXPECT_EQ(GetInfluenceRuler(1), kPlayer);
  EXPECT_EQ(GetOfficerPosition(kPlayer), 1);
  EXPECT_EQ(GetOfficerLinkedOfficer(kPlayer), -1);
  // The player leaves position 2 on becoming ruler, so the post falls free.
  EXPECT_EQ(Influence(1)->second, -1);
  for (int32_t land : {0, 3}) EXPECT_EQ(GetLandHolder(land), kPlayer) << land;
  // State 0 means out of play.
  EXPECT_EQ(Rec(10)->live.state, 0);
  EXPECT_EQ(GetOfficerInfluence(10), -1);
  EXPECT_EQ(GetOfficerLinkedOfficer(12), kPlayer);
  EXPECT_EQ(record->influences[1].headOfficer, kPlayer);
  EXPECT_EQ(EntryOf(1, kPlayer)->position, 1);
  EXPECT_EQ(Player()->officerList[0], 30) << "the old ruler left the companion list";
  // Officer 30 moved up into the gap, leaving the end of the list blank.
  EXPECT_EQ(Player()->officerList[1], -1);
}

TEST_F(MonthAppointments, NoSuccessionFromAPartnerOrBelowTheThreshold) {
  SetOfficerPosition(kPlayer, 3);
  record->influences[1].position3Holder = kPlayer;
  // 50 + 49 = 99, one short. Raising the second merit to 50 below removes that obstacle, so the
  // next refusal comes from the partner alone.
  Rate(1, kPlayer, 50, 49);
  EXPECT_FALSE(TryPlayerSuccession(record.get(), true, false, false));
  record->influences[1].entries[0].meritB = 50;
  Player()->officerPair[0] = 10;
  EXPECT_FALSE(TryPlayerSuccession(record.get(), true, false, false)) << "the ruler is the player's partner";
  Player()->officerPair[0] = -1;
  // With the check flag the answer is true, but the ruler stays.
  EXPECT_TRUE(TryPlayerSuccession(record.get(), true, true, false));
  EXPECT_EQ(GetInfluenceRuler(1), 10) << "checked only";
}

// ---------------------------------------------------------- the month's run

TEST_F(MonthAppointments, TheFirstAppointmentAwaitingThePlayerIsReported) {
  EXPECT_EQ(FindPlayerAppointment(record.get()), -1);
  SetOfficerPosition(kPlayer, 6);
  Rate(1, kPlayer, 300, 0, 0, 6);
  // The result is the number of the position on offer. Asking changes nothing, so the player is
  // still at 6 afterwards.
  EXPECT_EQ(FindPlayerAppointment(record.get()), 2) << "position 2 comes before the promotion";
  EXPECT_EQ(GetOfficerPosition(kPlayer), 6);
  // With positions 2 and 3 filled and ruler 10 holding no second land for a lord, only the
  // promotion to 5 remains.
  Influence(1)->second = 12;
  record->influences[1].position2Holder = 12;
  record->influences[1].position3Holder = 13;
  EXPECT_EQ(FindPlayerAppointment(record.get()), 5);
}

TEST_F(MonthAppointments, TheMonthsRunWritesThePlayersChangeAndAnOfficerEvent) {
  GetRealmCalendarBlock()->monthCount = 40;
  // Position 2 goes by the first merit and position 3 by the second, so 0 and 300 can only bring
  // the player position 3.
  Rate(1, kPlayer, 0, 300);
  Rate(2, 21, 300, 0);
  // Nines show that each of the three values is really written: the player's position before the
  // run, his new one or -1, and his ruler.
  int32_t out[3] = {9, 9, 9};
  // The month end: the computer influences only.
  EXPECT_TRUE(RunMonthAppointments(record.get(), out, false, false));
  EXPECT_EQ(Influence(2)->second, 21);
  EXPECT_EQ(GetOfficerPosition(kPlayer), 5);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(out[2], 10);
  // The player's position did not change, so no officer event is written.
  EXPECT_FALSE(IsOfficer(Player()->player.listAOfficers[0]));

  // The player's own promotion: position 3 under ruler 10.
  EXPECT_TRUE(RunMonthAppointments(record.get(), out, true, false));
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(record->positionChange[1], 3);
  const PlayerBlock& block = Player()->player;
  EXPECT_EQ(block.listAOfficers[0], 10);
  EXPECT_EQ(block.listASixth[0], 3);
  // The event carries the calendar's month count, 40 as set above.
  EXPECT_EQ(block.listAThird[0], 40);

  // Once recorded, the stored change is what the run reports.
  record->positionChangeRecorded = 1;
  // Differs from the position 3 the player really got, so a 2 in the output can only come from the
  // record.
  record->positionChange[1] = 2;
  RunMonthAppointments(record.get(), out, true, false);
  EXPECT_EQ(out[1], 2);
}

}  // namespace
