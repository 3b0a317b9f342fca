#pragma once
// Job and CJobPool: the work-thread manager's fixed set of job records.
//
// A record is free while its function is null. Records are handed out
// round-robin from the one after the last handed out; every one of them is
// looked at before a request is refused. The pool has its own lock because
// records are taken by any queueing thread and freed by the workers of all
// rows.

#include <cstdint>

#include "pf/os/sync.h"

using JobFunction = void (*)(void* argument);

struct Job {
  JobFunction function;  // null while free
  const char* name;      // the empty text while free
  void* argument;
};

// Fills a record.
void SetJob(Job* job, JobFunction function, const char* name, void* argument);

class CJobPool {
 public:
  static constexpr uint32_t kJobCount = 96;
  // Bytes of the record array Attach takes.
  static constexpr uint32_t kStorageBytes = kJobCount * sizeof(Job);

  CJobPool() = default;
  CJobPool(const CJobPool&) = delete;
  CJobPool& operator=(const CJobPool&) = delete;

  // Takes kJobCount records (null: no records, every Take fails), makes
  // them all free and starts the search at the first.
  void Attach(Job* records);
  // Returns the records for the caller to free; the pool has none after.
  Job* Detach();
  bool HasRecords() const { return records_ != nullptr; }

  // A free record filled with the job, or null when the function is null,
  // the pool has no records or every record is in use.
  Job* Take(JobFunction function, const char* name, void* argument);
  // Makes a record free again; null is ignored.
  void Free(Job* job);
  uint32_t CountFree();

 private:
  pf::os::CCriticalSection lock_;
  Job* records_ = nullptr;
  uint32_t cursor_ = 0;  // the record handed out last
};
