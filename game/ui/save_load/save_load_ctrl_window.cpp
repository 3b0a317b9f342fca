#include "game/ui/save_load/save_load_ctrl_window.h"

// Sections: the filters, the window, the events.

#include "engine/core/pad_state_block.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"

// --------------------------------------------------------------- the filters

bool IsMatchLoad(const SaveSlotTable& table, int32_t item) {
  return item >= 0 && item < kLoadListItemCount && table.slots[item].present != 0;
}

bool IsMatchSave(const SaveSlotTable& table, int32_t item) {
  if (item == 0) {
    for (const SaveSlotInfo& info : table.slots) {
      if (info.present == 0) return true;
    }
    return false;
  }
  return item > 0 && item < kSaveListItemCount && table.slots[item - 1].present != 0;
}

// ---------------------------------------------------------------- the window

CSaveLoadCtrlWindow::CSaveLoadCtrlWindow(int32_t* chosenSlot, SaveSlotTable* table)
    : chosenSlot_(chosenSlot), table_(table) {
  ResetSaveSlotHeaders(table_);
}

void CSaveLoadCtrlWindow::SetUpSaveLoadCtrl(bool set) {
  showInfo = set ? 1 : 0;
  cursor_ = -1;
  open_ = false;
}

void CSaveLoadCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    open_ = false;
    return;
  }
  SortSaveSlotHeaders(table_);
  open_ = true;
  cursor_ = NextShown(0, 1);
  // Nothing to load: the list leaves as the player would. Any shown item
  // counts, not only the first: a file whose stored time is 0 sorts in
  // among the empty records.
  if (mode == kSaveLoadModeLoad && cursor_ < 0) Leave();
}

void CSaveLoadCtrlWindow::TearDown() {
  ClearChildren();
  ClearInputChild();
  showInfo = 0;
  open_ = false;
  cursor_ = -1;
}

bool CSaveLoadCtrlWindow::IsItemShown(int32_t item) const {
  if (table_ == nullptr) return false;
  if (mode == kSaveLoadModeSave) return IsMatchSave(*table_, item);
  if (mode == kSaveLoadModeLoad) return IsMatchLoad(*table_, item);
  return false;
}

int32_t CSaveLoadCtrlWindow::ItemCount() const {
  return mode == kSaveLoadModeSave ? kSaveListItemCount : mode == kSaveLoadModeLoad ? kLoadListItemCount : 0;
}

int32_t CSaveLoadCtrlWindow::NextShown(int32_t from, int32_t step) const {
  for (int32_t item = from; item >= 0 && item < ItemCount(); item += step) {
    if (IsItemShown(item)) return item;
  }
  return -1;
}

bool CSaveLoadCtrlWindow::OnInput() {
  if (!open_) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t repeat = GetRepeat(pads, 0);
  if ((repeat & (kPadUp | kPadDown)) != 0) {
    const int32_t step = (repeat & kPadUp) != 0 ? -1 : 1;
    const int32_t next = cursor_ < 0 ? -1 : NextShown(cursor_ + step, step);
    if (next >= 0) {
      cursor_ = next;
      GetUiServices().playSystemSe(kUiSeCursor, 1.0f);
    }
    return true;
  }
  const int32_t event = IsMaskAPressed(pads) ? kListEventDecide : IsMaskBPressed(pads) ? kListEventCancel : 0;
  if (event == 0) return false;
  if (mode == kSaveLoadModeSave) {
    OnSaveListEvent(event, cursor_);
  } else {
    OnLoadListEvent(event, cursor_);
  }
  return true;
}

// ---------------------------------------------------------------- the events

void CSaveLoadCtrlWindow::OnSaveListEvent(int32_t event, int32_t item) {
  if (event == kListEventCancel) {
    Leave();
  } else if (event == kListEventDecide && table_ != nullptr && IsMatchSave(*table_, item)) {
    Choose(item == 0 ? FindFreeSaveSlot(*table_) : table_->slots[item - 1].slotIndex);
  }
}

void CSaveLoadCtrlWindow::OnLoadListEvent(int32_t event, int32_t item) {
  if (event == kListEventCancel) {
    Leave();
  } else if (event == kListEventDecide && table_ != nullptr && IsMatchLoad(*table_, item)) {
    Choose(table_->slots[item].slotIndex);
  }
}

void CSaveLoadCtrlWindow::Choose(int32_t slot) {
  GetUiServices().playSystemSe(kUiSeDecide, 1.0f);
  if (chosenSlot_ != nullptr) *chosenSlot_ = slot;
  CallWindowCallback(this);
}

void CSaveLoadCtrlWindow::Leave() {
  GetUiServices().playSystemSe(kUiSeCancel, 1.0f);
  CallWindowCallback(this);
}
