#include "engine/effect/particle_node_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/effect/attachment_transform.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/effect_record_pool.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/force_field.h"
#include "engine/effect/influence_field.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/param_curve.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_force.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_motion.h"
#include "engine/effect/particle_rotation.h"
#include "engine/effect/trail_particle_group.h"
#include "engine/effect/uv_frame_table.h"

// Sections: the walk, field operators, motion and its families, force
// fields and weights, the entry points.

namespace hxgl {

namespace {

// Deeper nesting than this is refused: valid data nests a few levels.
constexpr uint32_t kMaxDepth = 16;
// Nodes visited per checked element; bounds the work of shared subtrees.
constexpr uint32_t kNodeBudget = 4096;
// Writes stay clear of the record's header (a particle's storage links, a
// field's kind and links).
constexpr int64_t kFirstWritableByte = 32;

// ---------------------------------------------------------------- the walk ---

class NodeWalk {
 public:
  NodeWalk(const uint8_t* block, uint32_t size, SetBlockExtents* extents = nullptr)
      : block_(block), size_(size), extents_(extents) {}

  XF1G_FAULT_ID fault() const { return fault_; }

  bool Fail(XF1G_FAULT_ID fault) {
    if (fault_ == XF1G_OK) fault_ = fault;
    return false;
  }
  // A node of at least `bytes` at `at`.
  bool Node(uint64_t at, uint64_t bytes, uint32_t depth) {
    if (at % 4 != 0 || at > size_ || bytes > size_ - at || depth > kMaxDepth || budget_ == 0) return Fail(XF1G_BAD_NODE);
    --budget_;
    if (extents_ != nullptr) extents_->Read(at, bytes);
    return true;
  }
  bool Extends(uint64_t at, uint64_t bytes) {
    if (at > size_ || bytes > size_ - at) return Fail(XF1G_BAD_NODE);
    return true;
  }
  int32_t Int(uint64_t at) const {
    int32_t value;
    std::memcpy(&value, block_ + at, sizeof(value));
    return value;
  }
  uint32_t Word(uint64_t at) const { return static_cast<uint32_t>(Int(at)); }
  int32_t Kind(uint64_t at) const { return Int(at + 4); }
  // Where the link at `at` leads; false (and refused) when it leads out of
  // the block or is 0.
  bool Link(uint64_t at, uint64_t* target) {
    const int64_t to = static_cast<int64_t>(at) + Int(at);
    if (Int(at) == 0 || to < 0 || static_cast<uint64_t>(to) >= size_) return Fail(XF1G_BAD_NODE);
    *target = static_cast<uint64_t>(to);
    return true;
  }
  // A range the run time writes.
  void Written(uint64_t at, uint64_t bytes) {
    if (extents_ != nullptr) extents_->Written(at, bytes);
  }
  // A kind inside the family but not runnable yet is not supported; one
  // outside it is bad data.
  bool KindOk(int32_t kind, uint32_t rows, bool supported) {
    if (kind < 0 || static_cast<uint32_t>(kind) >= rows) return Fail(XF1G_BAD_NODE);
    if (!supported) return Fail(XF1G_NODE_NOT_SUPPORTED);
    return true;
  }
  bool Reads(int32_t offset, uint32_t width, uint32_t record) {
    if (offset < 0 || static_cast<int64_t>(offset) + width > record) return Fail(XF1G_BAD_NODE);
    return true;
  }
  bool Writes(int32_t offset, uint32_t width, uint32_t record) {
    const int64_t end = std::min<int64_t>(record, writableEnd_);
    if (offset < writableFrom_ || static_cast<int64_t>(offset) + width > end) return Fail(XF1G_BAD_NODE);
    // The particle's owner address is followed at run time: no operator
    // may write over it.
    if (guarded_ >= 0 && offset < guarded_ + static_cast<int64_t>(sizeof(void*)) && offset + int64_t{width} > guarded_) {
      return Fail(XF1G_BAD_NODE);
    }
    for (uint32_t i = 0; i < guardedRangeCount_; ++i) {
      if (int64_t{offset} < int64_t{guardedRanges_[i][1]} && offset + int64_t{width} > int64_t{guardedRanges_[i][0]}) {
        return Fail(XF1G_BAD_NODE);
      }
    }
    return true;
  }
  void Guard(int32_t offset) { guarded_ = offset; }
  // The addresses a group kind keeps in its particles (trails, chains).
  void GuardKind(uint32_t kind) { guardedRangeCount_ = ParticlePointerRanges(kind, guardedRanges_, kMaxParticlePointerRanges); }
  // Operators may write only [from, end) of their record.
  void Writable(int64_t from, int64_t end) {
    writableFrom_ = from;
    writableEnd_ = end;
  }
  // The particle record the group's programs run against.
  void Particles(uint32_t stride) { particleBytes_ = stride; }
  // A vector program of a node, run against the particle.
  bool ParticleProgram(uint64_t at, EFFECT_PROGRAM_TABLE_ID type, uint32_t depth) {
    if (particleBytes_ == 0) return Fail(XF1G_BAD_NODE);
    return Node(at, kNodeProgramAt + 4, depth) && Program(at + kNodeProgramAt, type, particleBytes_);
  }
  // A stored program of `type` at `at` whose variables lie inside a
  // context of `context` bytes.
  bool Program(uint64_t at, EFFECT_PROGRAM_TABLE_ID type, uint32_t context) {
    if (!Extends(at, 4)) return false;
    if (!ValidateExprProgram(type, block_, block_ + size_, block_ + at, nullptr, context)) {
      return Fail(XF1G_BAD_EXPRESSION);
    }
    return true;
  }

  bool Operator(uint64_t at, uint32_t record, uint32_t depth);
  // Kinds 24 and 25 on the emitter at `emitterAt_`: the inner operator
  // writes the placement and parameters of the emitter's working shape,
  // reading its times from the emitter.
  bool LinkedShape(uint64_t at, uint32_t depth);
  void Emitter(uint64_t at) { emitterAt_ = static_cast<int64_t>(at); }
  bool Motion(uint64_t at, uint32_t stride, uint32_t depth);
  bool Force(uint64_t at, uint32_t depth);
  bool Source(uint64_t at, uint32_t depth);
  bool Rotation(uint64_t at, uint32_t stride, uint32_t depth);
  bool Torque(uint64_t at, uint32_t stride, uint32_t depth);
  bool Field(uint64_t at, uint32_t depth);
  bool Influence(uint64_t at, uint32_t data, uint32_t depth);
  bool Falloff(uint64_t at, uint32_t depth);
  bool Appearance(uint64_t at);
  // Each of `count` links from `at` on, each checked by `check`.
  // `claim`: the table is bytes of its own, not part of a record that
  // holds it.
  template <typename Check>
  bool Links(uint64_t at, uint32_t count, Check&& check, bool claim = true) {
    if (!Extends(at, 4 * uint64_t{count})) return false;
    if (claim && extents_ != nullptr) extents_->Read(at, 4 * uint64_t{count});
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t target = 0;
      if (!Link(at + 4 * i, &target) || !check(target)) return false;
    }
    return true;
  }

 private:
  const uint8_t* block_;
  uint32_t size_;
  SetBlockExtents* extents_;
  uint32_t budget_ = kNodeBudget;
  int64_t guarded_ = -1;
  uint32_t guardedRanges_[kMaxParticlePointerRanges][2] = {};
  uint32_t guardedRangeCount_ = 0;
  int64_t emitterAt_ = -1;
  uint32_t sourceBytes_ = 0;
  int64_t writableFrom_ = kFirstWritableByte;
  int64_t writableEnd_ = INT64_MAX;
  // 0 outside a group: a particle program there has no record to check its
  // variables against, so it is refused.
  uint32_t particleBytes_ = 0;
  XF1G_FAULT_ID fault_ = XF1G_OK;
};

// -------------------------------------------------------- field operators ---

// Linked and pointed destinations (kinds 24, 25 and 28) lie outside any
// record the loader can check, so they are not supported, except a link
// to an emitter's own shape (LinkedShape).
bool IsCheckedOperator(int32_t kind) {
  return IsFieldOperatorSupported(kind) && kind != FIELD_OP_LINKED && kind != FIELD_OP_POINTED;
}

bool NodeWalk::Operator(uint64_t at, uint32_t record, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if ((kind == FIELD_OP_LINKED || kind == FIELD_OP_LINKED_SHAPE) && emitterAt_ >= 0 && sourceBytes_ == 0) {
    return LinkedShape(at, depth);
  }
  // Times and programs read the source record, which differs from the
  // written one only under a linked shape.
  const uint32_t source = sourceBytes_ != 0 ? sourceBytes_ : record;
  if (!KindOk(kind, kFieldOperatorKinds, IsCheckedOperator(kind))) return false;
  const int32_t target = Int(at + kFieldOpTarget);
  switch (FieldOperatorFamily(kind)) {
    case FIELD_OP_FAMILY_CURVE: {
      if (!Node(at, kFieldOpCurve + sizeof(ParamCurve), depth)) return false;
      if (!KindOk(Kind(at + kFieldOpCurve), kParamCurveKinds, true)) return false;
      if (!Reads(Int(at + kFieldOpTime), 4, source) || !Writes(target, 4, record)) return false;
      const bool ofLife = kind == 1 || kind == 3 || kind == 10 || kind == 12;
      const bool scaled = kind == 2 || kind == 3 || kind == 11 || kind == 12;
      if (ofLife && !Reads(Int(at + kFieldOpLifetime), 4, record)) return false;
      return !scaled || Reads(Int(at + kFieldOpScale), 4, record);
    }
    case FIELD_OP_FAMILY_IMPULSES: {
      if (!Node(at, kFieldOpImpulses, depth)) return false;
      if (!Extends(at + kFieldOpImpulses, 8 * uint64_t{Word(at + kFieldOpImpulseCount)})) return false;
      if (!Reads(Int(at + kFieldOpTime), 4, source) || !Writes(target, 4, record)) return false;
      const bool scaled = kind == FIELD_OP_IMPULSES_SCALED || kind == FIELD_OP_LOOPED_IMPULSES_SCALED;
      return !scaled || Reads(Int(at + kFieldOpLifetime), 4, record);
    }
    case FIELD_OP_FAMILY_PROGRAM: {
      const bool scalar = kind == FIELD_OP_PROGRAM || kind == FIELD_OP_PROGRAM_RATE;
      const bool vector = kind == FIELD_OP_VECTOR_PROGRAM || kind == FIELD_OP_VECTOR_PROGRAM_RATE;
      const EFFECT_PROGRAM_TABLE_ID type =
          scalar ? EFFECT_PROGRAM_SCALAR : (vector ? EFFECT_PROGRAM_VECTOR : EFFECT_PROGRAM_MATRIX);
      // Kind 26 turns a vector by its matrix; 19 and 20 write the matrix.
      const uint32_t width = scalar ? 4 : (vector || kind == FIELD_OP_VECTOR_MATRIX_RATE ? 16 : 64);
      return Node(at, kNodeProgramAt + 4, depth) && Program(at + kNodeProgramAt, type, source) &&
             Writes(target, width, record);
    }
    case FIELD_OP_FAMILY_FADED_COLOUR:
      // Only a group binds the group this kind reads through; elsewhere
      // its pointer would be file bytes.
      if (particleBytes_ == 0) return Fail(XF1G_BAD_NODE);
      return Node(at, kFieldOpFadedColourSize, depth) && Writes(target, 1, record);
    case FIELD_OP_FAMILY_WRAPPER: {
      if (!Operator(at + kFieldOpInner, record, depth + 1)) return false;
      if (kind == FIELD_OP_BYTE || kind == FIELD_OP_BYTE_B) return Writes(target, 1, record);
      // The angle wrapped is the inner operator's target in this record.
      if (kind == FIELD_OP_WRAP_ANGLE) return Writes(Int(at + kFieldOpInner + kFieldOpTarget), 4, record);
      return Writes(target, 64, record);  // 21..23: a matrix
    }
    default:
      return Fail(XF1G_NODE_NOT_SUPPORTED);
  }
}

bool NodeWalk::LinkedShape(uint64_t at, uint32_t depth) {
  if (!Node(at, kFieldOpInner + 16, depth)) return false;
  const uint64_t shapeLink = static_cast<uint64_t>(emitterAt_) + offsetof(ParticleEmitter, Shape);
  if (Word(at + kFieldOpTarget) != offsetof(ParticleEmitter, Shape) || Int(shapeLink) == 0) return Fail(XF1G_BAD_NODE);
  uint64_t shape = 0;
  if (!Link(shapeLink, &shape)) return false;
  // The emitter's check has found the shape whole and of a known kind.
  const uint32_t shapeBytes = EmitterShapeNodeSize(Kind(shape));
  const int64_t from = writableFrom_;
  const int64_t end = writableEnd_;
  // An attached point's words behind its placement are counted resources
  // and what its emitter binds: operators move the placement only.
  Writable(offsetof(EmitterShape, placement),
           Kind(shape) == EMITTER_SHAPE_ATTACHED_POINT ? offsetof(EmitterShape, params) : shapeBytes);
  sourceBytes_ = kEmitterRecordBytes;
  const bool ok = Operator(at + kFieldOpInner, shapeBytes, depth + 1);
  sourceBytes_ = 0;
  Writable(from, end);
  return ok;
}

// -------------------------------------------- motion and its families ---

bool NodeWalk::Motion(uint64_t at, uint32_t stride, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kMotionNodeKinds, IsMotionNodeSupported(kind))) return false;
  switch (kind) {
    case 0:
      return Node(at, MotionNode::kForceLinks, depth) &&
             Links(at + MotionNode::kForceLinks, Word(at + MotionNode::kForceCount),
                   [&](uint64_t to) { return Force(to, depth + 1); });
    case 1: return Source(at + MotionNode::kSource, depth + 1);
    case 2: case 4: return ParticleProgram(at, EFFECT_PROGRAM_VECTOR, depth);
    case 9: {
      uint64_t rotation = 0;
      return Node(at, MotionNode::kRotatingInner, depth) && Link(at + MotionNode::kRotationLink, &rotation) &&
             Rotation(rotation, stride, depth + 1) && Motion(at + MotionNode::kRotatingInner, stride, depth + 1);
    }
    case 5: case 6: case 7: case 8: case 10: return Motion(at + MotionNode::kInner, stride, depth + 1);
    default: return true;
  }
}

bool NodeWalk::Force(uint64_t at, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kForceNodeKinds, IsForceNodeSupported(kind))) return false;
  switch (kind) {
    case 0: case 1: return Node(at, 32, depth);
    case 9: case 14: return Node(at, 28, depth);
    case 12: return Node(at, 20, depth);
    case kForceProgramKind: return ParticleProgram(at, EFFECT_PROGRAM_VECTOR, depth);
    default: break;
  }
  const int32_t sourceAt = ForceSourceAt(kind);
  if (sourceAt < 0) return true;
  return Node(at, static_cast<uint64_t>(sourceAt), depth) && Source(at + static_cast<uint64_t>(sourceAt), depth + 1);
}

bool NodeWalk::Source(uint64_t at, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kVectorSourceKinds, true)) return false;
  auto field = [&](uint64_t to) { return Field(to, depth + 1); };
  if (kind <= 3 || (kind >= 7 && kind <= 9)) return Node(at, 20, depth) && Links(at + 16, 1, field);
  if (kind <= 12) {
    const uint32_t n1 = Word(at + 16);
    const uint32_t n2 = kind >= 10 ? Word(at + 20) : n1;
    const uint32_t n3 = Word(at + 24);
    if (!Node(at, 28, depth)) return false;
    if (n1 > n2 || n2 > n3) return Fail(XF1G_BAD_NODE);
    return Links(at + 28, n3, field);
  }
  if (!Node(at, 20, depth)) return false;
  if (Word(at + 16) >= kExternalVectorCount) return Fail(XF1G_BAD_NODE);
  return kind <= 16 || (Node(at, 32, depth) && Source(at + 32, depth + 1));
}

bool NodeWalk::Rotation(uint64_t at, uint32_t stride, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kRotationNodeKinds, IsRotationNodeSupported(kind))) return false;
  switch (kind) {
    case 0: return true;
    case 1: case 13:
      return Node(at, 20, depth) &&
             Links(at + 20, Word(at + 16), [&](uint64_t to) { return Torque(to, stride, depth + 1); });
    case 2: case 14:
      if (!Node(at, 32, depth)) return false;
      if (Int(at + 16) >= 0 && !Reads(Int(at + 16), 4, stride)) return false;
      return Source(at + 32, depth + 1);
    case 3: case 15: return Node(at, 32, depth) && Source(at + 32, depth + 1);
    case 4: return ParticleProgram(at, EFFECT_PROGRAM_VECTOR, depth);
    case 5: return ParticleProgram(at, EFFECT_PROGRAM_MATRIX, depth);
    case 6: case 7:
      if (!Node(at, 20, depth)) return false;
      if (block_[at + 16] > 2 || block_[at + 17] > 2 || block_[at + 18] > 2) return Fail(XF1G_BAD_NODE);
      return true;
    default: return Rotation(at + 16, stride, depth + 1);
  }
}

bool NodeWalk::Torque(uint64_t at, uint32_t stride, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kTorqueNodeKinds, IsTorqueNodeSupported(kind))) return false;
  switch (kind) {
    case 0: case 1: case 2: return Node(at, 32, depth);
    case 7: return Node(at, 28, depth);
    case 8: return ParticleProgram(at, EFFECT_PROGRAM_VECTOR, depth);
    case 9:
      return Node(at, 36, depth) &&
             Links(at + 36, Word(at + 32), [&](uint64_t to) { return Force(to, depth + 1); });
    case 10:
      if (!Node(at, 32, depth)) return false;
      if (Int(at + 16) >= 0 && !Reads(Int(at + 16), 4, stride)) return false;
      return Torque(at + 32, stride, depth + 1);
    default: return Node(at, 32, depth) && Source(at + 32, depth + 1);
  }
}

// ------------------------------------------------ force fields and weights ---

bool NodeWalk::Field(uint64_t at, uint32_t depth) {
  if (!Node(at, sizeof(ForceField), depth)) return false;
  const int32_t kind = Int(at + offsetof(ForceField, FieldKind));
  if (!KindOk(kind, kForceFieldKinds, true)) return false;
  const uint32_t plain = static_cast<uint32_t>(kind) % kWeightedFieldKinds;
  uint64_t bytes = kForceFieldKindBytes[plain];
  if (plain == FORCE_FIELD_COMPOUND) {
    if (!Node(at, bytes, depth)) return false;
    // The transform holds pointers; the set header is the block's own.
    if (Int(at + ForceField::kTransform) != 0) {
      uint64_t transform = 0;
      if (!Link(at + ForceField::kTransform, &transform)) return false;
      if (transform % 8 != 0 || !Extends(transform, sizeof(AttachmentTransform))) return Fail(XF1G_BAD_NODE);
      Written(transform, sizeof(AttachmentTransform));
    }
    const int64_t setHeaderAt = static_cast<int64_t>(at) + ForceField::kSetHeader;
    if (Int(at + ForceField::kSetHeader) != 0 && setHeaderAt + Int(at + ForceField::kSetHeader) != 0) {
      return Fail(XF1G_BAD_NODE);
    }
    const uint32_t n = Word(at + ForceField::kChildCount);
    bytes += 4 * uint64_t{n};
    // The child links end the compound's own record.
    if (!Links(at + ForceField::kChildren, n, [&](uint64_t to) { return Field(to, depth + 1); }, false)) return false;
  }
  if (!Node(at, bytes, depth)) return false;
  Written(at, bytes);
  const uint32_t record = static_cast<uint32_t>(bytes);
  const uint32_t count = Word(at + offsetof(ForceField, OperatorCount));
  // A compound has nothing to animate, and its words are its links.
  if (count != 0 && plain == FORCE_FIELD_COMPOUND) return Fail(XF1G_BAD_NODE);
  if (count != 0) {
    uint64_t table = 0;
    if (!Link(at + offsetof(ForceField, Operators), &table)) return false;
    if (!Links(table, count, [&](uint64_t to) { return Operator(to, record, depth + 1); })) return false;
  }
  if (Int(at + offsetof(ForceField, Weight)) != 0) {
    uint64_t weight = 0;
    if (!Link(at + offsetof(ForceField, Weight), &weight) || !Influence(weight, record, depth + 1)) return false;
  }
  return true;
}

bool NodeWalk::Influence(uint64_t at, uint32_t data, uint32_t depth) {
  if (!Node(at, 16, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kInfluenceFieldKinds, true)) return false;
  auto placedOffset = [&](uint64_t word) {
    const int32_t offset = Int(word);
    return offset <= 0 || Reads(offset, 16, data);
  };
  switch (kind) {
    case INFLUENCE_SPHERE:
      return Node(at, kSphereFalloff, depth) && placedOffset(at + 48) && Falloff(at + kSphereFalloff, depth + 1);
    case INFLUENCE_CYLINDER:
    case INFLUENCE_PLANE:
      return Node(at, kCylinderFalloff, depth) && placedOffset(at + 112) && placedOffset(at + 116) &&
             Falloff(at + kCylinderFalloff, depth + 1);
    case INFLUENCE_VALUE:
      return Node(at, kValueFalloff, depth) && Reads(16, 4, data) && Falloff(at + kValueFalloff, depth + 1);
    default:
      return Node(at, kCombinatorLinks, depth) &&
             Links(at + kCombinatorLinks, Word(at + kCombinatorCount),
                   [&](uint64_t to) { return Influence(to, data, depth + 1); });
  }
}

bool NodeWalk::Falloff(uint64_t at, uint32_t depth) {
  if (!Node(at, 24, depth)) return false;
  const int32_t kind = Kind(at);
  if (!KindOk(kind, kFalloffKinds, IsFalloffSupported(kind))) return false;
  // The program sees x alone.
  return kind != FALLOFF_PROGRAM || (Node(at, kNodeProgramAt + 4, depth) &&
                                     Program(at + kNodeProgramAt, EFFECT_PROGRAM_SCALAR, sizeof(float)));
}

bool NodeWalk::Appearance(uint64_t at) {
  if (!Node(at, sizeof(UvFrameTable), 0)) return false;
  if (Word(at) >= kUvFrameTableKinds) return Fail(XF1G_BAD_NODE);
  return Extends(at + sizeof(UvFrameTable), uint64_t{kUvCellBytes} * Word(at + offsetof(UvFrameTable, count)));
}

}  // namespace

// ------------------------------------------------------- the entry points ---

bool SetBlockExtents::Apart() {
  // One range read through several nodes of one start (a node seen first
  // by its header, then whole) counts once at its longest; a read range
  // starting a written one inside it is that record itself; a range named
  // twice is one range.
  std::sort(extents_.begin(), extents_.end(), [](const Extent& a, const Extent& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.written != b.written) return a.written;
    return a.end > b.end;
  });
  std::vector<Extent> merged;
  for (const Extent& e : extents_) {
    if (!merged.empty() && merged.back().start == e.start) {
      Extent& last = merged.back();
      if (e.written == last.written && e.end == last.end) continue;
      if (!e.written && (last.written ? e.end <= last.end : true)) {
        if (!last.written) last.end = std::max(last.end, e.end);
        continue;
      }
      if (e.written && last.written) return false;  // two records of one start, different sizes
    }
    merged.push_back(e);
  }
  uint64_t writtenEnd = 0;
  uint64_t anyEnd = 0;
  for (const Extent& e : merged) {
    if (e.start < writtenEnd || (e.written && e.start < anyEnd)) return false;
    if (e.written) writtenEnd = std::max(writtenEnd, e.end);
    anyEnd = std::max(anyEnd, e.end);
  }
  return true;
}

XF1G_FAULT_ID CheckGroupNodes(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                              uint32_t stride, SetBlockExtents* extents) {
  NodeWalk walk(block, size, extents);
  walk.Guard(group.SlotOffset[PARTICLE_SLOT_OWNER]);
  walk.GuardKind(group.Kind);
  walk.Particles(stride);
  uint64_t at = 0;
  if (group.Appearance != 0) {
    if (!walk.Link(groupAt + offsetof(ParticleGroup, Appearance), &at) || !walk.Appearance(at)) return walk.fault();
  }
  if (group.Motion != 0) {
    if (!walk.Link(groupAt + offsetof(ParticleGroup, Motion), &at) || !walk.Motion(at, stride, 0)) return walk.fault();
  }
  if (group.OperatorCount != 0) {
    if (!walk.Link(groupAt + offsetof(ParticleGroup, Operators), &at)) return walk.fault();
    if (!walk.Links(at, group.OperatorCount, [&](uint64_t to) { return walk.Operator(to, stride, 0); })) {
      return walk.fault();
    }
  }
  return XF1G_OK;
}

XF1G_FAULT_ID CheckNestedGroupNodes(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                                    uint32_t stride, SetBlockExtents* extents) {
  NodeWalk walk(block, size, extents);
  walk.Guard(group.SlotOffset[PARTICLE_SLOT_OWNER]);
  walk.GuardKind(group.Kind);
  walk.Particles(stride);
  NestedGroupFields fields;
  if (!walk.Extends(groupAt, kNestedGroupBytes)) return walk.fault();
  std::memcpy(&fields, block + groupAt + kNestedGroupFields, sizeof(fields));
  uint64_t at = 0;
  if (fields.Motion != 0) {
    if (!walk.Link(groupAt + kNestedGroupFields + offsetof(NestedGroupFields, Motion), &at) ||
        !walk.Motion(at, stride, 0)) {
      return walk.fault();
    }
  }
  if (fields.OperatorCount != 0) {
    if (!walk.Link(groupAt + kNestedGroupFields + offsetof(NestedGroupFields, Operators), &at)) return walk.fault();
    if (!walk.Links(at, fields.OperatorCount, [&](uint64_t to) { return walk.Operator(to, stride, 0); })) {
      return walk.fault();
    }
  }
  return XF1G_OK;
}

XF1G_FAULT_ID CheckForceFieldNode(const uint8_t* block, uint32_t size, uint64_t at, SetBlockExtents* extents) {
  NodeWalk walk(block, size, extents);
  walk.Field(at, 0);
  return walk.fault();
}

XF1G_FAULT_ID CheckFrameTableLink(const uint8_t* block, uint32_t size, uint64_t linkAt, SetBlockExtents* extents) {
  NodeWalk walk(block, size, extents);
  if (!walk.Extends(linkAt, 4)) return walk.fault();
  if (walk.Int(linkAt) == 0) return XF1G_OK;
  uint64_t at = 0;
  if (walk.Link(linkAt, &at) && walk.Appearance(at) && extents != nullptr) {
    extents->Read(at, sizeof(UvFrameTable) + uint64_t{kUvCellBytes} * walk.Word(at + offsetof(UvFrameTable, count)));
  }
  return walk.fault();
}

XF1G_FAULT_ID CheckEmitterOperators(const uint8_t* block, uint32_t size, uint64_t at, SetBlockExtents* extents) {
  NodeWalk walk(block, size, extents);
  if (!walk.Extends(at, sizeof(ParticleEmitter))) return walk.fault();
  const uint32_t count = walk.Word(at + offsetof(ParticleEmitter, OperatorCount));
  if (count == 0) return XF1G_OK;
  walk.Writable(offsetof(ParticleEmitter, EmitterParams), offsetof(ParticleEmitter, ChildCount));
  walk.Emitter(at);
  uint64_t table = 0;
  if (!walk.Link(at + offsetof(ParticleEmitter, Operators), &table)) return walk.fault();
  walk.Links(table, count, [&](uint64_t to) { return walk.Operator(to, kEmitterRecordBytes, 0); });
  return walk.fault();
}

}  // namespace hxgl
