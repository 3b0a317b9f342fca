/*
 * Builds a stage's gimmicks, files them for lookup, steps them every frame and takes them down.
 * For each object group the kind gives a class, the creator table constructs it, and the gimmick
 * is attached to its owner and then registered. The set's main table holds the gimmicks that get
 * stepped and released; its other lists only point at the same objects. Whatever registration
 * files must therefore be forgotten on removal, before the memory is freed. Steps follow table
 * order, with the ship ramps and the flags after them.
 */
#include "game/stage/gimmick/gimmick_creator.h"

#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/stage/gimmick/gimmick_action_sequence.h"
#include "game/stage/gimmick/gimmick_aiming.h"
#include "game/stage/gimmick/gimmick_appear.h"
#include "game/stage/gimmick/gimmick_attack_point.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_break.h"
#include "game/stage/gimmick/gimmick_catapult_gate.h"
#include "game/stage/gimmick/gimmick_chain_ship.h"
#include "game/stage/gimmick/gimmick_closet_door.h"
#include "game/stage/gimmick/gimmick_damage.h"
#include "game/stage/gimmick/gimmick_draw_bridge.h"
#include "game/stage/gimmick/gimmick_dummy_ship.h"
#include "game/stage/gimmick/gimmick_dynamic_base.h"
#include "game/stage/gimmick/gimmick_effect.h"
#include "game/stage/gimmick/gimmick_env_map_switch.h"
#include "game/stage/gimmick/gimmick_falling_door.h"
#include "game/stage/gimmick/gimmick_fan.h"
#include "game/stage/gimmick/gimmick_fire.h"
#include "game/stage/gimmick/gimmick_gate.h"
#include "game/stage/gimmick/gimmick_gust.h"
#include "game/stage/gimmick/gimmick_hammer.h"
#include "game/stage/gimmick/gimmick_harbor.h"
#include "game/stage/gimmick/gimmick_intercept.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_lever.h"
#include "game/stage/gimmick/gimmick_mani_wheel.h"
#include "game/stage/gimmick/gimmick_move_ship.h"
#include "game/stage/gimmick/gimmick_needle.h"
#include "game/stage/gimmick/gimmick_param_file.h"
#include "game/stage/gimmick/gimmick_rolling_stone.h"
#include "game/stage/gimmick/gimmick_rolling_stone_device.h"
#include "game/stage/gimmick/gimmick_rotate.h"
#include "game/stage/gimmick/gimmick_ship_attachment.h"
#include "game/stage/gimmick/gimmick_ship_slots.h"
#include "game/stage/gimmick/gimmick_shousha_gate.h"
#include "game/stage/gimmick/gimmick_step_break.h"
#include "game/stage/gimmick/gimmick_water.h"
#include "game/stage/gimmick/stage_base_table.h"
#include "game/stage/gimmick/stage_flags.h"
#include "game/stage/stage_layout.h"

namespace {

// Every class of GimmickClass_ID, by its id.
constexpr GimmickCreatorTable MakeProductCreators() {
  // Starts empty, so a class without a line here has no constructor; the functions that read the
  // table check for that before they build anything.
  GimmickCreatorTable table{};
  table[GIMMICK_CLASS_GATE] = MakeGimmickCreator<CGimmickGate>();
  table[GIMMICK_CLASS_FALLING_DOOR] = MakeGimmickCreator<CGimmickFallingDoor>();
  table[GIMMICK_CLASS_CLOSET_DOOR] = MakeGimmickCreator<CGimmickClosetDoor>();
  table[GIMMICK_CLASS_DRAW_BRIDGE] = MakeGimmickCreator<CGimmickDrawBridge>();
  table[GIMMICK_CLASS_SHOUSHA_GATE] = MakeGimmickCreator<CGimmickShoushaGate>();
  table[GIMMICK_CLASS_CATAPULT_GATE] = MakeGimmickCreator<CGimmickCatapultGate>();
  table[GIMMICK_CLASS_ROLLING_STONE] = MakeGimmickCreator<CGimmickRollingStone>();
  table[GIMMICK_CLASS_ROLLING_STONE_DEVICE] = MakeGimmickCreator<CGimmickRollingStoneDevice>();
  table[GIMMICK_CLASS_INTERCEPT] = MakeGimmickCreator<CGimmickIntercept>();
  table[GIMMICK_CLASS_AIMING] = MakeGimmickCreator<CGimmickAiming>();
  table[GIMMICK_CLASS_DAMAGE] = MakeGimmickCreator<CGimmickDamage>();
  table[GIMMICK_CLASS_GUST] = MakeGimmickCreator<CGimmickGust>();
  table[GIMMICK_CLASS_WATER] = MakeGimmickCreator<CGimmickWater>();
  table[GIMMICK_CLASS_LEVER] = MakeGimmickCreator<CGimmickLever>();
  table[GIMMICK_CLASS_MANI_WHEEL] = MakeGimmickCreator<CGimmickManiWheel>();
  table[GIMMICK_CLASS_FAN] = MakeGimmickCreator<CGimmickFan>();
  table[GIMMICK_CLASS_ROTATE] = MakeGimmickCreator<CGimmickRotate>();
  table[GIMMICK_CLASS_HAMMER] = MakeGimmickCreator<CGimmickHammer>();
  table[GIMMICK_CLASS_NEEDLE] = MakeGimmickCreator<CGimmickNeedle>();
  table[GIMMICK_CLASS_LADDER] = MakeGimmickCreator<CGimmickLadder>();
  table[GIMMICK_CLASS_CHAIN_SHIP] = MakeGimmickCreator<CGimmickChainShip>();
  table[GIMMICK_CLASS_MOVE_SHIP] = MakeGimmickCreator<CGimmickMoveShip>();
  table[GIMMICK_CLASS_DUMMY_SHIP] = MakeGimmickCreator<CGimmickDummyShip>();
  table[GIMMICK_CLASS_HARBOR] = MakeGimmickCreator<CGimmickHarbor>();
  table[GIMMICK_CLASS_BREAK] = MakeGimmickCreator<CGimmickBreak>();
  table[GIMMICK_CLASS_STEP_BREAK] = MakeGimmickCreator<CGimmickStepBreak>();
  table[GIMMICK_CLASS_ATTACK_POINT] = MakeGimmickCreator<CGimmickAttackPoint>();
  table[GIMMICK_CLASS_FIRE] = MakeGimmickCreator<CGimmickFire>();
  table[GIMMICK_CLASS_EFFECT] = MakeGimmickCreator<CGimmickEffect>();
  table[GIMMICK_CLASS_APPEAR] = MakeGimmickCreator<CGimmickAppear>();
  table[GIMMICK_CLASS_ACTION_SEQUENCE] = MakeGimmickCreator<CGimmickActionSequence>();
  table[GIMMICK_CLASS_ENV_MAP_SWITCH] = MakeGimmickCreator<CGimmickEnvMapSwitch>();
  table[GIMMICK_CLASS_DYNAMIC_BASE] = MakeGimmickCreator<CGimmickDynamicBase>();
  table[GIMMICK_CLASS_BASE_FLAG] = MakeGimmickCreator<CGimmickBaseFlag>();
  // These ship classes wrap a gimmick class in the attachment template: GIMMICK_CLASS_SHIP_BREAK,
  // for instance, builds a CGimmickBreak inside it.
  table[GIMMICK_CLASS_SHIP_BASIC] = MakeGimmickCreator<CGimmickShipAttachmentTemplate<CGimmickBasic>>();
  table[GIMMICK_CLASS_SHIP_BREAK] = MakeGimmickCreator<CGimmickShipAttachmentTemplate<CGimmickBreak>>();
  table[GIMMICK_CLASS_SHIP_FIRE] = MakeGimmickCreator<CGimmickShipAttachmentTemplate<CGimmickFire>>();
  table[GIMMICK_CLASS_SHIP_EFFECT] = MakeGimmickCreator<CGimmickShipAttachmentTemplate<CGimmickEffect>>();
  return table;
}

// Built at compile time and never changed; callers that need other classes pass their own table to
// the functions ending in With.
constexpr GimmickCreatorTable kProductCreators = MakeProductCreators();

// AttachStageGimmicksWith copies kShipSlotCount bytes from this offset of the layout header; this
// keeps the copy inside the header.
static_assert(kStageHeaderShipSlots + kShipSlotCount <= kStageLayoutHeaderBytes);

void Append(StageGimmickList* list, CGimmickBasic* gimmick) {
  // A full list drops the entry without a word. The gimmick stays in the main table and is still
  // stepped, but lookups through this list miss it.
  if (list->count < kStageGimmickCapacity) list->items[list->count++] = gimmick;
}


// The battle and the event script name a gate by its object index, so the
// gate sits at that entry whatever order the gates were made in; the count
// is one past the highest entry taken.
void EnterGate(StageGimmickSet* set, CGimmickBasic* gimmick) {
  const int32_t gateIndex = gimmick->owner != nullptr ? gimmick->owner->id : -1;
  if (gateIndex < 0 || gateIndex >= kStageGateCapacity) return;
  set->gates.items[gateIndex] = gimmick;
  // If gate 5 is entered first the count becomes 6 while entries 0 to 4 are still null, so whoever
  // walks the gates must expect empty entries.
  if (set->gates.count <= gateIndex) set->gates.count = gateIndex + 1;
  // The gate knows its own entry; a creator table may build another class
  // for a gate kind, which then has no such field.
  if (auto* gate = dynamic_cast<CGimmickGateBasic*>(gimmick)) gate->gateIndex = gateIndex;
}

void EnterCrate(StageGimmickSet* set, CGimmickBasic* gimmick) {
  // These crates are kept in the order they were registered; the other crates are filed by object
  // index, where a second crate with the same index replaces the first.
  if (gimmick->kind == kGimmickKindCrateInOrder) {
    if (set->breaksInOrderCount < kStageGimmickBreaks) set->breaksInOrder[set->breaksInOrderCount++] = gimmick;
    return;
  }
  const int32_t objectIndex = gimmick->owner != nullptr ? gimmick->owner->id : -1;
  if (objectIndex >= 0 && objectIndex < kStageGimmickBreaks) set->breaksByIndex[objectIndex] = gimmick;
}

// Reads kind, linkId, group, member and owner, so all of them must be set before registration. The
// tests are independent: one gimmick can enter several lists, and a number out of range only skips
// its own list.
void EnterLists(StageGimmickSet* set, CGimmickBasic* gimmick) {
  const GimmickKind kind = gimmick->kind;
  const GimmickClass_ID c = GimmickClassOfKind(kind);
  if (gimmick->linkId >= 0 && gimmick->linkId < kStageGimmickNumbers) set->byNumber[gimmick->linkId] = gimmick;
  // The group and member numbers are used as a lookup only for ship classes; another class with
  // the same numbers must not take a ship's place.
  if (IsShipGimmickClass(c) && gimmick->group >= 0 && gimmick->group < kStageGimmickGroups && gimmick->member >= 0 &&
      gimmick->member < kStageGimmickGroupMembers) {
    set->byGroup[gimmick->group][gimmick->member] = gimmick;
  }
  if (IsGateKind(kind)) EnterGate(set, gimmick);
  if (c == GIMMICK_CLASS_LADDER) Append(&set->ladders, gimmick);
  if (c == GIMMICK_CLASS_ACTION_SEQUENCE) Append(&set->actionSequences, gimmick);
  if (kind == kGimmickKindCrate || kind == kGimmickKindShipCrate || kind == kGimmickKindCrateInOrder) {
    EnterCrate(set, gimmick);
  }
  if (IsShipListKind(kind)) Append(&set->shipsHarboursGusts, gimmick);
  if (kind == kGimmickKindMoveShip && set->movingShipCount < kStageGimmickCapacity) {
    // Stored with its object index so that FindMovingShipByObject can search without touching the
    // gimmick; -1 stands for no owner.
    set->movingShips[set->movingShipCount++] = {gimmick->owner != nullptr ? gimmick->owner->id : -1, gimmick};
  }
}

// Drops the entries `names` picks from the first `count` of `items`, the
// later ones moving up; the freed tail is emptied and the count lowered.
template <class Entry, class Names>
void DropFromOrdered(Entry* items, int32_t& count, Names names) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Closes the gaps in place and keeps the order: dropping b from a, b, c leaves a, c and an
    // empty third entry, with the count 2. The write position never passes the read position, so
    // no entry is lost.
    if (!names(items[i])) items[kept++] = items[i];
  }
  for (int32_t i = kept; i < count; ++i) items[i] = Entry{};
  count = kept;
}

void DropFromGimmickList(StageGimmickList* list, const CGimmickBasic* gimmick) {
  DropFromOrdered(list->items, list->count, [gimmick](const CGimmickBasic* entry) { return entry == gimmick; });
}

// Every place of the set that may name a gimmick forgets it.
void ForgetGimmickInSet(StageGimmickSet* set, const CGimmickBasic* gimmick) {
  // Searches by pointer, not by linkId, so the gimmick is found even if its number was changed
  // after it was filed.
  for (CGimmickBasic*& entry : set->byNumber) {
    if (entry == gimmick) entry = nullptr;
  }
  for (auto& group : set->byGroup) {
    for (CGimmickBasic*& entry : group) {
      if (entry == gimmick) entry = nullptr;
    }
  }
  // The gates keep their entries by gate index, so the entry is emptied in
  // place and the count shrinks only past the highest gate still there.
  for (int32_t i = 0; i < set->gates.count; ++i) {
    // With gates at 2 and 5, removing 5 lowers the count from 6 to 3, while removing 2 leaves it
    // at 6. Moving the entries up instead would give the remaining gates wrong indices.
    if (set->gates.items[i] == gimmick) set->gates.items[i] = nullptr;
  }
  while (set->gates.count > 0 && set->gates.items[set->gates.count - 1] == nullptr) --set->gates.count;
  DropFromGimmickList(&set->ladders, gimmick);
  DropFromGimmickList(&set->actionSequences, gimmick);
  DropFromGimmickList(&set->shipsHarboursGusts, gimmick);
  for (CGimmickBasic*& entry : set->breaksByIndex) {
    if (entry == gimmick) entry = nullptr;
  }
  DropFromOrdered(set->breaksInOrder, set->breaksInOrderCount,
                  [gimmick](const CGimmickBasic* entry) { return entry == gimmick; });
  DropFromOrdered(set->movingShips, set->movingShipCount,
                  [gimmick](const StageGimmickByObject& entry) { return entry.gimmick == gimmick; });
  if (set->shipSlots != nullptr) {
    for (ShipSlot& slot : set->shipSlots->slots) {
      // A slot may have no buffer; the loop condition tests that before any entry is read.
      for (int32_t i = 0; slot.buffer != nullptr && i < kShipSlotPositions; ++i) {
        if (slot.buffer[i] != nullptr && static_cast<const CGimmickBasic*>(slot.buffer[i]) == gimmick) {
          slot.buffer[i] = nullptr;
        }
      }
    }
  }
  StageFlagTable& flags = set->flags;
  // The flag table holds gimmick pointers of its own, as partner and base of each entry and as the
  // banner. They are cleared here because the flags are updated every frame and would otherwise
  // still name a freed gimmick.
  auto forgetInFlag = [gimmick](StageFlagEntry& entry) {
    if (entry.partner != nullptr && static_cast<const CGimmickBasic*>(entry.partner) == gimmick) entry.partner = nullptr;
    if (entry.base != nullptr && static_cast<const CGimmickBasic*>(entry.base) == gimmick) entry.base = nullptr;
  };
  for (StageFlagEntry& entry : flags.poles) forgetInFlag(entry);
  for (StageFlagEntry& entry : flags.fields) forgetInFlag(entry);
  if (flags.banner != nullptr && static_cast<const CGimmickBasic*>(flags.banner) == gimmick) flags.banner = nullptr;
}

}  // namespace

const GimmickCreatorTable& ProductGimmickCreators() { return kProductCreators; }

// The size comes from the product table, so it suits memory handed to ConstructGimmickOfKind but
// says nothing about another creator table. A kind with no class or no constructor gives 0.
uint32_t GetGimmickKindSize(GimmickKind kind) {
  const GimmickClass_ID c = GimmickClassOfKind(kind);
  if (c == GIMMICK_CLASS_NONE) return 0;
  const GimmickClassCreator& creator = kProductCreators[static_cast<size_t>(c)];
  return creator.construct != nullptr ? creator.size : 0;
}

bool RegisterStageGimmick(StageGimmickSet* set, CGimmickBasic* gimmick) {
  if (set == nullptr || gimmick == nullptr) return false;
  // Takes the first free entry, so a gimmick registered after a removal can land in the gap and be
  // stepped before older ones.
  for (int32_t i = 0; i < kStageGimmickCapacity; ++i) {
    if (set->table[i] != nullptr) continue;
    set->table[i] = gimmick;
    // RemoveStageGimmick finds the entry again through this index, so it must stay in step with
    // the table.
    gimmick->setIndex = i;
    ++set->placedCount;
    EnterLists(set, gimmick);
    // Called for every gimmick, not only ships, and needs the slots set up beforehand.
    if (set->shipSlots != nullptr) RegisterShip(gimmick, set->shipSlots);
    return true;
  }
  // The table is full; neither the set nor the gimmick has been changed.
  return false;
}

CGimmickBasic* AllocateGimmickOfKindWith(const GimmickCreatorTable& creators, const StageGimmickSet* set,
                                         GimmickKind kind, hxgl::IMemoryAllocator* allocator) {
  // A full set is refused before memory is taken, so the common case of no room has nothing to
  // undo.
  if (set == nullptr || allocator == nullptr || set->placedCount >= kStageGimmickCapacity) return nullptr;
  const GimmickClass_ID c = GimmickClassOfKind(kind);
  if (c == GIMMICK_CLASS_NONE) return nullptr;
  const GimmickClassCreator& creator = creators[static_cast<size_t>(c)];
  if (creator.construct == nullptr || creator.size == 0) return nullptr;
  void* memory = allocator->AllocAligned(creator.size, 16, kGameWorkTag);
  // The object is constructed inside the allocator's block, so it must be ended by an explicit
  // destructor call and the allocator's Free, not by delete.
  return memory != nullptr ? creator.construct(memory) : nullptr;
}

// Unlike the allocating version, this checks neither the set's room nor the size. The caller must
// supply a block large enough and suitably aligned for the class, and keeps ownership of it.
CGimmickBasic* ConstructGimmickOfKindWith(const GimmickCreatorTable& creators, GimmickKind kind, void* memory) {
  if (memory == nullptr) return nullptr;
  const GimmickClass_ID c = GimmickClassOfKind(kind);
  if (c == GIMMICK_CLASS_NONE) return nullptr;
  const GimmickClassCreator& creator = creators[static_cast<size_t>(c)];
  if (creator.construct == nullptr) return nullptr;
  return creator.construct(memory);
}

CGimmickBasic* ConstructGimmickOfKind(GimmickKind kind, void* memory) {
  return ConstructGimmickOfKindWith(ProductGimmickCreators(), kind, memory);
}

CGimmickBasic* AllocateGimmickOfKind(const StageGimmickSet* set, GimmickKind kind, hxgl::IMemoryAllocator* allocator) {
  return AllocateGimmickOfKindWith(ProductGimmickCreators(), set, kind, allocator);
}

CGimmickBasic* CreateGimmickWith(const GimmickCreatorTable& creators, StageGimmickSet* set, StageObjectRecord* owner,
                                 const GimmickPlacement& placement, hxgl::IMemoryAllocator* allocator) {
  // The definition names the kind, so an object without one can't have a gimmick.
  if (owner == nullptr || owner->definition == nullptr) return nullptr;
  const GimmickKind kind = owner->definition->gimmickKind;
  CGimmickBasic* gimmick = AllocateGimmickOfKindWith(creators, set, kind, allocator);
  if (gimmick == nullptr) return nullptr;
  // These fields are set before Attach and before registration, since EnterLists files the gimmick
  // by them; setting them later would leave it out of its lists.
  gimmick->kind = kind;
  gimmick->linkId = placement.linkId;
  gimmick->group = placement.group;
  gimmick->member = placement.member;
  gimmick->Attach(owner);
  // Links the owner back to its gimmick; RemoveStageGimmick and the failure path below undo this
  // link.
  owner->gimmick = gimmick;
  if (!RegisterStageGimmick(set, gimmick)) {
    // The count said there was room; a table whose count was wrong gets
    // no half-entered gimmick.
    owner->gimmick = nullptr;
    // The virtual destructor runs the class's own clean-up, and then the block goes back to the
    // allocator it came from.
    gimmick->~CGimmickBasic();
    allocator->Free(gimmick);
    return nullptr;
  }
  return gimmick;
}

CGimmickBasic* CreateGimmick(StageGimmickSet* set, StageObjectRecord* owner, const GimmickPlacement& placement,
                             hxgl::IMemoryAllocator* allocator) {
  return CreateGimmickWith(ProductGimmickCreators(), set, owner, placement, allocator);
}

int32_t AttachStageGimmicksWith(const GimmickCreatorTable& creators, StageObjectSet* objects, StageGimmickSet* set,
                                const StageLayout* layout, hxgl::IMemoryAllocator* allocator) {
  if (objects == nullptr || set == nullptr) return 0;
  // Must come before the groups: registering a ship enters it into these slots, so their
  // configuration has to be in place by then.
  if (set->shipSlots != nullptr && layout != nullptr) {
    int8_t configuration[kShipSlotCount];
    std::memcpy(configuration, layout->header + kStageHeaderShipSlots, sizeof(configuration));
    // A slot whose buffer could not be had takes no ships; the others are
    // still set up and the stage loads without the ships of that slot.
    SetupShipSlots(set->shipSlots, configuration);
  }
  int32_t made = 0;
  // A stage without groups still has its battle bases.
  for (int32_t g = 0; objects->groups != nullptr && g < objects->groupCount; ++g) {
    StageObjectGroup* group = &objects->groups[g];
    // A group without a definition is passed over and the rest still get their gimmicks.
    if (group->definition == nullptr) continue;
    GimmickPlacement placement;
    // Without a placement record the gimmick keeps GimmickPlacement's default numbers.
    if (const StageObjectPlacement* record = group->placement) {
      placement.linkId = record->linkId;
      placement.group = record->param1;
      placement.member = record->param2;
    }
    // One failure, such as a kind without a class or a full table, doesn't stop the loop. The
    // count covers only gimmicks made from groups, not the bases added below.
    if (CreateGimmickWith(creators, set, group, placement, allocator) != nullptr) ++made;
  }
  // The battle's bases follow the placed gimmicks in the table, so a save
  // finds both in the same order every load.
  CreateStageBaseObjects(set, allocator);
  // Runs last, since only after all ships have registered is it known which slots stayed empty.
  if (set->shipSlots != nullptr) MarkEmptyShipSlots(set->shipSlots);
  return made;
}

int32_t AttachStageGimmicks(StageObjectSet* objects, StageGimmickSet* set, const StageLayout* layout,
                            hxgl::IMemoryAllocator* allocator) {
  return AttachStageGimmicksWith(ProductGimmickCreators(), objects, set, layout, allocator);
}

bool RemoveStageGimmick(StageGimmickSet* set, CGimmickBasic* gimmick, hxgl::IMemoryAllocator* allocator) {
  if (set == nullptr || gimmick == nullptr) return false;
  const int32_t slot = gimmick->setIndex;
  // The entry must hold this very gimmick, so one that was never registered or belongs to another
  // set is refused. The index is read from the gimmick itself, so the pointer must still be alive.
  if (slot < 0 || slot >= kStageGimmickCapacity || set->table[slot] != gimmick) return false;
  set->table[slot] = nullptr;
  --set->placedCount;
  // All lookups are cleared while the object still exists, so no list names freed memory
  // afterwards.
  ForgetGimmickInSet(set, gimmick);
  // Done before Reset, while the owner pointer is sure to be there, and only if the owner still
  // names this gimmick, so a newer link is kept.
  if (gimmick->owner != nullptr && gimmick->owner->gimmick == gimmick) gimmick->owner->gimmick = nullptr;
  gimmick->Reset();
  gimmick->~CGimmickBasic();
  // Without an allocator the gimmick is destroyed but its memory stays with the caller.
  if (allocator != nullptr) allocator->Free(gimmick);
  return true;
}

void ReleaseStageGimmicks(StageGimmickSet* set, hxgl::IMemoryAllocator* allocator) {
  if (set == nullptr) return;
  // Only the main table is walked, because each gimmick stands there once; the other lists may
  // repeat it, and freeing through them would free it twice. They are emptied together when the
  // whole set is overwritten at the end.
  for (CGimmickBasic*& gimmick : set->table) {
    if (gimmick == nullptr) continue;
    // The owners are not read: the stage releases its object set before
    // its gimmick set, so they are already gone.
    gimmick->~CGimmickBasic();
    if (allocator != nullptr) allocator->Free(gimmick);
    gimmick = nullptr;
  }
  ReleaseGimmickParamFile(&set->paramFile, allocator);
  // The slots would otherwise keep the freed ships and join their ramps.
  ReleaseShipSlotRecord(set->shipSlots);
  *set = StageGimmickSet{};
}

// Activates in table order, skipping gaps, so the gimmicks must already be attached and
// registered.
void StartStageGimmicks(StageGimmickSet* set) {
  if (set == nullptr) return;
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick != nullptr) gimmick->Activate();
  }
}

void StartEffectGimmicksForSetSwitch(StageGimmickSet* set) {
  if (set == nullptr) return;
  constexpr int32_t kEffectOn = 2;
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick == nullptr) continue;
    // Only these four effect kinds are switched on; the state number 2 is theirs, and in another
    // class it can mean something else, such as closed for a breakable gate.
    switch (gimmick->kind) {
      case kGimmickKindEffectWaiting:
      case kGimmickKindEffectSwitched:
      case kGimmickKindShipEffectWaiting:
      case kGimmickKindShipEffectSwitched:
        gimmick->SetState(kEffectOn);
        break;
      default:
        break;
    }
  }
}

void UpdateStageGimmicks(StageGimmickSet* set, float dt) {
  if (set == nullptr) return;
  // The table is read entry by entry as the loop goes, so a gimmick placed in a later entry during
  // the step is still stepped in this frame, while one placed in an earlier gap waits for the
  // next.
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick != nullptr) gimmick->Update(dt);
  }
  // The ramps meet once every ship has taken its step.
  JoinAllShipRamps(set->shipSlots);
}

void UpdateGimmickSet(StageGimmickSet* set, float dt) {
  UpdateStageGimmicks(set, dt);
  // The flags are placed after the gimmicks' step, on the ground as the
  // gimmicks just left it. The set's sixteen linked-gimmick records join
  // before it once they are built.
  UpdateStageFlags(set);
}

int32_t FindStageGateIndex(const StageGimmickSet* set, const CGimmickBasic* gate) {
  // A null gate must be refused, as it would otherwise match the first empty entry between two
  // gates.
  if (set == nullptr || gate == nullptr) return -1;
  for (int32_t i = 0; i < set->gates.count; ++i) {
    // Because EnterGate files gates by their owner's id, the position found is also the object
    // index.
    if (set->gates.items[i] == gate) return i;
  }
  return -1;
}

CGimmickBasic* FindMovingShipByObject(const StageGimmickSet* set, int32_t objectIndex) {
  if (set == nullptr) return nullptr;
  for (int32_t i = 0; i < set->movingShipCount; ++i) {
    // The first ship registered under the index wins; null means that no moving ship stands for
    // that object.
    if (set->movingShips[i].objectIndex == objectIndex) return set->movingShips[i].gimmick;
  }
  return nullptr;
}
