#pragma once
// The set-up of a unit's runtime record when the unit gets its actor: the
// record takes the actor's place and facing, the route node under it, its
// group AI record, its class byte and the tick; a unit that rides takes
// its mount.
//
// Runs on the scene's thread (the unit binding), outside the AI worker's
// step.

#include <cstdint>

struct UnitRuntimeRecord;

// The first actor index of the mounts; mount m is actor 150 + m.
inline constexpr int32_t kFirstMountActor = 150;
inline constexpr int32_t kLastMountActor = 299;

// `record` (of the current simulation block) set up for group AI record
// `group` (0..599; another value links no group record).
void InitUnitRuntime(UnitRuntimeRecord* record, int32_t group);
// InitUnitRuntime for unit `unit`'s record, then, when `target` is a mount
// actor (150..299), AssignRequestSlot (target, the record, `data`).
// Nothing without a simulation block or for a unit outside 0..149.
void InitUnitRuntimeWithTarget(int32_t unit, int32_t target, int32_t data, int32_t group);
// Request slot `slot` (a free actor 150..299, the mount the unit rides)
// given to `holder`, a unit whose master row names an officer (0..2102):
// its free-actor record initialised and taking the owner unit, its army
// and `value` (the mount type; 280 when outside 0..279), flag 0x8000 (may
// take an owner), and 0x10000 besides (keeps its actor) for a fixed unit
// (unit flag 0x8, a player's own); the slot joins the block's list once,
// while it has room; the holder's slot byte names it (slot - 150). A
// holder whose unit names no officer gets 150 (none) and the slot is left
// alone. False then, and for a slot outside 150..299, a null holder or no
// simulation block. The player's record takes the slot in the binding
// that spawned the mount.
bool AssignRequestSlot(int32_t slot, UnitRuntimeRecord* holder, int32_t value);
