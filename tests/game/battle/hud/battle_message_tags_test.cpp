#include "game/battle/hud/battle_message_tags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/table30_record.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Text tables whose rows read their own numbers ("S874" is system row 874,
// "M22734" main row 22734), the battle data block, the battle set-up and
// the 30-row name table.
class MessageTagTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    const int32_t rows[kTextTableCount] = {4, 4, 4, 4, 1200, kMainTextRows, 4, 4, 4};
    LoadNumberedTextTables(rows);
    ASSERT_TRUE(AllocateTable30Table());
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  }
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    ReleaseTable30Table();
    TextTableFixture::TearDown();
  }

  std::string Expand(uint32_t value, int32_t kind) {
    char buffer[kMessageTagBytes];
    std::memset(buffer, 'x', sizeof buffer);
    std::strcpy(buffer, "old");
    ExpandMessageTag(value, kind, buffer);
    return buffer;
  }

  ScopedBattleData battle_;
};

// Before the text tables load, and without a battle, every kind that reads
// a row or a record gives the empty text; numbers need neither.
TEST(MessageTagWithoutTables, RowsAndRecordsReadEmpty) {
  const std::pair<int32_t, uint32_t> cases[] = {{kTagPerson, 20},      {kTagBaseKindOfBase, 0}, {kTagNameTableRow, 0},
                                                {kTagSystemText, 5},   {kTagStratagem, 5},      {kTagSystemRow874, 1},
                                                {kTagSystemRow853, 1}, {kTagBaseKind, 2}};
  for (const auto& [kind, value] : cases) {
    SCOPED_TRACE(kind);
    char buffer[kMessageTagBytes] = "old";
    ExpandMessageTag(value, kind, buffer);
    EXPECT_STREQ(buffer, "");
  }
  char buffer[kMessageTagBytes] = "old";
  ExpandMessageTag(7, kTagSide, buffer);
  EXPECT_STREQ(buffer, "old") << "no sides to match";
  ExpandMessageTag(7, kTagNumber, buffer);
  EXPECT_STREQ(buffer, "\xA2\xB6");
}

TEST_F(MessageTagTest, EachKindReadsItsOwnSource) {
  battle_->bases[4].kind = 3;
  battle_->bases[5].kind = 6;  // no name for kinds above 5
  GetTable30Record(GetTable30Table(), 2)->index = 7;
  GetTable30Record(GetTable30Table(), 3)->index = 30;
  GetTable30Record(GetTable30Table(), 4)->index = -1;
  struct Case {
    int32_t kind;
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {kTagPerson, 20, "M532"},
      {kTagBaseKindOfBase, 4, "M22737"},
      {kTagBaseKindOfBase, 5, ""},
      {kTagBaseKindOfBase, 20, ""},
      {kTagNameTableRow, 2, "M20591"},
      {kTagNameTableRow, 3, "M20583"},  // a name number of 30 or more
      {kTagNameTableRow, 4, "M20583"},
      {kTagNameTableRow, 30, ""},  // no such row
      {kTagSystemText, 17, "S17"},
      {kTagStratagem, 5, "M20883"},
      {kTagStratagem, 128, ""},
      {kTagSystemRow874, 0, "S874"},
      {kTagSystemRow874, 6, "S880"},
      {kTagSystemRow874, 7, ""},
      {kTagSystemRow853, 20, "S873"},
      {kTagSystemRow853, 21, ""},
      {kTagBaseKind, 0, "M22734"},
      {kTagBaseKind, 5, "M22739"},
      {kTagBaseKind, 6, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
    EXPECT_EQ(Expand(c.value, c.kind), c.text);
  }
}

TEST_F(MessageTagTest, NumbersTakeDoubleByteDigits) {
  // Big5 0xA2AF is the full-width 0, the other digits follow it.
  EXPECT_EQ(Expand(1234, kTagNumber), "\xA2\xB0\xA2\xB1\xA2\xB2\xA2\xB3");
  EXPECT_EQ(Expand(0, kTagNumber), "\xA2\xAF");
  // The widest 16-bit value still fits the buffer: five characters.
  EXPECT_EQ(Expand(65535, kTagNumber).size(), 10u);
}

TEST_F(MessageTagTest, SidesAreFoundByTheirIdWords) {
  battle_->sides[0].sideIndex = 7;
  battle_->sides[1].sideIndex = 9;
  BattleSetup* setup = GetBattleSetup();
  SetSideNameId(setup, 0, 1);  // influence 1: system row 748
  SetSideNameId(setup, 1, 2);
  EXPECT_EQ(Expand(7, kTagSide), "S748");
  EXPECT_EQ(Expand(9, kTagSide), "S749");
  // Neither side's id: the buffer keeps what it held.
  EXPECT_EQ(Expand(8, kTagSide), "old");
  // With both ids equal, side 0 is named.
  battle_->sides[1].sideIndex = 7;
  EXPECT_EQ(Expand(7, kTagSide), "S748");
}

TEST_F(MessageTagTest, LongTextsAreCutAtAWholeCharacter) {
  // 11 double-byte characters and one ASCII byte fill 23 bytes; one more
  // byte before them pushes the last character out whole.
  static std::string name;
  tablesServices_->editOfficerName = [](int32_t) { return name.c_str(); };
  std::string wide;
  for (int32_t i = 0; i < 12; ++i) wide += "\xA4\x40";
  name = "a" + wide;
  EXPECT_EQ(Expand(1020, kTagPerson), "a" + wide.substr(0, 22));
  name = wide;
  EXPECT_EQ(Expand(1020, kTagPerson), wide.substr(0, 22));
  name = std::string(40, 'z');
  EXPECT_EQ(Expand(1020, kTagPerson), std::string(23, 'z'));
}

TEST_F(MessageTagTest, MessagesTakeTheThreeTextsInOrder) {
  battle_->bases[1].kind = 2;
  struct Case {
    const char* format;
    int32_t kinds[3];
    int32_t values[3];
    const char* text;
  };
  const Case cases[] = {
      {"%s/%s/%s", {kTagBaseKind, kTagSystemText, kTagBaseKindOfBase}, {1, 3, 1}, "M22735/S3/M22736"},
      // Unused parameters expand to nothing; a value is its low 16 bits.
      {"[%s][%s]", {kTagNone, kTagSystemText, kTagNone}, {1, 0x10005, 0}, "[][S5]"},
      {"no tags", {kTagNone, kTagNone, kTagNone}, {0, 0, 0}, "no tags"},
      // A side that is not found leaves its text empty.
      {"<%s>", {kTagSide, kTagNone, kTagNone}, {5, 0, 0}, "<>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char out[64];
    ExpandMessageTags(c.format, c.kinds, c.values, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  // The output is cut to its room.
  const int32_t kinds[3] = {kTagSystemText, kTagNone, kTagNone};
  const int32_t values[3] = {123, 0, 0};
  char small[4];
  ExpandMessageTags("%s", kinds, values, small, sizeof small);
  EXPECT_STREQ(small, "S12");
}

}  // namespace
