/*
 * Turns 48-byte bone records into model-space transforms, supplies the matrix steps that work on
 * such transforms, and converts finished matrices back into parent-relative records. While bones
 * are built, rotation and accumulated scale are kept apart from the model matrix, so a child is
 * turned by its parent's pure rotation. The matrix steps share no state and touch only their
 * arguments. Matrices act on row vectors throughout: a local transform stands to the left of its
 * parent's and the position is row 3.
 */
#include "game/actor/model/rt_rig_program.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"

// Sections: bone records, the rig pose, the matrix steps, the write-back.

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// Used for lengths, squared lengths and scales alike. Each test asks whether the value is greater
// than this, so a NaN fails it as well and takes the same fallback as zero.
constexpr float kRigNearZero = 1.1920929e-5f;
constexpr float kRigDegreesPerRadian = 180.0f / 3.1415927f;

int32_t RigProgramIndex(RtRigProgramKind kind) { return kind == RtRigProgramKind::kA ? 0 : 1; }

// ---------------------------------------------------------- bone records

// Field offsets of a 48-byte bone record.
constexpr size_t kRecordScale = 0;
// The parent index sits where the scale's fourth float would be, so the scale has to be read and
// written as three floats.
constexpr size_t kRecordParent = 12;
constexpr size_t kRecordRotation = 16;
constexpr size_t kRecordTranslation = 32;

struct RigBoneRecord {
  S_VECTOR4 scale;  // w unused
  int32_t parent;
  S_VECTOR4 rotation;
  S_VECTOR4 translation;  // w carried unchanged
};

RigBoneRecord ReadRigBone(const void* target, int32_t bone) {
  // Bone 9 starts at byte 432 (9 x 48). The index is not checked here, so callers must keep it
  // inside the target's bone count.
  const uint8_t* at = static_cast<const uint8_t*>(target) + static_cast<size_t>(bone) * kRtRigBoneRecordBytes;
  RigBoneRecord r;
  float scale[3];
  // Copying the bytes keeps the reads valid whatever the alignment of the target block.
  memcpy(scale, at + kRecordScale, sizeof scale);
  r.scale = {scale[0], scale[1], scale[2], 1.0f};
  memcpy(&r.parent, at + kRecordParent, sizeof r.parent);
  memcpy(&r.rotation, at + kRecordRotation, sizeof r.rotation);
  memcpy(&r.translation, at + kRecordTranslation, sizeof r.translation);
  return r;
}

// Scale, rotation and the translation's x, y, z; the parent word and the
// fourth translation float stay as they are.
void WriteRigBone(void* target, int32_t bone, const S_VECTOR4& scale, const S_VECTOR4& rotation,
                  const S_VECTOR4& translation) {
  uint8_t* at = static_cast<uint8_t*>(target) + static_cast<size_t>(bone) * kRtRigBoneRecordBytes;
  const float s[3] = {scale.x, scale.y, scale.z};
  memcpy(at + kRecordScale, s, sizeof s);
  memcpy(at + kRecordRotation, &rotation, sizeof rotation);
  const float t[3] = {translation.x, translation.y, translation.z};
  memcpy(at + kRecordTranslation, t, sizeof t);
}

// A parent index that names an earlier bone of the pose, else -1: a bone
// naming itself, a later bone or nothing is a root, so no walk can loop.
int32_t RigParentOf(const RigBoneRecord& r, int32_t bone) {
  return r.parent >= 0 && r.parent < bone ? r.parent : -1;
}

S_VECTOR4 RigUnitQuat(const S_VECTOR4& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A quaternion with no length, or one holding NaN or infinity, becomes the identity rotation
  // instead of spreading through the pose.
  if (!(length > kRigNearZero) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

float RigRowLength(const S_MATRIX44& m, int32_t k) {
  return std::sqrt(m.m[k][0] * m.m[k][0] + m.m[k][1] * m.m[k][1] + m.m[k][2] * m.m[k][2]);
}
float RigComponent(const S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The rotation rows of m divided by their lengths (a row without length
// becomes the identity's), translation 0.
S_MATRIX44 RigUnitRows(const S_MATRIX44& m, S_VECTOR4* lengths) {
  S_MATRIX44 out = {};
  float l[3];
  for (int32_t k = 0; k < 3; ++k) {
    l[k] = RigRowLength(m, k);
    if (l[k] > kRigNearZero) {
      for (int32_t j = 0; j < 3; ++j) out.m[k][j] = m.m[k][j] / l[k];
    } else {
      out.m[k][k] = 1.0f;
    }
  }
  out.m[3][3] = 1.0f;
  // The measured length goes out even for a row that was replaced, so a collapsed axis still
  // reports its near-zero scale while the rotation stays usable.
  if (lengths != nullptr) *lengths = {l[0], l[1], l[2], 1.0f};
  return out;
}

// v (x, y, z) turned by the 3x3 of m, as a row vector.
S_VECTOR4 RigTurn(const S_VECTOR4& v, const S_MATRIX44& m) {
  S_VECTOR4 out;
  hxgl::Vec3TransformNormal(&out, &m, &v);
  return {out.x, out.y, out.z, 0.0f};
}

// Serves as the inverse of a rotation, which holds only while the rows are unit length and at
// right angles; callers therefore pass turns with the scale already taken out. The position is
// dropped.
S_MATRIX44 RigTransposed3x3(const S_MATRIX44& m) {
  S_MATRIX44 out = {};
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) out.m[r][c] = m.m[c][r];
  }
  out.m[3][3] = 1.0f;
  return out;
}

// The model matrix of a turn, an accumulated scale and a position.
S_MATRIX44 RigModelMatrix(const S_MATRIX44& turn, const S_VECTOR4& scale, const S_VECTOR4& position) {
  S_MATRIX44 out = turn;
  for (int32_t k = 0; k < 3; ++k) {
    const float s = RigComponent(scale, k);
    // Scaling a whole row stretches along the bone's own axis, before the turn is applied. The
    // turn must come in unscaled, or the scale would count twice.
    for (int32_t j = 0; j < 3; ++j) out.m[k][j] *= s;
    out.m[k][3] = 0.0f;
  }
  hxgl::SetMatrixRow(&out, 3, {position.x, position.y, position.z, 1.0f});
  return out;
}

// ---------------------------------------------------------------- rig pose

void BuildRigBone(const void* target, int32_t bone, RtRigPose* pose) {
  // A parent shared by several children is worked out once. The flag also lets the write-back put
  // in a bone's new transform and have its children use that instead of the record.
  if (pose->built[bone] != 0) return;
  const RigBoneRecord r = ReadRigBone(target, bone);
  const int32_t parent = RigParentOf(r, bone);
  S_MATRIX44 local;
  const S_VECTOR4 q = RigUnitQuat(r.rotation);
  hxgl::QuatToMatrix(&local, &q);
  if (parent < 0) {
    pose->turn[bone] = local;
    pose->scale[bone] = r.scale;
    pose->model[bone] = RigModelMatrix(local, r.scale, r.translation);
  } else {
    // The parent has to be complete before its turn, scale and position are read below. Parents
    // have lower indexes, so the recursion ends at a root.
    BuildRigBone(target, parent, pose);
    const S_MATRIX44& pt = pose->turn[parent];
    const S_VECTOR4& ps = pose->scale[parent];
    hxgl::MatrixProduct(&pose->turn[bone], &local, &pt);
    pose->scale[bone] = {r.scale.x * ps.x, r.scale.y * ps.y, r.scale.z * ps.z, 1.0f};
    // The offset is stretched by the parent's accumulated scale and then turned. An offset of (2,
    // 0, 0) under an unturned parent of scale (3, 1, 1) lands 6 along x from the parent.
    const S_VECTOR4 offset =
        RigTurn({r.translation.x * ps.x, r.translation.y * ps.y, r.translation.z * ps.z, 0.0f}, pt);
    const S_VECTOR4 base = hxgl::MatrixRow(pose->model[parent], 3);
    pose->model[bone] =
        RigModelMatrix(pose->turn[bone], pose->scale[bone], {base.x + offset.x, base.y + offset.y, base.z + offset.z, 1.0f});
  }
  pose->built[bone] = 1;
}

}  // namespace

// Chooses the bones built directly. Others, such as 7 and 8, are built only when a chosen bone
// descends from them.
bool RtRigSelectsBone(RtRigProgramKind kind, int32_t bone) {
  const int32_t tail = kind == RtRigProgramKind::kA ? 84 : 83;
  const int32_t last = kRtRigPoseBones[RigProgramIndex(kind)] - 1;
  return (bone >= 0 && bone <= 6) || (bone >= 9 && bone <= 20) || (bone >= tail && bone <= last);
}

bool BuildRtRigPose(RtRigProgramKind kind, const void* target, int32_t boneCount, RtRigPose* pose) {
  const int32_t n = kRtRigPoseBones[RigProgramIndex(kind)];
  if (target == nullptr || pose == nullptr || boneCount < n) return false;
  // Clearing the flags is enough, since an entry counts only once its flag is set. An entry whose
  // flag is still 0 afterwards holds whatever was there before.
  memset(pose->built, 0, sizeof pose->built);
  for (int32_t bone = 0; bone < n; ++bone) {
    if (RtRigSelectsBone(kind, bone)) BuildRigBone(target, bone, pose);
  }
  return true;
}

// ------------------------------------------------------------ matrix steps

void RtRigDecompose(const S_MATRIX44* in, int32_t count, S_VECTOR4* scale, S_VECTOR4* rotation,
                    S_VECTOR4* translation) {
  for (int32_t i = 0; i < count; ++i) {
    S_VECTOR4 lengths;
    // The row lengths are taken out first because the quaternion conversion needs a pure rotation;
    // they become the scale.
    const S_MATRIX44 unit = RigUnitRows(in[i], &lengths);
    S_VECTOR4 q;
    hxgl::MatrixToQuat(&q, &unit);
    scale[i] = lengths;
    rotation[i] = RigUnitQuat(q);
    const S_VECTOR4 t = hxgl::MatrixRow(in[i], 3);
    translation[i] = {t.x, t.y, t.z, 0.0f};
  }
}

// Each stride is counted in vectors: 1 steps through an array, and 0 gives every output the same
// first entry.
void RtRigCompose(int32_t count, const S_VECTOR4* scale, int32_t scaleStride, const S_VECTOR4* rotation,
                  int32_t rotationStride, RtRigRotationForm form, const S_VECTOR4* translation,
                  int32_t translationStride, S_MATRIX44* out) {
  for (int32_t i = 0; i < count; ++i) {
    const S_VECTOR4& s = scale[i * scaleStride];
    const S_VECTOR4& r = rotation[i * rotationStride];
    const S_VECTOR4& t = translation[i * translationStride];
    S_VECTOR4 q = {0.0f, 0.0f, 0.0f, 1.0f};
    if (form == RtRigRotationForm::kAxisAngle) {
      const float squared = r.x * r.x + r.y * r.y + r.z * r.z;
      // The test is on the squared length, so an axis shorter than about 0.0035 gives no turn,
      // whatever the angle in w.
      if (std::fabs(squared) > kRigNearZero) {
        const float length = std::sqrt(squared);
        const S_VECTOR4 axis = {r.x / length, r.y / length, r.z / length, 0.0f};
        hxgl::QuatFromAxisAngle(&q, &axis, r.w);
      }
    } else {
      q = RigUnitQuat(r);
    }
    S_MATRIX44 turn;
    hxgl::QuatToMatrix(&turn, &q);
    out[i] = RigModelMatrix(turn, s, t);
  }
}

void RtRigComponentProduct(const S_VECTOR4* a, const S_VECTOR4* b, int32_t count, S_VECTOR4* out) {
  // The w comes from b unmultiplied, so swapping the two inputs can change the result.
  for (int32_t i = 0; i < count; ++i) out[i] = {a[i].x * b[i].x, a[i].y * b[i].y, a[i].z * b[i].z, b[i].w};
}

// Measures the rotation of inverse(p q) times c as Euler angles, scales them per axis and puts the
// resulting turn in front of p q, then applies d. With finite angles and gains of 0 the correction
// vanishes, offsets included, and the output is p q d.
void RtRigEulerGain(int32_t count, const S_MATRIX44* p, const S_MATRIX44* q, const S_MATRIX44* c,
                    const S_MATRIX44* d, const S_VECTOR4* gains, const S_VECTOR4* offsetFactors, S_MATRIX44* saved,
                    S_MATRIX44* out) {
  for (int32_t i = 0; i < count; ++i) {
    const S_MATRIX44 pq = hxgl::MatrixProductOf(p[i], q[i]);
    // Keeps the product as it was before the correction. The array is optional.
    if (saved != nullptr) saved[i] = pq;
    const S_MATRIX44 r = hxgl::MatrixProductOf(hxgl::MatrixInverseAffineOf(pq), c[i]);
    // Scale is removed before the angles are read, as it would distort them.
    const S_MATRIX44 unit = RigUnitRows(r, nullptr);
    S_VECTOR4 angles = {0.0f, 0.0f, 0.0f, 0.0f};
    hxgl::MatrixToEuler(&angles, &unit);
    angles = {angles.x * gains[i].x, angles.y * gains[i].y, angles.z * gains[i].z, 0.0f};
    S_MATRIX44 corrected;
    MakeEulerRotationMatrix(&corrected, &angles);
    if (offsetFactors != nullptr) {
      const S_VECTOR4& f = offsetFactors[i];
      // The shift uses the angles after the gains, in degrees, and the y and z factors pair with
      // the z and y angles: a z angle of 0.5 with f.y at 0.1 moves y by about 2.86. As the
      // correction stands left of p q, the shift runs along that frame's axes.
      corrected.m[3][0] += angles.x * kRigDegreesPerRadian * f.x;
      corrected.m[3][1] += angles.z * kRigDegreesPerRadian * f.y;
      corrected.m[3][2] += angles.y * kRigDegreesPerRadian * f.z;
    }
    out[i] = hxgl::MatrixProductOf(hxgl::MatrixProductOf(corrected, pq), d[i]);
  }
}

S_MATRIX44 RtRigSwing(const S_VECTOR4& from, const S_VECTOR4& to) {
  S_MATRIX44 out;
  const S_VECTOR4 none = {0.0f, 0.0f, 0.0f, 0.0f};
  // Start from no turn, which each early return hands back: for a vector without length, and for
  // parallel or opposite directions, whose cross product gives no axis.
  MatrixRotationAxis(&out, &none, 0.0f);
  const float lf = std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z);
  const float lt = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  if (!(lf > kRigNearZero) || !(lt > kRigNearZero)) return out;
  const S_VECTOR4 a = {from.x / lf, from.y / lf, from.z / lf, 0.0f};
  const S_VECTOR4 b = {to.x / lt, to.y / lt, to.z / lt, 0.0f};
  S_VECTOR4 axis;
  hxgl::Vec3Cross(&axis, &a, &b);
  if (!(hxgl::Vec3Length(&axis) > kRigNearZero)) return out;
  float dot = a.x * b.x + a.y * b.y + a.z * b.z;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
  // NaN.
  dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
  MatrixRotationAxis(&out, &axis, std::acos(dot));
  return out;
}

void RtRigAimCorrection(const S_MATRIX44& bone, const S_MATRIX44& parent, const S_VECTOR4& origin,
                        const S_VECTOR4& target, const S_VECTOR4& positiveGains, const S_VECTOR4& negativeGains,
                        bool mirrored, S_MATRIX44* out) {
  const S_VECTOR4 direction = {target.x - origin.x, target.y - origin.y, target.z - origin.z, 0.0f};
  // Row 0 is the bone axis being aimed. A target lying on the origin gives a direction without
  // length, so no swing.
  const S_MATRIX44 swing = RtRigSwing(hxgl::MatrixRow(bone, 0), direction);
  const S_MATRIX44 frame = RigUnitRows(parent, nullptr);
  const S_MATRIX44 back = RigTransposed3x3(frame);
  // The swing as the parent sees it: into the parent's frame and out.
  const S_MATRIX44 relative = hxgl::MatrixProductOf(hxgl::MatrixProductOf(frame, swing), back);
  S_VECTOR4 angles = {0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::MatrixToEuler(&angles, &relative);
  const float sign = mirrored ? -1.0f : 1.0f;
  // The gain is chosen by the sign of the angle, and mirroring swaps the choice: an x angle of 0.2
  // takes positiveGains.x, or negativeGains.x when mirrored. The angle's own sign is kept.
  auto gain = [&](float a, float positive, float negative) { return a * (sign * a >= 0.0f ? positive : negative); };
  angles = {gain(angles.x, positiveGains.x, negativeGains.x), gain(angles.y, positiveGains.y, negativeGains.y),
            gain(angles.z, positiveGains.z, negativeGains.z), 0.0f};
  S_MATRIX44 scaled;
  MakeEulerRotationMatrix(&scaled, &angles);
  // Undoes the change of frame made for the angles. With every gain at 1 and a parent whose axes
  // are at right angles, this is the original swing again.
  const S_MATRIX44 applied = hxgl::MatrixProductOf(hxgl::MatrixProductOf(back, scaled), frame);
  S_MATRIX44 result = hxgl::MatrixProductOf(bone, applied);
  // Multiplying on the right also swings the bone's position about the model origin, so the old
  // position is put back. The result is built in a local, which lets out be the same matrix as
  // bone.
  hxgl::SetMatrixRow(&result, 3, hxgl::MatrixRow(bone, 3));
  *out = result;
}

void RtRigSwingBlend(const S_VECTOR4& axisA, const S_VECTOR4& referenceA, const S_VECTOR4& axisB,
                     const S_VECTOR4& referenceB, const S_VECTOR4& position, S_MATRIX44* out) {
  S_VECTOR4 qa;
  S_VECTOR4 qb;
  const S_MATRIX44 a = RtRigSwing(axisA, referenceA);
  const S_MATRIX44 b = RtRigSwing(axisB, referenceB);
  hxgl::MatrixToQuat(&qa, &a);
  hxgl::MatrixToQuat(&qb, &b);
  // The average of two different unit quaternions is shorter than 1 and has to be normalised. If
  // the two cancel out, the mean becomes the identity.
  const S_VECTOR4 mean = RigUnitQuat(
      {0.5f * qa.x + 0.5f * qb.x, 0.5f * qa.y + 0.5f * qb.y, 0.5f * qa.z + 0.5f * qb.z, 0.5f * qa.w + 0.5f * qb.w});
  S_MATRIX44 turn;
  hxgl::QuatToMatrix(&turn, &mean);
  hxgl::SetMatrixRow(&turn, 3, {position.x, position.y, position.z, 1.0f});
  *out = turn;
}

// -------------------------------------------------------------- write-back

bool WriteBackRtRigBones(RtRigProgramKind kind, const S_MATRIX44* matrices, void* target, int32_t boneCount) {
  const int32_t index = RigProgramIndex(kind);
  const int32_t n = kRtRigPoseBones[index];
  if (matrices == nullptr || target == nullptr || boneCount < n) return false;
  // Every bone's model transform as the target has it now; each written
  // bone's entry then follows the matrix it was given, so a written child
  // is placed against its written parent.
  RtRigPose pose;
  // Parents are built from the target only when a written bone asks for them.
  memset(pose.built, 0, sizeof pose.built);
  const int32_t first = kRtRigFirstWrittenBone[index];
  for (int32_t k = 0; k < kRtRigWrittenBoneCount; ++k) {
    const int32_t bone = first + k;
    const S_MATRIX44& m = matrices[k];
    // Only the parent index of the old record is used; its scale, rotation and position are about
    // to be replaced.
    const RigBoneRecord r = ReadRigBone(target, bone);
    const int32_t parent = RigParentOf(r, bone);
    S_VECTOR4 lengths;
    const S_MATRIX44 world = RigUnitRows(m, &lengths);
    const S_VECTOR4 position = hxgl::MatrixRow(m, 3);
    S_MATRIX44 local = world;
    S_VECTOR4 scale = lengths;
    S_VECTOR4 translation = {position.x, position.y, position.z, 0.0f};
    if (parent >= 0) {
      // A parent written earlier in this loop is already marked as built, so this returns at once
      // and the new matrix is used. Going upwards by index matters here, since a parent's index is
      // below its child's.
      BuildRigBone(target, parent, &pose);
      const S_MATRIX44 back = RigTransposed3x3(pose.turn[parent]);
      const S_VECTOR4& ps = pose.scale[parent];
      const S_VECTOR4 base = hxgl::MatrixRow(pose.model[parent], 3);
      local = hxgl::MatrixProductOf(world, back);
      // A parent scale without length cannot be divided out: the part it
      // carries is kept as the bone's own.
      auto divide = [](float v, float by) { return std::fabs(by) > kRigNearZero ? v / by : v; };
      scale = {divide(lengths.x, ps.x), divide(lengths.y, ps.y), divide(lengths.z, ps.z), 1.0f};
      const S_VECTOR4 offset =
          RigTurn({position.x - base.x, position.y - base.y, position.z - base.z, 0.0f}, back);
      // The reverse of the placing in BuildRigBone: turn back first, then divide by the parent's
      // scale. A model offset of 6 along x under an unturned parent of scale 3 is stored as 2.
      translation = {divide(offset.x, ps.x), divide(offset.y, ps.y), divide(offset.z, ps.z), 0.0f};
    }
    S_VECTOR4 q;
    hxgl::MatrixToQuat(&q, &local);
    WriteRigBone(target, bone, scale, RigUnitQuat(q), translation);
    // Later children measure themselves against these entries, so they hold the model-space
    // values, with the full row lengths as scale, not the parent-relative ones just written.
    pose.model[bone] = m;
    pose.turn[bone] = world;
    pose.scale[bone] = lengths;
    pose.built[bone] = 1;
  }
  return true;
}
