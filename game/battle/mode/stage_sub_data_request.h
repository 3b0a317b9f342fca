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

// The set the maps show and the one a read was asked for (-1 none each, as
// the battle's set-up leaves them). The requested number is read on the
// reader's thread.
struct StageSubDataRequest {
  std::atomic<int32_t> current{kNoStageSubDataSet};
  std::atomic<int32_t> requested{kNoStageSubDataSet};
};

// The request of the running battle's maps.
StageSubDataRequest& GetStageSubDataRequest();
// Both numbers back to -1 (the battle's set-up).
void ResetStageSubDataRequest(StageSubDataRequest* request);

// For a set `n` of 0..299 other than the request's current one: stores it
// as the requested set and queues OnStageSubDataRead on reader 0 (a read
// already queued or running stays the one read and takes the new number). True when a read was queued; false for a set out of range, the
// set already shown, or a reader with no free slot.
bool RequestStageSubData(StageSubDataRequest* request, int32_t n);
// The read's job, on the reader's thread: loads the requested set of the
// request that asked last (GameModeServices::loadMapImageSet) when it is
// 0..299; the set the load reports shown becomes the current one.
void OnStageSubDataRead();
// Once a frame on the thread that steps the battle: true while the read is
// queued or running. A finished read is removed and the battle's sub-data
// holders are refreshed (GameModeServices::refreshSubDataHolders); an
// aborted one is removed; either way, like no read at all, false.
bool PollStageSubData();
