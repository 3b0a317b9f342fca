// Sections: managers and part types, row pairs, edit officer pairs,
// accessories and extra resources.

#include "game/actor/resource/chara_rsc_lookups.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"

namespace {

// Fixture for the lookup tests. Its helpers poke single 16-bit values into the tables the lookups
// read, so a test sets up just the cells it needs and can tell from the returned number which cell
// was picked.
class RscLookupTest : public RscInfoTest {
 protected:
  // The index counts 16-bit values from the start of the table, hence the factor 2 in the byte
  // offset. Storing 0xFFFF makes an entry read back as -1, meaning none.
  void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  void PutCatalogue(int32_t bodyRow, int32_t partType, int32_t number, int32_t k, uint16_t value) {
    // The cell lookup hands out a const pointer, so its distance from the start of the catalogue
    // is used to reach the same cell through the writable buffer. A failed assertion leaves this
    // helper but not the calling test.
    const uint8_t* cell = GetEditPartCell(edit_->partCatalogue, bodyRow, partType, number);
    ASSERT_NE(cell, nullptr);
    std::memcpy(edit_->partCatalogue + (cell - edit_->partCatalogue) + 2 * k, &value, 2);
  }
  void PutExtra(int32_t bodyRow, int32_t kind, int32_t number, int32_t k, uint16_t value) {
    // The row lookup takes number, body row and kind in that order, unlike this helper, so the
    // arguments are deliberately reordered.
    const uint8_t* row = GetEditExtraRow(edit_->extraTable, number, bodyRow, kind);
    ASSERT_NE(row, nullptr);
    std::memcpy(edit_->extraTable + (row - edit_->extraTable) + 2 * k, &value, 2);
  }
};

// ---------------------------------------------- managers and part types

TEST_F(RscLookupTest, ManagersByIdFollowTheFirstMatchingRule) {
  EXPECT_EQ(GetModelRscCategory(21146), 3);  // Animal before EditSoldier
  EXPECT_EQ(GetModelRscCategory(1350), 5);
  EXPECT_EQ(GetModelRscCategory(193), 4);
  EXPECT_EQ(GetModelRscCategory(0), 0);
  EXPECT_EQ(GetModelRscCategory(11875), 1);  // EditSoldier only in its mode
  // Neighbouring ids pin the edges of a range: 43037 is the animal side and 43036 is not, just as
  // 43775 and 43776 fall to different managers below.
  EXPECT_EQ(GetTextureRscCategory(43037), 3);
  EXPECT_EQ(GetTextureRscCategory(43036), 1);
  EXPECT_EQ(GetTextureRscCategory(10081), 6);
  EXPECT_EQ(GetTextureRscCategory(43775), 0);
  EXPECT_EQ(GetTextureRscCategory(43776), 1);
  // Flag 0x2 moves 43036 and 11875 from manager 1 to manager 2. Id 21146 stays with 3 because the
  // animal rule is matched before the mode is considered.
  GetGameModeState()->flagsA = 0x2;
  EXPECT_EQ(GetTextureRscCategory(43036), 2);
  EXPECT_EQ(GetModelRscCategory(11875), 2);
  EXPECT_EQ(GetModelRscCategory(21146), 3);
  GetGameModeState()->flagsA = 0;
  ActorRscSet* set = GetActorRscSet();
  // Model ids are mapped by the B function and texture ids by the A function. Both calls give the
  // list of category 3, and a null set gives null instead of being read.
  EXPECT_EQ(MapIdToRscSlotB(set, 21146), &set->animalModels);
  EXPECT_EQ(MapIdToRscSlotA(set, 43037), &set->animalTextures);
  EXPECT_EQ(MapIdToRscSlotA(nullptr, 43037), nullptr);

  EXPECT_EQ(GetCategoryOfId(1058), 0);
  EXPECT_EQ(GetCategoryOfId(1059), 1);
  EXPECT_EQ(GetCategoryOfId(2699), 13);
  EXPECT_EQ(GetCategoryOfId(2700), -1);
  EXPECT_EQ(GetCategoryOfId(1048), -1);
}

// ------------------------------------------------------------- row pairs

TEST_F(RscLookupTest, RowPairsGiveTheirModelAndTextureIds) {
  // A costume's pair sits at row start + 3 + costume, so costume 2 of row 10 is value 5 of that
  // row. Value 0 of the row is the shared texture id, read at the end of this test.
  PutTable(AppearanceRscTable, 10 * kAppearanceRowValues + 3 + 2, 500);  // row 10 costume 2
  PutTable(AppearanceRscTable, 10 * kAppearanceRowValues + 3 + 3, 0xFFFF);
  PutTable(AppearanceRscTable, 10 * kAppearanceRowValues + 3 + 4, 42490);
  PutTable(AppearanceRscTable, 10 * kAppearanceRowValues, 6820);
  // A pair takes two consecutive values, model first: pair 500 is values 1000 and 1001.
  PutTable(RscPairTable, 2 * 500, 77);
  PutTable(RscPairTable, 2 * 500 + 1, 88);
  int32_t model = 0;
  int32_t texture = 0;
  EXPECT_EQ(LookupCharaRscPairIds(10, -1, 2, &model, &texture), 500);
  EXPECT_EQ(model, 77);
  EXPECT_EQ(texture, 88);
  EXPECT_EQ(LookupCharaRscPairIds(10, -1, 3, &model, &texture), -1);
  EXPECT_EQ(model, -1);
  EXPECT_EQ(texture, -1);
  // Reset to 0 so that the -1 expected next proves the lookup wrote the output. The texture
  // pointer may be null.
  model = 0;
  EXPECT_EQ(LookupCharaRscPairIds(10, 1200, 4, &model, nullptr), -1);
  EXPECT_EQ(model, -1);
  EXPECT_EQ(LookupCharaRscTable(10, -1, 2, false), 77);
  EXPECT_EQ(LookupCharaRscTableB(10, -1, 2, false), 88);
  EXPECT_EQ(LookupCharaRscTableB(10, -1, 64, false), -1);
  // The appearance row is the second argument here, whereas the pair lookup takes it first.
  EXPECT_EQ(GetPartSharedTextureId(1200, 10), 6820);
}

// ----------------------------------------------------- edit officer pairs

TEST_F(RscLookupTest, EditPartPairsPickTheirCellValueByPartType) {
  EditOfficerRecord& officer = edit_->officers[7];
  officer.data.appearanceWords[0] = 5;  // part 0 number and style value m
  officer.data.appearanceWords[1] = 2;
  officer.data.appearanceWords[4] = 1;
  officer.data.appearanceWords[5] = 66;  // colour: body row 0 takes 0
  officer.data.appearanceWords[6] = 3;
  officer.data.appearanceBytes[6] = 2;   // variation of part 6
  officer.data.appearanceWords[10] = 4;
  // Every filled cell holds a base for its part type plus the value index k, so a result names its
  // source: 605 is part 6, value 5.
  for (int32_t k = 0; k < kEditPartCellValues; ++k) {
    PutCatalogue(0, 0, 5, k, static_cast<uint16_t>(100 + k));
    PutCatalogue(0, 1, 2, k, static_cast<uint16_t>(200 + k));
    PutCatalogue(0, 4, 1, k, static_cast<uint16_t>(400 + k));
    PutCatalogue(0, 5, 0, k, static_cast<uint16_t>(500 + k));
    PutCatalogue(0, 6, 3, k, static_cast<uint16_t>(600 + k));
    PutCatalogue(0, 10, 4, k, static_cast<uint16_t>(1000 + k));
  }
  // The choice of k differs by part type. Part 1 depends on the style value m of part 0, giving k
  // = 3 for m = 5 and k = 4 for m = 1. Part 6 adds its variation to 3, so variation 2 gives k = 5
  // and 605.
  EXPECT_EQ(GetEditPartPair(7, 0, false), 103);
  EXPECT_EQ(GetEditPartPair(7, 1, false), 203);  // m = 5: cell value 3
  officer.data.appearanceWords[0] = 1;
  EXPECT_EQ(GetEditPartPair(7, 1, false), 204);  // m = 1
  EXPECT_EQ(GetEditPartPair(7, 5, false), 503);
  EXPECT_EQ(GetEditPartPair(7, 6, false), 605);
  // The variant index is added to 3 for part 4: index 1 gives value 4, or 404, while index 2 gives
  // no pair.
  SetCellWord(kEditPartCellColour, 0, 0, 1, 1);  // colour 0's variant index
  EXPECT_EQ(GetEditPartPair(7, 4, false), 404);
  SetCellWord(kEditPartCellColour, 0, 0, 1, 2);
  EXPECT_EQ(GetEditPartPair(7, 4, false), -1);
  EXPECT_EQ(GetEditPartPair(7, 10, false), -1);  // its cell names no bit
  // Word 2 of the part's cell is a bit number and word 3 of the colour's cell is the set it is
  // tested in. Bit 3 matches 0x8, so the part is now allowed.
  SetCellWord(10, 0, 4, 2, 3);
  SetCellWord(kEditPartCellColour, 0, 0, 3, 0x8);
  EXPECT_EQ(GetEditPartPair(7, 10, false), 1004);
  EXPECT_EQ(GetEditPartPair(7, 14, false), -1);
  officer.data.appearanceWords[1] = -1;
  EXPECT_EQ(GetEditPartPair(7, 1, false), -1);

  // The pair path of the pair lookup: outside the pair range it is handed
  // back as it is.
  int32_t model = 5;
  EXPECT_EQ(LookupCharaRscPairIds(1460, 7, 0, &model, nullptr), 503);
  PutCatalogue(0, 5, 0, 3, 0xFFFF);
  model = 5;
  EXPECT_EQ(LookupCharaRscPairIds(1460, 7, 0, &model, nullptr), -1);
  // On this path a missing pair leaves the model output untouched, whereas a missing pair in an
  // appearance row writes -1. Callers must not rely on the output being cleared.
  EXPECT_EQ(model, 5);
  // The shared texture is value 0 of the part's cell, so the variation of 2 plays no part in it.
  EXPECT_EQ(GetEditPartSharedTextureId(7, 6), 600);
  EXPECT_EQ(GetPartSharedTextureId(7, 1670), 600);  // row 1,670 is part type 6
}

TEST_F(RscLookupTest, EditPartVariationsAreForEditCharactersOnly) {
  EditRow(950, 9);
  edit_->officers[9].data.appearanceBytes[7] = 6;
  edit_->officers[9].data.appearanceBytes[8] = 9;
  Row(951);
  EXPECT_EQ(GetEditPartVariation(950, 7), 6);
  // Part 8 yields 0 although its byte holds 9. A row that is no edit character yields -1 instead,
  // which keeps the two cases apart.
  EXPECT_EQ(GetEditPartVariation(950, 8), 0);
  EXPECT_EQ(GetEditPartVariation(950, 2), 0);
  EXPECT_EQ(GetEditPartVariation(951, 7), -1);
}

// ------------------------------------------- accessories and extra resources

TEST_F(RscLookupTest, AccessoriesNeedTheirBitInTheColoursCell) {
  EditOfficerRecord& officer = edit_->officers[3];
  officer.data.appearanceWords[5] = 200;  // not a colour: colour 0
  SetCellWord(kEditPartCellAccessory, 0, 12, 2, 4);
  PutExtra(0, kEditAccessoryKind, 12, 6, 0xFFFF);
  EXPECT_EQ(GetEditAccessoryRsc(3, 12, 6, false), -1);
  // Bit number 4 corresponds to 0x10 in the colour's set. Until that bit is present the accessory
  // is refused, whatever its resource value.
  SetCellWord(kEditPartCellColour, 0, 0, 3, 0x10);
  EXPECT_EQ(GetEditAccessoryRsc(3, 12, 6, false), 65535);  // stored, not read as none
  EXPECT_EQ(GetEditAccessoryRsc(3, -1, 6, false), -1);
  EXPECT_EQ(GetEditAccessoryRsc(3, 12, 15, false), -1);
  SetCellWord(kEditPartCellAccessory, 0, 69, 2, 4);
  EXPECT_EQ(GetEditAccessoryRsc(3, 70, 0, false), -1);  // past the accessory rows
  // Body row 1 keeps colour 66.
  officer.data.flags |= 0x2;
  officer.data.appearanceWords[5] = 66;
  // With flag 0x2 the officer uses body row 1, so the cells filled for row 0 no longer count. The
  // accessory bit, the colour set and the resource must all be written again for row 1.
  SetCellWord(kEditPartCellAccessory, 1, 12, 2, 4);
  SetCellWord(kEditPartCellColour, 1, 66, 3, 0x10);
  PutExtra(1, kEditAccessoryKind, 12, 0, 33);
  EXPECT_EQ(GetEditAccessoryRsc(3, 12, 0, false), 33);
}

// An accessory's bit number is any bit of the colour's 16-bit set: bit 0
// is tested like the others (the part checks treat 0 as "none"), and a
// number past bit 15 can never be set.
TEST_F(RscLookupTest, AccessoryBitZeroIsAnOrdinaryBit) {
  edit_->officers[3].data.appearanceWords[5] = 7;
  PutExtra(0, kEditAccessoryKind, 20, 2, 41);
  struct Case {
    int16_t bit;
    int16_t colourSet;
    int32_t expected;
  } const cases[] = {
      {0, 0x0001, 41}, {0, 0x0002, -1}, {0, 0x0000, -1}, {15, -0x8000, 41}, {16, -1, -1}, {-1, -1, -1},
  };
  // The colour set is a signed 16-bit word: -0x8000 has just bit 15 set, and -1 has all sixteen.
  // Bit 16 must still fail with -1, even though sign extension to a wider integer would make it
  // appear set.
  for (const Case& c : cases) {
    SetCellWord(kEditPartCellAccessory, 0, 20, 2, c.bit);
    SetCellWord(kEditPartCellColour, 0, 7, 3, c.colourSet);
    EXPECT_EQ(GetEditAccessoryRsc(3, 20, 2, false), c.expected) << "bit " << c.bit << " set " << c.colourSet;
  }
  // Body row 0 cannot wear colours 66 and 67: colour 0's set decides.
  edit_->officers[3].data.appearanceWords[5] = 67;
  // The two sets are given opposite contents and then swapped, so the result shows which one was
  // consulted: 41 when colour 0 holds the bit, -1 when only colour 67 does.
  SetCellWord(kEditPartCellAccessory, 0, 20, 2, 0);
  SetCellWord(kEditPartCellColour, 0, 67, 3, 0);
  SetCellWord(kEditPartCellColour, 0, 0, 3, 1);
  EXPECT_EQ(GetEditAccessoryRsc(3, 20, 2, false), 41);
  SetCellWord(kEditPartCellColour, 0, 0, 3, 0);
  SetCellWord(kEditPartCellColour, 0, 67, 3, 1);
  EXPECT_EQ(GetEditAccessoryRsc(3, 20, 2, false), -1);
  // The record being edited answers in place of edit officer 3.
  SetCellWord(kEditPartCellColour, 0, 7, 3, 0);
  // Officer 3 still has colour 67, which falls back to colour 0 and its empty set. The 41 can
  // therefore only come from the preview record's colour 7.
  edit_->preview.data.appearanceWords[5] = 7;
  SetCellWord(kEditPartCellAccessory, 0, 20, 2, 0);
  SetCellWord(kEditPartCellColour, 0, 7, 3, 1);
  EXPECT_EQ(GetEditAccessoryRsc(-1, 20, 2, true), 41);
}

TEST_F(RscLookupTest, ExtraResourcesReadTheirKindsRowAndColumn) {
  EditOfficerRecord& officer = edit_->officers[4];
  // Slots 0 and 1 both read kind 0 and take their column from partBytes2. Slots 2, 3 and 4 read
  // kinds 1, 2 and 3, with the column derived from the style.
  const int8_t rows[5] = {2, 19, 5, 9, -1};
  for (int32_t i = 0; i < 5; ++i) officer.data.partBytes1[i] = static_cast<uint8_t>(rows[i]);
  officer.data.partBytes2[0] = 1;
  officer.data.partBytes2[1] = 14;
  officer.data.appearanceWords[0] = 3;  // style 3 reads column 0
  PutExtra(0, 0, 2, 1, 21);
  PutExtra(0, 0, 19, 14, 22);
  PutExtra(0, 1, 5, 0, 23);
  PutExtra(0, 2, 9, 0, 24);
  EXPECT_EQ(GetEditExtraRsc(4, 0, false), 21);
  EXPECT_EQ(GetEditExtraRsc(4, 1, false), 22);
  EXPECT_EQ(GetEditExtraRsc(4, 2, false), 23);
  EXPECT_EQ(GetEditExtraRsc(4, 3, false), 24);
  // The stored byte 255 is read back as the signed value -1, meaning no row. Slot 5 does not exist
  // and gives -1 as well.
  EXPECT_EQ(GetEditExtraRsc(4, 4, false), -1);
  EXPECT_EQ(GetEditExtraRsc(4, 5, false), -1);
  officer.data.partBytes1[3] = 10;  // kind 2 has 30 rows; 10 is inside
  officer.data.partBytes1[4] = 10;  // kind 3 has 10 rows: past the end
  EXPECT_EQ(GetEditExtraRsc(4, 4, false), -1);
  // Column 14 was accepted above, so 15 is the first one past the end.
  officer.data.partBytes2[1] = 15;
  EXPECT_EQ(GetEditExtraRsc(4, 1, false), -1);
  // The preview supplies its own row number but shares the extra table, so row 5 of kind 1 again
  // gives 23.
  edit_->preview.data.partBytes1[2] = 5;
  EXPECT_EQ(GetEditExtraRsc(-1, 2, true), 23);
}

}  // namespace
