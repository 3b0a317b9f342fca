#include "game/modes/edit/edit_soldier_create.h"

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/edit_flag_create.h"

namespace {

constexpr int32_t kSoldierMenuGuide = 140;
constexpr int32_t kSoldierMenuOwner = 234;
constexpr int32_t kSoldierRetryOwner = 17;
constexpr int32_t kProtectorGuide = 111;
constexpr int32_t kProtectorOwner = 356;
constexpr int32_t kBodyGuide = 138;
constexpr int32_t kBodyOwner = 349;
constexpr int32_t kSaveFailedRow = 24;
constexpr int32_t kCancelRow = 28;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kSoldierPageCopy = 1;
// Body bytes 2..6 and the shape (byte 9) in the record's byte array.
constexpr int32_t kFirstBodyByte = 0;
constexpr int32_t kShapeByte = 7;

void ShowSoldierMenuOf(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t messageOwner) {
  soldier->page = EDIT_SOLDIER_PAGE_MENU;
  soldier->focus = EDIT_SOLDIER_FOCUS_MENU;
  owner->SetSoldierGuide(kSoldierMenuGuide);
  owner->SetSoldierMessageOwner(messageOwner);
}

void LeaveSoldierDesigner(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  soldier->page = EDIT_SOLDIER_PAGE_CLOSED;
  soldier->focus = EDIT_SOLDIER_FOCUS_MENU;
  soldier->saveStartPending = false;
  soldier->refreshPending = false;
  soldier->refreshTimer = 0;
  owner->CloseSoldierDesigner(soldier->slot);
}

void OpenSoldierPageOf(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t page) {
  if (!owner->OpenSoldierPage(page)) return;
  soldier->page = page;
  const bool protector = page == EDIT_SOLDIER_PAGE_PROTECTOR;
  owner->SetSoldierGuide(protector ? kProtectorGuide : kBodyGuide);
  owner->SetSoldierMessageOwner(protector ? kProtectorOwner : kBodyOwner);
}

void FinishSoldier(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  if (!IsEditSoldierModified()) {
    LeaveSoldierDesigner(soldier, owner);
    return;
  }
  soldier->focus = EDIT_SOLDIER_FOCUS_SAVING;
  soldier->saveStartPending = !owner->StartSoldierSave();
}

void CancelSoldier(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  if (!IsEditSoldierModified()) {
    LeaveSoldierDesigner(soldier, owner);
    return;
  }
  soldier->focus = EDIT_SOLDIER_FOCUS_CANCEL_ASKED;
  owner->AskSoldierQuestion(kCancelRow);
}

void StepSoldierSaveOf(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  if (soldier->saveStartPending) {
    soldier->saveStartPending = !owner->StartSoldierSave();
    return;
  }
  const int32_t step = owner->StepSoldierSave();
  if (step == EDIT_FLAG_SAVE_DONE) {
    soldier->saved = true;
    LeaveSoldierDesigner(soldier, owner);
  } else if (step == EDIT_FLAG_SAVE_FAILED) {
    soldier->focus = EDIT_SOLDIER_FOCUS_SAVE_FAILED;
    owner->AskSoldierQuestion(kSaveFailedRow);
  }
}

}  // namespace

bool OpenEditSoldierCreate(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  const int32_t slot = GetEditCurrent(EDIT_CURRENT_SOLDIER);
  if (soldier == nullptr || owner == nullptr || slot < 0 || slot >= kEditSoldierSlots ||
      GetEditTableSoldier(slot) == nullptr) {
    return false;
  }
  *soldier = EditSoldierCreate{};
  soldier->slot = slot;
  // The entry copy comes before a new soldier is made, so finishing at
  // once saves it.
  ShowEditSoldier(slot);
  ShowSoldierMenuOf(soldier, owner, kSoldierMenuOwner);
  return true;
}

void OnEditSoldierMenuEvent(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t event, int32_t item) {
  if (soldier == nullptr || owner == nullptr || soldier->page != EDIT_SOLDIER_PAGE_MENU ||
      soldier->focus != EDIT_SOLDIER_FOCUS_MENU) {
    return;
  }
  if (event == kEditSoldierEventStart) {
    owner->SetSoldierMenuCursor(kEditSoldierMenuFinish);
  } else if (event == kEditSoldierEventCancel) {
    CancelSoldier(soldier, owner);
  } else if (event == kEditSoldierEventDecide) {
    switch (item) {
      case kEditSoldierMenuProtector: OpenSoldierPageOf(soldier, owner, EDIT_SOLDIER_PAGE_PROTECTOR); return;
      case kEditSoldierMenuBody: OpenSoldierPageOf(soldier, owner, EDIT_SOLDIER_PAGE_BODY); return;
      case kEditSoldierMenuFinish: FinishSoldier(soldier, owner); return;
      default: return;
    }
  }
}

void OnEditSoldierPageEnded(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, bool completed) {
  if (soldier == nullptr || owner == nullptr) return;
  if (soldier->page != EDIT_SOLDIER_PAGE_PROTECTOR && soldier->page != EDIT_SOLDIER_PAGE_BODY) return;
  if (completed) {
    CopyCurrentEditRecord(kSoldierPageCopy, EDIT_KIND_SOLDIER);
  } else {
    RevertEditSoldierToCopy2();
  }
  owner->ShowSoldierMenu();
  ShowSoldierMenuOf(soldier, owner, kSoldierMenuOwner);
}

void OnEditSoldierAnswer(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t answer) {
  if (soldier == nullptr || owner == nullptr) return;
  if (soldier->focus == EDIT_SOLDIER_FOCUS_CANCEL_ASKED) {
    if (answer == kAnswerYes) {
      RevertEditSoldierToCopy1();
      LeaveSoldierDesigner(soldier, owner);
    } else {
      soldier->focus = EDIT_SOLDIER_FOCUS_MENU;
    }
  } else if (soldier->focus == EDIT_SOLDIER_FOCUS_SAVE_FAILED) {
    if (answer == kAnswerYes) {
      LeaveSoldierDesigner(soldier, owner);
    } else {
      // The save put the menu away; it takes the focus back. A question
      // closed with cancel counts as declined, so the designer is never
      // left waiting on a question that has gone.
      owner->ShowSoldierMenu();
      ShowSoldierMenuOf(soldier, owner, kSoldierRetryOwner);
    }
  }
}

void UpdateEditSoldierCreate(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t frames) {
  if (soldier == nullptr || owner == nullptr || soldier->page == EDIT_SOLDIER_PAGE_CLOSED) return;
  if (soldier->refreshPending) {
    if (soldier->refreshTimer < kEditSoldierRefreshDelay) soldier->refreshTimer += frames > 0 ? frames : 0;
    if (soldier->refreshTimer >= kEditSoldierRefreshDelay && owner->RedrawSoldier()) {
      soldier->refreshPending = false;
      soldier->refreshTimer = 0;
    }
  }
  if (soldier->focus == EDIT_SOLDIER_FOCUS_SAVING) StepSoldierSaveOf(soldier, owner);
}

void RequestEditSoldierRefresh(EditSoldierCreate* soldier) {
  if (soldier == nullptr) return;
  soldier->refreshPending = true;
  soldier->refreshTimer = 0;
}

bool ResetEditSoldierBody(EditSoldierRecord* record) {
  if (record == nullptr) return false;
  for (int32_t i = 0; i < 5; ++i) record->bytes[kFirstBodyByte + i] = kEditSoldierDefaultBody[i];
  record->bytes[kShapeByte] = static_cast<uint8_t>(kEditSoldierDefaultShape);
  return true;
}
