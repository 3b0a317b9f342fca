// Sections: pack numbers and files, set-up, slots, loading, release.

#include "game/effect/effect_packs.h"

#include "engine/core/memory/program_heap.h"
#include "engine/effect/effect_data.h"
#include "game/effect/effect_archive_files.h"
#include "game/effect/effect_resources.h"

namespace Effect {

// ------------------------------------------------------ pack numbers, files

int32_t GetActorPackFile(int32_t n) {
  // File numbers do not rise with pack numbers, as the last two ranges lie in swapped order: pack
  // 193 gives 23797 but pack 194 gives 23609.
  if (n >= 0 && n <= 101) return 23507 + n;
  if (n >= 102 && n <= 193) return 23706 + (n - 102);
  if (n >= 194 && n <= 290) return 23609 + (n - 194);
  return -1;
}

int32_t GetSharedPackFile(int32_t n) {
  if (n >= 0 && n <= 91) return 23798 + n;
  // The whole n is added here, not n - 92, so pack 92 is file 36922 and pack 124 is file 36954.
  // Both lie outside the ranges of GetPackFileClass, which gives them class -1.
  if (n >= 92 && n < kSharedPackCount) return 36830 + n;
  return -1;
}

int32_t GetPackFileClass(int32_t file) {
  if (file >= 23507 && file <= 23608) return 1;
  if (file >= 23609 && file <= 23705) return 2;
  if (file >= 23706 && file <= 23797) return 3;
  if (file >= 23798 && file <= 23889) return 0;
  return -1;
}

int32_t GetActorPackClass(int32_t n) { return GetPackFileClass(GetActorPackFile(n)); }

// ------------------------------------------------------------------ set-up

namespace {

// Keys and count are cleared even when the arena is kept, so a repeated set-up forgets every
// reference still held.
void SetUpSlot(PackSlot* slot, uint32_t arenaBytes) {
  slot->sharedKey = -1;
  slot->packKey = -1;
  slot->refCount = 0;
  // A second set-up keeps the arena: effect data may still live in it.
  if (slot->arena != nullptr) return;
  slot->arena = GetProgramHeap().heap.AllocAligned(arenaBytes, 16);
  if (slot->arena == nullptr) return;
  // When no heap can be laid over the arena, the arena goes back at once, so a non-null arena
  // means that the slot's heap was set up.
  if (!slot->heap.InitOver(static_cast<uint8_t*>(slot->arena) + kSlotArenaReserve, arenaBytes - kSlotArenaReserve)) {
    GetProgramHeap().heap.Free(slot->arena);
    slot->arena = nullptr;
  }
}

void ReleaseSlot(PackSlot* slot) {
  // The heap lies inside the arena, so it has to let go of that memory before the arena is freed.
  slot->heap.Detach();
  if (slot->arena != nullptr) GetProgramHeap().heap.Free(slot->arena);
  slot->arena = nullptr;
  slot->sharedKey = -1;
  slot->packKey = -1;
  slot->refCount = 0;
}

}  // namespace

void SEffectPacks::SetUpSlots() {
  PackSlotsInUse = kPackSlotCount;
  for (PackSlot& slot : PackSlots) SetUpSlot(&slot, kPackSlotArenaBytes);
  for (SharedPackSlot& slot : SharedSlots) SetUpSlot(&slot, kSharedSlotArenaBytes);
}

void SEffectPacks::ReleaseSlots() {
  for (SharedPackSlot& slot : SharedSlots) ReleaseSlot(&slot);
  // PackSlotsInUse is 0 after a release, so a second call, such as the destructor's, walks no pack
  // slots. The shared slots are walked again, and their null arenas keep them from being freed
  // twice.
  for (int32_t i = 0; i < PackSlotsInUse; ++i) ReleaseSlot(&PackSlots[i]);
  PackSlotsInUse = 0;
}

void SEffectPacks::ResetOwnerTables() {
  for (int16_t& owner : SharedOwner) owner = kNoOwner;
  for (int16_t& owner : ActorOwner) owner = kNoOwner;
  for (int16_t& c : ActorPackClass) c = -1;
}

// ------------------------------------------------------------------- slots

namespace {

// One pass both looks for the key and remembers the first free slot. It must not stop at the free
// one: with slot 0 free and slot 1 holding key 7, asking for 7 has to raise slot 1 to count 2, not
// load the pack again into slot 0. *heap is written only when the answer is true.
bool Acquire(PackSlot* slots, int32_t count, int32_t PackSlot::*keyOf, int32_t key,
             hxgl::IMemoryAllocator** heap) {
  PackSlot* free = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    PackSlot& slot = slots[i];
    if (slot.refCount == 0) {
      if (free == nullptr) free = &slot;
      continue;
    }
    if (slot.*keyOf == key) {
      ++slot.refCount;
      return false;
    }
  }
  if (free == nullptr) return false;
  free->refCount = 1;
  free->*keyOf = key;
  *heap = &free->heap;
  return true;
}

}  // namespace

bool SEffectPacks::AcquirePackSlot(int32_t key, hxgl::IMemoryAllocator** heap) {
  return Acquire(PackSlots, PackSlotsInUse, &PackSlot::packKey, key, heap);
}

bool SEffectPacks::AcquireSharedSlot(int32_t key, hxgl::IMemoryAllocator** heap) {
  return Acquire(SharedSlots, kSharedSlotCount, &PackSlot::sharedKey, key, heap);
}

// ----------------------------------------------------------------- loading

bool SEffectPacks::LoadEffectPack(SEffectResources* resources, int32_t file, EffectIdGroup defaultGroup,
                                  int16_t owner, hxgl::IMemoryAllocator* heap) {
  LoadedContainer c;
  if (!c.Load(file)) return false;
  int32_t ids[kMaxKeyedEffects];
  uint32_t count = 0;
  if (!ReadKeyedEffects(*c, defaultGroup, ids, &count)) return false;
  const int16_t fileClass = static_cast<int16_t>(GetPackFileClass(file));
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t id = ids[k];
    // This must be read before LoadEffectData, which can fill the entry; afterwards nothing would
    // tell the scene's data from the pack's.
    const bool loadedBefore = resources->EffectDataTable[id] != nullptr;
    // Entry 0 of the container is the key list, so the effect for ids[k] is entry k + 1.
    resources->LoadEffectData(*c, k + 1, id, heap);
    // An id the scene loaded (the resident table, an owner of -1 with data)
    // stays the scene's: no pack release may drop it.
    const int32_t shared = SharedGroupIndex(id);
    const int32_t actor = ActorGroupIndex(id);
    if (shared >= 0) {
      // 255 can mark a resident id here because shared pack numbers end at 124.
      const bool sceneOwned = SharedOwner[shared] == kResidentOwner || (loadedBefore && SharedOwner[shared] == kNoOwner);
      if (!sceneOwned) SharedOwner[shared] = owner;
    } else if (actor >= 0) {
      // There is no test for kResidentOwner because 255 is a real actor pack number (194..290).
      // Data without an owner is the only sign that the scene loaded an actor id.
      if (!(loadedBefore && ActorOwner[actor] == kNoOwner)) {
        ActorOwner[actor] = owner;
        // The owner number alone is ambiguous, since shared pack 5 and actor pack 5 both store 5.
        // The class of the file, 0 against 1, tells them apart at release.
        ActorPackClass[actor] = fileClass;
      }
    }
  }
  return true;
}

bool SEffectPacks::LoadActorEffectPack(SEffectResources* resources, int32_t n) {
  hxgl::IMemoryAllocator* heap = nullptr;
  // The slot is taken before the number is checked, so a number without a file also holds a slot,
  // and asking for it again answers true. A matching ReleasePack frees that slot.
  if (!AcquirePackSlot(n, &heap)) return true;
  const int32_t file = GetActorPackFile(n);
  if (file < 0 || file > kLastLinkDataFile) return false;
  return LoadEffectPack(resources, file, kActorPackGroup, static_cast<int16_t>(n), heap);
}

bool SEffectPacks::LoadSharedEffectPack(SEffectResources* resources, int32_t n) {
  // Checked before a slot is taken, so a bad number uses up no shared slot.
  if (n < 0 || n >= kSharedPackCount) return false;
  hxgl::IMemoryAllocator* heap = nullptr;
  if (!AcquireSharedSlot(n, &heap)) return true;
  return LoadEffectPack(resources, GetSharedPackFile(n), kSharedPackGroup, static_cast<int16_t>(n), heap);
}

// ----------------------------------------------------------------- release

namespace {

// Drops one reference of the slot holding `key`; true when that was the
// last and the slot is free again.
bool DropSlot(PackSlot* slots, int32_t count, int32_t PackSlot::*keyOf, int32_t key) {
  for (int32_t i = 0; i < count; ++i) {
    PackSlot& slot = slots[i];
    // Free slots are passed over before the key is compared, so the unsigned count can never wrap
    // below 0.
    if (slot.refCount == 0 || slot.*keyOf != key) continue;
    if (--slot.refCount != 0) return false;
    slot.*keyOf = -1;
    return true;
  }
  return false;
}

void DropId(SEffectResources* resources, int32_t id, SEffectPacks::ReleaseObjectsFn releaseObjects,
            void* context) {
  // The data go first, so the callback runs when the id's effect data are already dropped. Without
  // a callback only the data are dropped.
  resources->UnloadEffectRange(id, id);
  if (releaseObjects != nullptr) releaseObjects(context, id);
}

}  // namespace

bool SEffectPacks::ReleasePack(SEffectResources* resources, int32_t n, ReleaseObjectsFn releaseObjects,
                               void* context) {
  // The slot is marked free before its ids are dropped. Nothing may acquire a pack slot until the
  // loop below ends, since the effect data may still lie in that slot's heap.
  if (!DropSlot(PackSlots, PackSlotsInUse, &PackSlot::packKey, n)) return true;
  const int32_t packClass = GetActorPackClass(n);
  if (packClass < 0) return true;
  for (int32_t i = 0; i < kActorGroupIdCount; ++i) {
    // Both must match: an id that shared pack 5 supplied has owner 5 but class 0, so releasing
    // actor pack 5, class 1, leaves it alone.
    if (ActorPackClass[i] != packClass || ActorOwner[i] != n) continue;
    ActorOwner[i] = kNoOwner;
    DropId(resources, ActorGroupId(i), releaseObjects, context);
  }
  return true;
}

bool SEffectPacks::ReleaseSharedPack(SEffectResources* resources, int32_t n, ReleaseObjectsFn releaseObjects,
                                     void* context) {
  if (!DropSlot(SharedSlots, kSharedSlotCount, &PackSlot::sharedKey, n)) return true;
  for (int32_t i = 0; i < kSharedGroupIdCount; ++i) {
    // Resident ids hold 255, which no shared pack number reaches, so they stay loaded.
    if (SharedOwner[i] != n) continue;
    SharedOwner[i] = kNoOwner;
    DropId(resources, SharedGroupId(i), releaseObjects, context);
  }
  // Actor-pack ids a shared pack supplied carry the class of its file: 0
  // for packs 0..91, -1 for 92..124 (no actor pack file has class -1).
  const int32_t packClass = GetPackFileClass(GetSharedPackFile(n));
  for (int32_t i = 0; i < kActorGroupIdCount; ++i) {
    // Entries that no pack supplied also have class -1, but their owner is -1 too, so packs
    // 92..124 do not match them.
    if (ActorPackClass[i] != packClass || ActorOwner[i] != n) continue;
    ActorOwner[i] = kNoOwner;
    DropId(resources, ActorGroupId(i), releaseObjects, context);
  }
  return true;
}

}  // namespace Effect
