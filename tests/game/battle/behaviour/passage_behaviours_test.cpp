#include "game/battle/behaviour/passage_behaviours.h"

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "tests/support/battle_target_fixture.h"

namespace {

using K = BehaviourKind;

class PassageBehavioursTest : public BattleTargetTest {
 protected:
  static constexpr int32_t kObject = 4;

  void SetUp() override {
    BattleTargetTest::SetUp();
    GimmickIdle() = true;
    simServices_->isStageObjectLive = [](int32_t object) { return object == kObject; };
    simServices_->isStageGimmickIdle = [](int32_t object) { return object == kObject && GimmickIdle(); };
    spot_ = &block_->spawnSpots[5];
    spot_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 14000.0f, 1.0f};
    spot_->workFloat = hxgl::kPi;  // faces -z, toward the unit's side
    spot_->stageObject = kObject;
    spot_->area = 3;
    spot_->lastByte = 1;
    spot_->firstRequestCount = 2;
    spot_->firstRequestValue = 51;
    spot_->secondRequestCount = 1;
    spot_->secondRequestValue = 61;
    unit_->gimmickIndex = kObject;
    unit_->timedEntryIndex = -1;
    unit_->target = nullptr;
    block_->tick = 5000;
  }
  void TearDown() override {
    SetRandomSeed(savedSeed_);
    BattleTargetTest::TearDown();
  }

  static bool& GimmickIdle() {
    static bool idle = true;
    return idle;
  }
  // The unit on the use point of the spot, in the route node there.
  void StandAtUsePoint() {
    const hxgl::S_VECTOR4 use = GetPassageUsePoint(*spot_);
    unit_->position = use;
    unit_->node = static_cast<uint8_t>(FindRouteNodeAt(use));
  }
  void StandAtSpot(float distance) {
    unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 14000.0f - distance, 1.0f};
  }
  // A seed whose next RandomPercent(20) answers `wanted`, set.
  static void SeedPercent20(bool wanted) {
    for (uint32_t seed = 1;; ++seed) {
      SetRandomSeed(seed);
      if (RandomPercent(20) == wanted) {
        SetRandomSeed(seed);
        return;
      }
    }
  }
  void Step(K kind) {
    unit_->kind = ToKind(kind);
    UnitRuntimeRecord* range = unit_;
    GetBehaviourAction(ToKind(kind))(&range);
  }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  void ClearDone() { unit_->flags &= ~kBehaviourDone; }

  SpawnSpot* spot_ = nullptr;
};

TEST_F(PassageBehavioursTest, TicketsOfTheirRangeFinishTheTicketKinds) {
  struct Case {
    K kind;
    int32_t ticket;
    bool finishes;
  };
  const Case cases[] = {
      {K::GimmickUnflaggedGo, 50, true},   {K::GimmickUnflaggedGo, 59, true}, {K::GimmickFlaggedGo, 60, false},
      {K::GimmickWithTargetUse, 60, true}, {K::GimmickFlaggedUse, 99, true}, {K::GimmickFromClosedAreaUse, 59, false},
  };
  for (const Case& c : cases) {
    ClearDone();
    spot_->lastByte = c.kind == K::GimmickUnflaggedGo ? 0 : 1;
    unit_->timedEntryIndex = c.ticket;
    unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 2000.0f, 1.0f};  // far from the spot
    Step(c.kind);
    EXPECT_EQ(Done(), c.finishes) << ToKind(c.kind) << " ticket " << c.ticket;
  }
}

TEST_F(PassageBehavioursTest, QueuesHandOutTicketsAndEmptyQueuesDiffer) {
  StandAtUsePoint();
  SeedPercent20(false);
  Step(K::GimmickFromClosedAreaGo);
  EXPECT_EQ(unit_->timedEntryIndex, 51);
  EXPECT_EQ(spot_->firstRequestCount, 1);
  EXPECT_EQ(spot_->firstRequestValue, 52);
  EXPECT_EQ(spot_->workWord, 5000);
  EXPECT_FALSE(Done());
  // The last ticket leaves the queue without a next number; an empty
  // first queue then stores -1.
  spot_->firstRequestCount = 1;
  unit_->timedEntryIndex = -1;
  SeedPercent20(false);
  Step(K::GimmickFromClosedAreaGo);
  EXPECT_EQ(unit_->timedEntryIndex, 52);
  EXPECT_EQ(spot_->firstRequestValue, -1);
  unit_->timedEntryIndex = -1;
  SeedPercent20(false);
  Step(K::GimmickFromClosedAreaGo);
  EXPECT_EQ(unit_->timedEntryIndex, -1);
  EXPECT_EQ(spot_->firstRequestCount, 0);

  // The second queue: one ticket, then an empty queue leaves it as it is.
  unit_->timedEntryIndex = 7;
  SeedPercent20(false);
  Step(K::GimmickFromClosedAreaUse);
  EXPECT_EQ(unit_->timedEntryIndex, 61);
  EXPECT_EQ(spot_->secondRequestCount, 0);
  unit_->timedEntryIndex = 7;
  SeedPercent20(false);
  Step(K::GimmickFromClosedAreaUse);
  EXPECT_EQ(unit_->timedEntryIndex, 7);
}

// A unit near the use point that has come within 200 of the spot from
// the use point's side (its heading to the spot turned more than pi/2 from
// the spot's facing) first steps back: no ticket and no draw that step.
// Farther off, or past the spot, it takes its ticket.
TEST_F(PassageBehavioursTest, AUnitTooCloseBeforeTheSpotStepsBackBeforeItsTicket) {
  struct SideCase {
    const char* what;
    float z;  // the spot stands at z 14,000 facing -z; its use point at 13,200
    int32_t ticket;
  };
  const SideCase cases[] = {{"100 before the spot", 13900.0f, -1},
                            {"200 before the spot", 13800.0f, -1},
                            {"300 before the spot", 13700.0f, 51},
                            {"100 past the spot", 14100.0f, 51}};
  const int32_t node = FindRouteNodeAt(GetPassageUsePoint(*spot_));
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.what);
    spot_->firstRequestCount = 2;
    spot_->firstRequestValue = 51;
    unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, c.z, 1.0f};
    unit_->node = static_cast<uint8_t>(node);
    unit_->timedEntryIndex = -1;
    ClearDone();
    SeedPercent20(false);
    const uint32_t seed = GetRandomSeed();
    Step(K::GimmickFromClosedAreaGo);
    EXPECT_EQ(unit_->timedEntryIndex, c.ticket);
    if (c.ticket == -1) {
      EXPECT_EQ(GetRandomSeed(), seed) << "no draw while stepping back";
      EXPECT_EQ(spot_->firstRequestCount, 2);
    }
    EXPECT_FALSE(Done());
  }
}

TEST_F(PassageBehavioursTest, EliteUnitsJumpTheQueueOnTheDraw) {
  StandAtUsePoint();
  unit_->flags2 |= kUnitElite;
  SeedPercent20(true);
  Step(K::GimmickWithTargetGo);
  EXPECT_EQ(unit_->timedEntryIndex, 50);
  EXPECT_EQ(spot_->firstRequestCount, 2);  // nothing taken from the queue
  EXPECT_EQ(spot_->workWord, 5000);
  SeedPercent20(true);
  Step(K::GimmickWithTargetUse);
  EXPECT_EQ(unit_->timedEntryIndex, 60);
  EXPECT_EQ(spot_->secondRequestCount, 1);
}

TEST_F(PassageBehavioursTest, BusyGimmickDrawsNothingForTheGimmickKinds) {
  StandAtUsePoint();
  unit_->flags2 |= kUnitElite;
  GimmickIdle() = false;
  for (K kind : {K::GimmickWithTargetUse, K::GimmickFromClosedAreaUse, K::GimmickFlaggedUse}) {
    spot_->secondRequestCount = 0;
    SetRandomSeed(77);
    Step(kind);
    EXPECT_EQ(GetRandomSeed(), 77u) << ToKind(kind);
  }
  // Kind 15 draws first, whatever the gimmick does.
  spot_->lastByte = 0;
  SetRandomSeed(77);
  Step(K::GimmickUnflaggedUse);
  EXPECT_NE(GetRandomSeed(), 77u);
}

TEST_F(PassageBehavioursTest, ClosedAreaKindsHandABusyEliteUnitOver) {
  StandAtUsePoint();
  unit_->flags |= kUnitPassageFromClosedArea;
  unit_->flags2 |= kUnitElite;
  Accept(kUnit, 15);
  Step(K::GimmickFromClosedAreaGo);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::HoldAction15));
  EXPECT_EQ(unit_->flags & kUnitPassageFromClosedArea, 0u);
  EXPECT_EQ(spot_->firstRequestCount, 2);
}

TEST_F(PassageBehavioursTest, MissingSpotReleasesAndFinishesEveryKind) {
  unit_->gimmickIndex = 9;  // no live spot names it
  for (int32_t kind : {14, 15, 16, 17, 18, 19, 20, 21, 22, 40, 41, 42}) {
    ClearDone();
    unit_->padWords[0] = 0x55u;
    unit_->kindEnteredAt = block_->tick;
    Step(static_cast<K>(kind));
    EXPECT_TRUE(Done()) << kind;
    EXPECT_EQ(unit_->padWords[0], 0u) << kind;
  }
  // The lookups keep to their type: a flagged spot is no spot of kind 14.
  unit_->gimmickIndex = kObject;
  ClearDone();
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 2000.0f, 1.0f};
  Step(K::GimmickUnflaggedGo);
  EXPECT_TRUE(Done());
  ClearDone();
  Step(K::GimmickWithTargetGo);
  EXPECT_FALSE(Done());
}

TEST_F(PassageBehavioursTest, CrossingRunsOnItsLimitTickAndEndsAfterIt) {
  struct Case {
    K kind;
    uint32_t limit;
  };
  const Case cases[] = {{K::GimmickUnflaggedEnd, 180},
                        {K::GimmickWithTargetEnd, 180},
                        {K::GimmickFromClosedAreaEnd, 540},
                        {K::GimmickFlaggedEnd, 180}};
  for (const Case& c : cases) {
    spot_->lastByte = c.kind == K::GimmickUnflaggedEnd ? 0 : 1;
    StandAtSpot(50.0f);
    unit_->flags &= ~kUnitPassageReached;
    ClearDone();
    SetElapsed(c.limit);
    Step(c.kind);
    EXPECT_FALSE(Done()) << ToKind(c.kind);
    EXPECT_NE(unit_->flags & kUnitPassageReached, 0u) << ToKind(c.kind);
    SetElapsed(c.limit + 1);
    Step(c.kind);
    EXPECT_TRUE(Done()) << ToKind(c.kind);
  }
}

TEST_F(PassageBehavioursTest, CrossingEndsOnceTheUnitHasLeftTheSpot) {
  StandAtSpot(100.0f);
  SetElapsed(10);
  Step(K::GimmickWithTargetEnd);
  EXPECT_FALSE(Done());
  StandAtSpot(200.0f);  // beyond 120 again
  Step(K::GimmickWithTargetEnd);
  EXPECT_TRUE(Done());
  // Not yet at the spot: near it the unit steers on.
  ClearDone();
  unit_->flags &= ~kUnitPassageReached;
  Step(K::GimmickWithTargetEnd);
  EXPECT_FALSE(Done());
}

TEST_F(PassageBehavioursTest, BusyGimmickEndsTheCrossingExceptForKind16) {
  GimmickIdle() = false;
  StandAtSpot(60.0f);
  SetElapsed(10);
  Step(K::GimmickFlaggedEnd);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->flags & kUnitPassageReached, 0u);
  ClearDone();
  spot_->lastByte = 0;
  Step(K::GimmickUnflaggedEnd);
  EXPECT_FALSE(Done());
  EXPECT_NE(unit_->flags & kUnitPassageReached, 0u);
  // Facing the spot (the unit looks along +z toward it) it presses on.
  EXPECT_EQ(unit_->padWords[0], 0x2000004u);
  unit_->heading = hxgl::kHalfPi;
  Step(K::GimmickUnflaggedEnd);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_EQ(unit_->turnLimit, 0.0f);
  // An actor that reports the crossing done ends the kind at once.
  ClearDone();
  Accept(kUnit, 7);
  Step(K::GimmickUnflaggedEnd);
  EXPECT_TRUE(Done());
}

}  // namespace

namespace {

// The turn tolerance counts as facing: exactly pi/16 off the unit presses,
// a little more and it turns toward the spot first.
TEST_F(PassageBehavioursTest, FacingWithinASixteenthOfACirclePressesTheGimmick) {
  StandAtSpot(60.0f);
  SetElapsed(10);
  const struct {
    float heading;
    uint32_t word;
  } cases[] = {{hxgl::kPi / 16.0f, 0x2000004u}, {-hxgl::kPi / 16.0f, 0x2000004u},
               {hxgl::kPi / 16.0f * 1.05f, 0u}, {-hxgl::kPi / 16.0f * 1.05f, 0u}};
  for (const auto& c : cases) {
    ClearDone();
    unit_->flags &= ~kUnitPassageReached;
    unit_->padWords[0] = 0xFFu;
    unit_->heading = c.heading;
    Step(K::GimmickFlaggedEnd);
    EXPECT_EQ(unit_->padWords[0], c.word) << c.heading;
    EXPECT_FALSE(Done()) << c.heading;
  }
}

TEST_F(PassageBehavioursTest, BusyUnitOfKind17WithoutItsTargetGivesUp) {
  Accept(kUnit, 15);
  unit_->target = nullptr;
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 2000.0f, 1.0f};
  Step(K::GimmickWithTargetGo);
  EXPECT_TRUE(Done());
  // Second flag bit 15 keeps it on its way to the spot instead.
  ClearDone();
  unit_->flags2 |= 0x8000u;
  Step(K::GimmickWithTargetGo);
  EXPECT_FALSE(Done());
  // A target farther than 2,000 does not hold it up either.
  unit_->flags2 &= ~0x8000u;
  target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 9000.0f, 1.0f};
  unit_->target = target_;
  Step(K::GimmickWithTargetGo);
  EXPECT_FALSE(Done());
}

}  // namespace

namespace {

class PassageTransitionTest : public PassageBehavioursTest {
 protected:
  int32_t Next(K kind, bool done, int32_t pending = kBehaviourNoKind) {
    unit_->kind = ToKind(kind);
    unit_->flags = done ? (unit_->flags | kBehaviourDone) : (unit_->flags & ~kBehaviourDone);
    unit_->pendingKind = pending;
    UnitRuntimeRecord* range = unit_;
    return GetBehaviourTransition(ToKind(kind))(&range);
  }
};

TEST_F(PassageTransitionTest, EachSetStepsOnWhenDoneAndEndsAfterTheCrossing) {
  // Near its spot, on the ground, with what each set needs to go on.
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 13500.0f, 1.0f};
  unit_->flags2 |= 0x80u;  // a ground walker, for kinds 14..16
  struct Case {
    K kind;
    uint8_t type;
    bool withTarget;
    int32_t done;
  };
  const Case cases[] = {
      {K::GimmickUnflaggedGo, 0, false, 15}, {K::GimmickUnflaggedUse, 0, false, 16},
      {K::GimmickUnflaggedEnd, 0, false, 0}, {K::GimmickWithTargetGo, 0, true, 18},
      {K::GimmickWithTargetUse, 1, true, 19}, {K::GimmickWithTargetEnd, 1, true, 0},
      {K::GimmickFlaggedGo, 1, false, 41},   {K::GimmickFlaggedUse, 1, false, 42},
      {K::GimmickFlaggedEnd, 1, false, 0},
  };
  for (const Case& c : cases) {
    spot_->lastByte = c.type;
    target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 14500.0f, 1.0f};  // 500 beyond the spot
    unit_->target = c.withTarget ? target_ : nullptr;
    EXPECT_EQ(Next(c.kind, false), ToKind(c.kind)) << ToKind(c.kind);
    EXPECT_EQ(Next(c.kind, true), c.done) << ToKind(c.kind);
  }
  // Kinds 14..16 give up on a live target; kinds 17..19 without one.
  spot_->lastByte = 0;
  unit_->target = target_;
  EXPECT_EQ(Next(K::GimmickUnflaggedGo, false), 0);
  unit_->target = nullptr;
  EXPECT_EQ(Next(K::GimmickWithTargetGo, false), 0);
  // A flagged spot's unit gives up with a target closer than 500.
  spot_->lastByte = 1;
  target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 13700.0f, 1.0f};
  unit_->target = target_;
  EXPECT_EQ(Next(K::GimmickFlaggedGo, false), 0);
  // Far from its spot a flagged unit gives up on the ground, not on a
  // surface; kind 40 never takes a pending kind.
  unit_->target = nullptr;
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 12000.0f, 1.0f};
  EXPECT_EQ(Next(K::GimmickFlaggedGo, false), 0);
  unit_->flags |= 0x10000u;
  EXPECT_EQ(Next(K::GimmickFlaggedGo, false), ToKind(K::GimmickFlaggedGo));
  EXPECT_EQ(Next(K::GimmickFlaggedGo, true, 13), 41);
}

TEST_F(PassageTransitionTest, ClosedAreaSetNeedsAnOpenDestinationAndTakesItsPendingKind) {
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 13500.0f, 1.0f};
  unit_->destinationArea = 6;
  GetRouteNodeRecord(6)->state = 2;
  EXPECT_EQ(Next(K::GimmickFromClosedAreaGo, false), 0);
  GetRouteNodeRecord(6)->state = 4;
  EXPECT_EQ(Next(K::GimmickFromClosedAreaGo, false), ToKind(K::GimmickFromClosedAreaGo));
  EXPECT_EQ(Next(K::GimmickFromClosedAreaGo, true), 21);
  EXPECT_EQ(Next(K::GimmickFromClosedAreaGo, true, 13), 13);
  EXPECT_EQ(Next(K::GimmickFromClosedAreaUse, true), 22);
  EXPECT_EQ(Next(K::GimmickFromClosedAreaEnd, true), 0);
  // A busy actor goes on only for an active elite unit.
  Accept(kUnit, 15);
  EXPECT_EQ(Next(K::GimmickFromClosedAreaGo, false), 0);
  unit_->flags2 |= kUnitElite;
  EXPECT_EQ(Next(K::GimmickFromClosedAreaGo, false), ToKind(K::GimmickFromClosedAreaGo));
}

TEST_F(PassageTransitionTest, BusyEliteUnitOfKind17HoldsTheAction) {
  unit_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 13500.0f, 1.0f};
  target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 14500.0f, 1.0f};
  unit_->target = target_;
  unit_->flags2 |= kUnitElite;
  Accept(kUnit, 15);
  EXPECT_EQ(Next(K::GimmickWithTargetGo, false), ToKind(K::HoldAction15));
  EXPECT_EQ(Next(K::GimmickWithTargetUse, false), ToKind(K::GimmickWithTargetUse));
}

}  // namespace
