// The designers' list filters: the preset officers by band and gender, the
// fixed shape and ability ranges, the banner shapes' and stills' unsigned
// tests, the imported pictures counted by the import scan, and the Ranbu
// move bands with their weapon kind tab.

#include "game/modes/edit/designer_list_predicates.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/picture/picture_import.h"
#include "game/data/state/param_block.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/edit/edit_list_fixture.h"

namespace {

using edit_lists::CountKept;
using edit_lists::FilterFn;

// Runs on the shared rules fixture and adds the clean-up of the import state, which one test
// creates and which would otherwise last into the next.
class DesignerListPredicates : public state_rules::StateRulesTest {
 protected:
  void TearDown() override {
    // Freed before the base fixture is torn down. The import test begins by asserting that no
    // state exists, so a leftover would make it fail.
    FreeImportState();
    StateRulesTest::TearDown();
  }
};

TEST_F(DesignerListPredicates, PresetsFollowTheirBandAndGender) {
  GivePerson(5);
  // The story officers have no fixed gender band: the filter compares this byte of their master
  // record with the gender asked for.
  Officer(5)->master.byteD = 1;
  Officer(6)->master.byteD = 0;
  struct Case {
    int32_t preset;
    int32_t gender;
    bool kept;
  };
  // Beyond the story officers the number alone decides: 100..159 and 220..226 are gender 0,
  // 160..219 and 227..233 gender 1. The rows sit on the edges of these bands; 83, 99, 234 and -1
  // belong to neither gender, and genders 2 and -1 match nothing.
  const Case cases[] = {
      {5, 1, true},     {5, 0, false},    {6, 0, true},    {6, 1, false},
      {83, 0, false},   {99, 1, false},   {100, 0, true},  {159, 0, true},
      {159, 1, false},  {160, 1, true},   {219, 1, true},  {219, 0, false},
      {220, 0, true},   {226, 0, true},   {226, 1, false}, {227, 1, true},
      {233, 1, true},   {233, 0, false},  {234, 1, false}, {-1, 0, false},
      {100, 2, false},  {227, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiFilteringFunc::PresetEditBushou::IsValidEachGender(c.preset, c.gender), c.kept)
        << c.preset << "/" << c.gender;
  }
  // Gender 1 keeps 160..219, 227..233 and the female story officers.
  int32_t female = 0;
  // Counted from the records and not written as a number, so the total below stays right whatever
  // officers the fixture sets up.
  for (int32_t officer = 0; officer <= kPresetStoryOfficerLast; ++officer) {
    female += Officer(officer)->master.byteD == 1 ? 1 : 0;
  }
  // 160..219 are 60 presets and 227..233 are 7.
  EXPECT_EQ(CountKept(&UiFilteringFunc::PresetEditBushou::IsValidEachGender, 0, 255, 1), 60 + 7 + female);

  EXPECT_EQ(CountKept(&UiFilteringFunc::PresetEditBushou::IsVordaBushouCategory, -5, 300, 2), 100);
  EXPECT_TRUE(UiFilteringFunc::PresetEditBushou::IsVordaBushouCategory(99, 0));
  EXPECT_FALSE(UiFilteringFunc::PresetEditBushou::IsVordaBushouCategory(100, 0));
}

TEST_F(DesignerListPredicates, FixedRangesAndEverySlotLists) {
  struct Case {
    const char* name;
    FilterFn filter;
    int32_t first;
    int32_t last;
  };
  const Case cases[] = {
      {"ability rows", &UiFilteringFunc::Ability::IsMatchCategory, 0, 12},
      {"soldier shapes", &UiFilteringFunc::Soldier::IsValidShape, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs past both ends of the two ranges, so an edge moved by one shows up as a wrong item.
    for (int32_t item = -2; item <= 20; ++item) {
      EXPECT_EQ(c.filter(item, 1), item >= c.first && item <= c.last) << item;
    }
  }
  for (FilterFn every : {&UiFilteringFunc::Soldier::IsMatchCategory, &UiFilteringFunc::Horse::IsMatchCategory,
                         &UiFilteringFunc::Flag::IsMatchCategory}) {
    EXPECT_EQ(CountKept(every, 0, 149, 0), 150);
  }
}

TEST_F(DesignerListPredicates, BannerShapesAndStillsUseUnsignedBounds) {
  // Of 0..13 the first seven are kept and 7..13 are refused; from 14 on shapes are kept again.
  EXPECT_EQ(CountKept(&UiFilteringFunc::FlagShape::IsOwn, 0, 13, 0), 7);
  EXPECT_TRUE(UiFilteringFunc::FlagShape::IsOwn(6, 0));
  EXPECT_FALSE(UiFilteringFunc::FlagShape::IsOwn(7, 0));
  EXPECT_FALSE(UiFilteringFunc::FlagShape::IsOwn(13, 0));
  EXPECT_TRUE(UiFilteringFunc::FlagShape::IsOwn(14, 0));
  EXPECT_TRUE(UiFilteringFunc::FlagShape::IsOwn(-1, 0));  // huge when unsigned

  // The same pattern with a gap further up: 80 and 119 are refused and 120 is kept.
  EXPECT_EQ(CountKept(&UiFilteringFunc::FlagImportStill::IsOwn, 0, 19, 0), 20);
  EXPECT_FALSE(UiFilteringFunc::FlagImportStill::IsOwn(80, 0));
  EXPECT_FALSE(UiFilteringFunc::FlagImportStill::IsOwn(119, 0));
  EXPECT_TRUE(UiFilteringFunc::FlagImportStill::IsOwn(120, 0));

  EXPECT_FALSE(UiFilteringFunc::ImportDevice::IsEnable(0, 0));
}

TEST_F(DesignerListPredicates, ImportedPicturesAreTheOnesTheScanFound) {
  ASSERT_EQ(FindImportState(), nullptr);
  EXPECT_FALSE(UiFilteringFunc::ImportImage::IsEnable(0, 0)) << "no state: nothing";
  // Asking the filter must not create the state as a side effect; GetImportState below is what
  // creates it.
  ASSERT_EQ(FindImportState(), nullptr) << "the filter made no state";

  ImportState* state = GetImportState(nullptr);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(CountKept(&UiFilteringFunc::ImportImage::IsEnable, 0, 19, 0), 0) << "no picture found";
  // The count is an exclusive bound: 3 pictures are the items 0, 1 and 2.
  state->fileCount = 3;
  EXPECT_EQ(CountKept(&UiFilteringFunc::ImportImage::IsEnable, 0, 19, 0), 3);
  EXPECT_TRUE(UiFilteringFunc::ImportImage::IsEnable(2, 0));
  EXPECT_FALSE(UiFilteringFunc::ImportImage::IsEnable(3, 0));
}

TEST_F(DesignerListPredicates, RanbuBandsSplitTheMoves) {
  // The three bands add up to 199 + 92 + 97 = 388, the number of listed moves.
  EXPECT_EQ(CountKept(&UiFilteringFunc::Ranbu::IsMatchRanbuFst, -10, 500, 0), 199);
  EXPECT_EQ(CountKept(&UiFilteringFunc::Ranbu::IsMatchRanbuAir, -10, 500, 0), 92);
  EXPECT_EQ(CountKept(&UiFilteringFunc::Ranbu::IsMatchRanbuAwake, -10, 500, 0), 97);
  for (int32_t move = -10; move <= 500; ++move) {
    ASSERT_EQ(UiFilteringFunc::Ranbu::IsMatchRanbuFst(move, 0), UiFilteringFunc::Ranbu::IsMatchRanbuScd(move, 0));
    // Adds up the three answers: 1 means that exactly one band takes the move, so a gap gives 0
    // and an overlap gives 2 or more.
    const int32_t bands = UiFilteringFunc::Ranbu::IsMatchRanbuFst(move, 0) +
                          UiFilteringFunc::Ranbu::IsMatchRanbuAir(move, 0) +
                          UiFilteringFunc::Ranbu::IsMatchRanbuAwake(move, 0);
    ASSERT_EQ(bands, move >= 0 && move < kRanbuListedMoves ? 1 : 0) << move;
  }
}

TEST_F(DesignerListPredicates, RanbuKindTabReadsTheMovesWeaponType) {
  // With the block and the weapon types still at zero, each move reads type 0 of kind 0. All
  // listed moves match tab 0, and the rest up to 467 are left out.
  EXPECT_EQ(CountKept(&UiFilteringFunc::Ranbu::IsMatchCategory, 0, kRanbuMoveCount - 1, 0), 388);

  WeaponTypeRecord* spear = GetWeaponTypeRecord(GetWeaponTypeTable(), 12);
  WeaponTypeRecord* bow = GetWeaponTypeRecord(GetWeaponTypeTable(), 124);
  ASSERT_NE(spear, nullptr);
  ASSERT_NE(bow, nullptr);
  // The kind that the tab is compared with. Move 10 holds type 12, whose kind is 3, so it shows
  // under tab 3 and not under tab 5.
  spear->byteB = 3;
  bow->byteB = 5;
  RanbuParamBlock* block = GetRanbuParamBlock();
  SetRanbuParamByte(block, 10, 12);
  SetRanbuParamByte(block, 300, 124);
  SetRanbuParamByte(block, 301, 200);  // no such type: a signed -56
  SetRanbuParamByte(block, 400, 12);   // an unlisted move
  // Every other move holds type 0 (the block starts zero).
  GetWeaponTypeRecord(GetWeaponTypeTable(), 0)->byteB = 1;

  EXPECT_TRUE(UiFilteringFunc::Ranbu::IsMatchCategory(10, 3));
  EXPECT_FALSE(UiFilteringFunc::Ranbu::IsMatchCategory(10, 5));
  EXPECT_TRUE(UiFilteringFunc::Ranbu::IsMatchCategory(300, 5));
  EXPECT_FALSE(UiFilteringFunc::Ranbu::IsMatchCategory(301, 5));
  EXPECT_FALSE(UiFilteringFunc::Ranbu::IsMatchCategory(400, 3));
  EXPECT_FALSE(UiFilteringFunc::Ranbu::IsMatchCategory(400, 0)) << "moves 388..467 never";
  // Type 0 now has kind 1, so all listed moves match except 10, 300 and 301, which were given
  // other types. Move 400 was never among the 388 and is not subtracted.
  EXPECT_EQ(CountKept(&UiFilteringFunc::Ranbu::IsMatchCategory, 0, kRanbuMoveCount - 1, 1), 388 - 3);
}

}  // namespace
