/*
 * Drives two light action modules and their free helper functions, and checks what each step asks
 * of the actor's parts. An actor is assembled from recording fakes, a test calls a single step on
 * its action, and the expectations then read the calls or values the fakes kept. The stage's wall
 * query is replaced by a callback that shares one static answer with the test body, and the actor
 * system's clock is a global that the module reads. Both outlive a test, so the fixture resets
 * them before each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_mot_node_only_move.h"
#include "game/actor/action/act_module_action_mot_node_un_moved.h"
#include "game/actor/action/light_action_steps.h"
#include "game/actor/core/actor_watch_list.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// A position that records the ground keeping and motion calls asked of it.
class LightPosition : public FakePosition {
 public:
  // Keeps the last height and correction besides the call name, so a test can check the order of
  // ground calls as well as the arguments of this one.
  void UpdateHeights(const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, float height, float correction) override {
    calls.push_back("Heights");
    lastHeight = height;
    lastCorrection = correction;
  }
  void ApplyCeiling(float) override { calls.push_back("Ceiling"); }
  void Land() override { calls.push_back("Land"); }
  // Records the angle and leaves Rotation alone, so a change of Rotation in a test comes from the
  // action itself.
  void RotateMotionAroundPosition(float angle) override { motionTurns.push_back(angle); }
  // Stores a copy of the offset without adding it to Position. A test can therefore tell a
  // position written by the action from one that motion would have carried.
  void AddMotionOffset(const hxgl::S_VECTOR4* v) override { offsets.push_back(*v); }
  int32_t GetGroundSurfaceId() override { return surface; }
  std::vector<const char*> calls;
  std::vector<float> motionTurns;
  std::vector<hxgl::S_VECTOR4> offsets;
  float lastHeight = 0.0f;
  float lastCorrection = 0.0f;
  // Differs from the -1 that GimmickAnswer starts with, so a 7 arriving there proves that the
  // query was made with this surface.
  int32_t surface = 7;
};

class LightCollision : public FakeCollision {
 public:
  void SetPushPriority(uint32_t value) override { priorities.push_back(value); }
  std::vector<uint32_t> priorities;
};

class PlayingMotion : public RecordingMotion {
 public:
  // Only notes the arguments and never follows the data pointer, which lets a test pass an address
  // that is no real motion record.
  void Play(const ActorMotionData* data, float time, bool loop) override {
    plays.push_back({data, time, loop});
  }
  struct PlayCall {
    const ActorMotionData* data;
    float time;
    bool loop;
  };
  std::vector<PlayCall> plays;
};

class SpeedStatus : public AnswerStatus {
 public:
  // A multiplier on the walk distance, 1 unless a test changes it, so that it drops out of tests
  // that do not look at it.
  float GetRateC() override { return factor; }
  float factor = 1.0f;
};

using UnMovedActor = CActDataTmpl<CActModuleActionMotNodeUnMoved, LightCollision, RecordingInput, AnswerModel,
                                  PlayingMotion, LightPosition, FakeEffect, RecordingBehavior, SpeedStatus>;
using OnlyMoveActor = CActDataTmpl<CActModuleActionMotNodeOnlyMove, LightCollision, RecordingInput, AnswerModel,
                                   PlayingMotion, LightPosition, FakeEffect, RecordingBehavior, SpeedStatus>;

// What the stage's gimmick query answers in a test.
struct GimmickAnswer {
  // The test sets hit and shift before the step. The callback fills surface and move with what it
  // was asked, also when it answers no hit.
  bool hit = false;
  hxgl::S_VECTOR4 shift{0.0f, 0.0f, 0.0f, 0.0f};
  int32_t surface = -1;
  hxgl::S_VECTOR4 move{0.0f, 0.0f, 0.0f, 0.0f};
};
// A function-local static gives the callback, which captures nothing, and the test body the same
// object.
GimmickAnswer& Gimmick() {
  static GimmickAnswer answer;
  return answer;
}

template <typename Actor>
class LightActionTest : public BasicActionTest<Actor> {
 protected:
  void SetUp() override {
    BasicActionTest<Actor>::SetUp();
    // The static keeps its values from one test to the next, so a hit left on by an earlier test
    // would carry the next actor as well.
    Gimmick() = GimmickAnswer{};
    // The stage answers a gimmick's carry as the position it moves the
    // actor to; the second form is not the one carried by.
    this->services_->stageWallContact = [](const hxgl::S_VECTOR4* at, const hxgl::S_VECTOR4* move, int32_t surface,
                                           hxgl::S_VECTOR4 corrected[2]) {
      // The question is noted before the answer is chosen, so a test without a hit can still check
      // the surface and the move.
      Gimmick().surface = surface;
      Gimmick().move = *move;
      if (Gimmick().hit) {
        const hxgl::S_VECTOR4& d = Gimmick().shift;
        corrected[0] = {at->x + d.x, at->y + d.y, at->z + d.z, at->w + d.w};
        // An implausible place on purpose: a module that took this form would miss the expected
        // coordinates by hundreds of units.
        corrected[1] = {-999.0f, -999.0f, -999.0f, 1.0f};
      }
      return Gimmick().hit;
    };
    // The clock belongs to the whole actor system, not to the fixture's actor. It is zeroed here
    // and again in TearDown so that neither direction leaks time between tests.
    GetActorSystemGlobals().clock = 0.0f;
  }
  void TearDown() override {
    GetActorSystemGlobals().clock = 0.0f;
    BasicActionTest<Actor>::TearDown();
  }
};

using UnMovedTest = LightActionTest<UnMovedActor>;
using OnlyMoveTest = LightActionTest<OnlyMoveActor>;

TEST(UnMovedHeightFrame, EachIndexRefreshesOnceEveryFiftyUnits) {
  struct Case {
    float clock, step;
    int32_t index;
    bool refresh;
  } cases[] = {
      {3.0f, 1.0f, 3, true},     {3.0f, 1.0f, 53, true},  {3.0f, 1.0f, 4, false},  {4.0f, 1.0f, 4, true},
      {103.0f, 1.0f, 53, true},  {3.5f, 1.0f, 3, false},  {2.5f, 1.0f, 3, true},   {49.5f, 1.0f, 0, false},
      {0.0f, 2.0f, 1, true},     {3.0f, 0.0f, 3, false},  {3.0f, 1.0f, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUnMovedHeightFrame(c.clock, c.step, c.index), c.refresh)
        << "clock " << c.clock << " step " << c.step << " index " << c.index;
  }
}

TEST_F(UnMovedTest, HeightsRefreshOnlyInTheActorsFrameWithTheCorrection) {
  // Indices 3 and 53 share a slot of the fifty, while index 4 is due one unit later. That is why
  // the clock at 3 serves the first two and the clock at 4 serves the third.
  UnMovedActor* a = this->Place(23, 3);
  UnMovedActor* b = this->Place(23, 53);
  UnMovedActor* c = this->Place(23, 4);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  // The vertical part of the collision correction must arrive unchanged as the correction argument
  // of UpdateHeights.
  a->position.CollisionCorrection.y = 12.0f;
  GetActorSystemGlobals().clock = 3.0f;
  for (UnMovedActor* actor : {a, b, c}) actor->action.AfterCollision(&actor->position);
  EXPECT_EQ(a->position.calls, (std::vector<const char*>{"Heights", "Ceiling", "Land"}));
  EXPECT_EQ(a->position.lastHeight, 100.0f);
  EXPECT_EQ(a->position.lastCorrection, 12.0f);
  EXPECT_EQ(b->position.calls.size(), 3u);
  EXPECT_TRUE(c->position.calls.empty());
  GetActorSystemGlobals().clock = 4.0f;
  c->action.AfterCollision(&c->position);
  EXPECT_EQ(c->position.calls.size(), 3u);
}

// Bit 0x10 hides and bit 0x20 shows; with both set, as in 0x30, the actor ends up shown. Bits 0x1
// and 0x2 are taken out of the word without touching visibility. The word 0x104 holds none of
// these four and comes back unchanged. BeginStep returns false in each case.
TEST_F(UnMovedTest, TheRequestWordOnlyHidesAndShows) {
  struct Case {
    uint16_t word;
    bool hiddenBefore;
    uint16_t wordAfter;
    bool hiddenAfter;
  } cases[] = {
      {0x0, false, 0x0, false},   {0x1, false, 0x0, false}, {0x2, true, 0x0, true},
      {0x10, false, 0x0, true},   {0x20, true, 0x0, false}, {0x13, false, 0x0, true},
      {0x30, false, 0x0, false},  {0x104, false, 0x104, false},
  };
  UnMovedActor* actor = this->Place(23, 9);
  ASSERT_NE(actor, nullptr);
  for (const Case& c : cases) {
    // Each case starts from a known visibility, since the actor is shared by the whole loop and
    // keeps the flags of the case before.
    actor->status.ClearFlags(0xD480, 0);
    if (c.hiddenBefore) actor->status.SetFlags(0xD480, 0);
    this->manager_->holdFlags[9] = c.word;
    EXPECT_FALSE(actor->action.BeginStep());
    EXPECT_EQ(this->manager_->holdFlags[9], c.wordAfter) << "word " << c.word;
    // Hidden means that the full group of bits in 0xD480 is set, so the comparison is with the
    // whole mask and not with nonzero.
    EXPECT_EQ((actor->status.FirstFlags() & 0xD480) == 0xD480, c.hiddenAfter) << "word " << c.word;
  }
}

TEST_F(UnMovedTest, TheClockPlaysTheNodeMotionLoopedUnlessHeld) {
  UnMovedActor* actor = this->Place(28, 11);
  ASSERT_NE(actor, nullptr);
  MotNodeRecord node;
  // Any distinct non-null address will do here, because the test compares the pointer and the fake
  // does not read through it.
  node.motion = reinterpret_cast<const ActorMotionData*>(&node);
  actor->action.currentNode = &node;
  GetActorSystemGlobals().clock = 321.5f;
  // A second argument of 1 holds the motion: nothing is played and motion flag 0x1 stays clear.
  // With 0 the global clock itself becomes the playing time, so the module keeps no motion time of
  // its own for this.
  actor->action.UpdateMotion(&actor->motion, 1);
  EXPECT_TRUE(actor->motion.plays.empty());
  EXPECT_EQ(actor->motion.flags & 0x1, 0u);
  actor->action.UpdateMotion(&actor->motion, 0);
  ASSERT_EQ(actor->motion.plays.size(), 1u);
  EXPECT_EQ(actor->motion.plays[0].data, node.motion);
  EXPECT_EQ(actor->motion.plays[0].time, 321.5f);
  EXPECT_TRUE(actor->motion.plays[0].loop);
  EXPECT_EQ(actor->motion.flags & 0x1, 0x1u);
}

TEST_F(UnMovedTest, TurnsWithTheInputAndTurnsItsMotionToo) {
  UnMovedActor* actor = this->Place(23, 12);
  ASSERT_NE(actor, nullptr);
  // The turn limit is 0.17453292 radians, ten degrees, for each unit of frameStep. A step of 2
  // allows about 0.349, less than the 1.0 the stick asks for, so the limit decides the result. The
  // motion is turned by the same angle as the actor.
  actor->action.frameStep = 2.0f;
  actor->action.PositionStageA(&actor->position);
  EXPECT_TRUE(actor->position.motionTurns.empty());
  actor->input.stick = true;
  actor->input.stickDirection = 1.0f;
  actor->action.PositionStageA(&actor->position);
  EXPECT_FLOAT_EQ(actor->position.Rotation.y, 2.0f * 0.17453292f);
  ASSERT_EQ(actor->position.motionTurns.size(), 1u);
  EXPECT_FLOAT_EQ(actor->position.motionTurns[0], 2.0f * 0.17453292f);
}

TEST_F(UnMovedTest, AGimmickCarriesThroughTheMotionOffsetAndNoneZeroesTheCorrection) {
  UnMovedActor* actor = this->Place(23, 13);
  ASSERT_NE(actor, nullptr);
  // The move handed to the stage is Position minus PreviousPosition, here (3, 0, 4). The
  // correction starts at 9 so that the zeroing on a miss can be seen.
  actor->position.PreviousPosition = {1.0f, 0.0f, 1.0f, 1.0f};
  actor->position.Position = {4.0f, 0.0f, 5.0f, 1.0f};
  actor->position.CollisionCorrection = {9.0f, 9.0f, 9.0f, 9.0f};
  actor->action.ApplyMotionToPosition(&actor->position, 0);
  EXPECT_EQ(Gimmick().surface, 7);
  EXPECT_EQ(Gimmick().move.x, 3.0f);
  EXPECT_EQ(Gimmick().move.z, 4.0f);
  EXPECT_EQ(actor->position.CollisionCorrection.x, 0.0f);
  EXPECT_EQ(actor->position.CollisionCorrection.y, 0.0f);
  EXPECT_TRUE(actor->position.offsets.empty());

  Gimmick().hit = true;
  Gimmick().shift = {2.0f, 0.5f, -1.0f, 0.0f};
  // The correction becomes the returned position minus the old one, (2, 0.5, -1). It goes both to
  // the motion offset and to Position: 4 + 2 = 6 in x and 5 - 1 = 4 in z.
  actor->action.ApplyMotionToPosition(&actor->position, 0);
  EXPECT_EQ(actor->position.CollisionCorrection.x, 2.0f);
  EXPECT_EQ(actor->position.CollisionCorrection.y, 0.5f);
  ASSERT_EQ(actor->position.offsets.size(), 1u);
  EXPECT_EQ(actor->position.offsets[0].z, -1.0f);
  EXPECT_EQ(actor->position.Position.x, 6.0f);
  EXPECT_EQ(actor->position.Position.y, 0.5f);
  EXPECT_EQ(actor->position.Position.z, 4.0f);
}

TEST_F(UnMovedTest, MarkedActorsJoinTheWatchListAndTimeIsCapped) {
  UnMovedActor* actor = this->Place(23, 14);
  ASSERT_NE(actor, nullptr);
  actor->action.AfterTime();
  EXPECT_EQ(this->manager_->watchList.entries[0].load(), nullptr);
  // Status flag 0x100 is what marks an actor for the watch list; the call before it shows that an
  // unmarked actor leaves the first entry null.
  actor->status.SetFlags(0x100, 0);
  actor->action.AfterTime();
  EXPECT_EQ(this->manager_->watchList.entries[0].load(), actor);

  actor->action.frameStep = 1.0f;
  // One step more would give 2160000.5, so the total is held at 2160000. A float of this size
  // still resolves quarters, so the half is exact and the cap is really reached.
  actor->action.totalTime = 2159999.5f;
  actor->action.AdvanceMotion(&actor->motion);
  EXPECT_EQ(actor->action.totalTime, 2160000.0f);
  EXPECT_TRUE(actor->motion.calls.empty());  // the node motion is not stepped
}

TEST_F(UnMovedTest, NoConditionHoldsAndTheMaskIsCleared) {
  UnMovedActor* actor = this->Place(23, 15);
  ASSERT_NE(actor, nullptr);
  // One byte more than the mask needs serves as a guard: everything is filled with 0xFF, the mask
  // must come back zero and the guard untouched.
  uint8_t mask[kConditionMaskBytes + 1];
  std::memset(mask, 0xFF, sizeof mask);
  actor->action.CollectConditionMask(mask);
  for (int32_t i = 0; i < kConditionMaskBytes; ++i) EXPECT_EQ(mask[i], 0) << i;
  EXPECT_EQ(mask[kConditionMaskBytes], 0xFF);  // nothing past the mask
  EXPECT_FALSE(actor->action.TestCondition(0));
  EXPECT_FALSE(actor->action.TestActionState(5));
}

// A move speed of 4 alone does not move the actor; the stick must be held as well. State 5 answers
// true without that control and state 6 true with it, so the two swap in the next test.
TEST_F(OnlyMoveTest, WithoutInputControlItNeitherTurnsNorWalks) {
  OnlyMoveActor* actor = this->Place(25, 20);
  ASSERT_NE(actor, nullptr);
  actor->status.moveSpeed = 4.0f;
  actor->position.Rotation.y = 0.5f;
  actor->action.PositionStageA(&actor->position);
  actor->action.PositionStageC(&actor->position);
  EXPECT_EQ(actor->position.Rotation.y, 0.5f);
  EXPECT_EQ(actor->position.Position.x, 0.0f);
  EXPECT_EQ(actor->position.Position.z, 0.0f);
  EXPECT_TRUE(actor->action.TestActionState(5));
  EXPECT_FALSE(actor->action.TestActionState(6));
  EXPECT_FALSE(actor->action.TestActionState(0));
}

TEST_F(OnlyMoveTest, WithControlItTurnsAtMostTenDegreesATickAndWalksAtItsSpeed) {
  OnlyMoveActor* actor = this->Place(30, 21);
  ASSERT_NE(actor, nullptr);
  actor->input.stick = true;
  actor->input.stickDirection = hxgl::kPi / 2.0f;
  actor->status.moveSpeed = 4.0f;
  actor->status.factor = 1.5f;
  // Sets the step that both position stages use afterwards, so it has to run before them.
  actor->action.AdvanceTime(3.0f);
  actor->action.PositionStageA(&actor->position);
  EXPECT_FLOAT_EQ(actor->position.Rotation.y, 3.0f * 0.17453292f);
  EXPECT_TRUE(actor->action.TestActionState(6));
  EXPECT_FALSE(actor->action.TestActionState(5));

  // A small turn is taken whole.
  actor->position.Rotation.y = hxgl::kPi / 2.0f - 0.01f;
  actor->action.PositionStageA(&actor->position);
  EXPECT_FLOAT_EQ(actor->position.Rotation.y, hxgl::kPi / 2.0f);

  actor->action.PositionStageC(&actor->position);
  // At a heading of a quarter turn the whole walk falls on x: 3 ticks x speed 4 x rate 1.5 = 18.
  // The tolerance absorbs the tiny cosine that a float quarter turn leaves on z.
  EXPECT_NEAR(actor->position.Position.x, 3.0f * 4.0f * 1.5f, 1e-4f);
  EXPECT_NEAR(actor->position.Position.z, 0.0f, 1e-4f);
}

TEST_F(OnlyMoveTest, TheFacePointStepAddsToTheWalk) {
  OnlyMoveActor* actor = this->Place(25, 22);
  ASSERT_NE(actor, nullptr);
  actor->position.FacePoint[0] = 10.0f;
  actor->position.FacePoint[2] = -20.0f;
  // Each step takes the share step / FacePointTime of the remaining way: 10 x 1 / 4 = 2.5 and -20
  // x 1 / 4 = -5. The time then falls by the step to 3. No stick is held, so the walk itself adds
  // nothing.
  actor->position.FacePointTime = 4.0f;
  actor->action.AdvanceTime(1.0f);
  actor->action.PositionStageC(&actor->position);
  EXPECT_FLOAT_EQ(actor->position.Position.x, 2.5f);
  EXPECT_FLOAT_EQ(actor->position.Position.z, -5.0f);
  EXPECT_FLOAT_EQ(actor->position.FacePointTime, 3.0f);
}

TEST_F(OnlyMoveTest, AGimmickMovesThePositionDirectlyAndThePushPriorityIsOne) {
  OnlyMoveActor* actor = this->Place(25, 23);
  ASSERT_NE(actor, nullptr);
  Gimmick().hit = true;
  // The w of 1 is deliberate: the stage's answer carries it, and the stored correction must still
  // have w 0.
  Gimmick().shift = {1.0f, 2.0f, 3.0f, 1.0f};
  actor->action.ApplyMotionToPosition(&actor->position, 0);
  // Unlike the unmoved module, this one never asks the motion for an offset and writes Position
  // alone.
  EXPECT_TRUE(actor->position.offsets.empty());
  EXPECT_EQ(actor->position.Position.x, 1.0f);
  EXPECT_EQ(actor->position.Position.y, 2.0f);
  EXPECT_EQ(actor->position.Position.z, 3.0f);
  EXPECT_EQ(actor->position.CollisionCorrection.w, 0.0f);
  actor->action.UpdateCollision(&actor->collision);
  EXPECT_EQ(actor->collision.priorities, (std::vector<uint32_t>{1}));
}

// Mode 0x4 picks the alternative rows at 150, where mode 0x8 is not involved. Under 0x8 the choice
// depends on b: the cases pin the edges 99 against 100 and 180 against 181, with 177 inside the
// upper range.
TEST(LightNodeTables, TheActorModesPickTheAlternativeRows) {
  struct Case {
    uint32_t modes;
    int32_t b;
    bool alternative;
  } cases[] = {{0x0, 5, false}, {0x4, 150, true}, {0x8, 99, true}, {0x8, 100, false},
               {0x8, 177, true}, {0x8, 180, true}, {0x8, 181, false}, {0x1, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(UsesAlternativeLightTables(c.modes, c.b), c.alternative) << c.modes << " " << c.b;
  }
}

TEST(LightNodeTables, IdsComeFromTheCharacterAndWeaponRows) {
  auto tables = std::make_unique<ActorRscTables>();
  ClearActorRscTables(tables.get());
  const uint32_t base = GetActorRscTableLayout(CharaMotionIdTable).offset;
  // Indices count 16-bit ids from the start of the motion id table. The tables are raw bytes, so
  // memcpy writes the value without relying on alignment.
  auto put = [&](int32_t index, int16_t value) { std::memcpy(tables->bytes + base + 2 * index, &value, 2); };
  const int32_t a = 3;
  for (int32_t row = 0; row < 5; ++row) {
    // Rows are 255 ids long. The values encode their origin: the hundreds tell b = 7 from b = 120
    // and the last digit is the row, so a wrong row shows in the failure text.
    put(row * 255 + 7, static_cast<int16_t>(100 + row));
    put(row * 255 + 120, static_cast<int16_t>(200 + row));
  }
  put(1530 + 120, 306);
  put(1785 + 7, 307);
  put(1785 + 120, 317);
  // The two character rows start at 2040 and 2165, so each holds 125 ids, and 124 is the last
  // valid a.
  put(2040 + a, 401);
  put(2165 + a, 402);

  int32_t ids[kLightNodeTableCount];
  ChooseLightNodeTableIds(tables.get(), a, 7, false, ids);
  // For b = 7 the first id comes from the character row; for b = 120 it comes from the row at 1530
  // instead. The other five come from rows 0 to 4.
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{401, 100, 101, 102, 103, 104}));
  ChooseLightNodeTableIds(tables.get(), a, 120, false, ids);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{306, 200, 201, 202, 203, 204}));
  ChooseLightNodeTableIds(tables.get(), a, 7, true, ids);
  // The alternative replaces the first five ids, and the sixth still comes from row 4. For b = 120
  // even the first one is taken from the row at 1785, not from the character row.
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{402, 307, 307, 307, 307, 104}));
  ChooseLightNodeTableIds(tables.get(), a, 120, true, ids);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{317, 317, 317, 317, 317, 204}));
  // Indices outside their rows read nothing.
  ChooseLightNodeTableIds(tables.get(), -1, 255, false, ids);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{-1, -1, -1, -1, -1, -1}));
  ChooseLightNodeTableIds(tables.get(), 125, 0, false, ids);
  EXPECT_EQ(ids[0], -1);
  // The alternative character row is as short as the first: past it lie
  // other rows' ids.
  put(2165 + 125, 499);
  ChooseLightNodeTableIds(tables.get(), 125, 0, true, ids);
  EXPECT_EQ(ids[0], -1);
}

}  // namespace
