#pragma once
// MountEntry: one binding of a mount name (such as "G:") to an
// operating-system root and the I/O thread serving that kind of drive.

#include <cstdint>

#include "engine/core/files/path_functions.h"
#include "pf/os/sync.h"

namespace hxgl {

struct IoThreadRecord;
struct StreamRecord;

struct MountEntry {
  int32_t index = 0;                        // -1 for the entry inside an I/O thread record
  char name[kMountNameBytes] = {};
  char root[kPathBytes] = {};
  // A path inside the mount starting with a separator; empty is the root.
  // Read and written under `lock`.
  char currentDirectory[kPathBytes] = {};
  IoThreadRecord* thread = nullptr;         // null while the entry is free
  StreamRecord* streams = nullptr;          // streams opened through it, under `lock`
  pf::os::CCriticalSection lock;
  MountEntry* prev = nullptr;               // free list or mounted list
  MountEntry* next = nullptr;
};

}  // namespace hxgl
