#pragma once
// The small geometric services pushed actors move by: a sphere swept
// through the game collision world that stops only at the stage objects
// blocking characters, and the two stage steps that end a pushed actor's
// frame, keeping it inside the stage area and out of blocking zones.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class ICollisionObjectVisitor;
}  // namespace hxgl

class CActModuleCollisionBase;
class CActModulePositionBase;

// The kinds a character sweep looks at (the stage's objects).
inline constexpr int32_t kCharacterSweepKinds = 2060;
// The answer of a cast that hit nothing (any value above 1023 says so).
inline constexpr int32_t kCollisionMissId = 1024;

// A sphere of `radius` moved from `start` along the unit `direction` for
// `length`, under the collision context's lock, through the objects of the
// kind mask that `visitor` (may be null) accepts. The hit id 0..1023, or
// 1024 or more for no hit (also for a refused cast: a coordinate, length
// or radius that is not a finite number). On a hit `hit` gets the point
// one radius ahead of where the sphere's centre stops, on its line (for a
// surface met head-on, the surface point), and `normal` the unit normal
// from the touched point towards the centre. An object the sphere starts
// in stops it at once, unless the motion leads out of it or along it.
int32_t SphereCastCollisionWorld(hxgl::S_VECTOR4* hit, hxgl::S_VECTOR4* normal, const hxgl::S_VECTOR4* start,
                                 const hxgl::S_VECTOR4* direction, float length, float radius, int32_t mask,
                                 hxgl::ICollisionObjectVisitor* visitor);

// A character's sphere swept from `from` to `to`: true when a stage object
// that blocks characters lies in the way, even one only the sphere's side
// touches. `hit` (may be null) gets where the sphere's centre stops (set
// back one radius before a surface it already sank into), at the height
// of `to`; `normal` and `id` (may be null) the surface normal and the hit
// object. False without a query for a sweep of no length.
bool SweepCharacterSphere(hxgl::S_VECTOR4* hit, const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float radius,
                          hxgl::S_VECTOR4* normal, int32_t* id);
// The same through every object of the kinds, without the id.
bool SweepCharacterSphereNoVisitor(hxgl::S_VECTOR4* hit, const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to,
                                   float radius, hxgl::S_VECTOR4* normal);

// The stage-boundary step: a pushed actor whose circle reaches past the
// stage area's edge is moved back inside (x, y and z by the difference the
// stage's boundary test gives, through the Position module). Players who
// carry second-word Status flag 0x2000 are left alone.
void ClampToStageBoundary(CActModulePositionBase* position, CActModuleCollisionBase* collision);
// The stage-zone step: when a blocking stage zone lies between the
// previous and the current position, the actor moves to the point the
// stage gives (w kept) and the collision module records a zone push.
void PushOutOfStageZone(CActModulePositionBase* position, CActModuleCollisionBase* collision);

// Moves a pushed actor by `offset`: its motion base and its position
// (x, y and z) alike.
void MovePushedActor(CActModulePositionBase* position, const hxgl::S_VECTOR4& offset);

// The radius a pushed actor collides with the stage by: its Status
// module's body radius (0 without one).
float CharacterCollisionRadius(const CActModuleCollisionBase* collision);
