#pragma once
// hxgl::CResource and hxgl::CSafeResource: the reference-counted base of
// every shared engine object.
//
// A creator hands its object out with a count of 1. Counts change only under
// the system object's global resource lock; the object's Destroy, which
// returns it to the allocator it came from, runs after that lock is left.

#include <cstdint>

namespace hxgl {

class CResource {
 public:
  // Slot 0. Never frees: Destroy does that.
  virtual ~CResource() = default;
  // Slot 1.
  virtual bool IsSafe() const { return false; }
  // Slot 2: frees the object through the allocator it came from.
  virtual void Destroy() = 0;

  int32_t GetRefCount() const;

  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;

 protected:
  CResource() = default;
  // The count changes under the global resource lock; Release destroys the
  // object at 0, outside the lock. Both return the new count. Classes that
  // are not "safe" but still shared (poses) publish these under their own
  // names.
  int32_t AddRefUnderGlobalLock();
  int32_t ReleaseUnderGlobalLock();
  int32_t refCount_ = 0;
};

class CSafeResource : public CResource {
 public:
  bool IsSafe() const override { return true; }

  // Both return the new count. Release destroys the object at 0.
  int32_t AddRef();
  int32_t Release();

 protected:
  CSafeResource() = default;
  // Creators set the count they hand out with.
  void SetRefCount(int32_t count) { refCount_ = count; }
};

}  // namespace hxgl

// Releases *resource when it is set and clears the pointer.
template <typename T>
void ReleaseAndClear(T** resource) {
  if (*resource != nullptr) {
    (*resource)->Release();
    *resource = nullptr;
  }
}
