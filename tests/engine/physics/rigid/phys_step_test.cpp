// Whole steps of scenes with the game's settings: a box landing and going
// to sleep on a grid floor, a sphere on a height field, a stack, bounces,
// and a step whose islands cannot be had.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/rigid/phys_island.h"
#include "tests/engine/physics/rigid/phys_scene_builder.h"

namespace {

using hxgl::S_VECTOR4;

bool StepSameBits(const S_VECTOR4& a, const S_VECTOR4& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

struct StepBodyState {
  S_VECTOR4 position, orientation, linear, angular;
  bool operator==(const StepBodyState& o) const {
    return StepSameBits(position, o.position) && StepSameBits(orientation, o.orientation) &&
           StepSameBits(linear, o.linear) && StepSameBits(angular, o.angular);
  }
};

StepBodyState StepStateOf(const hxgl::CPhysEntity* e) {
  return {e->GetBodyPosition(), e->GetBodyOrientation(), e->linearVelocity, e->angularVelocity};
}

// A 20-unit box dropped flat from 10 units above the grid floor, sleeping
// on; its state after 120 frames hashed. Fills `lowest` with the lowest
// centre height seen and `settled` with whether steps 60..120 left it
// untouched.
struct StepDropResult {
  uint64_t hash = 0;
  float lowest = 1e9f;
  float finalY = 0.0f;
  bool settled = false;
  bool skipped = false;
};

StepDropResult StepDropBox() {
  StepDropResult out;
  physbuild::PhysTestWorld world(true);
  EXPECT_TRUE(world.Ok());
  EXPECT_NE(world.AddGridFloor(), nullptr);
  hxgl::CPhysEntity* box = world.AddBox({0.0f, 20.0f, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
  EXPECT_NE(box, nullptr);
  if (box == nullptr) return out;
  StepBodyState at60{};
  out.settled = true;
  for (int step = 1; step <= 120; ++step) {
    EXPECT_TRUE(world.Frame()) << step;
    out.lowest = std::min(out.lowest, box->GetBodyPosition().y);
    if (step == 60) {
      at60 = StepStateOf(box);
      hxgl::CPhysContactGraph* graph = world.Scene()->graph;
      out.skipped = graph->islands.count == 1 && graph->islands.items[0]->sleepable == 1;
    }
    if (step > 60 && !(StepStateOf(box) == at60)) out.settled = false;
  }
  out.finalY = box->GetBodyPosition().y;
  out.hash = physbuild::PhysStateHash(world.Scene());
  return out;
}

TEST(PhysStep, DroppedBoxLandsRestsAndSleepsTheSameWayEveryRun) {
  const StepDropResult first = StepDropBox();
  // Resting on its face: centre 10 above the floor, less what the allowed
  // penetration leaves uncorrected; never through the floor.
  EXPECT_GT(first.lowest, 0.0f);
  EXPECT_LE(first.finalY, 10.0f + 0.5f);
  EXPECT_GE(first.finalY, 10.0f - 10.0f);
  EXPECT_TRUE(first.skipped);
  EXPECT_TRUE(first.settled);
  const StepDropResult second = StepDropBox();
  EXPECT_EQ(first.hash, second.hash);
  // Pinned so that any change to the step's arithmetic shows; update only
  // with the reason for the change.
  EXPECT_EQ(first.hash, 0xb401b7297d197d58ull) << std::hex << first.hash;
}

TEST(PhysStep, SphereLandsOnAHeightFieldWithinSixtySteps) {
  physbuild::PhysTestWorld world;
  ASSERT_NE(world.AddHeightFieldPlane(), nullptr);
  hxgl::CPhysEntity* ball = world.AddSphere({0.0f, 60.0f, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
  ASSERT_NE(ball, nullptr);
  for (int step = 1; step <= 60; ++step) {
    ASSERT_TRUE(world.Frame());
    ASSERT_GT(ball->GetBodyPosition().y, 0.0f) << step;
  }
  EXPECT_NEAR(ball->GetBodyPosition().y, 10.0f, 10.0f);
  EXPECT_EQ(ball->linearVelocity.y, 0.0f);
}

TEST(PhysStep, ThreeBoxStackStandsForSixHundredSteps) {
  physbuild::PhysTestWorld world;
  ASSERT_NE(world.AddHeightFieldPlane(), nullptr);
  hxgl::CPhysEntity* boxes[3];
  for (int k = 0; k < 3; ++k) {
    boxes[k] = world.AddBox({0.0f, 10.0f + 20.0f * k, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
    ASSERT_NE(boxes[k], nullptr);
  }
  for (int step = 1; step <= 600; ++step) ASSERT_TRUE(world.Frame());
  const S_VECTOR4 top = boxes[2]->GetBodyPosition();
  EXPECT_LT(std::abs(top.x), 1.0f);
  EXPECT_LT(std::abs(top.z), 1.0f);
  EXPECT_GT(top.y, 40.0f);  // still on the others, less the allowed penetrations
}

TEST(PhysStep, BounceFollowsTheSmallerRestitution) {
  struct Case {
    float ball, floor;
    float lowPeak, highPeak;  // first peak after the impact, share of the drop height
  };
  const Case cases[] = {
      {0.0f, 0.0f, -1.0f, 0.0f},
      {0.5f, 0.0f, -1.0f, 0.0f},
      {0.0f, 0.5f, -1.0f, 0.0f},
      {0.5f, 0.5f, 0.15f, 0.35f},
  };
  for (const Case& c : cases) {
    physbuild::PhysTestWorld world;
    ASSERT_NE(world.AddGridFloor(16, 10.0f, c.floor), nullptr);
    // Dropped 100 units onto the floor (it rests with its centre near 10).
    hxgl::CPhysEntity* ball = world.AddSphere({0.0f, 110.0f, 0.0f, 1.0f}, 10.0f, 10.0f, c.ball);
    ASSERT_NE(ball, nullptr);
    // The impact ends the fall; the highest centre after it is the peak.
    bool landed = false;
    float landing = 0.0f, peak = -1e9f;
    for (int step = 1; step <= 90; ++step) {
      ASSERT_TRUE(world.Frame());
      const float y = ball->GetBodyPosition().y;
      if (!landed && ball->linearVelocity.y > -1.0f) {
        landed = true;
        landing = y;
      }
      if (landed) peak = std::max(peak, y);
    }
    ASSERT_TRUE(landed);
    ASSERT_GT(landing, 0.0f);
    if (c.highPeak == 0.0f) {
      EXPECT_LT(peak - landing, 0.5f) << c.ball << " " << c.floor;
    } else {
      const float share = (peak - 10.0f) / 100.0f;
      EXPECT_GT(share, c.lowPeak);
      EXPECT_LT(share, c.highPeak);
    }
  }
}

TEST(PhysStep, SteadyStepsAllocateNothingAndRefusedSolverMemoryFailsTheStepMovingNothing) {
  physbuild::PhysTestWorld world;
  ASSERT_NE(world.AddHeightFieldPlane(), nullptr);
  hxgl::CPhysEntity* box = world.AddBox({0.0f, 30.0f, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
  ASSERT_NE(box, nullptr);
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(world.Frame());
  size_t before = world.PhysAllocator().Tags().size();
  ASSERT_TRUE(world.Frame());
  EXPECT_EQ(world.PhysAllocator().Tags().size(), before);
  // Once the solver data is released (as emptying the scene does), the
  // next step needs the graph's scratch, the island, its arrays and its
  // solver's buffer again; refusing any of them fails the step.
  hxgl::ReleaseSolverData(world.Scene()->graph);
  before = world.PhysAllocator().Tags().size();
  ASSERT_TRUE(world.Frame());
  const int32_t needed = static_cast<int32_t>(world.PhysAllocator().Tags().size() - before);
  ASSERT_GT(needed, 3);
  for (int32_t k = 1; k <= needed; ++k) {
    hxgl::ReleaseSolverData(world.Scene()->graph);
    const StepBodyState held = StepStateOf(box);
    const int32_t steps = world.Scene()->stepCounter;
    world.PhysAllocator().RefuseAllocation(k);
    EXPECT_FALSE(world.Frame()) << k;
    world.PhysAllocator().RefuseAllocation(0);
    EXPECT_EQ(world.Scene()->stepCounter, steps + 1);
    EXPECT_TRUE(StepStateOf(box) == held) << k;
    EXPECT_TRUE(world.Frame()) << k;
  }
  EXPECT_LT(box->GetBodyPosition().y, 30.0f);
}

}  // namespace
