#pragma once
// IoThreadRecord: one I/O thread of the file device (optical, local or
// network drives) with its eight priority queues.

#include <atomic>
#include <cstdint>

#include "engine/core/files/mount_entry.h"
#include "engine/core/files/stream_record.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"

namespace hxgl {

class CFileDevice;

enum : int32_t {
  kIoThreadOptical = 0,
  kIoThreadLocal = 1,
  kIoThreadNetwork = 2,
  kIoThreadKinds = 3,
};

struct IoThreadRecord {
  CFileDevice* device = nullptr;
  int32_t kind = 0;
  // Serves opens by operating-system path: empty name, empty root.
  MountEntry ownMount;
  std::atomic<bool> running{false};
  uint64_t firstReadChunk = 0;
  uint64_t nextReadChunk = 0;
  uint64_t firstWriteChunk = 0;  // 0: the thread never writes
  uint64_t nextWriteChunk = 0;
  int32_t readTurnLimit = 0;
  int32_t writeTurnLimit = 0;
  // Sequential continuation: touched by the thread itself only.
  uint64_t lastHandle = 0;
  int32_t consecutive = 0;
  uint64_t lastEnd = 0;
  pf::os::CThread* thread = nullptr;
  pf::os::CEvent wake{false, false};
  StreamRecord* heads[kStreamPriorities] = {};
  StreamRecord* tails[kStreamPriorities] = {};
  pf::os::CCriticalSection lock;
};

}  // namespace hxgl
