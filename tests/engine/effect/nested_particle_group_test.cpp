// Nested particle groups (kinds 3 and 8): emission by rate with the
// carried fraction, children released with their parent's record, freeing
// when idle, liveness through the children, the transform following the
// particle, inner events, mesh containers, and the loader's checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/attachment_transform.h"
#include "engine/effect/collision_shape.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/mesh_particle_group.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_init_program.h"
#include "engine/effect/particle_placement.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_spawner.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/me1g_writer.h"
#include "tools/data_writers/xf1g_mesh_group_writer.h"

namespace hxgl {
namespace {

using datawriters::ExprF;
using datawriters::ExprOp;

constexpr uint32_t kNestedTestHeapBytes = 1 << 16;
constexpr float kNestedIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct NestedSetup {
  uint32_t kind = kNestedKind;
  float rate = 10.0f;
  uint32_t emitterFlags = kNestedRatePerSecond;
  uint8_t killFlags = 0;
  bool childOwned = true;  // the children hold the particle's transform
  uint32_t spawnerFlags = 0;
  bool childCollides = false;  // the child has collision information
};

// One nested group (list C's only group) with one nested emitter at a
// point, one spawner of one particle a birth, one quad child group.
// The group's particles hold their owner in the owner slot at byte 112
// (init operation 4) and are killed with it.
void HeldByOwner(datawriters::Xf1gParticleGroup* group) {
  group->slots[PARTICLE_SLOT_OWNER] = 112;
  group->program = {{4, 0}};
  group->killFlags = kKillByOwner;
}

datawriters::Xf1gSet NestedSetOf(const NestedSetup& s, uint32_t* childNode = nullptr,
                                 uint32_t* spawnerNode = nullptr) {
  datawriters::Xf1gSet set;
  datawriters::Xf1gParticleGroup child = test::QuadGroupOf(64);
  child.stride = 120;
  child.templateBytes = 120;
  if (s.childCollides) {
    // The information's header, then a sphere shape node.
    datawriters::Xf1gNode info;
    info.bytes.assign(52, 0);
    const int32_t sphere = COLLISION_SHAPE_SPHERE;
    std::memcpy(&info.bytes[16 + 4], &sphere, 4);
    child.collisionInfo = static_cast<int32_t>(set.nodes.size());
    set.nodes.push_back(info);
  }
  if (s.childOwned) {
    HeldByOwner(&child);
  }
  const uint32_t childAt = datawriters::AddParticleGroup(&set, child);
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(childAt);
  spawner.flags = s.spawnerFlags;
  spawner.inheritFactor = 1.0f;
  spawner.expressions.push_back({36, ExprOp(0, {ExprF(1.0f)})});
  const uint32_t spawnerAt = datawriters::AddSpawner(&set, spawner);
  datawriters::Xf1gParticleGroup group = datawriters::NestedGroupOf(s.kind, 16, {s.rate});
  group.killFlags = s.killFlags;
  datawriters::Xf1gNested nested;
  datawriters::Xf1gNestedEmitter emitter;
  emitter.flags = s.emitterFlags | (s.kind == kNestedQuadKind ? kNestedQuadState : 0);
  emitter.spawners = {spawnerAt};
  nested.emitters = {emitter};
  nested.spawners = {spawnerAt};
  nested.children = {childAt};
  datawriters::AddNestedGroup(&set, group, nested);
  if (childNode != nullptr) *childNode = childAt;
  if (spawnerNode != nullptr) *spawnerNode = spawnerAt;
  return set;
}

XF1G_FAULT_ID NestedLoadFault(const datawriters::Xf1gSet& set) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  file.groups[0].emitters[0].set = set;
  const std::vector<uint8_t> bytes = datawriters::BuildXf1g(file);
  return CEffectData::CheckImage(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

class NestedGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(kNestedTestHeapBytes, &allocator_); }
  void TearDown() override {
    if (object_ != nullptr) object_->Release();
    if (data_ != nullptr) data_->Release();
    EffectHeap::Destroy(heap_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  void Build(const NestedSetup& setup) {
    BuildFrom(NestedSetOf(setup));
    kind_ = setup.kind;
  }
  void BuildFrom(const datawriters::Xf1gSet& set) {
    datawriters::Xf1gFile file = test::EffectFileOf({1});
    file.groups[0].emitters[0].set = set;
    XF1G_FAULT_ID fault = XF1G_OK;
    data_ = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator_, &fault);
    ASSERT_EQ(fault, XF1G_OK);
    object_ = CEffectObject::Create(&allocator_, data_, heap_);
    ASSERT_NE(object_, nullptr);
    effect_ = static_cast<CParticleEffect*>(object_->GetGroup(0)->GetEmitter(0));
  }
  ParticleSet* Set() { return effect_->GetParticleSet(); }
  ParticleGroup* Nested() { return ParticleSet::Group(Set(), 0); }
  ParticleGroup* Child() { return NestedChildOf(Nested(), 0); }
  const NestedLayout& Layout() const { return NestedLayoutOf(kind_); }
  Particle* SpawnNested() {
    return ParticleGroup::Spawn(Nested(), nullptr, kNestedIdentity, kNestedIdentity + 12, nullptr, 0.0f);
  }
  static uint32_t LiveOf(ParticleGroup* group) {
    uint32_t live = 0;
    for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) live += pool->liveCount;
    return live;
  }
  AttachmentTransform* TransformOf(Particle* particle) { return NestedTransformOf(Nested(), particle); }
  void Step(float dt) { ParticleSet::Step(Set(), dt); }

  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
  CEffectData* data_ = nullptr;
  CEffectObject* object_ = nullptr;
  CParticleEffect* effect_ = nullptr;
  uint32_t kind_ = kNestedKind;
};

TEST_F(NestedGroupTest, RateTenOverAQuarterSecondEmitsTwoThenThree) {
  for (const uint32_t kind : {kNestedKind, kNestedQuadKind}) {
    SCOPED_TRACE(kind);
    TearDown();
    object_ = nullptr;
    data_ = nullptr;
    SetUp();
    NestedSetup setup;
    setup.kind = kind;
    Build(setup);
    Particle* particle = SpawnNested();
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(LiveOf(Child()), 0u);
    Step(0.25f);
    EXPECT_EQ(LiveOf(Child()), 2u);
    Step(0.25f);
    EXPECT_EQ(LiveOf(Child()), 5u);
    // Every child holds the particle's transform; the particle its state.
    EXPECT_EQ(TransformOf(particle)->UseCount, 6u);
    EXPECT_EQ(TransformOf(particle)->TransformKind, 1);
    // Counting reaches the children through their parent only.
    uint32_t live = 0;
    uint32_t bytes = 0;
    ParticleSet::CountParticles(Set(), &live, &bytes);
    EXPECT_EQ(live, 6u);
  }
}

TEST_F(NestedGroupTest, ChildrenReleaseInTheStepTheirParentsRecordIsFreed) {
  Build({});
  Particle* particle = SpawnNested();
  ASSERT_NE(particle, nullptr);
  test::SetParticleValue(particle, Layout().lifetime, 0.6f);
  NestedFieldsOf(Nested())->KillFlags |= kKillAtLifeEnd;
  Step(0.25f);
  Step(0.25f);
  ASSERT_EQ(LiveOf(Child()), 5u);
  Step(0.25f);
  EXPECT_EQ(LiveOf(Nested()), 0u);
  EXPECT_EQ(test::ParticleValue<int16_t>(particle, Layout().transform + 4), 2);
  EXPECT_EQ(LiveOf(Child()), 0u);
  EXPECT_FALSE(ParticleSet::IsAlive(Set()));
}

TEST_F(NestedGroupTest, IdleParticlesAreFreedEarlyWithKillBitFive) {
  struct Case {
    const char* name;
    float rate;
    uint8_t killFlags;
    uint32_t liveAfter;
  };
  const Case cases[] = {
      {"no rate, no children: freed", 0.0f, kKillWhenIdle, 0},
      {"no rate without the bit: kept", 0.0f, 0, 1},
      {"a rate left: kept", 10.0f, kKillWhenIdle, 1},
  };
  for (const uint32_t kind : {kNestedKind, kNestedQuadKind}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(kind);
      TearDown();
      object_ = nullptr;
      data_ = nullptr;
      SetUp();
      NestedSetup setup;
      setup.kind = kind;
      setup.rate = c.rate;
      setup.killFlags = c.killFlags;
      Build(setup);
      Particle* particle = SpawnNested();
      ASSERT_NE(particle, nullptr);
      // A long life: only idleness can free it.
      test::SetParticleValue(particle, Layout().lifetime, 100.0f);
      Step(0.25f);
      EXPECT_EQ(LiveOf(Nested()), c.liveAfter);
    }
  }
}

TEST_F(NestedGroupTest, AliveWhileAnyChildLivesWithoutOwnParticles) {
  NestedSetup setup;
  setup.childOwned = false;
  Build(setup);
  Particle* particle = SpawnNested();
  ASSERT_NE(particle, nullptr);
  Step(0.25f);
  ASSERT_EQ(LiveOf(Child()), 2u);
  // The particle loses its live bit: freed in the next pass.
  particle->state = static_cast<uint16_t>(particle->state & ~kParticleLive);
  Step(0.25f);
  EXPECT_EQ(LiveOf(Nested()), 0u);
  EXPECT_EQ(LiveOf(Child()), 2u);  // no owner slot: nothing to release
  EXPECT_TRUE(OpsOf(Nested()).IsAlive(Nested()));
  EXPECT_TRUE(ParticleSet::IsAlive(Set()));
  ParticleGroup::Reset(Child());
  EXPECT_FALSE(OpsOf(Nested()).IsAlive(Nested()));
}

// A nested particle's transform follows its matrix: zero velocity on the
// first follow, then the matrix's rate of change, which children inherit.
TEST_F(NestedGroupTest, TheTransformFollowsTheParticlesMatrix) {
  NestedSetup setup;
  setup.rate = 4.0f;
  setup.spawnerFlags = kSpawnerInheritVelocity;
  Build(setup);
  Particle* particle = SpawnNested();
  ASSERT_NE(particle, nullptr);
  AttachmentTransform* transform = TransformOf(particle);
  EXPECT_EQ(transform->NodeSourceA, reinterpret_cast<uint8_t*>(particle) + Layout().matrix);
  for (float v : transform->VelocityMatrix) EXPECT_EQ(v, 0.0f);
  // The first step still sees age 0: it follows afresh.
  Step(0.5f);
  for (float v : transform->VelocityMatrix) EXPECT_EQ(v, 0.0f);
  ParticleSpawner* spawner = NestedSpawnerOf(Nested(), 0);
  EXPECT_EQ(spawner->InheritedVelocity[0], 0.0f);
  test::SetParticleValue(particle, Layout().matrix + 48, 1.0f);  // +1 in x
  Step(0.5f);
  EXPECT_FLOAT_EQ(transform->VelocityMatrix[12], 2.0f);
  EXPECT_FLOAT_EQ(transform->CurrentMatrix[12], 1.0f);
  EXPECT_FLOAT_EQ(transform->InverseMatrix[12], -1.0f);
  // The children born in that step take the particle's motion.
  EXPECT_EQ(LiveOf(Child()), 4u);
  EXPECT_FLOAT_EQ(spawner->InheritedVelocity[0], 2.0f);
  // Without movement the next step gives no velocity.
  Step(0.5f);
  EXPECT_FLOAT_EQ(transform->VelocityMatrix[12], 0.0f);
}

TEST_F(NestedGroupTest, InnerEventsReachTheChildrenAndColourSetsTheLevels) {
  Build({});
  ASSERT_NE((Child()->Flags & kGroupRunning), 0u);
  // Sub-code 7 carrying "stop every child group" (0x93, element 255).
  uint64_t block[4] = {0xFF009300u, 0, 0, 0};
  OpsOf(Nested()).HandleEvent(Nested(), 0x00009307u, reinterpret_cast<uint64_t>(block));
  EXPECT_EQ((Child()->Flags & kGroupRunning), 0u);
  // Colour id 15 under 0x95 sets the particles' level slots (here on the
  // state's spare word and the age, which nothing else touches meanwhile).
  Nested()->SlotOffset[PARTICLE_SLOT_RED_LEVEL] = 332;
  Nested()->SlotOffset[PARTICLE_SLOT_RED_LEVEL + 3] = 320;
  Particle* particle = SpawnNested();
  ASSERT_NE(particle, nullptr);
  ParamBlock param{};
  param.id = 15;
  param.Value = 0x80FF0000u;  // alpha 128, red 255
  OpsOf(Nested()).HandleEvent(Nested(), 0x00009506u, reinterpret_cast<uint64_t>(&param));
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, 332), 1.0f);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, 320), LevelFromColourByte(128));
  Nested()->SlotOffset[PARTICLE_SLOT_RED_LEVEL] = -1;
  Nested()->SlotOffset[PARTICLE_SLOT_RED_LEVEL + 3] = -1;
}

// Two levels: a kind-3 group whose children are kind-8 particles that
// hold it and emit quads that hold them. When the top particle's record is
// freed, both levels below go in the same step.
TEST_F(NestedGroupTest, ReleaseCascadesThroughANestedChild) {
  datawriters::Xf1gSet set;
  datawriters::Xf1gParticleGroup quads = test::QuadGroupOf(64);
  quads.stride = 120;
  quads.templateBytes = 120;
  HeldByOwner(&quads);
  const uint32_t quadsAt = datawriters::AddParticleGroup(&set, quads);
  datawriters::Xf1gSpawner toQuads;
  toQuads.targetGroup = static_cast<int32_t>(quadsAt);
  toQuads.expressions.push_back({36, ExprOp(0, {ExprF(1.0f)})});
  const uint32_t toQuadsAt = datawriters::AddSpawner(&set, toQuads);
  datawriters::Xf1gParticleGroup middle = datawriters::NestedGroupOf(kNestedQuadKind, 16, {10.0f});
  middle.stride = 392;
  middle.templateBytes = 392;
  middle.defaults.resize(388, 0);
  middle.slots[PARTICLE_SLOT_OWNER] = 384;
  middle.program.push_back({4, 0});
  middle.killFlags = kKillByOwner;
  datawriters::Xf1gNested inner;
  datawriters::Xf1gNestedEmitter innerEmitter;
  innerEmitter.flags = kNestedRatePerSecond | kNestedQuadState;
  innerEmitter.spawners = {toQuadsAt};
  inner.emitters = {innerEmitter};
  inner.spawners = {toQuadsAt};
  inner.children = {quadsAt};
  const uint32_t middleAt = datawriters::AddNestedGroup(&set, middle, inner);
  datawriters::Xf1gSpawner toMiddle;
  toMiddle.targetGroup = static_cast<int32_t>(middleAt);
  toMiddle.expressions.push_back({36, ExprOp(0, {ExprF(1.0f)})});
  const uint32_t toMiddleAt = datawriters::AddSpawner(&set, toMiddle);
  datawriters::Xf1gNested outer;
  datawriters::Xf1gNestedEmitter outerEmitter;
  outerEmitter.spawners = {toMiddleAt};
  outer.emitters = {outerEmitter};
  outer.spawners = {toMiddleAt};
  outer.children = {middleAt};
  datawriters::AddNestedGroup(&set, datawriters::NestedGroupOf(kNestedKind, 4, {10.0f}), outer);
  BuildFrom(set);
  if (HasFatalFailure()) return;

  Particle* top = SpawnNested();
  ASSERT_NE(top, nullptr);
  test::SetParticleValue(top, kNestedLayout.lifetime, 0.6f);
  NestedFieldsOf(Nested())->KillFlags |= kKillAtLifeEnd;
  ParticleGroup* middleGroup = Child();
  ParticleGroup* quadGroup = NestedChildOf(middleGroup, 0);
  Step(0.25f);
  Step(0.25f);
  EXPECT_EQ(LiveOf(middleGroup), 5u);
  EXPECT_GT(LiveOf(quadGroup), 0u);
  Step(0.25f);
  EXPECT_EQ(LiveOf(Nested()), 0u);
  EXPECT_EQ(LiveOf(middleGroup), 0u);
  EXPECT_EQ(LiveOf(quadGroup), 0u);
  EXPECT_FALSE(ParticleSet::IsAlive(Set()));
}

// A fade that ends frees the nested group's heap blocks; children kept in
// a stand-alone pool must not outlive the records that own them.
TEST_F(NestedGroupTest, AnEndedFadeReleasesChildrenBeforeFreeingTheirOwners) {
  datawriters::Xf1gSet set;
  datawriters::Xf1gParticleGroup inner = datawriters::NestedGroupOf(kNestedKind, 4, {0.0f});
  inner.stride = 352;
  inner.templateBytes = 352;
  inner.defaults.resize(348, 0);
  inner.slots[PARTICLE_SLOT_OWNER] = 344;
  inner.program.push_back({4, 0});
  inner.killFlags = kKillByOwner;
  const uint32_t innerAt = datawriters::AddNestedGroup(&set, inner, {});
  datawriters::Xf1gSpawner toInner;
  toInner.targetGroup = static_cast<int32_t>(innerAt);
  toInner.expressions.push_back({36, ExprOp(0, {ExprF(1.0f)})});
  const uint32_t toInnerAt = datawriters::AddSpawner(&set, toInner);
  datawriters::Xf1gParticleGroup top = datawriters::NestedGroupOf(kNestedKind, 4, {4.0f});
  top.flags |= kGroupDeferStorage | kGroupGrowHeap;
  datawriters::Xf1gNested outer;
  datawriters::Xf1gNestedEmitter emitter;
  emitter.flags = kNestedRatePerSecond;
  emitter.spawners = {toInnerAt};
  outer.emitters = {emitter};
  outer.spawners = {toInnerAt};
  outer.children = {innerAt};
  datawriters::AddNestedGroup(&set, top, outer);
  BuildFrom(set);
  ASSERT_NE(SpawnNested(), nullptr);
  test::SetParticleValue(Nested()->FirstBlock->UsedHead(), kNestedLayout.lifetime, 100.0f);
  Step(0.25f);
  Step(0.25f);
  ASSERT_EQ(LiveOf(Child()), 2u);
  Set()->FadeActive = 1;
  Set()->FadeMode = 1;
  Set()->FadeDuration = 0.01f;
  Set()->FadeElapsed = 0.0f;
  Step(0.25f);
  EXPECT_EQ(Nested()->FirstBlock, nullptr);
  EXPECT_EQ(LiveOf(Child()), 0u);
  EXPECT_EQ(Set()->FadeActive, 0);
}

class NestedTestResource : public CEffectCollisionResource {
 public:
  void AttachProxy(uint32_t) override {}
  void DetachProxy(uint32_t) override {}
  void Destroy() override {}
};

// A nested group with no collision information of its own still uses
// collision while a child does.
TEST_F(NestedGroupTest, CollisionIsActiveThroughAChild) {
  NestedSetup setup;
  setup.childCollides = true;
  Build(setup);
  NestedTestResource resource;
  EXPECT_FALSE(OpsOf(Nested()).IsCollisionActive(Nested()));
  OpsOf(Nested()).SetCollisionResource(Nested(), &resource);
  EXPECT_TRUE(OpsOf(Child()).IsCollisionActive(Child()));
  EXPECT_TRUE(OpsOf(Nested()).IsCollisionActive(Nested()));
  EXPECT_TRUE(effect_->UsesCollision());
  OpsOf(Nested()).SetCollisionResource(Nested(), nullptr);
  EXPECT_FALSE(OpsOf(Nested()).IsCollisionActive(Nested()));
}

// A copy shares no storage with its source: its nested group and its
// children start empty and run on their own; the source is untouched.
TEST_F(NestedGroupTest, ACopyStartsEmptyAndRunsOnItsOwn) {
  Build({});
  ASSERT_NE(SpawnNested(), nullptr);
  Step(0.25f);
  ASSERT_EQ(LiveOf(Child()), 2u);
  CEffect* copy = effect_->Clone(object_->GetGroup(0), &allocator_, heap_);
  ASSERT_NE(copy, nullptr);
  ParticleSet* copied = static_cast<CParticleEffect*>(copy)->GetParticleSet();
  ParticleGroup* nested = ParticleSet::Group(copied, 0);
  ParticleGroup* child = NestedChildOf(nested, 0);
  ASSERT_NE(child, Child());
  EXPECT_EQ(LiveOf(nested), 0u);
  EXPECT_EQ(LiveOf(child), 0u);
  ASSERT_NE(ParticleGroup::Spawn(nested, nullptr, kNestedIdentity, kNestedIdentity + 12, nullptr, 0.0f), nullptr);
  ParticleSet::Step(copied, 0.25f);
  EXPECT_EQ(LiveOf(child), 2u);
  EXPECT_EQ(LiveOf(Child()), 2u);
  copy->Destroy();
  Step(0.25f);
  EXPECT_EQ(LiveOf(Child()), 5u);
}

// Spread births (bit 6): the accumulator's rest gives the latest birth's
// delay; the children are advanced by their delays at birth.
TEST_F(NestedGroupTest, SpreadBirthsAreAdvancedByTheirDelays) {
  NestedSetup setup;
  setup.rate = 10.0f;
  setup.emitterFlags = kNestedRatePerSecond | kNestedSpread;
  Build(setup);
  Particle* particle = SpawnNested();
  ASSERT_NE(particle, nullptr);
  Step(0.25f);  // 2.5: births at delays 0.1 + 0.05 and 0.05 (q 0.1, rest 0.5)
  ASSERT_EQ(LiveOf(Child()), 2u);
  std::vector<float> ages;
  for (EffectRecordPool* pool = Child()->FirstBlock; pool != nullptr; pool = pool->Next()) {
    for (EffectRecordHeader* r = pool->UsedHead(); r != nullptr; r = r->next) {
      ages.push_back(test::ParticleValue<float>(r, kParticleAge));
    }
  }
  std::sort(ages.begin(), ages.end());
  ASSERT_EQ(ages.size(), 2u);
  // Each child: its delay at birth plus the children's own step of 0.25.
  EXPECT_NEAR(ages[0], 0.05f + 0.25f, 1e-5f);
  EXPECT_NEAR(ages[1], 0.15f + 0.25f, 1e-5f);
}

// Spread births from a carried fraction alone: the step adds no amount, so
// there is nothing to spread them over; they come unadvanced, never at a
// time made of a division by zero.
TEST_F(NestedGroupTest, SpreadBirthsFromTheCarriedFractionAloneAreNotAdvanced) {
  NestedSetup setup;
  setup.rate = 0.0f;
  setup.emitterFlags = kNestedRatePerSecond | kNestedSpread;
  Build(setup);
  Particle* particle = SpawnNested();
  ASSERT_NE(particle, nullptr);
  test::SetParticleValue(particle, kNestedLayout.states + 8, 2.5f);
  Step(0.25f);
  ASSERT_EQ(LiveOf(Child()), 2u);
  for (EffectRecordPool* pool = Child()->FirstBlock; pool != nullptr; pool = pool->Next()) {
    for (EffectRecordHeader* r = pool->UsedHead(); r != nullptr; r = r->next) {
      EXPECT_FLOAT_EQ(test::ParticleValue<float>(r, kParticleAge), 0.25f);
    }
  }
}

// A child's frame turned by its spawner's orientation mode towards the
// new point: mode 1 puts z along the step (y kept upright unless the step
// runs along y), mode 2 keeps y and puts z along the step's part across it.
TEST(NestedChildFrameTest, OrientationModesTurnTheFrameTowardsThePoint) {
  S_MATRIX44 base;
  std::memcpy(&base, kNestedIdentity, sizeof base);
  SetMatrixRow(&base, 3, {5.0f, 6.0f, 7.0f, 1.0f});
  struct Case {
    const char* name;
    uint32_t flags;
    S_VECTOR4 d;
    S_VECTOR4 rows[3];
  };
  const Case cases[] = {
      {"mode 0 keeps the frame", 0, {1, 0, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
      {"mode 1 along x", 1, {2, 0, 0, 0}, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}},
      {"mode 1 along y", 1, {0, 3, 0, 0}, {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}}},
      {"mode 2 across y", 2, {1, 1, 0, 0}, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}},
      {"mode 2 along y keeps z", 2, {0, 1, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
      {"a step too short", 1, {1e-4f, 0, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const S_MATRIX44 turned = TurnSpawnFrame(c.flags | kSpawnerInheritVelocity, base, c.d);
    for (uint32_t r = 0; r < 3; ++r) {
      const S_VECTOR4 row = MatrixRow(turned, r);
      EXPECT_NEAR(row.x, c.rows[r].x, 1e-6f) << r;
      EXPECT_NEAR(row.y, c.rows[r].y, 1e-6f) << r;
      EXPECT_NEAR(row.z, c.rows[r].z, 1e-6f) << r;
    }
    const S_VECTOR4 place = MatrixRow(turned, 3);
    EXPECT_EQ(place.x, 5.0f);
    EXPECT_EQ(place.z, 7.0f);
  }
}

TEST(NestedGroupLoadTest, NestedGroupsLoadAndRefuseWhatTheyCannotRun) {
  EXPECT_EQ(NestedLoadFault(NestedSetOf({})), XF1G_OK);
  NestedSetup quad;
  quad.kind = kNestedQuadKind;
  EXPECT_EQ(NestedLoadFault(NestedSetOf(quad)), XF1G_OK);

  struct Case {
    const char* name;
    datawriters::Xf1gSet set;
    XF1G_FAULT_ID fault;
  };
  std::vector<Case> cases;
  {
    // The child is also one of the set's groups: it would run twice.
    uint32_t child = 0;
    datawriters::Xf1gSet set = NestedSetOf({}, &child);
    set.lists[2].push_back(child);
    cases.push_back({"a child that is a set group", set, XF1G_BAD_GROUP_RECORD});
  }
  {
    // The nested group its own child: every operation would recurse.
    uint32_t child = 0;
    datawriters::Xf1gSet set = NestedSetOf({}, &child);
    const uint32_t nested = set.lists[2][0];
    for (datawriters::Xf1gNode& node : set.nodes) {
      for (datawriters::Xf1gLink& link : node.links) {
        if (link.target == child && node.bytes.size() == 4) link.target = nested;
      }
    }
    cases.push_back({"a group that is its own child", set, XF1G_BAD_GROUP_RECORD});
  }
  {
    // The emission state past the particle.
    datawriters::Xf1gSet set = NestedSetOf({});
    for (datawriters::Xf1gNode& node : set.nodes) {
      if (node.bytes.size() == datawriters::kXf1gNestedEmitterBytes) node.bytes[12] = 5;
    }
    cases.push_back({"an emission state past the particle", set, XF1G_BAD_NODE});
  }
  {
    // The spawner aims at a group the nested group does not run.
    uint32_t spawner = 0;
    datawriters::Xf1gSet set = NestedSetOf({}, nullptr, &spawner);
    const uint32_t other = datawriters::AddParticleGroup(&set, test::QuadGroupOf(4));
    for (datawriters::Xf1gLink& link : set.nodes[spawner].links) {
      if (link.at == 32) link.target = other;
    }
    cases.push_back({"a spawner aiming outside the children", set, XF1G_BAD_SPAWNER_RECORD});
  }
  {
    // Kind 3 runs only the strip layout (2).
    datawriters::Xf1gSet set;
    datawriters::Xf1gParticleGroup group = datawriters::NestedGroupOf(kNestedKind, 4, {0.0f});
    group.program = {{0, 7}};
    datawriters::AddNestedGroup(&set, group, {});
    cases.push_back({"another kind's layout", set, XF1G_BAD_PROGRAM});
  }
  {
    // A nested group without its layout: its transform would be stale.
    datawriters::Xf1gSet set;
    datawriters::Xf1gParticleGroup group = datawriters::NestedGroupOf(kNestedKind, 4, {0.0f});
    group.program = {{1, 8}};
    datawriters::AddNestedGroup(&set, group, {});
    cases.push_back({"no layout", set, XF1G_BAD_PROGRAM});
  }
  for (const uint32_t kind : {kNestedKind, kNestedQuadKind}) {
    // A slot on the transform's use count: a copy there at birth would let
    // the group free a record its children still hold.
    datawriters::Xf1gParticleGroup probe = datawriters::NestedGroupOf(kind, 4, {0.0f});
    probe.slots[28] = static_cast<int32_t>(NestedLayoutOf(kind).transform + 8);
    datawriters::Xf1gSet own;
    datawriters::AddNestedGroup(&own, probe, {});
    cases.push_back({kind == kNestedKind ? "a slot on kind 3's use count" : "a slot on kind 8's use count", own,
                     XF1G_BAD_SLOT});
  }
  {
    // Kind 8's layout reads its frame table link at record byte 580: a
    // record laid there would move the link under it.
    NestedSetup setup;
    setup.kind = kNestedQuadKind;
    datawriters::Xf1gSet set = NestedSetOf(setup);
    set.nodes[set.lists[2][0]].bytes.resize(kNestedGroupBytes);
    cases.push_back({"a record on kind 8's frame table link", set, XF1G_BAD_NODE});
  }
  {
    // The frame table it links to is read in place: not inside a record
    // the run time writes (here the child group's run-time words).
    uint32_t child = 0;
    NestedSetup setup;
    setup.kind = kNestedQuadKind;
    datawriters::Xf1gSet set = NestedSetOf(setup, &child);
    set.nodes[set.lists[2][0]].links.push_back({kLayoutTrailAppearance, child, 440});
    cases.push_back({"kind 8's frame table inside a group record", set, XF1G_BAD_NODE});
  }
  for (const int levels : {8, 9}) {
    // Eight levels of nesting run; a ninth is refused.
    datawriters::Xf1gSet set;
    uint32_t inner = datawriters::AddNestedGroup(&set, datawriters::NestedGroupOf(kNestedKind, 1, {0.0f}), {});
    for (int level = 1; level < levels; ++level) {
      datawriters::Xf1gNested nested;
      nested.children = {inner};
      inner = datawriters::AddNestedGroup(&set, datawriters::NestedGroupOf(kNestedKind, 1, {0.0f}), nested);
    }
    cases.push_back({levels == 8 ? "eight levels" : "nesting too deep", set,
                     levels == 8 ? XF1G_OK : XF1G_BAD_GROUP_RECORD});
  }
  {
    // An emission state on the owner pointer: the emitter's accumulator
    // would be written over the address the group follows.
    datawriters::Xf1gSet set;
    datawriters::Xf1gParticleGroup group = datawriters::NestedGroupOf(kNestedKind, 4, {0.0f});
    group.stride = 360;
    group.templateBytes = 360;
    group.defaults.resize(356, 0);
    group.slots[PARTICLE_SLOT_OWNER] = 344;
    datawriters::Xf1gNested nested;
    datawriters::Xf1gNestedEmitter emitter;
    emitter.stateIndex = 1;
    nested.emitters = {emitter};
    datawriters::AddNestedGroup(&set, group, nested);
    cases.push_back({"an emission state on the owner slot", set, XF1G_BAD_SLOT});
  }
  {
    // An emitter naming a spawner its group does not run.
    uint32_t child = 0;
    datawriters::Xf1gSet set = NestedSetOf({}, &child);
    datawriters::Xf1gSpawner stray;
    stray.targetGroup = static_cast<int32_t>(child);
    const uint32_t strayAt = datawriters::AddSpawner(&set, stray);
    // The emitter's own spawner table is the one its byte 20 links to.
    uint32_t table = 0;
    for (const datawriters::Xf1gNode& node : set.nodes) {
      if (node.bytes.size() != datawriters::kXf1gNestedEmitterBytes) continue;
      for (const datawriters::Xf1gLink& link : node.links) {
        if (link.at == 20) table = link.target;
      }
    }
    ASSERT_NE(table, 0u);
    set.nodes[table].links[0].target = strayAt;
    cases.push_back({"an emitter's spawner outside its group's table", set, XF1G_BAD_NODE});
  }
  {
    // More emitters than the particle holds emission states: the idle
    // test would read past the particle.
    datawriters::Xf1gSet set;
    datawriters::Xf1gNested nested;
    nested.emitters = {datawriters::Xf1gNestedEmitter{}, datawriters::Xf1gNestedEmitter{}};
    datawriters::AddNestedGroup(&set, datawriters::NestedGroupOf(kNestedKind, 4, {0.0f}), nested);
    cases.push_back({"emitters past the particle's states", set, XF1G_BAD_GROUP_RECORD});
  }
  {
    // One child run by two nested groups: it would be stepped twice.
    uint32_t child = 0;
    datawriters::Xf1gSet set = NestedSetOf({}, &child);
    datawriters::Xf1gNested second;
    second.children = {child};
    datawriters::AddNestedGroup(&set, datawriters::NestedGroupOf(kNestedKind, 4, {0.0f}), second);
    cases.push_back({"a child shared by two nested groups", set, XF1G_BAD_GROUP_RECORD});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NestedLoadFault(c.set), c.fault);
  }
}

class NestedMeshTest : public test::GfxDeviceTest {};

TEST_F(NestedMeshTest, KindThreeForwardsTheMeshContainerAndKindEightDoesNot) {
  ASSERT_NE(MakeDevice(), nullptr);
  TestAllocator allocator;
  datawriters::Me1gMesh mesh;
  mesh.elements.push_back({0, 0, 2, 0, 0});
  mesh.vertexCount = 3;
  mesh.stride = 12;
  mesh.indexCount = 3;
  const std::vector<uint8_t> file = datawriters::BuildMe1g({mesh}, {{0, 3, 0, 3, 0, 3}});
  CByteArrayInputStream stream;
  stream.Open(file.data(), static_cast<uint32_t>(file.size()));
  CEffectMeshContainer* container = CEffectMeshContainer::CreateFromStream(device_, &stream, &allocator);
  ASSERT_NE(container, nullptr);
  EffectBlockHeader* heap = EffectHeap::Create(kNestedTestHeapBytes, &allocator);
  for (const uint32_t kind : {kNestedKind, kNestedQuadKind}) {
    SCOPED_TRACE(kind);
    datawriters::Xf1gSet set;
    datawriters::Xf1gParticleGroup meshGroup = test::QuadGroupOf(4);
    meshGroup.stride = 192;
    meshGroup.templateBytes = 192;
    const uint32_t child = datawriters::AddMeshParticleGroup(&set, meshGroup, datawriters::Xf1gMeshGroup{});
    datawriters::Xf1gNested nested;
    nested.children = {child};
    datawriters::AddNestedGroup(&set, datawriters::NestedGroupOf(kind, 4, {0.0f}), nested);
    test::LiveParticleSet live(set, &allocator, heap);
    ASSERT_TRUE(live.Initialised());
    ParticleSet::ForEachGroup(live.set(), [&](ParticleGroup* group) { OpsOf(group).SetMeshContainer(group, container); });
    ParticleGroup* meshChild = NestedChildOf(live.group(), 0);
    EXPECT_EQ(MeshGroupContainer(meshChild), kind == kNestedKind ? container : nullptr);
    if (kind == kNestedKind) {
      // A byte copy of the set forgets the file's run-time words: its mesh
      // child takes one use of the container it shares, not two.
      struct alignas(16) CopyUnit {
        uint8_t bytes[16];
      };
      const size_t bytes = datawriters::BuildXf1gSet(set).size();
      std::vector<CopyUnit> copy(bytes / sizeof(CopyUnit) + 1);
      std::memcpy(copy.data(), live.set(), bytes);
      auto* copied = reinterpret_cast<ParticleSet*>(copy.data());
      const int32_t held = container->GetRefCount();
      ParticleSet::ForgetFileReferences(copied);
      EXPECT_EQ(container->GetRefCount(), held + 1);
      ParticleGroup* copiedNested = ParticleSet::Group(copied, 0);
      OpsOf(copiedNested).SetMeshContainer(copiedNested, nullptr);
      EXPECT_EQ(container->GetRefCount(), held);
    }
    EXPECT_EQ(OpsOf(live.group()).VerticesPerParticle(live.group()), 0u);
    OpsOf(live.group()).SetMeshContainer(live.group(), nullptr);
  }
  EffectHeap::Destroy(heap);
  container->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
}  // namespace hxgl
