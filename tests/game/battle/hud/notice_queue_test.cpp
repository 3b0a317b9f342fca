// The notice queue: first in first out over 20 slots, a notice's 150
// ticks at one or two ticks a frame, the head's sound and icon, the
// battle's reset of both views, and the texts the kinds compose.

#include "game/battle/hud/notice_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/weapon_record.h"
#include "game/ui/text_layout.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

struct IconCall {
  float x, y;
  int32_t row;
};
// Filled by the capture-free service hooks and emptied in SetUp, so each test starts with no
// recorded calls.
std::vector<int32_t> g_sounds;
std::vector<IconCall> g_icons;

class NoticeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sounds.clear();
    g_icons.clear();
    services_->playSe = [](int32_t id) { g_sounds.push_back(id); };
    services_->drawRowIconPlate = [](NoticeIconPlate* plate, float x, float y, int32_t row) {
      // Showing the plate is left to this hook, and the technique icon test relies on it: a plate
      // that is still hidden means the hook was not called.
      plate->plate.SetHidden(false);
      g_icons.push_back(IconCall{x, y, row});
    };
  }

  // Declared before window_, so the services are installed before the window is built and outlive
  // it.
  ScopedServices<&GetNoticeServices, &InstallNoticeServices> services_;
  std::unique_ptr<CNoticeWin> window_ = std::make_unique<CNoticeWin>(0);
};

// Counts over all slots rather than up to the first free one, so a notice left behind a gap would
// still be found.
int32_t Occupied(const CNoticeWin& w) {
  int32_t n = 0;
  for (const NoticeSlot& s : w.slots) n += s.kind != NOTICE_KIND_FREE ? 1 : 0;
  return n;
}

TEST_F(NoticeQueueTest, TwentyOneAddsKeepTheFirstTwentyAndShowThemInOrder) {
  for (int32_t v = 0; v < kNoticeSlots; ++v) EXPECT_TRUE(AddNotice(window_.get(), v)) << v;
  // A full queue refuses the new notice instead of dropping the oldest one; the loop below then
  // finds values 0 to 19 untouched.
  EXPECT_FALSE(AddNotice(window_.get(), 99));
  EXPECT_EQ(Occupied(*window_), kNoticeSlots);
  // Each notice holds for 150 ticks; the next starts in the frame the
  // previous ends, so the subjects come out in the order they went in.
  for (int32_t v = 0; v < kNoticeSlots; ++v) {
    // The shown notice is always in slot 0: when one ends, the others move up. The first was
    // started by AddNotice itself, before any step.
    ASSERT_EQ(window_->slots[0].value, v);
    ASSERT_EQ(window_->framesLeft, kNoticeShowFrames);
    for (uint32_t t = 0; t < kNoticeShowFrames; ++t) StepNoticeQueue(window_.get(), 1);
  }
  EXPECT_EQ(Occupied(*window_), 0);
  EXPECT_EQ(window_->framesLeft, 0u);
  // Slots emptied by the moves are reset, not just marked free: the last one reads value -1 again.
  EXPECT_EQ(window_->slots[kNoticeSlots - 1].value, -1);
}

TEST_F(NoticeQueueTest, CountdownEndsAtZeroAndTheNextStartsInThatFrame) {
  struct Case {
    const char* name;
    int32_t ticks;
    uint32_t startLeft;
    bool second;  // a second notice waits
    uint32_t left;
    // The value expected in slot 0, or NOTICE_KIND_FREE when the queue should be empty.
    int32_t head;
  };
  // Two ticks with one left must stop at 0, since the unsigned countdown would otherwise wrap to a
  // huge number. The tick left over is not charged to the next notice, which starts with its full
  // 150.
  const Case cases[] = {
      {"one tick still showing", 1, 2, true, 1, 10},
      {"one tick ends and the next starts", 1, 1, true, kNoticeShowFrames, 11},
      {"two ticks past 1 end at 0, next starts", 2, 1, true, kNoticeShowFrames, 11},
      {"two ticks past 1 with nothing waiting", 2, 1, false, 0, NOTICE_KIND_FREE},
      {"no ticks change nothing", 0, 5, true, 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = std::make_unique<CNoticeWin>(1);
    ASSERT_TRUE(AddNotice(w.get(), 10));
    if (c.second) {
      ASSERT_TRUE(AddNotice(w.get(), 11));
    }
    EXPECT_EQ(w->framesLeft, kNoticeShowFrames) << "an empty queue shows its first notice at once";
    // Shortens the countdown that AddNotice has just started, to reach the end of the notice in
    // one step.
    w->framesLeft = c.startLeft;
    StepNoticeQueue(w.get(), c.ticks);
    EXPECT_EQ(w->framesLeft, c.left);
    if (c.head == NOTICE_KIND_FREE) {
      EXPECT_EQ(w->slots[0].kind, NOTICE_KIND_FREE);
    } else {
      EXPECT_EQ(w->slots[0].value, c.head);
    }
  }
}

TEST_F(NoticeQueueTest, AHeadWaitingWithNoCountdownStartsAtTheNextUpdate) {
  // A producer that filled slot 0 without showing it (or a reset banner
  // given a slot directly) is picked up by the update.
  window_->slots[0] = NoticeSlot{NOTICE_KIND_MESSAGE_A, 0, 0, 12};
  StepNoticeQueue(window_.get(), 1);
  // The update that starts a notice takes no tick from it, so the countdown is the full 150 and
  // not 149.
  EXPECT_EQ(window_->framesLeft, kNoticeShowFrames);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{12});
}

// A refused push changes no slot, and a null window is refused in the same way. An accepted notice
// keeps its sound, but its extra value of 77 is stored as 0.
TEST_F(NoticeQueueTest, PushRefusesKindsOutsideTheTableAndStoresExtraAsZero) {
  EXPECT_FALSE(PushNotice(window_.get(), NoticeSlot{7, 0, 0, -1}));
  EXPECT_FALSE(PushNotice(window_.get(), NoticeSlot{NOTICE_KIND_FREE, 0, 0, -1}));
  EXPECT_FALSE(PushNotice(nullptr, NoticeSlot{NOTICE_KIND_WEAPON, 0, 0, -1}));
  EXPECT_EQ(Occupied(*window_), 0);
  EXPECT_TRUE(PushNotice(window_.get(), NoticeSlot{NOTICE_KIND_OFFICER, 5, 77, 3}));
  EXPECT_EQ(window_->slots[0].extra, 0);
  EXPECT_EQ(window_->slots[0].sound, 3);
}

// Valid sound ids run from 0 to 7559; -1 and 7560 lie just outside and stay silent without the
// notice being refused.
TEST_F(NoticeQueueTest, SoundPlaysOnceWhenShownAndOnlyForValidIds) {
  struct Case {
    int32_t kind;
    int32_t sound;
    bool played;
  };
  const Case cases[] = {
      {NOTICE_KIND_SOUND_ONLY, 0, true},    {NOTICE_KIND_SOUND_ONLY, 7559, true},
      {NOTICE_KIND_SOUND_ONLY, 7560, false}, {NOTICE_KIND_WEAPON, -1, false},
      {NOTICE_KIND_MESSAGE_B, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sound " << c.sound);
    // Cleared before the push, because a push into an empty queue shows the notice and plays its
    // sound at once.
    g_sounds.clear();
    auto w = std::make_unique<CNoticeWin>(0);
    ASSERT_TRUE(PushNotice(w.get(), NoticeSlot{c.kind, 0, 0, c.sound}));
    // Twenty ticks are well under 150, so the same notice is still showing and a sound repeated on
    // each update would be recorded.
    for (int i = 0; i < 20; ++i) StepNoticeQueue(w.get(), 1);
    EXPECT_EQ(g_sounds, c.played ? std::vector<int32_t>{c.sound} : std::vector<int32_t>{});
    // Kind 1 shows no text, so its plate stays hidden.
    EXPECT_EQ(w->plate.IsHidden(), c.kind == NOTICE_KIND_SOUND_ONLY);
  }
}

// Values 0 to 103 have an icon. Others are still queued and shown, only without one.
TEST_F(NoticeQueueTest, TechniqueIconOnlyForItsRowsAndPlacedUnderAtLeast194) {
  struct Case {
    int32_t value;
    bool icon;
  };
  const Case cases[] = {{0, true}, {103, true}, {104, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    g_icons.clear();
    auto w = std::make_unique<CNoticeWin>(0);
    ASSERT_TRUE(AddNotice(w.get(), c.value));
    // The icon is drawn within AddNotice, as the queue was empty; no step is needed.
    ASSERT_EQ(g_icons.size(), c.icon ? 1u : 0u);
    EXPECT_EQ(w->iconPlate.plate.IsHidden(), !c.icon);
    // The expected x works out as (286 - 174) * 0.5 + 69 = 125.
    if (c.icon) {
      // Without text tables the text is empty: the box is 194 wide.
      EXPECT_FLOAT_EQ(g_icons[0].x, ((194.0f + 92.0f) - 174.0f) * 0.5f + 69.0f);
      EXPECT_FLOAT_EQ(g_icons[0].y, 172.0f);
      EXPECT_EQ(g_icons[0].row, c.value);
    }
  }
}

TEST_F(NoticeQueueTest, ResetEmptiesEachViewAndSkipsAMissingOne) {
  auto other = std::make_unique<CNoticeWin>(1);
  ASSERT_TRUE(AddNotice(window_.get(), 1));
  ASSERT_TRUE(AddNotice(window_.get(), 2));
  ASSERT_TRUE(AddNotice(other.get(), 3));
  // The views queue apart.
  EXPECT_EQ(Occupied(*window_), 2);
  EXPECT_EQ(Occupied(*other), 1);

  // The array has one entry per view; a null entry is skipped and that view's queue keeps its
  // notice.
  CNoticeWin* const onlyFirst[kNoticeViews] = {window_.get(), nullptr};
  ResetNoticeQueues(onlyFirst);
  EXPECT_EQ(Occupied(*window_), 0);
  EXPECT_EQ(window_->framesLeft, 0u);
  EXPECT_EQ(Occupied(*other), 1);

  CNoticeWin* const both[kNoticeViews] = {window_.get(), other.get()};
  ResetNoticeQueues(both);
  EXPECT_EQ(Occupied(*other), 0);
  // An emptied slot holds -1 for value and sound, and -1 as a sound id plays nothing.
  EXPECT_EQ(other->slots[0].value, -1);
  EXPECT_EQ(other->slots[0].sound, -1);
}

// ------------------------------------------------------------------- texts ---

class NoticeTextTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1u << 20;
  // The weapon table is allocated only once the heap is known to be usable. TearDown releases it
  // before the heap_ member is destroyed.
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateWeaponTable());
  }
  void TearDown() override { ReleaseWeaponTable(); }

  ScopedProgramHeap heap_{kArenaBytes};
};

// The result and the text are separate answers: true with an empty text means the notice still
// shows its plate, while false means that there is nothing to show.
TEST_F(NoticeTextTest, KindsComposeTheirTexts) {
  // Without text tables every row reads empty, so what is left is the
  // frame each kind puts around its rows.
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 5);
  ASSERT_NE(weapon, nullptr);
  weapon->index = 5;
  weapon->type = 3;
  WeaponRecord* untyped = GetWeaponRecord(GetWeaponTable(), 6);
  untyped->index = 6;
  // The record exists but counts as having no type, so its name and the colour codes around it are
  // left out, as for the out-of-range values 4944 and -1.
  untyped->type = 125;
  struct Case {
    int32_t kind, value;
    bool shows;
    const char* text;
  };
  const Case cases[] = {
      {NOTICE_KIND_WEAPON, 5, true, "\n\033C1\033R"},  // label and weapon name
      {NOTICE_KIND_WEAPON, 6, true, ""},               // a weapon without a type: label alone
      {NOTICE_KIND_WEAPON, 4944, true, ""},
      {NOTICE_KIND_WEAPON, -1, true, ""},
      {NOTICE_KIND_SOUND_ONLY, 0, false, ""},
      {NOTICE_KIND_EMPTY, 0, true, ""},
      {NOTICE_KIND_OFFICER, 2103, true, ""},
      {NOTICE_KIND_TECHNIQUE, 0, true, ""},
      {NOTICE_KIND_MESSAGE_B, 0, true, ""},
      {7, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
    // The old content proves that the buffer is overwritten in each case, even when the function
    // returns false.
    char buffer[64] = "stale";
    EXPECT_EQ(ComposeNoticeText(c.kind, c.value, buffer, sizeof(buffer)), c.shows);
    EXPECT_EQ(std::string(buffer), c.text);
  }
}

// With text tables whose rows read their own numbers ("S1072" is system
// row 1072, "M2757" main row 2757), each kind shows its own rows; the
// officer news row takes the officer's name or, for no officer, row 335.
class NoticeTextRowsTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // Rows per table. The two large tables must reach past the highest rows that the tests read,
    // system row 1120 and main row 2757; the others need only exist.
    const int32_t rows[kTextTableCount] = {4, 4, 4, 4, 1200, 2800, 4, 4, 4};
    datawriters::XLTableWriter system({XL_KIND_TEXT});
    for (int32_t r = 0; r < rows[TEXT_TABLE_SYSTEM]; ++r) {
      std::string text = "S" + std::to_string(r);
      // This row is the one with a placeholder, so the brackets show where the name was put in.
      if (r == kNoticeOfficerNewsRow) text = "N[%s]";
      // Wide enough that the technique icon's box follows the text.
      if (r == kNoticeTechniqueRow) text += " WWWWWWWWWWWWWWWWWWWWWWWW";
      system.AddRow({text});
    }
    datawriters::LinkDataContainerWriter entry(0);
    entry.SetAlignment(16);
    // Tables are added in index order because they are found by their position in the container;
    // the system table is the one built by hand above.
    for (uint32_t i = 0; i < kTextTableCount; ++i) {
      entry.Add(i == TEXT_TABLE_SYSTEM ? system.Build() : NumberedTextTable(kTextTablePrefixes[i], rows[i]));
    }
    writer_.AddStored(kTextTableFileId, LanguageContainer(entry.Build()));
    OpenArchive();
    ASSERT_TRUE(LoadTextTables());
    ASSERT_TRUE(AllocateWeaponTable());
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 5);
    weapon->index = 5;
    weapon->type = 3;
    // Officer 7 is person 20, whose name is main row 512 + 20.
    tablesServices_->officerPerson = [](int32_t officer) { return officer == 7 ? 20 : -1; };
  }
  // The weapon table goes first, before the base fixture takes down what it set up.
  void TearDown() override {
    ReleaseWeaponTable();
    TextTableFixture::TearDown();
  }
};

// Weapon 4944 has no record to name, so the label S1072 stands alone, without the line break or
// colour codes. Officer 7 goes through person 20 to main row 532, and officer 2103 falls back to
// system row 335.
TEST_F(NoticeTextRowsTest, EachKindShowsItsOwnRows) {
  struct Case {
    int32_t kind, value;
    const char* text;
  };
  const Case cases[] = {
      {NOTICE_KIND_WEAPON, 5, "S1072\n\033C1M2757\033R"},
      {NOTICE_KIND_WEAPON, 4944, "S1072"},
      {NOTICE_KIND_EMPTY, 0, ""},
      {NOTICE_KIND_OFFICER, 7, "N[M532]"},
      {NOTICE_KIND_OFFICER, 2103, "N[S335]"},
      {NOTICE_KIND_TECHNIQUE, 3, "S1013 WWWWWWWWWWWWWWWWWWWWWWWW"},
      {NOTICE_KIND_MESSAGE_A, 0, "S1119"},
      {NOTICE_KIND_MESSAGE_B, 0, "S1120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
    char buffer[64] = "stale";
    EXPECT_TRUE(ComposeNoticeText(c.kind, c.value, buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), c.text);
  }
}

TEST_F(NoticeTextRowsTest, TechniqueIconCentresUnderATextWiderThan194) {
  // Static so that the capture-free hook can write it, and set again below because a static is
  // initialised only once if the test is repeated.
  static float iconX = 0.0f;
  iconX = 0.0f;
  ScopedServices<&GetNoticeServices, &InstallNoticeServices> services;
  services->playSe = [](int32_t) {};
  services->drawRowIconPlate = [](NoticeIconPlate*, float x, float, int32_t) { iconX = x; };
  TextSize size{0.0f, 0.0f};
  // Scale, spacing and width limit must equal those the notice window measures with, or the
  // expected position would be off.
  MeasureText(GetSystemText(kNoticeTechniqueRow), TextPoint{22.0f, 22.0f}, 3.0f, 1280.0f, &size);
  // At or below 194 the minimum width would apply and the test would not show that the box follows
  // the text.
  ASSERT_GT(size.width, 194.0f);
  auto window = std::make_unique<CNoticeWin>(0);
  ASSERT_TRUE(AddNotice(window.get(), 3));
  EXPECT_FLOAT_EQ(iconX, ((size.width + 92.0f) - 174.0f) * 0.5f + 69.0f);
}

// A row is formatted only if its single argument is a plain %s, with flags or a width allowed and
// %% giving a percent sign. "[%-6s]" pads name to six characters on the right. Anything else is
// copied unchanged, because formatting it would read arguments that were not passed.
TEST(NoticeRowFormat, RowsTakeOneTextOrShowAsTheyStand) {
  struct Case {
    const char* row;
    const char* expected;
  };
  const Case cases[] = {
      {"A%sB", "AnameB"},
      {"100%% %s", "100% name"},
      {"[%-6s]", "[name  ]"},
      {"no argument", "no argument"},
      // Rows that would read arguments never passed show as they stand.
      {"%s and %s", "%s and %s"},
      {"%d left", "%d left"},
      {"%*s", "%*s"},
      {"%ls", "%ls"},
      {"ends in %", "ends in %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    char buffer[32];
    FormatRowWithText(c.row, "name", buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), c.expected);
  }
  // Four bytes hold three characters and the terminator, so "AnameB" is cut to "Ana".
  char small[4];
  FormatRowWithText("A%sB", "name", small, sizeof(small));
  EXPECT_EQ(std::string(small), "Ana");
}

}  // namespace
