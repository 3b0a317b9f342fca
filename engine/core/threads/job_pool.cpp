/*
 * Hands out job records from a fixed array under one lock, with a null function marking a free
 * record and a cursor spreading the search round the array.
 */
#include "engine/core/threads/job_pool.h"

namespace {
const char kFreeJobName[] = "";
}

void SetJob(Job* job, JobFunction function, const char* name, void* argument) {
  job->function = function;
  job->name = name;
  job->argument = argument;
}

void CJobPool::Attach(Job* records) {
  lock_.Enter();
  records_ = records;
  cursor_ = 0;
  if (records_ != nullptr) {
    for (uint32_t i = 0; i < kJobCount; ++i) SetJob(&records_[i], nullptr, kFreeJobName, nullptr);
  }
  lock_.Leave();
}

Job* CJobPool::Detach() {
  lock_.Enter();
  Job* records = records_;
  records_ = nullptr;
  cursor_ = 0;
  lock_.Leave();
  return records;
}

Job* CJobPool::Take(JobFunction function, const char* name, void* argument) {
  if (function == nullptr) return nullptr;
  lock_.Enter();
  Job* found = nullptr;
  if (records_ != nullptr) {
    for (uint32_t tries = 0; tries < kJobCount; ++tries) {
      // The cursor moves before the test: after 95 comes 0, and the first Take after Attach tries
      // record 1, reaching record 0 last.
      cursor_ = (cursor_ + 1) % kJobCount;
      if (records_[cursor_].function == nullptr) {
        found = &records_[cursor_];
        // Filled while the lock is held, because the non-null function is what stops another
        // thread from taking the same record.
        SetJob(found, function, name, argument);
        break;
      }
    }
  }
  lock_.Leave();
  return found;
}

void CJobPool::Free(Job* job) {
  if (job == nullptr) return;
  lock_.Enter();
  SetJob(job, nullptr, kFreeJobName, nullptr);
  lock_.Leave();
}

uint32_t CJobPool::CountFree() {
  lock_.Enter();
  uint32_t count = 0;
  if (records_ != nullptr) {
    for (uint32_t i = 0; i < kJobCount; ++i) count += records_[i].function == nullptr ? 1 : 0;
  }
  lock_.Leave();
  return count;
}
