// The land officer windows: who the refill lists and in which order, the
// page table, the page buttons with their sound, the blink counter, and
// what the header, the lines and the two-row variant's counts show.

#include "game/realm/strategy/kingdom_land_bushou_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/screens/residence_panel_world.h"
#include "tests/support/scoped_services.h"

namespace {
namespace land_officers {

using residence_panels::Queued;
using residence_panels::Text;

constexpr int32_t kLand = 5;
// The name of a land is in this row plus the land's number, so land 5 reads row 22691.
constexpr int32_t kLandNameRow = 22686;

std::string Row(const char* prefix, int32_t n) { return prefix + std::to_string(n); }

// The sound hook is a lambda without captures and can only reach static storage. The list
// therefore outlives each test and has to be cleared before use.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

class LandOfficerTest : public residence_panels::ResidencePanelWorld {
 protected:
  void SetUp() override {
    ResidencePanelWorld::SetUp();
    Start();
    ASSERT_TRUE(Create2DDrawList());
    // The blink counter advances by this setting on each update. It is global, so it is put to 1
    // both before and after every test.
    SetFrameRate(1);
    Sounds().clear();
    ui_->playSystemSe = [](int32_t id, float) { Sounds().push_back(id); };
  }
  void TearDown() override {
    SetFrameRate(1);
    DestroyDrawList();
    ResidencePanelWorld::TearDown();
  }
  // Officer `officer` in play in `land` at `position`, serving `influence`.
  static void Stand(int32_t officer, int32_t land, int32_t position, int32_t influence = 2) {
    Serve(officer, influence, position);
    SetOfficerLand(officer, land);
  }
  // `n` officers 100.. in play in land `land`, all plain officers.
  static void Crowd(int32_t land, int32_t n) {
    // The numbering restarts at 100 on each call, so Crowd(10) followed by Crowd(11) leaves eleven
    // officers in the land, not twenty-one.
    for (int32_t i = 0; i < n; ++i) Stand(100 + i, land, 5);
  }
  void Draw(CKingdomLandBushouWin* window) {
    // Emptying the list first means that a later Queued check can only find what this draw added.
    Reset2DDrawList();
    window->DrawContents();
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

// Ten officers fill a page and a started page counts whole, so 2103 officers need 211. An empty
// list still has one page.
TEST(LandOfficerPages, ThePageCountOfACount) {
  struct Case {
    int32_t count, pages;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {2103, 211}};
  for (const Case& c : cases) EXPECT_EQ(GetLandOfficerPageCount(c.count), c.pages) << c.count;
}

TEST(LandOfficerWindow, BuiltAndResetEmptyWithTheAnimatedOpen) {
  CKingdomLandBushouWin window;
  EXPECT_EQ(window.instant, 0) << "built with the no-animation byte 0";
  EXPECT_EQ(window.land, -1);
  EXPECT_EQ(window.count, 0);
  for (const int32_t officer : window.officers) ASSERT_EQ(officer, -1);
  // Every field is made dirty so that SetUp has to clear each of them itself.
  window.land = 4;
  window.count = 12;
  window.page = 1;
  window.blinkCounter = 70;
  window.officers[0] = 7;
  window.SetUp();
  EXPECT_EQ(window.land, -1);
  EXPECT_EQ(window.count, 0);
  EXPECT_EQ(window.page, 0);
  EXPECT_EQ(window.blinkCounter, 0);
  EXPECT_EQ(window.officers[0], -1);
  // Reset must also drop the list and its count, even when the filled entry is not the first.
  window.officers[3] = 9;
  window.count = 4;
  window.Reset();
  EXPECT_EQ(window.officers[3], -1);
  EXPECT_EQ(window.count, 0);
}

// The surplus is carried over the wrap: 179 with two ticks is 181, which becomes 1 and not 0.
TEST(LandOfficerWindow, TheBlinkCounterRunsOverOneHundredEightyTicks) {
  struct Case {
    int32_t ticks, from, to;
  };
  const Case cases[] = {{1, 0, 1}, {1, 179, 0}, {2, 178, 0}, {2, 179, 1}, {2, 100, 102}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFrameRate(c.ticks));
    CKingdomLandBushouWin window;
    window.blinkCounter = c.from;
    window.OnUpdate();
    EXPECT_EQ(window.blinkCounter, c.to) << c.ticks << " " << c.from;
  }
  // This test runs without the fixture, so no TearDown restores the global setting for the tests
  // that follow.
  SetFrameRate(1);
}

TEST_F(LandOfficerTest, TheRefillListsTheLandsOfficersInPlayByPositionKeepingIndexOrderOnTies) {
  // Four plain officers of one position come first in index order even
  // though the list merge would swap the last two of them.
  Stand(50, kLand, 5);
  Stand(51, kLand, 5);
  Stand(52, kLand, 5);
  Stand(53, kLand, 5);
  // An officer without an influence is still listed; here the high position 9 is what puts him
  // last.
  Stand(60, kLand, 9, -1);
  Stand(61, kLand, 1);
  Stand(62, kLand, 0);
  Stand(63, kLand, 4);
  Stand(70, kLand + 1, 1);  // another land
  Stand(71, kLand, 5);
  SetRootOfficerPerson(71, -1);  // no person
  Stand(72, kLand, 3);
  realm_world::Serve(72, 2, 0);  // not in play
  CKingdomLandBushouWin window;
  window.land = kLand;
  // The window starts on a later page, so the zero checked below must come from the refill.
  window.page = 3;
  window.Refill();
  // The order is by rising position: 0, 1, 4, then the four officers at 5 by index, then 9.
  // Officers 70 to 72 are each left out for a different reason.
  const std::vector<int32_t> expected = {62, 61, 63, 50, 51, 52, 53, 60};
  ASSERT_EQ(window.count, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(std::vector<int32_t>(window.officers, window.officers + window.count), expected);
  EXPECT_EQ(window.officers[window.count], -1) << "-1 past the count";
  EXPECT_EQ(window.page, 0);
  // A snapshot: an officer who leaves stays listed until the next refill.
  SetOfficerLand(50, kLand + 1);
  EXPECT_EQ(window.LineOfficer(3), 50);
  window.Refill();
  EXPECT_EQ(window.count, 7);
}

// A window that was given no land does not list nothing: the refill treats land -1 as land 0, so
// callers must not take -1 for an empty list.
TEST_F(LandOfficerTest, NoLandListsTheFirstLandsOfficersAndShowLandRefillsOnlyOnAChange) {
  Stand(50, 0, 5);
  Stand(51, kLand, 5);
  CKingdomLandBushouWin window;
  window.Refill();
  ASSERT_EQ(window.count, 1) << "land -1 filters with the clamped land 0";
  EXPECT_EQ(window.officers[0], 50);
  EXPECT_TRUE(window.ShowLand(kLand));
  EXPECT_EQ(window.officers[0], 51);
  Stand(52, kLand, 5);
  // ShowLand returns whether the land changed. Officer 52 arrived after the last refill and stays
  // unseen, so a caller who wants fresh data for the same land has to call Refill.
  EXPECT_FALSE(window.ShowLand(kLand)) << "the same land is not refilled";
  EXPECT_EQ(window.count, 1);
  // Going from land 5 to no land counts as a change, hence the true result.
  EXPECT_TRUE(window.ShowLand(30));
  EXPECT_EQ(window.land, -1) << "a land past 23 is none";
}

TEST_F(LandOfficerTest, ThePageButtonsWrapWithTheirSoundOnlyBeyondTenOfficers) {
  struct Case {
    int32_t count, page;
    bool next;
    int32_t expected;
    bool sound;
  };
  const Case cases[] = {
      {25, 0, false, 2, true}, {25, 2, true, 0, true}, {25, 1, true, 2, true}, {25, 1, false, 0, true},
      {11, 0, true, 1, true},  {11, 1, true, 0, true}, {10, 0, true, 0, false}, {10, 0, false, 0, false},
      {0, 0, false, 0, false},
  };
  for (const Case& c : cases) {
    CKingdomLandBushouWin window;
    // The count is set by hand and no officers exist, which is enough because the buttons work
    // from the count alone. For 25 the pages are 0 to 2, so back from 0 gives 2.
    window.count = c.count;
    window.page = c.page;
    Sounds().clear();
    if (c.next) {
      window.NextLandOfficerPage();
    } else {
      window.PrevLandOfficerPage();
    }
    EXPECT_EQ(window.page, c.expected) << c.count << " " << c.page << " " << c.next;
    // A turn plays sound 1 exactly once; with a single page the press neither moves nor sounds.
    EXPECT_EQ(Sounds(), c.sound ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.count;
  }
}

TEST_F(LandOfficerTest, TheHeaderShowsThePageIndicatorAndArrowsFromElevenOfficers) {
  CKingdomLandBushouWin window;
  PlaceDominyWindow(&window, 100.0f, 50.0f);
  window.land = kLand;
  Crowd(kLand, 10);
  window.Refill();
  Draw(&window);
  EXPECT_EQ(Text(window.header.landName), Row("M", kLandNameRow + kLand));
  EXPECT_TRUE(window.header.pageNumber.IsHidden()) << "ten officers are one page";
  EXPECT_TRUE(window.header.pageCount.IsHidden());
  EXPECT_TRUE(window.header.pageSeparator.IsHidden());
  EXPECT_TRUE(window.header.leftArrow.IsHidden());
  EXPECT_TRUE(window.header.rightArrow.IsHidden());
  // The eleventh officer opens a second page, and with it all five parts of the indicator appear.
  Crowd(kLand, 11);
  window.Refill();
  Draw(&window);
  // The page is kept from 0 but shown from 1, padded with zeros to three digits.
  EXPECT_EQ(Text(window.header.pageNumber), "001");
  EXPECT_EQ(Text(window.header.pageSeparator), Row("S", 237));
  EXPECT_EQ(Text(window.header.pageCount), "002");
  EXPECT_FALSE(window.header.leftArrow.IsHidden());
  EXPECT_FALSE(window.header.rightArrow.IsHidden());
  EXPECT_TRUE(Queued(&window.header.plate));
  EXPECT_TRUE(Queued(&window.lines[0].plate[0]));
  window.NextLandOfficerPage();
  // Turning the page changes only the window's state; the header text follows with the next draw.
  Draw(&window);
  EXPECT_EQ(Text(window.header.pageNumber), "002");
}

TEST_F(LandOfficerTest, TheLastPageOfThirteenShowsThreeOfficersAndSevenEmptyPlates) {
  Crowd(kLand, 13);
  CKingdomLandBushouWin window;
  PlaceDominyWindow(&window, 100.0f, 50.0f);
  window.land = kLand;
  window.Refill();
  // The second page starts at list entry 10, so its three lines are officers 110 to 112 and the
  // other seven have nobody to show.
  window.NextLandOfficerPage();
  Draw(&window);
  for (int32_t i = 0; i < kLandOfficerLines; ++i) {
    const LandOfficerLinePrims& line = window.lines[i];
    EXPECT_FALSE(line.plate[0].IsHidden()) << "every line keeps its plate " << i;
    EXPECT_EQ(line.name.IsHidden(), i >= 3) << i;
    EXPECT_EQ(line.position.IsHidden(), i >= 3) << i;
    if (i < 3) {
      EXPECT_EQ(Text(line.name), GetOfficerName(GetRealmOfficer(110 + i))) << i;
    }
  }
  // The lines start 35 below the window and stand 38 apart.
  EXPECT_FLOAT_EQ(window.lines[0].plate[0].y0, 85.0f);
  EXPECT_FLOAT_EQ(window.lines[2].plate[0].y0, 161.0f);
}

TEST_F(LandOfficerTest, TheLandMarkNeedsAnInfluenceHolderInTheOneRowHeader) {
  // Officer 40 rules influence 3 from land 2; officer 41 of influence 3
  // holds and lives in land 5; officer 42 without an influence holds land 6
  // and lives there.
  Stand(40, 2, 1, 3);
  // Being leader is what makes land 2, where officer 40 stands and which he holds, the capital of
  // influence 3.
  GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 40;
  Stand(41, kLand, 4, 3);
  Stand(42, 6, 9, -1);
  SetLandHolder(2, 40);
  SetLandHolder(kLand, 41);
  SetLandHolder(6, 42);
  CKingdomLandBushouWin one;
  CKingdomLandBushouAnotherWin two;
  struct Seen {
    bool oneHidden, twoHidden;
  };
  // Sets the land directly and never refills: the mark depends on the land and its holder, not on
  // the officer list. Both windows get the same land, so their results can be compared.
  auto see = [&](int32_t land) {
    one.land = land;
    two.land = land;
    Draw(&one);
    Draw(&two);
    return Seen{one.header.landMark.IsHidden(), two.header.landMark.IsHidden()};
  };
  const Seen capital = see(2);
  EXPECT_FALSE(capital.oneHidden);
  EXPECT_FALSE(capital.twoHidden);
  const Seen residence = see(kLand);
  EXPECT_FALSE(residence.oneHidden);
  const Seen free = see(6);
  EXPECT_TRUE(free.oneHidden) << "a holder without an influence shows no mark";
  EXPECT_FALSE(free.twoHidden) << "the two-row header does not ask for the influence";
  // Without a land there is no holder to ask about, so both headers hide the mark, and the name
  // goes with it.
  const Seen none = see(-1);
  EXPECT_TRUE(none.oneHidden);
  EXPECT_TRUE(none.twoHidden);
  EXPECT_TRUE(one.header.landName.IsHidden());
}

// The first count takes the officers of the holder's own influence, here 41 and 43, and the second
// those with none, 60 and 61. Officer 44 serves another influence and appears in neither, so the
// two counts need not add up to the list.
TEST_F(LandOfficerTest, TheTwoRowVariantCountsTheLandsOfficersAndMovesTheLinesDown) {
  // Land 5 is held by officer 41 of influence 3; 41 and 43 serve it there,
  // 44 serves influence 2, 60 and 61 have no influence.
  Stand(41, kLand, 4, 3);
  Stand(43, kLand, 5, 3);
  Stand(44, kLand, 5, 2);
  Stand(60, kLand, 9, -1);
  Stand(61, kLand, 9, -1);
  SetLandHolder(kLand, 41);
  CKingdomLandBushouAnotherWin window;
  PlaceDominyWindow(&window, 100.0f, 50.0f);
  window.land = kLand;
  window.Refill();
  Draw(&window);
  EXPECT_EQ(Text(window.counts.caption), Row("S", 944));
  EXPECT_EQ(Text(window.counts.influenceLabel), Row("S", 460));
  EXPECT_EQ(Text(window.counts.freeLabel), Row("S", 532));
  // The counts are padded with a space to two places, unlike the zeros of the page number.
  EXPECT_EQ(Text(window.counts.influenceCount), " 2");
  EXPECT_EQ(Text(window.counts.freeCount), " 2");
  EXPECT_TRUE(Queued(&window.counts.plate));
  EXPECT_FLOAT_EQ(window.lines[0].plate[0].y0, 117.0f) << "67 below the window";
  // The list is not refilled here and still holds its officers, yet the counts disappear, so they
  // follow the land and not the list.
  window.land = -1;
  Draw(&window);
  EXPECT_TRUE(window.counts.influenceCount.IsHidden());
  EXPECT_TRUE(window.counts.freeCount.IsHidden());
}

}  // namespace land_officers
}  // namespace
