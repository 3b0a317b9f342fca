/*
 * Keeps one camera module alive per view slot and switches modules on request. A request only
 * records a kind in ViewModuleSlots. UpdateViewModules applies it at the start of the slot's turn,
 * ending the old module and building the new one in the same storage block, then runs Update,
 * Apply and Commit on it. Nothing can be built until the slot has its storage and the builder is
 * set. The request functions work on the slots they are given, while the query functions near the
 * end read the shared g_slots.
 */
#include "game/render/view/view_module_slots.h"

#include "engine/core/memory/program_heap.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_abyss.h"
#include "game/render/view/view_module_arms_operate.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_defeat.h"
#include "game/render/view/view_module_fly_through.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_go_round.h"
#include "game/render/view/view_module_motion.h"
#include "game/render/view/view_module_normal.h"
#include "game/render/view/view_module_talk_event.h"

namespace {

// Null before CreateViewModuleSlots and after DestroyViewModuleSlots; the queries then answer as
// if each slot were idle.
ViewModuleSlots* g_slots = nullptr;

// A fly-through or a defeat close-up is never the view to go back to.
bool IsPassingKind(int32_t kind) { return kind == 2 || kind == 6 || kind == 7; }

bool IsSlot(int32_t slot) { return slot >= 0 && slot < kViewModuleSlotCount; }

// The module leaves and ends its life in the storage, which stays.
void EndModule(ViewModuleSlots* slots, int32_t slot) {
  CViewModuleBase* module = slots->active[slot];
  if (module == nullptr) return;
  // Cleared before Leave, so a query made from inside Leave already finds the slot idle and cannot
  // reach the dying module.
  slots->active[slot] = nullptr;
  module->Leave();
  module->~CViewModuleBase();
}

}  // namespace

// Several kinds share one class, such as 4, 5, 12 and 13. The kind is not passed to the build:
// CreateViewModule stores it in the module afterwards, so it can be relied on from Enter onwards.
CViewModuleBase* BuildViewModuleOfKind(int32_t kind, void* storage) {
  if (storage == nullptr) return nullptr;
  switch (kind) {
    case 0:
      return BuildViewModuleIn<CViewModuleNormal>(storage);
    case 1:
      return BuildViewModuleIn<CViewModuleMotion>(storage);
    case 2:
      return BuildViewModuleIn<CViewModuleFlyThrough>(storage);
    case 3:
      return BuildViewModuleIn<CViewModuleArmsOperate>(storage);
    case 4:
    case 5:
    case 12:
    case 13:
      return BuildViewModuleIn<CViewModuleGallery>(storage);
    case 6:
    case 7:
      return BuildViewModuleIn<CViewModuleDefeat>(storage);
    case 8:
    case 9:
      return BuildViewModuleIn<CViewModuleGoRound>(storage);
    case 10:
      return BuildViewModuleIn<CViewModuleAbyss>(storage);
    case 11:
      return BuildViewModuleIn<CViewModuleTalkEvent>(storage);
    default:
      return nullptr;
  }
}

// A later request for the same slot overwrites an earlier one that has not been applied. The kind
// is not checked here, and -1 withdraws a waiting request.
void RequestViewModule(ViewModuleSlots* slots, int32_t slot, int32_t kind, uint8_t keepCamera) {
  if (slots == nullptr || !IsSlot(slot)) return;
  slots->pendingKind[slot] = kind;
  slots->keepCamera[slot] = keepCamera;
}

// Bad arguments, missing storage or a missing builder return before EndModule, so the running
// module survives. If the builder itself returns null, the old module is already gone and the slot
// stays idle.
void CreateViewModule(int32_t slot, ViewModuleSlots* slots, int32_t kind, CView* camera) {
  if (slots == nullptr || !IsSlot(slot) || kind < 0 || kind >= kViewModuleKindCount) return;
  void* storage = slots->storage[slot];
  if (storage == nullptr || slots->builder == nullptr) return;
  // The new module is built in the slot's storage: a module still living
  // there leaves and is destroyed first, never overwritten alive.
  EndModule(slots, slot);
  CViewModuleBase* module = slots->builder(kind, storage);
  if (module == nullptr) return;
  slots->active[slot] = module;
  module->camera = camera;
  module->slot = slot;
  module->kind = kind;
  module->Enter(slots->keepCamera[slot]);
}

void ApplyViewModuleRequest(ViewModuleSlots* slots, int32_t slot, CView* camera) {
  if (slots == nullptr || !IsSlot(slot)) return;
  const int32_t pending = slots->pendingKind[slot];
  // Kinds outside 0..13 stay pending until a request overwrites them.
  if (pending < 0 || pending >= kViewModuleKindCount) return;
  // Must be read before EndModule destroys the module. With kind 0 running, a request for 2 stores
  // 0 as previous; a request for 7 during that fly-through leaves the 0 in place. An idle slot
  // stores -1.
  const int32_t current = slots->active[slot] != nullptr ? slots->active[slot]->kind : -1;
  if (!IsPassingKind(current)) slots->previousKind[slot] = current;
  EndModule(slots, slot);
  CreateViewModule(slot, slots, pending, camera);
  // Cleared even when nothing was built, so a failed request is not retried every frame.
  // keepCamera goes back to 1 only now because CreateViewModule passes it to Enter.
  slots->pendingKind[slot] = -1;
  slots->keepCamera[slot] = 1;
}

void UpdateViewModules(ViewModuleSlots* slots, CView* const cameras[kViewModuleSlotCount], float frameStep) {
  if (slots == nullptr) return;
  for (int32_t s = 0; s < kViewModuleSlotCount; ++s) {
    // Set before the request is applied, so a module being entered already sees this frame's step.
    slots->frameStep[s] = frameStep;
    // The camera reaches a module only when it is built; a running module keeps the pointer it was
    // given then.
    ApplyViewModuleRequest(slots, s, cameras != nullptr ? cameras[s] : nullptr);
    if (CViewModuleBase* module = slots->active[s]) {
      module->Update();
      module->Apply();
      module->Commit();
    }
  }
}

// The slot's storage and any pending request stay, so the next UpdateViewModules can build a
// module there again.
void ReleaseSecondView(ViewModuleSlots* slots) {
  if (slots != nullptr) EndModule(slots, 1);
}

void ViewModuleSlots::AllocateStorage() {
  for (void*& block : storage) {
    if (block == nullptr) block = GetProgramHeap().heap.AllocAligned(kViewModuleStorageBytes, kViewModuleStorageAlign);
  }
}

void ViewModuleSlots::Release() {
  // Each module must end before its block is freed, since it lives inside that block.
  for (int32_t s = kViewModuleSlotCount - 1; s >= 0; --s) {
    // Built in place in the storage: destroyed, never freed.
    EndModule(this, s);
    if (storage[s] != nullptr) {
      GetProgramHeap().heap.Free(storage[s]);
      storage[s] = nullptr;
    }
    frameStep[s] = 1.0f;
    pendingKind[s] = -1;
    previousKind[s] = -1;
    keepCamera[s] = 1;
    talkShots[s] = kEmptyTalkShotRecord;
    flyThroughPath[s].Reset();
  }
}

void RequestFlyThrough(ViewModuleSlots* slots, const CView* camera0, const hxgl::S_VECTOR4& eye,
                       const hxgl::S_VECTOR4& target, uint16_t hold, const hxgl::S_VECTOR4* via1,
                       const hxgl::S_VECTOR4* via2) {
  if (slots == nullptr || camera0 == nullptr) return;
  const hxgl::S_VECTOR4 e0 = camera0->params.eye;
  const hxgl::S_VECTOR4 t0 = camera0->params.target;
  FlyThroughPath* path = &slots->flyThroughPath[0];
  path->Reset();
  // The second via point counts only together with the first; given alone it is dropped.
  if (via2 != nullptr && via1 == nullptr) via2 = nullptr;
  // With both via points the eye goes e0, via1, via2, eye, via2, via1, e0. The outward way is
  // three legs of 60, so legs is 180 and the target arrives together with the eye; with no via
  // point both take 60.
  AddEyeWayPoint(path, e0, 0, 60);
  if (via1 != nullptr) AddEyeWayPoint(path, *via1, 0, 60);
  if (via2 != nullptr) AddEyeWayPoint(path, *via2, 0, 60);
  AddEyeWayPoint(path, eye, hold, 60);
  if (via2 != nullptr) AddEyeWayPoint(path, *via2, 0, 60);
  if (via1 != nullptr) AddEyeWayPoint(path, *via1, 0, 60);
  AddEyeWayPoint(path, e0, 0, 0);
  // The target travels the eye's outward legs in one line.
  const uint16_t legs = static_cast<uint16_t>(60 * (1 + (via1 != nullptr ? 1 : 0) + (via2 != nullptr ? 1 : 0)));
  AddTargetWayPoint(path, t0, 0, legs);
  AddTargetWayPoint(path, target, hold, legs);
  AddTargetWayPoint(path, t0, 0, 0);
  path->eyeCursor = 0;
  path->targetCursor = 0;
  RequestViewModule(slots, 0, 2, 1);
}

void ReturnToNormalView(ViewModuleSlots* slots, int32_t slot) { RequestViewModule(slots, slot, 0, 1); }

void ReturnToPreviousView(ViewModuleSlots* slots, int32_t slot) {
  if (slots == nullptr || !IsSlot(slot)) return;
  const int32_t previous = slots->previousKind[slot];
  // -1 means the slot was idle before the current module, so the follow camera, kind 0, is used
  // instead.
  RequestViewModule(slots, slot, previous != -1 ? previous : 0, 1);
}

namespace {

// The kind of slot n's module; -1 when idle.
int32_t ActiveKind(int32_t n) {
  const ViewModuleSlots* slots = g_slots;
  if (slots == nullptr || !IsSlot(n) || slots->active[n] == nullptr) return -1;
  return slots->active[n]->kind;
}

}  // namespace

float GetModuleFrameStep(int32_t slot) {
  const ViewModuleSlots* slots = g_slots;
  return slots != nullptr && IsSlot(slot) ? slots->frameStep[slot] : 1.0f;
}

bool HasViewModule(int32_t n) { return ActiveKind(n) != -1; }
bool IsMotionViewActive(int32_t n) { return ActiveKind(n) == 1; }
bool IsGalleryViewActive() { return ActiveKind(0) == 13; }
bool IsGoRoundViewActive(int32_t n) { return ActiveKind(n) == 8; }
// True for an idle slot too, because its kind of -1 is not a passing one.
bool CanReturnToPreviousView(int32_t n) { return !IsPassingKind(ActiveKind(n)); }

namespace {

CViewModuleBase* ActiveModule(int32_t n) {
  ViewModuleSlots* slots = g_slots;
  return slots != nullptr && IsSlot(n) ? slots->active[n] : nullptr;
}

}  // namespace

// Gives -1 for an idle slot or one out of range, so IsViewModuleSubKind2 is false there.
int32_t GetViewModuleSubKind(int32_t n) {
  CViewModuleBase* module = ActiveModule(n);
  return module != nullptr ? module->GetSubKind() : -1;
}

bool IsViewModuleSubKind2(int32_t n) { return GetViewModuleSubKind(n) == 2; }

void StartViewModuleShake(int32_t n, int32_t shakeKind, float a, float b) {
  if (CViewModuleBase* module = ActiveModule(n)) module->StartShake(shakeKind, a, b);
}

bool IsViewModuleInputLocked(int32_t n, const hxgl::S_VECTOR4* point, float value, float limit) {
  CViewModuleBase* module = ActiveModule(n);
  return module != nullptr && module->IsInputLocked(point, value, limit);
}

bool IsViewModuleNearTarget(int32_t n, const hxgl::S_VECTOR4* point, float value, int32_t id) {
  CViewModuleBase* module = ActiveModule(n);
  return module != nullptr && module->IsNearTarget(point, value, id);
}

ViewModuleSlots* GetViewModuleSlots() { return g_slots; }

// Destroys an existing set first, so pointers obtained earlier from GetViewModuleSlots become
// invalid.
ViewModuleSlots* CreateViewModuleSlots() {
  DestroyViewModuleSlots();
  g_slots = NewOnProgramHeap<ViewModuleSlots>();
  return g_slots;
}

void DestroyViewModuleSlots() {
  if (g_slots == nullptr) return;
  // g_slots is still set while Release runs, so the modules' Leave can use the queries; it becomes
  // null only after the object is deleted.
  g_slots->Release();
  DeleteOnProgramHeap(g_slots);
  g_slots = nullptr;
}
