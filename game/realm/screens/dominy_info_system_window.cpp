#include "game/realm/screens/dominy_info_system_window.h"

#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/platform_utilities.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_request.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_services.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kQuestionKind = 1;

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }
void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

void OnSystemMenuEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyInfoSystemWindow*>(window)->OnMenuEvent(code);
}
void OnSystemSettingsClosed(void* window) {
  auto* control = static_cast<CDominyInfoSystemWindow*>(window);
  if (control != nullptr) control->OnSubWindowClosed(&control->systemSettings);
}
void OnTutorialClosed(void* window) {
  auto* control = static_cast<CDominyInfoSystemWindow*>(window);
  if (control != nullptr) control->OnSubWindowClosed(&control->tutorial);
}

// The platform message of a failed load; one at a time.
void ShowLoadFailure() {
  const SystemMessageAnswer* answer = GetSystemMessageAnswer();
  if (answer != nullptr && answer->open != 0) return;
  OpenFrameSystemMessage(GetPlatformMessageText(kRealmLoadFailureText));
}

}  // namespace

void CDominyInfoSystemWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    menu.Activate(kTransitionFadeIn);
    if (infoStrip != nullptr) infoStrip->hidden = 1;
    menu.SetFocusWindow(true);
    SetInputChild(&menu);
    SetHelpOwner(kSystemWindowMessageOwner);
    if (IsScreenRunning()) SetScreenGuideEntry(0, kSystemWindowGuideEntry, -1);
  } else {
    if (infoStrip != nullptr) infoStrip->hidden = 0;
    menu.Deactivate(kTransitionFadeOut);
    SetHelpOwner(kSystemWindowMessageOwner);
  }
}

void CDominyInfoSystemWindow::SetUp() {
  menu.SetUp();
  systemSettings.SetUp();
  tutorial.SetUp();
  if (!IsChild(&menu)) AddChild(&menu);
  if (!IsChild(&systemSettings)) AddCtrlChild(&systemSettings);
  if (!IsChild(&tutorial)) AddCtrlChild(&tutorial);
  SetInputChild(&menu);
  menu.eventTarget = this;
  menu.eventHandler = &OnSystemMenuEvent;
  SetWindowCallback(&systemSettings, this, &OnSystemSettingsClosed);
  SetWindowCallback(&tutorial, this, &OnTutorialClosed);
  // The strip stays hidden as long as this window is open; the settings
  // would draw it again each time one of their windows closes.
  systemSettings.infoStrip = nullptr;
  saving = 0;
  saveStarted = 0;
  loading = 0;
  loadBegun = 0;
}

void CDominyInfoSystemWindow::TearDown() {
  systemSettings.TearDown();
  tutorial.TearDown();
  RemoveChild(&menu);
  RemoveChild(&systemSettings);
  RemoveChild(&tutorial);
  ClearInputChild();
}

void CDominyInfoSystemWindow::GiveMenuBack() {
  menu.frozen = 0;
  menu.SetFocusWindow(true);
  SetInputChild(&menu);
}

void CDominyInfoSystemWindow::OnUpdate() {
  if (saving != 0) {
    if (saveStarted == 0) {
      // A request that could not end yet refused the start; it is tried
      // again until it takes it.
      if (StartSaveRequest(kRealmSaveRequestKind, GetSaveRequest(), kRealmSaveSlot, false)) saveStarted = 1;
    } else if (!StepSaveRequest(GetSaveRequest())) {
      saving = 0;
      saveStarted = 0;
      GiveMenuBack();
    }
  }
  if (loading != 0 && !SaveData::IsBusy()) {
    loading = 0;
    const bool begun = loadBegun != 0;
    loadBegun = 0;
    GiveMenuBack();
    // Only a load that reached the game state is taken over; a missing,
    // damaged or unreadable file leaves the realm as it is and says so.
    // A load the busy manager refused read nothing: the done flag then
    // tells of the manager's own operation, not of this load.
    if (begun && SaveData::GetFlag()) {
      GetRealmServices().takeOverLoadedRealm();
    } else {
      ShowLoadFailure();
    }
  }
}

void CDominyInfoSystemWindow::StartRealmSave() {
  if (saving != 0) return;
  saving = 1;
  // The live state becomes the saved state the realm file is written from.
  SaveCurrentState();
  menu.SetFocusWindow(false);
  menu.frozen = 1;
  saveStarted = StartSaveRequest(kRealmSaveRequestKind, GetSaveRequest(), kRealmSaveSlot, false) ? 1 : 0;
}

void CDominyInfoSystemWindow::StartRealmLoad(int32_t item) {
  loading = 1;
  loadBegun = 0;
  menu.frozen = 1;
  menu.SetFocusWindow(false);
  SaveManager* manager = GetSaveManager();
  if (manager == nullptr || SaveData::ReadBusy(manager)) return;
  SaveData::BeginOperation(manager, kRealmLoadOperation, item, 0);
  loadBegun = 1;
}

void CDominyInfoSystemWindow::AskReturnToTitle() {
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameQuestion(GetSystemText(kReturnToTitleText), kQuestionKind, 0)) return;
  ui.setFrameMessageCallback(this, &OnReturnToTitleAnswer);
}

void CDominyInfoSystemWindow::OnMenuEvent(int32_t code) {
  if (code == kCodeCancel) {
    CallWindowCallback(this);
    return;
  }
  if (code != kCodeDecide) return;
  switch (menu.GetCurrentItem()) {
    case DOMINY_SYSTEM_MENU_0: StartRealmSave(); break;
    case DOMINY_SYSTEM_MENU_1:
    case DOMINY_SYSTEM_MENU_2: StartRealmLoad(menu.GetCurrentItem()); break;
    case DOMINY_SYSTEM_MENU_3:
    case DOMINY_SYSTEM_MENU_4: {
      CCtrlWindow* sub = menu.GetCurrentItem() == DOMINY_SYSTEM_MENU_3 ? static_cast<CCtrlWindow*>(&systemSettings)
                                                                        : static_cast<CCtrlWindow*>(&tutorial);
      menu.Deactivate(kTransitionFadeOut);
      sub->Open(1, 0, 1);
      sub->SetFocusWindow(true);
      SetInputChild(sub);
      break;
    }
    case DOMINY_SYSTEM_MENU_7: AskReturnToTitle(); break;
    default: break;
  }
}

void CDominyInfoSystemWindow::OnSubWindowClosed(CCtrlWindow* sub) {
  if (sub == nullptr) return;
  sub->SetFocusWindow(false);
  sub->Open(0, 0, 0);
  menu.Activate(kTransitionFadeIn);
  menu.SetFocusWindow(true);
  SetInputChild(&menu);
  if (IsScreenRunning()) {
    SetScreenGuideEntry(0, kSystemWindowGuideEntry, -1);
    SetHelpOwner(kSystemWindowMessageOwner);
  }
}

void OnReturnToTitleAnswer(void* /*window*/) {
  if (GetUiServices().frameMessageAnswer() != kAnswerYes) return;
  if (CFrame* frame = CurrentFrame()) frame->resultCode.store(kReturnToTitleResult);
}
