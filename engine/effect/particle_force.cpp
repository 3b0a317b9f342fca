/*
 * Adds the forces described by effect data nodes to a particle's accumulator. A force node's kind
 * selects a table row whose Apply reads the particle's slots and adds its share; some kinds first
 * evaluate a vector source embedded in the node, which samples force fields or an external vector
 * and may turn the result. Binding must come before applying, because it selects the row, binds
 * embedded sources and builds the noise tables. The external vectors are the state shared between
 * threads here and are guarded by one lock.
 */
#include "engine/effect/particle_force.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/math/matrix44.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/force_field.h"
#include "engine/effect/particle_slot_access.h"

// Sections: external vectors, vector sources, forces, the tables, binding.

namespace hxgl {

namespace {

constexpr float kEps = static_cast<float>(1.1920928955078125e-05);


// Scales w together with x, y and z.
S_VECTOR4 Mul(const S_VECTOR4& a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }

// ------------------------------------------------------ external vectors ---

std::mutex gExternalLock;
// Read and written only under gExternalLock, as whole vectors, so a reader cannot see half of an
// update.
S_VECTOR4 gExternal[kExternalVectorCount] = {};

}  // namespace

void SetExternalVector(uint32_t i, const S_VECTOR4& v) {
  if (i >= kExternalVectorCount) return;
  std::lock_guard<std::mutex> lock(gExternalLock);
  gExternal[i] = v;
}

// Returns a copy made under the lock; an index out of range reads as zero.
S_VECTOR4 GetExternalVector(uint32_t i) {
  if (i >= kExternalVectorCount) return {0.0f, 0.0f, 0.0f, 0.0f};
  std::lock_guard<std::mutex> lock(gExternalLock);
  return gExternal[i];
}

void ReadExternalVector(uint32_t i, S_VECTOR4* out, const S_VECTOR4* position) {
  if (i >= kExternalVectorCount) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  // A registered provider takes precedence over the stored vector. It is called without the lock
  // held, so it may itself set or get external vectors without deadlocking.
  const auto& provider = GetEffectSystemServices().externalVectors[i];
  if (provider.read != nullptr) provider.read(out, position, provider.context);
  else *out = GetExternalVector(i);
}

namespace {

// -------------------------------------------------------- vector sources ---

S_VECTOR4 TurnR80(const S_VECTOR4& v, ParticleGroup* g, Particle* p) {
  return Turn(v, OwnerMatrix(g, p, kOwnerSecondMatrix));
}
S_VECTOR4 TurnR13(const S_VECTOR4& v, ParticleGroup* g, Particle* p) {
  return Turn(v, SlotMatrix(g, p, SLOT_ROTATION));
}

// R80 turns by the owner's second matrix and R13 by the particle's rotation slot. When both apply,
// R80 comes first; the order matters because rotations do not commute.
enum TURN_ID { TURN_NONE, TURN_R80, TURN_R13, TURN_R80_R13 };
S_VECTOR4 TurnBy(TURN_ID turn, const S_VECTOR4& v, ParticleGroup* g, Particle* p) {
  switch (turn) {
    case TURN_R80: return TurnR80(v, g, p);
    case TURN_R13: return TurnR13(v, g, p);
    case TURN_R80_R13: return TurnR13(TurnR80(v, g, p), g, p);
    default: return v;
  }
}

// The field designated by the link at `linkAt`, at `position`; with
// `frame`, evaluated in that frame (the particle's owner).
S_VECTOR4 Sample(const uint8_t* linkAt, const S_VECTOR4& position, const uint8_t* frame) {
  const ForceField* field = ResolveLink<ForceField>(linkAt);
  S_VECTOR4 out = {0.0f, 0.0f, 0.0f, 0.0f};
  // A link that leads nowhere contributes a zero vector, so a missing field has no effect on a
  // sum.
  if (field != nullptr) ForceField::Evaluate(field, &out, &position, frame);
  return out;
}
S_VECTOR4 SampleRange(const uint8_t* node, uint32_t from, uint32_t to, const S_VECTOR4& position,
                      const uint8_t* frame) {
  S_VECTOR4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  // Links start at byte 28, four bytes each, and the range excludes its end: 1 to 3 reads the
  // links at 32 and 36.
  for (uint32_t i = from; i < to; ++i) sum = Add4(sum, Sample(node + 28 + 4 * i, position, frame));
  return sum;
}

S_VECTOR4 Position(ParticleGroup* g, Particle* p) { return SlotVector(g, p, SLOT_MOTION_POSITION); }
S_VECTOR4 Placed(ParticleGroup* g, Particle* p) { return SlotVector(g, p, SLOT_PLACED_POSITION); }

// Fills the Bind column for kinds that have nothing of their own to prepare.
void NoBind(uint8_t*) {}

void SourceAtPosition(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  *out = Sample(node + 16, Position(g, p), nullptr);
}
// The field is sampled at the placed position, and the sample rather than the position is then
// turned.
template <TURN_ID kTurn>
void SourceAtPlaced(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  *out = TurnBy(kTurn, Sample(node + 16, Placed(g, p), nullptr), g, p);
}
// The first n1 fields are sampled at the motion position and not turned; those from n1 up to n3
// are sampled at the placed position and turned as one sum. With n1 = 1 and n3 = 3, one field is
// of the first sort and two of the second. The word at 20 is not read by this kind.
template <TURN_ID kTurn>
void SourceSplit(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  const uint32_t n1 = NodeWord(node, 16);
  const uint32_t n3 = NodeWord(node, 24);
  *out = SampleRange(node, 0, n1, Position(g, p), nullptr);
  if (n3 > n1) *out = Add4(*out, TurnBy(kTurn, SampleRange(node, n1, n3, Placed(g, p), nullptr), g, p));
}
void SourceOwnedAtPosition(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  *out = Sample(node + 16, Position(g, p), SlotOwner(g, p));
}
// The field is evaluated in the owner's frame, so only the particle's own rotation is left to
// apply.
void SourceOwnedAtPlaced(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  *out = TurnR13(Sample(node + 16, Placed(g, p), SlotOwner(g, p)), g, p);
}
// Here the placed position is carried through the owner's matrix before sampling, instead of
// handing the owner to the field as a frame.
void SourceOwnerFrame(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  const S_MATRIX44 owner = OwnerMatrix(g, p, kOwnerSecondMatrix);
  const S_VECTOR4 placed = Placed(g, p);
  S_VECTOR4 at;
  Vec4Transform(&at, &owner, &placed);
  *out = TurnR13(Sample(node + 16, at, nullptr), g, p);
}
// Three runs of links: up to n1 at the motion position, n1 to n2 at the placed position in the
// owner's frame, and n2 to n3 at the placed position without a frame. The last two are added first
// so that a single turn covers both.
template <TURN_ID kTurn>
void SourceOwnedSplit(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  const uint32_t n1 = NodeWord(node, 16);
  const uint32_t n2 = NodeWord(node, 20);
  const uint32_t n3 = NodeWord(node, 24);
  const S_VECTOR4 placed = Placed(g, p);
  *out = SampleRange(node, 0, n1, Position(g, p), nullptr);
  const S_VECTOR4 b = Add4(SampleRange(node, n1, n2, placed, SlotOwner(g, p)), SampleRange(node, n2, n3, placed, nullptr));
  *out = Add4(*out, TurnBy(kTurn, b, g, p));
}
template <TURN_ID kTurn>
void SourceExternal(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  const S_VECTOR4 placed = Placed(g, p);
  S_VECTOR4 v;
  ReadExternalVector(NodeWord(node, 16), &v, &placed);
  *out = TurnBy(kTurn, v, g, p);
}
// The nested source at byte 32 is evaluated into its own vector because SourceExternal overwrites
// the output. Only the external part gets this node's turn; the nested one has already applied its
// own.
template <TURN_ID kTurn>
void SourceExternalPlus(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* out) {
  S_VECTOR4 nested;
  EvaluateVectorSource(node + 32, g, p, &nested);
  SourceExternal<kTurn>(node, g, p, out);
  *out = Add4(*out, nested);
}
// Evaluating the nested source needs its own bound row. Binding goes on down the chain when the
// nested source holds another one.
void BindNested(uint8_t* node) { BindVectorSource(node + 32); }

// ---------------------------------------------------------------- forces ---

S_VECTOR4 Velocity(ParticleGroup* g, Particle* p) { return SlotVector(g, p, SLOT_VELOCITY); }
float Mass(ParticleGroup* g, Particle* p) { return SlotFloat(g, p, SLOT_MASS); }
float Drag(ParticleGroup* g, Particle* p) { return SlotFloat(g, p, SLOT_DRAG); }
// The source at this offset must have been bound by the force's Bind, so the offset here and the
// one in its table row must agree.
S_VECTOR4 Source(const uint8_t* node, uint32_t at, ParticleGroup* g, Particle* p) {
  S_VECTOR4 t;
  EvaluateVectorSource(node + at, g, p, &t);
  return t;
}
void BindSource16(uint8_t* node) { BindVectorSource(node + 16); }
void BindSource32(uint8_t* node) { BindVectorSource(node + 32); }

// The vector is multiplied by mass while the drag kinds are not, so the accumulator holds forces,
// not accelerations.
void Gravity(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, Mul(LoadVector(node + 16), Mass(g, p)));
}
void Constant(const uint8_t* node, ParticleGroup*, Particle*, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, LoadVector(node + 16));
}
void LinearDrag(const uint8_t*, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  *acc = Sub4(*acc, Mul(Velocity(g, p), Drag(g, p)));
}
// Pulls the velocity toward the source vector in proportion to drag; the force vanishes once the
// two are equal.
void Steer(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, Mul(Sub4(Source(node, 16, g, p), Velocity(g, p)), Drag(g, p)));
}
void MassSource(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, Mul(Source(node, 16, g, p), Mass(g, p)));
}
void StrengthSource(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, Mul(Source(node, 16, g, p), SlotFloat(g, p, SLOT_STRENGTH)));
}
void PlainSource(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, Source(node, 16, g, p));
}

// Swirl about T: the velocity's part perpendicular to T is turned, keeping
// its length. Without a direction (T zero) or a perpendicular part there
// is nothing to turn.
void Swirl(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  const S_VECTOR4 t = Source(node, 16, g, p);
  const S_VECTOR4 v = Velocity(g, p);
  const float tt = Vec3Dot(&t, &t);
  // Guards the division by tt below. Written as a negated comparison, it also returns when tt is
  // not a number.
  if (!(tt > 0.0f)) return;
  S_VECTOR4 c;
  Vec3Cross(&c, &v, &t);
  const float s = SlotFloat(g, p, SLOT_STRENGTH);
  c = {c.x * s, c.y * s, c.z * s, 0.0f};
  // With t = (0, 0, 2) and v = (3, 0, 4), tt is 4 and along is 2, which leaves (3, 0, 0) as the
  // part perpendicular to t.
  const float along = Vec3Dot(&t, &v) / tt;
  const S_VECTOR4 a = Mul(Sub4(v, Mul(t, along)), dt);
  const float l = Length3(a);
  S_VECTOR4 gv = Add4(Mul(c, dt), a);
  const float lg = Length3(gv);
  if (!(lg > 0.0f)) return;
  // Scaling back to the old length makes this a turn without a gain in speed. For a = (3, 0, 0)
  // and a sideways push of (0, -3, 0), the result is about (2.12, -2.12, 0), and the difference
  // from a is what gets added.
  gv = Mul(gv, l / lg);
  *acc = Add4(*acc, Sub4(gv, a));
}
// The same turn as Swirl, but the push is taken as a force: dt / m makes it a change of velocity,
// and m / dt turns the result back into a force. Mass and dt must therefore not be zero.
void MassSwirl(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  const S_VECTOR4 t = Source(node, 16, g, p);
  const S_VECTOR4 v = Velocity(g, p);
  const float tt = Vec3Dot(&t, &t);
  if (!(tt > kEps)) return;
  S_VECTOR4 c;
  Vec3Cross(&c, &v, &t);
  const float s = SlotFloat(g, p, SLOT_STRENGTH);
  c = {c.x * s, c.y * s, c.z * s, 0.0f};
  const float along = Vec3Dot(&t, &v) / tt;
  const S_VECTOR4 a = Sub4(v, Mul(t, along));
  const float l = Length3(a);
  // Besides skipping a motion along t, this protects the division below: the push is at right
  // angles to a, so the sum is never shorter than l.
  if (!(l > kEps)) return;
  const float m = Mass(g, p);
  S_VECTOR4 gv = Add4(Mul(c, dt / m), a);
  gv = Mul(gv, l / Length3(gv));
  *acc = Add4(*acc, Mul(Sub4(gv, a), m / dt));
}

// The particle's seed byte from its record index in the group's storage.
void Noise(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float) {
  // The addresses are subtracted as integers because pointer subtraction is defined only within
  // one array.
  const int64_t distance = static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)) -
                           static_cast<int64_t>(reinterpret_cast<uintptr_t>(g->FirstBlock));
  const int64_t stride = StrideOf(g);
  const int64_t index = stride != 0 ? distance / stride : 0;
  // The low eight bits of the index pick the seed, so particles 10 and 266 share one. With a
  // stride of 64, a distance of 640 is index 10.
  const uint8_t seed = static_cast<uint8_t>(SeedTable[static_cast<uint64_t>(index) & 0xFF]);
  S_VECTOR4 n;
  // Age times the word at 20 is the noise coordinate, so the pattern moves on as the particle
  // ages; the word at 24 scales the result.
  VectorFractalNoise1(&n, SlotFloat(g, p, SLOT_AGE) * NodeFloat(node, 20), NodeInt(node, 16), seed);
  *acc = Add4(*acc, Mul(n, NodeFloat(node, 24)));
}
// Builds the table at bind time, so that Apply can read it without checking.
void BindNoise(uint8_t*) { EnsureVectorNoiseTable(); }

// Drag solved implicitly over the step, so a strong drag stops without
// overshooting.
void ImplicitDrag(const uint8_t*, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  // With mass 1, drag 100 and dt 0.1, plain drag would take away ten times the velocity. This form
  // gives a factor of 100 / 11, which over the step removes about 0.91 of it and leaves one
  // eleventh.
  const float m = Mass(g, p);
  const float k = Drag(g, p);
  *acc = Sub4(*acc, Mul(Velocity(g, p), m * k / (m + k * dt)));
}
// The same implicit solution applied to the difference from the source, so the velocity approaches
// the source vector without passing it.
void ImplicitSteer(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  const float m = Mass(g, p);
  const float k = Drag(g, p);
  *acc = Add4(*acc, Mul(Sub4(Source(node, 16, g, p), Velocity(g, p)), k * m / (m + k * dt)));
}
void QuadraticDrag(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  const S_VECTOR4 v = Velocity(g, p);
  const float m = Mass(g, p);
  const float c = NodeFloat(node, 16);
  // The effective drag is e / c, that is drag * (1 + speed / c), so it has doubled when the speed
  // equals c. The force is written with m * c in the divisor instead of dividing by c, so c = 0
  // still works while e and dt are positive: the factor becomes m / dt and stops the particle
  // within the step.
  const float e = (Length3(v) + c) * Drag(g, p);
  *acc = Sub4(*acc, Mul(v, m * e / (m * c + e * dt)));
}
void QuadraticSteer(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  // The source sits at 32 in this kind because the word at 16 holds the constant c.
  const S_VECTOR4 d = Sub4(Source(node, 32, g, p), Velocity(g, p));
  const float m = Mass(g, p);
  const float c = NodeFloat(node, 16);
  const float e = (Length3(d) + c) * Drag(g, p);
  *acc = Add4(*acc, Mul(d, m * e / (m * c + e * dt)));
}

// Per-axis drag in the particle's own frame.
S_VECTOR4 AxisDrag(const uint8_t* node, ParticleGroup* g, Particle* p, const S_VECTOR4& v, float dt) {
  const S_MATRIX44 inverse = SlotMatrix(g, p, SLOT_INVERSE_ORIENTATION);
  const S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  const float m = Mass(g, p);
  // ki / (ki + q) is the share of an axis velocity removed in one step, again solved implicitly.
  // With mass 1, drag 2 and dt 0.5, q is 1: an axis factor of 1 removes half and a factor of 0
  // removes nothing.
  const float q = m / (Drag(g, p) * dt);
  S_VECTOR4 world = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    // Takes the velocity's component along the particle's axis i; the orientation's row i carries
    // the damped part back to world space below.
    const float local = v.x * inverse.m[0][i] + v.y * inverse.m[1][i] + v.z * inverse.m[2][i];
    const float ki = NodeFloat(node, 16 + 4 * i);
    const float f = ki / (ki + q) * local;
    world.x += f * orientation.m[i][0];
    world.y += f * orientation.m[i][1];
    world.z += f * orientation.m[i][2];
  }
  // Turns the removed velocity into the force that removes it over dt. The w component gets this
  // scale without a per-axis factor.
  const float scale = m / dt;
  return {scale * world.x, scale * world.y, scale * world.z, scale * v.w};
}
void LocalDrag(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  *acc = Sub4(*acc, AxisDrag(node, g, p, Velocity(g, p), dt));
}
void LocalSteer(const uint8_t* node, ParticleGroup* g, Particle* p, S_VECTOR4* acc, float dt) {
  *acc = Add4(*acc, AxisDrag(node, g, p, Sub4(Source(node, 32, g, p), Velocity(g, p)), dt));
}

// The stored program (+28) run against the particle; Bind builds the noise
// table programs read.
void ProgramForce(const uint8_t* node, ParticleGroup*, Particle* p, S_VECTOR4* acc, float) {
  *acc = Add4(*acc, ExprEvalVectorProgram(node + kNodeProgramAt, reinterpret_cast<uint8_t*>(p)));
}
void BindProgram(uint8_t*) { EnsureNoiseTable(); }

}  // namespace

// ------------------------------------------------------------ the tables ---

const ForceNodeRow ForceNodeTable[kForceNodeKinds] = {
    {NoBind, Gravity},           {NoBind, Constant},          {NoBind, LinearDrag},
    {BindSource16, Steer},       {BindSource16, MassSource},  {BindSource16, StrengthSource},
    {BindSource16, Swirl},       {BindSource16, MassSwirl},   {BindSource16, PlainSource},
    {BindNoise, Noise},          {NoBind, ImplicitDrag},      {BindSource16, ImplicitSteer},
    {NoBind, QuadraticDrag},     {BindSource32, QuadraticSteer}, {NoBind, LocalDrag},
    {BindProgram, ProgramForce}, {BindSource32, LocalSteer},
};

// The position of a row is the kind number stored in nodes, so new kinds belong at the end. The
// last four rows, 17 to 20, are the ones that embed a further source and need it bound.
const VectorSourceRow VectorSourceTable[kVectorSourceKinds] = {
    {NoBind, SourceAtPosition},
    {NoBind, SourceAtPlaced<TURN_R80>},
    {NoBind, SourceAtPlaced<TURN_R13>},
    {NoBind, SourceAtPlaced<TURN_R80_R13>},
    {NoBind, SourceSplit<TURN_R80>},
    {NoBind, SourceSplit<TURN_R13>},
    {NoBind, SourceSplit<TURN_R80_R13>},
    {NoBind, SourceOwnedAtPosition},
    {NoBind, SourceOwnedAtPlaced},
    {NoBind, SourceOwnerFrame},
    {NoBind, SourceOwnedSplit<TURN_R80>},
    {NoBind, SourceOwnedSplit<TURN_R13>},
    {NoBind, SourceOwnedSplit<TURN_R80_R13>},
    {NoBind, SourceExternal<TURN_NONE>},
    {NoBind, SourceExternal<TURN_R80>},
    {NoBind, SourceExternal<TURN_R13>},
    {NoBind, SourceExternal<TURN_R80_R13>},
    {BindNested, SourceExternalPlus<TURN_NONE>},
    {BindNested, SourceExternalPlus<TURN_R80>},
    {BindNested, SourceExternalPlus<TURN_R13>},
    {BindNested, SourceExternalPlus<TURN_R80_R13>},
};

// Gives the byte offset of the vector source embedded in a force node, or -1 for kinds without
// one. It must stay in step with ForceNodeTable: 16 where the row binds with BindSource16 and 32
// where it binds with BindSource32.
int32_t ForceSourceAt(int32_t kind) {
  switch (kind) {
    case 3: case 4: case 5: case 6: case 7: case 8: case 11: return 16;
    case 13: case 16: return 32;
    default: return -1;
  }
}

// --------------------------------------------------------------- binding ---

void BindForceNode(uint8_t* node) { BindNodeToKindRow(ForceNodeTable, node); }

// Needs an earlier BindForceNode on the same node. The result is added to acc, so several nodes
// can be applied in turn to one accumulator.
void ApplyForceNode(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* acc, float dt) {
  BoundRowOf(ForceNodeTable, node).Apply(node, group, particle, acc, dt);
}

void BindVectorSource(uint8_t* node) { BindNodeToKindRow(VectorSourceTable, node); }

// Unlike a force, a source overwrites its output; callers that want a sum add it themselves.
void EvaluateVectorSource(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* out) {
  BoundRowOf(VectorSourceTable, node).Evaluate(node, group, particle, out);
}

}  // namespace hxgl
