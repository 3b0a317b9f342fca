// ParticleSet::Step over one quad group of 10,000 and 100,000 live
// particles (age, the end-of-life test and the seed slot; no operators),
// against a plain structure-of-arrays loop doing the same age-and-kill
// work. Items are particles, so the rates read as particles per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/effect/effect_heap.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/xf1g_writer.h"

namespace {

constexpr uint32_t kStepBenchHeapBytes = 64u << 20;
constexpr float kStepBenchDt = 1.0f / 60.0f;

void BM_ParticleSetStep(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  datawriters::Xf1gParticleGroup group;
  group.capacityPerBlock = 4096;
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage | hxgl::kGroupGrowHeap;
  group.killFlags = hxgl::kKillAtLifeEnd;
  group.slots[hxgl::PARTICLE_SLOT_SEED] = 96;
  datawriters::AddParticleGroup(&description, group);
  const std::vector<uint8_t> bytes = datawriters::BuildXf1gSet(description);
  std::vector<__uint128_t> storage(bytes.size() / 16 + 1);
  std::memcpy(storage.data(), bytes.data(), bytes.size());
  auto* set = reinterpret_cast<hxgl::ParticleSet*>(storage.data());
  set->Owner = nullptr;
  hxgl::ParticleSet::ForgetFileReferences(set);
  hxgl::ParticleSet::Reset(set);
  hxgl::ParticleSet::Init(set, &allocator, heap);
  hxgl::ParticleGroup* particles = hxgl::ParticleSet::Group(set, 0);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float lifetime = 1e30f;
  for (uint32_t i = 0; i < count; ++i) {
    // The record's lifetime is written before the spawn's own update.
    hxgl::Particle* particle =
        hxgl::ParticleGroup::Spawn(particles, nullptr, identity, identity + 12, nullptr, 0.0f);
    if (particle == nullptr) {
      state.SkipWithError("the heap is too small");
      break;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(particle) + hxgl::kParticleLifetime, &lifetime, sizeof(lifetime));
  }
  for (auto _ : state) hxgl::ParticleSet::Step(set, kStepBenchDt);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
  hxgl::ParticleSet::Release(set, &allocator);
  hxgl::EffectHeap::Destroy(heap);
}
BENCHMARK(BM_ParticleSetStep)->Arg(10000)->Arg(100000);

void BM_StructureOfArraysStep(benchmark::State& state) {
  auto count = static_cast<uint32_t>(state.range(0));
  std::vector<float> age(count, 0.0f);
  std::vector<float> lifetime(count, 1e30f);
  std::vector<uint32_t> seed(count, 0);
  const uint32_t start = count;
  for (auto _ : state) {
    for (uint32_t i = 0; i < count;) {
      age[i] += kStepBenchDt;
      if (static_cast<double>(lifetime[i]) <= static_cast<double>(age[i]) * 1.000011920928955) {
        --count;
        age[i] = age[count];
        lifetime[i] = lifetime[count];
        seed[i] = seed[count];
      } else {
        ++i;
      }
    }
    benchmark::DoNotOptimize(age.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * start);
}
BENCHMARK(BM_StructureOfArraysStep)->Arg(10000)->Arg(100000);

}  // namespace
