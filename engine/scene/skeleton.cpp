// Skeleton stages.
//
//   1. Helpers: active bones, node mapping, rows.
//   2. Poses and local matrices.
//   3. Combination and edits.
//   4. World matrices: attach matrices, the plain and the scale-aware pass.
//   5. Stretch weights and the axis-angle helpers.

#include "engine/scene/skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "pf/dx.h"

namespace hxgl {
namespace {

// Turns a skeleton's bind or pose records into local matrices, lets callers edit the records or
// the matrices, then chains the matrices into world space. The object's bone array holds both
// forms in turn, so the world stage must run once after each local stage: a second run would take
// world matrices for local ones. Bones are stored parents first, layer after layer, which lets one
// forward walk finish a parent before its children read it. An attached object reads its parent's
// bone array, so the parent's world stage has to run first. Stretch weights are measured from node
// matrices and so belong after the world stage.
constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The scale of a record as the matrix builders want it (w is the parent
// word in bind records).
S_VECTOR4 ScaleOf(const S_VECTOR4& s) { return {s.x, s.y, s.z, 1.0f}; }

// Bit 0 of the word says whether record scales count; the bits above it hold the last layer index
// that RunWorldPass reads.
bool ScaledBones(const S_MODEL_SKELETON& skeleton) { return (skeleton.word & 1u) != 0; }

// Column 3 is left out, because the scale-aware pass stores accumulated scale there.
float RowLength(const S_MATRIX44& m, int r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// Rows 0..2 divided by their lengths, which go to `lengths`. A zero row
// stays zero rather than becoming non-finite.
void NormaliseRows(S_MATRIX44* m, float lengths[3]) {
  for (int r = 0; r < 3; ++r) {
    lengths[r] = RowLength(*m, r);
    const float inverse = lengths[r] > 0.0f ? 1.0f / lengths[r] : 0.0f;
    for (int c = 0; c < 3; ++c) m->m[r][c] *= inverse;
  }
}

S_MATRIX44 LocalFromRecord(const S_POSE_RECORD& record, bool scaled) {
  S_MATRIX44 m;
  // Without the scaled bit the record's scale is ignored altogether, even when it is not 1.
  if (scaled) {
    const S_VECTOR4 s = ScaleOf(record.scale);
    MatrixFromScaleQuatTrans(&m, &s, &record.rotation, &record.translation);
  } else {
    MatrixFromQuatTrans(&m, &record.rotation, &record.translation);
  }
  return m;
}

// A byte copy carries the parent word into scale.w with its bits unchanged. That w is not a usable
// number, which is why ScaleOf replaces it with 1 before any matrix is built.
S_POSE_RECORD BindRecord(const S_MODEL_BONE& bone) {
  S_POSE_RECORD r;
  std::memcpy(&r, &bone, sizeof r);
  return r;
}

}  // namespace

// --- 1. Helpers ---

uint32_t ActiveBoneCount(const CModelObject& object) {
  const S_MODEL_SKELETON* skeleton = object.GetSkeleton();
  // Returning 0 without a bone array is what lets the callers loop or compare against the count
  // without testing the array pointer themselves.
  if (skeleton == nullptr || object.GetBoneMatrices() == nullptr) return 0;
  // The smallest of three limits wins: 60 active bones, 64 in the skeleton and room for 50
  // matrices give 50.
  return std::min<uint32_t>(skeleton->activeBoneCount,
                            std::min<uint32_t>(skeleton->boneCount, object.GetBoneCount()));
}

// The object's matrix array plays no part here, since the records live in a buffer of their own
// and may be filled before any matrices exist.
uint32_t PoseBoneCount(const S_POSE_BUFFER* pose) {
  if (pose == nullptr || pose->object == nullptr || pose->records == nullptr) return 0;
  const S_MODEL_SKELETON* s = pose->object->GetSkeleton();
  return s == nullptr ? 0 : std::min<uint32_t>(s->activeBoneCount, s->boneCount);
}

// The result is only known to come from the map. It can still lie beyond the active bones, so
// callers that index an array must compare it with their own count.
int32_t MapSkeletonNode(const S_MODEL_SKELETON* skeleton, uint32_t node) {
  if (skeleton == nullptr || node >= skeleton->mapLength) return -1;
  const uint16_t bone = skeleton->nodeMap[node];
  return bone == kSceneNodeUnresolved ? -1 : bone;
}

// --- 2. Poses and local matrices ---

void ResetPoseToBind(const S_POSE_BUFFER* pose) {
  if (pose == nullptr || pose->object == nullptr || pose->records == nullptr) return;
  const S_MODEL_SKELETON* skeleton = pose->object->GetSkeleton();
  if (skeleton == nullptr) return;
  const uint32_t n = std::min<uint32_t>(skeleton->activeBoneCount, skeleton->boneCount);
  // One block copy is enough because a pose record and a bind bone have the same size and layout.
  // The parent words land in scale.w along with the rest.
  std::memcpy(pose->records, skeleton->bones, n * sizeof(S_POSE_RECORD));
}

void BuildLocalBoneMatrices(CModelObject* object) {
  if (object == nullptr) return;
  const uint32_t n = ActiveBoneCount(*object);
  if (n == 0) return;
  const S_MODEL_SKELETON& skeleton = *object->GetSkeleton();
  S_MATRIX44* bones = object->GetBoneMatrices();
  for (uint32_t b = 0; b < n; ++b) bones[b] = LocalFromRecord(BindRecord(skeleton.bones[b]), ScaledBones(skeleton));
}

// The pose must hold a record for every active bone and its rotations must still be quaternions;
// after ConvertPoseToAxisAngle the axis-angle variant has to be used instead.
void BuildLocalBoneMatricesFromPose(CModelObject* object, const S_POSE_RECORD* pose) {
  if (object == nullptr || pose == nullptr) return;
  const uint32_t n = ActiveBoneCount(*object);
  if (n == 0) return;
  const bool scaled = ScaledBones(*object->GetSkeleton());
  S_MATRIX44* bones = object->GetBoneMatrices();
  for (uint32_t b = 0; b < n; ++b) bones[b] = LocalFromRecord(pose[b], scaled);
}

void BuildLocalBoneMatricesFromAxisAnglePose(CModelObject* object, const S_POSE_RECORD* pose) {
  if (object == nullptr || pose == nullptr) return;
  const uint32_t n = ActiveBoneCount(*object);
  if (n == 0) return;
  const bool scaled = ScaledBones(*object->GetSkeleton());
  S_MATRIX44* bones = object->GetBoneMatrices();
  for (uint32_t b = 0; b < n; ++b) {
    S_MATRIX44 m = AxisAngleToMatrix(pose[b].rotation);
    if (scaled) {
      const S_VECTOR4 s = ScaleOf(pose[b].scale);
      MatrixScaleColumns(&m, &m, &s);
    }
    // Translation is written after the scaling step, so the bone's own scale never changes its
    // offset from the parent.
    m.m[3][0] = pose[b].translation.x;
    m.m[3][1] = pose[b].translation.y;
    m.m[3][2] = pose[b].translation.z;
    m.m[3][3] = 1.0f;
    bones[b] = m;
  }
}

// --- 3. Combination and edits ---

void CombineMatrix(int32_t mode, S_MATRIX44* m, const S_MATRIX44* g) {
  switch (mode) {
    case 0:
      MatrixProduct(m, m, g);
      break;
    case 1: {
      // Work on copies, so that the caller's G keeps its translation. Clearing column 3 and
      // setting the corner to 1 as well makes the product a pure 3 x 3 result with row 3 equal to
      // {0, 0, 0, 1}.
      S_MATRIX44 a = *m;
      S_MATRIX44 b = *g;
      for (int r = 0; r < 3; ++r) a.m[r][3] = b.m[r][3] = 0.0f;
      a.m[3][0] = a.m[3][1] = a.m[3][2] = b.m[3][0] = b.m[3][1] = b.m[3][2] = 0.0f;
      a.m[3][3] = b.m[3][3] = 1.0f;
      MatrixProduct(m, &a, &b);
      break;
    }
    case 2:
      MatrixProduct(m, g, m);
      break;
    case 3:
      *m = *g;
      break;
    case 4:
      // For example, row 3 {2, 3, 4, 1} times {10, 1, 0.5, 1} gives {20, 3, 2, 1}; rows 0..2 stay
      // as they are.
      for (int c = 0; c < 4; ++c) m->m[3][c] *= g->m[3][c];
      break;
    default:
      break;
  }
}

void CombineBoneMatrices(int32_t mode, CModelObject* object, const S_MATRIX44* matrices) {
  if (object == nullptr || matrices == nullptr) return;
  const uint32_t n = ActiveBoneCount(*object);
  S_MATRIX44* bones = object->GetBoneMatrices();
  for (uint32_t b = 0; b < n; ++b) CombineMatrix(mode, bones + b, matrices + b);
}

void EditNodeMatrices(uint32_t count, CModelObject* object, const S_NODE_MATRIX_EDIT* edits) {
  if (object == nullptr || edits == nullptr) return;
  const uint32_t n = ActiveBoneCount(*object);
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  // Edits run in list order on the live matrices, so several edits of one node build on each other
  // and their order matters.
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t bone = MapSkeletonNode(skeleton, edits[i].node);
    // A bad entry is skipped alone and the rest of the list still runs. The test against n covers
    // nodes mapped to bones that are not active.
    if (bone < 0 || static_cast<uint32_t>(bone) >= n || edits[i].matrix == nullptr) continue;
    CombineMatrix(edits[i].operation, object->GetBoneMatrices() + bone, edits[i].matrix);
  }
}

void EditPoseRecords(uint32_t count, const S_POSE_BUFFER* pose, const S_POSE_RECORD_EDIT* edits) {
  if (pose == nullptr || pose->object == nullptr || pose->records == nullptr || edits == nullptr) return;
  const S_MODEL_SKELETON* skeleton = pose->object->GetSkeleton();
  if (skeleton == nullptr) return;
  const uint32_t n = std::min<uint32_t>(skeleton->activeBoneCount, skeleton->boneCount);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t bone = MapSkeletonNode(skeleton, edits[i].node);
    const S_VECTOR4* v = edits[i].value;
    if (bone < 0 || static_cast<uint32_t>(bone) >= n || v == nullptr) continue;
    S_POSE_RECORD& r = pose->records[bone];
    // Applies one value to x, y and z: how 0 sets, 1 adds, 2 multiplies. The w is left alone
    // because in a scale it may hold the parent word.
    auto edit3 = [v](S_VECTOR4* target, int how) {
      float* t[3] = {&target->x, &target->y, &target->z};
      const float s[3] = {v->x, v->y, v->z};
      for (int k = 0; k < 3; ++k) *t[k] = how == 0 ? s[k] : how == 1 ? *t[k] + s[k] : *t[k] * s[k];
    };
    switch (edits[i].operation) {
      case POSE_EDIT_SET_TRANSLATION: edit3(&r.translation, 0); break;
      case POSE_EDIT_ADD_TRANSLATION: edit3(&r.translation, 1); break;
      case POSE_EDIT_MUL_TRANSLATION: edit3(&r.translation, 2); break;
      case POSE_EDIT_SET_SCALE: edit3(&r.scale, 0); break;
      case POSE_EDIT_ADD_SCALE: edit3(&r.scale, 1); break;
      case POSE_EDIT_MUL_SCALE: edit3(&r.scale, 2); break;
      case POSE_EDIT_SET_ROTATION: r.rotation = *v; break;
      // The rotation edits treat the record as a quaternion, so they must come before
      // ConvertPoseToAxisAngle. The value is not normalised here.
      case POSE_EDIT_ROTATE_AFTER: QuatMul(&r.rotation, &r.rotation, v); break;
      case POSE_EDIT_ROTATE_BEFORE: QuatMul(&r.rotation, v, &r.rotation); break;
      default: break;
    }
  }
}

// Converts in place and leaves no mark that it did. A second call would read the axis-angle
// vectors as quaternions and spoil the pose.
void ConvertPoseToAxisAngle(const S_POSE_BUFFER* pose) {
  if (pose == nullptr || pose->object == nullptr || pose->records == nullptr) return;
  const S_MODEL_SKELETON* skeleton = pose->object->GetSkeleton();
  if (skeleton == nullptr) return;
  const uint32_t n = std::min<uint32_t>(skeleton->activeBoneCount, skeleton->boneCount);
  for (uint32_t b = 0; b < n; ++b) pose->records[b].rotation = QuatToAxisAngleVector(pose->records[b].rotation);
}

// --- 4. World matrices ---

namespace {

// The parent's bone matrix for a bone index; bone -1 (its root matrix)
// for anything outside its array.
const S_MATRIX44* ParentBone(const CModelObject& parent, int32_t bone) {
  S_MATRIX44* bones = parent.GetBoneMatrices();
  if (bones == nullptr) return nullptr;
  // The bone array is tested first, so a parent without one yields null, which RunWorldPass
  // replaces by the identity.
  if (bone < 0 || bone >= parent.GetBoneCount()) return parent.GetRootMatrix();
  return bones + bone;
}

// An attach node of the object (a node id of the parent's skeleton; bit
// 31 cleared) or a layer root's parent word (a bone index of the parent
// when not negative, a node id with bit 31 cleared when negative).
const S_MATRIX44* ParentMatrix(const CModelObject& parent, int32_t word, bool isAttachNode) {
  const S_MODEL_SKELETON* skeleton = parent.GetSkeleton();
  if (word >= 0 && !isAttachNode) return ParentBone(parent, word);
  // Clearing bit 31 turns a word such as 0x80000005 into node 5, which then goes through the
  // parent's map. A word of -1 becomes 0x7FFFFFFF, which lies outside the map and so ends at the
  // root matrix.
  const uint32_t node = static_cast<uint32_t>(word) & 0x7FFFFFFFu;
  return ParentBone(parent, MapSkeletonNode(skeleton, node));
}

// The settings of one pass, all pointing at memory owned elsewhere. `bones` is input and output at
// once: entries before the current bone are already world, later ones still local. `scales`, when
// not null, needs an entry for every active bone.
struct WorldPass {
  CModelObject* object;
  const S_MODEL_SKELETON* skeleton;
  S_MATRIX44* bones;
  uint32_t active;
  const S_MATRIX44* root;  // rooted pass; null for the attached one
  const S_VECTOR4* scales;
  bool scaleAware;
};

// Where layer 0 hangs: the object's attach node when it has one, else the
// parent word of its first layer root (the model's default attachment); -1
// (the parent's root matrix) without a skeleton.
int32_t Layer0AttachWord(const CModelObject& object, const S_MODEL_SKELETON* skeleton) {
  if (object.attachNode >= 0) return object.attachNode;
  return skeleton == nullptr || skeleton->boneCount == 0 ? -1 : skeleton->bones[0].parent;
}

const S_MATRIX44* AttachMatrix(const WorldPass& pass, uint32_t layer, uint32_t layerRoot,
                               int32_t* layer0Node) {
  // A rooted pass hangs every layer from the same matrix and never looks at a parent, which is why
  // the parent may be dereferenced without a test below.
  if (pass.root != nullptr) return pass.root;
  const CModelObject& parent = *pass.object->GetParent();
  const int32_t attach = pass.object->attachNode;
  if (layer == 0) {
    *layer0Node = Layer0AttachWord(*pass.object, pass.skeleton);
    return ParentMatrix(parent, *layer0Node, attach >= 0);
  }
  // Without an attach node each later layer follows its own root's parent word; with one, all
  // layers share the node that layer 0 stored. Layer 0 therefore has to be resolved first.
  if (attach < 0) return ParentMatrix(parent, pass.skeleton->bones[layerRoot].parent, false);
  return ParentMatrix(parent, *layer0Node, true);
}

void MultiplyTranslation(S_MATRIX44* m, const S_VECTOR4& s) {
  m->m[3][0] *= s.x;
  m->m[3][1] *= s.y;
  m->m[3][2] *= s.z;
}

// World = local x parent for one bone; in the scale-aware pass the parent
// is kept with unit rows and its accumulated scale in column 3 of rows
// 0..2, which the end of the pass applies and clears.
void ChainBone(const WorldPass& pass, uint32_t b, const S_MATRIX44& parentWorld, int32_t parentBone) {
  S_MATRIX44 local = pass.bones[b];
  // Only the direct parent's scale is applied, because the parent's rows do not carry it until the
  // end of the pass. Layer roots pass -1 and are not affected.
  if (pass.scales != nullptr && parentBone >= 0) MultiplyTranslation(&local, pass.scales[parentBone]);
  if (!pass.scaleAware) {
    MatrixProduct(pass.bones + b, &local, &parentWorld);
    return;
  }
  float lengths[3];
  NormaliseRows(&local, lengths);
  // The parent's unit rows no longer stretch the child's offset, so the stored scale does it here.
  // With a parent scale of 2 in x, a local offset of 5 becomes 10.
  const S_VECTOR4 parentScale = {parentWorld.m[0][3], parentWorld.m[1][3], parentWorld.m[2][3], 1.0f};
  MultiplyTranslation(&local, parentScale);
  for (int r = 0; r < 3; ++r) local.m[r][3] = 0.0f;
  S_MATRIX44 parentUnit = parentWorld;
  // Column 3 must be 0 in both factors, or the stored scales would leak into the product and its
  // translation row.
  for (int r = 0; r < 3; ++r) parentUnit.m[r][3] = 0.0f;
  S_MATRIX44 world = MatrixProductOf(local, parentUnit);
  // Scale accumulates per row, apart from the rotation: a local length of 3 under a parent scale
  // of 2 stores 6. This avoids the shear that a non-uniform parent scale would give a rotated
  // child.
  world.m[0][3] = lengths[0] * parentScale.x;
  world.m[1][3] = lengths[1] * parentScale.y;
  world.m[2][3] = lengths[2] * parentScale.z;
  pass.bones[b] = world;
}

void RunWorldPass(const WorldPass& pass) {
  // The last layer index from bits 1..15 is held below the layer count; with no layers it is 0, so
  // the loop still runs once.
  const uint32_t lastLayer = std::min<uint32_t>((pass.skeleton->word >> 1) & 0x7FFFu,
                                                pass.skeleton->layerCount == 0 ? 0 : pass.skeleton->layerCount - 1u);
  int32_t layer0Node = -1;
  uint32_t b = 0;
  for (uint32_t layer = 0; layer <= lastLayer && b < pass.active; ++layer) {
    const uint32_t layerRoot = b;
    const S_MATRIX44* attach = AttachMatrix(pass, layer, layerRoot, &layer0Node);
    S_MATRIX44 attachMatrix = attach != nullptr ? *attach : kIdentity;
    if (pass.scaleAware) {
      float lengths[3];
      // The attach matrix is brought into the same split form as a finished bone, so ChainBone can
      // treat it like any parent. This works on a local copy and leaves the parent object's matrix
      // untouched.
      NormaliseRows(&attachMatrix, lengths);
      for (int r = 0; r < 3; ++r) attachMatrix.m[r][3] = lengths[r];
    }
    ChainBone(pass, layerRoot, attachMatrix, -1);
    // A skeleton without layer values is one layer of all its bones.
    const uint32_t descendants =
        pass.skeleton->layerCount == 0 ? pass.active - 1 : pass.skeleton->layers[layer];
    // Here `b` moves only when a descendant is left to handle. With layer values {2, 1} and 5
    // active bones, bone 0 is a root with descendants 1 and 2, then bone 3 is a root with
    // descendant 4.
    for (uint32_t d = 0; d < descendants && ++b < pass.active; ++d) {
      const int32_t parent = pass.skeleton->bones[b].parent;
      // Parents come first; a word that breaks the order keeps the bone at
      // the layer root rather than reading a matrix not yet made world.
      const int32_t p = parent >= 0 && static_cast<uint32_t>(parent) < b ? parent : static_cast<int32_t>(layerRoot);
      ChainBone(pass, b, pass.bones[p], p);
    }
    ++b;
  }
  // The split scale goes back into the rows only after the whole walk, since children read unit
  // rows and column 3 from their parents. Clearing column 3 makes the matrices affine again.
  if (pass.scaleAware) {
    for (uint32_t i = 0; i < pass.active; ++i) {
      for (int r = 0; r < 3; ++r) {
        const float s = pass.bones[i].m[r][3];
        for (int c = 0; c < 3; ++c) pass.bones[i].m[r][c] *= s;
        pass.bones[i].m[r][3] = 0.0f;
      }
    }
  }
  // Done last so that a bone's own scale changes its rows but is not inherited by its children's
  // rows. It must follow the step above, which still needs column 3 as scale.
  if (pass.scales != nullptr) {
    for (uint32_t i = 0; i < pass.active; ++i) {
      const float s[3] = {pass.scales[i].x, pass.scales[i].y, pass.scales[i].z};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) pass.bones[i].m[r][c] *= s[r];
      }
    }
  }
}

void UpdateWorld(const S_MATRIX44* root, CModelObject* object, const S_VECTOR4* scales) {
  if (object == nullptr) return;
  WorldPass pass{object, object->GetSkeleton(), object->GetBoneMatrices(), ActiveBoneCount(*object),
                 nullptr, scales, object->GetScaleFlag() != 0};
  if (pass.active == 0) return;
  // A parent takes precedence: pass.root then stays null, which selects the attached form.
  // Otherwise the object's own root pointer wins over the argument, and identity is the last
  // resort.
  if (object->GetParent() == nullptr) {
    pass.root = object->rootMatrix != nullptr ? object->rootMatrix : root != nullptr ? root : &kIdentity;
  }
  RunWorldPass(pass);
}

}  // namespace

void UpdateSkeletonWorld(const S_MATRIX44* root, CModelObject* object) { UpdateWorld(root, object, nullptr); }

// Uses the same lookup as the world pass for layer 0. The result points at the live matrix rather
// than a copy, so its contents change whenever that matrix is updated.
const S_MATRIX44* AttachmentMatrixAddress(const CModelObject* object) {
  if (object == nullptr) return nullptr;
  if (object->rootMatrix != nullptr) return object->rootMatrix;
  const CModelObject* parent = object->GetParent();
  if (parent == nullptr) return nullptr;
  return ParentMatrix(*parent, Layer0AttachWord(*object, object->GetSkeleton()), object->attachNode >= 0);
}

void UpdateSkeletonWorldScaled(const S_MATRIX44* root, CModelObject* object, const S_VECTOR4* scales) {
  UpdateWorld(root, object, scales);
}

// --- 5. Stretch weights and the axis-angle helpers ---

void ComputeStretchWeights(CModelObject* object) {
  if (object == nullptr || object->stretchWeights == nullptr || object->modelData == nullptr) return;
  const S_MODEL_EXTRA_NODES* extra = object->modelData->extraNodes;
  if (extra == nullptr || extra->records == nullptr) return;
  // Returning here leaves the weights with their former contents, not zeros.
  if (extra->anyNegative != 0 && object->GetParent() == nullptr) return;
  for (uint32_t i = 0; i < extra->recordCount; ++i) {
    const S_MODEL_EXTRA_NODE& record = extra->records[i];
    float f[8];
    // The eight floats after the two node words are the end points at 0..2 and 3..5, the maximum
    // length at 6 and the rest length at 7.
    std::memcpy(f, &record.words[2], sizeof f);
    S_VECTOR4 ends[2];
    for (int k = 0; k < 2; ++k) {
      const S_MATRIX44* world = object->NodeMatrixAddress(static_cast<uint32_t>(record.words[k]));
      const S_VECTOR4 p = {f[3 * k], f[3 * k + 1], f[3 * k + 2], 1.0f};
      S_VECTOR4 q = p;
      // An end whose node has no matrix keeps its point untransformed.
      if (world != nullptr) Vec4Transform(&q, world, &p);
      ends[k] = {q.x / q.w, q.y / q.w, q.z / q.w, 1.0f};
    }
    const float maxLength = f[6];
    const float rest = f[7];
    const float d = Vec3Distance(&ends[0], &ends[1]) - rest;
    const float range = maxLength - rest;
    float weight;
    // An empty range would make the division below meaningless, so the weight becomes a plain step
    // at the rest length.
    if (range <= 0.0f) {
      weight = d <= 0.0f ? 1.0f : 0.0f;
    } else {
      // Clamping keeps the weight within 0..1. With rest 2, maximum 6 and a distance of 3, d is 1,
      // range is 4 and the weight is 0.75.
      const float c = d >= range ? range : d <= 0.0f ? 0.0f : d;
      weight = (range - c) / range;
    }
    object->stretchWeights[i] = {weight, 0.0f, 0.0f, 0.0f};
  }
}

S_VECTOR4 AxisAngleToQuat(const S_VECTOR4& v) {
  const float theta = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float c = std::cos(theta * 0.5f);
  // sin(theta / 2) / theta tends to 0.5 as theta goes to 0, so the small-angle branch uses that
  // limit and avoids dividing by zero.
  if (theta > kAxisAngleEpsilon) {
    const float s = std::sin(theta * 0.5f) / theta;
    return {v.x * s, v.y * s, v.z * s, c};
  }
  return {v.x * 0.5f, v.y * 0.5f, v.z * 0.5f, c};
}

S_VECTOR4 QuatToAxisAngleVector(const S_VECTOR4& q) {
  const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // atan2 gives the half angle from both parts, so the quaternion need not be exactly unit length.
  // For {0, 0, 0.7071, 0.7071} it is pi / 4, and the result is {0, 0, 1.5708, 0}. Near zero length
  // the factor 2 is the limit for w near 1.
  const float s = l > kAxisAngleEpsilon ? 2.0f * std::atan2(l, q.w) / l : 2.0f;
  return {q.x * s, q.y * s, q.z * s, 0.0f};
}

S_MATRIX44 AxisAngleToMatrix(const S_VECTOR4& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated comparison so that a NaN length also yields the identity.
  if (!(length > kAxisAngleEpsilon)) return kIdentity;
  const pf::dx::Vector3 axis = {v.x, v.y, v.z};
  pf::dx::Matrix m;
  pf::dx::MatrixRotationAxis(&m, &axis, length);
  S_MATRIX44 out;
  std::memcpy(&out, &m, sizeof out);
  return out;
}

}  // namespace hxgl
