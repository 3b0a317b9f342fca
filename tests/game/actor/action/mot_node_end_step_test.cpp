// The motion-node action's end step: the frame windows of node events
// (single, repeating, caught up on entry), the kinds and mounts that fire
// none, the pending attack and the bits the step clears, the launch of a
// shot (offset, lowering, ground, frame turns), mark-holder and area
// targets, alternative events and the full request list.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_services.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/actor/core/spawn_request.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tools/data_writers/attack_row_writer.h"

namespace {

using datawriters::AttackRowSpec;

constexpr float kEventDeg = 0.017453292f;

// An event that fires whenever its window is crossed.
AttackRowSpec Event(uint16_t start, uint16_t end = 0xFFFF, uint8_t interval = 0) {
  AttackRowSpec spec;
  spec.startFrame = start;
  spec.endFrame = end;
  spec.interval = interval;
  spec.eventKind = -1;
  spec.slotHook = -1;
  return spec;
}

// A node's event rows, kept alive for the test.
struct EventRows {
  void Set(const std::vector<AttackRowSpec>& specs, uint16_t first = 0, uint16_t count = 0xFFFF) {
    bytes.clear();
    pointers.clear();
    for (const AttackRowSpec& spec : specs) bytes.push_back(datawriters::BuildAttackRow(spec));
    for (const std::vector<uint8_t>& row : bytes) pointers.push_back(row.data());
    list.rows = pointers.data();
    list.first = first;
    list.count = count == 0xFFFF ? static_cast<uint16_t>(specs.size()) : count;
    list.total = static_cast<uint32_t>(specs.size());
  }
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<const uint8_t*> pointers;
  MotNodeEventList list;
};

// The attack parameter table the pending attack draws from.
EventRows g_attackTable;
hxgl::S_VECTOR4 g_heightQuery;

hxgl::S_VECTOR4 RequestAngles(const ObjectSpawnRequest& request) {
  float words[4];
  std::memcpy(words, request.base.orientation, sizeof words);
  return {words[0], words[1], words[2], words[3]};
}

class MotNodeEndStepTest : public NodeGraphTest {
 protected:
  void SetUp() override {
    NodeGraphTest::SetUp();
    InstallActorActionServices(&*services_);
    g_attackTable.Set({AttackRowSpec{}});
    services_->shotTable = [](int32_t word, int32_t* rows) -> const void* {
      *rows = word == kAttackTableWord ? static_cast<int32_t>(g_attackTable.pointers.size()) : 0;
      return word == kAttackTableWord ? g_attackTable.pointers.data() : nullptr;
    };
    services_->collisionHeightAt = [](const hxgl::S_VECTOR4* p) {
      g_heightQuery = *p;
      return 250.0f;
    };
  }

  // The node 40 with the events, entered earlier (not this frame).
  void StartWith(const std::vector<AttackRowSpec>& specs) {
    rows_.Set(specs);
    graph_.Node(0, 40, NodeAttributes(0)).Events(&rows_.list);
    Start(40);
  }

  // One end step at node time t; the requests it issued.
  int32_t StepAt(float t, float dt = 1.0f) {
    const int32_t before = manager_->objectSpawnCount;
    action_->actionTime = t;
    action_->frameStep = dt;
    action_->EndStep();
    return manager_->objectSpawnCount - before;
  }

  // The node times of 0..last at which the end step issued a request.
  std::vector<int32_t> FiringFrames(int32_t last) {
    std::vector<int32_t> frames;
    for (int32_t t = 0; t <= last; ++t) {
      if (StepAt(static_cast<float>(t)) > 0) frames.push_back(t);
    }
    return frames;
  }

  const ObjectSpawnRequest& Request(int32_t i) const { return manager_->objectSpawnQueue[i]; }

  ActionTestActor* Holder(int32_t index, float degrees, float distance) {
    ActionTestActor* holder = Place(5, index);
    if (holder == nullptr) return nullptr;
    holder->action.Setup();
    holder->position.Position =
        hxgl::S_VECTOR4{std::sin(degrees * kEventDeg) * distance, 0.0f, std::cos(degrees * kEventDeg) * distance, 1.0f};
    return holder;
  }

  EventRows rows_;
};

// ------------------------------------------------------------ frame windows

TEST(MotNodeEventWindowTest, RepeatWindows) {
  struct Case {
    float t, dt, start, end, interval;
    bool fires;
  } const cases[] = {
      {10.0f, 1.0f, 10.0f, 40.0f, 10.0f, true},
      {19.5f, 1.0f, 10.0f, 40.0f, 10.0f, true},   // 20 lies in [19.5, 20.5)
      {20.5f, 1.0f, 10.0f, 40.0f, 10.0f, false},
      {30.0f, 1.0f, 10.0f, 40.0f, 10.0f, true},
      {40.0f, 1.0f, 10.0f, 40.0f, 10.0f, false},  // the end is not a repeat
      {5.0f, 1.0f, 10.0f, 40.0f, 10.0f, false},
      {8.0f, 3.0f, 10.0f, 40.0f, 10.0f, true},    // a long frame covers 10
      {0.0f, 40.0f, 10.0f, 40.0f, 10.0f, true},
      {10.0f, 1.0f, 10.0f, 10.0f, 10.0f, false},  // an empty range
      {10.0f, 1.0f, 10.0f, 40.0f, 0.0f, true},    // no interval: once at the start
      {20.0f, 1.0f, 10.0f, 40.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInRepeatWindow(c.t, c.dt, c.start, c.end, c.interval), c.fires)
        << c.t << " + " << c.dt << " in " << c.start << ".." << c.end << " every " << c.interval;
  }
}

TEST_F(MotNodeEndStepTest, AnEventFiresInTheFramesItsWindowIsCrossed) {
  StartWith({Event(10)});
  EXPECT_EQ(FiringFrames(30), (std::vector<int32_t>{10}));
  rows_.Set({Event(10, 40, 10)});
  EXPECT_EQ(FiringFrames(50), (std::vector<int32_t>{10, 20, 30}));
  rows_.Set({Event(0xFFFF)});
  EXPECT_TRUE(FiringFrames(20).empty());
}

TEST_F(MotNodeEndStepTest, ANodeEnteredLateFiresTheEventsItPassedOnTheWayIn) {
  struct Case {
    const char* name;
    bool transition;
    uint8_t startOffset;
    bool lowBit19;
    int32_t fired;
  } const cases[] = {
      {"from offset 0", true, 0, false, 2},   // frames 2 and 4 lie in [0, 6)
      {"from offset 3", true, 3, false, 1},   // only 4 lies in [3, 6)
      {"offset past the time", true, 9, false, 0},
      {"entered with low bit 19", true, 0, true, 0},
      {"no transition", false, 0, false, 0},
  };
  StartWith({Event(2), Event(4), Event(7)});
  for (const Case& c : cases) {
    MotNodeTransition t;
    t.startOffset = c.startOffset;
    action_->transition = c.transition ? &t : nullptr;
    action_->actionFlags = kActNodeEntered | (c.lowBit19 ? motnode::Lo(0x80000) : 0);
    EXPECT_EQ(StepAt(5.0f), c.fired) << c.name;
  }
}

TEST_F(MotNodeEndStepTest, KindsAndRiderlessMountsThatFireNothing) {
  struct KindCase {
    int8_t eventKind;
    bool fires;
  } const kinds[] = {{-1, true}, {43, true}, {0, false}, {5, false}, {21, false}, {42, false}};
  for (const KindCase& c : kinds) {
    AttackRowSpec spec = Event(3);
    spec.eventKind = c.eventKind;
    StartWith({spec});
    EXPECT_EQ(StepAt(3.0f) > 0, c.fires) << static_cast<int32_t>(c.eventKind);
  }
  struct MountCase {
    int32_t kind;
    bool rider;
    bool fires;
  } const mounts[] = {{46, false, false}, {47, false, false}, {90, false, false}, {48, false, true}, {46, true, true}};
  for (const MountCase& c : mounts) {
    StartWith({Event(3)});
    actor_->status.kind = c.kind;
    actor_->status.rider = c.rider ? actor_ : nullptr;
    action_->intakeMaskB = 7;
    action_->actionFlags = kActNodeEntered;
    EXPECT_EQ(StepAt(3.0f) > 0, c.fires) << c.kind;
    // The masks of an entered node are cleared only past the mount test.
    EXPECT_EQ(action_->intakeMaskB == 0, c.fires) << c.kind;
  }
}

TEST_F(MotNodeEndStepTest, PendingAttackAndTheBitsTheStepClears) {
  ActionTestActor* target = Place(5, 30);
  ASSERT_NE(target, nullptr);
  StartWith({});
  action_->actionFlags = motnode::Hi(0x800000 | 0x400000 | 0x1000000 | 0x8000000 | 0x10000000 | 0x4 | 0x40 | 0x1);
  action_->intakeWord[3] = 0;
  action_->markB = static_cast<int32_t>(MakeActorHandle(target));
  action_->slotIds[3] = 9;
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_EQ(Request(0).actionPair[1], 0);
  EXPECT_EQ(Request(0).sourceHandle, MakeActorHandle(actor_));
  EXPECT_EQ(Request(0).ownerHandle, MakeActorHandle(target));
  EXPECT_EQ(action_->actionFlags, motnode::Hi(0x1));
  EXPECT_EQ(action_->slotIds[3], -1);
  // A kind past 121, or a target that is gone, emits nothing.
  action_->actionFlags = motnode::Hi(0x800000);
  action_->intakeWord[3] = 122;
  EXPECT_EQ(StepAt(0.0f), 0);
  action_->actionFlags = motnode::Hi(0x800000);
  action_->intakeWord[3] = 0;
  action_->markB = -1;
  EXPECT_EQ(StepAt(0.0f), 0);
}

// ------------------------------------------------------------------ the launch

TEST_F(MotNodeEndStepTest, LaunchPointByOffsetYawAndLowering) {
  struct Case {
    const char* name;
    int8_t loweringA, loweringB;
    uint8_t shape;
    uint32_t word1;
    int8_t variant;
    float y;
  } const cases[] = {
      {"plain", 0, 0, 0, 0, -1, 50.0f},
      {"both lowering bytes negative", -1, -2, 0, 0, -1, 50.0f - 3000.0f},
      {"one lowering byte", -1, 0, 0, 0, -1, 50.0f},
      {"word 1 0x100000", -1, -1, 0, 0x100000, -1, 50.0f},
      {"a variant key", -1, -1, 0, 0, 4, 50.0f},
  };
  actor_->position.Position = hxgl::S_VECTOR4{1000.0f, 50.0f, 2000.0f, 1.0f};
  actor_->position.Rotation.y = hxgl::kHalfPi;
  for (const Case& c : cases) {
    AttackRowSpec spec = Event(0);
    spec.offset[2] = 100;
    spec.loweringA = c.loweringA;
    spec.loweringB = c.loweringB;
    spec.hitShapeKind = c.shape;
    spec.word1 = c.word1;
    spec.variantKey = c.variant;
    StartWith({spec});
    manager_->objectSpawnCount = 0;
    ASSERT_EQ(StepAt(0.0f), 1) << c.name;
    const float* p = Request(0).base.position;
    // Forward 100 at a quarter turn is +x.
    EXPECT_NEAR(p[0], 1100.0f, 1e-3f) << c.name;
    EXPECT_NEAR(p[1], c.y, 1e-3f) << c.name;
    EXPECT_NEAR(p[2], 2000.0f, 1e-3f) << c.name;
    EXPECT_NEAR(RequestAngles(Request(0)).y, hxgl::kHalfPi, 1e-5f) << c.name;
  }
}

TEST_F(MotNodeEndStepTest, GroundedLaunchAndModesThatKeepTheOrigin) {
  AttackRowSpec grounded = Event(0);
  grounded.word2 = 0x1;
  grounded.groundHeight = 12;
  actor_->position.Position = hxgl::S_VECTOR4{10.0f, 40.0f, 20.0f, 1.0f};
  StartWith({grounded});
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_FLOAT_EQ(Request(0).base.position[1], 262.0f);
  EXPECT_FLOAT_EQ(g_heightQuery.y, 140.0f);  // asked from 100 above
  // Mode 4 (word 1 bit 0) keeps the launch point and angles of the empty request.
  AttackRowSpec modeFour = Event(0);
  modeFour.word1 = 0x1;
  StartWith({modeFour});
  manager_->objectSpawnCount = 0;
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_FLOAT_EQ(Request(0).base.position[0], 0.0f);
  EXPECT_FLOAT_EQ(Request(0).base.position[3], 1.0f);
  EXPECT_EQ(Request(0).statusValueC, 4);
}

TEST_F(MotNodeEndStepTest, AimedShotsLobTowardTheRowsAimPoint) {
  struct Case {
    uint8_t ahead;     // aim offset z, steps of 50
    int16_t pitchTurn;  // the launch frame's, degrees
    float lean;        // degrees, in a leaning node
    float aimAngle;
  } const cases[] = {
      {4, 0, 0.0f, -1.2217305f},           // within 500: 70 degrees up
      {4, 0, 10.0f, -1.2217305f - 10.0f * kEventDeg},
      {255, 0, 0.0f, -0.4758f},            // a lob over 9,500 with its apex 1,258 up
      // Along a launch line tilted 20 degrees down the aim point lies 2,973
      // below: the arc's apex would sink under the launch (and its root go
      // negative); it stays 50 up.
      {255, 20, 0.0f, -0.1036f},
      {255, -20, 0.0f, -0.7097f},  // tilted up: the apex 3,223 up
  };
  for (const Case& c : cases) {
    AttackRowSpec spec = Event(0);
    spec.word1 = 0x2;
    spec.aimOffset[2] = c.ahead;
    spec.framePitchTurn = c.pitchTurn;
    rows_.Set({spec});
    MotNodeAttributes node = NodeAttributes(0);
    node.framingKind = c.lean != 0.0f ? 6 : 0;
    NodeGraphBuilder graph;
    graph.Node(0, 40, node).Events(&rows_.list);
    action_->currentNode = nullptr;
    action_->previousNode = nullptr;
    graph.Install(action_);
    action_->EnterNode(40);
    action_->actionFlags = 0;
    action_->framingWord[1] = static_cast<int8_t>(c.lean);
    manager_->objectSpawnCount = 0;
    SetRandomSeed(77);
    ASSERT_EQ(StepAt(0.0f), 1);
    EXPECT_NEAR(Request(0).itemFloat, c.aimAngle, 0.005f) << static_cast<int32_t>(c.ahead) << " " << c.lean;
    // Three draws of the shared generator for the spread.
    SetRandomSeed(77);
    NextRandom();
    NextRandom();
    NextRandom();
    const uint32_t afterThree = GetRandomSeed();
    SetRandomSeed(77);
    StepAt(0.0f);
    EXPECT_EQ(GetRandomSeed(), afterThree);
    action_->currentNode = nullptr;
  }
  // A shot that is not aimed keeps no aim angle.
  StartWith({Event(0)});
  manager_->objectSpawnCount = 0;
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_FLOAT_EQ(Request(0).itemFloat, hxgl::kTwoPi);
}

// The row's aim point is measured from the actor's own position and yaw,
// not from the position the action launches and faces by: an actor turned
// away from the module it faces by aims behind the launch.
TEST_F(MotNodeEndStepTest, TheRowsAimPointFollowsTheActorsOwnPosition) {
  AttackRowSpec spec = Event(0);
  spec.word1 = 0x2;
  spec.aimOffset[2] = 255;  // 12,750 ahead of the actor
  StartWith({spec});
  FakePosition facing;
  facing.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  facing.Rotation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  actor_->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  actor_->position.Rotation = hxgl::S_VECTOR4{0.0f, hxgl::kPi, 0.0f, 0.0f};
  action_->facingSource = &facing;
  manager_->objectSpawnCount = 0;
  SetRandomSeed(77);
  ASSERT_EQ(StepAt(0.0f), 1);
  action_->facingSource = nullptr;
  EXPECT_GT(std::fabs(RequestAngles(Request(0)).y), 3.0f) << "aimed behind the launch, where the actor looks";
}

TEST(MotNodeLaunchFrameTest, FrameTurnsAndTheTransformFrame) {
  struct Case {
    const char* name;
    uint32_t word0;
    int16_t yawTurn, pitchTurn;
    float pitch, yaw;  // magnitudes, degrees
  } const cases[] = {
      {"upright, no turn", 0, 0, 0, 0.0f, 0.0f},
      {"yaw turn", 0, 30, 0, 0.0f, 30.0f},
      {"pitch turn", 0, 0, 20, 20.0f, 0.0f},
      {"transform frame: its third row", 0x4000000, 0, 0, 0.0f, 90.0f},
  };
  hxgl::S_MATRIX44 quarter;
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::MatrixTranslation(&quarter, &origin);
  hxgl::MatrixRotateY(&quarter, &quarter, hxgl::kHalfPi);
  const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
  for (const Case& c : cases) {
    AttackRowSpec spec;
    spec.word0 = c.word0;
    spec.frameYawTurn = c.yawTurn;
    spec.framePitchTurn = c.pitchTurn;
    const std::vector<uint8_t> row = datawriters::BuildAttackRow(spec);
    const hxgl::S_VECTOR4 angles = TurnLaunchInFrame(ahead, quarter, row.data(), origin);
    EXPECT_NEAR(std::fabs(angles.x), c.pitch * kEventDeg, 1e-4f) << c.name;
    EXPECT_NEAR(std::fabs(angles.y), c.yaw * kEventDeg, 1e-4f) << c.name;
  }
}

TEST(MotNodeLaunchFrameTest, EventOffsetTurnsByYawOrByTheTransform) {
  AttackRowSpec spec;
  spec.offset[0] = 100;
  std::vector<uint8_t> row = datawriters::BuildAttackRow(spec);
  hxgl::S_MATRIX44 transform;
  const hxgl::S_VECTOR4 at{5.0f, 6.0f, 7.0f, 1.0f};
  hxgl::MatrixTranslation(&transform, &at);
  OffsetByEventVector(row.data(), &transform, hxgl::kPi);
  EXPECT_NEAR(transform.m[3][0], -95.0f, 1e-3f);
  EXPECT_NEAR(transform.m[3][2], 7.0f, 1e-3f);
  // With word 0 0x2000000 the transform's own rotation turns it (here none).
  spec.word0 = 0x2000000;
  row = datawriters::BuildAttackRow(spec);
  hxgl::MatrixTranslation(&transform, &at);
  OffsetByEventVector(row.data(), &transform, hxgl::kPi);
  EXPECT_NEAR(transform.m[3][0], 105.0f, 1e-3f);
}

// ------------------------------------------------------------------ the targets

TEST_F(MotNodeEndStepTest, MarkHoldersAreOrderedByTheirAngleOffTheFacing) {
  CActDataBase* holders[3] = {Holder(20, 170.0f, 500.0f), Holder(21, 20.0f, 500.0f), Holder(22, -90.0f, 500.0f)};
  for (CActDataBase* holder : holders) ASSERT_NE(holder, nullptr);
  OrderByFacingAngle(actor_, holders, 3);
  EXPECT_EQ(holders[0]->GetStatus()->index, 20);
  EXPECT_EQ(holders[1]->GetStatus()->index, 22);
  EXPECT_EQ(holders[2]->GetStatus()->index, 21);
}

TEST_F(MotNodeEndStepTest, MarkModeShotsGoToTheHoldersOrOutWithoutOne) {
  actor_->status.SetFlags(0x1, 0);  // the player's marks
  AttackRowSpec spec = Event(0);
  spec.word2 = 0x2000000 | 0x1000000;
  StartWith({spec});
  // No holder: one shot without a target.
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_EQ(Request(0).ownerHandle, kNoActorHandle);

  ActionTestActor* near = Holder(20, 0.0f, 300.0f);
  ActionTestActor* far = Holder(21, 90.0f, 900.0f);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  GiveMarkedByAttacker(&near->action, 5, false);
  GiveMarkedByAttacker(&far->action, 5, false);
  ASSERT_EQ(near->action.CountAddedStates(5), 1);
  manager_->objectSpawnCount = 0;
  ASSERT_EQ(StepAt(0.0f), 2);
  // Largest angle first: the holder to the side, then the one ahead.
  EXPECT_EQ(Request(0).ownerHandle, MakeActorHandle(far));
  EXPECT_EQ(Request(1).ownerHandle, MakeActorHandle(near));
  // The marks of the holder listed first (before the ordering) are used
  // up; the other keeps its own.
  EXPECT_EQ(near->action.CountAddedStates(5), 0);
  EXPECT_EQ(far->action.CountAddedStates(5), 1);

  // The single-target mode takes the nearest holder.
  GiveMarkedByAttacker(&near->action, 5, false);
  EXPECT_EQ(FindNearestMarkHolder(actor_), near);
  EXPECT_EQ(near->action.CountAddedStates(5), 0);
  EXPECT_EQ(FindNearestMarkHolder(actor_), far);
  EXPECT_EQ(FindNearestMarkHolder(actor_), nullptr);
}

TEST_F(MotNodeEndStepTest, MarksAreUsedUpAfterTheParallelPass) {
  actor_->status.SetFlags(0x1, 0);
  ActionTestActor* holder = Holder(20, 0.0f, 300.0f);
  ASSERT_NE(holder, nullptr);
  GiveMarkedByAttacker(&holder->action, 5, false);
  // Inside a pass another lane may be stepping the holder: its list is
  // left alone until the pass has joined.
  manager_->passRunning = 1;
  SetCurrentPassLane(2);
  EXPECT_EQ(FindNearestMarkHolder(actor_), holder);
  EXPECT_EQ(holder->action.CountAddedStates(5), 1);
  SetCurrentPassLane(-1);
  manager_->passRunning = 0;
  FinishMarkDrops(manager_);
  EXPECT_EQ(holder->action.CountAddedStates(5), 0);
}

// The holder's own lane gives and drops its marks while the attacker's
// lane counts them: the count walks a list the other lane unlinks from
// and hands back to the shared pool.
TEST_F(MotNodeEndStepTest, CountingMarksWhileTheHolderDropsThemIsSafe) {
  actor_->status.SetFlags(0x1, 0);
  ActionTestActor* holder = Holder(20, 0.0f, 300.0f);
  ASSERT_NE(holder, nullptr);
  manager_->passRunning = 1;
  constexpr int32_t kRounds = 100000;
  std::thread own([&] {
    SetCurrentPassLane(1);
    for (int32_t i = 0; i < kRounds; ++i) {
      GiveMarkedByAttacker(&holder->action, 5, true);
      GiveKind38(&holder->action);
      holder->action.ProcessAddedStates(5);
      EndAddStateKind(&holder->action, 38);
    }
    SetCurrentPassLane(-1);
  });
  SetCurrentPassLane(2);
  CActDataBase* list[10];
  for (int32_t i = 0; i < kRounds; ++i) {
    const CActDataBase* nearest = FindNearestMarkHolder(actor_);
    ASSERT_TRUE(nearest == nullptr || nearest == holder) << i;
    const int32_t count = CollectMarkHolders(actor_, list, 10);
    ASSERT_LE(count, 1) << i;
  }
  own.join();
  SetCurrentPassLane(-1);
  manager_->passRunning = 0;
  FinishMarkDrops(manager_);
  EXPECT_EQ(holder->action.CountAddedStates(5), 0);
}

TEST_F(MotNodeEndStepTest, AreaModeShootsEachTargetOrNothing) {
  AttackRowSpec spec = Event(0);
  spec.word0 = 0x20000 | 0x40000;
  spec.maxRange = 10;
  spec.halfAngle = 12;
  spec.maxTargets = 5;
  StartWith({spec});
  EXPECT_EQ(StepAt(0.0f), 0);
  services_->isTargetHostile = [](CActDataBase*, CActDataBase*, bool) { return true; };
  ActionTestActor* right = Holder(20, 90.0f, 300.0f);
  ActionTestActor* ahead = Holder(21, 0.0f, 200.0f);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(ahead, nullptr);
  ASSERT_EQ(StepAt(0.0f), 2);
  // Each shot carries its target and, with word 0 0x40000, flies at it.
  for (int32_t i = 0; i < 2; ++i) {
    const bool toRight = Request(i).ownerHandle == MakeActorHandle(right);
    EXPECT_TRUE(toRight || Request(i).ownerHandle == MakeActorHandle(ahead));
    EXPECT_NEAR(RequestAngles(Request(i)).y, toRight ? hxgl::kHalfPi : 0.0f, 1e-4f) << i;
  }
}

TEST_F(MotNodeEndStepTest, SurfaceClassPicksTheAlternativeEventOfTheNode) {
  services_->stageSurfaceType = [](const hxgl::S_VECTOR4*) -> int32_t { return 11; };  // class 2
  AttackRowSpec first = Event(0);
  first.word2 = 0x20000;
  first.shotCount = 1;
  AttackRowSpec other = Event(0xFFFF);
  other.variantKey = 1;
  AttackRowSpec wanted = Event(0xFFFF);
  wanted.variantKey = 2;
  // The node owns rows 1..3; row 4 belongs to another node.
  rows_.Set({AttackRowSpec{}, first, other, AttackRowSpec{}, wanted}, 1, 3);
  graph_.Node(0, 40, NodeAttributes(0)).Events(&rows_.list);
  Start(40);
  // A seed whose first draw is not the one-in-twenty class 3.
  uint32_t seed = 1;
  for (;; ++seed) {
    SetRandomSeed(seed);
    if ((NextRandom() & 0xFFFFu) % 100u >= 5u) break;
  }
  SetRandomSeed(seed);
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_EQ(Request(0).actionPair[1], 1) << "row 4 lies past the node's events";
  rows_.Set({AttackRowSpec{}, first, other, wanted}, 1, 3);
  SetRandomSeed(seed);
  manager_->objectSpawnCount = 0;
  ASSERT_EQ(StepAt(0.0f), 1);
  EXPECT_EQ(Request(0).actionPair[1], 3);
}

TEST_F(MotNodeEndStepTest, AFullRequestListDropsTheRestOfTheShots) {
  AttackRowSpec volley = Event(0);
  volley.shotCount = 120;
  StartWith({volley});
  EXPECT_EQ(StepAt(0.0f), kObjectSpawnQueueCapacity);
  EXPECT_EQ(StepAt(0.0f), 0);
}

TEST_F(MotNodeEndStepTest, LayerSlotsKeepOneEventPerSlotGroup) {
  std::vector<AttackRowSpec> specs(20, Event(0xFFFF));
  for (int32_t i = 0; i < 20; ++i) specs[i].slotHook = static_cast<int8_t>(i < 3 ? 5 : i);
  StartWith(specs);
  auto slots = [&] {
    int16_t out[16];
    std::memcpy(out, action_->slotIds, sizeof out);
    return std::vector<int16_t>(out, out + 16);
  };
  action_->AddLayerSlot(1);
  action_->AddLayerSlot(0);  // group 5 again
  action_->AddLayerSlot(4);
  action_->AddLayerSlot(99);  // no such event
  std::vector<int16_t> expected(16, -1);
  expected[0] = 1;
  expected[1] = 4;
  EXPECT_EQ(slots(), expected);
  for (int32_t e = 3; e < 20; ++e) action_->AddLayerSlot(e);
  const std::vector<int16_t> full = slots();
  EXPECT_EQ(full[3], 6) << "event 5 shares group 5 with event 1";
  EXPECT_EQ(full[15], 18) << "sixteen slots, the rest dropped";
  EXPECT_EQ(full[2], 3);
}

}  // namespace
