#pragma once
// CActFuncModelIk: a function object that a model template inherits; it
// plants the actor's feet on the ground. `Setup` makes the IK pose for the
// skeleton and writes the two leg chains (hip, knee, ankle, toe: bones 3,
// 5, 7, 25 and 4, 6, 8, 26) and the solver's parameters; every `ApplyLimbIk`
// loads the model's local pose into the IK pose, lets the engine's foot
// placement solve both legs against the ground the probe finds, and writes
// the pose back. The object owns one counted reference to the engine's IK
// set-up while its model is loaded, and the pose and its scratch from
// `Setup` to `Release`.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/physics/ik/fb_ik_foot_placement.h"
#include "game/actor/model/act_func_model_ik_base.h"

namespace hxgl {
class CPose;
class CSafeResource;
}  // namespace hxgl

// The leg chains' bones: hip, knee, ankle and end of the foot.
inline constexpr int32_t kLegIkBones[2][4] = {{3, 5, 7, 25}, {4, 6, 8, 26}};
// The knee bends about -Z of its own frame, from -3 pi / 4 to -0.2356.
inline constexpr float kLegIkKneeLower = -2.3561945f;
inline constexpr float kLegIkKneeUpper = -0.23561947f;

class CActFuncModelIk : public CActFuncModelIkBase {
 public:
  CActFuncModelIk() = default;
  ~CActFuncModelIk() override;
  CActFuncModelIk(const CActFuncModelIk&) = delete;
  CActFuncModelIk& operator=(const CActFuncModelIk&) = delete;

  // A pose of `boneCount` bones (a model set up before loses its pose
  // first), the chain and solver parameters, and `module` as the ground
  // probe's user data. Without a pose (no room, a bone count below 1) every
  // ApplyLimbIk does nothing.
  void Setup(int32_t a, int32_t boneCount, CActModuleModelBase* module) override;
  // Lowers the IK set-up's count by one (it destroys itself at zero) and
  // forgets it, and lets the pose and its scratch go; nothing without them.
  void Release() override;
  // Loads `skeleton` into the pose; starts the solver afresh when `force`
  // is set, `mode` differs from the last frame's or a start is pending
  // (the first frame after Setup), the start taking the measured ground
  // height unsmoothed; solves both legs placed by `placement`; writes the
  // pose back. False, with the skeleton as animated, without a pose, a
  // placement, or a skeleton with the pose's bones; or when the chains
  // cannot be started on this skeleton (they are started again next frame).
  bool ApplyLimbIk(const hxgl::S_MATRIX44* placement, const hxgl::S_POSE_BUFFER* skeleton, int32_t mode,
            bool force) override;

  // The ground under the foot at `origin`, searched downwards from 100
  // above it (the stage's ground height through the actor services). True,
  // with the foot target (x, ground, z), the up normal and the foot's
  // height above the ground in `outDistance`, when the ground lies no more
  // than `maxDistance` (the solver's step limit) above the foot; false for
  // higher ground and for an origin or limit that is not a number, so that
  // foot keeps its animated pose. `userData` is the model; the probe needs
  // nothing of it. Its form is the engine's FbIkGroundQuery.
  static bool ProbeGround(void* userData, const hxgl::S_VECTOR4* origin, const hxgl::S_VECTOR4* direction,
                          float maxDistance, float* outDistance, hxgl::S_VECTOR4* outPosition,
                          hxgl::S_VECTOR4* outNormal);

  hxgl::CSafeResource* resource = nullptr;
  hxgl::CPose* pose = nullptr;
  float blend = 1.0f;
  // The two leg chains and the model's up and forward axes.
  hxgl::FbIkFootPlacementDesc legs = {};
  // The solver's parameters. Its mode byte is the last frame's mode and
  // its snap byte the pending start (1 after Setup, 0 after an ApplyLimbIk).
  hxgl::FbIkFootPlacementSettings solver = {};
  // The engine's limb-solver state, started from the pose and `legs`.
  hxgl::FbIkFootPlacementState state;
  // The import's two blocks (bone transforms and parents), taken with the
  // pose so that no frame allocates.
  void* scratch = nullptr;
  uint32_t scratchBytes = 0;

 private:
  void DropPose();
};
