#include "game/ui/save_load/save_load_ctrl_window.h"

// Sections: the filters, the window, the events.

#include "game/data/tables/text_tables.h"
#include "game/ui/free_win.h"
#include "game/ui/ui_services.h"

// --------------------------------------------------------------- the filters

namespace {
// The header table the lists' filters read: the one of the window that
// was built or opened last. The lists are rebuilt only when it opens.
const SaveSlotTable* g_saveLoadListTable = nullptr;
}  // namespace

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

namespace UiFilteringFunc {
namespace XB3SaveLoad {

bool IsMatchSave(int32_t item, int32_t) {
  return g_saveLoadListTable != nullptr && ::IsMatchSave(*g_saveLoadListTable, item);
}

bool IsMatchLoad(int32_t item, int32_t) {
  return g_saveLoadListTable != nullptr && ::IsMatchLoad(*g_saveLoadListTable, item);
}

}  // namespace XB3SaveLoad
}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- the window

CSaveLoadCtrlWindow::CSaveLoadCtrlWindow(int32_t* chosenSlot, SaveSlotTable* table)
    : chosenSlot_(chosenSlot), table_(table) {
  ResetSaveSlotHeaders(table_);
  g_saveLoadListTable = table_;
  for (CUiSaveListLine& line : saveList.listObject.lines) line.table = table_;
  for (CUiLoadListLine& line : loadList.listObject.lines) line.table = table_;
  saveList.eventTarget = this;
  saveList.eventHandler = [](void* target, int32_t code) {
    auto* window = static_cast<CSaveLoadCtrlWindow*>(target);
    window->OnSaveListEvent(code, static_cast<int32_t>(window->saveList.GetCurrentItem()));
  };
  loadList.eventTarget = this;
  loadList.eventHandler = [](void* target, int32_t code) {
    auto* window = static_cast<CSaveLoadCtrlWindow*>(target);
    window->OnLoadListEvent(code, static_cast<int32_t>(window->loadList.GetCurrentItem()));
  };
  // Bound now, built on each opening.
  saveList.SetUp();
  loadList.SetUp();
}

CSaveLoadCtrlWindow::~CSaveLoadCtrlWindow() {
  if (g_saveLoadListTable == table_) g_saveLoadListTable = nullptr;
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
  for (CDominyWindowBase* list : {static_cast<CDominyWindowBase*>(&saveList), static_cast<CDominyWindowBase*>(&loadList)}) {
    PlaceDominyWindow(list, kSaveLoadListX, kSaveLoadListY);
    if (!IsChild(list)) AddChild(list);
  }
  ClearInputChild();
  open_ = false;
  asking_ = false;
  askedItem_ = -1;
  info.header = nullptr;
}

void CSaveLoadCtrlWindow::Open(int32_t open, int32_t pad, int32_t withMessage) {
  const UiServices& services = GetUiServices();
  if (open == 0) {
    background.Open(0, pad, 0);
    if (CDominyWindowBase* list = ModeList(); list != nullptr && open_) list->Deactivate(kTransitionFadeOut);
    ClearInputChild();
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
  RebuildModeList();
  // Shown before the notice below: a notice that cannot be shown leaves at
  // once, and the owner's close then finds everything open that it closes.
  background.Open(1, pad, 0);
  if (CDominyWindowBase* list = ModeList()) {
    list->Activate(kTransitionFadeIn);
    SetInputChild(list);
  }
  if (showInfo != 0) info.Activate(kTransitionFadeIn);
  FillInfo(GetCursor());
  // Nothing to load. Any shown item counts, not only the first: a file
  // whose stored time is 0 sorts in among the empty records.
  if (mode == kSaveLoadModeLoad && GetCursor() < 0) {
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
  // Detached, the panel and the lists are no longer stepped, so their
  // fades would never end.
  if (info.IsShown()) info.Deactivate(kTransitionCloseAtOnce);
  if (saveList.IsShown()) saveList.Deactivate(kTransitionCloseAtOnce);
  if (loadList.IsShown()) loadList.Deactivate(kTransitionCloseAtOnce);
  ClearInputChild();
  showInfo = 0;
  open_ = false;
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

CDominyWindowBase* CSaveLoadCtrlWindow::ModeList() {
  if (mode == kSaveLoadModeSave) return &saveList;
  if (mode == kSaveLoadModeLoad) return &loadList;
  return nullptr;
}

void CSaveLoadCtrlWindow::RebuildModeList() {
  g_saveLoadListTable = table_;
  CUiListBase* data = mode == kSaveLoadModeSave   ? saveList.Data()
                      : mode == kSaveLoadModeLoad ? loadList.Data()
                                                  : nullptr;
  if (data == nullptr) return;
  // A list closed in the middle of a one-line scroll would otherwise keep
  // its old lines: a rebuild waits for the scroll to end.
  data->scrollState = kListScrollIdle;
  data->scrollStage = 0;
  UiListBase::Rebuild(data);
  UiListBase::CopyVisibleIds(data);
}

int32_t CSaveLoadCtrlWindow::GetCursor() const {
  if (!open_) return -1;
  if (mode == kSaveLoadModeSave) return static_cast<int32_t>(saveList.GetCurrentItem());
  if (mode == kSaveLoadModeLoad) return static_cast<int32_t>(loadList.GetCurrentItem());
  return -1;
}

bool CSaveLoadCtrlWindow::OnInput() {
  // The question (or the notice) has the pad until it closes.
  return !open_ || asking_;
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
  if (item == 0) {
    Ask(kNewSaveQuestionRow, item, &OnNewSaveAnswer);
  } else {
    Ask(kOverwriteQuestionRow, item, &OnOverwriteAnswer);
  }
}

void CSaveLoadCtrlWindow::OnLoadListEvent(int32_t event, int32_t item) {
  if (asking_ || OnCommonListEvent(event, item) || event != kListEventDecide) return;
  if (table_ == nullptr || !IsMatchLoad(*table_, item)) return;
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

// The list played the cancel sound.
void CSaveLoadCtrlWindow::Leave() { CallWindowCallback(this); }
