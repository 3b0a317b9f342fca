// The scenario editor's army lists over a small edit table: what a slot's
// line says and in which colour, what a line outside the table draws,
// that each list keeps all 40 items in id order, and the labels of the
// officer lists' tabs.

#include "game/modes/edit/edit_scenario_army_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "game/data/state/edit_officer_table.h"
#include "game/modes/edit/edit_scenario_panels.h"
#include "game/modes/edit/edit_scenario_union_ctrl.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace edit_scenario_army_lists_test {

class ScenarioArmyListsTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 900, 4, 4, 4, 4});
    ASSERT_TRUE(AllocateEditOfficerTable());
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    DestroyDrawList();
    ReleaseEditOfficerTable();
    TextTableFixture::TearDown();
  }
  static RealmArmyRecord* Slot(int32_t n) { return GetRealmArmy(GetEditOfficerTable(), n); }
  ScopedProgramHeap heap_{8u << 20};
};

TEST_F(ScenarioArmyListsTest, ASlotInUseNamesItsInfluenceAndAnOtherShowsTheUnusedText) {
  struct Case {
    int32_t slot;
    bool inUse;
    int32_t influence;  // stored as the signed byte
    const char* text;
  };
  const Case cases[] = {
      {0, true, 0, "S747"},    // the first influence's own row
      {1, true, 8, "S755"},    // the last own row
      {2, true, 12, "S747"},   // 9..15 share the first row
      {3, false, 5, "S272"},   // an influence left in an unused slot is not shown
      {39, true, -1, ""},      // in use without an influence: no name
  };
  for (const Case& c : cases) {
    RealmArmyRecord* slot = Slot(c.slot);
    ASSERT_NE(slot, nullptr);
    SetRealmArmyFlag(slot, 0, c.inUse);
    slot->byte31 = static_cast<uint8_t>(static_cast<int8_t>(c.influence));
    const ScenarioArmySlot* shown = GetScenarioArmySlot(c.slot);
    ASSERT_EQ(shown, slot) << c.slot;
    EXPECT_EQ(GetScenarioArmySlotInfluence(*shown), c.influence) << c.slot;
    EXPECT_EQ(std::string(GetScenarioArmySlotText(*shown)), c.text) << c.slot;
  }
  // A fresh table's slots are all unused and hold no influence.
  ReleaseEditOfficerTable();
  ASSERT_TRUE(AllocateEditOfficerTable());
  EXPECT_EQ(GetScenarioArmySlotInfluence(*GetScenarioArmySlot(7)), -1);
  EXPECT_EQ(std::string(GetScenarioArmySlotText(*GetScenarioArmySlot(7))), "S272");
}

TEST_F(ScenarioArmyListsTest, TheLineColourFollowsTheDisabledAndCursorFlags) {
  struct Case {
    bool cursor;
    bool disabled;
    int32_t colour;
  };
  for (const Case& c : {Case{true, false, 0}, Case{false, false, 4}, Case{true, true, 5}, Case{false, true, 5}}) {
    EXPECT_EQ(GetScenarioArmyLineColour(c.cursor, c.disabled), c.colour) << c.cursor << c.disabled;
  }
}

TEST_F(ScenarioArmyListsTest, OnlyAnItemOfTheTableQueuesItsLine) {
  CUiLineEditScenarioArmyAdd line;
  const int32_t before = Get2DDrawListCount();
  for (int32_t item : {-1, 40, 1000}) {
    line.item = item;
    line.Draw();
  }
  EXPECT_EQ(Get2DDrawListCount(), before);
  line.item = 39;
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 1);
  // Without the edit table no slot exists, so nothing is queued.
  ReleaseEditOfficerTable();
  EXPECT_EQ(GetScenarioArmySlot(0), nullptr);
  CUiLineEditScenarioArmySel choice;
  choice.item = 0;
  choice.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 1);
  ASSERT_TRUE(AllocateEditOfficerTable());
}

TEST_F(ScenarioArmyListsTest, EachArmyListKeepsAllFortyItemsInIdOrder) {
  CUiEditScenarioArmyAddListWin add;
  CUiEditScenarioArmySelListWin choose;
  CUiEditScenarioArmyDelListWin remove;
  add.SetUp();
  choose.SetUp();
  remove.SetUp();
  for (CUiListBase* data : {add.Data(), choose.Data(), remove.Data()}) {
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->count, kScenarioArmySlots);
    for (int32_t i = 0; i < kScenarioArmySlots; ++i) EXPECT_EQ(data->sequence[i], i);
  }
  EXPECT_EQ(add.GetCurrentItem(), 0);
}

// Opening a list greys each item whose record is not in use: the scenario
// slots for the add and choose lists, the user's edit armies (none without
// the edit work table) for the delete list.
TEST_F(ScenarioArmyListsTest, OpeningAListGreysTheItemsNotInUse) {
  SetRealmArmyFlag(Slot(2), 0, true);
  SetRealmArmyFlag(Slot(5), 0, true);
  CUiEditScenarioArmyAddListWin add;
  CUiEditScenarioArmySelListWin choose;
  CUiEditScenarioArmyDelListWin remove;
  for (CDominyWindowBase* list : {static_cast<CDominyWindowBase*>(&add), static_cast<CDominyWindowBase*>(&choose),
                                  static_cast<CDominyWindowBase*>(&remove)}) {
    list->SetUp();
    list->Activate(kTransitionOpenAtOnce);
  }
  for (CUiListBase* data : {add.Data(), choose.Data()}) {
    for (int32_t n = 0; n < kScenarioArmySlots; ++n) {
      EXPECT_EQ(TestListBit(*data, data->disabledBits, n), n != 2 && n != 5) << n;
    }
  }
  const CUiListBase* edit = remove.Data();
  for (int32_t n = 0; n < kScenarioArmySlots; ++n) EXPECT_TRUE(TestListBit(*edit, edit->disabledBits, n)) << n;
  UiListBase::SelectId(add.Data(), 3);
  EXPECT_TRUE(add.IsDecideRefused());
  UiListBase::SelectId(add.Data(), 5);
  EXPECT_FALSE(add.IsDecideRefused());

  SetRealmArmyFlag(Slot(5), 0, false);
  add.Activate(kTransitionOpenAtOnce);
  EXPECT_TRUE(add.IsDecideRefused()) << "each opening reads the records again";
}

// Each step sets the tab's value and runs its update: a value the tab has
// a label for shows it, any other keeps the label shown before.
TEST_F(ScenarioArmyListsTest, TheOfficerTabsLabelTheirValuesAndKeepTheLabelOutsideThem) {
  struct Step {
    int32_t value;
    const char* label;
  };
  // The value is the tab's own type: a plain int or a tab id.
  const auto run = [](CUiSimpleTab& tab, auto& value, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
      value = static_cast<std::remove_reference_t<decltype(value)>>(step.value);
      tab.Update();
      ASSERT_NE(tab.title, nullptr) << step.value;
      EXPECT_EQ(std::string(tab.title), step.label) << step.value;
    }
  };
  CUiSimpleTabEditSnrBushouSel category;
  run(category, category.value, {{2, "S10"}, {5, "S71"}, {23, "S71"}, {-1, "S71"}, {0, "S8"}});
  CEditRecommendBushouSelectListInfluenceTab influence;
  run(influence, influence.value, {{-3, "S71"}, {-2, "S852"}, {-1, "S319"}, {40, "S758"}, {41, "S758"}, {-4, "S758"}});
  CEditRecommendBushouSelectListPositionTab position;
  run(position, position.value, {{0, "S70"}, {28, "S70"}, {-1, "S70"}});
}

}  // namespace edit_scenario_army_lists_test
