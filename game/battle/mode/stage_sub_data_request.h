#pragma once
// The battle maps' image set switch in the background: the event script's
// map image set command asks for set n, a read on background reader 0
// applies it (OnStageSubDataRead) and the battle scene polls the read each
// frame, refreshing the battle's sub-data holders once it is done.
//
// One request is in flight at a time: the read's job is its identity on
// the reader, and the job reads the set number of the request that asked
// last.

#include <atomic>
#include <cstdint>

// Map image sets 0..299.
inline constexpr int32_t kStageSubDataSets = 300;
inline constexpr int32_t kNoStageSubDataSet = -1;
inline constexpr uint32_t kStageSubDataReadPriority = 32;

// The set the maps show, the one a read was asked for and the one the last
// read took up (-1 none each, as the battle's set-up leaves them). The
// job reads `requested` and writes `taken` and `current` on the reader's
// thread.
struct StageSubDataRequest {
  std::atomic<int32_t> current{kNoStageSubDataSet};
  std::atomic<int32_t> requested{kNoStageSubDataSet};
  std::atomic<int32_t> taken{kNoStageSubDataSet};
};

// The request of the running battle's maps.
StageSubDataRequest& GetStageSubDataRequest();
// All three numbers back to -1 (the battle's set-up).
void ResetStageSubDataRequest(StageSubDataRequest* request);

// For a set `n` of 0..299: stores it as the requested set and queues
// OnStageSubDataRead on reader 0. A read already queued stays the one read
// and takes the new number; one already running is followed by another
// read once it is polled done. True when the reader holds the read; false
// for a set out of range, the set already shown while no read is queued
// or running, or a reader with no free slot.
bool RequestStageSubData(StageSubDataRequest* request, int32_t n);
// The read's job, on the reader's thread: loads the requested set of the
// request that asked last (GameModeServices::loadMapImageSet) when it is
// 0..299; the set the load reports shown becomes the current one.
void OnStageSubDataRead();
// Once a frame on the thread that steps the battle: true while the read is
// queued or running. A finished read is removed and the battle's sub-data
// holders are refreshed (GameModeServices::refreshSubDataHolders); when a
// newer set was asked for while it ran, its read is queued (true), else
// false. An aborted read is removed; false, like no read at all.
bool PollStageSubData();
