#pragma once
// The actor work-buffer set: the engine work channels that carry the
// actors' model work (one cloth channel with four workers and three
// model-object channels, one thread each) and one pose save buffer per
// model-object channel. The scene code sets it up and releases it; the
// frame phases' model command scheduler uses what it holds.

#include <cstdint>

namespace hxgl {
class CModelObjectChannel;
class CSafeResource;
class IMemoryAllocator;
}  // namespace hxgl

struct ModelCommandScheduler;

inline constexpr int32_t kActorWorkChannelSlots = 4;
inline constexpr int32_t kActorModelChannelCount = 3;
inline constexpr int32_t kActorClothWorkers = 4;
inline constexpr int32_t kActorClothPriority = 3;
// Each cloth worker's scratch: a cloth's particles, colliders and contacts.
inline constexpr uint32_t kActorClothWorkBufferBytes = 65536;
inline constexpr uint32_t kActorModelChannelStackBytes = 0x8000;
inline constexpr int32_t kActorModelChannelPriority = 4;
// 110 bones of 48 bytes; the buffers are made large enough for the most
// bones a model-object channel copies (see InitActorWorkBuffers).
inline constexpr uint32_t kActorWorkBufferBytes = 5280;
inline constexpr uint32_t kActorWorkBufferTag = 41;

struct ActorWorkBufferSet {
  // The first three hold the model-object channels; the fourth stays empty.
  hxgl::CSafeResource* channels[kActorWorkChannelSlots] = {};
  void* buffers[kActorModelChannelCount] = {};  // pose save buffers, one per channel
  hxgl::IMemoryAllocator* allocator = nullptr;  // where the buffers came from
  // 3 each while the set is live, 0 when released.
  uint32_t channelCount = 0;
  uint32_t bufferCount = 0;
  uint32_t listCount = 0;
};

// Creates the cloth channel and the three model-object channels that use
// it (the set keeps the model-object channels; they hold the cloth
// channel), then the three work buffers from the program's work allocator.
// A channel or buffer that cannot be had leaves its slot null. False when
// any is missing. A live set is released first.
bool InitActorWorkBuffers(ActorWorkBufferSet* set);
// Frees the buffers, clears the counts and releases the channels (their
// threads stop when the last reference goes). Safe on a released set.
void ReleaseActorWorkBuffers(ActorWorkBufferSet* set);
// Hands the set's channels and save buffers to the scheduler (none when
// the set is released).
void AttachActorWorkBuffers(ModelCommandScheduler* scheduler, const ActorWorkBufferSet* set);
