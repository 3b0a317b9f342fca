#pragma once
// Particle sets for the particle tests: a set block made by the XF1G
// writer, laid in aligned memory and made ready as a particle effect makes
// its copy (file references cleared, Reset, Init), without the effect
// file's loader, so that groups with nodes the loader refuses can be shown
// too. Quad groups of the common row by default.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/effect/effect_heap.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "tools/data_writers/xf1g_writer.h"

namespace hxgl::test {

// A running quad group of `capacity` particles per block, flags added.
inline datawriters::Xf1gParticleGroup QuadGroupOf(uint32_t capacity, uint32_t flags = 0) {
  datawriters::Xf1gParticleGroup group;
  group.capacityPerBlock = capacity;
  group.flags = kGroupRunning | flags;
  return group;
}

class LiveParticleSet {
 public:
  LiveParticleSet(const datawriters::Xf1gSet& description, IMemoryAllocator* allocator, EffectBlockHeader* heap)
      : allocator_(allocator) {
    const std::vector<uint8_t> bytes = datawriters::BuildXf1gSet(description);
    storage_.resize((bytes.size() + 15) / 16 + 1);
    std::memcpy(storage_.data(), bytes.data(), bytes.size());
    set()->Owner = nullptr;
    ParticleSet::ForgetFileReferences(set());
    ParticleSet::Reset(set());
    initialised_ = ParticleSet::Init(set(), allocator, heap);
  }
  ~LiveParticleSet() { ParticleSet::Release(set(), allocator_); }
  LiveParticleSet(const LiveParticleSet&) = delete;
  LiveParticleSet& operator=(const LiveParticleSet&) = delete;

  bool Initialised() const { return initialised_; }
  ParticleSet* set() { return reinterpret_cast<ParticleSet*>(storage_.data()); }
  ParticleGroup* group(uint32_t i = 0) { return ParticleSet::Group(set(), i); }

  Particle* Spawn(uint32_t i = 0, float dt = 0.0f, void* owner = nullptr) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return ParticleGroup::Spawn(group(i), nullptr, kIdentity, kIdentity + 12, owner, dt);
  }
  uint32_t Live(uint32_t i = 0) {
    uint32_t live = 0;
    uint32_t bytes = 0;
    ParticleGroup::CountParticles(group(i), &live, &bytes);
    return live;
  }
  uint32_t Bytes(uint32_t i = 0) {
    uint32_t live = 0;
    uint32_t bytes = 0;
    ParticleGroup::CountParticles(group(i), &live, &bytes);
    return bytes;
  }
  uint32_t Blocks(uint32_t i = 0) {
    uint32_t n = 0;
    for (EffectRecordPool* pool = group(i)->FirstBlock; pool != nullptr; pool = pool->Next()) ++n;
    return n;
  }

 private:
  IMemoryAllocator* allocator_;
  std::vector<__uint128_t> storage_;
  bool initialised_ = false;
};

// One set holding the given groups, in list C order.
inline datawriters::Xf1gSet SetOfGroups(std::initializer_list<datawriters::Xf1gParticleGroup> groups) {
  datawriters::Xf1gSet set;
  for (const auto& group : groups) datawriters::AddParticleGroup(&set, group);
  return set;
}

template <typename T>
T ParticleValue(const void* particle, uint32_t at) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(particle) + at, sizeof(T));
  return value;
}

template <typename T>
void SetParticleValue(void* particle, uint32_t at, T value) {
  std::memcpy(static_cast<uint8_t*>(particle) + at, &value, sizeof(T));
}

}  // namespace hxgl::test
