// Threads on pthreads with the Win32 life cycle.
//
//   1. Thread ids and wait contexts of the calling thread.
//   2. The thread record and the table of live threads.
//   3. The start routine: start gate, entry, end.
//   4. CThread calls.
//   5. Lookup and priorities.
//
// Lifetime: a thread object lives while callers hold references (Create,
// AddRef, OpenThread) or its start routine still runs. Whoever ends the
// last of these destroys it: a caller joins the finished pthread, the thread
// itself detaches. A thread released before it was ever resumed leaves
// without running its entry.
//
// Lock order: ThreadLock() before a context's lock, never the other way.
// The thread object's own lock (as a waitable) is never held with
// ThreadLock().

#include "pf/os/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>

#include "pf/os/error.h"
#include "platform/os/wait_internal.h"

namespace pf::os {

// --- 1. The calling thread ---

namespace {

std::atomic<uint32_t> g_nextId{1};

// Trivially destructible, so they stay readable while the thread's other
// thread-local objects are destroyed.
thread_local uint32_t t_id = 0;
thread_local internal::WaitContext* t_context = nullptr;
thread_local CThread* t_current = nullptr;

uint32_t NewThreadId() {
  uint32_t id;
  do {
    id = g_nextId.fetch_add(1, std::memory_order_relaxed);
  } while (id == 0);
  return id;
}

// Serves threads whose own context is gone: waits made from exit-time
// destructors, or after a pf thread's entry has returned. Shared, which is
// safe because waiters always re-check their own state when woken.
internal::WaitContext& ExitContext() {
  static auto* context = new internal::WaitContext();
  return *context;
}

struct ForeignContext {
  internal::WaitContext context;
  ForeignContext() { t_context = &context; }
  ~ForeignContext() { t_context = &ExitContext(); }
};

}  // namespace

namespace internal {

WaitContext& CurrentWaitContext() {
  if (!t_context) {
    thread_local ForeignContext foreign;
    (void)foreign;
  }
  return *t_context;
}

}  // namespace internal

uint32_t CurrentThreadId() {
  if (t_id == 0) t_id = NewThreadId();
  return t_id;
}

CThread* CurrentThread() { return t_current; }

// --- 2. The thread record ---

namespace {

constexpr uint32_t kDefaultStackRequest = 1024 * 1024;  // a zero request
constexpr uint64_t kLargestStack = 1024ull * 1024 * 1024;
constexpr uint32_t kMaximumSuspendCount = 127;
constexpr uint32_t kErrorSignalRefused = 156;

std::mutex& ThreadLock() {
  static std::mutex lock;
  return lock;
}

// Live thread objects by id, under ThreadLock(). Never destroyed.
std::unordered_map<uint32_t, CThread*>& Table() {
  static auto* table = new std::unordered_map<uint32_t, CThread*>();
  return *table;
}

uint32_t StackFor(uint32_t request) {
  const uint64_t asked = request == 0 ? kDefaultStackRequest : request;
  uint64_t bytes = asked * 2 < kMinimumStackBytes ? kMinimumStackBytes : asked * 2;
  if (bytes > kLargestStack) bytes = kLargestStack;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return static_cast<uint32_t>((bytes + page - 1) / page * page);
}

// Win32 priorities below normal lower the thread's nice value relative to
// the process's own, so a process started with `nice` is never raised;
// normal and above ask for the process's value, which undoes an earlier
// lowering where the system allows it.
int NiceFor(int winPriority) {
  static const int base = getpriority(PRIO_PROCESS, 0);
  int delta = 0;
  if (winPriority == -1) {
    delta = 5;
  } else if (winPriority == -2) {
    delta = 10;
  } else if (winPriority < -2) {
    delta = 19;
  }
  return base + delta > 19 ? 19 : base + delta;
}

}  // namespace

struct CThread::Impl {
  Entry entry = nullptr;
  void* arg = nullptr;
  uint32_t id = 0;
  uint32_t stackBytes = 0;
  pthread_t handle{};
  internal::WaitContext context;
  std::atomic<uint32_t> exitCode{kStillActive};

  // Under the thread object's own lock.
  bool ended = false;
  // Under context.lock.
  bool started = false;    // passed the start gate
  bool abandoned = false;  // every reference dropped before it started

  // Under ThreadLock().
  uint32_t references = 1;
  bool running = true;  // the start routine has not finished
  pid_t tid = 0;        // kernel id, once the thread has run
  int priority = 0;
  std::string name;
};

struct ThreadAccess {
  static void* Main(void* arg);

  static void ApplyPriority(CThread::Impl& impl) {
    if (impl.tid == 0 || !impl.running) return;
    // Advisory: failure (no right to lower the nice value again) is fine.
    setpriority(PRIO_PROCESS, static_cast<id_t>(impl.tid), NiceFor(impl.priority));
  }

  static void Destroy(CThread* thread) { delete thread; }
  // Under ThreadLock().
  static void AddRefLocked(CThread* thread) { ++thread->impl_->references; }
  static void WakeWaiters(CThread* thread) { thread->WakeWaiters(); }
};

// --- 3. The start routine ---

void* ThreadAccess::Main(void* arg) {
  CThread* self = static_cast<CThread*>(arg);
  CThread::Impl& impl = *self->impl_;
  t_id = impl.id;
  t_context = &impl.context;
  t_current = self;
  {
    std::lock_guard<std::mutex> lock(ThreadLock());
    impl.tid = gettid();
    if (impl.priority < 0) ApplyPriority(impl);
  }

  bool run = false;
  for (;;) {
    const uint32_t seen = impl.context.wakeups.load(std::memory_order_acquire);
    {
      std::lock_guard<std::mutex> lock(impl.context.lock);
      if (impl.context.suspendCount.load() == 0 || impl.abandoned) {
        run = !impl.abandoned;
        impl.started = run;
        break;
      }
    }
    internal::SleepContext(impl.context, seen, internal::kNoTimeout);
  }

  const uint32_t code = run ? impl.entry(impl.arg) : 0;

  {
    internal::SignalScope scope(self);
    impl.exitCode.store(code, std::memory_order_release);
    impl.ended = true;
    WakeWaiters(self);
  }
  t_context = &ExitContext();
  t_current = nullptr;

  bool last = false;
  {
    std::lock_guard<std::mutex> lock(ThreadLock());
    impl.running = false;
    if (impl.references == 0) {
      Table().erase(impl.id);
      last = true;
    }
  }
  if (last) {
    pthread_detach(pthread_self());
    Destroy(self);
  }
  return nullptr;
}

// --- 4. CThread calls ---

CThread::CThread() : impl_(new (std::nothrow) Impl()) {}

CThread::~CThread() { delete impl_; }

CThread* CThread::Create(Entry entry, void* arg, uint32_t stackBytes, bool suspended) {
  if (!entry) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  CThread* thread = new (std::nothrow) CThread();
  if (!thread || !thread->impl_) {
    delete thread;
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  Impl& impl = *thread->impl_;
  impl.entry = entry;
  impl.arg = arg;
  impl.id = NewThreadId();
  impl.stackBytes = StackFor(stackBytes);
  impl.context.suspendCount.store(suspended ? 1 : 0, std::memory_order_relaxed);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, impl.stackBytes);
  {
    // Listed before it starts, so that it can open itself at once.
    std::lock_guard<std::mutex> lock(ThreadLock());
    Table()[impl.id] = thread;
  }
  if (err == 0) err = pthread_create(&impl.handle, &attr, &ThreadAccess::Main, thread);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    {
      std::lock_guard<std::mutex> lock(ThreadLock());
      Table().erase(impl.id);
    }
    delete thread;
    SetLastError(err == EAGAIN ? kErrorNotEnoughMemory : Win32FromErrno(err));
    return nullptr;
  }
  return thread;
}

uint32_t CThread::Resume() {
  internal::WaitContext& context = impl_->context;
  uint32_t previous;
  {
    std::lock_guard<std::mutex> lock(context.lock);
    previous = context.suspendCount.load();
    if (previous == 1) {
      // Counted before the suspension ends: a signaller that sees the
      // thread unsuspended also sees that it has objects to look at again.
      context.resumes.fetch_add(1);
      // The thread may now run to its end and lose its last reference
      // before the wake-up below is out.
      context.notifying.fetch_add(1);
      context.suspendCount.store(0);
    } else if (previous != 0) {
      context.suspendCount.store(previous - 1);
    }
  }
  if (previous == 1) {
    internal::WakeContext(context);
    context.notifying.fetch_sub(1, std::memory_order_release);
  }
  return previous;
}

uint32_t CThread::Suspend() {
  std::lock_guard<std::mutex> lock(impl_->context.lock);
  const uint32_t previous = impl_->context.suspendCount.load(std::memory_order_relaxed);
  if (previous >= kMaximumSuspendCount) {
    SetLastError(kErrorSignalRefused);
    return 0xFFFFFFFFu;
  }
  impl_->context.suspendCount.store(previous + 1, std::memory_order_relaxed);
  return previous;
}

bool CThread::SetPriority(int winPriority) {
  if (winPriority < -15 || winPriority > 15) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::lock_guard<std::mutex> lock(ThreadLock());
  const bool change = NiceFor(winPriority) != NiceFor(impl_->priority);
  impl_->priority = winPriority;
  if (change) ThreadAccess::ApplyPriority(*impl_);
  return true;
}

int CThread::Priority() const {
  std::lock_guard<std::mutex> lock(ThreadLock());
  return impl_->priority;
}

bool CThread::SetName(const char* name) {
  if (!name) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::lock_guard<std::mutex> lock(ThreadLock());
  impl_->name = name;
  // The kernel keeps 15 bytes and a terminator.
  char kernelName[16] = {};
  std::strncpy(kernelName, name, sizeof(kernelName) - 1);
  if (impl_->running) pthread_setname_np(impl_->handle, kernelName);
  return true;
}

std::string CThread::Name() const {
  std::lock_guard<std::mutex> lock(ThreadLock());
  return impl_->name;
}

uint32_t CThread::Wait(uint32_t ms) { return WaitOne(this, ms); }

uint32_t CThread::ExitCode() const { return impl_->exitCode.load(std::memory_order_acquire); }
uint32_t CThread::Id() const { return impl_->id; }
uint32_t CThread::StackBytes() const { return impl_->stackBytes; }

void CThread::AddRef() {
  std::lock_guard<std::mutex> lock(ThreadLock());
  ++impl_->references;
}

void CThread::Release() {
  {
    std::lock_guard<std::mutex> lock(ThreadLock());
    if (impl_->references == 0 || --impl_->references != 0) return;
    if (impl_->running) {
      // Nobody can resume a thread that nobody holds: let it leave.
      bool abandon = false;
      {
        std::lock_guard<std::mutex> gate(impl_->context.lock);
        abandon = !impl_->started && impl_->context.suspendCount.load() != 0;
        impl_->abandoned = impl_->abandoned || abandon;
      }
      // Still under ThreadLock(): the thread cannot be gone yet.
      if (abandon) internal::WakeContext(impl_->context);
      return;  // the thread destroys itself when it ends
    }
    Table().erase(impl_->id);
  }
  // The start routine has finished; the join only collects the pthread.
  pthread_join(impl_->handle, nullptr);
  delete this;
}

bool CThread::IsSignalledFor(uint32_t) const { return impl_->ended; }  // under the object's lock

void CThread::Acquire(uint32_t) {}

// --- 5. Lookup and priorities ---

CThread* OpenThread(uint32_t id) {
  std::lock_guard<std::mutex> lock(ThreadLock());
  auto it = Table().find(id);
  if (it == Table().end()) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  ThreadAccess::AddRefLocked(it->second);
  return it->second;
}

std::string CurrentThreadName() {
  CThread* self = CurrentThread();
  return self ? self->Name() : std::string();
}

int PriorityFromIndex(int index) {
  static constexpr int kPriorities[7] = {-15, -2, -1, 0, 1, 2, 15};
  return index >= 0 && index < 7 ? kPriorities[index] : 0;
}

}  // namespace pf::os
