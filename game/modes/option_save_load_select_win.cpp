#include "game/modes/option_save_load_select_win.h"

// Sections: the step, the question, the load, closing.

#include <cstring>

#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_request.h"
#include "game/data/save/save_shell_services.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr int32_t kSaveQuestionText = 316;
constexpr int32_t kLoadQuestionText = 317;
constexpr int32_t kLoadFailureText = 12;
constexpr int32_t kSystemDataSlot = 256;
constexpr int32_t kSystemDataRequest = 0;  // StartSaveRequest's kind
constexpr int32_t kSystemDataRead = 1;     // the save manager's operation
constexpr int32_t kSystemSaveType = 0;
constexpr int32_t kSelectScreenGuide = 216;
constexpr int32_t kMenuMessageOwner = 17;

// Answers in the screen's message result word.
constexpr int32_t kAnswerNone = 0;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;
constexpr int32_t kAnswerCancel = 4;

bool IsPlatformMessageOpen() { return GetShellSaveServices()->IsPlatformMessageOpen(); }

}  // namespace

// ------------------------------------------------------------------- the step

void COptionSaveLoadSelectWin::BeginRequest(int32_t kind) {
  requestKind = kind;
  busy = 1;
  asked_ = 0;
  ReleaseCurFrameMessage(false);
  openState = kOptionSelectOpening;
}

void COptionSaveLoadSelectWin::Update() {
  if (IsInTransition()) return;
  switch (openState) {
    case kOptionSelectOpening:
      menuActive = 0;
      if (subWindow != nullptr) {
        subWindow->Reset();
        shownSubWindow = subWindow;
        subWindow->Open(1, 0, 1);
      }
      openState = kOptionSelectRunning;
      return;
    case kOptionSelectClosing:
      subWindow = nullptr;
      shownSubWindow = nullptr;
      busy = 0;
      openState = kOptionSelectIdle;
      return;
    case kOptionSelectRunning:
      break;
    default:
      openState = kOptionSelectIdle;
      return;
  }

  if (subWindow != nullptr) {
    if (subWindow->HandleInput() == 1) CloseRequest();
    return;
  }
  switch (requestKind) {
    case kOptionRequestSave:
    case kOptionRequestLoad:
      StepQuestion();
      break;
    case kOptionRequestSaving:
      if (StepSaveRequest(GetSaveRequest())) return;
      if (SaveData::GetFlag()) CopySettings();
      CloseRequest();
      break;
    case kOptionRequestLoading:
      StepLoad();
      break;
    case kOptionRequestFailure:
      if (!IsPlatformMessageOpen()) CloseRequest();
      break;
    default:
      CloseRequest();
      break;
  }
}

// --------------------------------------------------------------- the question

void COptionSaveLoadSelectWin::StepQuestion() {
  const bool save = requestKind == kOptionRequestSave;
  switch (GetCurFrameMessageResult()) {
    case kAnswerNone:
      if (asked_ != 0) return;
      OpenFrameMessage(GetSystemText(save ? kSaveQuestionText : kLoadQuestionText), 1, 0, nullptr);
      asked_ = 1;
      return;
    case kAnswerYes:
      if (save) {
        SaveRequest* record = GetSaveRequest();
        // Refused while an earlier request cannot end yet: asked again
        // next step, the answer kept.
        if (!StartSaveRequest(kSystemDataRequest, record, kSystemDataSlot, record->silent != 0)) return;
        requestKind = kOptionRequestSaving;
      } else {
        // Without a save manager, or while it works, the load waits.
        SaveManager* manager = GetSaveManager();
        if (manager == nullptr || SaveData::ReadBusy(manager)) return;
        SaveData::BeginOperation(manager, kSystemDataRead, kSystemSaveType, 0);
        requestKind = kOptionRequestLoading;
      }
      asked_ = 0;
      ClearCurFrameMessageResult();
      return;
    case kAnswerNo:
    case kAnswerCancel:
      requestKind = kOptionRequestNone;
      asked_ = 0;
      ClearCurFrameMessageResult();
      CloseRequest();
      return;
    default:
      return;
  }
}

// ------------------------------------------------------------------- the load

void COptionSaveLoadSelectWin::StepLoad() {
  if (SaveData::IsBusy()) return;
  // Only a load that reached the game state counts: a missing, damaged or
  // unreadable file leaves the settings as they were and says so.
  if (!SaveData::GetFlag()) {
    ShowLoadFailure();
    return;
  }
  // The loaded state replaced what the additional content had brought.
  ApplyDlcToGameState();
  // The read itself asked the sound managers for the loaded volumes (they
  // take them at the next frame update), so the window applies none again.
  CopySettings();
  CloseRequest();
}

void COptionSaveLoadSelectWin::ShowLoadFailure() {
  if (!IsPlatformMessageOpen()) OpenSystemMessageOnce(GetSystemText(kLoadFailureText), GetSystemMessageAnswer(), 0);
  savedKind = requestKind;
  requestKind = kOptionRequestFailure;
}

// -------------------------------------------------------------------- closing

void COptionSaveLoadSelectWin::CloseRequest() {
  menuActive = 1;
  if (shownSubWindow != nullptr) shownSubWindow->Open(0, 0, 0);
  SetScreenGuideEntry(0, kSelectScreenGuide, -1);
  SetCurFrameMessageOwner(kMenuMessageOwner, false);
  openState = kOptionSelectClosing;
}

void COptionSaveLoadSelectWin::CopySettings() {
  const SystemOptionRecord* current = GetSystemOptionRecord();
  if (settings != nullptr && current != nullptr && settings != current) {
    std::memcpy(settings, current, kSystemOptionRecordBytes);
  }
}
