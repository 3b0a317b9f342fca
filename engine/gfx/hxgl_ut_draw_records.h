#pragma once
// The engine utility library's draw records (namespace HxglUT): debug and
// light-volume figures are drawn through wrapper arrays whose buffers hold
// their vertex data, collected in one list inside a global draw record
// that a release callback tears down when the system releases its
// resources.

#include <cstdint>

#include "engine/core/memory/system_call_back.h"

namespace hxgl {
class IMemoryAllocator;
}

namespace HxglUT {

// One buffer of a wrapper: data from `allocator` and its three size words.
struct S_WRAPPER_BUFFER {
  hxgl::IMemoryAllocator* allocator = nullptr;
  void* data = nullptr;
  uint32_t bytes = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

struct S_DRAW_WRAPPER {
  S_WRAPPER_BUFFER buffers[2];
};

inline constexpr uint32_t kDrawWrapperCount = 16;

struct S_DRAW_WRAPPER_ARRAY {
  S_DRAW_WRAPPER wrappers[kDrawWrapperCount];
  uint8_t released = 0;
};

// Frees each buffer's data (the second buffer first) through its own
// allocator and clears its pointer and size words; empty buffers are left.
void ReleaseWrapperBuffers(S_DRAW_WRAPPER* wrapper);
// Marks the array released, then releases the buffers of every wrapper,
// from the last to the first.
void ReleaseDrawWrappers(S_DRAW_WRAPPER_ARRAY* array);

// The wrapper arrays of the draw record, in storage from `allocator`.
class CDrawWrapperList {
 public:
  explicit CDrawWrapperList(hxgl::IMemoryAllocator* allocator) : allocator_(allocator) {}
  // Empties the list, frees its storage and clears the storage, count and
  // capacity.
  virtual ~CDrawWrapperList();

  // False when the storage cannot grow.
  bool Add(S_DRAW_WRAPPER_ARRAY* array);
  // Releases every array's wrappers and forgets them; the storage stays.
  void Clear();

  uint32_t GetCount() const { return count_; }
  S_DRAW_WRAPPER_ARRAY* Get(uint32_t i) const { return i < count_ ? storage_[i] : nullptr; }

  CDrawWrapperList(const CDrawWrapperList&) = delete;
  CDrawWrapperList& operator=(const CDrawWrapperList&) = delete;

 private:
  hxgl::IMemoryAllocator* allocator_;
  S_DRAW_WRAPPER_ARRAY** storage_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

class CReleaseCallBack : public hxgl::CSystemCallBack {
 public:
  // Destroys the global draw record, frees it through the allocator it
  // holds and clears the global pointer; nothing when there is none.
  // The record's own callback also leaves the system's list first.
  void OnRelease() override;
};

// The utility's global draw record, in a block of `allocator`. Its release
// callback is registered with the system object for as long as it lives.
struct S_DRAW_RECORD {
  explicit S_DRAW_RECORD(hxgl::IMemoryAllocator* from) : list(from), allocator(from) {}
  CDrawWrapperList list;
  hxgl::IMemoryAllocator* allocator;
  CReleaseCallBack releaseCallBack;
};

// The global draw record, or null. CreateDrawRecord makes it and registers
// its release callback with the global system object (null when the
// allocator has no room, one exists already, or there is no system object
// that takes the callback). DestroyDrawRecord runs that callback; nothing
// without a record.
S_DRAW_RECORD* GetDrawRecord();
S_DRAW_RECORD* CreateDrawRecord(hxgl::IMemoryAllocator* allocator);
void DestroyDrawRecord();

}  // namespace HxglUT
