// The history writers of the player record: each takes the first free
// entry of its list and drops the entry when the list is full, stores only
// the fields within range, and the single records are overwritten.

#include "game/realm/history_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/data/state/player_block.h"
#include "game/data/state/realm_player_record.h"
#include "tests/game/realm/realm_world.h"

namespace history_entries_test {

// Checks the writers of the player's history block by calling them and reading the block's fields
// and texts directly. InitPlayerBlock empties the block at the start of each case, since the
// entries fill in order and what an earlier call stored decides where the next one lands. The
// officer lists share one table-driven test, while the land list, the single records and the value
// row have their own. The last test runs without the fixture, so that the writers meet no player
// record at all.
class HistoryEntries : public realm_world::RealmWorld {
 protected:
  static PlayerBlock& Block() { return Player()->player; }
};

// The officer lists: the pair record (2), the four record (4) and the
// officer events (200) fill in order and drop what does not fit.
TEST_F(HistoryEntries, OfficerListsTakeTheFirstFreeEntryUntilFull) {
  // Gives lists with different layouts one shape: a writer, the number of entries, and accessors
  // for the officers, stamps and texts. The lambdas capture nothing, which lets them convert to
  // plain function pointers.
  struct Case {
    const char* name;
    int32_t entries;
    void (*add)(int32_t stamp, const char* name, int32_t officer);
    const int16_t* (*officers)(const PlayerBlock&);
    const uint16_t* (*stamps)(const PlayerBlock&);
    PLAYER_BLOCK_TEXT_ID text;
  };
  // The two event writers take a fourth argument, so lambdas fix it to position 3 and land 4, both
  // valid; a refused entry is then due to the officer or the stamp.
  const Case cases[] = {
      {"pair record", kPairRecordEntries, &AddPairRecordEntry, [](const PlayerBlock& b) { return b.pairOfficers; },
       [](const PlayerBlock& b) { return b.pairValues; }, PLAYER_BLOCK_PAIR_NAME},
      {"four record", kFourRecordEntries, &AddFourRecordEntry, [](const PlayerBlock& b) { return b.quadOfficers; },
       [](const PlayerBlock& b) { return b.quadValues; }, PLAYER_BLOCK_QUAD_NAME},
      {"officer events", kPlayerBlockListEntries,
       [](int32_t stamp, const char* name, int32_t officer) { AddOfficerEventEntry(stamp, name, officer, 3); },
       [](const PlayerBlock& b) { return b.listAOfficers; }, [](const PlayerBlock& b) { return b.listAThird; },
       PLAYER_BLOCK_LIST_A_NAME},
      {"officer-land events", kPlayerBlockListEntries,
       [](int32_t stamp, const char* name, int32_t officer) { AddOfficerLandEventEntry(stamp, name, officer, 4); },
       [](const PlayerBlock& b) { return b.listBOfficers; }, [](const PlayerBlock& b) { return b.listBFirst; },
       PLAYER_BLOCK_LIST_B_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitPlayerBlock(&Block());
    c.add(1000, "late", 2103);  // nothing in range: the entry stays free
    EXPECT_EQ(c.officers(Block())[0], -1);
    EXPECT_EQ(c.stamps(Block())[0], 0);
    // The chronology lists an entry by its stamp: an entry without an
    // officer must leave the free entry untouched.
    c.add(12, "ghost", -1);
    EXPECT_EQ(c.officers(Block())[0], -1);
    EXPECT_EQ(c.stamps(Block())[0], 0) << "an entry without an officer is not written";
    EXPECT_STREQ(GetPlayerBlockText(&Block(), c.text, 0), "");
    // For the officer events this shows that the valid position 3 was not stored either when the
    // officer was missing.
    EXPECT_EQ(Block().listASixth[0], -1);
    c.add(999, "first", 7);
    EXPECT_EQ(c.officers(Block())[0], 7);
    EXPECT_EQ(c.stamps(Block())[0], 999);
    EXPECT_STREQ(GetPlayerBlockText(&Block(), c.text, 0), "first");
    // Entry i receives officer 100 + i, so a list of two ends with 101. Officer 50 is used nowhere
    // else, and finding him in any entry would mean that the full list was overwritten.
    for (int32_t i = 1; i < c.entries; ++i) c.add(i, "next", 100 + i);
    EXPECT_EQ(c.officers(Block())[c.entries - 1], 100 + c.entries - 1);
    c.add(5, "dropped", 50);
    for (int32_t i = 0; i < c.entries; ++i) EXPECT_NE(c.officers(Block())[i], 50) << "a full list drops the entry";
  }
}

TEST_F(HistoryEntries, OfficerEventsKeepAPositionOnlyWithinRange) {
  // Positions 0 to 9 are kept, and a value outside that range leaves the field at -1. The officer
  // is valid in each case, so an entry is taken every time and the index moves on with the calls.
  const struct {
    int32_t position;
    int8_t stored;
  } cases[] = {{0, 0}, {9, 9}, {-1, -1}, {10, -1}, {-2, -1}};
  InitPlayerBlock(&Block());
  int32_t entry = 0;
  for (const auto& c : cases) {
    AddOfficerEventEntry(1, "x", 20 + entry, c.position);
    EXPECT_EQ(Block().listASixth[entry], c.stored) << "position " << c.position;
    ++entry;
  }
}

TEST_F(HistoryEntries, OfficerLandEventsKeepALandOnlyWithinRange) {
  // Lands 0 to 23 are kept and 255 stands for no land. Unlike in the plain land list, a bad land
  // does not cost the entry, because the officer alone makes it used.
  const struct {
    int32_t land;
    uint8_t stored;
  } cases[] = {{0, 0}, {23, 23}, {24, 255}, {-1, 255}};
  InitPlayerBlock(&Block());
  int32_t entry = 0;
  for (const auto& c : cases) {
    AddOfficerLandEventEntry(3, "x", 20 + entry, c.land);
    EXPECT_EQ(Block().listBOfficers[entry], 20 + entry) << "land " << c.land;
    EXPECT_EQ(Block().listBFourth[entry], c.stored) << "land " << c.land;
    ++entry;
  }
}

TEST_F(HistoryEntries, LandEventsNeedALand) {
  InitPlayerBlock(&Block());
  // A free entry is recognised by land 255, so a call without a valid land must not use one up:
  // land 23 still goes into entry 0.
  AddLandEventEntry(12, 24);
  AddLandEventEntry(12, -1);
  EXPECT_EQ(Block().listASecond[0], 255) << "no land, no entry";
  AddLandEventEntry(12, 23);
  // Land 0 is valid and takes the second entry even though its stamp is refused; the stamp field
  // keeps its initial 0.
  AddLandEventEntry(1000, 0);
  EXPECT_EQ(Block().listASecond[0], 23);
  EXPECT_EQ(Block().listAFirst[0], 12);
  EXPECT_EQ(Block().listASecond[1], 0);
  EXPECT_EQ(Block().listAFirst[1], 0) << "a stamp of 1000 is not stored";
  for (int32_t i = 2; i < kPlayerBlockListEntries; ++i) AddLandEventEntry(i, 5);
  AddLandEventEntry(3, 6);
  for (int32_t i = 0; i < kPlayerBlockListEntries; ++i) EXPECT_NE(Block().listASecond[i], 6);
}

TEST_F(HistoryEntries, SingleRecordsAreOverwritten) {
  InitPlayerBlock(&Block());
  SetSingleRecord1(10, "one", 30);
  SetSingleRecord1(11, "two", 31);
  EXPECT_EQ(Block().valueA, 11);
  EXPECT_EQ(Block().officerA, 31);
  EXPECT_STREQ(GetPlayerBlockText(&Block(), PLAYER_BLOCK_NAME_A, 0), "two");
  SetSingleRecord3(12, "three", 32);
  // Each field is judged by itself: the new name replaces the old one while number and officer
  // stay, so the record then mixes data of two calls.
  SetSingleRecord3(1000, "four", -1);
  EXPECT_EQ(Block().valueC, 12) << "out-of-range fields keep what they held";
  EXPECT_EQ(Block().officerC, 32);
  EXPECT_STREQ(GetPlayerBlockText(&Block(), PLAYER_BLOCK_NAME_C, 0), "four");
}

TEST_F(HistoryEntries, SingleRecord2HoldsSixteenBytesOfData) {
  InitPlayerBlock(&Block());
  // Of the 19 characters, A to M fill the 13 bytes of the name, N to P the 3 spare bytes, and Q to
  // S are cut off. The full name field has no terminator, hence the comparison by memcmp.
  SetSingleRecord2(14, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(Block().valueB, 14);
  EXPECT_EQ(std::memcmp(Block().nameB, "ABCDEFGHIJKLM", 13), 0);
  EXPECT_EQ(std::memcmp(Block().spareB, "NOP", 3), 0) << "the data runs on past the name field";
  EXPECT_EQ(Block().valueC, 0) << "and no further";
  SetSingleRecord2(15, "Ab");
  EXPECT_STREQ(GetPlayerBlockText(&Block(), PLAYER_BLOCK_NAME_B, 0), "Ab");
  EXPECT_EQ(Block().spareB[0], 0) << "the old data is cleared";
  // A null text is accepted and empties the name.
  SetSingleRecord2(16, nullptr);
  EXPECT_EQ(Block().nameB[0], 0);
}

TEST_F(HistoryEntries, TheValueRowTakesValuesBelow1000ByIndex) {
  InitPlayerBlock(&Block());
  // Indexes 0 and 255 and the value 999 are the outermost that are accepted. The four calls after
  // them each break one limit, by index or by value, and must change nothing.
  SetValueRowEntry(0, 999);
  SetValueRowEntry(255, 1);
  SetValueRowEntry(256, 2);
  SetValueRowEntry(-1, 2);
  SetValueRowEntry(1, 1000);
  SetValueRowEntry(2, -1);
  EXPECT_EQ(Block().values256[0], 999);
  EXPECT_EQ(Block().values256[255], 1);
  EXPECT_EQ(Block().values256[1], 0);
  EXPECT_EQ(Block().values256[2], 0);
  EXPECT_EQ(Block().quadValues[0], 0) << "index 256 is outside the row";
}

// A plain TEST needs a suite name of its own, as it cannot share one with TEST_F. The assertion
// comes first because the calls prove something only while there is no record; they pass if none
// of them touches the null pointer.
TEST(HistoryEntriesWithoutRecord, WritersDoNothing) {
  ASSERT_EQ(GetRealmPlayerRecord(), nullptr);
  AddLandEventEntry(1, 1);
  AddOfficerEventEntry(1, "x", 1, 1);
  AddPairRecordEntry(1, "x", 1);
  AddFourRecordEntry(1, "x", 1);
  SetSingleRecord1(1, "x", 1);
  SetSingleRecord2(1, "x");
  SetSingleRecord3(1, "x", 1);
  SetValueRowEntry(1, 1);
}

}  // namespace history_entries_test
