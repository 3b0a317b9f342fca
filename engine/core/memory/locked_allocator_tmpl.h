#pragma once
// hxgl::CLockedAllocatorTmpl: an embedded binned heap whose every operation
// runs under a lock the derived class names (EnterLock / LeaveLock).

#include "engine/core/memory/memory_allocator.h"

namespace hxgl {

template <typename Derived>
class CLockedAllocatorTmpl : public IMemoryAllocator {
 public:
  // Sets the inner heap up over the arena with the program's settings; a
  // second call over the same arena empties it.
  bool InitOver(void* arena, uint32_t arenaSize) {
    Scope scope(this);
    return inner_.InitOver(arena, arenaSize);
  }
  // Forgets the arena; from here on every operation fails or returns 0.
  void Detach() {
    Scope scope(this);
    inner_.Detach();
  }

  uint32_t GetMaxFreeBlockSize() override {
    Scope scope(this);
    return inner_.GetMaxFreeBlockSize();
  }
  uint32_t GetUsedSizeByTag(uint32_t kind) override {
    Scope scope(this);
    return inner_.GetUsedSizeByTag(kind);
  }
  uint32_t GetUsedSize() override {
    Scope scope(this);
    return inner_.GetUsedSize();
  }
  uint32_t GetHeapSize() override {
    Scope scope(this);
    return inner_.GetHeapSize();
  }
  void* Alloc(uint32_t size, AllocTag tag) override {
    Scope scope(this);
    return inner_.Alloc(size, tag);
  }
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    Scope scope(this);
    return inner_.AllocAligned(size, alignment, tag);
  }
  void* Realloc(void* pointer, uint32_t size, AllocTag tag) override {
    Scope scope(this);
    return inner_.Realloc(pointer, size, tag);
  }
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, AllocTag tag) override {
    Scope scope(this);
    return inner_.ReallocAligned(pointer, size, alignment, tag);
  }
  void Free(void* pointer) override {
    Scope scope(this);
    inner_.Free(pointer);
  }
  int32_t GetUsedBlockCount() override {
    Scope scope(this);
    return inner_.GetUsedBlockCount();
  }
  uint32_t GetPeakUsedSize() override {
    Scope scope(this);
    return inner_.GetPeakUsedSize();
  }
  void ResetPeakUsedSize() override {
    Scope scope(this);
    inner_.ResetPeakUsedSize();
  }
  uint32_t GetBlockSize(const void* pointer) override {
    Scope scope(this);
    return inner_.GetBlockSize(pointer);
  }
  bool IsThreadSafe() override { return true; }
  AllocTag* GetBlockTag(void* pointer) override {
    Scope scope(this);
    return inner_.GetBlockTag(pointer);
  }
  IMemoryAllocator* GetBaseAllocator() override { return &inner_; }

 protected:
  CLockedAllocatorTmpl() = default;

  CMemoryAllocator inner_;

 private:
  struct Scope {
    explicit Scope(CLockedAllocatorTmpl* a) : self(static_cast<Derived*>(a)) { self->EnterLock(); }
    ~Scope() { self->LeaveLock(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Derived* self;
  };
};

}  // namespace hxgl
