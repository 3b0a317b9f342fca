// The master data load end to end over a generated archive: officer maps,
// the defaults copy, a missing master file, short sub-files; and the loads
// of the stratagem effects and the parameter files.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/tables/archive.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/master_archive_writer.h"

namespace {

// The 92-byte row of a character naming `person` and `officer`.
Bytes CharacterRow(int16_t person, int16_t officer) {
  CharacterRecord record{};
  record.person = person;
  record.officer = officer;
  Bytes row(kCharacterRowBytes);
  CArchive archive;
  EXPECT_TRUE(archive.Open(row.data(), kCharacterRowBytes, ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(SerializeCharacterRecord(archive, &record));
  return row;
}

class MasterDataLoadTest : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  // Writes the archive, brings the file system and the game state up.
  void Start(const testsupport::MasterArchiveWriter& master) {
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitGameState());
    root_ = GetGameStateRoot();
    ASSERT_NE(root_, nullptr);
  }
  // Every character names no officer unless a test says otherwise.
  static testsupport::MasterArchiveWriter Master() {
    testsupport::MasterArchiveWriter master;
    for (uint32_t j = 0; j < kCharacterCount; ++j) master.SetRow(0, j, CharacterRow(0, -1));
    return master;
  }
  GameStateRoot* root_ = nullptr;
};

TEST_F(MasterDataLoadTest, BuildsOfficerMapsFromCharacters) {
  testsupport::MasterArchiveWriter master = Master();
  master.SetRow(0, 850, CharacterRow(5, 850))   // a created officer naming itself
      .SetRow(0, 2100, CharacterRow(5, 3))      // a later fixed character
      .SetRow(0, 10, CharacterRow(42, 7))       // officer 7: the lower index wins
      .SetRow(0, 20, CharacterRow(43, 7))
      .SetRow(0, 30, CharacterRow(3000, 9));    // a person outside the range
  Start(master);
  LoadMasterData(root_);
  EXPECT_EQ(GetLoadedMasterSubFiles() & 1u, 1u);

  struct Case {
    int32_t officer;
    uint16_t character;
    uint16_t person;
  } const kCases[] = {
      // The created officers are rebuilt from their characters before the
      // maps, which links each character to its own officer again.
      {850, 850, 1020},   {852, 852, 1022},         {3, 2100, 5},
      {7, 10, 42},        {9, 30, kRootNoEntry},    {0, kRootNoEntry, kRootNoEntry},
      {2102, kRootNoEntry, kRootNoEntry},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.officer);
    EXPECT_EQ(root_->officerToCharacter[c.officer], c.character);
    EXPECT_EQ(root_->officerToPerson[c.officer], c.person);
  }
}

TEST_F(MasterDataLoadTest, DefaultsCopyEqualsFirstCopyAfterLoad) {
  testsupport::MasterArchiveWriter master = Master();
  master.SetRow(0, 100, CharacterRow(77, 100)).SetRow(0, 2359, CharacterRow(12, 5));
  Start(master);
  LoadMasterData(root_);
  const CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->records[100].person, 77);
  EXPECT_EQ(table->records[2359].index, 2359);
  // The created-officer characters are rewritten from the edit data after
  // the copy is taken; every other record must match its default.
  for (int32_t j = 0; j < kCharacterCount; ++j) {
    if (j >= kCreatedCharacterFirst && j <= kCreatedCharacterLast) continue;
    ASSERT_EQ(std::memcmp(&table->records[j], &table->defaults[j], sizeof(CharacterRecord)), 0) << j;
  }
}

TEST_F(MasterDataLoadTest, MissingMasterFileLeavesInitialContents) {
  testsupport::MasterArchiveWriter master = Master();
  master.Omit(kMasterDataFileId);
  Start(master);
  const CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  std::vector<uint8_t> before(sizeof(CharacterTable));
  std::memcpy(before.data(), table, before.size());
  root_->officerToCharacter[5] = 1234;
  LoadMasterData(root_);
  EXPECT_EQ(GetLoadedMasterSubFiles(), 0u);
  EXPECT_EQ(std::memcmp(before.data(), table, before.size()), 0);
  EXPECT_EQ(root_->officerToCharacter[5], 1234);
}

TEST_F(MasterDataLoadTest, ShortSubFileIsNotReadPast) {
  testsupport::MasterArchiveWriter master = Master();
  master.SetRow(0, 0, CharacterRow(33, 0)).SetRow(0, 1, CharacterRow(44, 1));
  master.SetRowCount(0, 1);  // only row 0 is there
  Start(master);
  const CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  const CharacterRecord untouched = table->records[1];
  LoadMasterData(root_);
  EXPECT_EQ(table->records[0].person, 33);
  EXPECT_EQ(std::memcmp(&table->records[1], &untouched, sizeof(untouched)), 0);
  EXPECT_EQ(GetLoadedMasterSubFiles() & 1u, 0u);
  // The tables after it are still read.
  EXPECT_NE(GetLoadedMasterSubFiles() & (1u << 24), 0u);
}

TEST_F(MasterDataLoadTest, ReadsStratagemEffects) {
  testsupport::MasterArchiveWriter master = Master();
  master.SetStratagemEffectCell(5, 0, 11)   // first of the pair
      .SetStratagemEffectCell(5, 32, 1)     // flag bit 0
      .SetStratagemEffectCell(5, 63, 9)     // flag bit 31
      .SetStratagemEffectCell(5, 87, -4);   // last of the 21 values
  Start(master);
  StratagemEffectTable table;
  ConstructStratagemEffectTable(&table);
  ASSERT_TRUE(LoadStratagemEffects(&table));
  const StratagemEffectRecord* record = GetStratagemEffectRecord(&table, 5);
  EXPECT_EQ(record->index, 5);
  EXPECT_EQ(record->pair[0], 11);
  EXPECT_EQ(GetStratagemEffectFlags(record), 0x80000001u);
  EXPECT_EQ(record->values21[20], -4);
}

TEST_F(MasterDataLoadTest, KeepsParameterFilesUntilReleased) {
  testsupport::MasterArchiveWriter master = Master();
  master.SetParameter(47, 2, 2500).SetParameter(49, 0, -1500);
  Start(master);
  ASSERT_TRUE(LoadFixedTables47And49());
  EXPECT_FLOAT_EQ(GetParameterA(2), 2.5f);
  EXPECT_EQ(GetParameterAInt(2), 2);
  EXPECT_EQ(GetParameterBInt(0), -1);
  EXPECT_EQ(GetParameterA(100000), 0.0f);
  EXPECT_FLOAT_EQ(GetParameterFloat(20), 50.0f);
  ReleaseFixedTables47And49();
  EXPECT_FALSE(AreFixedTables47And49Loaded());
  EXPECT_EQ(GetParameterFloat(20), 0.0f);
}

}  // namespace
