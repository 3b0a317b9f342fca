/*
 * Checks the camera points an actor's action offers and the weights of its pose layers. The
 * fixture places one actor at (100, 0, 50) on a node whose attributes the tests edit;
 * GetFramingPoints then fills an eye and a look-at point and returns a mode, with 0 meaning that
 * it refuses. Partners come from the manager's pair lists, which the tests fill with local objects
 * and must empty again. The last test leaves framing aside and calls ComputePoseLayers on the same
 * actor.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/mot_node_framing.h"
#include "game/actor/action/mot_node_pose_layers.h"
#include "game/actor/core/actor_pair_registry.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

class FramingPointsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    actor_ = Place(5, 10);
    ASSERT_NE(actor_, nullptr);
    node_.nodeId = 7;
    node_.attributes = &attributes_;
    // The action keeps a pointer to the fixture's own node, so later edits of node_ and
    // attributes_ take effect without connecting it again.
    actor_->action.currentNode = &node_;
    actor_->model.loaded = true;
    actor_->position.Position = {100.0f, 0.0f, 50.0f, 1.0f};
  }
  // The tests hang stack objects into these lists, and a failed ASSERT leaves before its own
  // cleanup. Emptying each level here keeps the base TearDown from meeting dead pointers.
  void TearDown() override {
    for (int32_t level = 0; level < kPairLevelCount; ++level) manager_->pairs.levelLists[level][0] = nullptr;
    ActionTest::TearDown();
  }
  // The points stay in the fixture from call to call, so check the returned mode before trusting
  // them.
  int32_t Frame() { return actor_->action.GetFramingPoints(&eye_, &lookAt_); }

  ActionTestActor* actor_ = nullptr;
  MotNodeRecord node_;
  MotNodeAttributes attributes_;
  hxgl::S_VECTOR4 eye_{};
  hxgl::S_VECTOR4 lookAt_{};
};

TEST_F(FramingPointsTest, KindTwoAndThreeFrameAroundTheFacing) {
  attributes_.framingKind = 2;
  ASSERT_EQ(Frame(), 3);
  EXPECT_FLOAT_EQ(lookAt_.z, -100.0f);  // 150 behind an actor facing +z
  EXPECT_FLOAT_EQ(lookAt_.y, 0.0f);
  EXPECT_FLOAT_EQ(eye_.z, 250.0f);  // 200 in front and 100 up
  EXPECT_FLOAT_EQ(eye_.y, 100.0f);
  EXPECT_FLOAT_EQ(eye_.x, 100.0f);

  // Facing +x turns the offsets with it.
  actor_->position.Rotation.y = hxgl::kPi / 2.0f;
  // Kind 3 shares mode 3 and the distances of kind 2, but raises the look-at by 100. Along +x that
  // gives 100 - 150 = -50 and 100 + 200 = 300.
  attributes_.framingKind = 3;
  ASSERT_EQ(Frame(), 3);
  EXPECT_NEAR(lookAt_.x, -50.0f, 1e-3f);
  EXPECT_NEAR(lookAt_.y, 100.0f, 1e-3f);
  EXPECT_NEAR(eye_.x, 300.0f, 1e-3f);
  EXPECT_NEAR(eye_.z, 50.0f, 1e-3f);
}

TEST_F(FramingPointsTest, TheModesOfTheOtherKindsAndTheRefusals) {
  // Kind 4 is refused here only because no pair is registered; with a grab partner it returns mode
  // 1.
  struct Case {
    int8_t kind;
    int32_t mode;
  } cases[] = {{0, 1}, {1, 5}, {5, 0}, {6, 7}, {7, 0}, {-1, 0}, {4, 0}};
  for (const Case& c : cases) {
    attributes_.framingKind = c.kind;
    EXPECT_EQ(Frame(), c.mode) << "kind " << static_cast<int32_t>(c.kind);
  }
  // Kind 0 frames the actor's point: 80 above it without a drawn model.
  attributes_.framingKind = 0;
  ASSERT_EQ(Frame(), 1);
  EXPECT_FLOAT_EQ(eye_.y, 80.0f);
  // The look-at is not a point on the actor, whose x is 100.
  EXPECT_FLOAT_EQ(lookAt_.x, 0.0f);
  // ... and the node-1 point of a drawn one.
  actor_->model.drawRequested = true;
  actor_->model.ownMatrix = true;
  actor_->model.nodeHeight = 155.0f;
  ASSERT_EQ(Frame(), 1);
  EXPECT_FLOAT_EQ(eye_.y, 155.0f);

  actor_->model.loaded = false;
  EXPECT_EQ(Frame(), 0);
  // Restored first, so that the hidden flag is the only reason left for the next refusal.
  actor_->model.loaded = true;
  actor_->status.SetFlags(kStatusHidden, 0);
  EXPECT_EQ(Frame(), 0);
}

TEST_F(FramingPointsTest, TheSweepNodeSwingsTheLookAtFrom400To250) {
  node_.nodeId = 101;
  attributes_.framingKind = 9;  // the node id decides, whatever the kind
  // Unlike kind 0, this node frames the actor even without a loaded model.
  actor_->model.loaded = false;
  // The distance falls by 150 over the clip and then holds: at 0.5 it is 400 - 75 = 325, and at
  // 3.0 the progress stops at 1.
  struct Case {
    float time, beside;
  } cases[] = {{0.0f, 400.0f}, {0.5f, 325.0f}, {1.0f, 250.0f}, {3.0f, 250.0f}};
  for (const Case& c : cases) {
    actor_->action.actionTime = c.time;  // the fake motion's clip is one frame long
    ASSERT_EQ(Frame(), 6);
    EXPECT_FLOAT_EQ(eye_.z, 110.0f);
    EXPECT_FLOAT_EQ(eye_.y, 120.0f);
    // Facing +z, a quarter turn to the right is -x.
    EXPECT_NEAR(lookAt_.x - eye_.x, -c.beside, 1e-3f) << "time " << c.time;
    EXPECT_NEAR(lookAt_.z, eye_.z, 1e-3f);
  }
}

TEST_F(FramingPointsTest, TheLeaningNodeTurnsByItsSteeringAndPitch) {
  attributes_.framingKind = 6;
  actor_->action.framingWord[0] = 0;
  actor_->action.framingWord[1] = 0;
  ASSERT_EQ(Frame(), 7);
  // Unturned, the look-at lies 50 to the -x side, 150 up and 150 behind; the eye is 300 in front.
  EXPECT_FLOAT_EQ(lookAt_.x, 50.0f);
  EXPECT_FLOAT_EQ(lookAt_.y, 150.0f);
  EXPECT_FLOAT_EQ(lookAt_.z, -100.0f);
  EXPECT_FLOAT_EQ(eye_.z, 350.0f);
  // A steering of 90 degrees turns both points a quarter about the actor.
  actor_->action.framingWord[0] = 90;
  ASSERT_EQ(Frame(), 7);
  // The eye's offset of (-50, 300) in x and z becomes (300, 50), which added to (100, 50) gives
  // (400, 100).
  EXPECT_NEAR(eye_.x, 400.0f, 1e-2f);
  EXPECT_NEAR(eye_.z, 100.0f, 1e-2f);
}

TEST_F(FramingPointsTest, KindFourBlendsInThePartnersOfGrabPairs) {
  ActionTestActor* partner = Place(5, 11);
  ActionTestActor* other = Place(5, 12);
  ASSERT_TRUE(partner != nullptr && other != nullptr);
  partner->action.position = &partner->position;
  partner->position.Position = {200.0f, 20.0f, 50.0f, 1.0f};
  other->position.Position = {-999.0f, 0.0f, 0.0f, 1.0f};
  FakePair grab, unrelated, foreign;
  grab.owner = actor_;
  grab.partner = partner;
  grab.kind = 9;
  unrelated.owner = actor_;
  unrelated.partner = other;
  unrelated.kind = 6;
  foreign.owner = other;
  foreign.partner = other;
  foreign.kind = 8;
  // The lists are indexed by the owner's category, so a negative one has to stop the test before
  // it is used.
  const int32_t level = actor_->status.category;
  ASSERT_GE(level, 0);
  // The grab pair comes last, so the search must pass over a pair of another kind and a pair of
  // another owner without stopping.
  manager_->pairs.levelLists[level][0] = &unrelated;
  manager_->pairs.levelLists[level][1] = &foreign;
  manager_->pairs.levelLists[level][2] = &grab;
  manager_->pairs.levelLists[level][3] = nullptr;

  hxgl::S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(SumPartnerPoints(&sum, &manager_->pairs, actor_), 1);
  EXPECT_FLOAT_EQ(sum.x, 200.0f);
  // The partner stands at 20 and is framed 80 above its position.
  EXPECT_FLOAT_EQ(sum.y, 100.0f);

  attributes_.framingKind = 4;
  ASSERT_EQ(Frame(), 1);
  // Four fifths of the actor's own point and one fifth of the partner's: x is 120 and y is 84.
  EXPECT_FLOAT_EQ(eye_.x, 0.8f * 100.0f + 0.2f * 200.0f);
  EXPECT_FLOAT_EQ(eye_.y, 0.8f * 80.0f + 0.2f * 100.0f);
  EXPECT_EQ(eye_.w, 1.0f);

  // Kind 10 does not count as a grab, so the same partner no longer helps and the framing is
  // refused.
  grab.kind = 10;
  EXPECT_EQ(Frame(), 0);
  // TearDown clears only the first slot of a level, so the others must be emptied here before the
  // pairs go out of scope.
  manager_->pairs.levelLists[level][1] = nullptr;
  manager_->pairs.levelLists[level][2] = nullptr;
  manager_->pairs.levelLists[level][0] = nullptr;
}

TEST_F(FramingPointsTest, AGrabPairWithoutAPartnerIsNotCounted) {
  FakePair orphan;
  orphan.owner = actor_;
  orphan.partner = nullptr;
  orphan.kind = 8;
  const int32_t level = actor_->status.category;
  ASSERT_GE(level, 0);
  manager_->pairs.levelLists[level][0] = &orphan;
  manager_->pairs.levelLists[level][1] = nullptr;
  hxgl::S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(SumPartnerPoints(&sum, &manager_->pairs, actor_), 0);
  // The sum is left untouched, so a caller must look at the count before dividing by it.
  EXPECT_EQ(sum.w, 0.0f);
  attributes_.framingKind = 4;
  EXPECT_EQ(Frame(), 0) << "no partner to frame with";
  manager_->pairs.levelLists[level][0] = nullptr;
}

TEST_F(FramingPointsTest, PoseLayersWeighByTheHoldAngleAndTheHeightAboveGround) {
  static const PoseLayerPose pose{};
  PoseLayerRecord lift, turn;
  lift.flags = kPoseLayerTableWeight;
  lift.pose = &pose;
  turn.flags = kPoseLayerAngleWeight;
  PoseLayerPose turnPose{};
  // A unit translation makes the resulting x equal to the layer's weight.
  turnPose.translation[0] = 1.0f;
  turn.pose = &turnPose;
  MotNodePoseLayers& layers = actor_->action.poseLayers;
  layers.layers[0] = &lift;
  layers.layers[1] = &turn;
  layers.weights[0] = 1.0f;
  layers.heightFactor = 8.0f;
  // One bit for each layer: 0x3 switches on the first two.
  layers.maskGroup[MotNodePoseLayers::kActive] = 0x3;
  layers.maskGroup[MotNodePoseLayers::kCurrent] = 0;
  // The lift is the height over 70, held between 0 and 1, times the factor 8, so 35 gives 4. The
  // turn weight is 0.5 at an eighth of pi from either front or back, and 0 at a right angle.
  struct Case {
    float y, holdAngle, lift, turn;
  } cases[] = {
      {35.0f, hxgl::kPi / 8.0f, 8.0f * 0.5f, 0.5f},     // half of 70 up; ahead
      {140.0f, hxgl::kPi * 7.0f / 8.0f, 8.0f, 0.5f},    // behind: the angle from the back
      {-10.0f, hxgl::kPi / 2.0f, 0.0f, 0.0f},           // to the left: square on
  };
  for (const Case& c : cases) {
    actor_->position.Position.y = c.y;
    actor_->action.holdAngle = c.holdAngle;
    hxgl::S_VECTOR4 rotations[kPoseLayerBoneCount];
    hxgl::S_VECTOR4 translation{};
    ASSERT_TRUE(actor_->action.ComputePoseLayers(rotations, &translation));
    EXPECT_NEAR(translation.y, c.lift, 1e-4f) << "y " << c.y;
    EXPECT_NEAR(translation.x, c.turn, 1e-4f) << "hold " << c.holdAngle;
  }
  // With no active layer there is nothing to blend, and the result is false although both layers
  // are still set.
  layers.maskGroup[MotNodePoseLayers::kActive] = 0;
  hxgl::S_VECTOR4 rotations[kPoseLayerBoneCount];
  hxgl::S_VECTOR4 translation{};
  EXPECT_FALSE(actor_->action.ComputePoseLayers(rotations, &translation));
}

}  // namespace
