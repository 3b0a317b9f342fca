#pragma once
// The battle's bases as the battle asks for them through the gimmick set's
// flag table (stage_gimmick_set.h): the 20 pole entries are the first base
// group, the 40 field entries the second; an entry's base is the gimmick
// of its object (null while the entry has no object or the object no
// gimmick) and its partner the base flag that shows the owner's banner.
// Entries are found by their key; placing, requests and durability by key
// are in stage_flags.h.
//
// A base counts as active in states 1, 2 and 5 (standing, active,
// disabled) and as taken part in the battle in states 2 and 5. Nothing
// here allocates; a null table, an index outside a group or a key no
// entry has gives 0, false or nothing.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_kind.h"

class CGimmickBaseFlag;
class CGimmickDynamicBase;
struct StageFlagTable;
struct StageGimmickSet;
struct StageObjectGroup;
namespace hxgl {
class IMemoryAllocator;
}

// How many bases of the first (pole) group / second (field) group are in
// state 1, 2 or 5.
int32_t CountActiveBases(const StageFlagTable* table);
int32_t CountActiveBaseFlags(const StageFlagTable* table);

// The first base with the key is in state 2 or 5. IsBaseActive searches
// forty entries from the first group's start: the 20 pole entries, then
// the first 20 field entries; IsBaseFlagActive the 40 field entries.
bool IsBaseActive(const StageFlagTable* table, int32_t key);
bool IsBaseFlagActive(const StageFlagTable* table, int32_t key);

// Every field base with the key: previous durability := durability,
// durability := max (durability - amount, 0). False when none has it.
bool DamageBaseFlags(StageFlagTable* table, int32_t key, float amount);

// The slot value of the base made for the first pole entry with the key
// (-1 until the battle gives one); -1 when no entry has the key or its
// entry has no base made.
int32_t GetBaseSlotValue(const StageFlagTable* table, int32_t key);

// The object centre of the first pole base with the key; false (out
// untouched) when none has it.
bool GetBaseCentre(hxgl::S_VECTOR4* out, const StageFlagTable* table, int32_t key);

// The anchor of the first pole base with the key, when that base is a
// plain dynamic base (kind 55): the world position of the first part of its
// object that has an anchor (its locator 0). False (out untouched) for no
// such base or no anchored part.
bool GetBaseAnchor(const StageFlagTable* table, int32_t key, hxgl::S_VECTOR4* out);

// A pole base (field base) in state 1, 2 or 5 has its object centre closer
// to the point than 1,000 (2,000).
inline constexpr float kNearActiveBaseRange = 1000.0f;
inline constexpr float kNearActiveBaseFlagRange = 2000.0f;
bool IsNearActiveBase(const StageFlagTable* table, const hxgl::S_VECTOR4* point);
bool IsNearActiveBaseFlag(const StageFlagTable* table, const hxgl::S_VECTOR4* point);

// The partner flag of pole entry `index` (0..19) / field entry `index`
// (0..39); nothing for another index.
void SetBasePartner(StageFlagTable* table, int32_t index, CGimmickBaseFlag* partner);
void SetBaseFlagPartner(StageFlagTable* table, int32_t index, CGimmickBaseFlag* partner);

// The model display's banner (the flag table's single banner, the extra
// base flag): a base flag made from the allocator (16-aligned, game work
// tag) in the first free slot of the set's table, and stored as the
// table's banner. Null, with nothing held, when the table is full, the set
// has its banner already or the allocator has no room.
CGimmickBaseFlag* CreateExtraBaseFlag(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator);
// The banner, when the set has one, attaches to the group (its parts
// hidden) and becomes a kind-57 flag. False without banner or group.
inline constexpr int32_t kExtraBaseFlagKind = 57;
bool AttachExtraBaseFlag(StageObjectGroup* group, StageGimmickSet* set);

// --- Making and attaching the bases ---

// The battle's bases, made while the object set's gimmicks are created:
// from the first free table slot on, for each of the 20 pole entries and
// then the 40 field entries, a dynamic base and, in the next free slot,
// its base flag; the base is kept in the entry and the flag is its
// partner. Each takes its table slot and counts as placed. An entry that
// already holds a base is passed by. Making stops at the first pair that
// finds the table without two free slots or the allocator without room
// (the pair's base is then not kept either). The number of pairs made.
inline constexpr GimmickKind kFieldBaseKind = 56;
inline constexpr GimmickKind kBaseFlagKind = 57;
int32_t CreateStageBaseObjects(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator);

// Pole entry n (0..19) / field entry n (0..39): its base becomes a kind-55
// (kind-56) base attached to `group`, the group's gimmick and the entry's
// object; its partner flag, with a flag group, a kind-57 flag attached to
// that. The kind is set before the attach, which takes the parts'
// collision group from it; after it, base and flag take n as their object
// number (the number the battle hears of the base's loss by). Attached again elsewhere, the object it stood
// on before lets go of it (its gimmick pointer, while still this one,
// cleared). False, with nothing changed, for another n, an entry without
// base or a null group.
bool AttachBaseObject(StageFlagTable* table, int32_t n, StageObjectGroup* group, StageObjectGroup* flagGroup);
bool AttachFieldBaseObject(StageFlagTable* table, int32_t n, StageObjectGroup* group,
                           StageObjectGroup* flagGroup);
