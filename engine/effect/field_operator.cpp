#include "engine/effect/field_operator.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/param_curve.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"

// Sections: shared reads, curve kinds, impulse kinds, wrapper kinds, the
// remaining kinds, the table.

namespace hxgl {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// ------------------------------------------------------------ shared reads ---

uint32_t Target(const uint8_t* node) { return NodeWord(node, kFieldOpTarget); }
float TimeOf(const uint8_t* node, const uint8_t* source) {
  return NodeFloat(source, static_cast<uint32_t>(NodeInt(node, kFieldOpTime)));
}
float DestinationFloat(const uint8_t* node, const uint8_t* destination, uint32_t offsetAt) {
  return NodeFloat(destination, static_cast<uint32_t>(NodeInt(node, offsetAt)));
}
ParamCurve* CurveOf(uint8_t* node) { return reinterpret_cast<ParamCurve*>(node + kFieldOpCurve); }
const ParamCurve* CurveOf(const uint8_t* node) { return reinterpret_cast<const ParamCurve*>(node + kFieldOpCurve); }

// a - floor(a / p) p in double, rounded. The formula gives NaN for a
// period of 0 (0 / 0 or inf x 0) and for an endless one (inf x 0), which
// would then stay in the written field: a loop of length 0 holds only the
// time 0, and an endless loop never wraps.
float Mod(float a, float p) {
  if (p == 0.0f) return 0.0f;
  if (std::isinf(p)) return a;
  const double x = a;
  const double y = p;
  return static_cast<float>(x - std::floor(x / y) * y);
}

// ------------------------------------------------------------ curve kinds ---

// Time, step and whether the curve runs on the life fraction and loops.
template <bool kOfLife, bool kLooped>
void CurveTimes(const uint8_t* node, const uint8_t* destination, const uint8_t* source, float* t, float* dt) {
  *t = TimeOf(node, source);
  if (kOfLife) {
    const float life = DestinationFloat(node, destination, kFieldOpLifetime);
    if (life == 0.0f) {
      // A particle of no life has lived it whole at once: t / 0 (0 / 0 at
      // birth) would leave a NaN in the written field.
      *t = 1.0f;
      *dt = 0.0f;
    } else {
      const float inverse = 1.0f / life;
      *t = *t * inverse;
      *dt = *dt * inverse;
    }
  }
  if (kLooped) *t = Mod(*t, NodeFloat(node, kFieldOpPeriod));
}

// How a curve kind applies its scale field: not at all, to the curve's
// levels (kinds 2, 3), or around the curve, which sees the field divided by
// the scale and whose result is scaled back (kinds 11, 12).
enum CURVE_SCALE_ID { CURVE_UNSCALED, CURVE_SCALED_LEVELS, CURVE_SCALED_AROUND };

template <bool kOfLife, bool kLooped, CURVE_SCALE_ID kScale>
void UpdateCurve(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  float t;
  CurveTimes<kOfLife, kLooped>(node, destination, source, &t, &dt);
  uint8_t* field = destination + Target(node);
  const ParamCurve* curve = CurveOf(node);
  const float prev = LoadFieldFloat(field);
  if (kScale == CURVE_UNSCALED) {
    StoreFieldFloat(field, CurveRow(curve).Evaluate(curve, prev, t, dt));
    return;
  }
  const float scale = DestinationFloat(node, destination, kFieldOpScale);
  if (kScale == CURVE_SCALED_LEVELS) {
    StoreFieldFloat(field, CurveRow(curve).EvaluateScaled(curve, prev, t, scale, dt));
  } else if (scale == 0.0f) {
    // The curve would see prev / 0; scaled back by 0 every level is 0.
    StoreFieldFloat(field, 0.0f);
  } else {
    StoreFieldFloat(field, scale * CurveRow(curve).Evaluate(curve, prev / scale, t, dt));
  }
}

template <bool kOfLife>
bool CurveIsAlive(const uint8_t* node, const uint8_t* destination, const uint8_t* source) {
  float t;
  float dt = 0.0f;
  CurveTimes<kOfLife, false>(node, destination, source, &t, &dt);
  const ParamCurve* curve = CurveOf(node);
  return CurveRow(curve).IsActive(curve, t);
}

void BeginCurve(uint8_t* node) {
  ParamCurve* curve = CurveOf(node);
  BeginEffectNode(&curve->header, [&] { CurveRow(curve).Begin(curve); });
}
void EndCurve(uint8_t* node) {
  ParamCurve* curve = CurveOf(node);
  EndEffectNode(&curve->header, [&] { CurveRow(curve).End(curve); });
}

// ---------------------------------------------------------- impulse kinds ---

// Sum of the values whose time lies in [from, to); the pairs ascend, so the
// scan stops at the first time at or past the window's end.
float ImpulseSum(const uint8_t* node, float from, float to) {
  const uint32_t count = NodeWord(node, kFieldOpImpulseCount);
  float sum = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = kFieldOpImpulses + 8 * i;
    const float time = NodeFloat(node, at);
    if (time >= to) break;
    if (time >= from) sum += NodeFloat(node, at + 4);
  }
  return sum;
}

template <bool kScaled>
void UpdateImpulses(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  const float t = TimeOf(node, source);
  float value = ImpulseSum(node, t, t + dt);
  // The scaled kinds keep their scale field's offset at +20.
  if (kScaled) value *= DestinationFloat(node, destination, kFieldOpLifetime);
  StoreFieldFloat(destination + Target(node), value);
}

// The window [a, b) over the loop; past the period it goes on from 0.
template <bool kScaled>
void UpdateLoopedImpulses(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  const float period = NodeFloat(node, kFieldOpImpulsePeriod);
  const float a = Mod(TimeOf(node, source), period);
  const float b = a + dt;
  float value = ImpulseSum(node, a, b);
  // A period of 0 leaves a at 0: the window is counted once, not again.
  if (period != 0.0f && b > period) value += ImpulseSum(node, 0.0f, b - period);
  if (kScaled) value *= DestinationFloat(node, destination, kFieldOpLifetime);
  StoreFieldFloat(destination + Target(node), value);
}

bool ImpulsesAlive(const uint8_t* node, const uint8_t*, const uint8_t* source) {
  const uint32_t count = NodeWord(node, kFieldOpImpulseCount);
  if (count == 0) return false;
  return NodeFloat(node, kFieldOpImpulses + 8 * (count - 1)) >= TimeOf(node, source);
}

// ---------------------------------------------------------- wrapper kinds ---

uint8_t* InnerOf(uint8_t* node) { return node + kFieldOpInner; }
const uint8_t* InnerOf(const uint8_t* node) { return node + kFieldOpInner; }

void InnerUpdate(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  uint8_t* inner = InnerOf(node);
  FieldOperatorRowOf(inner).Update(inner, destination, source, dt);
}
bool InnerIsAlive(const uint8_t* node, const uint8_t* destination, const uint8_t* source) {
  const uint8_t* inner = InnerOf(node);
  return FieldOperatorRowOf(inner).IsAlive(inner, destination, source);
}
void BeginInner(uint8_t* node) { BeginFieldOperator(InnerOf(node)); }
void EndInner(uint8_t* node) { EndFieldOperator(InnerOf(node)); }

// The inner float as a byte level: x 255, toward zero, low eight bits.
void UpdateByte(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  InnerUpdate(node, destination, source, dt);
  const float level = NodeFloat(destination, Target(InnerOf(node)));
  destination[Target(node)] = LowByteTowardZero(level * 255.0f);
}

// Wraps the inner field into [-pi, pi).
void UpdateWrapAngle(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  InnerUpdate(node, destination, source, dt);
  uint8_t* field = destination + Target(InnerOf(node));
  const float twoPi = static_cast<float>(kTwoPi);
  const float u = LoadFieldFloat(field) / twoPi + 0.5f;
  StoreFieldFloat(field, (u - std::floor(u)) * twoPi - static_cast<float>(kTwoPi / 2));
}

// The change of the inner field moves the matrix at the target along one
// of its rows.
template <uint32_t kRow>
void UpdateMoveAlongRow(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  const uint32_t innerTarget = Target(InnerOf(node));
  const float x0 = NodeFloat(destination, innerTarget);
  InnerUpdate(node, destination, source, dt);
  const float change = NodeFloat(destination, innerTarget) - x0;
  uint8_t* matrix = destination + Target(node);
  S_VECTOR4 row = LoadVector(matrix + 16 * kRow);
  S_VECTOR4 translation = LoadVector(matrix + 48);
  translation.x += row.x * change;
  translation.y += row.y * change;
  translation.z += row.z * change;
  translation.w += row.w * change;
  StoreVector(matrix + 48, translation);
}

// The destination is the block that the s32 at the target designates,
// relative to the target word.
void UpdateLinked(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  uint8_t* at = destination + Target(node);
  InnerUpdate(node, at + NodeInt(at, 0), source, dt);
}

// The inner operator is asked about the block it writes, as UpdateLinked
// gives it.
bool LinkedIsAlive(const uint8_t* node, const uint8_t* destination, const uint8_t* source) {
  const uint8_t* at = destination + Target(node);
  return InnerIsAlive(node, at + NodeInt(at, 0), source);
}

// The destination is the record whose address the target field holds.
void UpdatePointed(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  uint8_t* linked = nullptr;
  std::memcpy(&linked, destination + Target(node), sizeof(linked));
  if (linked != nullptr) InnerUpdate(node, linked, source, dt);
}

// ------------------------------------------------------- remaining kinds ---

// The group's colour level (slot 39) faded by its set, as a byte.
void UpdateFadedColour(uint8_t* node, uint8_t* destination, const uint8_t*, float) {
  ParticleGroup* group = nullptr;
  std::memcpy(&group, node + kFieldOpGroup, sizeof(group));
  if (group == nullptr) return;
  const int32_t slot = group->SlotOffset[39];
  if (slot < 0) return;
  const ParticleSet* set = SetOf(group);
  const float fade = set != nullptr ? set->FadeFactor : 1.0f;
  destination[Target(node)] = LowByteTowardZero(NodeFloat(destination, static_cast<uint32_t>(slot)) * fade * 255.0f);
}
void BindFadedColour(uint8_t* node, ParticleGroup* owner) { std::memcpy(node + kFieldOpGroup, &owner, sizeof(owner)); }

// The program kinds: the stored program runs against the source record.
// Every one takes its value from where the program's result lies (see
// ExprEvalVectorProgram), so a program that ends in a literal or a variable
// still gives its value. Begin builds the noise table the programs read.
const uint8_t* ProgramOf(const uint8_t* node) { return node + kNodeProgramAt; }
uint8_t* SourceContext(const uint8_t* source) { return const_cast<uint8_t*>(source); }

void UpdateScalarProgram(uint8_t* node, uint8_t* destination, const uint8_t* source, float) {
  StoreFieldFloat(destination + Target(node), ExprEvalScalarProgram(ProgramOf(node), SourceContext(source)));
}
void UpdateScalarProgramRate(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  uint8_t* field = destination + Target(node);
  StoreFieldFloat(field, LoadFieldFloat(field) + ExprEvalScalarProgram(ProgramOf(node), SourceContext(source)) * dt);
}
// Kinds 17 and 19 hand the target itself to the program as its output
// buffer: a matrix built from rows keeps the rows its program leaves
// unwritten (a position row given by a bare variable, say). A result that
// lies elsewhere (a literal, a variable, a register) is then copied in.
void EvalProgramIntoField(const uint8_t* node, uint8_t* field, const uint8_t* source, uint32_t floats,
                          const float* (*eval)(ExprPosition*, uint8_t*, float*)) {
  ExprPosition pos = reinterpret_cast<ExprPosition>(ProgramOf(node));
  float* out = reinterpret_cast<float*>(field);
  const float* result = eval(&pos, SourceContext(source), out);
  if (result != out) std::memmove(out, result, floats * sizeof(float));
}

void UpdateVectorProgram(uint8_t* node, uint8_t* destination, const uint8_t* source, float) {
  EvalProgramIntoField(node, destination + Target(node), source, 4, ExprEvalVector);
}
void UpdateVectorProgramRate(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  const S_VECTOR4 rate = ExprEvalVectorProgram(ProgramOf(node), SourceContext(source));
  uint8_t* field = destination + Target(node);
  S_VECTOR4 v = LoadVector(field);
  v = {v.x + rate.x * dt, v.y + rate.y * dt, v.z + rate.z * dt, v.w + rate.w * dt};
  StoreVector(field, v);
}
void UpdateMatrixProgram(uint8_t* node, uint8_t* destination, const uint8_t* source, float) {
  EvalProgramIntoField(node, destination + Target(node), source, 16, ExprEvalMatrix);
}
// The program is a rate of change: one step of it is I + dt M (the last
// element 1), applied after the matrix at the target.
void UpdateMatrixProgramRate(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  S_MATRIX44 step = ExprEvalMatrixProgram(ProgramOf(node), SourceContext(source));
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) step.m[r][c] *= dt;
  }
  step.m[0][0] += 1.0f;
  step.m[1][1] += 1.0f;
  step.m[2][2] += 1.0f;
  step.m[3][3] = 1.0f;
  uint8_t* field = destination + Target(node);
  const S_MATRIX44 current = LoadMatrix(field);
  S_MATRIX44 next;
  MatrixProduct(&next, &current, &step);
  StoreMatrix(field, next);
}
// The four floats at the target change at the rate (those floats) x M,
// M's last element taken as 0.
void UpdateVectorMatrixRate(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  S_MATRIX44 m = ExprEvalMatrixProgram(ProgramOf(node), SourceContext(source));
  m.m[3][3] = 0.0f;
  uint8_t* field = destination + Target(node);
  S_VECTOR4 v = LoadVector(field);
  S_VECTOR4 u;
  Vec4Transform(&u, &m, &v);
  v = {v.x + u.x * dt, v.y + u.y * dt, v.z + u.z * dt, v.w + u.w * dt};
  StoreVector(field, v);
}
void BeginProgram(uint8_t*) { EnsureNoiseTable(); }

// Kind 25: then the linked shape recomputes what it derives from the
// values the inner operator wrote.
void UpdateLinkedShape(uint8_t* node, uint8_t* destination, const uint8_t* source, float dt) {
  UpdateLinked(node, destination, source, dt);
  uint8_t* at = destination + Target(node);
  auto* shape = reinterpret_cast<EmitterShape*>(at + NodeInt(at, 0));
  if (const EmitterShapeOps* row = EmitterShapeRow(shape)) row->Prepare(shape);
}

bool Always(const uint8_t*, const uint8_t*, const uint8_t*) { return true; }
bool Never(const uint8_t*, const uint8_t*, const uint8_t*) { return false; }
void NoHook(uint8_t*) {}
void NoBind(uint8_t*, ParticleGroup*) {}

}  // namespace

// ------------------------------------------------------------- the table ---

const FieldOperatorRow FieldOperatorTable[kFieldOperatorKinds] = {
    {UpdateCurve<false, false, CURVE_UNSCALED>, CurveIsAlive<false>, BeginCurve, EndCurve, NoBind},                      // 0
    {UpdateCurve<true, false, CURVE_UNSCALED>, CurveIsAlive<true>, BeginCurve, EndCurve, NoBind},                        // 1
    {UpdateCurve<false, false, CURVE_SCALED_LEVELS>, CurveIsAlive<false>, BeginCurve, EndCurve, NoBind},                // 2
    {UpdateCurve<true, false, CURVE_SCALED_LEVELS>, CurveIsAlive<true>, BeginCurve, EndCurve, NoBind},                  // 3
    {UpdateScalarProgram, Always, BeginProgram, NoHook, NoBind},                           // 4
    {UpdateImpulses<false>, ImpulsesAlive, NoHook, NoHook, NoBind},                               // 5
    {UpdateScalarProgramRate, Always, BeginProgram, NoHook, NoBind},                       // 6
    {UpdateByte, InnerIsAlive, BeginInner, EndInner, NoBind},                                     // 7
    {UpdateByte, InnerIsAlive, BeginInner, EndInner, NoBind},                                     // 8
    {UpdateCurve<false, true, CURVE_UNSCALED>, Always, BeginCurve, EndCurve, NoBind},                             // 9
    {UpdateCurve<true, true, CURVE_UNSCALED>, Always, BeginCurve, EndCurve, NoBind},                              // 10
    {UpdateCurve<false, true, CURVE_SCALED_AROUND>, Always, BeginCurve, EndCurve, NoBind},                       // 11
    {UpdateCurve<true, true, CURVE_SCALED_AROUND>, Always, BeginCurve, EndCurve, NoBind},                        // 12
    {UpdateWrapAngle, InnerIsAlive, BeginInner, EndInner, NoBind},                                // 13
    {UpdateImpulses<true>, ImpulsesAlive, NoHook, NoHook, NoBind},                                // 14
    {UpdateLoopedImpulses<false>, Always, NoHook, NoHook, NoBind},                                // 15
    {UpdateLoopedImpulses<true>, Always, NoHook, NoHook, NoBind},                                 // 16
    {UpdateVectorProgram, Always, BeginProgram, NoHook, NoBind},                           // 17
    {UpdateVectorProgramRate, Always, BeginProgram, NoHook, NoBind},                       // 18
    {UpdateMatrixProgram, Always, BeginProgram, NoHook, NoBind},                           // 19
    {UpdateMatrixProgramRate, Always, BeginProgram, NoHook, NoBind},                       // 20
    {UpdateMoveAlongRow<0>, InnerIsAlive, BeginInner, EndInner, NoBind},                          // 21
    {UpdateMoveAlongRow<1>, InnerIsAlive, BeginInner, EndInner, NoBind},                          // 22
    {UpdateMoveAlongRow<2>, InnerIsAlive, BeginInner, EndInner, NoBind},                          // 23
    {UpdateLinked, LinkedIsAlive, BeginInner, EndInner, NoBind},                                  // 24
    {UpdateLinkedShape, LinkedIsAlive, BeginInner, EndInner, NoBind},                             // 25
    {UpdateVectorMatrixRate, Always, BeginProgram, NoHook, NoBind},                        // 26
    {UpdateFadedColour, Never, NoHook, NoHook, BindFadedColour},                                  // 27
    {UpdatePointed, InnerIsAlive, BeginInner, EndInner, NoBind},                                  // 28
};

const FieldOperatorRow& FieldOperatorRowOf(const uint8_t* node) {
  return FieldOperatorTable[NodeInt(node, offsetof(EffectNodeHeader, kind))];
}

void BeginFieldOperator(uint8_t* node) {
  BeginEffectNode(reinterpret_cast<EffectNodeHeader*>(node), [&] { FieldOperatorRowOf(node).Begin(node); });
}

void EndFieldOperator(uint8_t* node) {
  EndEffectNode(reinterpret_cast<EffectNodeHeader*>(node), [&] { FieldOperatorRowOf(node).End(node); });
}

FIELD_OPERATOR_FAMILY_ID FieldOperatorFamily(int32_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 9: case 10: case 11: case 12: return FIELD_OP_FAMILY_CURVE;
    case 5: case 14: case 15: case 16: return FIELD_OP_FAMILY_IMPULSES;
    case 4: case 6: case 17: case 18: case 19: case 20: case 26: return FIELD_OP_FAMILY_PROGRAM;
    case 27: return FIELD_OP_FAMILY_FADED_COLOUR;
    default: return FIELD_OP_FAMILY_WRAPPER;
  }
}

bool IsFieldOperatorSupported(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(kFieldOperatorKinds);
}

}  // namespace hxgl
