/*
 * Checks the progress table, which holds two copies of one large record: copy 0 is live and copy 1
 * is saved. Tests of a single copy run on a zeroed heap object, while those that save, revert or
 * look into other tables first build the whole game state on an arena. Both fixtures install the
 * same achievement hook, which appends to one shared list that setup clears, so a test can check
 * state and reported events together. Expectations are mostly tables of cases, and raw byte
 * comparisons catch writes that land outside the intended field.
 */
#include "game/data/state/game_progress_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/game_state_arena_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// ------------------------------------------------------------- fixtures

std::vector<int32_t> g_progressEvents;
void RecordProgressEvent(int32_t event) { g_progressEvents.push_back(event); }

// Counts one kind of event whatever its position, for tests in which several kinds are reported in
// turn.
int32_t CountEvents(int32_t event) {
  int32_t n = 0;
  for (int32_t e : g_progressEvents) n += e == event ? 1 : 0;
  return n;
}

// A copy on the C++ heap, for the tests that need no game state.
class ProgressCopyTest : public ::testing::Test {
 protected:
  // Starts from all zero bytes and not from the defaults, so a test that needs the defaults calls
  // the initialiser itself.
  void SetUp() override {
    copy_ = std::make_unique<GameProgressCopy>();
    std::memset(copy_.get(), 0, sizeof *copy_);
    g_progressEvents.clear();
    services_->achievement = RecordProgressEvent;
  }
  std::unique_ptr<GameProgressCopy> copy_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// The whole game state on its own arena.
class ProgressStateTest : public GameStateArenaTest {
 protected:
  void SetUp() override {
    // An ASSERT inside the base setup returns from that function only. The wrapper makes this
    // setup stop as well, instead of going on to initialise a game state without its arena.
    ASSERT_NO_FATAL_FAILURE(GameStateArenaTest::SetUp());
    ASSERT_TRUE(InitGameState());
    // Cleared after InitGameState, so that the list starts empty whatever the initialisation or an
    // earlier test has reported.
    g_progressEvents.clear();
    services_->achievement = RecordProgressEvent;
  }
  // False selects copy 0 and true copy 1. The pointer is looked up on each call because the table
  // belongs to the game state, which a test may release.
  static GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }
  static GameProgressCopy* Saved() { return SelectProgressCopy(GetGameProgressData(), true); }
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// ------------------------------------------------------------- defaults

struct DefaultCase {
  // The range includes both ends; a single bit has first equal to last.
  const char* name;
  PROGRESS_SET_ID set;
  int32_t first;
  int32_t last;
  bool on;
};

// Rows of opposite outcome sit side by side to pin both edges of a range. Some stretches, such as
// music 210..379, have no row and are not checked. A mark is its entry number plus an offset:
// movie 6 has mark 83 + 6 = 89, and gallery entry 499 has mark 133 + 499 = 632.
const DefaultCase kDefaultCases[] = {
    {"music 0..67", PROGRESS_SET_MUSIC, 0, 67, true},
    {"music 68", PROGRESS_SET_MUSIC, 68, 68, false},
    {"music 69..80", PROGRESS_SET_MUSIC, 69, 80, true},
    {"music 81..84", PROGRESS_SET_MUSIC, 81, 84, false},
    {"music 85..103", PROGRESS_SET_MUSIC, 85, 103, true},
    {"music 104..169", PROGRESS_SET_MUSIC, 104, 169, false},
    {"music 170..209", PROGRESS_SET_MUSIC, 170, 209, true},
    {"music 380..383", PROGRESS_SET_MUSIC, 380, 383, true},
    {"music 384..399", PROGRESS_SET_MUSIC, 384, 399, false},
    {"music 400..411", PROGRESS_SET_MUSIC, 400, 411, true},
    {"music 412..413", PROGRESS_SET_MUSIC, 412, 413, false},
    {"music 414..423", PROGRESS_SET_MUSIC, 414, 423, true},
    {"music 450..469", PROGRESS_SET_MUSIC, 450, 469, true},
    {"music 600", PROGRESS_SET_MUSIC, 600, 600, true},
    {"music 601..849", PROGRESS_SET_MUSIC, 601, 849, false},
    {"movies 0..4", PROGRESS_SET_MOVIE, 0, 4, true},
    {"movie 5", PROGRESS_SET_MOVIE, 5, 5, false},
    {"movie 6", PROGRESS_SET_MOVIE, 6, 6, true},
    {"movies 7..9", PROGRESS_SET_MOVIE, 7, 9, false},
    {"gallery 0..161", PROGRESS_SET_GALLERY, 0, 161, true},
    {"gallery 162..498", PROGRESS_SET_GALLERY, 162, 498, false},
    {"gallery 499..512", PROGRESS_SET_GALLERY, 499, 512, true},
    {"gallery 513..999", PROGRESS_SET_GALLERY, 513, 999, false},
    {"movie marks", PROGRESS_SET_MARK, 83, 87, true},
    {"movie 5 mark", PROGRESS_SET_MARK, 88, 88, false},
    {"movie 6 mark", PROGRESS_SET_MARK, 89, 89, true},
    {"gallery marks 0..161", PROGRESS_SET_MARK, 133, 294, true},
    {"gallery marks gap", PROGRESS_SET_MARK, 295, 631, false},
    {"gallery marks 499..512", PROGRESS_SET_MARK, 632, 645, true},
    {"selector bit 0", PROGRESS_SET_SECOND_256, 0, 0, true},
    {"rest of selector set", PROGRESS_SET_SECOND_256, 1, 255, false},
    {"weapons", PROGRESS_SET_WEAPON, 0, 4943, false},
    {"second gallery set", PROGRESS_SET_GALLERY_2, 0, 999, false},
};

TEST_F(ProgressCopyTest, DefaultsUnlockTheListedTracksMoviesAndGalleryEntries) {
  // The fill leaves stray bits set across the whole copy, so the "off" rows pass only if the
  // initialiser clears before it sets the defaults.
  std::memset(copy_.get(), 0xA5, sizeof *copy_);
  InitGameProgressDefaults(copy_.get());
  for (const DefaultCase& c : kDefaultCases) {
    for (int32_t n = c.first; n <= c.last; ++n) {
      ASSERT_EQ(TestProgressFlag(copy_.get(), c.set, n), c.on) << c.name << " bit " << n;
    }
  }
  // Every movie of the list is reported (4 twice), every gallery entry once.
  EXPECT_EQ(CountEvents(kAchievementMovieFlag), 7);
  // 0..161 gives 162 entries and 499..512 gives 14, together 176.
  EXPECT_EQ(CountEvents(kAchievementGalleryFlag), 176);
  // The total leaves no room for other events: the default music tracks, marks and selector bit
  // are set without a report.
  EXPECT_EQ(g_progressEvents.size(), 7u + 176u);
  // Cleared first; then four initial player blocks.
  EXPECT_EQ(copy_->timeCounter, 0u);
  // The last byte of the copy, at 36560 + 2407 = 38967, so the clearing reaches the very end.
  EXPECT_EQ(copy_->tail[2407], 0);
  for (int32_t n = 0; n < kProgressPlayerBlocks; ++n) {
    EXPECT_EQ(GetPlayerBlock(copy_.get(), n)->listAOfficers[199], -1);
    EXPECT_EQ(GetPlayerBlock(copy_.get(), n)->valueE, -1);
  }
}

TEST_F(ProgressCopyTest, DefaultTextsComeFromTheSystemTextsCutToTwelveBytes) {
  // Text n comes from row 552 + n, hence row 568 for text 16. A null answer leaves the text empty,
  // as text 4 shows.
  services_->progressText = [](int32_t row) -> const char* {
    switch (row) {
      case 552: return "first";
      case 553: return "exactly12byt";
      case 554: return "thirteen byte";
      // Eleven single bytes and a double-byte character: the character
      // does not fit whole and is left out.
      case 555: return "abcdefghijk\xA4\x40";
      case 568: return "last";
      default: return nullptr;
    }
  };
  InitGameProgressDefaults(copy_.get());
  EXPECT_STREQ(GetProgressText(copy_.get(), 0), "first");
  EXPECT_STREQ(GetProgressText(copy_.get(), 1), "exactly12byt");
  // The source has 13 bytes, so its last letter is dropped.
  EXPECT_STREQ(GetProgressText(copy_.get(), 2), "thirteen byt");
  // A plain cut at 12 bytes would keep the first half of the double-byte character; the text ends
  // after 11 bytes instead.
  EXPECT_STREQ(GetProgressText(copy_.get(), 3), "abcdefghijk");
  EXPECT_STREQ(GetProgressText(copy_.get(), 4), "");
  EXPECT_STREQ(GetProgressText(copy_.get(), 16), "last");
  // Texts run from 0 to 16, and an index outside gives an empty string, not null. The offsets
  // further down agree: the 221 bytes between the texts at 36295 and count B at 36516 are 17 texts
  // of 12 bytes and a terminator.
  EXPECT_STREQ(GetProgressText(copy_.get(), 17), "");
  EXPECT_STREQ(GetProgressText(copy_.get(), -1), "");
}

// ---------------------------------------------------- setters and events

struct ProgressSetterCase {
  // The last member is the highest valid bit, so last + 1 is the first number the setter has to
  // ignore.
  const char* name;
  void (*set)(GameProgressCopy*, int32_t);
  PROGRESS_SET_ID set_id;
  int32_t last;
  int32_t event;
};

// The event codes are written as plain numbers, so the test fails if a code behind a setter
// changes, even when setter and constant change together.
const ProgressSetterCase kProgressSetterCases[] = {
    {"SetWeaponFlag", SetWeaponFlag, PROGRESS_SET_WEAPON, 4943, 10},
    {"SetMovieFlag", SetMovieFlag, PROGRESS_SET_MOVIE, 9, 12},
    {"SetGalleryEventFlag", SetGalleryEventFlag, PROGRESS_SET_GALLERY_EVENT, 39, 13},
    {"SetGalleryFlag", SetGalleryFlag, PROGRESS_SET_GALLERY, 999, 14},
};

TEST_F(ProgressCopyTest, ReportingSettersSetTheirBitReportTheirEventAndIgnoreOutOfRange) {
  for (const ProgressSetterCase& c : kProgressSetterCases) {
    SCOPED_TRACE(c.name);
    std::memset(copy_.get(), 0, sizeof *copy_);
    g_progressEvents.clear();
    c.set(copy_.get(), c.last);
    EXPECT_TRUE(TestProgressFlag(copy_.get(), c.set_id, c.last));
    EXPECT_EQ(g_progressEvents, std::vector<int32_t>{c.event});

    // Taken after the valid call. An index outside the set could land anywhere in the copy, so the
    // whole of it is compared and not just the set's own words.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(copy_.get()),
                                      reinterpret_cast<uint8_t*>(copy_.get()) + sizeof *copy_);
    // One past the end, just below zero, and the most negative number, which would expose an index
    // check that looks at the upper bound alone.
    for (int32_t bad : {c.last + 1, -1, INT32_MIN}) {
      c.set(copy_.get(), bad);
      EXPECT_FALSE(TestProgressFlag(copy_.get(), c.set_id, bad));
    }
    c.set(nullptr, 0);
    EXPECT_EQ(std::memcmp(before.data(), copy_.get(), sizeof *copy_), 0);
    EXPECT_EQ(g_progressEvents.size(), 1u);
    // Clearing reports nothing.
    SetProgressFlag(copy_.get(), c.set_id, c.last, false);
    EXPECT_FALSE(TestProgressFlag(copy_.get(), c.set_id, c.last));
    EXPECT_EQ(g_progressEvents.size(), 1u);
  }
}

TEST_F(ProgressCopyTest, EverySetStaysInsideItsOwnWords) {
  // Setting the last bit of each set touches only that set's last word, and
  // the bit after it is refused, so no set spills into its neighbour.
  for (int32_t s = 0; s < PROGRESS_SET_COUNT; ++s) {
    const auto set = static_cast<PROGRESS_SET_ID>(s);
    const int32_t bits = GetProgressSetBits(set);
    // Cleared for each set, so that the count below belongs to this set alone.
    std::memset(copy_.get(), 0, sizeof *copy_);
    SetProgressFlag(copy_.get(), set, bits - 1);
    SetProgressFlag(copy_.get(), set, bits);
    SetProgressFlag(copy_.get(), set, -1);
    // The highest bit makes exactly one byte non-zero. If either refused index were written
    // elsewhere, a second byte would show up in the count.
    int32_t nonZero = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy_.get());
    for (uint32_t i = 0; i < sizeof *copy_; ++i) nonZero += bytes[i] != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 1) << "set " << s;
    EXPECT_TRUE(TestProgressFlag(copy_.get(), set, bits - 1)) << "set " << s;
  }
  // The enumerator after the last set is not a set itself and is given a size of 0.
  EXPECT_EQ(GetProgressSetBits(PROGRESS_SET_COUNT), 0);
  // The signed indices of the 256-bit and 128-bit sets: negative ones are
  // refused like every other index outside the set.
  EXPECT_FALSE(TestProgressFlag256(copy_.get(), -5));
  EXPECT_FALSE(TestProgressFlag(copy_.get(), PROGRESS_SET_128, -1));
}

TEST_F(ProgressCopyTest, FlagBytesTakeByteAndBitInRange) {
  // Bit 7 gives 0x80, so bits are numbered from the lowest one up.
  SetProgressFlagByte(copy_.get(), 99, 7);
  EXPECT_EQ(copy_->flagBytes[99], 0x80);
  EXPECT_TRUE(TestProgressFlagByte(copy_.get(), 99, 7));
  // Byte 100 would be the first byte of word36292, because the 100 flag bytes start at 36192. The
  // checks below look at that word and at byte 0, where bit 8 was tried.
  SetProgressFlagByte(copy_.get(), 100, 0);
  SetProgressFlagByte(copy_.get(), 0, 8);
  SetProgressFlagByte(copy_.get(), -1, 0);
  EXPECT_EQ(copy_->word36292, 0);
  EXPECT_EQ(copy_->flagBytes[0], 0);
  EXPECT_FALSE(TestProgressFlagByte(copy_.get(), 0, 8));
  SetProgressFlagByte(copy_.get(), 99, 7, false);
  EXPECT_EQ(copy_->flagBytes[99], 0);
}

// --------------------------------------------------------------- counters

TEST_F(ProgressCopyTest, HeardMusicMarksBothCopiesInRangeOnly) {
  // Built directly with its constructor function, so both copies exist without a game state. That
  // is enough here because the marking call takes the table as an argument.
  auto table = std::make_unique<GameProgressData>();
  ConstructGameProgressData(table.get());
  // 0 and 849 are the ends of the music set; -1 and 850 are the nearest numbers outside it.
  for (int32_t n : {0, 849}) MarkBgmHeard(table.get(), n);
  for (int32_t n : {-1, 850}) MarkBgmHeard(table.get(), n);
  MarkBgmHeard(nullptr, 3);
  for (int32_t c = 0; c < 2; ++c) {
    EXPECT_TRUE(TestProgressFlag(&table->copies[c], PROGRESS_SET_MUSIC, 0)) << c;
    EXPECT_TRUE(TestProgressFlag(&table->copies[c], PROGRESS_SET_MUSIC, 849)) << c;
    EXPECT_FALSE(TestProgressFlag(&table->copies[c], PROGRESS_SET_MUSIC, 848)) << c;
  }
  // Nothing outside the music set was touched by the numbers past it.
  EXPECT_EQ(table->copies[0].pairs[0][0], 0u);
  EXPECT_EQ(table->copies[1].musicSet[1], 0u);
  // Marking music is silent, unlike the weapon, movie and gallery setters.
  EXPECT_TRUE(g_progressEvents.empty());
}

TEST_F(ProgressCopyTest, CountedEventsReportEveryCallAndStopAtTheirCap) {
  // The event is sent on each call, also after the count has reached 5: ten calls give ten events
  // but a count of 5.
  for (int32_t i = 0; i < 10; ++i) AddProgressCountA(copy_.get());
  EXPECT_EQ(GetProgressCountA(copy_.get()), 5);
  EXPECT_EQ(CountEvents(kAchievementCountA), 10);
  // Count B is a single byte. 300 additions that wrapped would end at 300 - 256 = 44, so holding
  // at 255 is part of the rule.
  for (int32_t i = 0; i < 300; ++i) AddProgressCountB(copy_.get());
  EXPECT_EQ(GetProgressCountB(copy_.get()), 255);
  EXPECT_EQ(CountEvents(kAchievementCountB), 300);
  // A null copy returns 0 and reports nothing, which keeps the total at 10 + 300.
  EXPECT_EQ(AddProgressCountA(nullptr), 0);
  EXPECT_EQ(g_progressEvents.size(), 310u);
}

// The member pointer names the counter a row works on, so the loop can set the start value and
// read the result in the field itself, past the accessors.
struct AddCase {
  const char* name;
  uint32_t (*add)(GameProgressCopy*, int32_t);
  uint32_t GameProgressCopy::*field;
  uint32_t start;
  int32_t amount;
  uint32_t expected;
};

// The extremes are chosen to break plain 32-bit sums. 999990 plus INT32_MAX does not fit a signed
// 32-bit number, and 0xFFFFFFF0 plus 100 would wrap to 84. For the time counter, 0xFFFFFFF0 is
// first cut to 3599999 and then lowered by 1, giving 3599998.
const AddCase kAddCases[] = {
    {"time: plain", AddClampedTimeCounter, &GameProgressCopy::timeCounter, 10, 5, 15},
    {"time: capped", AddClampedTimeCounter, &GameProgressCopy::timeCounter, 3599990, 100,
     3599999},
    {"time: stored above the cap is capped first", AddClampedTimeCounter,
     &GameProgressCopy::timeCounter, 0xFFFFFFF0u, -1, 3599998},
    {"time: never below 0", AddClampedTimeCounter, &GameProgressCopy::timeCounter, 5, -10, 0},
    {"999999: capped", AddProgressCount999999, &GameProgressCopy::count999999, 999990, INT32_MAX,
     999999},
    {"999999: stops at 0", AddProgressCount999999, &GameProgressCopy::count999999, 3, -4, 0},
    {"uncapped: grows past 999999", AddProgressCountUncapped, &GameProgressCopy::countUncapped,
     999999, 2, 1000001},
    {"uncapped: held in 32 bits", AddProgressCountUncapped, &GameProgressCopy::countUncapped,
     0xFFFFFFF0u, 100, 0xFFFFFFFFu},
    {"uncapped: stops at 0", AddProgressCountUncapped, &GameProgressCopy::countUncapped, 1,
     INT32_MIN, 0},
};

TEST_F(ProgressCopyTest, AddersKeepTheirCountersInBounds) {
  for (const AddCase& c : kAddCases) {
    (*copy_).*c.field = c.start;
    // The returned value and the stored one must agree; returning the sum before it is limited
    // would fail here.
    EXPECT_EQ(c.add(copy_.get(), c.amount), c.expected) << c.name;
    EXPECT_EQ((*copy_).*c.field, c.expected) << c.name;
  }
}

TEST_F(ProgressCopyTest, TimeAndCostumeAccessorsTakeOnlyTheirRange) {
  // The setter refuses a time above 3599999 and does not cut it down, so the counter stays 0.
  SetProgressTime(copy_.get(), 3600000);
  EXPECT_EQ(GetProgressTime(copy_.get()), 0u);
  SetProgressTime(copy_.get(), 3599999);
  EXPECT_EQ(GetProgressTime(copy_.get()), 3599999u);
  // Written past the setter, to show that the getter limits what it returns whatever is stored.
  copy_->timeCounter = 0xFFFFFFFF;
  EXPECT_EQ(GetProgressTime(copy_.get()), 3599999u);

  // Places 0..99 take values 0..63. The refused calls aim at place 0 and at place 100, which would
  // be the first byte of word36188, since 36088 + 100 = 36188.
  SetCostumeOf(copy_.get(), 99, 63);
  SetCostumeOf(copy_.get(), 0, 64);
  SetCostumeOf(copy_.get(), 0, -1);
  SetCostumeOf(copy_.get(), 100, 1);
  EXPECT_EQ(GetCostumeOf(copy_.get(), 99), 63);
  EXPECT_EQ(GetCostumeOf(copy_.get(), 0), 0);
  EXPECT_EQ(GetCostumeOf(copy_.get(), 100), -1);
  EXPECT_EQ(copy_->word36188, 0u);
}

// The guidance bits accumulate in the tail's first word, touch nothing
// else, and go with the copy into the saved state.
TEST_F(ProgressCopyTest, EditGuidanceBitsAccumulateInTheTailAndAreSaved) {
  EXPECT_EQ(GetEditGuidanceWord(copy_.get()), 0u);
  MarkEditGuidanceShown(copy_.get(), kEditGuidanceAddCreatedOfficer);
  MarkEditGuidanceShown(copy_.get(), kEditGuidanceSelectableOfficers);
  // A repeated mark changes nothing: the bits are combined by OR, so the word is still 3, where
  // adding the first value again would have raised it.
  MarkEditGuidanceShown(copy_.get(), kEditGuidanceAddCreatedOfficer);
  EXPECT_EQ(GetEditGuidanceWord(copy_.get()), 3u);
  EXPECT_EQ(copy_->tail[0], 3);
  // The two bits fit the lowest byte, so the rest of the tail must stay 0, including the other
  // bytes of the guidance word.
  for (size_t i = 1; i < sizeof copy_->tail; ++i) ASSERT_EQ(copy_->tail[i], 0) << i;
  EXPECT_EQ(copy_->countUncapped, 0u);
  GameProgressCopy saved{};
  CopyProgressCopy(&saved, copy_.get(), true);
  EXPECT_EQ(GetEditGuidanceWord(&saved), 3u);
  EXPECT_EQ(GetEditGuidanceWord(nullptr), 0u);
  MarkEditGuidanceShown(nullptr, 1);
}

// ------------------------------------------------------------- copies

TEST_F(ProgressCopyTest, CopyAndSlotOperationsRefuseMissingOrSameCopies) {
  auto other = std::make_unique<GameProgressCopy>();
  std::memset(other.get(), 0x11, sizeof *other);
  CopyProgressCopy(copy_.get(), other.get(), true);
  EXPECT_EQ(std::memcmp(copy_.get(), other.get(), sizeof *other), 0);
  copy_->countA = 3;
  CopyProgressCopy(copy_.get(), other.get(), false);
  EXPECT_EQ(other->countA, 3);
  CopyProgressCopy(nullptr, other.get(), true);
  // Source and destination are the same copy; the later checks still find its 0x11 bytes in place.
  CopyProgressCopy(copy_.get(), copy_.get(), true);

  PlayerBlock block;
  InitPlayerBlock(&block);
  block.valueA = 77;
  // Slots 0..3 exist. A write to slot 4 would begin at 4 * 8496 = 33984, the offset of the time
  // counter, so that counter shows whether the refusal worked.
  StorePlayerBlock(copy_.get(), 3, &block);
  StorePlayerBlock(copy_.get(), 4, &block);
  StorePlayerBlock(copy_.get(), -1, &block);
  EXPECT_EQ(GetPlayerBlock(copy_.get(), 3)->valueA, 77);
  EXPECT_EQ(GetPlayerBlock(copy_.get(), 4), nullptr);
  EXPECT_EQ(GetPlayerBlock(nullptr, 0), nullptr);
  EXPECT_EQ(copy_->timeCounter, 0x11111111u);  // slot 3 ends right before it
}

// ---------------------------------------------------------- the serialiser

struct ProgressModeCase {
  // Each row pairs a writing mode with the reading mode that undoes it.
  int32_t write;
  int32_t read;
};
const ProgressModeCase kProgressModes[] = {{ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ},
                           {ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED}};

// Since 7 is odd, the pattern takes 256 bytes to repeat and neighbouring bytes differ (3, 10, 17
// and so on). A shifted, dropped or unswapped field therefore shows up in the comparison.
void FillProgressCopy(GameProgressCopy* copy) {
  auto* bytes = reinterpret_cast<uint8_t*>(copy);
  for (uint32_t i = 0; i < sizeof *copy; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
}

// Field offsets in the copy and their width: the stream form has the same
// order, and a swapped mode reverses each field of 2 or 4 bytes.
struct ProgressFieldCase {
  // The width is the unit that gets swapped, not the size of the whole field: an array of bytes
  // has width 1 and keeps its order in each mode.
  const char* name;
  uint32_t offset;
  uint32_t width;
};
// Offsets are written out as numbers, so a member added or moved in the copy fails here before it
// can change the saved form. Block 3 ends with the word at 3 * 8496 + 8494 = 33982, directly
// before the time counter at 33984.
const ProgressFieldCase kProgressFields[] = {
    {"player block 0 list A first", 0, 2},
    {"player block 1 name A", 8496 + 4240, 1},
    {"player block 3 last word", 3 * 8496 + 8494, 2},
    {"time counter", 33984, 4},
    {"mark set", 34004, 4},
    {"weapon flags", 34180, 4},
    {"movie set", 35128, 4},
    {"pairs", 35240, 4},
    {"costumes", 36088, 1},
    {"word 36188", 36188, 4},
    {"16-bit word", 36292, 2},
    {"count A", 36294, 1},
    {"texts", 36295, 1},
    {"count B", 36516, 1},
    {"counter 999999", 36552, 4},
    {"uncapped counter", 36556, 4},
    {"tail", 36560, 1},
    {"last byte", 38967, 1},
};

TEST_F(ProgressCopyTest, StreamFormHasTheCopysSizeAndOffsetsInEveryMode) {
  FillProgressCopy(copy_.get());
  const auto* source = reinterpret_cast<const uint8_t*>(copy_.get());
  std::vector<uint8_t> buffer(kGameProgressCopyBytes);
  for (const ProgressModeCase& m : kProgressModes) {
    SCOPED_TRACE(m.write);
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer.data(), kGameProgressCopyBytes, m.write));
    ASSERT_TRUE(SerializeGameProgress(&archive, copy_.get()));
    EXPECT_EQ(archive.GetPosition(), kGameProgressCopyBytes);
    for (const ProgressFieldCase& f : kProgressFields) {
      for (uint32_t b = 0; b < f.width; ++b) {
        // In swapped mode, a field of width 4 has source byte 3 first in the stream, then 2, 1 and
        // 0. Plain mode keeps the order of memory.
        const uint32_t from = m.write == ARCHIVE_MODE_WRITE ? b : f.width - 1 - b;
        ASSERT_EQ(buffer[f.offset + b], source[f.offset + from]) << f.name << " byte " << b;
      }
    }

    auto back = std::make_unique<GameProgressCopy>();
    // Zeroed, so that the match below can come only from the bytes read back.
    std::memset(back.get(), 0, sizeof *back);
    // Opening the same archive again starts it at the beginning of the buffer, now in the reading
    // mode that belongs to the row.
    ASSERT_TRUE(archive.Open(buffer.data(), kGameProgressCopyBytes, m.read));
    ASSERT_TRUE(SerializeGameProgress(&archive, back.get()));
    EXPECT_EQ(archive.GetPosition(), kGameProgressCopyBytes);
    EXPECT_EQ(std::memcmp(back.get(), copy_.get(), sizeof *back), 0);
  }
}

TEST_F(ProgressCopyTest, ShortStreamLeavesTheCopyUntouched) {
  // The defaults give the copy real content that differs from the 0xEE stream, so even a partial
  // read would be noticed.
  InitGameProgressDefaults(copy_.get());
  auto before = std::make_unique<GameProgressCopy>(*copy_);
  std::vector<uint8_t> buffer(kGameProgressCopyBytes, 0xEE);
  // Cut inside the player blocks and inside the fields after them.
  for (uint32_t size : {100u, 8496u * 2 + 5, kGameProgressCopyBytes - 1}) {
    for (int32_t mode : {ARCHIVE_MODE_READ, ARCHIVE_MODE_READ_SWAPPED}) {
      CArchive archive;
      ASSERT_TRUE(archive.Open(buffer.data(), size, mode));
      EXPECT_FALSE(SerializeGameProgress(&archive, copy_.get())) << size;
      EXPECT_EQ(std::memcmp(before.get(), copy_.get(), sizeof *copy_), 0) << size;
    }
  }
  CArchive archive;
  EXPECT_FALSE(SerializeGameProgress(&archive, nullptr));
}

// ------------------------------------------------------- whole game state

TEST_F(ProgressStateTest, InitGivesCopyZeroTheDefaultsAndCopyOneZero) {
  ASSERT_NE(GetGameProgressData(), nullptr);
  EXPECT_TRUE(TestProgressFlag(Live(), PROGRESS_SET_MUSIC, 67));
  EXPECT_FALSE(TestProgressFlag(Saved(), PROGRESS_SET_MUSIC, 67));
  EXPECT_EQ(GetPlayerBlock(Live(), 0)->officerA, -1);
  EXPECT_EQ(GetPlayerBlock(Saved(), 0)->officerA, 0);
  // A new game resets copy 0 only.
  SetMovieFlag(Live(), 5);
  SetMovieFlag(Saved(), 5);
  ResetGameState();
  EXPECT_FALSE(TestProgressFlag(Live(), PROGRESS_SET_MOVIE, 5));
  EXPECT_TRUE(TestProgressFlag(Saved(), PROGRESS_SET_MOVIE, 5));
}

// The order matters: change, save, take snapshots, damage the live data, revert, compare. The
// snapshots are taken after the save because that is the state a revert has to bring back.
TEST_F(ProgressStateTest, SaveChangeRevertRestoresCopyZeroAndEveryTableByteForByte) {
  GameProgressData* table = GetGameProgressData();
  WeaponTable* weapons = GetWeaponTable();
  StratagemTable* stratagems = GetStratagemTable();
  ASSERT_NE(weapons, nullptr);
  ASSERT_NE(stratagems, nullptr);
  SetWeaponFlag(Live(), 17);
  AddProgressCountB(Live());
  weapons->records[4943].state = 0x1234;
  stratagems->records[0].state = 9;
  SaveCurrentState();
  EXPECT_EQ(std::memcmp(&table->copies[0], &table->copies[1], kGameProgressCopyBytes), 0);

  // This snapshot holds both copies, so the comparison at the end also proves that the revert
  // leaves the saved one as it was.
  auto progress = std::make_unique<GameProgressData>(*table);
  auto weaponsBefore = std::make_unique<WeaponTable>(*weapons);
  auto stratagemsBefore = std::make_unique<StratagemTable>(*stratagems);

  // The whole live copy is overwritten, so any part the revert skipped would keep the 0x5A
  // pattern.
  std::memset(&table->copies[0], 0x5A, kGameProgressCopyBytes);
  weapons->records[4943].state = 1;
  stratagems->records[0].state = 2;
  // Set to 0 so that the revert is seen to write the stamp itself.
  GetGameStateRoot()->DataVersionStamp = 0;
  RevertToSavedState();

  EXPECT_EQ(std::memcmp(progress.get(), table, sizeof *table), 0);
  EXPECT_EQ(std::memcmp(weaponsBefore.get(), weapons, sizeof *weapons), 0);
  EXPECT_EQ(std::memcmp(stratagemsBefore.get(), stratagems, sizeof *stratagems), 0);
  EXPECT_EQ(GetGameStateRoot()->DataVersionStamp, kDataVersionStamp);
}

// The argument works in reverse to what one might expect: true leaves the copying out and still
// stamps the root and clears freePlayWord, while false carries the live copy into the saved one.
TEST_F(ProgressStateTest, SaveProgressCopyStampsAndCopiesOnlyWhenAsked) {
  SetGalleryFlag(Live(), 300);
  GetGameStateRoot()->DataVersionStamp = 0;
  GetGameStateRoot()->freePlayWord = 4;
  SaveProgressCopy(true);
  EXPECT_EQ(GetGameStateRoot()->DataVersionStamp, kDataVersionStamp);
  EXPECT_EQ(GetGameStateRoot()->freePlayWord, 0u);
  EXPECT_FALSE(TestProgressFlag(Saved(), PROGRESS_SET_GALLERY, 300));
  SaveProgressCopy(false);
  EXPECT_TRUE(TestProgressFlag(Saved(), PROGRESS_SET_GALLERY, 300));
}

TEST_F(ProgressStateTest, SwappedWriteThenReadIntoTheSavedCopyKeepsTheLiveCopy) {
  // A loaded save fills copy 1 only; copy 0 keeps what it had until the
  // revert makes the loaded state live.
  SetWeaponFlag(Live(), 4943);
  auto live = std::make_unique<GameProgressCopy>(*Live());
  std::vector<uint8_t> buffer(kGameProgressCopyBytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), kGameProgressCopyBytes, ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(SerializeGameProgress(&archive, Live()));
  SetMovieFlag(Live(), 9);
  // A second snapshot is needed because the live copy now differs from what was written. Reading
  // into the saved copy must match the first snapshot and leave the live copy equal to the second.
  auto changedLive = std::make_unique<GameProgressCopy>(*Live());
  ASSERT_TRUE(archive.Open(buffer.data(), kGameProgressCopyBytes, ARCHIVE_MODE_READ_SWAPPED));
  ASSERT_TRUE(SerializeGameProgress(&archive, Saved()));
  EXPECT_EQ(std::memcmp(Saved(), live.get(), kGameProgressCopyBytes), 0);
  EXPECT_EQ(std::memcmp(Live(), changedLive.get(), kGameProgressCopyBytes), 0);
  RevertToSavedState();
  EXPECT_FALSE(TestProgressFlag(Live(), PROGRESS_SET_MOVIE, 9));
  EXPECT_TRUE(TestProgressFlag(Live(), PROGRESS_SET_WEAPON, 4943));
}

TEST_F(ProgressStateTest, DefaultWeaponFlagsFollowGradeUnlockAndStratagemKind) {
  WeaponTable* weapons = GetWeaponTable();
  // Grade 1 keeps a weapon out of the defaults, so the records changed below are the ones that
  // decide the result. A flag needs grade 0 and an unlock value that is not negative.
  for (WeaponRecord& record : weapons->records) record.grade = 1;
  weapons->records[0].grade = 0;        // unlocked
  weapons->records[1].grade = 0;
  weapons->records[1].unlock = -1;      // locked by its unlock byte
  weapons->records[4943].grade = 0;
  weapons->records[4943].unlock = 127;  // unlocked
  // Kinds 1 and 2 set the stratagem's bit in the second 128-bit set, kind 3 does not.
  SetStratagemField(&GetStratagemTable()->records[5], STRATAGEM_KIND, 1);
  SetStratagemField(&GetStratagemTable()->records[6], STRATAGEM_KIND, 2);
  SetStratagemField(&GetStratagemTable()->records[7], STRATAGEM_KIND, 3);
  // Emptied here so that the count at the end covers this one call.
  g_progressEvents.clear();
  SetDefaultWeaponFlagsBoth();
  for (GameProgressCopy* copy : {Live(), Saved()}) {
    EXPECT_TRUE(TestProgressFlag(copy, PROGRESS_SET_WEAPON, 0));
    EXPECT_FALSE(TestProgressFlag(copy, PROGRESS_SET_WEAPON, 1));
    EXPECT_FALSE(TestProgressFlag(copy, PROGRESS_SET_WEAPON, 2));
    EXPECT_TRUE(TestProgressFlag(copy, PROGRESS_SET_WEAPON, 4943));
    EXPECT_TRUE(TestProgressFlag128B(copy, 5));
    EXPECT_TRUE(TestProgressFlag128B(copy, 6));
    EXPECT_FALSE(TestProgressFlag128B(copy, 7));
  }
  // Weapons 0 and 4943 in two copies make four reports; the call reports for the saved copy as
  // well as for the live one.
  EXPECT_EQ(CountEvents(kAchievementWeaponFlag), 4);
}

// At namespace scope, so the hook can read it without a capture and each row can switch the mode
// while the same hook stays installed.
int32_t g_mode = kRunningModeNone;

TEST_F(ProgressStateTest, OwnedQueriesReadTheRealmRecordOnlyInTheRealmMode) {
  services_->runningMode = [] { return g_mode; };
  SetWeaponFlag(Live(), 100);
  SetProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, 3);
  RealmPlayerRecord* realm = GetRealmPlayerRecord();
  ASSERT_NE(realm, nullptr);
  // These realm setters take the index first and the record second, the other way round from the
  // progress setters above.
  SetWeaponFlag(200, realm, true);
  SetEquipmentItemFlag(4, realm, true);

  struct Case {
    int32_t mode;
    int32_t weapon;
    int32_t item;
    bool owned;
  };
  // Weapon 100 and item 3 are set only in the live copy, weapon 200 and item 4 only in the realm
  // record, so each answer reveals its source. Free mode reads the live copy just as no mode does.
  // Indices 4944 and 128 are one past the end and answer false from either source.
  const Case kCases[] = {
      {kRunningModeNone, 100, 3, true},  {kRunningModeNone, 200, 4, false},
      {kRunningModeFree, 100, 3, true},  {kRunningModeRealm, 100, 3, false},
      {kRunningModeRealm, 200, 4, true}, {kRunningModeRealm, 4944, 128, false},
      {kRunningModeNone, 4944, 128, false}, {kRunningModeNone, -1, -1, false},
  };
  for (const Case& c : kCases) {
    g_mode = c.mode;
    EXPECT_EQ(IsWeaponFlagSet(c.weapon), c.owned) << c.mode << " " << c.weapon;
    EXPECT_EQ(IsEquipmentFlagSet(c.item), c.owned) << c.mode << " " << c.item;
  }
  g_mode = kRunningModeNone;
}

// Byte 4 of a record holds the entry searched for, and a record whose byte 5 is 1, like record 10,
// is passed over. That makes 20 the first match for entry 42, and its flag alone decides: the flag
// of record 30 does not help, although it matches too.
TEST_F(ProgressStateTest, TutorialEntryIsMarkedThroughTheFirstMatchingRecord) {
  TutorialTable* tutorials = GetTutorialTable();
  tutorials->records[10].bytes[4] = 42;
  tutorials->records[10].bytes[5] = 1;  // not a candidate
  tutorials->records[20].bytes[4] = 42;
  tutorials->records[30].bytes[4] = 42;
  SetProgressFlag(Live(), PROGRESS_SET_TUTORIAL, 30);
  EXPECT_FALSE(IsTutorialEntryMarked(42, Live()));
  SetProgressFlag(Live(), PROGRESS_SET_TUTORIAL, 20);
  EXPECT_TRUE(IsTutorialEntryMarked(42, Live()));
  EXPECT_FALSE(IsTutorialEntryMarked(43, Live()));
  EXPECT_FALSE(IsTutorialEntryMarked(256, Live()));
  EXPECT_FALSE(IsTutorialEntryMarked(-1, Live()));
}

TEST_F(ProgressStateTest, PayloadCarriesCopyZeroAndTheItemsBack) {
  auto payload = std::make_unique<ProgressPayload>();
  // 321 is a marker. It is wiped after the payload is built, so finding it again proves that it
  // travelled through the payload.
  GetItemTable()->records[82].amount = 321;
  ASSERT_TRUE(BuildProgressPayload(payload.get()));
  EXPECT_EQ(std::memcmp(&payload->progress, Live(), kGameProgressCopyBytes), 0);
  GetItemTable()->records[82].amount = 0;
  // Changed inside the payload to show that restoring takes the items and leaves the live progress
  // alone.
  payload->progress.countA = 99;  // not read back
  ASSERT_TRUE(RestorePayloadItems(payload.get()));
  EXPECT_EQ(GetItemTable()->records[82].amount, 321);
  EXPECT_NE(Live()->countA, 99);
  EXPECT_FALSE(BuildProgressPayload(nullptr));
  // Without a game state there is nothing to pack or to fill, so both calls report failure even
  // though the payload itself is valid.
  ReleaseGameState();
  EXPECT_FALSE(BuildProgressPayload(payload.get()));
  EXPECT_FALSE(RestorePayloadItems(payload.get()));
}

}  // namespace
