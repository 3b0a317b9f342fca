#include "game/ui/save_load/save_load_ctrl_window.h"

// Sections: the filters, the window, the events.

#include "engine/core/pad_state_block.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/free_win.h"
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
  if (background.IsIdle()) background.RestartFromIdle();
  if (!IsChild(&background)) AddOtherChild(&background);
  if (showInfo != 0) {
    info.x = kSaveInfoX;
    info.y = kSaveInfoY;
    info.width = kSaveInfoWidth;
    info.height = kSaveInfoHeight;
    if (!IsChild(&info)) AddChild(&info);
  } else {
    RemoveChild(&info);
  }
  cursor_ = -1;
  open_ = false;
  asking_ = false;
  askedItem_ = -1;
  info.header = nullptr;
}

void CSaveLoadCtrlWindow::Open(int32_t open, int32_t pad, int32_t withMessage) {
  const UiServices& services = GetUiServices();
  if (open == 0) {
    background.Open(0, pad, 0);
    if (showInfo != 0) info.Deactivate(kTransitionFadeOut);
    open_ = false;
    asking_ = false;
    askedItem_ = -1;
    info.header = nullptr;
    if (withMessage_) services.releaseCurrentMessage(false);
    withMessage_ = false;
    return;
  }
  withMessage_ = withMessage != 0;
  if (withMessage_) services.setCurrentMessageOwner(kSaveLoadMessageOwner, false);
  SortSaveSlotHeaders(table_);
  open_ = true;
  asking_ = false;
  askedItem_ = -1;
  cursor_ = NextShown(0, 1);
  // Shown before the notice below: a notice that cannot be shown leaves at
  // once, and the owner's close then finds everything open that it closes.
  background.Open(1, pad, 0);
  if (showInfo != 0) info.Activate(kTransitionFadeIn);
  FillInfo(cursor_);
  // Nothing to load. Any shown item counts, not only the first: a file
  // whose stored time is 0 sorts in among the empty records.
  if (mode == kSaveLoadModeLoad && cursor_ < 0) {
    asking_ = true;
    if (services.openFrameNotice(GetSettingsText(kNoSavedFileRow), pad)) {
      services.setFrameMessageCallback(this, &OnNoSavedFileClosed);
    } else {
      // No screen to tell it on: nobody would ever close the notice.
      asking_ = false;
      Leave();
    }
  }
}

void CSaveLoadCtrlWindow::TearDown() {
  ClearChildren();
  background.CloseToIdle();
  // Detached, the panel is no longer stepped, so its fade would never end.
  if (info.IsShown()) info.Deactivate(kTransitionCloseAtOnce);
  ClearInputChild();
  showInfo = 0;
  open_ = false;
  cursor_ = -1;
  asking_ = false;
  askedItem_ = -1;
  info.header = nullptr;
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
  // The question (or the notice) has the pad until it closes.
  if (asking_) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t repeat = GetRepeat(pads, 0);
  int32_t event = 0;
  if ((repeat & (kPadUp | kPadDown)) != 0) {
    const int32_t step = (repeat & kPadUp) != 0 ? -1 : 1;
    const int32_t next = cursor_ < 0 ? -1 : NextShown(cursor_ + step, step);
    if (next < 0) return true;
    cursor_ = next;
    GetUiServices().playSystemSe(kUiSeCursor, 1.0f);
    event = step < 0 ? kListEventUp : kListEventDown;
  } else {
    event = IsMaskAPressed(pads) ? kListEventDecide : IsMaskBPressed(pads) ? kListEventCancel : 0;
  }
  if (event == 0) return false;
  if (mode == kSaveLoadModeSave) {
    OnSaveListEvent(event, cursor_);
  } else {
    OnLoadListEvent(event, cursor_);
  }
  return true;
}

void CSaveLoadCtrlWindow::FillInfo(int32_t item) {
  info.header = nullptr;
  if (showInfo == 0 || table_ == nullptr || !open_ || !IsItemShown(item)) return;
  const int32_t header = mode == kSaveLoadModeSave ? item - 1 : item;
  if (header >= 0 && header < kSaveSlotCount) info.header = &table_->slots[header];
}

// ---------------------------------------------------------------- the events

bool CSaveLoadCtrlWindow::OnCommonListEvent(int32_t event, int32_t item) {
  switch (event) {
    case kListEventCancel:
      Leave();
      return true;
    case kListEventUp:
    case kListEventDown:
    case kListEventPageUp:
    case kListEventPageDown:
      FillInfo(item);
      return true;
    default:
      return false;
  }
}

void CSaveLoadCtrlWindow::OnSaveListEvent(int32_t event, int32_t item) {
  if (asking_ || OnCommonListEvent(event, item) || event != kListEventDecide) return;
  if (table_ == nullptr || !IsMatchSave(*table_, item)) return;
  GetUiServices().playSystemSe(kUiSeDecide, 1.0f);
  if (item == 0) {
    Ask(kNewSaveQuestionRow, item, &OnNewSaveAnswer);
  } else {
    Ask(kOverwriteQuestionRow, item, &OnOverwriteAnswer);
  }
}

void CSaveLoadCtrlWindow::OnLoadListEvent(int32_t event, int32_t item) {
  if (asking_ || OnCommonListEvent(event, item) || event != kListEventDecide) return;
  if (table_ == nullptr || !IsMatchLoad(*table_, item)) return;
  GetUiServices().playSystemSe(kUiSeDecide, 1.0f);
  Choose(table_->slots[item].slotIndex);
}

bool CSaveLoadCtrlWindow::Ask(int32_t row, int32_t item, void (*answer)(void*)) {
  const UiServices& services = GetUiServices();
  if (!services.openFrameQuestion(GetSettingsText(row), 1, 0)) return false;
  asking_ = true;
  askedItem_ = item;
  services.setFrameMessageCallback(this, answer);
  return true;
}

int32_t CSaveLoadCtrlWindow::TakeAnswer() {
  const int32_t item = askedItem_;
  const bool pending = asking_;
  asking_ = false;
  askedItem_ = -1;
  if (!pending || !open_ || GetUiServices().frameMessageAnswer() != FREE_WIN_DIALOG_FIRST) return -1;
  return item;
}

void CSaveLoadCtrlWindow::OnOverwriteAnswer(void* object) {
  auto* window = static_cast<CSaveLoadCtrlWindow*>(object);
  if (window == nullptr) return;
  const int32_t item = window->TakeAnswer();
  // The table is the one the question was asked over; the item is checked
  // again all the same.
  if (item < 1 || window->table_ == nullptr || !IsMatchSave(*window->table_, item)) return;
  window->Choose(window->table_->slots[item - 1].slotIndex);
}

void CSaveLoadCtrlWindow::OnNewSaveAnswer(void* object) {
  auto* window = static_cast<CSaveLoadCtrlWindow*>(object);
  if (window == nullptr) return;
  if (window->TakeAnswer() != 0 || window->table_ == nullptr) return;
  window->Choose(FindFreeSaveSlot(*window->table_));
}

void CSaveLoadCtrlWindow::OnNoSavedFileClosed(void* object) {
  auto* window = static_cast<CSaveLoadCtrlWindow*>(object);
  if (window == nullptr || !window->asking_ || !window->open_) return;
  window->asking_ = false;
  CallWindowCallback(window);
}

void CSaveLoadCtrlWindow::Choose(int32_t slot) {
  if (chosenSlot_ != nullptr) *chosenSlot_ = slot;
  CallWindowCallback(this);
}

void CSaveLoadCtrlWindow::Leave() {
  GetUiServices().playSystemSe(kUiSeCancel, 1.0f);
  CallWindowCallback(this);
}
