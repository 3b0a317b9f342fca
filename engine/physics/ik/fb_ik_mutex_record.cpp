/*
 * Pairs a platform mutex with the allocator its memory came from, so that a link tree can create,
 * take, release and destroy its lock through one pointer that may be null.
 */
#include "engine/physics/ik/fb_ik_mutex_record.h"

#include "engine/physics/ik/ik_matrix.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"

namespace hxgl {

FbIkMutexRecord* CreateMutexRecord(IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  auto* record = static_cast<FbIkMutexRecord*>(allocator->Alloc(sizeof(FbIkMutexRecord), kIkTag));
  if (record == nullptr) return nullptr;
  record->allocator = allocator;
  record->mutex = pf::os::CMutex::Create(false, nullptr);
  if (record->mutex == nullptr) {
    allocator->Free(record);
    return nullptr;
  }
  return record;
}

void DestroyMutexRecord(FbIkMutexRecord* record) {
  if (record == nullptr) return;
  // The mutex is closed first because the pointer to it lives in the record being freed.
  if (record->mutex != nullptr) record->mutex->Close();
  record->allocator->Free(record);
}

void LockMutexRecord(FbIkMutexRecord* record) {
  if (record != nullptr && record->mutex != nullptr) pf::os::WaitOne(record->mutex, pf::os::kInfinite);
}

void UnlockMutexRecord(FbIkMutexRecord* record) {
  if (record != nullptr && record->mutex != nullptr) record->mutex->Release();
}

}  // namespace hxgl
