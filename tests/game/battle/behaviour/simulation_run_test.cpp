// A small battle run for many frames by the product's simulation phase
// (the joined handlers, not logging stand-ins): two armies facing each
// other, computer-steered and attached units of several roles, one of
// them bound to an actor, a player's unit and one inactive record that
// keeps its class and group. What it checks holds over the whole run
// rather than for one rule: no stepped unit ever stores the "no kind
// chosen" value or a kind outside the tables, every choice is followed by
// a wait, the inactive record is never written, and the phase is
// deterministic: the same battle from the same generator seed gives the
// same records and the same sequence of draws frame by frame, with one and
// with two ticks a frame.

#include "game/battle/behaviour/simulation_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

constexpr int32_t kRunFrames = 400;
constexpr int32_t kMostStoredKind = 136;

struct UnitPlan {
  int32_t unit;
  int32_t group;
  int32_t controller;
  uint8_t role;
  uint32_t flags2;
  bool actorBound;
  uint64_t events;  // the action events its actor accepts
  float x;
  float z;
};

// Side 0: army 3 (group 10); side 1: army 4 (group 11), 1,500 apart.
const UnitPlan kPlans[] = {
    {0, 10, kUnitControllerComputer, 0, 0, false, 0, 10500.0f, 10500.0f},
    {1, 10, kUnitControllerComputer, 2, 0x8u, false, uint64_t{1} << 0, 10600.0f, 10500.0f},
    {2, 10, kUnitControllerAttached, 0, 0, false, 0, 10400.0f, 10600.0f},
    {3, 10, kUnitControllerComputer, 13, 1u << 18, false, uint64_t{1} << 25, 10500.0f, 10700.0f},
    {4, 11, kUnitControllerComputer, 0, 0, false, 0, 12000.0f, 10500.0f},
    {5, 11, kUnitControllerComputer, 4, 0x4u, true, uint64_t{1} << 9, 12100.0f, 10600.0f},
    {6, 11, kUnitControllerAttached, 22, 0, false, uint64_t{1} << 9, 12000.0f, 10700.0f},
    {7, 11, kUnitControllerComputer, 3, 0, false, uint64_t{1} << 7, 11900.0f, 10400.0f},
};

// What one frame leaves in the records: per unit its kind, wait, flags,
// role and target, then the generator's state.
struct FrameDigest {
  std::vector<uint32_t> words;
  bool operator==(const FrameDigest&) const = default;
};

// Game-mode flags (first word, second word) set for frames from .. to - 1
// of a run.
struct ModeWindow {
  int32_t from = -1;
  int32_t to = -1;
  uint32_t a = 0;
  uint32_t b = 0;
};

class SimulationRunTest : public BattleBehaviourTest {
 protected:
  void Build() {
    Group(3, 10, 0, 10500.0f, 10500.0f, 3);
    Group(4, 11, 1, 12000.0f, 10500.0f, 3);
    for (const UnitPlan& plan : kPlans) {
      UnitRuntimeRecord& unit = Unit(plan.unit, plan.group, plan.controller, plan.x, plan.z);
      unit.role = plan.role;
      unit.flags2 = plan.flags2;
      if (plan.actorBound) unit.flags |= kUnitRuntimeActorBound;
      unit.destinationArea = 3;
      unit.node = 3;
      unit.waitTimer = static_cast<uint32_t>(plan.unit % 3);
      Action(plan.unit).events = plan.events;
    }
    // The grid cell under both groups belongs to their route node.
    for (int32_t x = 10; x <= 12; ++x) data_->grid[10 * kBattleGridSide + x].routeNodes[1] = 3;
    SetPlayers(2);
    // Unit 8: stepped by nobody, though it keeps a class and a live group.
    UnitRuntimeRecord& idle = Unit(8, 10, kUnitControllerComputer, 10500.0f, 10800.0f);
    idle.flags &= ~kUnitRuntimeActive;
    idle.waitTimer = 0;
    idle.kind = 7;
  }

  // Runs the battle for kRunFrames frames of `ticks` ticks from `seed`,
  // checking the kinds and waits as it goes.
  std::vector<FrameDigest> Run(uint32_t seed, int32_t ticks, const ModeWindow& window = ModeWindow{}) {
    Build();
    SetRandomSeed(seed);
    block_->tick = 0;
    std::vector<FrameDigest> digests;
    alignas(UnitRuntimeRecord) unsigned char idleBefore[sizeof(UnitRuntimeRecord)];
    std::memcpy(idleBefore, &block_->units[8], sizeof(UnitRuntimeRecord));
    for (int32_t frame = 0; frame < kRunFrames; ++frame) {
      if (frame == window.from) SetModeFlags(window.a, window.b);
      if (frame == window.to) SetModeFlags(0, 0);
      UpdateSimulationMainThread(block_, ticks, GetSimulationStepOps());
      FrameDigest digest;
      for (const UnitPlan& plan : kPlans) {
        const UnitRuntimeRecord& unit = block_->units[plan.unit];
        if ((unit.flags & kUnitRuntimeActive) != 0 && !plan.actorBound) {
          EXPECT_GE(unit.kind, 0) << "unit " << plan.unit << " frame " << frame;
          EXPECT_LE(unit.kind, kMostStoredKind) << "unit " << plan.unit << " frame " << frame;
          // A wait that ran out this frame was reloaded after the choice.
          EXPECT_GE(unit.waitTimer, 1u) << "unit " << plan.unit << " frame " << frame;
          EXPECT_LE(unit.waitTimer, 36u) << "unit " << plan.unit << " frame " << frame;
        }
        digest.words.push_back(static_cast<uint32_t>(unit.kind));
        digest.words.push_back(unit.waitTimer);
        digest.words.push_back(unit.flags);
        digest.words.push_back(unit.role);
        digest.words.push_back(unit.target != nullptr ? static_cast<uint32_t>(unit.target->unit) : 150u);
      }
      digest.words.push_back(GetRandomSeed());
      EXPECT_EQ(std::memcmp(idleBefore, &block_->units[8], sizeof(UnitRuntimeRecord)), 0)
          << "the inactive record was written in frame " << frame;
      digests.push_back(std::move(digest));
      block_->tick += static_cast<uint32_t>(ticks);
    }
    return digests;
  }

  // A fresh battle: the fixture taken down and set up again.
  void Restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(SimulationRunTest, StoredKindsStayInsideTheTablesAndEveryChoiceIsFollowedByAWait) {
  struct Case {
    const char* name;
    int32_t ticks;
    ModeWindow window;
  };
  // The held spans stop the records' step or the staggers for a while;
  // the behaviour steps run on through them.
  const Case cases[] = {
      {"one tick a frame", 1, {}},
      {"two ticks a frame", 2, {}},
      {"paused for a while", 1, {100, 160, 0x80000u, 0}},
      {"battle end flag for a while", 2, {50, 90, 0, 0x1000u}},
      {"records held for a while", 1, {200, 260, 0x4000000u, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Run(12345u, c.ticks, c.window);
  }
}

TEST_F(SimulationRunTest, TheSameBattleFromTheSameSeedRunsTheSameFrameByFrame) {
  struct Case {
    uint32_t seed;
    int32_t ticks;
  };
  for (const Case c : {Case{1u, 1}, Case{0x9e3779b9u, 1}, Case{77u, 2}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " ticks " << c.ticks);
    Restart();
    const std::vector<FrameDigest> first = Run(c.seed, c.ticks);
    Restart();
    const std::vector<FrameDigest> second = Run(c.seed, c.ticks);
    ASSERT_EQ(first.size(), second.size());
    for (size_t frame = 0; frame < first.size(); ++frame) {
      ASSERT_EQ(first[frame], second[frame]) << "the runs part at frame " << frame;
    }
  }
}

}  // namespace
