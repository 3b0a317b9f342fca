#pragma once
// ModelChannelLoads: the work handed to each model command channel in the
// current round, counted in the cost units the model modules report, and
// the choice of the channel that gets the next object's work.
//
// The scheduler of the frame phases and the motion command context both
// spread work this way, so the same channel never takes a second object
// while another has less to do.

#include <cstdint>

inline constexpr int32_t kModelChannelLimit = 3;

struct ModelChannelLoads {
  uint32_t load[kModelChannelLimit] = {};
  int32_t count = 0;  // channels in use, 0..3
};

// Loads 0 for `channels` channels (clamped to 0..3).
void ClearModelChannelLoads(ModelChannelLoads* loads, int32_t channels);
// The channel with the smallest load; ties go to the lowest channel number.
// 0 when there is no channel: the work then runs without one.
int32_t PickLeastLoadedChannel(const ModelChannelLoads& loads);
// Adds a cost to a channel's load; a channel outside the ones in use is
// ignored, and the load saturates instead of wrapping.
void AddModelChannelLoad(ModelChannelLoads* loads, int32_t channel, uint32_t cost);
