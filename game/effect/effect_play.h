#pragma once
// Playing effects by id: the thin operations that the actors, stages,
// weather, event scenes and the HUD's effect slots call. Each finds the
// object to play (SEffectRoot::AcquireEffectObject for a single-instance
// effect, SEffectRoot::CreateFreshEffectObject for one that may run many
// times) and starts it through the effect-object operations
// (effect_operations.h). When no object can be had the operation does
// nothing and answers false or null.
//
// The creating forms answer a stored-handle reference: the address of the
// new object's handle cell, which reads -1 once the object is gone (see
// EffectHandleTable). Holders find the object again with
// FindEffectObject(*reference).
//
// The root's own forms are members of SEffectRoot (effect_root.h); these
// act on the global root and answer false or null without one.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
class IModelAttachment;
struct EffectRecordHeader;
struct ParticleGroup;
}  // namespace hxgl

namespace Effect {

// Acquire, then StartEffectObject (matrix, no second matrix, mode 1, flag 0).
bool PlayEffectAt(int32_t id, const hxgl::S_MATRIX44& matrix);
// Fresh, then RestartEffectObjectScaled (1.0, flag 2 for mode 0, 4 for
// mode 1, else 0).
const uint32_t* CreateAndRestartMode(int32_t mode, int32_t id);
const uint32_t* CreateAndPlayAt(int32_t id, const hxgl::S_MATRIX44& matrix, float scale);
const uint32_t* CreateAndPlayAtPosition(int32_t id, const hxgl::S_VECTOR4& position, float scale);
const uint32_t* CreateAttached(hxgl::IModelAttachment* model, int32_t id, uint32_t node,
                               const hxgl::S_MATRIX44& matrix, float scale);
// CreateAttachedAtPosition of effect 48 (`position` may be null).
const uint32_t* CreateAttachedEffect48(uint32_t node, hxgl::IModelAttachment* model,
                                       const hxgl::S_VECTOR4* position, float scale);

// --- standing on the ground
// The ground's height and normal at the position: the higher of the
// terrain and the collision ground (the terrain's on a tie), raised to the
// stage grid's height where it is higher; false while the collision world
// is being updated or without a stage.
bool GetGroundPoint(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* normal, float* height);
// `m` moved onto the ground: its forward axis (row 2) laid into the
// ground's plane with the normal as up, at the ground's height; only the
// height when the forward axis is (nearly) the normal; `m` itself without
// ground.
void AlignMatrixToGround(hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44& m);
// A particle's matrix P, local to its emitter's world matrix W, aligned
// to the ground in the world and made local again; a particle whose
// translation is not finite is left alone.
void AlignParticleToGround(hxgl::S_MATRIX44* particle, const hxgl::S_MATRIX44& emitterWorld);
// The motion callback handed to a group's first emitter
// (CNormalEffectObject::SendToFirstEmitter) so its particles stand on the
// ground: the particle's matrix slot aligned as AlignParticleToGround does
// within its owner's world matrix (the identity without an owner). A
// particle without a matrix slot is left alone.
void GroundAlignCallback(hxgl::ParticleGroup* group, hxgl::EffectRecordHeader* particle, float dt);

// --- ambient stage effects
// The random spawner of a single-instance stage effect kind at a world
// position with Euler angles; `state` is the stage entry's running time
// in ticks of 1/60 s. Plays the kind's effect once per spawn interval by
// the kind's chance while a view is within 8000 units. Always true.
bool SpawnAmbientEffects(int32_t kind, const hxgl::S_VECTOR4& position, const hxgl::S_VECTOR4& orientation,
                         int32_t state);

// The identity with `position` as its translation row (w = 1).
hxgl::S_MATRIX44 TranslationOf(const hxgl::S_VECTOR4& position);

}  // namespace Effect
