#pragma once
// hxgl::BlockingRing: a fixed ring of equal-sized entries shared by one or
// more producers and consumers. Push and Pop copy whole entries and wait out
// a full or an empty ring by polling with Sleep(0) under the ring's lock,
// never on an event.
//
// The entries live in memory the owner provides (channels keep them in the
// same block as themselves). The lock is either embedded or a lock object;
// a lock object handed to Init belongs to the ring from then on and is
// released with it.
//
// Close is for shutdown: a Push after it, or a Pop that would have to wait,
// returns false, so a worker parked on an empty ring, or a producer on a
// full one, can always be stopped, and no job is queued that no worker will
// run. What the ring holds can still be popped.

#include <atomic>
#include <cstdint>

#include "pf/os/sync.h"

namespace hxgl {

class CDX9CriticalSection;

class BlockingRing {
 public:
  BlockingRing() = default;
  // Releases the lock object when there is one.
  ~BlockingRing();
  BlockingRing(const BlockingRing&) = delete;
  BlockingRing& operator=(const BlockingRing&) = delete;

  // Bytes of entry storage for `capacity` entries of `entrySize` bytes; 0
  // when that does not fit in 32 bits.
  static uint32_t StorageSize(uint32_t entrySize, uint32_t capacity);

  // Sets the ring up over `entries` (StorageSize bytes), empty and open.
  // `lockObject` null: the embedded lock serves. False, with the ring left
  // unusable and the lock object not taken, for null entries, a zero entry
  // size or capacity, or a ring set up already.
  bool Init(void* entries, uint32_t entrySize, uint32_t capacity,
            CDX9CriticalSection* lockObject);

  // Blocking copies in and out. False when the ring is not set up, for a
  // Push into a closed ring, and for a Pop of a closed ring that would have
  // to wait.
  bool Push(const void* entry);
  bool Pop(void* out);
  // Non-blocking forms: false when full (Push) or empty (Pop).
  bool TryPush(const void* entry);
  bool TryPop(void* out);

  void Close();
  bool IsClosed() const { return closed_.load(std::memory_order_acquire); }

  // The ring's lock (recursive), for owners that keep their own counts
  // consistent with the ring's contents.
  void Enter();
  void Leave();

  uint32_t GetCount() const;
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetEntrySize() const { return entrySize_; }
  bool IsSetUp() const { return entries_ != nullptr; }

 private:
  // Both with the lock held and the ring known not full / not empty.
  void CopyIn(const void* entry);
  void CopyOut(void* out);

  pf::os::CCriticalSection embeddedLock_;
  CDX9CriticalSection* lockObject_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t entrySize_ = 0;
  // Changed under the lock; read without it only by GetCount.
  uint32_t read_ = 0;
  uint32_t count_ = 0;
  uint8_t* entries_ = nullptr;
  std::atomic<bool> closed_{false};
};

}  // namespace hxgl
