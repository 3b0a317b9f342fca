#pragma once
// Actor queries and commands: the small index-based operations through
// which the rest of the game reads and steers actors without holding actor
// pointers. Each looks the actor up in the global manager's table, reaches
// the module it needs and reads a field or forwards to one module slot.
//
// Sections: shared helpers, reading one actor, the actor of a player,
// commands, the operation value pool.
//
// No locks: the operations rely on the actor table not changing during the
// call (no actor is added or removed meanwhile). Out-of-range indices and
// empty slots answer the none values (false, -1, the zero point).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleActionBase;
struct ActorManager;

// ------------------------------------------------------------ shared helpers

// The point the position queries return when there is nothing to read;
// never written through.
const hxgl::S_VECTOR4* ActorZeroPoint();

// One step, not a modulo: above pi loses 2 pi, at or below minus pi gains
// 2 pi; inputs outside (-3 pi, 3 pi] stay outside (-pi, pi].
float WrapAngleOnce(float angle);

// The yaw from one point to another in the ground plane (x += sin, z +=
// cos), in [-pi, pi].
float AngleToPoint(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to);

// The actor in slot `index` of the global manager; null when empty or out
// of range.
CActDataBase* ActorAt(int32_t index);

// Kind ranges the queries test.
inline bool IsUnitKind(int32_t kind) { return kind >= 0 && kind <= 46; }
inline bool IsVehicleKind(int32_t kind) { return kind == 46 || kind == 47 || kind == 48 || kind == 90; }
inline bool IsArmsKind(int32_t kind) { return kind == 43 || kind == 44; }

// Arms type 123 -> 0, 126 -> 1, 127 and 130 -> 2, 128 -> 3, else -1.
int32_t MapArmsType(int32_t armsType);

// ------------------------------------------------------ reading one actor

// The action test of an actor by index is QueryActorActionState
// (act_module_action_base.h).
// The Position module's current position; the zero point for an empty slot.
const hxgl::S_VECTOR4* GetActorPosition(int32_t index);
// The facing angle; 0 for an empty slot.
float GetActorDirection(int32_t index);
// The readiness test: the Action module accepts code 22 and not code 3,
// Status slot 81 answers true and status flag 0x10000 is clear.
bool IsActorCode22Ready(int32_t index);
// The actor index of the type-6 partner when TestActorAction(16) holds,
// else -1.
int32_t GetActorType6Partner(int32_t index);
bool HasActorType6Partner(int32_t index);
// For entry ids 0..279 of the animal table and columns 0..27: whether the
// entry's type offers the column. Types outside 198..217 (and ids outside
// 0..279) answer false.
bool IsEntryColumnEnabled(int32_t entry, int32_t column);
// The generation of the slot in the top 8 bits, the index below; false
// (out untouched) for an index outside 0..1,802 or without a manager.
bool MakeActorHandle(int32_t index, uint32_t* out);

// ----------------------------------------------------- the actor of a player

// The actor index in player 0 or 1's battle record; -1 when none.
int32_t GetPlayerActorIndex(int32_t player);
// Arms type of the player's type-6 partner (MapArmsType), -1 when the
// partner is missing or not arms.
int32_t GetPlayerArmsPartnerType(int32_t player);

// --------------------------------------------------------------- commands

// Places the actor at `position` (current and second position field, the
// module following it) and stores the angle, wrapped once, as its facing;
// vehicle kinds then clear their height-updated mark (Position slot 38).
// Empty slot: nothing.
void SetActorDirection(ActorManager* manager, int32_t index, float angle, const hxgl::S_VECTOR4* position);
// Added-state kinds 49 and 50 through the action library: the duration as
// a float and the amount, or with the percent flag amount / 100 + 1.
void StartActorAddedState49(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent);
void StartActorAddedState50(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent);

// ------------------------------------------------- the operation value pool

inline constexpr int32_t kOperationValueCapacity = 100;
inline constexpr int32_t kOperationListSlots = 10;

struct ActorOperationEntry {
  hxgl::S_VECTOR4* value;  // null: unused
  uint8_t operation;
  uint8_t argument;
};

struct ActorOperationPool {
  hxgl::S_VECTOR4 values[kOperationValueCapacity];
  ActorOperationEntry entries[kOperationValueCapacity];
  int32_t used;
};

// A caller's record of ten entry slots.
struct ActorOperationList {
  ActorOperationEntry* slots[kOperationListSlots];
};

// Takes the first empty of the list's ten slots and fills it with a pool
// entry (operation 9) holding the rotation's quaternion. A full pool stores
// null in the slot; a list with all ten slots taken is left alone. False
// when nothing was stored.
bool AddActorAttachment(ActorOperationPool* pool, ActorOperationList* list, const hxgl::S_MATRIX44* rotation,
                        uint8_t argument);
// Every used entry back to (null, -1) and the count to 0.
void ClearActorOperationPool(ActorOperationPool* pool);
