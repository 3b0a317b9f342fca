#pragma once
// CollisionBody: one collision body of an actor's collision module, held
// by value, and the operations every collision module shares on it. A body
// names its object of the game collision world only by id; every operation
// checks the id and leaves an empty body (id -1) alone.
//
// Collision kinds of actor bodies (the bit an object carries, 0..11):
// 0 character bodies, 4 shots and attack segments, 6 items and dropped
// weapons, 7 the second body of mounts and machines, 8..10 the third body
// of units. Kinds 1, 2, 3, 5 and 11 are stage objects.
//
// Threads: a release appends to the world's deferred-release list, which
// has no lock of its own, so bodies are released only in the serial
// phases (the pre-physics step, actor removal), never in the parallel
// action or post-collision passes.

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"

class CActModuleStatusBase;

inline constexpr int32_t kBodyShapeBox = 0;
inline constexpr int32_t kBodyShapeSphere = 1;
inline constexpr int32_t kBodyShapeCapsule = 3;
inline constexpr int32_t kBodyShapeNone = 8;

inline constexpr int32_t kBodyKindCharacter = 0;
inline constexpr int32_t kBodyKindShot = 4;
inline constexpr int32_t kBodyKindItem = 6;
inline constexpr int32_t kBodyKindCarrier = 7;

// Module flag 0x2: body 0 is raised by its half height when placed.
inline constexpr uint32_t kCollisionRaiseBody = 0x2;

struct CollisionBody {
  int32_t id = -1;          // collision-object id 0..1023; -1 none
  int32_t kind = -1;        // collision kind of the object
  int32_t shapeType = kBodyShapeNone;
  int32_t collisionClass = -1;  // row of ExcludeMaskOfClass
  // Box: half extents. Sphere: radius in d0. Capsule: radius in d0, half
  // length of the cylinder part in d1, the lift below it in d2.
  float dims[3] = {0.0f, 0.0f, 0.0f};
  int16_t actorIndex = -1;  // the object's owner index
  uint8_t dirty = 0;        // the exclude mask still has to be written
  // The rotation last sent; 2 pi each: never sent.
  float lastAngles[3] = {hxgl::kTwoPi, hxgl::kTwoPi, hxgl::kTwoPi};
};

// The exclude mask written for a collision class (bits are collision
// kinds); 4095 for a class outside the table.
uint32_t ExcludeMaskOfClass(int32_t collisionClass);

// Hands a valid id to the world's deferred-release list; the body is empty
// afterwards (and its angles unsent) whatever the id was.
void ReleaseCollisionBody(CollisionBody* body);
// ReleaseCollisionBody, then no kind, no shape and no class. Returns -1.
int32_t ResetCollisionBody(CollisionBody* body);
// Stores the dimensions (a step capsule of kind 0 takes its lift and
// cylinder half length from the standing height in d1) and sends the shape
// size when the body has an object.
void SetCollisionBodyDims(CollisionBody* body, float d0, float d1, float d2);
// The capsule rule of SetCollisionBodyDims, on its own: only a capsule of
// kind 0 changes. The bottom sphere then meets a 38-degree slope at the
// standing point.
void AdjustCapsuleForStep(CollisionBody* body);
// Writes the class's exclude mask to the object when it exists and the
// body is dirty, and clears dirty.
void ApplyCollisionBodyMask(CollisionBody* body);
// Creates the object of a body that has none by its shape (box of its
// half extents, sphere of radius d0, capsule of radius d0 and half length
// d1), of the body's kind, with its owner index and the exclude mask of
// its class. The id, or -1 when the body has no shape or the world refuses.
int32_t EnsureCollisionBodyObject(CollisionBody* body, const hxgl::S_VECTOR4* centre);

// Full height of the body's shape: 2 d1 box, 2 d0 sphere, 2 (d0 + d1)
// capsule, 0 otherwise.
float CollisionBodyHeight(const CollisionBody* body);
// Half of CollisionBodyHeight when `flags` has kCollisionRaiseBody, else 0.
float CollisionBodyHalfHeight(const CollisionBody* body, uint32_t flags);
// `source` plus the Status collision offsets turned about Y by `yaw`.
hxgl::S_VECTOR4 ComputeBodyCentre(const hxgl::S_VECTOR4* source, CActModuleStatusBase* status, float yaw);
// Whether the rotation must be sent again: a box for any angle that
// changed, an upright capsule not for its yaw alone, a sphere never.
bool BodyAnglesChanged(const CollisionBody* body, const hxgl::S_VECTOR4* angles);
