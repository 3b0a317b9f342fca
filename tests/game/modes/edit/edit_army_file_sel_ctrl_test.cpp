// The army file list's controller on its windows: opening on the top army
// with its panel, help and leader; cursor moves that wait before the
// leader's model; the army editor opened and given back; a deletion asked
// and then saved on leaving; the command window's upload and download
// paths through their tag controllers and the exchange machine; a tear-down
// in the middle of a download.

#include "game/modes/edit/edit_army_file_sel_ctrl.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/save_requests.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/modes/edit/edit_officer_maker.h"
#include "tests/game/modes/edit/frame_question_fake.h"
#include "tests/support/scoped_services.h"

namespace edit_army_file_sel_ctrl_test {

// What the controller did to the UI services during a test. The help id starts at -2, a value none
// of the tests expects, so a message that was never set cannot pass for one that was.
struct World {
  std::vector<int32_t> sounds;
  int32_t help = -2;
  int32_t notices = 0;
};
// The sound, help and notice hooks capture nothing and reach the running test's World through this
// pointer. It is valid between SetUp and TearDown, so no hook may fire outside that span.
World* g_world = nullptr;

constexpr int32_t kDecide = 3;
constexpr int32_t kRefused = 7;

// Drives the controller with its real list, editor, command and tag windows, while UI services and
// questions are replaced by recorders. Army 0 is led by officer 1 and army 2 by officer 3, and
// army 1 is empty. Tests send list events, call a child window's callback as if it had closed, and
// step frames by hand.
class EditArmyFileSelCtrlTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    *GetModelViewerContext() = ModelViewerContext{};
    g_world = &world_;
    ui_->playSystemSe = [](int32_t id, float) { g_world->sounds.push_back(id); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { g_world->help = id; };
    ui_->openFrameNotice = [](const char*, int32_t) {
      ++g_world->notices;
      return true;
    };
    questions_.Install(&*ui_);
    // The leaders are made before the armies that name them.
    for (int32_t n : {1, 2, 3}) MakeUsedEditOfficer(n, "Officer");
    MakeArmy(0, 1);
    MakeArmy(2, 3);
    // The army setters write just the record, so the lists of which army uses which officer have
    // to be rebuilt once both armies stand.
    RebuildArmyReferenceLists();
    // Counts how often the controller reports its own end.
    SetWindowCallback(&ctrl_, &ended_, [](void* owner) { ++*static_cast<int32_t*>(owner); });
    ctrl_.SetUp();
    // A first argument of 1 opens the list and 0 closes it again, as the first test does at its
    // end.
    ctrl_.Open(1, 0, 0);
  }
  void TearDown() override {
    // The controller goes first, while the services and questions it may call are still installed.
    ctrl_.TearDown();
    // Runs a save that the test started to its end, in four steps at most, so that the next test
    // finds the request idle.
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    questions_.Uninstall();
    g_world = nullptr;
    EditWorkFixture::TearDown();
  }
  static void MakeArmy(int32_t n, int32_t leader) {
    EditArmyRecord* army = GetEditTableArmy(n);
    InitEditArmyRecord(army);
    SetEditArmyInUse(army, true);
    ASSERT_TRUE(SetEditArmyName(army, "Army"));
    SetEditArmyOfficer(army, 0, leader);
  }
  // Puts the cursor on an army and then sends a move event, which refreshes the help, the panel
  // and the preview wait. The Up event serves for either direction, as the army is read from the
  // cursor.
  void MoveTo(int32_t army) {
    UiListBase::SelectId(ctrl_.list.Data(), army);
    ASSERT_EQ(ctrl_.CurrentArmy(), army);
    ctrl_.OnListEvent(kArmyFileEventUp);
  }
  void Update(int32_t frames) {
    for (int32_t frame = 0; frame < frames; ++frame) ctrl_.OnUpdate();
  }
  // How many holders the officer's model has. An officer without an entry in use counts as 0, the
  // same as one that was released.
  static int32_t References(int32_t officer) {
    for (const CountedIdEntry& entry : GetCountedIdTable()->lists[kCountedIdOfficers]) {
      if (entry.inUse != 0 && entry.id == officer) return entry.count;
    }
    return 0;
  }
  int32_t LastSound() const { return world_.sounds.empty() ? -1 : world_.sounds.back(); }

  World world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  edit_tests::FrameQuestions questions_;
  // Declared after the services and questions, so it is destroyed before them.
  CEditArmyFileSelCtrl ctrl_;
  int32_t ended_ = 0;
};

TEST_F(EditArmyFileSelCtrlTest, OpenShowsTheTopArmyAndMovesWaitBeforeTheLeadersModel) {
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_TRUE(ctrl_.list.IsShown());
  EXPECT_EQ(ctrl_.CurrentArmy(), 0);
  EXPECT_EQ(ctrl_.info.record, GetEditTableArmy(0));
  EXPECT_EQ(world_.help, 237);
  // Opening does not wait for the cursor to rest: the leader is the current officer and its model
  // is held at once.
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), 0);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), 1) << "the viewer's officer is the leader";
  EXPECT_EQ(ctrl_.heldOfficer, 1);
  EXPECT_EQ(References(1), 1);

  // An empty army clears the panel and hides the viewer, but officer 1's model stays held; it is
  // let go when another leader's model takes its place.
  MoveTo(1);
  EXPECT_EQ(world_.help, 276);
  EXPECT_EQ(ctrl_.info.record, nullptr) << "an empty army leaves the panel empty";
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), -1);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);

  MoveTo(2);
  Update(kArmyFilePreviewWait + 5);
  EXPECT_EQ(ctrl_.heldOfficer, 1) << "no actor stands for the first leader yet: the viewer still loads";
  // The viewer settled, with nothing on show.
  *GetModelViewerContext() = ModelViewerContext{};
  MoveTo(2);
  EXPECT_EQ(ctrl_.heldOfficer, 1) << "the model waits for the cursor to rest";
  // Pins the wait to the frame: one update short of it nothing changes, and the next one swaps the
  // models.
  Update(kArmyFilePreviewWait - 1);
  EXPECT_EQ(ctrl_.heldOfficer, 1);
  Update(1);
  EXPECT_EQ(ctrl_.heldOfficer, 3);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), 3);
  EXPECT_EQ(References(1), 0) << "the old leader's model is let go";
  EXPECT_EQ(References(3), 1);

  // Closing the list lets go of the model it held.
  ctrl_.Open(0, 0, 0);
  EXPECT_EQ(ctrl_.heldOfficer, -1);
  EXPECT_EQ(References(3), 0);
  EXPECT_FALSE(ctrl_.list.IsShown());
}

TEST_F(EditArmyFileSelCtrlTest, TheArmyEditorOpensOnTheArmyAndGivesTheListBack) {
  MoveTo(1);
  ctrl_.OnListEvent(kArmyFileEventDecide);
  EXPECT_EQ(LastSound(), kDecide);
  EXPECT_EQ(ctrl_.editorOpen, 1);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.editor);
  EXPECT_FALSE(ctrl_.list.IsShown());
  EXPECT_TRUE(IsEditArmyInUse(GetEditTableArmy(1))) << "an empty file becomes a new army";
  // A cancel that reaches the list behind the open editor must not end the controller.
  ctrl_.OnListEvent(kArmyFileEventCancel);
  EXPECT_EQ(ended_, 0) << "the list hears nothing while the editor is open";

  // Stands for the editor closing itself: the controller takes the focus back to the list and
  // reads the army again.
  CallWindowCallback(&ctrl_.editor);
  EXPECT_EQ(ctrl_.editorOpen, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_TRUE(ctrl_.list.IsShown());
  EXPECT_EQ(ctrl_.info.record, GetEditTableArmy(1));
  EXPECT_EQ(world_.help, 237);
  ctrl_.OnListEvent(kArmyFileEventCancel);
  EXPECT_EQ(ended_, 1) << "editing alone marks no file changed: no save before leaving";
}

TEST_F(EditArmyFileSelCtrlTest, DeleteAsksAndLeavingAfterItWaitsForTheSave) {
  // Protects army 2, so the first delete ends in a notice and no question is asked.
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_ARMY, 2, true, false));
  MoveTo(2);
  ctrl_.OnListEvent(kArmyFileEventDelete);
  EXPECT_EQ(world_.notices, 1) << "a protected army is not deleted";
  EXPECT_EQ(questions_.asked, 0);

  MoveTo(0);
  ctrl_.OnListEvent(kArmyFileEventDelete);
  ASSERT_EQ(questions_.asked, 1);
  // Answer 3 declines and answer 2, further down, confirms.
  questions_.Answer(3);
  EXPECT_TRUE(IsEditArmyInUse(GetEditTableArmy(0))) << "declined";
  ctrl_.OnListEvent(kArmyFileEventDelete);
  questions_.Answer(2);
  EXPECT_FALSE(IsEditArmyInUse(GetEditTableArmy(0)));
  EXPECT_EQ(ctrl_.info.record, nullptr);
  EXPECT_EQ(ctrl_.heldOfficer, -1) << "the deleted army's leader is no longer shown";
  EXPECT_EQ(References(1), 0);

  ctrl_.OnListEvent(kArmyFileEventCancel);
  EXPECT_EQ(ended_, 0) << "the save runs first";
  // With no input child the player cannot start anything else while the save runs.
  EXPECT_EQ(ctrl_.inputChild, nullptr);
  // The save needs several updates. The limit of 8 turns a save that never ends into a failure
  // instead of an endless loop.
  for (int32_t frame = 0; frame < 8 && ended_ == 0; ++frame) ctrl_.OnUpdate();
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(ctrl_.state.saving, 0);
}

TEST_F(EditArmyFileSelCtrlTest, UploadAndDownloadGoThroughTheirTagControllers) {
  EXPECT_TRUE(ctrl_.list.OnPadBit3()) << "the command window is offered";
  ctrl_.OnListEvent(kArmyFileEventCommands);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.commands);
  EXPECT_FALSE(ctrl_.list.OnPadBit3()) << "not twice";
  // Sets the result the command window would have on closing, then calls its callback; the
  // controller reads the choice there.
  ctrl_.commands.command = ARMY_FILE_COMMAND_UPLOAD;
  CallWindowCallback(&ctrl_.commands);
  EXPECT_EQ(ctrl_.state.mode, ARMY_FILES_UPLOAD);
  EXPECT_EQ(ctrl_.help.textId, 3379);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);

  MoveTo(1);
  ctrl_.OnListEvent(kArmyFileEventDecide);
  EXPECT_EQ(LastSound(), kRefused) << "an empty army is not uploaded";
  MoveTo(0);
  ctrl_.OnListEvent(kArmyFileEventDecide);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.uploadTags);
  EXPECT_EQ(ctrl_.help.textId, 3380);
  EXPECT_EQ(GetModelViewerContext()->cameraPreset, 1) << "the upload's framing";
  EXPECT_EQ(GetModelViewerContext()->cameraFlags, 0);
  // With decided at 0 the tag window counts as cancelled. The upload mode and its help text
  // return, so another army can be picked.
  ctrl_.uploadTags.decided = 0;
  CallWindowCallback(&ctrl_.uploadTags);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list) << "cancelled tags give the list back";
  EXPECT_EQ(ctrl_.state.mode, ARMY_FILES_UPLOAD);
  EXPECT_EQ(ctrl_.help.textId, 3379);
  // In upload mode, cancel goes back one level to the normal list instead of leaving it.
  ctrl_.OnListEvent(kArmyFileEventCancel);
  EXPECT_EQ(ctrl_.state.mode, ARMY_FILES_NORMAL);

  ctrl_.OnListEvent(kArmyFileEventCommands);
  ctrl_.commands.command = ARMY_FILE_COMMAND_DOWNLOAD;
  CallWindowCallback(&ctrl_.commands);
  ASSERT_EQ(ctrl_.state.mode, ARMY_FILES_DOWNLOAD_TARGET);
  MoveTo(1);
  ctrl_.OnListEvent(kArmyFileEventDecide);
  EXPECT_EQ(questions_.asked, 0) << "an empty target is taken without a question";
  ASSERT_EQ(ctrl_.inputChild, &ctrl_.downloadTags);
  // A decided tag window starts the download at once, inside its callback.
  ctrl_.downloadTags.decided = 1;
  ctrl_.downloadTags.tags[0] = 2;
  CallWindowCallback(&ctrl_.downloadTags);
  EXPECT_EQ(ctrl_.state.exchange.downloadRunning, 1);
  ctrl_.OnListEvent(kArmyFileEventCancel);
  EXPECT_EQ(ended_, 0) << "the list hears nothing while the download runs";
  // No store is up: the download fails on its first steps.
  for (int32_t frame = 0; frame < 20 && ctrl_.state.exchange.downloadRunning != 0; ++frame) ctrl_.OnUpdate();
  EXPECT_EQ(ctrl_.state.exchange.downloadRunning, 0);
  EXPECT_EQ(ctrl_.state.mode, ARMY_FILES_DOWNLOAD_TARGET) << "a failed download chooses its target again";
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.list);
  EXPECT_TRUE(ctrl_.list.IsShown());
}

TEST_F(EditArmyFileSelCtrlTest, TearDownInTheMiddleOfADownloadStopsIt) {
  ctrl_.OnListEvent(kArmyFileEventCommands);
  ctrl_.commands.command = ARMY_FILE_COMMAND_DOWNLOAD;
  CallWindowCallback(&ctrl_.commands);
  MoveTo(0);
  ctrl_.OnListEvent(kArmyFileEventDecide);
  // Army 0 is in use and would be overwritten, so a confirmation comes before the tag window,
  // unlike with the empty army 1.
  ASSERT_EQ(questions_.asked, 1) << "a used target is asked about";
  questions_.Answer(2);
  ctrl_.downloadTags.decided = 1;
  CallWindowCallback(&ctrl_.downloadTags);
  ASSERT_EQ(ctrl_.state.exchange.downloadRunning, 1);
  // The download is still running and has its buffer. Tear-down must stop it and drop both the
  // buffer and the leader's model.
  ctrl_.TearDown();
  EXPECT_EQ(ctrl_.state.exchange.downloadRunning, 0);
  EXPECT_EQ(ctrl_.state.exchange.buffer, nullptr);
  EXPECT_EQ(ctrl_.heldOfficer, -1);
  EXPECT_EQ(References(1), 0);
  // Set up once more because the fixture's own TearDown tears the controller down again.
  ctrl_.SetUp();
}

}  // namespace edit_army_file_sel_ctrl_test
