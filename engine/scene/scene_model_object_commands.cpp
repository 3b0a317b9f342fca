// The model-object command table.
//
//   1. The stack object and the pose.
//   2. Skeleton commands.
//   3. Pose commands.
//   4. The table.

#include "engine/scene/scene_model_object_commands.h"

#include <algorithm>
#include <span>

#include "engine/core/math/vector4.h"
#include "engine/scene/curve_motion.h"
#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"
#include "engine/scene/skin_palette.h"

namespace hxgl {
namespace {

using Object = S_TEMP_MODEL_OBJECT;

// --- 1. The stack object and the pose ---

CModelObject StackObject(const Object* t) {
  // The copy is made through an unchecked cast and dereference, so modelInstance must point at a
  // live CModelObject. The mesh group, parent and attach node below are set on the copy alone,
  // which leaves the producer's object as it was.
  CModelObject object(*static_cast<const CModelObject*>(t->modelInstance));
  object.meshGroup = t->skeletonIndex;
  object.SetParent(static_cast<CModelObject*>(t->attachment));
  // The channel marks no attachment node with 0xFFFF, the model object with -1. Node 0 stays 0 and
  // remains a real node.
  object.attachNode = t->attachmentNodeIndex == 0xFFFF ? -1 : t->attachmentNodeIndex;
  return object;
}

// A view, not a copy: records written through it land in the item's own buffer, which must hold
// one for each bone a command reaches.
S_POSE_RECORD* PoseOf(const Object* t) { return reinterpret_cast<S_POSE_RECORD*>(t->pose); }

// Nothing checks these casts. The command alone decides whether a motion is read as curves or as
// compressed data, so the producer must pair each command with the matching kind.
const S_CURVE_MOTION* Curves(const void* motion) { return static_cast<const S_CURVE_MOTION*>(motion); }
const CMotionData2* Compressed(const void* motion) { return static_cast<const CMotionData2*>(motion); }
const uint8_t* Selectors(const void* table) { return static_cast<const uint8_t*>(table); }

// Runs fn on the item's pose buffer, seen through the stack object.
template <typename Fn>
void OnPose(const Object* t, Fn fn) {
  // The pose buffer stores the address of this local object, so fn must finish with both before it
  // returns and keep neither pointer.
  const CModelObject o = StackObject(t);
  const S_POSE_BUFFER pose{&o, PoseOf(t)};
  fn(&pose);
}

// --- 2. Skeleton commands ---

void BlendMotionsMasked(Object* t, const BlendMotionsMaskedArgs& a) {
  // The copy dies when the command returns, so a lasting result has to be written to storage the
  // object points to, not to its own members.
  CModelObject o = StackObject(t);
  BlendCurveSetsSelected(Curves(a.motionA), &o, a.trackSetA, a.trackSetB, Selectors(a.boneTable),
                         Curves(a.motionB), a.timeA, a.timeB, a.weight);
}

void BlendMotions(Object* t, const BlendMotionsArgs& a) {
  CModelObject o = StackObject(t);
  // Both track sets go in ahead of motion B: the order is not motion, set, motion, set.
  BlendCurveSetsToMatrices(&o, Curves(a.motionA), a.trackSetA, a.trackSetB, Curves(a.motionB), a.timeA,
                           a.timeB, a.weight);
}

void BlendCompressedMotions(Object* t, const BlendCompressedMotionsArgs& a) {
  CModelObject o = StackObject(t);
  CMotionData2::BlendToLocalMatrices(&o, Compressed(a.motionA), Compressed(a.motionB), a.timeA, a.timeB,
                                     a.weight);
}

void SampleTrackSet(Object* t, const SampleTrackSetArgs& a) {
  CModelObject o = StackObject(t);
  ApplyCurveSetToMatrices(Curves(a.motion), &o, a.trackSet, a.time);
}

void ApplyToSkeleton(Object* t, const MotionTimeArgs& a) {
  CModelObject o = StackObject(t);
  CMotionData2::ApplyToSkeleton(Compressed(a.motion), &o, a.time);
}

void BuildLocal(Object* t) {
  // No motion or pose is passed, so the matrices come from the object alone; commands 11 and 12
  // hand over the item's pose as well.
  CModelObject o = StackObject(t);
  BuildLocalBoneMatrices(&o);
}

void UpdateWorld(Object* t, const UpdateSkeletonWorldArgs& a) {
  CModelObject o = StackObject(t);
  UpdateSkeletonWorld(static_cast<const S_MATRIX44*>(a.rootMatrix), &o);
}

void MultiplyBones(Object* t, const MultiplyBoneMatricesArgs& a) {
  // Modes -1 and 3, for example, return here before a copy is built, leaving the bone matrices
  // untouched.
  if (a.mode < 0 || a.mode > 2) return;
  CModelObject o = StackObject(t);
  CombineBoneMatrices(a.mode, &o, static_cast<const S_MATRIX44*>(a.matrices));
}

void BuildPalette(Object* t, const SkinPaletteArgs& a) {
  CModelObject o = StackObject(t);
  if (a.paletteTarget != nullptr) {
    // The target arrives as a bare pointer and takes its length from the copy's current buffer: if
    // that holds 480 floats, the target must have room for 480 too.
    o.SetPaletteBuffer(std::span<float>(static_cast<float*>(a.paletteTarget), o.GetPaletteBuffer().size()));
  }
  // The palette builder receives nothing but the object, so the target and the skinning options
  // must both be set before it runs.
  o.SetSkinning(a.optionA, a.optionB);
  BuildSkinPalette(&o);
}

void BuildLocalFromPose(Object* t) {
  CModelObject o = StackObject(t);
  BuildLocalBoneMatricesFromPose(&o, PoseOf(t));
}

void BuildLocalFromAxisAnglePose(Object* t) {
  CModelObject o = StackObject(t);
  // Takes the same record type as command 11, and nothing here tells which form the rotations are
  // in. The caller must choose the builder that suits the commands that filled the pose.
  BuildLocalBoneMatricesFromAxisAnglePose(&o, PoseOf(t));
}

void SkeletonOverrides(Object* t, const OverrideTableArgs& a) {
  // The count is signed: without this test, -1 would become 4294967295 edits in the cast below.
  if (a.count <= 0) return;
  CModelObject o = StackObject(t);
  EditNodeMatrices(static_cast<uint32_t>(a.count), &o, static_cast<const S_NODE_MATRIX_EDIT*>(a.table));
}

// --- 3. Pose commands ---

void PoseBlendMasked(Object* t, const PoseBlendMaskedArgs& a) {
  // Capturing by reference is sound because OnPose runs the lambda before it returns.
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    ApplyCurveSetSelected(pose, a.trackSet, Selectors(a.boneTable), Curves(a.motion), a.time, a.weight);
  });
}

void PoseBlend(Object* t, const PoseBlendArgs& a) {
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    BlendCurveSetIntoPose(pose, a.trackSet, Curves(a.motion), a.time, a.weight);
  });
}

void PoseApplyCompressed(Object* t, const CompressedWeightArgs& a) {
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    CMotionData2::BlendIntoAxisAnglePose(Compressed(a.motion), pose, a.time, a.weight);
  });
}

void PoseApplyCompressedMasked(Object* t, const CompressedMaskedArgs& a) {
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    CMotionData2::ApplyToPoseSelected(Compressed(a.motion), pose, Selectors(a.boneTable), a.time, a.weight);
  });
}

void PoseSampleTrackSet(Object* t, const SampleTrackSetArgs& a) {
  OnPose(t,
         [&](const S_POSE_BUFFER* pose) { ApplyCurveSetToPose(pose, a.trackSet, Curves(a.motion), a.time); });
}

void PoseApplyMotion(Object* t, const MotionTimeArgs& a) {
  OnPose(t,
         [&](const S_POSE_BUFFER* pose) { CMotionData2::ApplyToPose(pose, Compressed(a.motion), a.time); });
}

void PoseResetToBind(Object* t) {
  OnPose(t, [&](const S_POSE_BUFFER* pose) { ResetPoseToBind(pose); });
}

void PoseOverrides(Object* t, const OverrideTableArgs& a) {
  // Guards the same unsigned cast as in SkeletonOverrides; zero or a negative count leaves the
  // pose alone.
  if (a.count <= 0) return;
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    EditPoseRecords(static_cast<uint32_t>(a.count), pose, static_cast<const S_POSE_RECORD_EDIT*>(a.table));
  });
}

void PoseBlendCompressed(Object* t, const CompressedWeightArgs& a) {
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    CMotionData2::BlendIntoPose(Compressed(a.motion), pose, a.time, a.weight);
  });
}

void PoseApplyCompressedAt(Object* t, const MotionTimeArgs& a) {
  OnPose(t, [&](const S_POSE_BUFFER* pose) {
    CMotionData2::ApplyToAxisAnglePose(pose, Compressed(a.motion), a.time);
  });
}

void PoseNormaliseRotations(Object* t) {
  CModelObject o = StackObject(t);
  const S_MODEL_SKELETON* skeleton = o.GetSkeleton();
  if (skeleton == nullptr) return;
  S_POSE_RECORD* pose = PoseOf(t);
  // The smaller count bounds the loop: 80 active of 64 bones normalises 64 records, 40 active of
  // 64 only the first 40.
  const uint32_t n = std::min<uint32_t>(skeleton->activeBoneCount, skeleton->boneCount);
  // A rotation too short to have a direction is left as it is.
  for (uint32_t b = 0; b < n; ++b) Vec4SafeNormalize(&pose[b].rotation, &pose[b].rotation);
}

uint32_t BoneCount(const Object* t) {
  const CModelObject o = StackObject(t);
  const S_MODEL_SKELETON* skeleton = o.GetSkeleton();
  // Reports the full bone count, not the active one, and 0 when there is no skeleton.
  return skeleton == nullptr ? 0 : skeleton->boneCount;
}

// The unnamed argument is ignored. Unlike command 10, this sets neither palette target nor
// skinning, so the copy keeps what the producer's object had.
void RebuildPaletteMatrices(Object* t, void*) {
  CModelObject o = StackObject(t);
  BuildSkinPaletteMatrices(&o);
}

}  // namespace

// --- 4. The table ---

const ModelObjectCommands& SceneModelObjectCommands() {
  // Entries are matched by position, and the numbers beside them are command numbers, not indices:
  // command 16 is the thirteenth entry. Keep the null entries, or all later ones shift. Several
  // entries share a signature, such as commands 21 and 28, so swapping them would still compile.
  static const ModelObjectCommands table = {
      BlendMotionsMasked,           // 1
      BlendMotions,                 // 2
      BlendCompressedMotions,       // 3
      SampleTrackSet,               // 4
      ApplyToSkeleton,              // 5
      BuildLocal,                   // 6
      UpdateWorld,                  // 7
      nullptr,                      // 8
      MultiplyBones,                // 9
      BuildPalette,                 // 10
      BuildLocalFromPose,           // 11
      BuildLocalFromAxisAnglePose,  // 12
      SkeletonOverrides,            // 16
      nullptr,                      // 17
      PoseBlendMasked,              // 19
      PoseBlend,                    // 20
      PoseApplyCompressed,          // 21
      PoseApplyCompressedMasked,    // 22
      PoseSampleTrackSet,           // 23
      PoseApplyMotion,              // 24
      PoseResetToBind,              // 25
      PoseOverrides,                // 26
      PoseBlendCompressed,          // 28
      PoseApplyCompressedAt,        // 29
      PoseNormaliseRotations,       // 30
      BoneCount,
      RebuildPaletteMatrices,
  };
  return table;
}

}  // namespace hxgl
