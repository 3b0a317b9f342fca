#include "engine/gfx/hxgl_ut_draw_records.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/figure.h"

namespace HxglUT {

namespace {

constexpr AllocTag kRecordTag = MakeAllocTag(ALLOC_KIND_FIGURE);

std::atomic<S_DRAW_RECORD*> gDrawRecord{nullptr};

// The system's resource lock serialises the record's creation, its pool's
// growth and its claim by a tear-down; the system's release pass holds it
// while it decides a callback is still registered and runs it, so a
// record claimed here is never reached through its callback afterwards.
class CResourceLockHold {
 public:
  CResourceLockHold() : lock_(hxgl::GetGlobalResourceLock()) { lock_.Enter(); }
  ~CResourceLockHold() { lock_.Leave(); }
  CResourceLockHold(const CResourceLockHold&) = delete;
  CResourceLockHold& operator=(const CResourceLockHold&) = delete;

 private:
  pf::os::CCriticalSection& lock_;
};

// Takes the record from the global pointer and its callback off the
// system's list in one hold of the lock, then tears the record down
// outside it where it can: the figures' releases take the device's lock.
// On the system's release pass the resource lock is held anyway (release
// callbacks run under it), so there the device's lock is taken inside the
// resource lock: no thread may take the resource lock while it holds the
// device's. Only the caller that claimed the record frees it,
// so a tear-down on the system's release thread and one on the drawing
// thread free it once between them.
void TearDownDrawRecord() {
  S_DRAW_RECORD* record = nullptr;
  {
    CResourceLockHold hold;
    record = gDrawRecord.exchange(nullptr, std::memory_order_acq_rel);
    if (record == nullptr) return;
    if (hxgl::CDX9System* system = hxgl::GetGlobalSystem()) {
      system->UnregisterCallBack(&record->releaseCallBack);
    }
  }
  hxgl::IMemoryAllocator* allocator = record->allocator;
  record->~S_DRAW_RECORD();
  if (allocator != nullptr) allocator->Free(record);
}

}  // namespace

void ReleaseWrapperBuffers(S_DRAW_WRAPPER* wrapper) {
  for (int i = 1; i >= 0; --i) {
    S_WRAPPER_BUFFER& b = wrapper->buffers[i];
    if (b.data == nullptr) continue;
    if (b.allocator != nullptr) b.allocator->Free(b.data);
    b.data = nullptr;
    b.bytes = b.count = b.capacity = 0;
  }
}

void ReleaseDrawWrappers(S_DRAW_WRAPPER_ARRAY* array) {
  array->released = 1;
  for (uint32_t i = kDrawWrapperCount; i-- > 0;) ReleaseWrapperBuffers(&array->wrappers[i]);
}

CDrawWrapperList::~CDrawWrapperList() {
  Clear();
  if (storage_ != nullptr && allocator_ != nullptr) allocator_->Free(storage_);
  storage_ = nullptr;
  count_ = capacity_ = 0;
}

bool CDrawWrapperList::Add(S_DRAW_WRAPPER_ARRAY* array) {
  // Clear releases and frees every entry: a null one would crash it.
  if (array == nullptr) return false;
  if (count_ == capacity_) {
    const uint32_t grown = capacity_ == 0 ? 4 : capacity_ * 2;
    if (allocator_ == nullptr) return false;
    auto* bigger = static_cast<S_DRAW_WRAPPER_ARRAY**>(
        allocator_->Alloc(grown * static_cast<uint32_t>(sizeof(void*)), kRecordTag));
    if (bigger == nullptr) return false;
    if (count_ > 0) std::memcpy(bigger, storage_, count_ * sizeof(void*));
    if (storage_ != nullptr) allocator_->Free(storage_);
    storage_ = bigger;
    capacity_ = grown;
  }
  storage_[count_++] = array;
  return true;
}

void CDrawWrapperList::Clear() {
  for (uint32_t i = 0; i < count_; ++i) {
    ReleaseDrawWrappers(storage_[i]);
    if (allocator_ != nullptr) allocator_->Free(storage_[i]);
    storage_[i] = nullptr;
  }
  count_ = 0;
}

S_DRAW_RECORD::~S_DRAW_RECORD() {
  // The pool's references first (they are the record's own), then its
  // storage, then the utility's resources; the wrapper list empties and
  // frees itself as the record's member goes.
  for (uint32_t i = 0; i < poolCount; ++i) {
    if (pool[i].figure != nullptr) pool[i].figure->Release();
  }
  if (pool != nullptr && allocator != nullptr) allocator->Free(pool);
  pool = nullptr;
  poolCount = poolCapacity = 0;
  for (hxgl::CFigureBase*& resource : resources) ReleaseAndClear(&resource);
  device = nullptr;
}

S_DRAW_RECORD* GetDrawRecord() { return gDrawRecord.load(std::memory_order_acquire); }

S_DRAW_RECORD* CreateDrawRecord(hxgl::IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  CResourceLockHold hold;
  if (GetDrawRecord() != nullptr) return nullptr;
  void* block = allocator->AllocAligned(sizeof(S_DRAW_RECORD), 16, kRecordTag);
  if (block == nullptr) return nullptr;
  auto* record = new (block) S_DRAW_RECORD(allocator);
  hxgl::CDX9System* system = hxgl::GetGlobalSystem();
  if (system == nullptr || !system->RegisterCallBack(&record->releaseCallBack)) {
    record->~S_DRAW_RECORD();
    allocator->Free(block);
    return nullptr;
  }
  gDrawRecord.store(record, std::memory_order_release);
  return record;
}

void DestroyDrawRecord() { TearDownDrawRecord(); }

S_DRAW_RECORD* CreateDrawUtility(hxgl::CDX9GraphicsDevice* device,
                                 hxgl::IMemoryAllocator* allocator) {
  if (device == nullptr) return nullptr;
  if (allocator == nullptr) allocator = hxgl::GetSystemAllocator();
  S_DRAW_RECORD* record = CreateDrawRecord(allocator);
  if (record == nullptr) return nullptr;
  record->device = device;
  record->resources[DRAW_UTILITY_Box] =
      hxgl::CFigureBox::Create(allocator, device, 2.0f, 2.0f, 2.0f);
  record->resources[DRAW_UTILITY_Sphere] = hxgl::CFigureSphere::Create(allocator, device, 1.0f);
  if (record->resources[DRAW_UTILITY_Box] == nullptr ||
      record->resources[DRAW_UTILITY_Sphere] == nullptr) {
    DestroyDrawRecord();
    return nullptr;
  }
  return record;
}

void DestroyDrawUtility() { DestroyDrawRecord(); }

bool AddDrawPoolEntry(hxgl::CFigureBase* figure, uint32_t word) {
  // Held throughout, so a tear-down cannot claim the record while the pool
  // grows; the one after it finds the new entry and releases it.
  CResourceLockHold hold;
  S_DRAW_RECORD* record = GetDrawRecord();
  if (record == nullptr || figure == nullptr) return false;
  if (record->poolCount == record->poolCapacity) {
    const uint32_t grown = record->poolCapacity == 0 ? 8 : record->poolCapacity * 2;
    if (record->allocator == nullptr) return false;
    auto* bigger = static_cast<S_DRAW_POOL_ENTRY*>(record->allocator->Alloc(
        grown * static_cast<uint32_t>(sizeof(S_DRAW_POOL_ENTRY)), kRecordTag));
    if (bigger == nullptr) return false;
    for (uint32_t i = 0; i < record->poolCount; ++i) bigger[i] = record->pool[i];
    if (record->pool != nullptr) record->allocator->Free(record->pool);
    record->pool = bigger;
    record->poolCapacity = grown;
  }
  figure->AddRef();
  record->pool[record->poolCount++] = {figure, word};
  return true;
}

// The record holds this very callback: nothing of it is touched after the
// tear-down.
void CReleaseCallBack::OnRelease() { TearDownDrawRecord(); }

}  // namespace HxglUT
