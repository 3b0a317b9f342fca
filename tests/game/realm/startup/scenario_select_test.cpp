// The scenario select: the content list with and without registered
// additional content, the wheel's turning, wrapping and decisions, the
// content list's decide, cancel and preview, the opening on a result, the
// ruler grid and the land previews, and the edit scenario info control.

#include "game/realm/startup/scenario_select_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/app/win_save_manager.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Event numbers the tests hand to OnWheelEvent and OnListEvent. The two handlers share the
// numbering for decide, cancel and down.
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kRulers = 3;
constexpr int32_t kUp = 13;
constexpr int32_t kDown = 14;

// What the window's result callback has left behind. The 999 in last is a marker that no expected
// scenario id uses, so a test that still reads 999 knows the callback did not run.
struct Reports {
  int32_t count = 0;
  int32_t last = 999;
};

// Builds a fresh select window for each test and records what it reports. The tests drive the
// wheel and the list directly through their handlers and then deliver the resulting event
// themselves, so one step can be checked without a dispatcher or a frame loop.
class ScenarioSelectTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    // The registry is global state. It is initialised before the test and again in TearDown, so
    // scenarios registered by one test do not show up in the next.
    GetDlcRegistry().Init();
    window_ = std::make_unique<CDominyScenarioSelectWindow>();
    window_->owner = this;
    // The lambda captures nothing and finds the fixture again through the owner pointer set just
    // above. It reads the result from the window, so the window has to store its result before it
    // calls back.
    window_->onResult = [](void* owner) {
      auto* test = static_cast<ScenarioSelectTest*>(owner);
      ++test->reports_.count;
      test->reports_.last = test->window_->result;
    };
    window_->SetUp();
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the window goes first, while the frame world
    // and the base fixture's state still exist.
    window_.reset();
    GetDlcRegistry().Init();
    world_.reset();
    StateRulesTest::TearDown();
  }
  // Registers a scenario by its id, turned into a content item number by its distance from the
  // first content scenario. There is no range check, and the tests rely on that: id 77 lands on
  // the item just below the first scenario's, 128 on the one just above the last.
  static void Register(int32_t id) {
    GetDlcRegistry().RegisterDlcItem(0, static_cast<uint32_t>(kFirstDlcScenarioItem + id - kFirstDlcScenario),
                                     nullptr, 0, DlcView{});
  }
  // Rebuilds the list before reading it, so registrations made since the last rebuild count. The
  // result is a copy of the first count entries of the sequence and stays valid when the list is
  // rebuilt again.
  std::vector<int32_t> Listed() {
    window_->list.RebuildList();
    const CUiListBase* data = window_->list.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  // The wheel's turn is over.
  void Settle() { window_->wheel.timer = kWheelTurnFrames * CDominyScenarioSelectMenuWin::FrameStep(); }
  // One input the way the dispatcher delivers it: the event only when the
  // handler accepted.
  bool Press(bool accepted, int32_t event) {
    // The handler call is the argument, so it has already run and changed the wheel when this line
    // is reached. A test that passes a plain true skips the handler and delivers just the event,
    // usually after setting the wheel's item by hand.
    if (accepted) window_->OnWheelEvent(event);
    return accepted;
  }
  // The result field works in both directions: opening reads it to choose the view and the item,
  // and the callback reads the decided scenario from it.
  void OpenOn(int32_t id) {
    window_->result = id;
    window_->OpenScenarioSelect();
  }

  std::unique_ptr<FrameWorld> world_;
  std::unique_ptr<CDominyScenarioSelectWindow> window_;
  Reports reports_;
};

TEST_F(ScenarioSelectTest, TheContentListHoldsTheRegisteredScenariosOnly) {
  struct Case {
    const char* name;
    std::vector<int32_t> registered;
    std::vector<int32_t> listed;
  } const cases[] = {
      {"none", {}, {}},
      {"the first", {78}, {78}},
      {"several, in id order", {127, 78, 100}, {78, 100, 127}},
      {"the item below the first is no scenario", {77}, {}},
      {"the item above the last is no scenario", {128}, {}},
  };
  for (const Case& c : cases) {
    // Each row starts from an empty registry; without this the rows would add up and the later
    // ones would list the earlier ids too.
    GetDlcRegistry().Init();
    for (int32_t id : c.registered) Register(id);
    EXPECT_EQ(Listed(), c.listed) << c.name;
    // The expected answer is worked out from the id range alone, not from the list, so the
    // registry query is checked independently of the list's filter. For {77} and {128} it stays
    // false although an item was registered.
    bool inRange = false;
    for (int32_t id : c.registered) inRange = inRange || (id >= kFirstDlcScenario && id <= kLastDlcScenario);
    EXPECT_EQ(IsAnyDlcScenarioRegistered(), inRange) << c.name;
  }
}

// The edit scenario list holds the fifty edit slots whatever the content
// registry says, and nothing either side of them.
TEST_F(ScenarioSelectTest, TheEditListHoldsTheEditScenarioSlots) {
  // A registered content scenario is present on purpose: 78 is the id right after the last edit
  // slot, so a filter that looked at the registry or ran one too far would list it.
  Register(78);
  CListWindow<DominyEditScenarioList, int32_t> list;
  list.SetUp();
  list.RebuildList();
  const CUiListBase* data = list.Data();
  ASSERT_NE(data, nullptr);
  const std::vector<int32_t> listed(data->sequence, data->sequence + data->count);
  std::vector<int32_t> slots;
  for (int32_t id = kFirstEditScenarioSlot; id <= kLastEditScenarioSlot; ++id) slots.push_back(id);
  EXPECT_EQ(listed, slots);
  // The ids next to the slot range matter most here: 27 is just below the first slot and 78 just
  // above the last. The others cover no scenario, the built-in ids and the end of the content
  // range.
  for (const int32_t id : {-1, 0, 5, 27, 78, 127, 128}) {
    EXPECT_FALSE(UiFilteringFunc::DominyScenarioSelect::IsMatchCampaignScenarioForEdit(id, 0)) << id;
  }
}

// Follows the wheel through two wraps, 0 up to 7 and 7 down to 0, and checks in between that a
// running turn blocks the direction and decide handlers. Direction 0 stands for a turn made by up,
// 1 for one made by down.
TEST_F(ScenarioSelectTest, TheWheelTurnsOnlyOnceStillAndWrapsAtBothEnds) {
  OpenOn(0);
  EXPECT_TRUE(window_->wheel.IsTurnOver()) << "it opens still";
  EXPECT_TRUE(Press(window_->wheel.OnUp(true), kUp));
  EXPECT_EQ(window_->wheel.item, 7) << "up from the first item";
  EXPECT_EQ(window_->wheel.direction, 0);
  EXPECT_FALSE(window_->wheel.IsTurnOver());
  EXPECT_FALSE(Press(window_->wheel.OnDown(true), kDown)) << "turning";
  EXPECT_FALSE(Press(window_->wheel.OnDecide(), kDecide)) << "decide while turning does nothing";
  EXPECT_EQ(reports_.count, 0);
  // Runs the real updates here rather than Settle, which shows that kWheelTurnFrames updates are
  // enough for the next press to be accepted.
  for (int32_t f = 0; f < kWheelTurnFrames; ++f) window_->wheel.OnUpdate();
  EXPECT_TRUE(Press(window_->wheel.OnDown(true), kDown));
  EXPECT_EQ(window_->wheel.item, 0) << "down from the last item";
  EXPECT_EQ(window_->wheel.direction, 1);
  Settle();
  // No Settle follows this press, so the wheel is still turning when the cancel below arrives.
  EXPECT_TRUE(Press(window_->wheel.OnDown(true), kDown));
  EXPECT_EQ(window_->wheel.item, 1);
  EXPECT_EQ(window_->info.item, 1) << "the description follows";
  EXPECT_EQ(window_->rulers.scenario, 1);
  // Cancel is taken while turning and ends the window with -1.
  EXPECT_TRUE(Press(window_->wheel.OnCancel(), kCancel));
  // Cancelling also clears the wheel's item; with -1 there the wheel draws nothing, as the drawing
  // test checks.
  EXPECT_EQ(window_->wheel.item, -1);
  EXPECT_EQ(reports_.count, 1);
  EXPECT_EQ(reports_.last, kScenarioSelectResultCancelled);
}

// The lock depends on a request in progress, not on the manager existing: it is off with no
// manager, off with an idle one, on while a request waits, and off again once a request has ended.
TEST_F(ScenarioSelectTest, TheWheelTakesNoInputWhileTheSaveManagerWorks) {
  EXPECT_FALSE(window_->wheel.IsInputLocked()) << "no save manager";
  ASSERT_NE(CreateWinSaveManager(), nullptr);
  EXPECT_FALSE(window_->wheel.IsInputLocked()) << "an idle one";
  PlatformSaveRequest request{};
  request.kind = 2;  // waits in the slot list
  GetWinSaveManager()->SubmitSaveRequest(request);
  EXPECT_TRUE(window_->wheel.IsInputLocked());
  // The second request takes the place of the waiting one, and since it ends at once, the lock is
  // released without any update being run.
  request.kind = 99;  // ends at once
  GetWinSaveManager()->SubmitSaveRequest(request);
  EXPECT_FALSE(window_->wheel.IsInputLocked()) << "an ended request";
  // The manager is reached through a global getter, so it is destroyed here rather than left for
  // the next test.
  DestroyWinSaveManager();
}

// Items 0 to 5 stand for the scenarios of the same number, item 6 reports the first edit slot, 28,
// and item 7 reports nothing itself but leads to the content list.
TEST_F(ScenarioSelectTest, DecidingAnItemReportsItsScenario) {
  struct Case {
    int32_t item;
    bool content;
    int32_t reports;
    int32_t result;
    int32_t mode;
  } const cases[] = {
      {0, false, 1, 0, kScenarioSelectModeMain},
      {4, false, 1, 4, kScenarioSelectModeMain},
      {5, false, 1, 5, kScenarioSelectModeMain},
      {6, false, 1, 28, kScenarioSelectModeMain},
      // The eighth item opens the content list, or refuses without content.
      {7, false, 0, 999, kScenarioSelectModeMain},
      {7, true, 0, 999, kScenarioSelectModeDlc},
  };
  for (const Case& c : cases) {
    GetDlcRegistry().Init();
    if (c.content) Register(90);
    // Back to a count of 0 and a last of 999, so that the two rows for item 7 can prove no report
    // was made.
    reports_ = Reports{};
    OpenOn(0);
    window_->wheel.item = c.item;
    Settle();
    // The press counts as accepted even for item 7 without content. The refusal shows in the
    // unchanged mode and the missing report, not in the handler's return value.
    EXPECT_TRUE(Press(window_->wheel.OnDecide(), kDecide)) << c.item;
    EXPECT_EQ(reports_.count, c.reports) << c.item;
    EXPECT_EQ(reports_.last, c.result) << c.item;
    EXPECT_EQ(window_->mode, c.mode) << c.item;
    // The mode and the child that receives input have to change together: the list takes input
    // exactly when the mode is the content one.
    EXPECT_EQ(window_->inputChild == &window_->list, c.mode == kScenarioSelectModeDlc) << c.item;
    window_->CloseScenarioSelect();
  }
}

TEST_F(ScenarioSelectTest, TheContentListDecidesPreviewsAndGoesBack) {
  Register(80);
  Register(90);
  // The content tables are indexed from the first content scenario, so scenario 90 uses row 90 -
  // 78 = 12. The raw id would point to a different row.
  window_->tables->colours[90 - kFirstDlcScenario][3] = 7;
  window_->tables->rulers[90 - kFirstDlcScenario][0].officer = 12;
  OpenOn(0);
  window_->wheel.item = kWheelDlcItem;
  Settle();
  Press(window_->wheel.OnDecide(), kDecide);
  ASSERT_EQ(window_->mode, kScenarioSelectModeDlc);
  // Entering the list puts the cursor on the lowest registered id, and the information panel is
  // already filled for it before any list event arrives.
  EXPECT_EQ(window_->list.GetCurrentItem(), 80);
  EXPECT_EQ(window_->dlcInfo.scenario, 80);
  // Moving the cursor and refreshing the panels are two steps: OnDown changes the list's current
  // item, and OnListEvent then makes the information, the rulers and the map follow it.
  ASSERT_TRUE(window_->list.OnDown(false));
  window_->OnListEvent(kDown);
  EXPECT_EQ(window_->dlcInfo.scenario, 90);
  EXPECT_EQ(window_->dlcRulers.scenario, 90);
  EXPECT_EQ(window_->dlcMapPreview.colours[3], 7);
  EXPECT_EQ(window_->dlcMapPreview.colours[0], -1) << "a land without a colour is hidden";
  EXPECT_EQ(window_->dlcMap.view.landColour[3], 7) << "the map takes the preview";
  // The mask 0x9 looks at lands 0 and 3. The result 0x8 means that land 3, which has a colour, is
  // selectable and land 0, which has none, is not.
  EXPECT_EQ(window_->dlcMap.view.selectableLands & 0x9u, 0x8u);
  EXPECT_EQ(window_->dlcMap.keepColours, 1);
  window_->OnListEvent(kDecide);
  EXPECT_EQ(reports_.count, 1);
  EXPECT_EQ(reports_.last, 90);
  // Cancel: back to the wheel, no report.
  window_->OnListEvent(kCancel);
  EXPECT_EQ(window_->mode, kScenarioSelectModeMain);
  EXPECT_EQ(window_->inputChild, &window_->wheel);
  EXPECT_EQ(window_->rulers.hidden, 1);
  EXPECT_EQ(reports_.count, 1);
}

// The three result kinds land differently. An edit id such as 30 keeps its value but shows as
// wheel item 6, and a registered content id such as 100 opens the list with the wheel on item 7.
// Outside the known ids, -1 and 128 fall back to scenario 0, while 12 is kept as the result
// although the wheel stands on item 0.
TEST_F(ScenarioSelectTest, OpeningPutsTheWheelOrTheListOnTheResult) {
  Register(100);
  struct Case {
    int32_t result;
    int32_t opened;
    int32_t mode;
    int32_t item;
  } const cases[] = {
      {3, 3, kScenarioSelectModeMain, 3},     {5, 5, kScenarioSelectModeMain, 5},
      {30, 30, kScenarioSelectModeMain, 6},   {100, 100, kScenarioSelectModeDlc, 7},
      {-1, 0, kScenarioSelectModeMain, 0},    {128, 0, kScenarioSelectModeMain, 0},
      {12, 12, kScenarioSelectModeMain, 0},
  };
  for (const Case& c : cases) {
    OpenOn(c.result);
    EXPECT_EQ(window_->open, 1) << c.result;
    EXPECT_EQ(window_->result, c.opened) << c.result;
    EXPECT_EQ(window_->mode, c.mode) << c.result;
    EXPECT_EQ(window_->wheel.item, c.item) << c.result;
    // The list's cursor has a meaning just in the content mode, where it must stand on the
    // scenario that was passed in.
    if (c.mode == kScenarioSelectModeDlc) {
      EXPECT_EQ(window_->list.GetCurrentItem(), c.result);
    }
    window_->CloseScenarioSelect();
    EXPECT_EQ(window_->open, 0);
  }
}

// Whichever view it opens on, both maps only show: the wheel's on the
// large layout, the content view's on the small one, neither with land
// markers; and the screen guide opens on the select's entry.
TEST_F(ScenarioSelectTest, OpeningSetsBothMapsForShowingAndTheGuideEntry) {
  Register(100);
  ASSERT_TRUE(CreateScreenGuide());
  // One id for each way to open: 0 for a built-in scenario, 30 for an edit slot, 100 for the
  // content list.
  for (const int32_t result : {0, 30, 100}) {
    SCOPED_TRACE(result);
    // The guide and both maps are first set to the opposite of what is expected, on each pass. The
    // values checked below can then come from this opening alone and not from a default or the
    // pass before.
    GetScreenGuide()->state = kUiHidden;
    GetScreenGuide()->entry = -1;
    window_->map.view.showLandIcons = 1;
    window_->dlcMap.view.showLandIcons = 1;
    window_->dlcMap.largeMap = 1;
    window_->map.largeMap = 0;
    OpenOn(result);
    EXPECT_EQ(window_->map.largeMap, 1);
    EXPECT_EQ(window_->dlcMap.largeMap, 0);
    for (const CLandMap* map : {&window_->map, &window_->dlcMap}) {
      EXPECT_EQ(map->mode, 0);
      EXPECT_EQ(map->highlightMode, 1);
      EXPECT_EQ(map->keepColours, 1);
      EXPECT_EQ(map->view.showLandIcons, 0);
    }
    EXPECT_EQ(GetScreenGuide()->entry, kScenarioSelectGuideEntry);
    EXPECT_EQ(GetScreenGuide()->state, kUiOpening);
    window_->CloseScenarioSelect();
  }
  DestroyScreenGuide();
}

TEST_F(ScenarioSelectTest, AScenarioFileThatCannotBeReadIsStoredEmpty) {
  // The test's archive holds no scenario files: every load fails, and the
  // copies do not take what the global data held before.
  GetScenarioSetupData().header = 9;
  GetScenarioSetupData().values[3] = 4;
  // The fixture has already set the window up once. This second call repeats the loads with the
  // nonzero values in the global data, so a failed load that copied the global block would show up
  // as 9 and 4.
  window_->SetUp();
  for (int32_t k = 0; k < kBuiltinScenarios; ++k) {
    EXPECT_EQ(window_->stored[k].header, 0) << k;
    EXPECT_EQ(window_->stored[k].values[3], 0) << k;
  }
}

// The stored copies are marked with different header values, which makes it visible whose copy was
// applied. The item is set by hand and the event delivered directly, so no turn has to finish
// between the steps.
TEST_F(ScenarioSelectTest, ArrivingOnAnItemAppliesItsStoredDataOrEmptiesTheRealm) {
  window_->stored[2].header = 72;
  window_->stored[3].header = 73;
  OpenOn(1);
  window_->wheel.item = 2;
  Press(true, kDown);
  EXPECT_EQ(GetScenarioSetupData().header, 72);
  EXPECT_EQ(window_->info.item, 2);
  // The hero scenario has no stored data: the realm previews empty.
  SetLandRuler(GetLandRecord(6), 40);
  // Emptying the realm and applying a copy are separate: on the hero scenario the land loses its
  // ruler, but the set-up data keeps the 72 from item 2.
  window_->wheel.item = kHeroScenario;
  Press(true, kDown);
  EXPECT_EQ(GetLandRuler(GetLandRecord(6)), -1);
  EXPECT_EQ(GetScenarioSetupData().header, 72) << "the set-up data is left";
  EXPECT_EQ(window_->rulers.scenario, kHeroScenario);
  window_->wheel.item = kWheelDlcItem;
  // Delivered as an up event, where the steps before used down: arriving does the same work
  // whichever way the wheel turned.
  Press(true, kUp);
  EXPECT_EQ(window_->rulers.scenario, kScenarioNone) << "no rulers past the hero scenario";
  // The ruler toggle applies the copy of the item it is on.
  window_->wheel.item = 3;
  Press(true, kRulers);
  EXPECT_EQ(GetScenarioSetupData().header, 73);
}

TEST_F(ScenarioSelectTest, AnItemWithoutStoredDataEmptiesEveryPlacementTable) {
  RealmOfficerSlots* slots = GetRealmOfficerSlotTable();
  ASSERT_NE(slots, nullptr);
  OpenOn(1);
  // The three wheel items that have no stored copy of their own. The traces are planted again on
  // each pass, because the pass before has just cleared them.
  for (int32_t item : {kHeroScenario, kWheelEditItem, kWheelDlcItem}) {
    SCOPED_TRACE(item);
    // What the previous item's preview left: a ruler, a slot, a calendar.
    realm_world::Serve(40, 3);
    GetInfluenceTable()->records[3].leader = 40;
    SetSlotOfficer(&slots->slots[2], 40);
    GetRealmCalendarBlock()->monthCount = 12;
    window_->wheel.item = item;
    // A single arrival has to clear the influence's leader, the officer's own influence, the slot
    // and the calendar. A table left out would leave the previous scenario's placement showing in
    // this preview.
    Press(true, kDown);
    EXPECT_EQ(GetInfluenceRuler(3), -1);
    EXPECT_EQ(GetOfficerInfluence(40), -1);
    EXPECT_EQ(GetSlotOfficer(&slots->slots[2]), -1);
    EXPECT_EQ(GetRealmCalendarBlock()->monthCount, 0);
  }
}

TEST_F(ScenarioSelectTest, TheRulerToggleAndTheHelpOwnerFollowTheItem) {
  // Static because the hook below is a lambda without captures, which can reach a static but not a
  // local variable.
  static int32_t s_owner = -1;
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->setCurrentMessageOwner = [](int32_t id, bool) { s_owner = id; };
  int32_t* owner = &s_owner;
  OpenOn(2);
  EXPECT_EQ(*owner, kBuiltinHelpOwner);
  // The description and the rulers share the toggle: when one is shown the other is hidden, and a
  // second press swaps them back.
  Press(true, kRulers);
  EXPECT_EQ(window_->rulerShown, 1);
  EXPECT_EQ(window_->info.hidden, 1);
  EXPECT_EQ(window_->rulers.hidden, 0);
  Press(true, kRulers);
  EXPECT_EQ(window_->rulerShown, 0);
  EXPECT_EQ(window_->info.hidden, 0);
  // Not on the hero scenario.
  window_->wheel.item = kHeroScenario;
  // The hero scenario has no rulers to show, so the toggle leaves rulerShown at 0 there.
  Press(true, kRulers);
  EXPECT_EQ(window_->rulerShown, 0);
  // The item was changed by hand above, so it takes an arrival event for the help owner to be set
  // for the hero scenario.
  Press(true, kUp);
  EXPECT_EQ(*owner, kOtherHelpOwner);
}

TEST_F(ScenarioSelectTest, ContentScenariosShowTheTextsTheirContentBrings) {
  EXPECT_STREQ(GetDlcScenarioTexts(90).title, "") << "no content texts yet";
  ASSERT_TRUE(CreateDlcTextBlock());
  DlcTextBlock* block = GetDlcTextBlock();
  // The first argument picks the kind of text and the second the scenario: 12 is the title, 11 the
  // short text and 13 the description.
  block->Set(12, 90, "Northern Campaign");
  block->Set(11, 90, "Short");
  block->Set(13, 90, "A long description");
  const DlcScenarioTexts texts = GetDlcScenarioTexts(90);
  EXPECT_STREQ(texts.title, "Northern Campaign");
  EXPECT_STREQ(texts.shortText, "Short");
  EXPECT_STREQ(texts.description, "A long description");
  EXPECT_STREQ(GetDlcScenarioTexts(91).title, "") << "a scenario without texts";
  // A text really is stored under 77, yet the getter returns an empty one. That shows the id range
  // is checked, not merely whether a text exists.
  block->Set(12, 77, "Not a content id");
  EXPECT_STREQ(GetDlcScenarioTexts(77).title, "");
  EXPECT_STREQ(GetDlcScenarioTexts(128).description, "");
  // The block goes back before the test's heap does.
  ReleaseDlcTextBlock();
}

// Counts the draw list entries of one window at a time. Each row sets the state that decides what
// is drawn and then picks the window, so the expected count is the frame plus its contents: three
// rulers give 1 + 3 = 4, the information panel 1 + 4 = 5.
TEST_F(ScenarioSelectTest, EachWindowDrawsWhatItsStateAllows) {
  // Fills three ruler entries of scenario 100 and leaves the rest of its row without officers,
  // which is where the count of four for the rulers window comes from.
  for (int32_t k = 0; k < 3; ++k) window_->tables->rulers[100 - kFirstDlcScenario][k].officer = 20;
  struct Case {
    const char* name;
    void (*set)(CDominyScenarioSelectWindow*);
    CDominyWindowBase* (*window)(CDominyScenarioSelectWindow*);
    int32_t entries;
  } const cases[] = {
      {"no description", [](CDominyScenarioSelectWindow* w) { w->info.item = -1; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->info; }, 0},
      {"a description: frame and text", [](CDominyScenarioSelectWindow* w) { w->info.item = 2; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->info; }, 2},
      {"no rulers for the hero scenario", [](CDominyScenarioSelectWindow* w) { w->dlcRulers.scenario = 5; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->dlcRulers; }, 0},
      {"three rulers in a frame", [](CDominyScenarioSelectWindow* w) { w->dlcRulers.scenario = 100; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->dlcRulers; }, 4},
      {"no information", [](CDominyScenarioSelectWindow* w) { w->dlcInfo.scenario = -1; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->dlcInfo; }, 0},
      {"information: frame and four texts", [](CDominyScenarioSelectWindow* w) { w->dlcInfo.scenario = 100; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->dlcInfo; }, 5},
      {"a cancelled wheel", [](CDominyScenarioSelectWindow* w) { w->wheel.item = -1; },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->wheel; }, 0},
      {"a still wheel: caption, name, cursor",
       [](CDominyScenarioSelectWindow* w) {
         w->wheel.item = 0;
         // The timer alone separates this row from the next: at a full turn's length the wheel is
         // still and draws its cursor, at 0 it is turning and draws one entry less.
         w->wheel.timer = kWheelTurnFrames * CDominyScenarioSelectMenuWin::FrameStep();
       },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->wheel; }, 3},
      {"a turning wheel has no cursor",
       [](CDominyScenarioSelectWindow* w) {
         w->wheel.item = 0;
         w->wheel.timer = 0;
       },
       [](CDominyScenarioSelectWindow* w) -> CDominyWindowBase* { return &w->wheel; }, 2},
  };
  for (const Case& c : cases) {
    c.set(window_.get());
    // The draw list is shared, so it is emptied before each window draws; otherwise the count
    // would include the rows before.
    Reset2DDrawList();
    c.window(window_.get())->DrawContents();
    EXPECT_EQ(Get2DDrawListCount(), c.entries) << c.name;
  }
  Reset2DDrawList();
}

// Tests the edit scenario's information control on its own, without the select window. Button
// input comes from the pad block, and the two listeners count how often they are called.
class EditScenarioInfoTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    // Bit 0x1 becomes the accept button and 0x2 the cancel button, the values Press is given
    // below. The pad block has to exist before the masks can be set.
    SetButtonMasks(GetPadStateBlock(), 0x1u, 0x2u);
    ctrl_.SetUp();
    // A listener is a pointer plus a plain function that receives it. Here the pointer is the
    // counter itself, so the function needs no access to the fixture.
    ctrl_.acceptListener = {&accepted_, [](void* n) { ++*static_cast<int32_t*>(n); }};
    ctrl_.cancelListener = {&cancelled_, [](void* n) { ++*static_cast<int32_t*>(n); }};
  }
  void TearDown() override {
    DestroyPadStateBlock();
    StateRulesTest::TearDown();
  }
  // Holds the buttons as pressed for a single OnInput call and clears them again, so one call
  // stands for one press.
  bool Press(uint32_t buttons) {
    GetPadStateBlock()->pads[0].pressed = buttons;
    const bool taken = ctrl_.OnInput();
    GetPadStateBlock()->pads[0].pressed = 0;
    return taken;
  }

  CDominyOriginalScenarioInfoCtrl ctrl_;
  int32_t accepted_ = 0;
  int32_t cancelled_ = 0;
};

// A land's colour is found in steps: the land's ruler, that officer's influence, then the
// influence's colour. A break at any step leaves the land at -1.
TEST_F(EditScenarioInfoTest, TheMapTakesEachHoldersInfluenceColour) {
  InfluenceTable* influences = GetInfluenceTable();
  ASSERT_NE(influences, nullptr);
  influences->records[3].colour = 5;
  influences->records[4].colour = 30;
  realm_world::Serve(10, 3);
  realm_world::Serve(11, 4);
  realm_world::Serve(12, -1);
  SetLandRuler(GetLandRecord(0), 10);
  SetLandRuler(GetLandRecord(1), 11);
  SetLandRuler(GetLandRecord(2), 12);
  SetLandRuler(GetLandRecord(3), -1);
  SetLandRuler(GetLandRecord(4), 2103);
  ctrl_.Activate(30);
  EXPECT_EQ(ctrl_.info.scenario, 30);
  EXPECT_EQ(ctrl_.rulers.scenario, 30);
  // Land 0 is held by officer 10 of influence 3 and takes its colour 5. The others fail for
  // different reasons: land 1's colour 30 is out of range, land 2's officer serves no influence,
  // land 3 has no ruler, and 2103 is not an officer.
  const int32_t expected[5] = {5, -1, -1, -1, -1};
  for (int32_t land = 0; land < 5; ++land) EXPECT_EQ(ctrl_.mapPreview.colours[land], expected[land]) << land;
  // The map follows the realm each frame.
  SetLandRuler(GetLandRecord(3), 10);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.mapPreview.colours[3], 5);
  EXPECT_EQ(ctrl_.map.view.landColour[3], 5) << "and so does the map";
  // The mask 0x1F covers lands 0 to 4, and 0x9 is lands 0 and 3, the two that now have a colour.
  EXPECT_EQ(ctrl_.map.view.selectableLands & 0x1Fu, 0x9u);
  EXPECT_TRUE(ctrl_.map.IsShown());
  ctrl_.Deactivate();
  for (const CDominyWindowBase* child : {static_cast<CDominyWindowBase*>(&ctrl_.info),
                                         static_cast<CDominyWindowBase*>(&ctrl_.map),
                                         static_cast<CDominyWindowBase*>(&ctrl_.rulers)}) {
    EXPECT_EQ(child->showPart.kind, kTransitionFadeOut) << "each child closes";
  }
}

TEST_F(EditScenarioInfoTest, DecideAndCancelReachTheirListeners) {
  EXPECT_FALSE(Press(0));
  EXPECT_FALSE(Press(0x4u)) << "another button";
  EXPECT_TRUE(Press(0x1u));
  EXPECT_EQ(accepted_, 1);
  EXPECT_EQ(cancelled_, 0);
  EXPECT_TRUE(Press(0x2u));
  EXPECT_EQ(accepted_, 1);
  EXPECT_EQ(cancelled_, 1);
}

// Of the four leaders two become cells: influence 2 drops out because of its leader's position and
// influence 5 because 2103 is no officer. The cells are packed, so influences 0 and 1 fill cells 0
// and 1.
TEST_F(ScenarioSelectTest, ABuiltInScenariosRulersAreTheRealmsInfluenceLeaders) {
  InfluenceTable* influences = GetInfluenceTable();
  ASSERT_NE(influences, nullptr);
  struct Leader {
    int32_t influence, officer, nameId, colour, position;
  } const leaders[] = {
      {0, 10, 3, 4, 0},
      {1, 11, 57, 30, 0},  // past the user forces: the ruler's own name
      {2, 12, 2, 1, 7},    // a ruler holding position 7 is left out
      {5, 2103, 2, 1, 0},  // not an officer
  };
  for (const Leader& l : leaders) {
    // Officer ids end at 2102, so the invalid leader is written to the influence record alone and
    // is not placed in the realm.
    if (l.officer <= 2102) realm_world::Serve(l.officer, l.influence);
    if (l.position != 0) SetOfficerPosition(l.officer, l.position);
    influences->records[l.influence].leader = static_cast<int16_t>(l.officer);
    influences->records[l.influence].nameId = static_cast<int16_t>(l.nameId);
    influences->records[l.influence].colour = static_cast<int16_t>(l.colour);
  }
  RulerCell cells[kRulerCells];
  ASSERT_EQ(CollectRulerCells(2, window_->tables, cells), 2);
  EXPECT_EQ(cells[0].colour, 4);
  EXPECT_STREQ(cells[0].name, GetInfluenceName(3));
  EXPECT_EQ(cells[1].colour, -1) << "colour 30 is outside the table";
  EXPECT_STREQ(cells[1].name, GetOfficerName(GetOfficerRecord(GetOfficerTable(), 11)));
  EXPECT_EQ(CollectRulerCells(30, window_->tables, cells), 2) << "an edit scenario reads the realm too";
}

TEST_F(ScenarioSelectTest, ArrivingOnAReadItemPutsItsRulersIntoTheRealm) {
  // Copy 1 as its file gave it: officer 40 rules influence 3 under name 3.
  ScenarioInfluenceTable influences{};
  // A zeroed table is not an empty one, since -1 is what marks a missing officer, land or colour.
  // The records are therefore filled with -1 before influence 3 gets its ruler.
  for (ScenarioInfluenceRecord& record : influences.records) {
    record.leader = record.second = record.third = -1;
    for (int16_t& member : record.members) member = -1;
    record.nameId = record.homeLand = record.colour = -1;
  }
  influences.records[3].leader = 40;
  influences.records[3].nameId = 3;
  influences.records[3].colour = 2;
  // The stored copy is filled by memcpy, so the two sizes must match exactly; the build stops if
  // the table's layout changes on one side.
  static_assert(sizeof(influences) == sizeof(window_->stored[1].influences));
  std::memcpy(window_->stored[1].influences, &influences, sizeof(influences));
  window_->storedRead[1] = true;
  // A copy that was never read: the same bytes, but the realm empties.
  std::memcpy(window_->stored[2].influences, &influences, sizeof(influences));
  // The flag, not the bytes, decides whether a copy is applied. Copies 1 and 2 are identical, but
  // opening on 2 empties the realm and removes officer 40 again.
  window_->storedRead[2] = false;

  OpenOn(1);
  EXPECT_EQ(GetInfluenceRuler(3), 40);
  RulerCell cells[kRulerCells];
  ASSERT_EQ(CollectRulerCells(1, window_->tables, cells), 1);
  EXPECT_STREQ(cells[0].name, GetInfluenceName(3));

  OpenOn(2);
  EXPECT_EQ(GetInfluenceRuler(3), -1);
  EXPECT_EQ(CollectRulerCells(2, window_->tables, cells), 0);
}

TEST(ScenarioRulerTest, TheGridTakesValidOfficersAndAtMostTwentyFour) {
  auto tables = std::make_unique<DlcScenarioTables>();
  ResetDlcScenarioTables(tables.get());
  RulerCell cells[kRulerCells];
  EXPECT_EQ(CollectRulerCells(100, tables.get(), cells), 0) << "no entries";
  DlcRulerEntry(&rulers)[kDlcRulers] = tables->rulers[100 - kFirstDlcScenario];
  for (int32_t k = 0; k < kDlcRulers; ++k) {
    // Entry 1 gets an invalid officer and is skipped, which moves the later entries up by one:
    // cell 1 holds entry 2 with colour 2, and cell 23 holds entry 24, whose colour 24 is already
    // out of range and becomes -1.
    rulers[k].officer = static_cast<int16_t>(k == 1 ? 2103 : 10 + k);
    rulers[k].colour = static_cast<uint8_t>(k % 30);
    rulers[k].nameId = 0;
  }
  // More valid entries exist than cells, so collecting stops at kRulerCells and does not write
  // past the array.
  EXPECT_EQ(CollectRulerCells(100, tables.get(), cells), kRulerCells);
  EXPECT_EQ(cells[0].colour, 0);
  EXPECT_EQ(cells[1].colour, 2) << "entry 1's officer is not valid";
  EXPECT_EQ(cells[23].colour, -1) << "colour 24 is outside the table";
  EXPECT_EQ(CollectRulerCells(kHeroScenario, tables.get(), cells), 0);
  EXPECT_EQ(CollectRulerCells(128, tables.get(), cells), 0);
  // Without tables a content scenario yields no cells.
  EXPECT_EQ(CollectRulerCells(100, nullptr, cells), 0);
}

TEST(ScenarioMapPreviewTest, EachScenarioKindColoursItsLands) {
  auto tables = std::make_unique<DlcScenarioTables>();
  ResetDlcScenarioTables(tables.get());
  // Colours 23 and 24 lie on either side of the limit: 23 is kept, 24 turns into -1. A built-in
  // land that is not set has colour 0 after the reset, whereas an unset content land has -1 and
  // stays hidden.
  tables->builtinColours[2][0] = 23;
  tables->builtinColours[2][1] = 24;
  tables->colours[0][5] = 4;
  struct Case {
    int32_t id, land, colour;
  } const cases[] = {{2, 0, 23}, {2, 1, -1}, {2, 2, 0}, {78, 5, 4}, {78, 6, -1}, {128, 0, -1}, {5, 0, -1}, {28, 0, -1}, {-1, 0, -1}};
  // One preview serves all rows without being cleared, so a scenario that has no colours must
  // overwrite what the row before left.
  ScenarioMapPreview preview{};
  for (const Case& c : cases) {
    // The two id ranges have separate functions. 128 goes to the content one, and 5, 28 and -1 to
    // the built-in one, so both are also tried with ids they have no colours for.
    if (c.id >= kFirstDlcScenario) {
      PreviewDlcScenarioLandMap(&preview, tables.get(), c.id);
    } else {
      PreviewScenarioLandMap(&preview, tables.get(), c.id);
    }
    EXPECT_EQ(preview.colours[c.land], c.colour) << c.id << " land " << c.land;
  }
}

// The scale depends on the distance from the centre and not on the side: 0.85 one step away either
// way, down to 0.4 at five steps.
TEST(ScenarioWheelTest, ScalesShrinkAwayFromTheCentre) {
  EXPECT_FLOAT_EQ(WheelItemScale(0), 1.0f);
  EXPECT_FLOAT_EQ(WheelItemScale(-1), 0.85f);
  EXPECT_FLOAT_EQ(WheelItemScale(1), 0.85f);
  EXPECT_FLOAT_EQ(WheelItemScale(5), 0.4f);
}

TEST(ScenarioWheelTest, ATurnMovesEachItemFromItsFormerPositionToItsNewOne) {
  const WheelPose centre = WheelRestPose(0);
  EXPECT_FLOAT_EQ(centre.x, 0.0f);
  EXPECT_FLOAT_EQ(centre.y, 0.0f);
  EXPECT_FLOAT_EQ(centre.scale, 1.0f);
  // The item now at the centre was one place further on before a down turn, position 1, and one
  // place back before an up turn, position -1.
  struct Case {
    uint8_t direction;
    int32_t from;
  } const cases[] = {{1, 1}, {0, -1}};
  for (const Case& c : cases) {
    const WheelPose start = WheelTurnPose(0, c.direction, 0.0f);
    const WheelPose before = WheelRestPose(c.from);
    EXPECT_FLOAT_EQ(start.y, before.y) << int{c.direction};
    EXPECT_FLOAT_EQ(start.scale, before.scale) << int{c.direction};
    // Halfway, position and scale are the plain average of both ends: from a scale of 0.85 to 1.0
    // that gives 0.925.
    const WheelPose half = WheelTurnPose(0, c.direction, 0.5f);
    EXPECT_FLOAT_EQ(half.y, before.y * 0.5f) << int{c.direction};
    EXPECT_FLOAT_EQ(half.scale, (before.scale + 1.0f) * 0.5f) << int{c.direction};
    // A progress of 2.0 is twice the turn's length. It is held at the end, so an item does not run
    // on past its resting place.
    const WheelPose end = WheelTurnPose(0, c.direction, 2.0f);
    EXPECT_FLOAT_EQ(end.y, 0.0f) << "past the end it rests";
    EXPECT_FLOAT_EQ(end.scale, 1.0f);
  }
}

}  // namespace
