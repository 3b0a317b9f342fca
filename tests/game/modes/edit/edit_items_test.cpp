// The officer editor's edit items: describing an item and applying it back
// changes nothing; each kind writes its own bytes and reports its change;
// the weapon type and Ex type, the gender switch, the voices, the sliders,
// the ability type and the value texts.

#include "game/modes/edit/edit_items.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/table13_record.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "sound/managers/se_manager.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_items_test {

constexpr int32_t kSlot = 3;

class EditItemsTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    SetSelectedEditOfficer(kSlot);
    EditOfficer::InitWithParts(Record());
    *GetModelViewerContext() = ModelViewerContext{};
    // Weapon type 5 offers Ex types 10 and 11; type 7 none (its word 1 is
    // above 139); type 92 offers 20, 21 and 22.
    SetWeaponType(5, 100, {10, 11, -1, 12, -1});
    SetWeaponType(7, 200, {140, 3, -1, -1, -1});
    SetWeaponType(92, 300, {20, 21, 22, -1, -1});
    MakeMale();
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }

  static EditOfficerRecord* Record() { return GetEditTableOfficer(kSlot); }
  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), 850 + kSlot); }
  static uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(Record()); }
  static void SetWeaponType(int32_t type, int16_t weapon, std::vector<int16_t> exTypes) {
    EditWeaponTypeRow& row = GetEditTable()->block.weaponTypes[type];
    row.defaultWeapon = weapon;
    for (size_t i = 0; i < exTypes.size(); ++i) row.exTypes[i] = exTypes[i];
  }

  // A male officer whose every value lies inside what its items offer.
  static void MakeMale() {
    uint8_t* b = Bytes();
    b[0] = 0x1;
    b[15] = 2;
    b[46] = 3;                                   // base colour 0..14
    b[50] = 200;                                 // hair colour
    b[60] = 4;                                   // second eye colour 0..18
    b[61] = 7;                                   // first eye colour
    b[62] = 5;
    b[63] = 9;
    b[68] = 9;                                   // part 3 style 0..29
    b[64] = 0xFF;
    b[69] = 0;
    b[65] = b[66] = 1;
    b[51] = 9;                                   // reads as armour colour 0
    Record()->data.appearanceWords[5] = 250;      // part 5 reads as 0
    Row()->model = 152;
    Row()->weaponType = 5;
    Row()->weapon = 100;
    Row()->value18 = 11;
    Row()->lookWords[0] = 7;
    Row()->lookWords[1] = 120;
    Row()->lookWords[2] = 200;
    Row()->lookWords[3] = 300;
  }
  static void MakeFemale() {
    uint8_t* b = Bytes();
    b[0] = 0x3;
    b[15] = 9;
    b[64] = 3;
    b[69] = 5;
    Row()->model = 162;
  }
};

// What describing and applying an item back leaves: every byte of the
// record and of its row as they were, and no change reported.
TEST_F(EditItemsTest, DescribedItemsApplyBackUnchanged) {
  for (const bool female : {false, true}) {
    if (female) MakeFemale();
    const std::vector<uint8_t> record(Bytes(), Bytes() + sizeof(EditOfficerRecord));
    const CharacterRecord row = *Row();
    for (int32_t kind = 0; kind < kEditCompletionItem; ++kind) {
      EditParamDesc item;
      DescribeEditItem(&item, kind);
      EXPECT_FALSE(ApplyEditItem(&item, true)) << "kind " << kind << " female " << female;
      EXPECT_EQ(std::vector<uint8_t>(Bytes(), Bytes() + sizeof(EditOfficerRecord)), record) << "kind " << kind;
      EXPECT_EQ(std::memcmp(Row(), &row, sizeof row), 0) << "kind " << kind;
    }
    EXPECT_EQ(GetModelViewerContext()->officerId, -1);  // nothing reloaded
  }
}

// A change of one value of an item: the byte it lands in and whether the
// change is reported (and the model reloaded).
TEST_F(EditItemsTest, EachKindWritesItsByteAndReportsItsChange) {
  struct Case {
    int32_t kind;
    bool colour;  // the change is to colour A, else to the item
    int32_t value;
    int32_t byte;  // record byte that takes the value
    bool reported;
    bool reload;
  };
  const Case cases[] = {
      {2, false, 17, 26, true, true},    {29, false, 18, 26, true, true}, {30, true, 12, 50, false, false},
      {32, true, 13, 46, false, false},  {34, true, 14, 67, false, false}, {43, true, 15, 58, false, false},
      {45, true, 16, 59, false, false},  {49, true, 6, 51, true, true},    {51, true, 5, 52, true, true},
      {53, true, 4, 54, true, true},     {55, true, 3, 53, true, true},    {57, true, 2, 55, true, true},
      {4, false, 9, 62, true, true},     {36, true, 11, 61, true, true},   {15, false, 0, 66, true, true},
      {14, false, 4, 15, true, false},   {16, false, 12, 28, true, true},  {48, false, 13, 28, true, true},
  };
  for (const Case& c : cases) {
    MakeMale();
    *GetModelViewerContext() = ModelViewerContext{};
    EditParamDesc item;
    DescribeEditItem(&item, c.kind);
    (c.colour ? item.number : item.current) = c.value;
    const std::vector<uint8_t> before(Bytes(), Bytes() + sizeof(EditOfficerRecord));
    EXPECT_EQ(ApplyEditItem(&item, true), c.reported) << "kind " << c.kind;
    EXPECT_EQ(Bytes()[c.byte], c.value) << "kind " << c.kind;
    // Nothing else but the shown byte's pair moved.
    int32_t moved = 0;
    for (size_t i = 0; i < 128; ++i) moved += Bytes()[i] != before[i] ? 1 : 0;
    EXPECT_LE(moved, 2) << "kind " << c.kind;
    EXPECT_EQ(GetModelViewerContext()->officerId, c.reload ? 850 + kSlot : -1) << "kind " << c.kind;
  }
}

// The part numbers land in the record's half-word 18 + 2p; an armour
// colour past 7 reads as 0 and applying that reading leaves it stored.
TEST_F(EditItemsTest, PartNumbersAndArmourColours) {
  SetEditPartNumber(4, 300);
  SetEditPartNumber(13, -1);
  EXPECT_EQ(Bytes()[26] | Bytes()[27] << 8, 300);
  EXPECT_EQ(Record()->data.appearanceWords[13], -1);
  SetEditPartNumber(14, 5);  // no such part
  EXPECT_EQ(Record()->data.appearanceWords[13], -1);

  EditParamDesc armour;
  DescribeEditItem(&armour, 49);
  EXPECT_EQ(armour.range, 8);
  EXPECT_EQ(armour.number, 0);  // byte 51 holds 9
  EXPECT_FALSE(ApplyEditItem(&armour, true));
  EXPECT_EQ(Bytes()[51], 9);
  armour.number = 8;  // beyond the colours
  EXPECT_FALSE(ApplyEditItem(&armour, true));
  EXPECT_EQ(Bytes()[51], 9);

  SetSelectedEditOfficer(-1);
  SetEditPartNumber(4, 1);
  SetSelectedEditOfficer(kSlot);
  EXPECT_EQ(Record()->data.appearanceWords[4], 300);
}

TEST_F(EditItemsTest, PartThreeStyleAndBodyShapeRules) {
  EditParamDesc style;
  DescribeEditItem(&style, 41);
  EXPECT_EQ(style.range, 30);
  style.number = 21;
  EXPECT_TRUE(ApplyEditItem(&style, false));
  EXPECT_EQ(Bytes()[68], 21);
  EXPECT_EQ(Bytes()[63], 21);

  // A female officer's shapes are 6..11; the shape is a quiet change.
  MakeFemale();
  EditParamDesc shape;
  DescribeEditItem(&shape, 14);
  EXPECT_EQ(shape.current, 3);
  shape.current = 5;
  EXPECT_TRUE(ApplyEditItem(&shape, true));
  EXPECT_EQ(Bytes()[15], 11);
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
  EXPECT_STREQ(shape.valueText, "R202");
}

TEST_F(EditItemsTest, WeaponTypeClampsAndResetsTheExTypeItem) {
  for (const auto& [value, type] : {std::pair{93, 92}, std::pair{-4, 0}, std::pair{7, 7}}) {
    MakeMale();
    EditParamDesc weapon;
    EditParamDesc ex;
    DescribeEditItem(&weapon, 21);
    DescribeEditItem(&ex, 22);
    EXPECT_EQ(weapon.active, 1);
    EXPECT_STREQ(weapon.note, "R3");
    EXPECT_EQ(ex.count, 2);  // 10 and 11; the list ends at the -1
    EXPECT_EQ(ex.current, 1);
    weapon.current = value;
    EXPECT_TRUE(ApplyEditItem(&weapon, false, &ex)) << value;
    EXPECT_EQ(weapon.current, type);
    EXPECT_EQ(Row()->weaponType, type);
    EXPECT_EQ(Row()->value18, GetEditExType(type, 0));
    EXPECT_EQ(ex.count, CountWeaponTypeExTypes(type));
    EXPECT_EQ(ex.active, ex.count > 1 ? 1 : 0);
    EXPECT_EQ(ex.current, 0);
  }
  EXPECT_EQ(Row()->weapon, 200);
  // Type 7's first word is no Ex type: nothing to choose.
  EditParamDesc ex;
  DescribeEditItem(&ex, 22);
  EXPECT_EQ(ex.count, 0);
  EXPECT_EQ(ex.active, 0);
  EXPECT_EQ(CountWeaponTypeExTypes(7), 1);  // word 2 is valid, but not leading
  EXPECT_EQ(CountWeaponTypeExTypes(125), 0);
}

// The item shows a weapon type past 92 (or none) as the nearest it
// offers; applying that shown value back keeps the row's own type, its
// weapon and its Ex type.
TEST_F(EditItemsTest, WeaponTypeOutsideTheItemSurvivesItsWriteBack) {
  SetWeaponType(100, 400, {30, 31, -1, -1, -1});
  for (const auto& [type, shown] : {std::pair{100, 92}, std::pair{-1, 0}}) {
    MakeMale();
    Row()->weaponType = static_cast<int16_t>(type);
    Row()->value18 = 31;
    EditParamDesc weapon;
    DescribeEditItem(&weapon, 21);
    EXPECT_EQ(weapon.current, shown);
    EXPECT_FALSE(ApplyEditItem(&weapon, true)) << type;
    EXPECT_EQ(Row()->weaponType, type);
    EXPECT_EQ(Row()->weapon, 100);
    EXPECT_EQ(Row()->value18, 31);
    EXPECT_EQ(GetModelViewerContext()->officerId, -1);
  }
}

TEST_F(EditItemsTest, ExTypeAndMovesWriteTheRow) {
  EditParamDesc ex;
  DescribeEditItem(&ex, 22);
  ex.current = 0;
  EXPECT_TRUE(ApplyEditItem(&ex, false));
  EXPECT_EQ(Row()->value18, 10);
  ex.current = 2;  // word 3 is no Ex type
  EXPECT_FALSE(ApplyEditItem(&ex, false));
  EXPECT_EQ(Row()->value18, 10);

  struct Move {
    int32_t kind;
    int32_t word;
  };
  for (const Move& m : {Move{23, 0}, Move{24, 2}, Move{25, 1}, Move{26, 3}}) {
    EditParamDesc move;
    DescribeEditItem(&move, m.kind);
    EXPECT_EQ(move.count, 468);
    EXPECT_EQ(move.current, Row()->lookWords[m.word]);
    move.current = 467;
    EXPECT_TRUE(ApplyEditItem(&move, false)) << m.kind;
    EXPECT_EQ(Row()->lookWords[m.word], 467);
    move.current = 468;  // no move
    EXPECT_FALSE(ApplyEditItem(&move, false));
    EXPECT_EQ(Row()->lookWords[m.word], 467);
  }
  // The first move offers 0..101 and 194..290.
  EditParamDesc first;
  DescribeEditItem(&first, 23);
  EXPECT_EQ(first.offered[101], 1);
  EXPECT_EQ(first.offered[102], 0);
  EXPECT_EQ(first.offered[194], 1);
}

TEST_F(EditItemsTest, BeardsOfWomenAndMakeUpOfMen) {
  // A man has no make-up: his item reads none and applies as 0xFF and 0.
  Bytes()[64] = 4;
  Bytes()[69] = 6;
  EditParamDesc makeUp;
  DescribeEditItem(&makeUp, 7);
  EXPECT_EQ(makeUp.current, -1);
  EXPECT_EQ(makeUp.count, 0);
  EXPECT_EQ(makeUp.flagA, 1);
  ApplyEditItem(&makeUp, false);
  EXPECT_EQ(Bytes()[64], 0xFF);
  EXPECT_EQ(Bytes()[69], 0);

  MakeFemale();
  Record()->data.appearanceWords[12] = 4;
  for (const int32_t kind : {10, 11, 42, 45}) {
    EditParamDesc beard;
    DescribeEditItem(&beard, kind);
    EXPECT_EQ(beard.count, 0) << kind;
    EXPECT_EQ(beard.current, -1);
    EXPECT_EQ(beard.flagD, 1);
    EXPECT_FALSE(ApplyEditItem(&beard, false));
  }
  EXPECT_EQ(Record()->data.appearanceWords[12], 4);

  DescribeEditItem(&makeUp, 7);
  EXPECT_EQ(makeUp.current, 3);
  EXPECT_EQ(makeUp.range, 10);
  EXPECT_EQ(makeUp.number, 5);
  EXPECT_STREQ(makeUp.valueText, "R302");
}

TEST_F(EditItemsTest, ColourStyleCountsAndEyeColours) {
  EditParamDesc eye;
  DescribeEditItem(&eye, 5);
  EXPECT_EQ(eye.count, 92);
  EXPECT_EQ(eye.range, 19);
  EXPECT_EQ(eye.number, 7);
  EXPECT_EQ(eye.secondCurrent, 4);
  EXPECT_EQ(eye.secondOffered[18], 1);
  EXPECT_EQ(eye.secondOffered[19], 0);
  eye.secondCurrent = 18;
  EXPECT_TRUE(ApplyEditItem(&eye, false));
  EXPECT_EQ(Bytes()[60], 18);
  eye.secondCurrent = 19;  // beyond the colours
  EXPECT_FALSE(ApplyEditItem(&eye, false));
  EXPECT_EQ(Bytes()[60], 18);
}

TEST_F(EditItemsTest, GenderSwitchesBothWays) {
  EditParamDesc gender;
  DescribeEditItem(&gender, 0);
  EXPECT_EQ(gender.current, 0);
  gender.current = 1;
  EXPECT_TRUE(ApplyEditItem(&gender, false));
  EXPECT_EQ(Bytes()[0] & 0x2, 0x2);
  EXPECT_EQ(Row()->model, 159);
  EXPECT_EQ(Bytes()[64], 0);
  EXPECT_EQ(Bytes()[15], 8);
  EXPECT_EQ(Bytes()[211], 1);
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
  EXPECT_STREQ(gender.valueText, "R205");

  // With the refresh the look is stored, which takes the officer block
  // from the realm officer again, and the officer is shown anew.
  gender.current = 0;
  EXPECT_TRUE(ApplyEditItem(&gender, true));
  EXPECT_EQ(Bytes()[0] & 0x2, 0);
  EXPECT_EQ(Row()->model, 149);
  EXPECT_EQ(Bytes()[64], 0xFF);
  EXPECT_EQ(Bytes()[15], 2);
  EXPECT_EQ(Record()->appearance.model, 149);
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot);
}

TEST_F(EditItemsTest, VoiceIndicesAndBanks) {
  const int32_t male[] = {149, 158, 169, 178, 189, 198, 209, 218};
  const int32_t female[] = {159, 168, 179, 188, 199, 208, 219, 228};
  const int32_t indices[] = {0, 9, 10, 19, 20, 29, 30, 39};
  for (size_t i = 0; i < std::size(indices); ++i) {
    MakeMale();
    EXPECT_EQ(VoiceIndexToBank(indices[i]), male[i]);
    Row()->model = static_cast<int16_t>(male[i]);
    EXPECT_EQ(GetEditVoiceIndex(), indices[i]);
    MakeFemale();
    EXPECT_EQ(VoiceIndexToBank(indices[i]), female[i]);
    Row()->model = static_cast<int16_t>(female[i]);
    EXPECT_EQ(GetEditVoiceIndex(), indices[i]);
    Row()->model = static_cast<int16_t>(male[i]);  // the other gender's bank
    EXPECT_EQ(GetEditVoiceIndex(), 0);
  }
  EXPECT_EQ(VoiceIndexToBank(40), -1);
  EXPECT_EQ(VoiceIndexToBank(-1), -1);
  EXPECT_STREQ(GetEditItemValueText(40, 27), "");
  EXPECT_STREQ(GetEditVoiceName(160), "R258");

  // A voice change is never reported and never reloads.
  EditParamDesc voice;
  DescribeEditItem(&voice, 27);
  voice.current = 39;
  EXPECT_FALSE(ApplyEditItem(&voice, true));
  EXPECT_EQ(Row()->model, 228);
  voice.current = 40;
  EXPECT_FALSE(ApplyEditItem(&voice, true));
  EXPECT_EQ(Row()->model, -1);
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
}

// Switching between two edit voices gives the old bank up and asks the
// sound-effect manager for the new one; from a bank that is no edit voice
// only the row changes.
TEST_F(EditItemsTest, VoiceChangeAsksForTheNewBank) {
  ASSERT_TRUE(CreateSeManager());
  struct SeManagerGone {
    ~SeManagerGone() { DestroySeManager(); }
  } gone;
  Row()->model = 10;
  EditParamDesc voice;
  DescribeEditItem(&voice, 27);
  EXPECT_EQ(voice.current, 0);  // not a voice of his
  voice.current = 2;
  EXPECT_FALSE(ApplyEditItem(&voice, true));
  EXPECT_EQ(Row()->model, 151);
  EXPECT_EQ(GetSeManager()->voiceModel.load(), -1);
  EXPECT_FALSE(IsVoiceTypeBankBusy());

  voice.current = 25;
  EXPECT_FALSE(ApplyEditItem(&voice, true));
  EXPECT_EQ(Row()->model, 194);
  EXPECT_EQ(GetSeManager()->voiceModel.load(), 194);
  EXPECT_TRUE(IsVoiceTypeBankBusy());
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
}

// The pitch shift by gender, the sign kept; the names of the additional
// content's voices from their block, the others from the edit texts.
TEST_F(EditItemsTest, VoicePitchAndVoiceNames) {
  struct Case {
    bool female;
    int8_t pitch;
    float shift;
  };
  for (const Case& c : {Case{false, 4, 0.1f}, Case{false, -10, -0.25f}, Case{true, -4, -0.06f},
                        Case{true, 10, 0.15f}, Case{true, 0, 0.0f}}) {
    MakeMale();
    if (c.female) MakeFemale();
    Bytes()[103] = static_cast<uint8_t>(c.pitch);
    EXPECT_FLOAT_EQ(GetEditVoicePitch(), c.shift) << c.female << " " << int{c.pitch};
  }

  // Without the additional content's block its voices have no name.
  EXPECT_STREQ(GetEditVoiceName(189), "");
  ASSERT_TRUE(CreateDlcTextBlock());
  struct DlcBlockGone {
    ~DlcBlockGone() { ReleaseDlcTextBlock(); }
  } gone;
  GetDlcTextBlock()->Set(14, 189, "First");
  GetDlcTextBlock()->Set(14, 228, "Last voice");
  EXPECT_STREQ(GetEditVoiceName(189), "First");
  EXPECT_STREQ(GetEditVoiceName(228), "Last voice");
  EXPECT_STREQ(GetEditVoiceName(188), "R286");
  EXPECT_STREQ(GetEditVoiceName(229), "R327");
  MakeFemale();
  EXPECT_STREQ(GetEditItemValueText(39, 27), "Last voice");
  EXPECT_STREQ(GetEditItemValueText(0, 27), "R257");
}

TEST_F(EditItemsTest, SlidersStoreWithinTheirCaps) {
  struct Case {
    int32_t kind;
    int32_t value;
    int32_t byte;
    int32_t stored;
  };
  const Case cases[] = {
      {33, -11, 103, 0xF6}, {33, 11, 103, 10}, {33, -4, 103, 0xFC}, {0, 12, 70, 10},
      {12, 18, 82, 18},     {26, -3, 96, 0},   {27, 9, 97, 4},      {28, 15, 99, 15},
      {29, 25, 98, 20},     {32, 3, 102, 3},
  };
  for (const Case& c : cases) {
    EditSliderDesc slider;
    slider.code = c.kind;
    slider.value = c.value;
    ApplyEditSliderItem(&slider);
    EXPECT_EQ(Bytes()[c.byte], c.stored) << "kind " << c.kind << " value " << c.value;
  }
  const std::vector<uint8_t> before(Bytes(), Bytes() + sizeof(EditOfficerRecord));
  EditSliderDesc other;
  other.code = 34;
  other.value = 1;
  ApplyEditSliderItem(&other);
  EXPECT_EQ(std::vector<uint8_t>(Bytes(), Bytes() + sizeof(EditOfficerRecord)), before);
}

TEST_F(EditItemsTest, AbilityTypeLastsOnlyInItsByte) {
  Table13Record* entry = GetTable13Record(GetTable13Table(), 5);
  ASSERT_NE(entry, nullptr);
  const int16_t words[10] = {300, 301, 302, 303, 304, 305, 306, 307, 8, 9};
  std::memcpy(entry->words, words, sizeof words);
  Row()->stats[0] = 11;
  StoreEditOfficerLook(kSlot, EDIT_LOOK_STORE);

  EditParamDesc ability;
  DescribeEditItem(&ability, 28);
  EXPECT_EQ(ability.count, 13);
  ability.current = 5;
  EXPECT_FALSE(ApplyEditItem(&ability, true));
  EXPECT_EQ(Bytes()[120], 5);
  EXPECT_EQ(Record()->appearance.stats[0], 300);
  // The next store of the look puts the row's values back.
  StoreEditOfficerLook(kSlot, EDIT_LOOK_STORE);
  EXPECT_EQ(Record()->appearance.stats[0], 11);
  EXPECT_EQ(Bytes()[120], 5);
  // The next restore derives them into the row.
  StoreEditOfficerLook(kSlot, EDIT_LOOK_RESTORE);
  EXPECT_EQ(Row()->stats[0], 300);
}

TEST_F(EditItemsTest, FaceTemplateNumbersAndParts) {
  EditFaceTemplate& face = GetEditTable()->block.faceTemplates[105];
  std::memset(&face, 0, sizeof face);
  face.bytes[4] = 33;  // part 0
  EditParamDesc item;
  DescribeEditItem(&item, 1);
  EXPECT_EQ(item.current, -1);
  EXPECT_EQ(item.count, 257);
  EXPECT_EQ(item.offered[100], 1);
  EXPECT_EQ(item.offered[160], 0);
  item.current = 105;
  EXPECT_TRUE(ApplyEditItem(&item, false));
  EXPECT_EQ(Bytes()[121], 5);
  EXPECT_EQ(Record()->data.appearanceWords[0], 33);
  EXPECT_EQ(GetFaceTemplateNumber(), 105);

  struct Stored {
    int32_t value;
    int32_t code;
  };
  for (const Stored& s : {Stored{159, 59}, Stored{226, 66}, Stored{233, 66}, Stored{-1, 0xFF}, Stored{90, 0}}) {
    SetFaceTemplateNumber(s.value);
    EXPECT_EQ(Bytes()[121], s.code) << s.value;
  }
  // Into any record, the edited one left alone; nothing for none.
  EditOfficerRecord other;
  EditOfficer::InitWithParts(&other);
  const EditOfficerData edited = Record()->data;
  StoreFaceTemplateByte(&other, 230);
  EXPECT_EQ(other.data.option121, 63);
  EXPECT_EQ(std::memcmp(&edited, &Record()->data, sizeof edited), 0);
  StoreFaceTemplateByte(nullptr, 100);
}

TEST_F(EditItemsTest, ValueTexts) {
  struct Case {
    int32_t kind;
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "R204"},  {0, 1, "R205"},  {1, 100, "R300"}, {1, 160, "R300"}, {1, 227, "R360"},
      {1, -1, "R0"},   {1, 50, "R300"}, {2, -1, "R0"},    {9, 5, "R305"},   {44, 0, "R300"},
      {7, 0, "R0"},    {37, 3, "R302"}, {38, 3, ""},      {36, 3, ""},      {41, 3, ""},
      {14, 4, "R200"}, {15, 0, "R126"}, {15, 1, "R124"},  {15, 2, ""},      {2, -2, ""},
      {27, 3, "R250"}, {58, 0, ""},     {59, 0, ""},      {23, -1, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetEditItemValueText(c.value, c.kind), c.text) << c.kind << " " << c.value;
}

TEST_F(EditItemsTest, AccessoryAndArmourTextsNameTheRecordsPart) {
  LoadEditTexts({{0, "none"}});
  // Every cell's model is 0 (the name tables' row 0, "R0") but the ones
  // set to none here.
  SetEditPartCellModel(10, 0, 4, -1);
  SetEditPartCellModel(6, 1, 2, -1);
  Record()->data.appearanceWords[10] = 3;
  Record()->data.appearanceWords[11] = -1;
  Record()->data.appearanceWords[6] = 2;
  // The record's part is named, whatever value the item shows.
  EXPECT_STREQ(GetEditItemValueText(4, 12), "R0");
  EXPECT_STREQ(GetEditItemValueText(4, 46), "R0");
  EXPECT_STREQ(GetEditItemValueText(0, 13), "none");
  Record()->data.appearanceWords[10] = 4;
  EXPECT_STREQ(GetEditItemValueText(4, 12), "none");
  // Armour names by the record's gender; the colour rows have none.
  EXPECT_STREQ(GetEditItemValueText(2, 17), "R0");
  EXPECT_STREQ(GetEditItemValueText(2, 50), "R0");
  EXPECT_STREQ(GetEditItemValueText(2, 51), "");
  Bytes()[0] |= 0x2;
  EXPECT_STREQ(GetEditItemValueText(2, 17), "none");
}

TEST_F(EditItemsTest, LookRefreshOnlyForSavedSlots) {
  Row()->lookWords[0] = 45;
  RefreshEditLook(EDIT_ITEM_FIGHTING, false);
  EXPECT_EQ(Record()->appearance.lookWords[0], 45);
  EXPECT_EQ(Record()->appearance.officer, 850 + kSlot);
  EXPECT_EQ(GetModelViewerContext()->officerId, 850 + kSlot);

  *GetModelViewerContext() = ModelViewerContext{};
  RefreshEditLook(EDIT_ITEM_QUIET, false);
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);

  SetSelectedEditOfficer(900);
  GetCharacterRecord(GetCharacterTable(), 1750)->lookWords[0] = 46;
  RefreshEditLook(EDIT_ITEM_LOOK, false);
  EXPECT_NE(GetEditTableOfficer(900)->appearance.lookWords[0], 46);
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
}

TEST_F(EditItemsTest, AnyItemGoesToItsDesigner) {
  EditItemOwner owner;
  DescribeAnyEditItem(5, &owner, 77);
  EXPECT_EQ(owner.kind, 5);
  EXPECT_EQ(owner.extra, 77);
  EXPECT_EQ(owner.item.code, 5);
  EXPECT_STREQ(owner.item.label, "R139");

  SetEditCurrent(EDIT_CURRENT_SOLDIER, 2);
  DescribeAnyEditItem(62, &owner, 1);
  EXPECT_EQ(owner.item.code, 62);
  EXPECT_STREQ(owner.item.label, "R71");

  DescribeAnyEditItem(80, &owner, 2);
  EXPECT_EQ(owner.kind, 62);
  EXPECT_EQ(owner.extra, 1);

  // Without an officer only the kind, label and text are filled.
  SetSelectedEditOfficer(-1);
  EditParamDesc item;
  DescribeEditItem(&item, 3);
  EXPECT_EQ(item.code, 3);
  EXPECT_STREQ(item.label, "R137");
  EXPECT_EQ(item.count, 0);
  EXPECT_FALSE(ApplyEditItem(&item, true));
  EXPECT_EQ(VoiceIndexToBank(0), -1);
  EXPECT_EQ(GetEditVoicePitch(), 0.0f);
}

}  // namespace edit_items_test
