#include "engine/effect/particle_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/effect/axis_angle_matrix.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_init_program.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_spawner.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/xf1g_node_writer.h"
#include "tools/data_writers/xf1g_writer.h"

namespace hxgl {
namespace {

// The spawn matrix of the layout cases; from float 12, their position.
constexpr const float* kPlacementIdentity = datawriters::kXf1gIdentity.data();

TEST(ParticlePlacementTest, LayoutScaleWeightedPickAndColour) {
  uint32_t word = 0;
  uint8_t byte = 0;
  SplitLayoutScale(3.0f, &word, &byte);  // 3 = 0.75 x 2^2
  EXPECT_EQ(word, 130u);
  EXPECT_EQ(byte, 127);
  SplitLayoutScale(1.0f, &word, &byte);  // 0.5 x 2^1
  EXPECT_EQ(word, 129u);
  EXPECT_EQ(byte, 0);

  const float table[3] = {0.0f, 0.3f, 0.5f};
  EXPECT_EQ(WeightedPick(table, 2, 0.4f), 1u);  // table[2] = 0.5 > 0.4
  EXPECT_EQ(WeightedPick(table, 2, 0.6f), 0u);  // 0.6 - 0.5 = 0.1 < 0.3
  EXPECT_EQ(WeightedPick(table, 2, 0.9f), 1u);  // nothing matches: count - 1

  // Without a spawner every factor is 1: the colour passes unchanged.
  EXPECT_EQ(SpawnColour(nullptr, 0x80C8FF10u), 0x80C8FF10u);
}

TEST(ParticlePlacementTest, AxisAngleMatrixNormalisesOnlyLongAxes) {
  const struct Case {
    S_VECTOR4 axis;
    float expectedZ;  // row 0's z for a quarter turn: -s y
  } cases[] = {
      {{0, 0.999995f, 0, 0}, -0.999995f},  // squared 0.99999: used as it is
      {{0, 2, 0, 0}, -1.0f},               // normalised first
  };
  for (const Case& c : cases) {
    S_MATRIX44 r;
    AxisAngleMatrix(&r, &c.axis, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(r.m[0][2], c.expectedZ);
    EXPECT_FLOAT_EQ(r.m[3][3], 1.0f);
  }
}

TEST(ParticlePlacementTest, TrailRecordStartsAtIdentity) {
  // The zero vectors and the whole first source word (a pointer).
  uint8_t record[216];
  std::memset(record, 0xAB, sizeof record);
  WriteTrailRecord(record);
  uint32_t head[4];
  std::memcpy(head, record, sizeof head);
  EXPECT_EQ(head[0], 224u);
  EXPECT_EQ(head[1], 1u);
  EXPECT_EQ(head[3], 0u);
  float a[16];
  std::memcpy(a, record + 16, sizeof a);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[1], 0.0f);
  for (int i = 144; i < 216; ++i) EXPECT_EQ(record[i], 0) << i;
}

// ----------------------------------------------- layouts with frame tables ---

// A quad group of 384-byte particles running one layout; node 0 is its
// appearance table of four cells (cell i spans u i..i+1), node 1 a second
// table of three cells.
struct LayoutCase {
  int16_t layout;
  std::vector<uint8_t> kindBytes;
  std::vector<datawriters::Xf1gLink> kindLinks;
};

// `templateWords`: further template words (particle byte, value).
datawriters::Xf1gSet LayoutSet(const LayoutCase& c,
                               const std::vector<std::pair<uint32_t, uint32_t>>& templateWords = {}) {
  datawriters::Xf1gSet set;
  std::vector<datawriters::Xf1gVector> cells;
  for (float i = 0; i < 4; ++i) cells.push_back({i, 0, i + 1, 1});
  set.nodes.push_back(datawriters::UvFrameTableNode(0, 0.0f, cells));
  cells.pop_back();
  set.nodes.push_back(datawriters::UvFrameTableNode(0, 0.0f, cells));
  datawriters::Xf1gParticleGroup g = test::QuadGroupOf(4);
  g.stride = 384;
  g.templateBytes = 384;
  g.defaults.assign(380, 0);
  auto put = [&](uint32_t at, auto value) { std::memcpy(g.defaults.data() + at - 4, &value, sizeof value); };
  put(44, uint16_t{7});       // life frames
  put(48, 0x11223344u);       // colour
  put(42, uint8_t{150});      // layout 6: a scaled code
  put(152, 3.0f);             // layout 6: the scale
  put(368, 0xABCDu);          // layout 7
  for (const auto& [at, value] : templateWords) put(at, value);
  g.appearance = 0;
  g.program = {{0, c.layout}};
  g.kindBytes = c.kindBytes;
  g.kindLinks = c.kindLinks;
  datawriters::AddParticleGroup(&set, g);
  return set;
}

// `p` laid out by `layout` for a spawner at the origin whose start frame
// is `frame`.
void InitLayoutAtOrigin(ParticleGroup* group, Particle* p, int16_t layout, uint32_t frame) {
  ParticleSpawner spawner{};
  spawner.FrameBase = frame;
  const SpawnContext context = {&spawner, kPlacementIdentity, kPlacementIdentity + 12, nullptr};
  InitLayout(group, p, &context, layout);
}

class ParticleLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(1 << 16, &allocator_); }
  void TearDown() override {
    EffectHeap::Destroy(heap_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // A particle of `live` laid out again by its init program for a spawner
  // whose start frame is `frame`: the quad group's own step reads only
  // layout 0's places, so the layout is looked at before any step.
  // With `seed` >= 0 the shared generator starts there for the layout.
  Particle* Born(test::LiveParticleSet* live, uint32_t frame, int64_t seed = -1) {
    Particle* p =
        ParticleGroup::Spawn(live->group(), nullptr, kPlacementIdentity, kPlacementIdentity + 12, nullptr, 0.0f);
    if (p == nullptr) return nullptr;
    ParticleSpawner spawner{};
    spawner.FrameBase = frame;
    const SpawnContext context = {&spawner, kPlacementIdentity, kPlacementIdentity + 12, nullptr};
    if (seed >= 0) SetEffectRandomSeed(static_cast<uint32_t>(seed));
    RunInitProgram(live->group(), p, &context);
    return p;
  }
  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
};

TEST_F(ParticleLayoutTest, FrameLayoutsStartAndRestartOnTheAppearanceTable) {
  // Layouts 0, 1 and 6 keep their frame state at 96, 144 and 160 and draw
  // the start cell's rectangle at 64.
  for (const auto& [layout, state] : {std::pair<int16_t, uint32_t>{0, 96}, {1, 144}, {6, 160}}) {
    SCOPED_TRACE(layout);
    test::LiveParticleSet live(LayoutSet({layout, {}, {}}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    Particle* p = Born(&live, 6);  // cell 6 of 4: 2
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, state), 2u);
    EXPECT_EQ(test::ParticleValue<float>(p, state + 4), 2.0f);
    EXPECT_EQ(test::ParticleValue<float>(p, state + 12), 0.0f);
    EXPECT_EQ(test::ParticleValue<float>(p, 64), 2.0f);
    EXPECT_EQ(test::ParticleValue<float>(p, 72), 3.0f);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 48), 0x11223344u);
    EXPECT_EQ(test::ParticleValue<uint16_t>(p, 44), 7u);
    // The restart goes back to the start cell, whatever the frame reached.
    test::SetParticleValue(p, state, 3u);
    test::SetParticleValue(p, state + 4, 0.5f);
    test::SetParticleValue(p, state + 12, 9.0f);
    RunReleaseProgram(live.group(), p);
    EXPECT_EQ(test::ParticleValue<float>(p, state + 4), 3.0f);
    EXPECT_EQ(test::ParticleValue<float>(p, state + 12), 0.0f);
    EXPECT_EQ(test::ParticleValue<float>(p, 64), 3.0f);
  }
}

TEST_F(ParticleLayoutTest, WrapTrailAndPickLayoutsReadTheGroupsOwnTables) {
  // Layout 3: the second table (a link at group byte 576) wraps the start
  // into bytes 82 and 83; no rectangle.
  {
    test::LiveParticleSet live(LayoutSet({3, std::vector<uint8_t>(24, 0), {{576, 1, 0}}}), &allocator_, heap_);
    Particle* p = Born(&live, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 96), 1u);  // 5 of 4 cells
    EXPECT_EQ(test::ParticleValue<uint8_t>(p, 82), 2u);  // 5 of 3 cells
    EXPECT_EQ(test::ParticleValue<uint8_t>(p, 83), 2u);
  }
  // Layout 7: the frame table linked at group byte 580, state at 128, a
  // fresh trail record at 144 and the template's word 368 twice.
  {
    test::LiveParticleSet live(LayoutSet({7, std::vector<uint8_t>(24, 0), {{580, 1, 0}}}), &allocator_, heap_);
    Particle* p = Born(&live, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 128), 1u);  // 4 of 3 cells
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 144), 224u);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 368), 0xABCDu);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 372), 0xABCDu);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 376), 0u);
  }
  // Layout 6: the scaled code splits 3.0 into 130 and 127; selector 1 picks
  // by weight from the table (count 2) with one uniform draw.
  {
    std::vector<uint8_t> kind(36, 0);
    datawriters::PutLe(&kind, 16, 1, 2);
    datawriters::PutLe(&kind, 18, 2, 2);
    const float weights[3] = {0.0f, 0.3f, 0.5f};
    std::memcpy(kind.data() + 24, weights, sizeof weights);
    // The table's offset counts from byte 576: 584 - 576.
    datawriters::PutLe(&kind, 20, 8, 4);
    test::LiveParticleSet live(LayoutSet({6, kind, {}}), &allocator_, heap_);
    SetEffectRandomSeed(1234);
    const float u = EffectRandom01();
    Particle* p = Born(&live, 0, 1234);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 152), 130u);
    EXPECT_EQ(test::ParticleValue<uint8_t>(p, 47), 127u);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 156), WeightedPick(weights, 2, u));
  }
}

TEST_F(ParticleLayoutTest, AnEmptyPickTableStillTakesItsDraw) {
  // Layout 6 with a pick selector but no entries: selectors 1, 3 and 5
  // each take their one draw and write the pick over nothing; any other
  // selector draws nothing and leaves the word.
  const struct Case {
    uint16_t selector;
    bool draws;
    uint32_t word156;
  } cases[] = {
      {1, true, 0xFFFFFFFFu},  // count - 1 of no entries
      {3, true, 0u},           // index 0: 0.0
      {5, true, 0u},
      {2, false, 0xAAAAAAAAu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    std::vector<uint8_t> kind(24, 0);
    datawriters::PutLe(&kind, 16, c.selector, 2);  // count 0, no table
    test::LiveParticleSet live(LayoutSet({6, kind, {}}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    Particle* p = live.Spawn();
    ASSERT_NE(p, nullptr);
    test::SetParticleValue(p, 156, 0xAAAAAAAAu);
    SetEffectRandomSeed(99);
    InitLayoutAtOrigin(live.group(), p, 6, 0);
    EXPECT_EQ(GetEffectRandomSeed() != 99u, c.draws);
    EXPECT_EQ(test::ParticleValue<uint32_t>(p, 156), c.word156);
  }
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Words at particle bytes: written before the step, or expected after it.
using ParticleWords = std::vector<std::pair<uint32_t, uint32_t>>;

// The 64 bytes of a matrix at `at`: the identity moved to (x, y, z), or
// all zero (singular).
ParticleWords MatrixWords(uint32_t at, float x, float y, float z, bool singular = false) {
  ParticleWords words;
  for (uint32_t i = 0; i < 16; ++i) {
    const float v = singular ? 0.0f : (i == 12 ? x : i == 13 ? y : i == 14 ? z : (i % 5 == 0 ? 1.0f : 0.0f));
    words.push_back({at + 4 * i, FloatBits(v)});
  }
  return words;
}

void SetWords(Particle* p, const ParticleWords& words) {
  for (const auto& [at, value] : words) test::SetParticleValue(p, at, value);
}

void ExpectWords(const Particle* p, const ParticleWords& words) {
  for (const auto& [at, value] : words) EXPECT_EQ(test::ParticleValue<uint32_t>(p, at), value) << at;
}

TEST_F(ParticleLayoutTest, StripLayoutCopiesItsSegmentsAndStartsItsTrail) {
  // Template: two segments whose first words are 0x11 and 0x22.
  test::LiveParticleSet live(LayoutSet({2, {}, {}}, {{328, 2}, {332, 0x11}, {344, 0x22}}), &allocator_, heap_);
  ASSERT_TRUE(live.Initialised());
  Particle* p = live.Spawn();
  ASSERT_NE(p, nullptr);
  for (uint32_t at = 320; at < 360; at += 4) test::SetParticleValue(p, at, 0xEEEEEEEEu);
  InitLayoutAtOrigin(live.group(), p, 2, 0);
  const ParticleWords expected = {{320, 0},    {328, 2},    {332, 0x11}, {336, 0x11}, {340, 0},
                                  {344, 0x22}, {348, 0x22}, {352, 0},    {96, 224},   {100, 1}};
  ExpectWords(p, expected);
  EXPECT_EQ(test::ParticleValue<uint32_t>(p, 356), 0xEEEEEEEEu);  // past the second segment
}

TEST_F(ParticleLayoutTest, LayoutsColourAndClearTheirOwnPlaces) {
  // Template: a colour word at every layout's colour place, word 192 for
  // layout 8. The spawner has no factors, so each colour is copied; the
  // ages are cleared; layout 5 starts cell 6 of the 4-cell table (2) and
  // wraps it by the 3-cell table (0) into bytes 130 and 131.
  const ParticleWords templateWords = {{84, 0x01020304u}, {132, 0x05060708u}, {64, 0x090A0B0Cu}, {192, 0x77u},
                                       {56, 0xCAFEu}};
  const struct Case {
    int16_t layout;
    ParticleWords before;
    ParticleWords after;
  } cases[] = {
      {4, {{108, FloatBits(9)}}, {{84, 0x01020304u}, {108, 0}, {56, 0xCAFEu}}},
      {5,
       {{172, FloatBits(9)}, {128, 0xFFFFFFFFu}},
       {{132, 0x05060708u}, {160, 2}, {164, FloatBits(2)}, {172, 0}, {128, 0x0000FFFFu}, {56, 0xCAFEu}}},
      {8, {{220, FloatBits(9)}, {192, 0}}, {{64, 0x090A0B0Cu}, {220, 0}, {192, 0x77u}, {56, 0xCAFEu}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const std::vector<datawriters::Xf1gLink> links = {{576, 1, 0}};
    test::LiveParticleSet live(LayoutSet({c.layout, std::vector<uint8_t>(24, 0), links}, templateWords), &allocator_,
                               heap_);
    ASSERT_TRUE(live.Initialised());
    Particle* p = live.Spawn();
    ASSERT_NE(p, nullptr);
    SetWords(p, c.before);
    InitLayoutAtOrigin(live.group(), p, c.layout, 6);
    ExpectWords(p, c.after);
  }
}

TEST_F(ParticleLayoutTest, RestartsByLayout) {
  const struct Case {
    const char* name;
    int16_t layout;
    ParticleWords before;
    ParticleWords after;
  } cases[] = {
      {"3: frame back to its start, the wrap byte, the -1 and the count",
       3,
       {{96, 4}, {100, FloatBits(2.5f)}, {108, FloatBits(9)}, {80, 0x03050007u}, {160, FloatBits(3)}},
       {{100, FloatBits(4)}, {108, 0}, {80, 0x05050000u}, {160, FloatBits(-1)}}},
      {"4: only the -1 and the count",
       4,
       {{80, 0x03050007u}, {160, FloatBits(3)}, {108, FloatBits(9)}},
       {{80, 0x03050000u}, {160, FloatBits(-1)}, {108, FloatBits(9)}}},
      {"5: the same one record further",
       5,
       {{160, 6}, {164, FloatBits(1.5f)}, {172, FloatBits(9)}, {128, 0x03050007u}, {272, FloatBits(2)}},
       {{164, FloatBits(6)}, {172, 0}, {128, 0x05050000u}, {272, FloatBits(-1)}}},
      {"8: nothing", 8, {{220, FloatBits(9)}, {192, 5}}, {{220, FloatBits(9)}, {192, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LiveParticleSet live(LayoutSet({c.layout, std::vector<uint8_t>(24, 0), {}}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    Particle* p = live.Spawn();
    ASSERT_NE(p, nullptr);
    SetWords(p, c.before);
    ReleaseLayout(live.group(), p, c.layout);
    ExpectWords(p, c.after);
  }
}

TEST_F(ParticleLayoutTest, TrailRestartsTakeTheParticleMatrixAndItsInverse) {
  // Layout 2: the matrix at 32, the trail at 96; layout 7: the matrix at
  // 64, the trail at 144. A = the matrix, B = its inverse, the four
  // vectors cleared; a singular matrix leaves B as it was.
  const struct Case {
    const char* name;
    int16_t layout;
    uint32_t matrix;
    uint32_t trail;
    bool singular;
    ParticleWords before;
    ParticleWords after;
  } cases[] = {
      {"strip", 2, 32, 96, false,
       {{320, FloatBits(4)}, {328, 2}, {332, 0x11}, {336, 5}, {340, 9}, {344, 0x22}, {348, 6}, {352, 7}},
       {{320, 0}, {336, 0x11}, {340, 0}, {348, 0x22}, {352, 0}}},
      {"strip, singular", 2, 32, 96, true, {{328, 0}}, {}},
      {"trail quads", 7, 64, 144, false,
       {{128, 2}, {132, FloatBits(0.5f)}, {140, FloatBits(9)}, {368, 0xAB}, {372, 0xCD}, {376, 0xEF}},
       {{132, FloatBits(2)}, {140, 0}, {372, 0xAB}, {376, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LiveParticleSet live(LayoutSet({c.layout, std::vector<uint8_t>(24, 0), {}}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    Particle* p = live.Spawn();
    ASSERT_NE(p, nullptr);
    SetWords(p, MatrixWords(c.matrix, 1, 2, 3, c.singular));
    SetWords(p, MatrixWords(c.trail + 80, 7, 7, 7));
    for (uint32_t at = c.trail + 144; at < c.trail + 208; at += 4) test::SetParticleValue(p, at, 0x55u);
    SetWords(p, c.before);
    ReleaseLayout(live.group(), p, c.layout);
    ExpectWords(p, c.after);
    for (const auto& [at, value] : MatrixWords(c.trail + 16, 1, 2, 3, c.singular)) {
      EXPECT_EQ(test::ParticleValue<uint32_t>(p, at), value) << "A " << at;
    }
    const ParticleWords inverse =
        c.singular ? MatrixWords(c.trail + 80, 7, 7, 7) : MatrixWords(c.trail + 80, -1, -2, -3);
    for (const auto& [at, value] : inverse) EXPECT_EQ(test::ParticleValue<uint32_t>(p, at), value) << "B " << at;
    for (uint32_t at = c.trail + 144; at < c.trail + 208; at += 4) {
      EXPECT_EQ(test::ParticleValue<uint32_t>(p, at), 0u) << at;
    }
  }
}

// ------------------------------------------------------------ placements ---

TEST_F(ParticleLayoutTest, PlacementsSplitTheSpawnFrameAndReleasePutsItTogether) {
  // M a quarter turn about z, p = (1, 2, 3), the owner at x + 10; no
  // spawner, so no spawn rotation. Slots: 5 at 112, 6 at 176, 7 at 192,
  // 9 at 256, 12 at 272, the owner (27) at 336.
  datawriters::Xf1gSet set;
  datawriters::Xf1gParticleGroup g = test::QuadGroupOf(4);
  g.stride = 352;
  g.templateBytes = 352;
  const std::pair<uint32_t, int32_t> slots[] = {{5, 112}, {6, 176}, {7, 192}, {9, 256}, {12, 272}, {27, 336}};
  for (const auto& [slot, at] : slots) g.slots[slot] = at;
  datawriters::AddParticleGroup(&set, g);
  test::LiveParticleSet live(set, &allocator_, heap_);
  ASSERT_TRUE(live.Initialised());
  Particle* p = live.Spawn();
  ASSERT_NE(p, nullptr);
  const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float position[4] = {1, 2, 3, 1};
  alignas(16) uint8_t owner[80] = {};
  const float mo[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  std::memcpy(owner + 16, mo, sizeof mo);
  const SpawnContext context = {nullptr, m, position, owner};
  const S_VECTOR4 world = {11, 2, 3, 1};
  const S_VECTOR4 origin = {0, 0, 0, 1};
  const S_VECTOR4 ownerAt = {10, 0, 0, 1};
  const S_VECTOR4 local = {2, -1, 3, 1};  // p turned back by M
  const S_VECTOR4 plain = {1, 2, 3, 1};
  const struct Case {
    int16_t placement;
    S_VECTOR4 frameRow3;   // slot 12's translation after the init
    S_VECTOR4 position;    // slot 9 after the init
    S_VECTOR4 released;    // slot 6 (placements 2-7) or slot 5's translation (10-15) after the release
  } cases[] = {
      {2, world, origin, world},     {3, ownerAt, local, world},    {4, ownerAt, local, world},
      {5, plain, origin, world},     {6, origin, local, world},     {7, origin, local, world},
      {10, world, origin, world},    {11, ownerAt, local, ownerAt}, {12, ownerAt, local, ownerAt},
      {13, plain, origin, world},    {14, origin, local, ownerAt},  {15, origin, local, ownerAt},
  };
  auto expectNear = [](const S_VECTOR4& a, const S_VECTOR4& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, b.w, 1e-5f) << what;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    InitPlacement(live.group(), p, &context, c.placement);
    if (c.placement < 8) {
      expectNear(test::ParticleValue<S_VECTOR4>(p, 176), world, "world position");
    } else {
      // Slot 5 is (R x M, p) x Mo: M's rows, the world position.
      expectNear(test::ParticleValue<S_VECTOR4>(p, 112), {0, 1, 0, 0}, "slot 5 row 0");
      expectNear(test::ParticleValue<S_VECTOR4>(p, 112 + 48), world, "slot 5 row 3");
    }
    expectNear(test::ParticleValue<S_VECTOR4>(p, 272 + 48), c.frameRow3, "frame translation");
    if (c.placement != 10 && c.placement != 13) {
      expectNear(test::ParticleValue<S_VECTOR4>(p, 256), c.position, "local position");
    }
    // The release finds the owner through the particle's owner slot.
    test::SetParticleValue(p, 176, S_VECTOR4{});
    test::SetParticleValue(p, 112 + 48, S_VECTOR4{});
    test::SetParticleValue<void*>(p, 336, owner);
    ReleasePlacement(live.group(), p, c.placement);
    test::SetParticleValue<void*>(p, 336, nullptr);
    expectNear(test::ParticleValue<S_VECTOR4>(p, c.placement < 8 ? 176 : 112 + 48), c.released, "released");
  }

  // 8 keeps the placed matrix in both slots and has no release; 9 keeps
  // the local one in slot 7 and places it again by the owner on release.
  const struct WholeCase {
    int16_t placement;
    S_VECTOR4 slot7Row3;
    S_VECTOR4 releasedRow3;  // slot 5's after a release with slot 5 cleared
  } wholes[] = {{8, world, {}}, {9, plain, world}};
  for (const WholeCase& c : wholes) {
    SCOPED_TRACE(c.placement);
    InitPlacement(live.group(), p, &context, c.placement);
    expectNear(test::ParticleValue<S_VECTOR4>(p, 112 + 48), world, "slot 5 row 3");
    expectNear(test::ParticleValue<S_VECTOR4>(p, 192), {0, 1, 0, 0}, "slot 7 row 0");
    expectNear(test::ParticleValue<S_VECTOR4>(p, 192 + 48), c.slot7Row3, "slot 7 row 3");
    test::SetParticleValue(p, 112 + 48, S_VECTOR4{});
    test::SetParticleValue<void*>(p, 336, owner);
    ReleasePlacement(live.group(), p, c.placement);
    test::SetParticleValue<void*>(p, 336, nullptr);
    expectNear(test::ParticleValue<S_VECTOR4>(p, 112 + 48), c.releasedRow3, "released");
  }
}


// -------------------------------------------- the spawner's own values ---

TEST(ParticlePlacementTest, EachRangeTakesOneRawDrawReducedWithoutSign) {
  ParticleSpawner spawner{};
  spawner.LifeBase = 30;
  spawner.FrameBase = 5;
  // Each range takes one raw 16-bit draw, reduced without sign.
  spawner.LifeRange = 7;
  spawner.FrameRange = 3;
  SetEffectRandomSeed(0xFFFFFFF0u);
  const uint32_t first = EffectRandomRaw16();
  const uint32_t second = EffectRandomRaw16();
  const uint32_t after = GetEffectRandomSeed();
  SetEffectRandomSeed(0xFFFFFFF0u);
  EXPECT_EQ(RandomLifeFrames(&spawner), 30u + first % 7u);
  EXPECT_EQ(RandomStartFrame(&spawner), 5u + second % 3u);
  EXPECT_EQ(GetEffectRandomSeed(), after);
}

// A quad group and one spawner aimed at it, with the spawner's expressions
// (link offset in the record, constant value) and its axis shape, a point
// at `axis`.
datawriters::Xf1gSet SpawnerSet(const std::vector<std::pair<uint32_t, float>>& constants,
                                const std::array<float, 3>& axis) {
  datawriters::Xf1gSet set;
  datawriters::Xf1gParticleGroup g = test::QuadGroupOf(4);
  g.stride = 352;
  g.templateBytes = 352;
  g.slots[5] = 112;
  g.slots[7] = 192;
  g.slots[12] = 272;
  const uint32_t group = datawriters::AddParticleGroup(&set, g);
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(group);
  for (const auto& [at, value] : constants) {
    spawner.expressions.push_back({at, datawriters::ExprOp(0, {datawriters::ExprF(value)})});
  }
  datawriters::Xf1gEmitterShape point;
  point.placement[12] = axis[0];
  point.placement[13] = axis[1];
  point.placement[14] = axis[2];
  spawner.shapes.push_back({48, point});
  datawriters::AddSpawner(&set, spawner);
  return set;
}

TEST_F(ParticleLayoutTest, SpawnRotationTurnsAboutTheAxisShapesPoint) {
  const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float position[4] = {1, 2, 3, 1};
  const struct Case {
    float angle;
    float row0[3];  // slot 5's row 0 after placement 13: (R x M)'s
  } cases[] = {
      {1.0e-5f, {0, 1, 0}},      // within the dead zone: R is the identity, slot 5 is (M, p)
      {1.5707964f, {0, 0, -1}},  // a quarter turn about +y (an axis of length 2) takes x to -z; M keeps z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    test::LiveParticleSet live(SpawnerSet({{52, c.angle}}, {0, 2, 0}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    ParticleSpawner* spawner = ParticleSet::Spawner(live.set(), 0);
    Particle* p = live.Spawn();
    ASSERT_NE(p, nullptr);
    const SpawnContext context = {spawner, m, position, nullptr};
    InitPlacement(live.group(), p, &context, 13);
    const S_VECTOR4 row0 = test::ParticleValue<S_VECTOR4>(p, 112);
    EXPECT_NEAR(row0.x, c.row0[0], 1e-5f);
    EXPECT_NEAR(row0.y, c.row0[1], 1e-5f);
    EXPECT_NEAR(row0.z, c.row0[2], 1e-5f);
    const S_VECTOR4 row3 = test::ParticleValue<S_VECTOR4>(p, 112 + 48);
    EXPECT_EQ(row3.x, 1.0f);
    EXPECT_EQ(row3.y, 2.0f);
    EXPECT_EQ(row3.z, 3.0f);
    // Slot 7 keeps R alone.
    const float r00 = test::ParticleValue<float>(p, 192);
    EXPECT_NEAR(r00, c.angle < 1.0f ? 1.0f : 0.0f, 1e-5f);
  }
}

TEST_F(ParticleLayoutTest, ShapeVelocityDirectionAndInverseRotationByOperand) {
  // Velocity shape: a point at (1, 0, 0); direction shape: a point at
  // (0, 1, 0) scaled by 3. M and the owner turn a quarter about z; the
  // owner also doubles. Slots: 10 at 176, 11 at 256, 18 at 272.
  datawriters::Xf1gSet set;
  datawriters::Xf1gParticleGroup g = test::QuadGroupOf(4);
  g.stride = 352;
  g.templateBytes = 352;
  g.slots[10] = 176;
  g.slots[11] = 256;
  g.slots[18] = 272;
  const uint32_t group = datawriters::AddParticleGroup(&set, g);
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(group);
  spawner.expressions.push_back({60, datawriters::ExprOp(0, {datawriters::ExprF(3.0f)})});
  datawriters::Xf1gEmitterShape velocity;
  velocity.placement[12] = 1;
  datawriters::Xf1gEmitterShape direction;
  direction.placement[13] = 1;
  spawner.shapes = {{44, velocity}, {56, direction}};
  datawriters::AddSpawner(&set, spawner);
  test::LiveParticleSet live(set, &allocator_, heap_);
  ASSERT_TRUE(live.Initialised());
  ParticleSpawner* s = ParticleSet::Spawner(live.set(), 0);
  ASSERT_NE(s, nullptr);
  s->EmitScale = 2.0f;
  s->InheritedVelocity[2] = 5.0f;
  Particle* p = live.Spawn();
  ASSERT_NE(p, nullptr);

  const float m[16] = {0, 3, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};  // row 0 three long
  const float position[4] = {0, 0, 0, 1};
  alignas(16) uint8_t owner[80] = {};
  const float mo[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1};
  std::memcpy(owner + 16, mo, sizeof mo);
  using Op = void (*)(ParticleGroup*, Particle*, const SpawnContext*, int16_t);
  const struct Case {
    const char* name;
    Op op;
    int16_t operand;
    bool withOwner;
    uint32_t at;
    S_VECTOR4 expected;
  } cases[] = {
      // (1, 0, 0) x M = (0, 3, 0); x 2 + (0, 0, 5); w 0.
      {"velocity, owner turns it", InitShapeVelocity, 0, true, 176, {-12, 0, 10, 0}},
      {"velocity, no owner", InitShapeVelocity, 0, false, 176, {0, 6, 5, 0}},
      {"velocity, owner ignored", InitShapeVelocity, 1, true, 176, {0, 6, 5, 0}},
      {"velocity, back by M's transpose", InitShapeVelocity, 2, true, 176, {18, 0, 5, 0}},
      // (0, 3, 0, 3) x M = (-3, 0, 0, 3); the owner's rows normalised.
      {"direction, owner's unit axes", InitShapeDirection, 0, true, 256, {0, -3, 0, 3}},
      {"direction, M only", InitShapeDirection, 1, true, 256, {-3, 0, 0, 3}},
      {"direction, as drawn", InitShapeDirection, 2, true, 256, {0, 3, 0, 3}},
  };
  auto expectNear = [](const S_VECTOR4& a, const S_VECTOR4& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpawnContext context = {s, m, position, c.withOwner ? owner : nullptr};
    c.op(live.group(), p, &context, c.operand);
    expectNear(test::ParticleValue<S_VECTOR4>(p, c.at), c.expected);
  }

  // Operation 19: the transpose of the unit frame of M (times the owner's
  // for operand 0 with an owner): a quarter turn back, or a half turn.
  const struct RotationCase {
    int16_t operand;
    bool withOwner;
    S_VECTOR4 row0;
    S_VECTOR4 row1;
  } rotations[] = {
      {0, true, {-1, 0, 0, 0}, {0, -1, 0, 0}},
      {0, false, {0, -1, 0, 0}, {1, 0, 0, 0}},
      {1, true, {0, -1, 0, 0}, {1, 0, 0, 0}},
  };
  for (const RotationCase& c : rotations) {
    SCOPED_TRACE(c.operand * 10 + c.withOwner);
    const SpawnContext context = {s, m, position, c.withOwner ? owner : nullptr};
    InitInverseRotation(live.group(), p, &context, c.operand);
    expectNear(test::ParticleValue<S_VECTOR4>(p, 272), c.row0);
    expectNear(test::ParticleValue<S_VECTOR4>(p, 288), c.row1);
    expectNear(test::ParticleValue<S_VECTOR4>(p, 320), {0, 0, 0, 1});
  }
}

}  // namespace
}  // namespace hxgl
