#pragma once
// hxgl::SpinLockGuard: holds one 32-bit spin-lock word (compare-exchange
// 0 -> 1 with a pause between attempts, released by storing 0) for a
// scope. The words are never re-entered: a thread that holds one and asks
// for it again spins for ever.

#include "pf/os/sync.h"

namespace hxgl {

class SpinLockGuard {
 public:
  SpinLockGuard() = default;
  explicit SpinLockGuard(pf::os::CSpinLock* word) { Acquire(word); }
  ~SpinLockGuard() { Release(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

  // Remembers the word, then spins until it is taken.
  void Acquire(pf::os::CSpinLock* word) {
    word_ = word;
    word_->Lock();
  }
  // Stores 0 into the word held; nothing when none is held.
  void Release() {
    if (word_ != nullptr) {
      word_->Unlock();
      word_ = nullptr;
    }
  }

 private:
  pf::os::CSpinLock* word_ = nullptr;
};

}  // namespace hxgl
