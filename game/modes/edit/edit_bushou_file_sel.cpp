/*
 * Keeps the officer file list's state in one EditBushouFileSel record. `mode` says what a decide
 * on the list means, `blendStep` runs a second sequence inside browse mode, and the two picks
 * carry slots from one call to the next. Each function changes the record and returns a code for
 * what should happen next. The blend functions after StartBlend check the step first, so one
 * called out of turn changes nothing. A cursor move and the frame step share the preview words:
 * one restarts the wait, the other counts it down.
 */
#include "game/modes/edit/edit_bushou_file_sel.h"

namespace {

// Step 5, which fills the gap between 4 and 6 in BLEND_STEP_ID. The steps must stay consecutive
// and in order: CancelBlendStep goes back by subtracting 1 and compares with <= and >=.
constexpr int32_t kBlendPicksTarget = 5;
constexpr int32_t kBlendAnswerYes = 2;
constexpr int32_t kBlendGenderChoices = 3;

enum BLEND_STEP_ID : int32_t {
  kBlendOff = -1,
  kBlendFirstParent = 0,
  kBlendSecondParent = 1,
  kBlendGender = 2,
  kBlendResultShown = 3,
  kBlendResultAsked = 4,
  kBlendNaming = 6,
};
constexpr int32_t kOfficerFileLoadChoices = 3;

bool IsFileListCursorEvent(int32_t event) { return event == 5 || event == 6 || (event >= 13 && event <= 16); }

}  // namespace

EditBushouFileSel::EditBushouFileSel() { FillExchangeTagInitial(EDIT_EXCHANGE_OFFICER, downloadTagWords); }

// Assigns a whole default record over the old one, so a field added to the struct is reset too
// unless it is copied back here.
void ResetEditBushouFileSel(EditBushouFileSel* sel) {
  if (sel == nullptr) return;
  EditBushouFileSel fresh;
  fresh.testBattleSlot = sel->testBattleSlot;
  for (int32_t i = 0; i < 3; ++i) {
    fresh.tagWords[i] = sel->tagWords[i];
    fresh.downloadTagWords[i] = sel->downloadTagWords[i];
  }
  *sel = fresh;
}

// Modes with no case of their own, such as the copy target (4) and the second swap slot (6), get
// 117. A caller that wants the copy or swap guide to stay passes the first mode of the pair.
int32_t GetFileModeGuide(int32_t mode) {
  switch (mode) {
    case 1: return 139;
    case 3: return 104;
    case 5: return 129;
    case 7: return 109;
    case 8: return 144;
    case 9: return 106;
    case 10: return 105;
    case 11: return 121;
    default: return 117;
  }
}

// A running blend counts as picking although the mode is still browse: at blend step 0 an unused
// slot gives 8, not 276.
int32_t GetFileListMessageOwner(const EditBushouFileSel& sel, bool used) {
  if (sel.mode == EDIT_BUSHOU_FILE_BROWSE && sel.blendStep < 0) {
    return used ? kFileOwnerBrowseUsed : kFileOwnerBrowseEmpty;
  }
  const bool downloaded = sel.mode == EDIT_BUSHOU_FILE_DOWNLOAD && sel.downloadStep == kDownloadStepShowsOfficer;
  return used || downloaded ? kFileOwnerPickUsed : kFileOwnerPickEmpty;
}

bool MarkFilePreviewPending(EditBushouFileSel* sel) {
  if (sel == nullptr || sel->blendStep == kBlendPicksTarget) return false;
  sel->previewPending = 1;
  sel->previewTimer = 0;
  return true;
}

EDIT_FILE_PREVIEW_ID StepFilePreview(EditBushouFileSel* sel, int32_t frameStep, bool viewerLoading) {
  if (sel == nullptr || sel->previewPending == 0 || sel->open == 0) return EDIT_FILE_PREVIEW_IDLE;
  if (frameStep > 0 && sel->previewTimer < kFilePreviewRestFrames) {
    // Saturate: a long pause must not wrap the timer back under the rest.
    const int32_t room = kFilePreviewRestFrames - sel->previewTimer;
    // With the timer at 12 and a step of 8 the room is 3, so the timer lands on exactly 15 and the
    // rest is over within this same call.
    sel->previewTimer += frameStep < room ? frameStep : room;
  }
  if (sel->previewTimer < kFilePreviewRestFrames) return EDIT_FILE_PREVIEW_RESTING;
  if (viewerLoading) return EDIT_FILE_PREVIEW_LOADING;
  // The pending flag survives the resting and loading answers and is cleared here, so one cursor
  // move yields SHOW once.
  sel->previewPending = 0;
  sel->previewTimer = 0;
  return EDIT_FILE_PREVIEW_SHOW;
}

int32_t GetOfficerFileReadOperation(int32_t loadChoice) {
  // Choice 0 is read with the save manager's confirm-then-read kind, as the
  // scenario file is: its kind 11 begins as a write (with the import flag)
  // and would overwrite the officer file with the blank file-officer record.
  static constexpr int32_t kOperations[kOfficerFileLoadChoices] = {3, 9, 8};
  if (loadChoice < 0 || loadChoice >= kOfficerFileLoadChoices) return -1;
  return kOperations[loadChoice];
}

// `*operation` starts at -1 and names a read only together with EDIT_LOAD_CHOICE_READ. Choice 2,
// decided, gives mode 10, readPending 1 and operation 8.
EDIT_LOAD_CHOICE_NEXT_ID ApplyLoadChoice(EditBushouFileSel* sel, bool decided, int32_t choice,
                                         int32_t* operation) {
  if (operation != nullptr) *operation = -1;
  if (sel == nullptr) return EDIT_LOAD_CHOICE_TO_LIST;
  const int32_t read = GetOfficerFileReadOperation(choice);
  // A choice without a file of its own is not kept: the read command reads
  // the file of the load choice, and must always have one to read.
  if (read >= 0) sel->loadChoice = choice;
  if (!decided || read < 0) {
    sel->firstPick = -1;
    sel->secondPick = -1;
    sel->pickWord = 0;
    return EDIT_LOAD_CHOICE_TO_LIST;
  }
  sel->mode = EDIT_BUSHOU_FILE_READ;
  // Choice 0 starts no read yet: readPending stays as it was, and the list is entered again in
  // read mode.
  if (choice == 0) {
    sel->pickWord = 0;
    return EDIT_LOAD_CHOICE_REENTER;
  }
  sel->readPending = 1;
  if (operation != nullptr) *operation = read;
  return EDIT_LOAD_CHOICE_READ;
}

void StartBlend(EditBushouFileSel* sel) {
  if (sel == nullptr) return;
  const EditBushouFileSel fresh;
  sel->blendStep = kBlendFirstParent;
  sel->blendFirst = fresh.blendFirst;
  sel->blendSecond = fresh.blendSecond;
  sel->blendGender = fresh.blendGender;
  sel->blendGenderResult = -1;
  sel->secondPick = -1;
}

EDIT_BLEND_NEXT_ID DecideBlendStep(EditBushouFileSel* sel, int32_t slot, bool used) {
  if (sel == nullptr) return EDIT_BLEND_NOTHING;
  switch (sel->blendStep) {
    case kBlendFirstParent:
      if (slot < 0 || !used) return EDIT_BLEND_REFUSED_UNUSED;
      sel->blendFirst = slot;
      sel->blendStep = kBlendSecondParent;
      return EDIT_BLEND_FIRST_PICKED;
    case kBlendSecondParent:
      // Tested before `used`, so picking the first parent again is answered as the same slot and
      // not as an unused one.
      if (slot >= 0 && slot == sel->blendFirst) return EDIT_BLEND_REFUSED_SAME;
      if (slot < 0 || !used) return EDIT_BLEND_REFUSED_UNUSED;
      sel->blendSecond = slot;
      sel->blendStep = kBlendGender;
      return EDIT_BLEND_OPEN_GENDER;
    case kBlendPicksTarget:
      if (slot < 0) return EDIT_BLEND_NOTHING;
      sel->secondPick = slot;
      if (used) return EDIT_BLEND_ASK_OVERWRITE;
      sel->blendStep = kBlendNaming;
      sel->changed = 1;
      return EDIT_BLEND_OPEN_NAMING;
    default: return EDIT_BLEND_NOTHING;
  }
}

EDIT_BLEND_NEXT_ID ConfirmBlendOverwrite(EditBushouFileSel* sel, int32_t answer) {
  // An answer without a remembered target is ignored, so naming cannot open for slot -1.
  if (sel == nullptr || sel->blendStep != kBlendPicksTarget || sel->secondPick < 0) return EDIT_BLEND_NOTHING;
  if (answer != kBlendAnswerYes) {
    sel->secondPick = -1;
    return EDIT_BLEND_NOTHING;
  }
  sel->blendStep = kBlendNaming;
  sel->changed = 1;
  return EDIT_BLEND_OPEN_NAMING;
}

EDIT_BLEND_NEXT_ID ChooseBlendGender(EditBushouFileSel* sel, int32_t choice) {
  if (sel == nullptr || sel->blendStep != kBlendGender) return EDIT_BLEND_NOTHING;
  if (choice < 0 || choice >= kBlendGenderChoices) return EDIT_BLEND_NOTHING;
  sel->blendGender = choice;
  // Gender 0 is both the starting value and a real choice; the result word starts at -1 and so
  // tells a made choice from none.
  sel->blendGenderResult = choice;
  return EDIT_BLEND_ASK_CONFIRM;
}

EDIT_BLEND_NEXT_ID ConfirmBlend(EditBushouFileSel* sel, int32_t answer) {
  if (sel == nullptr || sel->blendStep != kBlendGender) return EDIT_BLEND_NOTHING;
  if (answer != kBlendAnswerYes) return EDIT_BLEND_REFOCUS_GENDER;
  sel->blendStep = kBlendResultShown;
  return EDIT_BLEND_BUILD;
}

EDIT_BLEND_NEXT_ID ContinueBlend(EditBushouFileSel* sel, bool decidePressed) {
  if (sel == nullptr || sel->blendStep != kBlendResultShown || !decidePressed) return EDIT_BLEND_NOTHING;
  sel->blendStep = kBlendResultAsked;
  return EDIT_BLEND_ASK_RESULT;
}

EDIT_BLEND_NEXT_ID ConfirmBlendResult(EditBushouFileSel* sel, int32_t answer) {
  if (sel == nullptr || sel->blendStep != kBlendResultAsked) return EDIT_BLEND_NOTHING;
  // The step stays at 4, because ConfirmBlendRetry expects the same step for its own answer.
  if (answer != kBlendAnswerYes) return EDIT_BLEND_ASK_RETRY;
  sel->blendStep = kBlendPicksTarget;
  sel->secondPick = -1;
  return EDIT_BLEND_PICK_TARGET;
}

EDIT_BLEND_NEXT_ID ConfirmBlendRetry(EditBushouFileSel* sel, int32_t answer) {
  if (sel == nullptr || sel->blendStep != kBlendResultAsked) return EDIT_BLEND_NOTHING;
  // Declining the retry accepts the result. Passing a yes on keeps the step change and the
  // clearing of the target in one place.
  if (answer != kBlendAnswerYes) return ConfirmBlendResult(sel, kBlendAnswerYes);
  sel->blendStep = kBlendGender;
  return EDIT_BLEND_OPEN_GENDER;
}

EDIT_BLEND_NEXT_ID FinishBlendNaming(EditBushouFileSel* sel, bool named) {
  if (sel == nullptr || sel->blendStep != kBlendNaming) return EDIT_BLEND_NOTHING;
  // Returns to the first parent, not to kBlendOff, so another blend can follow at once.
  sel->blendStep = kBlendFirstParent;
  if (!named) {
    sel->secondPick = -1;
    return EDIT_BLEND_NAMING_CANCELLED;
  }
  // The controller reads the target before it forgets it.
  return EDIT_BLEND_STORE_NAMED;
}

EDIT_BLEND_NEXT_ID CancelBlendStep(EditBushouFileSel* sel) {
  if (sel == nullptr || sel->blendStep < 0) return EDIT_BLEND_NOTHING;
  // Step 1 does not go back to step 0; both end the blend. From step 6 the way back is 5, 4, 3, 2,
  // 1, one call at a time.
  if (sel->blendStep <= kBlendSecondParent) {
    sel->blendStep = kBlendOff;
    sel->mode = EDIT_BUSHOU_FILE_BROWSE;
    sel->secondPick = -1;
    return EDIT_BLEND_TO_BROWSE;
  }
  // A target dropped with its step: the name entry, when it comes again,
  // must not write into a slot picked before the step was left.
  if (sel->blendStep >= kBlendPicksTarget) sel->secondPick = -1;
  --sel->blendStep;
  return EDIT_BLEND_BACK;
}

// readPending is not touched here; the caller has to clear it.
void FailFileRead(EditBushouFileSel* sel) {
  if (sel == nullptr) return;
  sel->firstPick = -1;
  sel->secondPick = -1;
  sel->pickWord = 0;
  sel->mode = EDIT_BUSHOU_FILE_BROWSE;
}

void FailImport(EditBushouFileSel* sel) { FailFileRead(sel); }

void BeginStoreEditOfficerWords(EditBushouFileSel* sel, int32_t value) {
  if (sel == nullptr) return;
  sel->firstPick = value;
  sel->mode = EDIT_BUSHOU_FILE_COPY_TARGET;
}

// The pending check comes first, so a decide during a save or read cannot start a store.
EDIT_STORE_LIST_NEXT_ID ApplyStoreListEvent(EditBushouFileSel* sel, int32_t event) {
  if (sel == nullptr || sel->savePending != 0 || sel->readPending != 0) return EDIT_STORE_LIST_NOTHING;
  if (event == 1) return sel->mode == EDIT_BUSHOU_FILE_COPY_TARGET ? EDIT_STORE_LIST_STORE : EDIT_STORE_LIST_NOTHING;
  if (!IsFileListCursorEvent(event)) return EDIT_STORE_LIST_NOTHING;
  // With null ruled out above, a false answer here means blend step 5.
  return MarkFilePreviewPending(sel) ? EDIT_STORE_LIST_PREVIEW : EDIT_STORE_LIST_OWNER;
}
