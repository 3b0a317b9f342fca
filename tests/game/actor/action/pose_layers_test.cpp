/*
 * Checks how weighted pose layers mix into one set of bone rotations and one translation. The
 * poses give each bone the same turn about y, so a single yaw read back shows how much of a layer
 * arrived. The first test blends one pose directly; the fixture cases fill layer slots, set the
 * mask bits that make a slot count and call BlendPoseLayers. The slots hold plain pointers to
 * records and poses on the test's stack, so those must outlive the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/math/quaternion.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_pose_layers.h"

namespace {

constexpr float kPi = 3.1415927f;

// A rotation of `angle` about y.
hxgl::S_VECTOR4 YawQuat(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

PoseLayerPose UniformPose(float angle, float tx = 0.0f, float ty = 0.0f, float tz = 0.0f) {
  PoseLayerPose pose{};
  for (hxgl::S_VECTOR4& r : pose.rotations) r = YawQuat(angle);
  pose.translation[0] = tx;
  pose.translation[1] = ty;
  pose.translation[2] = tz;
  return pose;
}

// Undoes YawQuat: y and w are the sine and cosine of half the angle, so atan2 gives that half. It
// sees just their ratio, so a quaternion of the wrong length still reads as the right yaw.
float YawOf(const hxgl::S_VECTOR4& q) { return 2.0f * std::atan2(q.y, q.w); }

TEST(BlendLayerPose, AWeightOfOneCopiesZeroKeepsAndOthersBlendByTheShare) {
  const PoseLayerPose layer = UniformPose(1.0f);
  // A weight of one copies even a layer that is not a unit rotation.
  PoseLayerPose scaled = layer;
  // Length 2 on purpose: a blend that normalised its result would give y = 1, while a plain copy
  // keeps 2.
  scaled.rotations[4] = {0.0f, 2.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 rotations[kPoseLayerBoneCount];
  for (hxgl::S_VECTOR4& r : rotations) r = YawQuat(0.25f);
  BlendLayerPose(rotations, 1.0f + 1e-6f, &scaled);
  EXPECT_EQ(rotations[4].y, 2.0f);
  EXPECT_FLOAT_EQ(YawOf(rotations[0]), 1.0f);

  for (hxgl::S_VECTOR4& r : rotations) r = YawQuat(0.25f);
  // A weight this small counts as zero. The float comparison allows about 1.2e-7 at 0.25, so even
  // a 1e-6 share of the turn would show.
  BlendLayerPose(rotations, 1e-6f, &layer);
  EXPECT_FLOAT_EQ(YawOf(rotations[7]), 0.25f);

  // Half the layer's turn on top of the bone's own.
  BlendLayerPose(rotations, 0.5f, &layer);
  for (const hxgl::S_VECTOR4& r : rotations) {
    // The bones still hold 0.25, so adding half of the layer's turn gives 0.25 + 0.5 x 1.0 = 0.75.
    // Interpolating halfway towards the layer would give 0.625.
    EXPECT_NEAR(YawOf(r), 0.75f, 1e-3f);
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-5f);
  }
  BlendLayerPose(nullptr, 0.5f, &layer);  // no rotations: nothing
  BlendLayerPose(rotations, 0.5f, nullptr);
}

class BlendPoseLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No expected result is 9, so a component the blend fails to write, or adds to, shows up in
    // the checks.
    for (hxgl::S_VECTOR4& r : rotations) r = {9.0f, 9.0f, 9.0f, 9.0f};
  }
  MotNodePoseLayers layers;
  PoseLayerWeights weights;
  hxgl::S_VECTOR4 rotations[kPoseLayerBoneCount];
  hxgl::S_VECTOR4 translation{9.0f, 9.0f, 9.0f, 9.0f};
};

TEST_F(BlendPoseLayersTest, NoActiveLayerGivesTheIdentityPoseAndFalse) {
  // The outputs are written even when the answer is false: the nines must have become the
  // identity.
  EXPECT_FALSE(BlendPoseLayers(layers, weights, rotations, &translation));
  for (const hxgl::S_VECTOR4& r : rotations) EXPECT_EQ(r.w, 1.0f);
  EXPECT_EQ(translation.x, 0.0f);
  EXPECT_EQ(translation.w, 1.0f);
  // Only bits 0..3 count a group as active.
  layers.maskGroup[MotNodePoseLayers::kActive] = 0x30;
  EXPECT_FALSE(BlendPoseLayers(layers, weights, rotations, &translation));
}

TEST_F(BlendPoseLayersTest, PlainLayersShareTheWeightAndMoveTheTranslation) {
  const PoseLayerPose pose = UniformPose(0.4f, 10.0f, 20.0f, 30.0f);
  PoseLayerRecord a;
  a.pose = &pose;
  PoseLayerRecord b = a;
  layers.layers[0] = &a;
  layers.layers[2] = &b;
  // Bits 0 and 2 match the filled slots 0 and 2. Two active layers get half each: 0.5 x 10 + 0.5 x
  // 10 = 10 for x, and 0.2 + 0.2 = 0.4 for the yaw.
  layers.maskGroup[MotNodePoseLayers::kActive] = 0x5;
  EXPECT_TRUE(BlendPoseLayers(layers, weights, rotations, &translation));
  EXPECT_FLOAT_EQ(translation.x, 10.0f);
  EXPECT_FLOAT_EQ(translation.y, 20.0f);
  EXPECT_FLOAT_EQ(translation.z, 30.0f);
  EXPECT_NEAR(YawOf(rotations[0]), 0.4f, 1e-3f);  // two halves of the turn
}

TEST_F(BlendPoseLayersTest, WeightsByTableAngleDistanceAndHeight) {
  // One unit along x makes translation.x read as the sum of the layer weights, and the zero y
  // leaves the height lift as the sole source of translation.y.
  const PoseLayerPose pose = UniformPose(0.0f, 1.0f, 0.0f, 0.0f);
  PoseLayerRecord fixed, table, angle, distance;
  fixed.flags = table.flags = kPoseLayerTableWeight;
  angle.flags = kPoseLayerAngleWeight;
  distance.flags = kPoseLayerDistanceWeight;
  for (PoseLayerRecord* r : {&fixed, &table, &angle, &distance}) r->pose = &pose;
  layers.layers[0] = &fixed;
  layers.layers[1] = &table;
  layers.layers[2] = &angle;
  layers.layers[3] = &distance;
  layers.weights[0] = 0.5f;
  layers.weights[1] = 0.8f;
  layers.heightFactor = 10.0f;
  layers.maskGroup[MotNodePoseLayers::kActive] = 0xF;
  layers.maskGroup[MotNodePoseLayers::kCurrent] = 0;
  weights.angle = 0.3f;
  weights.distance = 0.0f;
  weights.height = 0.5f;
  ASSERT_TRUE(BlendPoseLayers(layers, weights, rotations, &translation));
  // 0.5 (fixed) + 0.25 x 0.8 (share) + 0.3 (angle) + 0 (distance).
  EXPECT_FLOAT_EQ(translation.x, 0.5f + 0.2f + 0.3f);
  // The table-weighted layers lift by their weight x factor x height.
  EXPECT_FLOAT_EQ(translation.y, (0.5f + 0.2f) * 10.0f * 0.5f);
}

TEST_F(BlendPoseLayersTest, GroupOneFadesInAndGroupTwoFadesOut) {
  const PoseLayerPose pose = UniformPose(0.0f, 1.0f, 0.0f, 0.0f);
  PoseLayerRecord in;
  in.fadeStart = 10;
  in.fadeLength = 20;
  in.percent0 = 0;
  in.percent1 = 100;
  in.pose = &pose;
  layers.layers[0] = &in;
  layers.maskGroup[MotNodePoseLayers::kActive] = 0x1;
  // Slot 0 is marked in this mask as well as the active one; the plain case above sets just the
  // active mask and expects an even share.
  layers.maskGroup[MotNodePoseLayers::kSecond] = 0x1;
  struct Case {
    float t, x;
  } fadeIn[] = {{10.0f, 0.0f}, {20.0f, 0.5f}, {30.0f, 1.0f}, {50.0f, 1.0f}};
  for (const Case& c : fadeIn) {
    layers.times[0] = c.t;
    BlendPoseLayers(layers, weights, rotations, &translation);
    EXPECT_FLOAT_EQ(translation.x, c.x) << "t " << c.t;
  }
  // Without a fade length the layer holds its first percentage.
  in.fadeLength = 0;
  in.percent0 = 40;
  layers.times[0] = 5.0f;
  BlendPoseLayers(layers, weights, rotations, &translation);
  EXPECT_FLOAT_EQ(translation.x, 0.4f);

  MotNodePoseLayers out;
  PoseLayerRecord fading;
  fading.fadeOutLength = 10;
  fading.percent0 = 0;
  fading.percent1 = 100;
  fading.pose = &pose;
  // The second group's slots follow the first group's kPoseLayerCount slots, so bit 1 of its mask
  // stands for index kPoseLayerCount + 1.
  out.layers[kPoseLayerCount + 1] = &fading;
  out.maskGroup[MotNodePoseLayers::kKept] = 0x2;
  Case fadeOut[] = {{0.0f, 1.0f}, {5.0f, 0.5f}, {10.0f, 0.0f}, {20.0f, 0.0f}};
  for (const Case& c : fadeOut) {
    out.times[kPoseLayerCount + 1] = c.t;
    // The answer follows the mask and not the weight: it stays true at t = 10 and 20, where the
    // layer has faded to nothing.
    EXPECT_TRUE(BlendPoseLayers(out, weights, rotations, &translation));
    EXPECT_FLOAT_EQ(translation.x, c.x) << "t " << c.t;
  }
}

TEST_F(BlendPoseLayersTest, ANonFiniteWeightLeavesThePoseAlone) {
  const PoseLayerPose pose = UniformPose(kPi / 3.0f, 1.0f, 1.0f, 1.0f);
  PoseLayerRecord r;
  r.flags = kPoseLayerAngleWeight;
  r.pose = &pose;
  layers.layers[0] = &r;
  layers.maskGroup[MotNodePoseLayers::kActive] = 0x1;
  weights.angle = NAN;
  // The layer is active, so the answer is true, but its NaN weight must not reach the sums; the
  // pose stays at the identity.
  EXPECT_TRUE(BlendPoseLayers(layers, weights, rotations, &translation));
  EXPECT_EQ(translation.x, 0.0f);
  EXPECT_EQ(rotations[0].w, 1.0f);
}

}  // namespace
