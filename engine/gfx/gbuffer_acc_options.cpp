// The G-buffer option table.

#include "engine/gfx/gbuffer_acc_options.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

CGBufferAccOptions& CGBufferAccOptions::Instance() {
  // The function-local static is built on the first call, and the language runs that construction
  // once even if several threads arrive together.
  static CGBufferAccOptions table;
  return table;
}

bool CGBufferAccOptions::Init(uint32_t capacity) {
  if (entries_ != nullptr) return true;
  IMemoryAllocator* allocator = GetSystemAllocator();
  // The upper limit keeps the byte count within 32 bits: 0x1000000 entries of 16 bytes come to
  // 0x10000000.
  if (allocator == nullptr || capacity == 0 || capacity > 0x1000000u) return false;
  entries_ = static_cast<S_GBUFFER_ACC_OPTION*>(
      allocator->AllocZeroed(capacity * static_cast<uint32_t>(sizeof(S_GBUFFER_ACC_OPTION)),
                             MakeAllocTag(ALLOC_KIND_SHADER)));
  if (entries_ == nullptr) return false;
  // The members are set only once the allocation has succeeded, so a failed Init leaves the table
  // uninitialised and can be tried again.
  allocator_ = allocator;
  capacity_ = capacity;
  used_ = 0;
  return true;
}

S_GBUFFER_ACC_OPTION* CGBufferAccOptions::FindOrAdd(uint32_t key, bool* added) {
  if (added != nullptr) *added = false;
  if (key == 0 || entries_ == nullptr) return nullptr;
  S_GBUFFER_ACC_OPTION* free = nullptr;
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (entries_[i].key == key) return &entries_[i];
    // The scan remembers the first free entry but goes on, so a matching key further along wins
    // over claiming a second entry for it.
    if (entries_[i].key == 0 && free == nullptr) free = &entries_[i];
  }
  if (free == nullptr) return nullptr;
  // Only the key is written here; the caller fills the other fields when *added is true.
  free->key = key;
  ++used_;
  if (added != nullptr) *added = true;
  return free;
}

const S_GBUFFER_ACC_OPTION* CGBufferAccOptions::Find(uint32_t key) const {
  // Key 0 must be turned away, since it would match the first free entry.
  for (uint32_t i = 0; key != 0 && entries_ != nullptr && i < capacity_; ++i) {
    if (entries_[i].key == key) return &entries_[i];
  }
  return nullptr;
}

void CGBufferAccOptions::Destroy() {
  if (entries_ != nullptr && allocator_ != nullptr) allocator_->Free(entries_);
  entries_ = nullptr;
  allocator_ = nullptr;
  capacity_ = used_ = 0;
}

}  // namespace hxgl
