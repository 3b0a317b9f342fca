// The scenario roster opened from the scenario menu over a small realm
// and driven by its windows' events: created officers added to the
// scenario, replaced only after a yes and removed within the limits, and
// the selectable officers toggled, kept or put back on cancel.

#include "game/modes/edit/edit_scenario_union_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_scenario_menu_ctrl.h"
#include "game/modes/edit/edit_scenario_wandering.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_arena.h"
#include "game/ui/list_data_base.h"
#include "game/ui/screen_message.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/modes/edit/frame_question_fake.h"
#include "tests/game/ui/queued_range.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace edit_scenario_union_ctrl_test {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;

struct RosterUi {
  std::vector<int32_t> sounds;
  std::vector<int32_t> help;
  int32_t notices = 0;
};
RosterUi* g_roster = nullptr;

struct RosterOwner {
  int32_t ended = 0;
  static void End(void* object) { ++static_cast<RosterOwner*>(object)->ended; }
};

// Officers 0..9 are in play; created officers 3 and 4 are the player's,
// in the work area and stored alike.
class EditScenarioUnionCtrl : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    ASSERT_TRUE(CreateEditTable());
    ASSERT_NE(GetEditDataBlock(), nullptr);
    g_roster = &ui_world_;
    ui_->playSystemSe = [](int32_t id, float) { g_roster->sounds.push_back(id); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { g_roster->help.push_back(id); };
    ui_->openFrameNotice = [](const char*, int32_t) {
      ++g_roster->notices;
      return true;
    };
    questions_.Install(&*ui_);
    for (int32_t officer = 0; officer < kOfficerCount; ++officer) OfficerAt(officer)->live.state = 0;
    for (int32_t officer = 0; officer < 10; ++officer) Serve(officer, -1);
    Create(3, "Three");
    Create(4, "Four");
    *GetScreenMessageState() = ScreenMessageState{};
    SetWindowCallback(&scenario_, &owner_, &RosterOwner::End);
    scenario_.SetUp();
  }
  void TearDown() override {
    scenario_.TearDown();
    questions_.Uninstall();
    g_roster = nullptr;
    DestroyEditTable();
    RealmWorld::TearDown();
  }

  static void Create(int32_t created, const char* name) {
    EditOfficerRecord& stored = GetEditDataBlock()->officers[created];
    EditOfficer::InitWithParts(&stored);
    SetEditOfficerInUse(&stored.data, true);
    std::strcpy(stored.data.name, name);
    stored.appearance.officer = static_cast<int16_t>(850 + created);
    stored.appearance.stats[2] = 250;
    *GetEditTableOfficer(created) = stored;
  }
  static const EditOfficerData* Slot(int32_t slot) { return GetEditOfficerEntry(GetEditOfficerTable(), slot); }
  template <class List>
  static void Select(List& list, int32_t item) {
    UiListBase::SelectId(list.Data(), item);
    UiListBase::CopyVisibleIds(list.Data());
    ASSERT_EQ(list.GetCurrentItem(), item);
  }
  // The scenario menu's roster item, then roster item `item`.
  void OpenRosterItem(int32_t item) {
    scenario_.menu.m_cursor[0] = kScenarioMenuRosterItem;
    scenario_.OnMenuEvent(1);
    ASSERT_EQ(scenario_.inputChild, &Roster());
    Roster().menu.m_cursor[0] = item;
    Roster().OnRosterMenuEvent(1);
  }
  // Created officer `created` decided in the add list.
  void Add(int32_t created) {
    Select(Roster().addList, created);
    Roster().OnAddCreatedOfficerEvent(1);
  }
  CEditScenarioUnionMenuCtrl& Roster() { return scenario_.roster; }

  RosterUi ui_world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  edit_tests::FrameQuestions questions_;
  CEditScenarioMenuCtrl scenario_;
  RosterOwner owner_;
};

TEST_F(EditScenarioUnionCtrl, TheScenarioMenuOpensTheRosterAndTakesTheFocusBackWhenItEnds) {
  scenario_.menu.m_cursor[0] = kScenarioMenuRosterItem;
  scenario_.OnMenuEvent(1);
  EXPECT_EQ(scenario_.inputChild, &Roster());
  EXPECT_EQ(Roster().inputChild, &Roster().menu);
  EXPECT_TRUE(Roster().menu.IsShown());
  EXPECT_EQ(Roster().menu.hidden, 0) << "drawn while shown";
  EXPECT_FALSE(scenario_.map.IsShown());
  EXPECT_EQ(GetScreenMessageState()->message, kRosterMenuMessage);
  EXPECT_EQ(ui_world_.help.back(), kHelpRosterMenu);
  for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&Roster().addList),
                                    static_cast<CDominyWindowBase*>(&Roster().removeList),
                                    static_cast<CDominyWindowBase*>(&Roster().selectableList)}) {
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->x, 97.0f);
  }
  EXPECT_EQ(Roster().addList.y, 136.0f);
  EXPECT_EQ(Roster().selectableList.y, 138.0f);

  // A list's cancel comes back to the roster menu, the menu's to the
  // scenario menu.
  Roster().menu.m_cursor[0] = kRosterItemAdd;
  Roster().OnRosterMenuEvent(1);
  ASSERT_EQ(Roster().inputChild, &Roster().addList);
  EXPECT_TRUE(Roster().sheet.IsShown());
  EXPECT_FALSE(Roster().menu.IsShown()) << "the list takes the menu's place";
  for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&Roster().addList),
                                    static_cast<CDominyWindowBase*>(&Roster().sheet)}) {
    EXPECT_EQ(window->hidden, 0) << "drawn while shown";
  }
  Roster().OnAddCreatedOfficerEvent(2);
  EXPECT_EQ(Roster().inputChild, &Roster().menu);
  EXPECT_TRUE(Roster().menu.IsShown());
  EXPECT_FALSE(Roster().addList.IsShown());
  EXPECT_FALSE(Roster().sheet.IsShown());
  Roster().OnRosterMenuEvent(2);
  EXPECT_EQ(scenario_.inputChild, &scenario_.menu);
  EXPECT_EQ(scenario_.state.openItem, -1);
  EXPECT_FALSE(Roster().menu.IsShown());
  EXPECT_TRUE(scenario_.map.IsShown());
  EXPECT_EQ(GetScreenMessageState()->message, kScenarioMenuMessage);
  EXPECT_EQ(owner_.ended, 0) << "the scenario editor itself goes on";
}

// The add and selectable lists show their guidance on the first visit
// ever only: the seen bits are kept in the progress data, and a list whose
// bit is already set shows nothing even in a new run.
TEST_F(EditScenarioUnionCtrl, EachListShowsItsGuidanceOnlyOnTheFirstVisitEver) {
  const bool allocated = GetGameProgressData() == nullptr;
  ASSERT_TRUE(AllocateGameProgressData());
  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  std::memset(progress->tail, 0, sizeof progress->tail);
  ScriptedFrame frame;
  GetGameSystem()->currentFrame.store(&frame);
  struct Case {
    int32_t item;
    uint32_t seenBefore;
    int32_t shown;  // the override message, -1 for none
    uint32_t seenAfter;
  } cases[] = {
      {kRosterItemAdd, 0, 161, 2},
      {kRosterItemAdd, 2, -1, 2},
      {kRosterItemAdd, 1, 161, 3},
      {kRosterItemSelectable, 0, 160, 1},
      {kRosterItemSelectable, 1, -1, 1},
      {kRosterItemSelectable, 2, 160, 3},
      {kRosterItemRemove, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const std::string at = "item " + std::to_string(c.item) + " seen " + std::to_string(c.seenBefore);
    std::memset(progress->tail, 0, sizeof(uint32_t));
    MarkEditGuidanceShown(progress, c.seenBefore);
    frame.overrideMessageId = -1;
    OpenRosterItem(c.item);
    EXPECT_EQ(frame.overrideMessageId, c.shown) << at;
    EXPECT_EQ(GetEditGuidanceWord(progress), c.seenAfter) << at;
    EXPECT_NE(Roster().inputChild, &Roster().menu) << at << ": the list opens either way";
    if (c.item == kRosterItemAdd) Roster().OnAddCreatedOfficerEvent(2);
    if (c.item == kRosterItemRemove) Roster().OnRemoveCreatedOfficerEvent(2);
    if (c.item == kRosterItemSelectable) Roster().OnSelectableOfficerEvent(2);
    ASSERT_EQ(Roster().inputChild, &Roster().menu) << at;
    Roster().OnRosterMenuEvent(2);
  }
  GetGameSystem()->currentFrame.store(nullptr);
  if (allocated) ReleaseGameProgressData();
}

// Each opening lists the officers as they are now, whoever changed them
// since the last.
TEST_F(EditScenarioUnionCtrl, BothOfficerListsAreBuiltAgainOnEveryOpening) {
  auto& add = Roster().addList;
  ASSERT_EQ(add.Data()->count, 2);
  Create(6, "Six");
  EXPECT_EQ(add.Data()->count, 2) << "built when set up";
  add.Activate(kTransitionOpenAtOnce);
  EXPECT_EQ(add.Data()->count, 3);
  auto& remove = Roster().removeList;
  const int32_t before = remove.Data()->count;
  GetEditOfficerTable()->officers[5] = GetEditDataBlock()->officers[6].data;
  remove.Activate(kTransitionOpenAtOnce);
  EXPECT_EQ(remove.Data()->count, before + 1);
}

TEST_F(EditScenarioUnionCtrl, AddingTakesAFreeSlotAndAnOfficerAlreadyThereIsReplacedOnlyOnYes) {
  OpenRosterItem(kRosterItemAdd);
  ASSERT_EQ(Roster().inputChild, &Roster().addList);
  EXPECT_EQ(Roster().addList.Data()->count, 2) << "only the created officers in use";
  EXPECT_EQ(Roster().sheet.record, GetEditTableOfficer(3)) << "the sheet on the first line";
  Roster().OnAddCreatedOfficerEvent(14);
  Select(Roster().addList, 4);
  Roster().OnAddCreatedOfficerEvent(14);
  EXPECT_EQ(Roster().sheet.record, GetEditTableOfficer(4));

  Add(4);
  EXPECT_EQ(questions_.asked, 0);
  ASSERT_TRUE(IsEditOfficerInUse(Slot(0)));
  EXPECT_STREQ(Slot(0)->name, "Four");
  EXPECT_EQ(OfficerAt(850)->live.state, 1);
  EXPECT_EQ(OfficerAt(850)->live.statW1, 250);

  // The same officer again asks first; no keeps the slot as it was.
  GetEditOfficerTable()->officers[0].reference = 40;
  GetEditDataBlock()->officers[4].data.option103 = 9;
  Add(4);
  EXPECT_EQ(questions_.asked, 1);
  EXPECT_EQ(Roster().question, kTextReplaceCreatedOfficer);
  Roster().OnAddCreatedOfficerEvent(2);
  EXPECT_EQ(Roster().inputChild, &Roster().addList) << "the list waits for the answer";
  questions_.Answer(kAnswerNo);
  EXPECT_NE(Slot(0)->option103, 9);
  EXPECT_FALSE(IsEditOfficerInUse(Slot(1))) << "no second copy";
  Add(4);
  questions_.Answer(kAnswerYes);
  EXPECT_EQ(Slot(0)->option103, 9);
  EXPECT_EQ(Slot(0)->reference, 40) << "the master link stays";
  EXPECT_FALSE(IsEditOfficerInUse(Slot(1)));
  EXPECT_EQ(Roster().question, 0);

  Add(3);
  EXPECT_STREQ(Slot(1)->name, "Three");
  EXPECT_EQ(questions_.asked, 2);
}

// Character row 850 + n is scenario slot n's look, not created officer
// n's: the sheet of a created officer reads the officer's own look.
TEST_F(EditScenarioUnionCtrl, TheAddListSheetShowsTheCreatedOfficersOwnLook) {
  Create(0, "Zero");
  GetEditDataBlock()->officers[4].appearance.weaponType = 17;
  GetEditTableOfficer(4)->appearance.weaponType = 17;
  GetEditTableOfficer(0)->appearance.weaponType = 5;
  OpenRosterItem(kRosterItemAdd);
  Add(4);
  ASSERT_STREQ(Slot(0)->name, "Four");
  ASSERT_EQ(GetCharacterRecord(GetCharacterTable(), 850)->weaponType, 17) << "slot 0 took Four's look";
  Select(Roster().addList, 0);
  Roster().OnAddCreatedOfficerEvent(14);
  ASSERT_EQ(Roster().sheet.record, GetEditTableOfficer(0));
  ASSERT_NE(Roster().sheet.row, nullptr);
  const EditBushouSheetContent shown = DescribeEditBushouSheet(Roster().sheet.record, Roster().sheet.row);
  EXPECT_STREQ(shown.name, "Zero");
  EXPECT_EQ(shown.weaponType, 5) << "Zero's weapon type, not that of the officer in slot 0";
  EXPECT_EQ(shown.titleRow, -1) << "officer 850 is slot 0's: its title is not Zero's";
}

TEST_F(EditScenarioUnionCtrl, WithEverySlotInUseAddingShowsTheRefusal) {
  for (int32_t slot = 0; slot < kScenarioCreatedSlots; ++slot) {
    SetEditOfficerInUse(&GetEditOfficerTable()->officers[slot], true);
  }
  OpenRosterItem(kRosterItemAdd);
  Add(3);
  EXPECT_EQ(ui_world_.notices, 1);
  EXPECT_EQ(questions_.asked, 0);
  EXPECT_EQ(OfficerAt(850)->live.state, 0);
  EXPECT_EQ(Roster().inputChild, &Roster().addList);
}

TEST_F(EditScenarioUnionCtrl, RemovingIsRefusedForAPlacedOfficerAndOtherwiseAsked) {
  OpenRosterItem(kRosterItemAdd);
  Add(3);
  Add(4);
  GetEditOfficerTable()->officers[1].reference = 5;
  Roster().OnAddCreatedOfficerEvent(2);
  Roster().menu.m_cursor[0] = kRosterItemRemove;
  Roster().OnRosterMenuEvent(1);
  ASSERT_EQ(Roster().inputChild, &Roster().removeList);
  EXPECT_EQ(Roster().removeList.Data()->count, 2);
  Select(Roster().removeList, 1);
  Roster().OnRemoveCreatedOfficerEvent(13);
  ASSERT_NE(Roster().sheet.record, nullptr);
  EXPECT_STREQ(Roster().sheet.record->data.name, "Four");
  EXPECT_EQ(Roster().sheet.row, GetCharacterRecord(GetCharacterTable(), 5)) << "the master row it copies";

  OfficerAt(851)->live.extra = 3;
  Roster().OnRemoveCreatedOfficerEvent(1);
  EXPECT_EQ(ui_world_.notices, 1) << "placed in a land";
  EXPECT_EQ(questions_.asked, 0);
  OfficerAt(851)->live.extra = -1;
  Roster().OnRemoveCreatedOfficerEvent(1);
  ASSERT_EQ(questions_.asked, 1);
  questions_.Answer(kAnswerNo);
  EXPECT_TRUE(IsEditOfficerInUse(Slot(1)));
  Roster().OnRemoveCreatedOfficerEvent(1);
  questions_.Answer(kAnswerYes);
  EXPECT_FALSE(IsEditOfficerInUse(Slot(1)));
  EXPECT_EQ(OfficerAt(851)->live.state, 0);
  EXPECT_EQ(Roster().removeList.Data()->count, 1) << "the list rebuilt";
  EXPECT_EQ(Roster().sheet.record->data.name, std::string("Three"));
  EXPECT_TRUE(IsEditOfficerInUse(Slot(0)));
}

TEST_F(EditScenarioUnionCtrl, SelectableFlagsAreKeptWithStartAndPutBackOnCancel) {
  InfluenceAt(2)->leader = 7;
  OpenRosterItem(kRosterItemSelectable);
  CEditRecommendBushouSelectListWin& list = Roster().selectableList;
  ASSERT_EQ(Roster().inputChild, &list);
  EXPECT_TRUE(Roster().card.IsShown());
  EXPECT_EQ(ui_world_.help.back(), kHelpSelectableOfficers);
  // Nobody selectable yet: the selectable tab is hidden and every officer
  // shown; only influence 2 has a ruler.
  EXPECT_TRUE(list.IsTabHidden(kRecommendInfluenceSlot, kInfluenceTabMarked));
  EXPECT_EQ(list.Tab(kRecommendInfluenceSlot), kInfluenceTabAll);
  EXPECT_EQ(list.Tab(kRecommendPositionSlot), 0);
  EXPECT_FALSE(list.IsTabHidden(kRecommendInfluenceSlot, 2));
  EXPECT_TRUE(list.IsTabHidden(kRecommendInfluenceSlot, 3));
  EXPECT_EQ(list.Data()->count, 10);
  EXPECT_TRUE(Roster().snapshot.taken);

  Select(list, 4);
  Roster().OnSelectableOfficerEvent(14);
  EXPECT_EQ(Roster().card.officer, 4);
  Roster().OnSelectableOfficerEvent(1);
  Select(list, 6);
  Roster().OnSelectableOfficerEvent(1);
  EXPECT_TRUE(IsOfficerSelectable(4));
  EXPECT_TRUE(IsOfficerSelectable(6));
  Roster().OnSelectableOfficerEvent(11);
  EXPECT_EQ(Roster().inputChild, &Roster().menu);
  EXPECT_EQ(ui_world_.help.back(), kHelpRosterMenu);
  EXPECT_TRUE(IsOfficerSelectable(4)) << "start keeps the flags";
  EXPECT_FALSE(Roster().snapshot.taken);

  // Opened again with officers selectable: their tab is shown and chosen.
  Roster().OnRosterMenuEvent(1);
  EXPECT_FALSE(list.IsTabHidden(kRecommendInfluenceSlot, kInfluenceTabMarked));
  EXPECT_EQ(list.Tab(kRecommendInfluenceSlot), kInfluenceTabMarked);
  EXPECT_EQ(list.Data()->count, 2);
  Select(list, 4);
  Roster().OnSelectableOfficerEvent(1);
  list.SetFilterParamAt(kRecommendInfluenceSlot, kInfluenceTabAll);
  Select(list, 8);
  Roster().OnSelectableOfficerEvent(1);
  EXPECT_FALSE(IsOfficerSelectable(4));
  EXPECT_TRUE(IsOfficerSelectable(8));
  Roster().OnSelectableOfficerEvent(2);
  EXPECT_EQ(Roster().inputChild, &Roster().menu);
  EXPECT_TRUE(IsOfficerSelectable(4));
  EXPECT_TRUE(IsOfficerSelectable(6));
  EXPECT_FALSE(IsOfficerSelectable(8)) << "cancel puts every flag back";
  EXPECT_FALSE(Roster().snapshot.taken);
}

TEST_F(EditScenarioUnionCtrl, TheRemoveLineNamesASlotInUseWithinItsField) {
  EditOfficerData& slot = GetEditOfficerTable()->officers[2];
  SetEditOfficerInUse(&slot, true);
  std::memset(slot.name, 'A', sizeof slot.name);  // no terminator, as a damaged save can hold
  char out[kEditNameBytes + 3];
  EXPECT_EQ(std::string(GetScenarioSlotLineName(2, out, sizeof out)), std::string(kEditNameBytes, 'A'));
  char small[4];
  EXPECT_STREQ(GetScenarioSlotLineName(2, small, sizeof small), "AAA");
  SetEditOfficerInUse(&slot, false);
  EXPECT_STREQ(GetScenarioSlotLineName(2, out, sizeof out), "") << "not in use";
  for (const int32_t outside : {-1, 850}) EXPECT_STREQ(GetScenarioSlotLineName(outside, out, sizeof out), "") << outside;
  EXPECT_STREQ(GetScenarioSlotLineName(2, nullptr, 0), "");
}

// The created-officer lists' tabs and the category tab span their lists:
// 306 and 392 wide lines less the inset, from the first refresh on.
TEST_F(EditScenarioUnionCtrl, TheOfficerListTabsSpanTheirLists) {
  Roster().addList.OnUpdate();
  Roster().removeList.OnUpdate();
  EXPECT_FLOAT_EQ(Roster().addList.listObject.tab.width, 296.0f);
  EXPECT_FLOAT_EQ(Roster().removeList.listObject.tab.width, 296.0f);
  CEditSnrBushouSelListWin chooser;
  chooser.SetUp();
  chooser.OnUpdate();
  EXPECT_FLOAT_EQ(chooser.listObject.tab.width, 382.0f);
}

// The remove list's line goes by the copied character's person name in
// colour 11 (dimmed on a disabled line) for a slot that copies one, by the
// slot's own name in the base colour for one that does not, and by system
// text 272 for a slot not in use; the add list's line never follows a copy.
TEST_F(EditScenarioUnionCtrl, TheRemoveLineNamesCopiesAfterTheirCharacter) {
  EditOfficerData& copying = GetEditOfficerTable()->officers[1];
  SetEditOfficerInUse(&copying, true);
  std::memcpy(copying.name, "Copy", 5);
  copying.reference = 5;
  EditOfficerData& own = GetEditOfficerTable()->officers[2];
  SetEditOfficerInUse(&own, true);
  std::memcpy(own.name, "Own", 4);
  own.reference = -1;
  EditOfficerData& unused = GetEditOfficerTable()->officers[3];
  SetEditOfficerInUse(&unused, false);
  const char* copiedName = GetPersonName(GetCharacterField(
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), 5), CHARACTER_PERSON));
  struct Case {
    int32_t slot;
    bool copy;
    bool cursor;
    bool disabled;
    std::string text;
    int32_t colour;
    uint8_t alpha;
  };
  const Case cases[] = {
      {1, true, false, false, copiedName, 11, 255}, {1, true, true, true, copiedName, 11, 128},
      {1, false, true, false, "Copy", 0, 255},      {2, true, false, false, "Own", 4, 255},
      {2, true, true, true, "Own", 5, 255},         {3, true, true, false, GetSystemText(272), 0, 255},
  };
  for (const Case& c : cases) {
    char name[kEditNameBytes + 3];
    const ScenarioOfficerLineLook look = GetScenarioOfficerLineLook(
        &GetEditOfficerTable()->officers[c.slot], c.cursor, c.disabled, c.copy, name, sizeof name);
    EXPECT_EQ(std::string(look.text), c.text) << c.slot << " copy " << c.copy;
    EXPECT_EQ(look.colour, c.colour) << c.slot << " cursor " << c.cursor << " disabled " << c.disabled;
    EXPECT_EQ(look.alpha, c.alpha) << c.slot;
  }
  EXPECT_STREQ(GetScenarioOfficerLineLook(nullptr, false, false, true, nullptr, 0).text, "");

  // The add list's line over a record copying a character: its own name,
  // dimmed only by the base colour of a disabled line.
  EditOfficerRecord* record = GetEditTableOfficer(7);
  ASSERT_NE(record, nullptr);
  SetEditOfficerInUse(&record->data, true);
  std::memcpy(record->data.name, "Rec", 4);
  record->data.reference = 5;
  ASSERT_TRUE(Create2DDrawList());
  CUiLineEditScenarioBushouAdd add;
  add.item = 7;
  add.disabled = true;
  add.active = true;
  Reset2DDrawList();
  add.Draw();
  EXPECT_FALSE(add.font.IsHidden());
  EXPECT_EQ(add.font.alpha, 255);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  const ScenarioOfficerLineLook addLook = GetScenarioOfficerLineLook(&record->data, false, true, false, nullptr, 0);
  EXPECT_EQ(addLook.colour, 5);
  char addName[kEditNameBytes + 3];
  EXPECT_STREQ(GetScenarioOfficerLineLook(&record->data, false, true, false, addName, sizeof addName).text, "Rec");
  add.item = 1200;
  Reset2DDrawList();
  add.Draw();
  EXPECT_TRUE(add.font.IsHidden()) << "past the records";
  EXPECT_EQ(Get2DDrawListCount(), 0);

  ASSERT_TRUE(Create2DDrawList());
  CUiLineEditScenarioBushouDel line;
  line.x = 100.0f;
  line.y = 200.0f;
  line.item = 1;
  line.disabled = true;
  line.active = true;
  Reset2DDrawList();
  line.Draw();
  EXPECT_FALSE(line.font.IsHidden());
  EXPECT_EQ(line.font.alpha, 128);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  line.item = 850;
  Reset2DDrawList();
  line.Draw();
  EXPECT_TRUE(line.font.IsHidden()) << "past the slots";
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// The selectable list's line: the marker stands at (+15, +14) only while
// the officer is selectable, and goes with the name as one range; a
// created officer copying a master character is named in colour 11 even
// when disabled or under the cursor. Any other name takes the line's own
// colour: 5 while the line is disabled, else 0 under the cursor, else 4;
// being selectable shows only as the marker.
TEST_F(EditScenarioUnionCtrl, TheSelectableLineMarksSelectableOfficersAndColoursCopiedCreatedOfficers) {
  EditOfficerData& copying = GetEditOfficerTable()->officers[1];
  SetEditOfficerInUse(&copying, true);
  copying.reference = 5;
  EditOfficerData& own = GetEditOfficerTable()->officers[2];
  SetEditOfficerInUse(&own, true);
  own.reference = -1;
  ASSERT_TRUE(ToggleSelectableOfficer(4));
  ASSERT_TRUE(ToggleSelectableOfficer(851));
  ASSERT_TRUE(Create2DDrawList());
  struct Case {
    int32_t officer;
    bool cursor;
    bool disabled;
    bool marked;
    int32_t colour;
  };
  const Case cases[] = {
      {4, false, false, true, 4},    {4, true, false, true, 0},     {4, false, true, true, 5},
      {6, true, false, false, 0},    {6, false, false, false, 4},   {6, true, true, false, 5},
      {851, false, false, true, 11}, {851, true, false, true, 11},  {851, false, true, true, 11},
      {852, true, false, false, 0},  {852, false, false, false, 4}, {852, false, true, false, 5},
  };
  for (const Case& c : cases) {
    CEditRecommendBushouSelectLine line;
    line.x = 100.0f;
    line.y = 200.0f;
    line.item = static_cast<BUSHOU_ID>(c.officer);
    line.cursor = c.cursor;
    line.disabled = c.disabled;
    line.active = true;
    Reset2DDrawList();
    line.Draw();
    EXPECT_EQ(line.NameColour(), c.colour) << c.officer << " cursor " << c.cursor << " disabled " << c.disabled;
    EXPECT_EQ(!line.marker.IsHidden(), c.marked) << c.officer;
    if (c.marked) {
      EXPECT_FLOAT_EQ(line.marker.x0, 115.0f);
      EXPECT_FLOAT_EQ(line.marker.y0, 214.0f);
    }
    EXPECT_FALSE(line.font.IsHidden()) << c.officer;
    ASSERT_EQ(Get2DDrawListCount(), 1) << c.officer;
    EXPECT_EQ(Get2DDrawEntry(0)->first, static_cast<const void*>(&line.marker));
    EXPECT_EQ(Get2DDrawEntry(0)->end, static_cast<const void*>(&line.font + 1));
  }
  // An item outside the officers queues nothing.
  for (const int32_t outside : {-1, 2103}) {
    CEditRecommendBushouSelectLine line;
    line.item = static_cast<BUSHOU_ID>(outside);
    line.active = true;
    Reset2DDrawList();
    line.Draw();
    EXPECT_TRUE(line.marker.IsHidden()) << outside;
    EXPECT_TRUE(line.font.IsHidden()) << outside;
    EXPECT_EQ(Get2DDrawListCount(), 0) << outside;
  }
  DestroyDrawList();
}

// The scenario officer chooser's line names its officer at (+22, +14) with
// the recommended line's colours, except that it never shows the disabled
// colour: a copying created officer in 11, any other in 0 under the cursor
// and 4 elsewhere.
TEST_F(EditScenarioUnionCtrl, TheScenarioOfficerLineSharesTheSelectableLinesColours) {
  EditOfficerData& copying = GetEditOfficerTable()->officers[1];
  SetEditOfficerInUse(&copying, true);
  copying.reference = 5;
  std::strcpy(copying.name, "Copy");
  EditOfficerData& own = GetEditOfficerTable()->officers[2];
  SetEditOfficerInUse(&own, true);
  own.reference = -1;
  std::strcpy(own.name, "Own");
  ui_->textColours = &SteppedTextColours;
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Case {
    int32_t officer;
    bool cursor;
    bool disabled;
    int32_t colour;
  };
  const Case cases[] = {
      {852, false, false, 4},  {852, true, false, 0},  {852, false, true, 4},  {852, true, true, 0},
      {851, false, false, 11}, {851, true, false, 11}, {851, false, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.officer << " cursor " << c.cursor << " disabled " << c.disabled);
    EXPECT_EQ(GetEditOfficerLineColour(c.officer, c.cursor, false), c.colour);
    CUiEditSnrBushouSelLine line;
    line.x = 100.0f;
    line.y = 200.0f;
    line.item = c.officer;
    line.cursor = c.cursor;
    line.disabled = c.disabled;
    line.active = true;
    Reset2DDrawList();
    line.Draw();
    EXPECT_TRUE(IsRangeQueued(&line.font, &line.font + 1));
    // The copied character has no person here, so only the created
    // officer with a name of his own lays out glyphs to look at.
    if (c.officer == 851) continue;
    ASSERT_GT(line.font.count, 0);
    EXPECT_EQ(line.font.quads[0].colour.r, GetTextColourEntry(c.colour).r);
    EXPECT_NEAR(line.font.quads[0].x0, 122.0f, 1.0f);
  }
  // The shared rule does show the disabled colour to the line that asks.
  EXPECT_EQ(GetEditOfficerLineColour(852, true, true), 5);
  EXPECT_EQ(GetEditOfficerLineColour(851, true, true), 11);
  ReleaseTextArena();
  DestroyDrawList();
}

// Both tab rows keep their frame width whatever a caller left in it.
TEST_F(EditScenarioUnionCtrl, TheSelectableListTabsKeepTheirWidth) {
  CEditRecommendBushouSelectListInfluenceTab influence;
  CEditRecommendBushouSelectListPositionTab position;
  EXPECT_FLOAT_EQ(influence.width, kRecommendTabWidth);
  EXPECT_FLOAT_EQ(position.width, kRecommendTabWidth);
  influence.width = 10.0f;
  position.width = 10.0f;
  influence.Update();
  position.Update();
  EXPECT_FLOAT_EQ(influence.width, 294.0f);
  EXPECT_FLOAT_EQ(position.width, 294.0f);
}

// An influence's tab names it by its own name id, else by its ruler: a
// created ruler by his scenario slot's name; no ruler, or one without a
// person, names nothing.
TEST_F(EditScenarioUnionCtrl, TheInfluenceTabNamesTheInfluenceOrItsRuler) {
  EditOfficerData& lord = GetEditOfficerTable()->officers[1];
  SetEditOfficerInUse(&lord, true);
  lord.reference = -1;
  std::strcpy(lord.name, "Lord");
  Serve(851, 2);
  const std::string plainRuler = GetScenarioOfficerName(7);
  struct Case {
    int32_t leader;
    int32_t nameId;
    std::string shown;
  };
  const Case cases[] = {
      {7, 3, GetInfluenceName(3)}, {7, 99, plainRuler}, {851, 99, "Lord"}, {-1, 3, ""}, {2200, 99, ""},
      {12, 99, ""},  // never given a person
  };
  for (const Case& c : cases) {
    InfluenceAt(2)->leader = static_cast<int16_t>(c.leader);
    InfluenceAt(2)->nameId = static_cast<int16_t>(c.nameId);
    EXPECT_EQ(std::string(GetRecommendInfluenceName(2)), c.shown) << c.leader << " " << c.nameId;
    EXPECT_EQ(std::string(GetRecommendInfluenceTabTitle(2)), c.shown) << c.leader;
  }
  EXPECT_STREQ(GetRecommendInfluenceName(40), "");
  EXPECT_STREQ(GetRecommendInfluenceName(-1), "");
}

// The position row's keys step its tab and the list follows: the view
// shows both rows' values, the position one by its own tab id type.
TEST_F(EditScenarioUnionCtrl, ThePositionKeysStepTheLowerRowAndTheViewShowsIt) {
  OpenRosterItem(kRosterItemSelectable);
  CEditRecommendBushouSelectListWin& list = Roster().selectableList;
  ASSERT_EQ(list.Tab(kRecommendPositionSlot), 0);
  EXPECT_TRUE(list.OnPadBit17(false));
  EXPECT_EQ(list.Tab(kRecommendPositionSlot), 1);
  list.locked = 1;
  EXPECT_FALSE(list.OnPadBit17(false)) << "refused while locked";
  EXPECT_EQ(list.Tab(kRecommendPositionSlot), 1);
  list.locked = 0;
  list.listObject.UpdateView();
  EXPECT_EQ(static_cast<int32_t>(list.listObject.tab.lowerTab.value), 1);
  EXPECT_EQ(list.listObject.tab.upperTab.value, kInfluenceTabAll);
  EXPECT_FLOAT_EQ(list.listObject.tab.lowerTab.width, kRecommendTabWidth);
}

}  // namespace edit_scenario_union_ctrl_test
