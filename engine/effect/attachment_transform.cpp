/*
 * Computes an effect frame's next matrix, its inverse and its rate of change. Advance picks the
 * matrix through the kind table, while Follow takes it from the caller; both then run the same
 * sequence: invert the new matrix, derive the velocity while the record still holds the old one,
 * and store the new one last. CheckAttachments refreshes the attachment pointers that composing
 * reads. Matrices hold the axes in rows 0 to 2 and the position in row 3.
 */
#include "engine/effect/attachment_transform.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/axis_angle_matrix.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/scene/model_attachment.h"

namespace hxgl {

namespace {

// Compared with squared lengths: two nodes closer than about 0.0035 units count as being at one
// place.
constexpr float kAttachmentEpsilon = 1.1920929e-05f;


// Strips scale and position: each axis becomes unit length and row 3 stays that of the identity.
S_MATRIX44 NormalisedRows(const S_MATRIX44& m) {
  S_MATRIX44 r = kEffectIdentity;
  for (int i = 0; i < 3; ++i) SetMatrixRow(&r, i, Normalised3(MatrixRow(m, i)));
  return r;
}

// (I - current x inverse) / dt.
void VelocityFrom(AttachmentTransform* t, float dt) {
  // CurrentMatrix must still be the old frame and InverseMatrix already the inverse of the new
  // one. For a pure move from x = 2 to x = 5 with dt = 0.5, the product has translation -3, so row
  // 3 of the result holds (0 + 3) * 2 = 6 units per second.
  const S_MATRIX44 current = LoadMatrix(t->CurrentMatrix);
  const S_MATRIX44 inverse = LoadMatrix(t->InverseMatrix);
  S_MATRIX44 p;
  MatrixProduct(&p, &current, &inverse);
  const float k = 1.0f / dt;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) p.m[i][j] = ((i == j ? 1.0f : 0.0f) - p.m[i][j]) * k;
  }
  StoreMatrix(t->VelocityMatrix, p);
}

// When the inversion returns null, the stored inverse keeps its previous value.
void TakeInverse(AttachmentTransform* t, const S_MATRIX44& m) {
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(&m, &inverse) != nullptr) StoreMatrix(t->InverseMatrix, inverse);
}

// An index of -1, meaning none, gives null, as does a null group.
IModelAttachment* AttachmentAt(const CEffectContainer* group, int32_t index) {
  if (group == nullptr || index < 0 || static_cast<uint32_t>(index) >= CEffectContainer::kAttachmentCount) {
    return nullptr;
  }
  return group->attachments[index];
}

// Rotation mode 3: A's frame turned so that its third axis points at B.
S_MATRIX44 AimRows(AttachmentTransform* t, const S_MATRIX44& a, const S_MATRIX44& b, bool sameNode) {
  const S_MATRIX44 n = NormalisedRows(a);
  if (sameNode) {
    t->Span = 0.0f;
    return n;
  }
  S_VECTOR4 d = {b.m[3][0] - a.m[3][0], b.m[3][1] - a.m[3][1], b.m[3][2] - a.m[3][2], 0.0f};
  const float d2 = Dot3(d, d);
  if (d2 < kAttachmentEpsilon) {
    t->Span = d2;
    return n;
  }
  t->Span = std::sqrt(d2);
  d = Normalised3(d);
  const S_VECTOR4 z = MatrixRow(n, 2);
  const float c = Dot3(d, z);
  // Within about 2.8 degrees of the target the frame is kept, because the cross product below
  // would be too short to give a reliable axis.
  if (1.0f - c < 0.0011920929f) return n;
  // Facing almost exactly away leaves the turning axis undefined too, so the frame makes a half
  // turn about its second axis. Negating two rows rather than one preserves handedness.
  if (c + 1.0f < 0.0011920929f) {
    S_MATRIX44 r = n;
    for (int j = 0; j < 3; ++j) {
      r.m[0][j] = -r.m[0][j];
      r.m[2][j] = -r.m[2][j];
    }
    return r;
  }
  // Both vectors are unit length, so the length of their cross product is the sine of the angle
  // between them and c is its cosine.
  const S_VECTOR4 axis = Cross3(z, d);
  S_MATRIX44 rotation;
  AxisAngleMatrix(&rotation, &axis, Length3(axis), c);
  S_MATRIX44 r = kEffectIdentity;
  for (int i = 0; i < 3; ++i) {
    const S_VECTOR4 row = MatrixRow(n, i);
    S_VECTOR4 turned;
    Vec3TransformNormal(&turned, &rotation, &row);
    SetMatrixRow(&r, i, turned);
  }
  return r;
}

// Rotation mode 4: A's second axis kept, the third turned toward B about it.
S_MATRIX44 AlignRows(AttachmentTransform* t, const S_MATRIX44& a, const S_MATRIX44& b, bool sameNode) {
  const S_MATRIX44 n = NormalisedRows(a);
  if (sameNode) {
    t->Span = 0.0f;
    return n;
  }
  const S_VECTOR4 d = {b.m[3][0] - a.m[3][0], b.m[3][1] - a.m[3][1], b.m[3][2] - a.m[3][2],
                       b.m[3][3] - a.m[3][3]};
  if (Dot3(d, d) < kAttachmentEpsilon) {
    t->Span = d.z;
    return n;
  }
  const S_VECTOR4 row1 = MatrixRow(n, 1);
  // Row 1 is unit length, so the squared length of side divided by that of d is the squared sine
  // of their angle. Scaling the threshold by d's square makes the test below catch angles under
  // about 0.2 degrees at any distance.
  const S_VECTOR4 side = Cross3(row1, d);
  // d along the second axis leaves no third axis to turn toward: keep A's.
  if (Dot3(side, side) < kAttachmentEpsilon * Dot3(d, d)) {
    t->Span = Dot3(d, MatrixRow(n, 2));
    return n;
  }
  const S_VECTOR4 row0 = Normalised3(side);
  // This is the unit direction of the part of d perpendicular to row 1. With row1 = (0, 1, 0) and
  // d = (3, 4, 0), row0 is (0, 0, -1), row2 is (1, 0, 0) and Span becomes 3, not the full distance
  // 5.
  const S_VECTOR4 row2 = Cross3(row0, row1);
  S_MATRIX44 r = kEffectIdentity;
  SetMatrixRow(&r, 0, row0);
  SetMatrixRow(&r, 1, row1);
  SetMatrixRow(&r, 2, row2);
  t->Span = Dot3(d, row2);
  return r;
}

}  // namespace

void AttachmentKinds::ComposeFromNodes(AttachmentTransform* t, S_MATRIX44* out) {
  // Mode 0x131, for example, reads as scale from A, rotation 3 (aim at B) and translation from A.
  const uint32_t s = t->TransformMode & 0xF;
  const uint32_t r = (t->TransformMode >> 4) & 0xF;
  const uint32_t tr = (t->TransformMode >> 8) & 0xF;
  S_MATRIX44 a = kEffectIdentity;
  S_MATRIX44 b = kEffectIdentity;
  if (t->NodeSourceA != nullptr) static_cast<IModelAttachment*>(t->NodeSourceA)->GetNodeMatrix(t->NodeA, &a);
  const bool needB = tr == 2 || (r >= 2 && r <= 4) || s == 2;
  if (needB && t->NodeSourceB != nullptr) t->NodeSourceB->GetNodeMatrix(t->NodeB, &b);
  const bool sameNode = t->AttachmentA == t->AttachmentB && t->NodeA == t->NodeB;

  S_MATRIX44 m = kEffectIdentity;
  switch (r) {
    // When scale and rotation share a node, its rows are taken whole, with the scale still in
    // them.
    case 1: m = s == 1 ? a : NormalisedRows(a); break;
    case 2: m = s == 2 ? b : NormalisedRows(b); break;
    case 3: m = AimRows(t, a, b, sameNode); break;
    case 4: m = AlignRows(t, a, b, sameNode); break;
    default: break;
  }
  // A matrix taken whole also brings its node's position; resetting row 3 keeps that out unless
  // the translation source asks for it.
  for (int j = 0; j < 4; ++j) m.m[3][j] = kEffectIdentity.m[3][j];
  // Rows that already carry their scale must not be multiplied again: an axis of length 2 would
  // become 4.
  const bool scaled = (r == 1 && s == 1) || (r == 2 && s == 2);
  if (!scaled && (s == 1 || s == 2)) {
    const S_MATRIX44& source = s == 1 ? a : b;
    for (int i = 0; i < 3; ++i) {
      const float k = Length3(MatrixRow(source, i));
      for (int j = 0; j < 3; ++j) m.m[i][j] = m.m[i][j] * k;
    }
  }
  if (tr == 1) SetMatrixRow(&m, 3, MatrixRow(a, 3));
  if (tr == 2) SetMatrixRow(&m, 3, MatrixRow(b, 3));
  *out = m;
}

void AttachmentKinds::FollowMatrix(AttachmentTransform* t, S_MATRIX44* out) {
  *out = LoadMatrix(t->NodeSourceA != nullptr ? static_cast<const float*>(t->NodeSourceA) : t->CurrentMatrix);
}

// Indexed by TransformKind, so the order has to match ATTACHMENT_KIND_ID.
const AttachmentKindOp AttachmentKinds::kTable[ATTACHMENT_KIND_COUNT] = {AttachmentKinds::ComposeFromNodes,
                                                                         AttachmentKinds::FollowMatrix};

void AttachmentTransform::Advance(AttachmentTransform* t, float dt) {
  // Starting from the current matrix makes a kind outside the table hold the frame still.
  S_MATRIX44 next = LoadMatrix(t->CurrentMatrix);
  if (t->TransformKind >= 0 && t->TransformKind < ATTACHMENT_KIND_COUNT) AttachmentKinds::kTable[t->TransformKind](t, &next);
  TakeInverse(t, next);
  if (dt > 0.0f) {
    VelocityFrom(t, dt);
  } else {
    std::memset(t->VelocityMatrix, 0, sizeof t->VelocityMatrix);
  }
  StoreMatrix(t->CurrentMatrix, next);
}

bool AttachmentTransform::CheckAttachments(AttachmentTransform* t, const CEffectContainer* group) {
  // A followed matrix is not an attachment: taking one there would read
  // the attachment object as sixteen floats.
  if (t->TransformKind == ATTACHMENT_FOLLOW_MATRIX) return false;
  IModelAttachment* a = AttachmentAt(group, t->AttachmentA);
  IModelAttachment* b = AttachmentAt(group, t->AttachmentB);
  const bool changed = a != t->NodeSourceA || b != t->NodeSourceB;
  // Both pointers are stored before Advance, which reads the node matrices through them.
  t->NodeSourceA = a;
  t->NodeSourceB = b;
  if (changed) Advance(t, 0.0f);
  return changed;
}

void AttachmentTransform::Follow(AttachmentTransform* t, const float* matrix, float dt) {
  const S_MATRIX44 m = LoadMatrix(matrix);
  TakeInverse(t, m);
  if (t->NodeSourceA != nullptr && dt > 0.0f) {
    VelocityFrom(t, dt);
  } else {
    std::memset(t->VelocityMatrix, 0, sizeof t->VelocityMatrix);
    // Only the address is kept, and FollowMatrix later reads sixteen floats through it, so the
    // matrix must stay alive while it is followed.
    t->NodeSourceA = const_cast<float*>(matrix);
  }
  StoreMatrix(t->CurrentMatrix, m);
}

// A point needs q.w = 1 to pick up the translation row; with w = 0 that row adds nothing.
S_VECTOR4 AttachmentTransform::VelocityAt(const AttachmentTransform* t, const S_VECTOR4& q) {
  const S_MATRIX44 v = LoadMatrix(t->VelocityMatrix);
  S_VECTOR4 out;
  Vec4Transform(&out, &v, &q);
  return out;
}

}  // namespace hxgl
