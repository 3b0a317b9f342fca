#pragma once
// The bone tables of the IK tests' skeletons (see ik_skeleton_fixture.h for
// the bones' names): parent, offset from the parent and a small rotation.

#include <cstdint>
#include <vector>

namespace hxgl::test {

// Parent and offset of one bone of a test skeleton; the rotation is a turn
// of `angle` about (ax, ay, az).
struct IkSkeletonBone {
  int32_t parent;
  float x, y, z;
  float ax, ay, az, angle;
};

inline const std::vector<IkSkeletonBone>& IkArmBones() {
  static const std::vector<IkSkeletonBone> bones = {
      {-1, 0.2f, 1.4f, 0.0f, 0, 0, 1, 0.3f},
      {0, 0.0f, -0.3f, 0.0f, 1, 0, 0, 0.5f},
      {1, 0.0f, -0.25f, 0.0f, 0, 1, 0, 0.2f},
  };
  return bones;
}

inline const std::vector<IkSkeletonBone>& IkHumanoidBones() {
  static const std::vector<IkSkeletonBone> bones = {
      {-1, 0.0f, 0.0f, 0.0f, 0, 1, 0, 0.1f},      // 0 root
      {0, 0.0f, 1.0f, 0.0f, 1, 0, 0, 0.05f},      // 1 pelvis
      {1, 0.0f, 0.1f, 0.0f, 1, 0, 0, -0.05f},     // 2 spine
      {1, 0.1f, -0.05f, 0.0f, 0, 0, 1, 0.1f},     // 3 left thigh
      {1, -0.1f, -0.05f, 0.0f, 0, 0, 1, -0.1f},   // 4 right thigh
      {3, 0.0f, -0.45f, 0.0f, 1, 0, 0, 0.2f},     // 5 left shin
      {4, 0.0f, -0.45f, 0.0f, 1, 0, 0, 0.25f},    // 6 right shin
      {5, 0.0f, -0.42f, 0.0f, 1, 0, 0, -0.2f},    // 7 left foot
      {6, 0.0f, -0.42f, 0.0f, 1, 0, 0, -0.15f},   // 8 right foot
      {2, 0.0f, 0.15f, 0.0f, 0, 1, 0, 0.05f},     // 9 spine 2
      {9, 0.0f, 0.15f, 0.0f, 0, 1, 0, -0.05f},    // 10 chest
      {10, 0.0f, 0.12f, 0.0f, 1, 0, 0, 0.1f},     // 11 neck
      {11, 0.0f, 0.1f, 0.02f, 1, 0, 0, -0.1f},    // 12 head
      {10, 0.05f, 0.1f, 0.0f, 0, 0, 1, 0.2f},     // 13 left clavicle
      {10, -0.05f, 0.1f, 0.0f, 0, 0, 1, -0.2f},   // 14 right clavicle
      {13, 0.15f, 0.0f, 0.0f, 0, 0, 1, -1.2f},    // 15 left upper arm
      {14, -0.15f, 0.0f, 0.0f, 0, 0, 1, 1.2f},    // 16 right upper arm
      {15, 0.28f, 0.0f, 0.0f, 0, 1, 0, 0.3f},     // 17 left forearm
      {16, -0.28f, 0.0f, 0.0f, 0, 1, 0, -0.3f},   // 18 right forearm
      {17, 0.25f, 0.0f, 0.0f, 1, 0, 0, 0.1f},     // 19 left hand
      {18, -0.25f, 0.0f, 0.0f, 1, 0, 0, -0.1f},   // 20 right hand
      {19, 0.08f, 0.0f, 0.0f, 0, 0, 1, 0.4f},     // 21 left finger
      {20, -0.08f, 0.0f, 0.0f, 0, 0, 1, -0.4f},   // 22 right finger
      {19, 0.05f, -0.03f, 0.0f, 0, 1, 0, 1.0f},   // 23 left prop
      {20, -0.05f, -0.03f, 0.0f, 0, 1, 0, -1.0f}, // 24 right prop
      {7, 0.0f, -0.05f, 0.12f, 1, 0, 0, 0.3f},    // 25 left toe
      {8, 0.0f, -0.05f, 0.12f, 1, 0, 0, 0.3f},    // 26 right toe
  };
  return bones;
}

}  // namespace hxgl::test
