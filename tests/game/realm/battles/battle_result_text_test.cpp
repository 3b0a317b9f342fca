// The result texts of the battle types that speak of the player (which
// display, which scene, which texts and which lands are lit), the record's
// cleared state and the calendar's month and year. The realm is
// AftermathWorld's; the player is officer 10 of A, which holds land 0.

#include "game/realm/battles/battle_result_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/data/tables/text_tables.h"
#include "game/realm/battles/realm_battle_context.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

class ResultTextTest : public AftermathWorld {
 protected:
  // The texts are set in the constructor because the base SetUp builds the archive from them;
  // filling them in a test body would be too late.
  ResultTextTest() {
    texts_ = {{2262, "%d/%d %s beat %s at %s"}, {2265, "%s %d %d %d"}, {2263, "band"},       {2264, "free"},
              {2266, "%s %s %s"},               {2744, "title"},       {2267, "failed"},     {2306, "r-band"},
              {2305, "r-free"},                 {3216, "%s over %s"},  {3225, "%s failed"},  {2308, "%s|%s|%s"},
              {2307, "lost"}};
  }
  // The context of a battle of `type` over land 7 against D's ruler.
  static void Battle(int32_t type, bool playerAttacked, bool landTaken) {
    // Writes the battle context directly and hides the base class's Battle, which fills the set-up
    // instead. Ruler 10 and commander 11 differ so that a text naming the wrong one shows up.
    RealmBattleContext& c = *GetRealmBattleContext();
    c.battleType = type;
    c.playerAttacked = playerAttacked ? 1 : 0;
    c.landTaken = landTaken ? 1 : 0;
    c.battleLand = 7;
    c.defenderInfluence = kD;
    c.attackerRuler = 10;
    c.attackerCommander = 11;
  }
  // Packs the lights of text t into a mask with bit n for land n, so land 7 alone gives 1u << 7,
  // or 128.
  static uint32_t Lit(const BattleResultText& text, int32_t t) {
    uint32_t lands = 0;
    for (int32_t land = 0; land < kBattleResultLands; ++land) lands |= text.highlights[land][t] != 0 ? 1u << land : 0;
    return lands;
  }
};

TEST_F(ResultTextTest, EachTypeShowsItsSceneTextsAndLands) {
  const std::string player = GetOfficerNameAlt(10);
  const std::string d = FormatInfluenceName(kD);
  const std::string land7 = GetLandName(7);
  struct Case {
    const char* name;
    int32_t type;
    bool attacked;
    bool taken;
    int32_t position;  // the player's position afterwards
    int32_t mode;
    int32_t scene;
    int32_t sceneOfficer;
    int32_t secondFlag;
    int32_t text;  // which text is written
    std::string expected;
    uint32_t lit;
  };
  // In these rows display mode 2 goes with the second text (index 1) and modes 0 and 1 with the
  // first. After a lost type 2 or 6 battle the player's position picks the wording: 7 gives the
  // band text and 9 the free one. Where type 7 or 8 lights a land it is 0, which officer 10 holds,
  // and not the battle's land 7.
  const Case cases[] = {
      {"2 won", 2, true, true, 1, 2, 490, 10, 1, 1,
       "1227/7 " + player + " beat " + d + " at " + land7, 1u << 7},
      {"2 lost, a band", 2, true, false, 7, 0, -1, -1, 0, 0, "band", 0},
      {"2 lost, no post", 2, true, false, 9, 0, -1, -1, 0, 0, "free", 0},
      {"2 lost, still a post", 2, true, false, 6, 0, -1, -1, 0, 0, "", 0},
      {"2 taken while defending", 2, false, true, 7, 0, -1, -1, 0, 0, "band", 0},
      {"4 won", 4, true, true, 1, 2, 490, 10, 1, 1, player + " title " + land7, 1u << 7},
      {"4 lost", 4, true, false, 7, 1, -1, -1, 0, 0, "failed", 1u << 7},
      {"6 won", 6, true, true, 1, 2, 460, -1, 0, 1, "", 0},
      {"6 lost, a band", 6, true, false, 7, 2, 387, -1, 0, 1, "r-band", 0},
      {"6 lost, no post", 6, true, false, 9, 2, 387, -1, 0, 1, "r-free", 0},
      {"7 taken", 7, false, true, 6, 2, 387, -1, 1, 1, player + " over " + player, 1u << 0},
      {"7 held", 7, false, false, 6, 0, -1, -1, 0, 0, std::string(GetOfficerNameAlt(11)) + " failed", 0},
      {"8 won", 8, true, true, 4, 1, -1, -1, 0, 0,
       player + "||" + FormatInfluenceName(kA), 1u << 0},
      {"8 lost", 8, true, false, 6, 2, 387, -1, 0, 1, "lost", 0},
  };
  // With base year 1226 and count 19, 18 full months have passed since count 1: one year and six
  // months. That gives year 1227 and zero-based month 6, printed as 7 in the first case.
  GetRealmCalendarBlock()->baseYear = 1226;
  GetRealmCalendarBlock()->monthCount = 19;  // the seventh month of the second year
  SetPlayerOfficer(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleResultText text;
    ClearBattleResultText(&text);
    // The position must be in place before composing, since it stands for the player's standing
    // after the battle.
    Rec(10)->live.officerClass = static_cast<int8_t>(c.position);
    Battle(c.type, c.attacked, c.taken);
    ComposeBattleResultTexts(&text);
    EXPECT_EQ(text.displayMode, c.mode);
    EXPECT_EQ(text.stillScene, c.scene);
    EXPECT_EQ(text.sceneOfficer, c.sceneOfficer);
    EXPECT_EQ(text.secondTextFlag, c.secondFlag);
    EXPECT_EQ(std::string(text.texts[c.text]), c.expected);
    EXPECT_EQ(Lit(text, c.text), c.lit);
    // A case with a still scene must leave both scene ids at -1.
    if (c.scene >= 0) {
      EXPECT_EQ(text.sceneIds[0], -1);
      EXPECT_EQ(text.sceneIds[1], -1);
    }
  }
}

TEST_F(ResultTextTest, ARebellionWonListsThePurseFirstThirdSecond) {
  SetPlayerOfficer(10);
  // Three different amounts make the order visible: 100, 200, 300 must print as 100 300 200.
  Influence(kA)->resources = CounterBlock{100, 200, 300};
  Battle(2, true, true);
  BattleResultText text;
  ClearBattleResultText(&text);
  ComposeBattleResultTexts(&text);
  EXPECT_EQ(std::string(text.texts[kResultThirdText]), FormatInfluenceName(kD) + std::string(" 100 300 200"));
  EXPECT_EQ(text.thirdTextFlag, 0);
  // Without an influence of his own the player's purse reads zeros.
  Rec(10)->live.influence = -1;
  // The record is not cleared in between, so this also shows that composing again replaces the
  // earlier third text.
  ComposeBattleResultTexts(&text);
  EXPECT_EQ(std::string(text.texts[kResultThirdText]), FormatInfluenceName(kD) + std::string(" 0 0 0"));
}

TEST_F(ResultTextTest, OtherTypesAndANullRecordChangeNothing) {
  ComposeBattleResultTexts(nullptr);
  // These are the values from 0 to 9 that the scene table above does not use, plus 10, 11 and -1.
  // Attacked and taken are both set, the combination that gives types 2, 4, 6 and 8 their victory
  // result.
  for (const int32_t type : {0, 1, 3, 5, 9, 10, 11, -1}) {
    SCOPED_TRACE(type);
    Battle(type, true, true);
    BattleResultText text;
    ClearBattleResultText(&text);
    ComposeBattleResultTexts(&text);
    EXPECT_EQ(text.displayMode, kResultDisplayFirstText);
    EXPECT_EQ(text.stillScene, -1);
    for (const auto& t : text.texts) EXPECT_EQ(t[0], '\0');
  }
}

TEST_F(ResultTextTest, TheCalendarCountsMonthsFromTheStartYear) {
  struct Case {
    int32_t months;
    int32_t month;
    int32_t year;
  };
  // Count 1 is month 0 of the base year, so count 13 starts the next year and 25 the one after.
  // Count 0 is the edge case: it gives month 11 but stays in the base year, just as count 12 does.
  const Case cases[] = {{0, 11, 1200}, {1, 0, 1200}, {12, 11, 1200}, {13, 0, 1201}, {25, 0, 1202}};
  GetRealmCalendarBlock()->baseYear = 1200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months);
    GetRealmCalendarBlock()->monthCount = static_cast<uint16_t>(c.months);
    EXPECT_EQ(GetCalendarMonth(), c.month);
    EXPECT_EQ(GetCalendarYear(), c.year);
  }
}

TEST_F(ResultTextTest, TextsAndLightsStayInsideTheRecord) {
  BattleResultText text;
  ClearBattleResultText(&text);
  // Valid text indexes are 0 to 2, so 3 and -1 lie just outside. Text 2267 is "failed" in this
  // fixture, so a write that slipped through would leave visible characters.
  WriteResultText(&text, 3, 2267, nullptr, 0);
  WriteResultText(&text, -1, 2267, nullptr, 0);
  WriteResultText(nullptr, 0, 2267, nullptr, 0);
  LightResultLands(&text, 3, ~0u);
  LightResultLands(nullptr, 0, ~0u);
  for (const auto& t : text.texts) EXPECT_EQ(t[0], '\0');
  // Joining the three masks with OR makes one check cover the lights of every text.
  EXPECT_EQ(Lit(text, 0) | Lit(text, 1) | Lit(text, 2), 0u);
  // Lands beyond the 24 are never lit.
  LightResultLands(&text, 1, ~0u);
  // The request sets all 32 bits, and the expected mask keeps bits 0 to 23, one for each land.
  EXPECT_EQ(Lit(text, 1), (1u << 24) - 1);
}

}  // namespace
}  // namespace aftermath_test
