#pragma once
// The cascaded shadow side of the frame blocks: each block's shadow mapper
// (two cascades) and the engine's cascaded shadow channel with one result
// object per block. The stepping side hands block W's casters to the
// channel with the block's result; the channel's worker fits the cascades
// and sorts the casters into per-cascade lists while the step goes on; the
// caster collection then applies the result to block W's mapper and the
// shadow pass draws into it once the block is drawn.
//
// Everything here lives in the render queue's frame allocator and is made
// with the queue's work resources; it goes with them.

#include <cstdint>

#include "engine/core/threads/shadow_map_records.h"

namespace hxgl {
class CCascadeLSPShadowMapper;
class CShadowMapper;
class IMemoryAllocator;
}  // namespace hxgl
class RenderQueue;

// Cascades of a block's mapper. The mapper keeps no splits: each job
// carries them (SetCascadeSplits over the scene draw manager's view
// distances, 2,000 and 6,000 units until a scene sets others).
inline constexpr uint32_t kBlockShadowCascades = 2;
// The channel: casters a job may test, one queued job, the worker's
// priority index, and the caller's area beside it.
inline constexpr uint32_t kShadowChannelObjects = 512;
inline constexpr uint32_t kShadowChannelJobs = 1;
inline constexpr int32_t kShadowChannelPriority = 3;
inline constexpr uint32_t kShadowChannelExtraBytes = 0xc0000;
// A block's result: a light matrix per cascade ahead of the casters'
// matrices (the channel hands the mapper only as many cascades as there
// are rows for).
inline constexpr uint32_t kShadowResultMatrices = kBlockShadowCascades;
// The mappers' bias at creation: depth scale, depth bias and the bias
// scale (negative: no bias derived from the light's depth range).
inline constexpr float kDefaultShadowDepthScale = 1.0f;
inline constexpr float kDefaultShadowDepthBias = 0.0015f;
inline constexpr float kDefaultShadowBiasScale = -1.0f;

// A cascaded mapper of two cascades from `allocator` (null: the engine's
// default); null when it cannot be had.
hxgl::CCascadeLSPShadowMapper* CreateCascadeShadowMapper(hxgl::IMemoryAllocator* allocator);

// Cascade settings for `count` cascades (1..4) at `distances`, ordered by
// the engine's rule (hxgl::SetCascadeSplits: splits never decrease); the
// splits past `count` repeat the last one. Every cascade may
// receive casters and the cascades are warped. A count outside 1..4 or
// null arguments change nothing (false).
bool SetCascadeSplits(hxgl::S_SHADOW_CASCADE_SETTINGS* settings, int32_t count, const float* distances);

// The mapper's shader bias "sbias": (scale x 0.5, bias), both negated
// while the mapper's biasFlip is set, its last two values kept; marked
// changed only when it changed. A null mapper is left alone.
void UploadShadowBias(hxgl::CShadowMapper* mapper, float scale, float bias);

// The mapper's cascade count and its tiles laid out for them.
void SetMapperCascades(hxgl::CCascadeLSPShadowMapper* mapper, uint32_t count);

// The render queue's channel and its three results (the queue's
// CreateShadowChannel); false when one of them cannot be had.
bool CreateShadowChannel(RenderQueue* queue);
