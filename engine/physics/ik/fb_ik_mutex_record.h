#pragma once
// The lock of a full-body IK link tree: an unnamed mutex, not owned at
// creation, held by the solving thread for a whole solve and taken by the
// tree's user to change the tree's inputs.

#include "engine/core/memory/i_memory_allocator.h"

namespace pf::os {
class CMutex;
}

namespace hxgl {

struct FbIkMutexRecord {
  IMemoryAllocator* allocator;
  pf::os::CMutex* mutex;
};

// The record (IK memory from `allocator`) with its mutex; null, with
// nothing left allocated, when either cannot be made.
FbIkMutexRecord* CreateMutexRecord(IMemoryAllocator* allocator);
// Closes the mutex and frees the record; null is ignored.
void DestroyMutexRecord(FbIkMutexRecord* record);
// Waits without time-out for the mutex / releases it. Both do nothing for
// a null record.
void LockMutexRecord(FbIkMutexRecord* record);
void UnlockMutexRecord(FbIkMutexRecord* record);

}  // namespace hxgl
