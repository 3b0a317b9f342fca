/*
 * Runs the skeleton work of a null-terminated model list in passes and spreads it over the
 * channels by running load totals kept in the shared context. The model pass zeroes those totals
 * and the per-frame tables; the sorted pass adds to what the model pass left, so the order of the
 * two matters. Each phase flips the channels at its start or end, handing over the commands queued
 * so far.
 */
#include "game/actor/core/model_command_scheduler.h"

#include "engine/core/threads/model_object_channel.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/actor/core/actor_list.h"
#include "game/actor/skeleton/model_channel_loads.h"

namespace {

// A hierarchy chain longer than this is cut: a cycle in the links must not
// hang the frame.
constexpr uint16_t kChainLimit = 64;

// A full list has no null terminator, so the limit is what ends the count there.
int32_t CountWork(const ModelCommandScheduler* scheduler) {
  int32_t count = 0;
  while (count < kModelWorkLimit && scheduler->work[count] != nullptr) ++count;
  return count;
}

// The model counts as one link itself: no passLink gives 1, two further links give 3.
uint16_t ChainLength(CActModuleModelBase* model) {
  uint16_t length = 1;
  for (CActModuleModelBase* next = model->passLink; next != nullptr && length < kChainLimit; next = next->passLink) {
    ++length;
  }
  return length;
}

}  // namespace

void AttachModelChannels(ModelCommandScheduler* scheduler, hxgl::CModelObjectChannel* const* channels,
                         int32_t count) {
  ActorSkeletonContext& context = scheduler->context;
  int32_t attached = 0;
  for (; attached < count && attached < kModelChannelLimit && channels[attached] != nullptr; ++attached) {
    context.channels[attached] = channels[attached];
  }
  // Slots past the attached ones are emptied so that channels from an earlier, larger set do not
  // linger.
  for (int32_t i = attached; i < kModelChannelLimit; ++i) context.channels[i] = nullptr;
  ClearModelChannelLoads(&context.loads, attached);
}

bool AddModelWork(ModelCommandScheduler* scheduler, CActModuleModelBase* model) {
  return AddToNullTerminatedList(scheduler->work, kModelWorkLimit, model);
}

void ClearModelWork(ModelCommandScheduler* scheduler) {
  // Every entry is emptied, not just the first: CountWork stops at the first null, so old entries
  // left behind it would come back as the list refills.
  for (CActModuleModelBase*& entry : scheduler->work) entry = nullptr;
}

void FlipModelChannels(ModelCommandScheduler* scheduler) { KickSkeletonCommandLists(&scheduler->context); }

void DispatchModelWork(ModelCommandScheduler* scheduler, FrameArena* frameBlock) {
  ActorSkeletonContext& context = scheduler->context;
  ClearModelChannelLoads(&context.loads, context.loads.count);
  context.frameBlock = frameBlock;
  scheduler->boneOps.count = 0;
  scheduler->boneOps.handed = 0;
  scheduler->poseSharing.count = 0;
  const int32_t count = CountWork(scheduler);
  // The consumers start once a fifth of the work is in, so they overlap
  // with the rest of the list.
  const int32_t earlyFlip = count >= 5 ? count / 5 : (count > 0 ? 1 : 0);
  for (int32_t i = 0; i < count; ++i) {
    CActModuleModelBase* model = scheduler->work[i];
    model->AllocateFrameBlocks(frameBlock);
    model->SetCommandListIndex(PickLeastLoadedChannel(context.loads), false);
    model->EnqueueSkeletonOps(&context, &scheduler->boneOps);
    model->CaptureAdjustDelta();
    // The channel was chosen above, so the node count is charged to the index the model now
    // reports and the next pick sees it.
    if (model->HasNoPoseSource()) {
      AddModelChannelLoad(&context.loads, model->GetCommandListIndex(),
                          static_cast<uint32_t>(model->GetNodeCount(false)));
    }
    // With 12 models the early flip follows the second, with 3 the first; an empty list gets only
    // the final flip.
    if (i + 1 == earlyFlip) FlipModelChannels(scheduler);
  }
  FlipModelChannels(scheduler);
}

void BeginModelChannelsPostCollision(ModelCommandScheduler* scheduler) {
  FlipModelChannels(scheduler);
  const int32_t count = CountWork(scheduler);
  for (int32_t i = 0; i < count; ++i) {
    scheduler->work[i]->RegisterToScene();
    // Applies the delta that CaptureAdjustDelta took in DispatchModelWork, so that pass has to run
    // first.
    scheduler->work[i]->ApplyAdjustDelta();
  }
}

void DispatchSortedModelWork(ModelCommandScheduler* scheduler, FrameArena* frameBlock) {
  ActorSkeletonContext& context = scheduler->context;
  context.frameBlock = frameBlock;
  ResetScaleCache(&scheduler->scaleCache);
  const int32_t count = CountWork(scheduler);
  // Stable insertion by chain length, longer first: most chains have one
  // link, so the list is nearly in order and nothing is allocated.
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t length = ChainLength(scheduler->work[i]);
    scheduler->chainLength[i] = length;
    int32_t at = i;
    // The strict comparison keeps equal lengths in list order: lengths 1, 3, 1, 2 give the order
    // 1, 3, 0, 2.
    while (at > 0 && scheduler->chainLength[scheduler->order[at - 1]] < length) {
      scheduler->order[at] = scheduler->order[at - 1];
      --at;
    }
    scheduler->order[at] = static_cast<uint16_t>(i);
  }
  for (int32_t k = 0; k < count; ++k) {
    CActModuleModelBase* model = scheduler->work[scheduler->order[k]];
    model->SetCommandListIndex(PickLeastLoadedChannel(context.loads), true);
    AddModelChannelLoad(&context.loads, model->GetCommandListIndex(), static_cast<uint32_t>(model->GetNodeCount(true)));
    model->BuildSkeletonCommands(&context, context.requestValue, &scheduler->scaleCache);
  }
  FlipModelChannels(scheduler);
}

void EndModelChannels(ModelCommandScheduler* scheduler) {
  FlipModelChannels(scheduler);
  const int32_t count = CountWork(scheduler);
  for (int32_t i = 0; i < count; ++i) scheduler->work[i]->RequestFrameBlocks();
  // A second loop, so every model has requested its frame blocks before the first adjuster runs.
  for (int32_t i = 0; i < count; ++i) scheduler->work[i]->ApplyPoseAdjusters();
}
