// The army editor: slot and design setters keep the reference lists
// exact, the menu refuses to save an army without leader or members and
// asks before dropping changes, the officer list refuses taken officers,
// and the selectors take only used designs.

#include "game/modes/edit/edit_army_menu.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/modes/edit/edit_officer_maker.h"

namespace {

class EditArmyMenuTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    for (int32_t n : {1, 2, 3, 4}) MakeUsedEditOfficer(n, "Officer");
    MarkUsed(GetEditTableSoldier(3));
    MarkUsed(GetEditTableSoldier(5));
    MarkUsed(GetEditTableFlag(7));
    MarkUsed(GetEditTableHorse(9));
    RebuildArmyReferenceLists();
  }
  template <typename T>
  static void MarkUsed(T* record) {
    ASSERT_NE(record, nullptr);
    reinterpret_cast<uint8_t*>(record)[0] |= 1;
  }
  // Army n opened for editing (loaded and page copies taken).
  static EditArmyRecord* Open(int32_t n) {
    SelectEditArmySlot(n);
    return GetEditTableArmy(n);
  }
  static bool Listed(int32_t kind, int32_t entry, int32_t army) { return IsArmyInReferenceList(entry, army, kind); }
};

TEST_F(EditArmyMenuTest, SettersKeepTheReferenceListsExact) {
  EditArmyRecord* army = Open(2);
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  EXPECT_TRUE(Listed(EDIT_KIND_OFFICER, 1, 2));
  ASSERT_TRUE(SetArmyOfficer(3, 0));  // replaces officer 1
  EXPECT_FALSE(Listed(EDIT_KIND_OFFICER, 1, 2));
  EXPECT_TRUE(Listed(EDIT_KIND_OFFICER, 3, 2));
  ASSERT_TRUE(SetArmyOfficer(3, 0));  // the same again
  EXPECT_EQ(CountArmyReferences(GetEditSavedEntry(EDIT_KIND_OFFICER, 3)), 1);
  EXPECT_TRUE(ClearArmyOfficer(0));
  EXPECT_FALSE(ClearArmyOfficer(0));
  EXPECT_FALSE(Listed(EDIT_KIND_OFFICER, 3, 2));
  EXPECT_EQ(army->officers[0], -1);

  struct Case {
    int32_t kind;
    int32_t design;
    bool accepted;
  } const cases[] = {
      {EDIT_KIND_SOLDIER, 5, true}, {EDIT_KIND_SOLDIER, 99, true}, {EDIT_KIND_SOLDIER, 100, false},
      {EDIT_KIND_HORSE, 199, true}, {EDIT_KIND_HORSE, 200, false}, {EDIT_KIND_FLAG, 41, true},
      {EDIT_KIND_FLAG, 42, false},  {EDIT_KIND_FLAG, -2, false},  {EDIT_KIND_ARMY, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    ASSERT_TRUE(SetArmyDesign(EDIT_KIND_SOLDIER, 3));
    ASSERT_TRUE(SetArmyDesign(EDIT_KIND_HORSE, 9));
    ASSERT_TRUE(SetArmyDesign(EDIT_KIND_FLAG, 7));
    const EditArmyRecord before = *army;
    EXPECT_EQ(SetArmyDesign(c.kind, c.design), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(std::memcmp(&before, army, sizeof before), 0);
      continue;
    }
    const int32_t old = c.kind == EDIT_KIND_SOLDIER ? 3 : c.kind == EDIT_KIND_HORSE ? 9 : 7;
    EXPECT_FALSE(Listed(c.kind, old, 2));
    EXPECT_TRUE(HasArmyDesign(c.kind));
    // Entries beyond the editor's lists are stored and listed nowhere.
    EXPECT_EQ(Listed(c.kind, c.design, 2), c.design == 5);
    EXPECT_TRUE(ClearArmyDesign(c.kind));
    EXPECT_FALSE(HasArmyDesign(c.kind));
    EXPECT_FALSE(ClearArmyDesign(c.kind));
  }
  // Several armies may share one soldier design, each once.
  Open(4);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_SOLDIER, 3));
  Open(2);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_SOLDIER, 3));
  EXPECT_EQ(CountArmyReferences(GetEditSavedEntry(EDIT_KIND_SOLDIER, 3)), 2);
}

// The setters by design: the stored "none" (255) is none, the same value
// again changes nothing, and each pair reads and clears its own byte only.
TEST_F(EditArmyMenuTest, DesignSettersByNameTakeNoneAsTheStoredByte) {
  EditArmyRecord* army = Open(2);
  struct Case {
    bool (*set)(int32_t);
    bool (*clear)();
    bool (*has)();
    int32_t kind;
    int32_t design;
    const uint8_t* byte;
  } const cases[] = {
      {&SetArmySoldier, &ClearArmySoldier, &HasArmySoldier, EDIT_KIND_SOLDIER, 3, &army->soldierIndex},
      {&SetArmyHorse, &ClearArmyHorse, &HasArmyHorse, EDIT_KIND_HORSE, 9, &army->horseIndex},
      {&SetArmyFlag, &ClearArmyFlag, &HasArmyFlag, EDIT_KIND_FLAG, 7, &army->flagIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(c.set(c.design));
    EXPECT_TRUE(c.has());
    const EditArmyRecord before = *army;
    ASSERT_TRUE(c.set(c.design));
    EXPECT_EQ(std::memcmp(&before, army, sizeof before), 0);
    EXPECT_EQ(CountArmyReferences(GetEditSavedEntry(c.kind, c.design)), 1);
    // 255 lets the old design go and lists the army nowhere.
    ASSERT_TRUE(c.set(kArmyNoIndex));
    EXPECT_EQ(*c.byte, kArmyNoIndex);
    EXPECT_FALSE(Listed(c.kind, c.design, 2));
    EXPECT_FALSE(c.has());
    EXPECT_FALSE(c.clear());
    ASSERT_TRUE(c.set(c.design));
    EXPECT_TRUE(c.clear());
    EXPECT_EQ(*c.byte, kArmyNoIndex);
    EXPECT_FALSE(Listed(c.kind, c.design, 2));
  }
}

// A record from outside may name one officer in two slots: emptying or
// refilling one of them must leave him listed while the other still names
// him.
TEST_F(EditArmyMenuTest, AnOfficerNamedTwiceStaysListedUntilHisLastSlotGoes) {
  EditArmyRecord* army = Open(6);
  army->officers[0] = 1;
  army->officers[3] = 1;
  army->officers[5] = 1;
  RebuildArmyReferenceLists();
  ASSERT_TRUE(Listed(EDIT_KIND_OFFICER, 1, 6));
  ASSERT_TRUE(ClearArmyOfficer(3));
  EXPECT_TRUE(Listed(EDIT_KIND_OFFICER, 1, 6));
  ASSERT_TRUE(SetArmyOfficer(2, 5));
  EXPECT_TRUE(Listed(EDIT_KIND_OFFICER, 1, 6));
  EXPECT_TRUE(Listed(EDIT_KIND_OFFICER, 2, 6));
  ASSERT_TRUE(ClearArmyOfficer(0));
  EXPECT_FALSE(Listed(EDIT_KIND_OFFICER, 1, 6));
}

// The name entry's cancel puts back the page copy: it must not also undo a
// design cleared on the menu before the entry was opened.
TEST_F(EditArmyMenuTest, NameCancelKeepsChangesMadeOnTheMenuBeforeIt) {
  Open(7);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_FLAG, 7));
  Open(7);  // reopened: the banner is part of the copies now
  EditArmyMenu menu;
  (void)OnArmyMenuEvent(&menu, kArmyEventClear, ARMY_MENU_BANNER);
  ASSERT_FALSE(HasArmyDesign(EDIT_KIND_FLAG));
  ASSERT_EQ(OnArmyMenuEvent(&menu, kArmyEventDecide, ARMY_MENU_NAME).action, ARMY_EDIT_ACTION_OPEN_SUB_EDITOR);
  RestoreArmyPageCopy();
  EXPECT_FALSE(HasArmyDesign(EDIT_KIND_FLAG));
  EXPECT_FALSE(Listed(EDIT_KIND_FLAG, 7, 7));
}

TEST_F(EditArmyMenuTest, ArmiesCompareByFlagsNameSlotsAndDesignsOnly) {
  EditArmyRecord base{};
  InitEditArmyRecord(&base);
  std::memset(base.name, 'A', sizeof base.name);  // a full, unterminated name
  struct Case {
    const char* what;
    void (*change)(EditArmyRecord*);
    bool equal;
  } const cases[] = {
      {"unused bytes", [](EditArmyRecord* a) { a->armyBytes[0] = 9; a->tail[3] = 1; a->bits48.words[1] = 5; }, true},
      {"flags", [](EditArmyRecord* a) { a->armyWord = 1; }, false},
      {"name", [](EditArmyRecord* a) { a->name[12] = 'B'; }, false},
      {"slot 9", [](EditArmyRecord* a) { a->officers[9] = 4; }, false},
      {"horse", [](EditArmyRecord* a) { a->horseIndex = 3; }, false},
  };
  for (const Case& c : cases) {
    EditArmyRecord other = base;
    c.change(&other);
    EXPECT_EQ(AreEditArmiesEqual(&base, &other), c.equal) << c.what;
  }
  EXPECT_FALSE(AreEditArmiesEqual(&base, nullptr));
}

TEST_F(EditArmyMenuTest, FinishChecksLeaderAndMembersThenLeavesOrSaves) {
  struct Case {
    const char* what;
    int32_t leader;
    int32_t member;
    int32_t memberSlot;
    int32_t action;
    int32_t text;
  } const cases[] = {
      {"no leader", -1, 2, 1, ARMY_EDIT_ACTION_INFORM, 1332},
      {"member only in slot 9", 1, 2, 9, ARMY_EDIT_ACTION_INFORM, 1333},
      {"leader and member, changed", 1, 2, 8, ARMY_EDIT_ACTION_SAVE_STARTED, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.memberSlot);  // a fresh army each case
    ASSERT_TRUE(SetArmyOfficer(c.leader, 0));
    ASSERT_TRUE(SetArmyOfficer(c.member, c.memberSlot));
    EditArmyMenu menu;
    ResetArmyMenu(&menu);
    const EditArmyOutcome out = OnArmyMenuEvent(&menu, kArmyEventDecide, ARMY_MENU_FINISH);
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(menu.saving, c.action == ARMY_EDIT_ACTION_SAVE_STARTED ? 1 : 0);
    if (menu.saving != 0) {
      EXPECT_EQ(UpdateArmyMenuSave(&menu, true, false).action, ARMY_EDIT_ACTION_NONE);
      menu.saveStartPending = 0;
      EXPECT_EQ(UpdateArmyMenuSave(&menu, false, true).action, ARMY_EDIT_ACTION_LEAVE);
      EXPECT_EQ(menu.saved, 1);
    }
  }
  // An army unchanged since it was opened leaves without saving.
  SelectEditArmySlot(8);
  EditArmyMenu menu;
  EXPECT_EQ(OnArmyMenuEvent(&menu, kArmyEventDecide, ARMY_MENU_FINISH).action, ARMY_EDIT_ACTION_LEAVE);
  EXPECT_EQ(menu.saving, 0);
}

TEST_F(EditArmyMenuTest, CancelAsksAndOnlyAnswerTwoRestoresTheLoadedArmy) {
  const EditArmyRecord empty = *GetEditTableArmy(5);
  EditArmyRecord* army = Open(5);  // a new army: it differs from its loaded copy
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  EditArmyMenu menu;
  EditArmyOutcome out = OnArmyMenuEvent(&menu, kArmyEventCancel, ARMY_MENU_NAME);
  ASSERT_EQ(out.action, ARMY_EDIT_ACTION_ASK);
  EXPECT_EQ(out.text, 1305);
  EXPECT_EQ(AnswerArmyMenuQuestion(&menu, 3).action, ARMY_EDIT_ACTION_BACK);
  EXPECT_TRUE(IsEditArmyUsed(5));
  ASSERT_EQ(OnArmyMenuEvent(&menu, kArmyEventCancel, ARMY_MENU_NAME).action, ARMY_EDIT_ACTION_ASK);
  EXPECT_EQ(AnswerArmyMenuQuestion(&menu, 2).action, ARMY_EDIT_ACTION_LEAVE);
  EXPECT_FALSE(IsEditArmyUsed(5));
  EXPECT_EQ(std::memcmp(army, &empty, sizeof empty), 0);
  EXPECT_FALSE(IsArmyInReferenceList(1, 5, EDIT_KIND_OFFICER));
}

TEST_F(EditArmyMenuTest, ClearAndHelpFollowTheItemUnderTheCursor) {
  Open(0);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_FLAG, 7));
  EditArmyMenu menu;
  EXPECT_EQ(ArmyMenuHelpId(ARMY_MENU_BANNER), 398);
  EXPECT_EQ(ArmyMenuHelpId(ARMY_MENU_HORSE), 23);
  for (int32_t item : {ARMY_MENU_NAME, ARMY_MENU_OFFICERS, ARMY_MENU_FINISH}) {
    EXPECT_EQ(OnArmyMenuEvent(&menu, kArmyEventClear, item).helpMessage, -1) << item;
  }
  // On a design item without a design nothing is cleared (and the menu's
  // button raises no event there, ClearArmyMenuItem answering false).
  EXPECT_FALSE(ClearArmyMenuItem(ARMY_MENU_HORSE));
  EXPECT_EQ(OnArmyMenuEvent(&menu, kArmyEventClear, ARMY_MENU_HORSE).helpMessage, 23);
  EXPECT_TRUE(HasArmyDesign(EDIT_KIND_FLAG));
  EXPECT_EQ(OnArmyMenuEvent(&menu, kArmyEventClear, ARMY_MENU_BANNER).helpMessage, 23);
  EXPECT_FALSE(HasArmyDesign(EDIT_KIND_FLAG));
  EXPECT_EQ(OnArmyMenuEvent(&menu, kArmyEventJump, ARMY_MENU_NAME).item, ARMY_MENU_FINISH);
  EXPECT_EQ(OnArmyMenuEvent(&menu, kArmyEventJump, ARMY_MENU_FINISH).action, ARMY_EDIT_ACTION_NONE);
}

TEST_F(EditArmyMenuTest, OfficerListRefusesTakenOfficersAndCancelRestoresThePage) {
  EditArmyRecord* army = Open(0);
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  EditArmyMenu menu;
  ASSERT_EQ(OnArmyMenuEvent(&menu, kArmyEventDecide, ARMY_MENU_OFFICERS).action, ARMY_EDIT_ACTION_OPEN_SUB_EDITOR);
  EditArmySlotPage page;
  struct Case {
    int32_t officer;
    int32_t action;
    int32_t text;
  } const cases[] = {
      {1, ARMY_EDIT_ACTION_INFORM, 1390},   // the leader of this army
      {7, ARMY_EDIT_ACTION_NONE, -1},       // an empty file
      {900, ARMY_EDIT_ACTION_NONE, -1},     // no officer file
      {2, ARMY_EDIT_ACTION_BACK, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.officer);
    ASSERT_EQ(OnArmySlotEvent(&page, kArmyEventDecide, 3).action, ARMY_EDIT_ACTION_LIST);
    // The refused decide tells a taken officer's refusal and places no one.
    const EditArmyOutcome refused = OnArmySlotListEvent(&page, kArmyEventRefused, c.officer);
    EXPECT_EQ(refused.action, c.action == ARMY_EDIT_ACTION_INFORM ? c.action : ARMY_EDIT_ACTION_NONE);
    EXPECT_EQ(army->officers[3], -1);
    const EditArmyOutcome out = OnArmySlotListEvent(&page, kArmyEventDecide, c.officer);
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.text, c.text);
    if (out.action != ARMY_EDIT_ACTION_BACK) OnArmySlotListEvent(&page, kArmyEventCancel, 0);
  }
  EXPECT_EQ(army->officers[3], 2);
  EXPECT_TRUE(IsArmySlotOfficerRefused(2));
  EXPECT_FALSE(IsArmySlotOfficerRefused(3));
  // Cleared, the officer is free again; cancel brings back the page copy.
  EXPECT_EQ(OnArmySlotEvent(&page, kArmyEventClear, 0).helpMessage, 8);
  EXPECT_FALSE(IsArmySlotOfficerRefused(1));
  EXPECT_EQ(OnArmySlotEvent(&page, kArmyEventCancel, 0).action, ARMY_EDIT_ACTION_BACK);
  EXPECT_EQ(army->officers[0], 1);
  EXPECT_EQ(army->officers[3], -1);
  EXPECT_TRUE(IsArmyInReferenceList(1, 0, EDIT_KIND_OFFICER));
  EXPECT_FALSE(IsArmyInReferenceList(2, 0, EDIT_KIND_OFFICER));
  // Event 11 jumps to the OK row unless already there.
  EXPECT_EQ(OnArmySlotEvent(&page, kArmyEventJump, 4).item, kArmySlotOkRow);
  EXPECT_EQ(OnArmySlotEvent(&page, kArmyEventJump, kArmySlotOkRow).action, ARMY_EDIT_ACTION_NONE);
}

TEST_F(EditArmyMenuTest, SlotCursorWrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t row, step;
    bool fresh, readOnly;
    int32_t next;
  } const cases[] = {
      {0, -1, true, false, 10}, {0, -1, false, false, 0}, {10, 1, true, false, 0}, {10, 1, false, false, 10},
      {9, 1, true, true, 0},    {0, -1, true, true, 9},   {4, 1, false, false, 5}, {12, 1, true, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepArmySlotCursor(c.row, c.step, c.fresh, c.readOnly), c.next) << c.row << " " << c.step;
  }
}

TEST_F(EditArmyMenuTest, SelectorsStartOnTheArmysDesignAndTakeOnlyUsedFiles) {
  Open(0);
  EXPECT_EQ(GetArmyDesignSelectorStart(EDIT_KIND_FLAG), 0);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_FLAG, 7));
  EXPECT_EQ(GetArmyDesignSelectorStart(EDIT_KIND_FLAG), 7);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_FLAG, 30));  // beyond the 20 listed
  EXPECT_EQ(GetArmyDesignSelectorStart(EDIT_KIND_FLAG), 0);
  EXPECT_EQ(GetArmyDesignSelectorStart(EDIT_KIND_ARMY), -1);

  // Cursor moves preview other designs; cancel keeps the byte.
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_SOLDIER, kArmyEventDown, 5).helpMessage, 105);
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_SOLDIER, kArmyEventDown, 6).helpMessage, 14);
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_SOLDIER, kArmyEventCancel, 5).action, ARMY_EDIT_ACTION_BACK);
  EXPECT_FALSE(HasArmyDesign(EDIT_KIND_SOLDIER));
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_SOLDIER, kArmyEventDecide, 6).action, ARMY_EDIT_ACTION_NONE);
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_SOLDIER, kArmyEventDecide, 50).action, ARMY_EDIT_ACTION_NONE);
  EXPECT_FALSE(HasArmyDesign(EDIT_KIND_SOLDIER));
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_SOLDIER, kArmyEventDecide, 5).action, ARMY_EDIT_ACTION_BACK);
  EXPECT_TRUE(IsArmyInReferenceList(5, 0, EDIT_KIND_SOLDIER));
  EXPECT_EQ(OnArmyDesignSelectEvent(EDIT_KIND_HORSE, kArmyEventDecide, 9).action, ARMY_EDIT_ACTION_BACK);
  EXPECT_TRUE(IsArmyInReferenceList(9, 0, EDIT_KIND_HORSE));
}

TEST_F(EditArmyMenuTest, LeaderAndMembershipReadTheStoredSlots) {
  EditArmyRecord* army = Open(2);
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  ASSERT_TRUE(SetArmyOfficer(4, 9));
  EXPECT_EQ(GetArmyLeader(2), 1);
  InitEditArmyRecord(GetEditTableArmy(0));
  EXPECT_EQ(GetArmyLeader(0), -1);
  army->officers[0] = 1100;  // a received record may name an officer past the editor's range
  EXPECT_EQ(GetArmyLeader(2), 1100);
  struct Case {
    int32_t officer;
    int32_t army;
    bool in;
  } const cases[] = {
      {4, 2, true}, {1100, 2, true}, {1, 2, false}, {4, 0, false}, {-1, 2, false}, {4, 40, false}, {4, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.officer << " in " << c.army);
    EXPECT_EQ(IsOfficerInArmy(c.officer, c.army), c.in);
  }
  EXPECT_EQ(GetArmyLeader(40), -1);
}

TEST_F(EditArmyMenuTest, PanelTextsNameSlotsAndDesigns) {
  LoadEditTexts({{214, "Banner %d"}, {246, "Soldier %d"}});
  EditArmyRecord* army = Open(2);
  ASSERT_TRUE(SetEditArmyName(army, "Tigers"));
  ASSERT_TRUE(SetArmyOfficer(1, 0));  // copies character 12 (MakeUsedEditOfficer)
  ASSERT_TRUE(SetArmyOfficer(2, 3));
  GetEditTableOfficer(2)->data.reference = -1;  // his own name
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_FLAG, 7));
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_SOLDIER, 3));
  EditHorseRecord* stored = GetEditHorse(GetEditDataBlock(), 9);
  ASSERT_NE(stored, nullptr);
  std::memcpy(stored->look.name, "Swift", 6);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_HORSE, 9));

  ArmyInfoPanelTexts texts;
  ASSERT_TRUE(GetArmyInfoPanelTexts(army, &texts));
  EXPECT_STREQ(texts.name, "Tigers");
  EXPECT_STREQ(texts.officers[0], GetEditOfficerDisplayName(1));
  EXPECT_EQ(texts.officerColours[0], kArmyInfoCopyColour);
  EXPECT_STREQ(texts.officers[3], "Officer");
  EXPECT_EQ(texts.officerColours[3], kArmyInfoPlainColour);
  EXPECT_STREQ(texts.officers[1], GetSystemText(23));
  EXPECT_STREQ(texts.banner, "Banner 8");
  EXPECT_STREQ(texts.soldier, "Soldier 4");
  EXPECT_STREQ(texts.horse, "Swift");

  // Stored data at its edges: a slot word past every officer, a horse
  // number with no stored design, a horse name that fills its field, and a
  // format row that asks for a text where a number is given.
  army->officers[5] = 1500;
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_HORSE, 160));
  ASSERT_TRUE(GetArmyInfoPanelTexts(army, &texts));
  EXPECT_STREQ(texts.officers[5], GetSystemText(23));
  EXPECT_STREQ(texts.horse, GetSystemText(23));
  std::memset(stored->look.name, 'H', sizeof stored->look.name);
  ASSERT_TRUE(SetArmyDesign(EDIT_KIND_HORSE, 9));
  LoadEditTexts({{214, "%s%s%n%d"}});
  ASSERT_TRUE(GetArmyInfoPanelTexts(army, &texts));
  EXPECT_EQ(std::string(texts.horse), std::string(sizeof stored->look.name, 'H'));
  EXPECT_STREQ(texts.banner, "8");

  EXPECT_FALSE(GetArmyInfoPanelTexts(nullptr, &texts));
  EXPECT_STREQ(texts.officers[0], "");
  EXPECT_FALSE(GetArmyInfoPanelTexts(army, nullptr));
}

// The officer list of the pose cache with every entry free.
CountedIdTable* EmptyOfficerModelCache() {
  CountedIdTable* table = GetCountedIdTable();
  for (CountedIdEntry& entry : table->lists[kCountedIdOfficers]) {
    entry.id = -1;
    entry.inUse = 0;
    entry.count = 0;
  }
  return table;
}

// Two holders showing one officer each hold a pose-cache reference, so
// the model stays cached until the last of them moves on.
TEST_F(EditArmyMenuTest, OfficerModelsStayCachedWhileAnyHolderShowsThem) {
  CountedIdTable* table = EmptyOfficerModelCache();
  ModelViewerContext* viewer = GetModelViewerContext();
  ClearViewerContent(viewer);
  int32_t slotPage = -1;
  int32_t fileList = -1;
  ShowArmyOfficerModel(&slotPage, 1);
  EXPECT_EQ(slotPage, 1);
  EXPECT_EQ(viewer->visible, 1);
  ShowArmyOfficerModel(&fileList, 1);
  ShowArmyOfficerModel(&slotPage, 2);
  EXPECT_TRUE(IsCountedIdFlagged(kCountedIdOfficers, table, 1)) << "the file list still shows him";
  EXPECT_TRUE(IsCountedIdFlagged(kCountedIdOfficers, table, 2));
  ShowArmyOfficerModel(&fileList, -1);
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 1));
  EXPECT_EQ(fileList, -1);
  EXPECT_EQ(viewer->visible, 0);
  ShowArmyOfficerModel(&slotPage, 30);  // an empty file: cached, not on show
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 2));
  EXPECT_EQ(viewer->visible, 0);
  ShowArmyOfficerModel(&slotPage, 1200);  // no edit officer: nothing cached
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 30));
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 1200));
  ShowArmyOfficerModel(nullptr, 1);
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 1));
  ClearViewerContent(viewer);
}

// A holder whose officer found the cache full holds no reference, so
// moving on must not take away the one another holder took later.
TEST_F(EditArmyMenuTest, AHolderTurnedAwayByAFullCacheReleasesNothing) {
  CountedIdTable* table = EmptyOfficerModelCache();
  for (int32_t id = 0; id < kCountedIdEntries; ++id) ASSERT_TRUE(AddCountedId(100 + id, table, kCountedIdOfficers));
  ModelViewerContext* viewer = GetModelViewerContext();
  ClearViewerContent(viewer);
  int32_t slotPage = -1;
  int32_t fileList = -1;
  ShowArmyOfficerModel(&slotPage, 1);
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 1));
  EXPECT_EQ(viewer->visible, 1) << "shown even when the cache is full";
  ReleaseCountedId(100, table, kCountedIdOfficers);
  ShowArmyOfficerModel(&fileList, 1);
  ASSERT_TRUE(IsCountedIdFlagged(kCountedIdOfficers, table, 1));
  ShowArmyOfficerModel(&slotPage, -1);
  EXPECT_TRUE(IsCountedIdFlagged(kCountedIdOfficers, table, 1)) << "the file list still shows him";
  ShowArmyOfficerModel(&fileList, -1);
  EXPECT_FALSE(IsCountedIdFlagged(kCountedIdOfficers, table, 1));
  for (int32_t id = 1; id < kCountedIdEntries; ++id) ReleaseCountedId(100 + id, table, kCountedIdOfficers);
  ClearViewerContent(viewer);
}

}  // namespace
