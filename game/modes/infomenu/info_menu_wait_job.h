#pragma once
// The wait job: a background job on reader 0 that does nothing, queued by
// a viewer that must wait until the reader has worked through the requests
// queued before it. The viewer's wait word is set while the job is queued
// and cleared once the reader reports the job finished or aborted.

#include <cstdint>

// Does nothing: the wait job's work, and the callback wherever one is
// required and nothing is to be done.
void EmptyCallback();
// Queues the wait job on reader 0 for `waitWord` (set to 1). False, with
// the word untouched, for a null word or when the reader has no free slot.
// One wait at a time: a second queue while the first is pending takes the
// reader's one slot for the job and moves the wait to the new word.
bool QueueInfoMenuWaitJob(int32_t* waitWord);
// The wait job's notify: for the finished (3) and aborted (4) states the
// job's slot is freed on reader 0 and the waiting word cleared; other
// states do nothing.
void InfoMenuWaitJobDone(uint32_t state, uint32_t waited);
