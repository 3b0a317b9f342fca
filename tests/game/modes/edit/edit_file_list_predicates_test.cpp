// The edit file, download and scenario officer filters: the download lines
// counted by the leaderboard request, the edit officer slots by block and
// by use, the received officers' band, and the scenario editor's officer
// tests by land, influence, position, category and selectability.

#include "game/modes/edit/edit_file_list_predicates.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/ranking_manager.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/edit/edit_list_fixture.h"

namespace {

using edit_lists::CountKept;
using edit_lists::FilterFn;

// Each test puts officers and slots into the state a filter reads, then asks the filter about
// single numbers or counts what it keeps over a range. UseSlot and InPlay set the two states that
// the selectability test combines, and they are independent: neither implies the other. The
// leaderboard manager is torn down here because the download test expects to begin without one.
class EditFileListPredicates : public edit_lists::EditTableTest {
 protected:
  // Runs after tests that never made a manager too, so DestroyRankingManager has to accept that
  // case.
  void TearDown() override {
    DestroyRankingManager();
    EditTableTest::TearDown();
  }
  // Takes a slot of the edit officer table, not an officer number: officer 850 is slot 0. A failed
  // ASSERT leaves only this helper, and the calling test runs on.
  static void UseSlot(int32_t slot) {
    EditOfficerData* data = GetEditOfficerEntry(GetEditOfficerTable(), slot);
    ASSERT_NE(data, nullptr);
    SetEditOfficerInUse(data, true);
  }
  // Both steps count: officer 31 below gets a person but no state, and is refused as not in play.
  static void InPlay(int32_t officer) {
    GivePerson(officer);
    Live(officer)->state = 1;
  }
};

TEST_F(EditFileListPredicates, DownloadLinesFollowTheRequestedCount) {
  const FilterFn lists[] = {&UiFilteringFunc::EditBushou::IsValidDownLoad,
                            &UiFilteringFunc::EditArmy::IsValidDownLoad,
                            &UiFilteringFunc::ScenarioEdit::IsValidDownLoad};
  // Has to run before the manager is created. CountKept takes both ends of its range, so 0 to 99
  // is a hundred lines.
  for (FilterFn list : lists) EXPECT_EQ(CountKept(list, 0, 99, 0), 0) << "no leaderboard manager";
  CRankingManager* ranking = CreateRankingManager();
  ASSERT_NE(ranking, nullptr);
  ranking->SetDownloadBoard(0, 100, 0);
  for (FilterFn list : lists) {
    EXPECT_EQ(CountKept(list, 0, 99, 0), 100);
    EXPECT_FALSE(list(-1, 0)) << "negative lines are huge when unsigned";
  }
  ranking->SetDownloadBoard(0, 1, 0);
  for (FilterFn list : lists) {
    EXPECT_TRUE(list(0, 0));
    EXPECT_EQ(CountKept(list, 0, 99, 0), 1);
  }
}

TEST_F(EditFileListPredicates, OfficerFileBlocksOfFifty) {
  struct Case {
    int32_t block;
    int32_t first;
    int32_t last;
  };
  // A block is slot / 50, so 799 gives 15 and 800 gives 16. The 850 slots make seventeen blocks, 0
  // to 16.
  const Case cases[] = {{0, 0, 49}, {1, 50, 99}, {15, 750, 799}, {16, 800, 849}};
  for (const Case& c : cases) {
    for (int32_t slot = 0; slot < 850; ++slot) {
      // ASSERT stops at the first wrong slot instead of reporting hundreds of them.
      ASSERT_EQ(UiFilteringFunc::EditBushou::IsMatchCategory(slot, c.block), slot >= c.first && slot <= c.last)
          << slot << " in block " << c.block;
    }
  }
  // Slots out of range are not refused but land in an end block: -49 / 50 is already 0, -60 / 50
  // is -1 and is raised to 0, and 5000 / 50 is 100 and is lowered to 16. A caller must bound the
  // slot itself.
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsMatchCategory(-49, 0)) << "truncated toward zero";
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsMatchCategory(-60, 0)) << "clamped up to 0";
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsMatchCategory(5000, 16)) << "clamped down to 16";
  // The same division by itself; despite the name it yields seventeen values, 0 to 16.
  EXPECT_EQ(ScaleTo16Steps(849), 16);
  EXPECT_EQ(ScaleTo16Steps(50), 1);
}

TEST_F(EditFileListPredicates, SlotsInUseOfTheTwoTables) {
  // The edit table's own records (the work block) against the edit
  // officer table's slots.
  SetEditOfficerInUse(&GetEditTableOfficer(3)->data, true);
  UseSlot(4);
  // 851 and 1158 lie just outside the received band and 852 and 1157 are its ends, all in use, so
  // only the band can tell them apart.
  UseSlot(851);
  UseSlot(852);
  UseSlot(1157);
  UseSlot(1158);
  UseSlot(1199);

  // Slot 3 is in use only in the work block and slot 4 only in the officer table, so the crossed
  // checks show which table each filter reads.
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsAddEditData(3, 7));
  EXPECT_FALSE(UiFilteringFunc::EditBushou::IsAddEditData(4, 0));
  EXPECT_FALSE(UiFilteringFunc::EditBushou::IsAddEditData(-1, 0));
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsUseAllEditData(4, 0));
  EXPECT_FALSE(UiFilteringFunc::EditBushou::IsUseAllEditData(3, 0));
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsUseAllEditData(1199, 0));
  // 1199 is the last slot accepted; 1200 is refused for its number alone.
  EXPECT_FALSE(UiFilteringFunc::EditBushou::IsUseAllEditData(1200, 0));

  // Received officers: only 852..1157, used or not outside.
  EXPECT_EQ(CountKept(&UiFilteringFunc::ReceptBushou::IsMatchCategory, 0, 1199, 0), 2);
  EXPECT_TRUE(UiFilteringFunc::ReceptBushou::IsMatchCategory(852, 0));
  EXPECT_TRUE(UiFilteringFunc::ReceptBushou::IsMatchCategory(1157, 0));
  EXPECT_FALSE(UiFilteringFunc::ReceptBushou::IsMatchCategory(851, 0));
  EXPECT_FALSE(UiFilteringFunc::ReceptBushou::IsMatchCategory(1158, 0));
  EXPECT_FALSE(UiFilteringFunc::ReceptBushou::IsMatchCategory(900, 0)) << "not in use";

  // Comes last because the checks above need the table. Slot 3 passed before, so its refusal now
  // comes from the missing table, while the army filter still keeps all 40 lines without one.
  DestroyEditTable();
  EXPECT_FALSE(UiFilteringFunc::EditBushou::IsAddEditData(3, 0)) << "no edit table";
  EXPECT_EQ(CountKept(&UiFilteringFunc::EditArmy::IsMatchCategory, 0, 39, 0), 40);
}

TEST_F(EditFileListPredicates, ScenarioOfficersByLandInfluenceAndPosition) {
  GivePerson(10);
  // The land filter compares against this field.
  Live(10)->extra = 5;
  Live(10)->influence = 3;
  Live(10)->officerClass = 2;
  GivePerson(11);
  Live(11)->extra = -1;  // no land
  Live(11)->influence = -1;
  Live(11)->officerClass = 9;
  Live(12)->extra = 6;  // no person
  Live(12)->influence = 4;
  Live(12)->officerClass = 7;
  GivePerson(13);
  Live(13)->officerClass = 8;

  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInAnyLand(10, 5));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInAnyLand(10, 6));
  // As a filter value, -1 is no wildcard: it does not keep an officer who has a land.
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInAnyLand(10, -1));
  // An officer without a land is kept under every land asked for, not under none.
  for (int32_t land = -1; land <= 23; ++land) EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInAnyLand(11, land));
  // Refused even for -1, so a bad officer number is not treated as a landless officer.
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInAnyLand(2103, -1));

  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInAnyInfluence(10, 3));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInAnyInfluence(10, 4));
  for (int32_t influence = -1; influence <= 29; ++influence) {
    EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInAnyInfluence(11, influence)) << "no influence";
    // Officer 12's influence of 4 is ignored because no person backs it.
    EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInAnyInfluence(12, influence)) << "no person";
  }
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInAnyInfluence(2103, -1));

  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsNotFreeOfficer(10, 0));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsNotFreeOfficer(11, 0));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsNotFreeOfficer(-1, 0));

  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsVagavond(10, 0));
  // Officers 12 and 13 have classes 7 and 8, against 2 for officer 10. Officer 12 is kept without
  // a person, unlike in the influence filter, where that decides the result.
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsVagavond(12, 0));
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsVagavond(13, 0));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsVagavond(2103, 0));
}

TEST_F(EditFileListPredicates, ScenarioCharacterCategories) {
  // For officers inside the kingdom bands this value picks the category, here 2.
  Officer(20)->master.byteF = 2;
  Officer(90)->master.byteF = 2;    // a story officer outside the kingdom bands
  Officer(500)->master.byteF = 12;  // any other value is kingdom 4
  struct Case {
    int32_t officer;
    int32_t category;
    bool kept;
  };
  // Category 5 takes officers by number, up to 99, so officer 20 is in both 2 and 5. From 850 on,
  // the category is 6 + (officer - 850) / 50: 900 gives 7 and 1699 gives 22. Officers 1700 and
  // 2049 are cut off here, not clamped into the last block as file slots are.
  const Case cases[] = {
      {20, 2, true},    {20, 1, false},   {20, 5, true},    {90, 2, false},  {90, 5, true},
      {500, 4, true},   {500, 5, false},  {99, 5, true},    {100, 5, false}, {850, 6, true},
      {899, 6, true},   {900, 7, true},   {900, 6, false},  {1650, 22, true}, {1699, 22, true},
      {1700, 22, false}, {2049, 22, false}, {849, 6, false}, {20, 23, false}, {20, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiFilteringFunc::ScenarioEdit::IsMatchCharaCategory(c.officer, c.category), c.kept)
        << c.officer << " in " << c.category;
  }
}

TEST_F(EditFileListPredicates, SelectableOfficersArePlayedAndEditOnesAlsoUsed) {
  InPlay(30);
  GivePerson(31);  // has a person, not in play
  InPlay(90);      // story band outside 0..82
  // Officers 850 and 851 are both in play, but only 850's slot is used, which isolates the slot
  // check.
  InPlay(850);
  InPlay(851);
  UseSlot(0);  // officer 850's slot
  UseSlot(2);  // officer 852's slot, not in play
  // Officer 1702 maps to slot 852, so it is in play and in use, and only its number can rule it
  // out.
  InPlay(1702);
  UseSlot(852);

  // A story officer needs no edit slot, only to be in play and within the band.
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(30, 0));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(31, 0));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(90, 0));
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(850, 0));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(851, 0)) << "slot not in use";
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(852, 0)) << "not in play";
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(1702, 0)) << "outside the bands";
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsSelectableBushou(-1, 0));
}

}  // namespace
