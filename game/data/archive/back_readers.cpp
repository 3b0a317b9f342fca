// Sections: the readers and their locks, slot order, start-up and shutdown,
// requests, polling and stopping, the whole-file load on reader 0.

#include "game/data/archive/back_readers.h"

#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "game/data/archive/linkdata_archive.h"

namespace {

// ------------------------------------------ the readers and their locks ---

BackReader g_backReaders[kBackReaderCount];

constexpr const char* kReaderNames[kBackReaderCount] = {"BackRead", "BackRead2nd"};

BackReader* FindReader(int32_t reader) {
  return reader >= 0 && reader < kBackReaderCount ? &g_backReaders[reader] : nullptr;
}

// Slots are rearranged on the main thread under the lock while other
// threads may look at state and job without it; relaxed is enough for
// those looks, which are snapshots anyway.
struct SlotValue {
  uint32_t state = kBackReadFree;
  BackReadJob job = nullptr;
  BackReadNotify notify = nullptr;
  uint32_t priority = kBackReadFreePriority;
  uint32_t waited = 0;
};

SlotValue LoadSlot(const BackReadSlot& slot) {
  return SlotValue{slot.state.load(std::memory_order_relaxed), slot.job.load(std::memory_order_relaxed),
                   slot.notify, slot.priority, slot.waited};
}

void StoreSlot(BackReadSlot* slot, const SlotValue& value) {
  // The state first: a lock-free look that finds the job (acquire) then
  // reads at least the state stored with it, not the previous occupant's.
  slot->state.store(value.state, std::memory_order_relaxed);
  slot->job.store(value.job, std::memory_order_release);
  slot->notify = value.notify;
  slot->priority = value.priority;
  slot->waited = value.waited;
}

void ResetSlot(BackReadSlot* slot) { StoreSlot(slot, SlotValue{}); }

BackReadSlot* FindSlot(BackReader* reader, BackReadJob job) {
  for (BackReadSlot& slot : reader->slots) {
    if (slot.job.load(std::memory_order_relaxed) == job) return &slot;
  }
  return nullptr;
}

// ---------------------------------------------------------- slot order ---

// The exchange sort the readers have always used, on the queued slots by
// priority. It is not stable: two queued jobs of equal priority may swap
// places when a third is added.
void ExchangeSort(SlotValue* slots, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (slots[i].priority > slots[j].priority) {
        const SlotValue swap = slots[i];
        slots[i] = slots[j];
        slots[j] = swap;
      }
    }
  }
}

// ------------------------------------------------------ polling helpers ---

void RunCurrentJob(int32_t reader) {
  const BackReadJob job = g_backReaders[reader].currentJob.load(std::memory_order_acquire);
  if (job != nullptr) job();
}

void BackReadWork() { RunCurrentJob(0); }
void BackRead2ndWork() { RunCurrentJob(1); }

constexpr CWorkerThread::WorkFunction kReaderWork[kBackReaderCount] = {&BackReadWork, &BackRead2ndWork};

uint32_t TicksThisFrame() {
  const int32_t ticks = GetCurrentTicksPerFrame();
  return ticks > 0 ? static_cast<uint32_t>(ticks) : 0;
}

// Finishes, then starts: a job that just ended is marked done before slot
// 0 is looked at, so the next job starts in the same pass.
void AdvanceReader(BackReader* reader) {
  if (reader->busy.load(std::memory_order_relaxed) != 0) {
    if (!reader->worker.IsIdle()) return;
    reader->busy.store(0, std::memory_order_relaxed);
    reader->stop.store(0, std::memory_order_release);
  }
  if (reader->hold.load(std::memory_order_relaxed) != 0) return;

  const BackReadJob finished = reader->currentJob.load(std::memory_order_relaxed);
  if (finished != nullptr) {
    if (BackReadSlot* slot = FindSlot(reader, finished)) slot->state.store(kBackReadDone, std::memory_order_release);
    SortBackReadSlots(reader);
    reader->currentJob.store(nullptr, std::memory_order_relaxed);
  }

  BackReadSlot& first = reader->slots[0];
  const BackReadJob next = first.job.load(std::memory_order_relaxed);
  if (next == nullptr || first.state.load(std::memory_order_relaxed) != kBackReadQueued) return;
  // Without a thread (before start-up, after shutdown) nothing would ever
  // report the worker idle again, so the request stays queued.
  if (reader->worker.GetThread() == nullptr) return;
  // Running before the kick: a job that asks for its own state sees it.
  first.state.store(kBackReadRunning, std::memory_order_release);
  first.waited = 0;
  reader->busy.store(1, std::memory_order_relaxed);
  reader->stop.store(0, std::memory_order_release);
  reader->hold.store(0, std::memory_order_relaxed);
  reader->currentJob.store(next, std::memory_order_release);
  reader->worker.Kick();
}

// Each slot in turn as it stands when its turn comes: a notify function
// that cancels or requests rearranges the slots, and the walk goes on with
// the next position in that order.
void NotifyReader(BackReader* reader) {
  const uint32_t ticks = TicksThisFrame();
  for (BackReadSlot& slot : reader->slots) {
    if (slot.job.load(std::memory_order_relaxed) == nullptr || slot.notify == nullptr) continue;
    const uint32_t state = slot.state.load(std::memory_order_relaxed);
    if (state == kBackReadQueued || state == kBackReadRunning) slot.waited += ticks;
    slot.notify(state, slot.waited);
  }
}

void ClearReader(BackReader* reader) {
  for (BackReadSlot& slot : reader->slots) ResetSlot(&slot);
  reader->busy.store(0, std::memory_order_relaxed);
  reader->stop.store(0, std::memory_order_release);
  reader->hold.store(0, std::memory_order_relaxed);
  reader->currentJob.store(nullptr, std::memory_order_release);
}

}  // namespace

BackReader& GetBackReader(int32_t reader) { return g_backReaders[reader == 1 ? 1 : 0]; }

void SortBackReadSlots(BackReader* reader) {
  if (reader == nullptr) return;
  SlotValue running[kBackReadSlotCount];
  SlotValue queued[kBackReadSlotCount];
  SlotValue done[kBackReadSlotCount];
  int32_t runningCount = 0;
  int32_t queuedCount = 0;
  int32_t doneCount = 0;
  int32_t freeCount = 0;
  for (const BackReadSlot& slot : reader->slots) {
    const SlotValue value = LoadSlot(slot);
    switch (value.state) {
      case kBackReadQueued: queued[queuedCount++] = value; break;
      case kBackReadRunning: running[runningCount++] = value; break;
      case kBackReadDone: done[doneCount++] = value; break;
      default: ++freeCount; break;
    }
  }
  // Running and done slots keep their order: they share one rank each.
  ExchangeSort(queued, queuedCount);
  BackReadSlot* out = reader->slots;
  for (int32_t i = 0; i < runningCount; ++i) StoreSlot(out++, running[i]);
  for (int32_t i = 0; i < queuedCount; ++i) StoreSlot(out++, queued[i]);
  for (int32_t i = 0; i < freeCount; ++i) ResetSlot(out++);
  for (int32_t i = 0; i < doneCount; ++i) StoreSlot(out++, done[i]);
}

// ------------------------------------------------ start-up and shutdown ---

bool StartBackReaders() {
  bool running = true;
  for (BackReader& reader : g_backReaders) running = running && reader.worker.GetThread() != nullptr;
  // Clearing the slots now would lose requests of the readers that run.
  if (running) return true;

  for (int32_t r = 0; r < kBackReaderCount; ++r) {
    BackReader& reader = g_backReaders[r];
    if (reader.worker.GetThread() != nullptr) continue;
    if (!EnsureLock(&reader.lock)) {
      ShutdownBackReaders();
      return false;
    }
    {
      LockOrGlobalScope hold(reader.lock);
      ClearReader(&reader);
    }
  }
  for (int32_t r = 0; r < kBackReaderCount; ++r) {
    CWorkerThread& worker = g_backReaders[r].worker;
    if (worker.GetThread() != nullptr) continue;
    if (!worker.Start(kReaderWork[r], kBackReadPriorityIndex, kBackReadStackBytes, kReaderNames[r])) {
      ShutdownBackReaders();
      return false;
    }
  }
  return true;
}

void ShutdownBackReaders() {
  // Both flags before either join, so both jobs give up together; and no
  // reader lock while joining, since a job may itself ask a reader for a
  // state.
  for (BackReader& reader : g_backReaders) {
    reader.stop.store(1, std::memory_order_release);
    reader.currentJob.store(nullptr, std::memory_order_release);
  }
  for (BackReader& reader : g_backReaders) reader.worker.Stop();
  for (BackReader& reader : g_backReaders) {
    {
      LockOrGlobalScope hold(reader.lock);
      ClearReader(&reader);
    }
    ReleaseAndClear(&reader.lock);
  }
}

// ------------------------------------------------------------- requests ---

bool RequestBackRead(int32_t index, BackReadJob job, BackReadNotify notify, uint32_t priority) {
  BackReader* reader = FindReader(index);
  if (reader == nullptr || job == nullptr) return false;
  LockOrGlobalScope hold(reader->lock);
  reader->stop.store(0, std::memory_order_release);
  reader->hold.store(0, std::memory_order_relaxed);

  bool held = true;
  if (BackReadSlot* slot = FindSlot(reader, job)) {
    // One slot per job, wherever it lies: done slots sort behind the free
    // ones, and a second slot for a done job would report "done" to its
    // owner while the new run is still queued.
    if (slot->state.load(std::memory_order_relaxed) == kBackReadDone) {
      StoreSlot(slot, SlotValue{kBackReadQueued, job, notify, priority, 0});
    }
  } else if (BackReadSlot* free = FindSlot(reader, nullptr)) {
    StoreSlot(free, SlotValue{kBackReadQueued, job, notify, priority, 0});
  } else {
    held = false;
  }
  SortBackReadSlots(reader);
  return held;
}

void CancelBackRead(int32_t index, BackReadJob job) {
  BackReader* reader = FindReader(index);
  if (reader == nullptr || job == nullptr) return;
  LockOrGlobalScope hold(reader->lock);
  BackReadSlot* slot = FindSlot(reader, job);
  if (slot != nullptr && slot->state.load(std::memory_order_relaxed) != kBackReadRunning) ResetSlot(slot);
  SortBackReadSlots(reader);
}

uint32_t GetBackReadResult(int32_t index, BackReadJob job) {
  BackReader* reader = FindReader(index);
  if (reader == nullptr || job == nullptr) return kBackReadFree;
  for (const BackReadSlot& slot : reader->slots) {
    if (slot.job.load(std::memory_order_acquire) == job) return slot.state.load(std::memory_order_relaxed);
  }
  return kBackReadFree;
}

uint32_t GetBackReadResultLocked(int32_t index, BackReadJob job) {
  BackReader* reader = FindReader(index);
  if (reader == nullptr || job == nullptr) return kBackReadFree;
  LockOrGlobalScope hold(reader->lock);
  const BackReadSlot* slot = FindSlot(reader, job);
  return slot != nullptr ? slot->state.load(std::memory_order_relaxed) : kBackReadFree;
}

bool HasBackReadRequest(int32_t index, BackReadJob job) {
  BackReader* reader = FindReader(index);
  return reader != nullptr && job != nullptr && FindSlot(reader, job) != nullptr;
}

bool IsBackReadStopPending() {
  for (const BackReader& reader : g_backReaders) {
    if (reader.stop.load(std::memory_order_acquire) != 0) return true;
  }
  return false;
}

uint32_t CountBusyReaders() {
  uint32_t count = 0;
  for (const BackReadSlot& slot : g_backReaders[0].slots) {
    if (slot.job.load(std::memory_order_relaxed) != nullptr) ++count;
  }
  return count;
}

// ------------------------------------------------- polling and stopping ---

void PollBackReaders() {
  for (BackReader& reader : g_backReaders) {
    // The reader's lock is re-entrant: notify functions request and cancel
    // while the poll holds it.
    LockOrGlobalScope hold(reader.lock);
    AdvanceReader(&reader);
    NotifyReader(&reader);
  }
}

void StopBackReaders() {
  for (BackReader& reader : g_backReaders) {
    LockOrGlobalScope hold(reader.lock);
    if (reader.busy.load(std::memory_order_relaxed) != 0) {
      reader.stop.store(1, std::memory_order_release);
      reader.hold.store(1, std::memory_order_relaxed);
    }
    reader.currentJob.store(nullptr, std::memory_order_release);
    // Freed before anyone is told: a notify function that cancels or
    // requests then cannot shift an unreported request past the walk or
    // see it twice, and what it requests survives the stop.
    SlotValue aborted[kBackReadSlotCount];
    for (int32_t i = 0; i < kBackReadSlotCount; ++i) {
      aborted[i] = LoadSlot(reader.slots[i]);
      ResetSlot(&reader.slots[i]);
    }
    for (const SlotValue& slot : aborted) {
      if (slot.job != nullptr && slot.notify != nullptr) slot.notify(kBackReadAborted, slot.waited);
    }
  }
}

void AwaitStoppedBackReader(int32_t index) {
  BackReader& reader = GetBackReader(index);
  reader.worker.WaitIdle();
  reader.busy.store(0);
  reader.stop.store(0);
}

void StopAndAwaitBackReaders() {
  StopBackReaders();
  for (int32_t reader = 0; reader < kBackReaderCount; ++reader) AwaitStoppedBackReader(reader);
}

// ---------------------------------------------- the whole-file load -------

namespace {
std::atomic<int32_t> g_backgroundFileId{kNoBackgroundFileId};
// The caller's buffer until the job has run, then the job's result.
std::atomic<void*> g_backgroundBuffer{nullptr};
}  // namespace

bool RequestBackgroundFileLoad(int32_t id, void* buffer) {
  if (HasBackReadRequest(0, &BackgroundFileLoadJob)) return false;
  g_backgroundFileId.store(id, std::memory_order_relaxed);
  g_backgroundBuffer.store(buffer, std::memory_order_relaxed);
  // The kick that starts the job orders these stores before its loads.
  return RequestBackRead(0, &BackgroundFileLoadJob, nullptr, kBackgroundFileLoadPriority);
}

void BackgroundFileLoadJob() {
  const int32_t id = g_backgroundFileId.load(std::memory_order_relaxed);
  void* buffer = g_backgroundBuffer.load(std::memory_order_relaxed);
  g_backgroundBuffer.store(LoadLinkDataFile(id, buffer, 0, 0), std::memory_order_release);
}

bool PollBackgroundFileLoad(uint32_t* state) {
  if (!HasBackReadRequest(0, &BackgroundFileLoadJob)) {
    if (state != nullptr) *state = kBackReadFree;
    return true;
  }
  const uint32_t current = GetBackReadResult(0, &BackgroundFileLoadJob);
  if (state != nullptr) *state = current;
  return current == kBackReadDone;
}

void* GetBackgroundFileLoadBuffer() { return g_backgroundBuffer.load(std::memory_order_acquire); }

void CancelBackgroundFileLoad() { CancelBackRead(0, &BackgroundFileLoadJob); }

uint32_t TakeFinishedBackRead(int32_t reader, BackReadJob job) {
  const uint32_t state = GetBackReadResult(reader, job);
  if (state == kBackReadDone) CancelBackRead(reader, job);
  return state;
}

void DrainBackReads(int32_t reader, BackReadJob first, BackReadJob second) {
  for (;;) {
    CancelBackRead(reader, first);
    CancelBackRead(reader, second);
    if (!HasBackReadRequest(reader, first) && !HasBackReadRequest(reader, second)) return;
    PollBackReaders();
    SleepYield();
  }
}
