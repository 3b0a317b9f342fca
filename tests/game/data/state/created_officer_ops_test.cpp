// Sections: completion, write-through, repairs, counts and equality tests,
// army packages and forms.

#include "game/data/state/created_officer_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Compares the whole object, padding included, so it notices a stray write to a byte that no named
// field check would cover. T has to be trivially copyable for this to mean anything.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Gives each test its own initialised block, in which no officer or army is in use yet.
std::unique_ptr<EditDataBlock> MakeCreatedOfficerBlock() {
  auto block = std::make_unique<EditDataBlock>();
  InitEditDataBlock(block.get());
  return block;
}

// Tests write the few type records they look up after this construction, since constructing again
// could replace their values.
std::unique_ptr<WeaponTypeTable> MakeTypes() {
  auto types = std::make_unique<WeaponTypeTable>();
  ConstructWeaponTypeTable(types.get());
  return types;
}

// Several operations below skip an officer that is not marked in use, so a test has to call this
// before it expects a change.
void Use(EditOfficerRecord& record) { SetEditOfficerInUse(&record.data, true); }

// ------------------------------------------------------------- completion

TEST(CreatedOfficerCompletion, FillsCharacterAndOfficerPartsFromWeaponType) {
  auto types = MakeTypes();
  // The four values cover the limits: 0 and 100 are taken over, 120 is too large, and 50 lies
  // between.
  const uint8_t stats[4] = {120, 50, 0, 100};
  std::memcpy(types->records[7].stats, stats, sizeof stats);

  CharacterRecord character{};
  character.weaponType = 7;
  // A flag set beforehand shows that completion adds its own bits to the word and does not replace
  // it.
  character.flags = 1u << 20;
  character.stats[0] = 33;
  OfficerMasterPart officer{};
  InitOfficerMasterPart(&officer);
  officer.wordA = 9;
  // This is the value that must survive, because the weapon type offers 120 for the same place.
  officer.valueGroup[0] = 77;
  ConvertEditOfficer(&character, &officer, types.get());

  EXPECT_EQ(character.rank, 1);
  // Of the two stats checked, index 4 is set to a fixed 400 while index 0 keeps the 33 stored
  // above.
  EXPECT_EQ(character.stats[4], 400);
  EXPECT_EQ(character.stats[0], 33);
  EXPECT_EQ(character.value27, 5);
  EXPECT_EQ(character.value29, -1);
  EXPECT_EQ(character.byte31, 1);
  EXPECT_EQ(character.animal, 0);
  EXPECT_EQ(character.byte35, 0);
  EXPECT_EQ(character.byte36, 4);
  EXPECT_EQ(character.flags, (1u << 20) | kCreatedOfficerFlagBits);
  EXPECT_EQ(officer.wordA, -1);
  EXPECT_EQ(officer.byteE, 0);
  EXPECT_EQ(officer.byteF, 0);
  // 120 is above 100: that value keeps what it held.
  const uint8_t expected[4] = {77, 50, 0, 100};
  EXPECT_EQ(std::memcmp(officer.valueGroup, expected, 4), 0);
}

TEST(CreatedOfficerCompletion, WeaponTypeOutsideTableLeavesValueGroup) {
  auto types = MakeTypes();
  // These types lie below the table, at 125 and far past it. The fixed defaults must still be
  // written; just the value group, which comes from the type record, is left alone.
  for (const int16_t type : {int16_t{-1}, int16_t{125}, int16_t{3000}}) {
    // This conversion takes an appearance block where the test above passed a character record;
    // both forms fill in the same fields.
    EditAppearanceBlock appearance{};
    appearance.weaponType = type;
    OfficerMasterPart officer{};
    officer.valueGroup[2] = 42;
    ConvertEditOfficer(&appearance, &officer, types.get());
    EXPECT_EQ(appearance.rank, 1) << type;
    EXPECT_EQ(officer.wordA, -1) << type;
    EXPECT_EQ(officer.valueGroup[2], 42) << type;
  }
  // No table at all, and null parts, are not an error either.
  EditAppearanceBlock appearance{};
  OfficerMasterPart officer{};
  ConvertEditOfficer(&appearance, &officer, nullptr);
  EXPECT_EQ(appearance.byte36, 4);
  // A bare nullptr would not say which kind of record is meant, so the cast picks the appearance
  // form.
  ConvertEditOfficer(static_cast<EditAppearanceBlock*>(nullptr), &officer, types.get());
}

TEST(CreatedOfficerCompletion, ApplyEditOfficersTouchesOnlyUsedOfficers) {
  auto types = MakeTypes();
  auto block = MakeCreatedOfficerBlock();
  // With no officer in use the call must leave the block identical byte for byte, so a full copy
  // is kept for comparison.
  auto before = std::make_unique<EditDataBlock>(*block);
  ApplyEditOfficers(block.get(), types.get());
  EXPECT_TRUE(SameBytes(*block, *before));

  Use(block->officers[4]);
  ApplyEditOfficers(block.get(), types.get());
  EXPECT_EQ(block->officers[4].appearance.byte36, 4);
  EXPECT_EQ(block->officers[4].officer.wordA, -1);
  // Officer 5 was not marked in use and must keep its 0 while its neighbour 4 is completed.
  EXPECT_EQ(block->officers[5].appearance.byte36, 0);
}

// Entry i belongs to person 850 + i, so entry 3 writes record 853 and entry 1199 writes record
// 2049. Entry 4 is unused, so record 854 keeps its constructed values, including the -1 in byteF.
TEST(CreatedOfficerCompletion, ApplyEditOfficerTableWritesPersonsOfUsedEntries) {
  auto types = MakeTypes();
  auto entries = std::make_unique<EditOfficerTable>();
  InitEditOfficerTable(entries.get());
  auto characters = std::make_unique<CharacterTable>();
  ConstructCharacterTable(characters.get());
  auto officers = std::make_unique<OfficerTable>();
  ConstructOfficerTable(officers.get());
  SetEditOfficerInUse(&entries->officers[3], true);
  SetEditOfficerInUse(&entries->officers[1199], true);

  ApplyEditOfficerTable(entries.get(), characters.get(), officers.get(), types.get());
  EXPECT_EQ(characters->records[853].byte36, 4);
  EXPECT_EQ(characters->records[2049].byte36, 4);
  EXPECT_EQ(officers->records[853].master.byteF, 0);
  EXPECT_EQ(characters->records[854].byte36, 0);
  EXPECT_EQ(officers->records[854].master.byteF, -1);
}

// Adds nothing to the base fixture; it gives the test of the global tables its own suite name.
class CreatedOfficerHeapTest : public SingletonHeapTest {};

TEST_F(CreatedOfficerHeapTest, ApplyEditOfficersUsesGlobalTables) {
  ApplyEditOfficers();  // nothing allocated: nothing to do
  // The form without arguments finds the block and the type table through their global getters, so
  // both must be allocated before the second call can do anything.
  ASSERT_TRUE(AllocateEditDataBlock());
  ASSERT_TRUE(AllocateWeaponTypeTable());
  GetWeaponTypeTable()->records[2].stats[1] = 60;
  EditOfficerRecord& record = GetEditDataBlock()->officers[0];
  Use(record);
  record.appearance.weaponType = 2;
  ApplyEditOfficers();
  EXPECT_EQ(record.officer.valueGroup[1], 60);
  // What the test allocated is released again in reverse order.
  ReleaseWeaponTypeTable();
  ReleaseEditDataBlock();
}

// ----------------------------------------------------------- write-through

class CreatedOfficerWriteThrough : public ::testing::Test {
 protected:
  // The edit block is already initialised by its member initialiser. The two tables are merely
  // allocated there, so they need constructing before a test writes to them.
  void SetUp() override {
    ConstructCharacterTable(characters.get());
    ConstructOfficerTable(officers.get());
  }
  std::unique_ptr<EditDataBlock> block = MakeCreatedOfficerBlock();
  std::unique_ptr<CharacterTable> characters = std::make_unique<CharacterTable>();
  std::unique_ptr<OfficerTable> officers = std::make_unique<OfficerTable>();
};

TEST_F(CreatedOfficerWriteThrough, EveryOfficerBecomesBlankAndIsWrittenThrough) {
  // The next lines leave a mark in several parts of the block and in one character record. Marks
  // in the officers, soldiers and armies must vanish, and those in the spare officer and the
  // closing word must stay.
  Use(block->officers[12]);
  block->soldiers[3].word = 99;
  block->armies[1].armyWord = 1;
  block->spareOfficer.data.reference = 17;
  block->closingWord = 5;
  characters->records[850 + 12].weapon = 321;  // not a kept field

  InitEditDataBlockFromCharacters(block.get(), characters.get(), officers.get());
  for (int32_t i = 0; i < kEditOfficerCount; ++i) {
    const EditOfficerRecord& record = block->officers[i];
    // A blank officer does not have all-zero stats: the first two and the sixth and seventh are 1.
    const int16_t expected[7] = {1, 1, 0, 0, 0, 1, 1};
    ASSERT_EQ(std::memcmp(record.appearance.stats, expected, sizeof expected), 0) << i;
    ASSERT_EQ(record.appearance.officer, 850 + i);
    // The first 64 bytes of a character record have the same layout as the appearance block, which
    // is what lets the two be compared, and written through, as raw bytes.
    ASSERT_EQ(std::memcmp(&characters->records[850 + i], &record.appearance, 64), 0) << i;
    ASSERT_TRUE(SameBytes(officers->records[850 + i].master, record.officer)) << i;
  }
  // Officer 12 belongs to person 862, whose weapon 321 is cleared along with the in-use mark.
  EXPECT_FALSE(IsEditOfficerInUse(&block->officers[12].data));
  EXPECT_EQ(characters->records[862].weapon, 0);
  EXPECT_EQ(block->soldiers[3].word, 0);
  EXPECT_FALSE(IsEditArmyInUse(&block->armies[1]));
  // The work area is not part of it.
  EXPECT_EQ(block->spareOfficer.data.reference, 17);
  EXPECT_EQ(block->closingWord, 5u);
  // Characters outside the created range are never written.
  EXPECT_EQ(characters->records[849].officer, 0);
  EXPECT_EQ(characters->records[1700].officer, 0);
}

TEST_F(CreatedOfficerWriteThrough, KeepsOnlyCharacterValuesThatPassTheirCheck) {
  struct Case {
    int16_t rank;
    int8_t byte31, animal, byte35, byte36;
    int16_t wantRank;
    int8_t wantByte31, wantAnimal, wantByte35, wantByte36;
  };
  // The first row holds the highest values accepted, the second steps past them, and the third
  // goes below 0. A value that fails becomes 0. Animal has no number above 127 in a signed byte,
  // so both failing rows use negative ones.
  const Case cases[] = {
      {3, 23, 127, 12, 9, 3, 23, 127, 12, 9},
      {4, 24, -1, 13, 10, 0, 0, 0, 0, 0},
      {-1, -1, -128, -1, -1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CharacterRecord& character = characters->records[850 + 7];
    character.rank = c.rank;
    character.byte31 = c.byte31;
    character.animal = c.animal;
    character.byte35 = c.byte35;
    character.byte36 = c.byte36;
    // These two words and the flags are carried over as they are, even when the checked values
    // beside them are dropped.
    character.value27 = -300;
    character.value29 = 1234;
    character.flags = 0x80000201u;
    // The index counts within the edit block, so 7 reads the kept values from person 857, the
    // record filled in above.
    ResetEditOfficerFromCharacter(block.get(), 7, characters.get(), officers.get());
    const EditAppearanceBlock& a = block->officers[7].appearance;
    EXPECT_EQ(a.rank, c.wantRank) << c.rank;
    EXPECT_EQ(a.byte31, c.wantByte31) << c.rank;
    EXPECT_EQ(a.animal, c.wantAnimal) << c.rank;
    EXPECT_EQ(a.byte35, c.wantByte35) << c.rank;
    EXPECT_EQ(a.byte36, c.wantByte36) << c.rank;
    EXPECT_EQ(a.value27, -300);
    EXPECT_EQ(a.value29, 1234);
    EXPECT_EQ(a.flags, 0x80000201u);
  }
}

TEST_F(CreatedOfficerWriteThrough, BadIndexOrMissingTablesAreSkipped) {
  auto before = std::make_unique<EditDataBlock>(*block);
  // Valid indices run from 0 to 849, so -1 and 850 must change nothing, and a null block must be
  // tolerated.
  ResetEditOfficerFromCharacter(block.get(), -1, characters.get(), officers.get());
  ResetEditOfficerFromCharacter(block.get(), 850, characters.get(), officers.get());
  ResetEditOfficerFromCharacter(nullptr, 0, characters.get(), officers.get());
  EXPECT_TRUE(SameBytes(*block, *before));
  // Without the tables the record is still rebuilt, keeping nothing.
  Use(block->officers[0]);
  ResetEditOfficerFromCharacter(block.get(), 0, nullptr, nullptr);
  EXPECT_FALSE(IsEditOfficerInUse(&block->officers[0].data));
  // The officer number comes from the index and not from a character record, so it is right even
  // without the tables.
  EXPECT_EQ(block->officers[0].appearance.officer, 850);
}

// ----------------------------------------------------------------- repairs

TEST(CreatedOfficerRepairs, DuplicateReferencesKeepOnlyTheFirstHolder) {
  auto block = MakeCreatedOfficerBlock();
  struct Slot {
    int32_t index;
    bool used;
    int16_t reference, want;
  };
  // Reference 5 stays with officer 2, the lowest used index, and is cleared to -1 in 9 and 40.
  // Officers 3 and 50 are not in use, so they keep it. 900 stays with both of its holders, so not
  // every repeated number is cleared.
  const Slot slots[] = {
      {2, true, 5, 5},    {9, true, 5, -1},    {40, true, 5, -1},
      {3, false, 5, 5},   {50, false, 5, 5},   {60, true, 6, 6},
      {61, true, 900, 900}, {62, true, 900, 900}, {63, true, -7, -7},
  };
  for (const Slot& s : slots) {
    SetEditOfficerInUse(&block->officers[s.index].data, s.used);
    block->officers[s.index].data.reference = s.reference;
  }
  // All slots are filled before this single call, because which holder counts as the first depends
  // on the whole block.
  ClearDuplicateEditReferences(block.get());
  for (const Slot& s : slots) {
    EXPECT_EQ(block->officers[s.index].data.reference, s.want) << s.index;
  }
  ClearDuplicateEditReferences(nullptr);
}

class CreatedOfficerWeaponFix : public ::testing::Test {
 protected:
  // The view holds a plain function pointer, so this function and its array are static. The index
  // is not checked here; the caller must refuse a type outside the table before asking for a
  // substitute.
  static int32_t Substitute(int32_t type) { return substitutes[type]; }
  void SetUp() override {
    ConstructWeaponTable(weapons.get());
    // The array outlives each test, so it is refilled every time. 4000 is a value no case expects,
    // which makes a lookup of the wrong type visible.
    for (int32_t& s : substitutes) s = 4000;
    // The fix finds its substitute lookup through the installed services and not through an
    // argument, so it has to be in place before a call.
    services_->editScreenWorkBlock = kView;
  }
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
  static constexpr EditScreenWorkBlockView kView{&Substitute, nullptr, nullptr};
  static inline int32_t substitutes[kWeaponTypeCount];
  std::unique_ptr<EditDataBlock> block = MakeCreatedOfficerBlock();
  std::unique_ptr<WeaponTable> weapons = std::make_unique<WeaponTable>();
};

TEST_F(CreatedOfficerWeaponFix, ReplacesOnlyWhereTheRuleAllows) {
  struct Case {
    const char* what;
    // In the table, a weapon changes when the officer is in use, the weapon and its type are
    // inside their tables, the grade is not 2, and the substitute is -1 or an id up to 4943. When
    // one of these fails, the weapon stays.
    bool used;
    int16_t weapon;
    int16_t weaponType;
    int8_t grade;
    int32_t substitute;
    int16_t want;
  };
  const Case cases[] = {
      {"grade 2 is kept", true, 10, 1, 2, 500, 10},
      {"other grade takes substitute", true, 11, 1, 0, 500, 500},
      {"last weapon id accepted", true, 12, 1, 7, 4943, 4943},
      {"substitute -1 clears", true, 13, 1, 3, -1, -1},
      {"substitute past table ignored", true, 14, 1, 3, 4944, 14},
      {"negative substitute ignored", true, 15, 1, 3, -2, 15},
      {"unused officer untouched", false, 16, 1, 3, 500, 16},
      {"weapon -1 untouched", true, -1, 1, 3, 500, -1},
      {"weapon past table untouched", true, 5000, 1, 3, 500, 5000},
      {"weapon type outside table untouched", true, 17, 125, 3, 500, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows reuse officer 0, so each row sets the in-use mark and the weapon again before the
    // call.
    EditOfficerRecord& record = block->officers[0];
    SetEditOfficerInUse(&record.data, c.used);
    record.appearance.weapon = c.weapon;
    // Weapons -1 and 5000 have no record to fill in. Writing one would go outside the table.
    if (c.weapon >= 0 && c.weapon < kWeaponCount) {
      weapons->records[c.weapon].type = c.weaponType;
      weapons->records[c.weapon].grade = c.grade;
    }
    // Type 125 has no entry in the array, so its substitute of 500 is not stored.
    if (c.weaponType < kWeaponTypeCount) substitutes[c.weaponType] = c.substitute;
    FixEditOfficerWeapons(block.get(), weapons.get());
    EXPECT_EQ(record.appearance.weapon, c.want);

    // The work area's spare officer follows the same rule.
    block->spareOfficer = record;
    // The copy carries the in-use mark along, but the first fix may already have replaced its
    // weapon, so the starting weapon is put back.
    block->spareOfficer.appearance.weapon = c.weapon;
    FixWorkOfficerWeapon(block.get(), weapons.get());
    EXPECT_EQ(block->spareOfficer.appearance.weapon, c.want);
  }
}

TEST_F(CreatedOfficerWeaponFix, NothingChangesWithoutLookupOrWeaponTable) {
  Use(block->officers[1]);
  block->officers[1].appearance.weapon = 20;
  weapons->records[20].type = 0;
  weapons->records[20].grade = 1;
  substitutes[0] = 30;
  // Everything needed for a change to 30 is set up, and one thing is taken away at a time: first
  // the weapon table, then the lookup.
  FixEditOfficerWeapons(block.get(), nullptr);
  EXPECT_EQ(block->officers[1].appearance.weapon, 20);
  services_->editScreenWorkBlock = {};
  FixEditOfficerWeapons(block.get(), weapons.get());
  EXPECT_EQ(block->officers[1].appearance.weapon, 20);
  services_->editScreenWorkBlock = kView;
  // With both back in place the same officer does change, which shows that the two earlier calls
  // stopped for the missing part and not for another reason.
  FixEditOfficerWeapons(block.get(), weapons.get());
  EXPECT_EQ(block->officers[1].appearance.weapon, 30);
}

// ------------------------------------------------- counts and equality tests

TEST(CreatedOfficerCounts, CountsUsedOfficersAndArmies) {
  auto block = MakeCreatedOfficerBlock();
  EXPECT_EQ(CountUsedEditOfficers(block.get()), 0);
  EXPECT_EQ(CountUsedEditArmies(block.get()), 0);
  Use(block->officers[0]);
  Use(block->officers[849]);
  block->officers[5].data.flags = 2;  // body variant alone is not in use
  // Only the low byte of the word marks an army as in use: 0x0101 counts and 0x0100 does not.
  block->armies[39].armyWord = 0x0101;
  block->armies[3].armyWord = 0x0100;
  EXPECT_EQ(CountUsedEditOfficers(block.get()), 2);
  EXPECT_EQ(CountUsedEditArmies(block.get()), 1);
  EXPECT_EQ(CountUsedEditOfficers(nullptr), 0);
  EXPECT_EQ(CountUsedEditArmies(nullptr), 0);

  auto package = std::make_unique<EditArmyPackage>();
  InitEditArmyPackage(package.get());
  EXPECT_FALSE(IsEditArmyPackageUsable(package.get()));
  SetEditArmyInUse(&package->army, true);
  // A package needs an army in use and at least one officer in use. Neither is enough alone, so
  // the result turns true at the first officer and false again when the army is unmarked.
  EXPECT_FALSE(IsEditArmyPackageUsable(package.get()));
  Use(package->officers[0]);
  EXPECT_TRUE(IsEditArmyPackageUsable(package.get()));
  SetEditArmyInUse(&package->army, false);
  EXPECT_FALSE(IsEditArmyPackageUsable(package.get()));
  EXPECT_FALSE(IsEditArmyPackageUsable(nullptr));
}

// Each case changes one byte of b (at `offset`) and says whether the test
// must notice it.
struct EqualityCase {
  const char* what;
  // Counts bytes from the start of the record, so these tables depend on the record layout and
  // must be revised when a field moves.
  uint32_t offset;
  bool noticed;
};

template <typename T, typename Same>
void CheckEquality(const T& base, Same same, const EqualityCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].what);
    // Fresh copies are made for each case, so that one changed byte is the sole difference between
    // a and b.
    T a = base;
    T b = base;
    EXPECT_TRUE(same(&a, &b));
    // XOR with a nonzero value changes the byte whatever it held, so the case cannot pass by
    // writing the same value back.
    reinterpret_cast<uint8_t*>(&b)[cases[i].offset] ^= 0x5A;
    EXPECT_EQ(same(&a, &b), !cases[i].noticed);
  }
  // A record compared with null is different, whichever side the null is on.
  EXPECT_FALSE(same(&base, nullptr));
  EXPECT_FALSE(same(nullptr, &base));
}

TEST(CreatedOfficerEquality, EditOfficerTestsLookAtTheirOwnFields) {
  EditOfficerData base;
  EditOfficer::Init(&base);
  // The name is shorter than its field, which leaves bytes after the terminator. Changing byte 10
  // there must not make two names differ.
  StoreEditText(base.name, kEditNameBytes, "ab");
  // The basic test looks at the name and the two groups of bits. Flags and appearance may differ
  // and the officer still counts as the same.
  const EqualityCase same[] = {
      {"bits A", 104, true},     {"name", 2, true},         {"bits B", 119, true},
      {"past name end", 10, false}, {"flags", 0, false},     {"appearance word", 18, false},
  };
  CheckEquality(base, IsSameEditOfficer, same, std::size(same));
  // The full test also covers flags, selector, appearance, colour and class. It still passes over
  // the reference at byte 16, so two otherwise equal officers with different references match.
  const EqualityCase full[] = {
      {"name", 3, true},          {"flags", 1, true},           {"selector", 15, true},
      {"appearance word", 45, true}, {"appearance byte", 59, true}, {"part bytes 1", 64, true},
      {"part bytes 2", 69, true}, {"body step", 96, true},      {"colour", 102, true},
      {"option 103", 103, true},  {"class", 120, true},         {"reference", 16, false},
      {"option 121", 121, false}, {"option 123", 123, false},   {"trailing", 127, false},
  };
  CheckEquality(base, IsSameEditOfficerFull, full, std::size(full));
  // This form takes in the reference that the full test leaves out.
  const EqualityCase withReference[] = {{"reference", 17, true}, {"option 122", 122, false}};
  CheckEquality(base, IsSameEditOfficerFullWithReference, withReference,
                std::size(withReference));
  // The look covers the words from byte 18 to 45, which are 14 words of two bytes, and the first
  // group of part bytes. The name and the second group do not matter.
  const EqualityCase look[] = {
      {"first appearance word", 18, true}, {"last appearance word", 45, true},
      {"part bytes 1", 60, true},          {"part bytes 2", 65, false},
      {"name", 2, false},                  {"appearance byte", 46, false},
  };
  CheckEquality(base, IsSameEditOfficerLook, look, std::size(look));
}

TEST(CreatedOfficerEquality, DesignAndArmyTestsLookAtTheirOwnFields) {
  EditSoldierRecord soldier{};
  ResetEditSoldier(&soldier);
  // The last byte compared for a soldier is 16; a difference at 17 or 19 goes unnoticed.
  const EqualityCase soldierCases[] = {
      {"word", 1, true},   {"byte 2", 2, true},  {"byte 10", 10, true}, {"text", 11, true},
      {"byte 14", 14, true}, {"byte 16", 16, true}, {"byte 17", 17, false}, {"byte 19", 19, false},
  };
  CheckEquality(soldier, IsSameEditSoldier, soldierCases, std::size(soldierCases));

  HorseLook horse{};
  ResetHorseLook(&horse);
  SetHorseName(&horse, "horse");
  // Byte 12 lies after the end of the short name and is ignored, while byte 15 behind the name is
  // compared again.
  const EqualityCase horseCases[] = {
      {"word", 0, true},    {"name", 4, true},      {"past name end", 12, false},
      {"byte 15", 15, true}, {"byte 24", 24, true}, {"byte 25", 25, false},
  };
  CheckEquality(horse, IsSameHorseLook, horseCases, std::size(horseCases));

  EditFlagRecord flag{};
  ResetEditFlag(&flag);
  const EqualityCase flagCases[] = {
      {"word", 0, true},    {"text", 2, true},      {"byte 5", 5, true},
      {"byte 11", 11, true}, {"byte 12", 12, false}, {"byte 15", 15, false},
  };
  CheckEquality(flag, IsSameEditFlag, flagCases, std::size(flagCases));

  EditArmyRecord army{};
  InitEditArmyRecord(&army);
  // Each officer slot takes two bytes, so offset 19 is the high byte of slot 9. The three design
  // indices at 37 to 39 count, but the byte at 22 and everything tried from 40 on do not.
  const EqualityCase armyCases[] = {
      {"officer slot 0", 0, true}, {"officer slot 9", 19, true}, {"army word", 21, true},
      {"name", 24, true},          {"flag", 37, true},           {"horse", 38, true},
      {"soldier", 39, true},       {"army byte", 22, false},     {"bits 40", 40, false},
      {"tail", 63, false},
  };
  CheckEquality(army, IsSameEditArmy, armyCases, std::size(armyCases));
}

// ----------------------------------------------------- army packages and forms

class CreatedOfficerPackage : public ::testing::Test {
 protected:
  // Each record gets a number that tells where it came from: officers start at 0, flags at 100,
  // horses at 300 and soldiers at 600. A package field holding 319 can thus come from horse 19 and
  // no other record here.
  void SetUp() override {
    InitEditArmyRecord(&army);
    InitEditArmyPackage(package.get());
    for (int32_t i = 0; i < kEditOfficerCount; ++i) block->officers[i].data.reference =
        static_cast<int16_t>(i);
    for (int32_t i = 0; i < kEditFlagCount; ++i) block->flags[i].word = static_cast<uint16_t>(100 + i);
    for (int32_t i = 0; i < kEditHorseCount; ++i) block->horses[i].look.word =
        static_cast<uint16_t>(300 + i);
    for (int32_t i = 0; i < kEditSoldierCount; ++i) block->soldiers[i].word =
        static_cast<uint16_t>(600 + i);
  }
  // This is the record an empty slot must match byte for byte, not merely in its reference.
  static EditOfficerRecord EmptyOfficer() {
    EditOfficerRecord empty;
    EditOfficer::InitWithParts(&empty);
    return empty;
  }
  EditArmyRecord army;
  std::unique_ptr<EditDataBlock> block = MakeCreatedOfficerBlock();
  std::unique_ptr<EditArmyPackage> package = std::make_unique<EditArmyPackage>();
};

TEST_F(CreatedOfficerPackage, AllEmptySlotsGiveNoOfficers) {
  // The stale reference 77 must disappear, so an empty slot has to be written with defaults and
  // not just passed over.
  for (EditOfficerRecord& officer : package->officers) officer.data.reference = 77;
  BuildEditArmyPackage(package.get(), &army, block.get());
  const EditOfficerRecord empty = EmptyOfficer();
  for (const EditOfficerRecord& officer : package->officers) {
    EXPECT_TRUE(SameBytes(officer, empty));
  }
  EXPECT_TRUE(SameBytes(package->army, army));
  // The army is not marked in use and no slot gave an officer, so the package cannot count as
  // usable.
  EXPECT_FALSE(IsEditArmyPackageUsable(package.get()));
}

TEST_F(CreatedOfficerPackage, SlotsAndIndicesOutsideTheBlockGiveDefaults) {
  // A slot is looked up by index in the block, which ends at 849. 1199 is a valid entry of the
  // larger officer table used earlier but is outside this block, so it gives the default like -1
  // does.
  const int16_t slots[kArmyOfficerSlots] = {0, 849, 850, 1199, 1200, -1, 400, 32767, -2, 5};
  std::memcpy(army.officers, slots, sizeof slots);
  BuildEditArmyPackage(package.get(), &army, block.get());
  const EditOfficerRecord empty = EmptyOfficer();
  for (int32_t s = 0; s < kArmyOfficerSlots; ++s) {
    if (slots[s] >= 0 && slots[s] < kEditOfficerCount) {
      EXPECT_EQ(package->officers[s].data.reference, slots[s]) << s;
    } else {
      EXPECT_TRUE(SameBytes(package->officers[s], empty)) << s;
    }
  }

  struct Case {
    uint8_t index;
    int32_t flagWord, horseWord, soldierWord;  // -1: the default
  };
  // One index is put into all three design fields to show that each has its own end: flags stop at
  // 19, soldiers at 49 and horses at 149. Index 20 therefore gives the default flag but horse 320
  // and soldier 620.
  const Case cases[] = {
      {0, 100, 300, 600},    {19, 119, 319, 619},  {20, -1, 320, 620},
      {41, -1, 341, 641},    {49, -1, 349, 649},   {50, -1, 350, -1},
      {99, -1, 399, -1},     {149, -1, 449, -1},   {150, -1, -1, -1},
      {199, -1, -1, -1},     {200, -1, -1, -1},    {255, -1, -1, -1},
  };
  EditFlagRecord defaultFlag{};
  ResetEditFlag(&defaultFlag);
  EditHorseRecord defaultHorse{};
  InitEditSlotRecord(&defaultHorse);
  EditSoldierRecord defaultSoldier{};
  ResetEditSoldier(&defaultSoldier);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.index));
    army.flagIndex = army.horseIndex = army.soldierIndex = c.index;
    // The package is reset for each row, so a design found by the row before cannot be mistaken
    // for this row's result.
    InitEditArmyPackage(package.get());
    BuildEditArmyPackage(package.get(), &army, block.get());
    if (c.flagWord < 0) {
      EXPECT_TRUE(SameBytes(package->flag, defaultFlag));
    } else {
      EXPECT_EQ(package->flag.word, c.flagWord);
    }
    if (c.horseWord < 0) {
      EXPECT_TRUE(SameBytes(package->horse, defaultHorse));
    } else {
      EXPECT_EQ(package->horse.look.word, c.horseWord);
    }
    if (c.soldierWord < 0) {
      EXPECT_TRUE(SameBytes(package->soldier, defaultSoldier));
    } else {
      EXPECT_EQ(package->soldier.word, c.soldierWord);
    }
  }
}

// The work copy is assembled again for each army sent: a default design
// must not carry the bytes the previous army's design left in it.
TEST_F(CreatedOfficerPackage, DefaultsLeaveNothingOfThePreviousPackage) {
  // A recognisable fill is put in every byte, so any byte that the defaults fail to write shows up
  // as 0x5A below.
  std::memset(static_cast<void*>(package.get()), 0x5A, sizeof(EditArmyPackage));
  // Each of the three indices is past the end of its own list, which forces all three defaults.
  army.flagIndex = 42;
  army.horseIndex = 255;
  army.soldierIndex = 100;
  BuildEditArmyPackage(package.get(), &army, block.get());

  const auto* horse = reinterpret_cast<const uint8_t*>(&package->horse);
  for (int32_t at = 0; at < static_cast<int32_t>(sizeof(EditHorseRecord)); ++at) {
    uint8_t expected = 0;
    // A default horse is not all zero: bytes 16 to 18 hold 1, 19 to 22 hold 2, and 46 to 49 hold
    // 0xFF.
    if (at == 16 || at == 17 || at == 18) expected = 1;
    if (at >= 19 && at <= 22) expected = 2;
    if (at >= 46 && at <= 49) expected = 0xFF;
    EXPECT_EQ(horse[at], expected) << "horse byte " << at;
  }
  const auto* soldier = reinterpret_cast<const uint8_t*>(&package->soldier);
  // The listed values are the start of the default soldier. The array has the size of the record,
  // and the elements not listed are zero.
  const uint8_t kSoldier[sizeof(EditSoldierRecord)] = {0, 0, 1, 10, 10, 1, 4, 255, 0, 2};
  for (int32_t at = 0; at < static_cast<int32_t>(sizeof(EditSoldierRecord)); ++at) {
    EXPECT_EQ(soldier[at], kSoldier[at]) << "soldier byte " << at;
  }
  const auto* flag = reinterpret_cast<const uint8_t*>(&package->flag);
  for (int32_t at = 0; at < static_cast<int32_t>(sizeof(EditFlagRecord)); ++at) {
    EXPECT_EQ(flag[at], 0) << "flag byte " << at;
  }
}

TEST_F(CreatedOfficerPackage, MissingBlockOrOwnArmyRecord) {
  army.officers[0] = 3;
  army.flagIndex = 1;
  // Without a block no index can be looked up, so slot 0 and the flag fall back to their defaults
  // even though 3 and 1 are valid.
  BuildEditArmyPackage(package.get(), &army, nullptr);
  EXPECT_TRUE(SameBytes(package->officers[0], EmptyOfficer()));
  EXPECT_EQ(package->flag.word, 0);

  // Packaging the package's own army record reads it before writing.
  package->army = army;
  BuildEditArmyPackage(package.get(), &package->army, block.get());
  EXPECT_EQ(package->officers[0].data.reference, 3);
  EXPECT_EQ(package->flag.word, 101);
  // A missing package or army must make the call return without touching anything.
  BuildEditArmyPackage(nullptr, &army, block.get());
  BuildEditArmyPackage(package.get(), nullptr, block.get());
}

TEST(CreatedOfficerArmyForms, RealmAndEditFormsCarryTheirSharedFields) {
  EditArmyRecord edit;
  InitEditArmyRecord(&edit);
  for (int32_t s = 0; s < kArmyOfficerSlots; ++s) edit.officers[s] = static_cast<int16_t>(s * 7);
  edit.flagIndex = 3;
  edit.horseIndex = 140;
  edit.soldierIndex = 44;
  // Just the low byte, 0x03, reaches the realm form as its flags. The 0x12 above it is not carried
  // over.
  edit.armyWord = 0x1203;
  StoreEditBits64(edit.bits40, 0x1111);
  StoreEditBits64(edit.bits48, 0xABCDEF0123ull);
  StoreEditText(edit.name, kArmyNameBytes, "army");

  RealmArmyRecord realm;
  InitRealmArmyRecord(&realm);
  // These fields have no partner in the edit form. They are given values first so that the
  // conversion can be seen to leave them alone.
  StoreEditBits64(realm.bits0, 0x77);
  realm.byte31 = 9;
  // This byte becomes the high byte of the army word on the way back.
  realm.tail[0] = 0x40;
  MakeRealmArmyRecord(&realm, &edit);
  EXPECT_EQ(std::memcmp(realm.officers, edit.officers, sizeof realm.officers), 0);
  EXPECT_EQ(realm.flagIndex, 3);
  EXPECT_EQ(realm.horseIndex, 140);
  EXPECT_EQ(realm.soldierIndex, 44);
  // The bits at 48 in the edit form land at 32 in the realm form. The 0x1111 at 40 does not
  // replace the 0x77 in bits0.
  EXPECT_EQ(LoadEditBits64(realm.bits32), 0xABCDEF0123ull);
  EXPECT_EQ(realm.flags, 0x03);
  EXPECT_EQ(LoadEditBits64(realm.bits0), 0x77u);
  EXPECT_EQ(realm.byte31, 9);

  EditArmyRecord back;
  InitEditArmyRecord(&back);
  // The target gets its own bits and name beforehand, because the way back must keep both.
  StoreEditBits64(back.bits48, 0x99);
  StoreEditText(back.name, kArmyNameBytes, "kept");
  MakeEditArmyRecord(&back, &realm);
  EXPECT_EQ(std::memcmp(back.officers, edit.officers, sizeof back.officers), 0);
  EXPECT_EQ(back.flagIndex, 3);
  EXPECT_EQ(back.horseIndex, 140);
  EXPECT_EQ(back.soldierIndex, 44);
  // The word is put together from the realm form: tail byte 0x40 above flags 0x03 gives 0x4003,
  // not the original 0x1203. A round trip therefore does not restore an army record in full.
  EXPECT_EQ(back.armyWord, 0x4003);
  // These bits travel from edit to realm but not back, so the target keeps its 0x99 and not the
  // value held by the realm record.
  EXPECT_EQ(LoadEditBits64(back.bits48), 0x99u);
  EXPECT_STREQ(back.name, "kept");

  MakeRealmArmyRecord(nullptr, &edit);
  MakeEditArmyRecord(&back, nullptr);
}

TEST(CreatedOfficerCompose, CopiesTheThreeParts) {
  EditOfficerData data;
  EditOfficer::Init(&data);
  // Each part gets one value that differs from its initial state, so a part that was not copied,
  // or came from the wrong place, fails its comparison.
  data.reference = 12;
  EditAppearanceBlock appearance{};
  appearance.weapon = 99;
  OfficerMasterPart officer{};
  InitOfficerMasterPart(&officer);
  officer.wordB = 7;
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  ComposeEditOfficerRecord(&record, &data, &appearance, &officer);
  EXPECT_TRUE(SameBytes(record.data, data));
  EXPECT_TRUE(SameBytes(record.appearance, appearance));
  EXPECT_TRUE(SameBytes(record.officer, officer));
  const EditOfficerRecord before = record;
  // One missing part stops the whole composition. The record must stay as it was, without the
  // other two parts being copied.
  ComposeEditOfficerRecord(&record, nullptr, &appearance, &officer);
  EXPECT_TRUE(SameBytes(record, before));
}

}  // namespace
