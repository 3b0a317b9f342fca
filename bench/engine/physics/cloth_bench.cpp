// Cloth updates: mass-spring grids of 8 x 8, 16 x 16 and 32 x 32 at rate
// 60 with 0, 1 and 4 sphere colliders; a 16 x 16 Verlet grid with 1 and 4
// relaxation passes; 50 models of 3 cloths of 64 particles; and a plain
// loop integrating the same particles under gravity only, the floor the
// ratios are read against. Counters: time per particle and per collider,
// the work buffer's peak against the reservation, allocations per update
// (expected 0). Skinned sheets of 64 and 256 vertices (4 iterations, 2
// sphere colliders) against skinning the same vertices alone, and
// ponytails of 4 and 12 joints against a plain loop integrating the same
// joints under gravity: time per vertex and per joint.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/cloth/cloth_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/physics/cloth/ponytail_object.h"
#include "engine/physics/cloth/skinned_cloth_object.h"
#include "engine/physics/cloth/verlet_cloth_object.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"

namespace {

namespace dw = datawriters;

// Measures cloth and ponytail updates and sets them against bare integration loops. The engine
// benchmarks share one pattern: describe the object in a spec, load it as a model, create a
// ClothSet over it, run one untimed update, then time a node sway followed by the work under test.
// The grid benchmarks do this by hand with a ClothGridFixture, while the skinned and ponytail ones
// go through ChainBenchModel. A CountingAllocator is switched on just for the timed loop, and its
// total is divided by the iteration count at the end.
constexpr float kClothBenchDt = 1.0f / 60.0f;

// Counts the allocations made while `counting` is set.
class CountingAllocator : public TestAllocator {
 public:
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    // Setup allocations pass through here uncounted, because the benchmarks set counting only
    // after the set exists and has had its first update.
    if (counting) ++allocations;
    return TestAllocator::AllocAligned(size, alignment, tag);
  }
  bool counting = false;
  int64_t allocations = 0;
};

// The node sways so that the frame inertia, the springs and the
// colliders all work every update.
void SwayNode(cloth_test::FakeModelAttachment* owner, int64_t update) {
  // Time comes from the update number, not from a clock, so the motion is the same on a fast and a
  // slow machine: update 60 is t = 1 second.
  const float t = static_cast<float>(update) * kClothBenchDt;
  owner->matrices[0] = cloth_test::Translation(8.0f * std::sin(3.0f * t), 0, 4.0f * std::sin(2.0f * t));
}

// Spreads the spheres evenly over the width, each in the middle of its share: width 70 with 4
// spheres gives x = 8.75, 26.25, 43.75 and 61.25, all at y = -42. The group is addressed as index
// 0, so this must be the first group added to the fixture. Call it before the record is built from
// the spec, since it fills the spec's group list. A count of 0 adds no group and leaves that list
// alone.
void AddSpheres(cloth_test::ClothGridFixture* fx, uint32_t count, float width, std::vector<uint32_t>* groups) {
  if (count == 0) return;
  std::vector<std::pair<uint32_t, int32_t>> items(count, {hxgl::CLOTH_SHAPE_SPHERE, 0});
  fx->attachments.AddGroup(1, items);
  for (uint32_t k = 0; k < count; ++k) {
    hxgl::S_MATRIX44 m = cloth_test::Translation(width * (static_cast<float>(k) + 0.5f) / static_cast<float>(count),
                                                 -0.6f * width, 9.0f);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 10.0f;
    *fx->attachments.Item(0, k) = {hxgl::CLOTH_SHAPE_SPHERE, 0, {}, m};
  }
  groups->push_back(0);
}

template <typename Object>
void Report(benchmark::State& state, const hxgl::ClothSet* set, const Object* object, uint32_t particles,
            uint32_t colliders, const CountingAllocator& allocator) {
  const double updates = static_cast<double>(state.iterations());
  // Seconds of one update shared out per particle and per collider.
  state.counters["time_per_particle"] =
      benchmark::Counter(updates * particles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // With no colliders the rate would be zero and its inverse infinite, so the counter is left out.
  if (colliders > 0) {
    state.counters["time_per_collider"] =
        benchmark::Counter(updates * colliders, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  // The peak is read from the live set, so Report has to run before the set is destroyed.
  state.counters["scratch_peak"] = static_cast<double>(set->workBuffer->peak);
  state.counters["scratch_reserved"] = static_cast<double>(object->scratchReservation);
  state.counters["allocs_per_update"] = static_cast<double>(allocator.allocations) / updates;
}

void BM_MassSpringUpdate(benchmark::State& state) {
  const auto side = static_cast<uint32_t>(state.range(0));
  const auto colliders = static_cast<uint32_t>(state.range(1));
  cloth_test::ClothGridFixture fx;
  CountingAllocator allocator;
  dw::ClothGridSpec spec;
  spec.shape = {side, side, 10.0f, 1, {}};
  spec.dragA = 0.1f;
  spec.dragB = 0.02f;
  // The grid has side particles 10 apart, hence side - 1 gaps: 8 particles span 70 units.
  AddSpheres(&fx, colliders, 10.0f * static_cast<float>(side - 1), &spec.attachmentGroups);
  if (!fx.Load({dw::ClothGridRecord(spec)})) {
    state.SkipWithError("the model was refused");
    return;
  }
  hxgl::ClothSet* set = hxgl::ClothSet::Create(&allocator, &fx.model, &fx.owner);
  hxgl::CClothObject* cloth = set != nullptr ? set->cloths[0] : nullptr;
  if (cloth == nullptr) {
    state.SkipWithError("no cloth");
    return;
  }
  int64_t update = 0;
  set->Update(kClothBenchDt);  // the reset
  // Clears what the first update used, so the reported peak covers the timed updates alone.
  set->workBuffer->peak = 0;
  allocator.counting = true;
  for (auto _ : state) {
    SwayNode(&fx.owner, ++update);
    set->Update(kClothBenchDt);
    benchmark::DoNotOptimize(cloth->positions[side * side - 1]);
  }
  allocator.counting = false;
  Report(state, set, cloth, side * side, colliders, allocator);
  hxgl::DestroyClothSet(set);
}
BENCHMARK(BM_MassSpringUpdate)
    ->ArgsProduct({{8, 16, 32}, {0, 1, 4}})
    ->Unit(benchmark::kMicrosecond);

void BM_VerletUpdate(benchmark::State& state) {
  const auto iterations = static_cast<uint8_t>(state.range(0));
  cloth_test::ClothGridFixture fx;
  CountingAllocator allocator;
  dw::VerletGridSpec spec;
  spec.shape = {16, 16, 10.0f, 1, {}};
  spec.dragA = 0.1f;
  spec.dragB = 0.02f;
  spec.stiffnessD = 0.5f;
  spec.iterations = iterations;
  if (!fx.Load({}, {dw::VerletGridRecord(spec)})) {
    state.SkipWithError("the model was refused");
    return;
  }
  hxgl::ClothSet* set = hxgl::ClothSet::Create(&allocator, &fx.model, &fx.owner);
  hxgl::CVerletClothObject* cloth = set != nullptr ? set->verlets[0] : nullptr;
  if (cloth == nullptr) {
    state.SkipWithError("no cloth");
    return;
  }
  int64_t update = 0;
  set->Update(kClothBenchDt);
  set->workBuffer->peak = 0;
  allocator.counting = true;
  for (auto _ : state) {
    SwayNode(&fx.owner, ++update);
    set->Update(kClothBenchDt);
    benchmark::DoNotOptimize(cloth->positions[255]);
  }
  allocator.counting = false;
  // The 256 is the 16 x 16 grid, fixed row included, and 0 colliders suppresses the per-collider
  // counter.
  Report(state, set, cloth, 256, 0, allocator);
  hxgl::DestroyClothSet(set);
}
BENCHMARK(BM_VerletUpdate)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// 50 models, each with 3 mass-spring cloths of 8 x 8 particles and one
// sphere: the whole batch per iteration (aim: under 2 ms).
void BM_FiftyModelsOfThreeCloths(benchmark::State& state) {
  cloth_test::ClothGridFixture fx;
  CountingAllocator allocator;
  dw::ClothGridSpec spec;
  spec.dragA = 0.1f;
  spec.dragB = 0.02f;
  // 70 is the width that BM_MassSpringUpdate works out for side 8. The record is built after this
  // call and loaded three times, so all three cloths refer to the same sphere group.
  AddSpheres(&fx, 1, 70.0f, &spec.attachmentGroups);
  const dw::M1gSimRecord record = dw::ClothGridRecord(spec);
  if (!fx.Load({record, record, record})) {
    state.SkipWithError("the model was refused");
    return;
  }
  std::vector<hxgl::ClothSet*> sets;
  // The fifty sets share one model and one owner, so a single SwayNode call moves them all, but
  // each set has its own simulation to update.
  for (int i = 0; i < 50; ++i) sets.push_back(hxgl::ClothSet::Create(&allocator, &fx.model, &fx.owner));
  for (hxgl::ClothSet* set : sets) set->Update(kClothBenchDt);
  int64_t update = 0;
  allocator.counting = true;
  for (auto _ : state) {
    SwayNode(&fx.owner, ++update);
    for (hxgl::ClothSet* set : sets) set->Update(kClothBenchDt);
  }
  allocator.counting = false;
  // One iteration updates all fifty sets, so this counts allocations per batch: a value of 1 would
  // mean one allocation across 150 cloths.
  state.counters["allocs_per_update"] =
      static_cast<double>(allocator.allocations) / static_cast<double>(state.iterations());
  for (hxgl::ClothSet* set : sets) hxgl::DestroyClothSet(set);
}
BENCHMARK(BM_FiftyModelsOfThreeCloths)->Unit(benchmark::kMicrosecond);

// The floor: the same particles under gravity only, semi-implicit Euler.
void BM_PlainGravityLoop(benchmark::State& state) {
  const auto side = static_cast<uint32_t>(state.range(0));
  std::vector<hxgl::S_VECTOR4> x(side * side, {0, 0, 0, 1}), v(side * side, {0, 0, 0, 0});
  const float h = kClothBenchDt;
  for (auto _ : state) {
    // Starting at side skips the first row, which stands for the fixed top row of a grid. The
    // counter below still divides by the full side * side, as Report does for the real cloths:
    // side 8 integrates 56 particles and is charged for 64.
    for (size_t i = side; i < x.size(); ++i) {
      // Velocity is updated before position, which is what makes the step semi-implicit. The first
      // step gives v.y = -16.33 and moves y by about -0.27.
      v[i].y -= 980.0f * h;
      x[i].x += v[i].x * h;
      x[i].y += v[i].y * h;
      x[i].z += v[i].z * h;
    }
    benchmark::DoNotOptimize(x.back());
  }
  state.counters["time_per_particle"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * side * side, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainGravityLoop)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// A model of one variation whose node map holds nodes 0..63, with the
// given ponytail and skinned records; the set over it with `owner`.
struct ChainBenchModel {
  bool Load(const std::vector<dw::M1gSimRecord>& ponytails, const std::vector<dw::M1gSimRecord>& skinned,
            CountingAllocator* allocator, cloth_test::FakeModelAttachment* owner,
            cloth_test::AttachmentTable* attachments) {
    cloth_test::ClothModelSpec spec;
    spec.nodeMaps = {{}};
    // The records built below name nodes by number, so every node they use must lie in 0..63.
    for (uint16_t i = 0; i < 64; ++i) spec.nodeMaps[0].push_back(i);
    spec.bones.resize(64);
    for (size_t k = 1; k < 64; ++k) spec.bones[k].translation = {k == 1 ? 0.0f : 5.0f, 0, 0, 1};
    spec.ponytailRecords = ponytails;
    spec.skinnedRecords = skinned;
    data = cloth_test::LoadClothModel(spec, allocator);
    if (data == nullptr) return false;
    attachments->HangOn(data);
    model.SetModelData(data);
    set = hxgl::ClothSet::Create(allocator, &model, owner);
    return set != nullptr;
  }
  // The reset, then `step` once per iteration after the node sways, with
  // the allocations counted.
  template <typename Step>
  void Run(benchmark::State& state, cloth_test::FakeModelAttachment* owner, CountingAllocator* allocator, Step step) {
    int64_t update = 0;
    set->Update(kClothBenchDt);
    set->workBuffer->peak = 0;
    allocator->counting = true;
    for (auto _ : state) {
      SwayNode(owner, ++update);
      step();
    }
    allocator->counting = false;
  }
  ~ChainBenchModel() {
    // The set was created over the model, and the model was given the data, so they are taken down
    // in that order.
    hxgl::DestroyClothSet(set);
    model.ReleaseResources();
    if (data != nullptr) data->Release();
  }
  hxgl::CModelData* data = nullptr;
  hxgl::CModelObject model;
  hxgl::ClothSet* set = nullptr;
};

// Two spheres of 10 cm under the cloth's node.
void AddChainSpheres(cloth_test::AttachmentTable* attachments, float width, std::vector<uint32_t>* groups) {
  attachments->AddGroup(1, {{hxgl::CLOTH_SHAPE_SPHERE, 0}, {hxgl::CLOTH_SHAPE_SPHERE, 0}});
  for (uint32_t k = 0; k < 2; ++k) {
    // Gives the same places as AddSpheres would for two spheres, a quarter and three quarters
    // along: width 70 puts them at x = 17.5 and 52.5. Here too the group must be the first in the
    // table.
    hxgl::S_MATRIX44 m = cloth_test::Translation(width * (0.25f + 0.5f * static_cast<float>(k)), -0.6f * width, 9.0f);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 10.0f;
    *attachments->Item(0, k) = {hxgl::CLOTH_SHAPE_SPHERE, 0, {}, m};
  }
  groups->push_back(0);
}

// A sheet of side x side strands hanging from nodes 1..side (the fixed top
// row), vertex i driving node i.
dw::SkinnedClothSpec SkinnedBenchSheet(uint32_t side) {
  dw::SkinnedClothSpec spec;
  spec.shape = {side, side, 10.0f, 1, {}};
  // The node map ends at 63, so larger sheets wrap round: with side 16, vertices 0, 64, 128 and
  // 192 all drive node 0.
  for (uint32_t i = 0; i < side * side; ++i) spec.drivenNodes.push_back(static_cast<int32_t>(i % 64));
  for (uint32_t c = 0; c < side; ++c) spec.skins.push_back({c, {{static_cast<int32_t>(c + 1), 1.0f}}});
  // The range runs from the first vertex below the top row to the last one, 8 to 63 for side 8,
  // which leaves the skinned top row out.
  spec.ranges = {{side, side * side - 1}};
  spec.dragA = 0.1f;
  spec.dragB = 0.02f;
  spec.stiffnessD = 0.5f;
  spec.iterations = 4;
  return spec;
}

void BM_SkinnedClothUpdate(benchmark::State& state) {
  const auto side = static_cast<uint32_t>(state.range(0));
  const bool skinningOnly = state.range(1) != 0;
  CountingAllocator allocator;
  cloth_test::FakeModelAttachment owner;
  cloth_test::AttachmentTable attachments;
  // Places the nodes that carry the top row 10 units apart, matching the spacing of the sheet.
  // SwayNode writes only matrices[0], so it leaves these as set here.
  for (uint32_t c = 0; c < side; ++c) owner.matrices[c + 1] = cloth_test::Translation(10.0f * c, 0, 0);
  dw::SkinnedClothSpec spec = SkinnedBenchSheet(side);
  AddChainSpheres(&attachments, 10.0f * static_cast<float>(side - 1), &spec.attachmentGroups);
  // Declared after the allocator, the owner and the attachments, so it is destroyed before them;
  // its destructor still tears down a set that was created with all three.
  ChainBenchModel model;
  if (!model.Load({}, {dw::SkinnedClothRecord(spec)}, &allocator, &owner, &attachments) ||
      model.set->skinned[0] == nullptr) {
    state.SkipWithError("no skinned cloth");
    return;
  }
  hxgl::CSkinnedClothObject* cloth = model.set->skinned[0];
  const uint32_t n = side * side;
  std::vector<hxgl::S_VECTOR4> positions(n), directions(n);
  model.Run(state, &owner, &allocator, [&] {
    // Both modes run on the same loaded cloth and have had the same first full update. This one
    // writes the skinned result to the local buffers, which are allocated before counting starts.
    if (skinningOnly) {
      cloth->SkinVertices(positions.data(), directions.data(), nullptr);
    } else {
      model.set->Update(kClothBenchDt);
    }
    benchmark::DoNotOptimize(cloth->positions[n - 1]);
  });
  Report(state, model.set, cloth, n, 2, allocator);
}
BENCHMARK(BM_SkinnedClothUpdate)
    ->ArgsProduct({{8, 16}, {0, 1}})
    ->ArgNames({"side", "skinning_only"})
    ->Unit(benchmark::kMicrosecond);

void BM_PonytailUpdate(benchmark::State& state) {
  const auto joints = static_cast<uint32_t>(state.range(0));
  CountingAllocator allocator;
  cloth_test::FakeModelAttachment owner;
  cloth_test::AttachmentTable attachments;
  dw::PonytailSpec spec;
  // Joint k is tied to node k + 1, so the longest tail here uses nodes 1 to 12 and stays inside
  // the node map.
  for (uint32_t k = 0; k < joints; ++k) spec.joints.push_back({static_cast<int32_t>(k + 1), 5.0f, 1.0f, 1.0f});
  spec.airDrag = 0.1f;
  spec.bendStiffnessY = spec.bendStiffnessZ = spec.twistStiffness = 0.1f;
  ChainBenchModel model;
  if (!model.Load({dw::PonytailRecord(spec)}, {}, &allocator, &owner, &attachments) ||
      model.set->ponytails[0] == nullptr) {
    state.SkipWithError("no ponytail");
    return;
  }
  hxgl::CPonytailObject* tail = model.set->ponytails[0];
  model.Run(state, &owner, &allocator, [&] {
    model.set->Update(kClothBenchDt);
    benchmark::DoNotOptimize(tail->joints[joints - 1].frame);
  });
  const double updates = static_cast<double>(state.iterations());
  // Report divides by particles and colliders, so the ponytail fills in its own counters, keeping
  // the same names for the scratch and allocation figures.
  state.counters["time_per_joint"] =
      benchmark::Counter(updates * joints, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["scratch_peak"] = static_cast<double>(model.set->workBuffer->peak);
  state.counters["scratch_reserved"] = static_cast<double>(tail->scratchReservation);
  state.counters["allocs_per_update"] = static_cast<double>(allocator.allocations) / updates;
}
BENCHMARK(BM_PonytailUpdate)->Arg(4)->Arg(12)->Unit(benchmark::kMicrosecond);

// The floor of the ponytails: the same joint ends under gravity only.
void BM_PlainJointLoop(benchmark::State& state) {
  const auto joints = static_cast<uint32_t>(state.range(0));
  std::vector<hxgl::S_VECTOR4> x(joints, {0, 0, 0, 1}), v(joints, {0, 0, 0, 0});
  const float h = kClothBenchDt;
  for (auto _ : state) {
    // Unlike BM_PlainGravityLoop, this integrates every joint, with no fixed row to skip, and
    // moves y alone. The counter therefore divides by exactly the number of joints processed.
    for (uint32_t k = 0; k < joints; ++k) {
      v[k].y -= 980.0f * h;
      x[k].y += v[k].y * h;
    }
    benchmark::DoNotOptimize(x.back());
  }
  state.counters["time_per_joint"] = benchmark::Counter(static_cast<double>(state.iterations()) * joints,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainJointLoop)->Arg(4)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
