// The soldier, horse and banner file lists' controllers on their windows:
// the list opened on the current slot, the designer opened and given back,
// the start button's command window, the questions answered through the
// frame (and a question or warning no screen can show), and leaving.

#include "game/modes/edit/edit_design_file_sel_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/save_requests.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/save/save_request.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/edit_work_records.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace edit_design_file_sel_ctrl_test {

struct DesignWorld {
  std::vector<int32_t> sounds;
  std::vector<int32_t> helps;
  int32_t questions = 0;
  int32_t notices = 0;
  bool screen = true;  // false: no message can be shown
  int32_t answer = 0;
  void* answerObject = nullptr;
  void (*answerFunction)(void*) = nullptr;
};
DesignWorld* g_designWorld = nullptr;

class EditDesignFileSelCtrlTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_TRUE(AllocEditWorkRecords());
    RebuildArmyReferenceLists();
    g_designWorld = &world_;
    ui_->playSystemSe = [](int32_t id, float) { g_designWorld->sounds.push_back(id); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { g_designWorld->helps.push_back(id); };
    ui_->openFrameQuestion = [](const char*, int32_t, int32_t) {
      ++g_designWorld->questions;
      return g_designWorld->screen;
    };
    ui_->openFrameNotice = [](const char*, int32_t) {
      ++g_designWorld->notices;
      return g_designWorld->screen;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      g_designWorld->answerObject = object;
      g_designWorld->answerFunction = function;
    };
    ui_->frameMessageAnswer = []() { return g_designWorld->answer; };
    ui_->dropFrameMessageCallbacks = [](const void* object) {
      if (g_designWorld != nullptr && g_designWorld->answerObject == object) g_designWorld->answerFunction = nullptr;
    };
  }
  void TearDown() override {
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    g_designWorld = nullptr;
    FreeEditWorkRecords();
    EditWorkFixture::TearDown();
  }

  // The controller set up and opened, its end counted in `ended_`.
  void Start(CEditDesignFileSelCtrl* ctrl) {
    SetWindowCallback(ctrl, &ended_, [](void* owner) { ++*static_cast<int32_t*>(owner); });
    ctrl->SetUp();
    ctrl->Open(1, 0, 0);
  }
  static void Use(int32_t kind, int32_t slot) {
    EditTableBlock& block = GetEditTable()->block;
    uint16_t* word = kind == EDIT_KIND_SOLDIER ? &block.soldiers[slot].word
                     : kind == EDIT_KIND_HORSE ? &block.horses[slot].look.word
                                               : &block.flags[slot].word;
    *word = 1;
  }
  static void MoveTo(CEditDesignFileSelCtrl* ctrl, int32_t slot) {
    UiListBase::SelectId(ctrl->ListData(), slot);
    ASSERT_EQ(ctrl->CurrentSlot(), slot);
  }
  void Answer(int32_t answer) {
    ASSERT_NE(world_.answerFunction, nullptr);
    world_.answer = answer;
    void (*function)(void*) = world_.answerFunction;
    world_.answerFunction = nullptr;
    function(world_.answerObject);
  }

  // The references the pose cache's list holds for `id`.
  static int32_t References(int32_t list, int32_t id) {
    for (const CountedIdEntry& entry : GetCountedIdTable()->lists[list]) {
      if (entry.inUse != 0 && entry.id == id) return entry.count;
    }
    return 0;
  }

  DesignWorld world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  int32_t ended_ = 0;
};

TEST_F(EditDesignFileSelCtrlTest, OpenPutsTheListInFrontOnTheCurrentSlot) {
  Use(EDIT_KIND_FLAG, 5);
  SetEditContextSlot(EDIT_CONTEXT_FLAG, 5);
  CEditFlagFileSelCtrl ctrl;
  Start(&ctrl);
  EXPECT_EQ(ctrl.CurrentSlot(), 5);
  EXPECT_EQ(ctrl.inputChild, &ctrl.list);
  ASSERT_FALSE(world_.helps.empty());
  EXPECT_EQ(world_.helps.back(), 295) << "the flag list's help on a used slot";
  EXPECT_EQ(ctrl.commands.hidden, 1);
  ctrl.TearDown();
}

// Delete and mark are offered on a fresh press over a used slot only; the
// commands only while browsing.
TEST_F(EditDesignFileSelCtrlTest, ListButtonsFollowTheSlotAndTheMode) {
  Use(EDIT_KIND_SOLDIER, 1);
  CEditSoldierFileSelCtrl ctrl;
  Start(&ctrl);
  MoveTo(&ctrl, 0);
  EXPECT_FALSE(ctrl.list.OnPadBit20(true));
  EXPECT_FALSE(ctrl.list.OnPadBit23(true));
  EXPECT_TRUE(ctrl.list.OnPadBit3());
  MoveTo(&ctrl, 1);
  EXPECT_TRUE(ctrl.list.OnPadBit20(true));
  EXPECT_TRUE(ctrl.list.OnPadBit23(true));
  EXPECT_FALSE(ctrl.list.OnPadBit20(false)) << "a held button deletes nothing more";
  EXPECT_FALSE(ctrl.list.OnPadBit23(false)) << "a held button toggles the mark no more";
  ctrl.sel.mode = EDIT_DESIGN_COPY_SOURCE;
  EXPECT_FALSE(ctrl.list.OnPadBit3());
  ctrl.TearDown();
}

// The soldier, horse and flag designers open as children with the focus;
// the list hears nothing until the designer's callback hands it back.
TEST_F(EditDesignFileSelCtrlTest, DecideOpensTheKindsDesignerAndTakesTheListBack) {
  CEditSoldierFileSelCtrl soldier;
  CEditHorseFileSelCtrl horse;
  CEditFlagFileSelCtrl flag;
  struct Case {
    const char* what;
    CEditDesignFileSelCtrl* ctrl;
  };
  const Case cases[] = {{"soldier", &soldier}, {"horse", &horse}, {"flag", &flag}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.ctrl);
    MoveTo(c.ctrl, 3);
    c.ctrl->OnListEvent(1);
    CCtrlWindow* designer = c.ctrl->Designer();
    EXPECT_EQ(c.ctrl->designerOpen, 1);
    EXPECT_TRUE(c.ctrl->IsChild(designer));
    EXPECT_EQ(c.ctrl->inputChild, designer);
    c.ctrl->OnListEvent(2);
    EXPECT_EQ(ended_, 0) << "the list is not heard while the designer is open";
    CallWindowCallback(designer);
    EXPECT_EQ(c.ctrl->designerOpen, 0);
    EXPECT_FALSE(c.ctrl->IsChild(designer));
    EXPECT_EQ(c.ctrl->inputChild, &c.ctrl->ListWindow());
    EXPECT_EQ(c.ctrl->CurrentSlot(), 3);
    c.ctrl->TearDown();
  }
}

// A designer that ends while it opens gives the list back its focus.
TEST_F(EditDesignFileSelCtrlTest, DesignerEndingAsItOpensGivesTheListBack) {
  struct EndingDesigner : CCtrlWindow {
    void Open(int32_t open, int32_t, int32_t) override {
      if (open != 0) CallWindowCallback(this);
    }
  };
  struct EndingSoldierList : CEditSoldierFileSelCtrl {
    CCtrlWindow* Designer() override { return &ending; }
    EndingDesigner ending;
  };
  EndingSoldierList list;
  Start(&list);
  MoveTo(&list, 3);
  list.OnListEvent(1);
  EXPECT_EQ(list.designerOpen, 0);
  EXPECT_EQ(list.inputChild, &list.ListWindow());
  EXPECT_EQ(list.CurrentSlot(), 3);
  list.TearDown();
}

TEST_F(EditDesignFileSelCtrlTest, StartButtonCommandsEnterCopyAndSwap) {
  struct Case {
    const char* what;
    int32_t row;  // -1: cancelled
    int32_t mode;
  };
  const Case cases[] = {
      {"copy", 0, EDIT_DESIGN_COPY_SOURCE}, {"swap", 1, EDIT_DESIGN_SWAP_FIRST}, {"cancel", -1, EDIT_DESIGN_BROWSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEditHorseFileSelCtrl ctrl;
    Start(&ctrl);
    ctrl.OnListEvent(11);
    ASSERT_EQ(ctrl.inputChild, &ctrl.commands);
    EXPECT_EQ(ctrl.commands.hidden, 0);
    if (c.row < 0) {
      ASSERT_TRUE(ctrl.commands.OnCancel());
    } else {
      ctrl.commands.cursor = c.row;
      ASSERT_TRUE(ctrl.commands.OnDecide());
    }
    EXPECT_EQ(ctrl.sel.mode, c.mode);
    EXPECT_EQ(ctrl.commands.hidden, 1);
    EXPECT_EQ(ctrl.inputChild, &ctrl.list);
    ctrl.TearDown();
  }
}

// A copy made through the command window lands on the target and is saved
// when the list is left.
TEST_F(EditDesignFileSelCtrlTest, CopyThroughTheCommandsThenLeavingSaves) {
  Use(EDIT_KIND_FLAG, 0);
  GetEditTable()->block.flags[0].bytes[0] = 4;
  CEditFlagFileSelCtrl ctrl;
  Start(&ctrl);
  ctrl.OnListEvent(11);
  ctrl.commands.cursor = 0;
  ASSERT_TRUE(ctrl.commands.OnDecide());
  MoveTo(&ctrl, 0);
  ctrl.OnListEvent(1);
  MoveTo(&ctrl, 9);
  ctrl.OnListEvent(1);
  EXPECT_TRUE(IsEditFileUsed(EDIT_KIND_FLAG, 9));
  EXPECT_EQ(GetEditTable()->block.flags[9].bytes[0], 4);
  EXPECT_EQ(ctrl.sel.mode, EDIT_DESIGN_BROWSE);

  ctrl.OnListEvent(2);
  EXPECT_TRUE(ctrl.sel.saving);
  EXPECT_EQ(ended_, 0);
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  for (int32_t frame = 0; frame < 4 && ended_ == 0; ++frame) ctrl.OnUpdate();
  EXPECT_EQ(ended_, 1);
  ctrl.TearDown();
}

// While a copy or swap waits for its second slot the list's line of the
// first pick stands out; back in browse mode it reads as any other line.
TEST_F(EditDesignFileSelCtrlTest, TheFirstPickIsDrawnInThePickedColour) {
  Use(EDIT_KIND_SOLDIER, 2);
  Use(EDIT_KIND_SOLDIER, 3);
  CEditSoldierFileSelCtrl ctrl;
  Start(&ctrl);
  for (const auto& line : ctrl.list.listObject.lines) ASSERT_EQ(line.picks, &ctrl.sel);
  CUiLineEditSoldierFileSel line;
  line.picks = &ctrl.sel;
  const auto colourOf = [&line](int32_t slot, bool cursor) {
    line.item = slot;
    line.cursor = cursor;
    return line.LabelColour();
  };
  ctrl.OnListEvent(11);
  ctrl.commands.cursor = 1;  // swap
  ASSERT_TRUE(ctrl.commands.OnDecide());
  EXPECT_EQ(colourOf(2, false), 4) << "no pick yet";
  MoveTo(&ctrl, 2);
  ctrl.OnListEvent(1);
  ASSERT_EQ(ctrl.sel.firstPick, 2);
  EXPECT_EQ(colourOf(2, false), kFileWindowPickedColour);
  EXPECT_EQ(colourOf(2, true), kFileWindowPickedColour);
  EXPECT_EQ(colourOf(3, true), 0);
  EXPECT_EQ(colourOf(3, false), 4);
  line.disabled = true;
  EXPECT_EQ(colourOf(2, false), 5) << "a disabled line stays disabled";
  line.disabled = false;
  ctrl.OnListEvent(2);
  EXPECT_EQ(colourOf(2, false), 4) << "cancelled: no pick";
  line.picks = nullptr;
  EXPECT_EQ(colourOf(2, false), 4) << "the army editor's selectors have no picks";
  ctrl.TearDown();
}

// The delete question's answer comes back through the frame; a question
// no screen can show keeps the design and leaves nothing waiting.
TEST_F(EditDesignFileSelCtrlTest, DeleteAnswersThroughTheFrame) {
  struct Case {
    const char* what;
    bool screen;
    int32_t answer;  // 0: none comes
    bool deleted;
  };
  const Case cases[] = {
      {"confirmed", true, 2, true}, {"declined", true, 3, false}, {"no screen", false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.screen = c.screen;
    world_.answerFunction = nullptr;
    Use(EDIT_KIND_SOLDIER, 4);
    CEditSoldierFileSelCtrl ctrl;
    Start(&ctrl);
    MoveTo(&ctrl, 4);
    ctrl.OnListEvent(3);
    if (c.answer != 0) Answer(c.answer);
    EXPECT_EQ(IsEditFileUsed(EDIT_KIND_SOLDIER, 4), !c.deleted);
    EXPECT_EQ(ctrl.sel.waiting, EDIT_DESIGN_WAIT_NONE);
    EXPECT_EQ(ctrl.sel.changed, c.deleted);
    ctrl.TearDown();
  }
}

// A design an army uses opens after the warning closes; with no screen to
// show the warning on it opens at once.
TEST_F(EditDesignFileSelCtrlTest, ArmyWarningOpensTheDesignerWhenClosed) {
  for (bool screen : {true, false}) {
    SCOPED_TRACE(screen ? "warning shown" : "no screen");
    world_.screen = screen;
    world_.answerFunction = nullptr;
    Use(EDIT_KIND_HORSE, 6);
    AddArmyReference(2, 6, EDIT_KIND_HORSE);
    CEditHorseFileSelCtrl ctrl;
    Start(&ctrl);
    MoveTo(&ctrl, 6);
    ctrl.OnListEvent(1);
    if (screen) {
      EXPECT_EQ(ctrl.designerOpen, 0);
      Answer(2);
    }
    EXPECT_EQ(ctrl.designerOpen, 1);
    EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_HORSE), 6);
    ctrl.TearDown();
    EXPECT_FALSE(ctrl.IsChild(&ctrl.designer));
  }
}

// A designer torn down with its question open: the answer that comes later
// finds no designer to end and no list to give back.
TEST_F(EditDesignFileSelCtrlTest, TearDownWithTheDesignerAskingLeavesTheAnswerNothing) {
  Use(EDIT_KIND_HORSE, 3);
  CEditHorseFileSelCtrl ctrl;
  Start(&ctrl);
  MoveTo(&ctrl, 3);
  ctrl.OnListEvent(1);
  ASSERT_EQ(ctrl.designerOpen, 1);
  GetEditTable()->block.horses[3].look.name[0] = 'Z';
  ctrl.designer.OnMenuEvent(kEditHorseEventCancel);
  ASSERT_EQ(world_.answerObject, &ctrl.designer);
  ASSERT_NE(world_.answerFunction, nullptr);
  const int32_t before = References(kCountedIdHorses, 3);
  ctrl.TearDown();
  if (world_.answerFunction != nullptr) Answer(2);
  EXPECT_EQ(ctrl.inputChild, nullptr);
  EXPECT_FALSE(ctrl.IsChild(&ctrl.designer));
  EXPECT_EQ(ended_, 0);
  EXPECT_LE(References(kCountedIdHorses, 3), before) << "no preview taken after the tear-down";
}

// The preview's pose-cache reference goes once: when the list is left, or
// at the tear-down of a list still open, never twice. Another holder's
// reference stays.
TEST_F(EditDesignFileSelCtrlTest, PreviewReferenceGoesOnceWithTheList) {
  struct Case {
    const char* what;
    int32_t kind;
    int32_t list;
    bool leaveFirst;
  };
  const Case cases[] = {{"soldier left", EDIT_KIND_SOLDIER, kCountedIdSoldiers, true},
                        {"soldier torn down open", EDIT_KIND_SOLDIER, kCountedIdSoldiers, false},
                        {"horse left", EDIT_KIND_HORSE, kCountedIdHorses, true},
                        {"horse torn down open", EDIT_KIND_HORSE, kCountedIdHorses, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.kind, 8);
    SetEditContextSlot(c.kind == EDIT_KIND_SOLDIER ? EDIT_CONTEXT_SOLDIER : EDIT_CONTEXT_HORSE, 8);
    ASSERT_TRUE(AddCountedId(8, GetCountedIdTable(), c.list));
    const int32_t held = References(c.list, 8);
    CEditSoldierFileSelCtrl soldier;
    CEditHorseFileSelCtrl horse;
    CEditDesignFileSelCtrl* ctrl = c.kind == EDIT_KIND_SOLDIER ? static_cast<CEditDesignFileSelCtrl*>(&soldier)
                                                               : static_cast<CEditDesignFileSelCtrl*>(&horse);
    Start(ctrl);
    ASSERT_EQ(ctrl->CurrentSlot(), 8);
    EXPECT_EQ(References(c.list, 8), held + 1);
    if (c.leaveFirst) {
      ctrl->OnListEvent(2);
      ASSERT_EQ(ended_, 1);
      ended_ = 0;
    }
    ctrl->TearDown();
    EXPECT_EQ(References(c.list, 8), held);
    ReleaseCountedId(8, GetCountedIdTable(), c.list);
  }
}

// The banner preview shows a used design and hides for an unused slot,
// after the cursor has rested.
TEST_F(EditDesignFileSelCtrlTest, FlagPreviewShowsUsedDesignsOnly) {
  Use(EDIT_KIND_FLAG, 2);
  SetEditContextSlot(EDIT_CONTEXT_FLAG, 2);
  ModelViewerContext* viewer = GetModelViewerContext();
  ClearViewerContent(viewer);
  viewer->visible = 0;
  CEditFlagFileSelCtrl ctrl;
  Start(&ctrl);
  EXPECT_EQ(viewer->visible, 1) << "opened on a used design";
  const auto restOn = [&](int32_t slot) {
    MoveTo(&ctrl, slot);
    ctrl.OnListEvent(14);
    EXPECT_EQ(viewer->visible, 0) << "hidden while the cursor moves";
    for (int32_t frame = 0; frame < 200 && ctrl.sel.previewPending; ++frame) ctrl.OnUpdate();
    EXPECT_FALSE(ctrl.sel.previewPending);
  };
  restOn(4);
  EXPECT_EQ(viewer->visible, 0) << "an unused slot";
  restOn(2);
  EXPECT_EQ(viewer->visible, 1) << "back on the used design";
  ctrl.OnListEvent(3);
  Answer(2);
  EXPECT_FALSE(IsEditFileUsed(EDIT_KIND_FLAG, 2));
  EXPECT_EQ(viewer->visible, 0) << "the deleted design is no longer shown";
  ctrl.TearDown();
}

// A failed save gives the list back in front with its preview and the
// change still counted; leaving again saves again and ends.
TEST_F(EditDesignFileSelCtrlTest, FailedSaveGivesTheListBackAndLeavingAgainSaves) {
  Use(EDIT_KIND_SOLDIER, 6);
  SetEditContextSlot(EDIT_CONTEXT_SOLDIER, 6);
  const int32_t held = References(kCountedIdSoldiers, 6);
  CEditSoldierFileSelCtrl ctrl;
  Start(&ctrl);
  ctrl.OnListEvent(4);
  ASSERT_TRUE(ctrl.sel.changed);
  const uint8_t marked = GetEditTable()->block.soldiers[6].bytes[0];
  ctrl.OnListEvent(2);
  ASSERT_TRUE(ctrl.sel.saving);
  EXPECT_EQ(References(kCountedIdSoldiers, 6), held);
  GetSaveRequest()->outcome = SAVE_OUTCOME_FAILED;
  world_.notices = 0;
  for (int32_t frame = 0; frame < 4 && ctrl.sel.saving; ++frame) ctrl.OnUpdate();
  ASSERT_FALSE(ctrl.sel.saving);
  EXPECT_EQ(ended_, 0);
  EXPECT_EQ(world_.notices, 1) << "the failure is told";
  EXPECT_TRUE(ctrl.sel.changed);
  EXPECT_EQ(GetEditTable()->block.soldiers[6].bytes[0], marked);
  EXPECT_EQ(ctrl.inputChild, &ctrl.list);
  EXPECT_EQ(ctrl.CurrentSlot(), 6);
  EXPECT_EQ(References(kCountedIdSoldiers, 6), held + 1);
  if (world_.answerFunction != nullptr) Answer(0);

  ctrl.OnListEvent(2);
  ASSERT_TRUE(ctrl.sel.saving);
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  for (int32_t frame = 0; frame < 4 && ended_ == 0; ++frame) ctrl.OnUpdate();
  EXPECT_EQ(ended_, 1);
  ctrl.TearDown();
  EXPECT_EQ(References(kCountedIdSoldiers, 6), held);
}

TEST_F(EditDesignFileSelCtrlTest, LeavingWithoutChangesEndsAtOnce) {
  CEditSoldierFileSelCtrl ctrl;
  Start(&ctrl);
  ctrl.OnListEvent(2);
  EXPECT_FALSE(ctrl.sel.saving);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(ctrl.inputChild, nullptr);
  ctrl.TearDown();
}

}  // namespace edit_design_file_sel_ctrl_test
