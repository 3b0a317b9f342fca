#pragma once
// A platform save layer that runs no thread and touches no file: each
// request ends after a scripted number of polls with a scripted result,
// and a read copies scripted bytes into the request's buffer. It records
// what the save manager handed over.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/save/save_request_layer.h"

class ScriptedSaveLayer : public ISaveRequestLayer {
 public:
  // The script of the next request.
  int32_t pollsBeforeDone = 0;
  int32_t result = kSaveResultSuccess;
  std::vector<uint8_t> readData;  // copied into the buffer of a read step

  // What the manager did.
  int32_t starts = 0;
  int32_t dones = 0;
  int32_t resets = 0;
  PlatformSaveRequest last{};           // the request as last stepped
  std::vector<uint8_t> written;         // the buffer of the last write step

  void Start(PlatformSaveRequest* request) override {
    ++starts;
    request->step = SAVE_STEP_NONE;
    request->direction = -1;
    request->result = -1;
    request->slot = -1;
    polls_ = 0;
  }

  bool IsDone(PlatformSaveRequest* request) override {
    last = *request;
    if (polls_++ < pollsBeforeDone) return false;
    ++dones;
    const bool reads = request->step == SAVE_STEP_READ ||
                       (request->step == SAVE_STEP_CONFIRM && IsReadKind(request->kind));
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
    request->step = SAVE_STEP_NONE;
    request->direction = -1;
    request->result = -1;
    request->slot = -1;
  }

 private:
  static bool IsReadKind(int32_t kind) { return kind == 3; }
  int32_t polls_ = 0;
};
