#include "game/actor/core/actor_work_buffers.h"

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/core/threads/model_object_channel.h"
#include "engine/physics/cloth/cloth_channel.h"
#include "engine/scene/scene_model_object_commands.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/actor/core/model_command_scheduler.h"

namespace {

// A model-object channel copies up to this many bytes of pose into a save
// buffer; a buffer of the 110-bone size would be overrun by larger
// skeletons.
constexpr uint32_t kSaveBufferBytes =
    kActorWorkBufferBytes > hxgl::kModelObjectPoseBytes ? kActorWorkBufferBytes : hxgl::kModelObjectPoseBytes;

// Room for one side of a channel: every drawable's items, each command as
// often as there are drawables.
hxgl::ModelObjectCounts ChannelCounts() {
  hxgl::ModelObjectCounts counts{};
  counts.items = kModelWorkLimit;
  for (uint32_t& c : counts.commands) c = kModelWorkLimit;
  return counts;
}

}  // namespace

bool InitActorWorkBuffers(ActorWorkBufferSet* set) {
  ReleaseActorWorkBuffers(set);
  const hxgl::ClothChannelConfig cloth{kActorClothPriority, kActorClothWorkers, {0, 0}, kActorClothWorkBufferBytes};
  hxgl::CClothChannel* clothChannel = hxgl::CClothChannel::Create(nullptr, cloth, &hxgl::SceneModelObjectCommands());
  const hxgl::ModelObjectCounts counts = ChannelCounts();
  const hxgl::ModelObjectThreadSettings thread{nullptr, kActorModelChannelStackBytes, kActorModelChannelPriority};
  bool complete = clothChannel != nullptr;
  for (int32_t i = 0; i < kActorModelChannelCount; ++i) {
    set->channels[i] = hxgl::CModelObjectChannel::Create(nullptr, &counts, clothChannel, &thread,
                                                         &hxgl::SceneModelObjectCommands(),
                                                         &hxgl::ClothChannelServices());
    complete &= set->channels[i] != nullptr;
  }
  // The model-object channels hold the cloth channel from here on.
  if (clothChannel != nullptr) clothChannel->Release();
  set->channelCount = kActorModelChannelCount;
  set->bufferCount = kActorModelChannelCount;
  set->listCount = kActorModelChannelCount;
  set->allocator = GetProgramHeap().slot.allocator;
  for (void*& buffer : set->buffers) {
    buffer = set->allocator != nullptr ? set->allocator->AllocAligned(kSaveBufferBytes, 16, {kActorWorkBufferTag, 0})
                                       : nullptr;
    complete &= buffer != nullptr;
  }
  return complete;
}

void ReleaseActorWorkBuffers(ActorWorkBufferSet* set) {
  // The channels' threads write into the save buffers: they end first.
  for (hxgl::CSafeResource*& channel : set->channels) ReleaseAndClear(&channel);
  for (void*& buffer : set->buffers) {
    if (buffer != nullptr && set->allocator != nullptr) set->allocator->Free(buffer);
    buffer = nullptr;
  }
  set->channelCount = 0;
  set->bufferCount = 0;
  set->listCount = 0;
  set->allocator = nullptr;
}

void AttachActorWorkBuffers(ModelCommandScheduler* scheduler, const ActorWorkBufferSet* set) {
  hxgl::CModelObjectChannel* channels[kActorModelChannelCount] = {};
  for (int32_t i = 0; i < kActorModelChannelCount; ++i) {
    channels[i] = static_cast<hxgl::CModelObjectChannel*>(set->channels[i]);
    scheduler->context.saveBuffers[i] = channels[i] != nullptr ? set->buffers[i] : nullptr;
  }
  // A missing channel ends the set the scheduler uses; so does its buffer.
  int32_t usable = 0;
  while (usable < kActorModelChannelCount && channels[usable] != nullptr && set->buffers[usable] != nullptr) ++usable;
  AttachModelChannels(&*scheduler, channels, usable);
  for (int32_t i = usable; i < kActorModelChannelCount; ++i) scheduler->context.saveBuffers[i] = nullptr;
}
