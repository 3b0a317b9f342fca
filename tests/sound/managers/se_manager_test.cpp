// The sound-bank table: which archive file each bank comes from, and
// selecting a bank into a position.

#include "sound/managers/se_manager.h"

#include <gtest/gtest.h>

#include "tests/game/data/archive/archive_fixture.h"
#include "tests/sound/managers/registered_items.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

// A bank file: a container of the bank header and the bank data.
Bytes BankFile(uint8_t mark) {
  datawriters::LinkDataContainerWriter writer(0);
  writer.Add({mark, mark}).Add({mark, 1, 2, 3});
  return writer.Build();
}

class SeManagerTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    InstallRegisteredItemsQuery(*soundServices_);
  }
  void TearDown() override { DestroySeManager(); }
  ScopedSoundServices soundServices_;

  // The archive with `writer`'s files, opened.
  void Open(const datawriters::LinkDataArchiveWriter& writer) {
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
  }
};

TEST_F(SeManagerTest, BanksMapToTheirFiles) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(1, Bytes{1});
  Open(writer);
  RegisteredItems().insert(164 + 6485);
  struct Case {
    int32_t bank;
    int32_t file;
  };
  const Case cases[] = {{-1, -1},        {0, 30416},  {9, 30425},  {10, 30427},  {11, 30428},
                        {110, 30527},    {111, 30511}, {163, 30563}, {164, 73590}, {165, -1},
                        {203, -1},       {204, 30426}, {205, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetSoundBankFileId(c.bank), c.file) << c.bank;
  RegisteredItems().insert(203 + 6485);
  EXPECT_EQ(GetSoundBankFileId(203), 73629);
}

TEST_F(SeManagerTest, NewestAdditionalContentBankIsTheHighestPresentFile) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(39292, BankFile(1)).AddStored(39300, BankFile(2));
  Open(writer);
  EXPECT_EQ(GetSoundBankFileId(kSeBankNewestDlc), 39300);
}

TEST_F(SeManagerTest, SelectingABankReadsItsFileIntoThePosition) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(30426, BankFile(7)).AddStored(30416, BankFile(9)).AddStored(30417, Bytes{1, 0, 0, 0});
  Open(writer);
  EXPECT_FALSE(SelectSoundBank(nullptr, 6, 0, 204));
  ASSERT_TRUE(CreateSeManager());
  CSEManager* manager = GetSeManager();
  ASSERT_TRUE(SelectSoundBank(manager, 6, 0, kSeBankNewestDlc));
  EXPECT_EQ(manager->GetBankId(6, 0), 204);
  const LinkDataContainer* bank = manager->GetBankFile(6, 0);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->GetFileId(), 30426);
  EXPECT_EQ(*static_cast<const uint8_t*>(bank->GetSubFile(1)), 7);
  EXPECT_TRUE(SelectSoundBank(manager, 6, 0, kSeBankNewestDlc));  // already there

  struct Case {
    int32_t slot;
    int32_t index;
    int32_t bank;
  };
  // Outside the table, a file the archive lacks, a file that is no bank.
  const Case refused[] = {{7, 0, 0}, {0, 15, 0}, {-1, 0, 0}, {0, 0, 205}, {0, 0, 2}, {0, 0, 1}};
  for (const Case& c : refused) {
    EXPECT_FALSE(SelectSoundBank(manager, c.slot, c.index, c.bank)) << c.slot << "/" << c.index << "/" << c.bank;
    EXPECT_EQ(manager->GetBankId(c.slot, c.index), -1);
    EXPECT_EQ(manager->GetBankFile(c.slot, c.index), nullptr);
  }
  // A bank that fails to load empties the position it was meant for.
  ASSERT_TRUE(SelectSoundBank(manager, 6, 1, 0));
  EXPECT_FALSE(SelectSoundBank(manager, 6, 1, 1));
  EXPECT_EQ(manager->GetBankId(6, 1), -1);
  EXPECT_EQ(manager->GetBankId(6, 0), 204);
}

}  // namespace
