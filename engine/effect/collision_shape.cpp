/*
 * Reads and changes collision shapes kept as raw node bytes, with one table row of functions per
 * kind. The size and matrix functions only read a node, the pose functions write position and
 * orientation back into it without touching its sizes, and the register functions hand it to the
 * collision handler. All of them rely on the same byte offsets, so a layout change must reach each
 * function of the kind and CollisionShapeNodeSize too.
 */
#include "engine/effect/collision_shape.h"

#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/shape_records.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/effect_vector_math.h"
#include "pf/dx.h"

namespace hxgl {

namespace {

constexpr uint32_t kPosition = 16;

// Fills only x, y and z of row 3, so the rest of the matrix must be set before this is called.
void SetTranslation(S_MATRIX44* m, const uint8_t* node) {
  const S_VECTOR4 p = LoadVector(node + kPosition);
  m->m[3][0] = p.x;
  m->m[3][1] = p.y;
  m->m[3][2] = p.z;
}
S_VECTOR4 QuatOf(const S_MATRIX44* pose) {
  pf::dx::Matrix m;
  std::memcpy(&m, pose, sizeof(m));
  pf::dx::Quaternion q;
  pf::dx::QuaternionRotationMatrix(&q, &m);
  S_VECTOR4 out;
  std::memcpy(&out, &q, sizeof(out));
  return out;
}
void SetPosition(uint8_t* node, const S_MATRIX44* pose) {
  StoreVector(node + kPosition, {pose->m[3][0], pose->m[3][1], pose->m[3][2], 0.0f});
}
uint32_t Handle(uint8_t* node, int32_t kind) {
  // Without a handler nothing is registered and the result is 0.
  CEffectCollisionHandler* handler = GetEffectSystemServices().collisionHandler;
  if (handler == nullptr) return 0;
  // The handler gets the record from the position onwards, not the start of the node.
  uint8_t* record = node + kPosition;
  switch (kind) {
    case COLLISION_SHAPE_BOX: return handler->RegisterBox(record);
    case COLLISION_SHAPE_SPHERE: return handler->RegisterSphere(record);
    case COLLISION_SHAPE_CAPSULE: return handler->RegisterCapsule(record);
    default: return handler->RegisterCapsuleB(record);
  }
}

// --------------------------------------------------------------------- box ---

int32_t BoxCount(const uint8_t*) { return 3; }
// The node holds half sizes at bytes 80, 84 and 88, so a stored 1.5 is reported as 3. An index
// outside 0..2 gives 0.
float BoxSize(const uint8_t* node, int32_t i) { return i >= 0 && i < 3 ? 2.0f * NodeFloat(node, 80 + 4 * i) : 0.0f; }
// Re-orthonormalised through a unit quaternion.
void BoxMatrix(const uint8_t* node, S_MATRIX44* out) {
  S_POSE_ROWS pose;
  std::memcpy(&pose, node + kPosition, sizeof(pose));
  S_VECTOR4 q;
  PoseRowsToQuat(&q, &pose);
  QuatToMatrix(out, &q);
  SetTranslation(out, node);
}
void BoxPose(uint8_t* node, const S_MATRIX44* pose) {
  const S_VECTOR4 q = QuatOf(pose);
  S_POSE_ROWS rows;
  // The stored rows are loaded first, so whatever SetTransformRotation doesn't replace is written
  // back as it was.
  std::memcpy(&rows, node + kPosition, sizeof(rows));
  SetTransformRotation(&q, &rows);
  std::memcpy(node + kPosition + 16, rows.row, sizeof(rows.row));
  SetPosition(node, pose);
}
uint32_t BoxRegister(uint8_t* node) { return Handle(node, COLLISION_SHAPE_BOX); }

// ------------------------------------------------------------------ sphere ---

int32_t OneSize(const uint8_t*) { return 1; }
float SphereSize(const uint8_t* node, int32_t) { return NodeFloat(node, 32); }
void TranslationMatrix(const uint8_t* node, S_MATRIX44* out) {
  *out = kEffectIdentity;
  SetTranslation(out, node);
}
void PositionPose(uint8_t* node, const S_MATRIX44* pose) { SetPosition(node, pose); }
uint32_t SphereRegister(uint8_t* node) { return Handle(node, COLLISION_SHAPE_SPHERE); }

// ----------------------------------------------------------------- capsule ---

int32_t CapsuleCount(const uint8_t*) { return 2; }
float CapsuleSize(const uint8_t* node, int32_t i) {
  // Only the first size is stored halved; the second is returned as it stands, and other indices
  // give 0.
  if (i == 0) return 2.0f * NodeFloat(node, 48);
  return i == 1 ? NodeFloat(node, 52) : 0.0f;
}
// The shortest arc from +y onto the axis.
void CapsuleMatrix(const uint8_t* node, S_MATRIX44* out) {
  const S_VECTOR4 axis = LoadVector(node + 32);
  const S_VECTOR4 up = {0.0f, 1.0f, 0.0f, 0.0f};
  S_VECTOR4 q;
  QuatFromTwoVectors(&axis, &up, &q);
  // A quaternion built from two vectors need not have unit length, and the matrix is a pure
  // rotation only for a unit one.
  Vec4NormalizeInPlace(&q);
  QuatToMatrix(out, &q);
  SetTranslation(out, node);
}
// The axis is row 1 of the pose's rotation.
void CapsulePose(uint8_t* node, const S_MATRIX44* pose) {
  const S_VECTOR4 q = QuatOf(pose);
  S_MATRIX44 r;
  QuatToMatrix(&r, &q);
  // With row vectors, row 1 is where +y ends up, which makes this the reverse of CapsuleMatrix.
  // Any turn about the axis itself is lost, as only the axis is stored.
  StoreVector(node + 32, {r.m[1][0], r.m[1][1], r.m[1][2], 0.0f});
  SetPosition(node, pose);
}
uint32_t CapsuleRegister(uint8_t* node) { return Handle(node, COLLISION_SHAPE_CAPSULE); }
uint32_t CapsuleBRegister(uint8_t* node) { return Handle(node, COLLISION_SHAPE_CAPSULE_B); }

// -------------------------------------------------------------------- none ---

float StoredSize(const uint8_t* node, int32_t) { return NodeFloat(node, 16); }
void IdentityMatrix(const uint8_t*, S_MATRIX44* out) { *out = kEffectIdentity; }
void NoPose(uint8_t*, const S_MATRIX44*) {}
uint32_t NoRegister(uint8_t*) { return 0; }

}  // namespace

// The two capsule kinds differ only in how they register.
const CollisionShapeRow CollisionShapeTable[kCollisionShapeKinds] = {
    {BoxCount, BoxSize, BoxMatrix, BoxPose, BoxRegister},
    {OneSize, SphereSize, TranslationMatrix, PositionPose, SphereRegister},
    {CapsuleCount, CapsuleSize, CapsuleMatrix, CapsulePose, CapsuleRegister},
    {CapsuleCount, CapsuleSize, CapsuleMatrix, CapsulePose, CapsuleBRegister},
    {OneSize, StoredSize, IdentityMatrix, NoPose, NoRegister},
};

// Each size ends just after the kind's last float: the box's three from byte 80 give 92, the
// capsule's at 52 gives 56. An unknown kind gives 0.
uint32_t CollisionShapeNodeSize(int32_t kind) {
  switch (kind) {
    case COLLISION_SHAPE_BOX: return 92;
    case COLLISION_SHAPE_SPHERE: return 36;
    case COLLISION_SHAPE_CAPSULE:
    case COLLISION_SHAPE_CAPSULE_B: return 56;
    case COLLISION_SHAPE_NONE: return 20;
    default: return 0;
  }
}

}  // namespace hxgl
