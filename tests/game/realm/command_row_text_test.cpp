// The command windows' text-pattern lines: each argument kind names its
// part of the argument record, and a row, pair or kind the table does not
// hold leaves the line as it was.

#include "game/realm/command_row_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

// The fake table: row 7 holds four pairs, pair p with the kind the test
// set; numbers print through "<%d>", names through "<%s>".
int32_t g_rowTextKinds[kCommandTextPatterns] = {};

bool FakeCommandTextPattern(int32_t row, int32_t pattern, const char** text, int32_t* kind) {
  if (row != 7) return false;
  *kind = g_rowTextKinds[pattern];
  *text = *kind == kRowArgNumber0 || *kind == kRowArgNumber1 ? "<%d>" : "<%s>";
  return true;
}

class CommandRowText : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile({})));
    realm_->commandTextPattern = &FakeCommandTextPattern;
  }
  // The line pair 0 of row 7 gives for `kind`; "unchanged" when none.
  std::string Line(int32_t kind, const CommandRowTextArgs& args) {
    g_rowTextKinds[0] = kind;
    char out[64];
    std::strcpy(out, "unchanged");
    return FormatCommandRowText(7, 0, &args, out, sizeof out) ? std::string(out) : std::string("unchanged:") + out;
  }
  static std::string In(const char* text) { return std::string("<") + text + ">"; }

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

TEST_F(CommandRowText, EachArgumentKindNamesItsPartOfTheRecord) {
  realm_world::JoinAs(10, 2, 5, 3, -1);
  realm_world::JoinAs(11, 2, 5, 6, -1);
  realm_world::OfficerAt(10)->master.byteG = 4;
  realm_world::OfficerAt(11)->master.byteG = 9;
  RealmCalendarSlot* slot = GetLandRequestSlot(2, 5);
  ASSERT_NE(slot, nullptr);
  slot->bytes[3] = 12;  // the slot holds request row 12

  CommandRowTextArgs args;
  args.officerA = 10;
  args.officerB = 11;
  args.weapon = 40;
  args.item = 5;
  args.stratagem = 6;
  args.numbers[0] = -17;
  args.numbers[1] = 2300;
  args.position = 3;
  args.land = 20;
  args.eventTexts[0] = 100;
  args.eventTexts[1] = 101;
  args.landSlot = 2 * 8 + 5;

  struct Case {
    int32_t kind;
    std::string expected;
  };
  const Case cases[] = {
      {kRowArgOfficerAName, In(GetOfficerNameAlt(10))},
      {kRowArgOfficerBName, In(GetOfficerNameAlt(11))},
      {kRowArgOfficerATitle, In(GetMainTextRow22286(4))},
      {kRowArgOfficerBTitle, In(GetMainTextRow22286(9))},
      {kRowArgOfficerALand, In(GetLandName(3))},
      {kRowArgOfficerBLand, In(GetLandName(6))},
      {kRowArgWeapon, In(GetWeaponNameById(40))},
      {kRowArgItem, In(GetEquipItemName(5))},
      {kRowArgStratagem, In(GetStratagemName(6))},
      {kRowArgNumber0, "<-17>"},
      {kRowArgNumber1, "<2300>"},
      {kRowArgPosition, In(GetPositionName(3))},
      {kRowArgLand, In(GetLandName(20))},
      {kRowArgEventText0, In(GetEventText(100))},
      {kRowArgEventText1, In(GetEventText(101))},
      {kRowArgRequestKind, In(GetSystemTextRow2890(12))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_NE(c.expected, "<>");  // every name above is a real row of the tables
    EXPECT_EQ(Line(c.kind, args), c.expected);
  }
  // Names out of range are empty; a free slot names no request.
  CommandRowTextArgs none;
  EXPECT_EQ(Line(kRowArgOfficerATitle, none), "<>");
  EXPECT_EQ(Line(kRowArgOfficerBLand, none), "<>");
  EXPECT_EQ(Line(kRowArgRequestKind, none), "<>");
  none.landSlot = 0;
  EXPECT_EQ(Line(kRowArgRequestKind, none), "<>");
}

TEST_F(CommandRowText, WhatTheTableDoesNotHoldLeavesTheLineAsItWas) {
  CommandRowTextArgs args;
  args.numbers[0] = 5;
  EXPECT_EQ(Line(16, args), "unchanged:unchanged");
  EXPECT_EQ(Line(-1, args), "unchanged:unchanged");
  EXPECT_EQ(Line(kRowArgPosition, args), "unchanged:unchanged");  // position -1 names none
  g_rowTextKinds[3] = kRowArgNumber0;
  char out[16] = "x";
  EXPECT_TRUE(FormatCommandRowText(7, 3, &args, out, sizeof out));
  EXPECT_STREQ(out, "<5>");
  for (const auto& [row, pattern] : {std::pair{6, 0}, {100, 0}, {-1, 0}, {7, 4}, {7, -1}}) {
    std::strcpy(out, "x");
    EXPECT_FALSE(FormatCommandRowText(row, pattern, &args, out, sizeof out)) << row << " " << pattern;
    EXPECT_STREQ(out, "x");
  }
  EXPECT_FALSE(FormatCommandRowText(7, 3, nullptr, out, sizeof out));
  EXPECT_FALSE(FormatCommandRowText(7, 3, &args, out, 0));
  // A short buffer keeps its terminator.
  args.numbers[0] = 123456;
  char small[4];
  EXPECT_TRUE(FormatCommandRowText(7, 3, &args, small, sizeof small));
  EXPECT_STREQ(small, "<12");
  // Without the table no line is built.
  realm_->commandTextPattern = [](int32_t, int32_t, const char**, int32_t*) { return false; };
  std::strcpy(out, "x");
  EXPECT_FALSE(FormatCommandRowText(7, 3, &args, out, sizeof out));
}

}  // namespace
