#pragma once
// Effect::SEffectPacks: the effect packs of the actors on the stage, held by
// the effect root: 36 pack slots and 24 shared slots, each with its own
// heap into which a pack's effect data are built, and the per-id owner
// tables that say which pack supplied an id.
//
// Sections: pack numbers and files, the slot record, the tables (set-up,
// slots, loading, release).
//
// A slot is free (count 0, key -1), held (count 1 or more) or, after a
// failed load, held without data. Packs are loaded and released on the
// thread that sets actors up; nothing here locks.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/effect/effect_id_groups.h"

namespace Effect {

struct SEffectResources;

// --- Pack numbers and files ----------------------------------------------
inline constexpr int32_t kPackSlotCount = 36;
inline constexpr int32_t kSharedSlotCount = 24;
inline constexpr uint32_t kPackSlotArenaBytes = 84000;
inline constexpr uint32_t kSharedSlotArenaBytes = 133152;
// A slot's heap lies over the last bytes of its arena (83,968 and 133,120);
// the first 32 are the slot's own.
inline constexpr uint32_t kSlotArenaReserve = 32;
inline constexpr int32_t kSharedPackCount = 125;
inline constexpr int16_t kNoOwner = -1;
// Owner of the shared-pack ids loaded with the scene: no pack releases them.
inline constexpr int16_t kResidentOwner = 255;
inline constexpr int32_t kLastLinkDataFile = 75606;

// The file of actor pack number n: 0..101 -> 23507 + n, 102..193 ->
// 23706 + (n - 102), 194..290 -> 23609 + (n - 194); -1 for other numbers.
int32_t GetActorPackFile(int32_t n);
// The file of shared pack number n: 0..91 -> 23798 + n, 92..124 ->
// 36830 + n; -1 for other numbers.
int32_t GetSharedPackFile(int32_t n);
// The class of a pack file: 1 for 23507..23608, 2 for 23609..23705, 3 for
// 23706..23797, 0 for 23798..23889, -1 for any other file.
int32_t GetPackFileClass(int32_t file);
// The class of actor pack number n: 1 for 0..101, 2 for 194..290, 3 for
// 102..193, -1 (no class) for other numbers.
int32_t GetActorPackClass(int32_t n);

// --- The slot record -----------------------------------------------------
struct PackSlot {
  int32_t sharedKey = -1;  // the shared pack number held (shared slots)
  int32_t packKey = -1;    // the actor pack number held (pack slots)
  uint32_t refCount = 0;   // 0 = free
  void* arena = nullptr;   // from the program heap; null when it had too little
  hxgl::CMemoryAllocator heap;
};
using SharedPackSlot = PackSlot;

// --- The tables ----------------------------------------------------------
struct SEffectPacks {
  // -- Set-up (the root's memory set-up and release) --
  // Every slot free with an arena and a heap over it; a slot whose arena
  // the program heap cannot give keeps a null arena (and loads nothing). A
  // slot set up before keeps its arena and heap. The number of pack slots
  // in use becomes 36.
  void SetUpSlots();
  // Every arena back to the program heap, every slot free, no pack slots
  // in use.
  void ReleaseSlots();
  // Every owner and class entry -1 (scene start and reset).
  void ResetOwnerTables();

  // -- Slots --
  // True when the caller must load the pack into *heap: the first free
  // slot now holds `key` with count 1. False when a slot holds the key
  // already (its count goes up) or when every slot is taken.
  bool AcquirePackSlot(int32_t key, hxgl::IMemoryAllocator** heap);
  bool AcquireSharedSlot(int32_t key, hxgl::IMemoryAllocator** heap);

  // -- Loading --
  // Reads pack `file` (a container: key list, then effect files) and
  // builds each keyed id into `heap` unless it is loaded already, then
  // records `owner` for the ids of the pack's groups. False for a file that
  // cannot be read or is damaged (nothing is kept from it).
  bool LoadEffectPack(SEffectResources* resources, int32_t file, EffectIdGroup defaultGroup,
                      int16_t owner, hxgl::IMemoryAllocator* heap);
  // Actor pack n: true when already loaded or when every slot is taken
  // (its effects then do not play); false when the number has no file or
  // the file cannot be loaded (the slot stays held, count 1).
  bool LoadActorEffectPack(SEffectResources* resources, int32_t n);
  // Shared pack n: false for n outside 0..124 or a file that cannot be
  // loaded; true when loaded already or when every shared slot is taken.
  bool LoadSharedEffectPack(SEffectResources* resources, int32_t n);

  // -- Release --
  // What a release asks the root to do with the objects of an id whose
  // effect data have just been dropped.
  using ReleaseObjectsFn = void (*)(void* context, int32_t id);
  // Drops one reference of actor pack n; at the last, the pack's ids lose
  // owner and effect data and `releaseObjects` runs for each. A number no
  // slot holds changes nothing. Always true.
  bool ReleasePack(SEffectResources* resources, int32_t n, ReleaseObjectsFn releaseObjects, void* context);
  // The same for shared pack n over the shared slots: its shared-pack ids,
  // and the actor-pack ids of class 0 it supplied.
  bool ReleaseSharedPack(SEffectResources* resources, int32_t n, ReleaseObjectsFn releaseObjects,
                         void* context);

  // -- Members --
  PackSlot PackSlots[kPackSlotCount];
  SharedPackSlot SharedSlots[kSharedSlotCount];
  int32_t PackSlotsInUse = 0;
  int16_t SharedOwner[kSharedGroupIdCount];
  int16_t ActorOwner[kActorGroupIdCount];
  int16_t ActorPackClass[kActorGroupIdCount];

  SEffectPacks() { ResetOwnerTables(); }
  ~SEffectPacks() { ReleaseSlots(); }
  SEffectPacks(const SEffectPacks&) = delete;
  SEffectPacks& operator=(const SEffectPacks&) = delete;
};

}  // namespace Effect
