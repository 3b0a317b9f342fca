/*
 * Moves particles through a table of bind and integrate functions, one row for each node kind plus
 * a callback row. BindMotionNode has to run before IntegrateMotionNode, which dispatches on the
 * row bound to the node. The steps pass their results on through the particle's slots: simple
 * kinds advance the motion position, while wrapping kinds run an inner node and then work from
 * what it left there. Forces and programs thus stay unaware of the frame the particle is finally
 * placed in.
 */
#include "engine/effect/particle_motion.h"

#include <cmath>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_force.h"
#include "engine/effect/particle_rotation.h"
#include "engine/effect/particle_slot_access.h"

namespace hxgl {

namespace {

// Steps no longer than this count as no step, which keeps VelocityFromDisplacement from dividing
// by a dt near zero.
constexpr float kEps = static_cast<float>(1.1920928955078125e-05);

// Only Inner asks this, so a wrapper's own work goes on: a frozen particle in an owner frame still
// follows its owner.
bool Frozen(const Particle* particle) { return (particle->state & kParticleNoMotion) != 0; }

void Forces(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  // The negated comparison also returns on a NaN dt.
  if (!(dt > kEps)) return;
  S_VECTOR4 acc = {0.0f, 0.0f, 0.0f, 0.0f};
  const uint32_t n = NodeWord(node, MotionNode::kForceCount);
  for (uint32_t i = 0; i < n; ++i) {
    ApplyForceNode(ResolveLink(node + MotionNode::kForceLinks + 4 * i), g, p, &acc, dt);
  }
  // One division by mass serves the whole force sum: dt 0.5 and mass 2 give k 0.25, so a sum of 8
  // adds 2 to the velocity.
  const float k = dt / SlotFloat(g, p, SLOT_MASS);
  S_VECTOR4 v = SlotVector(g, p, SLOT_VELOCITY);
  v = {v.x + k * acc.x, v.y + k * acc.y, v.z + k * acc.z, v.w + k * acc.w};
  S_VECTOR4 x = SlotVector(g, p, SLOT_MOTION_POSITION);
  // Uses the velocity just updated, not the old one: if it rose from 1 to 3, dt 0.5 moves the
  // particle by 1.5.
  x = {x.x + dt * v.x, x.y + dt * v.y, x.z + dt * v.z, x.w + dt * v.w};
  SetSlotVector(g, p, SLOT_VELOCITY, v);
  SetSlotVector(g, p, SLOT_MOTION_POSITION, x);
}
void BindForces(uint8_t* node) {
  const uint32_t n = NodeWord(node, MotionNode::kForceCount);
  for (uint32_t i = 0; i < n; ++i) BindForceNode(ResolveLink(node + MotionNode::kForceLinks + 4 * i));
}

// The source's vector serves directly as the rate of change; SLOT_VELOCITY is not written here.
void FollowSource(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  S_VECTOR4 v;
  EvaluateVectorSource(node + MotionNode::kSource, g, p, &v);
  S_VECTOR4 x = SlotVector(g, p, SLOT_MOTION_POSITION);
  x = {x.x + dt * v.x, x.y + dt * v.y, x.z + dt * v.z, x.w + dt * v.w};
  SetSlotVector(g, p, SLOT_MOTION_POSITION, x);
}
void BindSource(uint8_t* node) { BindVectorSource(node + MotionNode::kSource); }

void Inner(const uint8_t* node, uint32_t at, ParticleGroup* g, Particle* p, float dt) {
  if (!Frozen(p)) IntegrateMotionNode(node + at, g, p, dt);
}
// Inner nodes are bound without the callback, so the game's callback runs once per step, after the
// outermost node.
void BindInner(uint8_t* node) { BindMotionNode(node + MotionNode::kInner, false); }

// Sizes follow the frame's scale along rows 0 and 1.
void PlaceSizes(ParticleGroup* g, Particle* p, const S_MATRIX44& m) {
  // Reads the base sizes and writes the placed ones, so the scale does not build up from step to
  // step.
  if ((g->Flags & kGroupScaleFrameSizes) == 0) return;
  if (g->SlotOffset[SLOT_BASE_SIZE_X] >= 0) {
    // The row's length is the scale: a row of (0, 3, 4) gives 5, and a base size of 2 is placed as
    // 10.
    const float l = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
    SetSlotFloat(g, p, SLOT_PLACED_SIZE_X, l * SlotFloat(g, p, SLOT_BASE_SIZE_X));
  }
  if (g->SlotOffset[SLOT_BASE_SIZE_Y] >= 0) {
    const float l = std::sqrt(m.m[1][0] * m.m[1][0] + m.m[1][1] * m.m[1][1] + m.m[1][2] * m.m[1][2]);
    SetSlotFloat(g, p, SLOT_PLACED_SIZE_Y, l * SlotFloat(g, p, SLOT_BASE_SIZE_Y));
  }
}

enum FRAME_ID { FRAME_PARENT, FRAME_OWNER, FRAME_PARENT_OWNER };
template <FRAME_ID kFrame>
void InFrame(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  Inner(node, MotionNode::kInner, g, p, dt);
  S_MATRIX44 frame;
  if (kFrame == FRAME_PARENT) {
    frame = SlotMatrix(g, p, SLOT_PARENT_FRAME);
  } else if (kFrame == FRAME_OWNER) {
    frame = OwnerMatrix(g, p, kOwnerWorldMatrix);
  } else {
    const S_MATRIX44 parent = SlotMatrix(g, p, SLOT_PARENT_FRAME);
    const S_MATRIX44 owner = OwnerMatrix(g, p, kOwnerWorldMatrix);
    // This product serves PlaceSizes only; the position goes through the two matrices one after
    // the other below.
    MatrixProduct(&frame, &parent, &owner);
  }
  const S_VECTOR4 x = SlotVector(g, p, SLOT_MOTION_POSITION);
  S_VECTOR4 placed;
  if (kFrame == FRAME_PARENT_OWNER) {
    // (x * parent) * owner, in two steps as the frames are applied.
    const S_MATRIX44 parent = SlotMatrix(g, p, SLOT_PARENT_FRAME);
    const S_MATRIX44 owner = OwnerMatrix(g, p, kOwnerWorldMatrix);
    S_VECTOR4 inParent;
    Vec4Transform(&inParent, &parent, &x);
    Vec4Transform(&placed, &owner, &inParent);
  } else {
    Vec4Transform(&placed, &frame, &x);
  }
  // The motion position stays unplaced, because the next step integrates from it; writing the
  // result back there would apply the frame again every step.
  SetSlotVector(g, p, SLOT_PLACED_POSITION, placed);
  PlaceSizes(g, p, frame);
}

void VelocityFromDisplacement(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  if (!(dt > kEps)) {
    Inner(node, MotionNode::kInner, g, p, dt);
    return;
  }
  // Must be read before the inner node overwrites it. Moving from 2 to 3 in dt 0.5 gives velocity
  // 2; a frozen particle has not moved, so its velocity becomes 0.
  const S_VECTOR4 old = SlotVector(g, p, SLOT_MOTION_POSITION);
  Inner(node, MotionNode::kInner, g, p, dt);
  const S_VECTOR4 x = SlotVector(g, p, SLOT_MOTION_POSITION);
  const float k = 1.0f / dt;
  SetSlotVector(g, p, SLOT_VELOCITY, {(x.x - old.x) * k, (x.y - old.y) * k, (x.z - old.z) * k, (x.w - old.w) * k});
}

void Rotating(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  Inner(node, MotionNode::kRotatingInner, g, p, dt);
  const uint8_t* rotation = ResolveLink(node + MotionNode::kRotationLink);
  // Outside the frozen test in Inner, so a frozen particle still turns.
  if (rotation != nullptr) IntegrateRotationNode(rotation, g, p, dt);
}
void BindRotating(uint8_t* node) {
  BindMotionNode(node + MotionNode::kRotatingInner, false);
  uint8_t* rotation = ResolveLink(node + MotionNode::kRotationLink);
  if (rotation != nullptr) BindRotationNode(rotation);
}

// The inverse is taken after the inner node, so a turn made there is already included.
void RefreshInverse(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  Inner(node, MotionNode::kInner, g, p, dt);
  const S_MATRIX44 orientation = SlotMatrix(g, p, SLOT_ORIENTATION);
  S_MATRIX44 inverse;
  SetSlotMatrix(g, p, SLOT_INVERSE_ORIENTATION, *MatrixInverseOrthonormal(&inverse, &orientation));
}

void Nothing(const uint8_t*, ParticleGroup*, Particle*, float) {}
void NoBind(uint8_t*) {}
// The program kinds run their stored vector program against the particle:
// kind 2 gives the position, kind 4 its rate. Bind builds the noise table
// their programs read.
void BindProgram(uint8_t*) { EnsureNoiseTable(); }
// The particle record itself is the program's context, so program variables are read from its
// bytes.
S_VECTOR4 ProgramValue(const uint8_t* node, Particle* p) {
  return ExprEvalVectorProgram(node + kNodeProgramAt, reinterpret_cast<uint8_t*>(p));
}
void ProgramPosition(const uint8_t* node, ParticleGroup* g, Particle* p, float) {
  SetSlotVector(g, p, SLOT_MOTION_POSITION, ProgramValue(node, p));
}
void ProgramVelocity(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  const S_VECTOR4 v = ProgramValue(node, p);
  S_VECTOR4 x = SlotVector(g, p, SLOT_MOTION_POSITION);
  x = {x.x + dt * v.x, x.y + dt * v.y, x.z + dt * v.z, x.w + dt * v.w};
  SetSlotVector(g, p, SLOT_MOTION_POSITION, x);
}

// The callback row: the kind's own step, then the game's callback.
void CallbackBind(uint8_t* node) { MotionNodeTable[NodeHeaderOf(node)->kind].Bind(node); }
void CallbackIntegrate(const uint8_t* node, ParticleGroup* g, Particle* p, float dt) {
  // Looks the row up by the header's kind, not by the bound row, which is this callback row and
  // would recurse without end.
  MotionNodeTable[NodeHeaderOf(node)->kind].Integrate(node, g, p, dt);
  if (g->MotionCallback != nullptr) g->MotionCallback(g, p, dt);
}

}  // namespace

// Row order is fixed by the data: a node's kind is its index, so kind 9 must stay Rotating, and
// the callback row must stay last at index 12.
const MotionNodeRow MotionNodeTable[kMotionNodeKinds + 1] = {
    {BindForces, Forces},
    {BindSource, FollowSource},
    {BindProgram, ProgramPosition},
    {NoBind, Nothing},
    {BindProgram, ProgramVelocity},
    {BindInner, InFrame<FRAME_PARENT>},
    {BindInner, InFrame<FRAME_OWNER>},
    {BindInner, InFrame<FRAME_PARENT_OWNER>},
    {BindInner, VelocityFromDisplacement},
    {BindRotating, Rotating},
    {BindInner, RefreshInverse},
    {NoBind, Nothing},  // kind 11: no behaviour; refused at load
    {CallbackBind, CallbackIntegrate},
};

void BindMotionNode(uint8_t* node, bool callback) {
  const uint32_t row = callback ? kMotionCallbackRow : static_cast<uint32_t>(NodeHeaderOf(node)->kind);
  MotionNodeTable[row].Bind(node);
  BindEffectNode(NodeHeaderOf(node), row);
}

void RebindMotionNode(uint8_t* node, bool callback) {
  BindEffectNode(NodeHeaderOf(node), callback ? kMotionCallbackRow : static_cast<uint32_t>(NodeHeaderOf(node)->kind));
}

void IntegrateMotionNode(const uint8_t* node, ParticleGroup* group, Particle* particle, float dt) {
  BoundRowOf(MotionNodeTable, node).Integrate(node, group, particle, dt);
}

}  // namespace hxgl
