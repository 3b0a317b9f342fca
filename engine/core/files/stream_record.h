#pragma once
// StreamRecord: the object behind a file-device handle, and the request it
// carries to its I/O thread.

#include <atomic>
#include <cstdint>

#include "pf/os/sync.h"

namespace hxgl {

struct FileRecord;
struct MountEntry;

// Stream states.
enum : int32_t {
  kStreamIdle = 0,        // no request; free when the handle is 0
  kStreamReady = 1,
  kStreamOpening = 2,
  kStreamClosing = 3,
  kStreamReading = 4,
  kStreamWriting = 5,
  kStreamCancelling = 7,
  kStreamFailed = 8,
};

inline constexpr int32_t kStreamKindFile = 0;
inline constexpr int32_t kStreamKindFree = -1;
inline constexpr int32_t kDefaultStreamPriority = 2;
inline constexpr int32_t kStreamPriorities = 8;

struct StreamRecord {
  uint32_t index = 0;
  // 0 while free. Scanned for a free record under the device lock alone
  // while the I/O thread releases it: read and written through pf::os::Load
  // and Store.
  uint64_t handle = 0;
  int32_t kind = kStreamKindFree;
  int32_t state = kStreamIdle;
  MountEntry* mount = nullptr;
  // Read by the I/O thread under its own lock only, hence atomic.
  std::atomic<int32_t> priority{kDefaultStreamPriority};
  int32_t flags = 0;
  FileRecord* file = nullptr;
  uint64_t rangeBase = 0;
  uint64_t size = 0;
  uint64_t position = 0;
  uint8_t isRange = 0;
  // The transfer; the I/O thread owns it while the request is queued.
  uint8_t* buffer = nullptr;
  uint64_t remaining = 0;
  uint64_t transferPosition = 0;  // relative to rangeBase
  int32_t error = 0;
  // Priority queue of the I/O thread (under the thread's lock); queueIndex
  // is the queue the record sits in, -1 when it is in none.
  StreamRecord* queuePrev = nullptr;
  StreamRecord* queueNext = nullptr;
  int32_t queueIndex = -1;
  // Stream list of the mount (under the mount's lock).
  StreamRecord* mountPrev = nullptr;
  StreamRecord* mountNext = nullptr;
  pf::os::CCriticalSection lock;
  // Manual reset: reset when a request is queued, set when it ends, so a
  // caller that starts waiting late returns at once. The I/O thread sets it
  // after leaving the lock, so by then the record may carry a newer
  // request: a waiter goes by `outcome`, not by the event alone, and the
  // event is reset only under the lock while a request is under way.
  pf::os::CEvent done{true, true};
  // Numbers the requests queued on the record (under the lock).
  uint32_t ticket = 0;
  // The ticket of the last request that ended (high half) and its result
  // (low half: 0 or the error), stored before `done` is set: the caller
  // learns how its own request ended without taking a lock again.
  std::atomic<uint64_t> outcome{0};
};

inline uint64_t MakeStreamOutcome(uint32_t ticket, int32_t result) {
  return (uint64_t{ticket} << 32) | static_cast<uint32_t>(result);
}

}  // namespace hxgl
