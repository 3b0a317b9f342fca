#pragma once
// The link trees the IK tests and benchmarks solve, over poses built
// straight from bone tables (no model, no device).
//
//   Arm (3 bones, the solver's milestone): base 0, upper arm 1 at the
//   base (30 long, along its X), forearm 2 (25 long, bent 0.5 about Z).
//   Links: 0 the base (free joint), 1 a ball at the shoulder, 2 a hinge at
//   the elbow; the effector point (25, 0, 0) on the forearm.
//
//   Humanoid (20 links over the 27 bones of IkHumanoidBones): pelvis 1 as
//   the root link, spine 2, thighs 3 4, shins 5 6, spine 9, feet 7 8
//   (links 7 and 8, the support links the actor names), chest 10, neck
//   11, head 12, clavicles 13 14, upper arms 15 16, forearms 17 18, hands
//   19 20. D = 51. Balls at the spine, neck, head, clavicles, shoulders
//   and hips; hinges at the elbows and knees, framed so that they turn
//   about the axes the bones are bent about; universals at the hands and
//   feet. Fingers, props and toes stay unlinked.

#include <cmath>
#include <vector>

#include "engine/core/math/pose.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "tests/engine/physics/ik/ik_skeleton_bones.h"

namespace hxgl::test {

// Everything Init takes besides the pose and the settings.
struct FbIkTreeFixtureData {
  std::vector<int32_t> bones;
  std::vector<FbIkJointDesc> joints;       // links 1..n-1
  std::vector<FbIkDynamicLinkDesc> masses; // one per bone of `bones`
};

inline const std::vector<IkSkeletonBone>& FbIkArmBones() {
  static const std::vector<IkSkeletonBone> bones = {
      {-1, 0.0f, 0.0f, 0.0f, 0, 0, 1, 0.0f},
      {0, 0.0f, 0.0f, 0.0f, 0, 0, 1, 0.0f},
      {1, 30.0f, 0.0f, 0.0f, 0, 0, 1, 0.5f},
  };
  return bones;
}

inline FbIkJointDesc FbIkFixtureJoint(int32_t kind, int32_t link, float weight = 1.0f) {
  FbIkJointDesc desc;
  desc.kind = kind;
  desc.linkIndex = link;
  desc.dofWeight = weight;
  switch (kind) {
    case FB_IK_JOINT_HINGE:
      desc.limits[0] = -0.2f;
      desc.limits[1] = 2.6f;
      break;
    case FB_IK_JOINT_BALL:
      for (float& limit : desc.limits) limit = 2.5f;
      for (int32_t k = 0; k < 5; ++k) {
        desc.twistLower[k] = -2.5f;
        desc.twistUpper[k] = 2.5f;
      }
      break;
    case FB_IK_JOINT_UNIVERSAL:
      desc.limits[0] = -1.2f;
      desc.limits[1] = 1.2f;
      desc.limits[2] = -1.2f;
      desc.limits[3] = 1.2f;
      break;
    default: break;
  }
  return desc;
}

inline FbIkDynamicLinkDesc FbIkFixtureMass(int32_t bone, float mass, float offsetY) {
  FbIkDynamicLinkDesc desc;
  desc.bone = bone;
  desc.mass = mass;
  desc.centerOffset = {0.0f, offsetY, 0.0f, 0.0f};
  desc.inertia[0] = 0.02f * mass;
  desc.inertia[1] = 0.01f * mass;
  desc.inertia[2] = 0.02f * mass;
  return desc;
}

// The arm's joints weigh 20: against the damping (|e| / (2 pi 30))^2 that
// keeps a full-rate step from overshooting when the arm stretches straight
// for a goal out of reach. The elbow bends either way, so a straight arm
// lies inside its limits.
constexpr float kFbIkArmDofWeight = 20.0f;
inline FbIkJointDesc FbIkArmElbow() {
  FbIkJointDesc desc = FbIkFixtureJoint(FB_IK_JOINT_HINGE, 2, kFbIkArmDofWeight);
  desc.limits[0] = -2.8f;
  desc.limits[1] = 2.8f;
  return desc;
}

inline const FbIkTreeFixtureData& FbIkArmTree() {
  static const FbIkTreeFixtureData data = {
      {0, 1, 2},
      {FbIkFixtureJoint(FB_IK_JOINT_BALL, 1, kFbIkArmDofWeight), FbIkArmElbow()},
      {FbIkFixtureMass(0, 1.0f, 0.0f), FbIkFixtureMass(1, 3.0f, 0.0f),
       FbIkFixtureMass(2, 2.0f, 0.0f)},
  };
  return data;
}

inline const FbIkTreeFixtureData& FbIkHumanoidTree() {
  static const FbIkTreeFixtureData data = [] {
    FbIkTreeFixtureData d;
    struct Entry {
      int32_t bone;
      int32_t kind;
      float mass;
      float offsetY;
    };
    const Entry entries[] = {
        {1, FB_IK_JOINT_FREE, 10.0f, 0.05f},      {2, FB_IK_JOINT_BALL, 5.0f, 0.07f},
        {3, FB_IK_JOINT_BALL, 7.0f, -0.2f},       {4, FB_IK_JOINT_BALL, 7.0f, -0.2f},
        {5, FB_IK_JOINT_HINGE, 4.0f, -0.2f},      {6, FB_IK_JOINT_HINGE, 4.0f, -0.2f},
        {9, FB_IK_JOINT_BALL, 5.0f, 0.07f},       {7, FB_IK_JOINT_UNIVERSAL, 1.0f, -0.03f},
        {8, FB_IK_JOINT_UNIVERSAL, 1.0f, -0.03f}, {10, FB_IK_JOINT_BALL, 8.0f, 0.08f},
        {11, FB_IK_JOINT_BALL, 1.0f, 0.05f},      {12, FB_IK_JOINT_BALL, 5.0f, 0.1f},
        {13, FB_IK_JOINT_BALL, 1.5f, 0.0f},       {14, FB_IK_JOINT_BALL, 1.5f, 0.0f},
        {15, FB_IK_JOINT_BALL, 2.0f, 0.0f},       {16, FB_IK_JOINT_BALL, 2.0f, 0.0f},
        {17, FB_IK_JOINT_HINGE, 1.5f, 0.0f},      {18, FB_IK_JOINT_HINGE, 1.5f, 0.0f},
        {19, FB_IK_JOINT_UNIVERSAL, 0.5f, 0.0f},  {20, FB_IK_JOINT_UNIVERSAL, 0.5f, 0.0f},
    };
    // Hinges turn about their frames' Z: the knees bend about the bones'
    // X, the elbows about their Y.
    const float h = std::sqrt(0.5f);
    const S_VECTOR4 knee = {0.0f, h, 0.0f, h};    // Z onto X
    const S_VECTOR4 elbow = {-h, 0.0f, 0.0f, h};  // Z onto Y
    int32_t link = 0;
    for (const Entry& e : entries) {
      d.bones.push_back(e.bone);
      if (link > 0) d.joints.push_back(FbIkFixtureJoint(e.kind, link));
      if (e.kind == FB_IK_JOINT_HINGE) {
        d.joints.back().parentFrame = d.joints.back().childFrame = e.bone < 10 ? knee : elbow;
      }
      d.masses.push_back(FbIkFixtureMass(e.bone, e.mass, e.offsetY));
      ++link;
    }
    return d;
  }();
  return data;
}

// The actor's settings.
inline FbIkTreeSettings FbIkActorSettings() {
  return {-1.0f, 0.001f, {0.001f, 0.005f, 0.001f}, 0.5f, {0, 0, 0, 0}};
}

// The pose of a bone table: locals from the table, parents from it, every
// world transform to be derived.
inline void FbIkSetPoseFromBones(CPose* pose, const std::vector<IkSkeletonBone>& bones) {
  std::vector<S_BONE_TRANSFORM> locals;
  std::vector<int32_t> parents;
  for (const IkSkeletonBone& b : bones) {
    const float s = std::sin(b.angle * 0.5f);
    locals.push_back({{b.x, b.y, b.z, 0.0f},
                      {b.ax * s, b.ay * s, b.az * s, std::cos(b.angle * 0.5f)},
                      {1.0f, 1.0f, 1.0f, 1.0f}});
    parents.push_back(b.parent);
  }
  pose->SetLocalTransforms(locals.data(), parents.data());
}

}  // namespace hxgl::test
