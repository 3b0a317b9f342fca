#include "engine/effect/particle_emitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/effect_container.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/attached_point_words.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_placement.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_spawner.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/xf1g_node_writer.h"

namespace hxgl {
namespace {

using datawriters::ExprArg;
using datawriters::ExprF;
using datawriters::ExprOp;

constexpr uint32_t kEmitterTestHeapBytes = 1 << 16;
constexpr uint32_t kEmitterTestPositionSlot = 112;
constexpr uint32_t kEmitterTestMatrixSlot = 128;

ExprArg EmitterConst(float f) { return ExprOp(0, {ExprF(f)}); }

// A quad group whose particles keep their world position (slot 6) from
// placement 0 and the spawn matrix (slot 5) from placement 8.
datawriters::Xf1gParticleGroup EmitterTestGroup() {
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(64);
  group.stride = 192;
  group.templateBytes = 192;
  group.slots[6] = kEmitterTestPositionSlot;
  group.slots[5] = kEmitterTestMatrixSlot;
  group.program = {{1, 0}, {1, 8}};
  return group;
}

struct EmitterTestSetup {
  uint32_t emitterFlags = kEmitterActive;
  float intensity = 1.0f;
  datawriters::Xf1gEmitterShape shape;
  bool withTemplate = false;
  float count = 1.0f;
  uint32_t spawnerFlags = 0;
  uint32_t lifeRange = 0;
  uint32_t frameRange = 0;
  bool withTransform = false;  // a ring program as the particle transform
  std::vector<std::pair<uint32_t, float>> constants;  // more expressions: (link offset, value)
  std::vector<datawriters::Xf1gNode> operators;        // the emitter's field operators
  datawriters::Xf1gParticleGroup group = EmitterTestGroup();
};

datawriters::Xf1gSet EmitterTestSet(const EmitterTestSetup& s) {
  datawriters::Xf1gSet set;
  const uint32_t group = datawriters::AddParticleGroup(&set, s.group);
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(group);
  spawner.flags = s.spawnerFlags;
  spawner.lifeBase = 30;
  spawner.lifeRange = s.lifeRange;
  spawner.frameRange = s.frameRange;
  spawner.expressions.push_back({36, EmitterConst(s.count)});
  for (const auto& [at, value] : s.constants) spawner.expressions.push_back({at, EmitterConst(value)});
  if (s.withTransform) {
    // translation (BatchIndex, 0, BatchCount): compose rows 0..2 identity
    // through copies of literals, row 3 from the record's batch words.
    using datawriters::ExprMatrixLiteral;
    using datawriters::ExprN;
    using datawriters::ExprO;
    using datawriters::ExprVectorLiteral;
    const ExprArg row3 = ExprOp(19, {ExprOp(1, {ExprO(156)}), EmitterConst(0), ExprOp(1, {ExprO(152)}), ExprF(1)});
    spawner.expressions.push_back(
        {40, ExprOp(12, {ExprOp(0, {ExprOp(1, {ExprVectorLiteral({1, 0, 0, 0})})}),
                         ExprOp(0, {ExprOp(1, {ExprVectorLiteral({0, 1, 0, 0})})}),
                         ExprOp(0, {ExprOp(1, {ExprVectorLiteral({0, 0, 1, 0})})}), row3})});
  }
  const uint32_t spawnerNode = datawriters::AddSpawner(&set, spawner);
  datawriters::Xf1gParticleEmitter emitter;
  emitter.flags = s.emitterFlags;
  emitter.intensityDefault = s.intensity;
  emitter.shape = s.shape;
  emitter.withTemplate = s.withTemplate;
  emitter.children = {spawnerNode};
  for (const datawriters::Xf1gNode& op : s.operators) {
    emitter.operators.push_back(static_cast<uint32_t>(set.nodes.size()));
    set.nodes.push_back(op);
  }
  datawriters::AddParticleEmitter(&set, emitter);
  return set;
}

class ParticleEmitterTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(kEmitterTestHeapBytes, &allocator_); }
  void TearDown() override {
    Unload();
    EffectHeap::Destroy(heap_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // Gives back what Build made, so that a case of a table can build again.
  void Unload() {
    if (object_ != nullptr) object_->Release();
    if (data_ != nullptr) data_->Release();
    object_ = nullptr;
    data_ = nullptr;
  }

  ParticleSet* Build(const datawriters::Xf1gSet& set) {
    datawriters::Xf1gFile file = test::EffectFileOf({1});
    file.groups[0].emitters[0].set = set;
    XF1G_FAULT_ID fault = XF1G_OK;
    data_ = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator_, &fault);
    EXPECT_EQ(fault, XF1G_OK);
    if (data_ == nullptr) return nullptr;
    object_ = CEffectObject::Create(&allocator_, data_, heap_);
    if (object_ == nullptr) return nullptr;
    effect_ = static_cast<CParticleEffect*>(object_->GetGroup(0)->GetEmitter(0));
    return effect_->GetParticleSet();
  }
  ParticleEmitter* Emitter() { return ParticleSet::Emitter(effect_->GetParticleSet(), 0); }
  ParticleSpawner* Spawner() { return ParticleSet::Spawner(effect_->GetParticleSet(), 0); }
  uint32_t Live() {
    uint32_t live = 0;
    uint32_t bytes = 0;
    effect_->CountParticles(&live, &bytes);
    return live;
  }
  std::vector<S_VECTOR4> Positions() {
    std::vector<S_VECTOR4> out;
    ParticleGroup* group = ParticleSet::Group(effect_->GetParticleSet(), 0);
    for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
      for (EffectRecordHeader* r = pool->UsedHead(); r != nullptr; r = r->next) {
        out.push_back(test::ParticleValue<S_VECTOR4>(r, kEmitterTestPositionSlot));
      }
    }
    std::sort(out.begin(), out.end(), [](const S_VECTOR4& a, const S_VECTOR4& b) { return a.x < b.x; });
    return out;
  }

  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
  CEffectData* data_ = nullptr;
  CEffectObject* object_ = nullptr;
  CParticleEffect* effect_ = nullptr;
};

TEST_F(ParticleEmitterTest, ModesTurnIntensityIntoBirths) {
  const struct Case {
    const char* name;
    uint32_t mode;
    float intensity;
    std::vector<uint32_t> births;
  } cases[] = {
      {"per step 2.5", 0, 2.5f, {2, 3, 2, 3}},
      {"30 per second at 60 steps", kEmitterModePerSecond, 30.0f, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterTestSetup setup;
    setup.emitterFlags = kEmitterActive | c.mode;
    setup.intensity = c.intensity;
    ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
    uint32_t before = Live();
    for (uint32_t expected : c.births) {
      effect_->Advance(1.0f / 60.0f);
      EXPECT_EQ(Live() - before, expected);
      before = Live();
    }
    Unload();
  }
}

TEST_F(ParticleEmitterTest, AmountsBelowOneAreCarried) {
  ASSERT_NE(Build(EmitterTestSet({})), nullptr);
  ParticleEmitter::EmitAmount(Emitter(), 0.99f, 0.0f);
  EXPECT_EQ(Live(), 0u);
  EXPECT_FLOAT_EQ(Emitter()->Accumulator, 0.99f);
  ParticleEmitter::EmitAmount(Emitter(), 0.02f, 0.0f);
  EXPECT_EQ(Live(), 1u);
}

TEST_F(ParticleEmitterTest, SpreadBirthsMoveBackAlongTheFrame) {
  EmitterTestSetup setup;
  setup.emitterFlags = kEmitterActive | kEmitterSpread;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  // The frame moves by (60, 0, 0) per second.
  Emitter()->Transform.VelocityMatrix[12] = 60.0f;
  ParticleEmitter::EmitAmount(Emitter(), 4.0f, 1.0f / 60.0f);
  const std::vector<S_VECTOR4> p = Positions();
  ASSERT_EQ(p.size(), 4u);
  const float expected[4] = {-0.75f, -0.5f, -0.25f, 0.0f};  // t = 3/240 .. 0
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i].x, expected[i], 1e-5f);

  // Two births carried in the fraction while the step asks for none: born
  // where they are, not spread over an interval of dt / 0.
  Emitter()->Accumulator = 2.5f;
  ParticleEmitter::EmitAmount(Emitter(), 0.0f, 1.0f / 60.0f);
  const std::vector<S_VECTOR4> carried = Positions();
  ASSERT_EQ(carried.size(), 6u);
  for (size_t i = 4; i < carried.size(); ++i) EXPECT_FLOAT_EQ(carried[i].x, 0.0f);
}

TEST_F(ParticleEmitterTest, EndToEndBirthsLieOnTheShape) {
  EmitterTestSetup setup;
  setup.emitterFlags = kEmitterModePerSecond;  // started by the event below
  setup.intensity = 30.0f;
  setup.shape.kind = EMITTER_SHAPE_BOX;
  setup.shape.params = {2, 4, 6};
  setup.shape.paramCount = 3;
  setup.shape.placement[12] = 5.0f;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  effect_->Advance(1.0f / 60.0f);
  EXPECT_EQ(Live(), 0u);
  effect_->HandleEvent((0u << 24) | (kParticleSelectorEmitters << 8) | 0u, 1);  // element 0 on
  for (int i = 0; i < 60; ++i) effect_->Advance(1.0f / 60.0f);
  EXPECT_EQ(Live(), 30u);
  for (const S_VECTOR4& q : Positions()) {
    EXPECT_LT(std::abs(q.x - 5.0f), 1.0f);
    EXPECT_LT(std::abs(q.y), 2.0f);
    EXPECT_LT(std::abs(q.z), 3.0f);
  }
}

TEST_F(ParticleEmitterTest, ALoadedShapeDerivesWhatTheFileLeftOut) {
  // The file holds the cylinder's authored values only (r 1..2, height 1):
  // its r1^2 - r0^2 is zero there, which would put every birth on the
  // inner radius.
  EmitterTestSetup setup;
  setup.emitterFlags = kEmitterModePerSecond;
  setup.intensity = 30.0f;
  setup.shape.kind = EMITTER_SHAPE_CYLINDER_SECTOR;
  setup.shape.params = {1.0f, 2.0f, 0.0f, 6.2831855f, 1.0f};
  setup.shape.paramCount = 8;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  EXPECT_EQ(ParticleEmitter::ShapeOf(Emitter())->params[5], 3.0f);
  effect_->HandleEvent((0u << 24) | (kParticleSelectorEmitters << 8) | 0u, 1);
  for (int i = 0; i < 60; ++i) effect_->Advance(1.0f / 60.0f);
  ASSERT_GT(Live(), 0u);
  float widest = 0.0f;
  for (const S_VECTOR4& q : Positions()) {
    const float r = std::sqrt(q.x * q.x + q.z * q.z);
    EXPECT_GE(r, 0.999f);
    EXPECT_LE(r, 2.001f);
    EXPECT_LE(std::abs(q.y), 0.5f);
    widest = std::max(widest, r);
  }
  EXPECT_GT(widest, 1.2f);
}

TEST_F(ParticleEmitterTest, AliveWhileFreshOrIntense) {
  EmitterTestSetup setup;
  setup.intensity = 0.0f;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  EXPECT_TRUE(ParticleEmitter::IsAlive(Emitter()));
  effect_->Advance(0.1f);
  EXPECT_FALSE(ParticleEmitter::IsAlive(Emitter()));
  Emitter()->Intensity = 0.5f;
  EXPECT_TRUE(ParticleEmitter::IsAlive(Emitter()));
}

// An impulse track on the intensity, timed by the emitter's elapsed time.
datawriters::Xf1gNode EmitterIntensityTrack(std::vector<std::pair<float, float>> impulses) {
  return datawriters::ImpulseOperator(5, offsetof(ParticleEmitter, Intensity), offsetof(ParticleEmitter, Elapsed), -1,
                                      0.0f, impulses);
}

TEST_F(ParticleEmitterTest, FieldOperatorsAnimateTheIntensityAndKeepTheEmitterAlive) {
  EmitterTestSetup setup;
  setup.intensity = 0.0f;
  // Two births in the first step, none after; the track lasts to t = 1.
  setup.operators = {EmitterIntensityTrack({{0.0f, 2.0f}, {1.0f, 0.0f}})};
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  ASSERT_EQ(NodeWord(ListElement<uint8_t>(&Emitter()->Operators, 0), 12), 1u);  // begun by the reset
  effect_->Advance(0.1f);
  EXPECT_EQ(Live(), 2u);
  effect_->Advance(0.1f);
  EXPECT_EQ(Live(), 2u);
  EXPECT_EQ(Emitter()->Intensity, 0.0f);
  EXPECT_TRUE(ParticleEmitter::IsAlive(Emitter()));  // the track goes on
  for (int i = 0; i < 9; ++i) effect_->Advance(0.1f);
  EXPECT_FALSE(ParticleEmitter::IsAlive(Emitter()));
}

TEST_F(ParticleEmitterTest, LinkedShapeOperatorsWriteTheShapeAndKind25PreparesIt) {
  // A cylinder sector r 0.5..1 whose outer radius the track sets to 2 at
  // t = 0; kind 25 then recomputes r1^2 - r0^2 (parameter 5), kind 24 not.
  for (int32_t kind : {FIELD_OP_LINKED, FIELD_OP_LINKED_SHAPE}) {
    SCOPED_TRACE(kind);
    EmitterTestSetup setup;
    setup.shape.kind = EMITTER_SHAPE_CYLINDER_SECTOR;
    setup.shape.params = {0.5f, 1.0f, 0.0f, 6.2831855f, 1.0f};
    setup.shape.paramCount = 8;
    setup.operators = {datawriters::WrapperOperator(
        kind, offsetof(ParticleEmitter, Shape),
        datawriters::ImpulseOperator(5, offsetof(EmitterShape, params) + 4, offsetof(ParticleEmitter, Elapsed), -1,
                                     0.0f, {{0.0f, 2.0f}}))};
    ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
    effect_->Advance(0.1f);
    const EmitterShape* shape = ParticleEmitter::ShapeOf(Emitter());
    EXPECT_EQ(shape->params[1], 2.0f);
    EXPECT_EQ(shape->params[5] == 3.75f, kind == FIELD_OP_LINKED_SHAPE);
    Unload();
  }
}

TEST(ParticleEmitterLoadTest, OperatorsWriteOnlyTheAnimatableValues) {
  const struct Case {
    const char* name;
    datawriters::Xf1gNode op;
    XF1G_FAULT_ID fault;
  } cases[] = {
      {"the intensity", EmitterIntensityTrack({{0.0f, 1.0f}}), XF1G_OK},
      {"parameter 0", datawriters::ImpulseOperator(5, 12, 8, -1, 0.0f, {}), XF1G_OK},
      {"the child count", datawriters::ImpulseOperator(5, 120, 8, -1, 0.0f, {}), XF1G_BAD_NODE},
      {"the elapsed time", datawriters::ImpulseOperator(5, 8, 8, -1, 0.0f, {}), XF1G_BAD_NODE},
      {"the transform", datawriters::ImpulseOperator(5, 368, 8, -1, 0.0f, {}), XF1G_BAD_NODE},
      {"a time past the record", datawriters::ImpulseOperator(5, 108, 416, -1, 0.0f, {}), XF1G_BAD_NODE},
      // No group binds it: its group pointer would be file bytes.
      {"a faded colour", datawriters::FadedColourOperator(12), XF1G_BAD_NODE},
      {"a program", datawriters::ProgramNode(4, 108, ExprOp(1, {datawriters::ExprO(112)})), XF1G_OK},
      // Linked destinations: only the emitter's own shape, written past its
      // header and within its parameters, timed by the emitter.
      {"a box parameter", datawriters::WrapperOperator(24, 128, datawriters::ImpulseOperator(5, 88, 8, -1, 0, {})),
       XF1G_OK},
      {"a box parameter prepared", datawriters::WrapperOperator(25, 128, datawriters::ImpulseOperator(5, 88, 8, -1, 0, {})),
       XF1G_OK},
      {"the shape template", datawriters::WrapperOperator(25, 132, datawriters::ImpulseOperator(5, 88, 8, -1, 0, {})),
       XF1G_BAD_NODE},
      {"the shape's header", datawriters::WrapperOperator(25, 128, datawriters::ImpulseOperator(5, 4, 8, -1, 0, {})),
       XF1G_BAD_NODE},
      {"past the box's parameters",
       datawriters::WrapperOperator(25, 128, datawriters::ImpulseOperator(5, 92, 8, -1, 0, {})), XF1G_BAD_NODE},
      {"a time past the emitter",
       datawriters::WrapperOperator(25, 128, datawriters::ImpulseOperator(5, 88, 416, -1, 0, {})), XF1G_BAD_NODE},
      {"a pointed destination", datawriters::WrapperOperator(28, 128, datawriters::ImpulseOperator(5, 88, 8, -1, 0, {})),
       XF1G_NODE_NOT_SUPPORTED},
      // A wrapped angle is the inner target in the emitter: here its shape
      // link, which the wrap would overwrite.
      {"an angle wrapped around a linked shape",
       datawriters::WrapperOperator(
           13, 12, datawriters::WrapperOperator(25, 128, datawriters::ImpulseOperator(5, 88, 8, -1, 0, {}))),
       XF1G_BAD_NODE},
      {"an angle wrapped around a parameter",
       datawriters::WrapperOperator(13, 12, datawriters::ImpulseOperator(5, 12, 8, -1, 0.0f, {})), XF1G_OK},
  };
  for (const Case& c : cases) {
    EmitterTestSetup setup;
    setup.shape.kind = EMITTER_SHAPE_BOX;
    setup.shape.params = {1, 2, 3};
    setup.shape.paramCount = 3;
    setup.operators = {c.op};
    datawriters::Xf1gFile file = test::EffectFileOf({1});
    file.groups[0].emitters[0].set = EmitterTestSet(setup);
    TestAllocator allocator;
    XF1G_FAULT_ID fault = XF1G_OK;
    CEffectData* data = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator, &fault);
    EXPECT_EQ(fault, c.fault) << c.name;
    if (data != nullptr) data->Release();
  }
}

TEST_F(ParticleEmitterTest, OrientationModesAimTheThirdAxis) {
  EmitterTestSetup setup;
  setup.spawnerFlags = 1;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  ParticleGroup* group = ParticleSet::Group(effect_->GetParticleSet(), 0);
  const S_MATRIX44 base = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const struct Case {
    uint32_t mode;
    S_VECTOR4 aim;
    float rows[3][3];
  } cases[] = {
      {1, {0, 0, 3, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {1, {0, 3, 0, 1}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      // Mode 2 keeps B's second axis and aims the third at d flattened
      // onto its plane; d along B1 leaves B2.
      {2, {3, 5, 4, 1}, {{0.8f, 0, -0.6f}, {0, 1, 0}, {0.6f, 0, 0.8f}}},
      {2, {0, 3, 0, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    Spawner()->SpawnerFlags = c.mode;
    ParticleEmitter::EmitInto(Spawner(), c.aim, c.aim, Emitter(), base, 0.0f);
    S_MATRIX44 m{};
    for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
      if (EffectRecordHeader* r = pool->UsedHead()) m = test::ParticleValue<S_MATRIX44>(r, kEmitterTestMatrixSlot);
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], c.rows[i][j], 1e-6f) << i << j;
    }
    ParticleGroup::Reset(group);
  }
}

TEST_F(ParticleEmitterTest, SpawnerColourAndZeroAngle) {
  EmitterTestSetup setup;
  setup.constants = {{92, 2.0f}, {52, 0.0f}};  // red factor 2, spawn angle 0
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  EXPECT_EQ(SpawnColour(Spawner(), 0x40C86410u), 0x40FF6410u);  // red 200 x 2 clamped
  const float at[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  ParticleSpawner::Emit(Spawner(), reinterpret_cast<uint8_t*>(Emitter()), at, at + 12, nullptr, nullptr, 0.0f);
  ParticleGroup* group = ParticleSet::Group(effect_->GetParticleSet(), 0);
  ASSERT_NE(group->FirstBlock->UsedHead(), nullptr);
  const S_MATRIX44 m = test::ParticleValue<S_MATRIX44>(group->FirstBlock->UsedHead(), kEmitterTestMatrixSlot);
  EXPECT_EQ(std::memcmp(&m, at, sizeof at), 0);  // (M, p) exactly
}

// The float at template byte `at` of a group (the template's first word is
// the stride, so its defaults start at byte 4).
void SetTemplateFloat(datawriters::Xf1gParticleGroup* group, uint32_t at, float value) {
  if (group->defaults.size() < at) group->defaults.resize(at);
  std::memcpy(group->defaults.data() + at - 4, &value, sizeof value);
}

// Operation 5 takes one spawner value into one slot by its operand; the
// values are the spawner's expressions in the order of its record.
TEST_F(ParticleEmitterTest, SpawnerValuesFillTheSlotsOfTheirOperand) {
  EmitterTestSetup setup;
  // Operand n writes slot kSlots[n] at particle byte 48 + 4 n.
  constexpr int32_t kSlots[8] = {4, 28, 29, 30, 40, 41, 31, 32};
  for (int16_t n = 0; n < 8; ++n) {
    setup.group.slots[kSlots[n]] = 48 + 4 * n;
    setup.group.program.push_back({5, n});
  }
  // A, B, C, D, E, F, the angle; SpawnScale (76) is not one of them.
  setup.constants = {{64, 1.0f}, {68, 2.0f}, {72, 3.0f}, {76, 99.0f}, {80, 4.0f}, {84, 6.0f}, {88, 7.0f}, {52, 5.0f}};
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(ParticleSpawner::Emit(Spawner(), reinterpret_cast<uint8_t*>(Emitter()), at, at + 12, nullptr, nullptr,
                                  0.0f),
            1u);
  const EffectRecordHeader* p = ParticleSet::Group(effect_->GetParticleSet(), 0)->FirstBlock->UsedHead();
  ASSERT_NE(p, nullptr);
  // B, A, C, D, the angle, the constant 1, E, F.
  constexpr float kExpected[8] = {2.0f, 1.0f, 3.0f, 4.0f, 5.0f, 1.0f, 6.0f, 7.0f};
  for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(test::ParticleValue<float>(p, 48 + 4 * n), kExpected[n]) << n;
}

// Operations 6..9 scale the template by SpawnScale (2 here); group flag
// 0x20000 keeps the template's own values for the scale table and the
// template vector unsquared, 0x40000 the template offset unscaled.
TEST_F(ParticleEmitterTest, ScaledOperationsFollowTheSpawnScaleAndTheGroupFlags) {
  struct Case {
    uint32_t flags;
    float scaled;     // factor of slots 14 and 33..35
    float offset;     // factor of slot 15
    float velocity;   // factor of slot 16 (SpawnValueA 3 times the scale squared)
  };
  const Case cases[] = {
      {0, 2.0f, 2.0f, 12.0f},
      {kGroupUnscaledSpawn, 1.0f, 2.0f, 3.0f},
      {kGroupUnscaledOffset, 2.0f, 1.0f, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Unload();
    EmitterTestSetup setup;
    datawriters::Xf1gParticleGroup& g = setup.group;
    g.flags |= c.flags;
    g.stride = 256;
    g.templateBytes = 256;
    g.slots[33] = 48;
    g.slots[34] = 52;
    g.slots[35] = 56;
    g.slots[14] = 64;
    g.slots[15] = 192;
    g.slots[16] = 208;
    SetTemplateFloat(&g, 48, 10.0f);
    SetTemplateFloat(&g, 52, 20.0f);
    SetTemplateFloat(&g, 56, 30.0f);
    for (uint32_t i = 0; i < 4; ++i) {
      SetTemplateFloat(&g, 64 + 4 * i, static_cast<float>(i + 1));  // (1, 2, 3, 4)
      SetTemplateFloat(&g, 208 + 4 * i, static_cast<float>(i + 5));  // (5, 6, 7, 8)
    }
    SetTemplateFloat(&g, 192, 1.0f);  // offset (1, 0, 0, 0.5)
    SetTemplateFloat(&g, 204, 0.5f);
    g.program = {{1, 0}, {1, 8}, {6, 4}, {9, 3}};
    setup.constants = {{76, 2.0f}, {64, 3.0f}};
    ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
    const float at[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    ASSERT_EQ(ParticleSpawner::Emit(Spawner(), reinterpret_cast<uint8_t*>(Emitter()), at, at + 12, nullptr,
                                    nullptr, 0.0f),
              1u);
    const EffectRecordHeader* p = ParticleSet::Group(effect_->GetParticleSet(), 0)->FirstBlock->UsedHead();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(test::ParticleValue<float>(p, 48), 10.0f * c.scaled);
    EXPECT_EQ(test::ParticleValue<float>(p, 52), 20.0f * c.scaled);
    EXPECT_EQ(test::ParticleValue<float>(p, 56), 30.0f * c.scaled);
    const S_VECTOR4 v14 = test::ParticleValue<S_VECTOR4>(p, 64);
    EXPECT_EQ(v14.x, 1.0f * c.scaled);
    EXPECT_EQ(v14.z, 3.0f * c.scaled);
    EXPECT_EQ(v14.w, 4.0f);  // w stays the template's
    const S_VECTOR4 v15 = test::ParticleValue<S_VECTOR4>(p, 192);
    EXPECT_EQ(v15.x, c.offset);
    EXPECT_EQ(v15.w, 0.5f);
    const S_VECTOR4 v16 = test::ParticleValue<S_VECTOR4>(p, 208);
    EXPECT_EQ(v16.x, 5.0f * c.velocity);
    EXPECT_EQ(v16.z, 7.0f * c.velocity);
    EXPECT_EQ(v16.w, 8.0f);
    // The offset, turned by slot 5 (row 0 is +y), moves its translation;
    // the translation's w grows by the offset's w.
    const S_MATRIX44 m = test::ParticleValue<S_MATRIX44>(p, kEmitterTestMatrixSlot);
    EXPECT_EQ(m.m[3][0], 7.0f);
    EXPECT_EQ(m.m[3][1], 8.0f + c.offset);
    EXPECT_EQ(m.m[3][2], 9.0f);
    EXPECT_EQ(m.m[3][3], 1.5f);
  }
}

// --- spawners ---

TEST_F(ParticleEmitterTest, SpawnerCountCompletesItsFractionByADraw) {
  const struct Case {
    float count;
    uint32_t seedFor;  // a seed whose first draw is below (1) or above (0) 0.25
    uint32_t expected;
  } cases[] = {{2.25f, 1, 3}, {2.25f, 0, 2}, {3.0f, 1, 3}, {3.0f, 0, 3}};
  // Seeds whose first draw is small and large.
  uint32_t lowSeed = 0;
  uint32_t highSeed = 0;
  for (uint32_t s = 1; lowSeed == 0 || highSeed == 0; ++s) {
    SetEffectRandomSeed(s);
    const float u = EffectRandom01();
    if (u < 0.2f && lowSeed == 0) lowSeed = s;
    if (u > 0.3f && highSeed == 0) highSeed = s;
  }
  for (const Case& c : cases) {
    EmitterTestSetup setup;
    setup.count = c.count;
    ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
    SetEffectRandomSeed(c.seedFor == 1 ? lowSeed : highSeed);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(ParticleSpawner::Emit(Spawner(), reinterpret_cast<uint8_t*>(Emitter()), identity, identity + 12,
                                    nullptr, nullptr, 0.0f),
              c.expected)
        << c.count;
    EXPECT_EQ(Live(), c.expected);
    EXPECT_EQ(Spawner()->EvalContext, nullptr);
    Unload();
  }
}

TEST_F(ParticleEmitterTest, SpawnerBatchStopsWhenTheGroupIsFull) {
  EmitterTestSetup setup;
  setup.count = 100.0f;  // more than the group's 64 with no growth
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const uint32_t made =
      ParticleSpawner::Emit(Spawner(), reinterpret_cast<uint8_t*>(Emitter()), at, at + 12, nullptr, nullptr, 0.0f);
  EXPECT_EQ(made, Live());
  EXPECT_LT(made, 100u);
  EXPECT_GT(made, 0u);
  // A value asked outside an emission reads the default context.
  EXPECT_EQ(Spawner()->EvalContext, nullptr);
  EXPECT_FLOAT_EQ(ParticleSpawner::Value(Spawner(), SPAWNER_EXPR_COUNT), 100.0f);
}

TEST_F(ParticleEmitterTest, SpawnerBatchIndexSpreadsTheBatch) {
  EmitterTestSetup setup;
  setup.count = 4.0f;
  setup.withTransform = true;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  EXPECT_EQ(ParticleSpawner::Emit(Spawner(), reinterpret_cast<uint8_t*>(Emitter()), at, at + 12, nullptr, nullptr,
                                  0.0f),
            4u);
  const std::vector<S_VECTOR4> p = Positions();
  ASSERT_EQ(p.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(p[i].x, 10.0f + i);  // BatchIndex 0..3
    EXPECT_FLOAT_EQ(p[i].z, 4.0f);       // BatchCount
  }
}

TEST_F(ParticleEmitterTest, SpawnerParametersRequestsAndRanges) {
  EmitterTestSetup setup;
  ASSERT_NE(Build(EmitterTestSet(setup)), nullptr);
  ParticleSpawner* spawner = Spawner();
  spawner->LifeRange = 9;
  ParamBlock block{};
  block.id = kSpawnerParamLifeBase;
  block.idHigh = 0;
  const float life = 12.7f;
  std::memcpy(&block.Value, &life, sizeof life);
  block.type = 1;  // a float
  effect_->HandleEvent((0u << 24) | (kParticleSelectorSpawners << 8) | 6u, reinterpret_cast<uintptr_t>(&block));
  EXPECT_EQ(spawner->LifeBase, 12u);
  EXPECT_EQ(spawner->LifeRange, 0u);

  const float where[4] = {1, 2, 3, 1};
  for (uint8_t flags : {uint8_t{0}, uint8_t{kEmitRequestAtPoint | kEmitRequestAtMatrix}}) {
    const EmitRequest request{3, flags, {}, where, where};
    ParticleSet::EmitOnRequest(effect_->GetParticleSet(), &request);
    EXPECT_EQ(Live(), 0u) << int{flags};
  }
  const EmitRequest on{2, kEmitRequestOn, {}, where, nullptr};
  ParticleSet::EmitOnRequest(effect_->GetParticleSet(), &on);
  ASSERT_EQ(Live(), 2u);
  EXPECT_FLOAT_EQ(Positions()[0].y, 2.0f);
  // At a point: the velocity shape is the point for this batch only.
  const EmitRequest atPoint{1, kEmitRequestOn | kEmitRequestAtPoint, {}, where, where};
  ParticleSet::EmitOnRequest(effect_->GetParticleSet(), &atPoint);
  EXPECT_EQ(Live(), 3u);
  EXPECT_EQ(spawner->VelocityOverride, nullptr);

  // No range: no draw.
  SetEffectRandomSeed(77);
  spawner->FrameRange = 0;
  spawner->FrameBase = 5;
  EXPECT_EQ(RandomStartFrame(spawner), 5u);
  EXPECT_EQ(RandomLifeFrames(spawner), 12u);
  EXPECT_EQ(GetEffectRandomSeed(), 77u);
  spawner->LifeRange = 4;
  const uint32_t frames = RandomLifeFrames(spawner);
  EXPECT_NE(GetEffectRandomSeed(), 77u);
  EXPECT_GE(frames, 12u);
  EXPECT_LT(frames, 16u);
}

TEST_F(ParticleEmitterTest, BurstBasesFollowTheRequestFlags) {
  const float point[4] = {3, 5, 0, 1};
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 5, 0, 1};
  const float direction[4] = {0, 1, 0, 0};
  const struct Case {
    const char* name;
    uint8_t flags;
    const float* p1;
    const float* p2;
    uint32_t births;
    S_VECTOR4 at;  // every birth, the frame at (1, 0, 0) taken off
  } cases[] = {
      {"no flag: the shape's amount", 0, nullptr, nullptr, 2, {0, 0, 0, 1}},
      {"at a position", kEmitRequestOn, point, nullptr, 2, {2, 5, 0, 1}},
      {"at a matrix", kEmitRequestMatrix, matrix, nullptr, 2, {2, 5, 0, 1}},
      {"matrix missing", kEmitRequestMatrix, nullptr, nullptr, 0, {}},
      {"toward a point", kEmitRequestOn | kEmitRequestAtPoint, point, direction, 2, {2, 5, 0, 1}},
      {"toward a matrix", kEmitRequestMatrix | kEmitRequestAtMatrix, matrix, matrix, 2, {2, 5, 0, 1}},
      {"toward nothing", kEmitRequestMatrix | kEmitRequestAtMatrix, matrix, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Build(EmitterTestSet({})), nullptr);
    // The emitter's frame stands at (1, 0, 0).
    std::memcpy(Emitter()->Transform.InverseMatrix, &kEffectIdentity, sizeof(S_MATRIX44));
    Emitter()->Transform.InverseMatrix[12] = -1.0f;
    const EmitRequest request{2, c.flags, {}, c.p1, c.p2};
    effect_->HandleEvent((0u << 24) | (kParticleSelectorEmitters << 8) | 5u, reinterpret_cast<uintptr_t>(&request));
    EXPECT_EQ(Live(), c.births);
    for (const S_VECTOR4& q : Positions()) {
      EXPECT_FLOAT_EQ(q.x, c.at.x);
      EXPECT_FLOAT_EQ(q.y, c.at.y);
      EXPECT_FLOAT_EQ(q.z, c.at.z);
    }
    EXPECT_EQ(Spawner()->VelocityOverride, nullptr);
    Unload();
  }
}

TEST_F(ParticleEmitterTest, SpawnerEventsReachTheSpawnersTheyName) {
  datawriters::Xf1gSet set;
  const uint32_t group = datawriters::AddParticleGroup(&set, EmitterTestGroup());
  for (int i = 0; i < 2; ++i) {
    datawriters::Xf1gSpawner spawner;
    spawner.targetGroup = static_cast<int32_t>(group);
    spawner.lifeBase = 30;
    spawner.lifeRange = 4;
    spawner.expressions.push_back({36, EmitterConst(1.0f)});
    datawriters::AddSpawner(&set, spawner);
  }
  ParticleSet* particles = Build(set);
  ASSERT_NE(particles, nullptr);
  auto lifeBases = [&] {
    return std::vector<uint32_t>{ParticleSet::Spawner(particles, 0)->LifeBase,
                                 ParticleSet::Spawner(particles, 1)->LifeBase};
  };
  auto send = [&](uint32_t element, uint32_t subCode, int32_t life) {
    ParamBlock block{};
    block.id = kSpawnerParamLifeBase;
    block.Value = static_cast<uint32_t>(life);
    effect_->HandleEvent((element << 24) | (kParticleSelectorSpawners << 8) | subCode,
                         reinterpret_cast<uintptr_t>(&block));
  };
  send(255, 2, 7);  // every spawner takes only sub-codes 1, 5 and 6
  EXPECT_EQ(lifeBases(), (std::vector<uint32_t>{30, 30}));
  send(255, 6, 12);
  EXPECT_EQ(lifeBases(), (std::vector<uint32_t>{12, 12}));
  send(1, 6, 3);
  EXPECT_EQ(lifeBases(), (std::vector<uint32_t>{12, 3}));
  send(2, 6, 5);  // past the list: nothing
  EXPECT_EQ(lifeBases(), (std::vector<uint32_t>{12, 3}));
  EXPECT_EQ(ParticleSet::Spawner(particles, 1)->LifeRange, 0u);
}

class EmitterTestModel : public IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t, S_MATRIX44* out) const override { *out = matrix; }
  void GetNodeInverseMatrix(uint32_t, S_MATRIX44*) const override {}
  void MultiplyByNodeMatrix(uint32_t, S_MATRIX44*, const S_MATRIX44*) const override {}
  void GetNodeState(uint32_t, S_MATRIX44*) const override {}
  S_MATRIX44* GetNodeMatrixPointer(uint32_t) override { return nullptr; }
  S_MATRIX44 matrix = kEffectIdentity;
};

TEST_F(ParticleEmitterTest, EachStepChecksTheAttachmentsAndAJumpGivesNoVelocity) {
  datawriters::Xf1gSet set = EmitterTestSet({});
  ASSERT_NE(Build(set), nullptr);
  EmitterTestModel first;
  EmitterTestModel second;
  second.matrix.m[3][0] = 10.0f;
  CEffectContainer* group = object_->GetGroup(0);
  group->attachments[2] = &first;
  AttachmentTransform& t = Emitter()->Transform;
  t.TransformKind = ATTACHMENT_COMPOSE_FROM_NODES;
  t.TransformMode = 0x100;  // the translation of attachment A
  t.AttachmentA = 2;
  effect_->Advance(0.5f);  // takes attachment A: no velocity
  EXPECT_EQ(t.NodeSourceA, &first);
  EXPECT_EQ(t.VelocityMatrix[12], 0.0f);
  first.matrix.m[3][0] = 1.0f;
  effect_->Advance(0.5f);  // moves by 1 in 0.5
  EXPECT_FLOAT_EQ(t.VelocityMatrix[12], 2.0f);
  group->attachments[2] = &second;
  effect_->Advance(0.5f);  // a jump of 9 to another model
  EXPECT_EQ(t.NodeSourceA, &second);
  EXPECT_FLOAT_EQ(t.CurrentMatrix[12], 10.0f);
  for (float v : t.VelocityMatrix) EXPECT_EQ(v, 0.0f);
  group->attachments[2] = nullptr;
}

class AttachedPointTestResource : public CEffectShapeResource {
 public:
  AttachedPointTestResource(uint16_t width, uint16_t height) {
    SetRefCount(1);
    width_ = width;
    height_ = height;
  }
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

constexpr uint32_t kAttachedPointEvent = (0u << 24) | (kParticleSelectorEmitters << 8) | 12u;

AttachedPointNode* AttachedPointOf(ParticleEmitter* emitter, bool pristine = false) {
  return AsAttachedPoint(ResolveLink<EmitterShape>(pristine ? &emitter->ShapeTemplate : &emitter->Shape));
}

EmitterTestSetup AttachedPointSetup() {
  EmitterTestSetup setup;
  setup.shape.kind = EMITTER_SHAPE_ATTACHED_POINT;
  setup.shape.placement[12] = 4.0f;
  setup.withTemplate = true;
  return setup;
}

TEST_F(ParticleEmitterTest, AttachedPointBindsCountedResourcesIntoShapeAndTemplate) {
  ScopedServices<&GetEffectSystemServices, &InstallEffectSystemServices> services;
  services->attachedPointDefaults[0] = 7;
  services->attachedPointDefaults[1] = 9;
  AttachedPointTestResource first(64, 32);
  AttachedPointTestResource second(8, 8);
  {
    ASSERT_NE(Build(EmitterTestSet(AttachedPointSetup())), nullptr);
    AttachedPointNode* shape = AttachedPointOf(Emitter());
    AttachedPointNode* pristine = AttachedPointOf(Emitter(), true);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(pristine, nullptr);
    ASSERT_NE(shape, pristine);
    // The point draws nothing and births lie at its placement.
    ParticleEmitter::EmitAmount(Emitter(), 1.0f, 0.0f);
    ASSERT_EQ(Live(), 1u);
    EXPECT_FLOAT_EQ(Positions()[0].x, 4.0f);

    // Defaults: the rectangle is the first resource's size, the engine's
    // two integers, then 0, 0, 0.0 and 1.0.
    const ShapeResourceBinding bind{{nullptr, &first}, {0x1122334455667788u, 0x99AABBCCDDEEFF00u}, nullptr, nullptr,
                                    {1, 0}};
    // The words' room was reserved from the effect's allocator when it was
    // built (shape and template): binding allocates nothing.
    EXPECT_EQ(effect_->GetAttachedPointWords()->Capacity(), 2u);
    const int32_t blocksBeforeBinding = allocator_.LiveBlocks();
    effect_->HandleEvent(kAttachedPointEvent, reinterpret_cast<uintptr_t>(&bind));
    EXPECT_EQ(allocator_.LiveBlocks(), blocksBeforeBinding);
    EXPECT_EQ(first.GetRefCount(), 3);  // ours, the shape's and the template's
    for (AttachedPointNode* node : {shape, pristine}) {
      EXPECT_EQ(node->resources[0], nullptr);
      EXPECT_EQ(node->resources[1], &first);
      EXPECT_EQ(std::vector<int32_t>(node->rectangle, node->rectangle + 4), (std::vector<int32_t>{0, 0, 64, 32}));
      EXPECT_EQ(node->bindWords[0], 7u);
      EXPECT_EQ(node->bindWords[1], 9u);
      EXPECT_EQ(node->bindWords[2], 0u);
      EXPECT_EQ(node->bindWords[3], 0u);
      EXPECT_EQ(std::bit_cast<float>(node->bindWords[4]), 0.0f);
      EXPECT_EQ(std::bit_cast<float>(node->bindWords[5]), 1.0f);
      EXPECT_EQ(node->flags & 3u, 1u);
      uint64_t words[2];
      ASSERT_TRUE(effect_->GetAttachedPointWords()->Get(reinterpret_cast<EmitterShape*>(node), words));
      EXPECT_EQ(words[0], 0x1122334455667788u);
      EXPECT_EQ(words[1], 0x99AABBCCDDEEFF00u);
    }

    // A new binding counts the new resource and gives the old one back; a
    // rectangle and six words given are taken as they are.
    const int32_t corners[4] = {10, 20, 50, 60};
    const uint32_t six[6] = {1, 2, 3, 4, 5, 6};
    const ShapeResourceBinding rebind{{&second, nullptr}, {5, 6}, corners, six, {0, 2}};
    effect_->HandleEvent(kAttachedPointEvent, reinterpret_cast<uintptr_t>(&rebind));
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_EQ(second.GetRefCount(), 3);
    EXPECT_EQ(std::vector<int32_t>(shape->rectangle, shape->rectangle + 4), (std::vector<int32_t>{10, 20, 40, 40}));
    EXPECT_EQ(std::vector<uint32_t>(shape->bindWords, shape->bindWords + 6), std::vector<uint32_t>(six, six + 6));
    EXPECT_EQ(shape->flags & 3u, 2u);

    // A reset copies the template over the shape: the counts and words hold.
    effect_->HandleEvent((0u << 24) | (kParticleSelectorEmitters << 8) | 1u, 0);
    EXPECT_EQ(second.GetRefCount(), 3);
    uint64_t words[2];
    ASSERT_TRUE(effect_->GetAttachedPointWords()->Get(reinterpret_cast<EmitterShape*>(shape), words));
    EXPECT_EQ(words[1], 6u);

    // A clone counts its own, keeps its own words, and gives both back.
    CEffect* copy = effect_->Clone(object_->GetGroup(0), &allocator_, heap_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(second.GetRefCount(), 5);
    ParticleEmitter* copied = ParticleSet::Emitter(static_cast<CParticleEffect*>(copy)->GetParticleSet(), 0);
    EXPECT_EQ(copy->GetAttachedPointWords()->Count(), 2u);
    ASSERT_TRUE(copy->GetAttachedPointWords()->Get(ResolveLink<EmitterShape>(&copied->Shape), words));
    EXPECT_EQ(words[0], 5u);
    copy->Destroy();
    EXPECT_EQ(second.GetRefCount(), 3);
    EXPECT_EQ(effect_->GetAttachedPointWords()->Count(), 2u);
    object_->Release();
    object_ = nullptr;
  }
  EXPECT_EQ(second.GetRefCount(), 1);
  EXPECT_FALSE(second.destroyed);
  EXPECT_FALSE(first.destroyed);
}

// The attached-point words' room comes from the effect's allocator: an
// effect that cannot have it, or anything else it needs, is not built and
// leaves nothing behind.
TEST_F(ParticleEmitterTest, AnEffectRefusedAnyAllocationLeavesNothing) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  file.groups[0].emitters[0].set = EmitterTestSet(AttachedPointSetup());
  XF1G_FAULT_ID fault = XF1G_OK;
  data_ = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator_, &fault);
  ASSERT_NE(data_, nullptr);
  const int32_t before = allocator_.LiveBlocks();
  bool built = false;
  for (int32_t k = 1; k <= 16 && !built; ++k) {
    SCOPED_TRACE(k);
    allocator_.RefuseAllocation(k);
    CEffectObject* object = CEffectObject::Create(&allocator_, data_, heap_);
    allocator_.RefuseAllocation(0);
    built = object != nullptr;
    if (object != nullptr) object->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), before);
  }
  EXPECT_TRUE(built);
}

TEST(AttachedPointWordsTest, HoldsWhatWasReservedAndGivesItBack) {
  TestAllocator allocator;
  uint8_t nodes[3][kAttachedPointNodeSize] = {};
  const auto* a = reinterpret_cast<const EmitterShape*>(nodes[0]);
  const auto* b = reinterpret_cast<const EmitterShape*>(nodes[1]);
  const auto* c = reinterpret_cast<const EmitterShape*>(nodes[2]);
  const uint64_t one[2] = {1, 2};
  const uint64_t two[2] = {3, 4};
  uint64_t out[2];
  {
    AttachedPointWords words;
    EXPECT_FALSE(words.Set(a, one));  // no room before a reserve
    ASSERT_TRUE(words.Reserve(&allocator, 2));
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    EXPECT_EQ(allocator.Tags().back().kind, EffectAllocTag.kind);
    EXPECT_TRUE(words.Set(a, one));
    EXPECT_TRUE(words.Set(b, two));
    EXPECT_FALSE(words.Set(c, one));  // full: nothing stored
    EXPECT_FALSE(words.Get(c, out));
    EXPECT_TRUE(words.Set(a, two));   // an entry's own words change in place
    ASSERT_TRUE(words.Get(a, out));
    EXPECT_EQ(out[0], 3u);
    words.Erase(a);
    EXPECT_EQ(words.Count(), 1u);
    ASSERT_TRUE(words.Get(b, out));
    EXPECT_EQ(out[1], 4u);
    EXPECT_TRUE(words.Set(c, one));  // the erased entry's room is free again
    ASSERT_TRUE(words.Reserve(&allocator, 0));  // a new reserve gives the old room back
    EXPECT_EQ(words.Count(), 0u);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    ASSERT_TRUE(words.Reserve(&allocator, 1));
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0);  // the destructor gives it back
}

TEST_F(ParticleEmitterTest, ShapeResourcesBindOnlyIntoAnAttachedPoint) {
  AttachedPointTestResource resource(4, 4);
  ASSERT_NE(Build(EmitterTestSet({})), nullptr);  // a plain point
  const ShapeResourceBinding bind{{&resource, &resource}, {1, 2}, nullptr, nullptr, {1, 1}};
  effect_->HandleEvent(kAttachedPointEvent, reinterpret_cast<uintptr_t>(&bind));
  EXPECT_EQ(resource.GetRefCount(), 1);
  EXPECT_EQ(effect_->GetAttachedPointWords()->Count(), 0u);
  effect_->HandleEvent(kAttachedPointEvent, 0);  // no binding: nothing
}

// A shape's bound row is run-time state: one the file leaves there is
// dropped at load, not used to release through another kind's row.
TEST_F(ParticleEmitterTest, ABoundRowLeftInTheFileIsNotTakenForOne) {
  EmitterTestSetup setup;
  setup.withTemplate = true;
  datawriters::Xf1gSet set = EmitterTestSet(setup);
  int32_t patched = 0;
  for (datawriters::Xf1gNode& node : set.nodes) {
    if (node.bytes.size() != EmitterShapeNodeSize(EMITTER_SHAPE_POINT)) continue;
    int32_t kind;
    std::memcpy(&kind, node.bytes.data() + 4, sizeof kind);
    if (kind != EMITTER_SHAPE_POINT) continue;
    node.bytes[8] = EMITTER_SHAPE_ATTACHED_POINT + 1;  // "bound" to the attached point's row
    node.bytes[12] = 1;                                // and begun
    ++patched;
  }
  ASSERT_EQ(patched, 2);  // the working shape and its template
  ASSERT_NE(Build(set), nullptr);
}

// Every shape link may name an attached point; only an emitter binds its
// resources, the spawner reads it as a place.
TEST(ParticleEmitterLoadTest, AttachedPointsLoadAsEveryShape) {
  TestAllocator allocator;
  datawriters::Xf1gEmitterShape attached;
  attached.kind = EMITTER_SHAPE_ATTACHED_POINT;
  EmitterTestSetup onEmitter;
  onEmitter.shape = attached;
  const auto onSpawner = [&](uint32_t link) {
    datawriters::Xf1gSet set;
    const uint32_t group = datawriters::AddParticleGroup(&set, EmitterTestGroup());
    datawriters::Xf1gSpawner spawner;
    spawner.targetGroup = static_cast<int32_t>(group);
    spawner.shapes.push_back({link, attached});
    datawriters::AddSpawner(&set, spawner);
    return set;
  };
  // The shape a record links at `linkAt`, moved 4 bytes into a node on an
  // 8-byte boundary.
  const auto offBy4 = [](datawriters::Xf1gSet set, uint32_t list, uint32_t linkAt) {
    for (datawriters::Xf1gLink& link : set.nodes[set.lists[list][0]].links) {
      if (link.at != linkAt) continue;
      datawriters::Xf1gNode& shape = set.nodes[link.target];
      shape.bytes.insert(shape.bytes.begin(), 4, 0);
      shape.align = 8;
      link.offset = 4;
    }
    return set;
  };
  // A spawner whose axis is a point laid 80 bytes into its velocity
  // shape's attached point, over the resource words the build clears.
  const auto overlaid = [&] {
    datawriters::Xf1gSet set = onSpawner(offsetof(ParticleSpawner, VelocityShape));
    datawriters::Xf1gEmitterShape point;
    point.placement[12] = 3.0f;
    const datawriters::Xf1gNode pointNode = datawriters::EmitterShapeNode(point);
    datawriters::Xf1gNode& spawnerNode = set.nodes[set.lists[1][0]];
    for (const datawriters::Xf1gLink& link : spawnerNode.links) {
      if (link.at != offsetof(ParticleSpawner, VelocityShape)) continue;
      std::vector<uint8_t>& bytes = set.nodes[link.target].bytes;
      bytes.resize(std::max<size_t>(bytes.size(), 80 + pointNode.bytes.size()), 0);
      std::copy(pointNode.bytes.begin(), pointNode.bytes.end(), bytes.begin() + 80);
      spawnerNode.links.push_back({offsetof(ParticleSpawner, AxisNode), link.target, 80});
      break;
    }
    return set;
  };
  const struct Case {
    const char* name;
    datawriters::Xf1gSet set;
    XF1G_FAULT_ID fault;
  } cases[] = {
      {"an emitter's shape", EmitterTestSet(onEmitter), XF1G_OK},
      {"a spawner's velocity shape", onSpawner(offsetof(ParticleSpawner, VelocityShape)), XF1G_OK},
      {"a spawner's axis", onSpawner(offsetof(ParticleSpawner, AxisNode)), XF1G_OK},
      {"a spawner's direction shape", onSpawner(offsetof(ParticleSpawner, DirectionShape)), XF1G_OK},
      // Its pointer words must be aligned wherever it is linked from.
      {"an emitter's shape off 8", offBy4(EmitterTestSet(onEmitter), 0, offsetof(ParticleEmitter, Shape)),
       XF1G_BAD_SHAPE},
      {"a spawner's shape off 8",
       offBy4(onSpawner(offsetof(ParticleSpawner, VelocityShape)), 1, offsetof(ParticleSpawner, VelocityShape)),
       XF1G_BAD_SHAPE},
      // A spawner's attached point is written when the effect is built:
      // nothing read may share its bytes.
      {"a shape inside a spawner's attached point", overlaid(), XF1G_BAD_NODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datawriters::Xf1gFile file = test::EffectFileOf({1});
    file.groups[0].emitters[0].set = c.set;
    XF1G_FAULT_ID fault = XF1G_OK;
    CEffectData* data = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator, &fault);
    EXPECT_EQ(fault, c.fault);
    if (data != nullptr) data->Release();
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

// A spawner's attached point gives its placement as the velocity and the
// direction of every birth; resource addresses the file left in it are
// dropped at load (nothing binds, counts or gives them back).
TEST_F(ParticleEmitterTest, ASpawnersAttachedPointIsAPlace) {
  datawriters::Xf1gEmitterShape attached;
  attached.kind = EMITTER_SHAPE_ATTACHED_POINT;
  attached.placement[13] = 5.0f;
  attached.placement[14] = -2.0f;
  attached.params = {1.0f, 2.0f, 3.0f, 4.0f};  // bytes 80..95: the resource words
  datawriters::Xf1gSet withShapes;
  const uint32_t group = datawriters::AddParticleGroup(&withShapes, EmitterTestGroup());
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(group);
  spawner.lifeBase = 30;
  spawner.expressions.push_back({36, EmitterConst(2.0f)});
  spawner.shapes.push_back({offsetof(ParticleSpawner, VelocityShape), attached});
  spawner.shapes.push_back({offsetof(ParticleSpawner, DirectionShape), attached});
  const uint32_t spawnerNode = datawriters::AddSpawner(&withShapes, spawner);
  datawriters::Xf1gParticleEmitter emitter;
  emitter.flags = kEmitterActive;
  emitter.intensityDefault = 1.0f;
  emitter.children = {spawnerNode};
  datawriters::AddParticleEmitter(&withShapes, emitter);
  ASSERT_NE(Build(withShapes), nullptr);

  for (const EmitterShape* shape : {ParticleSpawner::VelocityShapeOf(Spawner()),
                                    ParticleSpawner::DirectionShapeOf(Spawner())}) {
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->header.kind, EMITTER_SHAPE_ATTACHED_POINT);
    const auto* node = reinterpret_cast<const AttachedPointNode*>(shape);
    EXPECT_EQ(node->resources[0], nullptr);
    EXPECT_EQ(node->resources[1], nullptr);
    S_VECTOR4 point{};
    EmitterShapeRandomPointOf(shape, &point);
    EXPECT_FLOAT_EQ(point.y, 5.0f);
    EXPECT_FLOAT_EQ(point.z, -2.0f);
  }
  for (int i = 0; i < 10; ++i) effect_->Advance(1.0f / 60.0f);
  EXPECT_EQ(Live(), 20u);  // two a step
}

}  // namespace
}  // namespace hxgl
