#pragma once
// The skeleton stages of a model object: pose buffers, local bone matrices,
// world bone matrices and the stretch weights of the model's extra nodes.
// The palettes that follow the world stage are in skin_palette.h.
//
//   1. The pose record and the pose buffer.
//   2. Poses and local matrices.
//   3. Edits.
//   4. World matrices.
//   5. Stretch weights and the axis-angle helpers.
//
// Every operation works in place on the object's bone matrix array (local
// matrices after the local stage, world matrices after the world stage)
// and touches the skeleton's active bones only, never more than the array
// holds. Node ids of edits go through the skeleton's node map; unmapped ids
// are skipped. None has an error result.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_object.h"

namespace hxgl {

// --- 1. The pose record and the pose buffer ---

// The layout of a bone record of the skeleton: scale, then the parent word
// (copied along from the bind record; the samplers write 0.0f there),
// rotation, translation. An axis-angle pose holds in `rotation` a vector
// whose direction is the axis and whose length the angle (w 0).
struct S_POSE_RECORD {
  S_VECTOR4 scale;
  S_VECTOR4 rotation;
  S_VECTOR4 translation;
};
static_assert(sizeof(S_POSE_RECORD) == 48);
static_assert(offsetof(S_POSE_RECORD, rotation) == 16);
static_assert(offsetof(S_POSE_RECORD, translation) == 32);
static_assert(sizeof(S_POSE_RECORD) == sizeof(S_MODEL_BONE));

// A pose buffer and the object whose skeleton it poses; `records` holds at
// least the skeleton's active bone count.
struct S_POSE_BUFFER {
  const CModelObject* object;
  S_POSE_RECORD* records;
};

// The bones poses and matrices are built for: the skeleton's active bones,
// no more than the object's bone array holds. 0 without a skeleton.
uint32_t ActiveBoneCount(const CModelObject& object);
// The bones a pose buffer holds records for: the skeleton's active bones,
// no more than its bone count. 0 for a null buffer, object, records or
// skeleton.
uint32_t PoseBoneCount(const S_POSE_BUFFER* pose);
// The bone a node id of the object's own skeleton names, or -1.
int32_t MapSkeletonNode(const S_MODEL_SKELETON* skeleton, uint32_t node);

// --- 2. Poses and local matrices ---

void ResetPoseToBind(const S_POSE_BUFFER* pose);
void BuildLocalBoneMatrices(CModelObject* object);
void BuildLocalBoneMatricesFromPose(CModelObject* object, const S_POSE_RECORD* pose);
void BuildLocalBoneMatricesFromAxisAnglePose(CModelObject* object, const S_POSE_RECORD* pose);

// Every active bone matrix M with the caller's G of the same index: 0,
// M = M x G; 1, the same on the 3 x 3 parts, translation cleared; 2,
// M = G x M; 3, M = G; 4, row 3 of M times row 3 of G per element. Other
// modes do nothing.
void CombineBoneMatrices(int32_t mode, CModelObject* object, const S_MATRIX44* matrices);
// One matrix by one combination mode; the rule of CombineBoneMatrices.
void CombineMatrix(int32_t mode, S_MATRIX44* m, const S_MATRIX44* g);

// --- 3. Edits ---

struct S_NODE_MATRIX_EDIT {
  uint16_t node;
  uint8_t operation;  // a CombineBoneMatrices mode
  const S_MATRIX44* matrix;
};

enum POSE_EDIT_ID : uint8_t {
  POSE_EDIT_SET_TRANSLATION = 1,
  POSE_EDIT_ADD_TRANSLATION = 2,
  POSE_EDIT_MUL_TRANSLATION = 3,
  POSE_EDIT_SET_SCALE = 4,
  POSE_EDIT_ADD_SCALE = 5,
  POSE_EDIT_MUL_SCALE = 6,
  POSE_EDIT_SET_ROTATION = 7,
  POSE_EDIT_ROTATE_AFTER = 8,   // rotation x value
  POSE_EDIT_ROTATE_BEFORE = 9,  // value x rotation
};

struct S_POSE_RECORD_EDIT {
  uint16_t node;
  uint8_t operation;  // POSE_EDIT_ID
  const S_VECTOR4* value;
};

void EditNodeMatrices(uint32_t count, CModelObject* object, const S_NODE_MATRIX_EDIT* edits);
// Translation and scale edits change x, y and z; rotation edits all four.
void EditPoseRecords(uint32_t count, const S_POSE_BUFFER* pose, const S_POSE_RECORD_EDIT* edits);
void ConvertPoseToAxisAngle(const S_POSE_BUFFER* pose);

// --- 4. World matrices ---

// Local to world, layer by layer, parents before children. Attached
// through the parent object when there is one; otherwise rooted at the
// object's root matrix pointer, or at `root` (identity when null), which
// is not kept. Objects with the scale flag use the scale-aware form, which
// keeps the row scales of every bone out of its children's rotations.
void UpdateSkeletonWorld(const S_MATRIX44* root, CModelObject* object);
// The same with one scale per bone: a child's translation is multiplied by
// its parent's scale first, and at the end rows 0..2 of every active
// bone's world matrix by the bone's own scale.
void UpdateSkeletonWorldScaled(const S_MATRIX44* root, CModelObject* object,
                               const S_VECTOR4* scales);

// The matrix an object hangs from: its root matrix pointer when set; null
// without a parent; else the parent's matrix the object's first layer is
// attached to in the world update: the parent's node `attachNode` through
// the parent's node map, or, with a negative attach node, the model's
// default attachment (the first layer root's parent word: bit 31 set, a
// node id through the map; clear, a bone index of the parent). Anything
// the parent's array does not hold reads its root matrix before bone 0.
const S_MATRIX44* AttachmentMatrixAddress(const CModelObject* object);

// --- 5. Stretch weights and the axis-angle helpers ---

// One weight {w, 0, 0, 0} per extra node record into the object's
// stretch weights: 1 at or below the rest length, 0 at or beyond the
// maximum, linear between. With the maximum equal to the rest length the
// weight is 1 up to it and 0 beyond.
void ComputeStretchWeights(CModelObject* object);

// Below this length a rotation vector has no axis.
inline constexpr float kAxisAngleEpsilon = 1.1920929e-05f;

// The quaternion of an axis-angle vector.
S_VECTOR4 AxisAngleToQuat(const S_VECTOR4& v);
// The axis-angle vector of a quaternion, w 0.
S_VECTOR4 QuatToAxisAngleVector(const S_VECTOR4& q);
// The rotation about v / |v| by |v|; identity for a vector without axis.
S_MATRIX44 AxisAngleToMatrix(const S_VECTOR4& v);

}  // namespace hxgl
