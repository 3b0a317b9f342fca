/*
 * Tracks the cost given to each channel; the clear sets the channel count that the pick and the
 * add go by.
 */
#include "game/actor/skeleton/model_channel_loads.h"

void ClearModelChannelLoads(ModelChannelLoads* loads, int32_t channels) {
  if (channels < 0) channels = 0;
  if (channels > kModelChannelLimit) channels = kModelChannelLimit;
  *loads = ModelChannelLoads{};
  loads->count = channels;
}

int32_t PickLeastLoadedChannel(const ModelChannelLoads& loads) {
  int32_t best = 0;
  for (int32_t channel = 1; channel < loads.count; ++channel) {
    if (loads.load[channel] < loads.load[best]) best = channel;
  }
  return best;
}

void AddModelChannelLoad(ModelChannelLoads* loads, int32_t channel, uint32_t cost) {
  if (channel < 0 || channel >= loads->count) return;
  uint32_t& load = loads->load[channel];
  // Compares with the room left before adding; a wrapped sum would make a busy channel look idle.
  load = cost > UINT32_MAX - load ? UINT32_MAX : load + cost;
}
