#include "game/data/save/save_request_layer.h"

void ResetPlatformSaveRequest(PlatformSaveRequest* request) {
  if (request == nullptr) return;
  *request = PlatformSaveRequest{};
  // Zeros would not do for these words: 0 is the write step, the success result and a valid slot.
  request->step = SAVE_STEP_NONE;
  request->direction = -1;
  request->result = -1;
  request->slot = -1;
}

namespace {

class NoLayer final : public ISaveRequestLayer {
 public:
  void Start(PlatformSaveRequest*) override {}
  bool IsDone(PlatformSaveRequest* request) override {
    request->result = kSaveResultNoPlatform;
    return true;
  }
  void Reset(PlatformSaveRequest*) override {}
};

}  // namespace

ISaveRequestLayer* NoSaveRequestLayer() {
  static NoLayer layer;
  return &layer;
}
