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
// actor (150..299), the mount bound to the unit with mount type `data`.
// Nothing without a simulation block or for a unit outside 0..149.
void InitUnitRuntimeWithTarget(int32_t unit, int32_t target, int32_t data, int32_t group);
// Mount `target` - 150 initialised and given to the unit: owner unit and
// army, mount type (280 when `mountType` is outside 0..279), flag 0x8000
// (may take an owner), listed in the mount list once; the unit's mount
// byte names it. Nothing for a target outside 150..299.
void BindUnitMount(int32_t target, UnitRuntimeRecord* record, int32_t mountType);
