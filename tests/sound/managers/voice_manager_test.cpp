// The voice packs of additional content: which offset tables are read.

#include "sound/managers/voice_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/game/data/archive/archive_fixture.h"
#include "tests/sound/managers/registered_items.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

// A pack file of `lines` voice lines of 4 bytes each.
Bytes PackFile(uint32_t lines) {
  datawriters::LinkDataContainerWriter writer(0);
  for (uint32_t i = 0; i < lines; ++i) writer.Add({1, 2, 3, 4});
  return writer.Build();
}

class VoiceManagerTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    InstallRegisteredItemsQuery(*soundServices_);
    ASSERT_TRUE(CreateVoiceManager());
  }
  void TearDown() override { DestroyVoiceManager(); }
  ScopedSoundServices soundServices_;
};

// The registry's worker reads the pack tables while the stepping thread asks
// for pack voices: a table is seen whole or not at all.
TEST_F(VoiceManagerTest, PackTablesReadOnAnotherThreadAreSeenWhole) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kVoicePackFirstFile, PackFile(2));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  RegisteredItems() = {kVoicePackFirstItem};
  std::atomic<bool> loaded{false};
  std::thread worker([&loaded] {
    EXPECT_TRUE(LoadDlcSoundTables(GetVoiceManager()));
    loaded.store(true);
  });
  while (!loaded.load()) {
    if (const LinkDataContainer* table = GetVoiceManager()->GetPackTable(0)) {
      EXPECT_EQ(table->GetSubFileCount(), 2u);
    }
    static_cast<void>(HasVoice(23482));
  }
  worker.join();
  EXPECT_TRUE(HasVoice(23482));
}

TEST_F(VoiceManagerTest, TablesOfRegisteredPacksAreRead) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kVoicePackFirstFile, PackFile(2))
      .AddStored(kVoicePackFirstFile + 1, PackFile(3))
      .AddStored(kVoicePackFirstFile + 39, PackFile(1));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  RegisteredItems() = {kVoicePackFirstItem, kVoicePackFirstItem + 39};
  CVoiceManager* manager = GetVoiceManager();
  EXPECT_FALSE(LoadDlcSoundTables(nullptr));
  ASSERT_TRUE(LoadDlcSoundTables(manager));
  struct Case {
    int32_t k;
    uint32_t count;  // 0: no table
  };
  const Case cases[] = {{-1, 0}, {0, 2}, {1, 0}, {39, 1}, {40, 0}};
  for (const Case& c : cases) {
    const LinkDataContainer* table = manager->GetPackTable(c.k);
    ASSERT_EQ(table != nullptr, c.count != 0) << c.k;
    if (table == nullptr) continue;
    EXPECT_TRUE(table->IsTableOnly());
    EXPECT_EQ(table->GetFileId(), kVoicePackFirstFile + c.k);
    EXPECT_EQ(table->GetSubFileCount(), c.count);
  }
  // A pack registered later is taken up by the next call; loaded ones stay.
  const LinkDataContainer* first = manager->GetPackTable(0);
  RegisteredItems().insert(kVoicePackFirstItem + 1);
  ASSERT_TRUE(LoadDlcSoundTables(manager));
  EXPECT_EQ(manager->GetPackTable(0), first);
  ASSERT_NE(manager->GetPackTable(1), nullptr);
  EXPECT_EQ(manager->GetPackTable(1)->GetSubFileCount(), 3u);
}

std::vector<float>& ProgressSeen() {
  static std::vector<float> seen;
  return seen;
}

// The pack reading is the registry's last step: every pack, read or not,
// moves its progress one fortieth of the way from 0.8 to 1.0; a bad pack
// stops it where it is.
TEST_F(VoiceManagerTest, PackReadingCarriesTheRegistryProgress) {
  Bytes longCount = PackFile(1);
  longCount[0] = 200;  // a table longer than the file
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kVoicePackFirstFile, PackFile(1)).AddStored(kVoicePackFirstFile + 5, longCount);
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  soundServices_->setDlcProgress = [](float value) { ProgressSeen().push_back(value); };
  CVoiceManager* manager = GetVoiceManager();

  RegisteredItems() = {kVoicePackFirstItem};
  ProgressSeen().clear();
  ASSERT_TRUE(LoadDlcSoundTables(manager));
  ASSERT_EQ(ProgressSeen().size(), static_cast<size_t>(kVoicePackCount));
  for (int32_t k = 0; k < kVoicePackCount; ++k) {
    EXPECT_FLOAT_EQ(ProgressSeen()[k], 0.8f + static_cast<float>(k + 1) * 0.005f) << k;
  }
  EXPECT_FLOAT_EQ(ProgressSeen().back(), 1.0f);

  RegisteredItems() = {kVoicePackFirstItem, kVoicePackFirstItem + 5};
  ProgressSeen().clear();
  EXPECT_FALSE(LoadDlcSoundTables(manager));
  ASSERT_EQ(ProgressSeen().size(), 5u);
  EXPECT_FLOAT_EQ(ProgressSeen().back(), 0.825f);
}

TEST_F(VoiceManagerTest, ReadingStopsAtTheFirstBadPack) {
  Bytes longCount = PackFile(1);
  longCount[0] = 200;  // a table longer than the file
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kVoicePackFirstFile, PackFile(1))
      .AddStored(kVoicePackFirstFile + 2, longCount)
      .AddStored(kVoicePackFirstFile + 3, PackFile(1));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  RegisteredItems() = {kVoicePackFirstItem, kVoicePackFirstItem + 2, kVoicePackFirstItem + 3};
  CVoiceManager* manager = GetVoiceManager();
  EXPECT_FALSE(LoadDlcSoundTables(manager));
  EXPECT_NE(manager->GetPackTable(0), nullptr);
  EXPECT_EQ(manager->GetPackTable(2), nullptr);
  EXPECT_EQ(manager->GetPackTable(3), nullptr);
  // A missing file stops it the same way.
  RegisteredItems() = {kVoicePackFirstItem + 1, kVoicePackFirstItem + 3};
  EXPECT_FALSE(LoadDlcSoundTables(manager));
  EXPECT_EQ(manager->GetPackTable(3), nullptr);
}

// Officer sound effects of an edit officer carry its voice value; the
// game's own officers (below 850) carry 0.0.
TEST_F(VoiceManagerTest, OfficerVoiceParamAsksForEditOfficersOnly) {
  struct Asked {
    int32_t index = -1;
    bool shift = false;
  };
  static Asked asked;
  soundServices_->editOfficerVoiceValue = [](int32_t index, bool shift) {
    asked = {index, shift};
    return 0.5f + static_cast<float>(index);
  };
  struct Case {
    int32_t officer;
    bool flag;
    float value;
    int32_t askedIndex;  // -1: the table is not asked
  };
  const Case cases[] = {{849, false, 0.0f, -1}, {0, true, 0.0f, -1}, {-5, false, 0.0f, -1},
                        {850, false, 0.5f, 0},  {850, true, 0.5f, 0}, {2102, true, 1252.5f, 1252}};
  for (const Case& c : cases) {
    asked = {};
    EXPECT_FLOAT_EQ(GetOfficerVoiceParam(c.officer, c.flag), c.value) << c.officer;
    EXPECT_EQ(asked.index, c.askedIndex) << c.officer;
    if (c.askedIndex >= 0) {
      EXPECT_EQ(asked.shift, c.flag) << c.officer;
    }
  }
  // Without the table's owner, and without a voice manager: 0.0.
  soundServices_->editOfficerVoiceValue = nullptr;
  EXPECT_FLOAT_EQ(GetOfficerVoiceParam(900, false), 0.0f);
  soundServices_->editOfficerVoiceValue = [](int32_t, bool) { return 1.0f; };
  DestroyVoiceManager();
  EXPECT_FLOAT_EQ(GetOfficerVoiceParam(900, false), 0.0f);
}

}  // namespace
