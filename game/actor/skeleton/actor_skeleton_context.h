#pragma once
// ActorSkeletonContext: the command context that model modules fill with
// their skeleton and draw work for one frame: the skeleton command context
// (up to three model command channels, the load each has taken this
// round, the command buffer), the frame's per-frame block and the first
// request value of the round.
//
// The frame phases' model scheduler owns one; the modules receive it in
// their command-building operations and append to the channel that the
// scheduler assigned to them.

#include <cstdint>

#include "game/actor/skeleton/model_channel_loads.h"
#include "game/actor/skeleton/skeleton_command_queue.h"

struct FrameArena;

// Null channels past `loads.count`; with no channel the work is still
// handed out, to channel 0, and simply has no consumer.
struct ActorSkeletonContext : SkeletonCommandContext {
  FrameArena* frameBlock = nullptr;  // the render frame's block; null without a render state
  int32_t requestValue = 0;
};
