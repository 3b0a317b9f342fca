// The residence's information strip over a small realm: the date it
// shows, the virtue band's mark, what each block reads from the realm
// records, the blocks a vagabond or an officer without a person sees, a
// full draw list and cancel.

#include "game/realm/screens/dominy_info_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/player_purse.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "tests/game/realm/screens/residence_panel_world.h"
#include "tests/support/pad_press.h"

namespace info_window_test {

using residence_panels::Queued;
using residence_panels::Text;

TEST(InfoWindowDate, TheMonthCounterGivesTheMonthAndTheYearPastTheStart) {
  struct Case {
    bool calendar;
    int32_t counter;
    int32_t year;
    int32_t month;
  } const cases[] = {
      {true, 1, 190, 1},   {true, 12, 190, 12}, {true, 13, 191, 1},  {true, 24, 191, 12},
      {true, 25, 192, 1},  {true, 0, 190, 12},  {false, 13, 0, 1},
  };
  for (const Case& c : cases) {
    const InfoDate date = ComputeInfoDate(c.calendar, 190, c.counter);
    EXPECT_EQ(date.year, c.year) << c.counter;
    EXPECT_EQ(date.month, c.month) << c.counter;
  }
}

TEST(InfoWindowVirtue, TheBandPicksThePictogramAndTheStrength) {
  struct Case {
    int32_t band, icon, strength;
  } const cases[] = {{0, 5, 2}, {1, 5, 1}, {2, 6, 0}, {3, 7, 1}, {4, 7, 2}, {-1, 6, 0}, {5, 6, 0}};
  for (const Case& c : cases) {
    const VirtueBandMark mark = GetVirtueBandMark(c.band);
    EXPECT_EQ(mark.icon, c.icon) << c.band;
    EXPECT_EQ(mark.strength, c.strength) << c.band;
  }
}

// The player: officer 30 at position 5 of influence 3 (named by its
// ruler, officer 31), level byte 4, in land 7; the influence holds lands 2
// and 9 and has three officers; purse words 0, 1, 2 = -999,999, 12, 345.
class InfoWindowTest : public residence_panels::ResidencePanelWorld {
 protected:
  void SetUp() override {
    ResidencePanelWorld::SetUp();
    Start();
    Serve(30, 3, 5);
    Serve(31, 3, 1);
    Serve(32, 3, 6);
    Serve(40, 4, 1);
    SetPlayerOfficer(30);
    GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 31;
    GetInfluenceRecord(GetInfluenceTable(), 3)->nameId = -1;
    GetRealmOfficer(30)->live.level = 4;
    SetOfficerLand(30, 7);
    SetLandHolder(2, 31);
    SetLandHolder(9, 32);
    SetLandHolder(5, 40);
    *GetPlayerPurse() = CounterBlock{-999999, 12, 345};
    GetRealmPlayerRecord()->resources.count = 6;
    GetRealmCalendarBlock()->baseYear = 190;
    GetRealmCalendarBlock()->monthCount = 13;
  }
  void Draw() {
    window_.Activate(kTransitionOpenAtOnce);
    window_.DrawContents();
  }
  CDominyInfoWindow window_;
};

TEST_F(InfoWindowTest, EachBlockShowsWhatTheRealmRecordsHoldNow) {
  window_.x = 50.0f;
  window_.showPart.pivotX = 50.0f;
  Draw();
  EXPECT_EQ(window_.x, 0.0f) << "the strip does not move";
  EXPECT_EQ(window_.showPart.pivotX, 0.0f);
  // The date.
  EXPECT_EQ(Text(window_.date.yearLabel), "S332");
  EXPECT_EQ(Text(window_.date.year), "191");
  EXPECT_EQ(Text(window_.date.monthLabel), "S785");
  EXPECT_EQ(Text(window_.date.month), "1");
  EXPECT_FLOAT_EQ(window_.date.frame.x0, kInfoWindowX);
  // The player: the position icon, name, level + 1 and land.
  EXPECT_TRUE(Queued(&window_.player.position));
  EXPECT_FLOAT_EQ(window_.player.position.x0, kInfoWindowX + 8.0f);
  EXPECT_EQ(Text(window_.player.name), GetOfficerName(GetRealmOfficer(30)));
  EXPECT_EQ(Text(window_.player.level), "5");
  EXPECT_EQ(Text(window_.player.land), GetLandName(7));
  // The purse in the order words 0, 2, 1, the minus sign kept.
  EXPECT_EQ(Text(window_.purse.values[0]), "-999999");
  EXPECT_EQ(Text(window_.purse.values[1]), "345");
  EXPECT_EQ(Text(window_.purse.values[2]), "12");
  // The influence: its name with the suffix row, its lands and officers.
  EXPECT_EQ(Text(window_.influence.name), std::string(FormatInfluenceName(3)) + "S460");
  EXPECT_EQ(Text(window_.influence.lands), "2");
  EXPECT_EQ(Text(window_.influence.officers), "3");
  // The countdown.
  EXPECT_EQ(Text(window_.countdown.label), "S721");
  EXPECT_EQ(Text(window_.countdown.unit), "S722");
  EXPECT_EQ(Text(window_.countdown.value), "6");

  // Drawn again, the strip reads the records again.
  GetRealmCalendarBlock()->monthCount = 12;
  GetRealmOfficer(30)->live.level = 9;
  GetPlayerPurse()->counter2 = 0;
  SetLandHolder(5, 31);
  Reset2DDrawList();
  Draw();
  EXPECT_EQ(Text(window_.date.year), "190");
  EXPECT_EQ(Text(window_.date.month), "12");
  EXPECT_EQ(Text(window_.player.level), "10");
  EXPECT_EQ(Text(window_.purse.values[1]), "0");
  EXPECT_EQ(Text(window_.influence.lands), "3");
}

TEST_F(InfoWindowTest, TheVirtueBandShowsItsMarkAndItsStrengthInDoubleByteDigits) {
  realm_world::SetVirtueBands();
  struct Case {
    int16_t virtue;
    bool digit;
    int32_t strength;
  } const cases[] = {{-500, true, 2}, {50, true, 1}, {150, false, 0}, {250, true, 1}, {400, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.virtue);
    GetRealmOfficer(30)->live.score = c.virtue;
    window_ = CDominyInfoWindow{};
    Reset2DDrawList();
    Draw();
    EXPECT_TRUE(Queued(&window_.influence.virtueMark));
    EXPECT_EQ(Queued(&window_.influence.strength), c.digit);
    char digits[8] = "";
    if (c.digit) FormatText(digits, sizeof digits, "%w", c.strength);
    EXPECT_EQ(Text(window_.influence.strength), digits);
    EXPECT_EQ(std::string(digits).size(), c.digit ? 2u : 0u) << "one double-byte digit";
  }
}

TEST_F(InfoWindowTest, AVagabondSeesNoCountdownButItsInfluenceBlock) {
  for (int32_t position : {7, 8, 9}) {
    SCOPED_TRACE(position);
    SetOfficerPosition(30, position);
    window_ = CDominyInfoWindow{};
    Reset2DDrawList();
    Draw();
    EXPECT_FALSE(Queued(&window_.countdown.value));
    EXPECT_EQ(Text(window_.countdown.label), "");
    EXPECT_TRUE(Queued(&window_.influence.plate));
    EXPECT_EQ(Text(window_.influence.name), std::string(FormatInfluenceName(3)) + "S460");
  }
}

TEST_F(InfoWindowTest, MissingRecordsGiveNeutralValues) {
  // A position outside 0..9 hides the position icon; an officer without a
  // person serves no influence: the name text only, no counts, no purse.
  SetOfficerPosition(30, 12);
  SetRootOfficerPerson(30, -1);
  Draw();
  EXPECT_FALSE(Queued(&window_.player.position));
  EXPECT_TRUE(Queued(&window_.player.levelMark));
  EXPECT_EQ(Text(window_.influence.name), FormatInfluenceName(-1));
  EXPECT_EQ(Text(window_.influence.lands), "0");
  EXPECT_EQ(Text(window_.influence.officers), "0");
  EXPECT_EQ(Text(window_.purse.values[0]), "0");
  EXPECT_EQ(Text(window_.countdown.value), "6") << "position 12 is not a vagabond's";

  // No player officer: only the date.
  GetRealmPlayerRecord()->playerOfficer = -1;
  window_ = CDominyInfoWindow{};
  Reset2DDrawList();
  Draw();
  EXPECT_EQ(Get2DDrawListCount(), 5);
  EXPECT_EQ(Text(window_.player.name), "");
}

TEST_F(InfoWindowTest, ABlockIsQueuedWholeOrNotAtAll) {
  // Room for three entries: only the countdown (three fonts) fits.
  static CPrimSprt filler;
  while (Get2DDrawListCount() < kDrawListCapacity - 3) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, 0));
  Draw();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_TRUE(Queued(&window_.countdown.value));
  EXPECT_FALSE(Queued(&window_.date.frame));
  EXPECT_EQ(Text(window_.purse.values[0]), "") << "a block without room lays nothing out";
}

TEST_F(InfoWindowTest, OnlyCancelIsAnswered) {
  // The handler takes no capture, so the code lives in a static; it is
  // set afresh here so a repeated run does not see the last run's cancel.
  static int32_t code;
  code = -1;
  window_.eventTarget = &window_;
  window_.eventHandler = [](void*, int32_t c) { code = c; };
  Draw();
  RunWithPad0Pressed(window_, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(code, -1);
  RunWithPad0Pressed(window_, GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(code, 2);
}

}  // namespace info_window_test
