/*
 * Checks the accessors of a PlayerBlock, the numeric fields through one table of cases and the
 * texts and the officer D test by hand. Each test initialises its own block on the stack, so no
 * state passes from one test to another. Writes go through the setters and are read back through
 * the getters, while a few checks look at the raw members to catch stray changes.
 */
#include "game/data/state/player_block.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One row per field id. A field with a single value has lastEntry 0, so entry 1 is already outside
// it.
struct PlayerFieldCase {
  const char* name;
  PLAYER_BLOCK_FIELD_ID id;
  int32_t lastEntry;
  int32_t initial;   // read after InitPlayerBlock
  int32_t accepted;  // a value the setter takes
  int32_t refused;   // a value it ignores
  int32_t outside;   // read for an entry past the end
};

// In each row accepted differs from initial, otherwise the read after the store would pass even if
// nothing had been written.
const PlayerFieldCase kPlayerFields[] = {
    {"list A first", PLAYER_BLOCK_LIST_A_FIRST, 199, 0, 999, 1000, 0},
    {"list A second", PLAYER_BLOCK_LIST_A_SECOND, 199, -1, 23, 24, -1},
    {"list A third", PLAYER_BLOCK_LIST_A_THIRD, 199, 0, 999, -1, 0},
    {"list A officer", PLAYER_BLOCK_LIST_A_OFFICER, 199, -1, 2102, 2103, -1},
    {"list A sixth", PLAYER_BLOCK_LIST_A_SIXTH, 199, -1, 9, 10, -1},
    {"pair value", PLAYER_BLOCK_PAIR_VALUE, 1, 0, 999, 1000, 0},
    {"pair officer", PLAYER_BLOCK_PAIR_OFFICER, 1, -1, 0, -2, -1},
    {"value A", PLAYER_BLOCK_VALUE_A, 0, 0, 5, 1000, 0},
    {"officer A", PLAYER_BLOCK_OFFICER_A, 0, -1, 7, 2103, -1},
    {"values 256", PLAYER_BLOCK_VALUES_256, 255, 0, 999, 1000, 0},
    {"quad officer", PLAYER_BLOCK_QUAD_OFFICER, 3, -1, 2102, 2103, -1},
    {"list B fourth", PLAYER_BLOCK_LIST_B_FOURTH, 199, -1, 0, 255, -1},
    {"list B officer", PLAYER_BLOCK_LIST_B_OFFICER, 199, -1, 1, 3000, -1},
    {"officer D", PLAYER_BLOCK_OFFICER_D, 0, -1, 2, -5, -1},
    {"value D", PLAYER_BLOCK_VALUE_D, 0, 0, 999, 1000, 0},
    {"value E", PLAYER_BLOCK_VALUE_E, 0, -1, 99, 100, -1},
};

TEST(PlayerBlockTest, FieldAccessorsKeepEntriesAndValuesInTheirSets) {
  for (const PlayerFieldCase& c : kPlayerFields) {
    SCOPED_TRACE(c.name);
    PlayerBlock block;
    InitPlayerBlock(&block);
    // The copy is compared as a whole after three ignored writes, so a change to a neighbouring
    // field fails too, not just one to the field under test.
    const PlayerBlock before = block;
    EXPECT_EQ(GetPlayerBlockField(&block, c.id, c.lastEntry), c.initial);
    SetPlayerBlockField(&block, c.id, c.refused, c.lastEntry);
    // The value is a valid one here, so only the entry can be the reason for ignoring it: for list
    // A that is entry 200, then -1.
    SetPlayerBlockField(&block, c.id, c.accepted, c.lastEntry + 1);
    SetPlayerBlockField(&block, c.id, c.accepted, -1);
    EXPECT_EQ(std::memcmp(&before, &block, sizeof block), 0);
    SetPlayerBlockField(&block, c.id, c.accepted, c.lastEntry);
    EXPECT_EQ(GetPlayerBlockField(&block, c.id, c.lastEntry), c.accepted);
    EXPECT_EQ(GetPlayerBlockField(&block, c.id, c.lastEntry + 1), c.outside);
    EXPECT_EQ(GetPlayerBlockField(nullptr, c.id, 0), c.outside);
  }
}

TEST(PlayerBlockTest, OfficerDTestAndOfficerNone) {
  PlayerBlock block;
  InitPlayerBlock(&block);
  EXPECT_FALSE(HasPlayerBlockOfficerD(&block));
  // 0 counts as an officer; -1 is what marks none.
  SetPlayerBlockField(&block, PLAYER_BLOCK_OFFICER_D, 0);
  EXPECT_TRUE(HasPlayerBlockOfficerD(&block));
  SetPlayerBlockField(&block, PLAYER_BLOCK_OFFICER_D, -1);
  EXPECT_FALSE(HasPlayerBlockOfficerD(&block));
  EXPECT_FALSE(HasPlayerBlockOfficerD(nullptr));
}

TEST(PlayerBlockTest, TextsStoreOnlyWhatFitsAndNeverReadPastTheirField) {
  PlayerBlock block;
  InitPlayerBlock(&block);
  SetPlayerBlockText(&block, PLAYER_BLOCK_LIST_B_NAME, "\xA4\x40\xA4\x41", 199);
  EXPECT_STREQ(GetPlayerBlockText(&block, PLAYER_BLOCK_LIST_B_NAME, 199), "\xA4\x40\xA4\x41");
  // Exactly 12 characters still fit, while the 13 of the next text do not.
  SetPlayerBlockText(&block, PLAYER_BLOCK_NAME_A, "twelve bytes");
  EXPECT_STREQ(GetPlayerBlockText(&block, PLAYER_BLOCK_NAME_A), "twelve bytes");
  // Too long: the field is cleared and nothing stored.
  SetPlayerBlockText(&block, PLAYER_BLOCK_NAME_A, "thirteen byte");
  EXPECT_STREQ(GetPlayerBlockText(&block, PLAYER_BLOCK_NAME_A), "");
  EXPECT_EQ(block.spareA[0], 0);
  // Entry 4 is one past the last of the four, and the next call passes a null text for a valid
  // entry.
  SetPlayerBlockText(&block, PLAYER_BLOCK_QUAD_NAME, "x", 4);
  SetPlayerBlockText(&block, PLAYER_BLOCK_QUAD_NAME, nullptr, 0);
  EXPECT_STREQ(GetPlayerBlockText(&block, PLAYER_BLOCK_QUAD_NAME, 4), "");
  EXPECT_EQ(block.quadOfficers[0], -1);
  // A field without a terminator reads empty.
  std::memset(block.nameD, 'A', sizeof block.nameD);
  EXPECT_STREQ(GetPlayerBlockText(&block, PLAYER_BLOCK_NAME_D), "");
  // EXPECT_STREQ tells a null pointer from "", so even a null block must yield a real empty
  // string.
  EXPECT_STREQ(GetPlayerBlockText(nullptr, PLAYER_BLOCK_NAME_D), "");
}

}  // namespace
