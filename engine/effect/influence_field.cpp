/*
 * Computes how strongly an influence field acts on a point, as a weight. A sphere, cylinder or
 * plane turns the point into a distance and a falloff turns that into the weight; the value field
 * takes its distance from the owner's data instead, and combinators merge the weights of child
 * fields. All working state lives in the node bytes, so a tree is bound first, updated as the
 * owner's data changes, evaluated per point, and unbound at the end. Update and Evaluate dispatch
 * on the row that Bind recorded in the node header, hence Bind must come before them.
 */
#include "engine/effect/influence_field.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_node_fields.h"

// Sections: falloffs, binding helpers, combinators, placed fields, the
// value field, the tables, the owner's entry points.

namespace hxgl {

namespace {


// -------------------------------------------------------------- falloffs ---

float FalloffA(const uint8_t* node) { return NodeFloat(node, 16); }
float FalloffB(const uint8_t* node) { return NodeFloat(node, 20); }

float StepFalloff(const uint8_t* node, float x) { return x < FalloffA(node) ? 1.0f : 0.0f; }
// Falls in a straight line from 1 at A to 0 at A + B. With A = 2, B = 4 and x = 3, d is 1 and the
// weight 0.75. The strict d < B test also keeps a B of 0 away from the division.
float LinearFalloff(const uint8_t* node, float x) {
  if (x < FalloffA(node)) return 1.0f;
  const float d = x - FalloffA(node);
  return d < FalloffB(node) ? 1.0f - d / FalloffB(node) : 0.0f;
}
// At x = A both laws below are 1 for every B; a B of 0 would make that
// 0 / 0, a NaN weight in every particle the field reaches, so the edge is
// taken as 1 before dividing. Past the edge a B of 0 gives 0, as the limit.
float ExponentialFalloff(const uint8_t* node, float x) {
  if (x < FalloffA(node)) return 1.0f;
  const float d = x - FalloffA(node);
  if (d == 0.0f) return 1.0f;
  return std::exp(-d / FalloffB(node));
}
// Same span as the linear falloff, but the ramp w is reshaped to 3w² - 2w³, which flattens both
// ends. With A = 2, B = 4 and x = 3, w is 0.75 and the result 0.84375.
float SmoothFalloff(const uint8_t* node, float x) {
  if (x < FalloffA(node)) return 1.0f;
  const float d = x - FalloffA(node);
  if (!(d < FalloffB(node))) return 0.0f;
  const float w = 1.0f - d / FalloffB(node);
  return (3.0f - 2.0f * w) * w * w;
}
// B is the distance past A at which the weight has halved: with B = 4, d = 4 gives 0.5 and d = 12
// gives 0.25. For a positive B it tapers off without a cutoff.
float InverseFalloff(const uint8_t* node, float x) {
  if (x < FalloffA(node)) return 1.0f;
  const float d = x - FalloffA(node);
  if (d == 0.0f) return 1.0f;
  return FalloffB(node) / (FalloffB(node) + d);
}
// The stored program runs against a context of x alone: a variable at
// offset 0 reads x.
float ProgramFalloff(const uint8_t* node, float x) {
  return ExprEvalScalarProgram(node + kNodeProgramAt, reinterpret_cast<uint8_t*>(&x));
}
void NoFalloffHook(uint8_t*) {}

float Falloff(const uint8_t* node, float x) { return FalloffTable[BoundEffectNodeRow(NodeHeaderOf(node))].Evaluate(node, x); }

// Its Begin and its row, unless bound already.
void BindFalloff(uint8_t* node) {
  EffectNodeHeader* header = NodeHeaderOf(node);
  const uint32_t row = static_cast<uint32_t>(header->kind);
  // A falloff already bound to its row is left alone, so binding the field again does not run
  // Begin a second time.
  if (IsEffectNodeBoundToOwnRow(header)) return;
  ResetEffectNode(header);
  BeginEffectNode(header, [&] { FalloffTable[row].Begin(node); });
  BindEffectNode(header, row);
}

// End runs only for a falloff that is bound to its own row, but the header is reset either way, so
// a later bind starts afresh.
void UnbindFalloff(uint8_t* node) {
  EffectNodeHeader* header = NodeHeaderOf(node);
  if (IsEffectNodeBoundToOwnRow(header)) {
    const uint32_t row = BoundEffectNodeRow(header);
    EndEffectNode(header, [&] { FalloffTable[row].End(node); });
  }
  ResetEffectNode(header);
}

// ----------------------------------------------------------- combinators ---

uint32_t ChildCount(const uint8_t* node) { return NodeWord(node, kCombinatorCount); }
// Links are 4 bytes apart, and each is resolved from the address where it is stored.
uint8_t* Child(const uint8_t* node, uint32_t i) { return ResolveLink(node + kCombinatorLinks + 4 * i); }

// A combinator without children weighs nothing.
float ProductEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  const uint32_t n = ChildCount(node);
  if (n == 0) return 0.0f;
  float w = EvaluateInfluenceField(Child(node, 0), p);
  // Stops at the first zero, since no later factor could change the product; the remaining
  // children are then not evaluated.
  for (uint32_t i = 1; i < n && w != 0.0f; ++i) w *= EvaluateInfluenceField(Child(node, i), p);
  return w;
}
// Compares by magnitude but returns the signed weight: children 0.5 and -0.8 give -0.8. On a tie
// the earlier child wins, and without children the result is 0.
float StrongestEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  float w = 0.0f;
  for (uint32_t i = 0; i < ChildCount(node); ++i) {
    const float c = EvaluateInfluenceField(Child(node, i), p);
    if (i == 0 || std::fabs(c) > std::fabs(w)) w = c;
  }
  return w;
}
float WeakestEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  const uint32_t n = ChildCount(node);
  if (n == 0) return 0.0f;
  float w = EvaluateInfluenceField(Child(node, 0), p);
  // Nothing has a smaller magnitude than 0, so the search ends there.
  for (uint32_t i = 1; i < n && w != 0.0f; ++i) {
    const float c = EvaluateInfluenceField(Child(node, i), p);
    if (std::fabs(c) < std::fabs(w)) w = c;
  }
  return w;
}
// Signed mean over all children, so weights of opposite sign cancel: 0.5 and -0.5 give 0.
float AverageEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  const uint32_t n = ChildCount(node);
  if (n == 0) return 0.0f;
  float sum = 0.0f;
  for (uint32_t i = 0; i < n; ++i) sum += EvaluateInfluenceField(Child(node, i), p);
  return sum / static_cast<float>(n);
}
void CombinatorUpdate(uint8_t* node, const uint8_t* data) {
  for (uint32_t i = 0; i < ChildCount(node); ++i) UpdateInfluenceField(Child(node, i), data);
}
void CombinatorBind(uint8_t* node, const uint8_t* data) {
  for (uint32_t i = 0; i < ChildCount(node); ++i) BindInfluenceField(Child(node, i), data);
}
void CombinatorUnbind(uint8_t* node) {
  for (uint32_t i = 0; i < ChildCount(node); ++i) UnbindInfluenceField(Child(node, i));
}

// ---------------------------------------------------------- placed fields ---

constexpr uint32_t kCentre = 16;
constexpr uint32_t kBaseCentre = 32;
constexpr uint32_t kDisplacement = 48;
// Cylinder and plane nodes lay out the same bytes differently from sphere nodes: 16 and 32 hold
// the working origin and axis, and the placement matrix fills 48 to 111.
constexpr uint32_t kOrigin = 16;
constexpr uint32_t kAxis = 32;
constexpr uint32_t kPlacement = 48;
// This word and the next hold byte offsets into the owner's data, not vectors; 0 or less means the
// owner supplies none.
constexpr uint32_t kLocalOrigin = 112;
constexpr uint32_t kLocalAxis = 116;

float SphereEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  const S_VECTOR4 c = LoadVector(node + kCentre);
  const float dx = p->x - c.x;
  const float dy = p->y - c.y;
  const float dz = p->z - c.z;
  return Falloff(node + kSphereFalloff, std::sqrt(dx * dx + dy * dy + dz * dz));
}
// Adds the owner's displacement to the base centre rather than to the current one, so repeated
// updates do not accumulate: base 10 and shift 2 give 12 every time.
void SphereUpdate(uint8_t* node, const uint8_t* data) {
  const int32_t offset = NodeInt(node, kDisplacement);
  // Without a displacement the centre stays as SphereBind set it.
  if (offset <= 0) return;
  S_VECTOR4 centre;
  const S_VECTOR4 base = LoadVector(node + kBaseCentre);
  const S_VECTOR4 shift = LoadVector(data + offset);
  StoreVector(node + kCentre, *Vec4Add(&centre, &base, &shift));
}
void SphereBind(uint8_t* node, const uint8_t* data) {
  if (NodeInt(node, kDisplacement) > 0) SphereUpdate(node, data);
  else StoreVector(node + kCentre, LoadVector(node + kBaseCentre));
  BindFalloff(node + kSphereFalloff);
}
void SphereUnbind(uint8_t* node) {
  StoreVector(node + kCentre, LoadVector(node + kBaseCentre));
  UnbindFalloff(node + kSphereFalloff);
}

float CylinderEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  const S_VECTOR4 origin = LoadVector(node + kOrigin);
  const S_VECTOR4 axis = LoadVector(node + kAxis);
  S_VECTOR4 d;
  Vec4Sub(&d, p, &origin);
  // Removes the part of the offset that runs along the axis, leaving the distance from the axis
  // line; the cylinder therefore has no ends. For a y axis, (3, 5, 4) becomes (3, 0, 4), at
  // distance 5.
  Vec3ProjectOntoPlane(&d, &axis, &d);
  return Falloff(node + kCylinderFalloff, Vec3Length(&d));
}
float PlaneEvaluate(const uint8_t* node, const S_VECTOR4* p) {
  const S_VECTOR4 origin = LoadVector(node + kOrigin);
  const S_VECTOR4 axis = LoadVector(node + kAxis);
  S_VECTOR4 d;
  Vec4Sub(&d, p, &origin);
  // The distance is signed. Points behind the plane give a negative x, which for an A of 0 or more
  // lies below A, so the falloffs with an A threshold return full weight there. The axis length
  // scales the distance.
  return Falloff(node + kCylinderFalloff, Vec3Dot(&d, &axis));
}
// Origin and axis from the owner's local ones through the placement; with
// `rest`, the placement's own row 3 and row 1 where the owner gives none.
void PlaceAxis(uint8_t* node, const uint8_t* data, bool rest) {
  const S_MATRIX44 placement = LoadMatrix(node + kPlacement);
  const int32_t originAt = NodeInt(node, kLocalOrigin);
  const int32_t axisAt = NodeInt(node, kLocalAxis);
  S_VECTOR4 v;
  if (originAt > 0) {
    const S_VECTOR4 local = LoadVector(data + originAt);
    StoreVector(node + kOrigin, *Vec4Transform(&v, &placement, &local));
  } else if (rest) {
    std::memcpy(node + kOrigin, placement.m[3], 16);
  }
  if (axisAt > 0) {
    const S_VECTOR4 local = LoadVector(data + axisAt);
    // The axis is a direction, so it is turned by the placement but not moved by its translation,
    // unlike the origin above.
    StoreVector(node + kAxis, *Vec3TransformNormal(&v, &placement, &local));
  } else if (rest) {
    std::memcpy(node + kAxis, placement.m[1], 16);
  }
}
// Passes no rest: an origin or axis the owner does not drive keeps the value CylinderBind wrote.
void CylinderUpdate(uint8_t* node, const uint8_t* data) { PlaceAxis(node, data, false); }
void CylinderBind(uint8_t* node, const uint8_t* data) {
  PlaceAxis(node, data, true);
  BindFalloff(node + kCylinderFalloff);
}
// Puts the placement's own origin and axis back, so no owner-driven values remain in the node
// after unbinding.
void CylinderUnbind(uint8_t* node) {
  const S_MATRIX44 placement = LoadMatrix(node + kPlacement);
  std::memcpy(node + kOrigin, placement.m[3], 16);
  std::memcpy(node + kAxis, placement.m[1], 16);
  UnbindFalloff(node + kCylinderFalloff);
}

// -------------------------------------------------------- the value field ---

constexpr uint32_t kWeight = 16;
constexpr uint32_t kReference = 20;
// An offset into the owner's data, unlike kWeight, which has the same number but indexes the node.
constexpr uint32_t kOwnerLevel = 16;

float ValueEvaluate(const uint8_t* node, const S_VECTOR4*) { return NodeFloat(node, kWeight); }
// The weight does not depend on the point, so the falloff runs once here and ValueEvaluate only
// reads the stored result. A level of 3 against a reference of 5 gives x = 2.
void ValueUpdate(uint8_t* node, const uint8_t* data) {
  const float x = std::fabs(NodeFloat(data, kOwnerLevel) - NodeFloat(node, kReference));
  SetNodeFloat(node, kWeight, Falloff(node + kValueFalloff, x));
}
void ValueBind(uint8_t* node, const uint8_t* data) {
  // Must come before ValueUpdate, which already evaluates the falloff through its bound row.
  BindFalloff(node + kValueFalloff);
  ValueUpdate(node, data);
}
void ValueUnbind(uint8_t* node) { UnbindFalloff(node + kValueFalloff); }

}  // namespace

// ------------------------------------------------------------- the tables ---

const FalloffRow FalloffTable[kFalloffKinds] = {
    {StepFalloff, NoFalloffHook, NoFalloffHook},        {LinearFalloff, NoFalloffHook, NoFalloffHook},
    {ExponentialFalloff, NoFalloffHook, NoFalloffHook}, {SmoothFalloff, NoFalloffHook, NoFalloffHook},
    {InverseFalloff, NoFalloffHook, NoFalloffHook},     {ProgramFalloff, NoFalloffHook, NoFalloffHook},
};

// Indexed by the node's kind, so the row order is part of the data format. The plane shares the
// cylinder's update, bind and unbind because both use the same node layout and differ only in how
// they measure distance.
const InfluenceFieldRow InfluenceFieldTable[kInfluenceFieldKinds] = {
    {ProductEvaluate, CombinatorUpdate, CombinatorBind, CombinatorUnbind},
    {StrongestEvaluate, CombinatorUpdate, CombinatorBind, CombinatorUnbind},
    {WeakestEvaluate, CombinatorUpdate, CombinatorBind, CombinatorUnbind},
    {AverageEvaluate, CombinatorUpdate, CombinatorBind, CombinatorUnbind},
    {SphereEvaluate, SphereUpdate, SphereBind, SphereUnbind},
    {CylinderEvaluate, CylinderUpdate, CylinderBind, CylinderUnbind},
    {PlaneEvaluate, CylinderUpdate, CylinderBind, CylinderUnbind},
    {ValueEvaluate, ValueUpdate, ValueBind, ValueUnbind},
};

// --------------------------------------------------- the owner's entries ---

void BindInfluenceField(uint8_t* node, const uint8_t* data) {
  EffectNodeHeader* header = NodeHeaderOf(node);
  const uint32_t row = static_cast<uint32_t>(header->kind);
  InfluenceFieldTable[row].Bind(node, data);
  // Recorded once the row's own Bind has finished; from here on Update, Evaluate and Unbind find
  // the row in the header.
  BindEffectNode(header, row);
}

void UpdateInfluenceField(uint8_t* node, const uint8_t* data) {
  InfluenceFieldTable[BoundEffectNodeRow(NodeHeaderOf(node))].Update(node, data);
}

float EvaluateInfluenceField(const uint8_t* node, const S_VECTOR4* position) {
  return InfluenceFieldTable[BoundEffectNodeRow(NodeHeaderOf(node))].Evaluate(node, position);
}

void UnbindInfluenceField(uint8_t* node) {
  EffectNodeHeader* header = NodeHeaderOf(node);
  // A field that is not bound is skipped, so its row's Unbind does not run.
  if (!IsEffectNodeBound(header)) return;
  InfluenceFieldTable[BoundEffectNodeRow(header)].Unbind(node);
  UnbindEffectNode(header);
}

}  // namespace hxgl
