// The music manager: its rows, the list order, the availability of
// additional-content pieces and the count of announced file reads.

#include "sound/managers/bgm_manager.h"

#include <gtest/gtest.h>

#include "game/data/archive/archive_services.h"
#include "game/data/archive/file_read_announce.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/sound/managers/registered_items.h"

namespace {

class BgmManagerTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    InstallRegisteredItemsQuery(*soundServices_);
  }
  void TearDown() override { DestroyBgmManager(); }
  ScopedSoundServices soundServices_;
};

TEST_F(BgmManagerTest, WithoutAManagerNothingAnswers) {
  EXPECT_EQ(GetBgmEntry(0), nullptr);
  EXPECT_EQ(GetBgmByOrder(0), -1);
  EXPECT_FALSE(IsBgmTrackAvailable(0));
  RefreshBgmList();  // nothing to refresh, no crash
}

TEST_F(BgmManagerTest, RowsStartEmptyAndExistOnlyInsideTheTable) {
  ASSERT_TRUE(CreateBgmManager());
  struct Case {
    int32_t n;
    bool exists;
  };
  const Case cases[] = {{-1, false}, {0, true}, {849, true}, {850, false}};
  for (const Case& c : cases) {
    const BgmEntry* entry = GetBgmEntry(c.n);
    ASSERT_EQ(entry != nullptr, c.exists) << c.n;
    if (entry == nullptr) continue;
    EXPECT_EQ(entry->fileNumber, -1);
    EXPECT_EQ(entry->section, -1);
    EXPECT_EQ(entry->listOrder, -1);
    EXPECT_EQ(entry->listFlag, 0);
    EXPECT_EQ(entry->category, 0xFF);
  }
}

TEST_F(BgmManagerTest, RefreshTakesUpTheListOrderOfChangedRows) {
  ASSERT_TRUE(CreateBgmManager());
  GetBgmEntry(5)->listOrder = 0;
  GetBgmEntry(700)->listOrder = 849;
  // Two numbers with one order: the higher number wins.
  GetBgmEntry(10)->listOrder = 3;
  GetBgmEntry(20)->listOrder = 3;
  // Orders outside the index are not listed.
  GetBgmEntry(30)->listOrder = 850;
  EXPECT_EQ(GetBgmByOrder(0), -1);
  RefreshBgmList();
  EXPECT_EQ(GetBgmByOrder(0), 5);
  EXPECT_EQ(GetBgmByOrder(849), 700);
  EXPECT_EQ(GetBgmByOrder(3), 20);
  EXPECT_EQ(GetBgmByOrder(850), -1);
  // A row moved to another order leaves its old place on the next refresh.
  GetBgmEntry(5)->listOrder = 1;
  RefreshBgmList();
  EXPECT_EQ(GetBgmByOrder(0), -1);
  EXPECT_EQ(GetBgmByOrder(1), 5);
}

TEST_F(BgmManagerTest, AdditionalContentPiecesNeedTheirItem) {
  ASSERT_TRUE(CreateBgmManager());
  struct Case {
    int32_t n;
    int64_t item;  // -1: a base piece
  };
  const Case cases[] = {{0, -1},       {149, -1},       {150, 0},    {399, 249},  {400, -1},
                        {449, -1},     {450, 2511},     {599, 2660}, {600, -1},   {699, -1},
                        {700, 6273},   {849, 6422}};
  for (const Case& c : cases) {
    RegisteredItems().clear();
    EXPECT_EQ(IsBgmTrackAvailable(c.n), c.item < 0) << c.n;
    if (c.item < 0) continue;
    RegisteredItems().insert(static_cast<uint32_t>(c.item));
    EXPECT_TRUE(IsBgmTrackAvailable(c.n)) << c.n;
  }
  EXPECT_FALSE(IsBgmTrackAvailable(-1));
  EXPECT_FALSE(IsBgmTrackAvailable(850));
  // Without the registry's query nothing of the additional content counts.
  soundServices_->isItemRegistered = nullptr;
  RegisteredItems().insert(0);
  EXPECT_FALSE(IsBgmTrackAvailable(150));
}

TEST_F(BgmManagerTest, AnnouncedReadsAreCountedWhileTheManagerLives) {
  // The archive's receiver, as the shell installs it.
  ScopedServices<&GetArchiveServices, &InstallArchiveServices> archiveServices;
  archiveServices->fileReadAnnounce = CountAnnouncedFileRead;
  ASSERT_TRUE(CreateBgmManager());
  CBGMManager* manager = GetBgmManager();
  AnnounceFileRead(+1);
  AnnounceFileRead(+1);
  EXPECT_EQ(manager->GetFileReadCount(), 2);
  AnnounceFileRead(-1);
  EXPECT_EQ(manager->GetFileReadCount(), 1);
  // A second create keeps the manager and its count.
  ASSERT_TRUE(CreateBgmManager());
  EXPECT_EQ(GetBgmManager(), manager);
  EXPECT_EQ(manager->GetFileReadCount(), 1);
  DestroyBgmManager();
  EXPECT_EQ(GetBgmManager(), nullptr);
  AnnounceFileRead(+1);  // goes nowhere
}

TEST_F(BgmManagerTest, DeleteFreesAReleasedManagerAndClearsTheGlobal) {
  ASSERT_TRUE(CreateBgmManager());
  GetBgmManager()->Release();
  DeleteBgmManager();
  EXPECT_EQ(GetBgmManager(), nullptr);
  EXPECT_EQ(GetBgmEntry(0), nullptr);
  DeleteBgmManager();  // nothing left to free
  // Its room went back to the heap: a new manager fits again.
  ASSERT_TRUE(CreateBgmManager());
  EXPECT_NE(GetBgmManager(), nullptr);
}

TEST(BgmPlayParamsTest, FadeParamsDefaultsOverwriteEveryWord) {
  BgmPlayParams p{9.0f, 9.0f, 9.0f, 9, 9, 9.0f, 9.0f, 9.0f};
  InitSoundFadeParams(&p);
  EXPECT_EQ(p.volumeScale, 1.0f);
  EXPECT_EQ(p.pitch, 0.0f);
  EXPECT_EQ(p.startFraction, 0.0f);
  EXPECT_EQ(p.fadeIn, 0);
  EXPECT_EQ(p.fadeOut, 500);
  EXPECT_EQ(p.level0, 1.0f);
  EXPECT_EQ(p.level1, 1.0f);
  EXPECT_EQ(p.volume, 0.5f);
  InitSoundFadeParams(nullptr);
}

TEST_F(BgmManagerTest, NoRoomLeavesTheGameWithoutMusic) {
  Heap().Init(Arena(), 1024);
  EXPECT_FALSE(CreateBgmManager());
  EXPECT_EQ(GetBgmManager(), nullptr);
  EXPECT_EQ(GetBgmEntry(0), nullptr);
}

}  // namespace
