#include "game/battle/mode/stage_sub_data_request.h"

#include "game/battle/mode/game_mode_services.h"
#include "game/data/archive/back_readers.h"

namespace {

constexpr int32_t kStageSubDataReader = 0;

StageSubDataRequest g_request;
// The request whose set the job loads: the last one that queued a read.
std::atomic<StageSubDataRequest*> g_asking{&g_request};

}  // namespace

StageSubDataRequest& GetStageSubDataRequest() { return g_request; }

void ResetStageSubDataRequest(StageSubDataRequest* request) {
  if (request == nullptr) return;
  request->current.store(kNoStageSubDataSet, std::memory_order_relaxed);
  request->requested.store(kNoStageSubDataSet, std::memory_order_relaxed);
  request->taken.store(kNoStageSubDataSet, std::memory_order_relaxed);
}

bool RequestStageSubData(StageSubDataRequest* request, int32_t n) {
  if (request == nullptr || n < 0 || n >= kStageSubDataSets) return false;
  // While a read is queued or running the maps end on the last set asked
  // for, which may be the one they show now; otherwise the shown set needs
  // no read.
  const uint32_t state = GetBackReadResult(kStageSubDataReader, &OnStageSubDataRead);
  const bool pending = state == kBackReadQueued || state == kBackReadRunning;
  if (!pending && n == request->current.load(std::memory_order_relaxed)) return false;
  request->requested.store(n, std::memory_order_relaxed);
  g_asking.store(request, std::memory_order_release);
  return RequestBackRead(kStageSubDataReader, &OnStageSubDataRead, nullptr, kStageSubDataReadPriority);
}

void OnStageSubDataRead() {
  StageSubDataRequest* request = g_asking.load(std::memory_order_acquire);
  if (request == nullptr) return;
  const int32_t n = request->requested.load(std::memory_order_relaxed);
  request->taken.store(n, std::memory_order_release);
  if (n < 0 || n >= kStageSubDataSets) return;
  const int32_t shown = GetGameModeServices().loadMapImageSet(n);
  if (shown >= 0 && shown < kStageSubDataSets) request->current.store(shown, std::memory_order_relaxed);
}

bool PollStageSubData() {
  switch (GetBackReadResult(kStageSubDataReader, &OnStageSubDataRead)) {
    case kBackReadFree:
      return false;
    case kBackReadDone: {
      CancelBackRead(kStageSubDataReader, &OnStageSubDataRead);
      GetGameModeServices().refreshSubDataHolders();
      // A set asked for after the job took its number found the job still
      // running, which kept its one slot: it gets its own read now.
      const StageSubDataRequest* request = g_asking.load(std::memory_order_acquire);
      if (request == nullptr) return false;
      const int32_t asked = request->requested.load(std::memory_order_relaxed);
      if (asked < 0 || asked == request->taken.load(std::memory_order_acquire)) return false;
      return RequestBackRead(kStageSubDataReader, &OnStageSubDataRead, nullptr, kStageSubDataReadPriority);
    }
    case kBackReadAborted:
      CancelBackRead(kStageSubDataReader, &OnStageSubDataRead);
      return false;
    default:
      return true;
  }
}
