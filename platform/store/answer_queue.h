#pragma once
// The answers a store backend owes, each due a set number of RunCallbacks
// passes after the call that caused it. Every backend that answers later
// (the local store, the test kit's scripted store) keeps them here, so
// "when does an answer arrive" has one meaning. Not part of the interface.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "pf/store/backend.h"

namespace pf::store {

// Fills a message's fixed text field: as much of `text` as fits, always
// terminated, the rest cleared.
template <size_t N>
void CopyMessageText(char (&out)[N], std::string_view text) {
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), std::min(text.size(), N - 1));
}

class CAnswerQueue {
 public:
  // Answers queued from now on arrive in the pass `passes` after the call;
  // at least 1, so never in the pass that is running.
  void SetLatency(uint32_t passes) { latency_ = passes < 1 ? 1 : passes; }
  uint32_t Latency() const { return latency_; }

  // The answer to `call` (a call result), or with call 0 a callback
  // message for every registration of its id.
  template <class T>
  void Answer(ApiCall call, const T& message, bool ioFailure = false) {
    pending_.push_back(Owed{passes_ + latency_, MakeDelivery(call, message, ioFailure)});
  }
  template <class T>
  void Broadcast(const T& message) {
    Answer(kInvalidApiCall, message);
  }

  // One pass: appends the answers now due, in the order they were queued.
  void Poll(std::vector<Delivery>* due);
  // Drops everything owed (the store shut down); the pass count stays.
  void Clear() { pending_.clear(); }

  uint32_t Passes() const { return passes_; }
  size_t Pending() const { return pending_.size(); }

 private:
  struct Owed {
    uint32_t duePass;
    Delivery delivery;
  };
  uint32_t latency_ = 1;
  uint32_t passes_ = 0;
  std::vector<Owed> pending_;
};

}  // namespace pf::store
