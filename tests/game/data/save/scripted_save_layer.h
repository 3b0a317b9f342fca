#pragma once
// A platform save layer that runs no thread and touches no file: each
// request ends after a scripted number of polls with a scripted result,
// and a read copies scripted bytes into the request's buffer. It records
// what the save manager handed over, and whether the manager still held
// the buffer it handed over when it reset the request (a real layer's
// worker may write into it until then).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/save/save_manager.h"
#include "game/data/save/save_request_layer.h"

class ScriptedSaveLayer : public ISaveRequestLayer {
 public:
  // The script of the next request.
  int32_t pollsBeforeDone = 0;
  int32_t result = kSaveResultSuccess;
  std::vector<uint8_t> readData;  // copied into the buffer of a read step
  // Keeps its own state in the step word while it works, as the shell's
  // layer may: the word moves on from the step it was handed.
  bool stepAsState = false;

  // What the manager did.
  int32_t starts = 0;
  int32_t dones = 0;
  int32_t resets = 0;
  PlatformSaveRequest last{};           // the request as last stepped
  std::vector<uint8_t> written;         // the buffer of the last write step
  int32_t resetsAfterBufferFreed = 0;   // resets that came too late

  void Start(PlatformSaveRequest* request) override {
    ++starts;
    request->step = SAVE_STEP_NONE;
    request->direction = -1;
    request->result = -1;
    request->slot = -1;
    polls_ = 0;
  }

  bool IsDone(PlatformSaveRequest* request) override {
    if (polls_ == 0) handedStep_ = request->step;
    last = *request;
    if (stepAsState && request->step == handedStep_) request->step = handedStep_ + 1;
    if (polls_++ < pollsBeforeDone) return false;
    ++dones;
    const bool reads = handedStep_ == SAVE_STEP_READ ||
                       (handedStep_ == SAVE_STEP_CONFIRM && IsReadKind(request->kind));
    if (reads) {
      std::memset(request->buffer, 0, request->size);
      if (!readData.empty()) {
        std::memcpy(request->buffer, readData.data(), std::min<size_t>(readData.size(), request->size));
      }
    } else {
      written.assign(request->buffer, request->buffer + request->size);
    }
    request->result = result;
    request->slot = 0;
    return true;
  }

  void Reset(PlatformSaveRequest* request) override {
    ++resets;
    if (request->buffer != nullptr && !IsBufferHeld(*request)) ++resetsAfterBufferFreed;
    request->step = SAVE_STEP_NONE;
    request->direction = -1;
    request->result = -1;
    request->slot = -1;
  }

 private:
  static bool IsReadKind(int32_t kind) { return kind == 3; }
  // The manager's private allocator still holds at least the handed-over
  // buffer's bytes, and that buffer is still the manager's.
  static bool IsBufferHeld(const PlatformSaveRequest& request) {
    SaveManager* manager = GetSaveManager();
    return manager != nullptr && manager->saveBuffer == request.buffer &&
           manager->allocator.GetUsedSize() >= request.size;
  }
  int32_t polls_ = 0;
  int32_t handedStep_ = SAVE_STEP_NONE;
};
