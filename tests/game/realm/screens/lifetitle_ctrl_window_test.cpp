// The life-title reports: applying a title, what a report shows, the
// stratagem a way of life grants, and the chain of report, change and
// announcement windows at the turn's end.

#include "game/realm/screens/lifetitle_ctrl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/data/state/growth_curve_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_refresh_flags.h"
#include "game/realm/realm_utility_routines.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/life_title_rules.h"
#include "game/realm/screens/stratagem_get_window.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kPlayer = 20;
constexpr int32_t kPosition = 5;
// Condition 37 (the first purse amount at least p1) with p1 0 always holds.
constexpr int16_t kAlwaysCondition = 37;

// The list is a function-local static, so the sound hook, which captures nothing, can append to
// it. It outlives a single test, so the fixture clears it in SetUp.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

// The announcement as the realm above would give it: a plain window whose
// calls are recorded.
class FakeStratagemGet : public IStratagemGetWindow {
 public:
  CUIWindow* Window() override { return &window; }
  void Place(float, float) override {}
  // Keeps the listener so that Confirm can later call it as the real window would.
  void SetListener(void* t, DominyEventHandler h) override {
    target = t;
    handler = h;
  }
  void Show(int32_t s) override {
    shown.push_back(s);
    open = true;
  }
  // Counts the calls as well as clearing `open`, so a test can tell a window that was closed from
  // one that was never shown.
  void Close() override {
    ++closed;
    open = false;
  }
  bool IsShown() const override { return open; }
  // Stands for the player pressing decide, which is result 1. The handler is null until
  // SetListener has run, so a controller must have registered itself first.
  void Confirm() { handler(target, 1); }

  CDominyWindowBase window;
  void* target = nullptr;
  DominyEventHandler handler = nullptr;
  std::vector<int32_t> shown;
  int32_t closed = 0;
  bool open = false;
};

// The create hook sets this and the destroy hook clears it. The tests reach the controller's
// announcement window through it, and it stays null until a controller has asked for one.
FakeStratagemGet* g_fake = nullptr;

class LifetitleTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Sounds().clear();
    ui_->playSystemSe = [](int32_t id, float) { Sounds().push_back(id); };
    realm_->createStratagemGetWindow = []() -> IStratagemGetWindow* { return g_fake = new FakeStratagemGet; };
    realm_->destroyStratagemGetWindow = [](IStratagemGetWindow* w) {
      delete w;
      g_fake = nullptr;
    };
    Serve(kPlayer, 1);
    SetOfficerPosition(kPlayer, kPosition);
    SetPlayerOfficer(kPlayer);
    OfficerStateBlock& live = Officer()->live;
    live.statW1 = live.statW2 = live.statW3 = live.statW4 = 500;
    // Read as a signed byte, 0xFF is -1, which means that no way of life has been adopted.
    Player()->valueByte = 0xFF;
    // Rows start closed: zero flags admit no band and no position. The ids are set to -1 because 0
    // would count as a real title or stratagem. Way() then opens single rows, so a test meets just
    // the ways it set up.
    for (StrategyEventRecord& row : GetRealmTable0()->records) {
      row = StrategyEventRecord{};
      for (int16_t& t : row.values) t = -1;
      row.byteF = -1;
    }
    // The refresh flags and the title context are shared state outside the fixture. Without this
    // reset, a title reported in one test could change what the next one sees.
    RealmRefreshFlags() = 0;
    ClearLifeTitleContext(GetLifeTitleContext());
  }

  static OfficerRecord* Officer() { return GetRealmOfficer(kPlayer); }
  static WorkRecord28& Title(int32_t t) { return GetWorkRecord28Table()->records[t]; }
  // A title the player earns now, with bonuses for abilities 1..4 and the
  // level value.
  static void Earnable(int32_t t, int16_t b1 = 0, int16_t b2 = 0, int16_t b3 = 0, int16_t b4 = 0, int16_t level = 0) {
    WorkRecord28& r = Title(t);
    // The condition's p1 is not written here, so the title counts as earned because the record's
    // p1 is already 0.
    r.wordA = kAlwaysCondition;
    // One bit per position: position 5 gives 1 << 5 = 32. A title whose bit for the player's
    // position is clear would not be offered.
    r.flags = 1u << kPosition;
    r.values[0] = b1;
    r.values[1] = b2;
    r.values[2] = b3;
    r.values[3] = b4;
    r.values[4] = level;
  }
  // Way of life `way` of `grade`, open to every band and the player's
  // position, asking for `title` and granting `stratagem`.
  static void Way(int32_t way, int32_t grade, int32_t title, int32_t stratagem) {
    // Only the first of the row's title ids is written. The others keep the -1 from SetUp and ask
    // for nothing. Passing -1 as title or stratagem likewise means none.
    StrategyEventRecord& row = GetRealmTable0()->records[way];
    row.head = static_cast<uint8_t>(grade);
    row.flagsA = 0x1F;
    row.flagsB = 1u << kPosition;
    row.values[0] = static_cast<int16_t>(title);
    row.byteF = static_cast<int8_t>(stratagem);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

// ------------------------------------------------------------- applying

TEST_F(LifetitleTest, ApplyingATitleRaisesAbilitiesWithinTheirBounds) {
  // The bonuses are those of abilities 1 to 4 followed by the level value. `start` is given to all
  // four abilities, and `expected` holds them after the title is applied.
  struct Case {
    int16_t bonus[5];
    uint16_t start;
    uint16_t expected[4];
  };
  // In the second row 500 + 900 = 1400 is cut to 1000, while a bonus of 0 leaves 500. In the
  // third, 500 - 900 = -400 ends at the lower bound, which differs between the abilities.
  const Case cases[] = {
      {{10, 20, 30, 40, 50}, 500, {510, 520, 530, 540}},
      {{900, 900, 0, 900, 0}, 500, {1000, 1000, 500, 1000}},
      // Abilities 2 and 3 never fall below 1; 1 and 4 stop at 0.
      {{-900, -900, -900, -900, 0}, 500, {0, 1, 1, 0}},
      // The level bonus is shown, never applied.
      {{0, 0, 0, 0, 300}, 500, {500, 500, 500, 500}},
  };
  // Each case takes a new title, 40 to 43, because a title that is already held would change
  // nothing and the later rows would fail.
  int32_t title = 40;
  for (const Case& c : cases) {
    OfficerStateBlock& live = Officer()->live;
    live.statW1 = live.statW2 = live.statW3 = live.statW4 = c.start;
    Earnable(title, c.bonus[0], c.bonus[1], c.bonus[2], c.bonus[3], c.bonus[4]);
    // Emptied for each case, so the single event 9 expected below must come from this title.
    realm_world::PostedEvents().clear();
    ApplyLifeTitle(title);
    EXPECT_TRUE(TestPlayerFlag256(Player(), title));
    EXPECT_EQ(realm_world::PostedEvents(), std::vector<int32_t>{9}) << "the title's achievement";
    EXPECT_EQ(live.statW1, c.expected[0]) << title;
    EXPECT_EQ(live.statW2, c.expected[1]) << title;
    EXPECT_EQ(live.statW3, c.expected[2]) << title;
    EXPECT_EQ(live.statW4, c.expected[3]) << title;
    ++title;
  }
  // A title held already changes nothing.
  const uint16_t before = Officer()->live.statW1;
  // Title 40 was gained in the first case. It now carries a bonus of 100, so applying it a second
  // time would show as 600 in place of the 500 the last case left.
  Earnable(40, 100);
  realm_world::PostedEvents().clear();
  ApplyLifeTitle(40);
  EXPECT_EQ(Officer()->live.statW1, before);
  EXPECT_TRUE(realm_world::PostedEvents().empty());
  // Title flags cover ids 0 to 255, so 256 is the first id outside them. The call has no
  // expectation of its own and merely has to return.
  ApplyLifeTitle(256);  // no such title
}

TEST_F(LifetitleTest, ApplyingATitleAdoptsTheWayOfLifeItOpensAndStoresTheMonth) {
  // Way 7 asks for title 12 alone, so gaining that title is enough to adopt it. With no stratagem,
  // nothing else changes.
  Way(7, 30, 12, -1);
  Earnable(12);
  // The month has to be set before the title is applied, because ApplyLifeTitle stores the month
  // current at that moment.
  Calendar()->monthCount = 37;
  ApplyLifeTitle(12);
  EXPECT_EQ(static_cast<int8_t>(Player()->valueByte), 7);
  EXPECT_TRUE(TestValueBlockFlag(Player(), 7));
  EXPECT_EQ(GetPlayerBlockField(&Player()->player, PLAYER_BLOCK_VALUES_256, 12), 37);
  // A month past what the chronology shows is not stored.
  Earnable(13);
  Calendar()->monthCount = 1000;
  ApplyLifeTitle(13);
  // The title itself is still gained in such a month, but its chronology field keeps 0, the value
  // of an unset entry.
  EXPECT_EQ(GetPlayerBlockField(&Player()->player, PLAYER_BLOCK_VALUES_256, 13), 0);
}

// ------------------------------------------------------------- the report

TEST_F(LifetitleTest, TheReportShowsTheFirstBonusCappedAtItsLimit) {
  struct Case {
    int16_t bonus[5];
    uint16_t ability;  // every ability's value
    uint8_t level;
    int32_t before, gain, cap, label;
  };
  // The bonuses are searched in the order ability 1, 2, 3, level, 4, and the first that is not 0
  // is reported. In the first row ability 2's 25 wins over ability 3's 30. In the second, 980 + 40
  // = 1020 passes 1000, so the gain shown is 20. With no bonus the label is -1 and the numbers are
  // 0.
  const Case cases[] = {
      {{0, 25, 30, 0, 0}, 500, 0, 500, 25, 1000, 161},
      {{0, 0, 0, 40, 0}, 980, 0, 980, 20, 1000, 400},   // reduced to the cap
      {{50, 0, 0, 0, 0}, 1000, 0, 1000, 0, 1000, 160},  // at the cap: +0
      {{-30, 0, 0, 0, 0}, 500, 0, 500, -30, 1000, 160},
      // The level bonus is looked at before ability 4's.
      {{0, 0, 0, 40, 100}, 500, 99, 500, 0, 500, 163},
      {{0, 0, 0, 0, 0}, 500, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    OfficerStateBlock& live = Officer()->live;
    live.statW1 = live.statW2 = live.statW3 = live.statW4 = c.ability;
    live.level = c.level;
    Earnable(3, c.bonus[0], c.bonus[1], c.bonus[2], c.bonus[3], c.bonus[4]);
    const LifeTitleReportValues v = GetLifeTitleReportValues(3);
    EXPECT_EQ(v.before, c.before) << c.label;
    EXPECT_EQ(v.bonus, c.gain) << c.label;
    EXPECT_EQ(v.cap, c.cap) << c.label;
    EXPECT_EQ(v.label, c.label);
  }
  // A title id of -1 gives the same label as a title without bonuses, so a caller can test the
  // label alone.
  EXPECT_EQ(GetLifeTitleReportValues(-1).label, -1);
}

// A level value of 1,500 against the cap of 500 would report a loss of
// 1,000; the report shows no gain instead.
TEST_F(LifetitleTest, ALevelValuePastItsCapShowsNoGain) {
  GrowthCurveBlock* curve = GetGrowthCurveBlock();
  ASSERT_NE(curve, nullptr);
  // The level value is the sole bonus, so the search gets past abilities 1 to 3 and reports it.
  Earnable(3, 0, 0, 0, 0, 100);
  Officer()->live.level = 10;
  // The level picks the curve entry, and an entry of 3 gives 1,500, or 500 for each step. The room
  // left under the cap is then 500 - 1,500 = -1,000, which has to be held at 0.
  curve->b[10] = 3;
  LifeTitleReportValues v = GetLifeTitleReportValues(3);
  EXPECT_EQ(v.before, 1500);
  EXPECT_EQ(v.bonus, 0);
  EXPECT_EQ(v.cap, kLevelValueCap);
  // With the entry at 0 the value before is 0, and the whole bonus of 100 fits under the cap.
  curve->b[10] = 0;
  v = GetLifeTitleReportValues(3);
  EXPECT_EQ(v.before, 0);
  EXPECT_EQ(v.bonus, 100);
}

// ------------------------------------------------------------- stratagems

TEST_F(LifetitleTest, AWayOfLifeGrantsItsStratagemOnce) {
  EXPECT_EQ(GrantWayoflifeStratagem(), -1) << "no way of life";
  Way(4, 10, -1, 77);
  // Writing the byte directly skips the adoption, so the grant is shown to depend on the current
  // way of life and not on a title or a change window.
  Player()->valueByte = 4;
  // The first call sets the officer's flag and returns the id. The next call finds the flag set
  // and returns -1, which tells the chain that there is nothing to announce.
  EXPECT_EQ(GrantWayoflifeStratagem(), 77);
  EXPECT_TRUE(TestOfficerFlag128(&Officer()->live, 77));
  EXPECT_EQ(GrantWayoflifeStratagem(), -1) << "held already";
  Way(5, 10, -1, -1);
  Player()->valueByte = 5;
  EXPECT_EQ(GrantWayoflifeStratagem(), -1) << "none granted";
}

// ------------------------------------------------------------- the chain

class LifetitleChainTest : public LifetitleTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because it installs the hooks. The controller's SetUp then gets
    // the fake window from them.
    LifetitleTest::SetUp();
    ctrl_ = new CDominyLifetitleCtrlWindow;
    ctrl_->SetUp();
  }
  void TearDown() override {
    // The controller goes while the hooks and the realm's data are still in place, in the reverse
    // order of SetUp.
    ctrl_->TearDown();
    delete ctrl_;
    LifetitleTest::TearDown();
  }
  CDominyLifetitleCtrlWindow* ctrl_ = nullptr;
};

TEST_F(LifetitleChainTest, TitlesAreReportedOneByOneInIdOrder) {
  EXPECT_EQ(ctrl_->report.x, kLifetitleReportX);
  EXPECT_TRUE(ctrl_->IsChild(&ctrl_->report));
  EXPECT_TRUE(ctrl_->IsChild(&ctrl_->modify));
  // The higher id is prepared first, so reporting 30 before 90 shows that the order comes from the
  // ids.
  Earnable(90, 10);
  Earnable(30, 0, 5);
  ctrl_->ShowNextReport();
  EXPECT_EQ(ctrl_->report.title, 30);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->report);
  EXPECT_TRUE(ctrl_->report.IsShown());
  EXPECT_EQ(Sounds(), std::vector<int32_t>{kLifetitleReportSound});

  ctrl_->OnLifetitleReportConfirmed(2);  // only decide counts
  EXPECT_FALSE(TestPlayerFlag256(Player(), 30));
  // Confirming applies the title on show, then looks for the next one. Title 30 is now held, so
  // the search moves on to 90. The refresh flag stays clear until the chain has run out of titles.
  ctrl_->OnLifetitleReportConfirmed(1);
  EXPECT_TRUE(TestPlayerFlag256(Player(), 30));
  EXPECT_EQ(Officer()->live.statW2, 505);
  EXPECT_EQ(ctrl_->report.title, 90) << "the next title follows at once";
  EXPECT_EQ(RealmRefreshFlags(), 0u);

  // No earned title is left, so the report closes, input goes back to no child, and the refresh
  // flag is set.
  ctrl_->OnLifetitleReportConfirmed(1);
  EXPECT_TRUE(TestPlayerFlag256(Player(), 90));
  EXPECT_EQ(ctrl_->inputChild, nullptr);
  EXPECT_EQ(ctrl_->report.showPart.kind, kLifetitleCloseKind);
  EXPECT_EQ(RealmRefreshFlags(), kRealmRefreshLifeTitleShown);
}

TEST_F(LifetitleChainTest, NoTitleLeavesTheRefreshFlagAloneUntilOneWasShown) {
  ctrl_->ShowNextReport();
  EXPECT_EQ(ctrl_->inputChild, nullptr);
  EXPECT_EQ(ctrl_->running, 0);
  EXPECT_EQ(RealmRefreshFlags(), 0u);
  // Showing and confirming one title is what makes the end of the chain set the flag, in contrast
  // to the empty turn above.
  Earnable(2);
  ctrl_->ShowNextReport();
  ctrl_->OnLifetitleReportConfirmed(1);
  EXPECT_EQ(RealmRefreshFlags(), kRealmRefreshLifeTitleShown);
  // Later turns without a title set it again.
  RealmRefreshFlags() = 0;
  ctrl_->ShowNextReport();
  EXPECT_EQ(RealmRefreshFlags(), kRealmRefreshLifeTitleShown);
}

TEST_F(LifetitleChainTest, ANewWayOfLifeShowsTheChangeThenItsStratagem) {
  ASSERT_NE(g_fake, nullptr);
  EXPECT_TRUE(ctrl_->IsChild(g_fake->Window()));
  // Way 3 asks for no title and is adopted directly, which gives the change window an old way to
  // show. Way 8 has a higher grade and waits for title 50.
  Way(3, 10, -1, -1);
  AdoptPlayerWayoflife(3);
  Way(8, 40, 50, 21);
  Earnable(50);
  Earnable(60);
  ctrl_->ShowNextReport();
  // Applying title 50 replaces way 3 with way 8. The controller sees the change and opens the
  // change window in place of the report for title 60.
  ctrl_->OnLifetitleReportConfirmed(1);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->modify);
  EXPECT_EQ(ctrl_->modify.oldWay, 3);
  EXPECT_EQ(ctrl_->modify.newWay, 8);
  EXPECT_TRUE(ctrl_->modify.IsShown());
  EXPECT_EQ(ctrl_->report.title, 50) << "the next report waits for the change";

  // The stratagem is granted at this step, before its announcement is confirmed, so the officer
  // holds 21 while the window is still open.
  ctrl_->OnWayoflifeChangeConfirmed(1);
  EXPECT_EQ(ctrl_->modify.showPart.kind, kLifetitleCloseKind);
  EXPECT_EQ(g_fake->shown, std::vector<int32_t>{21});
  EXPECT_EQ(ctrl_->inputChild, g_fake->Window());
  EXPECT_TRUE(TestOfficerFlag128(&Officer()->live, 21));

  // The announcement is the last link of this title's chain. Its confirmation closes it and
  // resumes the search for titles.
  g_fake->Confirm();
  EXPECT_EQ(g_fake->closed, 1);
  EXPECT_EQ(ctrl_->report.title, 60);
  EXPECT_EQ(ctrl_->inputChild, &ctrl_->report);
}

TEST_F(LifetitleChainTest, AStratagemHeldAlreadyIsNotAnnounced) {
  Way(8, 40, 50, 21);
  // Set before the chain starts, so the grant returns -1 and the controller goes straight from the
  // change window to the next title.
  SetOfficerFlag128(&Officer()->live, 21, true);
  Earnable(50);
  ctrl_->ShowNextReport();
  ctrl_->OnLifetitleReportConfirmed(1);
  ASSERT_EQ(ctrl_->inputChild, &ctrl_->modify);
  ctrl_->OnWayoflifeChangeConfirmed(1);
  EXPECT_TRUE(g_fake->shown.empty());
  EXPECT_EQ(ctrl_->inputChild, nullptr) << "no title left";
}

TEST_F(LifetitleChainTest, TheTurnWaitsWhileAnyOfTheThreeWindowsIsShown) {
  ASSERT_NE(g_fake, nullptr);
  EXPECT_TRUE(AreLifeTitleWindowsClosed(ctrl_));
  EXPECT_TRUE(AreLifeTitleWindowsClosed(nullptr));
  // Kind 17 takes a window away at once.
  constexpr int32_t kGoneAtOnce = 17;
  CDominyWindowBase* windows[] = {&ctrl_->report, &ctrl_->modify};
  for (CDominyWindowBase* window : windows) {
    window->Activate(kLifetitleOpenKind);
    EXPECT_FALSE(AreLifeTitleWindowsClosed(ctrl_));
    // A close of this kind takes time, and the window counts as shown until it has finished. The
    // turn would otherwise move on during the closing.
    window->Deactivate(kLifetitleCloseKind);
    EXPECT_FALSE(AreLifeTitleWindowsClosed(ctrl_)) << "still closing";
    window->Deactivate(kGoneAtOnce);
    EXPECT_TRUE(AreLifeTitleWindowsClosed(ctrl_));
  }
  // The announcement is asked through IsShown. The fake closes at once, so it has no closing stage
  // to check.
  g_fake->Show(3);
  EXPECT_FALSE(AreLifeTitleWindowsClosed(ctrl_));
  g_fake->Close();
  EXPECT_TRUE(AreLifeTitleWindowsClosed(ctrl_));
}

TEST_F(LifetitleChainTest, TearDownRemovesTheWindows) {
  // The fixture's own TearDown calls this a second time, so it has to cope with windows that are
  // already removed.
  ctrl_->TearDown();
  EXPECT_FALSE(ctrl_->IsChild(&ctrl_->report));
  EXPECT_FALSE(ctrl_->IsChild(&ctrl_->modify));
}

// Without an announcement window the stratagem is still granted and the
// chain goes on.
TEST_F(LifetitleTest, WithoutAnAnnouncementTheChainGoesOn) {
  // Replaced before the controller's SetUp, which would otherwise receive a fake. This is why the
  // test uses the plain fixture and makes its own controller.
  realm_->createStratagemGetWindow = []() -> IStratagemGetWindow* { return nullptr; };
  CDominyLifetitleCtrlWindow ctrl;
  ctrl.SetUp();
  Way(8, 40, 50, 21);
  Earnable(50);
  Earnable(51);
  ctrl.ShowNextReport();
  ctrl.OnLifetitleReportConfirmed(1);
  // The grant returns 21, but there is no window to show it and none to wait for, so the same call
  // goes on to title 51.
  ctrl.OnWayoflifeChangeConfirmed(1);
  EXPECT_TRUE(TestOfficerFlag128(&Officer()->live, 21));
  EXPECT_EQ(ctrl.report.title, 51);
  EXPECT_EQ(ctrl.inputChild, &ctrl.report);
}

}  // namespace
