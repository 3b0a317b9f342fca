#pragma once
// hxgl::CSafeMemoryAllocator: a binned heap serialised by the system
// object's allocator lock. Every such allocator shares that one lock, so the
// system allocator and the picture-import allocator exclude each other.

#include "engine/core/memory/locked_allocator_tmpl.h"

namespace hxgl {

class CSafeMemoryAllocator : public CLockedAllocatorTmpl<CSafeMemoryAllocator> {
 public:
  CSafeMemoryAllocator() = default;
  ~CSafeMemoryAllocator() override = default;

 private:
  friend class CLockedAllocatorTmpl<CSafeMemoryAllocator>;
  void EnterLock();
  void LeaveLock();
};

}  // namespace hxgl
