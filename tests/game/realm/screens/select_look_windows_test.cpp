// The soldier, horse and banner controls: what the current window shows on
// opening, clearing the custom look, choosing a design or an empty slot,
// the slots the realm player record keeps, the preview rebuilt only once
// the cursor has rested 16 ticks, and the counted preview it releases.

#include "game/realm/screens/select_look_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_table.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/screens/appearance_fixture.h"

namespace {

using appearance_test::AppearanceTest;
using appearance_test::Rec;

std::vector<std::pair<int32_t, int32_t>>& Previews() {
  static std::vector<std::pair<int32_t, int32_t>> previews;
  return previews;
}

class SelectLookTest : public AppearanceTest {
 protected:
  void SetUp() override {
    AppearanceTest::SetUp();
    Previews().clear();
    *GetCountedIdTable() = CountedIdTable{};
    ops_.buildLookPreview = [](int32_t kind, int32_t entry) { Previews().push_back({kind, entry}); };
    // Soldier designs in slots 2 and 5, banner designs in 0 and 19.
    for (int32_t n : {2, 5}) SetEditSoldierInUse(GetEditSoldier(GetEditDataBlock(), n), true);
    GetEditSoldier(GetEditDataBlock(), 5)->tail[0] = 77;
    for (int32_t n : {0, 19}) SetEditFlagInUse(GetEditFlag(GetEditDataBlock(), n), true);
  }
  void TearDown() override {
    *GetCountedIdTable() = CountedIdTable{};
    AppearanceTest::TearDown();
  }
  // Frames of the control's update.
  static void Frames(CSelectLookCtrl* w, int32_t n) {
    for (int32_t i = 0; i < n; ++i) w->OnUpdate();
  }
};

TEST_F(SelectLookTest, OpeningShowsTheRecordedSlotOnlyForTheCustomLook) {
  struct Case {
    int32_t look, recorded;
    int32_t shown, recordedAfter;
  };
  const Case cases[] = {{-1, 7, -1, -1}, {12, 7, -1, -1}, {40, 7, 7, 7}, {40, -1, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    CSelectSoldierWindow w;
    w.SetUp();
    SetPlayerLook(LOOK_SOLDIER, c.look);
    SetSixByteFirst(GetRealmPlayerRecord(), c.recorded);
    Rec().owners.clear();
    w.Open(1, 0, 1);
    EXPECT_EQ(w.currentWindow.shownSlot, c.shown);
    EXPECT_EQ(GetSixByte(GetRealmPlayerRecord(), 0), c.recordedAfter);
    EXPECT_EQ(w.browseState, kBrowseCurrent);
    EXPECT_EQ(w.refreshPending, 1);
    EXPECT_EQ(Rec().owners.back(), std::make_pair(377, false));
  }
}

TEST_F(SelectLookTest, ClearingResetsTheCustomLookAndDoesNothingWithoutOne) {
  CSelectSoldierWindow w;
  w.SetUp();
  SetPlayerLook(LOOK_SOLDIER, 12);
  w.Open(1, 0, 1);
  w.OnCurrentEvent(3);
  EXPECT_EQ(GetPlayerLook(LOOK_SOLDIER), 12);
  EXPECT_EQ(Rec().deletedActors, 0);
  EXPECT_EQ(w.refreshPending, 1);

  EditSoldierRecord* custom = &GetEditOfficerTable()->soldiers[kCustomLook];
  std::memset(custom, 0x5A, sizeof *custom);
  SetPlayerLook(LOOK_SOLDIER, kCustomLook);
  SetSixByteFirst(GetRealmPlayerRecord(), 5);
  w.Open(1, 0, 1);
  ASSERT_EQ(w.currentWindow.shownSlot, 5);
  w.OnCurrentEvent(3);
  EXPECT_EQ(w.currentWindow.shownSlot, -1);
  EXPECT_EQ(GetPlayerLook(LOOK_SOLDIER), -1);
  EXPECT_EQ(GetSixByte(GetRealmPlayerRecord(), 0), -1);
  EXPECT_EQ(Rec().deletedActors, 1);
  EXPECT_EQ(w.refreshPending, 0);
  // The default look: bytes 2..10 = 1, 10, 10, 1, 4, 255, 0, 2, 0.
  const uint8_t expected[] = {1, 10, 10, 1, 4, 255, 0, 2, 0};
  EXPECT_EQ(std::memcmp(custom->bytes, expected, sizeof expected), 0);
}

// The running horse entry is a whole design: deciding hands it all 76
// bytes, so clearing must hand over a whole initialised record too, or the
// old design's tail stays in the running copy.
struct RunningLook {
  int32_t kind = -1;
  int32_t entry = -1;
  std::vector<uint8_t> bytes;
};
RunningLook& LastRunningLook() {
  static RunningLook last;
  return last;
}

TEST_F(SelectLookTest, ClearingTheCustomHorseResetsTheWholeRunningDesign) {
  ops_.setRunningLook = [](int32_t kind, int32_t entry, const void* bytes, int32_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    LastRunningLook() = RunningLook{kind, entry, std::vector<uint8_t>(b, b + size)};
  };
  CSelectHorseWindow w;
  w.SetUp();
  HorseLook* custom = &GetEditOfficerTable()->horses[kCustomLook];
  std::memset(custom, 0x5A, sizeof *custom);
  SetPlayerLook(LOOK_HORSE, kCustomLook);
  w.Open(1, 0, 1);
  ASSERT_EQ(w.currentWindow.shownSlot, 0);
  LastRunningLook() = RunningLook{};
  w.OnCurrentEvent(3);
  EXPECT_EQ(GetPlayerLook(LOOK_HORSE), -1);
  // The game-state look: sixteen bytes 0, word 0x0101, 1, four 2s, 0, 0.
  const uint8_t look[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 0, 0};
  EXPECT_EQ(std::memcmp(custom, look, sizeof look), 0);
  const RunningLook& running = LastRunningLook();
  EXPECT_EQ(running.kind, LOOK_HORSE);
  EXPECT_EQ(running.entry, kCustomLook);
  ASSERT_EQ(running.bytes.size(), sizeof(EditHorseRecord));
  EditHorseRecord expected{};
  InitEditSlotRecord(&expected);
  EXPECT_EQ(std::memcmp(running.bytes.data(), &expected, sizeof expected), 0);
}

// Any of the 42 horse look entries resets the same way; entries outside
// the tables touch neither the table nor the running copy.
TEST_F(SelectLookTest, ResettingAHorseEntryResetsItsLookAndItsRunningDesign) {
  ops_.setRunningLook = [](int32_t kind, int32_t entry, const void* bytes, int32_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    LastRunningLook() = RunningLook{kind, entry, std::vector<uint8_t>(b, b + size)};
  };
  EditOfficerTable* table = GetEditOfficerTable();
  for (HorseLook& look : table->horses) std::memset(&look, 0x5A, sizeof look);
  const uint8_t look[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 0, 0};
  EditHorseRecord expected{};
  InitEditSlotRecord(&expected);
  for (int32_t entry : {0, 41}) {
    SCOPED_TRACE(entry);
    LastRunningLook() = RunningLook{};
    ResetEditGroupSlot(entry);
    EXPECT_EQ(std::memcmp(&table->horses[entry], look, sizeof look), 0);
    EXPECT_EQ(table->horses[entry].bytes[10], 0x5A) << "bytes 25..27 are kept";
    const RunningLook& running = LastRunningLook();
    EXPECT_EQ(running.kind, LOOK_HORSE);
    EXPECT_EQ(running.entry, entry);
    ASSERT_EQ(running.bytes.size(), sizeof(EditHorseRecord));
    EXPECT_EQ(std::memcmp(running.bytes.data(), &expected, sizeof expected), 0);
  }
  EXPECT_EQ(table->horses[1].name[0], 0x5A) << "only the entry asked for";
  for (int32_t entry : {-1, 42}) {
    LastRunningLook() = RunningLook{};
    ResetEditGroupSlot(entry);
    EXPECT_EQ(LastRunningLook().entry, -1) << entry;
  }
}

// The horse control's status panel opens with the list on the design under
// the cursor, hides on an empty slot, follows the cursor, and closes when a
// design is chosen or the list is left.
TEST_F(SelectLookTest, TheHorseStatusPanelShowsTheDesignUnderTheListCursor) {
  for (int32_t n : {4, 7}) SetEditHorseInUse(GetEditHorse(GetEditDataBlock(), n), true);
  CSelectHorseWindow w;
  w.SetUp();
  EXPECT_TRUE(w.IsChild(&w.status));
  EXPECT_EQ(w.status.x, kHorseStatusX);
  EXPECT_EQ(w.status.y, kHorseStatusY);
  w.Open(1, 0, 1);
  w.list.Data()->cursor = 4;
  w.OnCurrentEvent(1);
  EXPECT_EQ(w.status.showPart.kind, 2);
  EXPECT_EQ(w.status.record, GetEditHorse(GetEditDataBlock(), 4));
  EXPECT_EQ(w.status.hidden, 0);

  struct Case {
    int32_t cursor;
    bool shown;
  } const moves[] = {{5, false}, {7, true}, {149, false}};
  for (const Case& c : moves) {
    SCOPED_TRACE(c.cursor);
    w.list.Data()->cursor = c.cursor;
    w.OnListEvent(14);
    EXPECT_EQ(w.status.hidden, c.shown ? 0 : 1);
    EXPECT_EQ(w.status.record, c.shown ? GetEditHorse(GetEditDataBlock(), c.cursor) : nullptr);
  }

  // Decide on an empty slot keeps the list and the panel.
  w.list.Data()->cursor = 5;
  w.OnListEvent(1);
  EXPECT_EQ(w.status.showPart.kind, 2);
  w.list.Data()->cursor = 7;
  w.OnListEvent(1);
  EXPECT_EQ(w.browseState, kBrowseCurrent);
  EXPECT_EQ(w.status.showPart.kind, 15);

  // Back into the list and out with cancel: the panel goes with it.
  w.OnCurrentEvent(1);
  EXPECT_EQ(w.status.showPart.kind, 2);
  w.OnListEvent(2);
  EXPECT_EQ(w.status.showPart.kind, 15);

  // The soldier control has no panel.
  CSelectSoldierWindow soldier;
  EXPECT_EQ(soldier.horseStatus, nullptr);
}

int32_t& BannerRemovals() {
  static int32_t removals = 0;
  return removals;
}

// The banner preview is a stage object, not a counted model: every list
// code takes it away and asks for the next one, a chosen design included.
TEST_F(SelectLookTest, EveryBannerListCodeRemovesThePreviewAndAsksForANewOne) {
  ops_.removeBannerPreview = [] { ++BannerRemovals(); };
  CSelectFlagWindow w;
  w.SetUp();
  w.Open(1, 0, 1);
  struct Case {
    int32_t cursor;
    int32_t code;
  } const cases[] = {{0, 14}, {3, 13}, {3, 1}, {19, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor << " " << c.code);
    if (w.browseState != kBrowseList) w.OnCurrentEvent(1);
    w.refreshPending = 0;
    BannerRemovals() = 0;
    w.list.Data()->cursor = c.cursor;
    w.OnListEvent(c.code);
    EXPECT_EQ(BannerRemovals(), 1);
    EXPECT_EQ(w.refreshPending, 1);
  }
  EXPECT_EQ(w.browseState, kBrowseCurrent) << "slot 19 holds a design";
  EXPECT_EQ(w.currentWindow.shownSlot, 19);
  w.OnCurrentEvent(1);
  w.refreshPending = 0;
  BannerRemovals() = 0;
  w.OnListEvent(2);
  EXPECT_EQ(BannerRemovals(), 1);
  EXPECT_EQ(w.refreshPending, 1);
}

TEST_F(SelectLookTest, TheCurrentWindowQueuesItsPulsingFrameAndItsText) {
  ASSERT_TRUE(Create2DDrawList());
  CCurrentSoldierWindow current;
  current.x = 97.0f;
  current.y = 136.0f;
  current.phase = 30;
  current.OnUpdate();
  current.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), 2);
  for (const CPrimStretch9& frame : current.frames) EXPECT_FALSE(frame.IsHidden());
  EXPECT_FALSE(current.font.IsHidden());
  DestroyDrawList();
}

TEST_F(SelectLookTest, ChoosingADesignCopiesItAndAnEmptySlotFallsBackToTheDefaultLook) {
  CSelectSoldierWindow w;
  w.SetUp();
  w.Open(1, 0, 1);
  w.OnCurrentEvent(1);
  EXPECT_EQ(w.browseState, kBrowseList);
  EXPECT_EQ(w.list.showPart.kind, 1);

  w.list.Data()->cursor = 3;  // empty
  SetPlayerLook(LOOK_SOLDIER, kCustomLook);
  w.OnListEvent(1);
  EXPECT_EQ(GetPlayerLook(LOOK_SOLDIER), -1);
  EXPECT_EQ(w.browseState, kBrowseList);

  w.list.Data()->cursor = 5;
  w.OnListEvent(1);
  EXPECT_EQ(GetPlayerLook(LOOK_SOLDIER), kCustomLook);
  EXPECT_EQ(GetEditOfficerTable()->soldiers[kCustomLook].tail[0], 77);
  EXPECT_EQ(GetSixByte(GetRealmPlayerRecord(), 0), 5);
  EXPECT_EQ(w.currentWindow.shownSlot, 5);
  EXPECT_EQ(w.browseState, kBrowseCurrent);
  EXPECT_EQ(w.list.showPart.kind, 14);

  // A banner slot is recorded in the record's third byte.
  CSelectFlagWindow flag;
  flag.SetUp();
  flag.Open(1, 0, 1);
  flag.OnCurrentEvent(1);
  flag.list.Data()->cursor = 19;
  flag.OnListEvent(1);
  EXPECT_EQ(GetSixByte(GetRealmPlayerRecord(), 2), 19);
  EXPECT_EQ(GetPlayerLook(LOOK_BANNER), kCustomLook);
}

TEST_F(SelectLookTest, ThePreviewIsRebuiltOnlyOnceTheCursorHasRestedSixteenTicks) {
  struct Case {
    int32_t ticksPerFrame, framesBefore;
  };
  const Case cases[] = {{1, 16}, {2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksPerFrame);
    SetFrameRate(c.ticksPerFrame);
    Previews().clear();
    *GetCountedIdTable() = CountedIdTable{};
    CSelectSoldierWindow w;
    w.SetUp();
    w.Open(1, 0, 1);
    w.OnCurrentEvent(1);  // into the list
    w.list.Data()->cursor = 2;
    w.OnListEvent(14);
    Frames(&w, c.framesBefore - 1);
    // A move restarts the wait.
    w.OnListEvent(13);
    Frames(&w, c.framesBefore - 1);
    EXPECT_TRUE(Previews().empty());
    Frames(&w, 1);
    ASSERT_EQ(Previews().size(), 1u);
    // A busy loader holds the next rebuild back.
    Previews().clear();
    w.OnListEvent(14);
    Rec().loaderIdle = false;
    Frames(&w, c.framesBefore + 3);
    EXPECT_TRUE(Previews().empty());
    Rec().loaderIdle = true;
    Frames(&w, 1);
    ASSERT_EQ(Previews().size(), 1u);
    EXPECT_EQ(Previews()[0], std::make_pair(0, kSoldierPreviewBase + 2));
    EXPECT_EQ(w.loadedPreview, kSoldierPreviewBase + 2);
    EXPECT_EQ(w.refreshPending, 0);
    Frames(&w, 40);
    EXPECT_EQ(Previews().size(), 1u);
  }
  SetFrameRate(1);
}

TEST_F(SelectLookTest, OnlyLoadedPreviewsWithinTheKindsRangeAreReleased) {
  CSelectSoldierWindow w;
  w.SetUp();
  CountedIdTable* table = GetCountedIdTable();
  ASSERT_TRUE(AddCountedId(40, table, kCountedIdSoldiers));
  struct Case {
    int32_t loaded, value;
    bool released;
  };
  const Case cases[] = {{40, 40, true}, {40, 49, true}, {40, 50, false}, {44, 3, false}, {-1, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded * 100 + c.value);
    if (!IsCountedIdFlagged(kCountedIdSoldiers, table, 40)) AddCountedId(40, table, kCountedIdSoldiers);
    w.loadedPreview = c.loaded;
    w.ReleasePreview(c.value);
    EXPECT_EQ(w.loadedPreview, c.released ? -1 : c.loaded);
    EXPECT_EQ(IsCountedIdFlagged(kCountedIdSoldiers, table, 40), !c.released);
  }

  // Leaving the list releases a browse preview past entry 49 (42 + n for
  // slot 9) too, so that browsing does not fill the counted table.
  SetEditSoldierInUse(GetEditSoldier(GetEditDataBlock(), 9), true);
  w.Open(1, 0, 1);
  w.OnCurrentEvent(1);
  for (int32_t round = 0; round < 25; ++round) {
    w.list.Data()->cursor = 9;
    w.OnListEvent(14);
    Frames(&w, 16);
    ASSERT_EQ(w.loadedPreview, kSoldierPreviewBase + 9) << round;
    w.OnListEvent(2);
    EXPECT_EQ(w.loadedPreview, -1);
    EXPECT_FALSE(IsCountedIdFlagged(kCountedIdSoldiers, table, kSoldierPreviewBase + 9));
    w.OnCurrentEvent(1);
  }
}

// The control counts the preview it shows once and gives back only that
// count: another holder of the same entry keeps its own, a preview left
// from an earlier opening goes when the control comes back, and a full
// list gives no preview rather than one that was never counted.
TEST_F(SelectLookTest, ThePreviewCountsOnlyWhatTheControlHolds) {
  CountedIdTable* table = GetCountedIdTable();
  auto heldCount = [&](int32_t id) {
    int32_t count = 0;
    for (const CountedIdEntry& e : table->lists[kCountedIdSoldiers]) {
      if (e.inUse != 0 && e.id == id) count = e.count;
    }
    return count;
  };
  auto inUse = [&]() {
    int32_t n = 0;
    for (const CountedIdEntry& e : table->lists[kCountedIdSoldiers]) n += e.inUse != 0 ? 1 : 0;
    return n;
  };
  SetPlayerLook(LOOK_SOLDIER, kCustomLook);

  // The residence holds the custom look; browsing from it leaves it held.
  ASSERT_TRUE(AddCountedId(kCustomLook, table, kCountedIdSoldiers));
  {
    CSelectSoldierWindow w;
    w.SetUp();
    w.Open(1, 0, 1);
    Frames(&w, 16);
    EXPECT_EQ(w.loadedPreview, kCustomLook);
    EXPECT_EQ(heldCount(kCustomLook), 2);
    w.OnCurrentEvent(1);  // into the list: the control's count goes
    EXPECT_EQ(heldCount(kCustomLook), 1);
  }
  *table = CountedIdTable{};

  // Choose a design, leave, come back: the design's browse preview goes.
  {
    CSelectSoldierWindow w;
    w.SetUp();
    for (int32_t round = 0; round < 25; ++round) {
      SCOPED_TRACE(round);
      w.Open(1, 0, 1);
      Frames(&w, 16);
      ASSERT_EQ(w.loadedPreview, kCustomLook);
      w.OnCurrentEvent(1);
      w.list.Data()->cursor = round % 2 == 0 ? 2 : 5;
      w.OnListEvent(14);
      Frames(&w, 16);
      w.OnListEvent(1);  // decide: back to the current window
      w.OnCurrentEvent(2);
      ASSERT_LE(inUse(), 1);
    }
  }
  *table = CountedIdTable{};

  // A full list: nothing is shown and nothing is taken for the control's.
  for (int32_t id = 100; id < 100 + kCountedIdEntries; ++id) ASSERT_TRUE(AddCountedId(id, table, kCountedIdSoldiers));
  {
    Previews().clear();
    CSelectSoldierWindow w;
    w.SetUp();
    w.Open(1, 0, 1);
    Frames(&w, 16);
    EXPECT_EQ(w.loadedPreview, -1);
    EXPECT_TRUE(Previews().empty());
    EXPECT_EQ(w.refreshPending, 0);
  }
}

}  // namespace
