// The officer editor's random look and look templates.

#include "game/modes/edit/edit_bushou_menu_ctrl.h"

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/modes/edit/model_viewer_context.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_bushou_menu_ctrl_test {

class EditBushouMenuTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    SetSelectedEditOfficer(4);
    EditOfficer::InitWithParts(Record());
    *GetModelViewerContext() = ModelViewerContext{};
    seed_ = GetRandomSeed();
  }
  void TearDown() override {
    SetRandomSeed(seed_);
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  static EditOfficerRecord* Record() { return GetEditTableOfficer(4); }
  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), 854); }
  static void SetTemplateWord(EditFaceTemplate& entry, int32_t at, int16_t value) {
    std::memcpy(entry.bytes + at, &value, sizeof value);
  }

  uint32_t seed_ = 0;
};

TEST_F(EditBushouMenuTest, LookTemplateFillsTheLookWithinItsCaps) {
  EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[130];
  std::memset(&entry, 0, sizeof entry);
  entry.bytes[2] = 4;
  SetTemplateWord(entry, 4 + 2 * 13, 61);  // part 13
  entry.bytes[32 + 2 * 7] = 6;             // part byte 7
  entry.bytes[60] = 21;                    // record byte 60
  entry.bytes[78] = 22;                    // record byte 69
  SetTemplateWord(entry, 80, 99);          // face slider 0, cap 10
  SetTemplateWord(entry, 80 + 2 * 26, -4);
  SetTemplateWord(entry, 134 + 2 * 1, 25);  // body slider 1, cap 20
  SetTemplateWord(entry, 134 + 2 * 5, 3);
  ApplyLookTemplate(130);
  const EditOfficerData& data = Record()->data;
  EXPECT_EQ(data.selector, 4);
  EXPECT_EQ(data.appearanceWords[13], 61);
  EXPECT_EQ(data.appearanceBytes[7], 6);
  EXPECT_EQ(data.partBytes1[0], 21);
  EXPECT_EQ(data.partBytes2[4], 22);
  EXPECT_EQ(data.bodySteps[0], 10);
  EXPECT_EQ(data.bodySteps[26], 0);
  EXPECT_EQ(data.colourStyle[1], 20);
  EXPECT_EQ(data.colourStyle[5], 3);
  // A saved slot stores its look and shows the officer again.
  EXPECT_EQ(Record()->appearance.officer, 854);
  EXPECT_EQ(GetModelViewerContext()->officerId, 854);

  const EditOfficerRecord before = *Record();
  ApplyLookTemplate(256);
  ApplyLookTemplate(-1);
  EXPECT_EQ(std::memcmp(&before, Record(), sizeof before), 0);
}

// Over many draws the random look keeps every value in its gender's
// ranges: templates 100..159 (male) and 160..219 (female) are told apart
// by their body shape byte.
TEST_F(EditBushouMenuTest, RandomLookStaysInTheGendersRanges) {
  for (int32_t t = 0; t < 256; ++t) {
    EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[t];
    std::memset(&entry, 0, sizeof entry);
    entry.bytes[2] = t >= 100 && t < 160 ? 1 : (t >= 160 && t < 220 ? 7 : 11);
  }
  for (int32_t e = 0; e < 121; ++e) SetExTypeField(GetExTypeBlock(), EX_TYPE_A, e, e % 3 == 0 ? 100 : e % 125);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 1, -5);  // no weapon type: the row's stays
  for (int32_t w = 0; w < 125; ++w) GetEditTable()->block.weaponTypes[w].defaultWeapon = static_cast<int16_t>(w + 1000);
  ASSERT_TRUE(SetEditOfficerName(&Record()->data, "Kay"));

  for (const bool female : {false, true}) {
    Record()->data.flags = female ? 0x3 : 0x1;
    std::set<int32_t> banks;
    SetRandomSeed(12345);
    for (int32_t i = 0; i < 400; ++i) {
      RandomizeEditOfficer();
      const CharacterRecord* row = Row();
      const int32_t first = female ? 159 : 149;
      const bool bank = (row->model >= first && row->model < first + 10) ||
                        (row->model >= first + 20 && row->model < first + 30);
      EXPECT_TRUE(bank) << row->model;
      banks.insert(row->model);
      const int8_t pitch = static_cast<int8_t>(Record()->data.option103);
      EXPECT_TRUE(pitch >= -10 && pitch <= 10);
      EXPECT_TRUE(row->value18 >= 0 && row->value18 <= 120);
      EXPECT_EQ(row->weapon, row->weaponType + 1000);
      EXPECT_TRUE(row->lookWords[0] >= 0 && row->lookWords[0] <= 101);
      EXPECT_TRUE(row->lookWords[2] >= 194 && row->lookWords[2] <= 290);
      EXPECT_TRUE(row->lookWords[1] >= 102 && row->lookWords[1] <= 193);
      EXPECT_TRUE(row->lookWords[3] >= 291 && row->lookWords[3] <= 387);
      EXPECT_LE(Record()->data.officerClass, 12);
      EXPECT_EQ(Record()->data.selector, female ? 7 : 1);
      EXPECT_STREQ(Record()->data.name, "Kay");
      EXPECT_EQ(Record()->data.flags & 0x2, female ? 0x2 : 0);
    }
    EXPECT_EQ(banks.size(), 20u);  // both bands, every voice of them
  }
}

TEST_F(EditBushouMenuTest, RandomLookDrawsTenValuesAndNeedsARecord) {
  SetRandomSeed(99);
  RandomizeEditOfficer();
  const uint32_t after = GetRandomSeed();
  SetRandomSeed(99);
  for (int32_t i = 0; i < 10; ++i) NextRandom();
  EXPECT_EQ(after, GetRandomSeed());

  SetSelectedEditOfficer(-1);
  RandomizeEditOfficer();
  EXPECT_EQ(after, GetRandomSeed());
}

}  // namespace edit_bushou_menu_ctrl_test
