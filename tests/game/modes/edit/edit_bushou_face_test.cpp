// The face page's pieces: what a face template replaces and keeps, what a
// part list's preview writes, and the overview's buttons by gender.

#include "game/modes/edit/edit_bushou_face.h"

#include <cstring>

#include <gtest/gtest.h>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_bushou_face_test {

class EditBushouFaceTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    SetSelectedEditOfficer(7);
    EditOfficer::InitWithParts(Record());
  }
  static EditOfficerRecord* Record() { return GetEditTableOfficer(7); }
  static void SetWord(EditFaceTemplate& entry, int32_t at, int16_t value) {
    std::memcpy(entry.bytes + at, &value, sizeof value);
  }
};

TEST_F(EditBushouFaceTest, AFaceTemplateReplacesTheFaceAndKeepsTheRest) {
  EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[200];
  std::memset(&entry, 0, sizeof entry);
  entry.bytes[2] = 9;  // a body shape the face leaves alone
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    SetWord(entry, 4 + 2 * k, static_cast<int16_t>(100 + k));
    entry.bytes[32 + 2 * k] = static_cast<uint8_t>(50 + k);
  }
  entry.bytes[60] = 31;
  entry.bytes[78] = 32;
  SetWord(entry, 80, 40);          // face slider 0, cap 10
  SetWord(entry, 80 + 2 * 12, 7);  // face slider 12
  SetWord(entry, 134, 3);          // a body slider the face leaves alone
  EditOfficerData& data = Record()->data;
  data.selector = 1;
  data.colourStyle[0] = 2;
  const EditOfficerData before = data;

  ApplyFaceTemplateParts(200);
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    const bool face = k <= 4 || k >= 10;
    EXPECT_EQ(data.appearanceWords[k], face ? 100 + k : before.appearanceWords[k]) << k;
    EXPECT_EQ(data.appearanceBytes[k], face ? 50 + k : before.appearanceBytes[k]) << k;
  }
  EXPECT_EQ(data.partBytes1[0], 31);
  EXPECT_EQ(data.partBytes2[4], 32);
  EXPECT_EQ(data.bodySteps[0], 10);
  EXPECT_EQ(data.bodySteps[12], 7);
  EXPECT_EQ(data.selector, 1);
  EXPECT_EQ(data.colourStyle[0], 2);

  const EditOfficerRecord kept = *Record();
  ApplyFaceTemplateParts(256);
  ApplyFaceTemplateParts(-1);
  SetSelectedEditOfficer(-1);
  ApplyFaceTemplateParts(200);
  EXPECT_EQ(std::memcmp(&kept, Record(), sizeof kept), 0);
}

TEST_F(EditBushouFaceTest, APartListsPreviewWritesItsPartOrByte) {
  const struct {
    int32_t list, item;
    int32_t part;    // -1: a byte
    int32_t byteAt;  // partBytes1 index
    int32_t stored;
  } kCases[] = {
      {EDIT_FACE_LIST_HAIR, 12, 4, -1, 12},      {EDIT_FACE_LIST_ACCESSORY1, 0, 10, -1, -1},
      {EDIT_FACE_LIST_ACCESSORY1, 5, 10, -1, 4}, {EDIT_FACE_LIST_ACCESSORY2, 3, 11, -1, 2},
      {EDIT_FACE_LIST_OUTLINE, 6, 0, -1, 6},     {EDIT_FACE_LIST_EYEBROW, 9, -1, 2, 9},
      {EDIT_FACE_LIST_EYE, 20, 1, -1, 20},       {EDIT_FACE_LIST_NOSE, 4, 2, -1, 4},
      {EDIT_FACE_LIST_MOUTH, 8, 3, -1, 8},       {EDIT_FACE_LIST_MUSTACHE, 1, 12, -1, 0},
      {EDIT_FACE_LIST_BEARD, 7, 13, -1, 6},      {EDIT_FACE_LIST_MAKEUP, 3, -1, 4, 3},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(WriteFacePartPreview(c.list, c.item)) << c.list;
    const EditOfficerData& data = Record()->data;
    const int32_t got = c.part >= 0 ? data.appearanceWords[c.part] : data.partBytes1[c.byteAt];
    EXPECT_EQ(got, c.stored) << c.list << " " << c.item;
  }
  const EditOfficerRecord kept = *Record();
  EXPECT_FALSE(WriteFacePartPreview(11, 1));
  EXPECT_FALSE(WriteFacePartPreview(-1, 1));
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_HAIR, -2));
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_HAIR, 40000));
  SetSelectedEditOfficer(-1);
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_HAIR, 1));
  EXPECT_EQ(std::memcmp(&kept, GetEditTableOfficer(7), sizeof kept), 0);
}

TEST(EditBushouFaceOverview, ButtonsByGender) {
  const struct {
    int32_t button;
    float male, female;
  } kButtons[] = {{0, 137, 137}, {1, 175, 175}, {4, 357, -1},  {5, -1, 357},  {6, 395, 429},
                  {7, 433, 467}, {8, 470, -1},  {9, 557, 519}, {10, -1, -1}, {-1, -1, -1}};
  for (const auto& c : kButtons) {
    EXPECT_EQ(GetFaceOverviewButtonY(c.button, false), c.male) << c.button;
    EXPECT_EQ(GetFaceOverviewButtonY(c.button, true), c.female) << c.button;
  }
  EXPECT_EQ(GetFaceOverviewHelp(0), 349);
  EXPECT_EQ(GetFaceOverviewHelp(3), 235);
}

}  // namespace edit_bushou_face_test
