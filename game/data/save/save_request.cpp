#include "game/data/save/save_request.h"

#include "game/data/save/save_manager.h"
#include "game/data/save/save_services.h"
#include "game/data/save/save_shell_services.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"

namespace {

constexpr int32_t kSystemSaveType = 0;

bool IsPlatformMessageOpen() {
  ISaveShellServices* services = GetSaveServices().shell;
  return services != nullptr && services->IsPlatformMessageOpen();
}

bool Finish(SaveRequest* record, SAVE_OUTCOME_ID verdict) {
  ISaveShellServices* services = GetSaveServices().shell;
  if (services != nullptr) services->ClearSaveMessageState();
  if (record->closeMessage != 0) {
    if (services != nullptr) services->CloseScreenMessage();
    record->closeMessage = 0;
  }
  record->outcome = verdict;
  return false;
}

}  // namespace

bool StepSaveRequest(SaveRequest* record) {
  if (record == nullptr || record->outcome != SAVE_OUTCOME_RUNNING) return false;

  SAVE_OUTCOME_ID verdict = SAVE_OUTCOME_FAILED;
  if (record->waitForMessage != 0) {
    if (IsPlatformMessageOpen()) return true;
    // The save was asked for while a message was up; it is not started.
    record->waitForMessage = 0;
  } else {
    if (SaveData::IsBusy()) return true;
    if (SaveData::GetFlag()) verdict = SAVE_OUTCOME_SUCCEEDED;
  }

  if ((record->request == 1 || record->request == 2) && verdict == SAVE_OUTCOME_SUCCEEDED) {
    MergeRealmUnlocks();
    StampGameStateRoot();
    BackupProgressCopy(GetGameProgressData());
    record->request = 0;
    SaveManager* manager = GetSaveManager();
    const int32_t kind = record->saveKind == 6 || record->saveKind == 7 ? 4 : 0;
    SaveData::BeginOperation(manager, kind, kSystemSaveType, 0);
    // A begin the manager refused (a held save slot) leaves it idle with
    // the done flag of the previous operation; that must not read as a
    // saved game.
    if (!SaveData::ReadBusy(manager)) return Finish(record, SAVE_OUTCOME_FAILED);
    return true;
  }
  return Finish(record, verdict);
}
