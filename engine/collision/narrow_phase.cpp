/*
 * Runs queued collision jobs and decides which keyed callbacks apply to a pair. Enqueue stores a
 * record with its function, and RunAll calls each function on its own record, where the job
 * functions write the dispatch results into the output part. Jobs go in before RunAll starts,
 * since growth replaces the arrays it walks.
 */
#include "engine/collision/narrow_phase.h"

#include <cstring>

#include "engine/collision/collision_system.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

bool CallbackApplies(const S_CE_CALLBACK_ENTRY& entry, uint32_t groupA, uint32_t groupB) {
  const uint32_t a = entry.mask & groupA;
  const uint32_t b = entry.mask & groupB;
  switch (entry.mode) {
    case CE_GROUP_BOTH:
      return a != 0 && b != 0;
    case CE_GROUP_EITHER:
      return a != 0 || b != 0;
    case CE_GROUP_ONE:
      // The mask is a single bit, so the XOR is set when exactly one group has it. Mask 4 with
      // groups 6 and 1 gives a = 4 and b = 0: EITHER and ONE apply, BOTH does not.
      return (a ^ b) != 0;
    default:
      return false;
  }
}

// --- Jobs ---

void RunOverlapJob(S_CE_JOB_RECORD* record) {
  record->output.pair.result =
      DispatchOverlap(record->input.objectA, record->input.objectB) ? 1 : 0;
}

void RunPushOutJob(S_CE_JOB_RECORD* record) {
  S_VECTOR4 vector = {0.0f, 0.0f, 0.0f, 0.0f};
  record->output.pair.result =
      DispatchPushOut(&vector, record->input.objectA, &record->output.pair.pointA,
                      &record->output.pair.pointB, record->input.objectB);
  record->output.pair.pushOut[0] = vector.x;
  record->output.pair.pushOut[1] = vector.y;
  record->output.pair.pushOut[2] = vector.z;
}

void RunContactJob(S_CE_JOB_RECORD* record) {
  const int32_t count =
      DispatchContacts(&record->output.contacts, record->input.objectA, record->input.objectB);
  record->output.contacts.hasContacts = static_cast<uint8_t>(count & 0xFF);
}

// --- Queues ---

bool S_CE_JOB_QUEUE::Enqueue(const S_CE_JOB_RECORD& record, CeJobFn function) {
  SpinLockGuard guard(&lock);
  const int32_t count = jobCount.load(std::memory_order_relaxed);
  if (count >= capacity) {
    // With firstCapacity 64 and growth 32, the first job allocates 64 slots and the 65th raises
    // that to 96.
    int32_t grown = capacity == 0 ? firstCapacity : capacity;
    while (grown <= count) grown += growth;
    void* newRecords = allocator->Alloc(static_cast<uint32_t>(sizeof(S_CE_JOB_RECORD) * grown),
                                        kCollisionTag);
    void* newFunctions =
        allocator->Alloc(static_cast<uint32_t>(sizeof(CeJobFn) * grown), kCollisionTag);
    // The old arrays are untouched until both new ones exist, so a failure keeps the jobs already
    // queued.
    if (newRecords == nullptr || newFunctions == nullptr) {
      if (newRecords != nullptr) allocator->Free(newRecords);
      if (newFunctions != nullptr) allocator->Free(newFunctions);
      return false;
    }
    if (records != nullptr) {
      std::memcpy(newRecords, records, sizeof(S_CE_JOB_RECORD) * count);
      std::memcpy(newFunctions, functions, sizeof(CeJobFn) * count);
      allocator->Free(records);
      allocator->Free(functions);
    }
    records = static_cast<S_CE_JOB_RECORD*>(newRecords);
    functions = static_cast<CeJobFn*>(newFunctions);
    capacity = grown;
  }
  records[count] = record;
  functions[count] = function;
  // Pairs with the acquire load in RunAll: a thread that sees the new count also sees the record
  // and function written above.
  jobCount.fetch_add(1, std::memory_order_release);
  return true;
}

void S_CE_JOB_QUEUE::RunAll() {
  const int32_t count = jobCount.load(std::memory_order_acquire);
  for (int32_t k = 0; k < count; ++k) functions[k](&records[k]);
  SpinLockGuard guard(&lock);
  executed = count;
  delivered = 0;
}

void S_CE_JOB_QUEUE::Empty() {
  SpinLockGuard guard(&lock);
  // The arrays and their capacity stay for the next round of jobs.
  jobCount.store(0, std::memory_order_relaxed);
  executed = 0;
  delivered = 0;
}

void S_CE_JOB_QUEUE::Free() {
  if (records != nullptr) allocator->Free(records);
  if (functions != nullptr) allocator->Free(functions);
  // Null pointers with capacity 0 let a later Enqueue start again from firstCapacity; the counters
  // are left to Empty.
  records = nullptr;
  functions = nullptr;
  capacity = 0;
}

}  // namespace hxgl
