#include "game/data/save/save_request_layer.h"

#include <atomic>

namespace {
std::atomic<ISaveRequestLayer*> g_saveRequestLayer{nullptr};
}  // namespace

void ResetPlatformSaveRequest(PlatformSaveRequest* request) {
  if (request == nullptr) return;
  *request = PlatformSaveRequest{};
  request->step = SAVE_STEP_NONE;
  request->direction = -1;
  request->result = -1;
  request->slot = -1;
}

void SetSaveRequestLayer(ISaveRequestLayer* layer) {
  g_saveRequestLayer.store(layer, std::memory_order_release);
}

ISaveRequestLayer* GetSaveRequestLayer() { return g_saveRequestLayer.load(std::memory_order_acquire); }
