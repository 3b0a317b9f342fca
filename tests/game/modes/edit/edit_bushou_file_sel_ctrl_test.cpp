// The officer file list's controller: what decide does on a used and an
// unused slot, the delete and mark buttons, and leaving, with the system
// save first when anything changed (its start waiting for an earlier
// request), and the exchange let go at tear-down.

#include "game/modes/edit/edit_bushou_file_sel_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/ranking_manager.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/save/save_services.h"
#include "game/data/save/save_shell_services.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_menu_work.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/data/save/save_manager_fixture.h"
#include "tests/game/modes/edit/edit_officer_maker.h"
#include "tests/game/modes/edit/held_save_request.h"
#include "tests/support/scoped_services.h"

namespace edit_bushou_file_sel_ctrl_test {

std::string SlotName(int32_t slot) {
  char name[16] = {};
  (void)GetEditOfficerName(&GetEditTableOfficer(slot)->data, name, sizeof name);
  return name;
}
// The list's cursor on slot n of the first category (0..9), the mode kept.
void MoveCursorTo(CEditBushouFileSelCtrl* ctrl, int32_t n) {
  for (int32_t i = 0; i < 10; ++i) (void)ctrl->list.OnUp(false);
  for (int32_t i = 0; i < n; ++i) (void)ctrl->list.OnDown(false);
  ASSERT_EQ(ctrl->CurrentSlot(), n);
}
// Command `command` chosen on the command window the list opened.
void ChooseCommand(CEditBushouFileSelCtrl* ctrl, int32_t command) {
  ctrl->OnFileListEvent(EDIT_FILE_LIST_COMMANDS);
  ASSERT_EQ(ctrl->inputChild, &ctrl->commands);
  ctrl->commands.column = command / kFileCommandRows;
  ctrl->commands.row = command % kFileCommandRows;
  ASSERT_TRUE(ctrl->commands.OnDecide());
}

struct FileWorld {
  std::vector<int32_t> sounds;
  std::vector<int32_t> owners;
  int32_t questions = 0;
  int32_t notices = 0;
  int32_t answer = 0;
  void* answerObject = nullptr;
  void (*answerFunction)(void*) = nullptr;
};
FileWorld* g_world = nullptr;

class EditBushouFileSelCtrlTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    g_world = &world_;
    ui_->playSystemSe = [](int32_t id, float) { g_world->sounds.push_back(id); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { g_world->owners.push_back(id); };
    ui_->openFrameQuestion = [](const char*, int32_t, int32_t) {
      ++g_world->questions;
      return true;
    };
    ui_->openFrameNotice = [](const char*, int32_t) {
      ++g_world->notices;
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      g_world->answerObject = object;
      g_world->answerFunction = function;
    };
    ui_->frameMessageAnswer = []() { return g_world->answer; };
    SetWindowCallback(&ctrl_, &ended_, [](void* owner) { ++*static_cast<int32_t*>(owner); });
    ctrl_.SetUp();
    ctrl_.Open(1, 0, 0);
  }
  void TearDown() override {
    ctrl_.TearDown();
    // The request ends for the tests after this one.
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    // Nor is the officer the files put on show left on the shared viewer.
    *GetModelViewerContext() = ModelViewerContext{};
    g_world = nullptr;
    EditWorkFixture::TearDown();
  }

  static void Use(int32_t slot) {
    EditOfficerRecord* record = GetEditTableOfficer(slot);
    EditOfficer::InitWithParts(record);
    SetEditOfficerInUse(&record->data, true);
  }
  static bool Used(int32_t slot) { return IsEditOfficerInUse(&GetEditTableOfficer(slot)->data); }
  void Answer(int32_t answer) {
    ASSERT_NE(world_.answerFunction, nullptr);
    world_.answer = answer;
    world_.answerFunction(world_.answerObject);
  }

  FileWorld world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CEditBushouFileSelCtrl ctrl_;
  int32_t ended_ = 0;
};

TEST_F(EditBushouFileSelCtrlTest, OpenShowsTheFirstSlotAndItsOwner) {
  struct Case {
    const char* what;
    bool used;
    int32_t owner;
  };
  const Case cases[] = {{"empty", false, kFileOwnerBrowseEmpty}, {"used", true, kFileOwnerBrowseUsed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.used) Use(0);
    ctrl_.Open(0, 0, 0);
    EXPECT_EQ(ctrl_.sel.viewerSlot, -1);
    world_.owners.clear();
    ctrl_.Open(1, 0, 0);
    EXPECT_EQ(ctrl_.CurrentSlot(), 0);
    EXPECT_EQ(ctrl_.sel.open, 1);
    EXPECT_EQ(ctrl_.sel.viewerSlot, 0);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
    ASSERT_FALSE(world_.owners.empty());
    EXPECT_EQ(world_.owners.back(), c.owner);
  }
}

// Decide on a used slot edits it; on an empty one the gender menu asks
// first, and its choice makes the slot a new officer of that gender.
TEST_F(EditBushouFileSelCtrlTest, DecideOpensTheEditorOnAUsedOrANewOfficer) {
  struct Case {
    const char* what;
    bool used;
    int32_t genderEvent;  // 0: no gender menu
    int32_t genderItem;
    bool editor;
    bool female;
  };
  const Case cases[] = {
      {"used slot", true, 0, 0, true, false},
      {"new male", false, 1, 0, true, false},
      {"new female", false, 1, 1, true, true},
      {"gender cancelled", false, 2, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl_.TearDown();
    ctrl_.SetUp();
    ctrl_.Open(1, 0, 0);
    GetEditTableOfficer(0)->data = EditOfficerData{};
    if (c.used) Use(0);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    if (c.genderEvent != 0) {
      ASSERT_EQ(ctrl_.inputChild, &ctrl_.genderMenu);
      EXPECT_FALSE(Used(0)) << "nothing is made before the choice";
      ctrl_.genderMenu.m_cursor[0] = c.genderItem;
      ctrl_.genderMenu.m_cursor[1] = c.genderItem;
      ctrl_.OnGenderMenuEvent(c.genderEvent);
      EXPECT_EQ(ctrl_.genderMenu.hidden, 1);
    }
    EXPECT_EQ(ctrl_.editorOpen, c.editor ? 1 : 0);
    EXPECT_EQ(ctrl_.IsChild(&ctrl_.editor), c.editor);
    EXPECT_EQ(Used(0), c.used || c.editor);
    if (!c.editor) {
      EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
      continue;
    }
    EXPECT_EQ((GetEditOfficerFlags(&GetEditTableOfficer(0)->data) & 0x2) != 0, c.female);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.editor);
    EXPECT_EQ(GetSelectedEditOfficer(), 0);
    // List events are not heard while the editor is open.
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    EXPECT_EQ(ended_, 0);
    ctrl_.OnOfficerEditorEnded();
    EXPECT_EQ(ctrl_.editorOpen, 0);
    EXPECT_FALSE(ctrl_.IsChild(&ctrl_.editor));
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  }
}

TEST_F(EditBushouFileSelCtrlTest, DeleteAsksAndEmptiesOnlyADeletableSlotOnYes) {
  struct Case {
    const char* what;
    bool used;
    bool marked;
    int32_t answer;  // 0: nothing asked
    int32_t notices;
    bool usedAfter;
  };
  const Case cases[] = {
      {"yes", true, false, 2, 0, false},
      {"no", true, false, 3, 0, true},
      {"marked", true, true, 0, 1, true},
      {"empty", false, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl_.TearDown();
    ctrl_.SetUp();
    ctrl_.Open(1, 0, 0);
    world_ = FileWorld{};
    GetEditTableOfficer(0)->data = EditOfficerData{};
    if (c.used) Use(0);
    if (c.marked) {
      ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_OFFICER, 0, true, false));
    }
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DELETE);
    EXPECT_EQ(world_.questions, c.answer != 0 ? 1 : 0);
    EXPECT_EQ(world_.notices, c.notices);
    if (c.answer != 0) Answer(c.answer);
    EXPECT_EQ(Used(0), c.usedAfter);
    EXPECT_EQ(ctrl_.sel.changed, c.answer == 2 ? 1 : 0);
  }
}

// The edit menu's already-used marks are rebuilt by the set-up and by a
// delete, which frees the deleted officer's character.
TEST_F(EditBushouFileSelCtrlTest, TheUsedCharacterMarksFollowTheSetUpAndADelete) {
  EditMenuWork* work = CreateEditMenuWork();
  ASSERT_NE(work, nullptr);
  SetRootOfficerCharacter(100, 500);
  work->entryOfficers[0] = 100;
  Use(0);
  GetEditTableOfficer(0)->data.reference = 500;
  ctrl_.TearDown();
  ctrl_.SetUp();
  ctrl_.Open(1, 0, 0);
  EXPECT_EQ(work->used[0], 1);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DELETE);
  Answer(2);
  ASSERT_FALSE(Used(0));
  EXPECT_EQ(work->used[0], 0);
  ReleaseEditMenuWork();
}

// The answer comes frames after the question: a slot marked meanwhile is
// kept.
TEST_F(EditBushouFileSelCtrlTest, ASlotMarkedBeforeTheAnswerIsKept) {
  Use(0);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DELETE);
  ASSERT_EQ(world_.questions, 1);
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_OFFICER, 0, true, false));
  Answer(2);
  EXPECT_TRUE(Used(0));
  EXPECT_EQ(ctrl_.sel.changed, 0);
}

TEST_F(EditBushouFileSelCtrlTest, MarkTurnsAUsedSlotsMarkOver) {
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_MARK);
  EXPECT_FALSE(IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, 0)) << "an empty slot has no mark";
  EXPECT_EQ(ctrl_.sel.changed, 0);
  Use(0);
  for (const bool marked : {true, false}) {
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_MARK);
    EXPECT_EQ(IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, 0), marked);
    EXPECT_EQ(ctrl_.sel.changed, 1);
  }
  // Outside browse mode the button does nothing.
  ctrl_.sel.mode = EDIT_BUSHOU_FILE_COPY_SOURCE;
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_MARK);
  EXPECT_FALSE(IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, 0));
}

TEST_F(EditBushouFileSelCtrlTest, LeavingSavesFirstOnlyAfterAChange) {
  struct Case {
    const char* what;
    bool changed;
  };
  const Case cases[] = {{"unchanged", false}, {"changed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ended_ = 0;
    ctrl_.sel.changed = c.changed ? 1 : 0;
    GetSaveRequest()->requestKind = 9;
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    EXPECT_EQ(ended_, c.changed ? 0 : 1);
    EXPECT_EQ(ctrl_.sel.savePending, c.changed ? 1 : 0);
    EXPECT_EQ(GetSaveRequest()->requestKind, c.changed ? 0 : 9) << "the system save is request kind 0";
    if (!c.changed) continue;
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    EXPECT_EQ(ended_, 0) << "no list event while the save runs";
    GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
    ctrl_.OnUpdate();
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(ctrl_.sel.savePending, 0);
    EXPECT_EQ(ctrl_.sel.changed, 0);
  }
}

// A save asked for while an earlier request still waits on a platform
// message starts once that request can end; the list closes after it.
TEST_F(EditBushouFileSelCtrlTest, ARefusedSaveStartIsTriedAgain) {
  HeldSaveRequest held;
  SaveRequest* request = held.request;
  ctrl_.sel.changed = 1;
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
  EXPECT_EQ(ctrl_.saveStartPending, 1);
  for (int32_t frame = 0; frame < 3; ++frame) ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.saveStartPending, 1);
  EXPECT_EQ(request->requestKind, 5) << "the earlier request still runs";
  held.shell.open = false;
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.saveStartPending, 0);
  EXPECT_EQ(request->requestKind, 0);
  EXPECT_EQ(ended_, 0);
  request->outcome = SAVE_OUTCOME_SUCCEEDED;
  ctrl_.OnUpdate();
  EXPECT_EQ(ended_, 1);
}

TEST_F(EditBushouFileSelCtrlTest, TearDownLetsARunningExchangeGo) {
  ctrl_.exchange.uploadRunning = 1;
  ctrl_.exchange.uploadStep = 3;
  ctrl_.TearDown();
  EXPECT_EQ(ctrl_.exchange.uploadRunning, 0);
  EXPECT_EQ(ctrl_.exchange.buffer, nullptr);
  ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.exchange.uploadStep, kExchangeIdle);
  ctrl_.SetUp();
}

// A question still up when the list is torn down is answered into nothing:
// the answer comes through the frame, after the list has gone.
TEST_F(EditBushouFileSelCtrlTest, AnAnswerAfterTearDownChangesNothing) {
  Use(0);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DELETE);
  ASSERT_EQ(world_.questions, 1);
  ctrl_.TearDown();
  Answer(2);
  EXPECT_TRUE(Used(0));
  EXPECT_EQ(ctrl_.sel.changed, 0);
  ctrl_.SetUp();
}

// A test battle is asked only from browse, with the viewer's model loaded
// and no preview pending; a yes on a used slot ends the list with the
// request set.
TEST_F(EditBushouFileSelCtrlTest, ATestBattleIsAskedOnlyOnALoadedOfficer) {
  struct Case {
    const char* what;
    bool loaded;
    bool pending;
    int32_t mode;
    int32_t answer;  // 0: nothing asked
    int32_t request;
  };
  const Case cases[] = {
      {"yes", true, false, EDIT_BUSHOU_FILE_BROWSE, 2, 0},
      {"no", true, false, EDIT_BUSHOU_FILE_BROWSE, 3, -1},
      {"model loading", false, false, EDIT_BUSHOU_FILE_BROWSE, 0, -1},
      {"preview pending", true, true, EDIT_BUSHOU_FILE_BROWSE, 0, -1},
      {"copy mode", true, false, EDIT_BUSHOU_FILE_COPY_SOURCE, 0, -1},
  };
  static bool s_loaded = false;
  ui_->modelViewer = []() {
    UiModelViewerState state;
    state.exists = true;
    state.loaded = s_loaded;
    return state;
  };
  Use(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_ = FileWorld{};
    ended_ = 0;
    ctrl_.sel.testBattleSlot = -1;
    ctrl_.sel.mode = c.mode;
    ctrl_.sel.previewPending = c.pending ? 1 : 0;
    s_loaded = c.loaded;
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_TEST_BATTLE);
    EXPECT_EQ(world_.questions, c.answer != 0 ? 1 : 0);
    if (c.answer != 0) Answer(c.answer);
    EXPECT_EQ(ctrl_.sel.testBattleSlot, c.request);
    EXPECT_EQ(ended_, c.request >= 0 ? 1 : 0);
  }
}

// A cursor move shows the slot's sheet at once but loads its model only
// after the cursor has rested for 15 frames and the viewer is idle.
TEST_F(EditBushouFileSelCtrlTest, ThePreviewWaitsForTheCursorToRest) {
  ui_->modelViewer = []() {
    UiModelViewerState state;
    state.loaded = true;
    return state;
  };
  Use(1);
  (void)ctrl_.list.OnDown(false);
  ctrl_.OnFileListEvent(13);
  EXPECT_EQ(ctrl_.sel.previewPending, 1);
  EXPECT_EQ(ctrl_.sel.viewerSlot, 0) << "the viewer still shows the slot it had";
  int32_t frames = 0;
  while (ctrl_.sel.previewPending != 0 && frames < 64) {
    ctrl_.OnUpdate();
    ++frames;
  }
  EXPECT_EQ(ctrl_.sel.viewerSlot, 1);
  EXPECT_EQ(GetSelectedEditOfficer(), 1);
  EXPECT_GE(frames * GetStepTicks(), kFilePreviewRestFrames);
}

// Upload and download: the tag window opens on the picked slot (upload
// presets the officer's gender tag; a download over a used slot asks
// first), its decide starts the machine and, with no store, the machine
// ends and gives the list back; its cancel starts nothing.
TEST_F(EditBushouFileSelCtrlTest, TheExchangeCommandsOpenTheTagsAndStartTheMachine) {
  struct Case {
    const char* what;
    int32_t command;
    bool used;
    int32_t answer;  // 0: nothing asked
    bool tagsOpen;
    bool decideTags;
  };
  const Case cases[] = {
      {"upload", 5, true, 0, true, true},
      {"upload cancelled", 5, true, 0, true, false},
      {"upload of an empty slot", 5, false, 0, false, false},
      {"download to an empty slot", 6, false, 0, true, true},
      {"download over a used slot, yes", 6, true, 2, true, true},
      {"download over a used slot, no", 6, true, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl_.Open(1, 0, 0);
    world_ = FileWorld{};
    GetEditTableOfficer(3)->data = EditOfficerData{};
    if (c.used) {
      (void)MakeUsedEditOfficer(3, "Cc");
      SetEditOfficerBodyVariant(&GetEditTableOfficer(3)->data, true);
    }
    MoveCursorTo(&ctrl_, 3);
    ChooseCommand(&ctrl_, c.command);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    EXPECT_EQ(world_.questions, c.answer != 0 ? 1 : 0);
    if (c.answer != 0) Answer(c.answer);
    EXPECT_EQ(ctrl_.inputChild == &ctrl_.tags, c.tagsOpen);
    if (!c.tagsOpen) {
      EXPECT_EQ(ctrl_.sel.firstPick, -1);
      continue;
    }
    EXPECT_EQ(ctrl_.GetExchangeSlot(), 3);
    EXPECT_EQ(ctrl_.tags.upload, c.command == 5 ? 1 : 0);
    if (c.command == 5) {
      EXPECT_EQ(ctrl_.sel.tagWords[0], 1) << "the officer's gender";
      EXPECT_EQ(ctrl_.sel.tagWords[1], 0);
    }
    if (c.decideTags) {
      ASSERT_TRUE(ctrl_.tags.OnDecide());
      EXPECT_EQ(c.command == 5 ? ctrl_.exchange.uploadRunning : ctrl_.exchange.downloadRunning, 1);
      for (int32_t frame = 0; frame < 32 && (ctrl_.exchange.uploadRunning | ctrl_.exchange.downloadRunning); ++frame) {
        ctrl_.OnUpdate();
      }
      EXPECT_EQ(ctrl_.exchange.uploadRunning | ctrl_.exchange.downloadRunning, 0);
      EXPECT_EQ(ctrl_.help.textId, c.command == 5 ? 3379 : 3376) << "the help of the mode the finish leaves";
    } else {
      ASSERT_TRUE(ctrl_.tags.OnCancel());
      EXPECT_EQ(ctrl_.exchange.uploadRunning | ctrl_.exchange.downloadRunning, 0);
    }
    EXPECT_EQ(ctrl_.tags.hidden, 1);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
    EXPECT_EQ(ctrl_.sel.firstPick, -1);
    EXPECT_EQ(SlotName(3), c.used ? "Cc" : "") << "nothing was fetched";
  }
}

// The download tags are the download's own: every tag "any" at first, then
// what the window was left showing, whatever an upload preset meanwhile
// from its officer.
TEST_F(EditBushouFileSelCtrlTest, TheDownloadKeepsItsOwnTagsApartFromTheUploads) {
  struct Step {
    int32_t slot;
    int32_t command;  // 5 upload, 6 download
    int32_t shown[3];
    bool stepRight;  // tag 0 one up before the window is cancelled
  };
  const Step steps[] = {
      {3, 5, {1, 0, 0}, true},   // the officer's gender, then 0 and 0
      {4, 6, {2, 4, 4}, true},   // "any" wraps to 0 in a download
      {3, 5, {1, 0, 0}, false},  // the upload presets again
      {4, 6, {0, 4, 4}, false},  // the download's last choice
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command * 10 + step.shown[0]);
    // Opened afresh each time: the list's reset keeps both sets of tags.
    ctrl_.Open(1, 0, 0);
    (void)MakeUsedEditOfficer(3, "Cc");
    SetEditOfficerBodyVariant(&GetEditTableOfficer(3)->data, true);
    GetEditTableOfficer(4)->data = EditOfficerData{};
    MoveCursorTo(&ctrl_, step.slot);
    ChooseCommand(&ctrl_, step.command);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.tags);
    ASSERT_EQ(ctrl_.tags.tags, ctrl_.sel.tagWords);
    for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(ctrl_.sel.tagWords[row], step.shown[row]) << row;
    if (step.stepRight) {
      EXPECT_TRUE(ctrl_.tags.OnRight(true));
    }
    ASSERT_TRUE(ctrl_.tags.OnCancel());
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.list);
  }
}

// The download list offered over three entries: its window takes the
// input in the file list's place; a cursor move onto a listed entry makes
// the preview wait again and puts away the one shown, a move past the
// entries does not; cancel lets the machine finish back on the file list.
TEST_F(EditBushouFileSelCtrlTest, TheDownloadListWindowTakesTheMovesAndTheCancel) {
  // The list's lines are those of the leaderboard manager's request.
  struct RankingGuard {
    ~RankingGuard() { DestroyRankingManager(); }
  } guard;
  CRankingManager* ranking = CreateRankingManager();
  ASSERT_NE(ranking, nullptr);
  ranking->SetDownloadBoard(0, 100, 0);
  EditExchangeMachine& machine = ctrl_.exchange;
  ctrl_.sel.mode = EDIT_BUSHOU_FILE_DOWNLOAD;
  machine.downloadRunning = 1;
  machine.downloadStep = 6;
  machine.entryCount = 3;
  world_.owners.clear();
  ctrl_.OpenExchangeList(3);
  EXPECT_EQ(world_.owners, std::vector<int32_t>{105}) << "the frame speaks of the download list";
  EXPECT_EQ(ctrl_.help.textId, 3378);
  EXPECT_TRUE(ctrl_.help.IsShown());
  ASSERT_EQ(ctrl_.inputChild, &ctrl_.downloads);
  EXPECT_EQ(ctrl_.downloads.hidden, 0);
  EXPECT_EQ(ctrl_.downloads.listObject.lines[0].machine, &machine);
  EXPECT_EQ(ctrl_.downloads.GetCurrentItem(), 0);

  struct Case {
    int32_t line;
    bool restarts;
  };
  const Case cases[] = {{2, true}, {0, true}, {3, false}, {99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    machine.previewPending = 0;
    machine.previewTimer = 9;
    GetModelViewerContext()->visible = 1;
    ctrl_.OnDownloadListEvent(14, c.line);
    EXPECT_EQ(ctrl_.GetExchangeListLine(), c.line);
    EXPECT_EQ(machine.previewPending, c.restarts ? 1 : 0);
    EXPECT_EQ(machine.previewTimer, c.restarts ? 0 : 9);
    EXPECT_EQ(GetModelViewerContext()->visible, c.restarts ? 0 : 1);
  }

  // Decide is the controller's to sound: the window stays silent.
  int32_t decideSound = 0;
  ctrl_.downloads.GetDecideSound(&decideSound);
  EXPECT_EQ(decideSound, -1);

  // The window's own report carries the line under its cursor.
  ASSERT_TRUE(ctrl_.downloads.OnDown(false));
  ctrl_.downloads.eventHandler(ctrl_.downloads.eventTarget, 14);
  EXPECT_EQ(ctrl_.GetExchangeListLine(), 1);

  ctrl_.downloads.eventHandler(ctrl_.downloads.eventTarget, 2);
  EXPECT_EQ(machine.downloadStep, kExchangeIdle);
  EXPECT_EQ(machine.chosenEntry, -1);
  EXPECT_EQ(ctrl_.downloads.hidden, 1);
  EXPECT_NE(ctrl_.inputChild, &ctrl_.downloads);
  ctrl_.OnUpdate();
  EXPECT_EQ(machine.downloadRunning, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list) << "the finish gives the file list back";
  EXPECT_EQ(ctrl_.help.textId, 3376) << "choosing where a download goes";
  EXPECT_TRUE(ctrl_.help.IsShown());
  ctrl_.OnDownloadListEvent(14, 1);
  EXPECT_EQ(machine.previewPending, 0) << "a list no longer offered takes no moves";
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
  EXPECT_FALSE(ctrl_.help.IsShown()) << "browsing has no exchange help";

  // Nor does a list closed, or opened afresh, in the download-target mode.
  for (const int32_t open : {0, 1}) {
    SCOPED_TRACE(open);
    ctrl_.sel.mode = EDIT_BUSHOU_FILE_DOWNLOAD;
    ctrl_.help.textId = 3376;
    ctrl_.help.Activate(kTransitionOpenAtOnce);
    ctrl_.Open(open, 0, 0);
    EXPECT_FALSE(ctrl_.help.IsShown());
  }
}

// Decide on a listed download entry takes it with the wait shown and the
// list put away; decide past the entries is refused and keeps the list.
// The machines' system texts open as frame notices.
TEST_F(EditBushouFileSelCtrlTest, ADecidedDownloadEntryShowsTheWaitAndAnEmptyLineIsRefused) {
  struct RankingGuard {
    ~RankingGuard() { DestroyRankingManager(); }
  } guard;
  CRankingManager* ranking = CreateRankingManager();
  ASSERT_NE(ranking, nullptr);
  ranking->SetDownloadBoard(0, 100, 0);
  EditExchangeMachine& machine = ctrl_.exchange;
  ctrl_.sel.mode = EDIT_BUSHOU_FILE_DOWNLOAD;
  machine.downloadRunning = 1;
  machine.downloadStep = 6;
  machine.entryCount = 3;
  ctrl_.OpenExchangeList(3);

  world_.sounds.clear();
  ctrl_.OnDownloadListEvent(1, 3);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{7}) << "an empty line";
  EXPECT_EQ(ctrl_.waitShown, 0);
  EXPECT_EQ(machine.downloadStep, 6);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.downloads);

  ctrl_.OnDownloadListEvent(1, 2);
  EXPECT_EQ(world_.sounds.back(), 3);
  EXPECT_EQ(ctrl_.waitShown, 1) << "the fetch runs under the wait box";
  EXPECT_EQ(machine.downloadStep, 7);
  EXPECT_EQ(machine.chosenEntry, 2);
  EXPECT_EQ(ctrl_.downloads.hidden, 1);
  EXPECT_NE(ctrl_.inputChild, &ctrl_.downloads);

  world_.notices = 0;
  ctrl_.ShowExchangeText(kExchangeReceivedText);
  EXPECT_EQ(world_.notices, 1);
  AbandonExchange(&machine);
}

// A list still offered when the controller is torn down goes with it,
// and so does its help line: neither is left up for the next set-up.
TEST_F(EditBushouFileSelCtrlTest, TearDownPutsAwayAnOfferedListAndItsHelp) {
  ctrl_.sel.mode = EDIT_BUSHOU_FILE_DOWNLOAD;
  ctrl_.exchange.downloadRunning = 1;
  ctrl_.exchange.downloadStep = 6;
  ctrl_.exchange.entryCount = 2;
  ctrl_.OpenExchangeList(2);
  ctrl_.ShowExchangeWait(true);
  ASSERT_TRUE(ctrl_.downloads.IsShown());
  ASSERT_TRUE(ctrl_.help.IsShown());
  ctrl_.TearDown();
  EXPECT_FALSE(ctrl_.downloads.IsShown());
  EXPECT_EQ(ctrl_.downloads.hidden, 1);
  EXPECT_FALSE(ctrl_.help.IsShown());
  ctrl_.SetUp();
  ctrl_.Open(1, 0, 0);
  EXPECT_FALSE(ctrl_.downloads.IsShown()) << "a new set-up offers nothing";
  EXPECT_FALSE(ctrl_.help.IsShown());
  EXPECT_EQ(ctrl_.waitShown, 0) << "nor the wait of the abandoned fetch";
}

// Copy and swap: the first pick, then the target; a used target asks
// first and only a yes changes it; the same slot twice is refused.
TEST_F(EditBushouFileSelCtrlTest, CopyAndSwapPickTwoSlotsAndAskBeforeOverwriting) {
  struct Case {
    const char* what;
    int32_t command;
    int32_t target;
    bool targetUsed;
    int32_t answer;  // 0: nothing asked
    const char* name0;
    const char* name1;
    int32_t modeAfter;
  };
  const Case cases[] = {
      {"copy onto an empty slot", 1, 1, false, 0, "Aa", "Aa", EDIT_BUSHOU_FILE_COPY_SOURCE},
      {"copy onto a used slot, yes", 1, 1, true, 2, "Aa", "Aa", EDIT_BUSHOU_FILE_COPY_SOURCE},
      {"copy onto a used slot, no", 1, 1, true, 3, "Aa", "Bb", EDIT_BUSHOU_FILE_COPY_TARGET},
      {"copy onto itself", 1, 0, true, 0, "Aa", "Bb", EDIT_BUSHOU_FILE_COPY_TARGET},
      {"swap with an empty slot", 2, 1, false, 0, "", "Aa", EDIT_BUSHOU_FILE_SWAP_FIRST},
      {"swap with a used slot, yes", 2, 1, true, 2, "Bb", "Aa", EDIT_BUSHOU_FILE_SWAP_FIRST},
      {"swap with a used slot, no", 2, 1, true, 3, "Aa", "Bb", EDIT_BUSHOU_FILE_SWAP_SECOND},
      {"swap with itself", 2, 0, true, 0, "Aa", "Bb", EDIT_BUSHOU_FILE_SWAP_SECOND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl_.Open(1, 0, 0);
    world_ = FileWorld{};
    ctrl_.sel.changed = 0;
    (void)MakeUsedEditOfficer(0, "Aa");
    GetEditTableOfficer(1)->data = EditOfficerData{};
    if (c.targetUsed) (void)MakeUsedEditOfficer(1, "Bb");
    MoveCursorTo(&ctrl_, 0);
    ChooseCommand(&ctrl_, c.command);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    EXPECT_EQ(ctrl_.sel.firstPick, 0);
    MoveCursorTo(&ctrl_, c.target);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    EXPECT_EQ(world_.questions, c.answer != 0 ? 1 : 0);
    if (c.answer != 0) Answer(c.answer);
    EXPECT_EQ(SlotName(0), c.name0);
    EXPECT_EQ(SlotName(1), c.name1);
    const bool done = c.target != 0 && c.answer != 3;
    EXPECT_EQ(ctrl_.sel.changed, done ? 1 : 0);
    EXPECT_EQ(ctrl_.sel.mode, c.modeAfter);
    if (done) {
      EXPECT_EQ(ctrl_.sel.firstPick, -1);
      EXPECT_EQ(ctrl_.sel.secondPick, -1);
    }
    if (done && c.command == 1) {
      EXPECT_EQ(GetEditTableOfficer(1)->data.reference, -1) << "a copy is linked to no character";
      EXPECT_FALSE(IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, 1));
    }
  }
}

// An officer an army names keeps its slot: delete and swap refuse it, and
// a swap asked before an army took the officer is not made on the answer.
TEST_F(EditBushouFileSelCtrlTest, AnOfficerAnArmyNamesKeepsItsSlot) {
  const auto enlist = [](int32_t officer) {
    EditArmyRecord* army = GetEditTableArmy(0);
    InitEditArmyRecord(army);
    SetEditArmyInUse(army, true);
    SetEditArmyOfficer(army, 0, officer);
    RebuildArmyReferenceLists();
    ASSERT_TRUE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, officer));
  };
  struct Case {
    const char* what;
    int32_t command;        // -1: delete from browse
    int32_t armyBefore;     // officer in the army before the picks, -1 none
    bool armyBeforeAnswer;  // the army takes slot 0 while the question is up
  };
  const Case cases[] = {
      {"delete", -1, 0, false},
      {"swap first pick", 2, 0, false},
      {"swap second pick", 2, 1, false},
      {"swap answered after the army took it", 2, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl_.Open(1, 0, 0);
    world_ = FileWorld{};
    (void)MakeUsedEditOfficer(0, "Aa");
    (void)MakeUsedEditOfficer(1, "Bb");
    InitEditArmyRecord(GetEditTableArmy(0));
    RebuildArmyReferenceLists();
    if (c.armyBefore >= 0) enlist(c.armyBefore);
    MoveCursorTo(&ctrl_, 0);
    if (c.command < 0) {
      ctrl_.OnFileListEvent(EDIT_FILE_LIST_DELETE);
    } else {
      ChooseCommand(&ctrl_, c.command);
      ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
      MoveCursorTo(&ctrl_, 1);
      ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    }
    if (c.armyBeforeAnswer) {
      ASSERT_EQ(world_.questions, 1);
      enlist(0);
      Answer(2);
    } else {
      EXPECT_EQ(world_.questions, 0) << "refused, not asked";
      EXPECT_EQ(world_.notices, 1);
    }
    EXPECT_EQ(SlotName(0), "Aa");
    EXPECT_EQ(SlotName(1), "Bb");
    EXPECT_EQ(ctrl_.sel.changed, 0);
  }
}

// Cancel in a second pick goes back to the first; in a first pick back to
// browse, with the system save when something changed meanwhile.
TEST_F(EditBushouFileSelCtrlTest, CancelStepsBackOutOfTheCommandModes) {
  struct Case {
    const char* what;
    int32_t mode;
    bool changed;
    int32_t modeAfter;
    bool saving;
  };
  const Case cases[] = {
      {"copy target", EDIT_BUSHOU_FILE_COPY_TARGET, true, EDIT_BUSHOU_FILE_COPY_SOURCE, false},
      {"swap second", EDIT_BUSHOU_FILE_SWAP_SECOND, false, EDIT_BUSHOU_FILE_SWAP_FIRST, false},
      {"copy source unchanged", EDIT_BUSHOU_FILE_COPY_SOURCE, false, EDIT_BUSHOU_FILE_BROWSE, false},
      {"swap first changed", EDIT_BUSHOU_FILE_SWAP_FIRST, true, EDIT_BUSHOU_FILE_BROWSE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ended_ = 0;
    ctrl_.sel.mode = c.mode;
    ctrl_.sel.firstPick = 4;
    ctrl_.sel.changed = c.changed ? 1 : 0;
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    EXPECT_EQ(ctrl_.sel.mode, c.modeAfter);
    EXPECT_EQ(ctrl_.sel.firstPick, -1);
    EXPECT_EQ(ctrl_.sel.savePending, c.saving ? 1 : 0);
    EXPECT_EQ(ended_, 0) << "only browse leaves";
    if (!c.saving) continue;
    GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
    ctrl_.OnUpdate();
    EXPECT_EQ(ctrl_.sel.savePending, 0);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list) << "the list is in front again";
    EXPECT_EQ(ended_, 0);
  }
}

// Each command's mode shows its line on the help window; the two-step
// modes change it with the pick and give it back on cancel; browse has
// none.
TEST_F(EditBushouFileSelCtrlTest, TheHelpLineFollowsTheCommandAndItsPicks) {
  const struct {
    int32_t command;
    int32_t mode;
    int32_t help;
  } commands[] = {
      {0, EDIT_BUSHOU_FILE_LINK, 3368},
      {1, EDIT_BUSHOU_FILE_COPY_SOURCE, 3369}, {2, EDIT_BUSHOU_FILE_SWAP_FIRST, 3371},
      {5, EDIT_BUSHOU_FILE_UPLOAD, 3379},      {6, EDIT_BUSHOU_FILE_DOWNLOAD, 3376},
      {7, EDIT_BUSHOU_FILE_WRITE, 3383},       {8, EDIT_BUSHOU_FILE_READ, 3381},
      {9, EDIT_BUSHOU_FILE_IMPORT, 3381},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    ChooseCommand(&ctrl_, c.command);
    EXPECT_EQ(ctrl_.sel.mode, c.mode);
    EXPECT_EQ(ctrl_.help.textId, c.help);
    EXPECT_TRUE(ctrl_.help.IsShown());
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_BROWSE);
    EXPECT_FALSE(ctrl_.help.IsShown());
  }

  Use(0);
  Use(1);
  ChooseCommand(&ctrl_, 1);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(ctrl_.help.textId, 3370) << "the copy's target next";
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
  EXPECT_EQ(ctrl_.help.textId, 3369);
  EXPECT_TRUE(ctrl_.help.IsShown());
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);

  ChooseCommand(&ctrl_, 2);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(ctrl_.help.textId, 3372) << "the swap's second slot next";
  MoveCursorTo(&ctrl_, 2);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_SWAP_FIRST) << "swapped onto an empty slot at once";
  EXPECT_EQ(ctrl_.help.textId, 3371);
  EXPECT_TRUE(Used(2));
}

// Link (command 0): an unused slot is refused, a linked slot loses its
// link at once (marked changed), an unlinked one opens the character
// list over the officer list, which alone hears the pad until it closes.
TEST_F(EditBushouFileSelCtrlTest, LinkClearsALinkOrOpensTheCharacterList) {
  struct WorkGuard {
    ~WorkGuard() { ReleaseEditMenuWork(); }
  } guard;
  EditMenuWork* work = CreateEditMenuWork();
  ASSERT_NE(work, nullptr);
  SetRootOfficerCharacter(100, 500);
  work->entryOfficers[0] = 100;
  Use(0);
  Use(1);
  GetEditTableOfficer(1)->data.reference = 500;
  ChooseCommand(&ctrl_, 0);
  ASSERT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_LINK);

  MoveCursorTo(&ctrl_, 2);
  world_.sounds.clear();
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{7}) << "an unused slot";
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);

  MoveCursorTo(&ctrl_, 1);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(GetEditTableOfficer(1)->data.reference, -1);
  EXPECT_EQ(work->used[0], 0) << "the marks follow the cleared link";
  EXPECT_EQ(ctrl_.sel.changed, 1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_LINK);

  MoveCursorTo(&ctrl_, 0);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  ASSERT_EQ(ctrl_.linkSlot, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.linkList);
  ASSERT_EQ(ctrl_.linkList.GetCurrentItem(), 0);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
  EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_LINK) << "the officer list is not heard while the characters show";
  ctrl_.OnLinkListEvent(2);
  EXPECT_EQ(ctrl_.linkSlot, -1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_EQ(GetEditTableOfficer(0)->data.reference, -1) << "cancel links nothing";

  ctrl_.sel.changed = 0;
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  ctrl_.OnLinkListEvent(1);
  EXPECT_EQ(GetEditTableOfficer(0)->data.reference, 500) << "entry 0's character";
  EXPECT_EQ(work->used[0], 1);
  EXPECT_EQ(ctrl_.sel.changed, 1);
  EXPECT_EQ(ctrl_.linkSlot, -1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  ctrl_.OnLinkListEvent(1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list) << "a closed list hears nothing";

  // Slot 1 may not take the character slot 0 holds: refused, the list stays.
  MoveCursorTo(&ctrl_, 1);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  ASSERT_EQ(ctrl_.linkSlot, 1);
  world_.sounds.clear();
  ctrl_.OnLinkListEvent(1);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{7});
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.linkList);
  EXPECT_EQ(GetEditTableOfficer(1)->data.reference, -1);

  // Closing the files with the list open takes it away.
  ctrl_.Open(0, 0, 0);
  EXPECT_EQ(ctrl_.linkSlot, -1);
}

// The blend (command 3) has no officer blend to build its result with: it
// is refused and the list browses on, with no blend step started.
TEST_F(EditBushouFileSelCtrlTest, TheBlendCommandIsRefusedAndLeavesTheListBrowsing) {
  Use(0);
  world_.sounds.clear();
  ChooseCommand(&ctrl_, 3);
  EXPECT_EQ(world_.sounds.back(), 7);
  EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_BROWSE);
  EXPECT_EQ(ctrl_.sel.blendStep, -1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_EQ(ctrl_.sel.changed, 0);
}

// Rename (command 4): the keyboard opens on the slot's name; confirm
// stores the typed name whole within the field and marks the list changed
// (leaving then saves), cancel keeps the name; an unused slot is refused.
TEST_F(EditBushouFileSelCtrlTest, RenameNamesAUsedSlotOnTheKeyboard) {
  FillKeyboardServices(&ui_->keyboard);
  // Big5 characters (two bytes each).
  const std::string a = "\xA4\x40";
  const std::string b = "\xA4\x41";
  struct Case {
    const char* what;
    bool used;
    bool confirm;
    std::string typed;
    std::string named;
  };
  const Case cases[] = {
      {"confirmed", true, true, b + a + b, b + a + b},
      {"confirmed past the field", true, true, b + b + b + b + b + b + b + b, b + b + b + b + b + b},
      {"cancelled", true, false, b, a + a},
      {"unused slot", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditOfficerRecord* record = GetEditTableOfficer(3);
    *record = EditOfficerRecord{};
    if (c.used) {
      Use(3);
      ASSERT_TRUE(StoreEditText(record->data.name, kEditNameBytes, (a + a).c_str()));
    }
    ctrl_.sel.changed = 0;
    world_.sounds.clear();
    MoveCursorTo(&ctrl_, 3);
    ChooseCommand(&ctrl_, 4);
    if (!c.used) {
      EXPECT_EQ(ctrl_.renameSlot, -1);
      ASSERT_FALSE(world_.sounds.empty());
      EXPECT_EQ(world_.sounds.back(), kUiSeRefused);
      EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
      EXPECT_EQ(SlotName(3), "");
      continue;
    }
    ASSERT_EQ(ctrl_.inputChild, &ctrl_.rename);
    char shown[kEditNameTextBytes] = {};
    (void)ctrl_.rename.ReadKeyboard(shown);
    EXPECT_EQ(std::string(shown), a + a) << "the keyboard starts on the slot's name";
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    EXPECT_EQ(ended_, 0) << "the list hears nothing while the keyboard is open";
    ClearKeyboardText(&ctrl_.rename.keyboard.keyboard);
    (void)SetKeyboardText(&ctrl_.rename.keyboard.keyboard, c.typed.c_str());
    ctrl_.rename.keyboard.keyboard.Finish(c.confirm ? kKeyboardConfirmed : kKeyboardCancelled);
    EXPECT_EQ(ctrl_.renameSlot, -1);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
    EXPECT_EQ(SlotName(3), c.named);
    EXPECT_EQ(record->data.name[kEditNameBytes - 1], 0);
    EXPECT_EQ(ctrl_.sel.changed, c.confirm ? 1 : 0);
  }
  // A confirmed rename is saved on leaving.
  Use(3);
  ctrl_.sel.changed = 0;
  ChooseCommand(&ctrl_, 4);
  ctrl_.rename.keyboard.keyboard.Finish(kKeyboardConfirmed);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
  EXPECT_EQ(ctrl_.sel.savePending, 1);
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  ctrl_.OnUpdate();
  EXPECT_EQ(ended_, 1);
}

// The keyboard frames the officer for naming; the list gets back the
// framing it had however the rename ends (confirmed, cancelled, the list
// torn down (-1) or closed (-2) under it), and no keyboard is left behind.
TEST_F(EditBushouFileSelCtrlTest, RenameGivesTheListBackItsCamera) {
  FillKeyboardServices(&ui_->keyboard);
  const int ends[] = {kKeyboardConfirmed, kKeyboardCancelled, -1, -2};
  for (const int end : ends) {
    SCOPED_TRACE(end);
    Use(3);
    MoveCursorTo(&ctrl_, 3);
    ModelViewerContext* viewer = GetModelViewerContext();
    viewer->cameraPreset = 0;
    viewer->cameraFlags = 257;
    ChooseCommand(&ctrl_, 4);
    ASSERT_EQ(ctrl_.renameSlot, 3);
    if (end == -1) {
      ctrl_.TearDown();
    } else if (end == -2) {
      ctrl_.Open(0, 0, 0);
    } else {
      ctrl_.rename.keyboard.keyboard.Finish(end);
    }
    EXPECT_EQ(ctrl_.renameSlot, -1);
    EXPECT_FALSE(ctrl_.IsChild(&ctrl_.rename));
    EXPECT_EQ(viewer->cameraPreset, 0);
    EXPECT_EQ(viewer->cameraFlags, 257);
    if (end == -1) ctrl_.SetUp();
    if (end < 0) ctrl_.Open(1, 0, 0);
  }
}

}  // namespace edit_bushou_file_sel_ctrl_test

namespace edit_bushou_file_sel_ctrl_test {

// The write and read commands through the save manager over a scripted
// layer: what the write hands over is what the read is given back.
class EditBushouOfficerFileTest : public SaveManagerFixture {
 protected:
  void SetUp() override {
    SaveManagerFixture::SetUp();
    ASSERT_TRUE(CreateEditTable());
    ASSERT_TRUE(AllocSharedWork48());
    ui_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
    g_sounds.clear();
    ctrl_.SetUp();
    ctrl_.Open(1, 0, 0);
  }
  void TearDown() override {
    ctrl_.TearDown();
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    // The officer the files put on show is not left on the shared viewer.
    *GetModelViewerContext() = ModelViewerContext{};
    FreeSharedWork48();
    DestroyEditTable();
    SaveManagerFixture::TearDown();
  }
  // Frames until nothing is pending; false when that does not come.
  bool RunPending() {
    for (int32_t i = 0; i < 32; ++i) {
      if (ctrl_.sel.savePending == 0 && ctrl_.sel.readPending == 0) return true;
      ctrl_.OnUpdate();
    }
    return false;
  }

  static inline std::vector<int32_t> g_sounds;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CEditBushouFileSelCtrl ctrl_;
};

TEST_F(EditBushouOfficerFileTest, TheWrittenOfficerReadsBackIntoTheChosenSlot) {
  (void)MakeUsedEditOfficer(0, "Aa");
  ChooseCommand(&ctrl_, 7);
  ASSERT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_WRITE);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(ctrl_.sel.savePending, 1);
  ASSERT_TRUE(RunPending());
  ASSERT_FALSE(layer_.written.empty());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_FALSE(IsEditOfficerInUse(&GetFileOfficerRecord()->data)) << "the staged record is reset";

  const std::vector<uint8_t> file = layer_.written;
  struct Case {
    const char* what;
    int32_t result;
    const char* name;
  };
  const Case cases[] = {{"read fails", 2, ""}, {"read", kSaveResultSuccess, "Aa"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer_.readData = layer_.written;
    layer_.result = c.result;
    ctrl_.Open(1, 0, 0);
    ctrl_.sel.changed = 0;
    MoveCursorTo(&ctrl_, 2);
    ChooseCommand(&ctrl_, 8);
    ASSERT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_READ);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    EXPECT_EQ(ctrl_.sel.readPending, 1);
    EXPECT_EQ(ctrl_.inputChild, nullptr) << "no input while the file is read";
    ASSERT_TRUE(RunPending());
    EXPECT_EQ(layer_.written, file) << "the read writes nothing over the file";
    EXPECT_EQ(SlotName(2), c.name);
    EXPECT_EQ(ctrl_.sel.changed, c.result == kSaveResultSuccess ? 1 : 0);
    EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_BROWSE);
    EXPECT_EQ(ctrl_.sel.firstPick, -1);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  }
  if (IsEditOfficerInUse(&GetEditTableOfficer(2)->data)) {
    EXPECT_EQ(GetEditTableOfficer(2)->data.reference, -1) << "a read officer is linked to no character";
  }
}

// Writing needs an officer: an empty slot is refused and starts nothing.
TEST_F(EditBushouOfficerFileTest, WritingAnEmptySlotIsRefused) {
  ChooseCommand(&ctrl_, 7);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(ctrl_.sel.savePending, 0);
  EXPECT_EQ(layer_.starts, 0);
  ASSERT_FALSE(g_sounds.empty());
  EXPECT_EQ(g_sounds.back(), 7);
}

// The import reads the realm save; its officers come up in the received
// list, and only the one decided on is taken, over the slot picked first.
TEST_F(EditBushouOfficerFileTest, AnImportTakesTheDecidedReceivedOfficerIntoThePickedSlot) {
  EditOfficerData* realm = GetEditOfficerEntry(GetEditOfficerTable(), kReceivedOfficerFirst);
  ASSERT_NE(realm, nullptr);
  SetEditOfficerInUse(realm, true);
  ASSERT_TRUE(SetEditOfficerName(realm, "Got"));
  // The realm save as the save layer hands it on.
  const std::vector<uint8_t> payload = WritePayload(1);
  (void)MakeUsedEditOfficer(2, "Mine");

  struct Case {
    const char* what;
    int32_t result;
    int32_t event;
    const char* name;
  };
  const Case cases[] = {{"read fails", 2, 0, "Mine"},
                        {"cancelled", kSaveResultSuccess, EDIT_FILE_LIST_CANCEL, "Mine"},
                        {"taken", kSaveResultSuccess, EDIT_FILE_LIST_DECIDE, "Got"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer_.readData = payload;
    layer_.result = c.result;
    ctrl_.Open(1, 0, 0);
    ctrl_.sel.changed = 0;
    MoveCursorTo(&ctrl_, 2);
    ChooseCommand(&ctrl_, 9);
    ASSERT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_IMPORT);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    // Slot 2 holds an officer: the import asks first. The suite has no
    // frame question, so it is refused and the pick forgotten.
    EXPECT_EQ(ctrl_.sel.readPending, 0);
    EXPECT_EQ(ctrl_.sel.firstPick, -1);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_CANCEL);
    // Slot 3 is empty: read at once, the slot remembered.
    ChooseCommand(&ctrl_, 9);
    MoveCursorTo(&ctrl_, 3);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    EXPECT_EQ(ctrl_.sel.readPending, 1);
    EXPECT_EQ(ctrl_.sel.firstPick, 3);
    ASSERT_TRUE(RunPending());
    if (c.event == 0) {
      EXPECT_EQ(ctrl_.sel.receivedShown, 0);
      EXPECT_EQ(ctrl_.sel.mode, EDIT_BUSHOU_FILE_BROWSE);
      EXPECT_EQ(ctrl_.sel.firstPick, -1);
      EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
      EXPECT_FALSE(IsEditOfficerInUse(&GetEditTableOfficer(3)->data));
      continue;
    }
    ASSERT_EQ(ctrl_.sel.receivedShown, 1);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.received);
    EXPECT_EQ(ctrl_.help.textId, 3393);
    ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
    EXPECT_EQ(ctrl_.sel.receivedShown, 1) << "the officer list is not heard meanwhile";
    ASSERT_EQ(ctrl_.received.GetCurrentItem(), kReceivedOfficerFirst);
    ctrl_.OnReceivedListEvent(c.event);
    EXPECT_EQ(ctrl_.sel.receivedShown, 0);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
    EXPECT_EQ(ctrl_.sel.firstPick, -1);
    const bool taken = c.event == EDIT_FILE_LIST_DECIDE;
    EXPECT_EQ(ctrl_.sel.changed, taken ? 1 : 0);
    EXPECT_EQ(IsEditOfficerInUse(&GetEditTableOfficer(3)->data), taken);
    if (taken) {
      EXPECT_EQ(SlotName(3), "Got");
      EXPECT_EQ(GetEditTableOfficer(3)->data.reference, -1);
    }
    EXPECT_EQ(SlotName(2), "Mine");
  }
}

// A received officer that cannot stand as one is refused; the list stays
// for another pick.
TEST_F(EditBushouOfficerFileTest, AReceivedEntryThatIsNoOfficerIsRefused) {
  EditOfficerData* realm = GetEditOfficerEntry(GetEditOfficerTable(), kReceivedOfficerFirst);
  ASSERT_NE(realm, nullptr);
  SetEditOfficerInUse(realm, true);
  std::memset(realm->name, 'A', sizeof realm->name);
  layer_.readData = WritePayload(1);
  layer_.result = kSaveResultSuccess;
  ChooseCommand(&ctrl_, 9);
  MoveCursorTo(&ctrl_, 3);
  ctrl_.OnFileListEvent(EDIT_FILE_LIST_DECIDE);
  ASSERT_TRUE(RunPending());
  ASSERT_EQ(ctrl_.sel.receivedShown, 1);
  g_sounds.clear();
  ctrl_.OnReceivedListEvent(EDIT_FILE_LIST_DECIDE);
  EXPECT_EQ(ctrl_.sel.receivedShown, 1);
  ASSERT_FALSE(g_sounds.empty());
  EXPECT_EQ(g_sounds.back(), 7);
  EXPECT_FALSE(IsEditOfficerInUse(&GetEditTableOfficer(3)->data));
  EXPECT_EQ(ctrl_.sel.changed, 0);
}

}  // namespace edit_bushou_file_sel_ctrl_test
