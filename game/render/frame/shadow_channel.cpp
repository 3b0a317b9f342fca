/*
 * Makes a shadow mapper for each block of the render queue and the shadow channel with its
 * results, all from the queue's frame allocator, which has to be set up first. CreateShadowChannel
 * can be repeated, since it fills only what is still missing, and ReleaseShadowChannel takes it
 * all down again. The free functions work on a single mapper or settings record: splits, tile
 * layout and shader bias.
 */
#include "game/render/frame/shadow_channel.h"

#include "engine/core/memory/resource.h"
#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/gfx/cascade_lsp_shadow_mapper.h"
#include "engine/gfx/shader_register_block.h"
#include "game/render/frame/render_queue.h"

hxgl::CCascadeLSPShadowMapper* CreateCascadeShadowMapper(hxgl::IMemoryAllocator* allocator) {
  return hxgl::CCascadeLSPShadowMapper::Create(allocator, kBlockShadowCascades);
}

bool SetCascadeSplits(hxgl::S_SHADOW_CASCADE_SETTINGS* settings, int32_t count, const float* distances) {
  if (settings == nullptr || distances == nullptr) return false;
  // The engine's split rule orders the distances; the settings take its
  // splits and repeat the last past the count.
  hxgl::S_SHADOW_CASCADE_VALUES values[hxgl::kMaxShadowCascades] = {};
  for (int32_t i = 0; i < count && i < hxgl::kMaxShadowCascades; ++i) values[i].split = distances[i];
  hxgl::S_SHADOW_CASCADE_SET ordered{};
  // A refusal returns before the first write to the settings. The shift and the `count - 1` index
  // below rely on the count having passed here.
  if (!hxgl::SetCascadeSplits(&ordered, count, values)) return false;
  settings->cascadeCount = count;
  // One bit per cascade: a count of 2 gives (1 << 2) - 1 = 3.
  settings->enabledMask = (1u << count) - 1u;
  settings->lightSpacePerspective = 1;
  for (int32_t i = 0; i < hxgl::kMaxShadowCascades; ++i) {
    // With a count of 2, entries 2 and 3 both repeat split 1.
    settings->cascades[i].split = ordered.cascades[i < count ? i : count - 1].split;
  }
  return true;
}

void UploadShadowBias(hxgl::CShadowMapper* mapper, float scale, float bias) {
  if (mapper == nullptr) return;
  const float* current = mapper->ShadowBias();
  // Scale 1 and bias 0.0015 go up as 0.5 and 0.0015, or as -0.5 and -0.0015 with biasFlip set.
  const float sign = mapper->biasFlip != 0 ? -1.0f : 1.0f;
  const float value[4] = {sign * scale * 0.5f, sign * bias, current != nullptr ? current[2] : 0.0f,
                          current != nullptr ? current[3] : 0.0f};
  hxgl::SetCachedVec4(mapper->ParameterBlock(), 0, value);
}

void SetMapperCascades(hxgl::CCascadeLSPShadowMapper* mapper, uint32_t count) {
  if (mapper == nullptr || count < 1 || count > static_cast<uint32_t>(hxgl::kMaxShadowCascades)) return;
  mapper->cascadeCount = count;
  mapper->LayoutTiles((1u << count) - 1u);
}

bool CreateShadowChannel(RenderQueue* queue) { return queue != nullptr && queue->CreateShadowChannel(); }

// ------------------------------------------------------- the queue's side

void RenderQueue::InitShadowMappers() {
  if (!frameAllocator_.IsSetUp()) return;
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    hxgl::CCascadeLSPShadowMapper* mapper = CreateCascadeShadowMapper(&frameAllocator_);
    // Blocks before a failed one keep their mappers; the later ones get none from this call.
    if (mapper == nullptr) return;
    SetMapperCascades(mapper, kBlockShadowCascades);
    // The bias settings are stored without marking them changed: a later
    // SetShadowTargets would otherwise put them back over a bias the scene
    // has set by then. A negative bias scale keeps the pass from deriving
    // its bias from the light's depth range.
    mapper->slopeBias = kDefaultShadowDepthScale;
    mapper->constantBias = kDefaultShadowDepthBias;
    mapper->biasScale = kDefaultShadowBiasScale;
    UploadShadowBias(mapper, kDefaultShadowDepthScale, kDefaultShadowDepthBias);
    SetShadowMapper(b, mapper);
    mapper->Release();
  }
}

bool RenderQueue::CreateShadowChannel(const hxgl::CascadeShadowMapperOps* ops) {
  if (!frameAllocator_.IsSetUp()) return false;
  if (shadowChannel_ == nullptr) {
    const hxgl::S_SHADOW_CHANNEL_CONFIG config{kShadowChannelObjects, kShadowChannelJobs, kShadowChannelPriority, 0};
    shadowChannel_ = hxgl::CCascadeLSPShadowMapChannel::Create(&config, &frameAllocator_, kShadowChannelExtraBytes,
                                                               nullptr,
                                                               ops != nullptr ? ops : hxgl::CascadeLSPShadowMapperOps());
    if (shadowChannel_ == nullptr) return false;
  }
  for (hxgl::CShadowMapChannelResult*& result : shadowResults_) {
    // A result from an earlier call is kept, so a repeat after a partial failure makes just the
    // missing ones.
    if (result != nullptr) continue;
    result = shadowChannel_->CreateResult(kShadowResultMatrices, kShadowChannelObjects);
    // The channel and the results made so far stay in place, for another try or for
    // ReleaseShadowChannel.
    if (result == nullptr) return false;
  }
  return true;
}

void RenderQueue::ReleaseShadowChannel() {
  // The channel first: its worker may still fill a result it holds.
  ReleaseAndClear(&shadowChannel_);
  for (hxgl::CShadowMapChannelResult*& result : shadowResults_) ReleaseAndClear(&result);
  for (uint8_t& pending : shadowJobPending_) pending = 0;
}
