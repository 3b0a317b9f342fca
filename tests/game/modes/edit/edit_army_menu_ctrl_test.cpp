// The army editor's controller on its windows: opening puts the menu in
// front on the current army, finish refuses an army without leader, a
// change asks before it is dropped, a save ends the editor only once it
// succeeded, and a failed save goes back to the menu on answer 3.

#include "game/modes/edit/edit_army_menu_ctrl.h"

#include <cstring>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/save_requests.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/modes/edit/edit_frame.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/list_data_base.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/modes/edit/edit_officer_maker.h"
#include "tests/game/modes/edit/frame_question_fake.h"
#include "tests/support/scoped_services.h"

namespace edit_army_menu_ctrl_test {

struct World {
  int32_t notices = 0;
  int32_t help = -2;
  int32_t ended = 0;
};
World* g_world = nullptr;

class EditArmyMenuCtrlTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kArmy = 3;

  void SetUp() override {
    EditWorkFixture::SetUp();
    // The previews are judged against a viewer that shows nothing yet.
    *GetModelViewerContext() = ModelViewerContext{};
    g_world = &world_;
    services_->setCurrentMessageOwner = [](int32_t id, bool) { g_world->help = id; };
    services_->openFrameNotice = [](const char*, int32_t) {
      ++g_world->notices;
      return true;
    };
    questions_.Install(&*services_);
    for (int32_t n : {1, 2}) MakeUsedEditOfficer(n, "Officer");
    RebuildArmyReferenceLists();
    SelectEditArmySlot(kArmy);
    SetWindowCallback(&ctrl_, &world_, [](void* world) { ++static_cast<World*>(world)->ended; });
    ctrl_.SetUp();
    ctrl_.ShowArmyEditorMenu();
  }
  void TearDown() override {
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    ctrl_.TearDown();
    g_world = nullptr;
    questions_.Uninstall();
    EditWorkFixture::TearDown();
  }
  void Event(int32_t item, int32_t event) {
    ctrl_.menu.m_cursor[0] = item;
    ctrl_.menu.m_cursor[1] = item;
    ctrl_.OnMenuEvent(event);
  }
  void Answer(int32_t answer) { questions_.Answer(answer); }
  static EditArmyRecord* Army() { return GetEditTableArmy(kArmy); }
  template <typename T>
  static void MarkUsed(T* record) {
    ASSERT_NE(record, nullptr);
    reinterpret_cast<uint8_t*>(record)[0] |= 1;
  }

  // The references the pose cache's list `list` holds for `id`.
  static int32_t References(int32_t id, int32_t list = kCountedIdOfficers) {
    for (const CountedIdEntry& entry : GetCountedIdTable()->lists[list]) {
      if (entry.inUse != 0 && entry.id == id) return entry.count;
    }
    return 0;
  }

  World world_;
  edit_tests::FrameQuestions questions_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditArmyMenuCtrl ctrl_;
};

TEST_F(EditArmyMenuCtrlTest, OpeningPutsTheMenuInFrontOnTheCurrentArmy) {
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.info.record, Army());
  EXPECT_FLOAT_EQ(ctrl_.info.x, 890.0f);
  EXPECT_EQ(world_.help, 23);
  for (int32_t frame = 0; frame < 61; ++frame) ctrl_.info.OnUpdate();
  EXPECT_EQ(ctrl_.info.blink, 1);
  SetEditCurrent(EDIT_CURRENT_OFFICER, 1);
  ctrl_.CloseArmyEditorMenu();
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  EXPECT_EQ(world_.help, -1);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), -1) << "the viewer shows no officer of the army";
}

// The menu's clear button reaches the army through the UI services the
// edit screens install: it clears a selected design of items 2..4 and
// raises nothing elsewhere.
TEST_F(EditArmyMenuCtrlTest, TheClearButtonClearsTheDesignOfTheItemUnderTheCursor) {
  MarkUsed(GetEditTableFlag(4));
  // The screens install sets of their own over the fixture's; both go
  // before the fixture's own set is put back, or its callbacks outlive it.
  ScopedServices<&GetUiServices, &InstallUiServices> screenUi;
  ScopedServices<&GetModeServices, &InstallModeServices> screenModes;
  InstallEditScreens();
  ASSERT_TRUE(SetArmyFlag(4));
  for (int32_t item : {ARMY_MENU_NAME, ARMY_MENU_OFFICERS, ARMY_MENU_HORSE, ARMY_MENU_FINISH}) {
    ctrl_.menu.m_cursor[0] = ctrl_.menu.m_cursor[1] = item;
    EXPECT_FALSE(ctrl_.menu.OnPadBit20(true)) << item;
  }
  EXPECT_TRUE(HasArmyFlag());
  ctrl_.menu.m_cursor[0] = ctrl_.menu.m_cursor[1] = ARMY_MENU_BANNER;
  EXPECT_TRUE(ctrl_.menu.OnPadBit20(true));
  EXPECT_FALSE(HasArmyFlag());
  EXPECT_FALSE(IsArmyInReferenceList(4, kArmy, EDIT_KIND_FLAG));
  EXPECT_FALSE(ctrl_.menu.OnPadBit20(true)) << "nothing left to clear";
}

TEST_F(EditArmyMenuCtrlTest, FinishAndCancelGuardTheArmy) {
  Event(ARMY_MENU_FINISH, kArmyEventDecide);
  EXPECT_EQ(world_.notices, 1) << "no leader";
  EXPECT_EQ(world_.ended, 0);

  ASSERT_TRUE(SetArmyOfficer(1, 0));
  Event(ARMY_MENU_NAME, kArmyEventCancel);
  ASSERT_EQ(questions_.asked, 1);
  Answer(3);
  EXPECT_EQ(world_.ended, 0);
  EXPECT_EQ(Army()->officers[0], 1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);

  Event(ARMY_MENU_NAME, kArmyEventCancel);
  Answer(2);
  EXPECT_EQ(world_.ended, 1);
  EXPECT_FALSE(IsArmyInReferenceList(1, kArmy, EDIT_KIND_OFFICER));
  EXPECT_NE(Army()->officers[0], 1);
}

TEST_F(EditArmyMenuCtrlTest, ASaveEndsTheEditorOnlyOnceItSucceeded) {
  struct Case {
    uint32_t outcome;
    int32_t answer;
    int32_t ended;
    bool menuBack;
  } const cases[] = {
      {SAVE_OUTCOME_SUCCEEDED, 0, 1, false},
      {SAVE_OUTCOME_FAILED, 3, 0, true},
      {SAVE_OUTCOME_FAILED, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome * 10 + c.answer);
    world_ = World{};
    questions_.asked = 0;
    // The army as it was stored by the case before, opened again.
    (void)ClearArmyOfficer(0);
    (void)ClearArmyOfficer(4);
    SelectEditArmySlot(kArmy);
    ctrl_.SetUp();  // the saved flag is cleared at set-up only
    ctrl_.ShowArmyEditorMenu();
    ASSERT_TRUE(SetArmyOfficer(1, 0));
    ASSERT_TRUE(SetArmyOfficer(2, 4));
    Event(ARMY_MENU_FINISH, kArmyEventDecide);
    ASSERT_EQ(ctrl_.state.saving, 1);
    EXPECT_EQ(ctrl_.inputChild, nullptr);
    ctrl_.state.saveStartPending = 0;
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    GetSaveRequest()->outcome = c.outcome;
    ctrl_.OnUpdate();
    EXPECT_EQ(ctrl_.state.saving, 0);
    if (c.answer != 0) {
      EXPECT_EQ(questions_.asked, 1);
      Answer(c.answer);
    }
    EXPECT_EQ(world_.ended, c.ended);
    EXPECT_EQ(ctrl_.state.saved, c.outcome == SAVE_OUTCOME_SUCCEEDED ? 1 : 0);
    EXPECT_EQ(ctrl_.inputChild == &ctrl_.menu, c.menuBack);
  }
}

// A failed save with no window to ask on comes back as a declined answer
// does: the menu in front with its screen guide, which the save had hidden.
TEST_F(EditArmyMenuCtrlTest, AFailedSaveWithoutAQuestionWindowShowsTheMenuAgain) {
  ScriptedFrame frame;
  GetGameSystem()->currentFrame.store(&frame);
  ASSERT_TRUE(CreateScreenGuide());
  services_->openFrameQuestion = [](const char*, int32_t, int32_t) { return false; };
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  ASSERT_TRUE(SetArmyOfficer(2, 4));
  Event(ARMY_MENU_FINISH, kArmyEventDecide);
  ASSERT_EQ(ctrl_.state.saving, 1);
  ctrl_.state.saveStartPending = 0;
  for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
  }
  GetSaveRequest()->outcome = SAVE_OUTCOME_FAILED;
  SetScreenGuide(0, 0, -1);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(ctrl_.state.asked, 0);
  EXPECT_EQ(GetScreenGuide()->entry, kArmyMenuScreenGuide);
  EXPECT_EQ(world_.ended, 0);
  DestroyScreenGuide();
  GetGameSystem()->currentFrame.store(nullptr);
}

TEST_F(EditArmyMenuCtrlTest, TheNameEntryStoresOnDecideAndRestoresOnCancel) {
  struct Case {
    int32_t result;
    const char* typed;
    const char* stored;
  } const cases[] = {
      // The keyboard holds double-byte characters only.
      {kKeyboardConfirmed, "\xA5\x42\xA4\x40", "\xA5\x42\xA4\x40"},
      {kKeyboardCancelled, "\xA4\x40", "\xA5\x42\xA4\x40"},  // back to the page copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Event(ARMY_MENU_NAME, kArmyEventDecide);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.name);
    EXPECT_EQ(world_.help, 339);
    ASSERT_GT(SetKeyboardText(&ctrl_.name.keyboard.keyboard, c.typed), 0);
    std::strcpy(Army()->name, "Scratch");  // what a cancel must undo
    ctrl_.name.keyboard.keyboard.result = c.result;
    ctrl_.name.OnKeyboardEnded();
    EXPECT_STREQ(Army()->name, c.stored);
    EXPECT_STREQ(GetEditWorkArmy(1)->name, "\xA5\x42\xA4\x40");
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
    EXPECT_EQ(world_.help, 23);
    EXPECT_EQ(world_.ended, 0);
  }
}

// The three selectors open on the army's design (the top without one),
// take a used design on decide, ignore an empty one and leave the army as
// it was on cancel, whatever the cursor previewed meanwhile.
TEST_F(EditArmyMenuCtrlTest, TheDesignSelectorsChooseTheArmysDesign) {
  MarkUsed(GetEditTableFlag(7));
  MarkUsed(GetEditTableFlag(2));
  MarkUsed(GetEditTableHorse(9));
  MarkUsed(GetEditTableSoldier(5));
  struct Case {
    const char* name;
    int32_t item;
    int32_t kind;
    int32_t before;  // the design byte when opened, -1 none
    int32_t start;   // the line the list opens on
    int32_t line;    // the line the event is given on
    int32_t event;
    bool ends;
    int32_t after;   // the design byte afterwards, -1 none
  } const cases[] = {
      {"no banner opens on the top", ARMY_MENU_BANNER, EDIT_KIND_FLAG, -1, 0, 7, kArmyEventDecide, true, 7},
      {"banner 7 opens on its line", ARMY_MENU_BANNER, EDIT_KIND_FLAG, 7, 7, 2, kArmyEventDecide, true, 2},
      {"the same banner again", ARMY_MENU_BANNER, EDIT_KIND_FLAG, 7, 7, 7, kArmyEventDecide, true, 7},
      {"an empty banner is no choice", ARMY_MENU_BANNER, EDIT_KIND_FLAG, 7, 7, 3, kArmyEventDecide, false, 7},
      {"horse", ARMY_MENU_HORSE, EDIT_KIND_HORSE, -1, 0, 9, kArmyEventDecide, true, 9},
      {"soldier cancelled", ARMY_MENU_SOLDIER, EDIT_KIND_SOLDIER, -1, 0, 5, kArmyEventCancel, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_ = World{};
    if (c.before < 0) {
      (void)ClearArmyDesign(c.kind);
    } else {
      ASSERT_TRUE(SetArmyDesign(c.kind, c.before));
    }
    Event(c.item, kArmyEventDecide);
    CEditArmyDesignSelCtrl* selector = c.item == ARMY_MENU_BANNER  ? static_cast<CEditArmyDesignSelCtrl*>(&ctrl_.flag)
                                       : c.item == ARMY_MENU_HORSE ? static_cast<CEditArmyDesignSelCtrl*>(&ctrl_.horse)
                                                                   : &ctrl_.soldier;
    ASSERT_EQ(ctrl_.inputChild, selector);
    EXPECT_EQ(selector->ListItem(), c.start);
    EXPECT_FALSE(ctrl_.menu.IsShown());
    EXPECT_EQ(selector->ListWindow().IsDecideRefused(), false) << "a refused line raises nothing";
    UiListBase::SelectId(selector->ListData(), c.line);
    selector->OnListEvent(kArmyEventDown);
    ASSERT_EQ(selector->ListItem(), c.line);
    EXPECT_EQ(selector->ListWindow().OnDecide(), IsEditFileUsed(c.kind, c.line));
    selector->OnListEvent(c.event);
    const EditArmyRecord* army = Army();
    const int32_t stored = c.kind == EDIT_KIND_FLAG    ? army->flagIndex
                           : c.kind == EDIT_KIND_HORSE ? army->horseIndex
                                                       : army->soldierIndex;
    EXPECT_EQ(stored, c.after < 0 ? kArmyNoIndex : c.after);
    if (c.after >= 0) {
      EXPECT_TRUE(IsArmyInReferenceList(c.after, kArmy, c.kind));
    }
    EXPECT_EQ(ctrl_.inputChild == &ctrl_.menu, c.ends);
    if (!c.ends) selector->OnListEvent(kArmyEventCancel);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.menu);
    EXPECT_EQ(GetModelViewerContext()->visible, 0) << "the model hidden on close";
  }
}

// Soldier and banner previews wait for the cursor to rest; the horse's
// does not, and a further move restarts the wait.
TEST_F(EditArmyMenuCtrlTest, DesignPreviewsWaitForTheCursorToRest) {
  MarkUsed(GetEditTableSoldier(1));
  MarkUsed(GetEditTableHorse(1));
  Event(ARMY_MENU_SOLDIER, kArmyEventDecide);
  UiListBase::SelectId(ctrl_.soldier.ListData(), 1);
  ctrl_.soldier.OnListEvent(kArmyEventDown);
  EXPECT_TRUE(ctrl_.soldier.previewPending);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  for (int32_t frame = 0; frame < 14; ++frame) ctrl_.soldier.OnUpdate();
  ctrl_.soldier.OnListEvent(kArmyEventDown);  // the same line: the wait starts again
  for (int32_t frame = 0; frame < 14; ++frame) ctrl_.soldier.OnUpdate();
  EXPECT_TRUE(ctrl_.soldier.previewPending);
  ctrl_.soldier.OnUpdate();
  EXPECT_FALSE(ctrl_.soldier.previewPending);
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  ctrl_.soldier.OnListEvent(kArmyEventCancel);

  Event(ARMY_MENU_HORSE, kArmyEventDecide);
  UiListBase::SelectId(ctrl_.horse.ListData(), 1);
  ctrl_.horse.OnListEvent(kArmyEventDown);
  EXPECT_FALSE(ctrl_.horse.previewPending);
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  EXPECT_EQ(world_.help, 105);
}

// The soldier and horse selectors show their designs as models and hold
// one pose-cache reference for the design on show, let go when another is
// shown and when the selector closes; the horse's status panel follows
// the horse under the cursor.
TEST_F(EditArmyMenuCtrlTest, DesignSelectorsHoldTheModelOfTheDesignShown) {
  for (int32_t n : {1, 2}) {
    MarkUsed(GetEditTableSoldier(n));
    MarkUsed(GetEditTableHorse(n));
  }
  ASSERT_TRUE(SetArmySoldier(1));
  ASSERT_TRUE(SetArmyHorse(1));
  struct Case {
    const char* name;
    int32_t item;
    CEditArmyDesignSelCtrl* selector;
    int32_t list;
  } const cases[] = {
      {"soldier", ARMY_MENU_SOLDIER, &ctrl_.soldier, kCountedIdSoldiers},
      {"horse", ARMY_MENU_HORSE, &ctrl_.horse, kCountedIdHorses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Event(c.item, kArmyEventDecide);
    EXPECT_EQ(c.selector->heldDesign, 1) << "the army's design at once";
    EXPECT_EQ(References(1, c.list), 1);
    *GetModelViewerContext() = ModelViewerContext{};
    UiListBase::SelectId(c.selector->ListData(), 2);
    c.selector->OnListEvent(kArmyEventDown);
    for (int32_t frame = 0; frame < kArmyDesignPreviewRest; ++frame) c.selector->OnUpdate();
    EXPECT_EQ(c.selector->heldDesign, 2);
    EXPECT_EQ(References(1, c.list), 0);
    EXPECT_EQ(References(2, c.list), 1);
    if (c.item == ARMY_MENU_HORSE) {
      EXPECT_EQ(ctrl_.horse.status.record, GetEditTableHorse(2));
      EXPECT_TRUE(ctrl_.horse.status.IsShown());
    }
    c.selector->OnListEvent(kArmyEventCancel);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.menu);
    EXPECT_EQ(c.selector->heldDesign, -1);
    EXPECT_EQ(References(2, c.list), 0) << "let go on close";
  }
  EXPECT_FALSE(ctrl_.horse.status.IsShown());
  EXPECT_EQ(Army()->soldierIndex, 1) << "cancelled: the army keeps its designs";
  EXPECT_EQ(Army()->horseIndex, 1);
}

// The officer page holds the model of the officer it shows: slot 0's at
// once on opening, another slot's once the cursor has rested, the list's
// line at once on entering the list; a cleared slot and the page's end let
// the model go and leave the viewer without an officer.
TEST_F(EditArmyMenuCtrlTest, TheOfficerPageHoldsTheModelOfTheOfficerItShows) {
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  ASSERT_TRUE(SetArmyOfficer(2, 2));
  CEditArmyBushouSlotCtrl& page = ctrl_.officers;
  Event(ARMY_MENU_OFFICERS, kArmyEventDecide);
  EXPECT_EQ(page.heldOfficer, 1);
  EXPECT_EQ(References(1), 1);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), 1);

  // No actor stands for the model yet: the viewer counts as loading until
  // the test settles it.
  *GetModelViewerContext() = ModelViewerContext{};
  page.slots.cursor = 2;
  page.OnSlotEvent(kArmyEventDown);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), 2) << "the sheet and the viewer's officer follow at once";
  for (int32_t frame = 0; frame < kArmyDesignPreviewRest - 1; ++frame) page.OnUpdate();
  EXPECT_EQ(page.heldOfficer, 1) << "the model waits for the cursor to rest";
  page.OnUpdate();
  EXPECT_EQ(page.heldOfficer, 2);
  EXPECT_EQ(References(1), 0);
  EXPECT_EQ(References(2), 1);

  page.OnSlotEvent(kArmyEventClear);
  EXPECT_EQ(Army()->officers[2], -1);
  EXPECT_EQ(page.heldOfficer, -1);
  EXPECT_EQ(References(2), 0);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);

  page.OnSlotEvent(kArmyEventDecide);
  ASSERT_EQ(page.inputChild, &page.list);
  EXPECT_EQ(page.heldOfficer, page.list.GetCurrentItem()) << "the list's line is shown at once";
  page.OnListEvent(kArmyEventCancel);
  page.slots.cursor = kArmySlotOkRow;
  page.OnSlotEvent(kArmyEventDecide);
  ASSERT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(page.heldOfficer, -1);
  for (int32_t officer : {0, 1, 2}) EXPECT_EQ(References(officer), 0) << officer;
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), -1);
}

// The officer page: a slot takes a free officer from the list; a taken
// one (this army's leader too) is refused with 1390 and an empty file
// with nothing; cancel restores the slots as the page found them, OK
// keeps them.
TEST_F(EditArmyMenuCtrlTest, TheOfficerPageFillsSlotsWithFreeOfficersOnly) {
  ASSERT_TRUE(SetArmyOfficer(1, 0));
  struct Case {
    const char* name;
    int32_t slot;
    int32_t officer;  // under the list cursor
    int32_t notices;
    int32_t stored;   // slot word afterwards, before the page ends
  } const cases[] = {
      {"a free officer", 3, 2, 0, 2},
      {"this army's leader again", 4, 1, 1, -1},
      {"an empty file", 4, 7, 0, -1},
  };
  for (bool ok : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      world_ = World{};
      Event(ARMY_MENU_OFFICERS, kArmyEventDecide);
      ASSERT_EQ(ctrl_.inputChild, &ctrl_.officers);
      EXPECT_EQ(world_.help, 254) << "slot 0 holds the leader";
      ctrl_.officers.slots.cursor = c.slot;
      ctrl_.officers.OnSlotEvent(kArmyEventDecide);
      ASSERT_EQ(ctrl_.officers.inputChild, &ctrl_.officers.list);
      UiListBase::SelectId(ctrl_.officers.list.Data(), c.officer);
      ASSERT_EQ(ctrl_.officers.list.GetCurrentItem(), c.officer);
      EXPECT_EQ(ctrl_.officers.list.OnDecide(), c.stored == c.officer);
      if (ctrl_.officers.list.OnDecide()) {
        ctrl_.officers.OnListEvent(kArmyEventDecide);
      } else if (ctrl_.officers.list.IsDecideRefused()) {
        // The window raises the refused decide alone for such a line.
        ctrl_.officers.OnListEvent(kArmyEventRefused);
        EXPECT_EQ(world_.notices, c.notices) << "told on the refused decide";
        world_.notices = 0;
        ctrl_.officers.OnListEvent(kArmyEventDecide);  // the rules refuse it too
        ctrl_.officers.OnListEvent(kArmyEventCancel);
      } else {
        ctrl_.officers.OnListEvent(kArmyEventCancel);
      }
      EXPECT_EQ(world_.notices, c.notices);
      EXPECT_EQ(ctrl_.officers.inputChild, &ctrl_.officers.slots);
      EXPECT_EQ(Army()->officers[c.slot], c.stored);
      EXPECT_EQ(Army()->officers[0], 1);
      ctrl_.officers.slots.cursor = ok ? kArmySlotOkRow : 0;
      ctrl_.officers.OnSlotEvent(ok ? kArmyEventDecide : kArmyEventCancel);
      EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
      const bool kept = ok && c.stored >= 0;
      EXPECT_EQ(Army()->officers[c.slot], kept ? c.stored : -1);
      if (c.stored >= 0) {
        EXPECT_EQ(IsArmyInReferenceList(c.stored, kArmy, EDIT_KIND_OFFICER), kept);
      }
      if (kept) {
        ASSERT_TRUE(ClearArmyOfficer(c.slot));
      }
    }
  }
}

// Clear empties a filled slot only; jump goes to the OK row unless there;
// the cursor wraps on a fresh press only.
TEST_F(EditArmyMenuCtrlTest, TheSlotWindowsButtons) {
  ASSERT_TRUE(SetArmyOfficer(1, 2));
  Event(ARMY_MENU_OFFICERS, kArmyEventDecide);
  CEditArmyBushouSlotSelWin& slots = ctrl_.officers.slots;
  EXPECT_FALSE(slots.OnPadBit20(true)) << "slot 0 is empty";
  slots.cursor = 2;
  EXPECT_FALSE(slots.OnPadBit20(false)) << "key repeat";
  ASSERT_TRUE(slots.OnPadBit20(true));
  ctrl_.officers.OnSlotEvent(kArmyEventClear);
  EXPECT_EQ(Army()->officers[2], -1);
  EXPECT_FALSE(IsArmyInReferenceList(1, kArmy, EDIT_KIND_OFFICER));
  EXPECT_EQ(world_.help, 8);
  EXPECT_TRUE(slots.OnPadBit3());
  EXPECT_EQ(slots.cursor, kArmySlotOkRow);
  EXPECT_FALSE(slots.OnPadBit3());
  EXPECT_FALSE(slots.OnDown(false));
  EXPECT_TRUE(slots.OnDown(true));
  EXPECT_EQ(slots.cursor, 0);
}

// Read-only, the slot window shows an army of the realm's copy: decide
// only on a member whose file holds data, no OK row to walk to, and no
// clear or jump button.
TEST_F(EditArmyMenuCtrlTest, TheReadOnlySlotWindowShowsTheRealmsCopy) {
  ASSERT_TRUE(AllocateEditOfficerTable());
  RealmArmyRecord* copy = GetRealmArmy(GetEditOfficerTable(), 6);
  ASSERT_NE(copy, nullptr);
  for (int16_t& slot : copy->officers) slot = -1;
  copy->officers[0] = 2;  // a used file
  copy->officers[1] = 7;  // an empty file
  ASSERT_TRUE(SetArmyOfficer(1, 0));  // the current army is not the one shown
  CEditArmyBushouSlotSelWin window;
  window.cursor = kArmySlotOkRow;
  window.SetReadOnlyArmy(6);
  EXPECT_EQ(window.cursor, 0) << "no OK row to stand on";
  struct Case {
    int32_t row;
    int32_t officer;
    bool refused;
  } const cases[] = {{0, 2, false}, {1, 7, true}, {2, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    window.cursor = c.row;
    EXPECT_EQ(window.RowOfficer(c.row), c.officer);
    EXPECT_EQ(window.IsDecideRefused(), c.refused);
    EXPECT_EQ(window.OnDecide(), !c.refused);
    EXPECT_FALSE(window.OnPadBit20(true));
    EXPECT_FALSE(window.OnPadBit3());
  }
  window.cursor = 9;
  EXPECT_FALSE(window.OnDown(false));
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(window.cursor, 0) << "row 9 wraps to row 0";
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.cursor, 9);
  window.SetReadOnlyArmy(40);
  EXPECT_EQ(window.RowOfficer(0), -1) << "no army outside 0..39";
  ReleaseEditOfficerTable();
}

// Drawn without the screen's sheets: the army's texts are laid out from
// the panel's origin, and a panel without a record shows none of them.
TEST_F(EditArmyMenuCtrlTest, ThePanelDrawsTheArmyOnlyWhileItHasOne) {
  ASSERT_NE(ctrl_.info.record, nullptr);
  ctrl_.info.DrawContents();
  for (int32_t i = 0; i < kArmyInfoLabelCount; ++i) EXPECT_FALSE(ctrl_.info.labels[i].IsHidden()) << i;
  for (int32_t i = 0; i < kArmyInfoValueCount; ++i) EXPECT_FALSE(ctrl_.info.values[i].IsHidden()) << i;
  ctrl_.info.record = nullptr;
  ctrl_.info.DrawContents();
  EXPECT_FALSE(ctrl_.info.labels[0].IsHidden());
  for (int32_t i = 0; i < kArmyInfoValueCount; ++i) EXPECT_TRUE(ctrl_.info.values[i].IsHidden()) << i;
}

// A sub-editor's camera request does not outlive it: back on the menu the
// viewer is asked for its plain camera again.
TEST_F(EditArmyMenuCtrlTest, ReturningFromASubEditorDropsItsCameraRequest) {
  Event(ARMY_MENU_HORSE, kArmyEventDecide);
  ASSERT_EQ(ctrl_.inputChild, &ctrl_.horse);
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->cameraPreset = 4;
  viewer->cameraFlags = 257;
  ctrl_.horse.OnListEvent(kArmyEventCancel);
  ASSERT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(viewer->cameraPreset, 0);
  EXPECT_EQ(viewer->cameraFlags, 0);
  EXPECT_EQ(world_.help, kArmyMenuHelpDefault);
}

// Opening the soldier or horse selector over the edit viewer (kind 12)
// lets the player turn the model but not zoom or fix the distance; the
// banner selector and the other gallery kinds leave the camera's controls
// as they were.
TEST_F(EditArmyMenuCtrlTest, ModelSelectorsSetTheEditViewersControls) {
  struct Case {
    const char* name;
    int32_t viewKind;
    int32_t item;
    uint8_t input, zoom, toggle;  // the module's bytes once opened
  } const cases[] = {
      {"soldier on the edit viewer", 12, ARMY_MENU_SOLDIER, 1, 0, 0},
      {"horse on the edit viewer", 12, ARMY_MENU_HORSE, 1, 0, 0},
      {"banner on the edit viewer", 12, ARMY_MENU_BANNER, 0, 1, 1},
      {"soldier on the gallery camera", 4, ARMY_MENU_SOLDIER, 0, 1, 1},
  };
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  CView camera;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateViewModule(0, slots, c.viewKind, &camera);
    auto* gallery = dynamic_cast<CViewModuleGallery*>(slots->active[0]);
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(gallery->inputEnabled, 0);
    ASSERT_EQ(gallery->zoomEnabled, 1);
    ASSERT_EQ(gallery->toggleEnabled, 1);
    Event(c.item, kArmyEventDecide);
    ASSERT_NE(ctrl_.inputChild, &ctrl_.menu);
    EXPECT_EQ(gallery->inputEnabled, c.input);
    EXPECT_EQ(gallery->zoomEnabled, c.zoom);
    EXPECT_EQ(gallery->toggleEnabled, c.toggle);
    auto* selector = dynamic_cast<CEditArmyDesignSelCtrl*>(ctrl_.inputChild);
    ASSERT_NE(selector, nullptr);
    selector->OnListEvent(kArmyEventCancel);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.menu);
  }
  DestroyViewModuleSlots();
}

}  // namespace edit_army_menu_ctrl_test
