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
#include "tools/data_writers/xf1g_node_writer.h"
#include "tools/data_writers/xf1g_writer.h"

namespace {

constexpr uint32_t kStepBenchHeapBytes = 64u << 20;
constexpr float kStepBenchDt = 1.0f / 60.0f;

// The set block of `description` in `storage`, made ready as an effect
// makes its copy.
hxgl::ParticleSet* ReadySet(const datawriters::Xf1gSet& description, std::vector<__uint128_t>* storage,
                            TestAllocator* allocator, hxgl::EffectBlockHeader* heap) {
  const std::vector<uint8_t> bytes = datawriters::BuildXf1gSet(description);
  storage->assign(bytes.size() / 16 + 1, 0);
  std::memcpy(storage->data(), bytes.data(), bytes.size());
  auto* set = reinterpret_cast<hxgl::ParticleSet*>(storage->data());
  set->Owner = nullptr;
  hxgl::ParticleSet::ForgetFileReferences(set);
  hxgl::ParticleSet::Reset(set);
  hxgl::ParticleSet::Init(set, allocator, heap);
  return set;
}

// Spawns `count` particles into group 0 of `set`, lets `fill` write each
// record, then times the set's step.
template <typename Fill>
void SpawnAndStep(benchmark::State& state, hxgl::ParticleSet* set, uint32_t count, Fill fill) {
  hxgl::ParticleGroup* particles = hxgl::ParticleSet::Group(set, 0);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < count; ++i) {
    hxgl::Particle* particle =
        hxgl::ParticleGroup::Spawn(particles, nullptr, identity, identity + 12, nullptr, 0.0f);
    if (particle == nullptr) {
      state.SkipWithError("the heap is too small");
      return;
    }
    fill(reinterpret_cast<uint8_t*>(particle));
  }
  for (auto _ : state) hxgl::ParticleSet::Step(set, kStepBenchDt);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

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
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  const float lifetime = 1e30f;
  SpawnAndStep(state, set, count, [&](uint8_t* record) {
    // The record's lifetime is written before the spawn's own update.
    std::memcpy(record + hxgl::kParticleLifetime, &lifetime, sizeof(lifetime));
  });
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

// The same step with an alpha-ramp curve operator (a byte wrapper around a
// linear ramp of the age) and force motion under gravity and drag; the
// plain loop does the same arithmetic on structure-of-arrays fields.
constexpr int32_t kBehaviourBenchMass = 112;
constexpr int32_t kBehaviourBenchDrag = 116;
constexpr int32_t kBehaviourBenchLevel = 120;
constexpr int32_t kBehaviourBenchPosition = 128;
constexpr int32_t kBehaviourBenchVelocity = 144;
constexpr float kBehaviourBenchRamp = 1e-6f;

void BM_ParticleSetStepWithBehaviour(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  description.nodes.push_back(datawriters::WrapperOperator(
      7, static_cast<int32_t>(hxgl::kParticleAlpha),
      datawriters::CurveOperator(0, kBehaviourBenchLevel, static_cast<int32_t>(hxgl::kParticleAge), -1, -1, 0.0f,
                                 datawriters::ParamCurveNode(0, {0.0f, kBehaviourBenchRamp, 1.0f, -1.0f}))));
  description.nodes.push_back(datawriters::LinkTable({0}));
  description.nodes.push_back(datawriters::FloatsNode(0, {0.0f, -9.8f, 0.0f, 0.0f}, 32));
  description.nodes.push_back(datawriters::NodeWithHeader(16, 2));
  description.nodes.push_back(datawriters::ForceMotion({2, 3}));
  datawriters::Xf1gParticleGroup group;
  group.capacityPerBlock = 4096;
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage | hxgl::kGroupGrowHeap;
  group.killFlags = hxgl::kKillAtLifeEnd;
  group.stride = 160;
  group.templateBytes = 160;
  group.slots[28] = kBehaviourBenchMass;
  group.slots[29] = kBehaviourBenchDrag;
  group.slots[9] = kBehaviourBenchPosition;
  group.slots[10] = kBehaviourBenchVelocity;
  group.operatorCount = 1;
  group.operators = 1;
  group.motion = 4;
  datawriters::AddParticleGroup(&description, group);
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  const float fields[3] = {1e30f, 2.0f, 0.1f};  // lifetime, mass, drag
  SpawnAndStep(state, set, count, [&](uint8_t* record) {
    std::memcpy(record + hxgl::kParticleLifetime, &fields[0], 4);
    std::memcpy(record + kBehaviourBenchMass, &fields[1], 4);
    std::memcpy(record + kBehaviourBenchDrag, &fields[2], 4);
  });
  hxgl::ParticleSet::Release(set, &allocator);
  hxgl::EffectHeap::Destroy(heap);
}
BENCHMARK(BM_ParticleSetStepWithBehaviour)->Arg(10000)->Arg(100000);

void BM_StructureOfArraysBehaviourStep(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  std::vector<float> age(count, 0.0f), level(count, 1.0f), mass(count, 2.0f), drag(count, 0.1f);
  std::vector<uint8_t> alpha(count, 255);
  std::vector<float> position(4 * size_t{count}, 0.0f), velocity(4 * size_t{count}, 0.0f);
  const float gravity[4] = {0.0f, -9.8f, 0.0f, 0.0f};
  for (auto _ : state) {
    for (uint32_t i = 0; i < count; ++i) {
      age[i] += kStepBenchDt;
      float u = kBehaviourBenchRamp * age[i];
      u = u <= 0.0f ? 0.0f : u >= 1.0f ? 1.0f : u;
      level[i] = 1.0f - u;
      alpha[i] = static_cast<uint8_t>(static_cast<int32_t>(level[i] * 255.0f));
      const float k = kStepBenchDt / mass[i];
      for (uint32_t c = 0; c < 4; ++c) {
        float& v = velocity[4 * size_t{i} + c];
        v += k * (mass[i] * gravity[c] - drag[i] * v);
        position[4 * size_t{i} + c] += kStepBenchDt * v;
      }
    }
    benchmark::DoNotOptimize(position.data());
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_StructureOfArraysBehaviourStep)->Arg(10000)->Arg(100000);

}  // namespace
