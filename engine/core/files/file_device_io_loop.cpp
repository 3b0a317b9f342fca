// hxgl::CFileDevice: the I/O threads.
//
// Sections: queues, the loop, open and close on the thread, chunks.
//
// A thread holds its own lock only to walk and change its queues; it takes
// a request's lock (before its own, as the lock order wants) to read and
// update the request, and makes every operating-system call with no lock
// held. A request stays in its queue until it ends, so a caller's Close
// sees it busy and nothing frees it under the thread. The caller is woken
// only once the request's lock is left, so it never wakes to wait for it.

#include <cstdio>
#include <cstring>

#include "engine/core/files/file_device.h"
#include "pf/os/error.h"
#include "pf/os/path.h"
#include "pf/os/wait.h"

namespace hxgl {

// --------------------------------------------------------------- queues ---

void CFileDevice::Enqueue(IoThreadRecord* thread, StreamRecord* request, int32_t priority) {
  request->queueIndex = priority;
  request->queueNext = nullptr;
  request->queuePrev = thread->tails[priority];
  if (thread->tails[priority] != nullptr) thread->tails[priority]->queueNext = request;
  else thread->heads[priority] = request;
  thread->tails[priority] = request;
}

void CFileDevice::Dequeue(IoThreadRecord* thread, StreamRecord* request) {
  const int32_t queue = request->queueIndex;
  if (queue < 0) return;
  thread->lock.Enter();
  if (request->queuePrev != nullptr) request->queuePrev->queueNext = request->queueNext;
  else thread->heads[queue] = request->queueNext;
  if (request->queueNext != nullptr) request->queueNext->queuePrev = request->queuePrev;
  else thread->tails[queue] = request->queuePrev;
  request->queuePrev = request->queueNext = nullptr;
  request->queueIndex = -1;
  thread->lock.Leave();
}

bool CFileDevice::AnyQueued(IoThreadRecord* thread) {
  for (StreamRecord* head : thread->heads) {
    if (head != nullptr) return true;
  }
  return false;
}

// ------------------------------------------------------------- the loop ---

uint32_t CFileDevice::IoThreadEntry(void* arg) {
  IoThreadRecord* thread = static_cast<IoThreadRecord*>(arg);
  thread->device->IoLoop(thread);
  return 0;
}

void CFileDevice::IoLoop(IoThreadRecord* thread) {
  for (;;) {
    pf::os::WaitOne(&thread->wake, pf::os::kInfinite);
    if (!thread->running.load()) return;
    ServeNext(thread);
  }
}

// One step per wake: one open, close or chunk; the wake is raised again
// while anything is queued, so every request gets its turn by priority.
void CFileDevice::ServeNext(IoThreadRecord* thread) {
  thread->lock.Enter();
  // Priority changes take effect here: each request moves to the tail of
  // the queue its priority now names.
  for (int32_t queue = kStreamPriorities - 1; queue >= 0; --queue) {
    for (StreamRecord* request = thread->heads[queue]; request != nullptr;) {
      StreamRecord* next = request->queueNext;
      const int32_t priority = request->priority.load();
      if (priority != queue && priority >= 0 && priority < kStreamPriorities) {
        if (request->queuePrev != nullptr) request->queuePrev->queueNext = next;
        else thread->heads[queue] = next;
        if (next != nullptr) next->queuePrev = request->queuePrev;
        else thread->tails[queue] = request->queuePrev;
        Enqueue(thread, request, priority);
      }
      request = next;
    }
  }
  StreamRecord* request = nullptr;
  for (int32_t queue = kStreamPriorities - 1; queue >= 0 && request == nullptr; --queue) {
    request = thread->heads[queue];
  }
  thread->lock.Leave();

  if (request != nullptr) {
    request->lock.Enter();
    bool ended = false;
    switch (request->state) {
      case kStreamOpening: ended = ServeOpen(thread, request); break;
      case kStreamClosing: ended = ServeClose(thread, request); break;
      case kStreamReading:
      case kStreamWriting: ended = ServeChunk(thread, request); break;
      case kStreamCancelling: ended = Finish(thread, request, kFileCancelled); break;
      default: ended = Finish(thread, request, kFileIoFailure); break;
    }
    request->lock.Leave();
    // The record may serve a newer request by now; its waiters tell a
    // late signal by the outcome's ticket.
    if (ended) request->done.Set();
  }

  thread->lock.Enter();
  const bool more = AnyQueued(thread);
  thread->lock.Leave();
  if (more) thread->wake.Set();
}

// Request lock held: the request leaves its queue with its outcome; its
// caller is woken once the lock is left.
bool CFileDevice::Finish(IoThreadRecord* thread, StreamRecord* request, int32_t error) {
  Dequeue(thread, request);
  if (error == kFileOk) {
    request->state = kStreamReady;
  } else {
    request->state = kStreamFailed;
    request->error = error;
  }
  request->buffer = nullptr;
  request->outcome.store(MakeStreamOutcome(request->ticket, error), std::memory_order_release);
  return true;
}

// --------------------------------------------- open and close on the thread ---

bool CFileDevice::ServeOpen(IoThreadRecord* thread, StreamRecord* request) {
  FileRecord* file = request->file;
  MountEntry* mount = request->mount;
  char osName[2 * kPathBytes];
  file->lock.Enter();
  mount->lock.Enter();
  ConcatNames(mount->root, file->path, osName, sizeof(osName));
  mount->lock.Leave();
  file->lock.Leave();
  pf::os::ToBackslashes(osName);
  const int32_t flags = request->flags;
  IFileBackend* backend = backend_;
  request->lock.Leave();

  uint32_t access = 0;
  switch (flags & kOpenAccessMask) {
    case kOpenRead: access = pf::os::kGenericRead; break;
    case kOpenWrite: access = pf::os::kGenericWrite; break;
    case kOpenReadWrite: access = pf::os::kGenericRead | pf::os::kGenericWrite; break;
    default: break;
  }
  const bool write = (flags & kOpenWrite) != 0;
  pf::os::Disposition disposition = pf::os::Disposition::kOpenExisting;
  if (write && (flags & kOpenCreate) != 0) {
    disposition = (flags & kOpenKeepExisting) != 0 ? pf::os::Disposition::kOpenAlways
                                                   : pf::os::Disposition::kCreateAlways;
  }
  uint32_t error = pf::os::kErrorSuccess;
  IFileBackend::Handle handle = nullptr;
  uint64_t size = 0;
  pf::os::FileTime creation = 0, lastAccess = 0, lastWrite = 0;
  if (access == 0) {
    error = pf::os::kErrorBadArguments;
  } else {
    handle = backend->Open(osName, access, (flags & kOpenAccessMask) == kOpenRead ? uint32_t{pf::os::kShareRead} : 0u,
                           disposition);
    if (handle == nullptr) {
      error = pf::os::GetLastError();
    } else {
      const bool truncated = disposition == pf::os::Disposition::kCreateAlways;
      if ((!truncated && !backend->Size(handle, &size)) ||
          !backend->Times(handle, &creation, &lastAccess, &lastWrite)) {
        error = pf::os::GetLastError();
        backend->Close(handle);
        handle = nullptr;
      }
    }
  }
  int32_t result = kFileOk;
  if (handle == nullptr) {
    result = MapOsError(error);
    if (result == kFileOk) result = kFileOsError;
  }

  request->lock.Enter();
  thread->lastHandle = request->handle;
  thread->consecutive = 0;
  thread->lastEnd = 0;
  if (handle != nullptr) {
    // Kept even when the open was cancelled meanwhile: releasing the stream
    // closes it.
    file->lock.Enter();
    file->osHandle = handle;
    file->size = size;
    file->creation = ToPackedTime(creation);
    file->lastWrite = ToPackedTime(lastWrite);
    file->lastAccess = ToPackedTime(lastAccess);
    file->lock.Leave();
    request->size = size;
    request->position = 0;
  }
  if (request->state == kStreamCancelling) result = kFileCancelled;
  return Finish(thread, request, result);
}

bool CFileDevice::ServeClose(IoThreadRecord* thread, StreamRecord* request) {
  FileRecord* file = request->file;
  IFileBackend::Handle handle = nullptr;
  if (file != nullptr) {
    file->lock.Enter();
    handle = file->osHandle;
    file->osHandle = nullptr;
    file->lock.Leave();
  }
  IFileBackend* backend = backend_;
  request->lock.Leave();
  const bool closed = handle == nullptr || backend->Close(handle);
  const uint32_t error = closed ? pf::os::kErrorSuccess : pf::os::GetLastError();
  request->lock.Enter();
  thread->lastHandle = 0;
  if (closed) {
    Dequeue(thread, request);
    request->outcome.store(MakeStreamOutcome(request->ticket, kFileOk), std::memory_order_release);
    // Releasing the record signals its event.
    ReleaseStream(request);
    return false;
  }
  const int32_t mapped = MapOsError(error);
  return Finish(thread, request, mapped == kFileOk ? kFileOsError : mapped);
}

// --------------------------------------------------------------- chunks ---

bool CFileDevice::ServeChunk(IoThreadRecord* thread, StreamRecord* request) {
  const bool read = request->state == kStreamReading;
  FileRecord* file = request->file;
  IFileBackend::Handle handle = nullptr;
  if (file != nullptr) {
    file->lock.Enter();
    handle = file->osHandle;
    file->lock.Leave();
  }
  if (handle == nullptr) return Finish(thread, request, kFileOsError);
  // A request that carries on where the thread's previous chunk ended gets
  // the larger continuation chunk.
  uint64_t chunk = 0;
  if (request->handle == thread->lastHandle && request->transferPosition == thread->lastEnd) {
    chunk = read ? thread->nextReadChunk : thread->nextWriteChunk;
    ++thread->consecutive;
  } else {
    chunk = read ? thread->firstReadChunk : thread->firstWriteChunk;
    thread->lastHandle = request->handle;
    thread->consecutive = 1;
  }
  if (chunk == 0) return Finish(thread, request, kFileWriteNotAllowed);
  const uint32_t bytes = static_cast<uint32_t>(request->remaining < chunk ? request->remaining : chunk);
  const uint64_t offset = request->rangeBase + request->transferPosition;
  uint8_t* buffer = request->buffer;
  IFileBackend* backend = backend_;
  request->lock.Leave();

  uint32_t moved = 0;
  const bool ok = read ? backend->ReadAt(handle, offset, buffer, bytes, &moved)
                       : backend->WriteAt(handle, offset, buffer, bytes, &moved);
  const uint32_t error = ok ? pf::os::kErrorSuccess : pf::os::GetLastError();

  request->lock.Enter();
  int32_t failure = kFileOk;
  if (!ok) {
    failure = MapOsError(error);
    if (failure == kFileOk) failure = kFileOsError;
  } else if (read && moved < bytes) {
    failure = kFileShortRead;
  } else if (!read && moved == 0) {
    // A write that makes no progress would be retried for ever.
    failure = kFileOsError;
  }
  if (failure != kFileOk) {
    // Later transfers on this file fail with -28 until it is reopened.
    file->lock.Enter();
    CloseOsHandle(backend, file);
    file->lock.Leave();
    return Finish(thread, request, failure);
  }
  if (moved > bytes) moved = bytes;
  request->position += moved;
  request->transferPosition += moved;
  request->remaining -= moved;
  request->buffer += moved;
  if (!read && request->position > request->size) {
    request->size = request->position;
    file->lock.Enter();
    if (request->rangeBase + request->size > file->size) file->size = request->rangeBase + request->size;
    file->lock.Leave();
  }
  thread->lastEnd = request->transferPosition;

  if (request->state == kStreamCancelling) return Finish(thread, request, kFileCancelled);
  if (request->remaining == 0) return Finish(thread, request, kFileOk);
  const int32_t limit = read ? thread->readTurnLimit : thread->writeTurnLimit;
  if (limit > 0 && thread->consecutive >= limit) {
    thread->lock.Enter();
    if (request->queueNext != nullptr) {
      // Someone waits at the same priority: give them their turn.
      const int32_t queue = request->queueIndex;
      if (request->queuePrev != nullptr) request->queuePrev->queueNext = request->queueNext;
      else thread->heads[queue] = request->queueNext;
      request->queueNext->queuePrev = request->queuePrev;
      Enqueue(thread, request, queue);
    } else {
      thread->consecutive = 0;
    }
    thread->lock.Leave();
  }
  return false;
}

}  // namespace hxgl
