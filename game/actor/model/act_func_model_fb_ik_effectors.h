#pragma once
// CActFuncModelFbIkEffectors: what the Common and Player full-body IK
// objects share: the reach (effector kind 8), the goal (kind 9) and the
// main goal that the action code sets through the model module, and the
// services over them. `kStoreZw` is Common's: a reach keeps the target's z
// and w and clears the two floats after them.

#include <cstdint>

#include "game/actor/model/act_func_model_fb_ik_base.h"

// The look goal of Common and Player: where the head (Common) or the upper
// body (Player) turns, and the blend of its weight.
enum FB_IK_LOOK_BLEND_ID : int32_t {
  FB_IK_LOOK_IDLE = 0,
  FB_IK_LOOK_FADING_OUT = 1,
  FB_IK_LOOK_FADED_OUT = 2,
  FB_IK_LOOK_FADING_IN = 3,
  FB_IK_LOOK_FADED_IN = 4,
};

inline constexpr float kFbIkLookSmallYaw = 0.000011920929f;
inline constexpr float kFbIkLookSmallPitch = 0.08726646f;  // 5 degrees

struct FbIkLookGoal {
  float yaw = 0.0f;    // radians
  float pitch = 0.0f;  // radians
  float other[2] = {0.0f, 0.0f};
  float pitchMax = 0.0f;
  float pitchMin = 0.0f;
  float blendMax = 1.0f;
  float blendWeight = 0.0f;
  int32_t blendState = FB_IK_LOOK_IDLE;  // FB_IK_LOOK_BLEND_ID
  float countdown = 0.0f;
  uint8_t valid = 0;  // a target is set (the goal's validity test)
  // Who looks and at what (IsFbIkLookIndex; a target of any other index is
  // the camera), and the last turn's yaw relative to the source's heading,
  // in (-pi, pi]. A source of no index leaves the look to SetLookTarget.
  int32_t source = -1;
  int32_t target = -1;
  float yawWord = 0.0f;
};

// One frame of the look's blend by `seconds`; false when this frame solves
// nothing (the fade-in just reached its end and the look goes idle).
bool StepFbIkLookBlend(FbIkLookGoal* look, float seconds);
// The target's angles into the goal, the pitch limited to its range; false
// when the angles are too small to solve (|yaw| <= 0.000011920929 and
// |pitch| < 5 degrees) or no target is set.
bool AimFbIkLook(FbIkLookGoal* look, float yaw, float pitch, float otherA, float otherB);

// Look sources and targets are actors (0..149) or event-scene objects
// (300..449); any other index names nothing.
inline constexpr int32_t kFbIkLookLastActor = 149;
inline constexpr bool IsFbIkLookIndex(int32_t index) {
  return (index >= 0 && index <= 149) || (index >= 300 && index <= 449);
}
// How far an actor target's point is raised above its position: to the
// head (150) while the game state asks for it, else to the body (20).
inline constexpr float FbIkLookTargetRaise(bool headHeight) { return headHeight ? 150.0f : 20.0f; }

// The resolved ends of a look: the source's point (its position, plus its
// head bone's translation when looking at the camera), the target's point
// and the source's heading about the vertical axis.
struct FbIkLookPoints {
  hxgl::S_VECTOR4 source{};
  hxgl::S_VECTOR4 target{};
  float facing = 0.0f;
};
// What a look goal receives: the Euler angles of the head's turn and the
// yaw relative to the heading, in (-pi, pi].
struct FbIkLookAim {
  hxgl::S_VECTOR4 angles{};
  float yaw = 0.0f;
};
// The turn from the source towards the target: yaw = atan2(d.x, d.z) and
// pitch = asin(-d.y) of the unit direction d (both 0 for a zero or
// non-finite direction); the rotation by -pitch about the heading's x axis,
// then turned by yaw - facing about the vertical, gives the angles.
void ComputeLookTarget(const FbIkLookPoints& points, FbIkLookAim* aim);
// The ends of a look by index: an actor's position and heading (its
// Position module), an event-scene object's (the demo actor record's
// position and the yaw of its rotation vector). An actor target is raised
// by FbIkLookTargetRaise; without a target the camera's eye is looked at
// from the source's position plus its head bone's translation in `pose`.
// FBIK_LOOK_NONE when the source names nothing or no camera is there,
// FBIK_LOOK_EMPTY when the source's actor slot is empty.
enum FB_IK_LOOK_RESOLVE_ID : int32_t {
  FBIK_LOOK_RESOLVED = 0,
  FBIK_LOOK_NONE = 1,
  FBIK_LOOK_EMPTY = 2,
};
FB_IK_LOOK_RESOLVE_ID ResolveFbIkLookPoints(int32_t source, int32_t target, hxgl::CPose* pose, int32_t headBone,
                                            FbIkLookPoints* out);

template <bool kStoreZw>
class CActFuncModelFbIkEffectors : public CActFuncModelFbIkBase {
 public:
  static constexpr bool kEffectorServices = true;

  void SetEffector(uint32_t partMask, int32_t, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra,
                   const hxgl::S_MATRIX44*) override {
    SetFbIkEffectorRecords(partMask, target, extra, kStoreZw, &reach, &goal, mainGoal);
  }
  void ReleaseEffector(uint32_t partMask, int32_t kind) override {
    ReleaseFbIkEffectorRecords(partMask, kind, &reach, &goal);
  }
  void SetFbIkGoal(const hxgl::S_VECTOR4* g, const hxgl::S_VECTOR4* offset) override {
    CopyFbIkGoal(g, offset, mainGoal);
  }
  void SetFbIkSubGoal(const hxgl::S_VECTOR4* g, const hxgl::S_VECTOR4* offset) override {
    CopyFbIkGoal(g, offset, reach.subGoal);
  }
  int32_t GetFbIkEffectorValue() override { return reach.valueB; }
  void ReparentBone(hxgl::CPose* pose, int32_t bone, int32_t parent) override {
    fbik::ReparentBone(this, pose, bone, parent);
  }

  // The look's target angles (set by the look-target computation).
  void SetLookTarget(float yaw, float pitch, float otherA, float otherB) {
    lookTarget[0] = yaw;
    lookTarget[1] = pitch;
    lookTarget[2] = otherA;
    lookTarget[3] = otherB;
    look.valid = 1;
  }
  void ClearLookTarget() { look.valid = 0; }
  // The look's angles from its source and target (ResolveFbIkLookPoints,
  // then the turn towards the target) into the look target, its relative
  // yaw into the goal; `pose` gives the head bone. A source whose actor
  // slot is empty clears the angles; a source of no index or a missing
  // camera changes nothing. True when the angles were computed.
  bool ComputeLookTarget(hxgl::CPose* pose, int32_t headBone) {
    FbIkLookPoints points;
    const FB_IK_LOOK_RESOLVE_ID found = ResolveFbIkLookPoints(look.source, look.target, pose, headBone, &points);
    if (found == FBIK_LOOK_EMPTY) {
      for (float& angle : lookTarget) angle = 0.0f;
      return false;
    }
    if (found != FBIK_LOOK_RESOLVED) return false;
    FbIkLookAim aim;
    ::ComputeLookTarget(points, &aim);
    SetLookTarget(aim.angles.x, aim.angles.y, aim.angles.z, aim.angles.w);
    look.yawWord = aim.yaw;
    return true;
  }

  FbIkEffectorRecord reach;
  FbIkGoalRecord goal;
  hxgl::S_VECTOR4 mainGoal[2] = {};
  FbIkLookGoal look;
  float lookTarget[4] = {};
};
