// hxgl::CFileDevice: creation and lifecycle, and the operations on handles.
//
// Sections: memory layout, creation, shutdown, the system object's entry
// points, handles and records, open and close, transfers, stream queries.
//
// Locks are always taken in the order device, stream record, file record,
// mount entry, I/O thread. A caller holds the device lock for the whole
// operation except while it waits for a request's completion event; a
// request that succeeded is then done, and only a failed one enters the
// record again.

#include "engine/core/files/file_device.h"

#include "pf/os/interlocked.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/files/pf_file_backend.h"
#include "engine/core/memory/dx9_system.h"
#include "pf/os/path.h"
#include "pf/os/wait.h"

namespace hxgl {

// -------------------------------------------------------- memory layout ---

namespace {

// Must be a power of two for the mask in RoundUp to work.
constexpr uint64_t kBlockAlignment = 64;
// ValidConfig rejects a configuration with any of these bits set, so GetRequiredSize answers 0 and
// Create fails.
constexpr int32_t kUnprovidedOptions =
    kFileDeviceSlashNaming | kFileDeviceFallback | kFileDeviceBlockCache | kFileDeviceCacheFile;
// Far beyond any configuration the program uses; keeps the pool sizes in
// 32 bits.
constexpr int32_t kMaxMountEntries = 4096;
constexpr uint32_t kIoThreadStackBytes = 131072;
// A handle holds the record index in its low kHandleIndexBits and a generation in the rest. The
// mask keeps the generation small enough that the shift in NextHandle loses no bits.
constexpr uint64_t kGenerationMask = (uint64_t{1} << (64 - kHandleIndexBits)) - 1;

// The next multiple of 64, or the value itself when it already is one: 65 gives (65 + 63) & ~63 =
// 128, 64 gives 64.
constexpr uint64_t RoundUp(uint64_t value) { return (value + kBlockAlignment - 1) & ~(kBlockAlignment - 1); }

// Where each record array lies in the caller's single block, as byte offsets from its aligned
// start. GetRequiredSize and Build both take it from MakeLayout, so the size asked for and the
// placement cannot drift apart.
struct Layout {
  uint32_t files = 0;
  uint32_t mounts = 0;
  uint32_t threads = 0;
  uint64_t fileOffset = 0;
  uint64_t streamOffset = 0;
  uint64_t mountOffset = 0;
  uint64_t threadOffset = 0;
  uint64_t total = 0;  // from the aligned start
};

// Must pass before MakeLayout is used, whose casts to unsigned rely on counts that are not
// negative. At least one drive kind and one mount are needed; the current drive counts as a mount,
// so 0 mountEntries is accepted together with kFileDeviceMountCurrentDrive and refused without it.
bool ValidConfig(const FileDeviceConfig& config) {
  if ((config.flags & kUnprovidedOptions) != 0) return false;
  if ((config.flags & (kFileDeviceOptical | kFileDeviceLocal | kFileDeviceNetwork)) == 0) return false;
  // The upper bound keeps every record index within the bits that LockStream masks out of a
  // handle.
  if (config.fileRecords <= 0 || static_cast<uint32_t>(config.fileRecords) > kMaxFileRecords) return false;
  if (config.mountEntries < 0 || config.mountEntries > kMaxMountEntries) return false;
  const int32_t mounts = config.mountEntries + ((config.flags & kFileDeviceMountCurrentDrive) != 0 ? 1 : 0);
  if (mounts <= 0) return false;
  return config.threadPriority >= -2 && config.threadPriority <= 2;
}

template <typename Device>
Layout MakeLayout(const FileDeviceConfig& config) {
  // The device object comes first, then files, streams, mounts and threads, each array starting on
  // a 64-byte boundary. There are as many stream records as file records, so ranges opened on a
  // file use up streams that other opens could have had.
  Layout layout;
  layout.files = static_cast<uint32_t>(config.fileRecords);
  layout.mounts = static_cast<uint32_t>(config.mountEntries) +
                  ((config.flags & kFileDeviceMountCurrentDrive) != 0 ? 1u : 0u);
  // Stepping by one bit needs the drive flags to be neighbouring bits in thread-kind order; Build
  // relies on the same when it shifts kFileDeviceOptical by the kind.
  for (int32_t bit = kFileDeviceOptical; bit <= kFileDeviceNetwork; bit <<= 1) {
    if ((config.flags & bit) != 0) ++layout.threads;
  }
  layout.fileOffset = RoundUp(sizeof(Device));
  layout.streamOffset = RoundUp(layout.fileOffset + uint64_t{layout.files} * sizeof(FileRecord));
  layout.mountOffset = RoundUp(layout.streamOffset + uint64_t{layout.files} * sizeof(StreamRecord));
  layout.threadOffset = RoundUp(layout.mountOffset + uint64_t{layout.mounts} * sizeof(MountEntry));
  layout.total = layout.threadOffset + uint64_t{layout.threads} * sizeof(IoThreadRecord);
  return layout;
}

// Process-wide, so a handle of one device is never reissued by another.
std::atomic<uint64_t> g_handleGeneration{0};

// A missing thread and any kind other than optical or local count as network.
int32_t DriveKindOf(const IoThreadRecord* thread) {
  if (thread == nullptr) return kDriveKindNetwork;
  switch (thread->kind) {
    case kIoThreadOptical: return kDriveKindOptical;
    case kIoThreadLocal: return kDriveKindLocal;
    default: return kDriveKindNetwork;
  }
}

bool ValidPriority(int32_t priority) { return priority >= 0 && priority < kStreamPriorities; }

}  // namespace

// ------------------------------------------------------------- creation ---

uint32_t CFileDevice::GetRequiredSize(const FileDeviceConfig& config) {
  if (!ValidConfig(config)) return 0;
  // The 63 extra bytes let Create move up to a 64-byte boundary whatever address the caller's
  // block has. A total that does not fit 32 bits gives 0, the same answer as a bad configuration.
  const uint64_t bytes = MakeLayout<CFileDevice>(config).total + kBlockAlignment - 1;
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

// Builds the device inside the caller's block and starts one I/O thread for each drive kind
// chosen. The block has to outlive the device, which is destroyed in place and never frees it.
// `*device` is set only at the very end, so every failure after the first check leaves it null.
int32_t CFileDevice::Create(void* memory, uint32_t size, const FileDeviceConfig& config,
                            CFileDevice** device) {
  if (device == nullptr) return kFileBadArgument;
  *device = nullptr;
  const uint32_t needed = GetRequiredSize(config);
  if (memory == nullptr || needed == 0 || size < needed) return kFileBadArgument;
  // Without a global system object GetGlobalFileDevice gives null and this check passes.
  if (GetGlobalFileDevice() != nullptr) return kFileDeviceExists;
  const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
  // A block at 0x1010 is used from 0x1040 on, 48 bytes further.
  uint8_t* const aligned = static_cast<uint8_t*>(memory) + (RoundUp(start) - start);
  CFileDevice* created = new (aligned) CFileDevice();
  created->Build(aligned, config);

  created->lock_.Enter();
  const int32_t kinds[kIoThreadKinds] = {kFileDeviceOptical, kFileDeviceLocal, kFileDeviceNetwork};
  for (int32_t kind = 0; kind < kIoThreadKinds; ++kind) {
    if ((config.flags & kinds[kind]) == 0) continue;
    const int32_t result = created->StartThread(created->threads_[kind], kind);
    if (result != kFileOk) {
      // Teardown stops the threads that did start. The lock is left before DestroyObjects, because
      // it is a member of the device destroyed there.
      created->Teardown();
      created->lock_.Leave();
      created->DestroyObjects();
      return result;
    }
  }
  // Operations on the device test for state 1 under the lock, so it is set only once every chosen
  // thread runs.
  created->state_ = 1;
  created->lock_.Leave();
  // Done with the lock free and the state already open. Create answers kFileOk whatever comes of
  // the mount.
  if ((config.flags & kFileDeviceMountCurrentDrive) != 0) created->MountCurrentDrive();
  *device = created;
  return kFileOk;
}

// Constructs every record in place at the offsets of MakeLayout. `base` must be the aligned start,
// and `config` the one the block was sized with, or the arrays would run past its end.
// DestroyObjects is the counterpart.
void CFileDevice::Build(uint8_t* base, const FileDeviceConfig& config) {
  const Layout layout = MakeLayout<CFileDevice>(config);
  backend_ = GetDefaultFileBackend();
  threadPriority_ = config.threadPriority;

  files_ = reinterpret_cast<FileRecord*>(base + layout.fileOffset);
  fileCount_ = layout.files;
  for (uint32_t i = 0; i < fileCount_; ++i) new (&files_[i]) FileRecord();

  streams_ = reinterpret_cast<StreamRecord*>(base + layout.streamOffset);
  streamCount_ = layout.files;
  for (uint32_t i = 0; i < streamCount_; ++i) {
    StreamRecord* stream = new (&streams_[i]) StreamRecord();
    // The index stays with the record for life; NextHandle puts it into each handle formed for it.
    stream->index = i;
  }

  mounts_ = reinterpret_cast<MountEntry*>(base + layout.mountOffset);
  mountCount_ = layout.mounts;
  freeMounts_ = nullptr;
  mounted_ = nullptr;
  // Goes backwards because each entry is pushed at the head: with three entries 2, 1 and 0 go in,
  // and the free list then reads 0, 1, 2.
  for (uint32_t i = mountCount_; i-- > 0;) {
    MountEntry* entry = new (&mounts_[i]) MountEntry();
    entry->index = static_cast<int32_t>(i);
    entry->next = freeMounts_;
    if (freeMounts_ != nullptr) freeMounts_->prev = entry;
    freeMounts_ = entry;
  }

  IoThreadRecord* threads = reinterpret_cast<IoThreadRecord*>(base + layout.threadOffset);
  uint32_t used = 0;
  for (int32_t kind = 0; kind < kIoThreadKinds; ++kind) {
    threads_[kind] = nullptr;
    // Thread records are packed while `threads_` is indexed by kind. With only local and network
    // chosen, they use records 0 and 1, and the optical slot stays null.
    if ((config.flags & (kFileDeviceOptical << kind)) == 0) continue;
    IoThreadRecord* thread = new (&threads[used++]) IoThreadRecord();
    thread->device = this;
    thread->kind = kind;
    threads_[kind] = thread;
  }
}

// Prepares the record completely before the thread exists, then creates the thread so that it
// waits for Resume. Its priority and the `running` flag are thus in place before it does any work.
int32_t CFileDevice::StartThread(IoThreadRecord* thread, int32_t kind) {
  if (thread->running.load()) return kFileInUse;
  // The thread's own mount stands outside the mount table, hence index -1. ResolveByOs hands it
  // out for operating-system paths, which carry their drive or share themselves and so need the
  // root to be empty.
  thread->ownMount.index = -1;
  thread->ownMount.name[0] = '\0';
  thread->ownMount.root[0] = '\0';
  thread->ownMount.currentDirectory[0] = '\0';
  thread->ownMount.thread = thread;
  if (kind == kIoThreadOptical) {
    thread->firstReadChunk = 131072;
    thread->nextReadChunk = 262144;
    thread->readTurnLimit = 30;
    // A write chunk of 0 marks a drive kind that cannot be written: Open refuses write access to
    // it, and Close does not send the close through the thread.
    thread->firstWriteChunk = 0;
    thread->nextWriteChunk = 0;
    thread->writeTurnLimit = 0;
  } else {
    thread->firstReadChunk = 524288;
    thread->nextReadChunk = 524288;
    thread->readTurnLimit = 10;
    thread->firstWriteChunk = 524288;
    thread->nextWriteChunk = 524288;
    thread->writeTurnLimit = 10;
  }
  thread->lastHandle = 0;
  thread->consecutive = 0;
  thread->lastEnd = 0;
  pf::os::CThread* created = pf::os::CThread::Create(&CFileDevice::IoThreadEntry, thread,
                                                     kIoThreadStackBytes, true);
  if (created == nullptr) return kFileThreadNotCreated;
  thread->thread = created;
  created->SetPriority(threadPriority_);
  // Queue turns requests away while this is false.
  thread->running.store(true);
  created->Resume();
  return kFileOk;
}

// ------------------------------------------------------------- shutdown ---

int32_t CFileDevice::StopThread(IoThreadRecord* thread) {
  // A kind that was not chosen or a thread already stopped counts as success, so Teardown can pass
  // every slot.
  if (thread == nullptr || thread->thread == nullptr) return kFileOk;
  thread->lock.Enter();
  // The queue is checked and `running` cleared under one hold of the thread's lock. Queue tests
  // the flag under the same lock, so no request can slip in between and be left without a thread
  // to serve it.
  if (AnyQueued(thread)) {
    thread->lock.Leave();
    return kFileBusy;
  }
  thread->running.store(false);
  thread->lock.Leave();
  // The thread may be asleep on this event; without the signal it would not see the cleared flag
  // and the wait below could last for ever.
  thread->wake.Set();
  thread->thread->Wait(pf::os::kInfinite);
  (void)thread->thread->ExitCode();
  thread->thread->Release();
  thread->thread = nullptr;
  return kFileOk;
}

int32_t CFileDevice::Shutdown() {
  // Stops all work but destroys nothing. The lock and records stay constructed, so a late caller
  // still gets a proper kFileDeviceNotOpen until DeleteLock runs.
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return kFileDeviceNotOpen;
  }
  state_ = 0;
  Teardown();
  lock_.Leave();
  return kFileOk;
}

// Runs under the device lock with the state already closed, so no caller
// can start anything new. Requests under way are cancelled and waited for
// first: the I/O threads never take the device lock, so they can finish.
void CFileDevice::Teardown() {
  for (uint32_t i = 0; i < streamCount_; ++i) {
    StreamRecord* stream = &streams_[i];
    // Repeats until the record shows no request, reading the state afresh under the lock after
    // each wait. The range test relies on the states from kStreamOpening to kStreamCancelling
    // being those of a request under way.
    for (;;) {
      stream->lock.Enter();
      const int32_t state = stream->state;
      if (pf::os::Load(stream->handle) == 0 || state < kStreamOpening || state > kStreamCancelling) {
        stream->lock.Leave();
        break;
      }
      // A close is left to run its course, since it leads to the released record that a cancel is
      // after as well.
      if (state != kStreamClosing) stream->state = kStreamCancelling;
      // A late signal of an earlier request must not pass for this one's
      // end, which sets the event again.
      stream->done.Reset();
      stream->lock.Leave();
      pf::os::WaitOne(&stream->done, pf::os::kInfinite);
    }
  }
  // No request is left by now, so the records can be freed from this thread. The last stream of
  // each file closes its operating-system handle too.
  for (uint32_t i = 0; i < streamCount_; ++i) {
    StreamRecord* stream = &streams_[i];
    stream->lock.Enter();
    if (pf::os::Load(stream->handle) != 0) ReleaseStream(stream);
    stream->lock.Leave();
  }
  // Moves every mount back to the free list. This has to follow the release of the streams,
  // because ReleaseStream still unlinks each one from its mount.
  while (mounted_ != nullptr) {
    MountEntry* entry = mounted_;
    entry->lock.Enter();
    entry->name[0] = '\0';
    entry->root[0] = '\0';
    entry->currentDirectory[0] = '\0';
    entry->thread = nullptr;
    entry->lock.Leave();
    mounted_ = entry->next;
    if (mounted_ != nullptr) mounted_->prev = nullptr;
    entry->prev = nullptr;
    entry->next = freeMounts_;
    if (freeMounts_ != nullptr) freeMounts_->prev = entry;
    freeMounts_ = entry;
  }
  currentMount_ = nullptr;
  // Threads go last: the waits above depend on them to finish their requests.
  for (IoThreadRecord* thread : threads_) StopThread(thread);
}

// Objects made with placement new need their destructors called by hand. The device itself goes
// last, and after that not even its lock may be touched; the memory stays with the caller.
void CFileDevice::DestroyObjects() {
  for (uint32_t i = 0; i < fileCount_; ++i) files_[i].~FileRecord();
  for (uint32_t i = 0; i < streamCount_; ++i) streams_[i].~StreamRecord();
  for (uint32_t i = 0; i < mountCount_; ++i) mounts_[i].~MountEntry();
  for (IoThreadRecord*& thread : threads_) {
    if (thread != nullptr) thread->~IoThreadRecord();
    thread = nullptr;
  }
  this->~CFileDevice();
}

// Ends the device for good, shutting it down first when that has not happened yet. The pointer
// must not be used afterwards.
void CFileDevice::DeleteLock() {
  if (IsOpen()) Shutdown();
  DestroyObjects();
}

// The answer may be out of date as soon as the lock is left, which is why the operations test the
// state again under their own hold of the lock.
bool CFileDevice::IsOpen() {
  lock_.Enter();
  const bool open = state_ == 1;
  lock_.Leave();
  return open;
}

// The backend changes only while no file record is in use, since a handle opened by one backend
// must be closed by the same one. Null brings back the default. The pointer is kept, so the
// backend has to live as long as it is in place.
int32_t CFileDevice::SetBackend(IFileBackend* backend) {
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return kFileDeviceNotOpen;
  }
  for (uint32_t i = 0; i < fileCount_; ++i) {
    if (pf::os::Load(files_[i].users) > 0) {
      lock_.Leave();
      return kFileBusy;
    }
  }
  backend_ = backend != nullptr ? backend : GetDefaultFileBackend();
  lock_.Leave();
  return kFileOk;
}

// ------------------------------------------ the system object's entry points ---

namespace {

// Free functions with the signatures the hook table needs. Those that take a device answer a null
// one themselves instead of calling into it.
uint32_t HookRequiredSize(const FileDeviceConfig& config) { return CFileDevice::GetRequiredSize(config); }
int32_t HookCreate(void* memory, uint32_t size, const FileDeviceConfig& config, CFileDevice** device) {
  return CFileDevice::Create(memory, size, config, device);
}
int32_t HookShutdown(CFileDevice* device) { return device != nullptr ? device->Shutdown() : kFileBadArgument; }
void HookDeleteLock(CFileDevice* device) {
  if (device != nullptr) device->DeleteLock();
}
int32_t HookSetCurrentDirectory(CFileDevice* device, const char* path) {
  return device != nullptr ? device->SetCurrentDirectory(path) : kFileBadArgument;
}

// Filled by position, so the order here must follow the members of FileDeviceHooks.
constexpr FileDeviceHooks kHooks = {&HookRequiredSize, &HookCreate, &HookShutdown, &HookDeleteLock,
                                    &HookSetCurrentDirectory};

}  // namespace

const FileDeviceHooks* GetFileDeviceEntryPoints() { return &kHooks; }

CFileDevice* GetGlobalFileDevice() {
  CDX9System* system = GetGlobalSystem();
  return system != nullptr ? system->GetFileDevice() : nullptr;
}

// -------------------------------------------------- handles and records ---

// Caller holds the device lock. Returns the record locked, or null.
StreamRecord* CFileDevice::LockStream(uint64_t handle, int32_t* error) {
  // The low bits pick the record, and the comparison of the whole handle then tells whether it is
  // still the same opening. Take a handle of generation 7 and index 5: once record 5 is reopened
  // with generation 8, the old handle still finds the record but no longer matches and is reported
  // stale.
  const uint64_t index = handle & (kMaxFileRecords - 1);
  if (handle == 0 || index >= streamCount_) {
    *error = kFileStaleHandle;
    return nullptr;
  }
  StreamRecord* stream = &streams_[index];
  stream->lock.Enter();
  if (pf::os::Load(stream->handle) != handle) {
    stream->lock.Leave();
    *error = kFileStaleHandle;
    return nullptr;
  }
  *error = kFileOk;
  return stream;
}

// On success both the device lock and the stream's lock are held, and the caller must give them
// back through LeaveStream. On null neither is held and `error` says why.
StreamRecord* CFileDevice::EnterOpenStream(uint64_t handle, int32_t* error) {
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    *error = kFileDeviceNotOpen;
    return nullptr;
  }
  StreamRecord* stream = LockStream(handle, error);
  if (stream == nullptr) lock_.Leave();
  return stream;
}

void CFileDevice::LeaveStream(StreamRecord* stream) {
  stream->lock.Leave();
  lock_.Leave();
}

// Puts a fresh generation above the record index. Generation 0 is skipped because with index 0 it
// would form handle 0, the mark of a free record.
uint64_t CFileDevice::NextHandle(uint32_t index) {
  uint64_t generation = 0;
  do {
    generation = (g_handleGeneration.fetch_add(1) + 1) & kGenerationMask;
  } while (generation == 0);
  return (generation << kHandleIndexBits) | index;
}

// Clearing the handle makes a second call harmless, and a file that was never opened is passed
// over.
void CFileDevice::CloseOsHandle(IFileBackend* backend, FileRecord* file) {
  if (file->osHandle == nullptr) return;
  backend->Close(file->osHandle);
  file->osHandle = nullptr;
}

// Stream lock held. Drops the stream's use of its file (closing the file
// when it was the last user), unlinks it from its mount and frees it.
void CFileDevice::ReleaseStream(StreamRecord* stream) {
  if (FileRecord* file = stream->file) {
    file->lock.Enter();
    // Ranges share the file record of their parent, so only the last one out closes the file: a
    // parent with one range counts 2, then 1, then 0.
    const int32_t users = pf::os::Load(file->users) - 1;
    pf::os::Store(file->users, users);
    if (users <= 0) {
      CloseOsHandle(backend_, file);
      file->state = 0;
      // Any value of 0 or less marks the record as free for the search in Open.
      pf::os::Store(file->users, int32_t{-1});
      file->mount = nullptr;
      file->path[0] = '\0';
    }
    file->lock.Leave();
  }
  if (MountEntry* mount = stream->mount) {
    mount->lock.Enter();
    // A stream without a predecessor should be the list's head, and the head moves only if it
    // really is this stream.
    if (stream->mountPrev != nullptr) stream->mountPrev->mountNext = stream->mountNext;
    else if (mount->streams == stream) mount->streams = stream->mountNext;
    if (stream->mountNext != nullptr) stream->mountNext->mountPrev = stream->mountPrev;
    mount->lock.Leave();
  }
  stream->mountPrev = stream->mountNext = nullptr;
  stream->mount = nullptr;
  stream->file = nullptr;
  stream->flags = 0;
  stream->rangeBase = stream->size = stream->position = 0;
  stream->isRange = 0;
  stream->buffer = nullptr;
  stream->remaining = stream->transferPosition = 0;
  // From here on the record is free for another open, and every copy of the old handle is stale.
  pf::os::Store(stream->handle, uint64_t{0});
  stream->kind = kStreamKindFree;
  stream->error = 0;
  stream->state = kStreamIdle;
  stream->priority.store(kDefaultStreamPriority);
  // Wakes anyone still waiting for this record, such as CancelAndClose, who then finds the handle
  // gone.
  stream->done.Set();
}

// Appends at the tail. `link` points at the pointer to be filled, so an empty list and a filled
// one take the same path: with only A in the list it ends at A's `mountNext`, and `previous` is A.
void CFileDevice::LinkToMount(StreamRecord* stream, MountEntry* mount) {
  mount->lock.Enter();
  StreamRecord** link = &mount->streams;
  StreamRecord* previous = nullptr;
  while (*link != nullptr) {
    previous = *link;
    link = &(*link)->mountNext;
  }
  *link = stream;
  stream->mountPrev = previous;
  stream->mountNext = nullptr;
  stream->mount = mount;
  mount->lock.Leave();
}

// Stream lock held. The thread that took the request, still to be woken,
// or null when none can take it.
IoThreadRecord* CFileDevice::Queue(StreamRecord* stream) {
  IoThreadRecord* thread = stream->mount != nullptr ? stream->mount->thread : nullptr;
  const int32_t priority = stream->priority.load();
  if (thread == nullptr || !ValidPriority(priority)) return nullptr;
  thread->lock.Enter();
  // A stopped thread would never take the request and its caller would wait for ever, hence the
  // refusal.
  if (!thread->running.load()) {
    thread->lock.Leave();
    return nullptr;
  }
  Enqueue(thread, stream, priority);
  thread->lock.Leave();
  return thread;
}

// Entered with the device lock and the stream's lock held and the request
// set up in the record (its state says which). False, with both locks
// still held and nothing under way, when the mount's thread cannot take
// it. Otherwise leaves both locks and waits for the request to end. A
// success is final; after a failure the record is entered again, since a
// cancel or a shutdown may have moved on since and the callers answer from
// what it shows now.
bool CFileDevice::RunRequest(StreamRecord* stream, uint64_t handle, RequestEnd* end) {
  // The ticket tells this request from earlier and later ones on the same record, which all share
  // one event and one outcome word.
  const uint32_t ticket = ++stream->ticket;
  // Reset before queuing: once the request is queued the thread may signal at any time, and a
  // later reset could wipe out that signal.
  stream->done.Reset();
  IoThreadRecord* thread = Queue(stream);
  if (thread == nullptr) {
    // Nothing will end this request, so the event is set again and no waiter hangs on it.
    stream->done.Set();
    return false;
  }
  // The thread's first step is to take the stream's lock: wake it once that
  // is free. The device lock, which it never takes, keeps a shutdown from
  // stopping it meanwhile.
  stream->lock.Leave();
  thread->wake.Set();
  lock_.Leave();
  // The outcome word has the ticket in its upper 32 bits and the result code in its lower 32. For
  // ticket 7, an outcome of 0x0000000700000000 means ended with code 0, while one with 6 in the
  // upper half belongs to the request before.
  auto endedAs = [ticket](uint64_t outcome, int32_t* result) {
    if (static_cast<uint32_t>(outcome >> 32) != ticket) return false;
    *result = static_cast<int32_t>(static_cast<uint32_t>(outcome));
    return true;
  };
  int32_t result = kFileOk;
  for (;;) {
    pf::os::WaitOne(&stream->done, pf::os::kInfinite);
    if (endedAs(stream->outcome.load(std::memory_order_acquire), &result)) break;
    // Either the signal an earlier request of this record gave after its
    // lock was left, or this request ended and the record has taken a newer
    // one before this caller looked: only the record can tell.
    stream->lock.Enter();
    const bool ended = endedAs(stream->outcome.load(std::memory_order_acquire), &result);
    const bool superseded = stream->ticket != ticket;
    // The outcome was just read again under the lock, so the reset drops only a signal that did
    // not belong to this request. Without it the next wait would return at once, over and over.
    if (!ended && !superseded) stream->done.Reset();
    stream->lock.Leave();
    if (ended) break;
    if (superseded) {
      result = kFileIoFailure;  // the result is gone: answer from the record
      break;
    }
  }
  end->result = result;
  end->record = nullptr;
  end->entryError = kFileOk;
  // Enters by handle and not by pointer, because the record may have been released or reissued
  // meanwhile. A record that is not null comes with both locks held, and the caller must leave
  // them.
  if (result != kFileOk) end->record = EnterOpenStream(handle, &end->entryError);
  return true;
}

// ------------------------------------------------------- open and close ---

int32_t CFileDevice::ResolveByOs(const char* name, char* path, MountEntry** mount) {
  *mount = nullptr;
  // A name with two leading backslashes is a network share. It goes to the network thread without
  // asking for a drive type, and fails when the device was created without that thread.
  if (name[0] == '\\' && name[1] == '\\') {
    IoThreadRecord* network = threads_[kIoThreadNetwork];
    if (network == nullptr) return kFileUnresolvable;
    if (CopyPathWithSeparator(name, path, kPathBytes, '/') != kFileOk) return kFileUnresolvable;
    *mount = &network->ownMount;
    return kFileOk;
  }
  char full[kPathBytes];
  // Other names are made absolute first, since the drive letter decides which thread serves them.
  // With the current directory D:\game, "a.bin" becomes D:\game\a.bin and the root asked about is
  // D:\.
  const uint32_t length = pf::os::GetFullPathName(name, kPathBytes, full, nullptr);
  if (length == 0 || length >= kPathBytes) return kFileUnresolvable;
  // The colon must be the second character, right behind a one-letter drive; anything else has no
  // root to ask about.
  const char* colon = FindDriveColon(full);
  if (colon == nullptr || colon != full + 1) return kFileUnresolvable;
  const char root[4] = {full[0], ':', '\\', '\0'};
  bool known = false;
  IoThreadRecord* thread = ThreadForDriveType(backend_->GetDriveType(root), &known);
  if (thread == nullptr) return kFileUnresolvable;
  // The thread's own mount has an empty root, so the drive stays in the
  // path.
  if (CopyPathWithSeparator(full, path, kPathBytes, '/') != kFileOk) return kFileUnresolvable;
  *mount = &thread->ownMount;
  return kFileOk;
}

// Finds the mount for the path, claims a free file record and a free stream record, and has the
// mount's thread open the file while the caller waits. `*handle` is 0 unless the open succeeded.
int32_t CFileDevice::Open(const char* path, int32_t flags, int32_t priority, uint64_t* handle) {
  if (handle == nullptr || path == nullptr) return kFileBadArgument;
  *handle = 0;
  if (!ValidPriority(priority)) return kFileIoFailure;
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return kFileDeviceNotOpen;
  }
  char resolved[kPathBytes] = {};
  MountEntry* mount = nullptr;
  if ((flags & kOpenOsPath) == 0) {
    const int32_t result = ResolveLocked(path, '/', resolved, &mount);
    if (result != kFileOk) {
      mount = nullptr;
      if ((flags & kOpenMountsOnly) != 0) {
        lock_.Leave();
        return result;
      }
    }
  } else {
    const int32_t result = ResolveByOs(path, resolved, &mount);
    if (result != kFileOk) mount = nullptr;
  }
  if (mount == nullptr) {
    lock_.Leave();
    return kFileUnresolvable;
  }
  const int32_t access = flags & kOpenAccessMask;
  IoThreadRecord* thread = mount->thread;
  if (access == 0) {
    lock_.Leave();
    return kFileBadArgument;
  }
  // A chunk size of 0 is StartThread's mark for a drive kind that cannot be written.
  if ((access & kOpenWrite) != 0 && (thread == nullptr || thread->firstWriteChunk == 0)) {
    lock_.Leave();
    return kFileWriteNotAllowed;
  }

  FileRecord* file = nullptr;
  // A file record is free with no users, a stream record with handle 0. Records are claimed only
  // under the device lock, so those found here stay free until they are filled in below.
  for (uint32_t i = 0; i < fileCount_ && file == nullptr; ++i) {
    if (pf::os::Load(files_[i].users) <= 0) file = &files_[i];
  }
  StreamRecord* stream = nullptr;
  for (uint32_t i = 0; i < streamCount_ && stream == nullptr; ++i) {
    if (pf::os::Load(streams_[i].handle) == 0) stream = &streams_[i];
  }
  if (file == nullptr || stream == nullptr) {
    lock_.Leave();
    return kFileNoRecord;
  }

  stream->lock.Enter();
  file->lock.Enter();
  file->state = 1;
  file->flags = flags;
  file->osHandle = nullptr;
  std::memcpy(file->path, resolved, kPathBytes);
  file->creation = file->lastWrite = file->lastAccess = PackedTime{};
  file->size = 0;
  file->driveKind = DriveKindOf(thread);
  file->mount = mount;
  pf::os::Store(file->users, int32_t{1});
  file->lock.Leave();

  LinkToMount(stream, mount);
  stream->rangeBase = stream->size = stream->position = 0;
  stream->isRange = 0;
  stream->error = 0;
  stream->kind = kStreamKindFile;
  stream->flags = flags;
  stream->priority.store(priority);
  stream->file = file;
  // The handle goes into the record before the request starts: RunRequest may have to enter the
  // record by it, and Teardown skips records whose handle is 0.
  const uint64_t formed = NextHandle(stream->index);
  pf::os::Store(stream->handle, formed);
  stream->state = kStreamOpening;
  RequestEnd end;
  // Nothing was queued and both locks are still held, so the claimed records are given back right
  // here.
  if (!RunRequest(stream, formed, &end)) {
    ReleaseStream(stream);
    LeaveStream(stream);
    return kFileIoFailure;
  }
  if (end.result == kFileOk) {
    *handle = formed;
    return kFileOk;
  }
  // A stale handle here means a cancel closed the stream while it opened.
  if (end.record == nullptr) return end.entryError == kFileDeviceNotOpen ? end.entryError : kFileCancelled;
  int32_t result = kFileOk;
  // After a failure the record decides, not the code. If it is not ready it is released, because
  // the caller gets no handle with which to close it.
  if (end.record->state == kStreamReady) {
    *handle = formed;
  } else {
    result = end.record->state == kStreamFailed ? end.record->error : kFileIoFailure;
    ReleaseStream(end.record);
  }
  LeaveStream(end.record);
  return result;
}

// Opens a window onto a file that is already open, with a handle and position of its own. Nothing
// is read, so no I/O thread takes part. The range adds a user to the parent's file record, which
// keeps the file open even if the parent is closed first.
int32_t CFileDevice::OpenRange(uint64_t handle, uint64_t offset, uint64_t size, int32_t flags,
                               int32_t priority, uint64_t* rangeHandle) {
  if (rangeHandle == nullptr) return kFileBadArgument;
  *rangeHandle = 0;
  if (!ValidPriority(priority)) return kFileIoFailure;
  int32_t error = kFileOk;
  StreamRecord* parent = EnterOpenStream(handle, &error);
  if (parent == nullptr) return error;
  // Leaves the parent's two locks on the way out; the successful end goes through it as well, with
  // kFileOk.
  auto fail = [&](int32_t code) {
    LeaveStream(parent);
    return code;
  };
  FileRecord* file = parent->file;
  if (file == nullptr) return fail(kFileIoFailure);
  file->lock.Enter();
  const bool usable = file->state == 1 && file->osHandle != nullptr;
  const int32_t fileAccess = file->flags & kOpenAccessMask;
  const uint64_t fileSize = file->size;
  file->lock.Leave();
  if (!usable) return fail(kFileIoFailure);

  if (parent->isRange != 0) {
    // Subtracting keeps the test from wrapping, as `offset + size` could. In a parent of 100
    // bytes, offset 90 with size 20 fails because only 10 are left. A range within a range is then
    // turned into an offset in the file: base 1000 and offset 90 give 1090.
    if (offset > parent->size || size > parent->size - offset) return fail(kFileBadArgument);
    offset += parent->rangeBase;
  }
  // An offset right at the end of the file is refused, even for size 0.
  if (offset >= fileSize || size > fileSize - offset) return fail(kFileBadArgument);
  const int32_t access = flags & kOpenAccessMask;
  if (access == 0) return fail(kFileBadArgument);
  if ((access & kOpenWrite) != 0) return fail(kFileWriteNotAllowed);
  // The file must have been opened for reading alone; read and write together do not qualify.
  if (fileAccess != kOpenRead) return fail(kFileAccessMode);

  StreamRecord* stream = nullptr;
  for (uint32_t i = 0; i < streamCount_ && stream == nullptr; ++i) {
    if (pf::os::Load(streams_[i].handle) == 0 && &streams_[i] != parent) stream = &streams_[i];
  }
  if (stream == nullptr) return fail(kFileNoRecord);

  stream->lock.Enter();
  file->lock.Enter();
  pf::os::Store(file->users, pf::os::Load(file->users) + 1);
  file->lock.Leave();
  LinkToMount(stream, parent->mount);
  stream->kind = kStreamKindFile;
  stream->state = kStreamReady;
  stream->flags = flags;
  stream->priority.store(priority);
  stream->file = file;
  stream->rangeBase = offset;
  stream->size = size;
  stream->position = 0;
  stream->isRange = 1;
  stream->error = 0;
  pf::os::Store(stream->handle, NextHandle(stream->index));
  stream->done.Set();
  *rangeHandle = pf::os::Load(stream->handle);
  stream->lock.Leave();
  return fail(kFileOk);
}

// Releases the stream directly when it can, otherwise sends the close through the I/O thread. The
// caller's handle is set to 0 before the close is attempted, but a busy or stale one is left as it
// was.
int32_t CFileDevice::Close(uint64_t* handle) {
  if (handle == nullptr) return kFileBadArgument;
  const uint64_t formed = *handle;
  int32_t error = kFileOk;
  StreamRecord* stream = EnterOpenStream(formed, &error);
  if (stream == nullptr) return error;
  const int32_t state = stream->state;
  if (state >= kStreamOpening && state <= kStreamCancelling) {
    LeaveStream(stream);
    return kFileBusy;
  }
  *handle = 0;
  if (state == kStreamIdle) {
    LeaveStream(stream);
    return kFileOk;
  }
  FileRecord* file = stream->file;
  bool last = true;
  if (file != nullptr) {
    file->lock.Enter();
    last = pf::os::Load(file->users) <= 1;
    file->lock.Leave();
  }
  IoThreadRecord* thread = stream->mount != nullptr ? stream->mount->thread : nullptr;
  // Only the last user of a file on a drive that can be written needs the thread. While others
  // still use the file, or on a drive that is only read, the release happens here.
  if (last && thread != nullptr && thread->firstWriteChunk != 0) {
    // A thread that writes may still hold buffered data of this file, so
    // the close runs there, after anything queued before it.
    stream->state = kStreamClosing;
    RequestEnd end;
    if (RunRequest(stream, formed, &end)) {
      // Success: the I/O thread closed and released the stream.
      if (end.result == kFileOk) return kFileOk;
      // Released meanwhile by a cancel.
      if (end.record == nullptr) return end.entryError == kFileDeviceNotOpen ? end.entryError : kFileOk;
      const int32_t result = end.record->state == kStreamFailed ? end.record->error : kFileIoFailure;
      LeaveStream(end.record);
      return result;
    }
    // A stopped thread cannot close it: do it here.
  }
  ReleaseStream(stream);
  LeaveStream(stream);
  return kFileOk;
}

// Cancels a request under way, waits for its end, then closes. It loops because the locks are free
// between the steps: another thread may start a new request meanwhile, and Close then answers
// kFileBusy.
int32_t CFileDevice::CancelAndClose(uint64_t handle) {
  for (bool first = true;; first = false) {
    lock_.Enter();
    if (state_ != 1) {
      lock_.Leave();
      return kFileDeviceNotOpen;
    }
    int32_t error = kFileOk;
    StreamRecord* stream = LockStream(handle, &error);
    if (stream == nullptr) {
      lock_.Leave();
      // Someone else finished the close while this one waited.
      return first ? error : kFileOk;
    }
    const int32_t state = stream->state;
    if (state >= kStreamOpening && state <= kStreamCancelling) {
      if (state != kStreamClosing) stream->state = kStreamCancelling;
      // As in Teardown: only the end of the request under way counts.
      stream->done.Reset();
      LeaveStream(stream);
      pf::os::WaitOne(&stream->done, pf::os::kInfinite);
      continue;
    }
    LeaveStream(stream);
    // Close sets its argument to 0, so it gets a copy; the handle itself is still needed to find a
    // record left over.
    uint64_t closing = handle;
    const int32_t result = Close(&closing);
    if (result == kFileBusy) continue;
    if (result != kFileOk && result != kFileStaleHandle && result != kFileDeviceNotOpen) {
      lock_.Enter();
      // A failed close can leave the record in place. It is released here, so that the handle does
      // not stay taken.
      if (StreamRecord* left = state_ == 1 ? LockStream(handle, &error) : nullptr) {
        ReleaseStream(left);
        left->lock.Leave();
      }
      lock_.Leave();
    }
    return result == kFileDeviceNotOpen ? result : kFileOk;
  }
}

// ------------------------------------------------------------ transfers ---

int32_t CFileDevice::StartTransfer(uint64_t handle, uint64_t position, void* buffer, uint64_t count,
                                   bool write, uint64_t* done) {
  // The common path of Read, ReadAt and Write: it checks the stream, describes the transfer in its
  // record and blocks until the I/O thread is through. `*done` is 0 on failure and the whole
  // count, after the cut to the stream's end, on success.
  if (done != nullptr) *done = 0;
  if (buffer == nullptr && count != 0) return kFileBadArgument;
  int32_t error = kFileOk;
  StreamRecord* stream = EnterOpenStream(handle, &error);
  if (stream == nullptr) return error;
  auto fail = [&](int32_t code) {
    LeaveStream(stream);
    return code;
  };
  // One transfer at a time per stream: a second caller gets kFileBusy and is not queued. A failed
  // stream repeats its error until ClearError.
  switch (stream->state) {
    case kStreamReady: break;
    case kStreamIdle: return fail(kFileStreamNotOpen);
    case kStreamFailed: return fail(stream->error);
    default: return fail(kFileBusy);
  }
  const int32_t access = stream->flags & kOpenAccessMask;
  if (write) {
    if ((access & kOpenWrite) == 0) return fail(kFileWriteNotAllowed);
    // Writes go to the stream's own position whatever was passed in, and unlike reads they are not
    // cut to the size.
    position = stream->position;
  } else {
    if ((access & kOpenRead) == 0) return fail(kFileAccessMode);
    if (position == kCurrentPosition) position = stream->position;
    // With size 100 and position 90, a count of 20 becomes 10; from position 100 on it is 0.
    count = position >= stream->size ? 0 : (count < stream->size - position ? count : stream->size - position);
  }
  // An empty transfer never reaches the I/O thread but still moves the position. Reading at the
  // end therefore succeeds with 0 bytes, and that is how a caller notices the end.
  if (count == 0) {
    stream->position = position;
    return fail(kFileOk);
  }
  stream->buffer = static_cast<uint8_t*>(buffer);
  stream->remaining = count;
  stream->transferPosition = position;
  stream->position = position;
  stream->state = write ? kStreamWriting : kStreamReading;
  RequestEnd end;
  if (!RunRequest(stream, handle, &end)) {
    // No thread took the request. The stream stays failed, so later transfers report the error
    // until it is cleared.
    stream->state = kStreamFailed;
    stream->error = kFileIoFailure;
    return fail(kFileIoFailure);
  }
  int32_t result = end.result;
  if (result != kFileOk && end.record == nullptr) {
    // Closed by a cancel while this caller waited.
    result = end.entryError == kFileDeviceNotOpen ? end.entryError : kFileCancelled;
  } else if (result != kFileOk) {
    // What the record shows now replaces the code from RunRequest, which is also kFileIoFailure
    // when a newer request has overwritten the outcome; a record back in kStreamReady then counts
    // as done.
    switch (end.record->state) {
      case kStreamReady: result = kFileOk; break;
      case kStreamFailed: result = end.record->error; break;
      case kStreamClosing:
      case kStreamCancelling: result = kFileCancelled; break;
      default: result = kFileIoFailure; break;
    }
    LeaveStream(end.record);
  }
  if (result == kFileOk && done != nullptr) *done = count;
  return result;
}

int32_t CFileDevice::Read(uint64_t handle, void* buffer, uint64_t count, uint64_t* done) {
  return StartTransfer(handle, kCurrentPosition, buffer, count, false, done);
}

// Moves the stream's own position too, because StartTransfer stores the given one in the record.
// It is not a read on the side that leaves a running sequence of Read calls untouched.
int32_t CFileDevice::ReadAt(uint64_t handle, uint64_t position, void* buffer, uint64_t count,
                            uint64_t* done) {
  return StartTransfer(handle, position, buffer, count, false, done);
}

int32_t CFileDevice::Write(uint64_t handle, const void* buffer, uint64_t count, uint64_t* done) {
  // The I/O thread only reads from the buffer of a write.
  return StartTransfer(handle, kCurrentPosition, const_cast<void*>(buffer), count, true, done);
}

// -------------------------------------------------------- stream queries ---

int32_t CFileDevice::Seek(uint64_t handle, int64_t offset, int32_t origin, uint64_t* position) {
  int32_t error = kFileOk;
  StreamRecord* stream = EnterOpenStream(handle, &error);
  if (stream == nullptr) return error;
  int32_t result = kFileOk;
  switch (stream->state) {
    case kStreamReady: break;
    case kStreamIdle: result = kFileStreamNotOpen; break;
    case kStreamFailed: result = stream->error; break;
    default: result = kFileBusy; break;
  }
  if (result == kFileOk) {
    // The sum must not wrap for offsets near the 64-bit limits.
    int64_t base = 0;
    if (origin == kSeekCurrent) base = static_cast<int64_t>(stream->position);
    else if (origin == kSeekEnd) base = static_cast<int64_t>(stream->size);
    else if (origin != kSeekBegin) result = kFileBadArgument;
    if (result == kFileOk) {
      int64_t target = 0;
      // The position always ends up between 0 and the size. From 10 an offset of -20 gives -10 and
      // so 0; from 100 an offset of INT64_MAX overflows, becomes INT64_MAX and is cut to the size.
      if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
      uint64_t clamped = target < 0 ? 0 : static_cast<uint64_t>(target);
      if (clamped > stream->size) clamped = stream->size;
      stream->position = clamped;
      if (position != nullptr) *position = clamped;
    }
  }
  LeaveStream(stream);
  return result;
}

// A closed device and a stale handle both give 0, which cannot be told from a stream at its start.
uint64_t CFileDevice::Tell(uint64_t handle) {
  lock_.Enter();
  uint64_t position = 0;
  int32_t error = kFileOk;
  if (StreamRecord* stream = state_ == 1 ? LockStream(handle, &error) : nullptr) {
    position = stream->position;
    // Where the transfer under way will end.
    if (stream->state == kStreamReading || stream->state == kStreamWriting) position += stream->remaining;
    stream->lock.Leave();
  }
  lock_.Leave();
  return position;
}

// Allowed in any state, even while a request is under way. A priority out of range changes nothing
// and gives kFileIoFailure.
int32_t CFileDevice::SetPriority(uint64_t handle, int32_t priority) {
  int32_t error = kFileOk;
  StreamRecord* stream = EnterOpenStream(handle, &error);
  if (stream == nullptr) return error;
  // A queued request moves to its new queue at the I/O thread's next pass.
  if (ValidPriority(priority)) stream->priority.store(priority);
  else error = kFileIoFailure;
  LeaveStream(stream);
  return error;
}

// A closed device or a stale handle gives the default priority instead of an error.
int32_t CFileDevice::GetPriority(uint64_t handle) {
  lock_.Enter();
  int32_t priority = kDefaultStreamPriority;
  int32_t error = kFileOk;
  if (StreamRecord* stream = state_ == 1 ? LockStream(handle, &error) : nullptr) {
    priority = stream->priority.load();
    stream->lock.Leave();
  }
  lock_.Leave();
  return priority;
}

// -1 means the device is closed, while a stale handle on an open device gives kStreamIdle.
int32_t CFileDevice::GetState(uint64_t handle) {
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return -1;
  }
  int32_t state = kStreamIdle;
  int32_t error = kFileOk;
  if (StreamRecord* stream = LockStream(handle, &error)) {
    state = stream->state;
    stream->lock.Leave();
  }
  lock_.Leave();
  return state;
}

int32_t CFileDevice::ClearError(uint64_t handle) {
  lock_.Enter();
  if (state_ != 1) {
    lock_.Leave();
    return kFileDeviceNotOpen;
  }
  int32_t error = kFileOk;
  if (StreamRecord* stream = LockStream(handle, &error)) {
    // Only a failed stream changes, back to kStreamReady so that transfers are accepted again. Any
    // other state is left alone and the call still succeeds.
    if (stream->state == kStreamFailed) stream->state = kStreamReady;
    stream->lock.Leave();
  }
  lock_.Leave();
  return error;
}

int32_t CFileDevice::GetFileInfo(uint64_t handle, FileInfo* info) {
  if (info == nullptr) return kFileBadArgument;
  int32_t error = kFileOk;
  StreamRecord* stream = EnterOpenStream(handle, &error);
  if (stream == nullptr) return error;
  // Zeroing first gives defined values to whatever is not filled in below, such as the path of a
  // range.
  std::memset(info, 0, sizeof(*info));
  info->entryKind = kEntryFile;
  // For a range this is the length of its window, not the size of the file.
  info->size = stream->size;
  if (FileRecord* file = stream->file) {
    file->lock.Enter();
    info->driveKind = file->driveKind;
    info->creation = file->creation;
    info->lastWrite = file->lastWrite;
    info->lastAccess = file->lastAccess;
    if (stream->isRange == 0) {
      if (file->mount != nullptr) {
        // The mount's lock is taken inside the file's, as the lock order at the top asks, and
        // keeps the name from changing while it is joined with the path.
        file->mount->lock.Enter();
        ConcatNames(file->mount->name, file->path, info->path, sizeof(info->path));
        file->mount->lock.Leave();
      } else {
        ConcatNames("", file->path, info->path, sizeof(info->path));
      }
    }
    file->lock.Leave();
  }
  LeaveStream(stream);
  return kFileOk;
}

}  // namespace hxgl
