#pragma once
// CActModuleMotionSimpleInter: the simple motion module with one overlay
// motion blended over the main one at a fixed weight (weapons with a rope
// or grip motion). The overlay stays until CancelBlend, Play, Reset or
// Clear.

#include "game/actor/motion/act_module_motion_simple.h"

class CActModuleMotionSimpleInter : public CActModuleMotionSimple {
 public:
  CActModuleMotionSimpleInter() = default;
  ~CActModuleMotionSimpleInter() override;

  void Reset() override;
  void Clear() override;
  void EnqueueMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) override;
  // The frame is clamped to [0, length(m)].
  void SetOverlayMotion(const ActorMotionData* m, float atFrame, float weight) override;
  bool IsCrossFading() override { return overlayMotion != nullptr; }
  float GetBlendRatio() override { return overlayWeight; }
  bool IsEnding(float dt) override { return overlayMotion == nullptr && CActModuleMotionSimple::IsEnding(dt); }
  void CancelBlend() override { ClearOverlay(); }

  const ActorMotionData* overlayMotion = nullptr;
  float overlayFrame = -1.0f;
  float overlayWeight = 0.0f;

 private:
  void ClearOverlay();
};
