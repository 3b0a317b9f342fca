#pragma once
// The real-time rig programs' building blocks: the rig pose built from a
// job's saved pose, the matrix steps the two programs are made of, and the
// write-back of the rig bones into the saved pose.
//
// Sections: the rig pose, the matrix steps, the write-back.
//
// A saved pose is an array of 48-byte bone records in skeleton order:
// scale x, y, z (floats), the parent index (32-bit, negative for the
// root), rotation x, y, z, w, translation x, y, z and a fourth float the
// rig carries unchanged. Matrices are row-vector 4x4 (v x M, translation
// in row 3).
//
// A bone's model transform: its rotation is its local rotation followed
// by its parent's; its scale is its local scale times the parent's
// accumulated scale (component by component, so scale multiplies down the
// chain without shearing the children); its position is the parent's plus
// the local translation, scaled by the parent's accumulated scale and
// turned by the parent's rotation. The model matrix carries the rotation
// rows each multiplied by the matching accumulated scale component.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/rt_rig_context.h"

// Bones of the rig pose and the bones written back, per program.
inline constexpr int32_t kRtRigPoseBones[2] = {111, 110};
inline constexpr int32_t kRtRigFirstWrittenBone[2] = {85, 84};
inline constexpr int32_t kRtRigWrittenBoneCount = 26;
inline constexpr int32_t kRtRigBoneRecordBytes = 48;

// ------------------------------------------------------------- rig pose ---

// The model transforms of the rig pose: the model matrix of each bone
// built, and what the write-back needs of it.
struct RtRigPose {
  hxgl::S_MATRIX44 model[111];
  hxgl::S_MATRIX44 turn[111];  // accumulated rotation, translation 0
  hxgl::S_VECTOR4 scale[111];  // accumulated scale, w 1
  uint8_t built[111];          // computed (a selected bone or a parent of one)
};

// Whether the program's selection table marks `bone`: bones 0-6, 9-20 and
// 84-110 for A, 0-6, 9-20 and 83-109 for B.
bool RtRigSelectsBone(RtRigProgramKind kind, int32_t bone);

// Builds the model transforms of the selected bones among the first
// kRtRigPoseBones of `target` (`boneCount` records), parents first and
// each computed once. A bone whose parent is negative, not below its own
// index or outside the records is a root. False, with nothing built, for
// a null target or pose or fewer records than the program's pose bones.
bool BuildRtRigPose(RtRigProgramKind kind, const void* target, int32_t boneCount, RtRigPose* pose);

// --------------------------------------------------------- matrix steps ---

// For each of `count` matrices: the row lengths as the scale (w 1), the
// rows divided by their lengths as a unit quaternion (normalised again; a
// row without length leaves the identity rotation), row 3 as the
// translation (w 0).
void RtRigDecompose(const hxgl::S_MATRIX44* in, int32_t count, hxgl::S_VECTOR4* scale, hxgl::S_VECTOR4* rotation,
                    hxgl::S_VECTOR4* translation);

// How a compose step reads its rotations.
enum class RtRigRotationForm : int32_t {
  kQuaternion = 0,  // unit quaternions
  kAxisAngle = 1,   // x, y, z the axis (normalised first), w the angle
};

// `count` matrices from the scale, rotation and translation arrays; each
// array is read with a stride of 1 element or 0 (0 repeats the first). An
// axis whose squared length lies within 1.1920929e-5 of zero gives the
// identity rotation.
void RtRigCompose(int32_t count, const hxgl::S_VECTOR4* scale, int32_t scaleStride, const hxgl::S_VECTOR4* rotation,
                  int32_t rotationStride, RtRigRotationForm form, const hxgl::S_VECTOR4* translation,
                  int32_t translationStride, hxgl::S_MATRIX44* out);

// out[i] = (a.x b.x, a.y b.y, a.z b.z, b.w) for `count` vectors.
void RtRigComponentProduct(const hxgl::S_VECTOR4* a, const hxgl::S_VECTOR4* b, int32_t count, hxgl::S_VECTOR4* out);

// The Euler-gain correction of `count` bones. For bone i: R = inverse(P_i
// x Q_i) x C_i, its three rotation rows normalised, turned into Euler
// angles, each angle scaled by its gain (gains[i]: x, y, z) and R rebuilt
// from them; with `offsetFactors` (the 4-bone form) R's translation gains
// (a.x f.x, a.z f.y, a.y f.z) with a the scaled angles in degrees and f =
// offsetFactors[i]; without them R has no translation. out[i] = R x (P_i x Q_i) x D_i; `saved` (may be null)
// keeps P_i x Q_i.
void RtRigEulerGain(int32_t count, const hxgl::S_MATRIX44* p, const hxgl::S_MATRIX44* q, const hxgl::S_MATRIX44* c,
                    const hxgl::S_MATRIX44* d, const hxgl::S_VECTOR4* gains, const hxgl::S_VECTOR4* offsetFactors,
                    hxgl::S_MATRIX44* saved, hxgl::S_MATRIX44* out);

// The rotation that turns direction `from` onto `to` (both normalised
// first): about their cross product by the arc cosine of their dot
// product. The identity when either has no length or they are parallel.
hxgl::S_MATRIX44 RtRigSwing(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to);

// The aim correction of one chain: the swing of the bone's x axis (row 0
// of its model matrix) onto the direction from `origin` to `target`,
// expressed in the parent's frame (the unit rows of `parent`), turned into
// Euler angles, each angle scaled by positiveGains or negativeGains by its
// sign (the sign reversed for the mirrored chain), rebuilt and applied to
// the bone in model space; the bone keeps its position and row lengths.
void RtRigAimCorrection(const hxgl::S_MATRIX44& bone, const hxgl::S_MATRIX44& parent, const hxgl::S_VECTOR4& origin,
                        const hxgl::S_VECTOR4& target, const hxgl::S_VECTOR4& positiveGains,
                        const hxgl::S_VECTOR4& negativeGains, bool mirrored, hxgl::S_MATRIX44* out);

// The swing blend of one chain: the swings of axisA onto referenceA and
// of axisB onto referenceB as quaternions, averaged with weights 0.5 and
// normalised, placed at `position`.
void RtRigSwingBlend(const hxgl::S_VECTOR4& axisA, const hxgl::S_VECTOR4& referenceA, const hxgl::S_VECTOR4& axisB,
                     const hxgl::S_VECTOR4& referenceB, const hxgl::S_VECTOR4& position, hxgl::S_MATRIX44* out);

// ------------------------------------------------------------ write-back ---

// The rig bones' model matrices back into the target as local records:
// for kRtRigWrittenBoneCount bones from the program's first written bone,
// matrices[k] the model matrix of bone first + k. The parent's model
// transform is rebuilt from the target as BuildRtRigPose does; the local
// scale is the row lengths divided by the parent's accumulated scale, the
// rotation the normalised rows turned back by the parent's rotation, the
// translation the offset from the parent turned back and divided by the
// parent's scale. The parent index and the fourth translation float are
// kept. False, with nothing written, for a null argument or fewer records
// than the program's pose bones.
bool WriteBackRtRigBones(RtRigProgramKind kind, const hxgl::S_MATRIX44* matrices, void* target, int32_t boneCount);
