/*
 * Runs one frame of the effect system. Update first waits until the render buffers and the
 * channels' workers are idle, then creates what is pending, refreshes the cameras, runs the two
 * queues and the managers, and ends with the object pass. That pass walks the chain of each effect
 * id, destroys objects whose release has settled, steps the rest unless a filter holds them back,
 * and notes the stepped ids by draw class. While the scene runs, steps are posted to the channels,
 * whose workers may still be busy when Update returns, hence the waits at the start of the next
 * one.
 */
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/effect/effect_channel.h"
#include "engine/effect/effect_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_id_groups.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/render/frame/render_queue.h"
#include "pf/os/time.h"

// Sections: draw classes, waiting, the update, the object pass.

namespace Effect {

namespace {

// Ids that follow a view and are dropped when a view is hidden.
constexpr int32_t kViewFollowerId = 40;
// Stage placements wait while fewer blocks than this are free.
constexpr uint32_t kLowBlockCount = 5;
constexpr uint32_t kPlentyBlockCount = 10;

constexpr uint32_t kModeTwoViews = 0x1;
constexpr uint32_t kModeSingleViewKept = 0x800000;
constexpr uint32_t kModeEffectsFrozen = 0x80000000u;
constexpr uint32_t kModeDemoFlags = 0x800 | 0x200;

constexpr bool In(int32_t id, int32_t first, int32_t last) { return InIdRange(id, first, last); }

// The demo scene lets only the event set and the weather through.
bool DemoFilterOn(int32_t type) { return IsDemoEventOfType(type) || (type >= 8 && type <= 12); }

uint32_t ModeFlagsA() { return GetGameModeState()->flagsA.load(std::memory_order_relaxed); }

}  // namespace

// ------------------------------------------------------------ draw classes ---

void EffectDrawIdList::Clear() {
  count = 0;
  std::memset(ids, 0xFF, sizeof(ids));
}

uint32_t DrawClassOf(int32_t id) {
  if (In(id, 1934, 1963) || In(id, 2651, 2680)) return EDC_SCREEN;
  if (In(id, 2645, 2650) || In(id, 1920, 1933)) return EDC_OVERLAY;
  return EDC_MAIN;
}

bool IsEffectIdClassA(int32_t id) { return ActorGroupIndex(id) >= 0; }
bool IsEffectIdClassC(int32_t id) { return IsEventSetId(id) || IsEffectIdClassB(id); }

// Types 6 and 7 pass only while the current demo scene has that type and the mode flag test holds.
// DemoFilterOn adds 8 to 12 with neither test.
bool IsDemoEventOfType(int32_t type) {
  return (type == 6 || type == 7) && GetEffectServices().demoEventType() == type &&
         TestGameModeFlags(kModeDemoFlags, 0);
}

// ----------------------------------------------------------------- waiting ---

void SEffectRoot::WaitRenderIdle() {
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr) return;
  if (lock != nullptr) lock->Enter();
  queue->WaitBuffersIdle();
  if (lock != nullptr) lock->Leave();
}

void SEffectRoot::WaitChannelsIdle() {
  for (hxgl::CEffectChannel* channel : channels) {
    if (channel == nullptr) continue;
    while (channel->GetHandedBatches() > 0 || channel->GetRing().GetCount() > 0) pf::os::Sleep(0);
  }
}

// -------------------------------------------------------------- the update ---

void SEffectRoot::UpdateEffectCameras() {
  for (hxgl::CCamera& camera : cameras) {
    camera.UpdateView();
    camera.viewDirty = 0;
    camera.projectionDirty = 0;
    camera.UpdateProjection();
    // The product needs both matrices fresh, so it comes after the view and projection updates.
    hxgl::MatrixProduct(&camera.params.viewProjection, &camera.params.view, &camera.params.projection);
  }
}

bool SEffectRoot::Update() {
  WaitRenderIdle();
  // The last frame's advances and draws may still run in the channels:
  // their objects are touched again only once the workers are done.
  WaitChannelsIdle();
  ClearChannelFlags();
  updatePhase = EUP_UPDATE;
  ProcessPendingCreates();
  UpdateEffectCameras();
  queueB.Execute();
  actionManager.Update();
  // Both limits are strict: 4 free blocks set the first argument, 11 the second, and 5 to 10
  // neither.
  const uint32_t freeBlocks = blocks.GetBlockCount() - blocks.GetUsedBlocks();
  stageManager.Update(freeBlocks < kLowBlockCount, freeBlocks > kPlentyBlockCount);
  weatherManager.Update();
  queueA.Execute();
  flags |= ERF_OBJECT_PASS;
  UpdateObjects();
  flags &= ~ERF_OBJECT_PASS;
  updatePhase = EUP_OUTSIDE;
  return true;
}

bool UpdateEffects() { return g_pEffectRoot != nullptr && g_pEffectRoot->Update(); }

// ---------------------------------------------------------- the object pass ---

void SEffectRoot::UpdateObjects() {
  const float dt = LatchTimeStep();
  const bool running = (flags & ERF_SCENE_RUNNING) != 0;
  if (running) {
    // Step posts its advances to these channels while the scene runs, so the batches must be open
    // before the first step and closed after the last.
    for (hxgl::CEffectChannel* channel : channels) {
      if (channel != nullptr) channel->BeginBatch(nullptr);
    }
  }
  const EffectServices& services = GetEffectServices();
  const int32_t demoType = services.demoEventType();
  const bool demoFilter = DemoFilterOn(demoType);
  const bool eventSetHidden = demoType >= 8 && demoType <= 12;
  ClearDrawIds();
  const uint32_t mode = ModeFlagsA();
  const bool viewFilter = (services.viewHidden(0) || services.viewHidden(1)) && (mode & kModeTwoViews) != 0 &&
                          !TestGameModeFlags(kModeSingleViewKept, 0);
  const bool frozen = (mode & kModeEffectsFrozen) != 0;
  // No view has index -1, so the first object stepped copies its camera.
  int32_t copiedView = -1;

  for (int32_t id = 0; id <= kMaxEffectId; ++id) {
    bool listed = false;
    CNormalEffectObject* next = nullptr;
    for (CNormalEffectObject* object = chainHeads[id]; object != nullptr; object = next) {
      next = object->nextInChain;
      object->ClearTouched();
      if (object->IsReleaseSettled()) {
        // The order matters: the handle is needed before DestroyEffectObject overwrites it, and
        // the object must leave the chain first because a retired object reuses nextInChain for
        // another list.
        actionManager.StopHandle(object->GetHandle());
        RemoveFromChain(id, object);
        DestroyEffectObject(object);
        continue;
      }
      // Released but not settled: it keeps its place in the chain, unstepped, until enough frames
      // have passed.
      if (object->IsReleased()) continue;
      if (viewFilter && (object->viewMask & 0x06) != 0) {
        if (id == kViewFollowerId) {
          // A stamp already set stays: stamping again would keep the
          // object from ever settling.
          for (CNormalEffectObject* o = chainHeads[id]; o != nullptr; o = o->nextInChain) {
            if (!o->IsReleased()) o->Release();
          }
        }
        continue;
      }
      if (eventSetHidden && IsEventSetId(id)) object->visibility = EVS_HIDDEN;
      if (frozen) continue;
      // An object that has just finished may still be stepped below this once, where Step can
      // detach and rewind it; later passes skip it as released.
      if (!object->AnyGroupUnfinished()) object->Release();
      if (demoFilter && !IsEffectIdClassC(id)) continue;
      // Mask 0x04 alone gives view 1; 0x02, 0x06 and 0 give view 0.
      const int32_t view = (object->viewMask & 0x04) != 0 && (object->viewMask & 0x02) == 0 ? 1 : 0;
      if (view != copiedView && engineSystem != nullptr) {
        hxgl::S_CAMERA block{};
        if (services.viewCamera(static_cast<uint32_t>(view), &block)) {
          hxgl::CEffectSystem::StoreCreateParams(&block, engineSystem);
        }
        // Set even when no camera was found, so the query is not repeated for the next object of
        // this view and the camera already stored stays in use.
        copiedView = view;
      }
      object->Step(dt);
      if (!listed) {
        DrawIdsOf(DrawClassOf(id)).Add(id);
        listed = true;
      }
    }
  }

  if (running) {
    for (hxgl::CEffectChannel* channel : channels) {
      if (channel != nullptr) channel->EndBatch();
    }
  }
}

}  // namespace Effect
