// The realm accessors over the game state's realm records: officers in
// play, influence counts, the player's partners, the calendar and the
// definition tables, and their "none" answers.

#include "game/realm/realm_accessors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_area.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_record_routines.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::PostedEvents;
using realm_world::RuleFrom;

// Cases on this fixture fill the realm records directly or through the setters, then check what
// the accessors answer. Many also release a singleton, after the checks that need it live, to show
// that the accessors then give their "none" answer instead of reading through the missing table.
// RealmProgressLevel builds on the same fixture, while the cases that depend on parameter rows use
// RealmParamWorld.
class RealmAccessors : public realm_world::RealmWorld {};

TEST_F(RealmAccessors, IndicesOutsideTheirRangesGiveNone) {
  Serve(5, 3);
  Live(5)->byte25 = 2;
  struct Case {
    const char* what;
    int32_t got;
    int32_t none;
  };
  // The accessors run while this array is built, so the answers are taken before the setters
  // further down change anything. The bool answers are held as int32_t, where false is 0. The last
  // two rows rely on no player officer having been set yet.
  const Case cases[] = {
      {"influence of -1", GetOfficerInfluence(-1), -1},
      {"influence of 2103", GetOfficerInfluence(2103), -1},
      {"value band of -1", GetOfficerStoredValueBand(-1), -1},
      {"value band of 2103", GetOfficerStoredValueBand(2103), -1},
      {"in play -1", IsOfficerInPlay(-1), false},
      {"in play 2103", IsOfficerInPlay(2103), false},
      {"count of influence 40", CountInfluenceOfficers(40), 0},
      {"count of influence -1", CountInfluenceOfficers(-1), 0},
      {"count in play of influence 40", CountInfluenceOfficersInPlay(40), 0},
      {"partner slot 2", GetPartnerSlot(2), -1},
      {"partner slot -1", GetPartnerSlot(-1), -1},
      {"way of life 100", GetWayOfLifePositionMask(100), 0},
      {"life title 256", GetLifeTitlePositionMask(256), 0},
      {"unlock record 40", IsUnlockRecordSet(40), false},
      {"unlock record -1", IsUnlockRecordSet(-1), false},
      {"position of 2103", GetOfficerPosition(2103), -1},
      {"land of -1", GetOfficerLand(-1), -1},
      {"leader of 2103", GetOfficerLinkedOfficer(2103), -1},
      {"ruler of influence 40", GetInfluenceRuler(40), -1},
      {"ruler of influence -1", GetInfluenceRuler(-1), -1},
      {"position 2 of influence 40", GetInfluenceOfficer2(40), -1},
      {"position 3 of influence 40", GetInfluenceOfficer4(40), -1},
      {"capital of influence 40", GetInfluenceCapitalLand(40), -1},
      {"capital of influence -1", GetInfluenceCapitalLand(-1), -1},
      {"position 7 of influence 40", IsRulerPosition7(40), false},
      {"leaders of influence 40", CountInfluencePosition4Officers(40), 0},
      {"lands of influence 40", CountInfluenceLands(40), 0},
      {"holder of land 24", GetLandHolder(24), -1},
      {"holder of land -1", GetLandHolder(-1), -1},
      {"influence of land 24", GetLandHolderInfluence(24), -1},
      {"ruler of land 24", GetLandHolderRuler(24), -1},
      {"player land without a player", GetPlayerLand(), -1},
      {"player lands without a player", CountPlayerInfluenceLands(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.none) << c.what;
  EXPECT_EQ(GetRealmOfficer(2103), nullptr);
  EXPECT_EQ(GetRealmOfficer(-1), nullptr);

  // The officer in range answers.
  EXPECT_EQ(GetOfficerInfluence(5), 3);
  EXPECT_EQ(GetOfficerStoredValueBand(5), 2);
  // Officer 6 has no person, yet his band is still answered, unlike his influence, which needs a
  // person. Code that wants a living officer's band has to check for the person itself.
  Live(6)->byte25 = 3;
  EXPECT_EQ(GetOfficerStoredValueBand(6), 3) << "read as stored, without a person";
  EXPECT_EQ(CountInfluenceOfficers(3), 1);

  // Setters keep their ranges and need a person.
  SetOfficerInfluence(5, 40);
  SetOfficerInfluence(2103, 1);
  // The refused calls leave the old value in place: influence 40 is one past the last, and officer
  // 2103 is one past the last officer. A rejected value is dropped, not stored as none.
  EXPECT_EQ(GetOfficerInfluence(5), 3);
  SetOfficerInfluence(6, 1);  // no person
  EXPECT_EQ(Live(6)->influence, -1);
  // -1 is the one value outside 0..39 that the setter takes. It clears the membership, so the
  // count of influence 3 drops from 1 to 0.
  SetOfficerInfluence(5, -1);
  EXPECT_EQ(GetOfficerInfluence(5), -1) << "the stored 255 reads -1";
  EXPECT_EQ(CountInfluenceOfficers(3), 0);
  // An index outside the table must not post an event either. DefinitionTablesAndUnlockRecords
  // shows that a valid mark does post one.
  MarkUnlockRecord(40);
  MarkUnlockRecord(-1);
  EXPECT_TRUE(PostedEvents().empty());
}

TEST_F(RealmAccessors, OnlyOfficersWithAPersonCountAndOnlyStateOneIsInPlay) {
  Serve(10, 7);
  Serve(11, 7, 2);  // out of play
  Live(12)->influence = 7;  // no person
  Live(12)->state = 1;
  Serve(13, 7);
  // A person index outside the person table has to count as no person; otherwise the lookup would
  // read past the table.
  GetGameStateRoot()->officerToPerson[13] = 2270;  // beyond the persons
  EXPECT_TRUE(IsOfficerInPlay(10));
  EXPECT_FALSE(IsOfficerInPlay(11));
  EXPECT_FALSE(IsOfficerInPlay(12));
  EXPECT_FALSE(IsOfficerInPlay(13));
  EXPECT_EQ(GetOfficerInfluence(12), -1);
  // Officers 10 and 11 count, since being out of play does not end membership. Officer 12 has the
  // influence byte but no person and officer 13 has an invalid person index, so neither counts. Of
  // the two left only officer 10 has state 1, which makes the in-play count 1.
  EXPECT_EQ(CountInfluenceOfficers(7), 2);
  EXPECT_EQ(CountInfluenceOfficersInPlay(7), 1);
  EXPECT_FALSE(IsOfficer1700InPlay());
  Serve(1700, 7);
  EXPECT_TRUE(IsOfficer1700InPlay());
}

TEST_F(RealmAccessors, ThePlayersPartnersAndCircle) {
  EXPECT_FALSE(HasPartnerInPlay());
  // Asking for -1 must not match a free slot, or "no officer" would pass for a partner.
  EXPECT_FALSE(IsPlayerPartnerOfficer(-1)) << "both slots free";
  EXPECT_EQ(CountPlayerCircleInPlay(), 0);
  EXPECT_FALSE(HasPlayerCircleInPlay());

  Player()->officerPair[1] = 20;
  Serve(20, 0, 2);
  EXPECT_FALSE(HasPartnerInPlay()) << "a partner out of play";
  EXPECT_TRUE(IsPlayerPartnerOfficer(20));
  EXPECT_FALSE(HasPlayerCircleInPlay()) << "a partner out of play";
  Live(20)->state = 1;
  EXPECT_TRUE(HasPartnerInPlay());
  EXPECT_TRUE(HasPlayerCircleInPlay()) << "one partner in play";
  EXPECT_EQ(GetPartnerSlot(1), 20);

  Player()->secondOfficer = 21;
  Serve(21, 0);
  Serve(1700, 0);
  // The three are partner 20, second officer 21 and officer 1700. Officer 1700 belongs to the
  // circle by his index alone, without being in any slot of the player record.
  EXPECT_EQ(CountPlayerCircleInPlay(), 3);

  Player()->playerOfficer = 30;
  Serve(30, 39);
  EXPECT_EQ(GetPlayerOfficerValue(), 39);
  // The byte is written directly because SetOfficerInfluence refuses 40. The getter therefore has
  // to check the range itself and cannot count on the setter having done so.
  Live(30)->influence = 40;
  EXPECT_EQ(GetPlayerOfficerValue(), -1) << "an influence outside 0..39";

  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_EQ(GetPartnerSlot(1), -1);
  EXPECT_FALSE(HasPartnerInPlay());
  EXPECT_EQ(GetPlayerOfficerValue(), -1);
  EXPECT_EQ(CountPlayerCircleInPlay(), 0);
  EXPECT_FALSE(HasPlayerCircleInPlay()) << "no player record";
}

TEST_F(RealmAccessors, InfluencesLandsAndThePlayersPlace) {
  InfluenceRecord* home = GetInfluenceRecord(GetInfluenceTable(), 4);
  home->leader = 40;
  home->second = 41;
  home->third = 42;
  Serve(40, 4);
  Serve(41, 4);
  Serve(42, 4);
  SetOfficerPosition(40, 7);
  SetOfficerPosition(41, 4);
  SetOfficerPosition(42, 4);
  SetOfficerPosition(43, 4);  // position 4 without a person or influence
  EXPECT_EQ(GetInfluenceRuler(4), 40);
  EXPECT_EQ(GetInfluenceOfficer2(4), 41);
  EXPECT_EQ(GetInfluenceOfficer4(4), 42);
  SetOfficerLand(40, 9);
  EXPECT_EQ(GetInfluenceCapitalLand(4), 9) << "the capital is the ruler's land";
  EXPECT_EQ(GetInfluenceCapitalLand(5), -1) << "an influence without a ruler has none";
  EXPECT_TRUE(IsRulerPosition7(4));
  // Officers 41 and 42 make the two. The ruler has position 7, and officer 43 has position 4 but
  // no influence, so a scan by position alone would wrongly give 3.
  EXPECT_EQ(CountInfluencePosition4Officers(4), 2);
  EXPECT_EQ(GetOfficerRulerOfInfluence(42), 40);
  EXPECT_EQ(GetOfficerRulerOfInfluence(43), -1);
  // This accessor goes by the stored byte only, whereas GetOfficerInfluence gives -1 for an
  // officer without a person. The two can therefore disagree about the same officer.
  Live(43)->influence = 4;
  EXPECT_EQ(GetOfficerRulerOfInfluence(43), 40) << "the stored byte, with or without a person";
  Live(43)->influence = 40;
  EXPECT_EQ(GetOfficerRulerOfInfluence(43), -1) << "a byte of 40 or above is none";

  // Lands: the holder's influence decides; a holder outside 0..2102 is none.
  SetLandHolder(0, 41);
  SetLandHolder(23, 42);
  SetLandHolder(5, 2103);  // refused
  SetLandHolder(24, 41);   // refused
  EXPECT_EQ(GetLandHolder(5), -1);
  EXPECT_EQ(GetLandHolderInfluence(23), 4);
  EXPECT_EQ(GetLandHolderRuler(23), 40);
  EXPECT_EQ(GetLandHolderInfluence(1), -1);
  // Lands 0 and 23 count because their holders, 41 and 42, both serve influence 4. The holder need
  // not be the ruler, and a land without a holder belongs to no influence.
  EXPECT_EQ(CountInfluenceLands(4), 2);

  // Officers' lands need a person and a land 0..23.
  SetOfficerLand(41, 23);
  SetOfficerLand(41, 24);
  SetOfficerLand(43, 3);
  EXPECT_EQ(GetOfficerLand(41), 23);
  // Reading the land does not need a person, so the getter returns the raw field. Only the write
  // of 3 was refused.
  EXPECT_EQ(GetOfficerLand(43), Live(43)->extra);
  EXPECT_NE(GetOfficerLand(43), 3);

  // The player's place.
  SetPlayerOfficer(2103);
  EXPECT_EQ(GetPlayerOfficerIndex(), -1);
  SetPlayerOfficer(41);
  // The player's land and land count follow from officer 41: he stands on land 23, and his
  // influence 4 holds lands 0 and 23.
  EXPECT_EQ(GetPlayerLand(), 23);
  EXPECT_EQ(CountPlayerInfluenceLands(), 2);
  Player()->secondOfficer = 42;
  EXPECT_TRUE(IsSecondOfficer(42));
  EXPECT_FALSE(IsSecondOfficer(41));

  // The first empty influence; none when all 40 are used.
  EXPECT_EQ(FindUnusedInfluence(), 0);
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) GetInfluenceRecord(GetInfluenceTable(), i)->leader = 7;
  EXPECT_EQ(FindUnusedInfluence(), -1);
  // A leader of 2103 is past the last officer and reads as none, so influence 39 is free again
  // although its field is not -1. The scan has to check the leader's range, not just compare with
  // -1.
  GetInfluenceRecord(GetInfluenceTable(), 39)->leader = 2103;
  EXPECT_EQ(FindUnusedInfluence(), 39);
}

TEST_F(RealmAccessors, SeasonsFollowTheMonthCounter) {
  struct Case {
    uint16_t months;
    int32_t season;
  };
  // Month index (m + 11) mod 12: 1 is January (winter), 4 April (spring).
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{3, 0}, Case{6, 1}, Case{9, 2}, Case{12, 3}, Case{13, 3},
                       Case{15, 0}}) {
    // Counter 6 gives index (6 + 11) mod 12 = 5 and season 1; counter 15 gives index 2 and season
    // 0, the same as counter 3 a year earlier. Counter 0 wraps to index 11, so it lands in season
    // 3 without a negative remainder.
    Calendar()->monthCount = c.months;
    EXPECT_EQ(GetMonthCounter(), c.months);
    EXPECT_EQ(GetSeason(), c.season) << c.months;
  }
  // Without the calendar the counter reads 0, and the season follows from that as in the first row
  // above: index 11, season 3.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_CALENDAR);
  EXPECT_EQ(GetMonthCounter(), 0);
  EXPECT_EQ(GetSeason(), 3);
}

TEST_F(RealmAccessors, DefinitionTablesAndUnlockRecords) {
  // The masks are the words at byte 24 of a way of life and 12 of a title.
  const uint16_t mask = 0x0203;
  // The word is copied in by offset, into the last record of each table, so the end of the index
  // range is covered too. Its two bytes differ, so reading one byte or swapping them would show
  // up.
  std::memcpy(reinterpret_cast<uint8_t*>(&GetRealmTable0()->records[99]) + 24, &mask, sizeof mask);
  std::memcpy(reinterpret_cast<uint8_t*>(&GetWorkRecord28Table()->records[255]) + 12, &mask, sizeof mask);
  EXPECT_EQ(GetWayOfLifePositionMask(99), 0x0203);
  EXPECT_EQ(GetWayOfLifePositionMask(0), 0);
  EXPECT_EQ(GetLifeTitlePositionMask(255), 0x0203);

  EXPECT_FALSE(IsUnlockRecordSet(3));
  MarkUnlockRecord(3);
  EXPECT_TRUE(IsUnlockRecordSet(3));
  EXPECT_EQ(PostedEvents(), std::vector<int32_t>{13});

  ReleaseGameSingleton(GAME_SINGLETON_FORCE_SLOTS);
  ReleaseGameSingleton(GAME_SINGLETON_REALM_TABLE0);
  EXPECT_FALSE(IsUnlockRecordSet(3));
  EXPECT_EQ(GetWayOfLifePositionMask(99), 0);
  // The posted events add up over the case, so a size still at 1 means that marking without the
  // table posted nothing.
  MarkUnlockRecord(3);
  EXPECT_EQ(PostedEvents().size(), 1u);
}

// The alliance term is the entry's third byte, read unsigned; the attitude
// its fourth, read signed; each influence keeps its own entry about the
// other.
TEST_F(RealmAccessors, RelationEntriesGiveTheAllianceTermAndTheAttitude) {
  InfluenceTable* table = GetInfluenceTable();
  RelationEntry* entry = &GetInfluenceRecord(table, 4)->relations[9];
  entry->byte0 = 1;
  entry->relation = 2;
  // Both values have the top bit set so that the signedness shows: 200 would read -56 if signed,
  // and 0xFE would read 254 if unsigned. The two bytes before them hold other values, so an offset
  // error shows as well.
  entry->byte2 = 200;
  entry->byte3 = 0xFE;
  EXPECT_EQ(GetInfluenceAllianceTerm(4, 9), 200);
  EXPECT_EQ(GetInfluenceGoodwill(4, 9), -2);
  EXPECT_EQ(GetInfluenceAllianceTerm(9, 4), 0) << "the other side's entry is its own";
  const std::pair<int32_t, int32_t> outside[] = {{40, 9}, {4, 40}, {-1, 9}, {4, -1}};
  for (const auto& [holder, other] : outside) {
    EXPECT_EQ(GetInfluenceAllianceTerm(holder, other), 0) << holder << "/" << other;
    EXPECT_EQ(GetInfluenceGoodwill(holder, other), 0) << holder << "/" << other;
  }
}

TEST_F(RealmAccessors, LandSlotsAndRequestRowsAreReachedByTheirOwnIndices) {
  RealmCalendarBlock* calendar = Calendar();
  // A new realm's slots are all free: none holds a request or names an
  // officer.
  for (int32_t n = 0; n < kRealmLandSlots; ++n) {
    EXPECT_EQ(GetLandSlotRow(GetLandSlot(n)), -1) << n;
    EXPECT_EQ(GetLandSlotOfficer(GetLandSlot(n)), -1) << n;
  }
  EXPECT_EQ(GetLandSlot(0), &calendar->slots[0][0]);
  EXPECT_EQ(GetLandSlot(8 * 5 + 3), &calendar->slots[5][3]) << "slot s of land l is 8 l + s";
  // 191 is 8 * 23 + 7, the last slot of the last land. 192 is the first index past the end and
  // must give null, not a pointer beyond the array.
  EXPECT_EQ(GetLandSlot(191), &calendar->slots[23][7]);
  EXPECT_EQ(GetLandRequestSlot(5, 3), GetLandSlot(43));
  for (int32_t n : {-1, 192, 1000}) EXPECT_EQ(GetLandSlot(n), nullptr) << n;

  EXPECT_EQ(GetRealmRecord64(0), &GetRealmTable6()->records[0]);
  EXPECT_EQ(GetRealmRecord64(63), &GetRealmTable6()->records[63]);
  EXPECT_EQ(GetRealmRecord64(64), nullptr);
  EXPECT_EQ(GetRealmRecord64(-1), nullptr);

  ReleaseGameSingleton(GAME_SINGLETON_REALM_CALENDAR);
  EXPECT_EQ(GetLandSlot(0), nullptr);
  EXPECT_EQ(GetLandRequestSlot(0, 0), nullptr);
}

TEST_F(RealmAccessors, TheRelationValueIsTheSignedRelationByteOfTheHoldersEntry) {
  RelationEntry* entry = &GetInfluenceRecord(GetInfluenceTable(), 4)->relations[9];
  entry->byte0 = 7;
  entry->relation = -5;
  entry->byte2 = 9;
  EXPECT_EQ(GetInfluenceRelation(4, 9), -5);
  // A negative relation counts as set, so the test is for nonzero, not for a value above 0.
  EXPECT_TRUE(IsInfluenceRelationSet(4, 9));
  EXPECT_EQ(GetInfluenceRelation(9, 4), 0) << "the other side's entry is its own";
  EXPECT_FALSE(IsInfluenceRelationSet(9, 4));
  const std::pair<int32_t, int32_t> outside[] = {{40, 9}, {4, 40}, {-1, 9}, {4, -1}};
  for (const auto& [a, b] : outside) EXPECT_EQ(GetInfluenceRelation(a, b), 0) << a << "/" << b;
}

TEST_F(RealmAccessors, RecordGettersReachTheirOwnEntriesAndGiveNullOutside) {
  InfluenceTable* influences = GetInfluenceTable();
  EXPECT_EQ(GetInfluenceRecord(0), &influences->records[0]);
  EXPECT_EQ(GetInfluenceRecord(39), &influences->records[39]);
  EXPECT_EQ(GetRealmInfluence(39), GetInfluenceRecord(39));
  RealmTable2* sides = GetRealmTable2();
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(GetLandSideRecord(0), &sides->records[0]);
  EXPECT_EQ(GetLandSideRecord(23), &sides->records[23]);
  for (int32_t n : {-1, 40, 1000}) EXPECT_EQ(GetInfluenceRecord(n), nullptr) << n;
  // 255 is what a stored byte of -1 becomes when read unsigned, so it has to be refused like any
  // index past 23.
  for (int32_t n : {-1, 24, 255}) EXPECT_EQ(GetLandSideRecord(n), nullptr) << n;

  GetLandRecord(4)->rulingOfficer = 77;
  EXPECT_EQ(GetLandHolderChecked(4), 77);
  EXPECT_EQ(GetLandHolderChecked(24), -1);

  ReleaseGameSingleton(GAME_SINGLETON_REALM_TABLE2);
  ReleaseGameSingleton(GAME_SINGLETON_INFLUENCE_TABLE);
  EXPECT_EQ(GetLandSideRecord(0), nullptr);
  EXPECT_EQ(GetInfluenceRecord(0), nullptr);
}

TEST_F(RealmAccessors, AStrategyEventIsDefinedWhileItsEventWordIsBelowAThousand) {
  RealmTable14* table = GetRealmTable14();
  ASSERT_NE(table, nullptr);
  const auto setWord = [table](int32_t event, uint16_t word) {
    std::memcpy(table->records[event].bytes, &word, sizeof word);
  };
  setWord(0, 0);
  setWord(5, 999);
  setWord(6, 1000);
  // 0xFFFF has to be compared unsigned. Read as signed it would be -1, below 1000, and the event
  // would wrongly count as defined.
  setWord(575, 0xFFFF);
  EXPECT_TRUE(IsStrategyEventDefined(0));
  EXPECT_TRUE(IsStrategyEventDefined(5));
  EXPECT_FALSE(IsStrategyEventDefined(6));
  EXPECT_FALSE(IsStrategyEventDefined(575));
  for (int32_t n : {-1, 576, 577}) EXPECT_FALSE(IsStrategyEventDefined(n)) << n;
  ReleaseGameSingleton(GAME_SINGLETON_REALM_TABLE14);
  EXPECT_FALSE(IsStrategyEventDefined(0));
}

TEST_F(RealmAccessors, TheTargetLandIsThatOfAUsedInfluenceOnly) {
  RuleFrom(3, 10, 4);
  InfluenceRecord* record = GetInfluenceRecord(3);
  record->state.landBytes[1] = 7;
  record->state.landBytes[0] = 2;
  EXPECT_EQ(GetInfluenceTargetLand(3), 7) << "the target, not the land the front starts from";
  record->state.landBytes[1] = static_cast<int8_t>(-1);
  EXPECT_EQ(GetInfluenceTargetLand(3), -1) << "the stored 255 reads as none";
  // The target is put back first, so the -1 that follows can come only from the missing leader and
  // not from the byte.
  record->state.landBytes[1] = 7;
  record->leader = -1;
  EXPECT_EQ(GetInfluenceTargetLand(3), -1) << "an empty influence aims at nothing, whatever it keeps";
  for (int32_t n : {-1, 40}) EXPECT_EQ(GetInfluenceTargetLand(n), -1) << n;
}

TEST_F(RealmAccessors, AReleasedWorkAreaGivesEveryAccessorItsNoneAnswer) {
  RuleFrom(3, 10, 4);
  SetPlayerOfficer(10);
  Calendar()->monthCount = 14;
  ReleaseRealmWorkArea();
  struct Case {
    const char* what;
    int32_t got;
    int32_t none;
  };
  const Case cases[] = {
      {"ruler", GetInfluenceRuler(3), -1},
      {"position 2", GetInfluenceOfficer2(3), -1},
      {"target land", GetInfluenceTargetLand(3), -1},
      {"holder", GetLandHolder(4), -1},
      {"player officer", GetPlayerOfficerIndex(), -1},
      {"partner slot", GetPartnerSlot(0), -1},
      {"month counter", GetMonthCounter(), 0},
      {"season of month index 0", GetSeason(), 3},
      {"lands of the influence", CountInfluenceLands(3), 0},
      {"relation", GetInfluenceRelation(3, 4), 0},
      {"second officer", IsSecondOfficer(-1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.none) << c.what;
  EXPECT_EQ(GetLandSlot(0), nullptr);
  EXPECT_EQ(GetLandSideRecord(0), nullptr);
  EXPECT_EQ(GetRealmRecord64(0), nullptr);
  // The officers are the master data's and stay.
  EXPECT_NE(GetRealmOfficer(10), nullptr);
  // Officer data outlives the work area, so an officer can still name influence 3 while that
  // influence's ruler already reads -1. After a release, an influence index from an officer does
  // not mean there is a record behind it.
  EXPECT_EQ(GetOfficerInfluence(10), 3);
}

// The player (officer 30) rules influence 2 and holds `lands` lands.
class RealmProgressLevel : public RealmAccessors {
 protected:
  void PlayerHolds(int32_t lands) {
    Serve(30, 2);
    SetPlayerOfficer(30);
    // Every land is written, the ones past the count back to -1, so a table row never inherits
    // lands from the row before it.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = land < lands ? 30 : -1;
  }
  static void Months(int32_t turnLengthClass, int32_t months) {
    Calendar()->setting = static_cast<uint8_t>(turnLengthClass);
    Calendar()->monthCount = static_cast<uint16_t>(months);
  }
};

TEST_F(RealmProgressLevel, TheLevelIsThePeriodsElapsedOrHalfAgainTheLandsCappedAtThirty) {
  struct Case {
    const char* what;
    int32_t turnLengthClass, months, lands, level, monthsIntoPeriod;
  };
  const Case cases[] = {
      {"the first month", 0, 1, 0, 0, 1},
      {"class 2: a year of 12", 2, 25, 0, 2, 1},
      {"class 3: periods of 6", 3, 25, 0, 4, 1},
      {"class 4: periods of 4", 4, 25, 0, 6, 1},
      {"class 5: periods of 4", 5, 24, 0, 6, 0},
      {"a class past the last counts 12", 9, 25, 0, 2, 1},
      {"three lands give 4", 0, 13, 3, 4, 1},
      {"the periods win over few lands", 3, 60, 1, 10, 0},
      {"many months stop at 30", 5, 998, 0, 30, 2},
      {"every land stops at 30", 0, 1, 24, 30, 1},
  };
  // The level is the larger of months / period and 3 * lands / 2, both rounded down, capped at 30.
  // With 13 months and 3 lands that is max(13 / 12 = 1, 9 / 2 = 4) = 4. The second result is
  // months mod period whichever side wins, and the cap does not touch it: 998 months in periods of
  // 4 leave 2.
  for (const Case& c : cases) {
    PlayerHolds(c.lands);
    Months(c.turnLengthClass, c.months);
    int32_t into = -1;
    EXPECT_EQ(GetRealmProgressLevel(&into), c.level) << c.what;
    EXPECT_EQ(into, c.monthsIntoPeriod) << c.what;
    EXPECT_EQ(GetRealmProgressLevel(), c.level) << c.what << ": without the second result";
  }
  // Without the calendar no month has passed; the lands still count.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_CALENDAR);
  // Only the lands are set here, since Months writes through the calendar that was just released.
  // The period falls back to 12, and four lands give 3 * 4 / 2 = 6.
  PlayerHolds(4);
  int32_t into = -1;
  EXPECT_EQ(GetMonthsPerPeriod(), 12);
  EXPECT_EQ(GetRealmProgressLevel(&into), 6);
  EXPECT_EQ(into, 0);
}

TEST_F(RealmProgressLevel, AStageLevelLeansOnItsOwnLevelByteOnlyForTheRealmStages) {
  struct Case {
    const char* what;
    int32_t stage, levelByte, months, lands, level;
  };
  // Class 0 throughout: the progress level is months / 12 or 3 x lands / 2.
  const Case cases[] = {
      {"the byte leads at the start", 40, 31, 1, 0, 15},
      {"byte and progress add up", 80, 20, 60, 0, 11},
      {"the progress leads", 119, 2, 120, 0, 10},
      {"a level past the byte's range has none", 60, 32, 60, 0, 0},
      {"a negative byte has none", 60, -1, 60, 0, 0},
      {"a stage before the realm's", 39, 20, 60, 0, 0},
      {"a stage after the realm's", 120, 20, 60, 0, 0},
      {"never above 30", 100, 31, 1, 24, 30},
  };
  // Stages 40 to 119 have a level, and level bytes from 0 to 31 are accepted. With no progress, a
  // byte of 31 gives 15, half of it rounded down. A byte of 20 with 60 months, a progress of 5,
  // gives 11, more than either half the byte or the progress alone. A stage or byte outside its
  // range gives 0 whatever the progress.
  for (const Case& c : cases) {
    PlayerHolds(c.lands);
    Months(0, c.months);
    StageInfoRecord* record = GetStageInfoRecord(GetStageInfoTable(), c.stage);
    ASSERT_NE(record, nullptr) << c.what;
    record->byte3 = static_cast<int8_t>(c.levelByte);
    EXPECT_EQ(GetStageLevel(c.stage), c.level) << c.what;
  }
  EXPECT_EQ(GetStageLevel(-1), 0);
  EXPECT_EQ(GetStageLevel(256), 0);
}

// Row 153 sets the land values' ceiling: 20 whole units, so at most 19.
class RealmLandValues : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{153, 20000}});
  }
};

TEST_F(RealmLandValues, RaisingALandKeepsItsValueBetweenZeroAndOneBelowTheCeiling) {
  struct Case {
    int32_t from, amount, to;
  };
  // The sum has to be limited before it is cut to a byte: 19 plus the smallest int32_t has the low
  // byte 19, but the result must be 0. That smallest value is spelled as a subtraction because
  // 2147483648 does not fit an int.
  for (const Case c : {Case{5, 10, 15}, Case{15, 10, 19}, Case{19, 1, 19}, Case{5, -3, 2}, Case{5, -100, 0},
                       Case{0, 2147483647, 19}, Case{19, -2147483647 - 1, 0}}) {
    GetLandRecord(6)->bytes[0] = static_cast<uint8_t>(c.from);
    EXPECT_EQ(RaiseLandLevel(6, c.amount), c.to) << c.from << " + " << c.amount;
    EXPECT_EQ(GetLandRecord(6)->bytes[0], c.to) << c.from << " + " << c.amount;
  }
  EXPECT_EQ(RaiseLandLevel(24, 5), 0);
  EXPECT_EQ(RaiseLandLevel(-1, 5), 0);
}

TEST_F(RealmAccessors, ClearingTheShieldEmptiesOnlyTheFirstSlotThatHoldsIt) {
  struct Case {
    const char* what;
    uint8_t before[2];
    bool cleared;
    uint8_t after[2];
  };
  const Case cases[] = {
      {"in the second slot", {3, kSiegeShieldSpecialty}, true, {3, 0}},
      {"in both: the first goes", {kSiegeShieldSpecialty, kSiegeShieldSpecialty}, true, {0, kSiegeShieldSpecialty}},
      {"none", {3, 255}, false, {3, 255}},
  };
  for (const Case& c : cases) {
    LandRecord* land = GetLandRecord(11);
    land->stateBytes[0] = c.before[0];
    land->stateBytes[1] = c.before[1];
    EXPECT_EQ(ClearLandFacilityKind7(11), c.cleared) << c.what;
    EXPECT_EQ(land->stateBytes[0], c.after[0]) << c.what;
    EXPECT_EQ(land->stateBytes[1], c.after[1]) << c.what;
    // Clearing one slot does not guarantee that the land has lost the specialty. With it in both
    // slots the call returns true, the second slot keeps it, and this query still answers true.
    EXPECT_EQ(LandHasSpecialtyKind7(11), c.after[0] == kSiegeShieldSpecialty || c.after[1] == kSiegeShieldSpecialty)
        << c.what;
  }
  EXPECT_FALSE(ClearLandFacilityKind7(24));
  EXPECT_FALSE(ClearLandFacilityKind7(-1));
}

}  // namespace

// Rows 150..153 are the band thresholds; the value and the thresholds are
// compared unsigned, and the first threshold the value stays below gives
// its band, so a band never depends on the thresholds after it.
class RealmValueBands : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Row 153 is set below row 152 on purpose, giving thresholds of 10, 20, 40 and 30. Value 35
    // stops at 40 and is band 2 although it is above 30. Band 3 cannot occur with these rows, as
    // it would need a value of at least 40 and below 30.
    Start({{150, 10000}, {151, 20000}, {152, 40000}, {153, 30000}});
  }
};

TEST_F(RealmValueBands, TheFirstThresholdTheValueStaysBelowGivesTheBand) {
  struct Case {
    int32_t value, band;
  };
  // A value equal to a threshold belongs to the next band, so 9 gives 0 and 10 gives 1. Negative
  // values turn into huge unsigned ones, -1 into 4294967295, and end in the top band 4 instead of
  // band 0.
  for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{20, 2}, Case{35, 2}, Case{39, 2},
                       Case{40, 4}, Case{1000, 4}, Case{-1, 4}, Case{-2147483647 - 1, 4}}) {
    EXPECT_EQ(GetValueBand5(c.value), c.band) << c.value;
  }
}
