#pragma once
// What every gimmick family shares when it moves, shows and sounds through
// the parts (entries) of its stage object, beyond the part services of
// gimmick_parts.h: collision placed from a pose, local poses carried into
// the world, the owner's pose, the effect a slot shows, the group-wide
// effect switches that leave self-controlled parts alone, and the three
// ways a gimmick ends a sound it holds.
//
// Sections: 1. poses and collision; 2. effect slots; 3. group-wide
// effects; 4. sounds.
//
// A part's bounds and its object's are UpdatePartBounds and
// UpdateObjectBounds (stage_object_set.h); the anchors are the part
// locators (GetPartLocator, gimmick_hits.h: the anchor's direction is the
// locator matrix's y row). Everything here runs on the stage's stepping
// thread.
//
// Angles are Euler angles in radians (about x, then y, then z: the turn
// of MakeEulerRotationMatrix), as the stage data and the stage effect
// table carry them; part and owner rotations are quaternions.

#include <cstdint>
#include <span>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/stage/stage_object_set.h"

class CGimmickBasic;

// --- 1. Poses and collision ---

// A part whose position or rotation changed: its world matrix rebuilt from
// them and its bounds recomputed; with sync its collision objects (and
// their bodies) follow the new matrix. Nothing for a null part.
void RebuildEntryMatrix(StageObjectPart* entry, bool sync);

// The part's collision objects (and their bodies) placed as if the part
// stood at the position with the rotation (a quaternion); the part itself
// does not move. Nothing for a null part or one without collision.
void SyncEntryCollisionFromPose(StageObjectPart* entry, const hxgl::S_VECTOR4& position,
                                const hxgl::S_VECTOR4& rotation);
// The part put back where the stage data places it on its object: its
// definition's position, turn and scale, then the object's world matrix
// (PlacePartAt); its rotation is that matrix's turn without the part's
// scale, so a flat or mirrored part still turns truly. Nothing for a null
// object or part, or a part without definition.
void PlaceEntryFromGroup(const StageObjectRecord* group, StageObjectPart* entry);
// The part follows its first collision object (a body the physics moved):
// it takes the object's rotation and stands where the object's placement
// puts it through the part's collision local matrix; its matrix and
// bounds follow, its collision is left as it is. Nothing for a null part,
// a part without a collision object, or an object whose pose is not
// finite.
void FollowEntryCollisionBody(StageObjectPart* entry);
// A pose in the part's frame carried into the world: the position through
// the part's world matrix (w 1); the angles those of the local turn
// followed by the part's rotation (w 0). Nothing for a null part; a null
// output is not written.
void TransformEntryLocalPose(const StageObjectPart* entry, const hxgl::S_VECTOR4& localPosition,
                             const hxgl::S_VECTOR4& localAngles, hxgl::S_VECTOR4* outPosition,
                             hxgl::S_VECTOR4* outAngles);
// The owner's position and the rotation matrix of its rotation (no
// translation); false, with nothing written, without gimmick or owner.
bool GetGimmickOwnerPose(const CGimmickBasic* gimmick, hxgl::S_VECTOR4* outPosition, hxgl::S_MATRIX44* outMatrix);

// --- 2. Effect slots ---

// Effect ids below this are effects; anything else shows nothing.
inline constexpr int32_t kGimmickEffectIdLimit = 512;
// The effect slot i of the part: its effect id (read as unsigned 16 bits)
// and its placement (position and angles), in the part's frame when local,
// else in the world (TransformEntryLocalPose). A slot the part's effect definition lacks
// gives id 255 and false, leaving the placement outputs alone; a slot whose
// id is 512 or more gives its id and placement, and false. A definition
// without placements puts every slot at the part's origin with effect 0.
// Each output may be null.
bool GetEntryEffectSpec(const StageObjectPart* entry, int32_t i, int32_t* outId, hxgl::S_VECTOR4* outPosition,
                        hxgl::S_VECTOR4* outAngles, bool local);

// --- 3. Group-wide effects ---

// Every effect slot of every part of the owner that has no definition or
// whose definition's effect-control word is 0, stopped (started, placed in
// the world, not attached). False without gimmick or owner; true otherwise
// (the start: whether any effect started).
bool StopGroupEffectsOwnedByGimmick(CGimmickBasic* gimmick);
bool StartGroupEffectsOwnedByGimmick(CGimmickBasic* gimmick);

// --- 4. Sounds ---

// A looping sound the gimmick keeps in a handle word (0 none): ended when
// it still plays; the word becomes 0 either way. A handle whose sound ended
// by itself is dropped without a stop.
void StopGimmickLoopSound(int32_t* handle);
// A sound the gimmick keeps in a handle word (0 none): stopped and given
// back; the word becomes 0.
void ReleaseGimmickSound(int32_t* handle);
// Slot `slot` of a gimmick's sound slots (-1 none): when its sound can be
// read and still plays, it is stopped and given back and the slot becomes
// -1 (true); otherwise the slot keeps its handle (false). A slot outside
// the span changes nothing.
bool StopGimmickSoundSlot(std::span<int32_t> slots, int32_t slot);
