/*
 * Advances a particle's orientation over a time step, and gathers the torques that drive it, by
 * walking byte-stored nodes whose kind selects a row in one of two tables. Binding must come
 * first; it descends into child nodes and vector sources and prepares noise tables. Integration
 * then reads state from the particle's slots and writes the result back. Kinds 1 and 13 sum
 * torques, step the angular velocity and turn the orientation, while others turn or replace the
 * orientation directly. Frame and pivot kinds wrap an inner node and build or shift the placed
 * orientation, so nesting order decides the result.
 */
#include "engine/effect/particle_rotation.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/axis_angle_matrix.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/particle_force.h"
#include "engine/effect/particle_slot_access.h"

// Sections: helpers, RotateOrientation, inertia kinds, source kinds,
// alignment kinds, frame kinds, torques, the tables, binding.

namespace hxgl {

namespace {

// Mostly a bound on squared length: a vector shorter than about 0.00345 counts as having no
// direction. FaceVelocityIntegrate applies the same number to single components, where it is a
// plain length.
constexpr float kEps = static_cast<float>(1.1920928955078125e-05);
// A tolerance on the cosine, not on the angle: 1 - c below this means the directions are less than
// about 2.8 degrees apart.
constexpr float kAlignEps = 0.0011920929f;


// --------------------------------------------------------------- helpers ---

// Rows 0..2 of m each turned by r (w kept).
void TurnRows(S_MATRIX44* m, const S_MATRIX44& r) {
  // Row 3 is left out, so whatever translation it holds survives the turn.
  for (uint32_t i = 0; i < 3; ++i) SetMatrixRow(m, i, Turn(MatrixRow(*m, i), r));
}

// 3x3 products and sums on the upper-left parts; the rest of the result is
// that of the identity.
S_MATRIX44 Mul3(const S_MATRIX44& a, const S_MATRIX44& b) {
  // Starting from the identity means row 3 and column 3 of both inputs are dropped; callers that
  // need them must copy them back, as TurnPlaced does.
  S_MATRIX44 out = IdentityMatrix();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
  }
  return out;
}
// The matrix with v * K = w x v.
S_MATRIX44 CrossMatrix(const S_VECTOR4& w) {
  // The signs follow the row-vector convention: for v = (0, 1, 0) and w = (0, 0, 2) the product
  // picks row 1, (-2, 0, 0), which is w x v. Transposing it would reverse the sign of the cross
  // product.
  S_MATRIX44 k = IdentityMatrix();
  k.m[0][0] = 0.0f, k.m[0][1] = w.z, k.m[0][2] = -w.y;
  k.m[1][0] = -w.z, k.m[1][1] = 0.0f, k.m[1][2] = w.x;
  k.m[2][0] = w.y, k.m[2][1] = -w.x, k.m[2][2] = 0.0f;
  return k;
}

S_VECTOR4 Source(const uint8_t* at, ParticleGroup* g, Particle* p) {
  S_VECTOR4 s;
  EvaluateVectorSource(at, g, p, &s);
  return s;
}

// The inverse is kept in its own slot because WorldInertia and LocalScaled read it instead of
// inverting the orientation. The routine used takes the rows as orthonormal, so scale in them
// would give a wrong inverse.
void RefreshInverse(ParticleGroup* g, Particle* p, const S_MATRIX44& orientation) {
  S_MATRIX44 inverse;
  SetSlotMatrix(g, p, SLOT_INVERSE_ORIENTATION, *MatrixInverseOrthonormal(&inverse, &orientation));
}

}  // namespace

// ------------------------------------------------------- RotateOrientation ---

void RotateOrientation(const S_VECTOR4* omega, S_MATRIX44* m, float h) {
  const S_VECTOR4 w = {omega->x * h, omega->y * h, omega->z * h, omega->w * h};
  const float l2 = w.x * w.x + w.y * w.y + w.z * w.z;
  // A zero turn has no axis and would divide by zero below. Written as a negated test so that a
  // NaN length leaves the matrix unchanged too.
  if (!(l2 > 0.0f)) return;
  const float l = std::sqrt(l2);
  const S_VECTOR4 n = {w.x / l, w.y / l, w.z / l, w.w / l};
  // The step length l is used as the tangent of the angle, which gives cosine and sine without
  // trigonometric calls. For l = 0.1 the angle is about 0.0997, close to l; for l = 1 it is 45
  // degrees, and however large l grows it stays below 90 degrees a step.
  const float c = 1.0f / std::sqrt(l2 + 1.0f);
  const float s = c * l;
  S_MATRIX44 r;
  AxisAngleMatrix(&r, &n, s, c);
  TurnRows(m, r);
}

namespace {

// ---------------------------------------------------------- inertia kinds ---

S_VECTOR4 TorqueSum(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  S_VECTOR4 tau = {0.0f, 0.0f, 0.0f, 0.0f};
  const uint32_t n = NodeWord(node, 16);
  // Child nodes add into one accumulator in link order. The count at 16 and the links from 20 are
  // the same layout that BindChildren walks, so the two must change together.
  for (uint32_t i = 0; i < n; ++i) ApplyTorqueNode(ResolveLink(node + 20 + 4 * i), g, p, &tau, dt);
  return tau;
}

// The world inertia: inverse orientation x diag(moments) x orientation.
S_MATRIX44 WorldInertia(ParticleGroup* g, Particle* p, const S_MATRIX44& orientation) {
  // With row vectors the product reads left to right: a world vector goes into the particle's
  // frame, is scaled by the moment of each axis and comes back to world. It needs the inverse slot
  // to match the orientation passed in.
  const S_MATRIX44 inverse = SlotMatrix(g, p, SLOT_INVERSE_ORIENTATION);
  const S_VECTOR4 moments = SlotVector(g, p, SLOT_INERTIA);
  S_MATRIX44 scaled;
  MatrixScaleColumns(&scaled, &inverse, &moments);
  return Mul3(scaled, orientation);
}

// omega.xyz += dt (g M^-1); a singular step matrix skips the step.
void AngularStep(S_VECTOR4* omega, const S_VECTOR4& g, const S_MATRIX44& m, float dt) {
  S_MATRIX44 inverse;
  // On a singular matrix the xyz part of omega keeps its value, but the callers still step w and
  // still turn the orientation by the velocity they have.
  if (MatrixInverse3x3(&m, &inverse) == nullptr) return;
  const S_VECTOR4 step = Turn(g, inverse);
  omega->x += dt * step.x;
  omega->y += dt * step.y;
  omega->z += dt * step.z;
}

// The turn uses the velocity just stepped, not the one from the start of the step. The inverse
// comes last because it must describe the turned orientation that the next step will read.
void Finish(ParticleGroup* g, Particle* p, const S_VECTOR4& omega, S_MATRIX44* orientation, float dt) {
  SetSlotVector(g, p, SLOT_ANGULAR_VELOCITY, omega);
  RotateOrientation(&omega, orientation, dt);
  SetSlotMatrix(g, p, SLOT_ORIENTATION, *orientation);
  RefreshInverse(g, p, *orientation);
}

void InertiaIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  const S_VECTOR4 tau = TorqueSum(node, g, p, dt);
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  S_VECTOR4 omega = SlotVector(g, p, SLOT_ANGULAR_VELOCITY);
  const S_MATRIX44 I = WorldInertia(g, p, orientation);
  const S_MATRIX44 K = CrossMatrix(omega);
  // Order matters in these two products: v * A is (omega x v) times the inertia, while v * B is
  // omega x (v times the inertia).
  const S_MATRIX44 A = Mul3(K, I);
  const S_MATRIX44 B = Mul3(I, K);
  const S_VECTOR4 oa = Turn(omega, A);
  const S_VECTOR4 gv = {oa.x + tau.x, oa.y + tau.y, oa.z + tau.z, omega.w + tau.w};
  S_MATRIX44 M = IdentityMatrix();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) M.m[r][c] = I.m[r][c] - dt * B.m[r][c] + dt * A.m[r][c];
  }
  AngularStep(&omega, gv, M, dt);
  omega.w += dt * gv.w;
  Finish(g, p, omega, &orientation, dt);
}

// Steps the angular velocity with one linearised implicit step: the torque left after the
// gyroscopic term is divided by the inertia plus dt times the derivative of that term. This damps
// fast spins of uneven bodies that a plain explicit step would let grow.
void GyroIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  const S_VECTOR4 tau = TorqueSum(node, g, p, dt);
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  S_VECTOR4 omega = SlotVector(g, p, SLOT_ANGULAR_VELOCITY);
  const S_MATRIX44 I = WorldInertia(g, p, orientation);
  // The angular momentum in world axes. Its cross with omega vanishes when the spin lies along a
  // principal axis, so such a spin changes by the torque alone.
  const S_VECTOR4 l = Turn(omega, I);
  const S_VECTOR4 wl = Cross3(omega, l);
  const S_VECTOR4 tau2 = {tau.x - wl.x, tau.y - wl.y, tau.z - wl.z, tau.w};
  const S_MATRIX44 IK = Mul3(I, CrossMatrix(omega));
  const S_MATRIX44 L = CrossMatrix(l);
  S_MATRIX44 M = IdentityMatrix();
  for (int r = 0; r < 3; ++r) {
    // A small change d of omega alters omega x l by omega x (d I) + d x l; the IK term gives the
    // first part and the minus L term the second. With three equal moments of 2 and omega (0, 0,
    // 3), l is (0, 0, 6), both terms are equal and cancel, and M is just the inertia.
    for (int c = 0; c < 3; ++c) M.m[r][c] = I.m[r][c] + dt * IK.m[r][c] - dt * L.m[r][c];
  }
  AngularStep(&omega, tau2, M, dt);
  omega.w += dt * tau.w;
  Finish(g, p, omega, &orientation, dt);
}

// ----------------------------------------------------------- source kinds ---

// The source as an angular velocity; kind 2 scales by dt here and again in
// the turn.
template <bool kStepScaled>
void SpinIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  // Kinds 2 and 14 do not read or write the angular velocity slot; the spin comes from the source
  // afresh at each step.
  S_VECTOR4 s = Source(node + 32, g, p);
  const int32_t scaleAt = NodeInt(node, 16);
  // The value at 16 is a byte offset into the particle, so 0 is a valid place and a negative value
  // means no scale.
  float k = scaleAt >= 0 ? NodeFloat(reinterpret_cast<uint8_t*>(p), static_cast<uint32_t>(scaleAt)) : 1.0f;
  // For a source of length 2, dt 0.5 and no scale, kind 2 turns by a step length of 2 x 0.5 x 0.5
  // = 0.5, where kind 14 gives 1. Changing the step length therefore changes the speed of kind 2.
  if (kStepScaled) k *= dt;
  if (kStepScaled || scaleAt >= 0) s = {s.x * k, s.y * k, s.z * k, s.w * k};
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  RotateOrientation(&s, &orientation, dt);
  SetSlotMatrix(g, p, SLOT_ORIENTATION, orientation);
}

// Turns axis a onto the source's direction.
template <bool kLocalAxis>
void AimIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float) {
  // The step length is unused: the whole turn towards the source happens in one step.
  S_VECTOR4 s = Source(node + 32, g, p);
  const float s2 = Dot3(s, s);
  if (!(s2 > kEps)) return;
  const float inv = 1.0f / std::sqrt(s2);
  s = {s.x * inv, s.y * inv, s.z * inv, s.w * inv};
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  // The axis is not normalised here, and c below is a true cosine only if the node stores a unit
  // axis. Kind 15 also needs orthonormal orientation rows, since it carries the axis into world
  // through them.
  S_VECTOR4 a = {NodeFloat(node, 16), NodeFloat(node, 20), NodeFloat(node, 24), 0.0f};
  if (kLocalAxis) a = Turn(a, orientation);
  const float c = Dot3(a, s);
  // Skips the turn when the directions are within about 2 degrees of parallel or of opposite,
  // where the cross product is too short to give a steady axis. It also keeps 1 - c * c above zero
  // for the square root.
  if (!(c * c < 0.9988079f)) return;
  S_VECTOR4 n = Cross3(a, s);
  Vec3NormalizeInPlace(&n);
  S_MATRIX44 r;
  AxisAngleMatrix(&r, &n, std::sqrt(1.0f - c * c), c);
  if (kLocalAxis) {
    // Here row 3 stays put, while the product in the other branch carries row 3 through the
    // rotation as well.
    TurnRows(&orientation, r);
  } else {
    S_MATRIX44 turned;
    MatrixProduct(&turned, &orientation, &r);
    orientation = turned;
  }
  SetSlotMatrix(g, p, SLOT_ORIENTATION, orientation);
}

// ------------------------------------------------------- alignment kinds ---

float Component(const S_VECTOR4& v, uint32_t i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Turns the whole orientation by the smallest rotation that brings row a onto the velocity, so the
// roll about that row is carried along instead of being reset.
void AlignRowIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float) {
  const S_VECTOR4 v = SlotVector(g, p, SLOT_VELOCITY);
  const float v2 = Dot3(v, v);
  if (v2 < kEps) return;
  const uint32_t a = node[16] % 3;
  const uint32_t cIndex = node[18] % 3;
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  const S_VECTOR4 r = MatrixRow(orientation, a);
  // One factor holds both lengths, so neither the velocity nor the row has to be normalised first.
  // For r = (0, 0, 1) and v = (3, 0, 0) it is 1/3, c is 0 and the scaled cross product is (0, 1,
  // 0), a quarter turn about y.
  const float k = 1.0f / std::sqrt(v2 * Dot3(r, r));
  const float c = Dot3(v, r) * k;
  if (1.0f - c < kAlignEps) return;
  if (c + 1.0f < kAlignEps) {
    // For opposite directions the cross product gives no usable axis. Negating two rows is a half
    // turn about the third and keeps the handedness, which negating one row would not. The two
    // indices must differ, or the negations cancel.
    for (const uint32_t i : {a, cIndex}) {
      const S_VECTOR4 row = MatrixRow(orientation, i);
      SetMatrixRow(&orientation, i, {-row.x, -row.y, -row.z, -row.w});
    }
  } else {
    S_VECTOR4 n = Cross3(r, v);
    n = {n.x * k, n.y * k, n.z * k, 0.0f};
    // Cannot be near zero here: both ends of the cosine range were handled above, which leaves a
    // sine of at least about 0.049 for the division.
    const float s = std::sqrt(Dot3(n, n));
    const S_VECTOR4 axis = {n.x / s, n.y / s, n.z / s, 0.0f};
    S_MATRIX44 rot;
    AxisAngleMatrix(&rot, &axis, s, c);
    TurnRows(&orientation, rot);
  }
  SetSlotMatrix(g, p, SLOT_ORIENTATION, orientation);
}

// Rebuilds the three rows from the velocity and world up, so unlike AlignRowIntegrate it keeps no
// roll from the previous step. The three indices must be distinct, or a later row overwrites an
// earlier one.
void FaceVelocityIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  const S_VECTOR4 v = SlotVector(g, p, SLOT_VELOCITY);
  const uint32_t a = node[16] % 3;
  const uint32_t b = node[17] % 3;
  const uint32_t c = node[18] % 3;
  // With b of 1 this catches a velocity along world y, such as (0, 5, 0), whose cross product with
  // up has no length. Aligning the existing row handles that case, and a velocity small in all
  // three components changes nothing.
  if (std::fabs(Component(v, c)) < kEps && std::fabs(Component(v, a)) < kEps) {
    if (!(std::fabs(Component(v, b)) < kEps)) AlignRowIntegrate(node, g, p, dt);
    return;
  }
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  S_VECTOR4 rowA = v;
  const float w = MatrixRow(orientation, a).w;
  Vec3NormalizeInPlace(&rowA);
  rowA.w = w;
  const S_VECTOR4 up = {0.0f, 1.0f, 0.0f, 0.0f};
  // For v = (0, 0, 2) with a, b, c of 2, 1, 0, row A is (0, 0, 1), row C is (1, 0, 0) and row B is
  // (0, 1, 0), the identity. Row B needs no normalising because A and C are perpendicular unit
  // vectors.
  S_VECTOR4 rowC = Cross3(up, rowA);
  Vec3NormalizeInPlace(&rowC);
  rowC.w = 0.0f;
  S_VECTOR4 rowB = Cross3(rowA, rowC);
  rowB.w = 0.0f;
  SetMatrixRow(&orientation, a, rowA);
  SetMatrixRow(&orientation, b, rowB);
  SetMatrixRow(&orientation, c, rowC);
  SetSlotMatrix(g, p, SLOT_ORIENTATION, orientation);
}

// ---------------------------------------------------------- frame kinds ---

const uint8_t* Inner(const uint8_t* node) { return node + 16; }
// The inner node lies inline at 16, not behind a link, and may itself be a wrapping kind, so
// binding recurses through the nest.
void BindInner(uint8_t* node) { BindRotationNode(node + 16); }

enum FRAME_ID { FRAME_PARENT, FRAME_OWNER, FRAME_PARENT_OWNER };
template <FRAME_ID kFrame>
void FrameIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  // The inner node must run first, since it may write the orientation that is placed below. The
  // orientation slot itself stays in its own frame and the product goes to a separate slot, so the
  // frame is not applied twice.
  IntegrateRotationNode(Inner(node), g, p, dt);
  const S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  S_MATRIX44 placed;
  if (kFrame == FRAME_OWNER) {
    const S_MATRIX44 owner = OwnerMatrix(g, p, kOwnerWorldMatrix);
    MatrixProduct(&placed, &orientation, &owner);
  } else {
    const S_MATRIX44 parent = SlotMatrix(g, p, SLOT_PARENT_FRAME);
    MatrixProduct(&placed, &orientation, &parent);
    if (kFrame == FRAME_PARENT_OWNER) {
      const S_MATRIX44 owner = OwnerMatrix(g, p, kOwnerWorldMatrix);
      S_MATRIX44 both;
      // Row vectors make this orientation, then parent, then owner; swapping the factors would
      // place the parent frame wrongly.
      MatrixProduct(&both, &placed, &owner);
      placed = both;
    }
  }
  SetSlotMatrix(g, p, SLOT_PLACED_ORIENTATION, placed);
}

// Row 3 of the placed orientation moved by the pivot turned by its rows.
void ShiftByPivot(ParticleGroup* g, Particle* p, float sign) {
  S_MATRIX44 placed = SlotMatrix(g, p, SLOT_PLACED_ORIENTATION);
  const S_VECTOR4 pivot = SlotVector(g, p, SLOT_PIVOT);
  // The pivot is turned by the rows as they stand at the time of the call, which is why the shifts
  // before and after an inner node can differ.
  const S_VECTOR4 turned = Turn(pivot, placed);
  placed.m[3][0] += sign * turned.x;
  placed.m[3][1] += sign * turned.y;
  placed.m[3][2] += sign * turned.z;
  placed.m[3][3] += sign * pivot.w;
  SetSlotMatrix(g, p, SLOT_PLACED_ORIENTATION, placed);
}
// Takes the pivot off with the old rows and puts it back with the new ones. If the inner node
// turns the rows and keeps row 3, the point at row 3 minus the turned pivot stays fixed. With
// pivot (1, 0, 0) and row 3 (5, 0, 0), identity rows give (4, 0, 0); once row 0 becomes (0, 1, 0),
// row 3 ends at (4, 1, 0).
void PivotAroundIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  ShiftByPivot(g, p, -1.0f);
  IntegrateRotationNode(Inner(node), g, p, dt);
  ShiftByPivot(g, p, 1.0f);
}
// The shift adds to what row 3 holds, so it relies on an inner node that rebuilds the placed
// orientation at each step, as kinds 8 to 10 and 16 do. Otherwise the pivot would pile up from
// step to step.
void PivotIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  IntegrateRotationNode(Inner(node), g, p, dt);
  ShiftByPivot(g, p, 1.0f);
}
// Places the particle with no outer frame, which gives wrapping kinds such as the pivot a fresh
// matrix to work on.
void CopyIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  IntegrateRotationNode(Inner(node), g, p, dt);
  SetSlotMatrix(g, p, SLOT_PLACED_ORIENTATION, SlotMatrix(g, p, SLOT_ORIENTATION));
}
// The 3x3 part of the placed orientation times `by`, row 3 kept.
void TurnPlaced(ParticleGroup* g, Particle* p, const S_MATRIX44& by) {
  S_MATRIX44 placed = SlotMatrix(g, p, SLOT_PLACED_ORIENTATION);
  const S_MATRIX44 product = Mul3(placed, by);
  for (int r = 0; r < 3; ++r) {
    // Copied back by element because Mul3 returns identity values in row 3 and column 3.
    for (int c = 0; c < 3; ++c) placed.m[r][c] = product.m[r][c];
  }
  SetSlotMatrix(g, p, SLOT_PLACED_ORIENTATION, placed);
}
// Like the pivot kinds this changes the placed orientation in place, so the inner node should
// rebuild it or the extra turn compounds.
void ExtraFrameIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  IntegrateRotationNode(Inner(node), g, p, dt);
  TurnPlaced(g, p, SlotMatrix(g, p, SLOT_EXTRA_FRAME));
}
void OwnerExtraFrameIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  IntegrateRotationNode(Inner(node), g, p, dt);
  S_MATRIX44 o = OwnerMatrix(g, p, kOwnerSecondMatrix);
  for (uint32_t i = 0; i < 3; ++i) {
    S_VECTOR4 row = MatrixRow(o, i);
    const float w = row.w;
    // Normalising the rows removes the owner's scale, so only its rotation reaches the particle.
    // Its translation drops out too, because Mul3 ignores row 3.
    Vec3NormalizeInPlace(&row);
    row.w = w;
    SetMatrixRow(&o, i, row);
  }
  TurnPlaced(g, p, Mul3(o, SlotMatrix(g, p, SLOT_EXTRA_FRAME)));
}

// Gives kind 0 a callable row, so the dispatcher needs no test for an empty entry.
void Nothing(const uint8_t*, ParticleGroup*, Particle*, float) {}
void NoBind(uint8_t*) {}
void BindChildren(uint8_t* node) {
  const uint32_t n = NodeWord(node, 16);
  for (uint32_t i = 0; i < n; ++i) BindTorqueNode(ResolveLink(node + 20 + 4 * i));
}
void BindSource32(uint8_t* node) { BindVectorSource(node + 32); }
// Programs hold no child node to bind here; the noise table is readied at bind time so that
// evaluation need not do it.
void BindProgram(uint8_t*) { EnsureNoiseTable(); }

// The program kinds run their stored program (+28) against the particle.
uint8_t* ParticleContext(Particle* p) { return reinterpret_cast<uint8_t*>(p); }
// The program's result is used as an angular velocity for this step and is not stored in the
// velocity slot.
void ProgramSpinIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  const S_VECTOR4 omega = ExprEvalVectorProgram(node + kNodeProgramAt, ParticleContext(p));
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  RotateOrientation(&omega, &orientation, dt);
  SetSlotMatrix(g, p, SLOT_ORIENTATION, orientation);
}
void ProgramAxesIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float) {
  const S_MATRIX44 axes = ExprEvalMatrixProgram(node + kNodeProgramAt, ParticleContext(p));
  S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  // The rows are taken as the program gives them, without normalising, and row 3 keeps its old
  // value.
  for (uint32_t i = 0; i < 3; ++i) SetMatrixRow(&orientation, i, MatrixRow(axes, i));
  SetSlotMatrix(g, p, SLOT_ORIENTATION, orientation);
}

// ---------------------------------------------------------------- torques ---

S_VECTOR4 Fv(const uint8_t* node) { return LoadVector(node + 16); }
S_MATRIX44 Orientation(ParticleGroup* g, Particle* p) { return SlotMatrix(g, p, SLOT_ORIENTATION); }
S_VECTOR4 Omega(ParticleGroup* g, Particle* p) { return SlotVector(g, p, SLOT_ANGULAR_VELOCITY); }
// Leaves w alone, because torque kinds treat w as a separate channel that is neither rotated nor
// crossed.
void AddXyz(S_VECTOR4* acc, const S_VECTOR4& v) {
  acc->x += v.x;
  acc->y += v.y;
  acc->z += v.z;
}

void TorqueConstant(const uint8_t* node, ParticleGroup*, Particle*, S_VECTOR4* acc, float) {
  const S_VECTOR4 f = Fv(node);
  AddXyz(acc, f);
  acc->w += f.w;
}
void TorqueLocal(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  const S_VECTOR4 f = Fv(node);
  AddXyz(acc, Turn(f, Orientation(g, p)));
  acc->w += f.w;
}
// The angular velocity in the particle's frame, times F per axis, in world.
S_VECTOR4 LocalScaled(const S_VECTOR4& w, const S_VECTOR4& f, ParticleGroup* g, Particle* p) {
  S_VECTOR4 local = Turn(w, SlotMatrix(g, p, SLOT_INVERSE_ORIENTATION));
  // Scaling has to happen in the particle's frame for F to act per body axis. With an identity
  // orientation, w = (2, 0, 4) and f = (0.5, 1, 0.25) give (1, 0, 1). The w result is zero, so
  // callers add their own.
  local = {local.x * f.x, local.y * f.y, local.z * f.z, 0.0f};
  return Turn(local, Orientation(g, p));
}
void TorqueDrag(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  const S_VECTOR4 f = Fv(node);
  const S_VECTOR4 w = Omega(g, p);
  const S_VECTOR4 world = LocalScaled(w, f, g, p);
  acc->x -= world.x;
  acc->y -= world.y;
  acc->z -= world.z;
  acc->w -= f.w * w.w;
}
void TorqueSource(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  const S_VECTOR4 s = Source(node + 32, g, p);
  AddXyz(acc, s);
  acc->w += s.w;
}
// Pulls the angular velocity towards the source with F as the gain per body axis; the torque falls
// to zero as the two meet. For w, a gain of 0.5, a source of 3 and a velocity of 1 add 1.
void TorqueSteer(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  const S_VECTOR4 f = Fv(node);
  const S_VECTOR4 s = Source(node + 32, g, p);
  const S_VECTOR4 w = Omega(g, p);
  const S_VECTOR4 d = {s.x - w.x, s.y - w.y, s.z - w.z, s.w - w.w};
  AddXyz(acc, LocalScaled(d, f, g, p));
  acc->w += f.w * d.w;
}
void TorqueCross(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  AddXyz(acc, Cross3(Fv(node), Source(node + 32, g, p)));
}
void TorqueSourceLocal(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  const S_VECTOR4 s = Source(node + 32, g, p);
  AddXyz(acc, Turn(s, Orientation(g, p)));
  acc->w += s.w;
}
void TorqueNoise(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  // Calls the force row directly because the node is bound to the torque table, not to the force
  // table. The node must have the layout that row reads, and the index must follow changes in the
  // force table's order.
  ForceNodeTable[9].Apply(node, g, p, acc, dt);
}
void TorqueProgram(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  ForceNodeTable[kForceProgramKind].Apply(node, g, p, acc, dt);
}
void TorqueLever(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  // Forces are summed apart from the torque accumulator, since they become torque only through the
  // arm. An arm of (1, 0, 0) with identity orientation and a total force of (0, 2, 0) add (0, 0,
  // 2); the w of the forces is dropped.
  S_VECTOR4 phi = {0.0f, 0.0f, 0.0f, 0.0f};
  const uint32_t n = NodeWord(node, 32);
  for (uint32_t i = 0; i < n; ++i) ApplyForceNode(ResolveLink(node + 36 + 4 * i), g, p, &phi, dt);
  AddXyz(acc, Cross3(Turn(Fv(node), Orientation(g, p)), phi));
}
void TorqueScaled(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  // A separate accumulator keeps the scale off torque already gathered: with 10 in acc.x, an inner
  // 4 and a factor of 0.5, acc.x becomes 12. The inner node sits inline at 32.
  S_VECTOR4 inner = {0.0f, 0.0f, 0.0f, 0.0f};
  ApplyTorqueNode(node + 32, g, p, &inner, dt);
  const int32_t at = NodeInt(node, 16);
  const float k = at >= 0 ? NodeFloat(reinterpret_cast<uint8_t*>(p), static_cast<uint32_t>(at)) : 1.0f;
  acc->x += inner.x * k;
  acc->y += inner.y * k;
  acc->z += inner.z * k;
  acc->w += inner.w * k;
}
// Differs from TorqueCross in that F is fixed to the particle and turns with it before the cross
// product.
void TorqueLocalCross(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  AddXyz(acc, Cross3(Turn(Fv(node), Orientation(g, p)), Source(node + 32, g, p)));
}

void BindNoise(uint8_t*) { EnsureVectorNoiseTable(); }
// Walks the count at 32 and the links from 36 that TorqueLever reads; an unbound force node would
// fail its row lookup there.
void BindForces(uint8_t* node) {
  const uint32_t n = NodeWord(node, 32);
  for (uint32_t i = 0; i < n; ++i) BindForceNode(ResolveLink(node + 36 + 4 * i));
}
void BindInnerTorque(uint8_t* node) { BindTorqueNode(node + 32); }

}  // namespace

// ------------------------------------------------------------- the tables ---

const RotationNodeRow RotationNodeTable[kRotationNodeKinds] = {
    {NoBind, Nothing},                                   // 0
    {BindChildren, InertiaIntegrate},                    // 1
    {BindSource32, SpinIntegrate<true>},                 // 2
    {BindSource32, AimIntegrate<false>},                 // 3
    {BindProgram, ProgramSpinIntegrate},                 // 4
    {BindProgram, ProgramAxesIntegrate},                 // 5
    {NoBind, AlignRowIntegrate},                         // 6
    {NoBind, FaceVelocityIntegrate},                     // 7
    {BindInner, FrameIntegrate<FRAME_PARENT>},           // 8
    {BindInner, FrameIntegrate<FRAME_OWNER>},            // 9
    {BindInner, FrameIntegrate<FRAME_PARENT_OWNER>},     // 10
    {BindInner, PivotAroundIntegrate},                   // 11
    {BindInner, PivotIntegrate},                         // 12
    {BindChildren, GyroIntegrate},                       // 13
    {BindSource32, SpinIntegrate<false>},                // 14
    {BindSource32, AimIntegrate<true>},                  // 15
    {BindInner, CopyIntegrate},                          // 16
    {BindInner, ExtraFrameIntegrate},                    // 17
    {BindInner, OwnerExtraFrameIntegrate},               // 18
};

// The kind is the index, running left to right and three to a line, so rows must not be reordered.
// Each binder must prepare the same node bytes that its partner reads, such as the source at 32.
const TorqueNodeRow TorqueNodeTable[kTorqueNodeKinds] = {
    {NoBind, TorqueConstant},     {NoBind, TorqueLocal},      {NoBind, TorqueDrag},
    {BindSource32, TorqueSource}, {BindSource32, TorqueSteer}, {BindSource32, TorqueCross},
    {BindSource32, TorqueSourceLocal}, {BindNoise, TorqueNoise}, {BindProgram, TorqueProgram},
    {BindForces, TorqueLever},    {BindInnerTorque, TorqueScaled}, {BindSource32, TorqueLocalCross},
};

// ---------------------------------------------------------------- binding ---

void BindRotationNode(uint8_t* node) { BindNodeToKindRow(RotationNodeTable, node); }

// The node must have been bound beforehand. Wrapping kinds come back through here for their inner
// node, so nesting depth is recursion depth.
void IntegrateRotationNode(const uint8_t* node, ParticleGroup* group, Particle* particle, float dt) {
  BoundRowOf(RotationNodeTable, node).Integrate(node, group, particle, dt);
}

void BindTorqueNode(uint8_t* node) { BindNodeToKindRow(TorqueNodeTable, node); }

// Adds to acc without clearing it, so the caller must start the sum at zero.
void ApplyTorqueNode(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* acc, float dt) {
  BoundRowOf(TorqueNodeTable, node).Apply(node, group, particle, acc, dt);
}

}  // namespace hxgl
