/*
 * Produces a small picture of one character by passing a state word per render block between two
 * sides. StepCloseUpModel spawns a still actor and aims the camera, RenderPortrait lights and
 * draws it into an off-screen target, and a later step for the same block deletes the actor and
 * raises shown. The three blocks share one actor, one person and one camera, so the first block
 * found drawn ends the request for the others. CreatePortraitTargets must come before a picture
 * can appear; without a target the states still run through.
 */
#include "game/app/portrait_camera.h"

#include <atomic>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/manager/shadow_views.h"

namespace {

std::atomic<PortraitCamera*> g_camera{nullptr};

// Fixed-function stage 0 off: the vertex colour alone.
constexpr uint32_t kVertexColourOnly = 0;
constexpr uint32_t kBlendOneOne = 0x111100;

bool IsPortraitActor(int32_t actor) { return actor >= 0 && actor <= kPortraitLastActor; }

void DropTargets(PortraitCamera* object) {
  if (object->context != nullptr) hxgl::HoldTexContext(&object->context, nullptr);
  ReleaseAndClear(&object->depth);
  ReleaseAndClear(&object->target);
}

void ResetStates(PortraitCamera* object) {
  for (int32_t& s : object->state) s = kPortraitIdle;
  object->shown = 0;
}

}  // namespace

PortraitCamera* GetPortraitCamera() { return g_camera.load(std::memory_order_acquire); }

bool CreatePortraitCamera() {
  if (GetPortraitCamera() != nullptr) return true;
  PortraitCamera* object = NewOnProgramHeap<PortraitCamera>();
  if (object == nullptr) return false;
  // The release store pairs with the acquire load in GetPortraitCamera, so a thread that sees the
  // pointer also sees the constructed object.
  g_camera.store(object, std::memory_order_release);
  return true;
}

void ResetPortraitCamera(PortraitCamera* object) {
  if (object == nullptr) return;
  ReleasePortraitTarget(object);
  constexpr float kFieldOfView = 0.27925268f;  // 16 degrees
  // Height over width, 196 / 256 = 0.765625, the inverse of the usual aspect ratio.
  constexpr float kRatio = static_cast<float>(kPortraitHeight) / static_cast<float>(kPortraitWidth);
  object->camera.Setup(hxgl::S_VECTOR4{0.0f, 150.0f, 140.0f, 1.0f}, hxgl::S_VECTOR4{0.0f, 150.0f, 0.0f, 1.0f},
                       hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kFieldOfView, 20.0f, 1000.0f, kRatio, 0.0f);
}

void ReleasePortraitTarget(PortraitCamera* object) {
  if (object == nullptr) return;
  // The context takes no reference: its entry must not outlive the target.
  if (object->context != nullptr && object->target != nullptr &&
      object->context->GetSlot(0) == &object->target->slot) {
    object->context->SetSlot(0, nullptr);
  }
  ReleaseAndClear(&object->target);
}

void ReleasePortraitCamera(PortraitCamera* object) {
  if (object == nullptr) return;
  DropTargets(object);
  if (IsPortraitActor(object->actor)) {
    // The index can outlive its actor, so the manager is asked before anything is deleted.
    if (ActorAtIndex(GetActorManager(), object->actor) != nullptr) DeleteActorAt(object->actor, true);
    object->actor = -1;
  }
  object->person = -1;
  object->previousPerson = -1;
  ResetStates(object);
}

void DestroyPortraitCamera() {
  PortraitCamera* object = GetPortraitCamera();
  if (object == nullptr) return;
  // Cleared before the object goes, so that GetPortraitCamera no longer hands out memory about to
  // be freed.
  g_camera.store(nullptr, std::memory_order_release);
  DropTargets(object);
  DeleteOnProgramHeap(object);
}

bool CreatePortraitTargets(PortraitCamera* object) {
  if (object == nullptr) return false;
  DropTargets(object);
  // Idle again before anything can fail, so a failed call leaves no block waiting for a picture.
  ResetStates(object);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  object->target = device->CreateSurfaceTexture(kPortraitWidth, kPortraitHeight, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
  object->depth = device->CreateSurfaceTexture(kPortraitWidth, kPortraitHeight, 1, hxgl::kTexFormatD24S8, 0, 0);
  object->context = device->CreateTexContext(1, 0, 0);
  if (object->target == nullptr || object->depth == nullptr || object->context == nullptr) {
    DropTargets(object);
    return false;
  }
  object->target->slot.sampler.srgbRead = 1;
  object->target->slot.sampler.filter = 0;  // point
  object->context->SetSlot(0, &object->target->slot);
  return true;
}

void SetPortraitPerson(PortraitCamera* object, int32_t person) {
  if (object == nullptr) return;
  object->person = person;
  // Lowered here so that a screen polling it does not take the previous person's picture for the
  // new one.
  object->shown = 0;
}

void StepCloseUpModel(PortraitCamera* object, uint32_t block) {
  if (object == nullptr) return;
  int32_t& state = object->state[block % kPortraitBuffers];
  // In a normal run a block's word moves -1, 0, 1, 2 and back to -1. The step makes each of these
  // changes but 1 to 2, which belongs to RenderPortrait.
  const bool busy = state == kPortraitActorMade || state == kPortraitCameraSet || state == kPortraitDrawn;
  if (busy && !IsPortraitActor(object->actor)) {
    // Another block was found drawn and took the shared actor with it. Say blocks 0, 1 and 2 all
    // wait on actor 40: block 0 finishes and sets the index to -1, and 1 and 2 fall back to idle
    // here.
    state = kPortraitIdle;
    return;
  }
  if (!busy) {
    if (object->person < 0 || object->person > kPortraitLastPerson) return;
    if (IsPortraitActor(object->actor)) {
      // An actor made for another block is reused, so one request spawns a single model even
      // though three blocks pass through.
      state = kPortraitActorMade;
      return;
    }
    ActorManager* manager = GetActorManager();
    const int32_t index = manager != nullptr ? TakeStillActorIndex(manager) : -1;
    if (!IsPortraitActor(index)) return;
    if (SpawnStillActor(index, object->person) == 0) {
      // The index is not kept by a model that never came: the next step
      // takes it again.
      ReturnRefusedIndex(manager, ChooseStillActorKind(object->person), index);
      return;
    }
    object->actor = index;
    object->previousPerson = -1;
    object->shown = 0;
    state = kPortraitActorMade;
    return;
  }
  switch (state) {
    case kPortraitActorMade: {
      const hxgl::S_VECTOR4* at = GetActorPosition(object->actor);
      hxgl::S_CAMERA& params = object->camera.params;
      // Eye and target both lie 30 below the actor's position, so the view is level. For an actor
      // at (0, 180, 0) the eye is (-20, 150, 140) and the target (0, 150, 0).
      params.eye = hxgl::S_VECTOR4{at->x - 20.0f, at->y - 30.0f, at->z + 140.0f, 1.0f};
      params.target = hxgl::S_VECTOR4{at->x, at->y - 30.0f, at->z, 1.0f};
      params.fieldOfView = 0.27925268f;  // 16 degrees
      params.roll = 0.0f;
      // The dirty marks are cleared by hand because both matrices are rebuilt right below; the
      // product needs them finished first.
      object->camera.viewDirty = 0;
      object->camera.projectionDirty = 0;
      object->camera.flag3 = 0;
      object->camera.UpdateView();
      object->camera.UpdateProjection();
      hxgl::MatrixProduct(&params.viewProjection, &params.view, &params.projection);
      state = kPortraitCameraSet;
      return;
    }
    case kPortraitDrawn:
      if (ActorAtIndex(GetActorManager(), object->actor) != nullptr) DeleteActorAt(object->actor, true);
      object->actor = -1;
      state = kPortraitIdle;
      // Copied before person is cleared; with person at -1 the idle branch starts nothing until
      // SetPortraitPerson names someone.
      object->previousPerson = object->person;
      object->person = -1;
      object->shown = 1;
      return;
    default:
      return;  // camera set: the pass draws it
  }
}

bool MarkPortraitActorAlpha(hxgl::CDX9GraphicsDevice* device, uint32_t width, uint32_t height) {
  if (device == nullptr) return false;
  device->SetStencilEnable(true);
  // Write mask 0 keeps the marks intact while they are tested. The read mask 3 compares the two
  // low bits: 2 passes, while 0, 1 and 3 fail.
  device->SetStencilWriteMask(0);
  device->SetStencilFunc(hxgl::COMPARE_EQUAL, kPortraitActorStencil, 3);
  device->SetStencilOps(hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP);
  if (!device->Begin2D()) return false;
  // Colour writes are off and alpha writes on, so the black rectangle changes alpha alone.
  device->SetColorWriteEnable(0, false, true);
  device->SetAlphaBlendEnable(0, true);
  device->SetBlendState(kBlendOneOne);
  device->SetBatchMode(nullptr, kVertexColourOnly);
  device->SetTexture(0, nullptr);
  const float rect[4] = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  device->DrawRectF(rect, kWhole, hxgl::S_DX9_GD_COLOR{0, 0, 0, 255}, 0.0f);
  device->End2D();
  return true;
}

void RenderPortrait(PortraitCamera* object, uint32_t block) {
  if (object == nullptr || !IsPortraitActor(object->actor)) return;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  const uint32_t b = block % kPortraitBuffers;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved;
  // The alpha step leaves render states changed; the set saved here puts them back at the end.
  hxgl::InitRenderStateSet(&saved);
  if (device != nullptr) device->GetRenderStateSet(&saved);
  if (object->state[b] == kPortraitCameraSet) {
    if (FrameLightBlock* lights = GetFrameLightBlock(b)) {
      // All five entries are written, including the last two black ones, which overwrite whatever
      // lights the block held there.
      for (uint32_t i = 0; i < kPortraitLights; ++i) {
        const PortraitLight& l = kPortraitLightTable[i];
        DirectionalLight& out = lights->directional.lights[0][i];
        hxgl::S_VECTOR4 direction{};
        hxgl::DirFromAnglesDeg(&direction, l.yaw, l.pitch);
        out.direction[0] = direction.x;
        out.direction[1] = direction.y;
        out.direction[2] = direction.z;
        out.direction[3] = direction.w;
        for (uint32_t c = 0; c < 3; ++c) out.colour[c] = l.colour[c];
      }
    }
    if (object->target != nullptr) {
      // The scene's shared depth-stencil surfaces start empty for the
      // passes that follow in this block.
      ClearShadowTargets();
      hxgl::CDX9Surface* color = object->target->LevelSurface(0);
      hxgl::CDX9Surface* depth = object->depth != nullptr ? object->depth->LevelSurface(0) : nullptr;
      if (device != nullptr && color != nullptr && depth != nullptr &&
          device->SetRenderTargets(&color, depth, 1,
                                   hxgl::kClearColorTargets | hxgl::kClearDepth | hxgl::kClearStencil,
                                   hxgl::S_DX9_GD_COLOR{0, 0, 0, 0}, 1.0f, 0)) {
        // The actor alone, through the portrait camera; its draw leaves
        // stencil value 2 on its pixels, the only ones the alpha step
        // makes opaque.
        DrawPortraitActors(&object->camera.params, device);
        MarkPortraitActorAlpha(device, color->width, color->height);
        device->PopRenderTargets();
      }
    }
    // Set even when nothing was drawn: the step deletes the actor only on this state, and would
    // otherwise wait at camera set for good.
    object->state[b] = kPortraitDrawn;
  }
  if (device != nullptr) device->ApplyRenderStateSet(&saved);
}
