// The designers' shared appearance operations: part numbers and cells,
// part names, character part colours, slot copies, the armour colours and
// the blend parents.

#include "game/modes/edit/edit_appearance_data.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_appearance_data_test {

// Gender bit in an edit officer's data.flags. Clear picks the male cells and set the female ones:
// with part number 4 in both tests of GetPartCellModelId, the same slot gives model 140 before the
// bit is set and 141 after it.
constexpr uint16_t kFemale = 0x2;

// Byte view of a record, for setting fields by offset, such as byte 10 of a soldier or byte 23 of
// a horse. The offsets are tied to the record layouts, so a field inserted before one of them
// shifts what these tests write.
uint8_t* Bytes(void* record) { return static_cast<uint8_t*>(record); }

// Fixture for the shared appearance operations on a fresh edit table. Tests plant part numbers,
// cells and palette entries through the helpers below, then compare what the readers return. The
// game mode flags are global and are cleared on both sides of a test, because one test turns the
// realm screen on to change where a horse's colour comes from.
class EditAppearanceDataTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    // A realm flag left over from elsewhere would make the horse colour come from a realm design
    // instead of the edit horse.
    GetGameModeState()->flagsA.store(0);
  }
  void TearDown() override {
    // Clears the realm screen flag that the character colour test leaves set, so that tests after
    // this one start outside the realm screens.
    GetGameModeState()->flagsA.store(0);
    EditWorkFixture::TearDown();
  }

  static EditOfficerRecord* Officer(int32_t n) { return GetEditTableOfficer(n); }
  // Cell `number` of `partType` for a gender: its model word and flag byte.
  static void SetCell(int32_t partType, bool female, int32_t number, int16_t model, int16_t colourMode = 0,
                      uint8_t flags = 0) {
    // The offset counts bytes from the start of partCells. A negative one means there is no such
    // cell, and the assertion then leaves this helper before anything is written in front of the
    // block.
    const int32_t at = GetEditPartCellOffset(partType, female ? 1 : 0, number);
    ASSERT_GE(at, 0);
    uint8_t* cell = reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells) + at;
    // Copied as bytes, since the cell is addressed by a plain byte offset. The model is at bytes 0
    // and 1, the colour mode at 4 and 5 and the flags at 14; the rest of the cell keeps its
    // values.
    std::memcpy(cell, &model, 2);
    std::memcpy(cell + 4, &colourMode, 2);
    cell[14] = flags;
  }
  static void SetPalette(int32_t palette, int32_t entry, uint8_t c0, uint8_t c1, uint8_t c2) {
    // Entries are numbered within their palette, so the palette's first index is added. The
    // readers divide each byte by 255: 51 comes back as 0.2 and 255 as 1.
    GetEditPalettes()[GetEditPaletteFirst(palette) + entry] = {c0, c1, c2};
  }
};

// Compares all four components. Alpha defaults to 1, so a check that names three components also
// demands an opaque colour.
void ExpectColour(const hxgl::S_VECTOR4& colour, float r, float g, float b, float a = 1.0f) {
  EXPECT_FLOAT_EQ(colour.x, r);
  EXPECT_FLOAT_EQ(colour.y, g);
  EXPECT_FLOAT_EQ(colour.z, b);
  EXPECT_FLOAT_EQ(colour.w, a);
}

// ============================================================ parts and cells

TEST_F(EditAppearanceDataTest, PartNumbersAndCellModelsFollowTheRecordsGender) {
  // appearanceWords is indexed by part type and holds the part number, which in turn picks the
  // cell.
  Officer(3)->data.appearanceWords[10] = 4;
  Officer(3)->data.appearanceWords[5] = 66;
  GetEditWorkOfficer(kEditPreviewSlot)->data.appearanceWords[10] = 9;
  EXPECT_EQ(GetBodyPartModelIdFor(3, 10, false), 4);
  EXPECT_EQ(GetBodyPartModelIdFor(3, 10, true), 9);  // the spare record, whatever the slot
  EXPECT_EQ(GetBodyPartModelIdFor(3, 5, false), 0);  // 66 is no male armour
  EXPECT_EQ(GetBodyPartModelIdFor(1200, 10, false), -1);

  // The same cell number gets a different model for each gender, so a reader that took the wrong
  // gender's cell would show it.
  SetCell(10, false, 4, 140);
  SetCell(10, true, 4, 141);
  EXPECT_EQ(GetPartCellModelId(3, 10), 140);
  Officer(3)->data.flags |= kFemale;
  EXPECT_EQ(GetPartCellModelId(3, 10), 141);
  SetCell(10, true, 0, -1);
  Officer(3)->data.appearanceWords[10] = 0;
  EXPECT_EQ(GetPartCellModelId(3, 10), -1);  // a cell without a model
  Officer(3)->data.appearanceWords[10] = -1;
  EXPECT_EQ(GetPartCellModelId(3, 10), -1);  // no part
  Officer(3)->data.appearanceWords[10] = 70;
  EXPECT_EQ(GetPartCellModelId(3, 10), -1);  // past the 70 cells: never read
  EXPECT_EQ(GetPartCellModelId(-1, 10), -1);

  // The armour is a signed byte: 0xFE is 254, and 254 - 256 = -2. The soldier number 100 is past
  // the table and gives -1.
  Bytes(GetEditTableSoldier(7))[7] = 0xFE;
  EXPECT_EQ(GetEditSoldierArmour(7), -2);
  EXPECT_EQ(GetEditSoldierArmour(100), -1);
}

// ================================================================ part names

TEST_F(EditAppearanceDataTest, PartNamesComeFromTheTypesNameTableByModel) {
  // Part type 10's names are text table 6.
  LoadNameTables(6, {"Helm", "Band", "Crown"}, {"Veil", "Comb", "Tiara"});
  // The second argument is a model and counts from 0, so 2 is the third name. The last argument is
  // 1 for the male column and 0 for the female one.
  EXPECT_STREQ(GetEditPartNameText(10, 2, 1), "Crown");
  EXPECT_STREQ(GetEditPartNameText(10, 2, 0), "Crown");  // accessories: column 0 for both
  EXPECT_STREQ(GetEditPartNameText(10, -1, 1), "none");  // the default text
  EXPECT_STREQ(GetEditPartNameText(10, 30, 1), "");      // past the table
  EXPECT_STREQ(GetEditPartNameText(4, 0, 1), "");         // hair has no name table
  EXPECT_STREQ(GetEditPartNameText(14, 0, 1), "");

  // The name is the cell's model's, not the part number's.
  SetCell(10, false, 5, 1);
  // Part number 5 leads to model 1, "Band", in the male cell and to model 0, "Helm", in the female
  // one. Used directly as an index, 5 would lie past the three names.
  SetCell(10, true, 5, 0);
  Officer(2)->data.appearanceWords[10] = 5;
  EXPECT_STREQ(GetEditPartName(2, 10, 1), "Band");
  Officer(2)->data.flags |= kFemale;
  EXPECT_STREQ(GetEditPartName(2, 10, 1), "Helm");
  // Here the caller gives the part number, and the number in the officer's record is not needed.
  EXPECT_STREQ(GetEditPartNumberName(2, 10, 5, 0), "Helm");
  // Part number -1 means no part and shows the default text, as does a slot outside the table.
  Officer(2)->data.appearanceWords[10] = -1;
  EXPECT_STREQ(GetEditPartName(2, 10, 1), "none");
  EXPECT_STREQ(GetEditPartName(1200, 10, 1), "none");

  // An armour's female names are its table's second column.
  LoadNameTables(2, {"Plate", "Scale"}, {"Robe", "Silk"});
  EXPECT_STREQ(GetEditPartNameText(6, 1, 1), "Scale");
  EXPECT_STREQ(GetEditPartNameText(6, 1, 0), "Silk");
  // A table with one column serves both genders.
  LoadNameTables(8, {"Thin", "Full"}, {});
  // Officer 2 still has the female bit from above, and the last argument asks for the female
  // column too. That column is empty here, so the name has to come from the first one.
  SetCell(12, true, 1, 1);
  EXPECT_STREQ(GetEditPartNumberName(2, 12, 1, 0), "Full");
}

// =================================================================== colours

TEST_F(EditAppearanceDataTest, ColourReadersTakeTheirTableEntry) {
  SetPalette(0, 4, 255, 0, 51);
  // Entry 0 gets a colour of its own because an armour colour out of range falls back to it; the
  // officer's byte 6 below relies on that.
  SetPalette(0, 0, 0, 255, 0);
  SetPalette(1, 200, 51, 102, 153);
  SetPalette(2, 3, 255, 255, 0);
  EditOfficerRecord* officer = Officer(1);
  officer->data.appearanceBytes[4] = 4;
  officer->data.appearanceBytes[6] = 9;  // an armour colour past 7 reads as 0
  officer->data.appearanceBytes[0] = 3;
  // Byte 4 holds 4, so palette 0 entry 4 is read: 255, 0, 51 becomes 1, 0, 0.2. Part 6 holds 9,
  // falls back to entry 0 and is green.
  ExpectColour(GetOfficerPartColour(4, officer), 1.0f, 0.0f, 0.2f);
  ExpectColour(GetOfficerPartColour(6, officer), 0.0f, 1.0f, 0.0f);
  ExpectColour(GetOfficerBaseColour(officer), 1.0f, 1.0f, 0.0f);
  ExpectColour(GetColourTable1(200), 0.2f, 0.4f, 0.6f);
  ExpectColour(GetColourTable2(3), 1.0f, 1.0f, 0.0f);
  // Colour table 2 has 15 colours; a base colour past them, or a missing
  // record, is white and never a transparent black.
  ExpectColour(GetColourTable2(15), 1.0f, 1.0f, 1.0f);
  ExpectColour(GetOfficerPartColour(24, officer), 1.0f, 1.0f, 1.0f);
  ExpectColour(GetOfficerBaseColour(nullptr), 1.0f, 1.0f, 1.0f);

  // The soldier's and the flag's bytes index palette 1, while the horse's coat byte indexes
  // palette 0. That is why 200 gives 0.2, 0.4, 0.6 for the first two and 4 gives the coat the
  // colour of part 4.
  Bytes(GetEditTableSoldier(2))[10] = 200;
  ExpectColour(GetSoldierTintColour(GetEditTableSoldier(2)), 0.2f, 0.4f, 0.6f);
  Bytes(GetEditTableFlag(5))[5] = 200;
  ExpectColour(GetFlagBaseColour(GetEditTableFlag(5)), 0.2f, 0.4f, 0.6f);
  Bytes(GetEditTableHorse(8))[23] = 4;
  ExpectColour(GetHorseCoatColour(&GetEditTableHorse(8)->look), 1.0f, 0.0f, 0.2f);
}

TEST_F(EditAppearanceDataTest, CharaPartColourChoosesThePartsSource) {
  // Each possible source has a colour of its own, so the colour that comes back tells which source
  // was chosen.
  SetPalette(0, 4, 255, 0, 0);   // part 4's colour: red
  SetPalette(2, 1, 0, 0, 255);   // the base colour: blue
  SetPalette(1, 7, 0, 255, 0);   // green
  EditOfficerRecord* officer = Officer(6);
  officer->data.appearanceBytes[4] = 4;
  officer->data.appearanceBytes[0] = 1;
  officer->data.appearanceWords[5] = 12;
  officer->data.appearanceWords[10] = 2;
  officer->data.appearanceWords[11] = 3;
  // Flag 0x8 sends part 5 to part 4's colour. Cell 2 of part 10 has colour mode 7, which does the
  // same, and cell 3 of part 11 has mode 6, which gives white.
  SetCell(5, false, 12, 1, 0, 0x8);
  SetCell(10, false, 2, 1, 7);
  SetCell(11, false, 3, 1, 6);
  hxgl::S_VECTOR4 colour{};

  struct Case {
    int32_t part;
    float r, g, b;
  };
  const Case cases[] = {
      {4, 1, 0, 0},  {5, 1, 0, 0},  // part 5's cell asks for part 4's colour
      {10, 1, 0, 0},                // colour mode 7
      {11, 1, 1, 1},                // another mode: white
      {0, 0, 0, 1},  {7, 0, 0, 1},  // the base colour
  };
  for (const Case& c : cases) {
    GetCharaPartColor(CHARA_COLOUR_OFFICER, c.part, 6, &colour);
    SCOPED_TRACE(c.part);
    ExpectColour(colour, c.r, c.g, c.b);
  }
  // The same cell without the flag: part 5 goes back to the base colour, blue.
  SetCell(5, false, 12, 1, 0, 0);
  GetCharaPartColor(CHARA_COLOUR_OFFICER, 5, 6, &colour);
  ExpectColour(colour, 0, 0, 1);
  // With no part there is no cell whose colour mode could be read, and the answer is white.
  officer->data.appearanceWords[10] = -1;
  GetCharaPartColor(CHARA_COLOUR_OFFICER, 10, 6, &colour);
  ExpectColour(colour, 1, 1, 1);

  // Soldiers and flags ignore the part argument's 0 here and read their own colour byte: 7 is the
  // green entry of palette 1.
  Bytes(GetEditTableSoldier(1))[10] = 7;
  GetCharaPartColor(CHARA_COLOUR_SOLDIER, 0, 1, &colour);
  ExpectColour(colour, 0, 1, 0);
  Bytes(GetEditTableFlag(1))[5] = 7;
  GetCharaPartColor(CHARA_COLOUR_FLAG, 0, 1, &colour);
  ExpectColour(colour, 0, 1, 0);
  // A horse is the edit horse, or in the realm screens the realm's design.
  Bytes(GetEditTableHorse(1))[23] = 4;
  GetCharaPartColor(CHARA_COLOUR_HORSE, 0, 1, &colour);
  ExpectColour(colour, 1, 0, 0);
  HorseLook* realm = GetRealmHorseLook(GetEditOfficerTable(), 1);
  ASSERT_NE(realm, nullptr);
  // Byte 8 of the look holds the coat's palette index. Entry 0 is painted black next, so that the
  // realm design cannot be mistaken for edit horse 1, whose coat is red.
  realm->bytes[8] = 0;
  SetPalette(0, 0, 0, 0, 0);
  GetGameModeState()->flagsA.store(kGameModeRealmScreen);
  GetCharaPartColor(CHARA_COLOUR_HORSE, 0, 1, &colour);
  ExpectColour(colour, 0, 0, 0);
  GetCharaPartColor(CHARA_COLOUR_HORSE, 0, 42, &colour);  // the realm keeps 42 designs
  ExpectColour(colour, 1, 1, 1);

  // A kind outside the known ones and an officer number past the table both give opaque white.
  GetCharaPartColor(4, 0, 1, &colour);
  ExpectColour(colour, 1, 1, 1);
  GetCharaPartColor(CHARA_COLOUR_OFFICER, 0, 1200, &colour);
  ExpectColour(colour, 1, 1, 1);
  // A null output is accepted. There is nothing to compare; the call just has to return.
  GetCharaPartColor(CHARA_COLOUR_OFFICER, 0, 1, nullptr);
}

// ============================================================== record copies

TEST_F(EditAppearanceDataTest, CopiesMoveWholeRecordsOfEveryKind) {
  // One row per record kind: how to reach a record's bytes, how many there are, and the first
  // number past that kind's table. The lambdas capture nothing, which lets them convert to a plain
  // function pointer.
  struct Case {
    int32_t kind;
    uint8_t* (*record)(int32_t);
    size_t bytes;
    int32_t past;
  };
  const Case cases[] = {
      {EDIT_KIND_SOLDIER, [](int32_t n) { return Bytes(GetEditTableSoldier(n)); }, sizeof(EditSoldierRecord), 100},
      {EDIT_KIND_HORSE, [](int32_t n) { return Bytes(GetEditTableHorse(n)); }, sizeof(EditHorseRecord), 200},
      {EDIT_KIND_FLAG, [](int32_t n) { return Bytes(GetEditTableFlag(n)); }, sizeof(EditFlagRecord), 42},
      {EDIT_KIND_ARMY, [](int32_t n) { return Bytes(GetEditTableArmy(n)); }, sizeof(EditArmyRecord), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Neighbouring bytes differ, so a copy that is too short or shifted fails the comparison.
    for (size_t i = 0; i < c.bytes; ++i) c.record(3)[i] = static_cast<uint8_t>(i + 1);
    // The argument orders are opposite: CopyEditSlot takes the source first and the destination
    // last, CopyEditRecord the destination first and the source last. Swapping them would
    // overwrite the record meant to be copied.
    EXPECT_TRUE(CopyEditSlot(3, c.kind, 5));
    EXPECT_EQ(std::memcmp(c.record(5), c.record(3), c.bytes), 0);
    // Changed after the first copy: record 6 must take the new value, while record 5 must still
    // hold 1 at the end, after the later change and the refused copies.
    c.record(3)[0] = 0x77;
    EXPECT_TRUE(CopyEditRecord(6, c.kind, 3));
    EXPECT_EQ(c.record(6)[0], 0x77);
    EXPECT_FALSE(CopyEditSlot(c.past, c.kind, 5));
    EXPECT_FALSE(CopyEditSlot(3, c.kind, c.past));
    EXPECT_FALSE(CopyEditSlot(3, c.kind, -1));
    EXPECT_EQ(c.record(5)[0], 1);
  }
  EXPECT_FALSE(CopyEditSlot(3, EDIT_KIND_COUNT, 5));
}

TEST_F(EditAppearanceDataTest, AnOfficerCopyTakesItsOwnRowAndOfficer) {
  // Edit officer n has its character row at 850 + n, so officer 2 uses row 852 and officer 5 row
  // 855.
  CharacterRecord* source = GetCharacterRecord(GetCharacterTable(), 852);
  ASSERT_NE(source, nullptr);
  source->weapon = 88;
  // Stores the row's look, with weapon 88, into officer 2's own record.
  StoreEditOfficerLook(2, EDIT_LOOK_STORE);
  Officer(2)->data.flags = 1;
  Officer(2)->data.selector = 7;
  ASSERT_TRUE(CopyEditSlot(2, EDIT_KIND_OFFICER, 5));
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 855);
  EXPECT_EQ(Officer(5)->data.selector, 7);
  EXPECT_EQ(row->weapon, 88);
  // The look and selector travel, but the identity does not: person and officer are those of slot
  // 5, and officer is 850 + 5 = 855. Copied as they stood, two rows would claim officer 852.
  EXPECT_EQ(row->person, 1025);
  EXPECT_EQ(row->officer, 855);
  EXPECT_EQ(Officer(5)->appearance.officer, 855);
  EXPECT_EQ(source->officer, 852);  // the source's row keeps its own
  EXPECT_FALSE(CopyEditSlot(2, EDIT_KIND_OFFICER, 1200));

  // The swapped store is the same store.
  source->weapon = 12;
  // The same operation with its arguments swapped. Weapon 12 moves from the row into the record,
  // so the direction stays the same as well.
  StoreEditOfficerLookOf(EDIT_LOOK_STORE, 2);
  EXPECT_EQ(Officer(2)->appearance.weapon, 12);
}

// ============================================================= armour colours

TEST_F(EditAppearanceDataTest, ArmourColourWritesOnlyAChange) {
  // The setter takes no officer number; it works on the selected one, and with no selection it
  // refuses.
  SetSelectedEditOfficer(4);
  uint8_t* bytes = Officer(4)->data.appearanceBytes;
  bytes[5] = 9;
  // The comparison uses the value as read, not as stored. Since 9 already reads as 0, asking for 0
  // changes nothing and the raw 9 stays in the byte.
  EXPECT_FALSE(SetEditOfficerArmourColour(0, 16));  // 9 reads as 0
  EXPECT_EQ(bytes[5], 9);
  EXPECT_TRUE(SetEditOfficerArmourColour(3, 16));
  EXPECT_EQ(bytes[5], 3);
  // Kinds 18 and 19 address parts 8 and 7.
  EXPECT_TRUE(SetEditOfficerArmourColour(2, 18));
  EXPECT_TRUE(SetEditOfficerArmourColour(5, 19));
  EXPECT_EQ(bytes[8], 2);
  EXPECT_EQ(bytes[7], 5);
  EXPECT_TRUE(SetEditOfficerArmourColour(1, 20));
  EXPECT_EQ(bytes[9], 1);
  // Kinds outside 16 to 20 are refused, and so are colours that do not fit a byte: cut to 8 bits,
  // 256 would turn into 0 and -1 into 255.
  EXPECT_FALSE(SetEditOfficerArmourColour(1, 15));
  EXPECT_FALSE(SetEditOfficerArmourColour(1, 21));
  EXPECT_FALSE(SetEditOfficerArmourColour(256, 17));
  EXPECT_FALSE(SetEditOfficerArmourColour(-1, 17));
  SetSelectedEditOfficer(-1);
  EXPECT_FALSE(SetEditOfficerArmourColour(4, 16));
}

// ============================================================== blend parents

TEST_F(EditAppearanceDataTest, AnEditOfficerParentIsCopiedWhole) {
  EditOfficerRecord* record = Officer(5);
  record->data.selector = 9;
  record->appearance.weapon = 31;
  record->officer.wordB = 444;
  // Kept to show that loading an edit officer takes no random number, which would shift the
  // results of all later rolls.
  const uint32_t seed = GetRandomSeed();
  // Officer number 855 is edit officer 5, as 850 + 5. The second argument is the parent's place in
  // the blend, 0 or 1, and picks the index in cores, looks and officerBlocks.
  ASSERT_TRUE(LoadBlendParent(855, 1));
  const EditMixSources& blend = GetEditTable()->block.mixSources;
  EXPECT_EQ(std::memcmp(&blend.cores[1], &record->data, sizeof record->data), 0);
  EXPECT_EQ(blend.looks[1].weapon, 31);
  EXPECT_EQ(blend.officerBlocks[1].wordB, 444);
  EXPECT_EQ(GetRandomSeed(), seed);  // no roll for an edit officer
  EXPECT_FALSE(LoadBlendParent(855, 2));
  EXPECT_FALSE(LoadBlendParent(3000, 0));
  EXPECT_FALSE(LoadBlendParent(-1, 0));
}

TEST_F(EditAppearanceDataTest, AGameOfficerParentTakesItsTemplateAndRolls) {
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), 10);
  ASSERT_NE(officer, nullptr);
  officer->master.wordC = 7;  // face template
  officer->master.byteD = 1;  // female
  officer->master.wordB = 333;
  // The getter hands out a read-only template, and the test has to fill one in.
  EditFaceTemplate* entry = const_cast<EditFaceTemplate*>(GetEditFaceTemplate(7));
  ASSERT_NE(entry, nullptr);
  entry->bytes[2] = 4;
  const int16_t part3 = 21;
  // A template keeps its part numbers as 16-bit words from byte 4, so part 3 is at 4 + 2 * 3 = 10.
  // The colours start at byte 32 with a stride of two, so part 6 is at 44.
  std::memcpy(entry->bytes + 4 + 2 * 3, &part3, 2);
  entry->bytes[32 + 2 * 6] = 5;
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 40);
  ASSERT_NE(row, nullptr);
  row->weapon = 66;
  // Ties officer 10 to character row 40, the source of the blend's look and so of weapon 66.
  SetRootOfficerCharacter(10, 40);
  EditMixSources& blend = GetEditTable()->block.mixSources;
  blend.cores[0].name[0] = 'Q';  // not named: kept

  // The rolls, as the generator gives them from a fixed seed.
  SetRandomSeed(12345);
  // The order of the three draws matters: class first, pitch second, voice third. They are taken
  // in advance, and then the seed is put back so that the load meets the same numbers.
  const uint32_t type = NextRandom();
  const uint32_t pitch = NextRandom();
  const uint32_t voice = NextRandom();
  SetRandomSeed(12345);
  ASSERT_TRUE(LoadBlendParent(10, 0));
  EXPECT_EQ(blend.officerBlocks[0].wordB, 333);
  EXPECT_NE(blend.cores[0].flags & kFemale, 0);
  EXPECT_EQ(blend.cores[0].selector, 4);
  EXPECT_EQ(blend.cores[0].appearanceWords[3], 21);
  EXPECT_EQ(blend.cores[0].appearanceBytes[6], 5);
  EXPECT_EQ(blend.cores[0].name[0], 'Q');
  EXPECT_EQ(blend.cores[0].officerClass, type % 13);
  // Scales a 16-bit draw to -10 up to 10, cut towards zero: 0 gives -10.5 and so -10, 32768 gives
  // 0, and 65535 gives about 10.4997 and so 10.
  const int32_t expectedPitch = static_cast<int32_t>(static_cast<float>(pitch) * 21.0f / 65536.0f - 10.5f);
  // The pitch sits in a byte, so it is widened as signed; otherwise -3 would compare as 253.
  EXPECT_EQ(static_cast<int8_t>(blend.cores[0].option103), expectedPitch);
  EXPECT_EQ(blend.looks[0].weapon, 66);
  const int32_t f = static_cast<int32_t>(voice % 20);
  // The female voices lie in two runs of ten. Remainders 0 to 9 give 159 to 168 and 10 to 19 give
  // 179 to 188, skipping 169 to 178.
  EXPECT_EQ(blend.looks[0].model, f < 10 ? 159 + f : 169 + f);

  // A male officer without a master row: the look block stays and the
  // third roll is not taken.
  officer->master.byteD = 0;
  SetRootOfficerCharacter(10, -1);
  // A marker value: it must survive the load, since there is no row to take a look from.
  blend.looks[0].weapon = 5;
  SetRandomSeed(99);
  (void)NextRandom();
  (void)NextRandom();
  // The seed after exactly two draws. The load must end on it, so a third roll taken here would be
  // noticed.
  const uint32_t afterTwo = GetRandomSeed();
  SetRandomSeed(99);
  ASSERT_TRUE(LoadBlendParent(10, 0));
  EXPECT_EQ(blend.cores[0].flags & kFemale, 0);
  EXPECT_EQ(blend.looks[0].weapon, 5);
  EXPECT_EQ(GetRandomSeed(), afterTwo);
}

}  // namespace edit_appearance_data_test
