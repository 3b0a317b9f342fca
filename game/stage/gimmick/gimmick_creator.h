#pragma once
// The gimmick creator: makes the gimmick of a stage object's kind, binds it
// to the object and enters it in the stage's gimmick set; and the release
// of a set's gimmicks.
//
// Each gimmick class is made through an entry of a creator table indexed
// by GimmickClass_ID. The product table (ProductGimmickCreators) holds
// every class (MakeGimmickCreator<CGimmickGate>() under GIMMICK_CLASS_GATE,
// ...); a kind without a class, or one whose table entry is empty, gets no
// gimmick.

#include <array>
#include <cstdint>
#include <new>

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_kind.h"
#include "game/stage/stage_gimmick_set.h"

struct StageLayout;

namespace hxgl {
class IMemoryAllocator;
}

struct GimmickClassCreator {
  uint32_t size = 0;
  CGimmickBasic* (*construct)(void* memory) = nullptr;
};

using GimmickCreatorTable = std::array<GimmickClassCreator, GIMMICK_CLASS_COUNT>;

template <typename T>
constexpr GimmickClassCreator MakeGimmickCreator() {
  static_assert(alignof(T) <= 16, "gimmicks are made in 16-byte aligned blocks");
  return GimmickClassCreator{static_cast<uint32_t>(sizeof(T)),
                             [](void* memory) -> CGimmickBasic* { return new (memory) T(); }};
}

// The classes the product can make.
const GimmickCreatorTable& ProductGimmickCreators();

// The size of the product class of a kind (kinds of one class share it); 0
// for a kind outside 0..58, without a class or whose class is not made.
uint32_t GetGimmickKindSize(GimmickKind kind);

// Builds the class of `kind` from `creators` in `memory` (at least the
// kind's size, 16-aligned) and returns it, not bound or entered anywhere.
// Null, with nothing built, for a kind outside 0..58, a kind without a
// class or without a creator entry, or null memory.
CGimmickBasic* ConstructGimmickOfKindWith(const GimmickCreatorTable& creators, GimmickKind kind, void* memory);
// The same with the product's classes (GetGimmickKindSize gives the size).
CGimmickBasic* ConstructGimmickOfKind(GimmickKind kind, void* memory);

// A constructed gimmick of the kind, not yet bound or entered anywhere: a
// 16-aligned block of the kind's class size from the allocator (game work
// tag), built by the class's construction entry of `creators`. Null for a
// set already holding 512 gimmicks, a kind outside 0..58 or without class
// (or without a creator entry or size), or an allocator without room. The
// caller binds and enters it, or destroys it and frees its block.
CGimmickBasic* AllocateGimmickOfKindWith(const GimmickCreatorTable& creators, const StageGimmickSet* set,
                                         GimmickKind kind, hxgl::IMemoryAllocator* allocator);
// The same with the product's classes.
CGimmickBasic* AllocateGimmickOfKind(const StageGimmickSet* set, GimmickKind kind, hxgl::IMemoryAllocator* allocator);

// What the stage data gives a gimmick besides its kind.
struct GimmickPlacement {
  int32_t linkId = -1;
  int32_t group = -1;
  int32_t member = 0;
};

// Creates the gimmick of the owner definition's kind from `creators`: a
// 16-aligned block of the allocator (game work tag), the kind, number,
// group and member stored, Attach (owner), the owner pointed back at it,
// the first free table slot taken and the set's lists entered. Null, with
// nothing changed, for an owner without definition, a kind above 58 or
// without class (or without a creator entry), a set already holding 512
// gimmicks, or an allocator without room.
CGimmickBasic* CreateGimmickWith(const GimmickCreatorTable& creators, StageGimmickSet* set, StageObjectRecord* owner,
                                 const GimmickPlacement& placement, hxgl::IMemoryAllocator* allocator);
// The same with the product's classes.
CGimmickBasic* CreateGimmick(StageGimmickSet* set, StageObjectRecord* owner, const GimmickPlacement& placement,
                             hxgl::IMemoryAllocator* allocator);

// The gimmicks of a loaded object set. First, when the set has ship slots
// and a layout is given, the slots take their configuration from the
// layout header's ship slot bytes (SetupShipSlots), so that the ships made
// next find their slots. Then every group 0..groupCount-1 that
// has a definition gets the gimmick of its kind (CreateGimmickWith), with
// the placement record's link id as its number and its two bytes as group
// and member (no placement record: none of them); then the battle's base
// pairs (CreateStageBaseObjects, after the placed gimmicks in the table);
// then, when the set has ship slots, the slots no ship took are marked
// (MarkEmptyShipSlots). A
// group whose kind makes no gimmick, or that finds the table full or the
// allocator without room, is passed by. The number of gimmicks made for
// the groups (the bases aside).
// The layout is the one of the stage set being loaded (not necessarily the
// active one); null: the slots are left as they are.
int32_t AttachStageGimmicksWith(const GimmickCreatorTable& creators, StageObjectSet* objects, StageGimmickSet* set,
                                const StageLayout* layout, hxgl::IMemoryAllocator* allocator);
// The same with the product's classes.
int32_t AttachStageGimmicks(StageObjectSet* objects, StageGimmickSet* set, const StageLayout* layout,
                            hxgl::IMemoryAllocator* allocator);

// Enters a created gimmick in the set: the first free table slot (its
// table index) and the lists of its kind. False, with nothing entered,
// when the table is full.
bool RegisterStageGimmick(StageGimmickSet* set, CGimmickBasic* gimmick);

// Takes one placed gimmick out of the set: its table slot freed and the
// count lowered, every list of the set and every ship slot and flag entry
// that names it cleared (so no list keeps a freed gimmick), its owner's
// pointer back cleared, then Reset, the destructor and its block given
// back to `allocator`. False, with nothing changed, for a gimmick that is
// not in this set's table. The owner must still be alive.
bool RemoveStageGimmick(StageGimmickSet* set, CGimmickBasic* gimmick, hxgl::IMemoryAllocator* allocator);

// Destroys every gimmick of the set without reading their owners (the
// object set, released first, has freed them already), frees
// their blocks and the parameter file's, releases the set's ship slots
// (ReleaseShipSlotRecord: the record itself stays its owner's) and empties
// the set.
void ReleaseStageGimmicks(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator);

// The stage's passes over its placed gimmicks, in table order: Activate of
// each (when the stage starts or restarts its objects) and Update (dt) of
// each (once a frame, dt in seconds). Nothing without a set.
void StartStageGimmicks(StageGimmickSet* set);
void UpdateStageGimmicks(StageGimmickSet* set, float dt);
// A deferred stage-set switch is under way: every placed effect gimmick
// (kinds 8, 9, 50 and 51) of the set is switched on (SetState 2) at the
// moment of the request, so the effects already run when the new set
// takes over. Nothing without a set.
void StartEffectGimmicksForSetSwitch(StageGimmickSet* set);
// The gimmick set's step in the stage's first step of a frame (the stage
// reaches it through StageServices::updateGimmickSet): every placed
// gimmick's update with dt and the ship ramps' join (UpdateStageGimmicks),
// then the flags' placement (UpdateStageFlags). The set's sixteen
// linked-gimmick records join this step once the set has them.
void UpdateGimmickSet(StageGimmickSet* set, float dt);

// The gate index of a gate (kinds 0..4) in the set (its owner's object
// index); -1 when it is not there.
int32_t FindStageGateIndex(const StageGimmickSet* set, const CGimmickBasic* gate);
// The moving ship of an object index; null when none.
CGimmickBasic* FindMovingShipByObject(const StageGimmickSet* set, int32_t objectIndex);
