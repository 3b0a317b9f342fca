/*
 * Runs the soldier designer's rules as a small state machine: `page` tells which screen is open
 * and `focus` what the menu waits for, and an event or answer that fits neither is ignored.
 * Opening fills the state and shows the menu; from there control goes into a page and back, or to
 * finish or cancel, and each way out passes through LeaveSoldierDesigner. Edits go straight into
 * the edit table's record, so undoing them means restoring a copy: copy 2 for one page, copy 1 for
 * the whole visit. The second half reads and stores single items of that record, checking table
 * ranges on both sides.
 */
#include "game/modes/edit/edit_soldier_create.h"

#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/edit_flag_create.h"

namespace {

constexpr int32_t kSoldierMenuGuide = 140;
constexpr int32_t kSoldierMenuOwner = 234;
// Replaces 234 as the message owner when the menu returns after a failed save.
constexpr int32_t kSoldierRetryOwner = 17;
constexpr int32_t kProtectorGuide = 111;
constexpr int32_t kProtectorOwner = 356;
constexpr int32_t kBodyGuide = 138;
constexpr int32_t kBodyOwner = 349;
// Rows for AskSoldierQuestion; `focus` records which of the two was asked, since the answer itself
// does not say.
constexpr int32_t kSaveFailedRow = 24;
constexpr int32_t kCancelRow = 28;
// Any other answer counts as a refusal.
constexpr int32_t kAnswerYes = 2;
// Copies are numbered from zero here: index 1 is the copy that RevertEditSoldierToCopy2 brings
// back.
constexpr int32_t kSoldierPageCopy = 1;
// Body bytes 2..6 and the shape (byte 9) in the record's byte array.
constexpr int32_t kFirstBodyByte = 0;
// This is an index into `bytes`, two less than the byte number: byte 9 is bytes[7]. The constants
// of the pages' section hold byte numbers instead, so the two sets must not be mixed.
constexpr int32_t kShapeByte = 7;

void ShowSoldierMenuOf(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t messageOwner) {
  soldier->page = EDIT_SOLDIER_PAGE_MENU;
  soldier->focus = EDIT_SOLDIER_FOCUS_MENU;
  owner->SetSoldierGuide(kSoldierMenuGuide);
  owner->SetSoldierMessageOwner(messageOwner);
}

// Drops a waiting save start or redraw so that nothing is left over for a closed designer; `slot`
// and `saved` stay readable. The owner is called last because it hands control back to the opener,
// which must find the state already closed.
void LeaveSoldierDesigner(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  soldier->page = EDIT_SOLDIER_PAGE_CLOSED;
  soldier->focus = EDIT_SOLDIER_FOCUS_MENU;
  soldier->saveStartPending = false;
  soldier->refreshPending = false;
  soldier->refreshTimer = 0;
  owner->CloseSoldierDesigner(soldier->slot);
}

void OpenSoldierPageOf(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t page) {
  // A refused page leaves the state untouched, so the menu goes on taking events. `page` changes
  // only once the page is really open, because the controller uses it to decide which page to
  // close.
  if (!owner->OpenSoldierPage(page)) return;
  soldier->page = page;
  const bool protector = page == EDIT_SOLDIER_PAGE_PROTECTOR;
  owner->SetSoldierGuide(protector ? kProtectorGuide : kBodyGuide);
  owner->SetSoldierMessageOwner(protector ? kProtectorOwner : kBodyOwner);
}

void FinishSoldier(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  // An unchanged soldier needs no save: the designer closes at once and `saved` stays false.
  if (!IsEditSoldierModified()) {
    LeaveSoldierDesigner(soldier, owner);
    return;
  }
  soldier->focus = EDIT_SOLDIER_FOCUS_SAVING;
  // The save may be unable to start yet. The flag then makes StepSoldierSaveOf try again on each
  // update before it polls.
  soldier->saveStartPending = !owner->StartSoldierSave();
}

void CancelSoldier(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  if (!IsEditSoldierModified()) {
    LeaveSoldierDesigner(soldier, owner);
    return;
  }
  // Nothing is restored yet; OnEditSoldierAnswer does that if the player confirms.
  soldier->focus = EDIT_SOLDIER_FOCUS_CANCEL_ASKED;
  owner->AskSoldierQuestion(kCancelRow);
}

void StepSoldierSaveOf(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner) {
  if (soldier->saveStartPending) {
    soldier->saveStartPending = !owner->StartSoldierSave();
    // Polling waits for the next update even when the start has just succeeded.
    return;
  }
  // A running save matches neither branch, so the focus stays on saving and the next update polls
  // again.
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
  // These checks come before the state is reset, so a failed open leaves the caller's state as it
  // was.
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
  // A page keeps the focus value of the menu, so both fields are needed: `page` shuts out events
  // while a page is open, `focus` while a question or the save is pending.
  if (soldier == nullptr || owner == nullptr || soldier->page != EDIT_SOLDIER_PAGE_MENU ||
      soldier->focus != EDIT_SOLDIER_FOCUS_MENU) {
    return;
  }
  if (event == kEditSoldierEventStart) {
    // Start only moves the cursor to the finish item; a decide event is still needed to finish.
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
    // The finished page becomes the new point of return, so cancelling a later page does not undo
    // this one.
    CopyCurrentEditRecord(kSoldierPageCopy, EDIT_KIND_SOLDIER);
  } else {
    RevertEditSoldierToCopy2();
  }
  // The owner must run first: its ShowSoldierMenu closes the page named by `page`, and
  // ShowSoldierMenuOf then overwrites that field with the menu.
  owner->ShowSoldierMenu();
  ShowSoldierMenuOf(soldier, owner, kSoldierMenuOwner);
}

void OnEditSoldierAnswer(EditSoldierCreate* soldier, IEditSoldierCreateOwner* owner, int32_t answer) {
  if (soldier == nullptr || owner == nullptr) return;
  if (soldier->focus == EDIT_SOLDIER_FOCUS_CANCEL_ASKED) {
    if (answer == kAnswerYes) {
      // Copy 1 dates from entry, so this also undoes pages that were completed during the visit.
      RevertEditSoldierToCopy1();
      LeaveSoldierDesigner(soldier, owner);
    } else {
      soldier->focus = EDIT_SOLDIER_FOCUS_MENU;
    }
  } else if (soldier->focus == EDIT_SOLDIER_FOCUS_SAVE_FAILED) {
    if (answer == kAnswerYes) {
      // Leaving after a failed save restores no copy: the edits remain in the table's record, and
      // `saved` stays false.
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
    // Counts frames up to the delay of 15 and then holds. With 2 frames per update the timer reads
    // 14 after seven updates and 16 after the eighth, which redraws. If RedrawSoldier refuses, the
    // request stays pending and is tried again on each update. A negative interval counts as zero.
    if (soldier->refreshTimer < kEditSoldierRefreshDelay) soldier->refreshTimer += frames > 0 ? frames : 0;
    if (soldier->refreshTimer >= kEditSoldierRefreshDelay && owner->RedrawSoldier()) {
      soldier->refreshPending = false;
      soldier->refreshTimer = 0;
    }
  }
  if (soldier->focus == EDIT_SOLDIER_FOCUS_SAVING) StepSoldierSaveOf(soldier, owner);
}

// Restarting the timer on each change joins a quick run of changes into one redraw after the last
// of them.
void RequestEditSoldierRefresh(EditSoldierCreate* soldier) {
  if (soldier == nullptr) return;
  soldier->refreshPending = true;
  soldier->refreshTimer = 0;
}

// Writes the record only; unlike ApplyEditSoldierShape it makes no call to the viewer.
bool ResetEditSoldierBody(EditSoldierRecord* record) {
  if (record == nullptr) return false;
  for (int32_t i = 0; i < 5; ++i) record->bytes[kFirstBodyByte + i] = kEditSoldierDefaultBody[i];
  record->bytes[kShapeByte] = static_cast<uint8_t>(kEditSoldierDefaultShape);
  return true;
}

// ================================================================ the pages

namespace {

// Record bytes of the armour page's items (bytes[k - 2] for 2..10,
// tail[k - 14] for 14..19).
constexpr int32_t kArmourByte = 7;
constexpr int32_t kColourSetByte = 8;
constexpr int32_t kTintByte = 10;
constexpr int32_t kEmblemKindByte = 14;
constexpr int32_t kEmblemIdByte = 15;
constexpr int32_t kEmblemColourByte = 16;
constexpr int32_t kTextMarkByte = 17;
constexpr int32_t kSoldierShapeByte = 9;

// Takes a byte number, which must be 2..10 or 14..19. Byte 9 is bytes[7] and byte 15 is tail[1];
// 11..13 belong to the emblem text, and 11 would give tail[-3].
uint8_t& SoldierByte(EditSoldierRecord* record, int32_t k) {
  return k < 11 ? record->bytes[k - 2] : record->tail[k - 14];
}
uint8_t SoldierByteOf(const EditSoldierRecord* record, int32_t k) {
  return k < 11 ? record->bytes[k - 2] : record->tail[k - 14];
}

bool InTable(int32_t value, int32_t count) { return value >= 0 && value < count; }

int32_t SoldierKindOf(const EditSoldierRecord* record) {
  const int32_t kind = SoldierByteOf(record, kEmblemKindByte);
  return InTable(kind, kEmblemKindCount) ? kind : EMBLEM_KIND_TEXT;
}

int32_t FirstEmblemId(int32_t kind) { return kind == EMBLEM_KIND_LOGO ? kEditFlagLogoFirst : 0; }

// Answers true only for a real change. The value is cut to a byte, so callers check its range
// first; 256 would otherwise be stored as 0.
bool StoreByte(EditSoldierRecord* record, int32_t k, int32_t value) {
  uint8_t& stored = SoldierByte(record, k);
  if (stored == static_cast<uint8_t>(value)) return false;
  stored = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

int32_t GetEditSoldierItemValue(const EditSoldierRecord* record, int32_t item) {
  if (record == nullptr) return 0;
  auto checked = [record](int32_t k, int32_t count) {
    const int32_t v = SoldierByteOf(record, k);
    return InTable(v, count) ? v : 0;
  };
  switch (item) {
    case EDIT_SOLDIER_ITEM_ARMOUR: return checked(kArmourByte, kEditSoldierArmourCount);
    case EDIT_SOLDIER_ITEM_COLOUR_SET: return checked(kColourSetByte, kEditSoldierColourSetCount);
    // Every byte value is a valid colour, so tint and emblem colour need no check.
    case EDIT_SOLDIER_ITEM_TINT: return SoldierByteOf(record, kTintByte);
    case EDIT_SOLDIER_ITEM_EMBLEM_KIND: return SoldierKindOf(record);
    case EDIT_SOLDIER_ITEM_EMBLEM: {
      const int32_t kind = SoldierKindOf(record);
      const int32_t id = SoldierByteOf(record, kEmblemIdByte);
      return IsEditFlagEmblemIdValid(kind, id) ? id : FirstEmblemId(kind);
    }
    case EDIT_SOLDIER_ITEM_EMBLEM_COLOUR: return SoldierByteOf(record, kEmblemColourByte);
    default: return 0;
  }
}

bool ApplyEditSoldierItem(int32_t slot, int32_t item, int32_t value) {
  EditSoldierRecord* record = InTable(slot, kEditSoldierSlots) ? GetEditTableSoldier(slot) : nullptr;
  if (record == nullptr) return false;
  switch (item) {
    case EDIT_SOLDIER_ITEM_ARMOUR: {
      if (!InTable(value, kEditSoldierArmourCount) || SoldierByteOf(record, kArmourByte) == value) return false;
      SetEditSoldierArmour(slot, value);
      // The viewer does the storing, so the byte is read again to learn whether the armour was
      // taken.
      return SoldierByteOf(record, kArmourByte) == value;
    }
    case EDIT_SOLDIER_ITEM_COLOUR_SET:
      return InTable(value, kEditSoldierColourSetCount) && StoreByte(record, kColourSetByte, value);
    case EDIT_SOLDIER_ITEM_TINT: return InTable(value, kEditSoldierColourCount) && StoreByte(record, kTintByte, value);
    case EDIT_SOLDIER_ITEM_EMBLEM_KIND: {
      // Compares the raw byte, not the checked kind. A byte of 9 reads as text, yet applying text
      // still stores it and so brings the record back into range.
      if (!InTable(value, kEmblemKindCount) || SoldierByteOf(record, kEmblemKindByte) == value) return false;
      SoldierByte(record, kEmblemKindByte) = static_cast<uint8_t>(value);
      // The id belongs to the kind, so both change together; a logo's 159 must not survive into a
      // kind whose ids start at 0.
      SoldierByte(record, kEmblemIdByte) = static_cast<uint8_t>(value == EMBLEM_KIND_LOGO ? kEditFlagLogoLast : 0);
      return true;
    }
    case EDIT_SOLDIER_ITEM_EMBLEM:
      return IsEditFlagEmblemIdValid(SoldierKindOf(record), value) && StoreByte(record, kEmblemIdByte, value);
    case EDIT_SOLDIER_ITEM_EMBLEM_COLOUR:
      return IsEditFlagEmblemColourEnabled(SoldierKindOf(record)) && InTable(value, kEditSoldierColourCount) &&
             StoreByte(record, kEmblemColourByte, value);
    default: return false;
  }
}

bool ApplyEditSoldierShape(int32_t slot, int32_t shape) {
  const EditSoldierRecord* record = InTable(slot, kEditSoldierSlots) ? GetEditTableSoldier(slot) : nullptr;
  if (record == nullptr || !InTable(shape, kEditSoldierShapeCount) ||
      SoldierByteOf(record, kSoldierShapeByte) == shape) {
    return false;
  }
  // The record is only read here; the viewer call makes the change.
  SetEditSoldierBodyShape(slot, shape);
  return true;
}

int32_t StoreEditSoldierText(EditSoldierRecord* record, const char* typed, const char* defaultText) {
  if (record == nullptr) return 0;
  char text[kEditShortTextBytes] = {};
  // A result of 0 means that nothing usable was typed, and only then is the default fitted into
  // the same buffer.
  if (FitEditEmblemText(typed, text) == 0) (void)FitEditEmblemText(defaultText, text);
  std::memcpy(record->text, text, sizeof record->text);
  SoldierByte(record, kTextMarkByte) = 0;
  return static_cast<int32_t>(std::strlen(record->text));
}

int32_t GetEditSoldierBodyMessageOwner(int32_t item) {
  if (item == kEditSoldierBodyShape) return 349;
  if (item == kEditSoldierBodyCompletion) return 348;
  // Items 1..5 are the proportions: item 3 gives 351, while item 7 gives -1.
  return item >= kEditSoldierBodyFirstSlider && item < kEditSoldierBodyFirstSlider + kEditSoldierBodySliders ? 351
                                                                                                             : -1;
}

// `kind` matters only on the emblem and its colour; the other items ignore it.
int32_t GetEditSoldierArmourMessageOwner(int32_t item, int32_t kind) {
  switch (item) {
    case EDIT_SOLDIER_ITEM_EMBLEM:
      if (kind == EMBLEM_KIND_TEXT) return 366;
      return kind == EMBLEM_KIND_PICTURE ? 367 : 356;
    case EDIT_SOLDIER_ITEM_TINT: return 368;
    case EDIT_SOLDIER_ITEM_EMBLEM_COLOUR: return IsEditFlagEmblemColourEnabled(kind) ? 368 : -1;
    case EDIT_SOLDIER_ITEM_COMPLETION: return 234;
    default: return 356;
  }
}
