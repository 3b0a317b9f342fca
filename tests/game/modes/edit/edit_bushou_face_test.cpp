// The face page's pieces: what a face template replaces and keeps, what a
// part list's preview writes, the overview's buttons by gender and its
// reset, and the part pages: their layout, write-back, reload wait, part
// lists and keys.

#include "game/modes/edit/edit_bushou_face.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/modes/edit/designer_list_predicates.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_bushou_face_test {

// Officer slot 7 is selected and initialised with its parts, with no page open, for tests of the
// free functions that read and write the record. The page fixture further down builds on it.
// Record() names slot 7 directly, so the record stays readable after a test clears the selection.
class EditBushouFaceTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    SetSelectedEditOfficer(7);
    EditOfficer::InitWithParts(Record());
  }
  static EditOfficerRecord* Record() { return GetEditTableOfficer(7); }
  // The template is a raw byte block, so the word is copied in by memcpy: that needs no alignment
  // at the given byte offset and breaks no aliasing rule.
  static void SetWord(EditFaceTemplate& entry, int32_t at, int16_t value) {
    std::memcpy(entry.bytes + at, &value, sizeof value);
  }
};

TEST_F(EditBushouFaceTest, AFaceTemplateReplacesTheFaceAndKeepsTheRest) {
  EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[200];
  std::memset(&entry, 0, sizeof entry);
  entry.bytes[2] = 9;  // a body shape the face leaves alone
  // Part numbers are words from byte 4 and their companion bytes sit at every second byte from 32.
  // For k = 3, byte 10 gets the word 103 and byte 38 gets 53. Each k has its own value, so a part
  // copied to the wrong place shows up below.
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    SetWord(entry, 4 + 2 * k, static_cast<int16_t>(100 + k));
    entry.bytes[32 + 2 * k] = static_cast<uint8_t>(50 + k);
  }
  // These two bytes end up in partBytes1[0] and partBytes2[4] of the record.
  entry.bytes[60] = 31;
  entry.bytes[78] = 32;
  // Face slider i is the word at 80 + 2 * i. The 40 lies above slider 0's cap, so the record must
  // receive 10, while the 7 of slider 12 (byte 104) passes unchanged.
  SetWord(entry, 80, 40);          // face slider 0, cap 10
  SetWord(entry, 80 + 2 * 12, 7);  // face slider 12
  SetWord(entry, 134, 3);          // a body slider the face leaves alone
  EditOfficerData& data = Record()->data;
  data.selector = 1;
  data.colourStyle[0] = 2;
  // Taken after the shape and body slider are set and before the template is applied, so it holds
  // what the untouched parts must still be afterwards.
  const EditOfficerData before = data;

  ApplyFaceTemplateParts(200);
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    // Parts 0..4 and those from 10 up belong to the face and come from the template; parts 5..9
    // keep the record's own numbers and bytes.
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

  // Template 256, template -1 and a missing selection must each leave the record as it is, so one
  // comparison of the whole record covers all three calls.
  const EditOfficerRecord kept = *Record();
  ApplyFaceTemplateParts(256);
  ApplyFaceTemplateParts(-1);
  SetSelectedEditOfficer(-1);
  ApplyFaceTemplateParts(200);
  EXPECT_EQ(std::memcmp(&kept, Record(), sizeof kept), 0);
}

TEST_F(EditBushouFaceTest, APartListsPreviewWritesItsPartOrByte) {
  // The accessory, mustache and beard lists begin with a none item, so they store the item less
  // one: accessory item 5 becomes part 4 and item 0 becomes -1. The other lists store the item
  // itself. Eyebrow and make-up go into partBytes1, at 2 and 4, instead of a part word.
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
  // Rejected calls return false and write nothing, which the comparison at the end confirms. 11
  // and -1 name no list, and 40000 does not fit the 16-bit part word.
  EXPECT_FALSE(WriteFacePartPreview(11, 1));
  EXPECT_FALSE(WriteFacePartPreview(-1, 1));
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_HAIR, -2));
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_HAIR, 40000));
  // A byte part takes no item that would wrap into another value.
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_EYEBROW, 256 + 3));
  // Cut to a byte, 300 would turn into 44, just as the 259 tried above would turn into 3.
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_MAKEUP, 300));
  SetSelectedEditOfficer(-1);
  EXPECT_FALSE(WriteFacePartPreview(EDIT_FACE_LIST_HAIR, 1));
  EXPECT_EQ(std::memcmp(&kept, GetEditTableOfficer(7), sizeof kept), 0);
}

TEST_F(EditBushouFaceTest, APartListOpensOnTheRecordsPart) {
  // Each list's cursor is where its own preview would write the record:
  // writing an item and reading the cursor gives the item back.
  const struct {
    int32_t list, item;
  } kRoundTrips[] = {
      {EDIT_FACE_LIST_HAIR, 100},     {EDIT_FACE_LIST_ACCESSORY1, 0}, {EDIT_FACE_LIST_ACCESSORY1, 70},
      {EDIT_FACE_LIST_ACCESSORY2, 5}, {EDIT_FACE_LIST_OUTLINE, 9},    {EDIT_FACE_LIST_EYEBROW, 31},
      {EDIT_FACE_LIST_EYE, 91},       {EDIT_FACE_LIST_NOSE, 27},      {EDIT_FACE_LIST_MOUTH, 3},
      {EDIT_FACE_LIST_MUSTACHE, 0},   {EDIT_FACE_LIST_MUSTACHE, 49},  {EDIT_FACE_LIST_BEARD, 12},
      {EDIT_FACE_LIST_MAKEUP, 9},
  };
  // The cursor is read right after its own write, because accessory 1 and mustache appear twice
  // and the later case overwrites the earlier one. Item 0 of these two lists is the none item: it
  // is stored as -1 and must come back as 0.
  for (const auto& c : kRoundTrips) {
    ASSERT_TRUE(WriteFacePartPreview(c.list, c.item));
    EXPECT_EQ(GetFacePartListCursor(c.list), c.item) << c.list << " " << c.item;
  }
  // A part of -1 in a list without a none item, a none byte and a part
  // past the catalogue all open on item 0.
  SetEditPartNumber(Record(), 4, -1);
  EXPECT_EQ(GetFacePartListCursor(EDIT_FACE_LIST_HAIR), 0);
  // 0xFF is the byte form of no make-up, since a byte cannot hold the -1 that the part words use.
  Record()->data.partBytes1[4] = 0xFF;
  EXPECT_EQ(GetFacePartListCursor(EDIT_FACE_LIST_MAKEUP), 0);
  SetEditPartNumber(Record(), 1, 300);
  EXPECT_EQ(GetFacePartListCursor(EDIT_FACE_LIST_EYE), 0);
  // An unknown list or a missing record gives -1, which keeps it apart from the valid answer 0 of
  // the fallbacks above.
  EXPECT_EQ(GetFacePartListCursor(kEditFaceLists), -1);
  EXPECT_EQ(GetFacePartListCursor(-1), -1);
  SetSelectedEditOfficer(-1);
  EXPECT_EQ(GetFacePartListCursor(EDIT_FACE_LIST_HAIR), -1);
}

TEST(EditBushouFacePages, HelpFollowsTheFocusedControl) {
  // Part buttons show 349, sliders 351 and the completion button 235. Colour buttons do not share
  // one text: the eye colour (control 1) has 350 and the beard colour (control 3) 353, while the
  // make-up colour (control 12) uses the 349 of the part buttons. A bad page or control gives -1.
  const struct {
    int32_t page, control, help;
  } kCases[] = {
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 0, 349}, {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 1, 352},
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 3, 349}, {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 4, 235},
      {EDIT_FACE_PAGE_OUTLINE, 1, 349},            {EDIT_FACE_PAGE_OUTLINE, 5, 351},
      {EDIT_FACE_PAGE_OUTLINE, 10, 235},           {EDIT_FACE_PAGE_EYEBROW, 1, 353},
      {EDIT_FACE_PAGE_EYEBROW, 3, 351},            {EDIT_FACE_PAGE_EYE, 1, 350},
      {EDIT_FACE_PAGE_EYE, 8, 351},                {EDIT_FACE_PAGE_EYE, 12, 349},
      {EDIT_FACE_PAGE_EYE, 13, 235},               {EDIT_FACE_PAGE_NOSE, 0, 349},
      {EDIT_FACE_PAGE_NOSE, 1, 351},               {EDIT_FACE_PAGE_NOSE, 6, 235},
      {EDIT_FACE_PAGE_MOUTH, 1, 349},              {EDIT_FACE_PAGE_MOUTH, 6, 235},
      {EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 2, 349}, {EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 3, 353},
      {EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 4, 235}, {kFacePartPages, 0, -1},
      {-1, 0, -1},                                 {EDIT_FACE_PAGE_NOSE, -1, -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(GetFacePageHelp(c.page, c.control), c.help) << c.page << " " << c.control;
}

TEST(EditBushouFacePages, EachPagesControlsAndTheirCodes) {
  // The code is what a decide on the control reports. It equals the item kind except for the
  // accessories (46 gives 12, 47 gives 13) and the nose (39 gives 8). Sliders have no code, and
  // neither has control 8 of the eye page, although that one is an item of kind 15.
  const struct {
    int32_t page, id;
    bool female;
    int32_t itemKind, sliderKind, code;
  } kCases[] = {
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 0, false, 29, -1, 29},
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 2, false, 46, -1, 12},
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, 3, true, 47, -1, 13},
      {EDIT_FACE_PAGE_OUTLINE, 2, false, -1, 26, -1},
      {EDIT_FACE_PAGE_OUTLINE, 9, false, -1, 6, -1},
      {EDIT_FACE_PAGE_OUTLINE, 10, false, 58, -1, 58},
      {EDIT_FACE_PAGE_EYEBROW, 3, false, -1, 8, -1},
      {EDIT_FACE_PAGE_EYE, 1, false, 36, -1, 36},
      {EDIT_FACE_PAGE_EYE, 7, false, -1, 14, -1},
      {EDIT_FACE_PAGE_EYE, 8, false, 15, -1, -1},
      {EDIT_FACE_PAGE_EYE, 10, false, -1, 16, -1},
      {EDIT_FACE_PAGE_EYE, 11, true, 37, -1, 37},
      {EDIT_FACE_PAGE_EYE, 12, true, 38, -1, 38},
      {EDIT_FACE_PAGE_EYE, 13, false, 58, -1, 58},
      {EDIT_FACE_PAGE_NOSE, 0, false, 39, -1, 8},
      {EDIT_FACE_PAGE_NOSE, 5, false, -1, 21, -1},
      {EDIT_FACE_PAGE_MOUTH, 5, false, -1, 25, -1},
      {EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 3, false, 45, -1, 45},
  };
  for (const auto& c : kCases) {
    EditFacePageControl control;
    ASSERT_TRUE(GetFacePageControl(c.page, c.id, c.female, &control)) << c.page << " " << c.id;
    EXPECT_EQ(control.itemKind, c.itemKind) << c.page << " " << c.id;
    EXPECT_EQ(control.sliderKind, c.sliderKind) << c.page << " " << c.id;
    EXPECT_EQ(control.code, c.code) << c.page << " " << c.id;
  }
  // The sevens are markers: a lookup that fails must leave the caller's control as it was, which
  // is checked after the failing calls below.
  EditFacePageControl control{7, 7, 7};
  // A male record's eye page has no make-up buttons; no page has a
  // control past its completion button.
  EXPECT_FALSE(GetFacePageControl(EDIT_FACE_PAGE_EYE, 11, false, &control));
  EXPECT_FALSE(GetFacePageControl(EDIT_FACE_PAGE_EYE, 12, false, &control));
  EXPECT_FALSE(GetFacePageControl(EDIT_FACE_PAGE_NOSE, 7, false, &control));
  EXPECT_FALSE(GetFacePageControl(kFacePartPages, 0, false, &control));
  EXPECT_FALSE(GetFacePageControl(EDIT_FACE_PAGE_NOSE, -1, false, &control));
  EXPECT_FALSE(GetFacePageControl(EDIT_FACE_PAGE_NOSE, 0, false, nullptr));
  EXPECT_EQ(control.code, 7);
  // The completion button has the last id on its page, so the id also equals the number of
  // controls before it. On the eye page it stays 13 for both genders, although a male record lacks
  // controls 11 and 12.
  const int32_t kCompletion[kFacePartPages] = {4, 10, 4, 13, 6, 6, 4};
  for (int32_t page = 0; page < kFacePartPages; ++page) {
    EXPECT_EQ(GetFacePageCompletionId(page), kCompletion[page]);
    // The help and the control table agree on where the completion is.
    EXPECT_EQ(GetFacePageHelp(page, kCompletion[page]), 235);
  }
  EXPECT_EQ(GetFacePageCompletionId(-1), -1);
}

TEST(EditBushouFacePages, ResetGivesEachControlItsKindsDefault) {
  // A current of -2 marks a row about a slider, because -1 is a real default here: the second
  // accessory button and the beard button reset to none.
  const struct {
    int32_t page;
    bool female;
    int32_t id;
    int32_t current;  // a button's item; -2 for a slider
    int32_t slider;   // a slider's value
  } kCases[] = {
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, false, 0, 0, 0},
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, false, 2, -1, 0},
      {EDIT_FACE_PAGE_OUTLINE, false, 2, -2, 0},  // kind 26
      {EDIT_FACE_PAGE_OUTLINE, false, 3, -2, 5},  // kind 0
      {EDIT_FACE_PAGE_OUTLINE, false, 8, -2, 3},  // kind 5
      {EDIT_FACE_PAGE_EYE, false, 3, -2, 6},      // kind 10
      {EDIT_FACE_PAGE_EYE, false, 5, -2, 10},     // kind 12
      {EDIT_FACE_PAGE_EYE, false, 9, -2, 2},      // kind 15
      {EDIT_FACE_PAGE_EYE, true, 11, 0, 0},
      {EDIT_FACE_PAGE_NOSE, false, 1, -2, 5},     // kind 17
      {EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, false, 2, -1, 0},
  };
  for (const auto& c : kCases) {
    EditParamDesc items[kFacePageControlLimit];
    EditSliderDesc sliders[kFacePageControlLimit];
    for (int32_t i = 0; i < kFacePageControlLimit; ++i) {
      // 99 is no default of any control tested here, so a 99 left afterwards shows that the reset
      // wrote only the array that belongs to the control: the item for a button, the value for a
      // slider.
      items[i].current = 99;
      sliders[i].value = 99;
    }
    ResetFacePageToDefaults(c.page, c.female, items, sliders);
    if (c.current == -2) {
      EXPECT_EQ(sliders[c.id].value, c.slider) << c.page << " " << c.id;
      EXPECT_EQ(items[c.id].current, 99) << c.page << " " << c.id;
    } else {
      EXPECT_EQ(items[c.id].current, c.current) << c.page << " " << c.id;
      EXPECT_EQ(sliders[c.id].value, 99) << c.page << " " << c.id;
    }
    // The completion button's item is not a part.
    EXPECT_EQ(items[GetFacePageCompletionId(c.page)].current, 99) << c.page;
  }
  // A male record's eye page leaves the make-up items it has not.
  EditParamDesc items[kFacePageControlLimit];
  EditSliderDesc sliders[kFacePageControlLimit];
  items[11].current = 99;
  ResetFacePageToDefaults(EDIT_FACE_PAGE_EYE, false, items, sliders);
  EXPECT_EQ(items[11].current, 99);
  // An unknown page and missing items leave nothing to compare; these two calls merely have to
  // return.
  ResetFacePageToDefaults(kFacePartPages, false, items, sliders);
  ResetFacePageToDefaults(EDIT_FACE_PAGE_EYE, false, nullptr, sliders);
}

TEST(EditBushouFacePages, MakeUpAndBeardColoursWaitForTheirPart) {
  EditParamDesc items[kFacePageControlLimit];
  // A male record's eye page has no make-up; a female one's colour waits
  // for a make-up other than 0.
  EXPECT_FALSE(IsFacePageControlEnabled(EDIT_FACE_PAGE_EYE, 11, false, items));
  EXPECT_FALSE(IsFacePageControlEnabled(EDIT_FACE_PAGE_EYE, 12, false, items));
  EXPECT_TRUE(IsFacePageControlEnabled(EDIT_FACE_PAGE_EYE, 11, true, items));
  // The make-up colour, control 12, depends on the item of its neighbour, control 11, where 0
  // means no make-up.
  items[11].current = 0;
  EXPECT_FALSE(IsFacePageControlEnabled(EDIT_FACE_PAGE_EYE, 12, true, items));
  items[11].current = 3;
  EXPECT_TRUE(IsFacePageControlEnabled(EDIT_FACE_PAGE_EYE, 12, true, items));
  EXPECT_TRUE(IsFacePageControlEnabled(EDIT_FACE_PAGE_EYE, 1, false, items));

  // Unlike the make-up colour, these two colour buttons look at their own item: its current holds
  // the mustache or beard number. None is -1 here, so part 0 is a real one and already enables the
  // colour.
  for (const int32_t colour : {1, 3}) {
    items[colour].current = -1;
    EXPECT_FALSE(IsFacePageControlEnabled(EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, colour, false, items)) << colour;
    items[colour].current = 0;
    EXPECT_TRUE(IsFacePageControlEnabled(EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, colour, false, items)) << colour;
  }
  EXPECT_TRUE(IsFacePageControlEnabled(EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 4, false, items));
  // Control 4 is the completion button and always usable on this page; 5 lies past it. Without
  // items no control counts as enabled.
  EXPECT_FALSE(IsFacePageControlEnabled(EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 5, false, items));
  EXPECT_FALSE(IsFacePageControlEnabled(EDIT_FACE_PAGE_NOSE, 0, false, nullptr));
}

TEST(EditBushouFacePages, DecideCodesRouteToListsAndThePalette) {
  // Codes 12 and 46 lead to the same list, as do 13 and 47. The nose list answers to 8, the code
  // its button reports, and not to its item kind 39. A part and its colour share one guide (29 and
  // 30 both give 123), and -1 stands for no list or no guide.
  const struct {
    int32_t code, list;
    bool colour;
    int32_t guide;
  } kCases[] = {
      {29, EDIT_FACE_LIST_HAIR, false, 123},       {30, -1, true, 123},
      {12, EDIT_FACE_LIST_ACCESSORY1, false, 107}, {46, EDIT_FACE_LIST_ACCESSORY1, false, 107},
      {13, EDIT_FACE_LIST_ACCESSORY2, false, 108}, {47, EDIT_FACE_LIST_ACCESSORY2, false, 108},
      {31, EDIT_FACE_LIST_OUTLINE, false, -1},     {32, -1, true, -1},
      {33, EDIT_FACE_LIST_EYEBROW, false, -1},     {34, -1, true, -1},
      {35, EDIT_FACE_LIST_EYE, false, 113},        {36, -1, true, 113},
      {37, EDIT_FACE_LIST_MAKEUP, false, 126},     {38, -1, true, 126},
      {8, EDIT_FACE_LIST_NOSE, false, -1},         {40, EDIT_FACE_LIST_MOUTH, false, -1},
      {41, -1, true, -1},                          {42, EDIT_FACE_LIST_MUSTACHE, false, -1},
      {43, -1, true, -1},                          {44, EDIT_FACE_LIST_BEARD, false, -1},
      {45, -1, true, -1},                          {58, -1, false, -1},
      {-1, -1, false, -1},                         {39, -1, false, -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetFaceCodeList(c.code), c.list) << c.code;
    EXPECT_EQ(IsFaceColourCode(c.code), c.colour) << c.code;
    EXPECT_EQ(GetFaceCodeGuide(c.code), c.guide) << c.code;
  }
  // Mustache, beard and make-up are the three lists that are not split by gender.
  for (int32_t list = 0; list < kEditFaceLists; ++list) {
    const bool ungendered =
        list == EDIT_FACE_LIST_MUSTACHE || list == EDIT_FACE_LIST_BEARD || list == EDIT_FACE_LIST_MAKEUP;
    EXPECT_EQ(IsFaceListGendered(list), !ungendered) << list;
  }
  EXPECT_FALSE(IsFaceListGendered(kEditFaceLists));
}

TEST(EditBushouFacePages, ItemsResetToTheirKindsDefaults) {
  // colourA is checked against the item's number and colourB against its secondCurrent. Only the
  // eye colour, kind 36, resets both to 0; plain part kinds leave both at 99, and the other colour
  // kinds touch the first alone.
  const struct {
    int32_t kind;
    bool female;
    int32_t current, colourA, colourB;  // 99: as before
  } kCases[] = {
      {0, false, 0, 99, 99},  {39, true, 0, 99, 99},  {1, false, -1, 99, 99}, {47, true, -1, 99, 99},
      {36, false, 0, 0, 0},   {7, false, -1, 0, 99},  {37, true, 0, -1, 99},  {38, false, -1, 0, 99},
      {43, true, -1, 0, 99},  {14, false, 2, 99, 99}, {30, false, 0, 0, 99},  {31, true, 0, 0, 99},
  };
  for (const auto& c : kCases) {
    EditParamDesc item;
    item.current = 99;
    item.number = 99;
    item.secondCurrent = 99;
    ASSERT_TRUE(ResetEditItemToDefault(&item, c.kind, c.female)) << c.kind;
    EXPECT_EQ(item.current, c.current) << c.kind;
    EXPECT_EQ(item.number, c.colourA) << c.kind;
    EXPECT_EQ(item.secondCurrent, c.colourB) << c.kind;
  }
  // The fighting kinds and kinds past the parts keep their values.
  for (const int32_t kind : {21, 28, 48, 58, -1}) {
    EditParamDesc item;
    item.current = 99;
    EXPECT_FALSE(ResetEditItemToDefault(&item, kind, false)) << kind;
    EXPECT_EQ(item.current, 99) << kind;
  }
  EXPECT_FALSE(ResetEditItemToDefault(nullptr, 0, false));
}

TEST_F(EditBushouFaceTest, HairTypeLinesNameTheirItemsByRow) {
  // Hair item i takes its text from row 300 + i, so item 124 reads row 424. Item 67 has no text
  // loaded here and shows the row it asked for, R367.
  LoadEditTexts({{300, "Topknot"}, {424, "Long tail"}});
  EXPECT_STREQ(GetHairTypeLineText(0), "Topknot");
  EXPECT_STREQ(GetHairTypeLineText(124), "Long tail");
  EXPECT_STREQ(GetHairTypeLineText(67), "R367");
  EXPECT_STREQ(GetHairTypeLineText(-1), "");
  // The six lists of named items build over their own filters.
  static_assert(sizeof(CEditHairListWin) > 0 && sizeof(CEditOutLineListWin) > 0 && sizeof(CEditEyebrowListWin) > 0 &&
                sizeof(CEditEyeListWin) > 0 && sizeof(CEditNoseListWin) > 0 && sizeof(CEditMouthListWin) > 0);
}

TEST_F(EditBushouFaceTest, PartNameLinesNameTheirItemsByRow) {
  // The first accessory's names: text table 6.
  LoadNameTables(6, {"Helm", "Band", "Crown"}, {"Veil", "Comb", "Tiara"});
  // A list line names row item - 1 of its name table, whatever cell the
  // edited officer's gender gives that part number.
  SetEditPartCellModel(10, 0, 2, 0);
  // Item 3 stands for part number 2, the part whose cells are made to differ between the two body
  // rows. If the line went through the cells, the male and the female record would get different
  // names for it.
  SetEditPartCellModel(10, 1, 2, -1);
  Record()->data.flags &= static_cast<uint16_t>(~0x2);
  EXPECT_STREQ(GetFacePartNameLineText(10, 0), "none");
  EXPECT_STREQ(GetFacePartNameLineText(10, 1), "Helm");
  EXPECT_STREQ(GetFacePartNameLineText(10, 3), "Crown");
  EXPECT_STREQ(GetFacePartNameLineText(10, -1), "");
  // Three names are loaded, so items 1 to 3 are named and item 4 has no text.
  EXPECT_STREQ(GetFacePartNameLineText(10, 4), "");  // past the table
  Record()->data.flags |= 0x2;
  // The female record still reads Crown, not the Tiara of the second set.
  EXPECT_STREQ(GetFacePartNameLineText(10, 3), "Crown");
  // No names are loaded for the second accessory, so its item 1 shows the row it asked for, row 0.
  EXPECT_STREQ(GetFacePartNameLineText(11, 1), "R0");
  EXPECT_STREQ(GetFacePartNameLineText(13, 51), "");
  // The make-up lines are the make-up item's texts.
  LoadEditTexts({{0, "none"}});
  EXPECT_STREQ(GetMakeUpLineText(0), "none");
  // Make-up item 0 reads row 0, while item 3 falls on row 302: the none item does not lie next to
  // the others.
  EXPECT_STREQ(GetMakeUpLineText(3), "R302");
  EXPECT_STREQ(GetMakeUpLineText(-1), "");
}

// What a named face list holds once built for a gender: its capacity and
// the items it keeps, in order.
struct BuiltFaceList {
  // A copy of the numbers, so it can outlive the list window it was read from. First and last are
  // -1 when the list is empty.
  int32_t capacity, lines, count, first, last;
};
// Builds one list window for a gender and reads it back. The gender must be set before
// RebuildList, since the filter that decides which items stay is applied during the rebuild.
template <class ListWin>
BuiltFaceList BuildFaceList(int32_t gender) {
  ListWin list;
  list.SetUp();
  list.SetFilterParam(gender);
  list.RebuildList();
  const CUiListBase* data = list.Data();
  return {data->capacity, data->lineCount, data->count, data->count > 0 ? data->sequence[0] : -1,
          data->count > 0 ? data->sequence[data->count - 1] : -1};
}

TEST_F(EditBushouFaceTest, EachNamedFaceListKeepsItsOwnPartsItems) {
  // No additional content is registered here, so each list keeps its
  // part's base items only.
  const struct {
    // Each build pointer is one instantiation of BuildFaceList, which lets windows of different
    // types share the loop below.
    const char* name;
    BuiltFaceList (*build)(int32_t);
    int32_t capacity, lastBaseItem;
  } kCases[] = {
      {"hair", &BuildFaceList<CEditHairListWin>, 125, 67},
      {"outline", &BuildFaceList<CEditOutLineListWin>, 10, 2},
      {"eyebrow", &BuildFaceList<CEditEyebrowListWin>, 32, 15},
      {"eye", &BuildFaceList<CEditEyeListWin>, 92, 53},
      {"nose", &BuildFaceList<CEditNoseListWin>, 92, 26},
      {"mouth", &BuildFaceList<CEditMouthListWin>, 92, 26},
  };
  for (const auto& c : kCases) {
    for (const int32_t gender : {0, 1}) {
      const BuiltFaceList built = c.build(gender);
      EXPECT_EQ(built.capacity, c.capacity) << c.name;
      EXPECT_EQ(built.lines, 10) << c.name;
      // Together with the first item 0 and the last item lastBaseItem, this count leaves no gap:
      // the 68 hair items are 0 to 67. The capacity is larger, 125 for hair, and does not depend
      // on the gender.
      EXPECT_EQ(built.count, c.lastBaseItem + 1) << c.name << " " << gender;
      EXPECT_EQ(built.first, 0) << c.name << " " << gender;
      EXPECT_EQ(built.last, c.lastBaseItem) << c.name << " " << gender;
    }
  }
}

TEST(EditBushouFaceOverview, ButtonsByGender) {
  // A height of -1 means that the button is absent for that gender. Buttons 4 and 5 share the
  // height 357, one for each gender. Buttons 6 and 7 sit 34 lower on a female record, and since
  // button 8 is male only, the completion button comes out higher there, at 519 instead of 557.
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

// ======================================================== the face page

std::vector<int32_t> g_sounds;

// Counts how often the page reports its end. The owner pointer registered in SetUp is cast back
// here, so it must be a FaceOwner.
struct FaceOwner {
  int32_t ended = 0;
  static void End(void* owner) { ++static_cast<FaceOwner*>(owner)->ended; }
};

// Every test starts with the overview open on officer 7, whose committed copy has outline 3 and
// face template 105. The record, the template number and the templates are set before the commit
// and the opening, so that cancels have a known state to return to.
class EditBushouFacePageTest : public EditBushouFaceTest {
 protected:
  void SetUp() override {
    EditBushouFaceTest::SetUp();
    g_sounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetEditCurrent(EDIT_CURRENT_OFFICER, 7);
    *GetModelViewerContext() = ModelViewerContext{};
    // Templates 100..119 carry their number in part 0 (the outline).
    for (int32_t t = 100; t < 120; ++t) {
      EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[t];
      std::memset(&entry, 0, sizeof entry);
      // With its own number as outline, a template that is applied can be recognised from
      // appearanceWords[0] alone.
      SetWord(entry, 4, static_cast<int16_t>(t));
    }
    // Outline 3 matches none of the templates 100..119, so the record tells whether template 105
    // has merely been selected or really applied.
    Record()->data.appearanceWords[0] = 3;
    SetFaceTemplateNumber(105);
    CommitEditRecord();
    BackupEditRecord();
    SetWindowCallback(&ctrl_, &owner_, &FaceOwner::End);
    ctrl_.SetUp();
    ctrl_.OpenGenderFacePage();
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    DestroyPadStateBlock();
    EditBushouFaceTest::TearDown();
  }
  void Keys(uint32_t fresh, uint32_t held = 0) {
    pads_->pads[0].pressed = fresh;
    pads_->pads[0].repeat = fresh;
    pads_->pads[0].held = fresh | held;
  }
  static void SetFemale(bool female) {
    Record()->data.flags = static_cast<uint16_t>(female ? Record()->data.flags | 0x2 : Record()->data.flags & ~0x2);
  }
  // Moves the focus directly, without key input or its sounds. A button that the current layout
  // left out of the chain needs a new LayOut or OnActivate first.
  void Focus(int32_t button) {
    CEditBushouGenderFaceWin& w = ctrl_.overview;
    w.buttons.SetFocus(button == kFaceOverviewCompletion ? static_cast<CButton*>(&w.completionButton)
                                                         : &w.partButtons[button],
                       true);
  }
  // The viewer done with its model: it shows no officer that loads.
  static void ViewerIdle() { GetModelViewerContext()->officerId = -1; }
  // A button counts as present when the window's button list links to it; its object exists either
  // way, as a member of partButtons.
  static bool InChain(const CEditBushouGenderFaceWin& w, const CButton* button) {
    for (const CButton* b = w.buttons.head; b != nullptr; b = static_cast<const CButton*>(b->next)) {
      if (b == button) return true;
    }
    return false;
  }

  PadStateBlock* pads_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditBushouGenderFaceCtrl ctrl_;
  FaceOwner owner_;
};

TEST_F(EditBushouFacePageTest, TheOverviewShowsTheGendersButtons) {
  CEditBushouGenderFaceWin& w = ctrl_.overview;
  EXPECT_EQ(w.items[0].code, 1);
  EXPECT_EQ(w.items[11].code, 11);
  for (const bool female : {false, true}) {
    // Button 8 is focused before each layout to see what becomes of it. The male layout keeps it;
    // the female one drops the button from the chain, and the focus falls back to button 0.
    Focus(8);
    w.LayOut(female);
    for (int32_t b = 0; b < kFacePartButtons; ++b) {
      const bool present = GetFaceOverviewButtonY(b, female) >= 0.0f;
      EXPECT_EQ(InChain(w, &w.partButtons[b]), present) << female << " " << b;
      if (present) {
        EXPECT_EQ(w.partButtons[b].y, GetFaceOverviewButtonY(b, female));
      }
    }
    EXPECT_TRUE(InChain(w, &w.completionButton));
    // Button 8 (mustache and beard) stays focused on a male record only.
    EXPECT_EQ(w.FocusedId(), female ? 0 : 8);
  }
}

TEST_F(EditBushouFacePageTest, ALockedPartRefusesTheDecide) {
  CEditBushouGenderFaceWin& w = ctrl_.overview;
  Record()->data.appearanceWords[0] = 2;  // the outline
  const int32_t offset = GetEditPartCellOffset(0, 0, 2);
  ASSERT_GE(offset, 0);
  // Bit 0x4 in byte 14 of a part's cell locks the part. The offset is looked up for part type 0,
  // body row 0 and number 2, the outline the record was just given.
  reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells)[offset + 14] |= 0x4;
  w.OnActivate();
  const uint32_t decide = GetButtonMaskA(pads_);
  // Only the button whose own part is locked refuses, with sound 7 and no event. The completion
  // button still answers although the record holds the locked outline.
  const struct {
    int32_t button, event, sound;
  } kCases[] = {{2, EDIT_FACE_NONE, 7}, {3, EDIT_FACE_DECIDE, 3}, {kFaceOverviewCompletion, EDIT_FACE_DECIDE, 3}};
  for (const auto& c : kCases) {
    Focus(c.button);
    g_sounds.clear();
    Keys(decide);
    EXPECT_EQ(w.ReadOverviewInput(), c.event) << c.button;
    // The whole vector is compared, so exactly one sound must have been played.
    EXPECT_EQ(g_sounds, std::vector<int32_t>{c.sound}) << c.button;
  }
}

// The female eye button answers for its make-up and the mustache button
// for its beard: a locked eye or mustache there does not refuse.
TEST_F(EditBushouFacePageTest, TwoPartButtonsAnswerForOnePartOnly) {
  CEditBushouGenderFaceWin& w = ctrl_.overview;
  const uint32_t decide = GetButtonMaskA(pads_);
  // Each button is tried twice, with the lock on the one and then on the other of its two parts.
  // Only the second of each pair makes it refuse.
  const struct {
    bool female;
    int32_t button, item, partType;
    bool refused;
  } kCases[] = {
      {true, 5, 6, 1, false},    // the eye
      {true, 5, 7, 17, true},    // the make-up
      {false, 8, 10, 12, false},  // the mustache
      {false, 8, 11, 13, true},   // the beard
  };
  uint8_t* cells = reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.item);
    SetFemale(c.female);
    // Every part involved gets a real number, so that each has a cell that can be locked.
    Record()->data.appearanceWords[1] = 2;
    Record()->data.appearanceWords[12] = 2;
    Record()->data.appearanceWords[13] = 2;
    Record()->data.partBytes1[4] = 1;  // the make-up byte 64
    // Loads the items from the changed record; the lookup below needs the number the item now
    // shows.
    w.OnActivate();
    const int32_t offset = GetEditPartCellOffset(c.partType, GetEditOfficerBodyRow(Record()), w.items[c.item].current);
    ASSERT_GE(offset, 0);
    // Set after OnActivate, so a refusal shows that the lock is read when the key is pressed and
    // not remembered from the opening.
    cells[offset + 14] |= 0x4;
    Focus(c.button);
    g_sounds.clear();
    Keys(decide);
    EXPECT_EQ(w.ReadOverviewInput(), c.refused ? EDIT_FACE_NONE : EDIT_FACE_DECIDE);
    EXPECT_EQ(g_sounds, std::vector<int32_t>{c.refused ? 7 : 3});
    // The table is shared by all the cases, so the lock is removed before the next one.
    cells[offset + 14] &= static_cast<uint8_t>(~0x4);
  }
}

using FaceViewerActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                     CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                     CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

// A model that stands but whose officer's resources are not ready yet
// holds the overview's decide and the template list's events back.
TEST_F(EditBushouFacePageTest, TheOverviewWaitsForTheShownOfficersResources) {
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  // The guard tears the actor system down even when an ASSERT leaves the test early.
  struct ActorsGuard {
    ~ActorsGuard() { DestroyActorSystem(); }
  } actorsGuard;
  FaceViewerActor actor;
  actor.status.flags = 0;
  // An actor in slot 0 gives the viewer a standing model, which moves the test past the plain
  // loading check to the one for resources.
  manager->actors[0] = &actor;
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->officerId = 100;
  // Two separate conditions hold the page back. The first, content still loading, must be false
  // here, so that what follows can only be due to the second, the resources that are not ready.
  ASSERT_FALSE(IsViewerContentLoading(viewer));
  ASSERT_FALSE(RequestViewerActorRsc(viewer)) << "no loader runs here";

  Focus(2);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  EXPECT_EQ(ctrl_.openPage, -1);
  Focus(0);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  EXPECT_EQ(ctrl_.listOpen, 0);

  // With no officer shown there is nothing to wait for, and the decide that was just dropped now
  // opens the list.
  ViewerIdle();
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  ASSERT_EQ(ctrl_.listOpen, 1);
  // Opening the list showed the officer anew, so the waiting state has to be set up a second time.
  viewer->officerId = 100;
  ASSERT_FALSE(IsViewerContentLoading(viewer));
  const int32_t shown = ctrl_.templateList.GetCurrentItem();
  EXPECT_FALSE(ctrl_.templateList.OnDown(true)) << "the list's cursor waits too";
  EXPECT_EQ(ctrl_.templateList.GetCurrentItem(), shown);
  ctrl_.OnTemplateListEvent(EDIT_FACE_CANCEL);
  EXPECT_EQ(ctrl_.listOpen, 1) << "the list's cancel waits too";
  ViewerIdle();
  ctrl_.OnTemplateListEvent(EDIT_FACE_CANCEL);
  EXPECT_EQ(ctrl_.listOpen, 0);
}

// A page left with a preview under way opens the next time without it.
TEST_F(EditBushouFacePageTest, OpeningThePageDropsWhatAPreviousVisitLeft) {
  // The leftovers are written by hand after the close; it is the opening that has to clear them.
  ctrl_.CloseGenderFacePage();
  ctrl_.previewPending = 1;
  ctrl_.applyAtOnce = 1;
  ctrl_.previewHeld = 0x80;
  ctrl_.OpenGenderFacePage();
  EXPECT_EQ(ctrl_.previewPending, 0);
  EXPECT_EQ(ctrl_.applyAtOnce, 0);
  EXPECT_EQ(ctrl_.previewHeld, 0u);
  EXPECT_EQ(ctrl_.overview.FocusedId(), 0);
}

TEST_F(EditBushouFacePageTest, TheTemplateListPreviewsAndCancelRestores) {
  Focus(0);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  ASSERT_EQ(ctrl_.listOpen, 1);
  const CUiListBase* list = ctrl_.templateList.Data();
  ASSERT_GT(list->count, 0);
  for (int32_t i = 0; i < list->count; ++i) {
    // The record is male, so each listed template must be valid for gender 0.
    EXPECT_TRUE(UiFilteringFunc::PresetEditBushou::IsValidEachGender(list->sequence[i], 0)) << list->sequence[i];
  }
  // Opening the list already writes the template under the cursor: the outline goes from 3 to 105
  // before any key is pressed.
  EXPECT_EQ(ctrl_.templateList.GetCurrentItem(), 105) << "on the record's template";
  EXPECT_EQ(Record()->data.appearanceWords[0], 105) << "shown at once";
  ASSERT_TRUE(IsViewerContentLoading(GetModelViewerContext())) << "the officer is shown anew";

  // While the viewer loads, the cursor stays and the list's events are
  // dropped.
  EXPECT_FALSE(ctrl_.templateList.OnDown(true));
  EXPECT_EQ(ctrl_.templateList.GetCurrentItem(), 105);
  // Both events arrive while the viewer loads. A cancel that got through would close the list and
  // put outline 3 back.
  ctrl_.OnTemplateListEvent(EDIT_FACE_DOWN);
  ctrl_.OnTemplateListEvent(EDIT_FACE_CANCEL);
  EXPECT_EQ(Record()->data.appearanceWords[0], 105);
  EXPECT_EQ(ctrl_.listOpen, 1);
  ViewerIdle();
  ASSERT_TRUE(ctrl_.templateList.OnDown(true));
  ctrl_.OnTemplateListEvent(EDIT_FACE_DOWN);
  // The cursor moved in OnDown, and the event then applied template 106, changing both the
  // record's outline and the template number.
  EXPECT_EQ(Record()->data.appearanceWords[0], 106);
  EXPECT_EQ(GetFaceTemplateNumber(), 106);
  ViewerIdle();
  ctrl_.OnTemplateListEvent(EDIT_FACE_CANCEL);
  EXPECT_EQ(ctrl_.listOpen, 0);
  EXPECT_TRUE(ctrl_.overview.IsShown());
  EXPECT_EQ(Record()->data.appearanceWords[0], 3) << "back to the record before the list";
  EXPECT_EQ(GetFaceTemplateNumber(), 105);

  // Decide keeps it; the page's cancel still restores the committed copy.
  ViewerIdle();
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  ViewerIdle();
  ASSERT_TRUE(ctrl_.templateList.OnDown(true));
  ctrl_.OnTemplateListEvent(EDIT_FACE_DOWN);
  ViewerIdle();
  ctrl_.OnTemplateListEvent(1);
  EXPECT_EQ(Record()->data.appearanceWords[0], 106);
  // The list's decide kept outline 106 in the record but did not commit it, so the page's cancel
  // still goes back to 3.
  ctrl_.OnOverviewEvent(EDIT_FACE_CANCEL);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(Record()->data.appearanceWords[0], 3);
}

TEST_F(EditBushouFacePageTest, EachButtonOpensItsPartPageAndCompletionCommits) {
  // Buttons 4 and 5 both lead to the eye page, one for each gender; the other buttons are tried
  // with a gender that has them.
  const struct {
    int32_t button;
    bool female;
    int32_t page;
  } kCases[] = {
      {1, false, EDIT_FACE_PAGE_HAIR_AND_ACCESSORY}, {2, false, EDIT_FACE_PAGE_OUTLINE},
      {3, false, EDIT_FACE_PAGE_EYEBROW},            {4, false, EDIT_FACE_PAGE_EYE},
      {5, true, EDIT_FACE_PAGE_EYE},                 {6, true, EDIT_FACE_PAGE_NOSE},
      {7, false, EDIT_FACE_PAGE_MOUTH},              {8, false, EDIT_FACE_PAGE_MUSTACHE_AND_BEARD},
  };
  for (const auto& c : kCases) {
    SetFemale(c.female);
    // Lays the overview out for the gender just set; otherwise the button focused next might not
    // be in the chain.
    ctrl_.overview.OnActivate();
    Focus(c.button);
    ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
    ASSERT_EQ(ctrl_.openPage, c.page) << c.button;
    EXPECT_TRUE(ctrl_.Page(c.page)->IsShown()) << c.button;
    EXPECT_FALSE(ctrl_.overview.IsShown()) << c.button;
    // The hair list is a child only while the hair page was the last one
    // opened.
    if (c.button == 1) {
      EXPECT_TRUE(ctrl_.IsChild(&ctrl_.hairList));
    }
    if (c.button == 8) {
      EXPECT_FALSE(ctrl_.IsChild(&ctrl_.hairList));
    }
    ctrl_.OnPartPageEvent(EDIT_PAGE_CANCEL);
    // Leaving a page may show the officer anew, and a loading viewer would hold back the next
    // decide.
    ViewerIdle();
    EXPECT_EQ(ctrl_.openPage, -1) << c.button;
    EXPECT_TRUE(ctrl_.overview.IsShown()) << c.button;
  }
  SetFemale(false);
  Record()->data.appearanceWords[0] = 9;
  Focus(kFaceOverviewCompletion);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  EXPECT_EQ(owner_.ended, 1);
  // The committed copy now holds the 9 that was written into the record, so the completion button
  // saved it.
  EXPECT_EQ(GetEditWorkOfficer(1)->data.appearanceWords[0], 9);
  ctrl_.CloseGenderFacePage();
  EXPECT_FALSE(ctrl_.overview.IsShown());
}

TEST_F(EditBushouFacePageTest, TheAccessoryAndMustacheListsOpenWithTheirPages) {
  Record()->data.appearanceWords[10] = 4;
  Record()->data.appearanceWords[12] = 2;
  // Open the overview button's page and decide on its control.
  const auto decide = [this](int32_t button, CEditFacePartWin& page, int32_t control) {
    // Releases the decide key of the previous call, so that it counts as freshly pressed further
    // down. A failed ASSERT in here leaves only the lambda, not the test.
    Keys(0);
    ViewerIdle();
    ctrl_.overview.OnActivate();
    Focus(button);
    ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
    ASSERT_EQ(ctrl_.openPage, page.page);
    // Opening the page may have started a load of its own, which would hold back the decide on the
    // control.
    ViewerIdle();
    page.buttons.SetFocus(page.controls[control], true);
    Keys(GetButtonMaskA(pads_));
    ASSERT_EQ(page.ReadPageInput(), EDIT_PAGE_DECIDE);
    ctrl_.OnPartPageEvent(EDIT_PAGE_DECIDE);
  };

  decide(1, ctrl_.hairPage, 2);
  // Both accessory lists join with the hair page, not just the one opened; the mustache list waits
  // for its own page.
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.accessory1List));
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.accessory2List));
  EXPECT_FALSE(ctrl_.IsChild(&ctrl_.mustacheList));
  ASSERT_EQ(ctrl_.openList, EDIT_FACE_LIST_ACCESSORY1);
  EXPECT_TRUE(ctrl_.accessory1List.IsShown());
  EXPECT_EQ(ctrl_.accessory1List.GetCurrentItem(), 5);  // part 4, after the none item
  ctrl_.OnPartListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.openList, -1);
  ctrl_.OnPartPageEvent(EDIT_PAGE_CANCEL);

  decide(8, ctrl_.mustachePage, 0);
  // Opening the mustache page swaps the children: the hair and accessory lists leave, the mustache
  // and beard lists come in.
  EXPECT_FALSE(ctrl_.IsChild(&ctrl_.accessory1List));
  EXPECT_FALSE(ctrl_.IsChild(&ctrl_.hairList));
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.mustacheList));
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.beardList));
  ASSERT_EQ(ctrl_.openList, EDIT_FACE_LIST_MUSTACHE);
  EXPECT_TRUE(ctrl_.mustacheList.IsShown());
  // Part 2 stands on item 3, one further because of the none item.
  EXPECT_EQ(ctrl_.mustacheList.GetCurrentItem(), 3);
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.makeUpList));  // the eye page's list stays a child
}

TEST_F(EditBushouFacePageTest, PagesLayTheirControlsOutByGender) {
  // The chain holds every control plus the completion button, so its length is the completion id
  // plus one. The eye page differs by gender: the two make-up controls bring it from 12 to 14 and
  // move the completion button from 566 to 642.
  const struct {
    int32_t page;
    bool female;
    float firstY, completionY;
    int32_t chained;
  } kCases[] = {
      {EDIT_FACE_PAGE_HAIR_AND_ACCESSORY, false, 137, 303, 5}, {EDIT_FACE_PAGE_OUTLINE, true, 137, 531, 11},
      {EDIT_FACE_PAGE_NOSE, false, 137, 379, 7},               {EDIT_FACE_PAGE_MOUTH, true, 137, 379, 7},
      {EDIT_FACE_PAGE_EYE, false, 134, 566, 12},               {EDIT_FACE_PAGE_EYE, true, 134, 642, 14},
  };
  for (const auto& c : kCases) {
    SetFemale(c.female);
    CEditFacePartWin* page = ctrl_.Page(c.page);
    page->LayOut(c.female);
    int32_t chained = 0;
    for (const CButton* b = page->buttons.head; b != nullptr; b = static_cast<const CButton*>(b->next)) ++chained;
    EXPECT_EQ(chained, c.chained) << c.page << " " << c.female;
    EXPECT_EQ(page->controls[0]->y, c.firstY) << c.page;
    EXPECT_EQ(page->controls[GetFacePageCompletionId(c.page)]->y, c.completionY) << c.page << " " << c.female;
  }
  // A male record's eye page has no make-up controls at all.
  ctrl_.eyePage.LayOut(false);
  EXPECT_FALSE(ctrl_.eyePage.HasControl(11));
  EXPECT_FALSE(ctrl_.eyePage.HasControl(12));
}

TEST_F(EditBushouFacePageTest, DecideReportsOnlyUsableControlsWithACode) {
  SetEditTableOfficerPart(7, 12, -1);  // no mustache
  SetEditTableOfficerPart(7, 13, 2);   // a beard
  // Covers the reasons for no event: sliders (nose 1) and items without a code (eye 8) report
  // nothing, and neither does the mustache colour, which is disabled because the record has no
  // mustache. The beard colour works, since the record has beard 2.
  const struct {
    int32_t button, focus, event, code;
  } kCases[] = {
      {6, 0, EDIT_PAGE_DECIDE, 8},   {6, 1, EDIT_PAGE_NONE, -1},    {6, 6, EDIT_PAGE_DECIDE, 58},
      {4, 0, EDIT_PAGE_DECIDE, 35},  {4, 8, EDIT_PAGE_NONE, -1},    {4, 1, EDIT_PAGE_DECIDE, 36},
      {8, 1, EDIT_PAGE_NONE, -1},    {8, 3, EDIT_PAGE_DECIDE, 45},  {8, 2, EDIT_PAGE_DECIDE, 44},
  };
  for (const auto& c : kCases) {
    ViewerIdle();
    Focus(c.button);
    ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
    CEditFacePartWin* page = ctrl_.Page(ctrl_.openPage);
    ASSERT_NE(page, nullptr) << c.button;
    Keys(0);
    page->OnUpdate();  // the enabling rules of this frame
    page->buttons.SetFocus(page->controls[c.focus], true);
    Keys(GetButtonMaskA(pads_));
    EXPECT_EQ(page->ReadPageInput(), c.event) << c.button << " " << c.focus;
    EXPECT_EQ(page->TakePressedCode(), c.code) << c.button << " " << c.focus;
    // Releases the decide key and leaves the page, so that the overview can open the next one.
    Keys(0);
    ctrl_.OnPartPageEvent(EDIT_PAGE_CANCEL);
  }
}

TEST_F(EditBushouFacePageTest, AHeldSideKeyChangesTheRecordAndReloadsOnceOnRelease) {
  Focus(2);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  CEditFacePartWin& page = ctrl_.outlinePage;
  ViewerIdle();
  // The item is set directly, as if a side key had stepped it. Left is then held without being
  // freshly pressed, the state of a key kept down.
  page.items[0].current = 5;
  Keys(0, kPadLeft);
  page.OnUpdate();
  EditParamDesc outline;
  (void)DescribeEditItem(&outline, 31);
  EXPECT_EQ(outline.current, 5) << "the record follows every step";
  // ViewerIdle left the id at -1, so any reload would show up here as a changed id.
  EXPECT_EQ(GetModelViewerContext()->officerId, -1) << "no reload while the key is held";
  page.OnUpdate();
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
  Keys(0);
  page.OnUpdate();
  // 857 is the id the viewer is given for the officer edited here, whenever the page asks for a
  // reload.
  EXPECT_EQ(GetModelViewerContext()->officerId, 857) << "reloaded on release";
  ASSERT_EQ(page.wait.waiting, 1);

  // The wait swallows input and the page's events, and ends after 120
  // frames though the model never reports loaded.
  Keys(GetButtonMaskB(pads_));
  EXPECT_EQ(page.ReadPageInput(), EDIT_PAGE_NONE);
  ctrl_.OnPartPageEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.openPage, EDIT_FACE_PAGE_OUTLINE);
  // The controller's updates count the wait down: after 119 it still runs and the next one ends
  // it.
  for (int32_t f = 0; f < 119; ++f) ctrl_.OnUpdate();
  EXPECT_EQ(page.wait.waiting, 1);
  ctrl_.OnUpdate();
  EXPECT_EQ(page.wait.waiting, 0);
  g_sounds.clear();
  // The cancel key has been down since before the wait ended; it is answered now, with its sound.
  EXPECT_EQ(page.ReadPageInput(), EDIT_PAGE_CANCEL);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{5});
}

TEST_F(EditBushouFacePageTest, TheReloadWaitEndsWithTheGalleryCameraBackOnTheModel) {
  // The camera outlives the slots: the gallery resets it as it leaves.
  CView camera;
  // Declared after the camera, so it is destroyed first and the slots go while the camera still
  // exists.
  struct SlotsGuard {
    ~SlotsGuard() { DestroyViewModuleSlots(); }
  } guard;
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  CreateViewModule(0, slots, 4, &camera);
  auto* gallery = dynamic_cast<CViewModuleGallery*>(slots->active[0]);
  ASSERT_NE(gallery, nullptr);
  // The resting pose the camera should return to. It is set here in degrees, while the live yaw
  // checked below is in radians.
  gallery->current.yawDegrees = 30.0f;
  gallery->current.defaultDistance = 900.0f;

  Focus(2);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  CEditFacePartWin& page = ctrl_.outlinePage;
  ViewerIdle();
  page.items[0].current = 5;
  // With no key held, the changed outline is reloaded on the next update, and that starts the
  // wait.
  Keys(0);
  page.OnUpdate();
  ASSERT_EQ(page.wait.waiting, 1);
  // The player turns and zooms while the model reloads.
  gallery->yaw = 1.0f;
  gallery->distance = 400.0f;
  for (int32_t f = 0; f < 119; ++f) ctrl_.OnUpdate();
  ASSERT_EQ(page.wait.waiting, 1);
  EXPECT_EQ(gallery->yaw, 1.0f) << "the camera is left alone while the wait runs";
  ctrl_.OnUpdate();
  ASSERT_EQ(page.wait.waiting, 0);
  // 30 degrees are about 0.5236 radians, so both the turn to 1.0 and the zoom to 400 have been
  // undone.
  EXPECT_NEAR(gallery->yaw, 30.0f * 3.14159265f / 180.0f, 1e-5f);
  EXPECT_EQ(gallery->distance, 900.0f);

  // The overview's own wait ends the same way.
  gallery->yaw = 1.0f;
  ctrl_.overview.wait.Start();
  // This wait is counted by the calls of ReadOverviewInput, not by the controller's updates, and
  // it also lasts 120 frames.
  for (int32_t f = 0; f < 120; ++f) (void)ctrl_.overview.ReadOverviewInput();
  ASSERT_EQ(ctrl_.overview.wait.waiting, 0);
  EXPECT_NEAR(gallery->yaw, 30.0f * 3.14159265f / 180.0f, 1e-5f);
}

TEST_F(EditBushouFacePageTest, APartStillHeldWhenThePageClosesReachesTheModel) {
  // Left held on the outline button, then the page is left with it still
  // held: the stepped outline must not stay out of the model, nor reload
  // it later when the page opens again.
  for (const bool complete : {true, false}) {
    ViewerIdle();
    Focus(2);
    ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
    CEditFacePartWin& page = ctrl_.outlinePage;
    page.buttons.SetFocus(page.controls[0], true);
    // The first pass leaves outline 5 in the record, so the second needs another number to be a
    // change at all.
    page.items[0].current = complete ? 5 : 6;
    Keys(0, kPadLeft);
    page.OnUpdate();
    ASSERT_EQ(GetModelViewerContext()->officerId, -1) << complete;
    if (complete) {
      page.buttons.SetFocus(page.controls[GetFacePageCompletionId(EDIT_FACE_PAGE_OUTLINE)], true);
      // Left stays held next to the new key, so the reload that normally comes with the release
      // has not happened yet.
      Keys(GetButtonMaskA(pads_), kPadLeft);
    } else {
      Keys(GetButtonMaskB(pads_), kPadLeft);
    }
    ctrl_.OnPartPageEvent(page.ReadPageInput());
    ASSERT_EQ(ctrl_.openPage, -1) << complete;
    // Closing the page makes the postponed reload at once, whether it is left by completion or by
    // cancel.
    EXPECT_EQ(GetModelViewerContext()->officerId, 857) << complete;
    // A request left standing would reload the model again the next time the page opens.
    EXPECT_EQ(page.refreshRequested, 0) << complete;
    Keys(0);
  }
}

TEST_F(EditBushouFacePageTest, SlidersWriteBackAndResetReloadsAtOnce) {
  Focus(6);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  CEditFacePartWin& page = ctrl_.nosePage;
  ViewerIdle();
  Keys(0);
  // A slider's kind is also its index in bodySteps: control 1 writes step 17 and control 5 writes
  // step 21.
  page.sliders[1].value = 2;  // kind 17
  page.sliders[5].value = 9;  // kind 21
  page.OnUpdate();
  EXPECT_EQ(Record()->data.bodySteps[17], 2);
  EXPECT_EQ(Record()->data.bodySteps[21], 9);
  EXPECT_EQ(GetModelViewerContext()->officerId, -1) << "a slider reloads nothing";

  page.items[0].current = 4;
  page.OnUpdate();
  // The changed nose has started a reload. Its wait is cleared by hand, because it would swallow
  // the reset key.
  ViewerIdle();
  page.wait = EditModelWait{};
  Keys(0x100000);
  ASSERT_EQ(page.ReadPageInput(), EDIT_PAGE_EXTRA);
  ctrl_.OnPartPageEvent(EDIT_PAGE_EXTRA);
  // The reset changed the page's items and sliders; this update carries them into the record and
  // asks for the reload, although the reset key is still down.
  page.OnUpdate();
  EditParamDesc nose;
  (void)DescribeEditItem(&nose, 39);
  EXPECT_EQ(nose.current, 0);
  EXPECT_EQ(Record()->data.bodySteps[17], 5);
  EXPECT_EQ(Record()->data.bodySteps[21], 5);
  EXPECT_EQ(GetModelViewerContext()->officerId, 857) << "the reset key reloads at once";
}

TEST_F(EditBushouFacePageTest, AListPreviewsOnReleaseAndCancelRestores) {
  Focus(4);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  CEditFacePartWin& page = ctrl_.eyePage;
  ViewerIdle();
  const int16_t before = Record()->data.appearanceWords[1];
  page.buttons.SetFocus(page.controls[0], true);
  Keys(GetButtonMaskA(pads_));
  ASSERT_EQ(page.ReadPageInput(), EDIT_PAGE_DECIDE);
  ctrl_.OnPartPageEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_FACE_LIST_EYE);
  EXPECT_TRUE(ctrl_.eyeList.IsShown());
  EXPECT_EQ(ctrl_.eyeList.GetCurrentItem(), GetFacePartListCursor(EDIT_FACE_LIST_EYE));

  // Holding the cursor key scrolls without touching the record.
  const int32_t first = ctrl_.eyeList.GetCurrentItem();
  Keys(0, kPadDown);
  ASSERT_TRUE(ctrl_.eyeList.OnDown(true));
  const int32_t moved = ctrl_.eyeList.GetCurrentItem();
  ASSERT_NE(moved, first);
  // Announces the move, but the preview is put off as long as a key is held, so the update that
  // follows leaves the record alone.
  ctrl_.OnPartListEvent(EDIT_PAGE_DOWN);
  ctrl_.OnUpdate();
  EXPECT_EQ(Record()->data.appearanceWords[1], before);
  Keys(0);
  ctrl_.OnUpdate();
  // The eye list has no none item, so the item under the cursor and the part number are the same.
  EXPECT_EQ(GetBodyPartModelId(Record(), 1), moved) << "applied on release";
  ASSERT_EQ(page.wait.waiting, 1);
  ctrl_.OnPartListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.openList, EDIT_FACE_LIST_EYE) << "no cancel during the reload wait";

  // A later move the loading viewer drops: the cursor no longer shows the
  // record's part, and cancel must still give the list's backup back.
  while (page.wait.waiting != 0) ctrl_.OnUpdate();
  // The wait ended by its frame limit alone; the viewer itself has still not finished loading.
  ASSERT_TRUE(IsViewerContentLoading(GetModelViewerContext()));
  ASSERT_TRUE(ctrl_.eyeList.OnDown(true));
  ctrl_.OnPartListEvent(EDIT_PAGE_DOWN);
  ctrl_.OnUpdate();
  EXPECT_EQ(GetBodyPartModelId(Record(), 1), moved) << "dropped while the viewer loads";
  g_sounds.clear();
  ctrl_.OnPartListEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{5});
  EXPECT_EQ(ctrl_.openList, -1);
  EXPECT_TRUE(page.IsShown());
  // Cancel restores the part from before the list opened, undoing the applied preview as well as
  // ignoring the dropped one.
  EXPECT_EQ(Record()->data.appearanceWords[1], before);
}

TEST_F(EditBushouFacePageTest, ADecideAfterADroppedPreviewKeepsTheItemShown) {
  Record()->data.appearanceWords[0] = 1;  // an outline the list offers
  Focus(2);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  CEditFacePartWin& page = ctrl_.outlinePage;
  ViewerIdle();
  page.buttons.SetFocus(page.controls[0], true);
  Keys(GetButtonMaskA(pads_));
  ASSERT_EQ(page.ReadPageInput(), EDIT_PAGE_DECIDE);
  ctrl_.OnPartPageEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openList, EDIT_FACE_LIST_OUTLINE);
  const int16_t before = Record()->data.appearanceWords[0];
  ASSERT_EQ(ctrl_.outlineList.GetCurrentItem(), before);

  // The viewer still loads another model: the move's preview is dropped.
  GetModelViewerContext()->officerId = 857;
  ASSERT_TRUE(IsViewerContentLoading(GetModelViewerContext()));
  // With no key held the preview would be due at once, so only the loading viewer can be what
  // stops it.
  Keys(0);
  ASSERT_TRUE(ctrl_.outlineList.OnDown(true));
  const int32_t shown = ctrl_.outlineList.GetCurrentItem();
  ASSERT_NE(shown, before);
  ctrl_.OnPartListEvent(EDIT_PAGE_DOWN);
  ctrl_.OnUpdate();
  ASSERT_EQ(Record()->data.appearanceWords[0], before);

  // Deciding keeps the outline the list shows, and the model follows.
  ViewerIdle();
  // The decide must write the item itself, because the dropped preview never reached the record.
  ctrl_.OnPartListEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(ctrl_.openList, -1);
  EXPECT_EQ(Record()->data.appearanceWords[0], shown);
  EXPECT_EQ(GetModelViewerContext()->officerId, 857);
  EXPECT_EQ(page.wait.waiting, 1);
  EditParamDesc outline;
  (void)DescribeEditItem(&outline, 31);
  EXPECT_EQ(page.items[0].current, outline.current) << "the page shows the kept outline";
}

TEST_F(EditBushouFacePageTest, TheCopyKeyTakesTheHairColourAndAFemaleMustachePageIgnores) {
  EditParamDesc hair;
  (void)DescribeEditItem(&hair, 30);
  // Both 1 and 2 must be valid colours, since one of them is picked next, whichever differs from
  // the hair's present colour.
  ASSERT_GT(hair.range, 2);
  const int32_t wanted = hair.number == 1 ? 2 : 1;
  hair.number = wanted;
  // A hair colour is written without a reload, so the change is not
  // reported.
  (void)ApplyEditItem(&hair, false);
  (void)DescribeEditItem(&hair, 30);
  ASSERT_EQ(hair.number, wanted);
  // Each case focuses a colour button, the eyebrow's (kind 34) or the beard's (kind 45), and
  // expects the copy key to give it the hair's colour.
  const struct {
    int32_t button, page, focus, kind;
  } kCases[] = {{3, EDIT_FACE_PAGE_EYEBROW, 1, 34}, {8, EDIT_FACE_PAGE_MUSTACHE_AND_BEARD, 3, 45}};
  for (const auto& c : kCases) {
    Focus(c.button);
    ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
    CEditFacePartWin* page = ctrl_.Page(c.page);
    ViewerIdle();
    page->buttons.SetFocus(page->controls[c.focus], true);
    Keys(0x800000);
    ASSERT_EQ(page->ReadPageInput(), EDIT_PAGE_EXTRA2) << c.page;
    ctrl_.OnPartPageEvent(EDIT_PAGE_EXTRA2);
    Keys(0);
    // The event changed only the page's item; this update writes it into the record, where it is
    // read back.
    page->OnUpdate();
    EditParamDesc colour;
    (void)DescribeEditItem(&colour, c.kind);
    EXPECT_EQ(colour.number, wanted) << c.page;
    ctrl_.OnPartPageEvent(EDIT_PAGE_CANCEL);
    ViewerIdle();
  }
  Focus(8);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  SetFemale(true);
  ctrl_.OnPartPageEvent(EDIT_PAGE_CANCEL);
  // The record became female while the mustache page was open, and the page then ignores even its
  // cancel.
  EXPECT_EQ(ctrl_.openPage, EDIT_FACE_PAGE_MUSTACHE_AND_BEARD);
}

TEST_F(EditBushouFacePageTest, TheOverviewResetAppliesTheDefaultsAndReloadsOnce) {
  CEditBushouGenderFaceWin& w = ctrl_.overview;
  EditParamDesc outline;
  (void)DescribeEditItem(&outline, 3);
  outline.current = 4;
  // A true result means that the change needs a model reload, unlike the hair colour change made
  // in the test above.
  ASSERT_TRUE(ApplyEditItem(&outline, false));
  w.OnActivate();
  ViewerIdle();
  Keys(0x100000);
  // The overview deals with the reset key itself and reports no event for it. The record is back
  // on outline 0 at once, while the reload is only scheduled and is made by the next update.
  EXPECT_EQ(w.ReadOverviewInput(), EDIT_FACE_NONE);
  (void)DescribeEditItem(&outline, 3);
  EXPECT_EQ(outline.current, 0);
  EXPECT_EQ(w.items[10].number, -1) << "the mustache shows no colour";
  ASSERT_EQ(w.refreshScheduled, 1);
  Keys(0);
  w.OnUpdate();
  EXPECT_EQ(GetModelViewerContext()->officerId, 857);
  EXPECT_EQ(w.wait.waiting, 1);
  // A second reset waits for the reload.
  EXPECT_FALSE(w.ResetOverviewItems());
}


TEST_F(EditBushouFacePageTest, AColourButtonOpensThePaletteThatAppliesAndCancelRestores) {
  Focus(4);
  ctrl_.OnOverviewEvent(EDIT_FACE_DECIDE);
  CEditFacePartWin& page = ctrl_.eyePage;
  ViewerIdle();
  EditParamDesc before;
  (void)DescribeEditItem(&before, 36);
  // The eye colour button edits colour B only: so does the palette.
  ctrl_.eyePage.eyeColourButton.target = EDIT_PALETTE_TARGET_B;
  const auto openPalette = [&] {
    // Control 1 of the eye page is the eye colour button. Deciding on it hands kind 36 and the
    // button's own target to the palette.
    page.buttons.SetFocus(page.controls[1], true);
    Keys(GetButtonMaskA(pads_));
    ASSERT_EQ(page.ReadPageInput(), EDIT_PAGE_DECIDE);
    ctrl_.OnPartPageEvent(EDIT_PAGE_DECIDE);
    ASSERT_EQ(ctrl_.paletteOpen, 1);
    EXPECT_TRUE(ctrl_.palette.IsShown());
    EXPECT_EQ(ctrl_.palette.colourKind, 36);
    EXPECT_EQ(ctrl_.palette.target, EDIT_PALETTE_TARGET_B);
    // The palette stands beside the page, not on the part lists' spot.
    EXPECT_FLOAT_EQ(ctrl_.palette.x, 91.0f);
    EXPECT_FLOAT_EQ(ctrl_.palette.y, 123.0f);
  };
  // Static, so that the message stub can reach it without capturing anything. It therefore has to
  // be cleared before each move.
  static std::vector<int32_t> helps;
  services_->setCurrentMessageOwner = [](int32_t id, bool) { helps.push_back(id); };
  // One move applied and its preview rebuilt; returns the colour chosen.
  const auto moveAndSettle = [&] {
    helps.clear();
    // EXPECT rather than ASSERT, because the lambda returns a value and an ASSERT would return
    // from it without one.
    EXPECT_TRUE(ctrl_.palette.OnDown(true));
    const int32_t chosen = ctrl_.palette.CurrentIndex();
    ctrl_.palette.OnUpdate();
    EditParamDesc applied;
    (void)DescribeEditItem(&applied, 36);
    EXPECT_EQ(applied.secondCurrent, chosen) << "a move reaches the record at once";
    EXPECT_EQ(applied.number, before.number) << "colour A untouched";
    EXPECT_EQ(ctrl_.palette.pending, 1);
    EXPECT_FALSE(ctrl_.palette.OnCancel()) << "refused until the preview is rebuilt";
    // Message 374 is set when the rebuild of the preview begins, and 105 follows once it is done.
    EXPECT_EQ(helps, std::vector<int32_t>{374});
    // The limit of 40 frames keeps a preview that never settles from hanging the test; the checks
    // after the loop then fail instead.
    for (int32_t frame = 0; frame < 40 && (ctrl_.palette.pending != 0 || ctrl_.palette.busy != 0); ++frame) {
      // The rebuild shows the officer again, so the viewer has to be declared done in each frame
      // for the palette to go on.
      ViewerIdle();
      (void)ctrl_.palette.IsInputLocked();
      ctrl_.palette.OnUpdate();
    }
    EXPECT_EQ(ctrl_.palette.busy, 0);
    EXPECT_EQ(ctrl_.palette.pending, 0);
    EXPECT_EQ(helps, (std::vector<int32_t>{374, 105}));
    return chosen;
  };

  openPalette();
  (void)moveAndSettle();
  ASSERT_TRUE(ctrl_.palette.OnCancel());
  // The palette only accepts the cancel; closing it and restoring the colour is done by the
  // controller on this event.
  ctrl_.OnPaletteEvent(EDIT_PAGE_CANCEL);
  EXPECT_EQ(ctrl_.paletteOpen, 0);
  EXPECT_TRUE(page.IsShown());
  EXPECT_EQ(ctrl_.palette.visible, 0);
  // The page's help for its eye colour button, from the frame it returns.
  EXPECT_EQ(helps.back(), 350);
  EXPECT_EQ(page.wait.waiting, 1) << "the look shown again holds the page like any reload";
  EditParamDesc after;
  (void)DescribeEditItem(&after, 36);
  EXPECT_EQ(after.secondCurrent, before.secondCurrent) << "cancel restores";

  ViewerIdle();
  while (page.wait.waiting != 0) ctrl_.OnUpdate();
  openPalette();
  const int32_t chosen = moveAndSettle();
  ASSERT_TRUE(ctrl_.palette.OnDecide());
  ctrl_.OnPaletteEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(ctrl_.paletteOpen, 0);
  (void)DescribeEditItem(&after, 36);
  EXPECT_EQ(after.secondCurrent, chosen) << "decide keeps";
}

TEST_F(EditBushouFacePageTest, EveryOfficerColourMoveReachesTheRecordAndAsksForAPreview) {
  // Most colour kinds change the record without a change code of their
  // own: the palette must still rebuild the preview for them.
  SetFemale(true);
  Record()->data.partBytes1[0] = 0;
  for (const int32_t kind : {30, 32, 34, 36, 38, 41, 43, 45}) {
    // The make-up colour depends on a make-up being there, so the record is given number 1 first.
    if (kind == 38) {
      EditParamDesc makeUp;
      (void)DescribeEditItem(&makeUp, 37);
      makeUp.current = 1;
      (void)ApplyEditItem(&makeUp, false);
    }
    // The palette runs alone here, without page or controller, so the kind, target and value that
    // a page would hand over are filled in before OnActivate.
    CEditNewColorPalettWin win;
    win.SetUp();
    win.colourKind = kind;
    win.target = EDIT_PALETTE_TARGET_BOTH;
    (void)DescribeEditItem(&win.value, kind);
    // Both colours start at 0, so that the move below has a known place to start from and ends on
    // another colour.
    win.value.number = 0;
    win.value.secondCurrent = 0;
    win.OnActivate();
    win.OnUpdate();
    // Clears whatever the opening asked for, so that a pending preview found later can only come
    // from the move.
    win.pending = 0;
    // Down is tried only when a move to the right is refused, so a palette that allows just one of
    // the two directions will do.
    ASSERT_TRUE(win.OnRight(true) || win.OnDown(true)) << kind;
    const int32_t chosen = win.CurrentIndex();
    win.OnUpdate();
    EditParamDesc applied;
    (void)DescribeEditItem(&applied, kind);
    EXPECT_EQ(applied.number, chosen) << kind;
    EXPECT_EQ(win.pending, 1) << kind;
    EXPECT_FALSE(win.OnDecide()) << kind;
  }
}

}  // namespace edit_bushou_face_test
