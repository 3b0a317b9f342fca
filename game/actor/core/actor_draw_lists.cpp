/*
 * Sorts the frame's actor models into seven display lists per view, hands those lists to the
 * render queue and draws the queue's lists in separate passes. BeginActorDrawFrame has to come
 * first, because it drops old parameter rows and publishes the colours; DrawActorsForView then
 * fills and sorts a view's lists, and SubmitActorViewDrawLists passes them on. On the drawing side
 * a pass opens a PassScope, which saves the device states and undoes its changes at the end, and
 * the wrapped forms also hold the pass number in the draw set. Shadow casters take a separate path
 * into the scene's caster list and the submission block.
 */
#include "game/actor/core/actor_draw_lists.h"

#include <cmath>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/frame/shadow_caster_list.h"

namespace {

constexpr uint32_t kReservedCommandWords = 3;
constexpr float kShadowCasterRange = 2000.0f;
constexpr int32_t kItemPoolFirst = 1702;
// Inclusive, so the pool from 1,702 to 1,801 is 100 actor indices.
constexpr int32_t kItemPoolLast = 1801;
// A deferred pass's stage set mode whose light goes in with an offset.
constexpr int32_t kOffsetLightStageMode = 5;
constexpr float kOffsetLightOffset = 0.05f;

// These values are stored in the lists' pass word. There 0 is a real pass, so idle is marked by
// -1.
enum ActorDrawPassNumber : int32_t {
  kPassOffsetUnlit = 0,
  kPassOffsetLit = 1,
  kPassSub = 2,
  kPassMain = 3,
  kPassDeferred = 4,
};

// Maps a running counter to one of three rotating slots: counters 6, 7 and 8 give slots 0, 1 and
// 2, and 9 comes back to slot 0.
uint32_t FrameOf(uint32_t counter) { return counter % 3; }

// A model without a status reads as having no flags set, so IsModelDrawableInView takes it as
// neither hidden nor culled.
uint32_t StatusFlags(CActModuleModelBase* model) {
  return model->status != nullptr ? model->status->FirstFlags() : 0;
}

// The -1 cannot match kStillActorIndex, so a model without a status is sorted by its category.
int32_t StatusIndex(CActModuleModelBase* model) { return model->status != nullptr ? model->status->index : -1; }

// The list a drawable model goes to in view v; -1 for none.
int32_t ChooseList(CActModuleModelBase* model, int32_t view) {
  const bool translucent = model->IsTranslucentInView(view);
  // Tested before anything else, so the still actor stays out of lists 0 to 4 whatever its
  // category or rim light; DrawStillActorLists draws its two lists.
  if (StatusIndex(model) == kStillActorIndex) return translucent ? 6 : 5;
  // Translucency wins over category and rim: a category 3 model with a rim light goes to list 1
  // while translucent and to list 4 otherwise.
  if (translucent) return 1;
  const int32_t kind = model->category;
  const bool rim = model->HasRimLight();
  if (kind == 0 || kind == 1) return rim ? 2 : 0;
  if (kind >= 2 && kind <= 5) return rim ? 4 : 3;
  // An opaque model of a category outside 0 to 5 has no list, and DrawActorsForView leaves it out.
  return -1;
}

// The runs come from the owner of the shader-grouped draw runs; without
// them a pass sets its states and draws nothing.
PrimDrawContext DrawContextFor(hxgl::CDX9GraphicsDevice* device) {
  PrimDrawContext context;
  context.device = device;
  context.shaders = &GetShaderSlotTable();
  GetActorServices().actorDrawRuns(&context);
  return context;
}

// The render queue's list k of view v, or null without a queue.
SDisplayList* QueueList(int32_t view, int32_t k) {
  RenderQueue* queue = GetRenderQueue();
  // k is the list number used in the draw set, not the queue's kind: list 5 is looked up under
  // kind 13.
  return queue != nullptr ? queue->GetDisplayList(static_cast<uint32_t>(view), kActorListQueueSlots[k]) : nullptr;
}

// What every pass does around its drawing: the device states saved (from
// the material states when the scene draw manager gives them, otherwise
// the device's own), the shader parameters refreshed, the view's scene
// attached; afterwards detached and the states restored.
class PassScope {
 public:
  // The states are saved before the pass draws anything. Each pass declares its scope ahead of its
  // draw calls, so the destructor runs after them.
  PassScope(ActorDrawSet* set, hxgl::CDX9GraphicsDevice* device) : device_(device) {
    hxgl::InitRenderStateSet(&states_);
    if (const hxgl::S_DX9_GD_MATERIAL_RENDER_STATES* material = GetActorServices().materialRenderStates()) {
      hxgl::CopyMaterialRenderStates(material, &states_);
    } else if (device_ != nullptr) {
      // Restoring the bare defaults would leave the depth test off after
      // every pass.
      device_->GetRenderStateSet(&states_);
    }
    UpdateActorShaderParams(set);
  }
  // The scene is detached only if Attach succeeded, but the saved states are applied either way,
  // so a pass whose view could not be attached still restores them.
  ~PassScope() {
    if (attached_) GetActorServices().detachViewScene();
    if (device_ != nullptr) device_->ApplyRenderStateSet(&states_);
  }
  // A copy would detach the scene and apply the states a second time.
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

  // `camera` null: the view's own camera of the block.
  bool Attach(int32_t view, bool withLights, const void* camera = nullptr) {
    // The result is kept for the destructor, which must not detach a scene that was not attached.
    attached_ = BeginActorViewDraw(camera, device_, view, withLights);
    return attached_;
  }

 private:
  // May be null; then no states are read from it or put back.
  hxgl::CDX9GraphicsDevice* device_;
  hxgl::S_DX9_GD_RENDER_STATE_SET states_{};
  bool attached_ = false;
};

// Keeps the pass number in the draw set's pass word for as long as the object lives. The
// destructor writes -1 rather than the earlier value, so two of these must not be nested on one
// set.
class PassWord {
 public:
  PassWord(ActorDrawSet* set, int32_t pass) : set_(set) { set_->lists.drawPass.store(pass); }
  ~PassWord() { set_->lists.drawPass.store(kNoActorDrawPass); }
  PassWord(const PassWord&) = delete;
  PassWord& operator=(const PassWord&) = delete;

 private:
  // Used without a null test: the code that makes a PassWord checks the set first.
  ActorDrawSet* set_;
};

// The render queue's block the drawing side holds (R); the passes draw
// its lists and bind its view data.
uint32_t DrawFrame() { return RenderFrameBeingDrawn(); }

}  // namespace

// Covers the attachments and the counters of all three frame slots; the lists, the command buffer
// and the pass word keep their state.
void ActorDrawLists::ResetSlots() {
  for (ActorAttachmentSlot& slot : attachments) slot = ActorAttachmentSlot{};
  for (auto& frame : counters) {
    for (uint32_t& counter : frame) counter = 0;
  }
}

// ------------------------------------------------------ set-up and release

bool InitActorDisplayList(CSceneCoordinatorTemplate* list, uint32_t entries, hxgl::IMemoryAllocator* allocator,
                          uint32_t records) {
  if (list == nullptr) return false;
  // The bucket count is the same for every list; only the entry and record capacities differ.
  return list->Init(entries, allocator, kActorListBuckets, records);
}

void CreateActorCommandBuffer(ActorDrawSet* set, hxgl::IMemoryAllocator* allocator) {
  if (set == nullptr) return;
  ActorDrawLists& lists = set->lists;
  if (allocator == nullptr) allocator = GetProgramHeap().slot.allocator;
  // On a repeated call the earlier buffer goes back to the allocator that supplied it, so this has
  // to happen before commandOwner is replaced.
  if (lists.commands.base != nullptr && lists.commandOwner != nullptr) lists.commandOwner->Free(lists.commands.base);
  // Emptied before the allocation, so a failed one leaves a null base and capacity 0, and
  // DrawActorsForView then makes no reservation.
  lists.commands = DrawScratchStack{};
  lists.commandOwner = allocator;
  if (allocator != nullptr) {
    lists.commands.base = static_cast<uint32_t*>(allocator->Alloc(kActorCommandWords * 4, kGameWorkTag));
  }
  if (lists.commands.base != nullptr) {
    // Word 0 stays 0 and the cursor starts behind it, so the first reservation begins at word 1.
    lists.commands.base[0] = 0;
    lists.commands.used = 1;
    lists.commands.capacity = kActorCommandWords;
  }
  for (int32_t k = 0; k < kActorListsPerView; ++k) {
    for (int32_t v = 0; v < kActorDrawViews; ++v) {
      InitActorDisplayList(lists.List(v, k), kActorListEntries[k], allocator, kActorListRecords[k]);
    }
  }
  for (int32_t v = 0; v < kActorDrawViews; ++v) {
    // The opaque lists get cullOpaque: 1 for categories 0 and 1 and for the still actor, 0 for
    // categories 2 to 5. The translucent lists 1 and 6 get keepCull instead.
    lists.List(v, 0)->cullOpaque = 1;
    lists.List(v, 2)->cullOpaque = 1;
    lists.List(v, 5)->cullOpaque = 1;
    lists.List(v, 3)->cullOpaque = 0;
    lists.List(v, 4)->cullOpaque = 0;
    lists.List(v, 1)->keepCull = 0;
    lists.List(v, 6)->keepCull = 0;
  }
}

void ReleaseActorViewBuffers(ActorDrawSet* set) {
  if (set == nullptr) return;
  ActorDrawLists& lists = set->lists;
  for (ActorViewBuffer& view : lists.viewBuffers) {
    // A buffer is freed only through the allocator recorded beside it.
    if (view.buffer != nullptr && view.owner != nullptr) view.owner->Free(view.buffer);
    view = ActorViewBuffer{};
  }
  // The lists take their nodes from the command buffer, so they are released before it is freed.
  for (CSceneCoordinatorTemplate& list : lists.lists) list.Release();
  if (lists.commands.base != nullptr && lists.commandOwner != nullptr) lists.commandOwner->Free(lists.commands.base);
  // With base null and capacity 0 a second release frees nothing here, and later fills reserve
  // nothing.
  lists.commands = DrawScratchStack{};
}

// --------------------------------------------------------- the stepping side

bool IsModelDrawableInView(CActModuleModelBase* model, int32_t view) {
  if (model == nullptr || !model->IsLoaded()) return false;
  const uint32_t flags = StatusFlags(model);
  if ((flags & (kStatusHidden | kActorNeverDrawn)) != 0) return false;
  // Both bits are needed to reject a model here: flags 0x10 alone still let it be drawn in either
  // view, while 0x30 keeps it out of both.
  if ((flags & (kActorCulledView0 | kActorCulledView1)) == (kActorCulledView0 | kActorCulledView1)) return false;
  // This test is per view: 0x20000000 keeps the model out of view 0 but leaves it in view 1.
  return (flags & (view == 0 ? kActorTooCloseView0 : kActorTooCloseView1)) == 0;
}

void BeginActorDrawFrame(ActorDrawSet* set, CActModuleModelBase* const* drawables) {
  if (set == nullptr) return;
  const ActorServices& services = GetActorServices();
  const uint32_t f = FrameOf(services.renderFrameCounter());
  // Only the current slot is cleared; the counters of the two other slots stay as they were.
  // DrawActorsForView works out its slot from the same frame counter, so the counter must not
  // advance between the two calls.
  for (uint32_t& counter : set->lists.counters[f]) counter = 0;
  // The parameter tables of the block being built fill from row 0 again.
  BeginActorFrameParams(set);
  // The caster limit is per frame: the frame's submission opens empty.
  GetSceneShadowCasterList().Clear();
  if (ShadowSubmissionBlock* block = services.shadowSubmissionBlock()) block->Clear();
  // Tested after the clearing, so a frame without drawables still starts with empty counters,
  // parameter tables and shadow submissions.
  if (drawables == nullptr) return;
  for (CActModuleModelBase* const* it = drawables; *it != nullptr; ++it) {
    CActModuleModelBase* model = *it;
    // Rows kept from three frames ago now belong to whoever appends first:
    // only what the model publishes again this frame is drawn with.
    model->ClearBuiltSlots();
    // The rows were dropped before this test, so a model that is out of both views does not keep
    // old ones either.
    if (!IsModelDrawableInView(model, 0) && !IsModelDrawableInView(model, 1)) continue;
    // Colours are published once a frame for both views, which is why being drawable in one view
    // is enough.
    model->UpdateColours();
    model->ColourHookA();
    model->ColourHookB();
  }
}

void DrawActorsForView(ActorDrawSet* set, CActModuleModelBase* const* drawables, int32_t view) {
  if (set == nullptr || view < 0 || view >= kActorDrawViews) return;
  ActorDrawLists& lists = set->lists;
  // 1. A command reserved for the view's draw, given back at the end.
  DrawScratchStack& commands = lists.commands;
  uint32_t reservedAt = 0;
  uint32_t* reserved = nullptr;
  // Without a buffer, or with fewer than three words left, reserved stays null; the view is still
  // filled, and nothing is popped at the end.
  if (commands.base != nullptr && commands.used + kReservedCommandWords <= commands.capacity) {
    // The position before the reservation. Nodes taken later lie behind it, so popping back to it
    // returns the reservation and the nodes together: a view starting at word 1 has its nodes from
    // word 4 on and ends at word 1 again.
    reservedAt = commands.used;
    reserved = commands.Take(kReservedCommandWords);
    reserved[1] = kReservedCommandWords;
    // A reservation that fills the buffer exactly leaves no word at the
    // cursor to clear.
    if (commands.used < commands.capacity) commands.base[commands.used] = 0;
  }
  // 2.
  const uint32_t f = FrameOf(GetActorServices().renderFrameCounter());
  // Marks this view as drawn in the current frame slot only; the other two slots keep their marks
  // and counts.
  lists.viewDrawn[view][f] = 1;
  lists.viewCounter[view][f] = 0;
  // 3.
  for (int32_t k = 0; k < kActorListsPerView; ++k) lists.List(view, k)->Reset(&commands);
  // 4.
  if (drawables != nullptr) {
    for (CActModuleModelBase* const* it = drawables; *it != nullptr; ++it) {
      CActModuleModelBase* model = *it;
      // Tested again per view, because BeginActorDrawFrame also accepts a model that shows only in
      // the other view.
      if (!IsModelDrawableInView(model, view)) continue;
      // The tint belongs to this view, so it is fetched anew on each call. It and the three
      // parameter sets are published ahead of DrawInView, which adds the model to its list.
      model->FetchViewTint(view);
      model->PublishDirtParams();
      model->PublishShadeParams();
      model->PublishRimParams();
      const int32_t k = ChooseList(model, view);
      // A result of -1 means no list takes the model; it is skipped after its parameters were
      // published.
      if (k >= 0) model->DrawInView(view, lists.List(view, k));
    }
  }
  // 5.
  for (int32_t k = kActorListsPerView - 1; k >= 0; --k) DepthBucketSortDisplayList(lists.List(view, k));
  // 6. A slot not marked again since the last refresh is freed now.
  if (GetActorSystemGlobals().viewActive[view].load() != 0) {
    for (ActorAttachmentSlot& slot : lists.attachments) {
      // Free slots hold -1 and are passed over, as is an index beyond the last actor.
      if (slot.actorIndex < 0 || slot.actorIndex > kLastActorIndex) continue;
      // A mark from either view keeps the slot, and the refresh of one active view clears both
      // marks. A marked slot therefore survives this refresh and is freed by the next one unless
      // it is marked in between.
      if (slot.marker[0] == 0 && slot.marker[1] == 0) {
        slot.actorIndex = -1;
        slot.value = 0;
      } else {
        slot.marker[0] = 0;
        slot.marker[1] = 0;
      }
    }
  }
  // 7.
  if (reserved != nullptr) commands.PopTo(reservedAt);
}

void BeginActorDrawFrame(ActorManager* manager) {
  if (manager != nullptr) BeginActorDrawFrame(&manager->drawSet, manager->frame.drawables);
}

void DrawActorsForView(ActorManager* manager, int32_t view) {
  if (manager != nullptr) DrawActorsForView(&manager->drawSet, manager->frame.drawables, view);
}

// Has to follow DrawActorsForView for the same view, since the lists are handed over as they
// stand.
void SubmitActorViewDrawLists(int32_t view, ActorDrawSet* set) {
  RenderQueue* queue = GetRenderQueue();
  if (set == nullptr || queue == nullptr || view < 0 || view >= kActorDrawViews) return;
  for (int32_t k = 0; k < kActorListsPerView; ++k) {
    // Filed under the kind from kActorListQueueSlots, the same table QueueList reads when drawing.
    // Both sides must use one table, or a pass would pick up another list.
    queue->RegisterDisplayList(static_cast<uint32_t>(view), kActorListQueueSlots[k], set->lists.List(view, k));
  }
}

namespace {

void AddShadowCaster(ShadowSubmissionBlock* block, CActModuleModelBase* model, const void* caster,
                     const hxgl::S_MATRIX44* matrix) {
  ShadowCasterList& casters = GetSceneShadowCasterList();
  ShadowCasterRecord* record = casters.Take();
  // Side actors and event actors get the actor class, all others the common one.
  record->classByte = model->IsSideActor() || model->IsEventActor() ? kShadowClassActor : kShadowClassCommon;
  record->model = model;
  // With the block full, the record stays in the caster list but gets no submission entry.
  if (block->count < kShadowSubmissionCapacity) {
    // The matrix is copied by value, and matrix and entry share one index, so the count goes up
    // only after both are written.
    block->matrices[block->count] = *matrix;
    block->entries[block->count] = ShadowSubmission{caster, record};
    ++block->count;
  }
}

}  // namespace

void SubmitActorShadowCasters(CActModuleModelBase* const* drawables, int32_t view) {
  const ActorServices& services = GetActorServices();
  ShadowSubmissionBlock* block = services.shadowSubmissionBlock();
  if (block == nullptr || drawables == nullptr || view < 0 || view >= kActorDrawViews) return;
  // A view looking at target 2 takes no casters this frame.
  if (services.hasViewModule(view) && services.viewTargetId(view) == 2) return;
  for (CActModuleModelBase* const* it = drawables; *it != nullptr; ++it) {
    CActModuleModelBase* model = *it;
    // A model goes on only when IsCulledInView returns true for this view, and category 4 is left
    // out altogether.
    if (!model->IsCulledInView(view) || model->category == 4) continue;
    // A distance of exactly 2,000 still counts as in range. Event actors and category 5 cast from
    // any distance. The test is written as a negated "<=", so a NaN distance counts as out of
    // range.
    if (!(model->GetViewDistance(view) <= kShadowCasterRange || model->IsEventActor() || model->category == 5)) {
      continue;
    }
    if (GetSceneShadowCasterList().count >= kShadowCasterRecords) continue;
    // The box is updated for this view before it is read; in the other order the caster would get
    // the matrix of an earlier update.
    model->UpdateBoundingBox(view);
    const hxgl::S_MATRIX44* matrix = model->GetBoundingBox();
    if (matrix == nullptr) continue;
    // A model that passes the status test casts once for each part present, all with the same box
    // matrix: three parts give three records. Other models cast once, through their second model
    // object, or not at all if they have none.
    if (model->PassesStatusTest()) {
      for (CActModelObjectBase* part : model->partSlots) {
        if (part != nullptr) AddShadowCaster(block, model, part, matrix);
      }
    } else if (CActModelObjectBase* object = model->GetDrawSecondModelObject()) {
      AddShadowCaster(block, model, object, matrix);
    }
  }
}

void SubmitActorShadowCasters(ActorManager* manager, int32_t view) {
  if (manager != nullptr) SubmitActorShadowCasters(manager->frame.drawables, view);
}

// ---------------------------------------------------------- the drawing side

bool BeginActorViewDraw(const void* camera, hxgl::CDX9GraphicsDevice* device, int32_t view, bool withLights) {
  if (view < 0 || view >= kActorDrawViews) return false;
  // The drawn block's number goes along so that the scene data come from the same block as the
  // lists.
  return GetActorServices().attachViewScene(device, camera, view, withLights, DrawFrame());
}

void DrawActorViewMainList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  if (set == nullptr || view < 0 || view >= kActorDrawViews) return;
  PassScope scope(set, device);
  scope.Attach(view, true);
  // List 1 holds whole models that are translucent in the view. Both the set's list and the
  // queue's list go to the call.
  DrawActorDrawSetBlock(set->lists.List(view, 1), QueueList(view, 1), DrawFrame(), DrawContextFor(device));
}

// Draws the blended entries of lists 0 and 3. Their models are not translucent as a whole, and the
// opaque entries of the same two lists belong to DrawActorViewOffsetList.
void DrawActorViewSubList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  if (set == nullptr || view < 0 || view >= kActorDrawViews) return;
  PassScope scope(set, device);
  scope.Attach(view, true);
  const PrimDrawContext context = DrawContextFor(device);
  const uint32_t f = DrawFrame();
  if (SDisplayList* list = QueueList(view, 0)) list->DrawTranslucentBlended(f, context);
  if (SDisplayList* list = QueueList(view, 3)) list->DrawTranslucentBlended(f, context);
}

void DrawActorViewOffsetList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device,
                             int32_t withLights) {
  if (set == nullptr || view < 0 || view >= kActorDrawViews) return;
  const ActorServices& services = GetActorServices();
  // The light is submitted in the lit and the unlit run alike, before the states are saved. Stage
  // mode 5 gives an offset of 0.05, every other mode 0.
  services.submitViewLightToDeferred(
      view, services.stageSetViewMode(view) == kOffsetLightStageMode ? kOffsetLightOffset : 0.0f);
  PassScope scope(set, device);
  scope.Attach(view, withLights != 0);
  const PrimDrawContext context = DrawContextFor(device);
  const uint32_t f = DrawFrame();
  // List 0 holds categories 0 and 1, list 3 categories 2 to 5, both without a rim light; rim
  // models wait for DrawActorViewDeferredList.
  if (SDisplayList* list = QueueList(view, 0)) list->DrawOpaqueDirect(f, context);
  if (SDisplayList* list = QueueList(view, 3)) list->DrawOpaqueDirect(f, context);
}

namespace {

// View 0's still-actor lists through `camera` (null: the view's own).
void DrawStillActorLists(ActorDrawSet* set, const void* camera, hxgl::CDX9GraphicsDevice* device) {
  PassScope scope(set, device);
  scope.Attach(0, true, camera);
  const PrimDrawContext context = DrawContextFor(device);
  const uint32_t f = DrawFrame();
  // The opaque and cutout entries go first, so the blended ones are laid over them. ChooseList
  // puts a model in list 5 or list 6, not in both.
  if (SDisplayList* list = QueueList(0, 5)) {
    list->DrawOpaqueCutout(f, context);
    list->DrawTranslucentBlended(f, context);
  }
  DrawActorDrawSetBlock(set->lists.List(0, 6), QueueList(0, 6), f, context);
}

}  // namespace

void DrawActorSpecialLists(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  // View 1 is turned away because DrawStillActorLists reads the lists of view 0.
  if (set == nullptr || view != 0) return;
  DrawStillActorLists(set, nullptr, device);
}

void DrawActorViewDeferredList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  if (set == nullptr || view < 0 || view >= kActorDrawViews) return;
  const uint32_t f = DrawFrame();
  SDisplayList* rimLow = QueueList(view, 2);
  SDisplayList* rimHigh = QueueList(view, 4);
  const bool any = (rimLow != nullptr && rimLow->HasEntries(f)) || (rimHigh != nullptr && rimHigh->HasEntries(f));
  // Leaves before the scope is opened and the picture is copied, so a view without rim models
  // costs neither.
  if (!any) return;
  const ActorServices& services = GetActorServices();
  PassScope scope(set, device);
  // The returned ratio scales the second component below: 0.5 gives (0.5, 0.25, 1, 1) in view 0
  // and (0.5, 0.25, 1, 3) in view 1.
  const float ratio = services.copyPictureToDeferredTarget(device);
  // The rim entries read these two as "ParamVs" and "ParamRimDir".
  set->viewParam = hxgl::S_VECTOR4{0.5f, ratio * 0.5f, 1.0f, view == 1 ? 3.0f : 1.0f};
  hxgl::S_VECTOR4 direction{0.0f, 0.0f, 0.0f, 0.0f};
  // If the view gives no direction, the set keeps the one it already had.
  if (services.viewCameraDirection(view, f, &direction)) set->rimDirection = direction;
  // Has to come after viewParam and rimDirection are written, because the entries take their
  // values from them.
  RefreshRimEntries(set);
  scope.Attach(view, true);
  const PrimDrawContext context = DrawContextFor(device);
  DrawActorDrawSetBlock(set->lists.List(view, 2), rimLow, f, context);
  DrawActorDrawSetBlock(set->lists.List(view, 4), rimHigh, f, context);
}

namespace {

// The wrapped forms run a pass with the lists' pass word set for the
// models' draw runs, and cleared again afterwards.
template <typename... Args>
void DrawWithPassWord(ActorDrawSet* set, int32_t pass, void (*draw)(ActorDrawSet*, int32_t, Args...), int32_t view,
                      Args... args) {
  // Tested here because PassWord stores through the set before the pass makes its own check.
  if (set == nullptr) return;
  // Lives until the pass has returned, so the word still holds the number while the pass restores
  // its states.
  PassWord word(set, pass);
  draw(set, view, args...);
}

}  // namespace

// A view out of range still sets and clears the pass word, though the pass itself draws nothing.
void DrawActorViewMainListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  DrawWithPassWord(set, kPassMain, DrawActorViewMainList, view, device);
}

void DrawActorViewSubListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  DrawWithPassWord(set, kPassSub, DrawActorViewSubList, view, device);
}

void DrawActorViewOffsetListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device,
                                    int32_t withLights) {
  // Any nonzero withLights selects pass 1, and 0 selects pass 0.
  DrawWithPassWord(set, withLights != 0 ? kPassOffsetLit : kPassOffsetUnlit, DrawActorViewOffsetList, view, device,
                   withLights);
}

void DrawActorSpecialListsWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  // Shares pass number 2 with the sub list, so the pass word does not tell the two apart.
  DrawWithPassWord(set, kPassSub, DrawActorSpecialLists, view, device);
}

void DrawActorViewDeferredListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device) {
  DrawWithPassWord(set, kPassDeferred, DrawActorViewDeferredList, view, device);
}

void DrawPortraitActors(ActorDrawSet* set, const hxgl::S_CAMERA* camera, hxgl::CDX9GraphicsDevice* device) {
  if (set == nullptr || camera == nullptr) return;
  // Set directly rather than through DrawWithPassWord, which expects a function taking a view
  // where this one takes a camera.
  PassWord word(set, kPassSub);
  DrawStillActorLists(set, camera, device);
}

void DrawPortraitActors(const hxgl::S_CAMERA* camera, hxgl::CDX9GraphicsDevice* device) {
  if (ActorManager* manager = GetActorManager()) DrawPortraitActors(&manager->drawSet, camera, device);
}

// ------------------------------------------------------------------ queries

bool IsActorShown(int32_t index) {
  CActDataBase* actor = ActorAtIndex(GetActorManager(), index);
  if (actor == nullptr) return false;
  CActModuleStatusBase* status = actor->GetStatus();
  // An actor without a status counts as not shown.
  return status != nullptr && (status->FirstFlags() & kStatusHidden) == 0;
}

// Differs from IsActorShown for missing data: an empty slot or an actor without a status does not
// count as hidden, so an empty pool returns true.
bool AreItemActorsShown() {
  ActorManager* manager = GetActorManager();
  for (int32_t index = kItemPoolFirst; index <= kItemPoolLast; ++index) {
    CActDataBase* actor = ActorAtIndex(manager, index);
    if (actor == nullptr) continue;
    CActModuleStatusBase* status = actor->GetStatus();
    if (status != nullptr && (status->FirstFlags() & kStatusHidden) != 0) return false;
  }
  return true;
}
