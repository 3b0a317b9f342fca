// The created officers written back for the edit mode: each slot's entry
// built from the realm's edit record, its character's look part and its
// officer's leading fields, within the realm's 1,158 slots; the characters'
// defaults refreshed; and a slot's realm officer.

#include "game/realm/edit_officer_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"
#include "tests/game/realm/realm_world.h"

namespace {
namespace edit_officer_sync {

class EditOfficerSyncTest : public realm_world::RealmWorld {
 protected:
  static CharacterRecord* Character(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }
};

TEST_F(EditOfficerSyncTest, ASlotsOfficerIsItsCharactersReference) {
  Character(850 + 4)->officer = 900;
  Character(850 + 5)->officer = -1;
  Character(850 + 6)->officer = 2103;
  struct Case {
    int32_t slot;
    int32_t officer;
  } const cases[] = {{4, 900}, {5, -1}, {6, -1}, {-1, -1}, {1200, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetEditSlotOfficer(c.slot), c.officer) << c.slot;
}

TEST_F(EditOfficerSyncTest, EachEntryTakesTheRealmsThreeParts) {
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 2)->name, "Kan");
  Character(852)->model = 12;
  Character(852)->officer = 852;
  Character(852)->stats[0] = 7;
  GetOfficerRecord(GetOfficerTable(), 852)->master.wordB = 77;
  GetOfficerRecord(GetOfficerTable(), 852)->live.counters.counter0 = 5000;  // the purse stays out

  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  EXPECT_FALSE(SyncEditOfficersToRealm(nullptr, 10));
  EXPECT_FALSE(SyncEditOfficersToRealm(table.data(), 0));
  ASSERT_TRUE(SyncEditOfficersToRealm(table.data(), 3));
  EXPECT_STREQ(table[2].data.name, "Kan");
  EXPECT_EQ(table[2].appearance.model, 12);
  EXPECT_EQ(table[2].appearance.officer, 852);
  EXPECT_EQ(table[2].appearance.stats[0], 7);
  EXPECT_EQ(table[2].officer.wordB, 77);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[3])[0], 0xA5) << "only as many entries as given";

  ASSERT_TRUE(SyncEditOfficersToRealm(table.data(), kEditOfficerEntryCount));
  EXPECT_NE(reinterpret_cast<const uint8_t*>(&table[kRealmEditSlots - 1])[0], 0xA5);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[kRealmEditSlots])[0], 0xA5)
      << "slots beyond the realm's officers are left alone";
  // The characters' defaults follow what the realm made of them.
  EXPECT_EQ(GetCharacterDefaultRecord(GetCharacterTable(), 852)->model, 12);
  EXPECT_EQ(GetCharacterDefaultRecord(GetCharacterTable(), 849)->model, Character(849)->model);
}

TEST_F(EditOfficerSyncTest, TheImportTakesOnlyTheReceivedOfficers) {
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 852)->name, "Rec");
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 1157)->name, "Last");
  Character(1702)->model = 33;
  GetOfficerRecord(GetOfficerTable(), 2007)->master.wordB = 41;
  const int16_t keptModel = GetCharacterDefaultRecord(GetCharacterTable(), 1702)->model;

  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  EXPECT_FALSE(CopyRealmEditOfficers(nullptr, kEditOfficerEntryCount));
  EXPECT_FALSE(CopyRealmEditOfficers(table.data(), kRealmEditSlots - 1)) << "too small for the last entry";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[852])[0], 0xA5);

  ASSERT_TRUE(CopyRealmEditOfficers(table.data(), kEditOfficerEntryCount));
  EXPECT_STREQ(table[852].data.name, "Rec");
  EXPECT_EQ(table[852].appearance.model, 33);
  EXPECT_STREQ(table[1157].data.name, "Last");
  EXPECT_EQ(table[1157].officer.wordB, 41);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[851])[0], 0xA5) << "the officer files and the scratch entry stay";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[1158])[0], 0xA5);
  EXPECT_EQ(GetCharacterDefaultRecord(GetCharacterTable(), 1702)->model, keptModel) << "the defaults stay";
}

}  // namespace edit_officer_sync
}  // namespace
