// The officer file list's rules without windows: the set-up reset, the
// guides and message owners, the resting preview, the load window's
// decision and the realm store controller's list events; the list's line
// and tabs over the edit work world.

#include "game/modes/edit/edit_bushou_file_sel.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_list.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_scenario_union_ctrl.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_text_arena.h"
#include "tests/support/shown_text.h"

namespace {

// Calls the officer file list's rule functions on plain EditBushouFileSel values and compares both
// the returned next step and the fields left behind. Most tables build a fresh state for each row,
// while the preview and blend tests also carry one state through a sequence in which the order of
// calls matters. The line, tab and received-officer tests run over the edit work fixture: they
// fill records first, then update or draw a line and read back its text, hidden marks and
// positions. The last fixture loads its own text tables and character table to follow a
// character's name through its person field.
EditBushouFileSel BusyFileSel() {
  EditBushouFileSel sel;
  sel.mode = EDIT_BUSHOU_FILE_SWAP_SECOND;
  sel.firstPick = 12;
  sel.secondPick = 40;
  sel.blendStep = 3;
  sel.pickWord = 7;
  sel.changed = 1;
  sel.savePending = 1;
  sel.readPending = 1;
  sel.previewPending = 1;
  sel.previewTimer = 9;
  sel.viewerSlot = 12;
  sel.testBattleSlot = 33;
  sel.tagWords[0] = 1;
  sel.tagWords[1] = 0;
  sel.tagWords[2] = 3;
  return sel;
}

// The busy state gives each word that must be cleared a value other than its cleared one, so a
// word the reset skips shows up here.
TEST(EditBushouFileSel, ResetClearsTheWordsButKeepsTheTestBattleAndTags) {
  EditBushouFileSel sel = BusyFileSel();
  ResetEditBushouFileSel(&sel);
  EXPECT_EQ(sel.mode, EDIT_BUSHOU_FILE_BROWSE);
  EXPECT_EQ(sel.firstPick, -1);
  EXPECT_EQ(sel.secondPick, -1);
  // Step 0 is already the pick of the first parent, so "no blend" has to be -1 and not 0.
  EXPECT_EQ(sel.blendStep, -1);
  EXPECT_EQ(sel.pickWord, -1);
  EXPECT_EQ(sel.viewerSlot, -1);
  // Each of the four flags starts at 1, so a single one left standing would make the sum 1.
  EXPECT_EQ(sel.changed + sel.savePending + sel.readPending + sel.previewPending, 0);
  EXPECT_EQ(sel.previewTimer, 0);
  EXPECT_EQ(sel.testBattleSlot, 33) << "the edit frame reads it after set-up";
  EXPECT_EQ(sel.tagWords[0], 1);
  EXPECT_EQ(sel.tagWords[2], 3);
  // There is nothing to compare after the null call; returning from it without a crash is the
  // whole check.
  ResetEditBushouFileSel(nullptr);
}

TEST(EditBushouFileSel, GuidesAndMessageOwnersFollowTheMode) {
  // Modes 0, 2, 4, 6, 12 and -1 share guide 117, while the other modes listed have numbers of
  // their own that do not rise with the mode. A new mode therefore needs its own row here.
  const struct {
    int32_t mode;
    int32_t guide;
  } guides[] = {{0, 117}, {1, 139}, {2, 117}, {3, 104}, {4, 117}, {5, 129}, {6, 117},
                {7, 109}, {8, 144}, {9, 106}, {10, 105}, {11, 121}, {12, 117}, {-1, 117}};
  for (const auto& c : guides) EXPECT_EQ(GetFileModeGuide(c.mode), c.guide) << "mode " << c.mode;

  // In mode 0 without a blend the slot decides: 236 when used, 276 when not. Blend step 0 over a
  // used slot gives 105 instead of 236, so the blend outranks the slot. Download step 6 gives 105
  // in mode 7 but 8 in mode 8, so that step counts together with the mode.
  const struct {
    int32_t mode;
    int32_t blendStep;
    int32_t downloadStep;
    bool used;
    int32_t owner;
  } owners[] = {
      {0, -1, -1, true, 236}, {0, -1, -1, false, 276}, {0, 0, -1, true, 105}, {0, 5, -1, false, 8},
      {3, -1, -1, true, 105}, {6, -1, -1, false, 8},   {7, -1, 6, false, 105}, {7, -1, 5, false, 8},
      {8, -1, 6, false, 8},
  };
  for (const auto& c : owners) {
    EditBushouFileSel sel;
    sel.mode = c.mode;
    sel.blendStep = c.blendStep;
    sel.downloadStep = c.downloadStep;
    EXPECT_EQ(GetFileListMessageOwner(sel, c.used), c.owner)
        << "mode " << c.mode << " blend " << c.blendStep << " download " << c.downloadStep << " used " << c.used;
  }
}

TEST(EditBushouFileSel, PreviewLoadsOnlyAfterTheCursorRestedFifteenFrames) {
  EditBushouFileSel sel;
  // The list has to be open before the rest is counted; the end of this test shows a closed list
  // answering idle.
  sel.open = 1;
  ASSERT_TRUE(MarkFilePreviewPending(&sel));
  // One state runs through all the rows, so they cannot be reordered. The timer goes 0 + 1 = 1,
  // the step of -4 adds nothing, then 1 + 13 = 14 still rests. One more frame reaches 15, but a
  // load is running, so the preview waits and the step of 100 leaves the timer capped at 15. Once
  // loading ends, even a step of 0 shows the preview and clears the timer.
  const struct {
    int32_t step;
    bool loading;
    EDIT_FILE_PREVIEW_ID expected;
    int32_t timer;
  } frames[] = {
      {1, false, EDIT_FILE_PREVIEW_RESTING, 1},  {-4, false, EDIT_FILE_PREVIEW_RESTING, 1},
      {13, false, EDIT_FILE_PREVIEW_RESTING, 14}, {1, true, EDIT_FILE_PREVIEW_LOADING, 15},
      {100, true, EDIT_FILE_PREVIEW_LOADING, 15}, {0, false, EDIT_FILE_PREVIEW_SHOW, 0},
      {1, false, EDIT_FILE_PREVIEW_IDLE, 0},
  };
  int32_t frame = 0;
  for (const auto& f : frames) {
    EXPECT_EQ(StepFilePreview(&sel, f.step, f.loading), f.expected) << "frame " << frame;
    EXPECT_EQ(sel.previewTimer, f.timer) << "frame " << frame;
    ++frame;
  }
  // Showing the preview uses up the pending flag, which is why the last row is idle and does not
  // begin a second rest.
  EXPECT_EQ(sel.previewPending, 0);

  // A move in the middle starts the rest again.
  ASSERT_TRUE(MarkFilePreviewPending(&sel));
  EXPECT_EQ(StepFilePreview(&sel, 14, false), EDIT_FILE_PREVIEW_RESTING);
  ASSERT_TRUE(MarkFilePreviewPending(&sel));
  // Without the restart the timer would have passed 15 here and the preview would show. After it,
  // 14 is one frame short, and the next step of 1 completes the rest.
  EXPECT_EQ(StepFilePreview(&sel, 14, false), EDIT_FILE_PREVIEW_RESTING);
  EXPECT_EQ(StepFilePreview(&sel, 1, false), EDIT_FILE_PREVIEW_SHOW);

  // A closed list loads nothing; blend step 5 marks nothing.
  ASSERT_TRUE(MarkFilePreviewPending(&sel));
  sel.open = 0;
  // A step of 20 is past the fifteen frames, so the closed list alone accounts for the idle
  // answer.
  EXPECT_EQ(StepFilePreview(&sel, 20, false), EDIT_FILE_PREVIEW_IDLE);
  EXPECT_EQ(sel.previewTimer, 0);
  // Step 5 is where a blend picks its target. The refused mark leaves the pending flag at 0.
  EditBushouFileSel blending;
  blending.blendStep = 5;
  EXPECT_FALSE(MarkFilePreviewPending(&blending));
  EXPECT_EQ(blending.previewPending, 0);
}

TEST(EditBushouFileSel, LoadChoiceReadsOnlyWhatTheChoiceNames) {
  // Choices 1 and 2 lead to operations 9 and 8, so the operation cannot be computed by adding to
  // the choice. The first row is undecided and still leaves 1 in loadChoice, while 3, 4, 7 and -1
  // leave the earlier 2: that word is guarded by the range of the choice and not by the decision.
  const struct {
    bool decided;
    int32_t choice;
    EDIT_LOAD_CHOICE_NEXT_ID next;
    int32_t mode;
    uint8_t readPending;
    int32_t operation;
    int32_t firstPick;
    int32_t loadChoice;  // after the call; it was 2 before
  } cases[] = {
      {false, 1, EDIT_LOAD_CHOICE_TO_LIST, EDIT_BUSHOU_FILE_BROWSE, 0, -1, -1, 1},
      {true, 0, EDIT_LOAD_CHOICE_REENTER, EDIT_BUSHOU_FILE_READ, 0, -1, 5, 0},
      {true, 1, EDIT_LOAD_CHOICE_READ, EDIT_BUSHOU_FILE_READ, 1, 9, 5, 1},
      {true, 2, EDIT_LOAD_CHOICE_READ, EDIT_BUSHOU_FILE_READ, 1, 8, 5, 2},
      // No read belongs to these: back to the list, never a read pending
      // that nothing would clear, and the read command keeps the file of
      // the choice before.
      {true, 3, EDIT_LOAD_CHOICE_TO_LIST, EDIT_BUSHOU_FILE_BROWSE, 0, -1, -1, 2},
      {true, -1, EDIT_LOAD_CHOICE_TO_LIST, EDIT_BUSHOU_FILE_BROWSE, 0, -1, -1, 2},
      {true, 4, EDIT_LOAD_CHOICE_TO_LIST, EDIT_BUSHOU_FILE_BROWSE, 0, -1, -1, 2},
      {false, 7, EDIT_LOAD_CHOICE_TO_LIST, EDIT_BUSHOU_FILE_BROWSE, 0, -1, -1, 2},
  };
  for (const auto& c : cases) {
    EditBushouFileSel sel;
    sel.firstPick = 5;
    sel.secondPick = 6;
    // Starts away from 0, so the later check for 0 proves that the word was written.
    sel.pickWord = -1;
    sel.loadChoice = 2;
    // No row expects 77, so the rows with -1 prove that the output is written even when nothing is
    // to be read.
    int32_t operation = 77;
    EXPECT_EQ(ApplyLoadChoice(&sel, c.decided, c.choice, &operation), c.next) << "choice " << c.choice;
    EXPECT_EQ(sel.loadChoice, c.loadChoice) << "choice " << c.choice;
    EXPECT_GE(GetOfficerFileReadOperation(sel.loadChoice), 0) << "the read command must still name a file";
    EXPECT_EQ(sel.mode, c.mode) << "choice " << c.choice;
    EXPECT_EQ(sel.readPending, c.readPending) << "choice " << c.choice;
    EXPECT_EQ(operation, c.operation) << "choice " << c.choice;
    EXPECT_EQ(sel.firstPick, c.firstPick) << "choice " << c.choice;
    // Going back to the list and entering the window again both put pickWord back to 0; for a read
    // this test leaves the word open.
    if (c.next != EDIT_LOAD_CHOICE_READ) {
      EXPECT_EQ(sel.pickWord, 0) << "choice " << c.choice;
    }
  }
  // Kind 11 begins as a write with the import flag: the file of choice 0
  // is read with the confirm-then-read kind, which writes nothing.
  EXPECT_EQ(GetOfficerFileReadOperation(0), 3);
  // Starts at 0 to show that the output becomes -1 even when there is no state to work on.
  int32_t operation = 0;
  EXPECT_EQ(ApplyLoadChoice(nullptr, true, 1, &operation), EDIT_LOAD_CHOICE_TO_LIST);
  EXPECT_EQ(operation, -1);
}

// A store begins by keeping the source slot in firstPick and switching to the copy target mode,
// after which the list's events are judged by mode, blend step and the two pending flags.
TEST(EditBushouFileSel, StoreListStoresOnDecideAndPreviewsOnMoves) {
  EditBushouFileSel begun;
  BeginStoreEditOfficerWords(&begun, 130);
  EXPECT_EQ(begun.firstPick, 130);
  EXPECT_EQ(begun.mode, EDIT_BUSHOU_FILE_COPY_TARGET);

  // In mode 4 event 1 stores, and 5, 6 and 16 ask for a preview. The same event 1 does nothing in
  // mode 0 or while a save is pending, so a repeated decide cannot start a second store on top of
  // the first. Event 14 is handed to the owner during blend step 5.
  const struct {
    int32_t mode;
    int32_t blendStep;
    uint8_t savePending;
    uint8_t readPending;
    int32_t event;
    EDIT_STORE_LIST_NEXT_ID next;
  } cases[] = {
      {4, -1, 0, 0, 1, EDIT_STORE_LIST_STORE},    {0, -1, 0, 0, 1, EDIT_STORE_LIST_NOTHING},
      {4, -1, 1, 0, 1, EDIT_STORE_LIST_NOTHING},  {4, -1, 0, 1, 13, EDIT_STORE_LIST_NOTHING},
      {4, -1, 0, 0, 5, EDIT_STORE_LIST_PREVIEW},  {4, -1, 0, 0, 6, EDIT_STORE_LIST_PREVIEW},
      {4, -1, 0, 0, 16, EDIT_STORE_LIST_PREVIEW}, {4, 5, 0, 0, 14, EDIT_STORE_LIST_OWNER},
      {4, -1, 0, 0, 2, EDIT_STORE_LIST_NOTHING},  {4, -1, 0, 0, 12, EDIT_STORE_LIST_NOTHING},
      {4, -1, 0, 0, 7, EDIT_STORE_LIST_NOTHING},  {4, -1, 0, 0, 17, EDIT_STORE_LIST_NOTHING},
  };
  for (const auto& c : cases) {
    EditBushouFileSel sel;
    sel.mode = c.mode;
    sel.blendStep = c.blendStep;
    sel.savePending = c.savePending;
    sel.readPending = c.readPending;
    // Starts at 4 to tell a restarted timer, which reads 0, from one the event did not touch.
    sel.previewTimer = 4;
    EXPECT_EQ(ApplyStoreListEvent(&sel, c.event), c.next) << "event " << c.event << " mode " << c.mode;
    const bool previews = c.next == EDIT_STORE_LIST_PREVIEW;
    EXPECT_EQ(sel.previewPending, previews ? 1 : 0) << "event " << c.event;
    EXPECT_EQ(sel.previewTimer, previews ? 0 : 4) << "event " << c.event;
  }
  EXPECT_EQ(ApplyStoreListEvent(nullptr, 1), EDIT_STORE_LIST_NOTHING);
}

// ================================================================ the blend

// A blend at step `step` with parents 3 and 8 and no target yet.
EditBushouFileSel BlendAt(int32_t step) {
  EditBushouFileSel sel;
  StartBlend(&sel);
  // StartBlend has to come first: it sets the step to 0 and the parents to 0 and 1, and would
  // overwrite these values if it ran after them.
  sel.blendStep = step;
  sel.blendFirst = 3;
  sel.blendSecond = 8;
  return sel;
}

// Steps 0 and 1 pick the two parents. A refusal leaves the step where it was, so the player can
// choose again without starting over.
TEST(EditBushouFileSelBlend, ParentsMustBeTwoDifferentUsedSlots) {
  EditBushouFileSel sel;
  // Leftovers from an earlier blend, 40 as a parent and 9 as the target, which the start has to
  // replace.
  sel.blendFirst = 40;
  sel.secondPick = 9;
  StartBlend(&sel);
  EXPECT_EQ(sel.blendStep, 0);
  EXPECT_EQ(sel.blendFirst, 0);
  EXPECT_EQ(sel.blendSecond, 1);
  EXPECT_EQ(sel.secondPick, -1) << "no target of an earlier blend is kept";

  EXPECT_EQ(DecideBlendStep(&sel, 5, false), EDIT_BLEND_REFUSED_UNUSED);
  // Refused although the caller says the slot is used, so the slot number is checked apart from
  // that flag.
  EXPECT_EQ(DecideBlendStep(&sel, -1, true), EDIT_BLEND_REFUSED_UNUSED);
  EXPECT_EQ(sel.blendStep, 0);
  EXPECT_EQ(DecideBlendStep(&sel, 5, true), EDIT_BLEND_FIRST_PICKED);
  EXPECT_EQ(sel.blendFirst, 5);
  EXPECT_EQ(sel.blendStep, 1);

  // Slot 5 became the first parent just above and is in use, so being the same slot is the reason
  // for this refusal.
  EXPECT_EQ(DecideBlendStep(&sel, 5, true), EDIT_BLEND_REFUSED_SAME);
  EXPECT_EQ(DecideBlendStep(&sel, 6, false), EDIT_BLEND_REFUSED_UNUSED);
  EXPECT_EQ(sel.blendStep, 1);
  EXPECT_EQ(DecideBlendStep(&sel, 849, true), EDIT_BLEND_OPEN_GENDER);
  EXPECT_EQ(sel.blendSecond, 849);
  EXPECT_EQ(sel.blendStep, 2);
  EXPECT_EQ(sel.changed, 0) << "picking parents changes no slot";
  EXPECT_EQ(DecideBlendStep(&sel, 7, true), EDIT_BLEND_NOTHING) << "step 2 waits on the gender window";
  EXPECT_EQ(DecideBlendStep(nullptr, 7, true), EDIT_BLEND_NOTHING);
}

// In the confirm calls 2 is yes and 3 is no. The state walks from step 2 to step 4 and back, and
// each function acts in its own step, so an answer that arrives late changes nothing.
TEST(EditBushouFileSelBlend, GenderAndResultQuestionsLeadToTheTarget) {
  EditBushouFileSel sel = BlendAt(2);
  EXPECT_EQ(ChooseBlendGender(&sel, 3), EDIT_BLEND_NOTHING) << "only the window's three choices";
  EXPECT_EQ(ChooseBlendGender(&sel, -1), EDIT_BLEND_NOTHING);
  EXPECT_EQ(sel.blendGender, 0);
  EXPECT_EQ(ChooseBlendGender(&sel, 2), EDIT_BLEND_ASK_CONFIRM);
  EXPECT_EQ(sel.blendGender, 2);
  // A no leaves the step at 2 with the gender window still in charge, so the confirm can be asked
  // again and answered yes below.
  EXPECT_EQ(ConfirmBlend(&sel, 3), EDIT_BLEND_REFOCUS_GENDER);
  EXPECT_EQ(sel.blendStep, 2);
  EXPECT_EQ(ConfirmBlend(&sel, 2), EDIT_BLEND_BUILD);
  EXPECT_EQ(sel.blendStep, 3);
  EXPECT_EQ(ConfirmBlend(&sel, 2), EDIT_BLEND_NOTHING) << "a late answer builds nothing twice";

  // Step 3 waits here until the caller passes true; that moves the blend to step 4, where the same
  // call has no effect.
  EXPECT_EQ(ContinueBlend(&sel, false), EDIT_BLEND_NOTHING);
  EXPECT_EQ(ContinueBlend(&sel, true), EDIT_BLEND_ASK_RESULT);
  EXPECT_EQ(sel.blendStep, 4);
  EXPECT_EQ(ContinueBlend(&sel, true), EDIT_BLEND_NOTHING);

  // Row 19 no, then row 20: yes goes back to the gender window, no takes
  // the result as it is.
  EXPECT_EQ(ConfirmBlendResult(&sel, 3), EDIT_BLEND_ASK_RETRY);
  EXPECT_EQ(ConfirmBlendRetry(&sel, 2), EDIT_BLEND_OPEN_GENDER);
  EXPECT_EQ(sel.blendStep, 2);
  // A fresh state is needed because the retry above sent the other one back to step 2.
  EditBushouFileSel kept = BlendAt(4);
  EXPECT_EQ(ConfirmBlendRetry(&kept, 3), EDIT_BLEND_PICK_TARGET);
  EXPECT_EQ(kept.blendStep, 5);
  EditBushouFileSel taken = BlendAt(4);
  EXPECT_EQ(ConfirmBlendResult(&taken, 2), EDIT_BLEND_PICK_TARGET);
  EXPECT_EQ(taken.blendStep, 5);
  EXPECT_EQ(ChooseBlendGender(&taken, 1), EDIT_BLEND_NOTHING) << "outside step 2";
}

// Step 5 picks the target. A free slot goes straight to naming, and a used one stays in step 5
// until the question is answered.
TEST(EditBushouFileSelBlend, AUsedTargetIsAskedForBeforeItIsReplaced) {
  EditBushouFileSel empty = BlendAt(5);
  EXPECT_EQ(DecideBlendStep(&empty, 20, false), EDIT_BLEND_OPEN_NAMING);
  EXPECT_EQ(empty.secondPick, 20);
  EXPECT_EQ(empty.blendStep, 6);
  // The changed flag is raised once the target is settled, not while the parents are picked.
  EXPECT_EQ(empty.changed, 1);

  EditBushouFileSel used = BlendAt(5);
  // Slot 3 is the first parent of this blend, so a parent may be replaced like any other used slot
  // once the player agrees.
  EXPECT_EQ(DecideBlendStep(&used, 3, true), EDIT_BLEND_ASK_OVERWRITE) << "even a parent";
  EXPECT_EQ(used.blendStep, 5);
  // Nothing is marked as changed while the question is open, so a no has just the kept target to
  // drop.
  EXPECT_EQ(used.changed, 0);
  EXPECT_EQ(ConfirmBlendOverwrite(&used, 3), EDIT_BLEND_NOTHING);
  EXPECT_EQ(used.secondPick, -1);
  EXPECT_EQ(ConfirmBlendOverwrite(&used, 2), EDIT_BLEND_NOTHING) << "no target left to confirm";
  EXPECT_EQ(DecideBlendStep(&used, 3, true), EDIT_BLEND_ASK_OVERWRITE);
  EXPECT_EQ(ConfirmBlendOverwrite(&used, 2), EDIT_BLEND_OPEN_NAMING);
  EXPECT_EQ(used.blendStep, 6);
  EXPECT_EQ(used.changed, 1);
  EXPECT_EQ(DecideBlendStep(&used, -1, false), EDIT_BLEND_NOTHING);
}

// Both ways out of naming return to step 0 and not to -1, so the blend carries on with a new pick
// of parents. They differ in the target: it survives a store and is dropped by a cancel.
TEST(EditBushouFileSelBlend, NamingStoresOnlyWhenDecidedAndStartsAgain) {
  EditBushouFileSel named = BlendAt(6);
  named.secondPick = 20;
  EXPECT_EQ(FinishBlendNaming(&named, true), EDIT_BLEND_STORE_NAMED);
  EXPECT_EQ(named.blendStep, 0);
  EXPECT_EQ(named.secondPick, 20) << "the controller still reads the target";
  EXPECT_EQ(FinishBlendNaming(&named, true), EDIT_BLEND_NOTHING) << "only once";

  EditBushouFileSel cancelled = BlendAt(6);
  cancelled.secondPick = 20;
  EXPECT_EQ(FinishBlendNaming(&cancelled, false), EDIT_BLEND_NAMING_CANCELLED);
  EXPECT_EQ(cancelled.blendStep, 0);
  EXPECT_EQ(cancelled.secondPick, -1);
}

// From step 2 on a cancel takes one step off, for example 4 to 3. Step 1 does not go back to 0:
// like step 0 it ends the blend with -1.
TEST(EditBushouFileSelBlend, CancelGoesOneStepBackAndEndsFromTheParents) {
  const struct {
    int32_t step;
    EDIT_BLEND_NEXT_ID next;
    int32_t stepAfter;
    int32_t targetAfter;
  } cases[] = {
      {-1, EDIT_BLEND_NOTHING, -1, 20},  {0, EDIT_BLEND_TO_BROWSE, -1, -1}, {1, EDIT_BLEND_TO_BROWSE, -1, -1},
      {2, EDIT_BLEND_BACK, 1, 20},       {3, EDIT_BLEND_BACK, 2, 20},       {4, EDIT_BLEND_BACK, 3, 20},
      {5, EDIT_BLEND_BACK, 4, -1},       {6, EDIT_BLEND_BACK, 5, -1},
  };
  for (const auto& c : cases) {
    EditBushouFileSel sel = BlendAt(c.step);
    // A target is set for every step, even those before it is picked, to show which cancels clear
    // it: steps 0, 1, 5 and 6 do, the others leave 20.
    sel.secondPick = 20;
    EXPECT_EQ(CancelBlendStep(&sel), c.next) << "step " << c.step;
    EXPECT_EQ(sel.blendStep, c.stepAfter) << "step " << c.step;
    EXPECT_EQ(sel.secondPick, c.targetAfter) << "step " << c.step;
    EXPECT_EQ(sel.mode, EDIT_BUSHOU_FILE_BROWSE);
  }
  EXPECT_EQ(CancelBlendStep(nullptr), EDIT_BLEND_NOTHING);
}

TEST(EditBushouFileSel, FailedReadsAndImportsGoBackToBrowsingWithNoPicks) {
  // Both failure functions must leave the same state, so one body checks them in turn.
  for (void (*fail)(EditBushouFileSel*) : {FailFileRead, FailImport}) {
    EditBushouFileSel sel;
    sel.mode = EDIT_BUSHOU_FILE_IMPORT;
    sel.firstPick = 12;
    sel.secondPick = 13;
    sel.pickWord = 5;
    fail(&sel);
    EXPECT_EQ(sel.mode, EDIT_BUSHOU_FILE_BROWSE);
    EXPECT_EQ(sel.firstPick, -1);
    EXPECT_EQ(sel.secondPick, -1);
    // This word goes back to 0 here, while the set-up reset leaves it at -1.
    EXPECT_EQ(sel.pickWord, 0);
    fail(nullptr);
  }
}

// ============================================ the line and tabs of the list

class OfficerFileLineTest : public EditWorkFixture {
 protected:
  // Puts slot n in use and names it. Bit 0x1 is added with OR, so the record's other flag bits
  // stay as they were and a test that needs exact flags has to assign them afterwards.
  static EditOfficerRecord* UseOfficer(int32_t n, const char* name) {
    EditOfficerRecord* officer = GetEditTableOfficer(n);
    // The ASSERT macros cannot be used in a function that returns a value, so a missing record is
    // reported here and then returned as nullptr.
    EXPECT_NE(officer, nullptr);
    if (officer == nullptr) return nullptr;
    officer->data.flags |= 0x1;
    EXPECT_TRUE(StoreEditText(officer->data.name, kEditNameBytes, name));
    return officer;
  }
};

TEST_F(OfficerFileLineTest, LinesShowNameMarkOrTheEmptyText) {
  UseOfficer(0, "Kan");
  EditOfficerRecord* unterminated = UseOfficer(49, "x");
  // Fills the whole name field and leaves no terminator. The expected text is exactly
  // kEditNameBytes letters, so the reader has to stop at the end of the field by itself.
  std::memset(unterminated->data.name, 'Z', kEditNameBytes);
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_OFFICER, 49, true, false));
  UseOfficer(852, "Got");
  // Slot 50 was not filled, yet it returns true with system text 272: an empty slot is still a
  // line. Slots 1200 and -1 are outside the list and give false, no text and no mark.
  const struct {
    int32_t n;
    bool result;
    std::string text;
    bool mark;
  } cases[] = {
      {0, true, "Kan", false},
      {49, true, std::string(kEditNameBytes, 'Z'), true},
      {50, true, GetSystemText(272), false},
      {852, true, "Got", false},
      {1200, false, "", false},
      {-1, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    OfficerFileLineTexts texts;
    EXPECT_EQ(GetOfficerFileLineTexts(c.n, &texts), c.result);
    EXPECT_EQ(std::string(texts.text), c.text);
    EXPECT_EQ(texts.marked, c.mark);
  }
  EXPECT_FALSE(GetOfficerFileLineTexts(0, nullptr));

  CUiLineEditBushouFileSel line;
  line.item = 1200;
  line.Draw();
  EXPECT_TRUE(line.font.IsHidden()) << "a line past the slots shows nothing";
}

// An officer file line over its record's flag bits: the mark at +28 for a
// record in use with its mark bit (2), the name at +68, the sex mark at
// +228 for a record in use, the second mark at +254 for bit 6 alone; the
// four queued as one range.
TEST_F(OfficerFileLineTest, AnOfficerLineShowsItsMarksFromTheFlagBits) {
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  struct Case {
    uint16_t flags;
    bool mark, sex, second;
    bool ownName;
  };
  // Bits are counted from 0, so the mark bit 2 is 0x4 and bit 6 is 0x40. The first two rows differ
  // just in the female bit 0x2 and expect the same visible marks.
  const Case cases[] = {
      {0x1 | 0x4 | 0x40, true, true, true, true},
      {0x1 | 0x2 | 0x4 | 0x40, true, true, true, true},
      {0x1, false, true, false, true},
      {0x4, false, false, false, false},   // not in use: no mark
      {0x40, false, false, true, false},   // the second mark whatever bit 0 says
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EditOfficerRecord* officer = UseOfficer(7, "Kan");
    ASSERT_NE(officer, nullptr);
    // Assigned after UseOfficer, which sets the in-use bit; in the other order the rows 0x4 and
    // 0x40 would describe a record in use.
    officer->data.flags = c.flags;
    // With -1 the record links no master character, so its own name is what can show.
    officer->data.reference = -1;
    CUiLineEditBushouFileSel line;
    line.item = 7;
    line.x = 100.0f;
    line.y = 50.0f;
    // Empties the list for each case, so that a range found below was queued by this draw and not
    // by the one before.
    Reset2DDrawList();
    line.Draw();
    // The end of the range is one past secondMarker, which relies on the four pieces lying next to
    // each other in the line from marker to secondMarker.
    EXPECT_TRUE(IsRangeQueued(&line.marker, &line.secondMarker + 1));
    EXPECT_EQ(!line.marker.IsHidden(), c.mark);
    EXPECT_EQ(!line.sexMarker.IsHidden(), c.sex);
    EXPECT_EQ(!line.secondMarker.IsHidden(), c.second);
    if (c.mark) {
      // Positions are the line's x plus the offset: 100 + 28 = 128, then 100 + 228 = 328 for the
      // sex mark and 100 + 254 = 354 for the second mark.
      EXPECT_FLOAT_EQ(line.marker.x0, 128.0f);
    }
    if (c.sex) {
      EXPECT_FLOAT_EQ(line.sexMarker.x0, 328.0f);
    }
    if (c.second) {
      EXPECT_FLOAT_EQ(line.secondMarker.x0, 354.0f);
    }
    // A record not in use shows system text 272 although "Kan" is still stored in it.
    EXPECT_EQ(ShownText(line.font), std::string(c.ownName ? "Kan" : GetSystemText(272)));
    EXPECT_EQ(line.font.alpha, 255);
    if (line.font.count > 0) {
      EXPECT_NEAR(line.font.quads[0].x0, 168.0f, 1.0f);
    }
  }
  CUiLineEditBushouFileSel past;
  past.item = 1200;
  Reset2DDrawList();
  past.Draw();
  EXPECT_TRUE(past.font.IsHidden() && past.marker.IsHidden() && past.sexMarker.IsHidden() &&
              past.secondMarker.IsHidden());
  // The line past the slots queues nothing at all, which is more than queuing hidden pieces.
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// The female bit picks the sex mark's record; a record copying a master
// character goes by that person's name in colour 11, at alpha 128 on a
// disabled line; an own name on a disabled line takes colour 5.
TEST_F(OfficerFileLineTest, AnOfficerLineCopiesTheNameOfItsMasterCharacter) {
  // Row 2359 is the last character row, so the link to 2360 further down is the first one out of
  // range.
  CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), 2359);
  ASSERT_NE(character, nullptr);
  SetCharacterField(character, CHARACTER_PERSON, 77);
  EditOfficerRecord* officer = UseOfficer(7, "Own");
  ASSERT_NE(officer, nullptr);
  officer->data.reference = 2359;
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  CUiLineEditBushouFileSel line;
  line.item = 7;
  line.disabled = true;
  line.Draw();
  EXPECT_EQ(ShownText(line.font), std::string(GetPersonName(77)));
  EXPECT_EQ(line.font.alpha, 128);
  char name[kEditNameBytes + 3];
  EXPECT_EQ(GetScenarioOfficerLineLook(&officer->data, true, true, true, name, sizeof name).colour, 11);
  // One past the last row: the link is ignored and the record's own name comes back.
  officer->data.reference = 2360;
  line.cursor = true;
  line.Draw();
  EXPECT_EQ(ShownText(line.font), "Own") << "no master character past the rows";
  EXPECT_EQ(line.font.alpha, 255);
  EXPECT_EQ(GetScenarioOfficerLineLook(&officer->data, true, true, true, name, sizeof name).colour, 5);

  // Both sex marks sit at the same place; which one shows is the female bit's.
  for (const uint16_t female : {uint16_t{0}, uint16_t{0x2}}) {
    // Bit 0x1 has to stay set, since a record not in use has no sex mark. The cast is there
    // because the OR is computed as int.
    officer->data.flags = static_cast<uint16_t>(0x1 | female);
    line.Draw();
    EXPECT_FALSE(line.sexMarker.IsHidden());
  }
}

// The own-officer list's block tab spans the list from the first refresh on.
TEST_F(OfficerFileLineTest, TheBlockTabSpansTheList) {
  CEditBushouFileListWin list;
  list.SetUp();
  list.OnUpdate();
  EXPECT_FLOAT_EQ(list.listObject.tab.width, 296.0f);
}

// Delete, mark and the test battle are offered over a file in use only,
// delete and mark on a fresh press; the commands always. The controller
// plays the sounds of all of them and of the decide.
TEST_F(OfficerFileLineTest, TheFileListOffersItsButtonsOverFilesInUse) {
  ASSERT_NE(UseOfficer(1, "A"), nullptr);
  auto list = std::make_unique<CEditBushouFileListWin>();
  list->SetUp();
  struct Case {
    int32_t slot;
    bool fresh, offered, testBattle;
  };
  // Slot 1 is the one in use. With a press that is not fresh it loses delete and mark but keeps
  // the test battle; slots 0 and 2 offer none of the three.
  const Case cases[] = {{1, true, true, true}, {1, false, false, true}, {0, true, false, false}, {2, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    UiListBase::SelectId(list->Data(), c.slot);
    // Confirms that the selection moved, since the answers below depend on the current item.
    ASSERT_EQ(list->GetCurrentItem(), c.slot);
    EXPECT_EQ(list->OnPadBit23(c.fresh), c.offered);
    EXPECT_EQ(list->OnPadBit20(c.fresh), c.offered);
    EXPECT_EQ(list->OnPadBit0(), c.testBattle);
    EXPECT_TRUE(list->OnPadBit3());
  }
  void (CDominyWindowBase::*const getters[])(int32_t*) = {
      &CDominyWindowBase::GetDecideSound, &CDominyWindowBase::GetPadBit23Sound, &CDominyWindowBase::GetPadBit20Sound,
      &CDominyWindowBase::GetPadBit3Sound, &CDominyWindowBase::GetPadBit0Sound};
  for (auto getter : getters) {
    // Starts at 0, so the expected -1 shows that each getter really writes its answer.
    int32_t sound = 0;
    (list.get()->*getter)(&sound);
    EXPECT_EQ(sound, -1);
  }
  int32_t cancel = 0;
  list->GetCancelSound(&cancel);
  EXPECT_EQ(cancel, 5) << "cancel keeps its sound";
}

// A received officer's line: the name of the character it links (dimmed
// while picked), else its own, else the empty text; its marks from the
// flag bits; nothing outside the table's 1,200 entries.
TEST_F(OfficerFileLineTest, ReceivedOfficerLinesShowTheLinkedCharacterOrTheirOwnName) {
  EditOfficerTable* table = GetEditOfficerTable();
  ASSERT_NE(table, nullptr);
  CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), 2359);
  ASSERT_NE(character, nullptr);
  SetCharacterField(character, CHARACTER_PERSON, 77);
  // Writes one table entry. An ASSERT that fails in here leaves the lambda but not the test, so
  // the checks below would still run.
  const auto fill = [&](int32_t i, uint16_t flags, int16_t link, const char* name) {
    EditOfficerData* data = GetEditOfficerEntry(table, i);
    ASSERT_NE(data, nullptr);
    data->flags = flags;
    data->reference = link;
    ASSERT_TRUE(StoreEditText(data->name, kEditNameBytes, name));
  };
  fill(852, 0x1 | 0x2 | 0x4, -1, "Own");     // used, female, marked
  fill(853, 0x1 | 0x40, 2359, "Own");        // linked to the last character row
  fill(854, 0x1, 2360, "Past");              // a link past the rows is no link
  fill(1199, 0x4 | 0x40, -1, "Gone");        // not in use: no mark, no gender
  const std::string person = GetPersonName(77);
  const struct {
    int32_t i;
    bool picked;
    bool result;
    std::string text;
    bool dimmed, marked;
    int32_t gender;
    bool keeps;
  } cases[] = {
      {852, true, true, "Own", false, true, 1, false},
      {853, false, true, person, false, false, 0, true},
      {853, true, true, person, true, false, 0, true},
      {854, true, true, "Past", false, false, 0, false},
      {1199, false, true, GetSystemText(272), false, false, -1, true},
      {1200, false, false, "", false, false, -1, false},
      {-1, false, false, "", false, false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    ReceptBushouLineTexts texts;
    EXPECT_EQ(GetReceptBushouLineTexts(c.i, c.picked, &texts), c.result);
    EXPECT_EQ(std::string(texts.text), c.text);
    EXPECT_EQ(texts.dimmed, c.dimmed);
    EXPECT_EQ(texts.marked, c.marked);
    EXPECT_EQ(texts.gender, c.gender);
    EXPECT_EQ(texts.keepsOwnValues, c.keeps);
  }
  EXPECT_FALSE(GetReceptBushouLineTexts(852, false, nullptr));

  CUiLineReceptBushouFileSel line;
  line.item = 1200;
  // Update looks up the table entry for the item and Draw works from it, so Update has to follow
  // each change of the item.
  line.Update();
  EXPECT_EQ(line.record, nullptr) << "no entry outside the table";
  line.Draw();
  EXPECT_TRUE(line.font.IsHidden());
  line.item = 853;
  line.Update();
  EXPECT_EQ(line.record, GetEditOfficerEntry(table, 853));

  // The list holds the received entries in use, in entry order.
  CReceptBushouFileListWin list;
  list.SetUp();
  ASSERT_NE(list.Data(), nullptr);
  // Entries 852, 853 and 854 are in use and 1199 is not, which makes three; the first of them is
  // the current item.
  EXPECT_EQ(list.Data()->count, 3);
  EXPECT_EQ(list.GetCurrentItem(), 852);
}

// A received officer's line draws the officer file line over its table
// entry: the copied character's name dims on a disabled line, not on a
// marked one; the marks follow the entry's flag bits.
TEST_F(OfficerFileLineTest, AReceivedOfficerLineDimsACopiedNameOnlyWhenDisabled) {
  EditOfficerData* data = GetEditOfficerEntry(GetEditOfficerTable(), 853);
  ASSERT_NE(data, nullptr);
  data->flags = 0x1 | 0x2 | 0x4 | 0x40;
  data->reference = 2359;
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  CUiLineReceptBushouFileSel line;
  line.item = 853;
  line.x = 10.0f;
  line.Update();
  // GetReceptBushouLineTexts reports a linked name as dimmed when it is picked, but the drawn line
  // goes by its disabled word.
  line.marked = true;
  Reset2DDrawList();
  line.Draw();
  EXPECT_EQ(line.font.alpha, 255) << "a pick is no reason to dim";
  EXPECT_TRUE(IsRangeQueued(&line.marker, &line.secondMarker + 1));
  EXPECT_FALSE(line.marker.IsHidden());
  EXPECT_FALSE(line.sexMarker.IsHidden());
  EXPECT_FALSE(line.secondMarker.IsHidden());
  // The line's x of 10 plus the offset 228.
  EXPECT_FLOAT_EQ(line.sexMarker.x0, 238.0f);
  line.disabled = true;
  line.Draw();
  EXPECT_EQ(line.font.alpha, 128);

  line.item = 1200;
  // Without this update the line would still hold the entry of item 853 and draw it.
  line.Update();
  Reset2DDrawList();
  line.Draw();
  EXPECT_TRUE(line.font.IsHidden() && line.marker.IsHidden() && line.sexMarker.IsHidden() &&
              line.secondMarker.IsHidden());
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// The captions come straight from the progress data: text 0 and text 16 are the ends of the range,
// and a tab value outside it gets an empty string and not a null title.
TEST_F(OfficerFileLineTest, TabsAreTheProgressCategoryNames) {
  GameProgressData* progress = GetGameProgressData();
  ASSERT_NE(progress, nullptr);
  std::strcpy(progress->copies[0].texts[0], "First");
  std::strcpy(progress->copies[0].texts[16], "Last");
  const struct {
    int32_t value;
    const char* caption;
  } cases[] = {{0, "First"}, {16, "Last"}, {17, ""}, {-1, ""}};
  for (const auto& c : cases) {
    CUiSimpleTabEditBushouFileSel tab;
    tab.value = c.value;
    tab.Update();
    ASSERT_NE(tab.title, nullptr);
    EXPECT_STREQ(tab.title, c.caption) << "tab " << c.value;
  }
  // Slot 49 is in tab 0, 50 in tab 1, 849 in tab 16.
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsMatchCategory(49, 0));
  // Each tab holds fifty slots, so the tab is the slot divided by 50: 49 gives 0, 50 gives 1 and
  // 849 gives 16.
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsMatchCategory(50, 1));
  EXPECT_TRUE(UiFilteringFunc::EditBushou::IsMatchCategory(849, 16));
}


TEST(EditBushouLoadSelPrims, DrawShowsTheEntriesAndInitHidesThemAgain) {
  CEditBushouLoadSelWin window;
  const char* entryLabels[] = {"A", "B"};
  const int32_t entryValues[] = {0, 1};
  // The count of 2 leaves the further labels unused, and drawing must keep those hidden.
  window.SetEntries(entryLabels, entryValues, 2);
  window.DrawContents();
  EXPECT_FALSE(window.labels[0].IsHidden());
  EXPECT_FALSE(window.labels[1].IsHidden());
  EXPECT_TRUE(window.labels[2].IsHidden()) << "past the count";
  InitSelectGridPrims(&window);
  // Goes through the whole label array, so the two labels shown by the draw are checked along with
  // the unused ones.
  for (const CPrimFont& label : window.labels) EXPECT_TRUE(label.IsHidden());
  InitSelectGridPrims(nullptr);
}

// A copied master character's name goes through its person; a person
// field outside the persons (a damaged or received record) names person
// -1, never the row that the bad number would reach.
class MasterPersonNameTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // The sixth table gets 4000 rows so that person 3000 has a name of its own. With a short table
    // a wrong lookup could end up at the same text as person -1 and the test would prove nothing.
    LoadNumberedTextTables({4, 4, 4, 4, 4, 4000, 4, 4, 4});
    ASSERT_TRUE(AllocateCharacterTable());
  }
  void TearDown() override {
    // The character table is released before the base fixture is torn down, in the reverse order
    // of the set-up.
    ReleaseCharacterTable();
    TextTableFixture::TearDown();
  }
};

TEST_F(MasterPersonNameTest, APersonOutsideThePersonsNamesPersonMinusOne) {
  CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), 5);
  ASSERT_NE(character, nullptr);
  const std::string none = GetPersonName(-1);
  // The comparisons below mean something only if this holds: a name taken from row 3000 must
  // differ from the one for -1.
  ASSERT_NE(none, std::string(GetPersonName(3000))) << "the tables tell the two apart";
  SetCharacterField(character, CHARACTER_PERSON, 77);
  EXPECT_EQ(std::string(GetCharacterPersonName(5)), std::string(GetPersonName(77)));
  for (const int16_t bad : {int16_t{2270}, int16_t{3000}, int16_t{-7}}) {
    // Written straight into the record and not through SetCharacterField, so the reader meets the
    // bad number exactly as it stands.
    character->person = bad;
    EXPECT_EQ(std::string(GetCharacterPersonName(5)), none) << bad;
  }
  // Here the character row itself is out of range, 2360 being one past the last; the answer is the
  // same name as for a bad person.
  EXPECT_EQ(std::string(GetCharacterPersonName(2360)), none);
  EXPECT_EQ(std::string(GetCharacterPersonName(-1)), none);

  // The officer file line's copied name takes the same way.
  EditOfficerData record{};
  record.flags = 0x1;
  record.reference = 5;
  char name[kEditNameBytes + 3];
  // The loop left -7 in this field. The number 3000 has a real name in these tables, so a copied
  // name that skipped the range check would show it.
  character->person = 3000;
  EXPECT_EQ(std::string(GetScenarioOfficerLineLook(&record, false, false, true, name, sizeof name).text), none);
}

}  // namespace
