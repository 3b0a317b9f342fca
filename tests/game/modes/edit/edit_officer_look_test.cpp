// An edit officer's look between its record, its master row and its realm
// officer, the restore's derivation and the officer editor's record
// copies.

#include "game/modes/edit/edit_officer_look.h"

#include <cstring>

#include <gtest/gtest.h>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_officer_look_test {

class EditOfficerLookTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    *GetModelViewerContext() = ModelViewerContext{};
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  static EditOfficerRecord* Record(int32_t n) { return GetEditTableOfficer(n); }
  static CharacterRecord* Row(int32_t n) { return GetCharacterRecord(GetCharacterTable(), 850 + n); }
  static OfficerRecord* Officer(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }
};

TEST_F(EditOfficerLookTest, StoreTakesTheRowAndTheOfficer) {
  Row(2)->officer = 852;
  Row(2)->weapon = 77;
  Officer(852)->master.wordB = 321;
  Officer(852)->master.byteGroup1[0] = 5;
  Officer(852)->master.byteG = 7;
  // Without flag bit 6 the officer keeps its own bytes.
  Record(2)->officer.byteGroup1[0] = 9;
  StoreEditOfficerLook(2, EDIT_LOOK_STORE);
  EXPECT_EQ(Record(2)->appearance.weapon, 77);
  EXPECT_EQ(Record(2)->officer.wordB, 321);
  EXPECT_EQ(Record(2)->officer.byteGroup1[0], 5);
  EXPECT_EQ(Record(2)->appearance.officer, 852);
  EXPECT_EQ(Row(2)->officer, 852);

  // With it, the record's bytes go to the officer first, each only when
  // the officer can hold it.
  Record(2)->data.flags |= 0x40;
  Record(2)->officer.byteGroup1[0] = 9;
  Record(2)->officer.byteGroup1[1] = static_cast<int8_t>(200);
  Record(2)->officer.byteGroup1[2] = -1;
  Record(2)->officer.byteG = 120;
  Officer(852)->master.byteGroup1[1] = 4;
  StoreEditOfficerLook(2, EDIT_LOOK_STORE);
  EXPECT_EQ(Officer(852)->master.byteGroup1[0], 9);
  EXPECT_EQ(Officer(852)->master.byteGroup1[1], 4);
  EXPECT_EQ(Officer(852)->master.byteGroup1[2], -1);
  EXPECT_EQ(Officer(852)->master.byteG, 7);
  EXPECT_EQ(Record(2)->officer.byteGroup1[1], 4);

  // A row without an officer leaves the officer block; the word is still
  // stamped.
  Row(4)->officer = 3000;
  Record(4)->officer.wordB = 11;
  StoreEditOfficerLook(4, EDIT_LOOK_STORE);
  EXPECT_EQ(Record(4)->officer.wordB, 11);
  EXPECT_EQ(Row(4)->officer, 854);
  StoreEditOfficerLook(1200, EDIT_LOOK_STORE);  // no slot: nothing
}

TEST_F(EditOfficerLookTest, RestoreDerivesTheRowAndTheOfficer) {
  Table13Record* entry = GetTable13Record(GetTable13Table(), 3);
  ASSERT_NE(entry, nullptr);
  const int16_t words[10] = {100, 200, 1001, 1400, 50, 60, 70, 800, 12, -1};
  std::memcpy(entry->words, words, sizeof words);
  WeaponTypeRecord* type = GetWeaponTypeRecord(GetWeaponTypeTable(), 9);
  ASSERT_NE(type, nullptr);
  type->byteC = 30;
  type->byteD = 9;
  const uint8_t stats[4] = {10, 101, 30, 40};
  std::memcpy(type->stats, stats, sizeof stats);

  EditOfficerRecord* record = Record(5);
  record->data.officerClass = 3;
  record->data.flags = 0x3;  // in use, female
  record->appearance.weaponType = 9;
  record->appearance.officer = 855;
  record->appearance.stats[2] = 9;
  record->officer.wordB = 5;
  record->officer.valueGroup[1] = 55;
  Officer(855)->live.statW1 = 3;
  StoreEditOfficerLook(5, EDIT_LOOK_RESTORE);

  const CharacterRecord* row = Row(5);
  EXPECT_EQ(row->person, 1025);
  EXPECT_EQ(row->officer, 855);
  EXPECT_EQ(row->stats[0], 100);
  EXPECT_EQ(row->stats[1], 200);
  EXPECT_EQ(row->stats[2], 9);  // 1001 is above its limit
  EXPECT_EQ(row->stats[3], 1400);
  EXPECT_EQ(row->stats[4], 40);
  EXPECT_EQ(row->stats[5], 50);
  EXPECT_EQ(row->stats[6], 60);
  EXPECT_EQ(row->stats[7], 70);
  EXPECT_EQ(row->value27, 5);
  EXPECT_EQ(row->byte32, 30);
  EXPECT_EQ(row->byte34, -1);  // 9 is no value of that byte
  EXPECT_EQ(row->byte36, 4);
  EXPECT_EQ(row->costume, 0);
  EXPECT_EQ(row->flags & 0x80000206u, 0x80000206u);

  const OfficerRecord* officer = Officer(855);
  EXPECT_EQ(officer->live.statW1, 3);  // 1001 again
  EXPECT_EQ(officer->live.statW2, 100);
  EXPECT_EQ(officer->live.statW3, 200);
  EXPECT_EQ(officer->live.statW4, 800);
  EXPECT_EQ(officer->master.byteD, 1);
  EXPECT_EQ(officer->master.wordA, -1);
  EXPECT_EQ(officer->master.wordB, 800);
  EXPECT_EQ(officer->master.valueGroup[0], 10);
  EXPECT_EQ(officer->master.valueGroup[1], 55);  // 101 is above 100
  EXPECT_EQ(officer->master.byteGroup2[0], 12);
  EXPECT_EQ(officer->master.byteGroup2[1], -1);
  EXPECT_EQ(officer->master.byteGroup1[0], -1);
  EXPECT_EQ(officer->master.byteG, 24);
  EXPECT_EQ(std::memcmp(&record->officer, &officer->master, sizeof record->officer), 0);
}

// A record whose look block names another officer (a copy never taken
// reads all zero, a record copied from another slot names that slot's
// officer) still restores into its own officer and leaves the named one.
TEST_F(EditOfficerLookTest, RestoreWritesOnlyTheSlotsOwnOfficer) {
  for (const int16_t named : {int16_t{0}, int16_t{853}}) {
    Row(5)->officer = 855;
    Officer(named)->master.wordB = 321;
    Officer(named)->live.statW1 = 77;
    const OfficerRecord before = *Officer(named);
    EditOfficerRecord* record = Record(5);
    std::memset(record, 0, sizeof *record);
    record->appearance.officer = named;
    record->officer.wordC = 44;
    StoreEditOfficerLook(5, EDIT_LOOK_RESTORE);
    EXPECT_EQ(std::memcmp(Officer(named), &before, sizeof before), 0) << named;
    EXPECT_EQ(Officer(855)->master.wordC, 44) << named;
    EXPECT_EQ(Row(5)->officer, 855);
  }
}

// Before a test battle every officer file's record goes to its row and
// officer, the first and last files too; the slots behind the files stay.
TEST_F(EditOfficerLookTest, StoringAllLooksRestoresEveryOfficerFile) {
  for (const int32_t n : {0, 849, 850}) {
    EditOfficerRecord* record = Record(n);
    std::memset(record, 0, sizeof *record);
    record->appearance.officer = 3;
    record->officer.wordC = static_cast<int16_t>(100 + n % 100);
    Row(n)->officer = 0;
  }
  StoreAllEditOfficerLooks();
  for (const int32_t n : {0, 849}) {
    EXPECT_EQ(Row(n)->officer, 850 + n) << n;
    EXPECT_EQ(Record(n)->appearance.officer, 850 + n) << n;
    EXPECT_EQ(Officer(850 + n)->master.wordC, 100 + n % 100) << n;
  }
  EXPECT_EQ(Row(850)->officer, 0) << "slot 850 is no officer file";
  EXPECT_EQ(Record(850)->appearance.officer, 3);
}

TEST_F(EditOfficerLookTest, CopiesAreTakenAndRestored) {
  SetSelectedEditOfficer(6);
  SetEditCurrent(EDIT_CURRENT_OFFICER, 6);
  ASSERT_TRUE(SetEditOfficerName(&Record(6)->data, "Ann"));
  Row(6)->weapon = 40;
  CommitEditRecord();
  EXPECT_STREQ(GetEditWorkOfficer(1)->data.name, "Ann");
  EXPECT_EQ(GetEditWorkOfficer(1)->appearance.weapon, 40);

  ASSERT_TRUE(SetEditOfficerName(&Record(6)->data, "Bo"));
  Row(6)->weapon = 41;
  BackupEditRecord();
  BackupEditRecordForList();
  EXPECT_STREQ(GetEditWorkOfficer(2)->data.name, "Bo");
  EXPECT_STREQ(GetEditWorkOfficer(3)->data.name, "Bo");
  EXPECT_STREQ(GetEditWorkOfficer(1)->data.name, "Ann");

  // Restoring brings the record and its row back and reloads the viewer.
  RestoreCommittedEditRecord();
  EXPECT_STREQ(Record(6)->data.name, "Ann");
  EXPECT_EQ(Row(6)->weapon, 40);
  EXPECT_EQ(GetModelViewerContext()->officerId, 856);

  RevertEditRecord();
  EXPECT_STREQ(Record(6)->data.name, "Bo");
  EXPECT_EQ(Row(6)->weapon, 41);

  // Without a current record nothing is copied.
  SetEditCurrent(EDIT_CURRENT_OFFICER, -1);
  ASSERT_TRUE(SetEditOfficerName(&Record(6)->data, "Cy"));
  RevertEditRecordToSaved();
  CommitEditRecord();
  EXPECT_STREQ(Record(6)->data.name, "Cy");
  EXPECT_STREQ(GetEditWorkOfficer(1)->data.name, "Ann");
}

}  // namespace edit_officer_look_test
