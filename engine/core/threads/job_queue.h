#pragma once
// JobQueue: one row's ring of job pointers. It has no lock of its own; the
// work-thread manager guards each ring with its row's lock.

#include <cstdint>

struct Job;

struct JobQueue {
  static constexpr uint32_t kCapacity = 16;
  // Bytes of the ring Attach takes.
  static constexpr uint32_t kRingBytes = kCapacity * sizeof(Job*);

  Job** ring = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint32_t start = 0;
  // 1 when the ring came from the program heap rather than the job heap,
  // so that it goes back to where it came from.
  uint8_t fromProgramHeap = 0;

  // Clears kRingBytes at `ring` and makes the queue empty with room for
  // kCapacity jobs.
  void Attach(Job** storage, bool storageFromProgramHeap);
  // Forgets the ring (the caller frees it); the queue holds nothing after.
  void Detach();

  bool IsFull() const { return count >= capacity; }
  // False (nothing changed) when full or without a ring.
  bool Push(Job* job);
  // The oldest job, or null when empty.
  Job* Pop();
};
