#pragma once
// Actor drawing: the command buffer, the seven display lists of each view,
// the per-frame counters, the attachment slots and the pass word, and the
// operations that fill the lists on the stepping thread and draw them on
// the drawing thread.
//
// Sections: the block, set-up and release, the stepping side (frame, view
// lists, submission, shadow casters), the drawing side (passes).
//
// Per frame the stepping thread runs BeginActorDrawFrame, then per view
// DrawActorsForView and SubmitActorViewDrawLists; the lists are copied into
// the render queue's block being written (W), and the passes draw the
// block the drawing thread holds (R), so the drawing thread reads one
// frame's copies while the stepping thread already refills the lists for
// the next.
//
// Lists per view (render-queue list kind; what enters):
//   0 (0)  draw kind 0 or 1, no rim        3 (3)  draw kind 2..5, no rim
//   1 (1)  translucent in the view          4 (4)  draw kind 2..5, rim
//   2 (2)  draw kind 0 or 1, rim            5 (13) the still actor, opaque
//                                           6 (14) the still actor, translucent
// (Kinds 9 + c and 11 + c are the shadow casters of cascade c: the actors'
// cloth and the stage.)

#include <atomic>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_draw_sets.h"
#include "game/render/frame/display_list.h"

class CActModuleModelBase;
struct ActorDrawSet;
struct ActorManager;
namespace hxgl {
class CDX9GraphicsDevice;
class IMemoryAllocator;
struct S_CAMERA;
}  // namespace hxgl

inline constexpr int32_t kActorDrawViews = 2;
inline constexpr int32_t kActorListsPerView = 7;
// The command budget is 33,606 words of 14-word nodes; a node here takes
// sizeof(PrimSetNode) bytes, so the buffer is scaled to hold as many.
inline constexpr uint32_t kActorCommandBudgetWords = 33606;
inline constexpr uint32_t kActorCommandBudgetNodeWords = 14;
inline constexpr uint32_t kActorCommandWords =
    (kActorCommandBudgetWords * static_cast<uint32_t>((sizeof(PrimSetNode) + 3) / 4) + kActorCommandBudgetNodeWords -
     1) /
    kActorCommandBudgetNodeWords;
inline constexpr int32_t kActorDrawCounters = 6;
inline constexpr int32_t kActorAttachmentSlots = 40;
inline constexpr int32_t kActorListBuckets = 128;
inline constexpr int32_t kStillActorIndex = 1802;
inline constexpr int32_t kNoActorDrawPass = -1;
// The render-queue list kind, entry capacity and record capacity of list k.
// The actors own kinds 0-4, 13 and 14; 9-12 are the shadow casters'.
inline constexpr uint32_t kActorListQueueSlots[kActorListsPerView] = {0, 1, 2, 3, 4, 13, 14};
inline constexpr uint32_t kActorListEntries[kActorListsPerView] = {12000, 1500, 3000, 12000, 3000, 320, 160};
inline constexpr uint32_t kActorListRecords[kActorListsPerView] = {1200, 150, 300, 1200, 300, 32, 16};

// Status flags that keep a model out of a view (with kStatusHidden).
inline constexpr uint32_t kActorCulledView0 = 0x10;
inline constexpr uint32_t kActorCulledView1 = 0x20;
inline constexpr uint32_t kActorNeverDrawn = 0x40;
inline constexpr uint32_t kActorTooCloseView0 = 0x20000000;
inline constexpr uint32_t kActorTooCloseView1 = 0x40000000;

// A slot something is attached to an actor by; the marker of a view is
// set while the attachment is drawn, and a slot left unmarked over one
// refresh is freed at the next.
struct ActorAttachmentSlot {
  int32_t actorIndex = -1;  // -1: free
  uint8_t marker[kActorDrawViews] = {};
  int16_t value = 0;
};

// A view's extra buffer and the allocator that frees it.
struct ActorViewBuffer {
  void* buffer = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
};

// The draw set's drawing block.
struct ActorDrawLists {
  // The command buffer: one block of 32-bit words (the cursor is base +
  // used); the first is 0, a reserved command is a count word and a link
  // word. The lists take their nodes from it while a view is drawn, and
  // the view gives every word back once its lists are sorted.
  DrawScratchStack commands;
  hxgl::IMemoryAllocator* commandOwner = nullptr;
  // List-major: list k of view v is lists[k * 2 + v].
  CSceneCoordinatorCloth lists[kActorListsPerView * kActorDrawViews];
  uint32_t counters[3][kActorDrawCounters] = {};
  uint8_t viewDrawn[kActorDrawViews][3] = {};
  uint32_t viewCounter[kActorDrawViews][3] = {};
  ActorViewBuffer viewBuffers[kActorDrawViews];
  ActorAttachmentSlot attachments[kActorAttachmentSlots];
  // The pass running on the drawing thread (0..4), -1 between passes.
  std::atomic<int32_t> drawPass{kNoActorDrawPass};

  CSceneCoordinatorCloth* List(int32_t view, int32_t k) { return &lists[k * kActorDrawViews + view]; }
  // Every attachment slot free with its markers clear; the counters 0.
  void ResetSlots();
};

// ------------------------------------------------------ set-up and release

// The command buffer (kActorCommandWords words, tag 41, from the program
// heap's engine allocator or `allocator` when given) and the 14 lists with their
// draw flags (lists 3 and 4 draw their opaque sets without culling). A failed buffer leaves capacity 0; a list that cannot be
// made stays without storage and takes nothing.
void CreateActorCommandBuffer(ActorDrawSet* set, hxgl::IMemoryAllocator* allocator = nullptr);
bool InitActorDisplayList(CSceneCoordinatorTemplate* list, uint32_t entries, hxgl::IMemoryAllocator* allocator,
                          uint32_t records);
void ReleaseActorViewBuffers(ActorDrawSet* set);

// --------------------------------------------------------- the stepping side

// Drawn in view v: ready (slot 82), neither hidden, culled in both views,
// never drawn, nor too close to view v's camera.
bool IsModelDrawableInView(CActModuleModelBase* model, int32_t view);
// Clears frame f's counters and lets every model drawable in a view
// publish its colours (slots 18-20). `drawables` is null-terminated.
void BeginActorDrawFrame(ActorDrawSet* set, CActModuleModelBase* const* drawables);
// Fills and sorts the seven lists of view v from the drawables and
// refreshes the attachment slots when the view is active.
void DrawActorsForView(ActorDrawSet* set, CActModuleModelBase* const* drawables, int32_t view);
// The same over the manager's draw set and drawable list.
void BeginActorDrawFrame(ActorManager* manager);
void DrawActorsForView(ActorManager* manager, int32_t view);
// Hands the seven sorted lists of view v to the render queue's block
// being written.
void SubmitActorViewDrawLists(int32_t view, ActorDrawSet* set);
// Puts view v's shadow casters into the scene draw manager's caster list
// and the frame's shadow submission block.
void SubmitActorShadowCasters(CActModuleModelBase* const* drawables, int32_t view);
void SubmitActorShadowCasters(ActorManager* manager, int32_t view);

// ---------------------------------------------------------- the drawing side

// Binds the view's light set and attaches its scene context; false when
// nothing was attached.
bool BeginActorViewDraw(const void* camera, hxgl::CDX9GraphicsDevice* device, int32_t view, bool withLights);
// The passes, drawing the render queue's lists of the block the drawing
// thread holds with the runs the owner of the shader-grouped draw runs
// hands over (ActorServices::actorDrawRuns); without them a pass sets and
// restores its states and draws nothing. The wrapped forms set the pass
// word around the call; the menu scenes call the plain ones.
void DrawActorViewMainList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);      // pass 3
void DrawActorViewSubList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);       // pass 2
void DrawActorViewOffsetList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device,
                             int32_t withLights);                                                 // 1, 0
void DrawActorSpecialLists(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);      // pass 2
void DrawActorViewDeferredList(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);  // pass 4
void DrawActorViewMainListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);
void DrawActorViewSubListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);
void DrawActorViewOffsetListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device,
                                    int32_t withLights);
void DrawActorSpecialListsWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);
void DrawActorViewDeferredListWrapped(ActorDrawSet* set, int32_t view, hxgl::CDX9GraphicsDevice* device);
// The portrait's actor alone: the still actor's lists of view 0 (5 and 6)
// of the block being drawn, seen through `camera` (a camera parameter
// block) with view 0's lights, the pass word 2 while they are drawn and -1
// afterwards. The still actor's model tags its pixels with stencil value
// 2, which the portrait keeps as its only opaque pixels. Nothing without a
// camera.
void DrawPortraitActors(ActorDrawSet* set, const hxgl::S_CAMERA* camera, hxgl::CDX9GraphicsDevice* device);
// The same over the manager's draw set (nothing without a manager).
void DrawPortraitActors(const hxgl::S_CAMERA* camera, hxgl::CDX9GraphicsDevice* device);

// ------------------------------------------------------------------ queries

// Actor `index` exists and is not hidden.
bool IsActorShown(int32_t index);
// False as soon as one actor of the item pool (1,702..1,801) is hidden.
bool AreItemActorsShown();
