#pragma once
// The game's physics bodies: one engine physics scene beside the game
// collision world, in a 2 MB arena of its own, and a table that gives each
// body the game id of its collision object. A collision object registered
// as a static or dynamic body (registration modes 1 and 2) gets its body
// here; the collision world's per-id centre and orientation changes are
// passed on to it. Mass and inertia come from the collision shape.
//
// Sections: the table's life cycle, bodies, shape mass.
//
// Everything runs on the thread that steps the scene: the per-id
// operations between steps, the step after the collision step.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CDX9CriticalSection;
class CExclusiveSafeMemoryAllocator;
class CPhysEntity;
class CPhysScene;
class S_CE_OBJECT;
struct S_PHYS_ENTITY_DESC;
}  // namespace hxgl

inline constexpr int32_t kPhysicsBodySlots = 1024;
inline constexpr uint32_t kPhysicsArenaBytes = 0x200000u + 32u;
// The scene's limits: dynamic bodies (counted here) and bodies in all.
inline constexpr uint32_t kPhysicsDynamicLimit = 63;
inline constexpr int32_t kPhysicsSceneLimit = 256;
// The density registrations in modes 1 and 2 weigh their shapes with.
inline constexpr float kPhysicsRegistrationDensity = 0.001f;

struct alignas(16) PhysicsBodyTable {
  hxgl::CPhysScene* scene = nullptr;  // counted reference
  hxgl::CPhysEntity* bodies[kPhysicsBodySlots] = {};
  void* arena = nullptr;
  hxgl::CDX9CriticalSection* lock = nullptr;
  hxgl::CExclusiveSafeMemoryAllocator* allocator = nullptr;
  uint32_t dynamicCount = 0;
};

// ------------------------------------------------------------ life cycle

// The table, null when none exists.
PhysicsBodyTable* GetPhysicsBodyTable();
// Makes the table when none exists (from the program heap) and sets its
// scene up; the pointer stays null when the heap has no room.
void CreatePhysicsBodyTable();
// Rebuilds the current table's scene: the old one released, a new lock,
// the arena from the program heap (no scene when it does not fit), the
// allocator over it, and the scene over the game collision world with the
// game's settings and gravity. Without a world (or when the scene cannot
// be made) the lock and the arena go again: the table stays, empty.
void SetupPhysicsScene();
// Every body out of the scene and the table.
void RemoveAllPhysicsBodies(PhysicsBodyTable* table);
// RemoveAllPhysicsBodies, then the scene, the allocator, the arena and the
// lock go.
void ReleasePhysicsScene(PhysicsBodyTable* table);
// ReleasePhysicsScene, then the table itself is freed.
void DestroyPhysicsBodyTable();
// One step of the scene with the time step in seconds; nothing without a
// table or a scene.
void SimulatePhysics(float timeStep);
// Emptying the collision world frees every callback it holds, the
// scene's too: binds the scene's contact graph to the world again.
void RestorePhysicsCallbacks();

// ---------------------------------------------------------------- bodies

// A body for the collision object under its game id (the low half of its
// user word); on success the scene holds one more reference on the object.
bool AddPhysicsBody(hxgl::S_CE_OBJECT* object, float density, bool dynamic);
// False for an id outside 0..1023 or already with a body, without a
// scene, with 256 bodies in the scene, for a dynamic body beyond the
// 63rd, or when the scene refuses.
bool CreatePhysicsBody(const hxgl::S_PHYS_ENTITY_DESC* desc, int32_t id);
// Out of the scene and the table; a moving dynamic body is no longer
// counted (a frozen one stays counted until the table is emptied).
void RemovePhysicsBody(int32_t id);
// Null for a bad id, no table or no body.
hxgl::CPhysEntity* GetPhysicsBody(int32_t id);
void SetPhysicsBodyPosition(int32_t id, const hxgl::S_VECTOR4* position);
void SetPhysicsBodyOrientation(int32_t id, const hxgl::S_VECTOR4* q);

// The body's mass: 0 without a body, 1.0e20 for a static or frozen one.
float GetPhysicsBodyMass(int32_t id);
// Only a body that is neither static nor frozen takes a new mass.
void SetPhysicsBodyMass(int32_t id, float mass);
// The mass of the id's collision shape at the density.
void SetMassFromDensity(int32_t id, float density);
// SetMassFromDensity, then the two surface coefficients (friction,
// restitution).
void SetPhysicsMaterial(int32_t id, float density, float coefficient1, float coefficient2);
void SetPhysicsCoefficient1(int32_t id, float value);
void SetPhysicsCoefficient2(int32_t id, float value);
void AddPhysicsForce(int32_t id, const hxgl::S_VECTOR4* force);
void AddPhysicsForceAtPoint(int32_t id, const hxgl::S_VECTOR4* point, const hxgl::S_VECTOR4* force);
// Freezes (puts to sleep) or wakes a dynamic body; either way its
// collision object takes group bit 0 again, which waking drops, so the
// game's pair callbacks keep hearing it.
void SetPhysicsBodyFrozen(int32_t id, bool frozen);
// A dynamic body at rest again: its linear and angular velocities cleared,
// frozen or awake as asked, and group bit 0 set on its collision object
// (`ResetDynamicBody`). Nothing for an id without a body.
void ResetDynamicBody(int32_t id, bool frozen);

// out = vector x (x / (1 / frame rate)), w 0: a change per frame as a rate
// per second at the configured frame rate (60 until set).
hxgl::S_VECTOR4* ScaleByFrameRate(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* vector, float x);
// out = (to - from) x (a / b), w 0.
hxgl::S_VECTOR4* VelocityTowards(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to,
                                 float a, float b);
// The scene, the bodies, the arena, lock and allocator fields and the
// dynamic count back to empty (nothing is released).
void ClearPhysicsBodyTable(PhysicsBodyTable* table);

// ------------------------------------------------------------ shape mass

// The descriptor of a body for the object: its shape centre, its
// orientation normalised (identity when not finite), surface coefficients
// 1.0 and 0.01; a dynamic body weighs volume x density with the shape's
// inertia, a static one mass 1 and inertia (0, 1, 0).
void BuildPhysicsBodyDesc(hxgl::S_CE_OBJECT* object, hxgl::S_PHYS_ENTITY_DESC* desc, float density, bool dynamic);
// Volume x density by shape type, from the shape size (x, y, z), with the
// height of cylinders and capsules 2 y.
float ComputeShapeMass(hxgl::S_CE_OBJECT* object, float density);
// The diagonal inertia of the shape for the mass (w 0); `inertia` is left
// as it was for the transform-given shape and unknown types.
void ComputeShapeInertia(hxgl::S_CE_OBJECT* object, float mass, hxgl::S_VECTOR4* inertia);
