/*
 * Lays one overlay motion over the main one, with the overlay pointer as the switch: while it is
 * null the class behaves like the simple module. Play clears the overlay through CancelBlend, so
 * SetOverlayMotion has to follow Play.
 */
#include "game/actor/motion/act_module_motion_simple_inter.h"

#include "game/actor/motion/motion_sampling.h"
#include "game/actor/skeleton/skeleton_command_queue.h"

CActModuleMotionSimpleInter::~CActModuleMotionSimpleInter() = default;

void CActModuleMotionSimpleInter::ClearOverlay() {
  overlayMotion = nullptr;
  overlayFrame = -1.0f;
  overlayWeight = 0.0f;
}

void CActModuleMotionSimpleInter::Reset() {
  CActModuleMotionSimple::Reset();
  ClearOverlay();
}

void CActModuleMotionSimpleInter::Clear() {
  CActModuleMotionSimple::Clear();
  ClearOverlay();
}

void CActModuleMotionSimpleInter::SetOverlayMotion(const ActorMotionData* m, float atFrame, float weight) {
  overlayWeight = weight;
  overlayMotion = m;
  const float length = MotionLength(m);
  // With a length of 60, frame 75 becomes 60 and frame -1 becomes 0.
  overlayFrame = atFrame < 0.0f ? 0.0f : (atFrame > length ? length : atFrame);
}

void CActModuleMotionSimpleInter::EnqueueMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) {
  if (overlayMotion == nullptr) {
    CActModuleMotionSimple::EnqueueMotion(queue, skeleton);
    return;
  }
  // The order matters: main pose first, then the bone operation pair, then the overlay weighted
  // against that result.
  EnqueueApplyMotion(queue, skeleton, motion, frame);
  EnqueueBoneOpPair(queue, boneOpPair);
  EnqueueWeightedMotion(queue, skeleton, overlayMotion, overlayFrame, overlayWeight);
}
