#pragma once
// The engine utility library's draw records (namespace HxglUT): debug and
// light-volume figures are drawn through wrapper arrays whose buffers hold
// their vertex data, collected in one list inside a global draw record
// that a release callback tears down when the system releases its
// resources.

#include <cstdint>

#include "engine/core/memory/system_call_back.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CFigureBase;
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

  // Takes `array`, a block of the list's allocator, into the list, which
  // frees it when cleared. False (the array stays the caller's) for null or
  // when the storage cannot grow.
  bool Add(S_DRAW_WRAPPER_ARRAY* array);
  // Releases every array's wrappers and frees the array through the list's
  // allocator; count 0. The storage stays.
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
  // Claims the global draw record (clearing the global pointer) and takes
  // its callback off the system's list under the system's resource lock,
  // then destroys it and frees it through the allocator it holds; nothing
  // when there is none or another tear-down claimed it first.
  void OnRelease() override;
};

// One entry of the record's pool: a figure the record holds a reference
// on, and a word its user keeps with it.
struct S_DRAW_POOL_ENTRY {
  hxgl::CFigureBase* figure = nullptr;
  uint32_t word = 0;
};

// The utility's own resources. The box (2 x 2 x 2) and the sphere (radius
// 1) are the unit shapes DrawBox and DrawSphere scale; the other slots
// hold further shapes a build of the utility adds.
enum DRAW_UTILITY_RESOURCE_ID : uint32_t {
  DRAW_UTILITY_Box,
  DRAW_UTILITY_Sphere,
  DRAW_UTILITY_Resources = 9
};

// The utility's global draw record, in a block of `allocator`. Its release
// callback is registered with the system object for as long as it lives.
// Destroying it empties the wrapper list, releases the pool's figures and
// frees the pool, and releases the resources.
struct S_DRAW_RECORD {
  explicit S_DRAW_RECORD(hxgl::IMemoryAllocator* from) : list(from), allocator(from) {}
  ~S_DRAW_RECORD();
  CDrawWrapperList list;
  hxgl::IMemoryAllocator* allocator;
  S_DRAW_POOL_ENTRY* pool = nullptr;  // from `allocator`
  uint32_t poolCount = 0;
  uint32_t poolCapacity = 0;
  CReleaseCallBack releaseCallBack;
  // The device the resources were made on; each figure holds a reference.
  hxgl::CDX9GraphicsDevice* device = nullptr;
  hxgl::CFigureBase* resources[DRAW_UTILITY_Resources] = {};

  S_DRAW_RECORD(const S_DRAW_RECORD&) = delete;
  S_DRAW_RECORD& operator=(const S_DRAW_RECORD&) = delete;
};

// The global draw record, or null. CreateDrawRecord makes it and registers
// its release callback with the global system object (null when the
// allocator has no room, one exists already, or there is no system object
// that takes the callback). DestroyDrawRecord runs that callback; nothing
// without a record.
S_DRAW_RECORD* GetDrawRecord();
S_DRAW_RECORD* CreateDrawRecord(hxgl::IMemoryAllocator* allocator);
void DestroyDrawRecord();

// The whole utility: the record with its unit box and sphere made on
// `device` from the record's allocator (null: the system's default
// allocator). Null, with nothing left behind, when any part cannot be made
// or a record exists already. Nothing in the program creates one; debug
// builds of a tool may.
S_DRAW_RECORD* CreateDrawUtility(hxgl::CDX9GraphicsDevice* device,
                                 hxgl::IMemoryAllocator* allocator);
// Tears the utility down as its release callback does; nothing when there
// is none. Safe against a tear-down by the system's release pass on
// another thread: the record is freed once. Drawing must not overlap
// either.
void DestroyDrawUtility();

// Adds `figure` to the record's pool with a reference of the record's own,
// under the system's resource lock. False without a record or when the
// pool cannot grow.
bool AddDrawPoolEntry(hxgl::CFigureBase* figure, uint32_t word);

}  // namespace HxglUT
