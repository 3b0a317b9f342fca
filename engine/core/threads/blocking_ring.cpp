/*
 * Moves fixed-size entries through a circular byte buffer, oldest first, copying them in and out
 * under one lock. read_ marks the oldest entry and count_ the number held, so the write position
 * is derived, not stored. Blocking calls give up the lock between polls and test the closed flag
 * while they wait.
 */
#include "engine/core/threads/blocking_ring.h"

#include <cstring>

#include "engine/core/memory/dx9_critical_section.h"
#include "pf/os/interlocked.h"
#include "pf/os/time.h"

namespace hxgl {

BlockingRing::~BlockingRing() { ReleaseAndClear(&lockObject_); }

uint32_t BlockingRing::StorageSize(uint32_t entrySize, uint32_t capacity) {
  // Widened first: 65,536 times 65,537 gives 0 here, where a 32-bit product would wrap to 65,536.
  const uint64_t bytes = static_cast<uint64_t>(entrySize) * capacity;
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

bool BlockingRing::Init(void* entries, uint32_t entrySize, uint32_t capacity,
                        CDX9CriticalSection* lockObject) {
  if (entries_ != nullptr || entries == nullptr || entrySize == 0 || capacity == 0) return false;
  if (StorageSize(entrySize, capacity) == 0) return false;
  lockObject_ = lockObject;
  capacity_ = capacity;
  entrySize_ = entrySize;
  read_ = 0;
  count_ = 0;
  closed_.store(false, std::memory_order_release);
  entries_ = static_cast<uint8_t*>(entries);
  return true;
}

void BlockingRing::Enter() {
  if (lockObject_ != nullptr) {
    lockObject_->Enter();
  } else {
    embeddedLock_.Enter();
  }
}

void BlockingRing::Leave() {
  if (lockObject_ != nullptr) {
    lockObject_->Leave();
  } else {
    embeddedLock_.Leave();
  }
}

uint32_t BlockingRing::GetCount() const { return pf::os::Load(count_); }

void BlockingRing::CopyIn(const void* entry) {
  // The slot after the newest entry: with capacity 4, read_ 3 and count_ 2, 5 % 4 gives 1. The
  // 64-bit sum cannot wrap before the modulo.
  const uint32_t index = static_cast<uint32_t>((static_cast<uint64_t>(read_) + count_) % capacity_);
  std::memcpy(entries_ + static_cast<uint64_t>(index) * entrySize_, entry, entrySize_);
  pf::os::Store(count_, count_ + 1);
}

void BlockingRing::CopyOut(void* out) {
  std::memcpy(out, entries_ + static_cast<uint64_t>(read_) * entrySize_, entrySize_);
  read_ = read_ + 1 == capacity_ ? 0 : read_ + 1;
  pf::os::Store(count_, count_ - 1);
}

bool BlockingRing::Push(const void* entry) {
  if (entries_ == nullptr || entry == nullptr) return false;
  Enter();
  // Nothing is taken in after a close: no worker may be left to run it.
  if (IsClosed()) {
    Leave();
    return false;
  }
  while (count_ == capacity_) {
    if (IsClosed()) {
      Leave();
      return false;
    }
    // A consumer needs this lock to make room, so it is given up for the sleep and retaken before
    // count_ is tested again.
    Leave();
    pf::os::Sleep(0);
    Enter();
  }
  CopyIn(entry);
  Leave();
  return true;
}

bool BlockingRing::Pop(void* out) {
  if (entries_ == nullptr || out == nullptr) return false;
  Enter();
  // The count is tested before the closed flag, so entries left at a close are still handed out.
  while (count_ == 0) {
    if (IsClosed()) {
      Leave();
      return false;
    }
    Leave();
    pf::os::Sleep(0);
    Enter();
  }
  CopyOut(out);
  Leave();
  return true;
}

bool BlockingRing::TryPush(const void* entry) {
  if (entries_ == nullptr || entry == nullptr) return false;
  Enter();
  // Test and copy share one hold of the lock, so no other producer can take the last slot in
  // between.
  const bool room = count_ < capacity_ && !IsClosed();
  if (room) CopyIn(entry);
  Leave();
  return room;
}

bool BlockingRing::TryPop(void* out) {
  if (entries_ == nullptr || out == nullptr) return false;
  Enter();
  const bool held = count_ > 0;
  if (held) CopyOut(out);
  Leave();
  return held;
}

void BlockingRing::Close() { closed_.store(true, std::memory_order_release); }

}  // namespace hxgl
