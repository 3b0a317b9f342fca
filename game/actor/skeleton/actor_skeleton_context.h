#pragma once
// ActorSkeletonContext: the command context that model modules fill with
// their skeleton and draw work for one frame: up to three model command
// channels, the load each has taken this round, the frame's per-frame
// block and the first request value of the round.
//
// The frame phases' model scheduler owns one; the modules receive it in
// their command-building operations and append to the channel that the
// scheduler assigned to them.

#include <cstdint>

#include "game/actor/skeleton/model_channel_loads.h"

namespace hxgl {
class CModelObjectChannel;
}
struct ActorFrameArena;

struct ActorSkeletonContext {
  // Null entries past `loads.count`; with no channel the work is still
  // handed out, to channel 0, and simply has no consumer.
  hxgl::CModelObjectChannel* channels[kModelChannelLimit] = {};
  ModelChannelLoads loads;
  ActorFrameArena* frameBlock = nullptr;  // the render frame's block; null without a render state
  int32_t requestValue = 0;
};
