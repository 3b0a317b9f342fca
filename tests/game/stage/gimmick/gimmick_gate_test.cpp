/*
 * Drives gates, falling doors, closet doors and draw bridges through their numbered requests and
 * checks the pose, collision, effects, shakes, sounds and save records that result. A test
 * attaches a gimmick to the fixture's owner_, calls ApplyRequest, advances time with Step and then
 * reads parts_, owner_ and the calls recorded in world_. Requests 0 and 1 jump to an end state,
 * while 2 and 3 start a movement that Update has to finish. Parts, owner and records outlive a
 * single gimmick, so loops that attach several in turn clear what the one before left behind
 * wherever their checks depend on it.
 */
#include "game/stage/gimmick/gimmick_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/stage/gimmick/gimmick_closet_door.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_draw_bridge.h"
#include "game/stage/gimmick/gimmick_falling_door.h"
#include "game/stage/stage_gimmick_set.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

// Sine and cosine of 45 degrees. A quarter turn about Y is the quaternion with y = sin(45) and w =
// cos(45), so this one value checks either component of an open leaf.
constexpr float kHalfSqrt2 = 0.70710678f;

// Steps the gimmick `seconds` at 60 frames a second.
void Step(CGimmickBasic* gimmick, float seconds) {
  // Rounded rather than truncated, since a product just below a whole number would lose a frame.
  // The usual 1.6 s gives 96 updates, six more than a 1.5 s movement needs, so float drift in the
  // summed time cannot leave it unfinished.
  const int32_t frames = static_cast<int32_t>(std::lround(seconds * 60.0f));
  for (int32_t i = 0; i < frames; ++i) gimmick->Update(1.0f / 60.0f);
}

class GimmickGateTest : public GimmickFixture {
 protected:
  void SetUp() override {
    GimmickFixture::SetUp();
    effects_.effectSlotCount = 4;
  }
  // The kind has to be set before Attach, because the gimmick takes its starting pose there and
  // the pose depends on the kind: swinging leaves turn, sliding ones move out 500 units.
  template <typename T>
  void AttachAs(T* gimmick, GimmickKind kind) {
    gimmick->kind = kind;
    gimmick->Attach(&owner_);
  }
  // Counts the starts of one effect slot over all parts since the record was last cleared, so an
  // effect played on both leaves of a gate counts 2.
  int32_t Started(int32_t slot) const {
    int32_t n = 0;
    for (int32_t s : world_.startedEffects) n += s == slot;
    return n;
  }
  // An id of -1 marks an empty collision slot; the first slot stands for the whole part.
  bool HasCollision(int32_t part) const { return parts_[part].collisionIds[0] != -1; }
};

TEST_F(GimmickGateTest, RequestsSaveAndRestoreOfTheGateFamily) {
  CGimmickGate gate;
  AttachAs(&gate, CGimmickGate::kKindSwinging);
  EXPECT_EQ(gate.state, 0) << "a gate starts open";
  EXPECT_NE(owner_.flags & kStageGroupGateOwned, 0) << "the owner is marked as driven";
  EXPECT_FLOAT_EQ(gate.duration, 1.5f);

  // One request made from a given state. For instance {2, 0, true, 1, 2}: an animated close of an
  // open gate is accepted, the gate is then closing (1), and a save taken at that moment already
  // holds closed (2).
  struct Case {
    int32_t request;
    int32_t from;
    bool accepted;
    int32_t stateAfter;
    int32_t saved;
  };
  // In this table 2 is taken from open and 3 from closed, while the at-once requests 0 and 1 also
  // cut into other states. A refused request must leave the state as it was, and numbers outside 0
  // to 5 are refused.
  const Case cases[] = {
      {0, 0, true, 2, 2}, {1, 2, true, 0, 0}, {2, 0, true, 1, 2}, {3, 2, true, 3, 0}, {4, 0, true, 4, 4},
      {4, 2, true, 4, 4}, {5, 2, true, 5, 5}, {5, 0, false, 0, 0}, {2, 2, false, 2, 2}, {3, 0, false, 0, 0},
      {2, 3, false, 3, 0}, {3, 4, false, 4, 4}, {1, 4, true, 0, 0}, {0, 5, true, 2, 2}, {6, 0, false, 0, 0},
      {-1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Into the starting state through allowed steps.
    gate.SetState(0);
    // Opening (3) and battering (5) start from a closed gate, so both pass through state 2 first.
    if (c.from == 2 || c.from == 3 || c.from == 5) gate.SetState(2);
    if (c.from == 3) gate.SetState(3);
    if (c.from == 4) gate.SetState(4);
    if (c.from == 5) gate.SetState(5);
    ASSERT_EQ(gate.state, c.from);
    EXPECT_EQ(gate.ApplyRequest(c.request), c.accepted) << "request " << c.request << " from " << c.from;
    EXPECT_EQ(gate.state, c.stateAfter) << "request " << c.request << " from " << c.from;
    GimmickSaveRecord record;
    ASSERT_TRUE(gate.GetSaveState(&record));
    EXPECT_EQ(record.words[0], c.saved) << "a movement is saved as its end";
  }
  gate.SetState(0);
  ASSERT_TRUE(gate.ApplyRequest(2));
  EXPECT_FALSE(gate.IsRequestReached(2)) << "an animated close is done only when closed";
  Step(&gate, 1.6f);
  EXPECT_TRUE(gate.IsRequestReached(2));
  // Requests 0 and 2 ask for the same end, so both count as reached once the gate is shut,
  // whichever of them shut it.
  EXPECT_TRUE(gate.IsRequestReached(0));
  EXPECT_FALSE(gate.IsRequestReached(3));
  EXPECT_FALSE(gate.IsRequestReached(9));
  EXPECT_FALSE(gate.GetSaveState(nullptr));
  EXPECT_FALSE(gate.RestoreState(nullptr));
  // A record of no gate state is refused and changes nothing.
  for (int32_t bad : {6, -1, 1000}) {
    GimmickSaveRecord record;
    record.words[0] = bad;
    EXPECT_FALSE(gate.RestoreState(&record)) << bad;
    EXPECT_EQ(gate.state, 2) << bad;
  }
}

TEST_F(GimmickGateTest, AnimatedCloseOfASwingingGateBlocksAtOnceAndArrives) {
  CGimmickGate gate;
  AttachAs(&gate, CGimmickGate::kKindSwinging);
  // Open: the leaves stand a quarter turn out, in opposite senses, without
  // collision.
  EXPECT_NEAR(parts_[0].rotation.y, kHalfSqrt2, 1e-5f);
  EXPECT_NEAR(parts_[1].rotation.y, -kHalfSqrt2, 1e-5f);
  EXPECT_FALSE(HasCollision(0));
  EXPECT_FALSE(HasCollision(1));
  EXPECT_NE(parts_[0].flags & kStagePartNoCollision, 0u);
  EXPECT_EQ(LiveObjects(), 0);

  ASSERT_TRUE(gate.ApplyRequest(2));
  EXPECT_EQ(gate.state, 1);
  ASSERT_EQ(world_.shakes.size(), 1u);
  EXPECT_EQ(world_.shakes[0].kind, kGimmickShakeRumble);
  EXPECT_EQ(world_.shakes[0].frames, 90) << "for the movement's 1.5 s";
  // One start for each leaf in each of slots 0 and 1. These four running effects are the four
  // handles stopped on arrival.
  EXPECT_EQ(Started(0), 2);
  EXPECT_EQ(Started(1), 2);

  Step(&gate, 0.75f);
  EXPECT_EQ(gate.state, 1);
  EXPECT_TRUE(HasCollision(0)) << "closing blocks at once";
  EXPECT_TRUE(HasCollision(1));
  EXPECT_EQ(LiveObjects(), 4);
  // Half way the leaves swing at (pi/2) cos(pi/4): neither open nor shut.
  const float half = std::sin(0.5f * GateSwingAngle(0.5f));
  EXPECT_NEAR(parts_[0].rotation.y, half, 2e-3f);
  // The collision already stands at the closed pose (no turn).
  hxgl::S_MATRIX44 placed;
  // m[0][0] is the cosine of a turn about Y. Had the collision followed the leaf it would be about
  // 0.444 here rather than 1. Row 3 holds the translation.
  GetCollisionTransform(parts_[0].collisionIds[1], &placed);
  EXPECT_NEAR(placed.m[0][0], 1.0f, 1e-5f);
  EXPECT_NEAR(placed.m[3][0], 0.0f, 1e-4f);

  // Together with the 0.75 s before, this makes 1.55 s, just past the 1.5 s duration.
  Step(&gate, 0.8f);
  EXPECT_EQ(gate.state, 2);
  EXPECT_NEAR(parts_[0].rotation.w, 1.0f, 1e-6f);
  EXPECT_EQ(Started(2), 2) << "the arrival effect of both leaves";
  EXPECT_EQ(world_.stoppedHandles.size(), 4u) << "move effects stopped";
  EXPECT_EQ(LiveObjects(), 4);

  // Opening moves the collision with the leaves: gone at once.
  ASSERT_TRUE(gate.ApplyRequest(3));
  // Six frames into the opening: the collision has to be gone long before the leaves arrive.
  Step(&gate, 0.1f);
  EXPECT_FALSE(HasCollision(0));
  Step(&gate, 1.5f);
  EXPECT_EQ(gate.state, 0);
  // The record was not cleared in between, so the 8 is four handles from closing and four from
  // opening.
  EXPECT_EQ(world_.stoppedHandles.size(), 8u) << "move effects stopped on arrival";
}

// A movement cut short by the at-once request of the end it moves to ends
// there with the end effects; the at-once request of the other end turns
// the gate back without them. The move effects stop either way.
TEST_F(GimmickGateTest, AMovementCutShortPlaysTheEndEffectsOnlyAtItsOwnEnd) {
  struct Case {
    bool closedFirst;
    int32_t movement;  // request 2 close or 3 open
    int32_t atOnce;    // request 0 closed or 1 open
    int32_t state;
    bool endEffects;
  };
  const Case cases[] = {
      {false, 2, 0, 2, true},
      {false, 2, 1, 0, false},
      {true, 3, 1, 0, true},
      {true, 3, 0, 2, false},
  };
  for (const Case& c : cases) {
    parts_[0].rotation = parts_[1].rotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    CGimmickGate gate;
    AttachAs(&gate, CGimmickGate::kKindSwinging);
    if (c.closedFirst) {
      ASSERT_TRUE(gate.ApplyRequest(0));
    }
    // Cleared after the set-up request, so the counts below belong to the movement and its
    // interruption alone.
    world_.startedEffects.clear();
    world_.stoppedHandles.clear();
    ASSERT_TRUE(gate.ApplyRequest(c.movement));
    // 30 of the movement's 90 frames, so the at-once request finds the gate between its ends.
    Step(&gate, 0.5f);
    ASSERT_TRUE(gate.ApplyRequest(c.atOnce)) << c.movement << " cut by " << c.atOnce;
    EXPECT_EQ(gate.state, c.state) << c.movement << " cut by " << c.atOnce;
    EXPECT_EQ(Started(2), c.endEffects ? 2 : 0) << c.movement << " cut by " << c.atOnce;
    EXPECT_EQ(world_.stoppedHandles.size(), 4u) << "the move effects of both leaves";
    // A quaternion and its negative are the same rotation, so only the size of w is compared: 1
    // for a shut leaf, cos(45 degrees) for an open one.
    EXPECT_NEAR(std::fabs(parts_[0].rotation.w), c.state == 2 ? 1.0f : kHalfSqrt2, 1e-5f);
    EXPECT_EQ(HasCollision(0), c.state == 2);
    gate.Reset();
    // The collision ids are kept in the parts, not in the gate, so they are released by hand or
    // the next case would begin with leaves that already block.
    ReleasePartCollision(&parts_[0]);
    ReleasePartCollision(&parts_[1]);
    // The next case is a new stage: no effect runs on its parts.
    ReleaseObjectEffects(&owner_);
  }
}

TEST_F(GimmickGateTest, SlidingGateKeepsAndMovesItsCollision) {
  partDefinitions_[0].position = S_VECTOR4{-200.0f, 0.0f, 0.0f, 1.0f};
  partDefinitions_[1].position = S_VECTOR4{200.0f, 0.0f, 0.0f, 1.0f};
  owner_.position = S_VECTOR4{1000.0f, 0.0f, 50.0f, 1.0f};
  // Created before the gate is attached, so the checks below can show that opening carries
  // existing collision along instead of dropping it.
  ASSERT_TRUE(CreatePartCollision(&parts_[0]));
  CGimmickGate gate;
  AttachAs(&gate, CGimmickGate::kKindSliding);
  EXPECT_NEAR(parts_[0].position.x, 1000.0f - 200.0f - 500.0f, 1e-3f);
  EXPECT_NEAR(parts_[1].position.x, 1000.0f + 200.0f + 500.0f, 1e-3f);
  EXPECT_NEAR(parts_[0].position.z, 50.0f, 1e-4f);
  EXPECT_TRUE(HasCollision(0)) << "a sliding gate does not drop its collision";
  hxgl::S_MATRIX44 placed;
  GetCollisionTransform(parts_[0].collisionIds[1], &placed);
  // The collision stands where the leaf does: owner at 1000, leaf at -200, slid out by 500, so
  // 1000 - 200 - 500 = 300.
  EXPECT_NEAR(placed.m[3][0], 300.0f, 1e-3f);

  ASSERT_TRUE(gate.ApplyRequest(0));
  EXPECT_NEAR(parts_[0].position.x, 800.0f, 1e-3f);
  EXPECT_NEAR(parts_[1].position.x, 1200.0f, 1e-3f);
  GetCollisionTransform(parts_[0].collisionIds[1], &placed);
  EXPECT_NEAR(placed.m[3][0], 800.0f, 1e-3f);
  ASSERT_TRUE(gate.ApplyRequest(3));
  Step(&gate, 0.75f);
  // Midway between shut at 800 and open at 300. The tolerance of 2 is less than one frame of
  // travel, which even at constant speed would be 500 / 90, about 5.6 units, so one update too
  // many or too few would show.
  EXPECT_NEAR(parts_[0].position.x, 550.0f, 2.0f) << "half way, eased";
  EXPECT_TRUE(HasCollision(0));
  Step(&gate, 1.0f);
  EXPECT_EQ(gate.state, 0);
  EXPECT_EQ(Started(0), 2);
  EXPECT_EQ(Started(1), 0) << "sliding gates run only slot 0";
  EXPECT_EQ(Started(2), 0) << "and play no arrival effect";
}

// The stage culls an object by its box: a gate's box follows its leaves,
// the sliding gate's 500 units out when open as well.
TEST_F(GimmickGateTest, AGatesBoxHoldsItsLeavesWhereverTheyStand) {
  for (int32_t i = 0; i < kParts; ++i) {
    // Each part is 100 wide, 300 high and 20 thick about its own origin.
    parts_[i].localMin = S_VECTOR4{-50.0f, 0.0f, -10.0f, 1.0f};
    parts_[i].localMax = S_VECTOR4{50.0f, 300.0f, 10.0f, 1.0f};
  }
  partDefinitions_[0].position = S_VECTOR4{-100.0f, 0.0f, 0.0f, 1.0f};
  partDefinitions_[1].position = S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  // The third part spans only -50 to 50 along x, inside every width expected below, so the leaves
  // alone decide the box.
  partDefinitions_[2].position = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    GimmickKind kind;
    float openHalfWidth;  // of the box along x, open
    float shutHalfWidth;
  };
  // Half widths are the leaf's distance from the middle plus its own half extent. Sliding gives
  // 100 + 500 + 50 = 650 open and 100 + 50 = 150 shut; swinging gives 100 + 10 = 110 open.
  const Case cases[] = {
      {CGimmickGate::kKindSliding, 650.0f, 150.0f},
      // Turned a quarter, the leaves show their 20-unit thickness along x.
      {CGimmickGate::kKindSwinging, 110.0f, 150.0f},
  };
  for (const Case& c : cases) {
    for (int32_t i = 0; i < kParts; ++i) {
      parts_[i].position = partDefinitions_[i].position;
      parts_[i].rotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
      // The order matters: the pose is set first, then the matrix built from it, then the part's
      // box, and after the loop the owner's box around the parts.
      RebuildPartMatrix(&parts_[i]);
      UpdatePartBounds(&parts_[i]);
    }
    UpdateObjectBounds(&owner_);
    CGimmickGate gate;
    AttachAs(&gate, c.kind);
    EXPECT_NEAR(owner_.boxMin.x, -c.openHalfWidth, 1e-2f) << c.kind << " open";
    EXPECT_NEAR(owner_.boxMax.x, c.openHalfWidth, 1e-2f) << c.kind << " open";
    ASSERT_TRUE(gate.ApplyRequest(0));
    EXPECT_NEAR(owner_.boxMin.x, -c.shutHalfWidth, 1e-2f) << c.kind << " closed";
    EXPECT_NEAR(owner_.boxMax.x, c.shutHalfWidth, 1e-2f) << c.kind << " closed";
    EXPECT_NEAR(owner_.centre.x, 0.0f, 1e-2f) << c.kind;
    gate.Reset();
    ReleasePartCollision(&parts_[0]);
    ReleasePartCollision(&parts_[1]);
  }
}

TEST_F(GimmickGateTest, FallingDoorsSinkOrRise) {
  struct Case {
    GimmickKind kind;
    float openY;
  };
  const Case cases[] = {{CGimmickFallingDoor::kKindSinking, -1000.0f}, {CGimmickFallingDoor::kKindRising, 1000.0f}};
  // Only slot 0 is given a placement, 30 units above the part's origin with no turn; the other
  // three are zero-initialised.
  const StagePartEffectPlacement placements[4] = {{{0.0f, 30.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
  effects_.placements = placements;
  partDefinitions_[0].position = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
  for (const Case& c : cases) {
    world_.startedEffects.clear();
    world_.effectPositions.clear();
    CGimmickFallingDoor door;
    AttachAs(&door, c.kind);
    EXPECT_NEAR(parts_[0].position.y, c.openY, 1e-3f) << c.kind;
    EXPECT_NEAR(parts_[0].position.x, 10.0f, 1e-4f);
    ASSERT_TRUE(door.ApplyRequest(2));
    ASSERT_EQ(world_.effectPositions.size(), 1u);
    // When the close begins the sinking door is still 1000 below its closed place. Dust tied to
    // the moving part would start at -1000 + 30 = -970, so a height of 30 proves that the closed
    // pose was used.
    if (c.kind == CGimmickFallingDoor::kKindSinking) {
      // The dust stays where the slot sat on the closed door.
      EXPECT_NEAR(world_.effectPositions[0].y, 30.0f, 1e-3f);
      EXPECT_EQ(world_.effectPositions[0].w, 1.0f);
    } else {
      EXPECT_EQ(world_.effectPositions[0].w, 0.0f) << "the slot's own placement";
    }
    Step(&door, 0.75f);
    EXPECT_NEAR(parts_[0].position.y, c.openY * 0.5f, 20.0f);
    Step(&door, 1.0f);
    EXPECT_EQ(door.state, 2);
    EXPECT_NEAR(parts_[0].position.y, 0.0f, 1e-3f);
    EXPECT_EQ(Started(2), 0) << "no arrival effect";
    door.Reset();
  }
}

TEST_F(GimmickGateTest, ClosetDoorFoldsItsOuterLeavesAtTheirHinges) {
  StageObjectPart parts[5];
  int32_t ids[5][kSlots];
  hxgl::S_MATRIX44 local[5][kSlots];
  // Two pairs side by side along x: outer 0 at -200, inner 1 at -100,
  // outer 2 at 200, inner 3 at 100.
  const float xs[5] = {-200.0f, -100.0f, 200.0f, 100.0f, 0.0f};
  for (int32_t i = 0; i < 5; ++i) {
    parts[i] = parts_[0];
    for (int32_t k = 0; k < kSlots; ++k) ids[i][k] = -1;
    // The copied part still points at the id and matrix arrays of parts_[0]. Without arrays of
    // their own all five would share one set of collision ids, and releasing one would affect the
    // others.
    parts[i].collisionIds = ids[i];
    parts[i].collisionLocal = local[i];
    parts[i].position = S_VECTOR4{xs[i], 0.0f, 0.0f, 1.0f};
    RebuildPartMatrix(&parts[i]);
  }
  owner_.firstEntry = parts;
  owner_.entryCount = 5;
  CGimmickClosetDoor door;
  AttachAs(&door, 4);
  EXPECT_FLOAT_EQ(door.duration, 3.0f);
  EXPECT_EQ(door.extraPart, &parts[4]);
  // The hinge is held relative to the inner leaf: the outer rests at -200 and the inner at -100,
  // so the offset is -200 - (-100) = -100.
  EXPECT_NEAR(door.hinges[0].x, -100.0f, 1e-4f);
  // Open: the inner leaf turned +90 degrees about Y carries the outer
  // leaf's hinge point (-100, 0, 0) to (0, 0, +100) from its own origin.
  EXPECT_NEAR(parts[0].position.x, -100.0f, 5e-3f);
  EXPECT_NEAR(parts[0].position.z, 100.0f, 5e-3f);
  EXPECT_NEAR(parts[0].rotation.y, -kHalfSqrt2, 1e-5f);
  // The other pair mirrors the first: the offset 200 - 100 = 100, turned -90 degrees about Y,
  // becomes (0, 0, 100) from the inner leaf at x = 100.
  EXPECT_NEAR(parts[2].position.x, 100.0f, 5e-3f);
  EXPECT_NEAR(parts[2].position.z, 100.0f, 5e-3f);
  EXPECT_EQ(parts[0].collisionIds[0], -1);

  ASSERT_TRUE(door.ApplyRequest(2));
  Step(&door, 1.5f);
  EXPECT_EQ(door.state, 1) << "three seconds to close";
  EXPECT_NE(parts[3].collisionIds[0], -1);
  Step(&door, 1.6f);
  EXPECT_EQ(door.state, 2);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(parts[i].position.x, xs[i], 1e-3f) << i;
    EXPECT_NEAR(parts[i].position.z, 0.0f, 1e-3f) << i;
  }
  // One arrival effect for each of the four leaves, none for the extra part.
  EXPECT_EQ(Started(2), 4);
  // owner_ belongs to the fixture and outlives the local array, so it gets the fixture's parts
  // back before this test returns.
  owner_.firstEntry = parts_;
  owner_.entryCount = kParts;
  door.Reset();
  for (int32_t i = 0; i < 5; ++i) ReleasePartCollision(&parts[i]);
}

TEST_F(GimmickGateTest, BatteredGateThumpsEveryThreeSeconds) {
  // The thump is the battle's positional sound at the gate, not a hit sound.
  services_->playSeAt = [](int32_t, const S_VECTOR4*) { ADD_FAILURE() << "a hit sound"; };
  // The lambda captures nothing, so it reaches the fixture's record through W() instead of world_.
  services_->playPositionalSe = [](int32_t id, const S_VECTOR4* at, float volume, int32_t) {
    EXPECT_EQ(volume, 1.0f);
    W().sounds.emplace_back(id, *at);
    return 0;
  };
  // The thump sounds where the gate stands, not at the middle of its box.
  owner_.position = S_VECTOR4{300.0f, 20.0f, -40.0f, 1.0f};
  owner_.centre = S_VECTOR4{350.0f, 220.0f, -40.0f, 1.0f};
  CGimmickGate gate;
  AttachAs(&gate, CGimmickGate::kKindSwinging);
  // Battering is accepted from a closed gate, so the gate is shut first; the shakes are then
  // cleared to count only those of the battering.
  ASSERT_TRUE(gate.ApplyRequest(0));
  world_.shakes.clear();
  ASSERT_TRUE(gate.ApplyRequest(5));
  ASSERT_EQ(world_.shakes.size(), 1u);
  EXPECT_EQ(world_.shakes[0].kind, kGimmickShakeImpact);
  // The first shake comes with the request, but the first sound only after a full three seconds:
  // nothing at 2.9 s, one at 3.1 s.
  Step(&gate, 2.9f);
  EXPECT_TRUE(world_.sounds.empty());
  Step(&gate, 0.2f);
  ASSERT_EQ(world_.sounds.size(), 1u);
  EXPECT_EQ(world_.sounds[0].first, 583);
  EXPECT_EQ(world_.sounds[0].second.x, 300.0f);
  EXPECT_EQ(world_.sounds[0].second.y, 20.0f);
  Step(&gate, 6.0f);
  // 9.1 s have now passed, with thumps at 3, 6 and 9 s. Each brought a shake too, which with the
  // one at the start makes four.
  EXPECT_EQ(world_.sounds.size(), 3u);
  EXPECT_EQ(world_.shakes.size(), 4u);
  ASSERT_TRUE(gate.ApplyRequest(1));
  Step(&gate, 6.0f);
  EXPECT_EQ(world_.sounds.size(), 3u) << "no thumps once another state is set";
}

TEST_F(GimmickGateTest, ShakesStartAtTheReferencePointInPointModeThreeElseAtTheGate) {
  owner_.worldMatrix.m[3][0] = 1000.0f;
  owner_.position = S_VECTOR4{1000.0f, 0.0f, 0.0f, 1.0f};
  // The reference point is relative to the owner. Moved by the world matrix it lies at 1000 + 500
  // = 1500, so mode 3 gives 1 - 1500 / 3000 = 0.5, while the gate's own place gives 1 - 1000 /
  // 3000 = 2/3.
  definition_.referencePoint = S_VECTOR4{500.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    int8_t mode;
    float strength;  // 1 - distance from camera 0 (at the origin) / 3000
  };
  const Case cases[] = {{3, 0.5f}, {0, 2.0f / 3.0f}, {2, 2.0f / 3.0f}};
  for (const Case& c : cases) {
    definition_.pointMode = c.mode;
    world_.shakes.clear();
    CGimmickGate gate;
    AttachAs(&gate, CGimmickGate::kKindSwinging);
    ASSERT_TRUE(gate.ApplyRequest(2));
    ASSERT_EQ(world_.shakes.size(), 1u);
    EXPECT_NEAR(world_.shakes[0].strength, c.strength, 1e-5f) << int(c.mode);
    gate.Reset();
    ReleasePartCollision(&parts_[0]);
    ReleasePartCollision(&parts_[1]);
  }
}

TEST_F(GimmickGateTest, RestoredGatesTakeTheSavedEndState) {
  struct Case {
    bool closedBefore;  // closed at once before the request
    int32_t savedFrom;  // request applied before the save
    int32_t restored;
    bool closed;  // the restored leaves stand shut and block
  };
  // The last two cases both save state 4, yet one gate must come back open and the other shut, so
  // the record has to carry more than the state number. The first two are saved in mid-movement
  // and come back at the end they were heading for.
  const Case cases[] = {
      {true, 3, 0, false}, {false, 2, 2, true}, {true, 5, 5, true}, {false, 4, 4, false}, {true, 4, 4, true},
  };
  for (const Case& c : cases) {
    // Each gate takes its leaves' rest rotation from the parts as it finds
    // them, so they start from the stage data's pose.
    parts_[0].rotation = parts_[1].rotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    CGimmickGate saved;
    AttachAs(&saved, CGimmickGate::kKindSwinging);
    if (c.closedBefore) saved.ApplyRequest(0);
    // No Step follows, so a requested movement is still under way when the record is taken.
    saved.ApplyRequest(c.savedFrom);
    GimmickSaveRecord record;
    ASSERT_TRUE(saved.GetSaveState(&record));
    saved.Reset();

    // A restarted stage: attached and started, so open; and one restarted
    // shut, as a later restore onto a closed gate finds it.
    for (bool startClosed : {false, true}) {
      parts_[0].rotation = parts_[1].rotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
      CGimmickGate gate;
      AttachAs(&gate, CGimmickGate::kKindSwinging);
      gate.Activate();
      if (startClosed) gate.ApplyRequest(0);
      EXPECT_TRUE(gate.RestoreState(&record)) << c.savedFrom;
      EXPECT_EQ(gate.state, c.restored) << c.savedFrom;
      EXPECT_EQ(HasCollision(0), c.closed) << c.savedFrom << " closed before " << c.closedBefore;
      EXPECT_NEAR(std::fabs(parts_[0].rotation.w), c.closed ? 1.0f : kHalfSqrt2, 1e-4f) << c.savedFrom;
      GimmickSaveRecord again;
      ASSERT_TRUE(gate.GetSaveState(&again));
      EXPECT_EQ(again.words[0], record.words[0]);
      EXPECT_EQ(again.words[1], record.words[1]) << "saved again alike";
      gate.Reset();
      ReleasePartCollision(&parts_[0]);
      ReleasePartCollision(&parts_[1]);
    }
  }
}

// For the bridge, state 0 is raised, 1 lowering and 2 lowered. Requests 1 and 3 lower it, at once
// or moving, and 0 and 2 raise it. Part 0 is the deck and part 1 the walkway, and they take turns
// at having collision.
TEST_F(GimmickGateTest, DrawBridgeLowersOntoItsWalkway) {
  CGimmickDrawBridge bridge;
  AttachAs(&bridge, 5);
  EXPECT_EQ(bridge.state, 0) << "raised";
  EXPECT_NE(owner_.flags & kStageGroupGateOwned, 0);
  EXPECT_TRUE(HasCollision(0)) << "the raised deck blocks";
  EXPECT_FALSE(HasCollision(1));

  EXPECT_FALSE(bridge.ApplyRequest(2)) << "raising only from lowered";
  ASSERT_TRUE(bridge.ApplyRequest(3));
  EXPECT_EQ(bridge.state, 1);
  // Deck and walkway swap their collision as the lowering starts, not when the deck lands.
  EXPECT_FALSE(HasCollision(0));
  EXPECT_TRUE(HasCollision(1));
  ASSERT_EQ(world_.passages.size(), 1u);
  EXPECT_TRUE(world_.passages[0].first);
  EXPECT_EQ(Started(0), 1);
  EXPECT_FALSE(bridge.IsRequestReached(3));

  Step(&bridge, 0.75f);
  // Half way: -(1 - cos(pi/4)) x 80 degrees about X.
  const float angle = -(1.0f - std::cos(0.25f * 3.14159265f)) * 1.3962634f;
  EXPECT_NEAR(parts_[0].rotation.x, std::sin(angle * 0.5f), 2e-3f);
  Step(&bridge, 1.0f);
  EXPECT_EQ(bridge.state, 2);
  EXPECT_TRUE(bridge.IsRequestReached(1));
  EXPECT_TRUE(bridge.IsRequestReached(3));
  EXPECT_NEAR(parts_[0].rotation.x, std::sin(-1.3962634f * 0.5f), 1e-5f) << "80 degrees down";
  EXPECT_EQ(world_.passages.size(), 2u) << "told again on landing";

  GimmickSaveRecord record;
  ASSERT_TRUE(bridge.ApplyRequest(2));
  EXPECT_FALSE(bridge.ApplyRequest(3)) << "lowering only from raised";
  ASSERT_TRUE(bridge.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0) << "raising is saved as raised";
  Step(&bridge, 1.6f);
  EXPECT_EQ(bridge.state, 0);
  EXPECT_EQ(Started(1), 1) << "the arrival effect";
  EXPECT_TRUE(HasCollision(0));
  EXPECT_FALSE(HasCollision(1));
  EXPECT_NEAR(parts_[0].rotation.w, 1.0f, 1e-6f);

  ASSERT_TRUE(bridge.ApplyRequest(1));
  // Two notices came from lowering (start and landing), one from the start of raising, none from
  // arriving raised, and one from this request: four.
  ASSERT_EQ(world_.passages.size(), 4u) << "closed as it rose, open again when lowered at once";
  EXPECT_TRUE(world_.passages.back().first);
  ASSERT_TRUE(bridge.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 2);
  // Raised again first, so that the lowered state checked next can only come from the record.
  ASSERT_TRUE(bridge.ApplyRequest(0));
  EXPECT_TRUE(bridge.RestoreState(&record));
  EXPECT_EQ(bridge.state, 2);
  EXPECT_FALSE(bridge.ApplyRequest(4));
}

TEST_F(GimmickGateTest, DrawBridgeTellsTheBattleMapWhenItsPassageOpensAndCloses) {
  CGimmickDrawBridge bridge;
  AttachAs(&bridge, 5);
  EXPECT_TRUE(world_.passages.empty()) << "a bridge that starts raised tells nothing";
  // The cases run in order on one bridge, each starting from the state the one before left.
  struct Case {
    int32_t request;     // -1: step until the movement ends
    int32_t notices;     // passage notices sent by this step
    bool opened;         // what the last of them said
  };
  const Case cases[] = {
      {3, 1, true},    // starts down: open
      {-1, 1, true},   // lands: told once more
      {2, 1, false},   // starts up: closed
      {-1, 0, false},  // lands raised: nothing new
      {1, 1, true},    // lowered at once
      {0, 1, false},   // raised at once
      {3, 1, true},    // starts down
      {0, 1, false},   // raised at once while lowering
      {3, 1, true},    // starts down
      {-1, 1, true},   // lands
      {2, 1, false},   // starts up
      {1, 1, true},    // lowered at once while raising
  };
  for (const Case& c : cases) {
    const size_t before = world_.passages.size();
    if (c.request < 0) {
      Step(&bridge, 1.6f);
    } else {
      ASSERT_TRUE(bridge.ApplyRequest(c.request)) << c.request;
    }
    ASSERT_EQ(world_.passages.size() - before, static_cast<size_t>(c.notices)) << "request " << c.request;
    // For the case that sends nothing, the last entry is still the notice from the start of that
    // raising, so false is expected there as well.
    EXPECT_EQ(world_.passages.back().first, c.opened) << "request " << c.request;
  }

  // A stage restored with the bridge down tells the map so; restarting it
  // raises it and closes the passage again.
  GimmickSaveRecord record;
  // The last case left the bridge lowered, so this record holds the state whose passage is open.
  ASSERT_TRUE(bridge.GetSaveState(&record));
  CGimmickDrawBridge restored;
  AttachAs(&restored, 5);
  world_.passages.clear();
  ASSERT_TRUE(restored.RestoreState(&record));
  ASSERT_EQ(world_.passages.size(), 1u);
  EXPECT_TRUE(world_.passages[0].first);
  restored.Activate();
  ASSERT_EQ(world_.passages.size(), 2u);
  EXPECT_FALSE(world_.passages[1].first);
}

TEST_F(GimmickGateTest, ProductCreatorsMakeTheGateFamily) {
  TestAllocator allocator;
  auto owned = std::make_unique<StageGimmickSet>();
  StageGimmickSet& set = *owned;
  struct Case {
    GimmickKind kind;
    bool isGateBasic;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}};
  int32_t objectIndex = 0;
  for (const Case& c : cases) {
    definition_.gimmickKind = c.kind;
    // The same owner serves every kind, so its link to the previous gimmick is cleared before the
    // next is made.
    owner_.gimmick = nullptr;
    owner_.id = objectIndex++;
    CGimmickBasic* gimmick = CreateGimmick(&set, &owner_, GimmickPlacement{}, &allocator);
    ASSERT_NE(gimmick, nullptr) << c.kind;
    EXPECT_EQ(gimmick->kind, c.kind);
    auto* gate = dynamic_cast<CGimmickGateBasic*>(gimmick);
    EXPECT_EQ(gate != nullptr, c.isGateBasic);
    if (gate != nullptr) {
      EXPECT_EQ(gate->gateIndex, owner_.id) << "a gate knows its entry of the gate table";
    }
    EXPECT_EQ(owner_.gimmick, gimmick);
  }
  // Of the six gimmicks made, the draw bridge is not a CGimmickGateBasic and is not counted among
  // the gates. It was made last, for object 5, and is found at table index 5.
  EXPECT_EQ(set.gates.count, 5);
  EXPECT_NE(dynamic_cast<CGimmickDrawBridge*>(set.table[5]), nullptr);
  // The gimmicks came from this allocator, so they are given back to it while it and the set still
  // exist.
  ReleaseStageGimmicks(&set, &allocator);
}

TEST_F(GimmickGateTest, OwnersShortOfPartsOrMissingMoveOnlyWhatExists) {
  // parts_ still holds further parts behind the first, so only the count tells a gimmick where its
  // owner ends. A leaf taken without checking it would move a part that is not the gate's.
  owner_.entryCount = 1;
  CGimmickGate gate;
  AttachAs(&gate, CGimmickGate::kKindSwinging);
  EXPECT_EQ(gate.leaves[1], nullptr);
  EXPECT_EQ(gate.extraPart, nullptr);
  ASSERT_TRUE(gate.ApplyRequest(2));
  Step(&gate, 1.6f);
  EXPECT_EQ(gate.state, 2);
  EXPECT_TRUE(HasCollision(0));
  EXPECT_FALSE(HasCollision(1)) << "part 1 is not the gate's";

  CGimmickClosetDoor closet;
  AttachAs(&closet, 4);
  ASSERT_TRUE(closet.ApplyRequest(0));
  CGimmickFallingDoor door;
  AttachAs(&door, CGimmickFallingDoor::kKindSinking);
  EXPECT_FALSE(door.ApplyRequest(3)) << "an open door does not open";
  ASSERT_TRUE(door.ApplyRequest(2));
  Step(&door, 1.6f);
  EXPECT_EQ(door.state, 2);
  CGimmickDrawBridge bridge;
  AttachAs(&bridge, 5);
  EXPECT_EQ(bridge.walkway, nullptr);
  ASSERT_TRUE(bridge.ApplyRequest(3));
  Step(&bridge, 1.6f);
  EXPECT_EQ(bridge.state, 2);

  // No owner at all: nothing to move, no crash, the state machine still runs.
  CGimmickGate bare;
  bare.kind = CGimmickGate::kKindSwinging;
  bare.Attach(nullptr);
  ASSERT_TRUE(bare.ApplyRequest(0));
  ASSERT_TRUE(bare.ApplyRequest(5));
  // Runs past the three-second thump, which here has no owner to take a position from.
  Step(&bare, 3.1f);
  EXPECT_EQ(bare.state, 5);
  CGimmickDrawBridge bareBridge;
  bareBridge.Attach(nullptr);
  EXPECT_TRUE(bareBridge.ApplyRequest(1));
  // The full count goes back before the fixture is torn down, and the loop then covers every part,
  // including those without collision.
  owner_.entryCount = kParts;
  for (StageObjectPart& p : parts_) ReleasePartCollision(&p);
}

}  // namespace
