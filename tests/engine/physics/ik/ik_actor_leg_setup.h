#pragma once
// The actor's leg set-up for the foot placement, as the tests and the
// benchmark use it: the humanoid's legs in centimetres, the limb
// descriptor of one leg and the placement settings. The knee hinge is (-1, 0, 0), the axis the test skeletons'
// knees bend about (the actor's own skeleton uses (0, 0, -1)).

#include <cstdint>
#include <vector>

#include "engine/physics/ik/fb_ik_foot_placement.h"
#include "tests/engine/physics/ik/ik_skeleton_bones.h"

namespace hxgl::test {

// The humanoid in centimetres with both knees bent by 0.4 rad about their
// X axes (inside the actor's knee range): the ankles lie about 12 above
// bone 0, below the near distance. Legs 3 5 7 25 and 4 6 8 26.
inline std::vector<IkSkeletonBone> IkActorLegsBones() {
  std::vector<IkSkeletonBone> bones = IkHumanoidBones();
  for (IkSkeletonBone& b : bones) {
    b.x *= 100.0f;
    b.y *= 100.0f;
    b.z *= 100.0f;
  }
  bones[5].angle = 0.4f;
  bones[6].angle = 0.4f;
  return bones;
}

// Hip, knee, ankle and end of foot; `hinged` false selects the free foot
// turn (no reference axis).
inline FbIkLimbDesc IkActorLegDesc(const int32_t (&bones)[4], bool hinged = true) {
  FbIkLimbDesc desc = {};
  desc.referenceAxis = hinged ? S_VECTOR4{1, 0, 0, 0} : S_VECTOR4{0, 0, 0, 0};
  desc.turnAxis = {0, 0, 1, 0};
  desc.restNormal = {0, 1, 0, 0};
  desc.kneeHingeAxis = {-1, 0, 0, 0};
  desc.kneeLowerLimit = -2.3561945f;
  desc.kneeUpperLimit = -0.23561947f;
  desc.kneeFlag = 1;
  for (int32_t i = 0; i < 4; ++i) desc.bones[i] = bones[i];
  return desc;
}

// Mode `mode`, snap set, reference offset 0, weights 1.0 / 0.8 at 13 / 26,
// every rate 1.0, ray length 70.
inline FbIkFootPlacementSettings IkActorPlacementSettings(uint8_t mode, FbIkGroundQuery query,
                                                          void* userData) {
  return {mode, 1, 0.0f, 1.0f, 0.8f, 13.0f, 26.0f, 1.0f, 1.0f, 1.0f, 1.0f, query, 70.0f, userData};
}

}  // namespace hxgl::test
