#include "game/app/save_requests.h"

// Sections: the shell's answers, the record, play time, starting a request.

#include <atomic>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/win_save_manager.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/game_progress_data.h"
#include "game/ui/shared_ui_records.h"

namespace {

struct RequestKindRow {
  int32_t operation;
  bool systemMessage;  // message kind 4 / 0, else 7 / 2
};

constexpr RequestKindRow kRequestKinds[] = {
    {0, true}, {1, false}, {2, false}, {3, false}, {4, false}, {6, true}, {7, true},
};
constexpr int32_t kRequestKindCount = sizeof(kRequestKinds) / sizeof(kRequestKinds[0]);

// Play time in whole seconds since the stamp, added to both copies.
void AccountPlayTime(GameSystem* system) {
  const TimeBase base = GetTimeBase();
  const int64_t seconds = GetPlayTimeElapsed(system) / base.frequency;
  RestampPlayTime(system);
  const int32_t amount = seconds <= 0 ? 0 : seconds >= kPlayTimeCap ? static_cast<int32_t>(kPlayTimeCap)
                                                                      : static_cast<int32_t>(seconds);
  if (GameProgressData* progress = GetGameProgressData()) {
    for (GameProgressCopy& copy : progress->copies) AddClampedTimeCounter(&copy, amount);
  }
}

class ShellSaveServices final : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override {
    return std::atomic_ref<uint8_t>(GetSystemMessageAnswer()->open).load(std::memory_order_relaxed) != 0;
  }
  void ClearSaveMessageState() override {
    if (ScreenFade* fade = GetScreenFade()) {
      fade->busySignKind = kDimNone;
      fade->busyCounterA = 0;
      fade->busyCounterB = 0;
    }
    if (PadStateBlock* pads = GetPadStateBlock()) pads->saveBusy = 0;
  }
  void CloseScreenMessage() override { CloseCurFrameMessage(false); }
};

}  // namespace

ISaveShellServices* GetShellSaveServices() {
  static ShellSaveServices services;
  return &services;
}

// ---------------------------------------------------------------- the record

SaveRequest* GetSaveRequest() {
  static SaveRequest record{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
  return &record;
}

// ----------------------------------------------------------------- play time

int64_t GetPlayTimeElapsed(const GameSystem* system) {
  if (system == nullptr) return 0;
  return SampleTime(GetTimeBase()) - system->playTimeStamp;
}

void RestampPlayTime(GameSystem* system) {
  if (system != nullptr) system->playTimeStamp = SampleTime(GetTimeBase());
}

// -------------------------------------------------------- starting a request

bool StartSaveRequest(int32_t kind, SaveRequest* record, int32_t slot, bool silent) {
  if (record == nullptr) return false;
  // The previous request ends first. Only a file job can end while this
  // thread waits; the slot list and a platform message need the screen to
  // step, so the start is refused and tried again on the next step.
  while (StepSaveRequest(record)) {
    CWINSaveManager* layer = GetWinSaveManager();
    if (record->waitForMessage != 0 || layer == nullptr || !layer->WaitForFileJob()) return false;
  }

  const RequestKindRow* row = kind >= 0 && kind < kRequestKindCount ? &kRequestKinds[kind] : nullptr;
  record->showIndicator = silent ? 0 : 1;
  record->outcome = kSaveOutcomeStarting;
  record->requestKind = kind;
  record->slot = static_cast<uint16_t>(slot);
  record->silent = silent ? 1 : 0;
  record->waitForMessage = 0;
  record->indicatorShown = 0;
  record->request = 0;
  record->operation = row != nullptr ? row->operation : 0;
  // A system save writes the saved copy: the live copy is committed over it
  // first (and the data version stamped), so no progress since the last
  // save is lost.
  if (kind == 0) SaveProgressCopy(false);
  if (kind == 1 || kind == 2) ResetGameStateForLoad(false);

  GameSystem* system = GetGameSystem();
  AccountPlayTime(system);
  if (PadStateBlock* pads = GetPadStateBlock()) pads->saveBusy = 1;

  if (!silent) {
    if (CFrame* frame = system->currentFrame.load(std::memory_order_acquire)) {
      frame->ShowSaveIndicator(false);
      record->indicatorShown = 1;
    }
  } else if (ScreenFade* fade = GetScreenFade()) {
    // A silent request dims the screen at once instead of showing the
    // indicator.
    fade->busySignKind = kDimmed;
    fade->busyCounterA = 0;
    fade->busyCounterB = 0;
  }

  const bool systemMessage = row != nullptr && row->systemMessage;
  record->messageKind = systemMessage ? (silent ? 0 : 4) : (silent ? 2 : 7);
  record->outcome = SAVE_OUTCOME_RUNNING;
  // The message kind is the manager's operation (0 and 4 write, 2 asks for
  // a slot first, 7 writes); the table's operation names the save type.
  if (SaveManager* manager = GetSaveManager()) {
    SaveData::BeginOperation(manager, record->messageKind, record->operation, systemMessage && silent ? 1 : 0);
    // A begin the manager refused (a held save slot) leaves it idle with
    // the done flag of its previous operation, which must not read as this
    // request's save: the request ends failed at once.
    if (!SaveData::ReadBusy(manager)) {
      GetShellSaveServices()->ClearSaveMessageState();
      record->outcome = SAVE_OUTCOME_FAILED;
    }
  }
  return true;
}
