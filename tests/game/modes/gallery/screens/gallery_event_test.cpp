// The gallery's event and ending sub-screens: the casting tables built from
// the event catalogue once per visit, the officer candidates of the officer
// list's tabs, the event screen's states from the titles to the officers
// and its event request, and the ending's slots, random choice, event
// choice, its own casts and its ending request.

#include "game/modes/gallery/screens/gallery_event_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/modes/gallery/screens/gallery_ending_win.h"
#include "game/modes/gallery/screens/gallery_event_cast.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/modes/gallery/screens/gallery_still_win.h"
#include "tests/game/modes/gallery/screens/gallery_world.h"

namespace {

// Fills catalogue rows by hand, drives the event and ending windows through their event functions
// and pad input, and checks the tables and the request that result. Data flows from the catalogue
// into the casting tables, is changed there by the officer lists, and is copied into the request
// when a replay starts. Catalogue, tables, current event, position row and request are shared by
// the whole process, so EventWorld sets them up afresh for each test. Rows have to be written
// before the tables are built, because built tables are not read from the catalogue again until
// their flag is cleared.
std::vector<int32_t> ListedIds(const CUiListBase* data) {
  std::vector<int32_t> ids;
  if (data == nullptr) return ids;
  for (int32_t i = 0; i < data->count; ++i) ids.push_back(data->sequence[i]);
  return ids;
}

// Progress data with no event unlocked, the officer and created-officer
// tables, a catalogue and a request; the casting tables of the visit are
// forgotten before and after.
class EventWorld {
 public:
  // Uses EXPECT rather than ASSERT because a fatal assertion returns from its function, which a
  // constructor does not allow.
  EventWorld() {
    EXPECT_TRUE(AllocateGameProgressData());
    EXPECT_TRUE(AllocateOfficerTable());
    EXPECT_TRUE(AllocateEditOfficerTable());
    EXPECT_NE(CreateGalleryEventTable(), nullptr);
    EXPECT_NE(CreateGalleryRequest(), nullptr);
    // Both words of the set are cleared, so each event starts locked until Unlock is called.
    Live()->galleryEventSet[0] = 0;
    Live()->galleryEventSet[1] = 0;
    // Without this, tables marked as built by an earlier test would keep their casts and ignore
    // the catalogue just created.
    ClearGalleryCastTablesBuilt();
    SetGalleryCurrentEvent(0);
    SetGalleryCurrentPositionRow(0);
  }
  ~EventWorld() {
    ClearGalleryCastTablesBuilt();
    ReleaseGalleryEventTable();
    ReleaseEditOfficerTable();
    ReleaseOfficerTable();
    ReleaseGameProgressData();
  }
  // A copy would release the same global tables a second time in its destructor.
  EventWorld(const EventWorld&) = delete;
  EventWorld& operator=(const EventWorld&) = delete;

  static GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }
  static void Unlock(int32_t event) { SetProgressFlag(Live(), PROGRESS_SET_GALLERY_EVENT, event, true); }
  // Row r of event e: position, role (before the 1,500), default officer,
  // restriction.
  static void Row(int32_t e, int32_t r, int16_t position, int16_t role, int16_t officer, int16_t restricted = 0) {
    GalleryEventRecord* record = GetGalleryEventRecord(GetGalleryEventTable(), e);
    // A failure here leaves Row only; the calling test goes on.
    ASSERT_NE(record, nullptr);
    record->groupA[r] = position;
    record->groupB[r] = role;
    // The officer is stored by position, not by row. Row(3, 0, 2, 4, 17) writes position 2 and
    // role 4 at index 0, but officer 17 at index 2. A negative position falls back to the row
    // index.
    record->groupC[position >= 0 ? position : r] = officer;
    record->groupD[r] = restricted;
  }
  static void UseCreated(int32_t officer) {
    SetEditOfficerInUse(GetEditOfficerEntryOfPerson(GetEditOfficerTable(), officer), true);
  }
  static void SetForceGroup(int32_t officer, int8_t group) {
    GetOfficerRecord(GetOfficerTable(), officer)->master.byteF = group;
  }
};

// Asks the filter about each officer number in turn. The answer also depends on the current event
// and position row, which the filter takes from shared state, so set those first.
std::set<int32_t> OfficerCandidates(int32_t tab) {
  std::set<int32_t> officers;
  for (int32_t officer = 0; officer < kGalleryOfficerItems; ++officer) {
    if (UiFilteringFunc::EventBushou::IsMatchCategory(officer, tab)) officers.insert(officer);
  }
  return officers;
}

// --------------------------------------------------------- casting tables ---

TEST(GalleryCastTablesTest, BuiltOncePerVisitFromTheCatalogueAndEmptyPastItsRecords) {
  GalleryWorld gallery;
  EventWorld world;
  // Default values of a fresh catalogue: no role (-1 + 1,500), nobody.
  EventWorld::Row(3, 0, 2, 4, 17);
  // Row 1 plays position 0, so officer 900 lands at index 0 while row 0's officer lands at index
  // 2.
  EventWorld::Row(3, 1, 0, -1, 900);
  GalleryCastTables* tables = GetGalleryEventCastTables();
  EnsureGalleryCastTables(tables);
  ASSERT_TRUE(tables->built);
  // Positions and roles are looked up by row, officers by position: row 0 leads to position 2, and
  // position 2 to officer 17.
  EXPECT_EQ(GetGalleryCastRowPosition(tables, 3, 0), 2);
  // The catalogue role 4 plus 1,500.
  EXPECT_EQ(GetGalleryCastRole(tables, 3, 0), 1504);
  EXPECT_EQ(GetGalleryCastRole(tables, 3, 1), 1499) << "a negative role is below the text rows";
  EXPECT_EQ(GetGalleryCastOfficer(tables, 3, 2), 17);
  EXPECT_EQ(GetGalleryCastOfficer(tables, 3, 0), 900);
  // Both ids fit the tables, whose last event is 39, but have no catalogue record behind them, so
  // each field reads -1.
  for (int32_t e : {27, 39}) {
    for (int32_t r = 0; r < kGalleryCastRows; ++r) {
      EXPECT_EQ(GetGalleryCastRowPosition(tables, e, r), -1);
      EXPECT_EQ(GetGalleryCastRole(tables, e, r), -1);
      EXPECT_EQ(GetGalleryCastOfficer(tables, e, r), -1);
    }
  }
  // Out of range reads and writes.
  EXPECT_EQ(GetGalleryCastOfficer(tables, 40, 0), -1);
  // A table holds nine positions, 0 to 8, so 9 is the first one outside.
  EXPECT_EQ(GetGalleryCastOfficer(tables, 3, 9), -1);
  EXPECT_EQ(GetGalleryCastOfficer(tables, -1, 0), -1);
  EXPECT_FALSE(SetGalleryCastOfficer(tables, 3, -1, 5));
  EXPECT_FALSE(SetGalleryCastOfficer(tables, 40, 0, 5));

  // A cast survives the next screen's linking; the mode's end forgets it.
  ASSERT_TRUE(SetGalleryCastOfficer(tables, 3, 2, 55));
  // Does nothing while the built flag is set, which is why the cast of 55 stays.
  EnsureGalleryCastTables(tables);
  EXPECT_EQ(GetGalleryCastOfficer(tables, 3, 2), 55);
  EXPECT_FALSE(GetGalleryEndingCastTables()->built) << "the ending keeps its own tables";
  ClearGalleryCastTablesBuilt();
  // With the flag cleared the tables are filled from the catalogue again, and 55 gives way to the
  // default 17.
  EnsureGalleryCastTables(tables);
  EXPECT_EQ(GetGalleryCastOfficer(tables, 3, 2), 17);
}

TEST(GalleryCastTablesTest, WithoutACatalogueNothingIsCastableAndALaterScreenBuildsThem) {
  GalleryWorld gallery;
  EventWorld world;
  ReleaseGalleryEventTable();
  GalleryCastTables* tables = GetGalleryEventCastTables();
  EnsureGalleryCastTables(tables);
  // The flag stays false when there is no catalogue. Setting it here would stop the later call
  // from filling the tables.
  EXPECT_FALSE(tables->built);
  EXPECT_EQ(GetGalleryCastRole(tables, 0, 0), -1);
  EXPECT_EQ(GetGalleryCastOfficer(tables, 0, 0), -1);
  ASSERT_NE(CreateGalleryEventTable(), nullptr);
  // The row has to be written after the new catalogue exists, since Row changes whichever
  // catalogue is current.
  EventWorld::Row(0, 0, 0, 1, 12);
  EnsureGalleryCastTables(tables);
  EXPECT_TRUE(tables->built);
  EXPECT_EQ(GetGalleryCastOfficer(tables, 0, 0), 12);
}

// ----------------------------------------------------------------- events ---

TEST(GalleryEventRulesTest, TitlesStillsAndUnlocks) {
  GalleryWorld gallery;
  EventWorld world;
  std::vector<int32_t> main;
  std::vector<int32_t> late;
  // Runs from one below the first id to one past the last, so both ends of the filter's range are
  // covered.
  for (int32_t e = -1; e <= kGalleryEventIds; ++e) {
    if (UiFilteringFunc::EventTitle::IsMatchCategory(e, 0)) main.push_back(e);
    if (UiFilteringFunc::EventTitle::IsMatchCategory(e, 1)) late.push_back(e);
    EXPECT_FALSE(UiFilteringFunc::EventTitle::IsMatchCategory(e, 2));
  }
  // Events 16 and 17 are on neither tab; they are the ones held by the ending's fixed first and
  // last slots. Locked events are listed too, as nothing has been unlocked yet.
  EXPECT_EQ(main, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18}));
  EXPECT_EQ(late, (std::vector<int32_t>{19, 20, 21, 22, 23, 24, 25, 26}));

  EventWorld::Unlock(39);
  EventWorld::Unlock(4);
  struct Case {
    int32_t event;
    bool unlocked;
    int32_t still;
  };
  // An unlocked event's picture is 27915 plus its id: 4 gives 27919 and 39 gives 27954. Locked and
  // out-of-range ids share picture 28066.
  const Case cases[] = {{4, true, 27919}, {5, false, 28066}, {39, true, 27954}, {40, false, 28066}, {-1, false, 28066}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsGalleryEventUnlocked(c.event), c.unlocked) << c.event;
    EXPECT_EQ(GetGalleryEventStill(c.event), c.still) << c.event;
  }
}

// ---------------------------------------------------- officer candidates ---

TEST(GalleryOfficerCandidatesTest, TabsOfAnOpenRow) {
  GalleryWorld gallery;
  EventWorld world;
  // Tabs 1 to 5 follow the group plus one, so group 2 shows on tab 3.
  EventWorld::SetForceGroup(5, 2);
  EventWorld::SetForceGroup(6, 9);  // any other group: tab 5
  // These four numbers sit on tab edges. Created officers start at 850 on tab 7 with fifty to a
  // tab: 899 is still on tab 7, 900 opens tab 8, and 1699 gives (1699 - 850) / 50 = 16, hence tab
  // 23.
  EventWorld::UseCreated(850);
  EventWorld::UseCreated(899);
  EventWorld::UseCreated(900);
  EventWorld::UseCreated(1699);
  const std::set<int32_t> all = OfficerCandidates(0);
  EXPECT_EQ(all.size(), 83u + 738u + 4u) << "0..82, 100..837 and the created officers in use";
  EXPECT_TRUE(all.count(110) == 1 && all.count(82) == 1 && all.count(850) == 1);
  EXPECT_EQ(all.count(83), 0u);
  EXPECT_EQ(all.count(851), 0u) << "a created officer not in use";
  EXPECT_EQ(OfficerCandidates(3).count(5), 1u);
  EXPECT_EQ(OfficerCandidates(5).count(6), 1u);
  EXPECT_EQ(OfficerCandidates(1).count(5), 0u);
  const std::set<int32_t> others = OfficerCandidates(6);
  // Tab 6 takes the range 100..837 without the five officers checked below, which leaves 733.
  EXPECT_EQ(others.size(), 738u - 5u);
  for (int32_t left : {110, 364, 369, 561, 688}) EXPECT_EQ(others.count(left), 0u) << left;
  EXPECT_EQ(OfficerCandidates(7), (std::set<int32_t>{850, 899}));
  EXPECT_EQ(OfficerCandidates(8), (std::set<int32_t>{900}));
  EXPECT_EQ(OfficerCandidates(23), (std::set<int32_t>{1699}));
  EXPECT_TRUE(OfficerCandidates(24).empty());
  EXPECT_TRUE(OfficerCandidates(-1).empty());
}

TEST(GalleryOfficerCandidatesTest, ARestrictedRowListsOnlyTheCataloguesOfficers) {
  GalleryWorld gallery;
  EventWorld world;
  GalleryEventTable* catalogue = GetGalleryEventTable();
  // Gives every entry the same known officer first, so the candidates can be nothing but 1 and the
  // three numbers set next.
  for (int32_t& officer : catalogue->closing) officer = 1;
  catalogue->closing[0] = 5;
  catalogue->closing[1] = 300;
  catalogue->closing[2] = 1200;  // a created officer not in use
  EventWorld::SetForceGroup(1, 0);
  EventWorld::SetForceGroup(5, 3);
  // Row 4 plays position 4 with role 0 and default officer 1; the last argument marks it as
  // restricted.
  EventWorld::Row(2, 4, 4, 0, 1, 1);
  SetGalleryCurrentEvent(2);
  SetGalleryCurrentPositionRow(4);
  // Officer 1200 is listed although not in use: a restricted row goes by the catalogue's list
  // alone.
  EXPECT_EQ(OfficerCandidates(0), (std::set<int32_t>{1, 5, 300, 1200}));
  EXPECT_EQ(OfficerCandidates(1), (std::set<int32_t>{1}));
  EXPECT_EQ(OfficerCandidates(4), (std::set<int32_t>{5}));
  // Officers 300 and 1200 would belong to these kinds of tab in an open row, but a restricted row
  // leaves both empty.
  EXPECT_TRUE(OfficerCandidates(6).empty());
  EXPECT_TRUE(OfficerCandidates(7).empty());
  SetGalleryCurrentPositionRow(3);  // an open row of the same event
  // The usual rules are back: 300 lies within 100..837, while 1200 is missing because it is not in
  // use.
  EXPECT_EQ(OfficerCandidates(0).count(300), 1u);
  EXPECT_EQ(OfficerCandidates(0).count(1200), 0u);
}

// ------------------------------------------------------ the event screen ---

// Event 3: row 0 plays position 2 (officer 17), row 1 has no role, row 2
// plays position 1 that nobody may take.
class GalleryEventScreenTest : public ::testing::Test {
 protected:
  // Rows and unlock come before LinkChildren, as linking builds the casting tables and the lists
  // from them.
  void SetUp() override {
    EventWorld::Row(3, 0, 2, 4, 17);
    EventWorld::Row(3, 1, 0, -1, 8);
    EventWorld::Row(3, 2, 1, 6, -1);
    EventWorld::Unlock(3);
    SetWindowCallback(&window_, &ends_, [](void* count) { ++*static_cast<int32_t*>(count); });
    window_.LinkChildren();
  }
  void TearDown() override { window_.TearDown(); }

  // The window is declared after both worlds, so it is destroyed before the tables it reads are
  // released.
  GalleryWorld gallery_;
  EventWorld world_;
  CGalleryEventWin window_;
  int32_t ends_ = 0;
};

TEST_F(GalleryEventScreenTest, TitlesToPositionsToOfficersAndBack) {
  EXPECT_EQ(window_.listState, kGalleryEventStateTitles);
  for (int32_t event = 0; event < kGalleryEventIds; ++event) EXPECT_EQ(window_.titleIds[event], event);
  EXPECT_EQ(ListedIds(window_.titleList.Data()).size(), 17u);
  // SelectId moves the cursor without sending an event, so each handler below has to be called by
  // hand with 1 for decide or 2 for cancel.
  UiListBase::SelectId(window_.titleList.Data(), 2);
  EXPECT_TRUE(window_.titleList.IsDecideRefused()) << "event 2 is locked";
  EXPECT_FALSE(window_.titleList.OnDecide());
  UiListBase::SelectId(window_.titleList.Data(), 3);
  EXPECT_FALSE(window_.titleList.IsDecideRefused());

  OnGalleryEventTitleEvent(&window_, 1);
  EXPECT_EQ(window_.listState, kGalleryEventStatePositions);
  EXPECT_EQ(GetGalleryCurrentEvent(), 3);
  EXPECT_EQ(ListedIds(window_.positionList.Data()), (std::vector<int32_t>{0, 2})) << "the row without a role is hidden";

  // Row 2's position has nobody: it cannot be recast.
  UiListBase::SelectId(window_.positionList.Data(), 2);
  // Row 2 plays position 1, whose officer is -1, so decide leaves the state unchanged.
  OnGalleryEventPositionEvent(&window_, 1);
  EXPECT_EQ(window_.listState, kGalleryEventStatePositions);

  UiListBase::SelectId(window_.positionList.Data(), 0);
  OnGalleryEventPositionEvent(&window_, 1);
  EXPECT_EQ(window_.listState, kGalleryEventStateOfficers);
  EXPECT_EQ(GetGalleryCurrentPositionRow(), 0);
  EXPECT_EQ(window_.officerList.GetCurrentItem(), 17) << "the cursor starts on the officer cast";

  UiListBase::SelectId(window_.officerList.Data(), 40);
  // The cursor is on 40 at this point, but cancel must leave position 2 with officer 17.
  OnGalleryEventOfficerEvent(&window_, 2);
  EXPECT_EQ(window_.listState, kGalleryEventStatePositions);
  EXPECT_EQ(GetGalleryCastOfficer(GetGalleryEventCastTables(), 3, 2), 17) << "cancel casts nothing";

  // The position cursor is still on row 0 after the cancel, so it needs no new selection.
  OnGalleryEventPositionEvent(&window_, 1);
  UiListBase::SelectId(window_.officerList.Data(), 40);
  OnGalleryEventOfficerEvent(&window_, 1);
  EXPECT_EQ(window_.listState, kGalleryEventStatePositions);
  // The choice made on row 0 is written to position 2, the one that row plays.
  EXPECT_EQ(GetGalleryCastOfficer(GetGalleryEventCastTables(), 3, 2), 40);
  EXPECT_EQ(GetGalleryCastOfficer(GetGalleryEndingCastTables(), 3, 2), -1) << "the ending's tables are apart";

  OnGalleryEventPositionEvent(&window_, 2);
  EXPECT_EQ(window_.listState, kGalleryEventStateTitles);
  EXPECT_EQ(ends_, 0);
  OnGalleryEventTitleEvent(&window_, 2);
  EXPECT_EQ(ends_, 1);
  // Casting and leaving the screen file no request; that takes a start.
  EXPECT_FALSE(IsGalleryRequestPending());
}

TEST_F(GalleryEventScreenTest, StartingLeavesTheEventAndItsCastAndReopeningFindsIt) {
  UiListBase::SelectId(window_.titleList.Data(), 3);
  // Writes the cast straight into the table, since the way through the lists is covered by the
  // test above.
  ASSERT_TRUE(SetGalleryCastOfficer(GetGalleryEventCastTables(), 3, 2, 40));
  ASSERT_TRUE(StartGalleryEvent(&window_));
  EXPECT_EQ(ends_, 1);
  ASSERT_EQ(GetPendingGalleryRequestKind(), kGalleryRequestEvent);
  const GalleryRequest* request = GetGalleryRequest();
  // The casts are ordered by position. Position 0 carries officer 8 from row 1, even though that
  // row has no role and is hidden in the list; position 1 is nobody, and position 2 holds the new
  // cast 40 instead of 17.
  EXPECT_EQ(request->sceneIds[0], 3);
  EXPECT_EQ(std::vector<int32_t>(request->casts[0], request->casts[0] + kGalleryCastRows),
            (std::vector<int32_t>{8, -1, 40, -1, -1, -1, -1, -1, -1}));

  // A new screen after the replay: the cast is kept, the cursor returns to
  // the event and the request is cleared.
  window_.TearDown();
  CGalleryEventWin reopened;
  reopened.LinkChildren();
  reopened.Open(false);
  // The new window finds its cursor through the shared current event, not through anything kept in
  // the old window.
  EXPECT_EQ(reopened.titleList.GetCurrentItem(), 3);
  EXPECT_EQ(GetGalleryRequest()->sceneIds[0], -1);
  EXPECT_FALSE(IsGalleryRequestPending());
  // Event 3 is unlocked, so its picture is 27915 + 3.
  EXPECT_EQ(reopened.still.pictureId, 27918);
  EXPECT_EQ(GetGalleryCastOfficer(GetGalleryEventCastTables(), 3, 2), 40);
  reopened.Close(true);
  reopened.TearDown();
  // The first window was torn down above, so it is linked again for the fixture's own TearDown.
  window_.LinkChildren();
}

TEST_F(GalleryEventScreenTest, TheStartActionRefusesALockedEventAndTheFlagActionFlipsTheStillsLine) {
  PadStateBlock* pads = GetPadStateBlock();
  ASSERT_NE(pads, nullptr);
  SetButtonMasks(pads, 0x200000, 0x400000);
  UiListBase::SelectId(window_.titleList.Data(), 2);
  // The press is written into the pad block directly and stays there until overwritten, so each
  // Input call sees it as new.
  pads->pads[0].pressed = kGalleryEventStartAction;
  (void)window_.Input();
  EXPECT_EQ(ends_, 0);
  EXPECT_FALSE(IsGalleryRequestPending());
  // The value -1 shows that no picture has been set yet: the start action is handled without
  // reaching the still's update, even when it is refused.
  EXPECT_EQ(window_.still.pictureId, -1) << "the start action does not move the still";

  pads->pads[0].pressed = kGallerySceneFlagAction;
  (void)window_.Input();
  // One press turns the line from row 1737 to 1738. The second Input call sees the same press and
  // turns it back.
  EXPECT_EQ(GalleryEventStillTextRow(GetGalleryRequest()->sceneFlag), 1738);
  EXPECT_EQ(window_.still.pictureId, 28066) << "without the start action the still follows the cursor";
  (void)window_.Input();
  EXPECT_EQ(GalleryEventStillTextRow(GetGalleryRequest()->sceneFlag), 1737);

  // Event 3 is the one the fixture unlocked, so this time the start goes through.
  UiListBase::SelectId(window_.titleList.Data(), 3);
  pads->pads[0].pressed = kGalleryEventStartAction;
  (void)window_.Input();
  // The pad block outlives the test, so the press is taken out again.
  pads->pads[0].pressed = 0;
  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(GetPendingGalleryRequestKind(), kGalleryRequestEvent);
}

// ------------------------------------------------------------ the ending ---

TEST(GalleryEndingTest, SlotsCandidatesAndTheEventChoice) {
  GalleryWorld gallery;
  EventWorld world;
  EnsureGalleryEndingTables();
  // Slots 0 and 4 are fixed to events 16 and 17 and refuse writes. The slots between them start
  // empty at -1, and slot 5 is out of range.
  EXPECT_EQ(GetGalleryEndingSlot(0), 16);
  EXPECT_EQ(GetGalleryEndingSlot(1), -1);
  EXPECT_EQ(GetGalleryEndingSlot(4), 17);
  EXPECT_EQ(GetGalleryEndingSlot(5), -1);
  EXPECT_FALSE(SetGalleryEndingSlot(0, 3));
  EXPECT_FALSE(SetGalleryEndingSlot(4, 3));

  // Mixes main events with 16, 17 and 19, which have to be left out although unlocked. The order
  // is shuffled to show that the candidates come out by ascending id.
  for (int32_t e : {2, 16, 17, 18, 19, 15}) EventWorld::Unlock(e);
  GalleryEndingCandidates candidates{};
  BuildGalleryEndingCandidates(&candidates);
  EXPECT_EQ(std::vector<int32_t>(candidates.events, candidates.events + candidates.count),
            (std::vector<int32_t>{2, 15, 18}));

  ASSERT_TRUE(SetGalleryEndingSlot(2, 5));
  std::vector<int32_t> choice;
  for (int32_t e = -1; e <= kGalleryEventIds; ++e) {
    if (UiFilteringFunc::EndingEvent::IsOwn(e, 0)) choice.push_back(e);
  }
  // Event 5 is missing because slot 2 already holds it. Locked events are listed here, unlike in
  // the candidates, and are refused later on decide.
  EXPECT_EQ(choice, (std::vector<int32_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18}));
}

TEST(GalleryEndingTest, RandomisingFillsAsManySlotsAsThereAreCandidates) {
  GalleryWorld gallery;
  EventWorld world;
  struct Case {
    std::vector<int32_t> events;
    int32_t changed;  // slots 1..changed take a drawn candidate
  };
  // The number of slots filled is the smaller of the candidate count and three, so seven
  // candidates still change just slots 1 to 3.
  const Case cases[] = {{{}, 0}, {{7}, 1}, {{7, 9}, 2}, {{7, 9, 11}, 3}, {{0, 1, 2, 3, 4, 5, 18}, 3}};
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 77u, 123456u}) {
      // Each round needs its slots reset; with the flag left set, the events drawn in the round
      // before would remain.
      ClearGalleryCastTablesBuilt();
      EnsureGalleryEndingTables();
      // Event 13 is in none of the candidate sets, so finding it in slot 3 afterwards proves that
      // the slot was not drawn.
      ASSERT_TRUE(SetGalleryEndingSlot(3, 13));
      GalleryEndingCandidates candidates{};
      // Entries past the count hold -1, so a draw beyond the count would put an id in a slot that
      // the search below cannot find.
      for (int32_t& e : candidates.events) e = -1;
      for (int32_t e : c.events) candidates.events[candidates.count++] = e;
      SetRandomSeed(seed);
      RandomizeGalleryEnding(&candidates);
      // A set drops duplicates, so an event drawn for two slots would make it smaller than the
      // number of slots changed.
      std::set<int32_t> drawn;
      for (int32_t slot = 1; slot <= c.changed; ++slot) {
        const int32_t e = GetGalleryEndingSlot(slot);
        EXPECT_NE(std::find(c.events.begin(), c.events.end(), e), c.events.end()) << "slot " << slot;
        drawn.insert(e);
      }
      EXPECT_EQ(static_cast<int32_t>(drawn.size()), c.changed) << "the drawn slots differ";
      if (c.changed < 1) {
        EXPECT_EQ(GetGalleryEndingSlot(1), -1);
      }
      if (c.changed < 2) {
        EXPECT_EQ(GetGalleryEndingSlot(2), -1);
      }
      if (c.changed < 3) {
        EXPECT_EQ(GetGalleryEndingSlot(3), 13) << "a slot past the count keeps its event";
      }
      if (c.events.empty()) {
        // An unchanged seed shows that no random number was used up, so an empty draw does not
        // shift later random results.
        EXPECT_EQ(GetRandomSeed(), seed) << "nothing drawn";
      }
    }
  }
}

TEST(GalleryEndingTest, CastingAnEndingEventAndStartingTheEnding) {
  GalleryWorld gallery;
  EventWorld world;
  // Event 16 belongs to the fixed slot 0, so officer 21 should turn up in the request without
  // anyone casting it.
  EventWorld::Row(16, 0, 0, 3, 21);
  EventWorld::Row(5, 0, 1, 2, -1);  // nobody by default: the ending may cast it
  // Unlocked before LinkChildren, because the candidates are collected while linking; that gives
  // the count of 1 below.
  EventWorld::Unlock(5);
  CGalleryEndingWin window;
  int32_t ends = 0;
  SetWindowCallback(&window, &ends, [](void* count) { ++*static_cast<int32_t*>(count); });
  window.LinkChildren();
  // All five slots are listed, fixed and empty ones included; decide is what tells them apart.
  EXPECT_EQ(ListedIds(window.slotList.Data()), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(window.candidates.count, 1);

  // Slot 0 is fixed; slot 1 takes the unlocked event 5.
  UiListBase::SelectId(window.slotList.Data(), 0);
  OnGalleryEndingSlotEvent(&window, 1);
  EXPECT_EQ(window.listState, kGalleryEndingStateSlots);
  UiListBase::SelectId(window.slotList.Data(), 1);
  OnGalleryEndingSlotEvent(&window, 1);
  EXPECT_EQ(window.listState, kGalleryEndingStateChoice);
  // Event 4 can be selected because the choice lists locked events, but deciding it must keep the
  // choice open.
  UiListBase::SelectId(window.eventList.Data(), 4);
  OnGalleryEndingEventEvent(&window, 1);
  EXPECT_EQ(window.listState, kGalleryEndingStateChoice) << "a locked event is not taken";
  UiListBase::SelectId(window.eventList.Data(), 5);
  OnGalleryEndingEventEvent(&window, 1);
  EXPECT_EQ(window.listState, kGalleryEndingStateSlots);
  EXPECT_EQ(GetGalleryEndingSlot(1), 5);

  // The cast action on slot 1, then its row 0 (position 1, nobody) cast.
  window.UpdateContents();
  PadStateBlock* pads = GetPadStateBlock();
  ASSERT_NE(pads, nullptr);
  SetButtonMasks(pads, 0x200000, 0x400000);
  pads->pads[0].pressed = kGalleryEndingCastAction;
  (void)window.Input();
  // Cleared at once, so the cast action cannot fire again on a later Input.
  pads->pads[0].pressed = 0;
  ASSERT_EQ(window.listState, kGalleryEndingStatePositions);
  EXPECT_EQ(GetGalleryCurrentEvent(), 5);
  // Only row 0 was given a role; the other rows keep the catalogue's default of none and are
  // hidden.
  EXPECT_EQ(ListedIds(window.positionList.Data()), (std::vector<int32_t>{0}));
  // Position 1 holds nobody, which the event screen would refuse; here the officer list opens all
  // the same.
  OnGalleryEndingPositionEvent(&window, 1);
  EXPECT_EQ(window.listState, kGalleryEndingStateOfficers);
  UiListBase::SelectId(window.officerList.Data(), 60);
  OnGalleryEndingOfficerEvent(&window, 1);
  EXPECT_EQ(window.listState, kGalleryEndingStatePositions);
  // Written under position 1 of event 5, in the ending's tables. The event screen's tables were
  // never built in this test and still read -1.
  EXPECT_EQ(GetGalleryCastOfficer(GetGalleryEndingCastTables(), 5, 1), 60);
  EXPECT_EQ(GetGalleryCastOfficer(GetGalleryEventCastTables(), 5, 1), -1);
  OnGalleryEndingPositionEvent(&window, 2);
  EXPECT_EQ(window.listState, kGalleryEndingStateSlots);

  StartGalleryEnding(&window);
  EXPECT_EQ(ends, 1);
  ASSERT_EQ(GetPendingGalleryRequestKind(), kGalleryRequestEnding);
  const GalleryRequest* request = GetGalleryRequest();
  // One scene per slot in slot order, with -1 kept for the empty slots 2 and 3 rather than closing
  // the gap.
  EXPECT_EQ(std::vector<int32_t>(request->sceneIds, request->sceneIds + kGalleryRequestScenes),
            (std::vector<int32_t>{16, 5, -1, -1, 17}));
  // The first index of casts is the slot and the second the position: slot 0 carries event 16's
  // default 21, and slot 1 the officer 60 cast at position 1.
  EXPECT_EQ(request->casts[0][0], 21);
  EXPECT_EQ(request->casts[1][1], 60);
  for (int32_t id : request->casts[2]) EXPECT_EQ(id, -1) << "an empty slot";
  window.TearDown();
}

}  // namespace
