// The HUD's numbers: marker blinks and pulses, the base under the map
// cursor, the smoothed gauge, pings, the history ring and the names.

#include "game/battle/mode/battle_hud_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/text_tables.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// The HUD functions take their hidden state from the process-wide flagsA rather than from an
// argument, so a test that hides the HUD changes the result of calls after it. InitGameModeState
// before and the clear afterwards keep one test's flags from reaching the next.
class BattleHudSupportTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGameModeState(); }
  void TearDown() override { GetGameModeState()->flagsA.store(0); }
  // The store replaces the whole word, so other mode bits are dropped with it; store(0) shows the
  // HUD again.
  static void HideHud() { GetGameModeState()->flagsA.store(kModeHudHidden); }
};

// The marker walks 1 (coming on, 8 steps), 2 (lit), 3 (going out, 8 steps) and 0 (off), and the
// frame counter is back at 0 when it becomes lit. Only the lit state depends on the notice
// argument.
TEST_F(BattleHudSupportTest, MarkerBlinksThroughItsStatesAndStaysLitForANotice) {
  MarkerBlink marker{1, 0};
  int32_t frames = 0;
  // The bound of 100 ends the loop if the state never leaves 1; the frame count below then fails
  // instead of the test hanging.
  while (marker.state == 1 && frames < 100) {
    StepMarkerBlink(&marker, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(marker.state, 2);
  EXPECT_EQ(marker.frames, 0);
  // Lit: a showing notice holds it however long.
  for (int32_t i = 0; i < 500; ++i) StepMarkerBlink(&marker, kNoticeEntryShowing);
  EXPECT_EQ(marker.state, 2);
  // One step without the notice is enough here, while the fresh marker further down needs 128: the
  // frames held by the notice count toward that limit.
  StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.state, 3);
  // The step that entered state 3 is not one of its 8 frames: seven more leave it there and the
  // eighth turns it off.
  for (int32_t i = 0; i < 7; ++i) StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.state, 3);
  StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.state, 0);
  StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.frames, 0);
  // A lit marker goes out after 128 frames without a notice.
  MarkerBlink lit{2, 0};
  for (int32_t i = 0; i < 127; ++i) StepMarkerBlink(&lit, 0);
  EXPECT_EQ(lit.state, 2);
  StepMarkerBlink(&lit, 0);
  EXPECT_EQ(lit.state, 3);
  // A state outside 0 to 3 falls back to off in one step, whatever its frame count.
  MarkerBlink broken{9, 4};
  StepMarkerBlink(&broken, 0);
  EXPECT_EQ(broken.state, 0);
  StepMarkerBlink(nullptr, 0);
}

// A beat is 60 frames and four beats make the pulse. With f = n % 60 + 1, the first box has half
// size f / 60 of the full size, and the second runs 45 frames ahead, wrapped at 60. Frame 0 and
// frames from 240 on give no boxes.
TEST_F(BattleHudSupportTest, PulseRunsFor239FramesAndFadesInTheLastFifthOfABeat) {
  struct Case {
    int32_t n;
    int32_t boxes;
    float half0;
    float alpha0;
    float half1;
  };
  // For n = 47, f is 48: the first box is 48/60 of 40, and the second is at 48 + 45 - 60 = 33.
  // Alpha is still 255 there because 48/60 is just 0.8. For n = 53, f is 54, so alpha is (1 - 0.9)
  // * 255 / 0.2 = 127.5.
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1, 2, 2.0f / 60 * 40, 255.0f, 47.0f / 60 * 40},
      {47, 2, 48.0f / 60 * 40, 255.0f, 33.0f / 60 * 40},
      {53, 2, 54.0f / 60 * 40, (1.0f - 54.0f / 60) * 255.0f / 0.2f, 39.0f / 60 * 40},
      {59, 2, 40.0f, 0.0f, 45.0f / 60 * 40},
      {239, 2, 40.0f, 0.0f, 45.0f / 60 * 40},
      {240, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    MarkerPulse out[2] = {};
    ASSERT_EQ(ComputeMarkerPulse(c.n, kUnitMarkerPulseSize, out), c.boxes);
    // Without boxes only the returned count is checked; the contents of the output are not part of
    // the expectation.
    if (c.boxes == 0) continue;
    EXPECT_NEAR(out[0].halfSize, c.half0, 1e-4);
    // Alpha gets a wider tolerance than the sizes because the fade multiplies the rounding error
    // of 1 - f / 60 by 1275.
    EXPECT_NEAR(out[0].alpha, c.alpha0, 1e-3);
    EXPECT_NEAR(out[1].halfSize, c.half1, 1e-4);
  }
}

// A base is hit when the cursor lies within half an icon, here 10 map units, on both axes. Among
// the bases hit the nearest wins, and on equal distance the lower index. 20 is the answer for no
// base.
TEST_F(BattleHudSupportTest, CursorFindsTheNearestShownBaseWithAnIcon) {
  ScopedBattleData data;
  HudMapView map;
  map.scale[0] = map.scale[1] = 0.01f;  // 128000 world units on 1280 map units
  map.iconSize = 20.0f;
  const auto place = [&](int32_t b, float x, float z, uint32_t flags, int32_t kind) {
    BattleBaseRecord& base = data->bases[b];
    base.position[0] = x;
    base.position[1] = 0.0f;
    base.position[2] = z;
    base.baseFlags = flags;
    base.kind = kind;
  };
  // All bases are first moved to x = 128000, the first value past the world, so that those left
  // there cannot catch a cursor whatever their defaults are.
  for (int32_t b = 0; b < kBattleBases; ++b) place(b, 128000.0f, 0.0f, 0x2, 0);  // outside the world
  place(3, 1000.0f, 1000.0f, 0x2, 0);   // map (10, 10)
  place(5, 1500.0f, 1000.0f, 0x2, 4);   // map (15, 10)
  place(7, 1000.0f, 1000.0f, 0x2, 1);   // the same point as 3
  place(9, 5000.0f, 5000.0f, 0x0, 0);   // not shown
  place(11, 6000.0f, 6000.0f, 0x2, 5);  // no icon
  data->bases[12].position[1] = -1.0f;
  struct Case {
    float x;
    float y;
    int32_t base;
  };
  // (0, 0) is 10 away from base 3 on both axes and still hits, so the edge counts and the area is
  // a square, not a circle. (10, 20.5) is 10.5 away and misses. (20, 0) lies in the squares of
  // bases 3 and 5, and 5 is nearer. (11, 10) ties bases 3 and 7, and 3 wins.
  for (const Case& c : {Case{11.0f, 10.0f, 3}, Case{14.0f, 10.0f, 5}, Case{10.0f, 20.5f, 20}, Case{50.0f, 50.0f, 20},
                        Case{60.0f, 60.0f, 20}, Case{20.0f, 0.0f, 5}, Case{0.0f, 0.0f, 3}}) {
    EXPECT_EQ(FindMapBaseUnderCursor(data.get(), map, c.x, c.y), c.base) << c.x << " " << c.y;
  }
  EXPECT_EQ(FindMapBaseUnderCursor(nullptr, map, 10.0f, 10.0f), kHudNoBase);
}

// Input is a fraction held to 0..1 and kept in thousandths, so 1.5 becomes 1000. SetSmoothGauge
// returns the value now shown, not the new target, which is why setting 0.2 still returns 1000.
TEST_F(BattleHudSupportTest, GaugeShowsItsFirstValueAtOnceThenSlidesIn16Steps) {
  SmoothGauge gauge;
  EXPECT_EQ(SetSmoothGauge(&gauge, 1.5f, 7), 1000);
  EXPECT_EQ(StepSmoothGauge(&gauge), 1000);
  EXPECT_EQ(SetSmoothGauge(&gauge, 0.2f, 8), 1000);
  // The way from 1000 to 200 is 800, or 50 for each of the 16 steps: 950 after the first and 1000
  // - 8 * 50 = 600 after the eighth.
  EXPECT_EQ(StepSmoothGauge(&gauge), 950);
  for (int32_t i = 0; i < 7; ++i) StepSmoothGauge(&gauge);
  EXPECT_EQ(gauge.shown, 600);
  // A new value restarts from where the gauge stands.
  SetSmoothGauge(&gauge, -3.0f, 9);
  EXPECT_EQ(gauge.from, 600);
  // More steps than the slide has: the surplus ones must leave the gauge on its target and not
  // carry it below 0.
  for (int32_t i = 0; i < 40; ++i) StepSmoothGauge(&gauge);
  EXPECT_EQ(gauge.shown, 0);
  SmoothGauge odd;
  // Not-a-number fails every ordered comparison, so a plain clamp could let it through to the
  // integer conversion; the expected result is 0.
  EXPECT_EQ(SetSmoothGauge(&odd, std::numeric_limits<float>::quiet_NaN(), 0), 0);
  HideHud();
  // With the HUD hidden the new value is not taken: the target becomes 0 and so does the return
  // value.
  EXPECT_EQ(SetSmoothGauge(&gauge, 1.0f, 1), 0);
  EXPECT_EQ(gauge.target, 0);
  TimerDisplay timer;
  // The timer hands its value back whether or not the HUD is hidden; only shown and step tell
  // whether a display was started.
  EXPECT_EQ(StartTimerDisplay(&timer, 42), 42);
  EXPECT_EQ(timer.shown, 0);
  EXPECT_FALSE(CanDrawHud(false));
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(StartTimerDisplay(&timer, 42), 42);
  EXPECT_EQ(timer.shown, 1);
  EXPECT_EQ(timer.step, 16);
  EXPECT_TRUE(CanDrawHud(false));
  EXPECT_FALSE(CanDrawHud(true));
  EXPECT_FALSE(CanDrawHudTextured(false, true, false));
  EXPECT_TRUE(CanDrawHudTextured(false, true, true));
}

TEST_F(BattleHudSupportTest, PingsTakeTheFirstFreeSlotUntilAllTenAreTaken) {
  MapPingRing ring;
  ring.pings[0].state = 1;  // showing
  EXPECT_TRUE(AddMapPing(&ring, 100.0f, 200.0f, true));
  // A waiting ping has state 0, so 0 does not mean a free slot: the next ping has to go to slot 2.
  EXPECT_EQ(ring.pings[1].state, 0);
  EXPECT_EQ(ring.pings[1].timer, 60);
  EXPECT_EQ(ring.pings[1].z, 200.0f);
  // Slot 0 was taken by hand and slot 1 by the first call, so these eight fill slots 2 to 9. The
  // count ends at 9, not 10, because it covers only pings that were added.
  for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(AddMapPing(&ring, 1.0f, 1.0f, true));
  EXPECT_FALSE(AddMapPing(&ring, 1.0f, 1.0f, true));
  EXPECT_EQ(ring.count, 9);
  // A new ping would set state 0, as slot 1 shows. Slot 4 still holding 3 at the end proves that
  // neither refused call wrote to it.
  ring.pings[4].state = 3;
  EXPECT_FALSE(AddMapPing(&ring, 1.0f, 1.0f, false));
  HideHud();
  EXPECT_FALSE(AddMapPing(&ring, 1.0f, 1.0f, true));
  EXPECT_EQ(ring.pings[4].state, 3);
}

TEST_F(BattleHudSupportTest, HistoryAgesCountBackFromTheNewestAroundTheRing) {
  struct Case {
    int32_t ring;
    int32_t age;
    int32_t slot;
  };
  // The slot is ring - 1 - age, wrapped into 0..63 even when negative. For ring 3 and age 5 that
  // is -3, so 61; for ring 63 and age 200 it is -138, and adding 192 gives 54.
  for (const Case& c : {Case{10, 0, 9}, Case{10, 64, 9}, Case{0, 0, 63}, Case{3, 5, 61}, Case{10, -1, 10},
                        Case{-1, 0, 62}, Case{63, 200, 54}}) {
    EXPECT_EQ(HistorySlot(c.ring, c.age), c.slot) << c.ring << " " << c.age;
  }
}

TEST_F(BattleHudSupportTest, NamesOutOfRangeAreEmpty) {
  EXPECT_STREQ(GetBaseNameText(-1), "");
  EXPECT_STREQ(GetBaseNameText(6), "");
  // No message table is loaded: the kinds read empty too.
  EXPECT_STREQ(GetBaseNameText(2), "");
  ScopedBattleData data;
  EXPECT_STREQ(GetArmyOfficerNameText(data.get(), 250), "");
  EXPECT_STREQ(GetArmyOfficerNameText(data.get(), -1), "");
  EXPECT_STREQ(GetArmyOfficerNameText(nullptr, 0), "");
}

// The kind names come from the main text table, the one every screen that
// names a base kind reads; rows "M<n>" show which row was read.
TEST_F(BattleHudSupportTest, BaseKindNamesAreMainTextRows) {
  datawriters::XLTableWriter writer({XL_KIND_TEXT});
  for (int32_t row = 0; row < kMainTextRows; ++row) writer.AddRow({"M" + std::to_string(row)});
  const std::vector<uint8_t> image = writer.Build();
  // Attach gets a raw pointer into the image, which is kept alive until after Detach. The loaded
  // flag is set after attaching and cleared before detaching, so it is never on without a table.
  TextTables& tables = GetTextTables();
  ASSERT_TRUE(tables.tables[TEXT_TABLE_MAIN].Attach(image.data(), static_cast<uint32_t>(image.size())));
  tables.loaded.store(true);
  struct Case {
    int32_t kind;
    const char* name;
  };
  // Kind k reads row 22734 + k for the six kinds 0 to 5; the values on either side of that range
  // give an empty name.
  for (const Case& c : {Case{0, "M22734"}, Case{2, "M22736"}, Case{5, "M22739"}, Case{6, ""}, Case{-1, ""}}) {
    EXPECT_STREQ(GetBaseNameText(c.kind), c.name) << c.kind;
  }
  tables.loaded.store(false);
  tables.tables[TEXT_TABLE_MAIN].Detach();
  EXPECT_STREQ(GetBaseNameText(0), "");
}

// ----------------------------------------------- map items, history, faces

// The main text table with rows "M<n>", and a character table on a heap of
// the test's own.
class HudRecordsTest : public BattleHudSupportTest {
 protected:
  static constexpr uint32_t kHeapBytes = 2u << 20;
  void SetUp() override {
    BattleHudSupportTest::SetUp();
    // The heap is checked before the character table is allocated. A failed ASSERT here skips the
    // test body, but gtest still runs TearDown, so the teardown can meet a setup that stopped
    // halfway.
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateCharacterTable());
    datawriters::XLTableWriter writer({XL_KIND_TEXT});
    for (int32_t row = 0; row < kMainTextRows; ++row) writer.AddRow({"M" + std::to_string(row)});
    image_ = writer.Build();
    TextTables& tables = GetTextTables();
    ASSERT_TRUE(tables.tables[TEXT_TABLE_MAIN].Attach(image_.data(), static_cast<uint32_t>(image_.size())));
    tables.loaded.store(true);
  }
  void TearDown() override {
    TextTables& tables = GetTextTables();
    tables.loaded.store(false);
    tables.tables[TEXT_TABLE_MAIN].Detach();
    // Released here and not left to destructors: the fixture's members, heap_ among them, are
    // destroyed only after TearDown returns.
    ReleaseCharacterTable();
    BattleHudSupportTest::TearDown();
  }
  static CharacterRecord* Row(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

  ScopedBattleData data_;
  // A member and not a local of SetUp, since the attached table is read throughout the test body.
  std::vector<uint8_t> image_;
  ScopedProgramHeap heap_{kHeapBytes};
};

// A person's name is main text row 512 + person: 10 gives M522, and an override of 100 gives M612.
// A person outside the range counts as -1 and so reads row 511, while an override outside it is
// ignored in favour of the officer's person.
TEST_F(HudRecordsTest, MapItemsNameArmiesBasesAndCells) {
  Row(40)->person = 10;    // "M522"
  Row(41)->person = 2300;  // past the persons: no name
  Row(0)->person = 3;      // the row a negative master row reads
  BattleArmyRecord& placed = data_->armies[5];
  placed = BattleArmyRecord{};
  placed.side = 1;
  placed.masterRow = 40;
  placed.flags = 0x10;
  // The fractions show that map points are cut, not rounded: 1234.7 must come out as 1234.
  placed.position[0] = 1234.7f;
  placed.position[2] = 2345.2f;
  data_->armies[6] = placed;
  data_->armies[6].flags = 0x11;  // out of play: no point
  data_->armies[6].side = 0;
  data_->armies[7] = placed;
  data_->armies[7].masterRow = 41;
  data_->armies[8] = placed;
  data_->armies[8].masterRow = -5;
  // Armies 5, 7 and 8 are on side 1 and are expected to report this 2 as their kind; army 6 is on
  // side 0 and reports 0.
  data_->sides[1].colourIndex = 2;
  data_->bases[3].position[0] = 7000.0f;
  data_->bases[3].position[2] = 8000.0f;
  data_->bases[3].kind = 2;
  struct Case {
    MapItem item;
    bool filled;
    int32_t x, y, kind, army;
    const char* name;
  } const cases[] = {
      {{0, 5, -1, 0, 0}, true, 1234, 2345, 2, 5, "M522"},
      {{0, 5, 100, 0, 0}, true, 1234, 2345, 2, 5, "M612"},  // the item's own person
      {{0, 5, 2270, 0, 0}, true, 1234, 2345, 2, 5, "M522"},  // not a person: the officer's
      {{0, 6, -1, 0, 0}, true, -1, -1, 0, 6, "M522"},
      {{0, 7, -1, 0, 0}, true, 1234, 2345, 2, 7, "M511"},  // person -1 reads the row before the persons
      {{0, 8, -1, 0, 0}, true, 1234, 2345, 2, 8, "M515"},
      {{0, 250, -1, 0, 0}, false, -1, -1, 3, 250, ""},
      {{1, 3, -1, 0, 0}, true, 7000, 8000, 1, 250, "M22736"},
      {{1, 20, -1, 0, 0}, false, -1, -1, 3, 250, ""},
      {{2, 0, -1, 4, 7}, true, 4500, 7500, 1, 250, ""},
      {{5, 0, -1, 4, 7}, false, -1, -1, 3, 250, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item.type << " " << c.item.id << " " << c.item.personOverride);
    MapItemInfo info;
    // A value no case expects, so that a call returning false is seen to write its defaults and
    // not to leave the output alone.
    info.x = 99;
    EXPECT_EQ(GetMapItemInfo(data_.get(), c.item, &info), c.filled);
    EXPECT_EQ(info.x, c.x);
    EXPECT_EQ(info.y, c.y);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.army, c.army);
    EXPECT_STREQ(info.name, c.name);
  }
  MapItemInfo info;
  EXPECT_FALSE(GetMapItemInfo(nullptr, MapItem{1, 3, -1, 0, 0}, &info));
  EXPECT_TRUE(GetMapItemInfo(nullptr, MapItem{2, 0, -1, 1, 1}, &info)) << "a cell needs no battle";
  EXPECT_EQ(info.x, 1500);
  EXPECT_FALSE(GetMapItemInfo(data_.get(), MapItem{2, 0, -1, 1, 1}, nullptr));
}

// An army number of 250 means no face army and leaves the slots untouched. With a face army all
// slots are written, with the officer of its character row or with -1 when there is no such row.
TEST_F(HudRecordsTest, FocusOfficerFillsTheNineFaceSlotsFromTheFaceArmysRow) {
  int32_t slots[kHudFaceOfficerSlots];
  std::fill(std::begin(slots), std::end(slots), 77);
  EXPECT_EQ(data_->faceArmy, 250);
  CopyFocusOfficer(data_.get(), slots);
  EXPECT_EQ(slots[0], 77) << "no face army: nothing written";
  Row(40)->officer = 123;
  Row(41)->officer = -1;
  data_->armies[9].masterRow = 40;
  data_->faceArmy = 9;
  CopyFocusOfficer(data_.get(), slots);
  for (int32_t slot : slots) EXPECT_EQ(slot, 123);
  data_->armies[9].masterRow = 41;
  CopyFocusOfficer(data_.get(), slots);
  for (int32_t slot : slots) EXPECT_EQ(slot, -1);
  data_->armies[9].masterRow = 5000;  // no row
  CopyFocusOfficer(data_.get(), slots);
  for (int32_t slot : slots) EXPECT_EQ(slot, -1);
  CopyFocusOfficer(data_.get(), nullptr);
  CopyFocusOfficer(nullptr, slots);
}

// The expansion writes "row <row> <first tag value>", or a text longer
// than the history keeps.
bool FakeExpand(const BattleMessageLogEntry& entry, char* out, int32_t size) {
  // A first value of -7 selects the overlong text. It fills the whole buffer without a terminator,
  // so the reader has to end the string itself.
  if (entry.values[0] == -7) {
    std::memset(out, 'x', static_cast<size_t>(size));  // no terminator of its own
    return true;
  }
  std::snprintf(out, static_cast<size_t>(size), "row %d %d", entry.row, entry.values[0]);
  return true;
}

// Ages go through the ring like HistorySlot: with next at 3, age 0 is slot 2, age 2 is slot 0 and
// age 3 wraps to slot 63, which was never filled. Age 64 reads the newest entry again although
// count is 3. A call that fails leaves an empty string.
TEST_F(HudRecordsTest, HistoryMessagesReadBackFromTheNewestAndStayWithin400Characters) {
  BattleMessageLog& log = data_->messageLog;
  char text[600];
  EXPECT_FALSE(GetHistoryMessage(text, sizeof text, &log, 0)) << "empty log";
  EXPECT_STREQ(text, "");
  for (int32_t i = 0; i < 3; ++i) {
    BattleMessageLogEntry& entry = log.entries[i];
    entry.row = 10 + i;
    entry.values[0] = i;
  }
  log.next = 3;
  log.count = 3;
  EXPECT_FALSE(GetHistoryMessage(text, sizeof text, &log, 0)) << "no expansion installed";
  EXPECT_STREQ(text, "");

  // Installed only now, because the check just above needs the service without an expansion
  // function.
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->expandLoggedMessage = &FakeExpand;
  ASSERT_TRUE(GetHistoryMessage(text, sizeof text, &log, 0));
  EXPECT_STREQ(text, "row 12 2");
  ASSERT_TRUE(GetHistoryMessage(text, sizeof text, &log, 64));
  EXPECT_STREQ(text, "row 12 2");
  ASSERT_TRUE(GetHistoryMessage(text, sizeof text, &log, 2));
  EXPECT_STREQ(text, "row 10 0");
  EXPECT_FALSE(GetHistoryMessage(text, sizeof text, &log, 3)) << "an empty slot";

  // Rows of 130 and above are no history text; a long text ends at 400.
  log.entries[2].row = 130;
  EXPECT_FALSE(GetHistoryMessage(text, sizeof text, &log, 0));
  EXPECT_STREQ(text, "");
  // 129 is the highest row that still counts as history text, so this entry gets as far as the
  // expansion and its length limit.
  log.entries[2].row = 129;
  log.entries[2].values[0] = -7;
  ASSERT_TRUE(GetHistoryMessage(text, sizeof text, &log, 0));
  EXPECT_EQ(std::strlen(text), 400u);
  char small[8];
  // The smaller of the two limits applies: an 8-byte buffer keeps 7 characters and the terminator,
  // well short of 400.
  ASSERT_TRUE(GetHistoryMessage(small, sizeof small, &log, 0));
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_FALSE(GetHistoryMessage(text, sizeof text, nullptr, 0));
  EXPECT_FALSE(BuildHistoryMessage(&log.entries[2], nullptr, 10));
}

// A map point is position * scale + offset, taken from x and z: 1000 * 0.01 + 5 = 15 and 2000 *
// 0.02 + 6 = 46. The pulse is that of ComputeMarkerPulse, with a size of 32 for armies and 40 for
// units. There are ten army slots and eight unit slots.
TEST_F(BattleHudSupportTest, MapMarkersTakeTheirPointPulseSideBoxAndEmphasis) {
  HudMapView map;
  map.scale[0] = 0.01f;
  map.scale[1] = 0.02f;
  map.offset[0] = 5.0f;
  map.offset[1] = 6.0f;
  MapArmyMarkers armies;
  armies.slots[9].position[0] = 1000.0f;
  armies.slots[9].position[2] = 2000.0f;
  armies.slots[9].side = 1;
  armies.slots[9].kind = 1;
  ASSERT_TRUE(PlaceMapArmyMarkers(&armies, 9, map, 30));
  const MapMarkerSlot& army = armies.slots[9];
  EXPECT_FLOAT_EQ(army.point[0], 15.0f);
  EXPECT_FLOAT_EQ(army.point[1], 46.0f);
  ASSERT_EQ(army.boxCount, 2);
  EXPECT_FLOAT_EQ(army.boxes[0].halfSize, 31.0f / 60.0f * 32.0f);
  // Frame 30 puts the first box at 31 of 60, and the second at 31 + 45 - 60 = 16.
  EXPECT_FLOAT_EQ(army.boxes[1].halfSize, 16.0f / 60.0f * 32.0f);
  EXPECT_FLOAT_EQ(army.sideBox, 8.0f);
  EXPECT_EQ(army.emphasis, 1);
  armies.slots[0].side = 2;
  // Running past the pulse is no failure: the marker is still placed and the call returns true,
  // only without boxes.
  ASSERT_TRUE(PlaceMapArmyMarkers(&armies, 0, map, 240));
  EXPECT_EQ(armies.slots[0].boxCount, 0) << "past the pulse";
  EXPECT_FLOAT_EQ(armies.slots[0].sideBox, 0.0f);
  EXPECT_EQ(armies.slots[0].emphasis, 0);
  EXPECT_FALSE(PlaceMapArmyMarkers(&armies, 10, map, 30));
  EXPECT_FALSE(PlaceMapArmyMarkers(nullptr, 0, map, 30));

  MapUnitMarkers units;
  units.slots[7].side = 0;
  ASSERT_TRUE(PlaceMapUnitMarkers(&units, 7, map, 1));
  EXPECT_FLOAT_EQ(units.slots[7].boxes[0].halfSize, 2.0f / 60.0f * 40.0f);
  EXPECT_FLOAT_EQ(units.slots[7].sideBox, 0.0f) << "only army markers get the side box";
  EXPECT_FALSE(PlaceMapUnitMarkers(&units, 8, map, 1));
  EXPECT_FALSE(PlaceMapUnitMarkers(&units, -1, map, 1));
}

// Counts the menu's callbacks. The lambdas below capture nothing, so they reach this object
// through the owner pointer.
struct MenuCalls {
  int32_t steps = 0;
  int32_t noBase = 0;
};

TEST_F(BattleHudSupportTest, MenuCursorFollowsItsArmysBaseAndCallsBackWithoutOne) {
  ScopedBattleData data;
  HudMapView map;
  map.scale[0] = map.scale[1] = 0.01f;
  map.iconSize = 20.0f;
  BattleBaseRecord& base = data->bases[4];
  base.position[0] = 5000.0f;
  base.position[1] = 0.0f;
  base.position[2] = 6000.0f;
  base.baseFlags = 0x2;
  base.kind = 1;
  BattleArmyRecord& army = data->armies[3];
  army.flags = 0x10;
  army.position[0] = 5400.0f;
  army.position[2] = 6300.0f;

  MenuCalls calls;
  InfoMenuMapView menu;
  menu.owner = &calls;
  menu.stepMapView = [](void* owner) { ++static_cast<MenuCalls*>(owner)->steps; };
  menu.onNoBase = [](void* owner) { ++static_cast<MenuCalls*>(owner)->noBase; };
  menu.army = 3;
  // Neither the base to be found, 4, nor the no-base value, 20, so an untouched cursor can be told
  // from a written one.
  menu.cursorBase = 7;

  UpdateMapCursorBase(data.get(), map, &menu);
  EXPECT_EQ(calls.steps, 1);
  EXPECT_EQ(menu.cursorBase, 7) << "not on the battle map: the cursor stays";
  menu.showsBattleMap = true;
  UpdateMapCursorBase(data.get(), map, &menu);
  // The army is at map (54, 63) and base 4 at (50, 60): 4 and 3 units apart, inside the half icon
  // of 10.
  EXPECT_EQ(menu.cursorBase, 4);
  EXPECT_EQ(calls.noBase, 0);

  army.position[0] = 9000.0f;  // away from every base
  UpdateMapCursorBase(data.get(), map, &menu);
  EXPECT_EQ(menu.cursorBase, 20);
  EXPECT_EQ(calls.noBase, 1);

  // An army off the field or none leaves the cursor alone; so does a
  // callback without its object.
  army.flags = 0x11;
  menu.cursorBase = 4;
  UpdateMapCursorBase(data.get(), map, &menu);
  EXPECT_EQ(menu.cursorBase, 4);
  army.flags = 0x10;
  menu.army = 250;
  UpdateMapCursorBase(data.get(), map, &menu);
  EXPECT_EQ(menu.cursorBase, 4);
  menu.army = 3;
  menu.owner = nullptr;
  // The army is still away from the bases, so the cursor does go to 20; without an owner neither
  // callback runs.
  UpdateMapCursorBase(data.get(), map, &menu);
  EXPECT_EQ(menu.cursorBase, 20);
  EXPECT_EQ(calls.noBase, 1);
  // The step callback ran in each of the five calls that had an owner, including those that left
  // the cursor alone.
  EXPECT_EQ(calls.steps, 5);
  UpdateMapCursorBase(data.get(), map, nullptr);
}

}  // namespace

TEST_F(HudRecordsTest, HistoryDisplayRecordsCountBackToTheFirstEmptyEntry) {
  BattleMessageLog& log = data_->messageLog;
  ResetBattleMessageLog(&log);
  EXPECT_EQ(CountHistoryEntries(&log), 0);
  EXPECT_EQ(CountHistoryEntries(nullptr), 0);
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->expandLoggedMessage = &FakeExpand;
  // Two entries behind the ring's wrap: slots 63 and 0.
  log.entries[63].row = 4;
  log.entries[63].time = 77;
  log.entries[0].row = 5;
  log.next = 1;
  // Counting starts at slot 0, just before next, goes on to 63 and stops at the empty slot 62. The
  // entries decide the number; the test never sets the log's own count.
  EXPECT_EQ(CountHistoryEntries(&log), 2);
  HistoryDisplayRecord record;
  // The second argument is a ring slot and not an age, unlike in GetHistoryMessage.
  ASSERT_TRUE(BuildHistoryDisplayRecord(&log, 63, &record));
  EXPECT_EQ(record.slot, 63);
  EXPECT_EQ(record.time, 77u);
  EXPECT_STREQ(record.text, "row 4 0");
  EXPECT_FALSE(record.routePoints[0].used) << "the log keeps no map points";
  EXPECT_EQ(record.markers[0].kind, kHistoryMarkerEnd);
  // An empty entry, a slot out of range, no log: a filler record.
  for (int32_t slot : {1, -1, 64}) {
    EXPECT_FALSE(BuildHistoryDisplayRecord(&log, slot, &record)) << slot;
    EXPECT_EQ(record.slot, -1);
    EXPECT_STREQ(record.text, "");
  }
  EXPECT_FALSE(BuildHistoryDisplayRecord(nullptr, 0, &record));
  EXPECT_FALSE(BuildHistoryDisplayRecord(&log, 0, nullptr));
  // A full ring counts 64 whatever its next index.
  for (BattleMessageLogEntry& entry : log.entries) entry.row = 1;
  // A next index far outside the ring has to be wrapped before it is used, and with no empty entry
  // to stop at, the count must end after one round.
  log.next = 200;
  EXPECT_EQ(CountHistoryEntries(&log), 64);
}
