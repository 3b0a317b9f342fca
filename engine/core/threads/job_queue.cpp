/*
 * Keeps job pointers in a ring, oldest first, where start is the oldest entry and count gives the
 * next free slot.
 */
#include "engine/core/threads/job_queue.h"

#include <cstring>

void JobQueue::Attach(Job** storage, bool storageFromProgramHeap) {
  ring = storage;
  if (ring != nullptr) std::memset(static_cast<void*>(ring), 0, kRingBytes);
  // Zero capacity without a ring makes IsFull true.
  capacity = ring != nullptr ? kCapacity : 0;
  count = 0;
  start = 0;
  fromProgramHeap = storageFromProgramHeap ? 1 : 0;
}

void JobQueue::Detach() {
  ring = nullptr;
  capacity = 0;
  count = 0;
  start = 0;
  fromProgramHeap = 0;
}

bool JobQueue::Push(Job* job) {
  if (ring == nullptr || IsFull()) return false;
  // With start 14 and count 3, the job goes to slot 17 % 16 = 1.
  ring[(start + count) % capacity] = job;
  ++count;
  return true;
}

Job* JobQueue::Pop() {
  if (ring == nullptr || count == 0) return nullptr;
  Job* job = ring[start];
  ring[start] = nullptr;
  --count;
  start = (start + 1) % capacity;
  return job;
}
