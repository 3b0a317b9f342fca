// Sections: life cycle, blending, time, skeleton commands, root motion,
// bone operations.

#include "game/actor/motion/act_module_motion_inter.h"

#include "game/actor/core/act_module_model_base.h"
#include "game/actor/motion/motion_sampling.h"
#include "game/actor/skeleton/skeleton_command_queue.h"

namespace {

// A blend whose length is not positive is finished: ratio and weight 1.
float Quotient(float done, float total) { return total > 0.0f ? done / total : 1.0f; }
// For callers that need a weight within 0 to 1; CrossFadeWeights takes the unbounded Quotient and
// limits its own result.
float Ratio(float done, float total) {
  const float r = Quotient(done, total);
  return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

}  // namespace

// ------------------------------------------------------------- life cycle ---

CActModuleMotionInter::~CActModuleMotionInter() = default;

void CActModuleMotionInter::ClearBlend() {
  previous = MotionBlendTrack{};
  target = MotionBlendTrack{};
  blendDuration = -1.0f;
  blendElapsed = -1.0f;
  blendState = kBlendNone;
}

void CActModuleMotionInter::Reset() {
  ClearBlend();
  CActModuleMotion::Reset();
}

void CActModuleMotionInter::Clear() {
  ClearBlend();
  CActModuleMotion::Clear();
}

// Hands over one motion and frame, not the blend, so the receiver plays on without a fade.
void CActModuleMotionInter::CopyToMotion(CActModuleMotionBase* other) {
  if (IsBlendingIn()) {
    other->Play(target.motion, target.frame, false);
  } else {
    other->Play(motion, frame, false);
  }
  other->SetModelFlag((flags & kModelFlag) != 0);
}

// The inherited motion, frame and endFrame are left alone during a blend, so cancelling falls back
// to the motion that was playing before it began.
void CActModuleMotionInter::CancelBlend() {
  if (blendState == kBlendCrossFade || blendState == kBlendIn) ClearBlend();
}

// --------------------------------------------------------------- blending ---

void CActModuleMotionInter::CrossFadeTo(const ActorMotionData* m, float duration, float elapsed, float fromFrame,
                                        float toFrame) {
  // A fade begun during another starts from that fade's target. During a blend-in neither branch
  // runs, so previous stays the motion already being left.
  if (blendState == kBlendCrossFade) {
    previous = target;
  } else if (blendState == kBlendNone) {
    previous.motion = motion;
    previous.frame = frame;
    previous.endFrame = endFrame;
  }
  target.motion = m;
  target.frame = fromFrame;
  target.endFrame = ClampFrame(m, toFrame);
  blendElapsed = elapsed;
  // The duration is never shorter than the time already elapsed: duration 5 with elapsed 8 becomes
  // 8, a ratio of 1, and the next step of zero or more ends the fade.
  blendDuration = duration > elapsed ? duration : elapsed;
  blendState = kBlendCrossFade;
}

void CActModuleMotionInter::BlendInTo(const ActorMotionData* m, float fromFrame, float toFrame) {
  // A running blend-in is not restarted or redirected; the new request is dropped.
  if (blendState == kBlendIn) return;
  if (blendState == kBlendCrossFade) {
    target.followMotion = m;
    target.followLength = MotionLength(m);
    target.followFrame =
        target.followLength > 0.0f ? target.endFrame * target.frame / target.followLength : 0.0f;
    target.followFrom = fromFrame;
    // A negative toFrame makes both ends equal, so the value CrossFadeWeights interpolates between
    // them stays constant.
    target.followTo = toFrame >= 0.0f ? toFrame : fromFrame;
    // The fade runs on; its end starts the blend-in (switching at once would
    // drop the fade's weights and never play the follow motion).
    return;
  }
  previous.motion = motion;
  previous.frame = frame;
  previous.endFrame = endFrame;
  target.motion = m;
  target.frame = fromFrame;
  target.endFrame = toFrame;
  blendElapsed = fromFrame;
  blendDuration = toFrame - fromFrame;
  blendState = kBlendIn;
}

// ------------------------------------------------------------------- time ---

namespace {

// Frame and follow frame on; false once the track has reached its end.
bool AdvanceBlendTrack(MotionBlendTrack* track, float dt) {
  track->frame += dt;
  if (track->followLength > 0.0f) track->followFrame += dt * track->endFrame / track->followLength;
  return track->frame < track->endFrame;
}

}  // namespace

// While a blend runs the base Step is not called, so the blink timer stands still and the end of
// the motion is not reported.
bool CActModuleMotionInter::Step(float dt) {
  if (blendState == kBlendCrossFade) {
    // Only the elapsed time moves during a cross fade; this step leaves the frames of both tracks
    // where they were.
    blendElapsed += dt;
    if (blendElapsed < blendDuration) return false;
    const float over = blendElapsed - blendDuration;
    // Copied first because ClearBlend wipes target. With duration 10, elapsed 9 and dt 3, over is
    // 2 and the motion resumes 2 frames past the held frame.
    const MotionBlendTrack arrived = target;
    ClearBlend();
    frame = arrived.frame + over;
    motion = arrived.motion;
    endFrame = ClampFrame(arrived.motion, arrived.endFrame);
    // Must follow ClearBlend and the new motion and frame: BlendInTo then finds kBlendNone and
    // takes the arrived motion as its previous track.
    if (IsMotionLoaded(arrived.followMotion)) BlendInTo(arrived.followMotion, arrived.followFrom, arrived.followTo);
    return false;
  }
  if (blendState == kBlendIn) {
    // Both calls are made before the test, since joining them directly with && would skip the
    // previous track's advance once the target had ended. Whichever track ends first finishes the
    // blend.
    const bool targetRuns = AdvanceBlendTrack(&target, dt);
    const bool previousRuns = AdvanceBlendTrack(&previous, dt);
    if (targetRuns && previousRuns) return false;
    const ActorMotionData* arrived = target.motion;
    const float arrivedFrame = target.frame;
    CancelBlend();
    motion = arrived;
    frame = arrivedFrame;
    // The arrived motion now plays to its full length, not just to the frame where the blend-in
    // ended.
    endFrame = MotionLength(arrived);
    return false;
  }
  return CActModuleMotion::Step(dt);
}

float CActModuleMotionInter::GetFrame(bool adjusted) {
  // The adjusted frame counts back the fade time still to come: a target held at 20 with 4 frames
  // left reads 16, and reads 20 as the fade completes.
  if (blendState == kBlendCrossFade) return adjusted ? target.frame - (blendDuration - blendElapsed) : target.frame;
  if (blendState == kBlendIn) return target.frame;
  return frame;
}

float CActModuleMotionInter::GetBlendRatio() {
  if (blendState != kBlendCrossFade && blendState != kBlendIn) return 0.0f;
  return Ratio(blendElapsed, blendDuration);
}

// ------------------------------------------------------ skeleton commands ---

void CActModuleMotionInter::CrossFadeWeights(float* weightTarget, float* weightFollow) const {
  const float g = Quotient(blendElapsed, blendDuration);
  float h = 0.0f;
  if (IsMotionLoaded(target.motion)) {
    h = target.followFrom + Quotient(target.frame, target.endFrame) * (target.followTo - target.followFrom);
  }
  const float l = g * h;
  // With l = 1 nothing is left to share: a remainder of 0 (g = h = 1)
  // weighs 0, any other the whole (the quotient is unbounded).
  const float rest = 1.0f - l;
  // Dividing by rest makes m * (1 - l) equal the target's share g * (1 - h), allowing for a follow
  // motion blended on top. With g and h both 0.5, l is 0.25 and m is 0.25 / 0.75, a third; blended
  // in turn, that leaves previous 0.5, target 0.25 and follow 0.25. With h at 0, m is simply g.
  const float share = g * (1.0f - h);
  float m = rest != 0.0f ? share / rest : (share != 0.0f ? 1.0f : 0.0f);
  if (m > 1.0f) m = 1.0f;
  *weightTarget = m;
  *weightFollow = l;
}

void CActModuleMotionInter::EnqueueMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) {
  if (blendState == kBlendCrossFade) {
    float m = 0.0f;
    float l = 0.0f;
    CrossFadeWeights(&m, &l);
    // Queue order matters: the previous motion goes in unweighted as the base, the bone operation
    // pair follows it, and the target and its follow motion come after with the weights computed
    // for that order.
    EnqueueApplyMotion(queue, skeleton, previous.motion, previous.frame);
    if (IsMotionLoaded(previous.followMotion)) {
      EnqueueWeightedMotion(queue, skeleton, previous.followMotion, previous.followFrame, m);
    }
    EnqueueBoneOpPair(queue, boneOpPair);
    EnqueueWeightedMotion(queue, skeleton, target.motion, target.frame, m);
    if (IsMotionLoaded(target.followMotion)) {
      EnqueueWeightedMotion(queue, skeleton, target.followMotion, target.followFrame, l);
    }
    return;
  }
  if (blendState == kBlendIn) {
    EnqueueApplyMotion(queue, skeleton, previous.motion, previous.frame);
    // The weight is the target's own frame over its end frame, so a blend-in from frame 5 to 20
    // starts at 0.25 rather than 0.
    EnqueueWeightedMotion(queue, skeleton, target.motion, target.frame, Ratio(target.frame, target.endFrame));
    return;
  }
  CActModuleMotion::EnqueueMotion(queue, skeleton);
}

// ------------------------------------------------------------ root motion ---

void CActModuleMotionInter::ApplyToPosition(CActModulePositionBase* position) {
  if (blendState == kBlendNone) {
    CActModuleMotion::ApplyToPosition(position);
    return;
  }
  if ((flags & kRootLock) != 0) return;
  hxgl::S_VECTOR4 r{0.0f, 0.0f, 0.0f, 1.0f};
  if (blendState == kBlendCrossFade) {
    // A cross fade takes root motion from the target alone; the previous motion no longer
    // contributes.
    r = RootMotion(target.motion, target.frame);
  } else {
    const hxgl::S_VECTOR4 a = RootMotion(previous.motion, rootReferenceFrame);
    const hxgl::S_VECTOR4 b = RootMotion(previous.motion, previous.frame);
    // The previous motion counts as its displacement since rootReferenceFrame, the target as its
    // sampled root. If previous goes from x 3 to 5 and the target stands at 6, a weight of 0.5
    // gives 4, midway between 2 and 6.
    const hxgl::S_VECTOR4 d{b.x - a.x, b.y - a.y, b.z - a.z, b.w};
    const float length = MotionLength(target.motion);
    // BlendInTo does not clamp the end frame, so the target's frame can pass the motion's length;
    // sampling is held at that length.
    const hxgl::S_VECTOR4 e = RootMotion(target.motion, length < target.frame ? length : target.frame);
    float t = Ratio(target.frame, target.endFrame);
    if (t > 1.0f) t = 1.0f;
    hxgl::Vec4Lerp(&r, &d, &e, t);
  }
  PlaceRootMotion(position, r);
}

// -------------------------------------------------------- bone operations ---

void CActModuleMotionInter::CollectBoneOperations(ActorBoneOpList* list) {
  if (blendState != kBlendCrossFade) {
    CActModuleMotion::CollectBoneOperations(list);
    return;
  }
  bool a = false;
  bool b = false;
  if (!HeightFactors(&a, &b)) return;
  CActModuleModelBase* model = Model();
  // The height comes from the target only, matching the root motion used in a cross fade.
  const float y = SampleRootHeightAt(target.motion, target.frame);
  float offset = 0.0f;
  // Each factor adds its own difference from 1, and the two are summed, not multiplied: with y at
  // 50, factors 1.2 and 0.9 give 10 - 5 = 5. A factor of 1 adds nothing.
  if (a) offset += (model->GetFactorA() - 1.0f) * y;
  if (b) offset += (model->GetFactorB() - 1.0f) * y;
  AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, offset, 0.0f, 0.0f}, 1, kBoneOpAddVector);
}
