// ParticleSet::Step over one quad group of 10,000 and 100,000 live
// particles (age, the end-of-life test and the seed slot; no operators),
// against a plain structure-of-arrays loop doing the same age-and-kill
// work. Items are particles, so the rates read as particles per second.
// Then a smoothed trail group stepped under force motion, and a chain's
// cull and draw building with its subdivision grid, and a nested-emitter
// group whose particles emit short-lived quads that hold them, each at
// 10,000 particles against the same count of plain quads.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/effect/chain_particle_group.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/particle_vertex_writer.h"
#include "engine/effect/trail_particle_group.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/xf1g_node_writer.h"
#include "tools/data_writers/xf1g_writer.h"

namespace {

// Each engine benchmark writes a particle set description, turns it into a live set inside a local
// buffer, spawns its particles by hand and times one part of the work on them. The step benchmarks
// share SpawnAndStep, which keeps spawning and field writes outside the timed loop. The chain and
// quad benchmarks share CullAndBuildLoop, which steps nothing and rebuilds the draw list from
// unchanging particles. The set lives in the storage vector and is given the effect heap, so
// teardown releases the set first and destroys the heap after it.
constexpr uint32_t kStepBenchHeapBytes = 64u << 20;
// A fixed step of a sixtieth of a second, used by the plain loops too, so both sides advance age
// and motion by the same amount.
constexpr float kStepBenchDt = 1.0f / 60.0f;

// The set block of `description` in `storage`, made ready as an effect
// makes its copy.
hxgl::ParticleSet* ReadySet(const datawriters::Xf1gSet& description, std::vector<__uint128_t>* storage,
                            TestAllocator* allocator, hxgl::EffectBlockHeader* heap) {
  const std::vector<uint8_t> bytes = datawriters::BuildXf1gSet(description);
  // The 128-bit elements give the block 16-byte alignment, and the extra one covers a partial
  // tail: 40 bytes take 3 elements, and 48 bytes take 4. The set is used in place, so the caller
  // must keep this vector alive and unresized until the set is released.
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
    // The matrix's last four floats, starting at identity + 12, are (0, 0, 0, 1), so the same
    // array also serves as a position at the origin.
    hxgl::Particle* particle =
        hxgl::ParticleGroup::Spawn(particles, nullptr, identity, identity + 12, nullptr, 0.0f);
    if (particle == nullptr) {
      state.SkipWithError("the heap is too small");
      // Returning here skips only the timing; the caller still goes on to release the set and the
      // heap.
      return;
    }
    // The callback runs after Spawn has returned, so its values replace whatever the spawn left in
    // those fields. It is called once per particle in spawn order, which the callbacks that keep
    // their own counter rely on.
    fill(reinterpret_cast<uint8_t*>(particle));
  }
  for (auto _ : state) hxgl::ParticleSet::Step(set, kStepBenchDt);
  // Counting the spawned number for every step is right only while no spawned particle dies, which
  // the callers ensure with a lifetime of 1e30.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_ParticleSetStep(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  datawriters::Xf1gParticleGroup group;
  // The particles span several blocks: at 4096 to a block, 10,000 need 3 and 100,000 need 25.
  group.capacityPerBlock = 4096;
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage | hxgl::kGroupGrowHeap;
  group.killFlags = hxgl::kKillAtLifeEnd;
  group.slots[hxgl::PARTICLE_SLOT_SEED] = 96;
  datawriters::AddParticleGroup(&description, group);
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  // The end-of-life test still runs for each particle on each step, but an age that grows by 1/60
  // never comes near this value, so the load stays constant.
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
  // The loop below may lower count, so the item rate uses the number it started with.
  const uint32_t start = count;
  for (auto _ : state) {
    // The index advances only when an element survives. A removed element is overwritten by the
    // last one, which has not been tested yet: with 5 live and index 2 expired, element 4 moves to
    // 2, the count becomes 4 and index 2 is tested again.
    for (uint32_t i = 0; i < count;) {
      age[i] += kStepBenchDt;
      // The age is scaled up slightly and compared in double precision, so a lifetime of 1.0 ends
      // at an age of about 0.999988.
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
// These are byte offsets into the particle record and must not overlap: mass, drag and level are
// one float each, while position and velocity take 16 bytes each and start on multiples of 16.
// Velocity ends at 160, which is the stride the group declares.
constexpr int32_t kBehaviourBenchDrag = 116;
constexpr int32_t kBehaviourBenchLevel = 120;
constexpr int32_t kBehaviourBenchPosition = 128;
constexpr int32_t kBehaviourBenchVelocity = 144;
// The ramp is slow enough to stay short of its end: after 6,000 steps the age is 100, the ramp is
// at 0.0001 and the level at 0.9999.
constexpr float kBehaviourBenchRamp = 1e-6f;

void BM_ParticleSetStepWithBehaviour(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  // The description refers to nodes by their place in this list, so the push order matters: 0 is
  // the operator, 1 the table that links to it, 2 the gravity vector, 3 the header node and 4 the
  // force motion that names 2 and 3. Inserting a node means renumbering those links and the
  // group's fields.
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
  // The record must reach to the end of the velocity, 144 + 16 bytes; a new field past that needs
  // both the stride and the template size raised.
  group.stride = 160;
  group.templateBytes = 160;
  // A slot holds the record offset where the engine finds that value, so these four entries tie
  // the motion to the offsets that the fill callback and the constants use.
  group.slots[28] = kBehaviourBenchMass;
  group.slots[29] = kBehaviourBenchDrag;
  group.slots[9] = kBehaviourBenchPosition;
  group.slots[10] = kBehaviourBenchVelocity;
  group.operatorCount = 1;
  // Node 1 is the link table, not the operator itself; the motion below is named directly as node
  // 4.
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
      // The clamp keeps the level within 0 to 1, so the byte conversion cannot overflow. At an age
      // of 500,000 the ramp and the level are both 0.5, and alpha is 127 because the cast
      // truncates 127.5.
      u = u <= 0.0f ? 0.0f : u >= 1.0f ? 1.0f : u;
      level[i] = 1.0f - u;
      alpha[i] = static_cast<uint8_t>(static_cast<int32_t>(level[i] * 255.0f));
      // Dividing by the mass once here turns the force below into a velocity change.
      const float k = kStepBenchDt / mass[i];
      for (uint32_t c = 0; c < 4; ++c) {
        float& v = velocity[4 * size_t{i} + c];
        v += k * (mass[i] * gravity[c] - drag[i] * v);
        // Position uses the velocity just updated. In the first step the vertical velocity goes
        // from 0 to -9.8 / 60, about -0.163, and the position to about -0.0027.
        position[4 * size_t{i} + c] += kStepBenchDt * v;
      }
    }
    benchmark::DoNotOptimize(position.data());
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_StructureOfArraysBehaviourStep)->Arg(10000)->Arg(100000);

// A smoothed trail of 8 points (a point every two steps) on every particle,
// moved by force motion under gravity; compare BM_ParticleSetStepWithBehaviour
// (the same motion on plain quads).
constexpr int32_t kTrailBenchPosition = 64;
// Velocity starts at 400, and mass and drag follow it directly, so the record ends at 424, the
// stride set below.
constexpr int32_t kTrailBenchVelocity = 400;
constexpr int32_t kTrailBenchMass = 416;
constexpr int32_t kTrailBenchDrag = 420;

void BM_ParticleSetStepTrails(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  // With no operator and no link table the gravity vector is node 0 here, so the motion names
  // nodes 0 and 1 and is itself node 2.
  description.nodes.push_back(datawriters::FloatsNode(0, {0.0f, -9.8f, 0.0f, 0.0f}, 32));
  description.nodes.push_back(datawriters::NodeWithHeader(16, 2));
  description.nodes.push_back(datawriters::ForceMotion({0, 1}));
  datawriters::Xf1gParticleGroup group;
  group.kind = 4;
  group.capacityPerBlock = 4096;
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage | hxgl::kGroupGrowHeap;
  group.killFlags = hxgl::kKillAtLifeEnd;
  group.stride = 424;
  group.templateBytes = 424;
  group.slots[9] = kTrailBenchPosition;
  group.slots[10] = kTrailBenchVelocity;
  group.slots[28] = kTrailBenchMass;
  group.slots[29] = kTrailBenchDrag;
  group.motion = 2;
  group.program = {{16, 0}};
  // The interval of two steps is 1/30 of a second, so eight points reach back about a quarter of a
  // second. It is derived from the step, so a different step length keeps the same number of steps
  // per point.
  datawriters::SetTrailFields(&group, {hxgl::kTrailSmooth, 8, 2.0f * kStepBenchDt, 0.5f, 0.5f, -1});
  datawriters::AddParticleGroup(&description, group);
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  const float fields[5] = {1e30f, 1.0f, 0.1f, 2.0f, 0.1f};  // lifetime, strength, width, mass, drag
  uint32_t i = 0;
  SpawnAndStep(state, set, count, [&](uint8_t* record) {
    std::memcpy(record + hxgl::kParticleLifetime, &fields[0], 4);
    // Strength and width have no named offsets here; 88 and 92 must match the trail record's own
    // layout.
    std::memcpy(record + 88, &fields[1], 4);
    std::memcpy(record + 92, &fields[2], 4);
    std::memcpy(record + kTrailBenchMass, &fields[3], 4);
    std::memcpy(record + kTrailBenchDrag, &fields[4], 4);
    // Each particle leaves at the same speeds, 1 sideways and 5 upwards, but its heading turns by
    // 0.01 radians from the one before, so about 628 particles make a full circle.
    const float velocity[4] = {std::cos(0.01f * static_cast<float>(i)), 5.0f, std::sin(0.01f * static_cast<float>(i)), 0};
    std::memcpy(record + kTrailBenchVelocity, velocity, sizeof(velocity));
    ++i;
  });
  hxgl::ParticleSet::Release(set, &allocator);
  hxgl::EffectHeap::Destroy(heap);
}
BENCHMARK(BM_ParticleSetStepTrails)->Arg(10000);

// 10,000 nested particles, each following its matrix with its transform
// and running one nested emitter at 0.6 births a second into a quad group
// whose particles hold it and live half a second (about 3,000 of them);
// compare BM_ParticleSetStep at 10,000 (plain quads). Items are the
// nested particles.
void BM_ParticleSetStepNested(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  datawriters::Xf1gParticleGroup child;
  child.capacityPerBlock = 4096;
  child.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage | hxgl::kGroupGrowHeap;
  child.killFlags = hxgl::kKillAtLifeEnd | hxgl::kKillByOwner;
  // The owner slot at 112 holds a pointer, and its 8 bytes bring the record to 120. The kill flags
  // need that slot, since they end a child by its owner as well as by its age.
  child.stride = 120;
  child.templateBytes = 120;
  child.slots[hxgl::PARTICLE_SLOT_OWNER] = 112;
  child.slots[28] = static_cast<int32_t>(hxgl::kParticleLifetime);  // SpawnValueA: the life
  child.program = {{4, 0}, {5, 1}};
  // The order of the three additions is fixed by their links: the spawner needs the child group's
  // index, and the nested group needs both.
  const uint32_t childAt = datawriters::AddParticleGroup(&description, child);
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(childAt);
  // The constant 0.5 is the child's life in seconds, carried to the lifetime field through slot 28
  // above.
  spawner.expressions = {{36, datawriters::ExprOp(0, {datawriters::ExprF(1.0f)})},
                         {64, datawriters::ExprOp(0, {datawriters::ExprF(0.5f)})}};
  const uint32_t spawnerAt = datawriters::AddSpawner(&description, spawner);
  datawriters::Xf1gParticleGroup group = datawriters::NestedGroupOf(hxgl::kNestedKind, 4096, {0.6f});
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage | hxgl::kGroupGrowHeap;
  datawriters::Xf1gNested nested;
  datawriters::Xf1gNestedEmitter emitter;
  emitter.flags = hxgl::kNestedRatePerSecond;
  emitter.spawners = {spawnerAt};
  nested.emitters = {emitter};
  nested.spawners = {spawnerAt};
  nested.children = {childAt};
  datawriters::AddNestedGroup(&description, group, nested);
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  uint32_t i = 0;
  SpawnAndStep(state, set, count, [&](uint8_t* record) {
    // Spread the accumulators so the births fall evenly over the steps.
    const float accumulator = static_cast<float>(i++ % 100) / 100.0f;
    // At 0.6 births a second a step adds 0.01, so with starts from 0.00 to 0.99 about one particle
    // in a hundred gives birth on each step. That is 100 births a step, each living 30 steps,
    // hence the 3,000 live quads.
    std::memcpy(record + hxgl::kNestedLayout.states + 8, &accumulator, 4);
  });
  hxgl::ParticleSet::Release(set, &allocator);
  hxgl::EffectHeap::Destroy(heap);
}
BENCHMARK(BM_ParticleSetStepNested)->Arg(10000);

// Cull and draw building: a chain of 10,000 particles along a helix whose
// own side axes turn by 1.2 radians from one particle to the next (facing
// rule 1, subdivision limits 4 and 4: a grid of cells on every segment),
// against 10,000 camera-facing quads. Items are particles.
class BenchCollector : public hxgl::IEffectEngine {
 public:
  // This stands in for the display list: items are kept in the order the cull reports them, with
  // no sorting by depth, and their next pointers stay null until the cull is over.
  void Register(void* item, float depth) override { items.push_back({item, nullptr, nullptr, depth}); }
  std::vector<hxgl::DisplayListItem> items;
};

// The vertices argument sizes the staging buffer, so it must cover the most that one build can
// write for the whole set.
void CullAndBuildLoop(benchmark::State& state, hxgl::ParticleSet* set, uint32_t count, uint32_t vertices) {
  hxgl::CCamera base;
  // The camera sits at the origin and looks down negative z, where both callers place their
  // particles, from z = -20 to about -120 at 10,000.
  base.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.5f, 0.5f, 500.0f, 1.0f, 0.0f);
  hxgl::CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  std::vector<uint8_t> staging(size_t{vertices} * hxgl::kEffectVertexBytes);
  // One command per particle and 16 to spare, so the capacity holds even if no two particles share
  // a command.
  std::vector<hxgl::FrameDrawCommand> commands(count + 16);
  hxgl::DisplayListFrame frame{};
  // The frame is filled in by hand and only borrows the two vectors, which therefore must not be
  // resized while it is in use.
  frame.staging = staging.data();
  frame.vertexBufferBytes = static_cast<uint32_t>(staging.size());
  frame.commands = commands.data();
  frame.commandCapacity = static_cast<uint32_t>(commands.size());
  frame.camera.VertexWriterTable = hxgl::VertexWriterTable;
  frame.camera.ShadingVariantMap = hxgl::ShadingVariantMap;
  frame.camera.BillboardMatrix = base.params.view;
  hxgl::EffectRenderContext::SetCamera(&frame.camera, base.params.view);
  hxgl::EffectRenderContext context;
  hxgl::EffectRenderContext::Init(&context, nullptr);
  hxgl::ParticleGroup* group = hxgl::ParticleSet::Group(set, 0);
  BenchCollector collector;
  collector.items.reserve(count);
  for (auto _ : state) {
    // Clearing keeps the reserved memory, so later passes do not pay for growing the vector.
    collector.items.clear();
    hxgl::OpsOf(group).CullAndCollect(group, &collector, &camera);
    // Linking waits until collection is finished, because a growing vector could move its elements
    // and leave the pointers dangling. Writing the bound as i + 1 keeps an empty vector from
    // wrapping around, and the last item keeps its null next pointer as the end of the chain.
    for (size_t i = 0; i + 1 < collector.items.size(); ++i) collector.items[i].next = &collector.items[i + 1];
    // If the cull rejects everything there is no first element, so the builder gets a null list.
    hxgl::BuildDrawList(&context, collector.items.empty() ? nullptr : collector.items.data(), &frame,
                        frame.commandCapacity);
    benchmark::DoNotOptimize(staging.data());
  }
  state.counters["vertices"] = static_cast<double>(frame.vertexCount);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_ChainGridCullAndBuild(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  datawriters::Xf1gParticleGroup group;
  group.kind = hxgl::kChainKind;
  // The growth flag is left out here, so one block has to hold the whole chain and its capacity is
  // the particle count itself.
  group.capacityPerBlock = count;
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage;
  group.stride = hxgl::kChainParticleBytes;
  group.templateBytes = hxgl::kChainParticleBytes;
  // The defaults begin at byte 4 of the record, so each index below is the record offset less 4:
  // the command at 32 is written at index 28.
  group.defaults.assign(hxgl::kChainParticleBytes - 4, 0);
  group.defaults[28] = 5;                             // the callback command at 32
  group.defaults[hxgl::kChainLimitS - 4] = 4;
  group.defaults[hxgl::kChainLimitT - 4] = 4;
  std::memset(group.defaults.data() + hxgl::kChainColour - 4, 0xFF, 4);
  group.defaults[hxgl::kChainFacingRule - 4] = 1;
  group.program = {{0, 8}, {16, 2}};
  datawriters::AddChainGroup(&description, group, {});
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  hxgl::ParticleGroup* chain = hxgl::ParticleSet::Group(set, 0);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < count; ++i) {
    hxgl::Particle* particle = hxgl::ParticleGroup::Spawn(chain, nullptr, identity, identity + 12, nullptr, 0.0f);
    if (particle == nullptr) {
      state.SkipWithError("the chain's block is too small");
      return;
    }
    auto* record = reinterpret_cast<uint8_t*>(particle);
    // Each particle turns 0.3 radians around a circle of radius 2, so about 21 make one turn,
    // while z moves away by 0.01.
    const float a = 0.3f * static_cast<float>(i);
    const float position[4] = {2.0f * std::cos(a), 2.0f * std::sin(a), -20.0f - 0.01f * static_cast<float>(i), 1.0f};
    const float width = 0.2f;
    // Four times the helix angle gives the 1.2 radian twist between neighbours. The axis has unit
    // length and lies in the xy plane.
    const float side[4] = {std::cos(4.0f * a), std::sin(4.0f * a), 0.0f, 0.0f};
    std::memcpy(record + hxgl::kChainSideAxis, side, sizeof(side));
    std::memcpy(record + hxgl::kChainPosition, position, sizeof(position));
    std::memcpy(record + hxgl::kChainWidth, &width, sizeof(width));
  }
  // The staging buffer allows 48 vertices per particle for the subdivided segments, 480,000 at a
  // count of 10,000. Raising the subdivision limits means checking this allowance again.
  CullAndBuildLoop(state, set, count, 48 * count);
  hxgl::ParticleSet::Release(set, &allocator);
  hxgl::EffectHeap::Destroy(heap);
}
BENCHMARK(BM_ChainGridCullAndBuild)->Arg(10000);

void BM_QuadCullAndBuild(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(kStepBenchHeapBytes, &allocator);
  datawriters::Xf1gSet description;
  datawriters::Xf1gParticleGroup group;
  // As for the chain, a single block holds all the quads, so block layout does not differ between
  // the two.
  group.capacityPerBlock = count;
  group.flags = hxgl::kGroupRunning | hxgl::kGroupDeferStorage;
  datawriters::AddParticleGroup(&description, group);
  std::vector<__uint128_t> storage;
  hxgl::ParticleSet* set = ReadySet(description, &storage, &allocator, heap);
  hxgl::ParticleGroup* quads = hxgl::ParticleSet::Group(set, 0);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < count; ++i) {
    hxgl::Particle* particle = hxgl::ParticleGroup::Spawn(quads, nullptr, identity, identity + 12, nullptr, 0.0f);
    if (particle == nullptr) {
      state.SkipWithError("the block is too small");
      return;
    }
    auto* record = reinterpret_cast<uint8_t*>(particle);
    const float a = 0.3f * static_cast<float>(i);
    // The centres follow the same helix as the chain's positions, so both benchmarks cull
    // particles at the same distances from the camera.
    const float centre[4] = {2.0f * std::cos(a), 2.0f * std::sin(a), -20.0f - 0.01f * static_cast<float>(i), 1.0f};
    const float size[2] = {0.2f, 0.2f};
    const uint32_t colour = 0xFFFFFFFFu;
    // The quad record's offsets are written as plain numbers: a 16-byte centre at 80, two floats
    // of size at 52 and a 4-byte colour at 48. They must follow any change to that layout.
    std::memcpy(record + 80, centre, sizeof(centre));
    std::memcpy(record + 52, size, sizeof(size));
    std::memcpy(record + 48, &colour, sizeof(colour));
  }
  // A quad needs just its four corners, so this buffer is a twelfth of the chain's.
  CullAndBuildLoop(state, set, count, 4 * count);
  hxgl::ParticleSet::Release(set, &allocator);
  hxgl::EffectHeap::Destroy(heap);
}
BENCHMARK(BM_QuadCullAndBuild)->Arg(10000);

}  // namespace
