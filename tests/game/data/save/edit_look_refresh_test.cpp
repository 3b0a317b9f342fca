// Completing the untouched created officers of a loaded save: every field
// of a completed officer, which officers are left alone, and the limits on
// the values taken from the class row, the weapon type and the edit
// screens' model values.

#include "game/data/save/edit_look_refresh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/state_services.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/support/scoped_services.h"

namespace {

// Runs RefreshEditOfficerLooks on a block in which one officer is in use and still blank, with a
// class row, a weapon type and a model value known to the test. The first test checks the
// completed fields, the others change an input and check what is kept, replaced or left alone. The
// officer starts with marker values such as 77, 33 and 44, so a kept field can be told from a
// written one. The case tables call SetUp again for each row, so no change carries over.
constexpr int32_t kOfficer = 7;
constexpr int32_t kClass = 2;
constexpr int32_t kWeaponType = 5;
constexpr int32_t kModel = 150;

class EditLookRefreshTest : public ::testing::Test {
 public:  // the case tables below change the fixture through a reference
  // Also called by the case loops, so it has to restore whatever a case can change, including the
  // class and weapon rows and the installed work block view.
  void SetUp() override {
    InitEditDataBlock(block_.get());
    ConstructTable13Table(&classes_);
    ConstructWeaponTypeTable(&types_);
    // Words 0 to 3 become stats 1 to 4 and words 4 to 6 become stats 6 to 8; stat 5 does not come
    // from this row. Word 7 goes to wordB, and words 8 and 9 go to byteGroup2.
    const int16_t words[10] = {300, 400, 500, 1200, 50, 60, 70, 999, 12, -1};
    std::memcpy(classes_.records[kClass].words, words, sizeof(words));
    WeaponTypeRecord& type = types_.records[kWeaponType];
    // These go to the officer's valueGroup. 120 is over the limit of 100, so the first entry keeps
    // its 33, while 50, 0 and 100 are taken.
    const uint8_t stats[4] = {120, 50, 0, 100};
    std::memcpy(type.stats, stats, sizeof(stats));
    // Bytes C and D end up in the appearance's byte32 and byte34.
    type.byteC = 10;
    type.byteD = 3;

    EditOfficerRecord& record = Officer();
    SetEditOfficerInUse(&record.data, true);
    SetEditOfficerBodyVariant(&record.data, true);
    record.data.officerClass = kClass;
    // The blank officer's appearance stats, as the master data load leaves
    // them.
    const int16_t blank[8] = {1, 1, 0, 0, 0, 1, 1, 9};
    std::memcpy(record.appearance.stats, blank, sizeof(blank));
    record.appearance.weaponType = kWeaponType;
    record.appearance.model = kModel;
    record.appearance.byte30 = 77;
    // Bit 5 is set beforehand and must still be there next to the bits the refresh adds.
    record.appearance.flags = 1u << 5;
    record.officer.valueGroup[0] = 33;
    record.officer.byteH = 44;
    services_->editScreenWorkBlock = kView;
  }
  // Model 150 gives 20, which is accepted. Any other model gives 200, which is over the limit, so
  // byte30 keeps its 77.
  static int32_t ModelValue(int32_t model) { return model == kModel ? 20 : 200; }
  static constexpr EditScreenWorkBlockView kView{nullptr, nullptr, &ModelValue};

  EditOfficerRecord& Officer() { return block_->officers[kOfficer]; }
  void Refresh() { RefreshEditOfficerLooks(block_.get(), &classes_, &types_); }

  std::unique_ptr<EditDataBlock> block_ = std::make_unique<EditDataBlock>();
  Table13Table classes_;
  WeaponTypeTable types_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(EditLookRefreshTest, CompletesABlankOfficerInUse) {
  Refresh();
  const EditAppearanceBlock& look = Officer().appearance;
  // Stat 5 is 40 whatever the class row holds; the other seven are the row's first seven words in
  // order.
  const int16_t stats[8] = {300, 400, 500, 1200, 40, 50, 60, 70};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(look.stats[i], stats[i]) << "stat " << i + 1;
  EXPECT_EQ(look.value27, 5);
  EXPECT_EQ(look.value29, -1);
  EXPECT_EQ(look.rank, 1);
  EXPECT_EQ(look.byte30, 20);
  EXPECT_EQ(look.byte31, 1);
  EXPECT_EQ(look.byte32, 10);
  EXPECT_EQ(look.byte34, 3);
  EXPECT_EQ(look.animal, 0);
  EXPECT_EQ(look.byte35, 0);
  EXPECT_EQ(look.byte36, 4);
  EXPECT_EQ(look.costume, 0);
  EXPECT_EQ(look.flags, (1u << 1) | (1u << 2) | (1u << 5) | (1u << 9) | (1u << 31));
  // The person number follows the officer's index: 1020 + 7 = 1027.
  EXPECT_EQ(look.person, 1020 + kOfficer);

  const OfficerMasterPart& officer = Officer().officer;
  EXPECT_EQ(officer.wordA, -1);
  EXPECT_EQ(officer.wordB, 999);
  for (int8_t value : officer.byteGroup1) EXPECT_EQ(value, -1);
  // Stat byte 0 of the weapon type is above 100: that value is kept.
  const uint8_t values[4] = {33, 50, 0, 100};
  for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(officer.valueGroup[j], values[j]) << "value " << j;
  EXPECT_EQ(officer.byteGroup2[0], 12);
  EXPECT_EQ(officer.byteGroup2[1], -1);
  for (int8_t value : officer.byteGroup3) EXPECT_EQ(value, -1);
  EXPECT_EQ(officer.byteD, 1);
  EXPECT_EQ(officer.byteE, 0);
  EXPECT_EQ(officer.byteF, 0);
  EXPECT_EQ(officer.byteG, 24);
  // Not touched by the refresh: still the 44 from SetUp.
  EXPECT_EQ(officer.byteH, 44);
}

TEST_F(EditLookRefreshTest, LeavesOfficersThatAreNotBlankOrNotInUse) {
  struct Case {
    const char* name;
    std::function<void(EditOfficerRecord&)> change;
  } const kCases[] = {
      {"not in use", [](EditOfficerRecord& r) { SetEditOfficerInUse(&r.data, false); }},
      {"stat 3 set", [](EditOfficerRecord& r) { r.appearance.stats[2] = 5; }},
      {"stat 7 changed", [](EditOfficerRecord& r) { r.appearance.stats[6] = 2; }},
  };
  for (const Case& c : kCases) {
    SetUp();
    c.change(Officer());
    // Copied after the change, so the comparison shows only what Refresh did to the record.
    const EditOfficerRecord before = Officer();
    Refresh();
    EXPECT_EQ(std::memcmp(&before, &Officer(), sizeof(before)), 0) << c.name;
  }
}

TEST_F(EditLookRefreshTest, TakesOnlyValuesInsideTheirLimits) {
  struct Case {
    const char* name;
    std::function<void(EditLookRefreshTest&)> change;
    std::function<void(const EditOfficerRecord&)> check;
  } const kCases[] = {
      {"class outside 0..12 reads row 0",
       [](EditLookRefreshTest& t) {
         // Class 13 is one past the last valid row, and 11 is placed in row 0 alone to show that
         // the fallback reads it.
         t.Officer().data.officerClass = 13;
         t.classes_.records[0].words[0] = 11;
       },
       [](const EditOfficerRecord& r) { EXPECT_EQ(r.appearance.stats[0], 11); }},
      {"stat 1 of 0 and stat 3 above 1000 keep their values",
       [](EditLookRefreshTest& t) {
         // Both values lie just outside the limits, so stats 1 and 3 keep the blank officer's 1
         // and 0.
         t.classes_.records[kClass].words[0] = 0;
         t.classes_.records[kClass].words[2] = 1001;
       },
       [](const EditOfficerRecord& r) {
         EXPECT_EQ(r.appearance.stats[0], 1);
         EXPECT_EQ(r.appearance.stats[2], 0);
       }},
      {"negative class words read as large values",
       [](EditLookRefreshTest& t) {
         // Read as unsigned 16-bit values, -5 is 65531 and -1 is 65535, so both are too large and
         // the old zeros stay.
         t.classes_.records[kClass].words[3] = -5;
         t.classes_.records[kClass].words[7] = -1;
       },
       [](const EditOfficerRecord& r) {
         EXPECT_EQ(r.appearance.stats[3], 0);
         EXPECT_EQ(r.officer.wordB, 0);
       }},
      {"stats 6..8 take 1..500 only",
       [](EditLookRefreshTest& t) {
         // 501 is one too many and leaves stat 6 at 1; 500 is the largest value taken and reaches
         // stat 8.
         t.classes_.records[kClass].words[4] = 501;
         t.classes_.records[kClass].words[6] = 500;
       },
       [](const EditOfficerRecord& r) {
         EXPECT_EQ(r.appearance.stats[5], 1);
         EXPECT_EQ(r.appearance.stats[7], 500);
       }},
      {"byte group 2 keeps a value outside 0..127 and -1",
       [](EditLookRefreshTest& t) {
         // The 9 is a marker: 128 is one above the range, so it must survive.
         t.Officer().officer.byteGroup2[0] = 9;
         t.classes_.records[kClass].words[8] = 128;
       },
       [](const EditOfficerRecord& r) { EXPECT_EQ(r.officer.byteGroup2[0], 9); }},
      {"weapon type outside the table",
       [](EditLookRefreshTest& t) { t.Officer().appearance.weaponType = 125; },
       [](const EditOfficerRecord& r) {
         // An unusable weapon type resets these two bytes to -1, whereas the value group keeps
         // what it had.
         EXPECT_EQ(r.appearance.byte32, -1);
         EXPECT_EQ(r.appearance.byte34, -1);
         EXPECT_EQ(r.officer.valueGroup[0], 33);
         EXPECT_EQ(r.officer.valueGroup[1], 0);
       }},
      {"weapon bytes C and D outside their ranges",
       [](EditLookRefreshTest& t) {
         // Unlike most refused values, these do not leave the old byte in place but give -1.
         t.types_.records[kWeaponType].byteC = 50;
         t.types_.records[kWeaponType].byteD = 8;
       },
       [](const EditOfficerRecord& r) {
         EXPECT_EQ(r.appearance.byte32, -1);
         EXPECT_EQ(r.appearance.byte34, -1);
       }},
      {"a model value of 127 or more keeps byte 30",
       [](EditLookRefreshTest& t) { t.Officer().appearance.model = 151; },
       [](const EditOfficerRecord& r) { EXPECT_EQ(r.appearance.byte30, 77); }},
      {"a model outside 149..228 keeps byte 30",
       [](EditLookRefreshTest& t) { t.Officer().appearance.model = 100; },
       [](const EditOfficerRecord& r) { EXPECT_EQ(r.appearance.byte30, 77); }},
      {"without the work block byte 30 is kept",
       [](EditLookRefreshTest& t) { t.services_->editScreenWorkBlock = {}; },
       [](const EditOfficerRecord& r) { EXPECT_EQ(r.appearance.byte30, 77); }},
      {"byte D follows the body variant",
       [](EditLookRefreshTest& t) { SetEditOfficerBodyVariant(&t.Officer().data, false); },
       [](const EditOfficerRecord& r) { EXPECT_EQ(r.officer.byteD, 0); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fixture's own SetUp covers only the first row; later rows need a fresh blank officer,
    // because Refresh completes the one before.
    SetUp();
    c.change(*this);
    Refresh();
    c.check(Officer());
  }
}

TEST_F(EditLookRefreshTest, WithoutClassTableKeepsTheClassValues) {
  RefreshEditOfficerLooks(block_.get(), nullptr, &types_);
  // Stat 1 and wordB depend on the class row and stay as they were; stat 5 needs no row and still
  // becomes 40.
  EXPECT_EQ(Officer().appearance.stats[0], 1);
  EXPECT_EQ(Officer().appearance.stats[4], 40);
  EXPECT_EQ(Officer().officer.wordB, 0);
  RefreshEditOfficerLooks(nullptr);  // no block: nothing to do, no crash
}

}  // namespace
