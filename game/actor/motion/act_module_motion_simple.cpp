// Sections: life cycle, playback, skeleton commands and facial track, root
// motion, bone operations, shared helpers.

#include "game/actor/motion/act_module_motion_simple.h"

#include "engine/core/math/matrix44.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/motion/motion_sampling.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/skeleton/skeleton_command_queue.h"

// ------------------------------------------------------------- life cycle ---

CActModuleMotionSimple::~CActModuleMotionSimple() = default;

void CActModuleMotionSimple::Reset() {
  motion = nullptr;
  secondMotion = nullptr;
  facialTrack = nullptr;
  facialTarget = nullptr;
  frame = -1.0f;
  secondWeight = -1.0f;
  CActModuleMotionBase::Reset();
}

// The facial cursors keep their old values: ApplyFacialTrack ignores them while the track is null,
// and SetFacialTrack rewrites them when it accepts a new track.
void CActModuleMotionSimple::Clear() {
  frame = -1.0f;
  secondWeight = -1.0f;
  secondFrame = -1.0f;
  motion = nullptr;
  secondMotion = nullptr;
  facialTrack = nullptr;
  facialTarget = nullptr;
  CActModuleMotionBase::Clear();
}

void CActModuleMotionSimple::CopyToMotion(CActModuleMotionBase* other) {
  // Hands over the main motion, its frame and the model flag; the second motion and the facial
  // track stay behind. The copy is started as not looping.
  other->Play(motion, frame, false);
  other->SetModelFlag((flags & kModelFlag) != 0);
}

// --------------------------------------------------------------- playback ---

void CActModuleMotionSimple::Play(const ActorMotionData* m, float startFrame, bool loop) {
  // Virtual and empty in this class. Blending subclasses drop their blend here, so a blend has to
  // be set up after Play, not before it.
  CancelBlend();
  motion = m;
  // With a length of 60, a start frame of 130 becomes 10 when looping (two whole lengths removed)
  // and 60 when not.
  frame = WrapFrame(startFrame, MotionLength(m), loop);
}

void CActModuleMotionSimple::SetSecondMotion(const ActorMotionData* m, float weight, float startFrame) {
  // Weight and frame are stored as given; unlike in Play, the frame is neither wrapped nor
  // clamped.
  secondMotion = m;
  secondWeight = weight;
  secondFrame = startFrame;
}

void CActModuleMotionSimple::SetFacialTrack(const hxgl::CFaceSequenceData* track, const hxgl::CFaceData* target) {
  if (track == facialTrack || target == facialTarget) return;
  facialTrack = track;
  facialTarget = target;
  if (track == nullptr) return;
  for (uint32_t c = 0; c < hxgl::kFaceChannels; ++c) {
    // Each channel starts at key 0 with that key's duration. A channel without keys gets a
    // duration of 0, and its key array is not read.
    const hxgl::S_FACE_KEY* keys = track->KeyCount(c) > 0 ? track->Keys(c) : nullptr;
    facialCursor[c] = hxgl::S_FACE_CHANNEL_STATE{0, keys != nullptr ? keys[0].duration : 0u};
  }
}

// ---------------------------------------- skeleton commands, facial track ---

void EnqueueApplyMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton, const ActorMotionData* m,
                        float atFrame) {
  // The frame is converted to seconds while recording, so the command carries a finished time and
  // callers pass plain frames.
  RecordSkeletonCommand<CActMocOpEnqSkeletonApplyMotion>(queue, skeleton, m, ScaleByFrameStep(atFrame));
}

void EnqueueWeightedMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton, const ActorMotionData* m,
                           float atFrame, float weight) {
  RecordSkeletonCommand<CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp>(
      queue, skeleton, kDefaultBoneInterpolationTable, m, ScaleByFrameStep(atFrame), weight);
}

void EnqueueBoneOpPair(SkeletonCommandContext* queue, const ActorBoneOpDescriptor* pair) {
  // The count is fixed at 2, so a non-null pointer must lead to two descriptors in a row. Null
  // records nothing.
  if (pair != nullptr) RecordSkeletonCommand<CActMocOpEnqSkeletonApplyBoneOperationList>(queue, pair, 2u);
}

void CActModuleMotionSimple::EnqueueMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) {
  if (IsMotionLoaded(motion)) EnqueueApplyMotion(queue, skeleton, motion, frame);
}

void CActModuleMotionSimple::EnqueueSecondMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) {
  if (!IsMotionLoaded(secondMotion)) return;
  const float t = ScaleByFrameStep(secondFrame);
  // A weight of 0 or less, the default of -1 included, takes the plain apply below instead of an
  // interpolation with no effect.
  if (secondWeight > 0.0f) {
    RecordSkeletonCommand<CActMocOpEnqSkeletonApplyLinearInterpolateMotion>(queue, skeleton, secondMotion, t,
                                                                            secondWeight);
  } else {
    RecordSkeletonCommand<CActMocOpEnqSkeletonApplyMotion>(queue, skeleton, secondMotion, t);
  }
}

void CActModuleMotionSimple::ApplyFacialTrack(const hxgl::S_MODEL_SKELETON* skeleton, hxgl::S_POSE_RECORD* pose) {
  if (skeleton == nullptr || pose == nullptr || facialTrack == nullptr || facialTarget == nullptr) return;
  float clock = 0.0f;
  // The time grows as the clock falls: a clock of 150 gives 0 and a clock of 90 gives 2. Without a
  // running clock the track is held at time 0.
  const float time = GetActorServices().demoTalkClock(&clock) ? (150.0f - clock) / 30.0f : 0.0f;
  hxgl::ApplyFaceSequence(facialTrack, facialCursor, pose, skeleton, facialTarget, time);
}

// ------------------------------------------------------------ root motion ---

CActModuleModelBase* MotionModel(const CActModuleStatusBase* status) {
  if (status == nullptr || status->owner == nullptr) return nullptr;
  return status->owner->GetModel();
}

CActModuleModelBase* CActModuleMotionSimple::Model() const { return MotionModel(status); }

hxgl::S_VECTOR4 CActModuleMotionSimple::RootMotion(const ActorMotionData* m, float at) {
  // This default stands when there is no model or no model data. With x, y and z at 0,
  // PlaceRootMotion then adds no displacement to the motion position.
  hxgl::S_VECTOR4 r{0.0f, 0.0f, 0.0f, 1.0f};
  CActModuleModelBase* model = Model();
  if (model != nullptr && model->GetModelData() != nullptr) SampleRootTrack(&r, m, at);
  return r;
}

void CActModuleMotionSimple::PlaceAtOrigin(CActModulePositionBase* position) {
  // Copied first, so that the position and the collision vector receive the same value.
  const hxgl::S_VECTOR4 origin = *position->GetMotionPosition();
  position->Position = origin;
  position->SetCollisionVectorA(&origin);
}

void CActModuleMotionSimple::PlaceRootMotion(CActModulePositionBase* position, hxgl::S_VECTOR4 r) {
  // In place, the sideways and forward parts are dropped before the rotation is applied, so they
  // are cut along the motion's own axes and not the world's.
  if ((flags & kInPlace) != 0) {
    r.x *= 0.0f;
    r.z *= 0.0f;
  }
  hxgl::S_MATRIX44 placement;
  hxgl::MatrixFromEulerPosUnscaled(&placement, position->GetMotionPosition(), position->GetRotation());
  hxgl::S_VECTOR4 p;
  hxgl::Vec4Transform(&p, &placement, &r);
  position->Position = p;
  position->SetCollisionVectorA(&p);
}

void CActModuleMotionSimple::ApplyToPosition(CActModulePositionBase* position) {
  if ((flags & kRootLock) != 0) {
    PlaceAtOrigin(position);
    return;
  }
  PlaceRootMotion(position, RootMotion(motion, frame));
}

bool CActModuleMotionSimple::SampleRoot(hxgl::S_VECTOR4* out, const ActorMotionData* m, float at) {
  CActModuleModelBase* model = Model();
  // This exit leaves out unwritten, whereas SampleRootTrack fills it even when it returns false.
  // Callers that ignore the result must preset out.
  if (model == nullptr || model->GetModelData() == nullptr) return false;
  return SampleRootTrack(out, m, at);
}

void CActModuleMotionSimple::SampleBone(hxgl::S_VECTOR4* rotation, hxgl::S_VECTOR4* translation,
                                        const ActorMotionData* m, float at, int32_t bone) {
  // Zeroed because SampleBoneTransform presets just scale and translation; for a motion that is
  // not loaded, the rotation would otherwise be undefined.
  hxgl::S_POSE_RECORD record{};
  SampleBoneTransform(m, bone, &record, at);
  *rotation = record.rotation;
  *translation = hxgl::S_VECTOR4{record.translation.x, record.translation.y, record.translation.z, 1.0f};
}

// The result tells whether factor A was applied, not whether a height was found; out is written in
// either case, with 0 for a missing track.
bool CActModuleMotionSimple::SampleRootHeight(float* out, const ActorMotionData* m, float at) {
  *out = SampleRootHeightAt(m, at);
  CActModuleModelBase* model = Model();
  const bool scaled = model != nullptr && model->IsFlag10Set();
  if (scaled) *out *= model->GetFactorA();
  return scaled;
}

// -------------------------------------------------------- bone operations ---

namespace {

// The action whose node decides the body height: the actor's own, or, for
// the clones of the last clone slot (kinds 82-86), that of the officer
// they copy; none while such a clone has no live master.
CActModuleActionBase* BodyScaleAction(CActModuleStatusBase* status) {
  // Reads status without a null check. The caller gets here only after HeightFactors found a
  // model, and Model() yields none for a null status.
  CActDataBase* actor = status->owner;
  if (status->kind >= 82 && status->kind <= 86) {
    const auto* clone = dynamic_cast<const CActModuleStatusCloneUnit*>(status);
    actor = clone != nullptr ? clone->Master() : nullptr;
  }
  return actor != nullptr ? actor->GetAction() : nullptr;
}

}  // namespace

// Each factor needs two consents: this module's own flag and the matching flag of the model.
// Without a model both come out false.
bool CActModuleMotionSimple::HeightFactors(bool* a, bool* b) {
  CActModuleModelBase* model = Model();
  *a = model != nullptr && (flags & kModelFlag) != 0 && model->IsFlag10Set();
  *b = model != nullptr && (flags & kBodyScaleHeight) != 0 && model->IsFlag20Set();
  return *a || *b;
}

void CActModuleMotionSimple::AppendHeightCorrection(ActorBoneOpList* list, bool demoAdjust) {
  bool a = false;
  bool b = false;
  if (!HeightFactors(&a, &b)) return;
  CActModuleModelBase* model = Model();
  // GetFrame is virtual, so a blending subclass can supply its own frame here.
  float y = SampleRootHeightAt(motion, GetFrame(true));
  if (demoAdjust && GetActorServices().demoEventType() == 6) y -= 120.0f;
  float offset = 0.0f;
  // Adds the difference to the height, not the scaled height: factor 1.1 at height 100 gives +10.
  // Both factors work on the same y and their offsets add up, so 1.1 and 0.9 together cancel to 0.
  if (a) offset += (model->GetFactorA() - 1.0f) * y;
  if (b) {
    // The body factor comes from the node the actor's action stands in.
    CActModuleActionBase* action = BodyScaleAction(status);
    // Without an action, -1 makes BodyHeightScale return 1, which leaves the model's factor B to
    // act alone.
    const int32_t kind = action != nullptr ? action->GetNodeTableSelector() : -1;
    const int32_t node = action != nullptr ? action->GetNodeId() : -1;
    const float s = BodyHeightScale(kind, node, status->GetCharaId()) * model->GetFactorB();
    offset += (s - 1.0f) * y;
  }
  AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, offset, 0.0f, 0.0f}, 1, kBoneOpAddVector);
}

void CActModuleMotionSimple::CollectBoneOperations(ActorBoneOpList* list) {
  // The base module's operations go in first, the height correction behind them.
  CActModuleMotionBase::CollectBoneOperations(list);
  AppendHeightCorrection(list, true);
}

void CActModuleMotionSimple::AddMotionBoneOps(ActorBoneOpList* list) {
  if ((flags & kInPlace) != 0) {
    // Keeps bone 1's height and removes its x and z, the pose's counterpart to the axes
    // PlaceRootMotion drops for the actor.
    AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 1.0f}, 1, kBoneOpScaleTranslation);
  }
}
