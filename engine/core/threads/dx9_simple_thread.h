#pragma once
// hxgl::CDX9SimpleThread: the engine's named thread. A reference-counted
// object that owns the thread and its start event; the thread waits for the
// start event once, then runs one callback.
//
// The object is taken from the system allocator with the name stored inline
// right after it, so a thread with a name of n characters occupies
// sizeof(CDX9SimpleThread) + n + 1 bytes.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::os {
class CEvent;
class CThread;
}  // namespace pf::os

namespace hxgl {

class CDX9System;
class IMemoryAllocator;

class CDX9SimpleThread : public CSafeResource {
 public:
  // Returns the thread's exit code.
  using Callback = uint32_t (*)(CDX9SimpleThread* thread, void* userData);

  // Priority indexes 0 (idle) .. 6 (time critical).
  static constexpr int32_t kPriorityIndexCount = 7;

  // A thread waiting on its start event, holding one reference for the
  // caller and one for the running thread (dropped when the callback has
  // returned). Null, with nothing left behind, for a null system, a null
  // callback, a priority index outside 0..6, no memory, or no event or
  // thread. `name` may be null.
  static CDX9SimpleThread* Create(int32_t priorityIndex, CDX9System* system, Callback callback,
                                  void* userData, uint32_t stackSize, const char* name);

  // Bytes Create takes for an object with this name (null: no name).
  static uint64_t ObjectSize(const char* name);

  // Closes the event and the thread handle and returns the object to the
  // allocator it came from.
  void Destroy() override;

  uint32_t GetThreadId() const { return threadId_; }
  pf::os::CThread* GetHandle() const { return handle_; }
  // Auto-reset; a worker sleeps on it between rounds too.
  pf::os::CEvent* GetStartEvent() const { return startEvent_; }
  bool IsNamed() const { return named_ != 0; }
  // The empty text for an unnamed thread.
  const char* GetName() const;
  void* GetUserData() const { return userData_; }

 private:
  CDX9SimpleThread() = default;
  ~CDX9SimpleThread() override = default;

  static uint32_t ThreadProc(void* argument);
  char* NameStorage() { return reinterpret_cast<char*>(this + 1); }

  uint32_t threadId_ = 0;
  pf::os::CThread* handle_ = nullptr;
  pf::os::CEvent* startEvent_ = nullptr;
  uint32_t named_ = 0;
  void* userData_ = nullptr;
  Callback callback_ = nullptr;
  // Where Destroy returns the object, even if the system's allocator has
  // changed since.
  IMemoryAllocator* allocator_ = nullptr;
};

// The end of every engine worker: sets the start event of a thread whose
// loop has already been told to quit, waits for the thread to finish and
// drops the caller's reference. Null is ignored.
void JoinAndRelease(CDX9SimpleThread** thread);

}  // namespace hxgl
