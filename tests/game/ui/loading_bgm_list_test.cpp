// The loading-music list's pieces: the source tab's caption rows, the list
// window's cancel and the reset of its nine rows.

#include "game/ui/loading_bgm_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/state_services.h"
#include "game/ui/list_sort/sorting_manager.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// With no fixture, no text table is loaded. Update must still point title at an empty string, so
// that the caption stays readable as a C string.
TEST(LoadingBgmTab, WithoutTextTablesTheCaptionIsEmpty) {
  CDMYLoadingBgmTab tab;
  tab.value = static_cast<BGM_SOURCE_ID>(2);
  tab.Update();
  ASSERT_NE(tab.title, nullptr);
  EXPECT_STREQ(tab.title, "");
}

// System rows read "S" + their number, so the caption names the row taken.
class LoadingBgmTabRows : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, 4, 4, 4, 4});
  }
};

// The row is the source plus 881, so source 17 reads row 898. What counts is whether that row lies
// in the table, not the sign of the source: -1 still reads row 880, while -882 gives row -1 and an
// empty caption. INT32_MAX plus 881 does not fit in 32 signed bits.
TEST_F(LoadingBgmTabRows, CaptionIsTheSourceRowAfter881UpToTheLastRow) {
  struct Case {
    int32_t source;
    std::string caption;
  };
  const Case cases[] = {
      {0, "S881"},
      {17, "S898"},
      {2804, "S3685"},  // the last row of the table
      {2805, ""},       // one past it
      {-1, "S880"},
      {-882, ""},
      {INT32_MAX, ""},  // no wrap round into the table
  };
  CDMYLoadingBgmTab tab;
  for (const Case& c : cases) {
    // Cleared for each case, so a caption left over from the case before cannot pass for a new
    // one.
    tab.title = nullptr;
    tab.value = static_cast<BGM_SOURCE_ID>(c.source);
    tab.Update();
    ASSERT_NE(tab.title, nullptr) << c.source;
    EXPECT_EQ(std::string(tab.title), c.caption) << c.source;
  }
}

int g_cancelCalls = 0;
void* g_cancelData = nullptr;
void CountCancel(void* data) {
  ++g_cancelCalls;
  g_cancelData = data;
}

TEST(LoadingBgmListWin, CancelIsAcceptedAndCallsTheCallbackOnlyWhenSet) {
  CDMYLoadingBgmListWin window;
  g_cancelCalls = 0;
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(g_cancelCalls, 0);

  int owner = 0;
  SetWindowCallback(&window, &owner, &CountCancel);
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(g_cancelCalls, 1);
  EXPECT_EQ(g_cancelData, &owner);
}

TEST(LoadingBgmListWin, RowResetHidesEveryPrimitiveAndSetsEachRowSize) {
  CDMYLoadingBgmListWin window;
  // Row, sizes and visibility first get values the reset must change, so each check below fails if
  // it skips one.
  window.row = 5;
  for (LoadingBgmRow& row : window.rows) {
    row.size = 40;
    for (CPrimSprt& prim : row.prims) prim.SetHidden(false);
  }
  ResetLoadingBgmRows(&window);
  EXPECT_EQ(window.row, 0);
  for (int32_t r = 0; r < kLoadingBgmRows; ++r) {
    EXPECT_EQ(window.rows[r].size, kLoadingBgmRowReset) << r;
    for (int32_t p = 0; p < kLoadingBgmRowPrims; ++p) EXPECT_TRUE(window.rows[r].prims[p].IsHidden()) << r << "/" << p;
  }
  ResetLoadingBgmRows(nullptr);
}

}  // namespace

// ------------------------------------------------------ the loading-music items

// The fixed items show their system rows, the music its title (main rows
// from 18579), anything else nothing; every line spans the list unfitted.
class LoadingBgmLineRows : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 500, 18600, 4, 4, 4});
  }
};

TEST_F(LoadingBgmLineRows, LinesShowTheFixedRowsAndTheMusicTitles) {
  struct Case {
    int32_t item;
    std::string text;
  };
  // The two fixed items run against their rows: 850 reads 474 and 851 reads 473. A music number is
  // added to 18579, so item 5 reads main row 18584. -1 and 852 lie just outside the items.
  const Case cases[] = {{850, "S474"}, {851, "S473"}, {0, "M18579"}, {5, "M18584"}, {-1, ""}, {852, ""}};
  CDMYLoadingBgmLine line;
  for (const Case& c : cases) {
    line.text = nullptr;
    line.width = 1.0f;
    line.fitWidth = 9.0f;
    line.item = static_cast<LOADING_BGM_ID>(c.item);
    line.Update();
    ASSERT_NE(line.text, nullptr) << c.item;
    EXPECT_EQ(std::string(line.text), c.text) << c.item;
    EXPECT_FLOAT_EQ(line.width, 472.0f);
    EXPECT_FLOAT_EQ(line.fitWidth, 0.0f);
  }
}

uint32_t g_loadingBgmModeFlags = 0;

class LoadingBgmMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_loadingBgmModeFlags = 0;
    state_->gameModeFlags = [](uint32_t mask1, uint32_t) { return (g_loadingBgmModeFlags & mask1) != 0; };
    state_->bgmTrack = [](int32_t) { return false; };
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_TRUE(CreateBgmManager());
    // A clean slate: no music unlocked, every row without a file.
    for (bool saved : {false, true}) {
      // Both copies are cleared because a mode bit decides which one is read; music left unlocked
      // in the other copy would appear once a test sets that bit.
      GameProgressCopy* copy = SelectProgressCopy(GetGameProgressData(), saved);
      for (int32_t m = 0; m < kBgmTrackCount; ++m) SetProgressFlag(copy, PROGRESS_SET_MUSIC, m, false);
    }
    for (int32_t m = 0; m < kBgmTrackCount; ++m) *GetBgmEntry(m) = BgmEntry{-1, -1, -1, 0, 0};
  }
  // gtest calls this before the fixture's members are destroyed, so the manager and the progress
  // data go, in reverse order of creation, while heap_ and the stubbed services still exist.
  void TearDown() override {
    DestroyBgmManager();
    ReleaseGameProgressData();
    g_loadingBgmModeFlags = 0;
  }
  // The unlock goes into one progress copy, but the file number and list flag go into the BGM
  // table, which both copies share. Offering the same music again therefore changes its entry for
  // both.
  static void Offer(int32_t music, int16_t file, uint8_t listed, bool saved = false) {
    SetProgressFlag(SelectProgressCopy(GetGameProgressData(), saved), PROGRESS_SET_MUSIC, music);
    BgmEntry* entry = GetBgmEntry(music);
    entry->fileNumber = file;
    entry->listFlag = listed;
  }
  // The buffer starts uninitialised, so a -1 behind the count must have been written by
  // CollectPlayableBgm.
  static std::vector<int32_t> Collect(bool listedOnly) {
    int32_t out[kBgmTrackCount];
    const int32_t count = CollectPlayableBgm(out, listedOnly);
    for (int32_t i = count; i < kBgmTrackCount; ++i) EXPECT_EQ(out[i], -1) << i;
    return std::vector<int32_t>(out, out + count);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedProgramHeap heap_{8u << 20};
};

// With listedOnly set, music counts when it is unlocked and its entry has the list flag; the file
// number plays no part. The result runs in ascending music number.
TEST_F(LoadingBgmMusicTest, OutsideARealmGameOnlyListedMusicCounts) {
  EXPECT_TRUE(Collect(true).empty());
  Offer(3, 1, 1);
  Offer(4, 1, 0);   // not listed
  Offer(59, -1, 1);  // an event piece without a file: listed is all that counts
  Offer(149, 2, 1);  // the last before the additional pieces
  GetBgmEntry(10)->listFlag = 1;  // listed but locked
  EXPECT_EQ(Collect(true), (std::vector<int32_t>{3, 59, 149}));
}

// Without listedOnly the music must be unlocked, have a file and not carry the list flag. The
// first group is refused by number alone; the second holds neighbours that pass, such as 58 and 62
// around 59 to 61, or 68 between 67 and 69.
TEST_F(LoadingBgmMusicTest, InARealmGameFilesUnlistedRowsAndNoEventPieces) {
  for (int32_t music : {59, 60, 61, 67, 69, 77, 400, 403, 411, 413, 600, 616}) Offer(music, 1, 0);
  for (int32_t music : {58, 62, 68, 78, 404, 414, 601, 615}) Offer(music, 1, 0);
  Offer(5, -1, 0);  // no file
  Offer(6, 1, 1);   // listed
  EXPECT_EQ(Collect(false), (std::vector<int32_t>{58, 62, 68, 78, 404, 414, 601, 615}));
}

TEST_F(LoadingBgmMusicTest, TheSavedProgressCopyDecidesWhileItsModeBitIsSet) {
  Offer(7, 1, 1, /*saved=*/true);
  Offer(8, 1, 1, /*saved=*/false);
  EXPECT_EQ(Collect(true), std::vector<int32_t>{8});
  g_loadingBgmModeFlags = 0x2000000;
  EXPECT_EQ(Collect(true), std::vector<int32_t>{7});
  EXPECT_EQ(CollectPlayableBgm(nullptr, true), 0);
}

TEST(LoadingBgmPick, TheRandomPickStepsTheSharedGenerator) {
  const int32_t tracks[] = {10, 20, 30, 40, 50};
  EXPECT_EQ(PickRandomBgm(tracks, 0), -1);
  EXPECT_EQ(PickRandomBgm(nullptr, 3), -1);
  EXPECT_EQ(PickRandomBgm(tracks, 1), 10);
  for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    SetRandomSeed(seed);
    // Unsigned arithmetic wraps at 32 bits, as the generator does. Seed 1 gives 1103527590;
    // shifted down 16 bits that is 16838, and 16838 % 5 is 3, so the pick is 40. Seed 0 gives
    // 12345, which shifts to 0 and picks 10.
    const uint32_t next = seed * 1103515245u + 12345u;
    EXPECT_EQ(PickRandomBgm(tracks, 5), tracks[(next >> 16) % 5]) << seed;
    EXPECT_EQ(GetRandomSeed(), next);
  }
}

TEST_F(LoadingBgmMusicTest, ThePlayablePickIsMinusOneWithoutMusicAndElseOneOfTheOffered) {
  SetRandomSeed(7);
  EXPECT_EQ(PickPlayableBgm(true), -1);
  EXPECT_EQ(PickPlayableBgm(false), -1);
  EXPECT_EQ(GetRandomSeed(), 7u) << "nothing to pick from steps nothing";
  Offer(3, 1, 1);
  EXPECT_EQ(PickPlayableBgm(true), 3);
  Offer(149, 2, 1);
  Offer(20, 1, 0);
  for (int i = 0; i < 8; ++i) {
    const int32_t music = PickPlayableBgm(true);
    EXPECT_TRUE(music == 3 || music == 149) << music;
  }
  // 3 and 149 carry the list flag, which rules them out here, so 20 is the one candidate whatever
  // the seed.
  EXPECT_EQ(PickPlayableBgm(false), 20);
}

// 850, then 851, then the music by display order; a music number outside
// 0..849 never moves.
TEST_F(LoadingBgmMusicTest, TheSoundTestPositionPutsTheFixedItemsFirst) {
  // These orders run against the music numbers, so a comparison by number would put 3 before 4 and
  // fail.
  GetBgmEntry(3)->listOrder = 9;
  GetBgmEntry(4)->listOrder = 2;
  struct Case {
    int32_t a, b;
    bool after;
  };
  // True means that a belongs after b: music 3 with order 9 comes after music 4 with order 2.
  // Equal items give false.
  const Case cases[] = {{850, 851, false}, {851, 850, true}, {3, 850, true},  {850, 3, false}, {3, 851, true},
                        {851, 3, false},   {3, 4, true},     {4, 3, false},   {3, 3, false},   {-1, 3, false},
                        {3, 852, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CUiSortFunc::SoundTestPosition(c.a, c.b), c.after) << c.a << " vs " << c.b;
  }
  int32_t ids[] = {851, 3, 850, 4};
  // Both bounds are inclusive, so 0 and 3 cover the four ids.
  MergeSortItems(0, 3, ids, &CUiSortFunc::SoundTestPosition, false);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), (std::vector<int32_t>{850, 851, 4, 3}));
}
