#pragma once
// RenderQueue: the hand-over of one picture's drawing data from the thread
// that steps the game (the "FrameStepLoop" worker, or the main thread while
// a screen steps synchronously) to the main thread, which draws and
// presents it.
//
// Sections: block records, the queue (life cycle, stepping side, drawing
// side, accessors), the process-wide queue.
//
// Three frame blocks and four indices kept under the queue's lock decide
// which block each side may touch:
//   W  writeIndex   the block the stepping side writes
//   R  readIndex    the block the drawing side draws
//   P  latestIndex  the newest complete block not being rewritten
//   D  shownIndex   the block shown last (-1 before the first release)
// The writer advances to the next block only when it is neither R nor D;
// otherwise it rewrites its own block and the frame it held is dropped.
// The drawer takes P when it is not R and not busy. Everything else in a
// block is written without the lock by the stepping side while it is W and
// read without the lock by the drawing side while it is R; the lock is
// never held while filling or drawing.
//
// The model draw items belong to the stage, which sits above: the stage
// hands the queue their kind (size and operations) at set-up and the queue
// keeps 3 x 1,024 slots of it. Per-frame memory comes from the blocks'
// fixed arenas; nothing is allocated per frame.

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/camera.h"
#include "pf/os/interlocked.h"
#include "game/render/frame/display_list.h"
#include "game/render/frame/frame_arena.h"
#include "game/render/frame/overlay_prim.h"
#include "game/render/frame/prim_draw_run.h"

namespace hxgl {
class CCascadeLSPShadowMapChannel;
class CDX9CriticalSection;
class CDX9TexContext;
class CDX9EffectDisplayList;
class CDX9GraphicsDevice;
class CShadowMapChannelResult;
class CShadowMapper;
class CTerrain;
class CTerrainDisplayList;
struct CascadeShadowMapperOps;
}  // namespace hxgl

// ------------------------------------------------------------ block records

inline constexpr uint32_t kRenderQueueBlocks = 3;
inline constexpr uint32_t kRenderQueueViews = 2;
inline constexpr uint32_t kDrawItemsPerBlock = 1024;
inline constexpr uint32_t kFrameMemoryBytes = 0xbd000;    // per block
inline constexpr uint32_t kScratchLargeBytes = 0x300000;  // per block
inline constexpr uint32_t kScratchSmallBytes = 0x100000;  // per block
inline constexpr uint32_t kRenderArenaBytes = 0xa00000;   // the frame allocator's arena
// Effect display lists per view, effect kind and block.
inline constexpr uint32_t kEffectBufferKinds = 3;
// Display-list kinds per view: the actors' 0-4, 13 and 14, the stage's 5-8,
// and the shadow casters of cascade k (0, 1): the actors' cloth 9 + k, the
// stage's 11 + k.
inline constexpr uint32_t kRenderQueueListSlots = 15;
// Game-mode flag word B: the second view is not drawn.
inline constexpr uint32_t kModeFlagSingleView = 0x100;

// One view's viewport: the rectangle in whole pixels and the depth range.
struct ViewportRect {
  int32_t x, y, width, height;
  float minDepth, maxDepth;
};

// The viewports a block asks the drawer to set; count 0: none.
struct ViewportRequest {
  uint32_t count;
  ViewportRect views[kRenderQueueViews];
};

// The game-mode flag words as they were when the block was closed, and two
// values of the scene: a one-shot byte (the scene's copy is cleared when
// taken; it asks the drawer for the extra pass) and a word.
struct ModeSnapshot {
  uint32_t flagsA;
  uint32_t flagsB;
  uint8_t oneShot;
  uint32_t sceneWord;
};

// The model draw items' kind, handed over by the stage: the item's size
// and alignment, and its construct, reset and destroy operations.
struct DrawItemKind {
  uint32_t size;
  uint32_t alignment;
  void (*construct)(void* item);
  void (*reset)(void* item);
  void (*destroy)(void* item);
};

// A texture change of a flag's cloth that waits in a block's ring until
// the drawing side draws that block (it may be reading the context now).
// Seven words: the change's kind, the context, the two values, the first
// context entry, a spare word and the texture pool slot.
struct TextureOverrideRecord {
  int32_t kind = 0;
  hxgl::CDX9TexContext* context = nullptr;
  int32_t value = 0;
  int32_t index = 0;  // the first context entry
  int32_t secondValue = 0;
  int32_t reserved = 0;
  int32_t slot = 0;
};

inline constexpr int32_t kTextureOverrideRingCapacity = 32;
// A block's two rings: the pole flags' and the field flags'.
inline constexpr uint32_t kTextureOverrideRings = 2;

struct TextureOverrideRing {
  TextureOverrideRecord records[kTextureOverrideRingCapacity] = {};
  int32_t head = 0;  // the oldest record
  int32_t count = 0;
};

// The indices and flags as one consistent reading.
struct RenderQueueIndices {
  uint32_t write, read, latest;
  int32_t shown;
  uint8_t busy[kRenderQueueBlocks];
  uint8_t frameOpen, pictureReady;
};

// ---------------------------------------------------------------- the queue

class RenderQueue {
 public:
  // W = R = P = 2, D = -1, nothing held.
  RenderQueue();
  // ReleaseAll, then the draw items end their lives and their slots go
  // back to the program heap.
  ~RenderQueue();
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // --- life cycle (stepping thread, while nothing is drawn)

  // ReleaseAll; creates the lock; takes the three 3 MiB and three 1 MiB
  // scratch arenas from the program heap (capacity 0 for one that cannot be
  // had); zeroes the draw-item counts; CreateWorkResources.
  void Init();
  // The 10 MiB arena from the program heap's work allocator (tag 41) and
  // the binned frame allocator over it; then, in it, the blocks' shadow
  // mappers and the cascaded shadow channel with its three results
  // (shadow_channel.h). A part that cannot be had stays null.
  void CreateWorkResources();
  // Each block's mapper of two cascades (their splits come with each job),
  // its tiles laid out and its bias (scale 1.0, bias 0.0015, bias scale
  // -1.0); stops at the first that cannot be made.
  void InitShadowMappers();
  // The channel (512 casters, one job, priority index 3, 0xc0000 bytes
  // beside it) and a result per block (a light matrix per cascade, 512
  // casters); false at the first part
  // that cannot be had (those made stay). Needs the frame allocator. A new
  // channel's worker fits the cascades with `ops` (null: the cascaded
  // mapper's own table, hxgl::CascadeLSPShadowMapperOps).
  bool CreateShadowChannel(const hxgl::CascadeShadowMapperOps* ops = nullptr);
  void ReleaseShadowChannel();
  void ReleaseWorkResources();
  // The three frame-memory arenas (tag 41, from the program heap's work
  // allocator); capacity 0 for one that cannot be had.
  void AllocBuffers();
  void FreeBuffers();
  // Releases everything but the draw items' slots, resets the draw items
  // and the block records, and sets W = R = P = 2 with no frame open and
  // no picture held.
  void ReleaseAll();
  // One effect display list per view, kind k and block, from the frame
  // allocator: item capacity counts[k], 4,096 buckets for kind 0 and 256
  // for the others, four vertices an item. View 1 is skipped while
  // `gameModeFlagsB` has kModeFlagSingleView. False at the first list
  // that cannot be made (those made stay).
  bool CreateEffectBuffers(hxgl::CDX9GraphicsDevice* device, const uint32_t counts[kEffectBufferKinds],
                           uint32_t gameModeFlagsB);
  // Drops the lists' references and forgets them. The work resources'
  // release runs it first: the lists live in the frame allocator's arena.
  void ReleaseEffectBuffers();
  // The stage terrain's display lists, one per view and block, from the
  // frame allocator with room for the terrain's leaf nodes and the morph
  // start `blend` (clamped to 0..1); those held before are dropped first.
  // False as soon as one cannot be made (those made stay). The work
  // resources' release drops them too.
  bool CreateTerrainLists(const hxgl::CTerrain* terrain, float blend);
  void ReleaseTerrainLists();
  // Null outside 2 views, or where no list was made.
  hxgl::CTerrainDisplayList* GetTerrainList(uint32_t view, uint32_t block) const {
    return view < kRenderQueueViews ? terrainLists_[view][block % kRenderQueueBlocks] : nullptr;
  }
  // Replaces the draw items by 3 x 1,024 of `kind`, each constructed, in
  // slots from the program heap. False (and no items: TakeDrawItem answers
  // null) when the slots cannot be had or the kind is unusable.
  bool SetDrawItemKind(const DrawItemKind& kind);
  // The kind the draw items were made of (all zero while there are none).
  const DrawItemKind& GetDrawItemKind() const { return drawItemKind_; }

  // --- stepping side

  // Opens a block for writing and empties it; false when no block can be
  // written (the caller must then not write block W). A block kept by
  // PeekNextFrameBuffer is the one opened, whatever the indices say by now.
  bool BeginFrameBuffer();
  // The block the next BeginFrameBuffer opens, answered before the step's
  // work that precedes the opening (text laid out for the block's copies
  // must live where those copies will). The block is kept for that begin:
  // the drawer takes no picture from it until then, and a second peek
  // answers it again. While a block is open, that block. False (nothing
  // kept) while the drawer holds the block: the caller waits as the begin
  // would. The peek fixes whether the begin moves on or rewrites W: when
  // the drawer releases a block between the peek and the begin, the begin
  // still rewrites W and the finished frame W held is dropped. That costs
  // one picture's smoothness, never a wrong one, and lets text laid out for
  // the block stay where its copies will point.
  bool PeekNextFrameBuffer(uint32_t* block);
  // Closes block W and publishes it when the next block is free. With a
  // snapshot, writes it into block W first, under the lock.
  void EndFrameBuffer(const ModeSnapshot* snapshot = nullptr);
  // Copies the given cameras into block n mod 3 and derives each copy's
  // matrices there: the view from eye, target and up with the roll, the
  // projection, and view x projection, both dirty bytes cleared. A null
  // camera leaves that view of the block as it was.
  void CaptureCameras(uint32_t n, const hxgl::CCamera* const cameras[kRenderQueueViews]);
  // Whether a camera slot covered the whole render height when block n mod
  // 3's cameras were copied; the drawer reads block R's instead of the live
  // slots the stepping thread resets.
  void CaptureFullHeight(uint32_t n, uint8_t any) { fullHeight_[n % kRenderQueueBlocks] = any; }
  uint8_t GetFullHeight(uint32_t block) const { return block < kRenderQueueBlocks ? fullHeight_[block] : 0; }
  // The camera view's viewport (x, y, width, height, as the view keeps it)
  // copied with the camera of `view` into block n mod 3: the drawer sets
  // block R's instead of reading the live view the stepping thread moves.
  void CaptureCameraViewport(uint32_t n, uint32_t view, const float viewport[4]) {
    if (view >= kRenderQueueViews) return;
    for (int k = 0; k < 4; ++k) cameraViewport_[n % kRenderQueueBlocks][view][k] = viewport[k];
  }
  const float* GetCameraViewport(uint32_t block, uint32_t view) const {
    return cameraViewport_[block % kRenderQueueBlocks][view < kRenderQueueViews ? view : 1];
  }
  // The camera view's lens aperture copied with the camera of `view` into
  // block n mod 3; the post effects' depth of field passes block R's on as
  // it is. 0 until a camera view captures one.
  void CaptureCameraAperture(uint32_t n, uint32_t view, float aperture) {
    if (view < kRenderQueueViews) cameraAperture_[n % kRenderQueueBlocks][view] = aperture;
  }
  float GetCameraAperture(uint32_t block, uint32_t view) const {
    return cameraAperture_[block % kRenderQueueBlocks][view < kRenderQueueViews ? view : 1];
  }
  // Moves the 2D draw list's primitives into block W's frame memory as
  // clones, resets the originals and empties the list. An overlay that does
  // not fit the frame memory is skipped for this frame.
  void CaptureOverlay();
  // The next draw item of block W; null past 1,024 items or without items.
  void* TakeDrawItem();
  // Resets every draw item of the three blocks; every count 0.
  void ResetDrawItems();
  // W = R, under the lock; a kept block is forgotten.
  void RewindWriter();

  // Overlay copies and the objects they point at. A texture the copies may
  // point at goes only once no block holds copies taken before it was
  // retired: MarkOverlayCopies when it is retired, HoldsOverlayCopiesFrom
  // with that mark to know whether it is still needed.
  // With no block open the next block to open counts as holding: it may
  // still capture what the live list held before the mark.
  uint32_t MarkOverlayCopies();
  bool HoldsOverlayCopiesFrom(uint32_t mark);
  // Whether a picture is held by a thread other than the caller (which may
  // then be drawing it at this moment).
  bool IsPictureHeldByAnotherThread();
  // Ends the copies of every block neither open nor held by the drawer (a
  // picture taken from such a block later shows no 2D layer). For when
  // too many retired objects wait.
  void DropIdleOverlayCopies();

  // --- drawing side

  // When no picture is held, R != P and P is neither busy nor kept for the
  // writer: R = P, busy, pictureReady. Answers pictureReady (true while a
  // picture is held).
  bool TryAcquirePicture();
  // The newest picture, P, whether or not it was taken before: a picture
  // held from another block is given back first (as ReleasePicture). When
  // P is busy or kept for the writer, whatever is held stays held. Answers
  // pictureReady: false only when nothing can be held; the caller then
  // draws nothing from block R.
  bool AcquirePicture();
  // pictureReady 0, R not busy, D = R; nothing without a held picture
  // (block R may then be the writer's).
  void ReleasePicture();
  // P = W, R = D = W + 2 (mod 3): the worker's next begin finds W + 1 free.
  // A kept block is forgotten.
  void ResyncForWorker();
  // Draws block R's captured primitives of entries in `layer`, in capture
  // order.
  void DrawOverlay(int32_t layer, hxgl::CDX9GraphicsDevice* device);
  // Waits (yielding) until no effect list written since its last wait is
  // still being filled; the effect root's lock is held by the caller.
  void WaitBuffersIdle();
  // The same for one list of block R.
  void WaitEffectBuffer(uint32_t kind, uint32_t view);

  // --- accessors

  void Lock();
  void Unlock();
  // Read under the lock.
  RenderQueueIndices GetIndices();
  // Reads for the side that owns them (R for the drawer, W for the
  // stepper). R is also read without the lock by the stepping side's view
  // preparation, which asks whether the drawn block's stage set has
  // loaded: the word is stored and loaded relaxed.
  uint32_t GetReadIndex() const { return pf::os::Load(readIndex_) % kRenderQueueBlocks; }
  // Also read without the lock by the stage worker, which only picks a
  // camera with it: the word is stored and loaded relaxed.
  uint32_t GetWriteIndex() const { return pf::os::Load(writeIndex_) % kRenderQueueBlocks; }
  bool IsBlockBusy(uint32_t block) const { return busy_[block % kRenderQueueBlocks] != 0; }
  void ClearDrawItemCount(uint32_t block) { drawItemCount_[block % kRenderQueueBlocks] = 0; }
  uint32_t GetDrawItemCount(uint32_t block) const { return drawItemCount_[block % kRenderQueueBlocks]; }

  // Block W's view `view` viewport: the float rectangle truncated toward
  // zero; count + 1. Views other than 0 and 1 are ignored.
  void AppendViewport(uint32_t view, float x, float y, float width, float height, float minDepth,
                      float maxDepth);
  const ViewportRequest& GetReadViewports() const { return viewportRequest_[GetReadIndex()]; }
  const ViewportRequest& GetViewports(uint32_t block) const { return viewportRequest_[block % kRenderQueueBlocks]; }
  // Sets block R's viewport of `view` on the device; false (nothing set)
  // when the block asks for none.
  bool ApplyReadViewport(uint32_t view, hxgl::CDX9GraphicsDevice* device) const;

  void SetWriteModeSnapshot(const ModeSnapshot& snapshot) { modeSnapshot_[GetWriteIndex()] = snapshot; }
  const ModeSnapshot& GetReadModeSnapshot() const { return modeSnapshot_[GetReadIndex()]; }
  const ModeSnapshot& GetModeSnapshot(uint32_t block) const { return modeSnapshot_[block % kRenderQueueBlocks]; }
  // Block b's captured camera of `view` (0 or 1; view 1 for anything else).
  const hxgl::CCamera& GetCamera(uint32_t block, uint32_t view) const {
    return cameras_[block % kRenderQueueBlocks][view < kRenderQueueViews ? view : 1];
  }
  uint8_t GetReadOneShot() const { return modeSnapshot_[GetReadIndex()].oneShot; }

  // Null outside 2 views x 3 kinds, or where no list was made.
  hxgl::CDX9EffectDisplayList* GetEffectBuffer(uint32_t view, uint32_t kind, uint32_t block) const {
    return view < kRenderQueueViews && kind < kEffectBufferKinds ? effectBuffers_[view][kind][block % kRenderQueueBlocks]
                                                                 : nullptr;
  }
  hxgl::CDX9EffectDisplayList* GetReadEffectBuffer(uint32_t view, uint32_t kind) const {
    return GetEffectBuffer(view, kind, GetReadIndex());
  }
  hxgl::CDX9EffectDisplayList* GetWriteEffectBuffer(uint32_t view, uint32_t kind) const {
    return GetEffectBuffer(view, kind, GetWriteIndex());
  }
  // The effect managers mark the lists of block W they have written, so
  // that the drawing side waits for them.
  void MarkEffectBufferWritten(uint32_t view, uint32_t kind) {
    if (view < kRenderQueueViews && kind < kEffectBufferKinds) {
      effectSynced_[view][kind][GetWriteIndex()].store(0, std::memory_order_release);
    }
  }
  bool IsEffectBufferSynced(uint32_t view, uint32_t kind, uint32_t block) const {
    return view >= kRenderQueueViews || kind >= kEffectBufferKinds ||
           effectSynced_[view][kind][block % kRenderQueueBlocks].load(std::memory_order_acquire) != 0;
  }

  // The display list of a view's slot, whose element b is block b's
  // snapshot; null outside 2 views x 15 list kinds. Opening a block clears its
  // elements.
  SDisplayList* GetDisplayList(uint32_t view, uint32_t slot) {
    return view < kRenderQueueViews && slot < kRenderQueueListSlots ? &displayLists_[view][slot] : nullptr;
  }
  // Hands a sorted coordinator to the drawing side: element W of the
  // view's slot list points at copies in block W's frame memory. Only the
  // block being written is ever filled, never the one being drawn.
  void RegisterDisplayList(uint32_t view, uint32_t slot, const CSceneCoordinatorTemplate* list) {
    const uint32_t block = GetWriteIndex();
    FillDisplayList(&frameMemory_[block], list, block, GetDisplayList(view, slot));
  }
  // The same with the skinned entries' palettes copied into block W's
  // frame memory first (palette_snapshots.h): the drawing side then reads
  // the copies from block R's palette chain instead of matrices the next
  // step rewrites. `overrides`: a model's override palettes come first.
  void RegisterDisplayListWithPalettes(uint32_t view, uint32_t slot, const CSceneCoordinatorTemplate* list,
                                       bool overrides);
  // Block b's palette snapshots, newest first; emptied when the block is
  // opened.
  const SkinPaletteRecord* GetPaletteChain(uint32_t block) const { return paletteChain_[block % kRenderQueueBlocks]; }
  FrameArena* GetWriteFrameMemory() { return &frameMemory_[GetWriteIndex()]; }
  FrameArena* GetWriteScratchLarge() { return &scratchLarge_[GetWriteIndex()]; }
  FrameArena* GetWriteScratchSmall() { return &scratchSmall_[GetWriteIndex()]; }
  const FrameArena& GetFrameMemory(uint32_t block) const { return frameMemory_[block % kRenderQueueBlocks]; }
  const FrameArena& GetScratchLarge(uint32_t block) const { return scratchLarge_[block % kRenderQueueBlocks]; }
  const FrameArena& GetScratchSmall(uint32_t block) const { return scratchSmall_[block % kRenderQueueBlocks]; }
  // Block b's shadow mapper, the target of the block's shadow pass, or
  // null when it could not be made.
  hxgl::CShadowMapper* GetShadowMapper(uint32_t block) const { return shadowMappers_[block % kRenderQueueBlocks]; }
  // The cascaded shadow channel, and block b's result object; null when
  // they could not be made.
  hxgl::CCascadeLSPShadowMapChannel* GetShadowChannel() const { return shadowChannel_; }
  hxgl::CShadowMapChannelResult* GetShadowResult(uint32_t block) const {
    return shadowResults_[block % kRenderQueueBlocks];
  }
  // Whether a job was handed to the channel with block b's result and its
  // lists are still to be collected: only then is its event waited for.
  // A result made anew has none.
  bool IsShadowJobPending(uint32_t block) const { return shadowJobPending_[block % kRenderQueueBlocks] != 0; }
  void SetShadowJobPending(uint32_t block, bool pending) {
    shadowJobPending_[block % kRenderQueueBlocks] = pending ? 1 : 0;
  }
  // Stores block b's mapper (a reference taken, the previous one dropped);
  // the work resources' release drops them.
  void SetShadowMapper(uint32_t block, hxgl::CShadowMapper* mapper);
  // The binned allocator over the 10 MiB arena; not set up without it.
  hxgl::CMemoryAllocator* GetFrameAllocator() { return &frameAllocator_; }
  // Ring `ring` (0 the pole flags', 1 the field flags') of block b:
  // filled by the stepping side while b is W, applied and emptied by the
  // drawing side while b is R. Null for a block or ring outside them.
  TextureOverrideRing* GetTextureOverrideRing(uint32_t block, uint32_t ring) {
    if (block >= kRenderQueueBlocks || ring >= kTextureOverrideRings) return nullptr;
    return &textureOverrides_[block][ring];
  }
  uint32_t GetOverlayEntryCount(uint32_t block) const { return overlayEntryCount_[block % kRenderQueueBlocks]; }
  const OverlayEntry* GetOverlayEntries(uint32_t block) const { return overlayEntries_[block % kRenderQueueBlocks]; }

 private:
  // The block a begin would open now (under the lock).
  uint32_t NextWriteBlock() const;
  // Whether the drawer may take P (under the lock).
  bool LatestTakeable() const;
  void EmptyWriteBlock();
  // Ends the clones of block b's overlay and forgets them.
  void DropOverlay(uint32_t b);
  void FreeScratch();
  void DestroyDrawItems();
  uint8_t* DrawItem(uint32_t block, uint32_t i) const;

  hxgl::CDX9CriticalSection* lock_ = nullptr;
  uint8_t busy_[kRenderQueueBlocks] = {};
  uint32_t writeIndex_ = 2;
  uint32_t readIndex_ = 2;
  uint32_t latestIndex_ = 2;
  int32_t shownIndex_ = -1;
  uint8_t* overlayData_[kRenderQueueBlocks] = {};
  OverlayEntry* overlayEntries_[kRenderQueueBlocks] = {};
  uint32_t overlayEntryCount_[kRenderQueueBlocks] = {};
  FrameArena frameMemory_[kRenderQueueBlocks];
  FrameArena scratchLarge_[kRenderQueueBlocks];
  FrameArena scratchSmall_[kRenderQueueBlocks];
  uint32_t frameStampCounter_ = 0;  // last stamp given to a frame memory block
  uint8_t frameOpen_ = 0;
  uint8_t fullHeight_[kRenderQueueBlocks] = {};
  float cameraViewport_[kRenderQueueBlocks][kRenderQueueViews][4] = {};
  float cameraAperture_[kRenderQueueBlocks][kRenderQueueViews] = {};
  uint8_t pictureReady_ = 0;
  // The thread that took the held picture.
  std::thread::id pictureHolder_;
  // The block PeekNextFrameBuffer kept for the next begin, or -1.
  int32_t keptIndex_ = -1;
  void* arena_ = nullptr;
  hxgl::CMemoryAllocator frameAllocator_;
  // The draw items: 3 x 1,024 slots of drawItemStride_ bytes, block-major.
  DrawItemKind drawItemKind_{};
  uint8_t* drawItems_ = nullptr;
  uint32_t drawItemStride_ = 0;
  uint32_t drawItemCount_[kRenderQueueBlocks] = {};
  ViewportRequest viewportRequest_[kRenderQueueBlocks] = {};
  ModeSnapshot modeSnapshot_[kRenderQueueBlocks] = {};
  hxgl::CCamera cameras_[kRenderQueueBlocks][kRenderQueueViews];
  hxgl::CDX9EffectDisplayList* effectBuffers_[kRenderQueueViews][kEffectBufferKinds][kRenderQueueBlocks] = {};
  // Written by the stepping side for its block, read and set by the drawer.
  std::atomic<uint8_t> effectSynced_[kRenderQueueViews][kEffectBufferKinds][kRenderQueueBlocks];
  SDisplayList displayLists_[kRenderQueueViews][kRenderQueueListSlots];
  hxgl::CTerrainDisplayList* terrainLists_[kRenderQueueViews][kRenderQueueBlocks] = {};
  const SkinPaletteRecord* paletteChain_[kRenderQueueBlocks] = {};
  hxgl::CShadowMapper* shadowMappers_[kRenderQueueBlocks] = {};
  hxgl::CCascadeLSPShadowMapChannel* shadowChannel_ = nullptr;
  hxgl::CShadowMapChannelResult* shadowResults_[kRenderQueueBlocks] = {};
  uint8_t shadowJobPending_[kRenderQueueBlocks] = {};
  TextureOverrideRing textureOverrides_[kRenderQueueBlocks][kTextureOverrideRings] = {};
};

// The matrices a captured camera is drawn with, derived from its copied
// parameters: the view from eye, target and up with the roll, the
// projection, and view x projection, both dirty bytes cleared. Used for
// the block copies and for the render manager's cameras of screens that
// draw synchronously.
void DeriveCapturedCamera(hxgl::CCamera* camera);
// The engine camera's parameter block and its flag bytes, nothing else: a
// camera view's own records stay behind when a block or the render manager
// copies it.
void CopyCamera(hxgl::CCamera* dst, const hxgl::CCamera* src);

// ------------------------------------------------- the process-wide queue

// Builds the queue in a block of the program heap, sets it up (Init) and
// only then makes it the global one; the global in place when one exists;
// null (and no global) when the heap has no room.
RenderQueue* CreateRenderQueue();
// The global queue, or null.
RenderQueue* GetRenderQueue();
// Destroys the global queue, returns its block and clears the global.
void DestroyRenderQueue();
