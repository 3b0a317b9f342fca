#pragma once
// AttachmentTransform: a moving frame inside effect records (every particle
// emitter, compound force fields, region tests, nested particles). Each
// step it takes a new matrix, either composed from one or two followed
// model nodes or copied from a matrix its owner hands it, and keeps the
// matrix's rate of change so that particles can inherit the frame's motion
// and births can be spread along its path. It is also the counted owner
// record particles hold (use count at byte 8, matrix at byte 16).
//
// The record lies in effect data at a multiple of 8 (it holds pointers).

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class CEffectContainer;
class IModelAttachment;

enum ATTACHMENT_KIND_ID : int16_t {
  ATTACHMENT_COMPOSE_FROM_NODES = 0,
  ATTACHMENT_FOLLOW_MATRIX = 1,
  ATTACHMENT_KIND_COUNT = 2,
};

struct AttachmentTransform {
  uint32_t NodeWord;  // the effect node header word
  int16_t TransformKind;   // the row of AttachmentKinds
  uint16_t TransformMode;  // bits 0..3 scale, 4..7 rotation, 8..11 translation source
  uint32_t UseCount;
  float Span;
  float CurrentMatrix[16];
  float InverseMatrix[16];   // affine inverse of CurrentMatrix
  float VelocityMatrix[16];  // q * VelocityMatrix is the velocity of an attached point q
  // Kind 0: the followed attachment A; kind 1 (and Follow): the followed
  // matrix (sixteen floats).
  void* NodeSourceA;
  IModelAttachment* NodeSourceB;
  int32_t AttachmentA;  // index into the emitter group's attachments, -1 none
  uint32_t NodeA;
  int32_t AttachmentB;
  uint32_t NodeB;

  // New matrix from the kind; the inverse and (dt > 0) the velocity from
  // the old and new matrices; zero velocity for dt <= 0.
  static void Advance(AttachmentTransform* transform, float dt);
  // Stores the group's attachments A and B; when either changed, advances
  // with time 0 (a jump gives no velocity). True when changed. A transform
  // that follows a matrix keeps it (false).
  static bool CheckAttachments(AttachmentTransform* transform, const CEffectContainer* group);
  // Takes `matrix` as the new frame; the first follow (or dt <= 0) gives
  // zero velocity and remembers the matrix's address.
  static void Follow(AttachmentTransform* transform, const float* matrix, float dt);
  // The velocity of a point attached to the frame: q * VelocityMatrix.
  static S_VECTOR4 VelocityAt(const AttachmentTransform* transform, const S_VECTOR4& q);
};
static_assert(sizeof(AttachmentTransform) == 240);
static_assert(offsetof(AttachmentTransform, CurrentMatrix) == 16);
static_assert(offsetof(AttachmentTransform, InverseMatrix) == 80);
static_assert(offsetof(AttachmentTransform, VelocityMatrix) == 144);
static_assert(offsetof(AttachmentTransform, NodeSourceA) == 208);
static_assert(offsetof(AttachmentTransform, AttachmentA) == 224);
static_assert(offsetof(AttachmentTransform, NodeB) == 236);

// The two ways of computing a transform's new matrix, by TransformKind.
using AttachmentKindOp = void (*)(AttachmentTransform* transform, S_MATRIX44* out);
struct AttachmentKinds {
  static void ComposeFromNodes(AttachmentTransform* transform, S_MATRIX44* out);
  static void FollowMatrix(AttachmentTransform* transform, S_MATRIX44* out);
  static const AttachmentKindOp kTable[ATTACHMENT_KIND_COUNT];
};

}  // namespace hxgl
