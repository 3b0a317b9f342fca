// Particle groups running their behaviour nodes: parameter operators,
// motion with forces, UV frames, force fields in list D; the loader's walk
// over those nodes; and a determinism hash over every family.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/effect/particle_node_check.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/force_field.h"
#include "engine/effect/particle_force.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_slot_access.h"
#include "engine/effect/region_test.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/xf1g_node_writer.h"

namespace hxgl {
namespace {

using datawriters::Xf1gNode;
using datawriters::Xf1gParticleGroup;
using datawriters::Xf1gSet;

// Particle layout of the behaviour groups (stride 256).
constexpr int32_t kBehaviourMass = 112;
constexpr int32_t kBehaviourDrag = 116;
// Free float the tests use as they need: the target of the alpha ramp's curve, the output of the
// program operator, and the seed word of the region groups.
constexpr int32_t kBehaviourScratch = 120;
constexpr int32_t kBehaviourLevel = 124;
constexpr int32_t kBehaviourPlaced = 128;
constexpr int32_t kBehaviourPosition = 144;
constexpr int32_t kBehaviourVelocity = 160;
constexpr int32_t kBehaviourAngular = 176;
// A 4 x 4 float matrix, bytes 192 to 255, so it ends exactly at the stride. The larger group of
// EveryFamilySet puts two more matrices at 256 and 320.
constexpr int32_t kBehaviourOrientation = 192;

// Writes one float into the group's template. The stored defaults start at template byte 4, hence
// the shift: the mass at 112 lands at index 108. There is no bounds check, so `at` must be at
// least 4 and `at` + 4 no more than the template's size, with the vector already sized.
void PutDefault(Xf1gParticleGroup* g, uint32_t at, float value) {
  std::memcpy(g->defaults.data() + at - 4, &value, 4);
}

// New particles take only the template's storage header; their fields come
// from the init program, which these groups do not have: the spawn sets
// what the template would.
void SetBehaviourFields(Particle* p, uint32_t orientationSlots) {
  test::SetParticleValue(p, kParticleLifetime, 100.0f);
  test::SetParticleValue(p, kBehaviourMass, 2.0f);
  test::SetParticleValue(p, kBehaviourDrag, 0.5f);
  test::SetParticleValue(p, kBehaviourLevel, 0.8f);
  // The matrices at 256 and 320 exist only when the stride is 384. With a stride of 256 those
  // bytes lie past the particle's end, so callers pass 1 there and 3 for the large group.
  for (uint32_t at : {kBehaviourOrientation, 256, 320}) {
    if (at != kBehaviourOrientation && orientationSlots < 3) continue;
    // A step of 20 bytes is one row plus one column, so the ones land on the diagonal: 192, 212,
    // 232 and 252 for the first matrix. The other twelve floats are left as they are.
    for (uint32_t i = 0; i < 4; ++i) test::SetParticleValue(p, at + 20 * i, 1.0f);
  }
}

// A quad group with the behaviour slots; its nodes are already in `set`.
Xf1gParticleGroup BehaviourGroup() {
  Xf1gParticleGroup g = test::QuadGroupOf(16);
  g.stride = 256;
  g.templateBytes = 256;
  // 252 is the template's 256 bytes less the 4 that PutDefault's shift accounts for. It has to be
  // sized before the PutDefault calls below, which copy straight into it.
  g.defaults.assign(252, 0);
  g.slots[SLOT_AGE] = static_cast<int32_t>(kParticleAge);
  g.slots[SLOT_MASS] = kBehaviourMass;
  g.slots[SLOT_DRAG] = kBehaviourDrag;
  // Slot 39 is where the faded colour operator finds its level: the fading test expects this 0.8
  // times the set's fade factor in the colour byte.
  g.slots[39] = kBehaviourLevel;
  g.slots[SLOT_PLACED_POSITION] = kBehaviourPlaced;
  g.slots[SLOT_MOTION_POSITION] = kBehaviourPosition;
  g.slots[SLOT_VELOCITY] = kBehaviourVelocity;
  g.slots[SLOT_ANGULAR_VELOCITY] = kBehaviourAngular;
  g.slots[SLOT_ORIENTATION] = kBehaviourOrientation;
  // These repeat the values of SetBehaviourFields, which is what puts them in the spawned
  // particles. Change both places together, or template and particle disagree.
  PutDefault(&g, kParticleLifetime, 100.0f);
  PutDefault(&g, kBehaviourMass, 2.0f);
  PutDefault(&g, kBehaviourDrag, 0.5f);
  PutDefault(&g, kBehaviourLevel, 0.8f);
  for (uint32_t i = 0; i < 4; ++i) PutDefault(&g, kBehaviourOrientation + 20 * i, 1.0f);
  return g;
}

// Alpha from 1 to 0 over one second of age, written as the alpha byte.
Xf1gNode AlphaRamp() {
  // Two stages: the inner curve computes 1 - age as a float and stores it in the scratch field,
  // then the wrapper turns that into the byte at the alpha offset. A group running this operator
  // therefore can't keep anything else in the scratch.
  return datawriters::WrapperOperator(
      7, static_cast<int32_t>(kParticleAlpha),
      datawriters::CurveOperator(0, kBehaviourScratch, static_cast<int32_t>(kParticleAge), -1, -1, 0.0f,
                                 datawriters::ParamCurveNode(0, {0.0f, 1.0f, 1.0f, -1.0f})));
}

// Nodes 0..5: alpha ramp, faded colour, operator table, UV table, gravity,
// drag; node 6 the motion node; then the group.
Xf1gSet FadingFallingSet() {
  // Nodes refer to each other by their index in this vector, so the order of the pushes is part of
  // the data. Inserting one would shift the links below, the group's fields and the indices that
  // the loader tests pass to FadingWith.
  Xf1gSet set;
  set.nodes.push_back(AlphaRamp());
  set.nodes.push_back(datawriters::FadedColourOperator(static_cast<int32_t>(kParticleColour)));
  set.nodes.push_back(datawriters::LinkTable({0, 1}));
  // Each cell's left edge equals its index, so a test can read the chosen cell straight from the
  // first float of the particle's texture rectangle.
  set.nodes.push_back(datawriters::UvFrameTableNode(1, 4.0f, {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1}}));
  set.nodes.push_back(datawriters::FloatsNode(0, {0.0f, -10.0f, 0.0f, 0.0f}, 32));
  set.nodes.push_back(datawriters::NodeWithHeader(16, 2));
  set.nodes.push_back(datawriters::ForceMotion({4, 5}));
  Xf1gParticleGroup g = BehaviourGroup();
  // With this flag a particle dies once its alpha has faded, well before its lifetime of 100 runs
  // out.
  g.killFlags = kKillWhenTransparent;
  g.operatorCount = 2;
  // The index of the link table, not a count: the table at node 2 names the two operators, nodes 0
  // and 1.
  g.operators = 2;
  g.appearance = 3;
  g.motion = 6;
  // Added last, the group becomes node 7, the index that the region loading test patches.
  datawriters::AddParticleGroup(&set, g);
  return set;
}

// Gives each test its own 64 KiB effect heap on a counting allocator. Live sets are locals of the
// test bodies, so they are gone before TearDown destroys the heap they were built on.
class ParticleBehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(1 << 16, &allocator_); }
  void TearDown() override {
    // The heap came from this allocator, so it must be destroyed before the count; otherwise its
    // own block would show up as live.
    EffectHeap::Destroy(heap_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
};

// Follows one particle through three quarter-second steps, then a fourth that kills it. A quarter
// is exact in binary, so age carries no rounding and the byte values can be compared exactly.
TEST_F(ParticleBehaviourTest, OperatorsMotionAndFramesRunEveryStepUntilTheParticleFades) {
  test::LiveParticleSet live(FadingFallingSet(), &allocator_, heap_);
  ASSERT_TRUE(live.Initialised());
  live.set()->FadeFactor = 0.5f;
  Particle* p = live.Spawn();
  ASSERT_NE(p, nullptr);
  SetBehaviourFields(p, 1);
  float lastY = 0.0f;
  for (int step = 1; step <= 3; ++step) {
    ParticleSet::Step(live.set(), 0.25f);
    const float age = 0.25f * step;
    // The conversion truncates: 191.25 gives 191, 127.5 gives 127 and 63.75 gives 63. The expected
    // value uses the age after the step, so the operators must run once age has advanced.
    EXPECT_EQ(test::ParticleValue<uint8_t>(p, kParticleAlpha), static_cast<uint8_t>((1.0f - age) * 255.0f));
    // Faded colour: level 0.8 x fade 0.5 x 255.
    EXPECT_EQ(test::ParticleValue<uint8_t>(p, kParticleColour), static_cast<uint8_t>(0.8f * 0.5f * 255.0f));
    // Frame by age: 4 cells a second, so cell = step.
    EXPECT_EQ(test::ParticleValue<float>(p, kParticleTextureRect), static_cast<float>(step % 4));
    const float y = test::ParticleValue<float>(p, kBehaviourPosition + 4);
    // Strictly lower from the first step on, although the particle starts at rest: the velocity
    // gained in a step has to move the particle in that same step.
    EXPECT_LT(y, lastY);
    lastY = y;
  }
  // Velocity from gravity m g and drag -k v: v += dt/m (m g - k v).
  float v = 0.0f;
  // Drag acts on the velocity from before the step. By hand: 0, then -2.5, then -4.84375, then
  // -7.041015625.
  for (int i = 0; i < 3; ++i) v += 0.25f / 2.0f * (2.0f * -10.0f - 0.5f * v);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(p, kBehaviourVelocity + 4), v);
  ParticleSet::Step(live.set(), 0.25f);  // age 1: alpha 0, below 2
  EXPECT_EQ(live.Live(), 0u);
}

// Checks the chain from the motion node through a force and its embedded source to a compound
// field and its child. Any broken link leaves the velocity at zero.
TEST_F(ParticleBehaviourTest, ForceFieldsInListDPushParticlesThroughVectorSources) {
  // Node 0 a uniform field (5, 0, 0) as a child of compound node 1 (list D);
  // force kind 8 follows source kind 0 sampling the compound.
  Xf1gSet set;
  set.nodes.push_back(datawriters::ForceFieldNode(1, {0, 0, 0, 0, 5, 0, 0, 0}));
  set.nodes.push_back(datawriters::CompoundFieldNode(0, {0}));
  // The force is a 16-byte header of kind 8 with its source embedded right behind, at byte 16. The
  // source names node 1, the compound, and not the uniform field itself.
  set.nodes.push_back(datawriters::WithEmbedded(datawriters::NodeWithHeader(16, 8), 16, datawriters::FieldSource(0, 1)));
  set.nodes.push_back(datawriters::ForceMotion({2}));
  Xf1gParticleGroup g = BehaviourGroup();
  g.motion = 3;
  datawriters::AddParticleGroup(&set, g);
  // The list names only the compound; the uniform field is reached as its child.
  set.lists[PARTICLE_LIST_FORCE_FIELDS] = {1};
  test::LiveParticleSet live(set, &allocator_, heap_);
  Particle* p = live.Spawn();
  ASSERT_NE(p, nullptr);
  SetBehaviourFields(p, 1);
  ParticleSet::Step(live.set(), 0.5f);
  // From rest: v = dt/m F = 0.5 / 2 x 5.
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(p, kBehaviourVelocity), 1.25f);
}

// Runs expression programs in two roles, as an operator writing a particle field and as the motion
// giving a velocity.
TEST_F(ParticleBehaviourTest, ProgramOperatorAndMotionRunFromALoadedFile) {
  using namespace datawriters;
  // Node 0: scratch = age + 1; node 1 its table; node 2 motion kind 4 at
  // the rate (0, 3, 0, 0).
  Xf1gSet set;
  set.nodes.push_back(ProgramNode(4, kBehaviourScratch,
                                  ExprOp(10, {ExprOp(1, {ExprO(static_cast<int32_t>(kParticleAge))}), ExprOp(0, {ExprF(1.0f)})})));
  set.nodes.push_back(LinkTable({0}));
  set.nodes.push_back(ProgramNode(4, 0, ExprOp(1, {ExprVectorLiteral({0, 3, 0, 0})})));
  Xf1gParticleGroup g = BehaviourGroup();
  g.operatorCount = 1;
  g.operators = 1;
  // Unlike the operators, which go through the table at node 1, the motion is named directly by
  // its node index.
  g.motion = 2;
  AddParticleGroup(&set, g);
  test::LiveParticleSet live(set, &allocator_, heap_);
  ASSERT_TRUE(live.Initialised());
  Particle* p = live.Spawn();
  ASSERT_NE(p, nullptr);
  SetBehaviourFields(p, 1);
  ParticleSet::Step(live.set(), 0.5f);
  ParticleSet::Step(live.set(), 0.5f);
  // After two half-second steps age is 1, so the program leaves 1 + 1 = 2. Had it run before age
  // advanced, the result would be 1.5.
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(p, kBehaviourScratch), 2.0f);
  // The program's rate is integrated over both steps: 3 x 0.5 + 3 x 0.5 = 3.
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(p, kBehaviourPosition + 4), 3.0f);
}

// ---------------------------------------------------------------- regions ---

// A behaviour group tested against a box of half size 1 placed at x = 10
// (its attachment takes world to region by -10 in x), with layout 4's
// restart as its release program (it writes -1 at byte 160, the velocity's
// x) and its seed word at the scratch float.
test::LiveParticleSet* RegionLive(int32_t kind, uint32_t mask, TestAllocator* allocator, EffectBlockHeader* heap) {
  Xf1gSet set;
  datawriters::Xf1gRegionTest region;
  region.kind = kind;
  region.testMask = mask;
  // Element 12 is the x translation of the 4 x 4 matrix: a world x of 10 becomes 0 in region
  // space.
  region.attachment[12] = -10.0f;
  region.shape.kind = 1;
  // Full edge lengths, not half sizes: the box spans -1 to 1 in region space, which is 9 to 11 in
  // world x.
  region.shape.params = {2, 2, 2};
  region.shape.paramCount = 3;
  Xf1gParticleGroup g = BehaviourGroup();
  g.region = static_cast<int32_t>(datawriters::AddRegionTest(&set, region));
  // No operator is set on this group, so the scratch is free to serve as the seed word that the
  // masked test watches.
  g.slots[PARTICLE_SLOT_SEED] = kBehaviourScratch;
  g.program = {{0, 4}};
  datawriters::AddParticleGroup(&set, g);
  // The caller owns the result and must delete it before the fixture destroys the heap; the tests
  // hold it in a unique_ptr.
  return new test::LiveParticleSet(set, allocator, heap);
}

// Spawns a particle and sets its placed position, the one the region tests go by. The group has no
// motion node, so the particle stays where it is put between steps. Returns null when the spawn
// fails.
Particle* RegionParticleAt(test::LiveParticleSet* live, float x, float y = 0.0f) {
  Particle* p = live->Spawn();
  if (p == nullptr) return nullptr;
  SetBehaviourFields(p, 1);
  test::SetParticleValue(p, kBehaviourPlaced, S_VECTOR4{x, y, 0, 1});
  return p;
}

// A region whose shape is an attached point holds no volume: every
// particle lies outside it.
TEST_F(ParticleBehaviourTest, AnAttachedPointRegionHoldsNothing) {
  Xf1gSet set;
  datawriters::Xf1gRegionTest region;
  region.kind = REGION_KILL_OUTSIDE;
  region.shape.kind = EMITTER_SHAPE_ATTACHED_POINT;
  Xf1gParticleGroup g = BehaviourGroup();
  g.region = static_cast<int32_t>(datawriters::AddRegionTest(&set, region));
  g.slots[PARTICLE_SLOT_SEED] = kBehaviourScratch;
  g.program = {{0, 4}};
  datawriters::AddParticleGroup(&set, g);
  test::LiveParticleSet live(set, &allocator_, heap_);
  ASSERT_TRUE(live.Initialised());
  // One particle at the world origin and one at x = 10; neither place counts as inside, so one
  // step with the kill-outside kind removes both.
  RegionParticleAt(&live, 0.0f);
  RegionParticleAt(&live, 10.0f);
  ParticleSet::Step(live.set(), 0.1f);
  EXPECT_EQ(live.Live(), 0u);
}

// One block per region kind, each with a fresh set. World x less 10 gives the place in the box,
// whose faces are at -1 and 1.
TEST_F(ParticleBehaviourTest, RegionKillsFlagsAndWrapsInWorldSpace) {
  {
    std::unique_ptr<test::LiveParticleSet> live(RegionLive(REGION_KILL_OUTSIDE, 0, &allocator_, heap_));
    ASSERT_TRUE(live->Initialised());
    // In region space the two sit at 0.5, inside, and at 10, outside, so just the first survives
    // the step.
    RegionParticleAt(live.get(), 10.5f);
    RegionParticleAt(live.get(), 20.0f);
    ParticleSet::Step(live->set(), 0.1f);
    EXPECT_EQ(live->Live(), 1u);
  }
  {
    std::unique_ptr<test::LiveParticleSet> live(RegionLive(REGION_FLAG_INSIDE, 0, &allocator_, heap_));
    Particle* p = RegionParticleAt(live.get(), 10.5f);
    ASSERT_NE(p, nullptr);
    ParticleSet::Step(live->set(), 0.1f);
    EXPECT_NE(p->state & kParticleMarked, 0);
    // Moves the particle to 2 in region space, past the face at 1.
    test::SetParticleValue(p, kBehaviourPlaced, S_VECTOR4{12.0f, 0, 0, 1});
    ParticleSet::Step(live->set(), 0.1f);
    EXPECT_EQ(p->state & kParticleMarked, 0);  // cleared on the first step outside
  }
  {
    // A box leaver at (1.5, 0.5, 0) in region space re-enters at the
    // opposite face, (-0.5, 0.5, 0), back in world space.
    std::unique_ptr<test::LiveParticleSet> live(RegionLive(REGION_WRAP, 0, &allocator_, heap_));
    Particle* p = RegionParticleAt(live.get(), 11.5f, 0.5f);
    ASSERT_NE(p, nullptr);
    ParticleSet::Step(live->set(), 0.1f);
    const S_VECTOR4 placed = test::ParticleValue<S_VECTOR4>(p, kBehaviourPlaced);
    // The wrap shifts by the full edge of 2: 1.5 - 2 = -0.5 in the box, and 10 more gives 9.5 in
    // the world. The y inside the box stays as it was, and the particle is moved, not killed.
    EXPECT_FLOAT_EQ(placed.x, 9.5f);
    EXPECT_FLOAT_EQ(placed.y, 0.5f);
    EXPECT_EQ(live->Live(), 1u);
  }
}

// The mark on the particle is the memory between steps: being inside sets it, and the first step
// outside uses it up by running the release program.
TEST_F(ParticleBehaviourTest, RegionReleasesOncePerStayAndStaggersByTheSeed) {
  std::unique_ptr<test::LiveParticleSet> live(RegionLive(REGION_MARK_AND_RELEASE, 0, &allocator_, heap_));
  Particle* p = RegionParticleAt(live.get(), 10.0f);
  ASSERT_NE(p, nullptr);
  auto stepAt = [&](float x) {
    // Reset before each step, so a velocity of exactly -1 afterwards can only come from the
    // release program of this step and not from an earlier one.
    test::SetParticleValue(p, kBehaviourVelocity, 5.0f);
    test::SetParticleValue(p, kBehaviourPlaced, S_VECTOR4{x, 0, 0, 1});
    ParticleSet::Step(live->set(), 0.1f);
    return test::ParticleValue<float>(p, kBehaviourVelocity) == -1.0f;  // released
  };
  EXPECT_FALSE(stepAt(10.0f));
  EXPECT_NE(p->state & kParticleMarked, 0);
  EXPECT_TRUE(stepAt(20.0f));
  EXPECT_FALSE(stepAt(20.0f));  // still outside: not again
  // Coming back inside marks the particle again without releasing it, which arms the release
  // expected on the next line.
  EXPECT_FALSE(stepAt(10.0f));
  EXPECT_TRUE(stepAt(20.0f));

  // Mask 1: the seed word counts the steps and the test runs on the even
  // counts only, so of two steps outside exactly one clears the flag.
  std::unique_ptr<test::LiveParticleSet> masked(RegionLive(REGION_FLAG_INSIDE, 1, &allocator_, heap_));
  Particle* q = RegionParticleAt(masked.get(), 20.0f);
  ASSERT_NE(q, nullptr);
  for (int step = 0; step < 4; ++step) {
    // Read before the step because this old count, not the increased one, decides whether the test
    // runs. Its starting value doesn't matter, since the checks use only its parity and its growth
    // by one.
    const uint32_t count = test::ParticleValue<uint32_t>(q, kBehaviourScratch);
    // The particle stays outside and would never be marked by the region. Setting the flag by hand
    // each time makes a clearing step visible: a count of 6 clears it, a count of 7 leaves it set.
    q->state |= kParticleMarked;
    ParticleSet::Step(masked->set(), 0.1f);
    // The count grows on the skipped steps too; if it didn't, an odd count would stop the test
    // from ever running again.
    EXPECT_EQ(test::ParticleValue<uint32_t>(q, kBehaviourScratch), count + 1);
    EXPECT_EQ((q->state & kParticleMarked) == 0, (count & 1) == 0) << count;
  }
}

// ------------------------------------------------------------- the loader ---

XF1G_FAULT_ID LoadFault(const Xf1gSet& set) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  // Swaps the set under test into an otherwise valid file, so that a fault points at the set.
  file.groups[0].emitters[0].set = set;
  TestAllocator allocator;
  XF1G_FAULT_ID fault = XF1G_OK;
  CEffectData* data = test::LoadEffectFile(file, &allocator);
  if (data == nullptr) {
    // The first load reports only success or failure, so a refused file is built and loaded a
    // second time to learn which fault it gave.
    test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator, &fault);
    return fault;
  }
  // The data must go before the local allocator it was loaded with leaves scope.
  data->Release();
  return XF1G_OK;
}

// The fading set with one node replaced.
Xf1gSet FadingWith(uint32_t index, const Xf1gNode& node) {
  Xf1gSet set = FadingFallingSet();
  // Replaced in place, so the links of the other nodes still hold. The new node takes over the
  // role of the old one: 0 and 1 are operators, 3 the UV table, 5 a force and 6 the motion.
  set.nodes[index] = node;
  return set;
}

// Each case changes one thing in a set that loads, and names the fault the loader must answer
// with. Cases expected to load sit beside the refused ones, so a check that has become too strict
// fails here as well.
TEST(ParticleBehaviourLoadTest, WalksEveryNodeAgainstTheRecordItWrites) {
  using datawriters::ExprO;
  using datawriters::ExprOp;
  using datawriters::ProgramNode;
  struct Case {
    const char* name;
    Xf1gSet set;
    XF1G_FAULT_ID fault;
  };
  Xf1gSet withField = FadingFallingSet();
  // Appended behind the group, so nodes 0 to 7 keep their indices and the field becomes node 8.
  withField.nodes.push_back(datawriters::ForceFieldNode(2, std::vector<float>(12, 1.0f)));
  withField.lists[PARTICLE_LIST_FORCE_FIELDS] = {static_cast<uint32_t>(withField.nodes.size() - 1)};
  Xf1gSet fieldProgram = withField;
  Xf1gNode programField = datawriters::ForceFieldNode(2, std::vector<float>(12, 1.0f));
  // Count 1 and table node 2 select just the alpha ramp. Its curve targets byte 120, which fits a
  // 256-byte particle but not this record.
  datawriters::SetFieldOperators(&programField, 1, 2);  // the alpha ramp's curve writes past the 80-byte field
  fieldProgram.nodes.back() = programField;
  // The list D field weighed by a value field whose falloff is a program
  // reading the variable at `at` (only x, at 0, exists).
  auto weighted = [&](int32_t at) {
    Xf1gSet set = withField;
    set.nodes.push_back(datawriters::ValueField(0.0f, ProgramNode(5, 0, ExprOp(1, {ExprO(at)}))));
    // The value field was pushed just before, so it is the last node and the list D field the one
    // before it.
    datawriters::SetFieldWeight(&set.nodes[set.nodes.size() - 2], static_cast<uint32_t>(set.nodes.size() - 1));
    return set;
  };
  // The list D field inside a compound that follows a transform.
  auto framed = [&](uint32_t transformAlign, bool ownHeader) {
    Xf1gSet set = withField;
    const uint32_t child = set.lists[PARTICLE_LIST_FORCE_FIELDS][0];
    Xf1gNode transform = datawriters::FollowingTransformNode(datawriters::kXf1gIdentity);
    // A 4-byte node at a multiple of 8 ahead: an alignment of 4 puts the
    // transform off its 8-byte boundary.
    set.nodes.push_back({std::vector<uint8_t>(4, 0), {}, 8});
    transform.align = transformAlign;
    set.nodes.push_back(transform);
    Xf1gNode compound = datawriters::CompoundFieldNode(0, {child});
    datawriters::LinkNode(&compound, ForceField::kTransform, static_cast<uint32_t>(set.nodes.size() - 1));
    // The compound must point back to the header of its own set. Linking an ordinary node here
    // instead makes the case that is refused.
    datawriters::LinkNode(&compound, ForceField::kSetHeader, ownHeader ? datawriters::kXf1gSetHeaderTarget : child);
    set.nodes.push_back(compound);
    // The list now names the compound in place of the field, which is reached as its child.
    set.lists[PARTICLE_LIST_FORCE_FIELDS] = {static_cast<uint32_t>(set.nodes.size() - 1)};
    return set;
  };
  Xf1gSet cycle = withField;
  // Node 8 replaces itself with a compound whose one child is node 8, so a walk that didn't watch
  // for cycles would never end.
  cycle.nodes.back() = datawriters::CompoundFieldNode(0, {static_cast<uint32_t>(cycle.nodes.size() - 1)});
  const Case cases[] = {
      {"the fading set", FadingFallingSet(), XF1G_OK},
      {"a force field in list D", withField, XF1G_OK},
      {"a program operator", FadingWith(1, ProgramNode(4, kBehaviourScratch, ExprOp(1, {ExprO(kBehaviourMass)}))),
       XF1G_OK},
      {"a program reading past the particle", FadingWith(1, ProgramNode(4, kBehaviourScratch, ExprOp(1, {ExprO(256)}))),
       XF1G_BAD_EXPRESSION},
      {"a program matrix written past the particle", FadingWith(1, ProgramNode(19, 224, ExprOp(3, {}))), XF1G_BAD_NODE},
      {"a program operator over the storage header", FadingWith(1, ProgramNode(17, 16, ExprOp(1, {datawriters::ExprVectorLiteral({1, 2, 3, 4})}))),
       XF1G_BAD_NODE},
      {"an operator kind past the table", FadingWith(1, datawriters::NodeWithHeader(32, 29, 60)), XF1G_BAD_NODE},
      {"a target past the particle", FadingWith(1, datawriters::FadedColourOperator(256)), XF1G_BAD_NODE},
      {"a target over the storage header", FadingWith(1, datawriters::FadedColourOperator(8)), XF1G_BAD_NODE},
      {"a time field past the particle",
       FadingWith(0, datawriters::CurveOperator(0, 120, 254, -1, -1, 0, datawriters::ParamCurveNode(0, {}))),
       XF1G_BAD_NODE},
      {"an impulse count past the block",
       FadingWith(0, [] {
         Xf1gNode n = datawriters::ImpulseOperator(5, 120, 108, -1, 0, {});
         // The node is built with no impulses, then its count word is overwritten with 268435456,
         // far more than the block holds.
         datawriters::PutNodeWord(&n, 28, 1u << 28);
         return n;
       }()),
       XF1G_BAD_NODE},
      {"a curve kind past the table",
       FadingWith(0, datawriters::CurveOperator(0, 120, 108, -1, -1, 0, datawriters::ParamCurveNode(12, {}))),
       XF1G_BAD_NODE},
      {"a UV table of no kind", FadingWith(3, datawriters::UvFrameTableNode(5, 1, {})), XF1G_BAD_NODE},
      {"a UV table whose cells run past the block",
       FadingWith(3, [] {
         Xf1gNode n = datawriters::UvFrameTableNode(1, 1, {});
         // The same with the cell count: no cells are stored, but the word claims 16777216.
         datawriters::PutNodeWord(&n, 12, 1u << 24);
         return n;
       }()),
       XF1G_BAD_NODE},
      {"a program force", FadingWith(5, ProgramNode(15, 0, ExprOp(2, {ExprO(kBehaviourVelocity)}))), XF1G_OK},
      // A pointed block leaves the particle: not checkable, refused.
      {"a program force through a stored address",
       FadingWith(5, ProgramNode(15, 0, ExprOp(39, {ExprO(kBehaviourVelocity), ExprOp(2, {ExprO(0)})}))),
       XF1G_BAD_EXPRESSION},
      {"a program motion", FadingWith(6, ProgramNode(2, 0, ExprOp(2, {ExprO(kBehaviourVelocity)}))), XF1G_OK},
      {"a program motion past the particle", FadingWith(6, ProgramNode(4, 0, ExprOp(2, {ExprO(248)}))),
       XF1G_BAD_EXPRESSION},
      {"a program falloff reading x", weighted(0), XF1G_OK},
      {"a program falloff reading past x", weighted(4), XF1G_BAD_EXPRESSION},
      {"a compound field that holds itself", cycle, XF1G_BAD_NODE},
      {"a compound in a transform's frame", framed(8, true), XF1G_OK},
      {"a transform not aligned for its pointers", framed(4, true), XF1G_BAD_NODE},
      {"a compound whose set header is another node", framed(8, false), XF1G_BAD_NODE},
      {"an operator writing past its field", fieldProgram, XF1G_BAD_NODE},
  };
  // EXPECT rather than ASSERT, so one wrong case doesn't hide the ones after it; the case name
  // says which failed.
  for (const Case& c : cases) EXPECT_EQ(LoadFault(c.set), c.fault) << c.name;
}

// What the run time writes in a set block may share no byte with anything
// else the set uses; reads may share, and one range named twice is one.
TEST(ParticleBehaviourLoadTest, WrittenRangesShareNoByteWithOthers) {
  // A half-open range: 0 to 16 and 16 to 32 touch but share no byte.
  struct Range {
    uint64_t start, bytes;
    bool written;
  };
  const struct Case {
    const char* name;
    std::vector<Range> ranges;
    bool apart;
  } cases[] = {
      {"side by side", {{0, 16, true}, {16, 16, false}, {32, 8, true}}, true},
      {"reads overlapping reads", {{0, 16, false}, {8, 16, false}}, true},
      {"a node inside a written record", {{0, 64, true}, {16, 16, false}}, false},
      {"a written record inside a node", {{0, 64, false}, {16, 16, true}}, false},
      {"a record starting inside a node", {{0, 16, false}, {8, 64, true}}, false},
      {"the record read as itself", {{0, 64, true}, {0, 16, false}, {0, 64, false}}, true},
      {"a read running past its record", {{0, 64, true}, {0, 80, false}}, false},
      {"one record named twice", {{0, 64, true}, {0, 64, true}}, true},
      {"two records of one start", {{0, 64, true}, {0, 32, true}}, false},
      {"overlapping records", {{0, 64, true}, {60, 8, true}}, false},
  };
  for (const Case& c : cases) {
    // Fresh for each case, since the extents gather the ranges and judge them together at the end.
    SetBlockExtents extents;
    for (const Range& r : c.ranges) {
      if (r.written) {
        extents.Written(r.start, r.bytes);
      } else {
        extents.Read(r.start, r.bytes);
      }
    }
    // A read may lie over a written range only if it starts at the same byte and ends no later: 16
    // or 64 bytes at 0 pass against a 64-byte record, while 80 bytes at 0, or 16 bytes at 16, do
    // not. Two written ranges may coincide only when start and length both match.
    EXPECT_EQ(extents.Apart(), c.apart) << c.name;
  }
}

// The region kind and its shape are checked separately: an unknown kind is a bad node, while an
// unknown shape kind or a wrong parameter count is a bad shape.
TEST(ParticleBehaviourLoadTest, RegionsOfKnownKindsWithWholeShapesLoad) {
  const auto withRegion = [](int32_t kind, int32_t shapeKind, uint32_t params) {
    Xf1gSet set = FadingFallingSet();
    datawriters::Xf1gRegionTest region;
    region.kind = kind;
    region.shape.kind = shapeKind;
    region.shape.params.assign(params, 1.0f);
    region.shape.paramCount = params;
    const uint32_t node = datawriters::AddRegionTest(&set, region);
    // The set already holds its finished group as node 7, so the region has to be patched into the
    // record. Byte 540 is its region reference: it is zeroed first, then the link ties it to the
    // new node.
    datawriters::PutLe(&set.nodes[7].bytes, 540, 0, 4);
    set.nodes[7].links.push_back({540, node, 0});
    return set;
  };
  EXPECT_EQ(LoadFault(withRegion(REGION_WRAP, 1, 3)), XF1G_OK);
  EXPECT_EQ(LoadFault(withRegion(5, 1, 3)), XF1G_BAD_NODE);
  EXPECT_EQ(LoadFault(withRegion(REGION_WRAP, 1, 2)), XF1G_BAD_SHAPE);  // a box holds three parameters
  EXPECT_EQ(LoadFault(withRegion(REGION_WRAP, 13, 0)), XF1G_BAD_SHAPE);
  // An attached point is a place: the region never binds its resources.
  EXPECT_EQ(LoadFault(withRegion(REGION_WRAP, EMITTER_SHAPE_ATTACHED_POINT, 0)), XF1G_OK);
}

// ------------------------------------------------------------ determinism ---

// One set with every family this build runs: list D fields (compound,
// uniform, point, turbulence, whirl, weighted), operators (curve, impulse,
// looped, wrappers), UV frames, motion in frame with forces of every
// non-program kind, rotation with torques.
Xf1gSet EveryFamilySet() {
  Xf1gSet set;
  // Appends a node and returns its index. Children are added before the nodes that name them,
  // since a parent needs their indices when it is built.
  auto add = [&](const Xf1gNode& n) {
    set.nodes.push_back(n);
    return static_cast<uint32_t>(set.nodes.size() - 1);
  };
  const uint32_t uniform = add(datawriters::ForceFieldNode(1, {0, 0, 0, 0, 0.5f, 0, 0.25f, 0}));
  const uint32_t point = add(datawriters::ForceFieldNode(2, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0.5f, -2.0f}));
  std::vector<float> turbulence(22, 0.0f);
  for (int i = 0; i < 4; ++i) turbulence[8 + i] = 1.5f;  // F defaults
  turbulence[20] = 0.7f;                                 // A default
  turbulence[21] = 0.3f;                                 // T default
  Xf1gNode turb = datawriters::ForceFieldNode(7, turbulence);
  // These two fields are integers, so they are put in as words after the node has been built from
  // floats.
  datawriters::PutNodeWord(&turb, 104, 3);
  datawriters::PutNodeWord(&turb, 108, 0xF);
  const uint32_t turbulenceAt = add(turb);
  std::vector<float> whirl(24, 0.0f);
  whirl[13] = 1.0f, whirl[20] = 0.5f, whirl[21] = 2.0f, whirl[22] = -0.5f, whirl[23] = 0.25f;
  const uint32_t whirlAt = add(datawriters::ForceFieldNode(9, whirl));
  const uint32_t falloff = add(datawriters::SphereField({0, 0, 0, 0}, 0, datawriters::FalloffNode(1, 1, 4)));
  Xf1gNode weighted = datawriters::ForceFieldNode(11, {0, 0, 0, 0, 0, 3, 0, 0});
  datawriters::SetFieldWeight(&weighted, falloff);
  const uint32_t weightedAt = add(weighted);
  // Gathers the five fields above, so a single sample of the compound runs each of them, the
  // weighted one through its sphere falloff.
  const uint32_t compound = add(datawriters::CompoundFieldNode(0, {uniform, point, turbulenceAt, whirlAt, weightedAt}));
  set.lists[PARTICLE_LIST_FORCE_FIELDS] = {compound};

  const uint32_t alpha = add(AlphaRamp());
  const uint32_t impulses = add(datawriters::ImpulseOperator(15, kBehaviourScratch + 4, 108, -1, 0.5f, {{0.1f, 1}, {0.3f, 2}}));
  const uint32_t looped = add(datawriters::WrapperOperator(
      13, 0, datawriters::CurveOperator(11, kBehaviourScratch + 8, 108, -1, kBehaviourDrag, 0.75f,
                                        datawriters::ParamCurveNode(5, {0, 2, -1, 3, 0.5f, 1, 2}))));
  const uint32_t table = add(datawriters::LinkTable({alpha, impulses, looped}));
  const uint32_t uv = add(datawriters::UvFrameTableNode(3, 2.0f, {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}}));

  // Between them the forces cover kinds 0 to 14 and 16; 15 is the program force, which the other
  // tests handle.
  std::vector<uint32_t> forces;
  forces.push_back(add(datawriters::FloatsNode(0, {0, -1, 0, 0}, 32)));
  forces.push_back(add(datawriters::FloatsNode(1, {0.1f, 0, 0, 0}, 32)));
  forces.push_back(add(datawriters::NodeWithHeader(16, 2)));
  for (int32_t kind : {3, 4, 5, 6, 7, 8, 11}) {
    // The remainder spreads the three source kinds over the forces: 3 and 6 take source 0, 4 and 7
    // take 1, and 5, 8 and 11 take 2.
    forces.push_back(add(datawriters::WithEmbedded(datawriters::NodeWithHeader(16, kind), 16,
                                                   datawriters::FieldSource(kind % 3, compound))));
  }
  Xf1gNode noise = datawriters::FloatsNode(9, {0, 2, 0.5f}, 28);
  // Byte 16 is where the node's floats begin, so this integer replaces the first 0 in the list
  // above.
  datawriters::PutNodeWord(&noise, 16, 3);
  forces.push_back(add(noise));
  forces.push_back(add(datawriters::NodeWithHeader(16, 10)));
  forces.push_back(add(datawriters::FloatsNode(12, {0.5f}, 20)));
  forces.push_back(add(datawriters::WithEmbedded(datawriters::FloatsNode(13, {0.5f}, 32), 32,
                                                 datawriters::ExternalSource(13, 3))));
  forces.push_back(add(datawriters::FloatsNode(14, {0.1f, 0.2f, 0.3f}, 28)));
  forces.push_back(add(datawriters::WithEmbedded(datawriters::FloatsNode(16, {0.3f, 0.2f, 0.1f}, 32), 32,
                                                 datawriters::FieldSource(0, compound))));
  const uint32_t torque = add(datawriters::FloatsNode(0, {0.1f, 0.2f, 0.3f, 0}, 32));
  const uint32_t drag = add(datawriters::FloatsNode(2, {0.5f, 0.5f, 0.5f, 0}, 32));
  const uint32_t rotation = add(datawriters::WrappingNode(16, datawriters::TorqueRotation(13, {torque, drag})));
  // Nested from the outside in: the rotating motion holds wrapper 10, which holds wrapper 8, which
  // holds the motion that sums the forces.
  const uint32_t motion = add(datawriters::RotatingMotion(
      rotation, datawriters::WrappingNode(10, datawriters::WrappingNode(8, datawriters::ForceMotion(forces)))));

  Xf1gParticleGroup g = BehaviourGroup();
  g.slots[SLOT_INVERSE_ORIENTATION] = 0;  // patched below: after the orientation
  g.stride = 384;
  g.templateBytes = 384;
  // Again the template size less 4. It must grow before the PutDefault calls below, which write
  // past the old 252 bytes.
  g.defaults.resize(380, 0);
  g.slots[SLOT_INVERSE_ORIENTATION] = 256;
  g.slots[SLOT_PLACED_ORIENTATION] = 320;
  // The three inertia floats at 240, 244 and 248 lie in the last row of the orientation matrix,
  // just before its diagonal one at 252, so setting either leaves the other intact.
  g.slots[SLOT_INERTIA] = 240;
  for (uint32_t i = 0; i < 4; ++i) PutDefault(&g, 256 + 20 * i, 1.0f);
  for (uint32_t i = 0; i < 3; ++i) PutDefault(&g, 240 + 4 * i, 1.0f + static_cast<float>(i));
  // Must match the number of entries in the link table above: the ramp, the impulses and the
  // looped curve.
  g.operatorCount = 3;
  g.operators = static_cast<int32_t>(table);
  g.appearance = static_cast<int32_t>(uv);
  g.motion = static_cast<int32_t>(motion);
  datawriters::AddParticleGroup(&set, g);
  return set;
}

uint64_t RunEveryFamily(IMemoryAllocator* allocator, EffectBlockHeader* heap) {
  // Seeded before the set is created, so that every random draw from creation onwards repeats in
  // the next run.
  SetEffectRandomSeed(0);
  test::LiveParticleSet live(EveryFamilySet(), allocator, heap);
  EXPECT_TRUE(live.Initialised());
  std::vector<Particle*> particles;
  for (int i = 0; i < 8; ++i) {
    Particle* p = live.Spawn();
    if (p == nullptr) break;
    SetBehaviourFields(p, 3);
    // This i hides the particle index of the outer loop; the lines after it use the outer one
    // again.
    for (uint32_t i = 0; i < 3; ++i) test::SetParticleValue(p, 240 + 4 * i, 1.0f + static_cast<float>(i));
    // Spreads the eight particles from x = -2 to 1.5, and the next line from z = 0 to 1.75, so
    // they sample the fields at different places.
    test::SetParticleValue(p, kBehaviourPosition, 0.5f * static_cast<float>(i) - 2.0f);
    test::SetParticleValue(p, kBehaviourPosition + 8, 0.25f * static_cast<float>(i));
    test::SetParticleValue(p, kBehaviourAngular + 4, 0.1f * static_cast<float>(i));
    particles.push_back(p);
  }
  EXPECT_EQ(particles.size(), 8u);
  uint64_t hash = 1469598103934665603ull;
  // Five seconds of simulated time. The pointers collected above are read afterwards, so the
  // particles must outlive it; their lifetime of 100 leaves ample room.
  for (int step = 0; step < 300; ++step) ParticleSet::Step(live.set(), 1.0f / 60.0f);
  for (Particle* p : particles) {
    // A NaN could still hash the same on each run, so finiteness is checked on its own.
    EXPECT_TRUE(std::isfinite(test::ParticleValue<float>(p, kBehaviourPosition)));
    EXPECT_TRUE(std::isfinite(test::ParticleValue<float>(p, kBehaviourAngular)));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
    // Each byte is xored in before the multiply, so the order of bytes and particles counts. The
    // first 32 bytes are left out; the rest of the 384-byte record goes in, including fields no
    // other test looks at.
    for (uint32_t i = 32; i < 384; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}

// The loader must first accept the set. Two runs on the same heap then have to agree, which shows
// that nothing carries over from the first.
TEST_F(ParticleBehaviourTest, EveryFamilyGivesTheSameRecordsEveryRun) {
  EXPECT_EQ(LoadFault(EveryFamilySet()), XF1G_OK);
  const uint64_t first = RunEveryFamily(&allocator_, heap_);
  const uint64_t second = RunEveryFamily(&allocator_, heap_);
  EXPECT_EQ(first, second);
  // The pinned value catches changes that both runs share. Altering a node, an offset, a start
  // value, the step count or the order of float operations moves it, so update it only when the
  // new result is intended.
  EXPECT_EQ(first, 15387774026298061211ull);
}

}  // namespace
}  // namespace hxgl
