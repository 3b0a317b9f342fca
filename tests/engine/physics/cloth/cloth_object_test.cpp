/*
 * Builds mass-spring cloths from generated grid records and checks how they are constructed,
 * stepped and refused. A test fills a ClothGridSpec, and the fixture loads it as a record, makes a
 * set and hands back that set's first cloth, which is then updated through the set or directly.
 * The patch tests add a stage between: they overwrite words or bytes of the finished record before
 * it is loaded. Loaded data and sets sit in one fixture object, so a test that builds several
 * cloths has to clear it before each build.
 */
#include "engine/physics/cloth/cloth_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"

namespace {

namespace dw = datawriters;
using hxgl::CClothObject;
using hxgl::ClothSet;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr float kFrame = 1.0f / 60.0f;

// Matrices act on row vectors, so the translation sits in row 3. At -90 degrees c is 0 and s is
// -1, which sends (x, y, z) to (x, z, -y): a grid hanging to local y = -70 reaches out to world z
// = 70 at height 0.
S_MATRIX44 RotationX(float angle, float y = 0, float z = 0) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, y, z, 1}}};
}

S_VECTOR4 ToWorld(const S_VECTOR4& p, const S_MATRIX44& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

float Speed(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Gap(const S_VECTOR4& a, const S_VECTOR4& b) {
  return Speed({a.x - b.x, a.y - b.y, a.z - b.z, 0});
}

class ClothObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fx_.Clear();
    EXPECT_EQ(fx_.allocator.LiveBlocks(), 0);
  }
  // One set of one mass-spring cloth from `spec`.
  CClothObject* MakeCloth(const dw::ClothGridSpec& spec) {
    // The record is loaded only while the fixture holds no data. A second call without fx_.Clear()
    // ignores its spec and makes another set from the first record.
    if (fx_.data == nullptr && !fx_.Load({dw::ClothGridRecord(spec)})) return nullptr;
    ClothSet* set = fx_.MakeSet();
    return set != nullptr && set->clothCount == 1 ? set->cloths[0] : nullptr;
  }
  // Sub-steps the last update ran, from the simulated time.
  static int32_t StepsOf(const CClothObject* c, float before) {
    // The time gained times the rate is a whole number up to float error, which the rounding
    // removes.
    return static_cast<int32_t>(std::lround((c->simulatedTime - before) * c->rate));
  }

  cloth_test::ClothGridFixture fx_;
};

TEST_F(ClothObjectTest, AGridSwingingDownFromAQuarterTurnSettles) {
  // The node turns the grid to stick out horizontally; gravity swings it
  // down until it hangs.
  fx_.owner.matrices[0] = RotationX(-1.5707964f);
  CClothObject* cloth = MakeCloth(cloth_test::DraggedGrid());
  ASSERT_NE(cloth, nullptr);
  ClothSet* set = fx_.sets[0];
  const S_MATRIX44 node = fx_.owner.matrices[0];
  float fastest = 0;
  // 600 updates of 1/60 s simulate 10 s. Only the last 60 feed the speed maximum, so the swing
  // itself may be fast.
  for (int update = 0; update < 600; ++update) {
    set->Update(kFrame);
    if (update < 540) continue;
    for (uint32_t i = 0; i < 64; ++i) fastest = std::fmax(fastest, Speed(cloth->velocities[i]));
  }
  EXPECT_LT(fastest, 1.0f);
  for (uint32_t i = 0; i < 64; ++i) {
    ASSERT_TRUE(std::isfinite(cloth->positions[i].x + cloth->positions[i].y + cloth->positions[i].z)) << i;
    const uint32_t r = i / 8, c = i % 8;
    // Every strand link stays within the limit factor x its rest length.
    if (c + 1 < 8) {
      EXPECT_LE(Gap(cloth->positions[i], cloth->positions[i + 1]), 1.1f * 10.0f + 1e-3f) << i;
    }
    if (r + 1 < 8) {
      EXPECT_LE(Gap(cloth->positions[i], cloth->positions[i + 8]), 1.1f * 10.0f + 1e-3f) << i;
    }
  }
  for (uint32_t i = 56; i < 64; ++i) {
    const S_VECTOR4 world = ToWorld(cloth->positions[i], node);
    // Particles 56 to 63 form the bottom row, seven links of 10 below the top one, hence -70; the
    // tolerance of 7 is the 10 percent stretch links may take. Positions are relative to the
    // turned node, so y means height only after ToWorld.
    EXPECT_NEAR(world.y, -70.0f, 7.0f) << i;
  }
}

TEST_F(ClothObjectTest, SubStepsFollowTheRateAndTheRemainder) {
  dw::ClothGridSpec spec = cloth_test::DraggedGrid();
  spec.shape = {2, 2, 10.0f, 1, {}};
  CClothObject* cloth = MakeCloth(spec);
  ASSERT_NE(cloth, nullptr);
  cloth->Update(kFrame, nullptr);  // the reset
  ASSERT_EQ(cloth->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  ASSERT_EQ(cloth->timeRemainder, 0.0f);
  struct Case {
    float dt;
    int32_t steps;
    float remainder;
  };
  // The rows share one cloth, so each starts from the remainder before it and their order matters.
  // A sub-step is 1/60 s and the count rounds to nearest, so the remainder can go negative: 1/100
  // is 0.6 of a step, one runs, and 1/100 - 1/60 = -1/150 stays. Adding 1/100 gives 1/300, 0.2 of
  // a step, so none runs; the next makes 1/75, 0.8 of a step, so one runs and leaves -1/300.
  const Case cases[] = {
      {1.0f / 30, 2, 0.0f},
      {1.0f / 100, 1, -1.0f / 150},
      {1.0f / 100, 0, 1.0f / 300},
      {1.0f / 100, 1, -1.0f / 300},
  };
  for (const Case& c : cases) {
    const float before = cloth->simulatedTime;
    cloth->Update(c.dt, nullptr);
    EXPECT_EQ(StepsOf(cloth, before), c.steps) << c.dt;
    EXPECT_NEAR(cloth->timeRemainder, c.remainder, 1e-6f) << c.dt;
  }
  // dt 0 only follows the frame: nothing steps or swaps.
  const S_VECTOR4 before = cloth->positions[3];
  S_VECTOR4* front = cloth->renderBuffers[0];
  const float time = cloth->simulatedTime;
  fx_.owner.matrices[0] = cloth_test::Translation(5, 0, 0);
  cloth->Update(0.0f, nullptr);
  EXPECT_EQ(cloth->simulatedTime, time);
  EXPECT_EQ(cloth->renderBuffers[0], front);
  EXPECT_EQ(std::memcmp(&cloth->positions[3], &before, sizeof before), 0);
  EXPECT_EQ(cloth->worldMatrix.m[3][0], 5.0f);
  // The stage's mode 1: one variable step of the whole dt, the remainder
  // cleared; mode 0 only follows the frame.
  cloth->SetSolverMode(1);
  float start = cloth->simulatedTime;
  cloth->Update(1.0f / 25, nullptr);
  // 1/25 s is 2.4 fixed steps, so no whole number of them could add up to this time.
  EXPECT_NEAR(cloth->simulatedTime - start, 1.0f / 25, 1e-6f);
  EXPECT_EQ(cloth->timeRemainder, 0.0f);
  cloth->SetSolverMode(0);
  start = cloth->simulatedTime;
  cloth->Update(1.0f / 25, nullptr);
  EXPECT_EQ(cloth->simulatedTime, start);
  // A hitch of 10 s runs 64 sub-steps and drops the rest of the time.
  cloth->SetSolverMode(2);
  start = cloth->simulatedTime;
  cloth->Update(10.0f, nullptr);
  EXPECT_EQ(StepsOf(cloth, start), 64);
  // 10 s would need 600 sub-steps. With the remainder cleared, later updates do not try to catch
  // up on the other 536.
  EXPECT_EQ(cloth->timeRemainder, 0.0f);
}

TEST_F(ClothObjectTest, AnExtremeRateStepsWithinItsCap) {
  dw::ClothGridSpec spec = cloth_test::DraggedGrid();
  spec.shape = {2, 3, 10.0f, 1, {}};
  spec.baseRate = 4e30f;  // once made a sub-step count no integer holds
  CClothObject* cloth = MakeCloth(spec);
  ASSERT_NE(cloth, nullptr);
  // At this rate a frame asks for about 6.7e28 sub-steps. The first update is spent on the reset,
  // so the later two do the stepping.
  for (int i = 0; i < 3; ++i) cloth->Update(kFrame, nullptr);
  EXPECT_EQ(cloth->timeRemainder, 0.0f);
}

TEST_F(ClothObjectTest, ConstructionCountsAndConstants) {
  struct Case {
    const char* what;
    dw::ClothGridShape shape;
    float kh, kv, ks;
    bool planes;
    uint32_t springs, quads, planeCount;
  };
  const Case cases[] = {
      {"every particle anchored", {2, 2, 10, 2, {}}, 1, 1, 1, true, 0, 0, 0},
      {"no stiffness", {4, 4, 10, 1, {}}, 0, 0, 0, true, 0, 0, 0},
      // Free rows 1-3: 2 x 3 horizontal, 4 x 2 vertical springs; quads on
      // rows 1-2, columns 0-2; the anchored row's down partners only
      // (its left and right partners are anchored).
      {"4 x 4, one anchored row", {4, 4, 10, 1, {}}, 1, 1, 1, true, 14, 6, 4},
      {"4 x 4 without planes", {4, 4, 10, 1, {}}, 1, 1, 1, false, 14, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, MakeCloth would keep the first case's record and ignore the new shape.
    fx_.Clear();
    dw::ClothGridSpec spec = cloth_test::DraggedGrid();
    spec.shape = c.shape;
    spec.stiffnessH = c.kh;
    spec.stiffnessV = c.kv;
    spec.stiffnessS = c.ks;
    spec.planes = c.planes;
    CClothObject* cloth = MakeCloth(spec);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->springCount, c.springs);
    EXPECT_EQ(cloth->quadCount, c.quads);
    EXPECT_EQ(cloth->planeCount, c.planeCount);
  }
  // k = K S / (La + Lb)^2 and c = sqrt(2k): particle 5's horizontal spring.
  CClothObject* cloth = fx_.sets.back()->cloths[0];
  // Particle 4 (column 0) has only its vertical spring; particle 5's
  // horizontal one comes next.
  EXPECT_EQ(cloth->springs[0].middle, 4);
  const hxgl::ClothStraightSpring& s = cloth->springs[1];
  EXPECT_EQ(s.middle, 5);
  EXPECT_EQ(s.a, 4);
  EXPECT_EQ(s.b, 6);
  // La + Lb is 20, so k = 4900 x 20 / 400 = 245 and c = sqrt(490), about 22.14.
  EXPECT_FLOAT_EQ(s.k, 4900.0f * 20.0f / 400.0f);
  EXPECT_FLOAT_EQ(s.c, std::sqrt(2.0f * s.k));
  // Shear: k = K min(1 / 2|D - R|, 1 / 2|Q - i|), c = sqrt(2k).
  EXPECT_FLOAT_EQ(cloth->quads[0].k, 4900.0f / (2.0f * std::sqrt(200.0f)));
  EXPECT_FLOAT_EQ(cloth->quads[0].c, std::sqrt(2.0f * cloth->quads[0].k));
}

// Neighbour and rest patches on a 3 x 3 grid without strands.
class ClothObjectPatchTest : public ClothObjectTest {
 protected:
  // The patch edits the finished record, so nothing the writer derived from the spec is adjusted
  // to match. Null can mean a failed load, a missing set or a refused cloth.
  CClothObject* MakePatched(const std::function<void(dw::M1gSimRecord*)>& patch, bool planes = false) {
    dw::ClothGridSpec spec = cloth_test::DraggedGrid();
    spec.shape = {3, 3, 10, 1, {}};
    spec.strandsDown = spec.strandsAcross = false;
    spec.planes = planes;
    dw::M1gSimRecord record = dw::ClothGridRecord(spec);
    patch(&record);
    if (!fx_.Load({record})) return nullptr;
    ClothSet* set = fx_.MakeSet();
    return set != nullptr ? set->cloths[0] : nullptr;
  }
  static hxgl::ClothNeighbourRecord* Neighbours(dw::M1gSimRecord* r) {
    // A view into the record's own bytes, so writes land in what gets loaded; it holds only while
    // arrays[1] is not resized.
    return reinterpret_cast<hxgl::ClothNeighbourRecord*>(r->arrays[1].data());
  }
};

TEST_F(ClothObjectPatchTest, TheShearDiagonalRule) {
  struct Case {
    const char* what;
    std::function<void(hxgl::ClothNeighbourRecord*)> patch;
    int16_t diagonal;  // of particle 3's quad; -1: none
  };
  // Particle 3 (row 1): R = 4, D = 6, RD = 7 and DR = 7 on the plain grid.
  const Case cases[] = {
      {"RD equals DR", [](hxgl::ClothNeighbourRecord*) {}, 7},
      {"RD with a left neighbour", [](hxgl::ClothNeighbourRecord* n) { n[4].down = 8; }, 8},
      {"the walk right from DR finds an up neighbour",
       [](hxgl::ClothNeighbourRecord* n) {
         // RD becomes 5, which now has no left neighbour and is rejected. The walk starts at DR =
         // 7, finds its up link gone, moves right to 8 and stops, since 8 still has 5 above it.
         n[4].down = 5;
         n[5].left = -1;
         n[7].up = -1;
       },
       8},
      {"the walk runs out",
       [](hxgl::ClothNeighbourRecord* n) {
         // With 8's up link gone too, the walk passes 7 and 8 and reaches the row's end.
         n[4].down = 5;
         n[5].left = -1;
         n[7].up = -1;
         n[8].up = -1;
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx_.Clear();
    CClothObject* cloth = MakePatched([&](dw::M1gSimRecord* r) { c.patch(Neighbours(r)); });
    ASSERT_NE(cloth, nullptr);
    int16_t found = -1;
    for (uint32_t q = 0; q < cloth->quadCount; ++q) {
      if (cloth->quads[q].i == 3) found = cloth->quads[q].diagonal;
    }
    EXPECT_EQ(found, c.diagonal);
  }
}

TEST_F(ClothObjectPatchTest, PlanePairsFollowTheRestNormal) {
  for (float z : {1.0f, -1.0f}) {
    fx_.Clear();
    CClothObject* cloth = MakePatched(
        [z](dw::M1gSimRecord* r) {
          // Each particle's entry takes 48 bytes with the normal at its start, so element 2 here
          // is particle 1's z.
          float* normal = reinterpret_cast<float*>(r->arrays[2].data() + 48);  // particle 1's
          normal[2] = z;
        },
        true);
    ASSERT_NE(cloth, nullptr);
    // Particle 1: partner 4 (down), pair (0, 2); (4 - 1) x (2 - 0) is +z.
    const hxgl::ClothAnchorPlane& p = cloth->planes[1];
    EXPECT_EQ(p.anchored, 1);
    EXPECT_EQ(p.partner, 4);
    // The pair is ordered so that the cross product follows the rest normal. 4 - 1 is (0, -10, 0)
    // and 2 - 0 is (20, 0, 0), giving (0, 0, 200); a normal with z = -1 opposes that, so the pair
    // swaps.
    EXPECT_EQ(p.pairA, z > 0 ? 0 : 2);
    EXPECT_EQ(p.pairB, z > 0 ? 2 : 0);
    EXPECT_FLOAT_EQ(p.k, 4900.0f / 10.0f);
    EXPECT_FLOAT_EQ(p.c, std::sqrt(4.0f * p.k));
  }
}

TEST_F(ClothObjectPatchTest, CoincidentRestParticlesBuildNoConstraintAndStayFinite) {
  CClothObject* cloth = MakePatched(
      [](dw::M1gSimRecord* r) {
        // Clearing 12 of each position's 16 bytes zeroes x, y and z. Every rest distance becomes
        // 0, and the stiffness formulas divide by such distances, so these constraints must be
        // left out.
        for (size_t at = 0; at < r->arrays[0].size(); at += 16) std::memset(r->arrays[0].data() + at, 0, 12);
      },
      true);
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->springCount + cloth->quadCount + cloth->planeCount, 0u);
  for (int i = 0; i < 10; ++i) fx_.sets[0]->Update(kFrame);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(cloth->positions[i].y));
}

TEST_F(ClothObjectPatchTest, BadDescriptorsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(dw::M1gSimRecord*)> patch;
  };
  const Case cases[] = {
      {"a neighbour past the particles", [](dw::M1gSimRecord* r) { Neighbours(r)[4].right = 9; }},
      {"no positive rate", [](dw::M1gSimRecord* r) { r->words[17] = 0; }},
      {"more particles anchored than there are", [](dw::M1gSimRecord* r) { r->words[2] = 10; }},
      {"a strand that never ends",
       [](dw::M1gSimRecord* r) {
         // From 0 the down links run 0, 3, 6, 3, 6 and on: they neither end at -1 nor return to
         // the start, so an unbounded walk would loop forever.
         r->words[3] = 1;
         r->arrays[3] = {0, 0, 0, 0};
         Neighbours(r)[3].down = 0;
         Neighbours(r)[0].down = 3;
         Neighbours(r)[3].down = 6;
         Neighbours(r)[6].down = 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx_.Clear();
    EXPECT_EQ(MakePatched(c.patch), nullptr);
    // One set with a cloth count of 1 shows that the record did load and only the cloth was
    // refused.
    ASSERT_EQ(fx_.sets.size(), 1u);
    EXPECT_EQ(fx_.sets[0]->clothCount, 1u);
  }
  // An anchor skin naming an entry past the anchor list.
  fx_.Clear();
  fx_.anchors.AddList({0});
  // The list holds one entry, so only index 0 is valid; byte 36 lies in particle 0's skin entry
  // and now names entry 1.
  EXPECT_EQ(MakePatched([](dw::M1gSimRecord* r) { r->arrays[2][36] = 1; }), nullptr);
}

TEST_F(ClothObjectTest, TheReservationCoversTheDeepestStepAndARefusalCountsNoUser) {
  dw::ClothGridSpec spec = cloth_test::DraggedGrid();
  spec.attachmentGroups = {0};
  // The sphere and the warm-up, 0.1 s in steps of 1/120 s or 12 steps, bring collision and warm-up
  // work into the measured peak.
  spec.warmUpTime = 0.1f;
  spec.warmUpStep = 1.0f / 120;
  fx_.attachments.AddGroup(1, {{hxgl::CLOTH_SHAPE_SPHERE, 1}});
  fx_.owner.matrices[1] = cloth_test::Translation(35, -40, 30);
  CClothObject* cloth = MakeCloth(spec);
  ASSERT_NE(cloth, nullptr);
  ClothSet* set = fx_.sets[0];
  EXPECT_TRUE(cloth->countsAsWorkBufferUser);
  EXPECT_EQ(set->workBufferUsers, 1u);
  set->workBuffer->peak = 0;
  for (int i = 0; i < 30; ++i) set->Update(1.0f / 20);
  EXPECT_GT(set->workBuffer->peak, 0u);
  EXPECT_LE(set->workBuffer->peak, cloth->scratchReservation);
  EXPECT_GE(set->workBuffer->size, cloth->scratchReservation);

  // A reservation the buffer cannot take counts no user (the object is
  // made all the same and steps nothing without scratch).
  hxgl::ClothWorkBuffer unbound{nullptr, nullptr, nullptr, 0, 1};
  hxgl::ClothSet probe{};
  // The buffer is put in directly, not through SetWorkBuffer, so it is never given an allocator to
  // grow with.
  probe.allocator = set->allocator;
  probe.workBuffer = &unbound;
  probe.workBufferUsers = 0;
  EXPECT_FALSE(probe.ReserveScratch(cloth->scratchReservation));
  EXPECT_EQ(probe.workBufferUsers, 0u);
}

}  // namespace
