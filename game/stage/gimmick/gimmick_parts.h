#pragma once
// The services a gimmick calls on the parts of its stage object: collision
// on and off, show and hide (with debris and a camera shake), the effects
// of the parts' effect slots, the culling test that lets those effects
// sleep while no camera can see the object, and the camera shake.
//
// Sections: 1. collision; 2. show and hide; 3. effects; 4. culling and
// visibility-gated effects; 5. camera shake.
//
// A part index of -1 means every part of the owner. A part index outside
// the owner's part list, or a gimmick without owner, makes the services
// answer false and change nothing. They run on the stage's stepping thread.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/stage/stage_object_set.h"

class CGimmickBasic;

inline constexpr int32_t kGimmickAllParts = -1;
inline constexpr int32_t kGimmickAllSlots = -1;

// Part n of the owner, null for n outside its list (or no owner).
StageObjectPart* GetGimmickPart(const CGimmickBasic* gimmick, int32_t n);

// --- 1. Collision ---

// The collision group gimmick parts are built with (11 for kind 55), and
// the group of debris bodies.
inline constexpr int32_t kGimmickCollisionGroup = 3;
inline constexpr int32_t kGimmickCollisionGroupPlainDynamic = 11;
inline constexpr int32_t kGimmickDebrisCollisionGroup = 5;

// Creates the part's collision objects from its collision data: true when
// it has them afterwards (also when it had them, or when its no-collision
// flag leaves it without). A shape without template, of a template kind
// other than 1, or that the collision world refuses fails, and so does a
// part with more shapes than collision slots: every object made so far is
// released and the part is left without collision (false).
bool CreatePartCollision(StageObjectPart* part);
// Hands every collision id of the part to the release list, clears the ids
// to -1 and their local matrices to identity; the number of ids handed.
int32_t ReleasePartCollision(StageObjectPart* part);
// Places every collision object of the part at its local matrix times
// `matrix`; nothing for a part without collision.
void SyncPartCollision(StageObjectPart* part, const hxgl::S_MATRIX44* matrix);
// Puts the part at `world`: its matrix, position and rotation follow, then
// its bounds and its collision objects.
void PlacePartAt(StageObjectPart* part, const hxgl::S_MATRIX44& world);

// --- 2. Show and hide ---

// Clears the hidden and no-collision flags and creates the collision.
bool ShowGimmickPart(CGimmickBasic* gimmick, int32_t part);
// HidePart on the part(s); unless quiet, then one impact shake (kind 4,
// 1 second) at the owner's centre.
bool HideGimmickPart(CGimmickBasic* gimmick, int32_t part, bool quiet);
// A part not yet hidden that has a debris flag word throws its debris
// (unless quiet); then it is hidden, loses its collision and gets the
// no-collision flag. Hiding twice throws debris once.
void HidePart(StageObjectPart* part, bool quiet);
// On: the no-collision flag cleared and the collision created; off: the
// flag set and the collision released. The part-level call does nothing
// for a null part.
void SetPartCollision(StageObjectPart* part, bool on);
bool SetGimmickPartCollision(CGimmickBasic* gimmick, int32_t part, bool on);
// Every part of the owner shown, or hidden quietly.
void ShowAllParts(StageObjectRecord* owner);
void HideAllParts(StageObjectRecord* owner);

// --- 3. Effects ---

// Starts the effect of a free effect slot that the part's effect definition
// has and whose effect id is an effect (GetEntryEffectSpec), through the
// stage effect table (position and angles, when given, replace the
// slot's placement; withId makes the part's object id the effect's owner
// and the placement the part's own, else it is carried into the world);
// true when started.
bool StartPartEffect(StageObjectPart* part, int32_t slot, bool withId = false,
                     const hxgl::S_VECTOR4* position = nullptr, const hxgl::S_VECTOR4* angles = nullptr);
// Stops and frees a slot's running effect; false when it ran none.
bool StopPartEffect(StageObjectPart* part, int32_t slot);
// Every slot of the part; true when any started (stopped).
bool StartPartEffects(StageObjectPart* part, bool withId);
bool StopPartEffects(StageObjectPart* part);
// Over one part or all (-1), one slot or all (-1); false for an invalid
// part index.
bool StartGimmickEffect(CGimmickBasic* gimmick, int32_t part, bool withId, int32_t slot);
bool StopGimmickEffect(CGimmickBasic* gimmick, int32_t slot, int32_t part);

// --- 4. Culling ---

// Whether the gimmick's effects may sleep: true when neither camera that
// sees the stage (camera 0; camera 1 only in split view with camera 0 not
// at full height) has the owner's visibility bit; else false as soon as a
// tested camera is nearer a tested part's centre (the given part, or every
// part for -1) than half the part's radius plus the smaller of
// maxDistance and the draw distance of the part's level-of-detail class
// (plus 10,000 while a type-6 demo event runs); true otherwise.
bool IsGimmickCulled(const CGimmickBasic* gimmick, float maxDistance, int32_t part);
// `IsCameraNearParts`: camera 0, or camera 1 while it sees the stage too,
// lies nearer than `distance` to the centre of one of the owner's parts
// that is not hidden (part -1), or of the given part when it is not
// hidden. False without an owner or parts, or for a part outside the list.
bool IsCameraNearParts(const StageObjectRecord* owner, float distance, int32_t part = kGimmickAllParts);
// The maxDistance that leaves the draw distance alone to decide.
inline constexpr float kGimmickNoDistanceLimit = 3.4028235e38f;

// Visibility-gated effects: the effects-suspended byte a gimmick keeps,
// initially 1. Each step: while suspended and no longer culled, the
// gimmick's effects start (its own start operation) and the byte clears;
// while running and culled, the effects of every part stop and the byte is
// set. A gimmick thus never runs effects no camera can see.
struct GimmickEffectGate {
  uint8_t suspended = 1;
};
void StepGimmickEffectGate(CGimmickBasic* gimmick, GimmickEffectGate* gate, void (*startEffects)(CGimmickBasic*));

// --- 5. Camera shake ---

inline constexpr int32_t kGimmickShakeImpact = 4;
inline constexpr int32_t kGimmickShakeRumble = 5;

// Camera slot 0's shake of the kind for seconds x 60 frames, with strength
// 1 - d / 3000 (d the distance from camera 0 to the position). A position
// 3,000 or more away shakes nothing. True (also without a camera).
bool ShakeCameraAt(const hxgl::S_VECTOR4* position, int32_t kind, float seconds);
