#pragma once
// Where a hit is drawn: the point on the hit actor where a damage
// collision's contact lies, the centre and direction of a projectile's
// damage volume along its owner's launch track, and the damage box of an
// attack object from the damage box table of the motion resources.
//
// Sections: the damage box table; centres and contacts.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleActionMotNode;
class CActCollideDamageNoMasterObj2Unit;

// ------------------------------------------------------ the damage box table

// A row holds its 12-byte corner pairs from its start, the mode byte at
// byte 24 and, for corner set k, the index of its pair at byte 27 + 3k.
inline constexpr uint32_t kDamageBoxRowBytes = 104;
inline constexpr uint32_t kDamageBoxPairBytes = 12;
inline constexpr uint32_t kDamageBoxModeByte = 24;
inline constexpr uint32_t kDamageBoxPairIndexByte = 27;
// Corner sets whose pair index byte lies inside the row.
inline constexpr int32_t kDamageBoxCornerSets = (kDamageBoxRowBytes - kDamageBoxPairIndexByte + 2) / 3;

// The two points of a corner pair (six little-endian signed 16-bit values:
// x1, y1, z1, x2, y2, z2) as (x1, y1, z1, 1) and (x2, y2, z2, 1).
void LoadBoxPoints(const uint8_t* pair, hxgl::S_VECTOR4* a, hxgl::S_VECTOR4* b);

// The box of corner set k of an attack object: the pair its polygon
// collision module's damage box row selects, stretched by the module's
// box scale as the row's mode says (0: a.x moves away from b.x, 1: both x
// scale, 2: a.z moves away from b.z) and merged as the module says (1: a
// becomes the midpoint, 2: b does). False, both points (0, 0, 0, 1), for an
// object without a polygon module, a row the table does not hold, a corner
// set outside the row or a pair that leaves it.
bool GetDamageBox(int32_t k, hxgl::S_VECTOR4* a, hxgl::S_VECTOR4* b, CActDataBase* object);

// The second 16-bit value of entry i of a table of `count` (first, second)
// pairs; 0 for an entry outside it.
int16_t GetBoxPairValue(const int16_t* table, int32_t count, int32_t i);

// ------------------------------------------------------ centres and contacts

// The point a hit on the action's actor aims at: its active position, at
// the height of the active motion position plus, in state 15, the action's
// height offset + 30, else the root height of the current node's clip at
// the action time (0 without a clip or a Motion module). False, out
// untouched, without an action or a position.
bool GetHitCenter(CActModuleActionMotNode* action, hxgl::S_VECTOR4* out);

// A projectile's damage volume along its owner's launch track: the track
// of the object's event (the shot's row) in the owner's current node,
// sampled one frame before the object's age and placed at the owner's
// active position and yaw (as the launch of the event placed it); the object's box of corner set 0, moved by the
// object's own position (its place within the track), taken into that
// transform. centre: the mean of the transform's origin and the two box
// points (w 1); direction: the unit vector from the origin towards the
// box's midpoint (w 0), (0, 0, 1, 0) when they meet. False, outs
// untouched, for an object without an owner that has a motion-node action,
// a launch track for the event or a damage box.
bool GetProjectileContact(CActDataBase* object, hxgl::S_VECTOR4* direction, hxgl::S_VECTOR4* centre);

// The contact of a damage collision: facing away from the attacker (the
// collision's hit angle + pi about the vertical axis), placed on the hit
// actor's sphere (its body radius around GetHitCenter) towards the source
// (a projectile's damage volume centre for a kind-119 attacker, whose own
// position lies within its launch track, so that without a volume the
// contact stays at the centre; else the attacker's position; the centre
// itself when they meet; the victim's position stands for the centre when
// its action is not a motion-node one), raised to at
// least 10 above the ground for an actor lying down (state 2), else to half
// its body height above its position. False, out untouched, without a
// target or an attacker.
bool PlaceDamageContact(const CActCollideDamageNoMasterObj2Unit* collision, hxgl::S_MATRIX44* out);
