#pragma once
// CActFuncModelFbIkHorse: the full-body IK object of horses. It keeps the
// world matrix of the last frame without the held pose (part-mask bit 10
// clear), turned half about the vertical axis, and puts it back while the
// pose is held, and the control word its solve reads.

#include "game/actor/model/act_func_model_fb_ik_base.h"

// The turn a horse's solve makes towards `target` from its `yaw`: the
// difference wrapped once into (-pi, pi]; false (no turn) for a target of
// 2 pi.
bool FbIkHorseTurn(float target, float yaw, float* turn);
// (size - 1) x 0.48 + 1 for the horse's table size; 1 without a row.
float FbIkHorseSizeFactor(const float* size);
// The yaw of a world matrix (row vectors: its z row is the facing).
float FbIkYawOfWorld(const hxgl::S_MATRIX44& world);

// A damped spring that smooths one value of the horse's solve towards its
// target, one step of `step` seconds a frame.
struct FbIkSpringRecord {
  float target = 0.0f;
  float current = 0.0f;
  float velocity = 0.0f;
  float step = 0.016666668f;      // 1 / 60
  float stiffness = 0.8f;
  float damping = 0.17888544f;    // 0.2 x sqrt(0.8)
};
// One step: a spring at rest with its target away starts moving by the
// whole error, then velocity += stiffness x error - damping x velocity and
// current += velocity x step.
void StepFbIkSpring(FbIkSpringRecord* spring);

class CActFuncModelFbIkHorse : public CActFuncModelFbIkBase {
 public:
  static constexpr bool kControlServices = true;
  static constexpr bool kHoldsOrFinishes = true;

  // A horse's work pose hangs bone 11 under bone 2 while it solves.
  CActFuncModelFbIkHorse() { workBone = 11; }
  ~CActFuncModelFbIkHorse() override = default;

  // Bit 10 clear: stored = world turned by pi about y. Set: world = the
  // stored matrix turned back by pi, rebuilt from its Euler angles with the
  // first and third negated; the world's translation row stays.
  void ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) override;
  void SetFbIkControl(float x) override { control = x; }
  void ReparentBone(hxgl::CPose* pose, int32_t bone, int32_t parent) override {
    fbik::ReparentBone(this, pose, bone, parent);
  }

  // Two horse poses (work, source) and a horse tree from the pool.
  void Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object, CActModuleModelBase* module, int32_t a,
             int32_t direction, int32_t boneCount, int32_t linked) override;
  void Release() override;
  // A horse gives its tree and poses back whenever it is not held.
  void Finish() override;
  void Hold() override { Acquire(); }
  void Acquire() override;
  bool IsFbIkReady() override;
  // Flag 0x400: the body turns by the wrapped difference between the turn
  // limit (2 pi: none) and the horse's yaw over its four planted hooves.
  bool Solve(ActorSkeletonContext* context, const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world,
             const void* rootRecord, float turnLimit, float frame, float endFrame, uint32_t partMask,
             bool reset) override;
  // Also keeps the world matrix; `worldChanged` tells whether it moved.
  bool LoadPose(const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world, hxgl::IkScratchRegion* scratch,
                hxgl::CPose* pose, int32_t bone, int32_t parent) override;

  hxgl::S_MATRIX44 storedWorld{};
  float control = 0.0f;
  hxgl::S_MATRIX44 horseWorld{};
  hxgl::S_MATRIX44 previousWorld{};
  float turn = 0.0f;
  float sizeFactor = 1.0f;
  const float* size = nullptr;  // the horse's table size; null without a row
  uint8_t worldChanged = 0;
};
