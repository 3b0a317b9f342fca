// The created officers written back for the edit mode: each slot's entry
// built from the realm's edit record, its character's look part and its
// officer's leading fields, within the realm's 1,158 slots; the characters'
// defaults refreshed; a slot's realm officer; a received officer's import;
// and the created officers placed into the realm by the groups' settings.

#include "game/realm/edit_officer_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/serial_stream.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {
namespace edit_officer_sync {

// Fixture shared by the tests below. Created officer slot n uses character row 850 + n, so a test
// reaches slot 2's character with Character(852).
class EditOfficerSyncTest : public realm_world::RealmWorld {
 protected:
  static CharacterRecord* Character(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }
};

TEST_F(EditOfficerSyncTest, ASlotsOfficerIsItsCharactersReference) {
  // Rows 854, 855 and 856 belong to slots 4, 5 and 6. A plain reference comes back as it is, while
  // slot 6's 2103 is expected as -1, the same answer as for no officer. Slots -1 and 1200 lie
  // outside the realm's slots and must also give -1 rather than read a row.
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
  // Slot 2 is spread over three tables: its edit record at index 2, its character at row 852 and
  // its officer at record 852. Each part gets its own value, so a part taken from the wrong row
  // shows up.
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 2)->name, "Kan");
  Character(852)->model = 12;
  Character(852)->officer = 852;
  Character(852)->stats[0] = 7;
  GetOfficerRecord(GetOfficerTable(), 852)->master.wordB = 77;
  GetOfficerRecord(GetOfficerTable(), 852)->live.counters.counter0 = 5000;  // the purse stays out

  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  // The 0xA5 fill marks entries nobody has written, which lets the checks below tell an untouched
  // entry from one that was built with zeros.
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  EXPECT_FALSE(SyncEditOfficersToRealm(nullptr, 10));
  EXPECT_FALSE(SyncEditOfficersToRealm(table.data(), 0));
  // A count of 3 covers entries 0 to 2, so slot 2 is the last one written and entry 3 must keep
  // its fill.
  ASSERT_TRUE(SyncEditOfficersToRealm(table.data(), 3));
  EXPECT_STREQ(table[2].data.name, "Kan");
  EXPECT_EQ(table[2].appearance.model, 12);
  EXPECT_EQ(table[2].appearance.officer, 852);
  EXPECT_EQ(table[2].appearance.stats[0], 7);
  EXPECT_EQ(table[2].officer.wordB, 77);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[3])[0], 0xA5) << "only as many entries as given";

  // The buffer holds more entries than the realm has slots, so here the realm's limit ends the
  // copy and not the count: entry 1157 is written, entry 1158 is not.
  ASSERT_TRUE(SyncEditOfficersToRealm(table.data(), kEditOfficerEntryCount));
  EXPECT_NE(reinterpret_cast<const uint8_t*>(&table[kRealmEditSlots - 1])[0], 0xA5);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[kRealmEditSlots])[0], 0xA5)
      << "slots beyond the realm's officers are left alone";
  // The characters' defaults follow what the realm made of them.
  EXPECT_EQ(GetCharacterDefaultRecord(GetCharacterTable(), 852)->model, 12);
  // Row 849 lies just below slot 0's row 850, so a character outside the created officers is
  // compared with its default as well.
  EXPECT_EQ(GetCharacterDefaultRecord(GetCharacterTable(), 849)->model, Character(849)->model);
}

TEST_F(EditOfficerSyncTest, TheTableBuiltForTheRealmTakesTheRealmsPartsAndItsModeWord) {
  // Slot 1157 is the realm's last one, with character and officer 850 + 1157 = 2007. Using it
  // proves the build reaches the end of the range.
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 1157)->name, "Last");
  Character(850 + 1157)->model = 31;
  GetOfficerRecord(GetOfficerTable(), 850 + 1157)->master.wordB = 41;
  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  // Starting from -1, which is no valid mode, means the value checked below can only have been
  // stored by the build.
  int32_t mode = -1;
  ASSERT_TRUE(BuildEditOfficerTable(kEditWorkTableForRealm, table.data(), kEditOfficerEntryCount, &mode));
  EXPECT_EQ(mode, kEditWorkTableForRealm);
  EXPECT_STREQ(table[1157].data.name, "Last");
  EXPECT_EQ(table[1157].appearance.model, 31);
  EXPECT_EQ(table[1157].officer.wordB, 41);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[kRealmEditSlots])[0], 0xA5)
      << "the preview slots after the realm's are left alone";

  // The write-back leaves the same word.
  mode = -1;
  // The word is set back to -1 first, so the write-back has to store it itself instead of passing
  // on what the build left.
  ASSERT_TRUE(SyncEditOfficersToRealm(table.data(), kEditOfficerEntryCount, &mode));
  EXPECT_EQ(mode, kEditWorkTableForRealm);
}

TEST_F(EditOfficerSyncTest, TheTableBuiltForTheEditModeCopiesTheStoredOfficers) {
  // The stored block may already exist. The test allocates one only when there is none, and at its
  // end releases only a block it made itself.
  const bool made = GetEditDataBlock() == nullptr;
  if (made) {
    ASSERT_TRUE(AllocateEditDataBlock());
  }
  EditDataBlock* stored = GetEditDataBlock();
  std::strcpy(stored->officers[0].data.name, "First");
  std::strcpy(stored->officers[849].data.name, "Own");
  stored->officers[849].appearance.model = 19;
  stored->officers[849].officer.wordB = 23;
  // Entry 850 does not follow the 850 + n rule, which would lead to row 1700. Its look comes from
  // character 1701 and its officer fields from officer 851, so each source gets a value of its own
  // here.
  Character(1701)->model = 44;
  GetOfficerRecord(GetOfficerTable(), 851)->master.wordB = 55;

  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  int32_t mode = -1;
  ASSERT_TRUE(BuildEditOfficerTable(kEditWorkTableForEdit, table.data(), kEditOfficerEntryCount, &mode));
  EXPECT_EQ(mode, kEditWorkTableForEdit);
  EXPECT_STREQ(table[0].data.name, "First");
  // Comparing every byte also catches a copy that takes the three parts one by one and loses
  // something between them.
  EXPECT_EQ(std::memcmp(&table[849], &stored->officers[849], sizeof(EditOfficerRecord)), 0) << "whole entries";
  EXPECT_EQ(table[850].appearance.model, 44);
  EXPECT_EQ(table[850].officer.wordB, 55);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[850].data)[0], 0xA5) << "entry 850 keeps its data part";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[851])[0], 0xA5);

  // A table shorter than the stored officers takes what fits.
  std::vector<EditOfficerRecord> small(10);
  // The count of 10 has to bound the copy, since the stored block holds far more officers than
  // this buffer. The null mode pointer shows that the mode word is optional.
  ASSERT_TRUE(BuildEditOfficerTable(kEditWorkTableForEdit, small.data(), 10, nullptr));
  EXPECT_STREQ(small[0].data.name, "First");
  if (made) ReleaseEditDataBlock();
}

// The designers' parts of a build run after the officer entries, in order,
// and only for a build that took place.
TEST_F(EditOfficerSyncTest, EachBuildRunsTheDesignersPartsAfterItsEntries) {
  const bool made = GetEditDataBlock() == nullptr;
  if (made) {
    ASSERT_TRUE(AllocateEditDataBlock());
  }
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  // The hooks below capture nothing, so they can only reach static variables of the test. Statics
  // outlive a run, which is why the log is cleared before use.
  static std::string calls;
  static const EditOfficerRecord* built;
  static char nameSeen;
  calls.clear();
  realm->copyEditWorkPresets = [](int32_t mode) {
    // The mode is written into the log, so "presets1" stands for a build for the realm and
    // "presets0" for one for the edit mode.
    calls += "presets" + std::to_string(mode) + " ";
    // The first letter of entry 0 is read while the hook runs. It shows whether the officer
    // entries were already in place at that moment.
    nameSeen = built->data.name[0];
  };
  realm->linkEditOfficers = [] { calls += "link "; };
  realm->finishEditWorkTable = [] { calls += "finish "; };
  realm->refreshEditWorkPresets = [] { calls += "refresh "; };

  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  built = table.data();
  struct Case {
    const char* name;
    bool (*run)(EditOfficerRecord* table);
    bool result;
    const char* calls;
  };
  // Both builds take the presets first and finish last, and only the edit mode links the officers
  // in between. The write-back runs the realm's steps and then one refresh. A refused build must
  // leave the log empty, because the hooks would otherwise work on a table that was not built.
  const Case cases[] = {
      {"realm", [](EditOfficerRecord* t) { return BuildEditOfficerTable(kEditWorkTableForRealm, t, kEditOfficerEntryCount, nullptr); },
       true, "presets1 finish "},
      {"edit", [](EditOfficerRecord* t) { return BuildEditOfficerTable(kEditWorkTableForEdit, t, kEditOfficerEntryCount, nullptr); },
       true, "presets0 link finish "},
      {"unknown mode", [](EditOfficerRecord* t) { return BuildEditOfficerTable(2, t, kEditOfficerEntryCount, nullptr); },
       false, ""},
      {"no table", [](EditOfficerRecord*) { return BuildEditOfficerTable(kEditWorkTableForRealm, nullptr, 10, nullptr); },
       false, ""},
      {"sync", [](EditOfficerRecord* t) { return SyncEditOfficersToRealm(t, kEditOfficerEntryCount); },
       true, "presets1 finish refresh "},
  };
  for (const Case& c : cases) {
    calls.clear();
    // Clearing the table removes the name left by the previous case, so no case can pass on old
    // contents.
    std::memset(table.data(), 0, table.size() * sizeof(EditOfficerRecord));
    // The two sources get different first letters: E in the stored block that the edit mode
    // copies, R in the realm's own table. A build from the wrong source would show the other
    // letter.
    std::strcpy(GetEditDataBlock()->officers[0].data.name, "E");
    std::strcpy(GetEditOfficerTable()->officers[0].name, "R");
    nameSeen = 0;
    EXPECT_EQ(c.run(table.data()), c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
  // The presets are taken once the entries stand.
  calls.clear();
  // If the presets hook ran before the entries were copied, it would see the letter of an earlier
  // build. Building for the edit mode and then for the realm makes the expected letter change from
  // E to R.
  ASSERT_TRUE(BuildEditOfficerTable(kEditWorkTableForEdit, table.data(), kEditOfficerEntryCount, nullptr));
  EXPECT_EQ(nameSeen, 'E');
  ASSERT_TRUE(BuildEditOfficerTable(kEditWorkTableForRealm, table.data(), kEditOfficerEntryCount, nullptr));
  EXPECT_EQ(nameSeen, 'R');
  if (made) ReleaseEditDataBlock();
}

TEST_F(EditOfficerSyncTest, AnUnknownModeOrAMissingSourceBuildsNothing) {
  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  const std::vector<EditOfficerRecord> before = table;
  // Compares the whole table with the copy taken before any call, so even one byte written by a
  // refused build fails the test.
  auto unchanged = [&] { return std::memcmp(table.data(), before.data(), table.size() * sizeof(EditOfficerRecord)) == 0; };
  struct Case {
    int32_t mode;
    int32_t modeAfter;
  };
  // An unknown mode is refused, yet it is still stored through the pointer: the word goes from 7
  // to 2, -1 or 100 while the call returns false. Callers therefore cannot read success from the
  // mode word.
  for (const Case c : {Case{2, 2}, Case{-1, -1}, Case{100, 100}}) {
    int32_t mode = 7;
    EXPECT_FALSE(BuildEditOfficerTable(c.mode, table.data(), kEditOfficerEntryCount, &mode)) << c.mode;
    EXPECT_EQ(mode, c.modeAfter) << "only the mode word changes";
    EXPECT_TRUE(unchanged());
  }
  int32_t mode = 7;
  // A null table or a count of 0 is turned down before the mode is stored, so the word stays 7,
  // unlike with an unknown mode.
  EXPECT_FALSE(BuildEditOfficerTable(kEditWorkTableForRealm, nullptr, 10, &mode));
  EXPECT_FALSE(BuildEditOfficerTable(kEditWorkTableForRealm, table.data(), 0, &mode));
  EXPECT_EQ(mode, 7);

  // Without the stored edit block the edit mode has nothing to build from.
  const bool had = GetEditDataBlock() != nullptr;
  // The block has to be gone for this check. If there was one before, a new one is allocated at
  // the end so that later users find a block again.
  if (had) ReleaseEditDataBlock();
  EXPECT_FALSE(BuildEditOfficerTable(kEditWorkTableForEdit, table.data(), kEditOfficerEntryCount, &mode));
  EXPECT_EQ(mode, 7);
  EXPECT_TRUE(unchanged());
  if (had) {
    ASSERT_TRUE(AllocateEditDataBlock());
  }
}

TEST_F(EditOfficerSyncTest, TheImportTakesOnlyTheReceivedOfficers) {
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 852)->name, "Rec");
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 1157)->name, "Last");
  // Entry 852 draws on character 850 + 852 = 1702, and entry 1157 on officer 850 + 1157 = 2007.
  // These are the first and the last entry the import fills.
  Character(1702)->model = 33;
  GetOfficerRecord(GetOfficerTable(), 2007)->master.wordB = 41;
  // Unlike the write-back, the import must not refresh the character defaults. The old default is
  // kept here because the character's own model has just been changed to 33.
  const int16_t keptModel = GetCharacterDefaultRecord(GetCharacterTable(), 1702)->model;

  std::vector<EditOfficerRecord> table(kEditOfficerEntryCount);
  for (EditOfficerRecord& entry : table) std::memset(&entry, 0xA5, sizeof(entry));
  EXPECT_FALSE(CopyRealmEditOfficers(nullptr, kEditOfficerEntryCount));
  // Entry 1157 needs room for 1158 entries, so a count of 1157 is refused as a whole. The next
  // check shows that entry 852 was not written before the refusal.
  EXPECT_FALSE(CopyRealmEditOfficers(table.data(), kRealmEditSlots - 1)) << "too small for the last entry";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[852])[0], 0xA5);

  ASSERT_TRUE(CopyRealmEditOfficers(table.data(), kEditOfficerEntryCount));
  EXPECT_STREQ(table[852].data.name, "Rec");
  EXPECT_EQ(table[852].appearance.model, 33);
  EXPECT_STREQ(table[1157].data.name, "Last");
  EXPECT_EQ(table[1157].officer.wordB, 41);
  // Entries 851 and 1158 are the neighbours on either side of the imported range 852 to 1157, so
  // an error of one at either end would overwrite a fill byte.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[851])[0], 0xA5) << "the officer files and the scratch entry stay";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table[1158])[0], 0xA5);
  EXPECT_EQ(GetCharacterDefaultRecord(GetCharacterTable(), 1702)->model, keptModel) << "the defaults stay";
}

// A created officer in its 208-byte preset form, as another game hands it.
std::vector<uint8_t> PresetBytes(const EditOfficerRecord& record) {
  std::vector<uint8_t> bytes(kEditOfficerPresetBytes);
  // The serializer takes a pointer to a record it may change, while the argument is const, so a
  // copy is handed over.
  EditOfficerRecord copy = record;
  CArchive archive;
  // The archive writes straight into the vector, which must therefore have its full size before
  // the archive is opened.
  EXPECT_TRUE(archive.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(SerializeEditOfficerPreset(archive, &copy));
  return bytes;
}

EditOfficerRecord ReceivedOfficer(const char* name, uint16_t extraFlags) {
  EditOfficerRecord record;
  // The record is a plain local, so all its parts are initialized first. The flags are then added
  // with OR below, which keeps the in-use bit that the import asks for.
  EditOfficer::InitWithParts(&record);
  SetEditOfficerInUse(&record.data, true);
  record.data.flags = static_cast<uint16_t>(record.data.flags | extraFlags);
  SetEditOfficerName(&record.data, name);
  record.appearance.model = 31;
  record.appearance.officer = 17;  // another game's officer: replaced
  record.officer.wordB = 55;
  // The import keeps this 9 only when flag 0x40 is set. Without the flag the slot's officer ends
  // up with 24 instead.
  record.officer.byteG = 9;
  return record;
}

TEST_F(EditOfficerSyncTest, AReceivedOfficerIsStoredIntoItsSlot) {
  struct Case {
    const char* name;
    uint16_t flags;
    int8_t byteG;
  } const cases[] = {{"without values of its own", 0, 24}, {"with its own values", 0x40, 9}};
  // Both cases go into slot 5, so the second import also has to replace what the first one stored,
  // taking byteG from 24 to 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = PresetBytes(ReceivedOfficer("Ryo", c.flags));
    ASSERT_TRUE(ImportSerializedEditOfficer(bytes.data(), static_cast<uint32_t>(bytes.size()), 5));
    EXPECT_STREQ(GetEditOfficerEntry(GetEditOfficerTable(), 5)->name, "Ryo");
    EXPECT_EQ(Character(855)->model, 31);
    // The sender's reference 17 means nothing in this realm. Slot 5 gets its own officer, 850 + 5
    // = 855, and its own person, 1020 + 5 = 1025.
    EXPECT_EQ(Character(855)->officer, 855) << "the slot's own realm officer";
    EXPECT_EQ(Character(855)->person, 1025);
    EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 855)->master.wordB, 55);
    EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 855)->master.byteG, c.byteG);
    // Officer 17 exists here too, so following the received reference would overwrite an unrelated
    // officer with the 55.
    EXPECT_NE(GetOfficerRecord(GetOfficerTable(), 17)->master.wordB, 55) << "not the sender's officer";
  }
}

TEST_F(EditOfficerSyncTest, ABadReceivedOfficerWritesNothing) {
  // The name and the model belong to slot 6, the target of most cases below. Both must survive
  // each refused import.
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 6)->name, "Kept");
  const int16_t model = Character(856)->model;
  const std::vector<uint8_t> good = PresetBytes(ReceivedOfficer("New", 0));
  EditOfficerRecord unused = ReceivedOfficer("Off", 0);
  SetEditOfficerInUse(&unused.data, false);
  std::vector<uint8_t> openName = good;
  // The name's 13 bytes follow the two-byte flags word in the stream.
  std::memset(openName.data() + 2, 'x', kEditNameBytes);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // The size is passed apart from the bytes, so the short case can claim 207 bytes while the
    // buffer still holds the full 208.
    uint32_t size;
    int32_t slot;
  } const cases[] = {
      {"short data", good, kEditOfficerPresetBytes - 1, 6},
      {"a slot before the first", good, kEditOfficerPresetBytes, -1},
      {"a slot past the last", good, kEditOfficerPresetBytes, kEditOfficerEntryCount},
      {"no officer", PresetBytes(unused), kEditOfficerPresetBytes, 6},
      {"a name without its end", openName, kEditOfficerPresetBytes, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ImportSerializedEditOfficer(c.bytes.data(), c.size, c.slot));
    EXPECT_STREQ(GetEditOfficerEntry(GetEditOfficerTable(), 6)->name, "Kept");
    EXPECT_EQ(Character(856)->model, model);
  }
  // A null pointer is refused even though the size and the slot given with it are valid.
  EXPECT_FALSE(ImportSerializedEditOfficer(nullptr, kEditOfficerPresetBytes, 6));
}

TEST_F(EditOfficerSyncTest, AScenariosExtraOfficersFillThePlacesUpToTheLast) {
  // One record more than the 306 places 852..1157, then a stray byte.
  const std::vector<uint8_t> one = PresetBytes(ReceivedOfficer("Extra", 0));
  std::vector<uint8_t> file;
  // With places 852 to 1157 the bound is 1157 - 852 + 2 = 307 records, one more than fit. The
  // import must stop by itself after 306.
  for (int32_t n = 0; n < kLastEditPlace - kFirstEditPlace + 2; ++n) file.insert(file.end(), one.begin(), one.end());
  file.push_back(0);
  // Slot 1158 is where the surplus record would land if the import went by the length of the data
  // alone.
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 1158)->name, "Kept");
  EXPECT_EQ(ImportScenarioExtraOfficers(file), kLastEditPlace - kFirstEditPlace + 1);
  EXPECT_STREQ(GetEditOfficerEntry(GetEditOfficerTable(), 852)->name, "Extra");
  EXPECT_STREQ(GetEditOfficerEntry(GetEditOfficerTable(), 1157)->name, "Extra");
  EXPECT_STREQ(GetEditOfficerEntry(GetEditOfficerTable(), 1158)->name, "Kept") << "past the last place";
  EXPECT_EQ(ImportScenarioExtraOfficers({}), 0);
  // One byte less than a record counts as no officer, and the call returns 0 instead of storing a
  // part of one.
  EXPECT_EQ(ImportScenarioExtraOfficers(std::span(one.data(), one.size() - 1)), 0) << "no whole record";
}

// The received officer is taken whole or not at all: without one of the
// three tables it lands in, the import fails and leaves the other two.
TEST_F(EditOfficerSyncTest, AnImportWithoutItsTablesWritesNothing) {
  const std::vector<uint8_t> good = PresetBytes(ReceivedOfficer("New", 0));
  // Each case names one of the tables the import writes, with the functions that take it away and
  // bring it back.
  struct Case {
    const char* name;
    void (*release)();
    bool (*allocate)();
  } const cases[] = {
      {"no edit officer table", &ReleaseEditOfficerTable, &AllocateEditOfficerTable},
      {"no character table", &ReleaseCharacterTable, &AllocateCharacterTable},
      {"no officer table", &ReleaseOfficerTable, &AllocateOfficerTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables are marked before one of them is released. The import would change all three
    // values, so an unchanged value shows that nothing was written.
    if (EditOfficerTable* edit = GetEditOfficerTable()) std::strcpy(GetEditOfficerEntry(edit, 6)->name, "Kept");
    if (CharacterTable* characters = GetCharacterTable()) GetCharacterRecord(characters, 856)->model = 4;
    if (OfficerTable* officers = GetOfficerTable()) GetOfficerRecord(officers, 856)->master.wordB = 3;
    c.release();
    EXPECT_FALSE(ImportSerializedEditOfficer(good.data(), kEditOfficerPresetBytes, 6));
    // The getter gives null for the released table, so these conditions leave just the two
    // remaining tables to check.
    if (EditOfficerTable* edit = GetEditOfficerTable()) {
      EXPECT_STREQ(GetEditOfficerEntry(edit, 6)->name, "Kept");
    }
    if (CharacterTable* characters = GetCharacterTable()) {
      EXPECT_EQ(GetCharacterRecord(characters, 856)->model, 4);
    }
    if (OfficerTable* officers = GetOfficerTable()) {
      EXPECT_EQ(GetOfficerRecord(officers, 856)->master.wordB, 3);
    }
    // The table must be back before the next round, which expects to lose only its own, and before
    // the fixture is torn down.
    ASSERT_TRUE(c.allocate());
  }
}

// Created officers of slots 0..4 copying master rows that name officers of
// both groups, and extra entries naming officers for slots 852..854.
class EditOfficerPlacementTest : public EditOfficerSyncTest {
 protected:
  struct Slot {
    int32_t slot;
    uint16_t flags;  // bit 0 in use, bit 2 registered
    int32_t officer;  // named by master row = officer
  };
  // Officer 200 is the one of group B; the others belong to group A. Slot 3 is registered but not
  // in use, which checks that the registered bit alone does not place anyone.
  static constexpr Slot kSlots[] = {
      {0, 0x5, 10},   // group A, registered
      {1, 0x1, 20},   // group A
      {2, 0x1, 200},  // group B
      {3, 0x4, 30},   // not in use
      {4, 0x5, 40},   // group A, registered; also named by extra entry 0
  };
  // Sets flags, references, officer states and extra entries back to the same start. A placement
  // changes them, so this has to run before every placement.
  void Prepare() {
    EditOfficerTable* edit = GetEditOfficerTable();
    for (const Slot& s : kSlots) {
      edit->officers[s.slot].flags = s.flags;
      // The reference is a character row, and that row's character names the officer. Row and
      // officer get the same number here, so slot 1 with reference 20 leads to officer 20.
      edit->officers[s.slot].reference = static_cast<int16_t>(s.officer);
      Character(s.officer)->officer = static_cast<int16_t>(s.officer);
      // Named officers start in state 1 and the created ones in state 0, so a hand-over shows as a
      // change on both sides.
      OfficerAt(s.officer)->live.state = 1;
      OfficerAt(850 + s.slot)->live.state = 0;
    }
    for (int32_t officer : {50, 60}) OfficerAt(officer)->live.state = 1;
    // Extra entry n goes with slot 852 + n and officer 1702 + n. Slot 853 is in use and slot 854
    // is not, so of entries 1 and 2 only the first can be placed.
    edit->officers[853].flags = 0x1;
    edit->officers[854].flags = 0;
    for (int32_t officer : {1702, 1703, 1704}) OfficerAt(officer)->live.state = 0;
    extra_.assign(kLateScenarioEntryCount, ScenarioOfficerEntry{});
    // 0xFFFF is -1 in 16 bits and names no officer. A zeroed entry would name officer 0 instead.
    for (ScenarioOfficerEntry& entry : extra_) entry.word2 = 0xFFFF;
    extra_[0].word2 = 40;
    extra_[1].word2 = 50;
    extra_[2].word2 = 60;
  }
  static OfficerRecord* OfficerAt(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }
  // Officer `officer` handed his place to `by`.
  static bool Replaced(int32_t officer, int32_t by) {
    // Both halves are required: the old officer at -1 and the created one at 1. One without the
    // other is not counted as a replacement.
    return OfficerAt(officer)->live.state == -1 && OfficerAt(by)->live.state == 1;
  }
  std::vector<ScenarioOfficerEntry> extra_;
};

TEST_F(EditOfficerPlacementTest, EachGroupsSettingDecidesWhoseOfficersAreReplaced) {
  struct Case {
    const char* name;
    EditOfficerPlacement settings;
    bool slot0, slot1, slot2;  // replaced
    // With the check on, a refused slot in use loses its reference, so slot 1 ends at -1 in the
    // first case. In the other two it is placed and keeps 20.
    int32_t slot1Row;          // slot 1's master row afterwards
  } const kCases[] = {
      {"play: A registered only, B all", {1, 0, 1, true}, true, false, true, -1},
      {"configuration: A all, B registered only", {0, 2, 2, false}, true, true, false, 20},
      {"play: A all, B none", {0, 3, 1, true}, true, true, false, 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Prepare();
    // A group's setting of 0 takes all its officers, 3 takes none, and a setting equal to
    // registeredOnly takes the registered ones. In the first case A is 1 and registeredOnly is 1,
    // so slot 0 with flags 0x5 is placed and slot 1 with 0x1 is not.
    PlaceEditOfficersInRealm(c.settings, extra_);
    EXPECT_EQ(Replaced(10, 850), c.slot0);
    EXPECT_EQ(Replaced(20, 851), c.slot1);
    EXPECT_EQ(Replaced(200, 852), c.slot2);
    EXPECT_EQ(GetEditOfficerTable()->officers[1].reference, c.slot1Row);
    EXPECT_FALSE(Replaced(30, 853)) << "a slot not in use replaces nobody";
  }
  // Check mode drops the row of a group the setting refuses, B's here.
  Prepare();
  PlaceEditOfficersInRealm({0, 3, 1, true}, extra_);
  EXPECT_EQ(GetEditOfficerTable()->officers[2].reference, -1);
}

TEST_F(EditOfficerPlacementTest, ExtraEntriesSkipTheReplacedAndTheEmptySlots) {
  Prepare();
  // Both groups take all officers here, so slot 4 is placed before the extra entries are looked
  // at, and entry 0 finds officer 40 already replaced.
  PlaceEditOfficersInRealm({0, 0, 1, false}, extra_);
  EXPECT_TRUE(Replaced(40, 854)) << "slot 4 took officer 40 first";
  EXPECT_EQ(OfficerAt(1702)->live.state, 0) << "extra entry 0 names an officer already replaced";
  // Entry 1 belongs to slot 853, whose officer is 850 + 853 = 1703. This is not officer 853, who
  // belongs to slot 3.
  EXPECT_TRUE(Replaced(50, 1703));
  EXPECT_EQ(OfficerAt(60)->live.state, 1) << "slot 854 holds no created officer";
  EXPECT_EQ(OfficerAt(1704)->live.state, 0);
}

// Which record's group settings the placement follows: the edit scenario's
// play record before the realm game configuration, each with its own
// registered-only value and check mode.
TEST_F(EditOfficerPlacementTest, SettingsComeFromThePlayRecordBeforeTheConfiguration) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  static bool playExists;
  static bool configExists;
  realm->editScenarioPlayGroups = [](int32_t* a, int32_t* b) {
    // Without its record the hook returns false and leaves both outputs alone, so the reader has
    // to go by the result and not by the values.
    if (!playExists) return false;
    *a = 1;
    *b = 0;
    return true;
  };
  realm->realmConfigGroups = [](int32_t* a, int32_t* b) {
    if (!configExists) return false;
    *a = 0;
    *b = 2;
    return true;
  };
  // The value for registered only depends on the source: 1 with the play record, 2 with the
  // configuration. The check is on only with the play record.
  struct Case {
    const char* name;
    bool play, config;
    bool read;
    EditOfficerPlacement expected;
  } const kCases[] = {
      {"play record only", true, false, true, {1, 0, 1, true}},
      {"both: the play record wins", true, true, true, {1, 0, 1, true}},
      {"configuration only", false, true, true, {0, 2, 2, false}},
      {"neither", false, false, false, {7, 7, 7, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    playExists = c.play;
    configExists = c.config;
    // The sevens stand for whatever the caller had there before. When neither record exists the
    // read returns false and must leave them in place.
    EditOfficerPlacement settings{7, 7, 7, true};
    EXPECT_EQ(ReadEditOfficerPlacement(&settings), c.read);
    EXPECT_EQ(settings.groupA, c.expected.groupA);
    EXPECT_EQ(settings.groupB, c.expected.groupB);
    EXPECT_EQ(settings.registeredOnly, c.expected.registeredOnly);
    EXPECT_EQ(settings.check, c.expected.check);
  }
  EXPECT_FALSE(ReadEditOfficerPlacement(nullptr));

  // The configuration's settings placed: A all, B registered only.
  playExists = false;
  configExists = true;
  Prepare();
  // This form takes no settings and reads them from the records itself, returning false when there
  // are none.
  EXPECT_TRUE(PlaceEditOfficersInRealm(extra_));
  EXPECT_TRUE(Replaced(10, 850));
  EXPECT_TRUE(Replaced(20, 851));
  // Slot 2 is in use but not registered, and the configuration's 2 for group B asks for registered
  // officers only.
  EXPECT_FALSE(Replaced(200, 852));
  EXPECT_EQ(GetEditOfficerTable()->officers[1].reference, 20) << "no check without the play record";

  // With neither record nobody is placed.
  configExists = false;
  Prepare();
  EXPECT_FALSE(PlaceEditOfficersInRealm(extra_));
  EXPECT_FALSE(Replaced(10, 850));
  // Officer 1703 would come from extra entry 1, so the extra entries are skipped as well when no
  // settings can be read.
  EXPECT_EQ(OfficerAt(1703)->live.state, 0);
}

// ------------------------------------------------------ the marked edit animal

// The shell's edit work table as the realm reaches it: the parts the view
// must name, and the 200 animals the marked one is copied from.
struct MarkedAnimalWorkBlock {
  EditOfficerRecord officers[kEditWorkOfficerCount];
  EditSoldierRecord soldiers[kEditWorkSoldierCount];
  EditHorseRecord horses[kEditWorkHorseCount];
  EditFlagRecord flags[kEditWorkFlagCount];
  EditOfficerRecord reference;
  float styleSizes[kEditStyleSizeCount];
  float triples[kEditShapeTripleCount][3];
};
// The hook below is a plain function and finds the block through this pointer. Setting it to null
// is how a test takes the work table away.
MarkedAnimalWorkBlock* g_markedWork = nullptr;

bool DescribeMarkedWork(EditWorkBlockView* view) {
  MarkedAnimalWorkBlock* b = g_markedWork;
  if (b == nullptr) return false;
  view->officers = b->officers;
  view->soldiers = b->soldiers;
  view->horses = b->horses;
  view->flags = b->flags;
  // The block holds no armies, so the view reports none instead of leaving the count unset.
  view->armyCount = 0;
  view->reference = &b->reference;
  view->styleSizes = b->styleSizes;
  view->shapeTriples = b->triples;
  return true;
}

// Gives the tests a stored edit block, an animal table and a work table in which each animal can
// be told apart by its bytes or its value9. Tables that already exist are used as they are, and
// only those made here are released.
class MarkedEditAnimalTest : public EditOfficerSyncTest {
 protected:
  void SetUp() override {
    EditOfficerSyncTest::SetUp();
    madeBlock_ = GetEditDataBlock() == nullptr;
    if (madeBlock_) {
      ASSERT_TRUE(AllocateEditDataBlock());
    }
    madeAnimals_ = GetAnimalTable() == nullptr;
    if (madeAnimals_) {
      ASSERT_TRUE(AllocateAnimalTable());
    }
    // Static storage keeps the block alive after this function returns, since the pointer and the
    // hook go on using it. It also lasts from test to test, so it is cleared each time.
    static MarkedAnimalWorkBlock work{};
    std::memset(&work, 0, sizeof work);
    g_markedWork = &work;
    services_->editWorkBlock = &DescribeMarkedWork;
    block_ = GetEditDataBlock();
    // Bit 0 of the first byte means in use and bit 1 means marked, so 1 is an ordinary animal,
    // while 2 and 3 are both marked.
    for (int32_t n = 0; n < kEditHorseCount; ++n) FirstByte(&block_->horses[n]) = 1;  // in use, none marked
    // Animal n is filled with the byte n + 1, so animal 7 consists of 8s. The highest of the 200
    // is 200, which still fits a byte and differs from the 0xE1 used below.
    for (int32_t n = 0; n < kEditWorkHorseCount; ++n) std::memset(&work.horses[n], n + 1, sizeof(EditHorseRecord));
    // 0xE1 has bit 1 clear, so the current animal does not count as marked itself. This has to
    // follow the loop above, which writes to the same entry.
    std::memset(&block_->horses[kCurrentEditAnimal], 0xE1, sizeof(EditHorseRecord));
    // Each record carries its own row number: row 37 holds 1037 and row 70 holds 1070, so a value
    // shows where it was copied from.
    for (int32_t r = 0; r < kAnimalRecordCount; ++r) Animal(r)->value9 = static_cast<uint32_t>(1000 + r);
  }
  void TearDown() override {
    // The pointer is cleared before anything is released, so the hook reports no work table from
    // here on.
    g_markedWork = nullptr;
    if (madeAnimals_) ReleaseAnimalTable();
    if (madeBlock_) ReleaseEditDataBlock();
    EditOfficerSyncTest::TearDown();
  }
  static uint8_t& FirstByte(EditHorseRecord* horse) { return *reinterpret_cast<uint8_t*>(horse); }
  static AnimalRecord* Animal(int32_t row) { return GetAnimalRecord(GetAnimalTable(), row); }
  const EditHorseRecord& Current() const { return block_->horses[kCurrentEditAnimal]; }

  EditDataBlock* block_ = nullptr;
  bool madeBlock_ = false;
  bool madeAnimals_ = false;
};

TEST_F(MarkedEditAnimalTest, TheFirstMarkedAnimalBecomesTheCurrentOneWithItsValues) {
  // Two marked animals: the lower index wins.
  FirstByte(&block_->horses[7]) = 3;
  FirstByte(&block_->horses[90]) = 2;
  // The source record is saved before the call, so the comparison does not rest on it staying
  // unchanged.
  const AnimalRecord expected = *Animal(kFirstEditAnimalRecord + 7);
  CopyMarkedEditEntry();
  EXPECT_EQ(std::memcmp(&Current(), &g_markedWork->horses[7], sizeof(EditHorseRecord)), 0)
      << "animal 7 of the work table over the current animal";
  EXPECT_EQ(std::memcmp(Animal(kFirstEditAnimalRecord + kCurrentEditAnimal), &expected, sizeof(AnimalRecord)), 0)
      << "record 37 over record 70";
  EXPECT_EQ(Animal(kFirstEditAnimalRecord + 90)->value9, 1000u + 120u) << "the other records are left";
}

TEST_F(MarkedEditAnimalTest, WithoutAMarkedAnimalTheCurrentOneKeepsItsContents) {
  FirstByte(&block_->horses[5]) = 1;  // in use only
  CopyMarkedEditEntry();
  EXPECT_EQ(FirstByte(const_cast<EditHorseRecord*>(&Current())), 0xE1);
  // The current animal's record is row 30 + 40 = 70, so 1070 is the value it was set up with.
  EXPECT_EQ(Animal(kFirstEditAnimalRecord + kCurrentEditAnimal)->value9, 1070u);
  // Without the work table the values are still taken; the entry stays.
  FirstByte(&block_->horses[2]) = 2;
  g_markedWork = nullptr;
  CopyMarkedEditEntry();
  EXPECT_EQ(FirstByte(const_cast<EditHorseRecord*>(&Current())), 0xE1);
  // Animal 2 is marked, so the values come from row 30 + 2 = 32. The animal's entry itself is
  // copied from the work table and stays at 0xE1 without one.
  EXPECT_EQ(Animal(kFirstEditAnimalRecord + kCurrentEditAnimal)->value9, 1032u);
}

// ------------------------------------------- the free battles' created officers

TEST_F(MarkedEditAnimalTest, TheFreeBattlesCreatedOfficersFollowTheWorkTableAndLoseTheirCopies) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  static int32_t builds;
  static bool builtBeforeStates;
  builds = 0;
  builtBeforeStates = false;
  // The table is rebuilt first: slots 3 and 849 in use, slot 4 not, every
  // entry copying a character.
  realm->buildEditWorkTable = [] {
    ++builds;
    if (g_markedWork == nullptr) return false;
    // Officer 853 still has the 7 given below if the table is built before the states are written.
    // A reset in the other order would already have changed it.
    builtBeforeStates = OfficerAt(853)->live.state == 7;
    for (EditOfficerRecord& entry : g_markedWork->officers) {
      entry.data.flags = 0;
      // Each entry starts out copying row 12, so the -1 checked at the end must come from the
      // reset, after this hook has run.
      entry.data.reference = 12;
    }
    g_markedWork->officers[3].data.flags = 0x1;
    // Slot 849 belongs to officer 850 + 849 = 1699, the last one the reset may touch. Officer 1700
    // just after him has to keep his values.
    g_markedWork->officers[849].data.flags = 0x3;
    return true;
  };
  for (int32_t officer : {853, 854, 1699, 1700}) {
    // State 7 and class 2 match none of the values the reset writes, so both a missed officer and
    // one changed by mistake are noticed.
    OfficerAt(officer)->live.state = 7;
    OfficerAt(officer)->live.officerClass = 2;
  }
  FirstByte(&block_->horses[6]) = 2;  // the marked animal
  Character(900)->person = 0;

  ResetEditOfficersInRealm();
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(builtBeforeStates) << "the states follow the rebuilt table";
  EXPECT_EQ(std::memcmp(&Current(), &g_markedWork->horses[6], sizeof(EditHorseRecord)), 0)
      << "the marked animal is taken";
  // Character 900 is n = 50, which gives person 1020 + 50 = 1070 in place of the 0 set above.
  EXPECT_EQ(Character(900)->person, 1070) << "character 850 + n is person 1020 + n";
  struct Case {
    int32_t officer;
    int8_t state;
    int8_t position;
  } cases[] = {
      {853, 1, 5},    // slot 3 in use
      {854, -1, -1},  // slot 4 empty: out of play
      {1699, 1, 5},   // the last slot
      {1700, 7, 2},   // past the created officers: untouched
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OfficerAt(c.officer)->live.state, c.state) << c.officer;
    EXPECT_EQ(OfficerAt(c.officer)->live.officerClass, c.position) << c.officer;
  }
  // The first and the last entry of the work table are included, so the references must be cleared
  // beyond the slots in use and up to the table's end.
  for (int32_t i : {0, 3, 849, kEditWorkOfficerCount - 1}) {
    EXPECT_EQ(g_markedWork->officers[i].data.reference, -1) << "entry " << i;
  }

  // Without the work table no created officer is in play.
  g_markedWork = nullptr;
  // The build hook now returns false. Officer 853 was put in play by the first reset, so the -1
  // below shows that the second one takes him out again.
  ResetEditOfficersInRealm();
  EXPECT_EQ(OfficerAt(853)->live.state, -1);
  EXPECT_EQ(OfficerAt(853)->live.officerClass, -1);
}

}  // namespace edit_officer_sync
}  // namespace
