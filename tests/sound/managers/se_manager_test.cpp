// The sound-bank table: which archive file each bank comes from.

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
    // The item set is static and outlives a test, so this call also empties it.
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
  // None of the bank files expected below is in this archive, so their ids can't depend on the
  // file being present.
  writer.AddStored(1, Bytes{1});
  Open(writer);
  // Item 6649 unlocks bank 164 alone; bank 165 would need 6650 and so expects -1.
  RegisteredItems().insert(164 + 6485);
  struct Case {
    int32_t bank;
    int32_t file;
  };
  // Rows sit where the offset changes: 30416 + 9, 30417 + 10, 30400 + 111, 73426 + 164. Bank 204
  // takes 30426, the id skipped between banks 9 and 10.
  const Case cases[] = {{-1, -1},        {0, 30416},  {9, 30425},  {10, 30427},  {11, 30428},
                        {110, 30527},    {111, 30511}, {163, 30563}, {164, 73590}, {165, -1},
                        {203, -1},       {204, 30426}, {205, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetSoundBankFileId(c.bank), c.file) << c.bank;
  // Bank 203 gave -1 above, so a remembered answer would fail here.
  RegisteredItems().insert(203 + 6485);
  EXPECT_EQ(GetSoundBankFileId(203), 73629);
}

TEST_F(SeManagerTest, NewestAdditionalContentBankIsTheHighestPresentFile) {
  datawriters::LinkDataArchiveWriter writer;
  // Ids 39293 to 39299 are absent: a search upwards that ended at the first gap would return
  // 39292.
  writer.AddStored(39292, BankFile(1)).AddStored(39300, BankFile(2));
  Open(writer);
  EXPECT_EQ(GetSoundBankFileId(kSeBankNewestDlc), 39300);
}

}  // namespace
