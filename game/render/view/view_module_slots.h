#pragma once
// ViewModuleSlots: the two camera slots of the 3D scenes (slot 0, and slot
// 1 for a split screen's second view), each with its active view module,
// the storage block the module is built in, the pending request and the
// kind to go back to. One object on the program heap, reached through a
// process-wide pointer that is null while no 3D scene is set up: the
// scene's set-up makes it and its storage, its release gives both back.
//
// Thread: the one that steps the scene; not locked.
//
// Not built yet (their modules are not): the per-slot fly-through paths and
// talk-event shots, building a module of a requested kind and the per-frame
// step of the slots.

#include <cstdint>
#include <type_traits>

#include "game/render/view/view_module_base.h"

inline constexpr int32_t kViewModuleSlotCount = 2;
// Every module of a slot is built in place in the slot's storage block, so
// the block takes the largest module class and its alignment. Only the base
// exists so far: each module kind, when it is built, raises the size to
// cover it, and the code that builds a kind in a slot states
// `static_assert(FitsViewModuleStorage<Kind>())`, so a kind larger than the
// block fails to compile instead of overrunning the heap block.
inline constexpr uint32_t kViewModuleStorageBytes = static_cast<uint32_t>(sizeof(CViewModuleBase));
inline constexpr uint32_t kViewModuleStorageAlign = 16;
template <class Kind>
constexpr bool FitsViewModuleStorage() {
  return std::is_base_of_v<CViewModuleBase, Kind> && sizeof(Kind) <= kViewModuleStorageBytes &&
         alignof(Kind) <= kViewModuleStorageAlign;
}

struct ViewModuleSlots {
  CViewModuleBase* active[kViewModuleSlotCount] = {};
  void* storage[kViewModuleSlotCount] = {};
  int32_t pendingKind[kViewModuleSlotCount] = {-1, -1};
  int32_t previousKind[kViewModuleSlotCount] = {-1, -1};
  float frameStep[kViewModuleSlotCount] = {1.0f, 1.0f};
  uint8_t keepCamera[kViewModuleSlotCount] = {1, 1};
  // Actor handles a requested defeat close-up looks at; -1 none.
  int32_t defeatTarget[kViewModuleSlotCount] = {-1, -1};

  // One storage block per slot from the program heap (16-aligned); a slot
  // whose block cannot be had stays without one, and no module is built
  // in it. A slot that has a block keeps it.
  void AllocateStorage();
  // Slot 1, then slot 0: the active module leaves and is destroyed in
  // place, the storage goes back to the heap, and the slot's words return
  // to their defaults.
  void Release();
};

// The object, or null while no scene has set it up.
ViewModuleSlots* GetViewModuleSlots();
// Makes the object with its defaults on the program heap (16-aligned) and
// stores it in the pointer; null, stored too, when the heap has no room.
// An existing object is released and freed first.
ViewModuleSlots* CreateViewModuleSlots();
// Release, then the object's block back to the heap; the pointer null.
// Nothing without an object.
void DestroyViewModuleSlots();
