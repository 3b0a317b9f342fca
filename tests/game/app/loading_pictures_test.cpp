/*
 * Tests the choice of a loading picture in two stages. Collecting walks the wallpaper table and
 * the unlock flags into a caller's array; choosing draws from such an array with the shared random
 * generator, drops unusable entries and maps the surviving index to a resource id. Both stages
 * read global tables and the generator's seed, so the fixture builds the tables and fixes the seed
 * before each test and releases them afterwards.
 */
#include "game/app/loading_pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/wallpaper_record.h"
#include "tests/game/app/frame_world.h"

namespace {

class LoadingPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGameModeState();
    ASSERT_TRUE(AllocateWallpaperTable());
    ASSERT_TRUE(AllocateGameProgressData());
    // A fresh table has no usable record; every picture starts usable here.
    for (int32_t n = 0; n < kWallpaperRecordCount; ++n) {
      WallpaperRecord* record = GetWallpaperRecord(GetWallpaperTable(), n);
      SetWallpaperField(record, WALLPAPER_INDEX, n);
      SetWallpaperField(record, WALLPAPER_WORD2, 0);
    }
    SetRandomSeed(12345);
  }
  void TearDown() override {
    ReleaseGameProgressData();
    ReleaseWallpaperTable();
    InitGameModeState();
  }
  static void Unlock(int32_t n, bool saved = false) {
    SetProgressFlag(SelectProgressCopy(GetGameProgressData(), saved), PROGRESS_SET_GALLERY_2, n);
  }
  static void MakeUnusable(int32_t n) {
    GetWallpaperRecord(GetWallpaperTable(), n)->word2 = 6;  // past the usable kinds
  }
  static void PointPastTheTable(int32_t n) {
    GetWallpaperRecord(GetWallpaperTable(), n)->index = kLoadingPictureCount;  // first word 1,000
  }
  std::vector<int32_t> Collect() {
    // The -7 filler is no valid index, so a returned count larger than the number of entries
    // written shows up in the comparison.
    std::vector<int32_t> out(kLoadingPictureCount, -7);
    out.resize(static_cast<size_t>(CollectLoadingTipCandidates(out.data())));
    return out;
  }
  FrameWorld world_;
};

TEST_F(LoadingPictureTest, CandidatesAreTheUsableUnlockedPicturesInIndexOrder) {
  EXPECT_TRUE(Collect().empty());
  for (const int32_t n : {999, 3, 500, 200, 0}) Unlock(n);
  MakeUnusable(500);
  PointPastTheTable(0);
  EXPECT_EQ(Collect(), (std::vector<int32_t>{3, 200, 999}));
  // The saved copy counts while game-mode flag 0x2000000 is set.
  Unlock(42, true);
  // Picture 42 is unlocked in the saved copy alone, so the result switches from three pictures to
  // one if the copies are swapped and not merged.
  GetGameModeState()->flagsA.store(0x2000000);
  EXPECT_EQ(Collect(), (std::vector<int32_t>{42}));
  EXPECT_EQ(CollectLoadingTipCandidates(nullptr), 0);
  // Without the game-state tables nothing is a candidate.
  ReleaseWallpaperTable();
  EXPECT_TRUE(Collect().empty());
}

TEST_F(LoadingPictureTest, NothingUnlockedShowsTheDefaultPicture) {
  int32_t none[1] = {};
  const LoadingPictureChoice choice = ChooseLoadingPicture(none, 0);
  EXPECT_EQ(choice.resourceId, 26388);
  EXPECT_FALSE(choice.galleryStill);
}

TEST_F(LoadingPictureTest, EachRangeMapsOntoItsResourceIds) {
  struct Case {
    int32_t index, resourceId;
    bool galleryStill;
  };
  // The offsets are 28295 for 0 to 161, 37423 for 162 to 498, 27958 for 499 to 512 and 47869 from
  // 513; for example 498 + 37423 = 37921. Both ends of each range are listed to catch an
  // off-by-one bound.
  const Case cases[] = {{0, 28295, false},   {161, 28456, false}, {162, 37585, true}, {498, 37921, true},
                        {499, 28457, false}, {512, 28470, false}, {513, 48382, true}, {999, 48868, true}};
  for (const Case& c : cases) {
    int32_t list[1] = {c.index};
    const uint32_t seed = GetRandomSeed();
    const LoadingPictureChoice choice = ChooseLoadingPicture(list, 1);
    EXPECT_EQ(choice.resourceId, c.resourceId) << c.index;
    EXPECT_EQ(choice.galleryStill, c.galleryStill) << c.index;
    EXPECT_EQ(GetRandomSeed(), seed) << "a single candidate takes no generator step";
    EXPECT_EQ(GetLoadingPictureResourceId(c.index), c.resourceId);
  }
  EXPECT_EQ(GetLoadingPictureResourceId(1000), -1);
  EXPECT_EQ(GetLoadingPictureResourceId(-1), -1);
}

TEST_F(LoadingPictureTest, UnusableUpperRangePicturesAreRemovedUntilTheDefaultRemains) {
  for (const int32_t n : {170, 600, 998}) MakeUnusable(n);
  // The duplicate 170 has to go as well, and 1000 lies past the last index, so no entry survives.
  int32_t list[] = {170, 600, 170, 998, 1000};
  const LoadingPictureChoice choice = ChooseLoadingPicture(list, 5);
  EXPECT_EQ(choice.resourceId, 26388);
  EXPECT_FALSE(choice.galleryStill);
}

TEST_F(LoadingPictureTest, TheChoiceIsTheGeneratorsPickAmongTheCandidates) {
  int32_t list[] = {10, 20, 30, 40};
  SetRandomSeed(777);
  const uint32_t pick = RandomInt(4);
  SetRandomSeed(777);
  EXPECT_EQ(ChooseLoadingPicture(list, 4).resourceId, list[pick] + 28295);
  // A removed candidate leads to a second draw among those left.
  MakeUnusable(600);
  int32_t mixed[] = {600, 600, 600, 5};
  SetRandomSeed(0);  // the first draw lands on 600
  // Draw 0 selects the first 600; the result can only be 5 + 28295 = 28300 once the unusable
  // entries are gone.
  ASSERT_EQ(RandomInt(4), 0u);
  SetRandomSeed(0);
  EXPECT_EQ(ChooseLoadingPicture(mixed, 4).resourceId, 5 + 28295);
}

}  // namespace
