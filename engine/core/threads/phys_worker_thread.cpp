/*
 * Drives a worker thread through two events and a quit flag held in the caller's record. Kicks and
 * waits alternate on the events once creation has filled the record. Stopping uses the same kick,
 * so the join ends only after the body returns.
 */
#include "engine/core/threads/phys_worker_thread.h"

#include <atomic>
#include <new>

#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

void CloseEvents(PhysWorkerThread* record) {
  delete record->kickEvent;
  delete record->doneEvent;
  record->kickEvent = nullptr;
  record->doneEvent = nullptr;
}

}  // namespace

bool CreatePhysWorkerThread(PhysWorkerThread* record, PhysWorkerBody body, int32_t priority) {
  record->thread = nullptr;
  record->kickEvent = new (std::nothrow) pf::os::CEvent(false, false);
  record->doneEvent = new (std::nothrow) pf::os::CEvent(true, true);
  std::atomic_ref<int32_t>(record->quitFlag).store(0);
  if (record->kickEvent == nullptr || record->doneEvent == nullptr) {
    CloseEvents(record);
    return false;
  }
  pf::os::CThread* created = pf::os::CThread::Create(body, record, kPhysWorkerStackBytes, true);
  if (created == nullptr) {
    // The thread is still null here, so this skips the join and only deletes the events.
    StopWorker(record);
    return false;
  }
  // A suspended thread whose last reference goes ends without running: the
  // creation reference is dropped only once the opened one exists.
  pf::os::CThread* opened = pf::os::OpenThread(created->Id());
  created->Release();
  if (opened == nullptr) {
    StopWorker(record);
    return false;
  }
  opened->SetPriority(priority);
  record->thread = opened;
  return true;
}

void StopWorker(PhysWorkerThread* record) {
  if (record->thread != nullptr) {
    // Raised before the kick: otherwise the worker could wake, read 0, run a round and wait again
    // with no kick left, hanging the join.
    std::atomic_ref<int32_t>(record->quitFlag).exchange(1);
    record->doneEvent->Reset();
    record->kickEvent->Set();
    record->thread->Wait(pf::os::kInfinite);
    record->thread->Release();
    record->thread = nullptr;
  }
  CloseEvents(record);
}

bool WaitForKick(PhysWorkerThread* record) {
  pf::os::WaitOne(record->kickEvent, pf::os::kInfinite);
  // Flag 1 is swapped to 0 and yields false; flag 0 stays and yields true.
  int32_t expected = 1;
  return !std::atomic_ref<int32_t>(record->quitFlag).compare_exchange_strong(expected, 0);
}

void SignalDone(PhysWorkerThread* record) { record->doneEvent->Set(); }

void KickWorker(PhysWorkerThread* record) {
  // With the order reversed, a quick worker's done signal could be erased, leaving WaitForDone
  // blocked.
  record->doneEvent->Reset();
  record->kickEvent->Set();
}

void WaitForDone(PhysWorkerThread* record) { pf::os::WaitOne(record->doneEvent, pf::os::kInfinite); }

}  // namespace hxgl
