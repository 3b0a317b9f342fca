// The chain kind (cull with its facing rules, the segment draw and its
// subdivision grid) and the parameter kinds.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/effect/chain_particle_group.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_vertex_writer.h"
#include "tests/engine/effect/effect_draw_bench.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/xf1g_node_writer.h"

namespace hxgl {
namespace {

using test::LiveParticleSet;
using test::ParticleValue;
using test::SetParticleValue;

constexpr S_MATRIX44 kChainIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// With both limits at 0 a segment is not subdivided, so a test that wants a grid has to raise
// them.
struct ChainSetup {
  uint32_t rule = 2;
  uint8_t limitS = 0;
  uint8_t limitT = 0;
  uint8_t killFlags = 0;
  uint32_t colour = 0xFFFFFFFFu;
  float width = 1.0f;
};

// Starts from a quad group and replaces its kind, sizes, defaults and program. The optional chain
// argument carries the style values that the group's segments are drawn with.
datawriters::Xf1gSet ChainSetOf(const ChainSetup& setup, const datawriters::Xf1gChain& chain = {}) {
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(8);
  group.kind = kChainKind;
  group.killFlags = setup.killFlags;
  group.stride = kChainParticleBytes;
  group.templateBytes = kChainParticleBytes;
  // The defaults leave out the template's first 4 bytes, so the field at particle offset b is
  // written at b - 4.
  group.defaults.assign(kChainParticleBytes - 4, 0);
  auto put = [&](uint32_t b, uint32_t value, uint32_t width) { datawriters::PutLe(&group.defaults, b - 4, value, width); };
  // The draw command sits at byte 32 of the particle, and 5 is the code that makes it a callback
  // command.
  put(32, 5, 2);
  put(kChainLimitS, setup.limitS, 1);
  put(kChainLimitT, setup.limitT, 1);
  put(kChainColour, setup.colour, 4);
  put(kChainWidth, std::bit_cast<uint32_t>(setup.width), 4);
  put(kChainFacingRule, setup.rule, 4);
  put(kChainFrameState + 8, std::bit_cast<uint32_t>(1000.0f), 4);
  // A chain needs both entries. The load tests below drop {0, 8} or {16, 2} in turn, and either
  // omission is refused with XF1G_BAD_PROGRAM.
  group.program = {{0, 8}, {16, 2}};
  datawriters::Xf1gSet set;
  datawriters::AddChainGroup(&set, group, chain);
  return set;
}

// Keeps the registered pointers and depths in call order, so a test can see which commands a cull
// passed on.
class ChainRecordingCollector : public IEffectEngine {
 public:
  void Register(void* item, float depth) override { items.emplace_back(item, depth); }
  std::vector<std::pair<void*, float>> items;
};

// Looks from the origin toward -z with +y up, so chains at z = -10 are in front of it and its
// sideways axis lies along x. The expected side vectors and corner positions depend on this.
CEffectCamera ChainTestCamera() {
  CCamera base;
  base.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.5707964f, 1.0f, 100.0f, 1.0f, 0.0f);
  CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  return camera;
}

// The cull registers the address of the command inside the particle, not the particle itself, so
// this is what collected items are compared with.
uint8_t* Command(Particle* particle) { return reinterpret_cast<uint8_t*>(particle) + 32; }

class ChainParticleGroupTest : public ::testing::Test {
 protected:
  // Spawns particles at `positions`; the live list runs newest first, so
  // the chain's order is the reverse of the spawns'.
  // The width is the authoring tools' slot: set here.
  std::vector<Particle*> SpawnChain(LiveParticleSet* live, const std::vector<S_VECTOR4>& chainOrder,
                                    float width = 1.0f) {
    std::vector<Particle*> out(chainOrder.size());
    // Counting down makes out[0] the last particle spawned and thus the head of the chain, so
    // out[i] gets chain index i. Testing before the decrement keeps the unsigned counter right,
    // also for an empty list.
    for (size_t i = chainOrder.size(); i-- > 0;) {
      out[i] = live->Spawn();
      SetParticleValue(out[i], kChainPosition, chainOrder[i]);
      SetParticleValue(out[i], kChainWidth, width);
    }
    return out;
  }
  // Emptying the collector first leaves the items of this frame alone. The cull also writes to the
  // particles: chain length, index, side vectors and the next end's fields, and it may kill some.
  // Values that a test sets must therefore be in place before this call, and drawing comes after
  // it.
  void Cull(LiveParticleSet* live) {
    collector_.items.clear();
    OpsOf(live->group()).CullAndCollect(live->group(), &collector_, &camera_);
  }

  TestAllocator allocator_;
  CEffectCamera camera_ = ChainTestCamera();
  ChainRecordingCollector collector_;
};

TEST_F(ChainParticleGroupTest, AChainOfOneParticleDrawsNothing) {
  LiveParticleSet live(ChainSetOf({}), &allocator_, nullptr);
  ASSERT_TRUE(live.Initialised());
  // The particle is well in view, so what keeps it from being registered is the lack of a second
  // end.
  SpawnChain(&live, {{0, 0, -10, 1}});
  Cull(&live);
  EXPECT_TRUE(collector_.items.empty());
}

TEST_F(ChainParticleGroupTest, EachVisiblePairRegistersItsFirstParticle) {
  LiveParticleSet live(ChainSetOf({}), &allocator_, nullptr);
  const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {1, 0, -10, 1}, {2, 0, -20, 1}});
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), 2u);
  EXPECT_EQ(collector_.items[0].first, Command(p[0]));
  EXPECT_EQ(collector_.items[1].first, Command(p[1]));
  // Length and index are written to all three particles, including the last, which starts no
  // segment and is not registered.
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ParticleValue<uint16_t>(p[i], kChainLength), 3u);
    EXPECT_EQ(ParticleValue<uint16_t>(p[i], kChainIndex), i);
  }
  // The next end's fields come from the next particle.
  EXPECT_EQ(ParticleValue<S_VECTOR4>(p[1], kChainNextPosition).z, -20.0f);
  EXPECT_LT(collector_.items[1].second, 0.9999881f);
}

TEST_F(ChainParticleGroupTest, AMiddleParticleKilledOffScreenClosesTheGapNextFrame) {
  ChainSetup setup;
  setup.killFlags = kKillOffScreen;
  LiveParticleSet live(ChainSetOf(setup), &allocator_, nullptr);
  // The segment from x = 0 to x = -1000 starts in view, while the one between the two far
  // particles lies wholly to the side. The middle particle starts the latter and is killed for it;
  // the last one starts none and stays.
  const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {-1000, 0, -10, 1}, {-1000, 5, -10, 1}});
  Cull(&live);
  EXPECT_EQ(collector_.items.size(), 1u);  // the first segment crosses the screen
  EXPECT_EQ(live.Live(), 2u);              // the middle one's segment did not
  // In the first cull p[0] was still joined to the middle particle. Only a second pass over the
  // shortened list joins it to p[2].
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), 1u);
  EXPECT_EQ(ParticleValue<uint16_t>(p[0], kChainLength), 2u);
  // p[2] has y = 5 and the killed particle had 0, so this tells which of them is now the next end.
  EXPECT_EQ(ParticleValue<S_VECTOR4>(p[0], kChainNextPosition).y, 5.0f);
}

TEST_F(ChainParticleGroupTest, FacingRulesWriteBothSideVectors) {
  struct Case {
    const char* name;
    uint32_t rule;
    S_VECTOR4 side;
    S_VECTOR4 nextSide;
  } cases[] = {
      // The plane through (0,0,-10), (1,0,-10), (1,1,-10): normal along z.
      {"rule 0, the neighbours' plane", 0, {0, 0, 1, 0}, {0, 0, 1, 0}},
      {"rule 1, the own axes", 1, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {"rule 2, the camera's right", 2, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {"rule 3, the camera's down", 3, {0, -1, 0, 0}, {0, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChainSetup setup;
    setup.rule = c.rule;
    LiveParticleSet live(ChainSetOf(setup), &allocator_, nullptr);
    // p[1] is the one examined because it has a neighbour on both sides, and rule 0 needs three
    // points to span a plane.
    const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {1, 0, -10, 1}, {1, 1, -10, 1}});
    // The lengths 3 and 2 show that rule 1 normalises: (0, 3, 0) must come out as (0, 1, 0), and
    // p[2]'s (0, 0, 2) as the next side (0, 0, 1).
    SetParticleValue(p[1], kChainSideAxis, S_VECTOR4{0, 3, 0, 0});
    SetParticleValue(p[2], kChainSideAxis, S_VECTOR4{0, 0, 2, 0});
    Cull(&live);
    const S_VECTOR4 side = ParticleValue<S_VECTOR4>(p[1], kChainSide);
    const S_VECTOR4 next = ParticleValue<S_VECTOR4>(p[1], kChainNextSide);
    // The sign along x and z is left open, but y is compared with its sign, which separates rule
    // 1's +1 from rule 3's -1.
    EXPECT_NEAR(std::fabs(side.x), std::fabs(c.side.x), 1e-5f);
    EXPECT_NEAR(side.y, c.side.y, 1e-5f);
    EXPECT_NEAR(std::fabs(side.z), std::fabs(c.side.z), 1e-5f);
    EXPECT_NEAR(next.y, c.nextSide.y, 1e-5f);
    EXPECT_NEAR(std::fabs(next.z), std::fabs(c.nextSide.z), 1e-5f);
  }
}

TEST(ChainSubdivisionTest, CountsFollowTheBendAndTheTwist) {
  struct Case {
    const char* name;
    S_VECTOR4 bMinus, bPlus, nextSide;
    uint32_t s, t;
    uint32_t count1, count2;
  } cases[] = {
      {"limits of 0 and 1", {1, -1, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}, 1, 0, 1, 1},
      {"parallel edges, same side", {1, -1, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}, 8, 8, 1, 1},
      // Edges (1, 0) and (0, 1) apart by a quarter turn: 0.5 x 8 + 1.
      {"a quarter turn of edges", {1, -1, 0, 1}, {0, 2, 0, 1}, {0, 1, 0, 0}, 8, 8, 5, 1},
      // A half turn of the side: 1 x 4 + 1, at most 4.
      {"a half turn of the side", {1, -1, 0, 1}, {1, 1, 0, 1}, {0, -1, 0, 0}, 8, 4, 1, 4},
      {"a quarter turn of the side", {1, -1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 0}, 8, 4, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t count1 = 0, count2 = 0;
    // The near corners are fixed at (0, -1) and (0, 1), and the edges run from them to bMinus and
    // bPlus. count1 follows the angle between those edges with limit s, count2 the angle between
    // the two sides with limit t. Angles count as fractions of a half turn, so a quarter turn of
    // the side with t = 4 gives 0.5 x 4 + 1 = 3.
    ChainSubdivision({0, -1, 0, 1}, {0, 1, 0, 1}, c.bMinus, c.bPlus, {0, 1, 0, 0}, c.nextSide, c.s, c.t, &count1,
                     &count2);
    EXPECT_EQ(count1, c.count1);
    EXPECT_EQ(count2, c.count2);
  }
}

// ------------------------------------------------------------- drawing ---

// A bench of four commands whose one item is owned by 0x3000.
class ChainDrawBench : public test::EffectDrawBench {
 public:
  explicit ChainDrawBench(uint32_t vertexCapacity) : EffectDrawBench(vertexCapacity, 4, 0x3000) {}
};

TEST_F(ChainParticleGroupTest, ASegmentIsOneQuadStyledByTheStyleRecord) {
  ChainSetup setup;
  setup.width = 2.0f;
  datawriters::Xf1gChain chain;
  chain.styleColour = 0x80FF8040u;
  chain.styleWidth = 0.5f;
  chain.styleBlendMode = 3;
  chain.styleTextureWord = 12;
  LiveParticleSet live(ChainSetOf(setup, chain), &allocator_, nullptr);
  const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {4, 0, -10, 1}}, setup.width);
  // Set before the cull, since that is when a particle takes over fields of the next one, and the
  // draw is handed p[0]'s command alone.
  SetParticleValue(p[1], kChainColour, 0xFF0000FFu);
  SetParticleValue(p[1], kChainWidth, 4.0f);
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), 1u);
  ChainDrawBench bench(64);
  bench.BuildOne(Command(p[0]));
  ASSERT_EQ(bench.frame.commandCount, 1u);
  EXPECT_EQ(bench.Command(0).vertexCount, 4u);
  EXPECT_EQ(bench.Command(0).blendMode, 3u);
  EXPECT_EQ(bench.Command(0).texture, 12u);
  // Half widths: 0.5 x 0.5 x 2 here, 0.5 x 0.5 x 4 at the next end, along
  // the camera's right (rule 2).
  EXPECT_FLOAT_EQ(bench.Vertex(0).x, -0.5f);
  EXPECT_FLOAT_EQ(bench.Vertex(1).x, 0.5f);
  // The far end lies at x = 4 with a half width of 1, so its corners are at 3 and 5.
  EXPECT_FLOAT_EQ(bench.Vertex(2).x, 3.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(3).x, 5.0f);
  // Colours: style x end / 255 per channel.
  EXPECT_EQ(bench.Vertex(0).colour0, 0x80FF8040u);
  // The far end is 0xFF0000FF: its full alpha and low byte keep the style's 0x80 and 0x40, and its
  // two zero bytes clear the channels between.
  EXPECT_EQ(bench.Vertex(2).colour0, 0x80000040u);
  // The texture runs along u from index / (n - 1) to (index + 1) / (n - 1).
  EXPECT_FLOAT_EQ(bench.Vertex(0).u, 0.0f);
  // Two particles make n - 1 equal to 1, so the single segment spans u from 0 / 1 to 1 / 1, while
  // v runs across the width.
  EXPECT_FLOAT_EQ(bench.Vertex(2).u, 1.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(1).v, 1.0f);
}

// Under a transform the ends' alpha is scaled by its alpha factor once,
// and the corners are moved by it.
TEST_F(ChainParticleGroupTest, ASegmentUnderATransformScalesItsAlphaOnce) {
  datawriters::Xf1gChain chain;
  chain.styleColour = 0x80FF8040u;
  chain.styleWidth = 0.5f;
  LiveParticleSet live(ChainSetOf({}, chain), &allocator_, nullptr);
  const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {4, 0, -10, 1}});
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), 1u);
  const struct {
    float factor;
    uint32_t colour;
  } cases[] = {{1.0f, 0x80FF8040u}, {0.5f, 0x40FF8040u}, {0.0f, 0x00FF8040u}};
  // The cull ran once and the same command is drawn for each factor, so a draw that altered the
  // particle's stored colour would show up in the later cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    S_MATRIX44 transform = kChainIdentity;
    transform.m[3][0] = 10.0f;
    // The alpha factor travels in this matrix element, scaled by 2 to the power -112. That is far
    // too small to disturb the corner positions checked below.
    transform.m[1][3] = std::ldexp(c.factor, -112);
    // The outer command wraps the segment's command and points at the local matrix, so both must
    // stay in place until BuildOne returns.
    TransformDrawCommand outer{8, 0, 0, 0, Command(p[0]), &transform};
    ChainDrawBench bench(64);
    bench.BuildOne(&outer);
    ASSERT_EQ(bench.frame.commandCount, 1u);
    // A style alpha of 0x80 times 0.5 is 0x40; applying the factor twice would give 0x20. The
    // other channels must not change.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(bench.Vertex(i).colour0, c.colour) << i;
    // The half width is 0.5 x 0.5 x 1 = 0.25, and the ends at x = 0 and x = 4 are moved by 10.
    EXPECT_FLOAT_EQ(bench.Vertex(0).x, 10.0f - 0.25f);
    EXPECT_FLOAT_EQ(bench.Vertex(3).x, 14.0f + 0.25f);
  }
}

// Side axes a quarter turn apart and bent edges: 100 x 128 cells, far
// more than 4,095 vertices, drawn whole; without room, one quad.
TEST_F(ChainParticleGroupTest, ALargeGridDrawsWholeOrFallsBackToOneQuad) {
  ChainSetup setup;
  setup.rule = 1;
  setup.limitS = 255;
  setup.limitT = 255;
  LiveParticleSet live(ChainSetOf(setup), &allocator_, nullptr);
  const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {1, 0, -10, 1}});
  // Rule 1 takes these axes as the sides. Their quarter turn gives 0.5 x 255 + 1 = 128.5, cut to
  // 128 cells along each strip; the 100 strips come from the angle between the edges.
  SetParticleValue(p[0], kChainSideAxis, S_VECTOR4{0, 1, 0, 0});
  SetParticleValue(p[1], kChainSideAxis, S_VECTOR4{0, 0, 1, 0});
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), 1u);
  ChainDrawBench bench(30000);
  bench.BuildOne(Command(p[0]));
  ASSERT_EQ(bench.frame.commandCount, 1u);
  // Each strip has 2 x (128 + 1) = 258 vertices and each of the 99 joins adds 2: 100 x 258 + 198 =
  // 25,998, which fits the bench's 30,000.
  EXPECT_EQ(bench.Command(0).vertexCount, 2u * 100 * (128 + 2) - 2);
  // The joins repeat a vertex: the last of strip 0 and the first of strip 1.
  const uint32_t strip = 2 * (128 + 1);
  EXPECT_FLOAT_EQ(bench.Vertex(strip).x, bench.Vertex(strip - 1).x);
  EXPECT_FLOAT_EQ(bench.Vertex(strip + 1).y, bench.Vertex(strip + 2).y);
  // Room for 100 vertices cannot hold the grid's 25,998, but it does hold the 4 of the fallback.
  ChainDrawBench small(100);
  small.BuildOne(Command(p[0]));
  ASSERT_EQ(small.frame.commandCount, 1u);
  EXPECT_EQ(small.Command(0).vertexCount, 4u);
  // With nowhere to write, neither the grid nor its fallback quad is
  // counted.
  ChainDrawBench nowhere(30000);
  // The capacity is ample, so the null cursors are the one thing that stops the write. The
  // counters are set by hand because DrawChainSegment is called directly, without BuildOne.
  nowhere.context.VertexCapacity = 30000;
  nowhere.context.VertexCount = 0;
  nowhere.context.VertexOverflow = 0;
  nowhere.context.WriteCursor = nullptr;
  nowhere.context.NextWriteCursor = nullptr;
  DrawChainSegment(Command(p[0]), &nowhere.context, nullptr);
  EXPECT_EQ(nowhere.context.VertexCount, 0u);
  // Having no buffer is not recorded as an overflow either.
  EXPECT_EQ(nowhere.context.VertexOverflow, 0u);
}

// The group's words at 560 and 568 are links: the copy of a set resolves
// them inside itself.
TEST_F(ChainParticleGroupTest, SettingsAndStyleResolveInsideTheSetsOwnCopy) {
  LiveParticleSet live(ChainSetOf({}), &allocator_, nullptr);
  const std::vector<Particle*> p = SpawnChain(&live, {{0, 0, -10, 1}, {1, 0, -10, 1}});
  const auto* command = reinterpret_cast<const CallbackDrawCommand*>(Command(p[0]));
  EXPECT_EQ(command->Callback, DrawChainSegment);
  EXPECT_EQ(command->Argument, live.group());  // the writer keeps the settings in the group
  const uint8_t* style = ParticleValue<const uint8_t*>(p[0], kChainStyle);
  const auto* begin = reinterpret_cast<const uint8_t*>(live.set());
  // The address must fall between the start of the live set and its TotalSize, which an offset
  // left unresolved or a pointer into other memory would not.
  ASSERT_NE(style, nullptr);
  EXPECT_GT(style, begin);
  EXPECT_LT(style, begin + live.set()->TotalSize);
  // The style record has the callback code at offset 32 just as a particle does, so reading 5
  // shows that the link reaches the record and not merely some place in the set.
  EXPECT_EQ(ParticleValue<uint16_t>(style, 32), 5u);
}

// ---------------------------------------------------- parameter groups ---

TEST_F(ChainParticleGroupTest, ParameterGroupsHoldNoParticlesAndBeginTheirOperators) {
  for (uint32_t kind : {10u, 11u}) {
    SCOPED_TRACE(kind);
    datawriters::Xf1gSet set;
    set.nodes.push_back(datawriters::FadedColourOperator(static_cast<int32_t>(kParticleColour)));
    set.nodes.push_back(datawriters::LinkTable({0}));
    datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
    group.kind = kind;
    group.operatorCount = 1;
    // Node 1 is the link table pushed second, and its one entry, 0, names the operator pushed
    // first. The pushes must keep this order for the indices to hold.
    group.operators = 1;
    datawriters::AddParticleGroup(&set, group);
    LiveParticleSet live(set, &allocator_, nullptr);
    ParticleGroup* g = live.group();
    ASSERT_TRUE(live.Initialised());
    // With no block of particles there is nothing for Spawn to hand out, so it returns null, and
    // the queries that follow give their empty answers.
    EXPECT_EQ(g->FirstBlock, nullptr);
    EXPECT_EQ(live.Spawn(), nullptr);
    EXPECT_FALSE(OpsOf(g).IsAlive(g));
    EXPECT_EQ(OpsOf(g).VerticesPerParticle(g), 0u);
    EXPECT_EQ(OpsOf(g).ColourBytes(g, nullptr), nullptr);
    EXPECT_EQ(OpsOf(g).GetCollisionInfoWord(g), -1);
    const auto* op = ListElement<const EffectNodeHeader>(&g->Operators, 0);
    // Initialising the set has begun the operator, although no particle exists for it to work on.
    EXPECT_EQ(op->begun, 1u);
    // Template events under 0x93: floats at 48, 52, 56 and the word at 44;
    // under 0x95 nothing.
    ParamBlock block{};
    block.id = 12;
    block.type = 1;
    block.Value = std::bit_cast<uint32_t>(2.5f);
    OpsOf(g).HandleEvent(g, 0x9306, reinterpret_cast<uintptr_t>(&block));
    EXPECT_EQ(ParticleValue<float>(TemplateOf(g), 52), 2.5f);
    block.id = 16;
    block.type = 0;
    block.Value = 33;
    OpsOf(g).HandleEvent(g, 0x9306, reinterpret_cast<uintptr_t>(&block));
    EXPECT_EQ(ParticleValue<uint16_t>(TemplateOf(g), 44), 33u);
    block.id = 11;
    block.type = 1;
    // Value still holds 33 from the event before, so a write to the float at 48 would leave a bit
    // pattern other than zero there.
    OpsOf(g).HandleEvent(g, 0x9506, reinterpret_cast<uintptr_t>(&block));
    EXPECT_EQ(ParticleValue<float>(TemplateOf(g), 48), 0.0f);
    // Other sub-codes are the common ones.
    OpsOf(g).HandleEvent(g, 0, 0);
    EXPECT_EQ(g->Flags & kGroupRunning, 0u);
    ChainRecordingCollector collector;
    OpsOf(g).CullAndCollect(g, &collector, &camera_);
    EXPECT_TRUE(collector.items.empty());
  }
}

// ------------------------------------------------------------- loading ---

std::vector<uint8_t> ChainLoadFile(const datawriters::Xf1gSet& set, uint32_t* groupAt = nullptr) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  file.groups[0].emitters[0].set = set;
  datawriters::Xf1gLayout layout;
  std::vector<uint8_t> bytes = datawriters::BuildXf1g(file, &layout);
  if (groupAt != nullptr) *groupAt = layout.sets[0] + 72 + 8;
  return bytes;
}

TEST(ChainGroupLoadTest, ChainAndParameterGroupsLoadAndRun) {
  datawriters::Xf1gSet parameters;
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
  group.kind = 10;
  datawriters::AddParticleGroup(&parameters, group);
  // The same description is added again with the other kind, so this one set covers both parameter
  // kinds.
  group.kind = 11;
  datawriters::AddParticleGroup(&parameters, group);
  for (const datawriters::Xf1gSet& set : {ChainSetOf({}), parameters}) {
    TestAllocator allocator;
    XF1G_FAULT_ID fault = XF1G_OK;
    CEffectData* data = test::LoadEffectBytes(ChainLoadFile(set), &allocator, &fault);
    ASSERT_NE(data, nullptr) << fault;
    EffectBlockHeader* heap = EffectHeap::Create(1 << 14, &allocator);
    CEffectObject* object = CEffectObject::Create(&allocator, data, heap);
    ASSERT_NE(object, nullptr);
    // The object was created from the data and on the heap, so it goes first and the heap last.
    object->Release();
    data->Release();
    EffectHeap::Destroy(heap);
  }
}

TEST(ChainGroupLoadTest, RefusesChainsItCannotRunSafely) {
  uint32_t groupAt = 0;
  const std::vector<uint8_t> plain = ChainLoadFile(ChainSetOf({}), &groupAt);
  // Patches 4 bytes in a copy of the finished file, which allows link values that point past the
  // block; `plain` itself stays intact for the next case.
  const auto put = [&](uint32_t at, uint32_t value) {
    std::vector<uint8_t> bytes = plain;
    datawriters::PutLe(&bytes, groupAt + at, value, 4);
    return bytes;
  };
  // Applies one edit to a chain group before the file is built, so these cases differ from a
  // common base in just what the edit touches.
  const auto edited = [](std::function<void(datawriters::Xf1gParticleGroup*)> edit) {
    datawriters::Xf1gParticleGroup group = test::QuadGroupOf(8);
    group.kind = kChainKind;
    group.stride = kChainParticleBytes;
    group.templateBytes = kChainParticleBytes;
    group.defaults.assign(kChainParticleBytes - 4, 0);
    datawriters::PutLe(&group.defaults, 32 - 4, 5, 2);  // the callback command's code
    group.program = {{0, 8}, {16, 2}};
    edit(&group);
    datawriters::Xf1gSet set;
    datawriters::AddChainGroup(&set, group, {});
    return ChainLoadFile(set);
  };
  // Offsets behind the gap move down by its size. With a gap of 60 at 50, the float at 52 would
  // land at 52 - 60 = -8; with one of 50 at 48, it would land at 2, inside the template's first 4
  // bytes.
  const auto parameters = [](uint32_t gapStart, uint32_t gapSize) {
    datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
    group.kind = 10;
    group.gapStart = gapStart;
    group.gapSize = gapSize;
    datawriters::Xf1gSet set;
    datawriters::AddParticleGroup(&set, group);
    return ChainLoadFile(set);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    XF1G_FAULT_ID fault;
  } cases[] = {
      {"a style link past the block", put(kChainStyleLink, 0x00100000), XF1G_BAD_NODE},
      {"a settings link past the block", put(kChainSettingsLink, 0x00100000), XF1G_BAD_NODE},
      {"a slot over the style address", edited([](datawriters::Xf1gParticleGroup* g) { g->slots[20] = 200; }),
       XF1G_BAD_SLOT},
      {"a trail layout", edited([](datawriters::Xf1gParticleGroup* g) { g->program = {{0, 3}}; }), XF1G_BAD_PROGRAM},
      {"no room for the chain's fields", edited([](datawriters::Xf1gParticleGroup* g) { g->stride = 216; }),
       XF1G_BAD_TEMPLATE},
      {"a parameter group's gap carrying its floats before the template", parameters(50, 60), XF1G_BAD_TEMPLATE},
      {"a parameter group's gap carrying a float onto the stride word", parameters(48, 50), XF1G_BAD_TEMPLATE},
      {"a quad command code", edited([](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->defaults, 28, 0, 2); }),
       XF1G_BAD_TEMPLATE},
      {"no init program", edited([](datawriters::Xf1gParticleGroup* g) { g->hasProgram = false; }), XF1G_BAD_PROGRAM},
      {"no layout", edited([](datawriters::Xf1gParticleGroup* g) { g->program = {{16, 2}}; }), XF1G_BAD_PROGRAM},
      {"no style mark", edited([](datawriters::Xf1gParticleGroup* g) { g->program = {{0, 8}}; }), XF1G_BAD_PROGRAM},
      {"a trail's mark", edited([](datawriters::Xf1gParticleGroup* g) { g->program.push_back({16, 0}); }),
       XF1G_BAD_PROGRAM},
      {"the owner under the style address", edited([](datawriters::Xf1gParticleGroup* g) {
         // Both entries are present, only in the other order, and the expected fault is about the
         // slot: the owner is given the same offset, 200, as the slot over the style address
         // above.
         g->program = {{16, 2}, {0, 8}};
         g->slots[PARTICLE_SLOT_OWNER] = 200;
       }),
       XF1G_BAD_SLOT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAllocator allocator;
    // Starting from XF1G_OK means that the expected fault must have been written by this load and
    // not left from an earlier case.
    XF1G_FAULT_ID fault = XF1G_OK;
    EXPECT_EQ(test::LoadEffectBytes(c.bytes, &allocator, &fault), nullptr);
    EXPECT_EQ(fault, c.fault);
  }
}

}  // namespace
}  // namespace hxgl
