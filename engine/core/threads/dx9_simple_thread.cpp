#include "engine/core/threads/dx9_simple_thread.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"

namespace hxgl {

uint64_t CDX9SimpleThread::ObjectSize(const char* name) {
  const uint64_t nameBytes = name != nullptr ? std::strlen(name) + 1 : 0;
  return sizeof(CDX9SimpleThread) + nameBytes;
}

CDX9SimpleThread* CDX9SimpleThread::Create(int32_t priorityIndex, CDX9System* system,
                                           Callback callback, void* userData,
                                           uint32_t stackSize, const char* name) {
  if (system == nullptr || callback == nullptr) return nullptr;
  if (priorityIndex < 0 || priorityIndex >= kPriorityIndexCount) return nullptr;
  IMemoryAllocator* allocator = system->GetAllocator();
  if (allocator == nullptr) return nullptr;
  const uint64_t size = ObjectSize(name);
  if (size > 0xFFFFFFFFu) return nullptr;

  void* memory = allocator->AllocZeroed(static_cast<uint32_t>(size), kSystemObjectTag);
  if (memory == nullptr) return nullptr;
  CDX9SimpleThread* thread = new (memory) CDX9SimpleThread();
  thread->allocator_ = allocator;
  thread->userData_ = userData;
  thread->callback_ = callback;

  pf::os::CEvent* event = new (std::nothrow) pf::os::CEvent(false, false);
  if (event == nullptr) {
    thread->~CDX9SimpleThread();
    allocator->Free(memory);
    return nullptr;
  }
  pf::os::CThread* handle = pf::os::CThread::Create(&ThreadProc, thread, stackSize, true);
  if (handle == nullptr) {
    delete event;
    thread->~CDX9SimpleThread();
    allocator->Free(memory);
    return nullptr;
  }
  handle->SetPriority(pf::os::PriorityFromIndex(priorityIndex));
  if (name != nullptr) std::memcpy(thread->NameStorage(), name, std::strlen(name) + 1);

  thread->threadId_ = handle->Id();
  thread->handle_ = handle;
  thread->startEvent_ = event;
  thread->named_ = name != nullptr ? 1 : 0;
  // The running thread's reference is taken here rather than by the thread
  // itself: a caller that releases its reference at once must not free the
  // object before the thread has started using it.
  thread->SetRefCount(2);
  handle->Resume();
  return thread;
}

uint32_t CDX9SimpleThread::ThreadProc(void* argument) {
  CDX9SimpleThread* self = static_cast<CDX9SimpleThread*>(argument);
  // There is no debugger naming convention here; the name goes to the OS
  // thread instead, before anything of the callback runs.
  if (self->named_ != 0) self->handle_->SetName(self->NameStorage());
  pf::os::WaitOne(self->startEvent_, pf::os::kInfinite);
  const uint32_t code = self->callback_(self, self->userData_);
  // May destroy the object; nothing of it is touched afterwards.
  self->Release();
  return code;
}

const char* CDX9SimpleThread::GetName() const {
  return named_ != 0 ? reinterpret_cast<const char*>(this + 1) : "";
}

void CDX9SimpleThread::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  delete startEvent_;
  startEvent_ = nullptr;
  // Dropping the handle of a thread that is still finishing detaches it;
  // the OS thread then cleans up after itself.
  if (handle_ != nullptr) handle_->Release();
  handle_ = nullptr;
  this->~CDX9SimpleThread();
  allocator->Free(this);
}

void JoinAndRelease(CDX9SimpleThread** thread) {
  if (*thread == nullptr) return;
  (*thread)->GetStartEvent()->Set();
  pf::os::CThread* handle = (*thread)->GetHandle();
  pf::os::WaitOne(handle, pf::os::kInfinite);
  (void)handle->ExitCode();
  ReleaseAndClear(thread);
}

}  // namespace hxgl
