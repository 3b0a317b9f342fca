#pragma once
// The owner's list of live attack objects, and the launch arithmetic of
// the attack pairs (kinds 3, 4, 5 and 7) that bind an attacker to the
// objects its attacks put into the world.
//
// The list is the owner Action module's ten actor indices, filled from the
// front with -1 for a free entry; removing an entry closes the gap. An
// object's group is that of the definition of the attack pair that binds
// it.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleActionBase;
class CActPairAttackObject;
struct ActorManager;
struct AttackObjectDef;

inline constexpr int32_t kAttackObjectSlots = 10;

// Whether the first attack pair (kind 3, 4, 5 or 7) of the manager's pair
// list whose second actor is at `index` has a definition of this group;
// false without one.
bool IsAttackObjectOfGroup(ActorManager* manager, int32_t index, int32_t group);
// That first attack pair of the object at `index`; null without one.
CActPairAttackObject* FindAttackPairOfObject(ActorManager* manager, int32_t index);
// The listed objects, up to the first free entry, of the group (0 or more;
// 0 for a negative group).
int32_t CountAttackObjects(CActModuleActionBase* ownerAction, int32_t group);
// Takes out the first listed object of the group and answers its index;
// -1 when none is listed.
int32_t PopOldestAttackObject(int32_t group, CActModuleActionBase* ownerAction);
// Takes out the entry of this index; false when it is not listed.
bool RemoveAttackObject(int32_t index, CActModuleActionBase* ownerAction);
// Lists the index in the first free entry; false when all ten are used or
// the index is negative.
bool AddAttackObject(CActModuleActionBase* ownerAction, int32_t index);

// Whether a node of the owner's linked-node list carries this group (0 or
// more) in its link byte, and that node's number (-1 without one).
bool HasLinkedNode(CActModuleActionBase* ownerAction, int32_t group);
int32_t FindLinkedNode(int32_t group, CActModuleActionBase* ownerAction);

// The point the definition's offsets name about the owner: side x 50 along
// the owner's right (its heading turning (1, 0, 0)), up x 50, forward x 50
// along its facing.
hxgl::S_VECTOR4 ComputeAttackSpawnPoint(CActDataBase* owner, const AttackObjectDef* def);
// The horizontal reach of a throw at 45 degrees with gravity 1 from
// `height` above the ground; 0 for a reach that is not a finite number.
float ComputeLobRange(float speed, float height);
// The speed scale of a lob that must carry `distance` with a natural reach
// of `range`: sqrt(distance / range) when the target lies at or beyond
// it, else 1 (the base speed). 1 for a range of 0 or less.
float ComputeLobSpeedScale(float distance, float range);
// The launch speed of an arc over `distance` rising `rise`: up to 500
// units 10 + distance x 40 / 500; beyond it the apex H = (distance - 500)
// / 1500 x 200 + rise / 2 (rise + 50 when that lies below the rise) and
// the speed of that apex, 10 when it is not a finite number.
float ComputeArcLaunchSpeed(float distance, float rise);
// The offsets up and ahead (y, z) of an object launched from a mount: the
// 16-bit values at bytes 6 and 8 of the mount's body-table row (file
// 23061, 22-byte rows by the mount's model id), the mount being the second
// actor of the owner's ride pair. False, both 0, unless the owner's action
// is riding (state 15) and such a mount with a row exists.
bool GetMountLaunchOffsets(ActorManager* manager, CActDataBase* owner, float* y, float* z);
// Whether the owner let its placed object go: in action state 10 with
// release rule bit 9 clear, or with its second action flag 0x8000 and the
// bit set.
bool IsObjectReleasedByOwner(CActModuleActionBase* ownerAction, uint16_t secondFlags);
// What an object its owner carries weighs: 3 for an owner that carries
// heavy objects (4 for a player whose battle record has entry 7), else 1;
// a player's weight grows by the percentage of its record's entry 5; then
// times the value of the owner's added state of kind 17 when it has one.
float ComputeObjectWeight(CActModuleActionBase* ownerAction);
// The turn of an orbiting object, 0 up to 1: |speed x progress + phase| /
// 360, its fraction part.
float ComputeOrbitFraction(const AttackObjectDef* def, float progress);
// The orbit's offset at turn `fraction` (clockwise with the definition's
// bit): (sin a x radius x, cos a x radius y, cos a x radius z) for a = 2 pi
// x fraction, turned about y by the object's yaw and, with a radius y, by
// the owner's heading as well.
hxgl::S_VECTOR4 ComputeOrbitOffset(const AttackObjectDef* def, float fraction, float objectYaw, float ownerYaw);
