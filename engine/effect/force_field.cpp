/*
 * Computes the force of a field at a position, for single laws and for compounds that sum child
 * fields in an optional moving frame. FieldKind picks a row of evaluate, reset and advance
 * functions; each plain kind has a weighted twin whose force is multiplied by an influence field.
 * Reset comes first, as it begins the operators and loads the defaults into the current values.
 * Advance then lets the operators rewrite those values step by step, and Evaluate only reads them.
 * Compounds call the same three public functions on their children, so they can nest.
 */
#include "engine/effect/force_field.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/effect/attachment_transform.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/influence_field.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_set.h"

// Sections: field access, the plain kinds, the compound, weighing, the
// table, the element operations.

namespace hxgl {

// For the plain laws the size ends where the last default ends: the point kind copies 8 bytes from
// offset 72, which makes 80. A field added to a law has to move both this size and the offsets in
// its reset.
const uint32_t kForceFieldKindBytes[kWeightedFieldKinds] = {48, 64, 80, 112, 112, 144, 112, 120, 120, 128};

namespace {

// ----------------------------------------------------------- field access ---

const uint8_t* Bytes(const ForceField* field) { return reinterpret_cast<const uint8_t*>(field); }
uint8_t* Bytes(ForceField* field) { return reinterpret_cast<uint8_t*>(field); }
// Offsets count bytes from the start of the node, not from the end of its header; the current
// values of the plain laws begin at 32.
S_VECTOR4 Vec(const ForceField* field, uint32_t at) { return LoadVector(Bytes(field) + at); }
float F(const ForceField* field, uint32_t at) { return NodeFloat(Bytes(field), at); }

// p - C in all four components.
S_VECTOR4 Offset(const ForceField* field, const S_VECTOR4* p) {
  // The centre is read from the current values, so an operator can move it. A position and a
  // centre with equal w give an offset whose w is 0, and laws that scale the whole offset then
  // return w 0 too.
  const S_VECTOR4 c = Vec(field, 32);
  return {p->x - c.x, p->y - c.y, p->z - c.z, p->w - c.w};
}

// -------------------------------------------------------- the plain kinds ---

// The laws divide by the core or by the distance. A core of 0, which data
// or an operator may set, meets a zero divisor exactly at the centre or on
// the axis, where the offset is 0 as well: the field is 0 there rather
// than NaN, which would stay in every particle it reaches.
float Quotient(float numerator, float denominator) { return denominator != 0.0f ? numerator / denominator : 0.0f; }

// The same vector everywhere; the position is ignored.
void UniformEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4*, const uint8_t*) {
  *out = Vec(field, 32);
}

// Inside the core radius R the force grows linearly with distance, outside it falls with the
// square, and both meet at R. With S = 8 and R = 2, distance 1 gives k = 8 / 8 and force 1,
// distance 2 gives force 2, and distance 4 gives k = 8 / 64 and force 0.5.
void PointEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 d = Offset(field, p);
  const float r2 = Vec3Dot(&d, &d);
  const float R = F(field, 64);
  const float S = F(field, 68);
  const float k = r2 <= R * R ? Quotient(S, R * (R * R)) : Quotient(S, std::sqrt(r2) * r2);
  *out = Scale4(d, k);
}

// Inside the core the force points along the moment m, and the two branches meet on the axis of m.
// With a unit m, S = 8 and R = 2, at distance 2 along m the inner branch gives 2 * 8 * 2 / 16 = 2
// and the outer formula gives 1.5 * 2 - 1 = 2. The root never sees a negative number, because r2
// is at most R * R there.
void DipoleEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 d = Offset(field, p);
  const S_VECTOR4 m = Vec(field, 48);
  const float R = F(field, 96);
  const float S = F(field, 100);
  const float r2 = Vec3Dot(&d, &d);
  const float t = Vec3Dot(&d, &m);
  if (r2 > R * R) {
    const float k = Quotient(S, r2 * std::sqrt(r2));
    const float f = Quotient(3.0f * k * t, r2);
    *out = {f * d.x - k * m.x, f * d.y - k * m.y, f * d.z - k * m.z, f * d.w - k * m.w};
  } else {
    const float R2 = R * R;
    *out = Scale4(m, Quotient(2.0f * S * std::sqrt(R2 - r2 + t * t), R2 * R2));
  }
}

// d with its part along the axis at 48 removed (w kept).
S_VECTOR4 OffAxis(const ForceField* field, const S_VECTOR4* p) {
  const S_VECTOR4 d = Offset(field, p);
  const S_VECTOR4 a = Vec(field, 48);
  S_VECTOR4 out;
  return *Vec3ProjectOntoPlane(&out, &a, &d);
}

// The core value is compared with the squared distance, unlike in the point law, so R = 4 ends the
// core at distance 2. With S = 8 the force is 2 at distance 1, 4 at distance 2, and 8 / 16 * 4 = 2
// at distance 4.
void LineEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 d = OffAxis(field, p);
  const float r2 = Vec3Dot(&d, &d);
  const float R = F(field, 96);
  const float S = F(field, 100);
  *out = Scale4(d, r2 <= R ? Quotient(S, R) : Quotient(S, r2));
}

// R is again measured against the squared distance. In the inner branch r2 is at most R, so for a
// positive R the quotient is at least -1 and the root's argument cannot drop below 0. With R = 0
// the outer Quotient makes the force 0.
void LineDipoleEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 d = OffAxis(field, p);
  const S_VECTOR4 m = Vec(field, 64);
  const float R = F(field, 128);
  const float S = F(field, 132);
  const float r2 = Vec3Dot(&d, &d);
  const float t = Vec3Dot(&d, &m);
  if (r2 > R) {
    const float k = Quotient(S, r2);
    const float f = Quotient(2.0f * k * t, r2);
    *out = {f * d.x - k * m.x, f * d.y - k * m.y, f * d.z - k * m.z, f * d.w - k * m.w};
  } else {
    *out = Scale4(m, Quotient(2.0f * S * std::sqrt(Quotient(t * t - r2, R) + 1.0f), R));
  }
}

// The cross product is both the direction of the swirl and the measure of distance: for a unit
// axis its length is the distance from the axis, and a longer axis shrinks the core accordingly.
// Swapping the operands would reverse the rotation.
void VortexEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 d = Offset(field, p);
  const S_VECTOR4 a = Vec(field, 48);
  S_VECTOR4 v;
  Vec3Cross(&v, &a, &d);
  const float r2 = Vec3Dot(&v, &v);
  const float R = F(field, 96);
  const float S = F(field, 100);
  const float k = r2 <= R ? Quotient(S, R) : Quotient(S, r2);
  *out = {k * v.x, k * v.y, k * v.z, 0.0f};
}

// The noise coordinates of the set axes, packed in order; a mask without
// axes gives no force.
void TurbulenceEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 f = Vec(field, 32);
  const S_VECTOR4 o = Vec(field, 48);
  const float amplitude0 = F(field, 96);
  const float timeFrequency = F(field, 100);
  const uint32_t octaves = static_cast<uint32_t>(ClampOctaves(NodeWord(Bytes(field), 104)));
  const uint32_t mask = NodeWord(Bytes(field), 108);
  const float coordinates[4] = {(p->x - o.x) * f.x, (p->y - o.y) * f.y, (p->z - o.z) * f.z,
                                (field->Elapsed - o.w) * timeFrequency};
  float block[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t k = 0;
  // Packing keeps the noise at as few dimensions as there are set bits. Mask 10 (bits 1 and 3)
  // puts y into slot 0 and time into slot 1 and asks for two-dimensional noise.
  for (uint32_t bit = 0; bit < 4; ++bit) {
    if ((mask & (1u << bit)) != 0) block[k++] = coordinates[bit];
  }
  *out = {0.0f, 0.0f, 0.0f, 0.0f};
  if (k == 0) return;
  S_VECTOR4 packed = {block[0], block[1], block[2], block[3]};
  S_VECTOR4 noise;
  VectorNoiseN(&noise, k, &packed);
  // The first octave is added before the loop, so a count of 0 or 1 gives the same single octave.
  // Each further one doubles the frequency and halves the strength: three octaves at amplitude 1
  // weigh 1, 0.5 and 0.25.
  float amplitude = amplitude0;
  *out = Scale4(noise, amplitude);
  float scale = 1.0f;
  for (uint32_t octave = 1; octave < octaves; ++octave) {
    amplitude *= 0.5f;
    scale *= 2.0f;
    const S_VECTOR4 scaled = Scale4(packed, scale);
    VectorNoiseN(&noise, k, &scaled);
    Vec4AddInPlace(out, &(noise = Scale4(noise, amplitude)));
  }
}

// Builds the same coordinates as TurbulenceEvaluate but always passes all four on and reads no
// axis mask; the octaves are summed inside the noise function.
void FractalTurbulenceEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 f = Vec(field, 32);
  const S_VECTOR4 o = Vec(field, 48);
  const S_VECTOR4 coordinates = {(p->x - o.x) * f.x, (p->y - o.y) * f.y, (p->z - o.z) * f.z,
                                 (field->Elapsed - o.w) * F(field, 100)};
  VectorFractalNoise3(out, &coordinates, F(field, 96), NodeInt(Bytes(field), 104));
}

// Adds three parts that share the weight 1 / max(r2, R): a swirl around the axis, a part across it
// and a part along it. With a unit axis, R = 4 and distance 4 the weight is 1 / 16; strengths 8,
// -4 and 2 then give a swirl of 2, 1 towards the axis and 0.5 along it.
void WhirlEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t*) {
  const S_VECTOR4 d = Offset(field, p);
  const S_VECTOR4 a = Vec(field, 48);
  const S_VECTOR4 off = OffAxis(field, p);
  const float r2 = Vec3Dot(&off, &off);
  const float R = F(field, 96);
  const float w = Quotient(1.0f, r2 > R ? r2 : R);
  S_VECTOR4 swirl;
  Vec3Cross(&swirl, &a, &d);
  const float s = F(field, 100) * w;
  *out = {s * swirl.x, s * swirl.y, s * swirl.z, 0.0f};
  // Scales the offset that points away from the axis, so a positive value pushes outwards and a
  // negative one draws in.
  const float pull = F(field, 104) * w;
  Vec4AddInPlace(out, &(swirl = Scale4(off, pull)));
  const float axial = F(field, 108) * w * std::sqrt(r2);
  Vec4AddInPlace(out, &(swirl = Scale4(a, axial)));
}

// Current values = defaults: one copy per run of fields.
void CopyDefaults(ForceField* field, uint32_t to, uint32_t from, uint32_t bytes) {
  // Operators overwrite the current values, so the defaults live in their own run of the node and
  // a reset can restore them.
  std::memmove(Bytes(field) + to, Bytes(field) + from, bytes);
}
void UniformReset(ForceField* field) { CopyDefaults(field, 32, 48, 16); }
void PointReset(ForceField* field) {
  CopyDefaults(field, 32, 48, 16);
  CopyDefaults(field, 64, 72, 8);
}
// Kinds 3, 4 and 6: two vectors and two floats.
void PairReset(ForceField* field) {
  CopyDefaults(field, 32, 64, 32);
  CopyDefaults(field, 96, 104, 8);
}
void LineDipoleReset(ForceField* field) {
  CopyDefaults(field, 32, 80, 48);
  CopyDefaults(field, 128, 136, 8);
}
void TurbulenceReset(ForceField* field) {
  // The noise table has to exist before the first Evaluate, which does not build it.
  EnsureVectorNoiseTable();
  CopyDefaults(field, 32, 64, 32);
  // Covers only the floats at 96 and 100. The word at 104 and the mask at 108 have no default copy
  // and keep their values through a reset.
  CopyDefaults(field, 96, 112, 8);
}
void WhirlReset(ForceField* field) {
  CopyDefaults(field, 32, 64, 32);
  CopyDefaults(field, 96, 112, 16);
}
// Fields move only through their operators.
void PlainAdvance(ForceField*, float) {}

// ----------------------------------------------------------- the compound ---

uint32_t ChildCount(const ForceField* field) { return NodeWord(Bytes(field), ForceField::kChildCount); }
// Child links are four bytes each, resolved on every access.
ForceField* Child(const ForceField* field, uint32_t i) {
  return ResolveLink<ForceField>(Bytes(field) + ForceField::kChildren + 4 * i);
}
// A frame passed by the caller wins over the compound's own transform; null means that the
// children are evaluated at the unchanged position.
const uint8_t* FrameOf(const ForceField* field, const uint8_t* frame) {
  return frame != nullptr ? frame : ResolveLink(Bytes(field) + ForceField::kTransform);
}

// The frame is not passed on, so a nested compound falls back on its own transform. Going through
// the public Evaluate also drops a child's non-finite force before it can spoil the sum.
void SumChildren(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p) {
  *out = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < ChildCount(field); ++i) {
    S_VECTOR4 v;
    ForceField::Evaluate(Child(field, i), &v, p);
    Vec4AddInPlace(out, &v);
  }
}

// The children at the position taken into the frame, the sum turned back.
void SumInFrame(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* local, const uint8_t* frame) {
  SumChildren(field, out, local);
  // The frame holds its current matrix at 16 and the inverse at 80. A force is a direction, so it
  // is turned by the current matrix without its translation; the separate result vector keeps the
  // input intact while it is read.
  const S_MATRIX44 current = LoadMatrix(frame + 16);
  S_VECTOR4 turned;
  *out = *Vec3TransformNormal(&turned, &current, out);
}

S_VECTOR4 ToFrame(const uint8_t* frame, const S_VECTOR4* p) {
  const S_MATRIX44 inverse = LoadMatrix(frame + 80);
  S_VECTOR4 q;
  return *Vec4Transform(&q, &inverse, p);
}

void CompoundEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t* frame) {
  frame = FrameOf(field, frame);
  if (frame == nullptr) {
    SumChildren(field, out, p);
    return;
  }
  const S_VECTOR4 q = ToFrame(frame, p);
  SumInFrame(field, out, &q, frame);
}

AttachmentTransform* TransformOf(ForceField* field) {
  return ResolveLink<AttachmentTransform>(Bytes(field) + ForceField::kTransform);
}
// The emitter group whose attachments the transform follows, or null.
const CEffectContainer* EmitterGroupOf(ForceField* field) {
  const ParticleSet* set = ResolveLink<const ParticleSet>(Bytes(field) + ForceField::kSetHeader);
  // A field outside a set, or in a set without an owner, yields null.
  return set != nullptr && set->Owner != nullptr ? set->Owner->GetOwnerGroup() : nullptr;
}

// The transform's state is cleared before the attachments are looked up, so the lookup does not
// start from the node sources of an earlier run. A field outside a set gets no lookup here.
void CompoundReset(ForceField* field) {
  AttachmentTransform* transform = TransformOf(field);
  if (transform != nullptr) {
    transform->UseCount = 1;
    transform->Span = 0.0f;
    transform->NodeSourceA = nullptr;
    transform->NodeSourceB = nullptr;
  }
  for (uint32_t i = 0; i < ChildCount(field); ++i) ForceField::Reset(Child(field, i));
  const bool inSet = NodeInt(Bytes(field), ForceField::kSetHeader) != 0;
  if (transform != nullptr && inSet) AttachmentTransform::CheckAttachments(transform, EmitterGroupOf(field));
}

// A changed attachment has already advanced the transform with time 0.
void CompoundAdvance(ForceField* field, float dt) {
  if (AttachmentTransform* transform = TransformOf(field); transform != nullptr) {
    // Exactly one of the two paths advances the transform, so it does not move twice in one step.
    if (!AttachmentTransform::CheckAttachments(transform, EmitterGroupOf(field))) {
      AttachmentTransform::Advance(transform, dt);
    }
  }
  for (uint32_t i = 0; i < ChildCount(field); ++i) ForceField::Advance(Child(field, i), dt);
}

// ---------------------------------------------------------------- weighing ---

float WeightAt(const ForceField* field, const S_VECTOR4* p) {
  // A weighted kind without a weight field gets 0 and therefore gives no force at all.
  const uint8_t* weight = ResolveLink(&field->Weight);
  return weight != nullptr ? EvaluateInfluenceField(weight, p) : 0.0f;
}

template <uint32_t kPlain>
void WeightedEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t* frame) {
  const float f = WeightAt(field, p);
  if (f == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  // Calls the plain row directly. ForceField::Evaluate would dispatch on FieldKind, which names
  // the weighted kind, and come straight back here without end.
  ForceFieldTable[kPlain].Evaluate(field, out, p, frame);
  *out = Scale4(*out, f);
}

// In a frame the weight is taken at the local position.
void WeightedCompoundEvaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* p, const uint8_t* frame) {
  // The frame is settled before the weight because the weight needs the local position. Only the
  // frameless case can use the general weighted version, which weighs at the position it is given.
  frame = FrameOf(field, frame);
  if (frame == nullptr) {
    WeightedEvaluate<FORCE_FIELD_COMPOUND>(field, out, p, nullptr);
    return;
  }
  const S_VECTOR4 q = ToFrame(frame, p);
  const float f = WeightAt(field, &q);
  if (f == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  SumInFrame(field, out, &q, frame);
  *out = Scale4(*out, f);
}

}  // namespace

// -------------------------------------------------------------- the table ---

const ForceFieldRow ForceFieldTable[kForceFieldKinds] = {
    {CompoundEvaluate, CompoundReset, CompoundAdvance},
    {UniformEvaluate, UniformReset, PlainAdvance},
    {PointEvaluate, PointReset, PlainAdvance},
    {DipoleEvaluate, PairReset, PlainAdvance},
    {LineEvaluate, PairReset, PlainAdvance},
    {LineDipoleEvaluate, LineDipoleReset, PlainAdvance},
    {VortexEvaluate, PairReset, PlainAdvance},
    {TurbulenceEvaluate, TurbulenceReset, PlainAdvance},
    {FractalTurbulenceEvaluate, TurbulenceReset, PlainAdvance},
    {WhirlEvaluate, WhirlReset, PlainAdvance},
    {WeightedCompoundEvaluate, CompoundReset, CompoundAdvance},
    {WeightedEvaluate<1>, UniformReset, PlainAdvance},
    {WeightedEvaluate<2>, PointReset, PlainAdvance},
    {WeightedEvaluate<3>, PairReset, PlainAdvance},
    {WeightedEvaluate<4>, PairReset, PlainAdvance},
    {WeightedEvaluate<5>, LineDipoleReset, PlainAdvance},
    {WeightedEvaluate<6>, PairReset, PlainAdvance},
    {WeightedEvaluate<7>, TurbulenceReset, PlainAdvance},
    {WeightedEvaluate<8>, TurbulenceReset, PlainAdvance},
    {WeightedEvaluate<9>, WhirlReset, PlainAdvance},
};

// ------------------------------------------------- the element operations ---

namespace {
uint8_t* Operator(ForceField* field, uint32_t i) { return ListElement(&field->Operators, i); }
}  // namespace

// Running operators are not begun a second time, since BeginFieldOperator skips those already
// begun, but the current values return to their defaults on every call. FieldKind must be below
// kForceFieldKinds here and in every other dispatch.
void ForceField::Reset(ForceField* field) {
  for (uint32_t i = 0; i < field->OperatorCount; ++i) BeginFieldOperator(Operator(field, i));
  uint8_t* weight = ResolveLink(&field->Weight);
  if (weight != nullptr) BindInfluenceField(weight, Bytes(field));
  ForceFieldTable[field->FieldKind].Reset(field);
  field->Elapsed = 0.0f;
  field->Begun = 1;
}

// The order matters: operators write this step's values first, then the weight is updated from
// them, then the kind moves. Elapsed grows last, so after a reset the first step of 0.5 still runs
// at time 0 and the second at 0.5.
void ForceField::Advance(ForceField* field, float dt) {
  for (uint32_t i = 0; i < field->OperatorCount; ++i) {
    uint8_t* op = Operator(field, i);
    FieldOperatorRowOf(op).Update(op, Bytes(field), Bytes(field), dt);
  }
  uint8_t* weight = ResolveLink(&field->Weight);
  if (weight != nullptr) UpdateInfluenceField(weight, Bytes(field));
  ForceFieldTable[field->FieldKind].Advance(field, dt);
  field->Elapsed += dt;
}

// Runs the kind's own step alone: operators, weight and Elapsed stay untouched.
void ForceField::AdvanceKind(ForceField* field, float dt) { ForceFieldTable[field->FieldKind].Advance(field, dt); }

// Only the low byte of the code selects the action, so 0x0301 resets just as 1 does. Other codes
// are ignored.
void ForceField::HandleEvent(ForceField* field, uint32_t code, uint64_t argument) {
  const uint32_t subCode = code & 0xFF;
  if (subCode == 1) {
    Reset(field);
  } else if (subCode == 6 && TakesParameters(field)) {
    SetParameter(field, argument);
  }
}

bool ForceField::TakesParameters(const ForceField* field) {
  // The remainder treats a plain compound and its weighted twin alike: kinds 0 and 10 both give 0.
  return field->FieldKind % kWeightedFieldKinds == FORCE_FIELD_COMPOUND &&
         hxgl::NodeWord(Bytes(field), kTransform) != 0 && hxgl::NodeWord(Bytes(field), kFixedWord) == 0;
}

// Ids 17..20 choose the followed attachments and nodes of the transform,
// which then looks its attachments up again.
void ForceField::SetParameter(ForceField* field, uint64_t argument) {
  // The event argument carries the address of a ParamBlock, and 0 means none.
  ParamBlock* block = reinterpret_cast<ParamBlock*>(static_cast<uintptr_t>(argument));
  if (block == nullptr || field->FieldKind % kWeightedFieldKinds != FORCE_FIELD_COMPOUND) return;
  uint8_t* transform = ResolveLink(Bytes(field) + kTransform);
  if (transform == nullptr) return;
  if (block->id < 17 || block->id > 20) return;
  // Starts at 0 so that a defined value is stored even if the read leaves it untouched.
  int32_t value = 0;
  ReadParamInt(block, &value);
  // The four ids map to consecutive words from 224 on: id 19 writes at 224 + 4 * 2 = 232.
  SetNodeWord(transform, 224 + 4 * (block->id - 17), static_cast<uint32_t>(value));
  // Outside a set the word is only stored; the attachment check in the next CompoundAdvance is the
  // first to run after it.
  if (NodeInt(Bytes(field), kSetHeader) != 0) {
    AttachmentTransform::CheckAttachments(TransformOf(field), EmitterGroupOf(field));
  }
}

// A force that is not finite (a NaN position or value, or a law that
// overflows next to a zero core) would stay in every particle it reaches
// and in every sum it joins: such a field gives no force instead, so the
// other children of a compound still count.
void ForceField::Evaluate(const ForceField* field, S_VECTOR4* out, const S_VECTOR4* position, const uint8_t* frame) {
  ForceFieldTable[field->FieldKind].Evaluate(field, out, position, frame);
  if (!Vec4IsFinite(out)) *out = {0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace hxgl
