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
// A camera is switched by a request (RequestViewModule); UpdateViewModules
// applies the last request of each slot and steps the active modules. The
// slots do not know the render manager: the camera records a module drives
// are handed to the operations that build modules (the process-wide forms,
// with the render manager's slots, are the render manager's).
//
// The kinds' own requests, queries and forwarders live with their classes
// (view_module_*.h); the ones below serve every kind.

#include <cstdint>
#include <new>
#include <type_traits>

#include "game/render/view/talk_shot_record.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_fly_through.h"

inline constexpr int32_t kViewModuleSlotCount = 2;
// Kinds 0..13; a request names one of them.
inline constexpr int32_t kViewModuleKindCount = 14;

// Builds the module class of `kind` in place in `storage` (set up with the
// kind's kind number); null when the kind has no class.
using ViewModuleBuilder = CViewModuleBase* (*)(int32_t kind, void* storage);
// The game's kinds: one case per kind that has its class; null for the
// others.
CViewModuleBase* BuildViewModuleOfKind(int32_t kind, void* storage);
// Every module of a slot is built in place in the slot's storage block, so
// the block takes the largest module class and its alignment. Each kind
// is built through BuildViewModuleIn, which checks at compile time that
// the class fits, so a kind larger than the block fails to compile instead
// of overrunning the heap block.
inline constexpr uint32_t kViewModuleStorageBytes = 2048;
inline constexpr uint32_t kViewModuleStorageAlign = 16;
template <class Kind>
constexpr bool FitsViewModuleStorage() {
  return std::is_base_of_v<CViewModuleBase, Kind> && sizeof(Kind) <= kViewModuleStorageBytes &&
         alignof(Kind) <= kViewModuleStorageAlign;
}
template <class Kind>
CViewModuleBase* BuildViewModuleIn(void* storage) {
  static_assert(FitsViewModuleStorage<Kind>(), "the view module class outgrows the slot's storage block");
  return new (storage) Kind();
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
  // The way-points a fly-through request writes before its module exists.
  FlyThroughPath flyThroughPath[kViewModuleSlotCount];
  // The talk-event shots of each slot (the event code writes slot 0's).
  TalkShotRecord talkShots[kViewModuleSlotCount] = {kEmptyTalkShotRecord, kEmptyTalkShotRecord};
  // What builds a module of a requested kind.
  ViewModuleBuilder builder = BuildViewModuleOfKind;

  // One storage block per slot from the program heap (16-aligned); a slot
  // whose block cannot be had stays without one, and no module is built
  // in it. A slot that has a block keeps it.
  void AllocateStorage();
  // Slot 1, then slot 0: the active module leaves and is destroyed in
  // place, the storage goes back to the heap, and the slot's words return
  // to their defaults.
  void Release();
};

// Slot `slot`'s module when its kind passes `accepts` and it is of class
// `Kind` (a slot's builder may be another than the game's, with a scene's
// own classes under the kind numbers); else null.
template <class Kind, class Accepts>
Kind* ActiveViewModuleAs(ViewModuleSlots* slots, int32_t slot, Accepts accepts) {
  if (slots == nullptr || slot < 0 || slot >= kViewModuleSlotCount) return nullptr;
  CViewModuleBase* module = slots->active[slot];
  if (module == nullptr || !accepts(module->kind)) return nullptr;
  return dynamic_cast<Kind*>(module);
}

// Writes slot `slot`'s request: the kind and the keep-camera flag; applied
// by the next UpdateViewModules (a later request of the frame replaces it).
void RequestViewModule(ViewModuleSlots* slots, int32_t slot, int32_t kind, uint8_t keepCamera);
// Builds a module of `kind` in the slot's storage, bound to `camera` with
// the slot's number, and enters it with the slot's keep-camera flag.
// Nothing for kinds outside 0..13, and no module (the slot stays idle)
// without storage or when the kind has no class.
void CreateViewModule(int32_t slot, ViewModuleSlots* slots, int32_t kind, CView* camera);
// Applies slot `slot`'s pending request, if it names a kind: the kind that
// drove the slot is kept to go back to (unless it was a fly-through or a
// defeat close-up, 2, 6 or 7), the active module leaves and is destroyed in
// place, the requested kind is built; no request pending and the
// keep-camera flag 1 afterwards.
void ApplyViewModuleRequest(ViewModuleSlots* slots, int32_t slot, CView* camera);
// The frame's step of slot 0, then slot 1: the frame step (1/60-second
// ticks) stored, the pending request applied, then the active module's
// Update, Apply and Commit. cameras[s] is slot s's camera record.
void UpdateViewModules(ViewModuleSlots* slots, CView* const cameras[kViewModuleSlotCount], float frameStep);
// Slot 1's module (when any) leaves and is destroyed in place; the slot
// stays idle.
void ReleaseSecondView(ViewModuleSlots* slots);

// The fly-through of slot 0: from the current eye and target of `camera0`
// (slot 0's camera) out to `eye` and `target`, held there `hold` ticks, and
// back, each leg 60 ticks; the eye passes through via1 and then via2 on the
// way out and back (via2 only together with via1; either may be null). The
// path is written anew and kind 2 requested on slot 0, continuing from the
// current camera.
void RequestFlyThrough(ViewModuleSlots* slots, const CView* camera0, const hxgl::S_VECTOR4& eye,
                       const hxgl::S_VECTOR4& target, uint16_t hold, const hxgl::S_VECTOR4* via1,
                       const hxgl::S_VECTOR4* via2);

// Requests a module writes for its own slot: back to the follow camera
// (kind 0), or to the kind the slot had before (0 when it had none), each
// continuing from the current camera.
void ReturnToNormalView(ViewModuleSlots* slots, int32_t slot);
void ReturnToPreviousView(ViewModuleSlots* slots, int32_t slot);

// Queries of the process-wide slots. A slot without a module (or no slots
// object, or a slot number outside 0..1) answers as an idle slot.
// The slot's frame step of this frame; 1.0 for an idle answer.
float GetModuleFrameStep(int32_t slot);
// Slot n has a module.
bool HasViewModule(int32_t n);
// Slot n runs the motion camera (kind 1).
bool IsMotionViewActive(int32_t n);
// Slot 0 runs the gallery viewer's kind 13 (not its other kinds).
bool IsGalleryViewActive();
// Slot n runs the turntable's first variant (kind 8).
bool IsGoRoundViewActive(int32_t n);
// False while slot n runs a fly-through or a defeat close-up (2, 6, 7).
bool CanReturnToPreviousView(int32_t n);
// Slot n's module's sub-kind (GetSubKind); -1 when idle. The second form
// tests it for 2 (the motion camera's height-following battle motion).
int32_t GetViewModuleSubKind(int32_t n);
bool IsViewModuleSubKind2(int32_t n);

// Forwarders to slot n's module; nothing (false) when the slot is idle.
void StartViewModuleShake(int32_t n, int32_t shakeKind, float a, float b);
bool IsViewModuleInputLocked(int32_t n, const hxgl::S_VECTOR4* point, float value, float limit);
// `id`: the actor the point belongs to, which a close-up leaves out.
bool IsViewModuleNearTarget(int32_t n, const hxgl::S_VECTOR4* point, float value, int32_t id);

// The object, or null while no scene has set it up.
ViewModuleSlots* GetViewModuleSlots();
// Makes the object with its defaults on the program heap (16-aligned) and
// stores it in the pointer; null, stored too, when the heap has no room.
// An existing object is released and freed first.
ViewModuleSlots* CreateViewModuleSlots();
// Release, then the object's block back to the heap; the pointer null.
// Nothing without an object.
void DestroyViewModuleSlots();
