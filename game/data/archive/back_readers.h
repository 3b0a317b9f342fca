#pragma once
// The two background readers, "BackRead" (reader 0) and "BackRead2nd"
// (reader 1). Each is a worker thread with eight request slots: a request
// is a job (a function run on the reader's thread, also the request's
// identity), an optional notify function and a priority. The main thread
// polls both readers once per frame pass: the poll marks finished jobs done,
// starts the queued job with the smallest priority value when the reader is
// free, and reports every request's state to its notify function.
//
// A stop aborts every request at once and makes archive reads fail until
// the running job has given up; nothing new starts until the next request.
//
// Sections: constants and records, start-up and shutdown, requests, the
// whole-file load on reader 0.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"

namespace hxgl {
class CDX9CriticalSection;
}

// ------------------------------------------------- constants and records ---
inline constexpr int32_t kBackReaderCount = 2;
inline constexpr int32_t kBackReadSlotCount = 8;
inline constexpr uint32_t kBackReadFreePriority = 256;
inline constexpr int32_t kBackReadPriorityIndex = 2;
inline constexpr uint32_t kBackReadStackBytes = 0x10000;

// Slot states, and the state a notify function sees for an aborted request.
inline constexpr uint32_t kBackReadFree = 0;
inline constexpr uint32_t kBackReadQueued = 1;
inline constexpr uint32_t kBackReadRunning = 2;
inline constexpr uint32_t kBackReadDone = 3;
inline constexpr uint32_t kBackReadAborted = 4;

// Runs on the reader's thread, without the reader's lock.
using BackReadJob = void (*)();
// Runs on the polling thread with the reader's lock held; it may request
// and cancel on the same reader (the lock is re-entrant). `waited` counts
// the ticks the request spent queued or running.
using BackReadNotify = void (*)(uint32_t state, uint32_t waited);

struct BackReadSlot {
  // State and job are read without the lock (GetBackReadResult,
  // HasBackReadRequest); the rest only under it.
  std::atomic<uint32_t> state{kBackReadFree};
  std::atomic<BackReadJob> job{nullptr};
  BackReadNotify notify = nullptr;
  uint32_t priority = kBackReadFreePriority;
  uint32_t waited = 0;
};

struct BackReader {
  // Null outside StartBackReaders .. ShutdownBackReaders; the global
  // resource lock serves then. Only the main thread swaps it.
  hxgl::CDX9CriticalSection* lock = nullptr;
  // Always in the order running, queued (ascending priority), free, done.
  BackReadSlot slots[kBackReadSlotCount];
  // A job is running on the thread. Main thread only.
  std::atomic<uint8_t> busy{0};
  // A stop was requested while a job ran; cleared once the worker has been
  // seen idle again. Read by every archive read, on any thread.
  std::atomic<uint8_t> stop{0};
  // No new job starts until the next request.
  std::atomic<uint8_t> hold{0};
  // What the worker runs on its next round; cleared by a stop, so a worker
  // that wakes after the stop runs nothing.
  std::atomic<BackReadJob> currentJob{nullptr};
  CWorkerThread worker;
};

// Reader 0 or 1; any other index gives reader 0.
BackReader& GetBackReader(int32_t reader);

// ------------------------------------------------ start-up and shutdown ---
// Creates both readers' locks, clears their slots and starts "BackRead"
// and "BackRead2nd" (priority index 2, stack 0x10000). True when both run
// (also when they already did); on failure whatever started is stopped.
bool StartBackReaders();
// Stops both workers for good and drops their locks: raises the stop flags
// first so a running job's reads fail and the job ends soon, then joins the
// workers, then forgets every request (without notifying: the requesters
// may be gone by now) and clears the flags, so the archive reads again.
void ShutdownBackReaders();

// ------------------------------------------------------------- requests ---
// Queues `job` on reader `reader` (0 or 1) and clears the reader's stop and
// hold flags. A job the reader already holds keeps its one slot: queued or
// running, nothing changes; done, it is queued again with the new notify
// and priority. True when the reader holds the job afterwards; false for a
// bad reader or a null job, and when all eight slots are taken (the
// request is dropped).
bool RequestBackRead(int32_t reader, BackReadJob job, BackReadNotify notify, uint32_t priority);
// Frees the slot holding `job` unless it is running.
void CancelBackRead(int32_t reader, BackReadJob job);
// Once per frame pass, reader 0 then reader 1: completes, starts and
// reports requests.
void PollBackReaders();
// Aborts everything: every request with a notify function sees
// kBackReadAborted exactly once, all slots are freed, and a busy reader
// gets its stop and hold flags.
void StopBackReaders();
// After a stop: waits until the reader's worker is idle, then clears its
// running and stop flags — while the stop flag is set every archive read
// fails, the next screen's included. Main thread.
void AwaitStoppedBackReader(int32_t reader);
// StopBackReaders, then AwaitStoppedBackReader for every reader: a stop
// reaches both, so both are waited for. Main thread.
void StopAndAwaitBackReaders();
// The state of the slot holding `job`, 0 when none. Without the lock:
// exact on the main thread, which alone changes the slots; on another
// thread a snapshot that can miss a request while it moves between slots.
uint32_t GetBackReadResult(int32_t reader, BackReadJob job);
// As GetBackReadResult under the reader's lock: exact on any thread.
uint32_t GetBackReadResultLocked(int32_t reader, BackReadJob job);
// A slot of `reader` holds `job`. Without the lock, as GetBackReadResult.
bool HasBackReadRequest(int32_t reader, BackReadJob job);
// What a scene's load phase finds of its job: kBackReadDone once it has
// finished (its slot is then given back), kBackReadFree when the reader no
// longer holds it (a reset, the readers stopped), else the job's state.
// Main thread.
uint32_t TakeFinishedBackRead(int32_t reader, BackReadJob job);
// Cancels both jobs and polls the readers until neither holds them: a job
// that runs is waited for, not cut. Main thread.
void DrainBackReads(int32_t reader, BackReadJob first, BackReadJob second);
// The stop flag of either reader is set.
bool IsBackReadStopPending();
// Reader 0's slots that hold a job, 0..8.
uint32_t CountBusyReaders();
// Rearranges `reader`'s slots into running, queued by priority, free
// (reset), done.
void SortBackReadSlots(BackReader* reader);

// ---------------------------------------------- the whole-file load -------
// The file id global before any request: one past the last archive id.
inline constexpr int32_t kNoBackgroundFileId = 75607;
inline constexpr uint32_t kBackgroundFileLoadPriority = 96;

// Requests BackgroundFileLoadJob on reader 0 to load file `id` whole into
// `buffer` (null: a new program-heap buffer the requester frees). False,
// changing nothing, while reader 0 still holds that job.
bool RequestBackgroundFileLoad(int32_t id, void* buffer);
// Runs LoadLinkDataFile (id, buffer, 0, 0) and keeps its result.
void BackgroundFileLoadJob();
// While reader 0 holds the job: *state := its state, true once done. When
// it does not: *state := 0, true. A null `state` is allowed.
bool PollBackgroundFileLoad(uint32_t* state);
// The buffer of the last finished load; null when it failed.
void* GetBackgroundFileLoadBuffer();
void CancelBackgroundFileLoad();
