#include "game/render/frame/render_queue.h"

// Sections: helpers, life cycle, draw items, stepping side, the overlay,
// drawing side, accessors, the process-wide queue.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/effect/effect_display_list.h"
#include "engine/core/math/matrix_product.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/frame_light_sets.h"

namespace {

// ------------------------------------------------------------------ helpers

constexpr uint32_t Next(uint32_t index) { return (index + 1) % kRenderQueueBlocks; }
constexpr uint32_t Previous(uint32_t index) { return (index + 2) % kRenderQueueBlocks; }

// Whether a walk of an overlay entry goes on at `p`: an end that is not on a
// primitive boundary still stops it instead of letting it run past.
bool InRange(const IOverlayPrim* p, const IOverlayPrim* end) {
  return p != nullptr && reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(end);
}

hxgl::IMemoryAllocator* WorkAllocator() { return GetProgramHeap().slot.allocator; }

// A scratch arena: the block heap's singleton pattern (size + 32 bytes
// requested, the address raised to 16).
FrameArena TakeScratch(uint32_t size) {
  FrameArena arena;
  arena.base = static_cast<uint8_t*>(GetProgramHeap().heap.AllocObject(size));
  arena.capacity = arena.base != nullptr ? size : 0;
  return arena;
}

void FreeScratchArena(FrameArena* arena) {
  if (arena->base != nullptr) GetProgramHeap().heap.Free(arena->base);
  *arena = FrameArena{};
}

// A viewport coordinate truncated toward zero; 0 for what no 32-bit
// integer holds.
int32_t TruncateToInt(float v) {
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

std::atomic<RenderQueue*> g_queue{nullptr};

}  // namespace

// --------------------------------------------------------------- life cycle

// Every effect list starts as waited for: nothing has been written yet.
RenderQueue::RenderQueue() {
  for (auto& view : effectSynced_) {
    for (auto& kind : view) {
      for (std::atomic<uint8_t>& block : kind) block.store(1, std::memory_order_relaxed);
    }
  }
}

RenderQueue::~RenderQueue() {
  ReleaseAll();
  FreeBuffers();
  DestroyDrawItems();
}

void RenderQueue::Init() {
  ReleaseAll();
  lock_ = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    scratchLarge_[b] = TakeScratch(kScratchLargeBytes);
    scratchSmall_[b] = TakeScratch(kScratchSmallBytes);
  }
  for (uint32_t& count : drawItemCount_) count = 0;
  CreateWorkResources();
}

void RenderQueue::CreateWorkResources() {
  hxgl::IMemoryAllocator* work = WorkAllocator();
  if (arena_ != nullptr || work == nullptr) return;
  arena_ = work->Alloc(kRenderArenaBytes, kGameWorkTag);
  if (arena_ != nullptr && !frameAllocator_.InitOver(arena_, kRenderArenaBytes)) {
    work->Free(arena_);
    arena_ = nullptr;
    return;
  }
  InitShadowMappers();
  CreateShadowChannel();
}

void RenderQueue::SetShadowMapper(uint32_t block, hxgl::CShadowMapper* mapper) {
  hxgl::CShadowMapper*& slot = shadowMappers_[block % kRenderQueueBlocks];
  if (mapper != nullptr) mapper->AddRef();
  if (slot != nullptr) slot->Release();
  slot = mapper;
}

void RenderQueue::ReleaseWorkResources() {
  ReleaseShadowChannel();
  GetRenderFrameServices().dropSceneShadowMapper();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) SetShadowMapper(b, nullptr);
  ReleaseEffectBuffers();
  ReleaseTerrainLists();
  if (frameAllocator_.IsSetUp()) frameAllocator_.Detach();
  if (arena_ != nullptr) {
    if (hxgl::IMemoryAllocator* work = WorkAllocator()) work->Free(arena_);
    arena_ = nullptr;
  }
}

// ----------------------------------------------------------- terrain lists

bool RenderQueue::CreateTerrainLists(const hxgl::CTerrain* terrain, float blend) {
  ReleaseTerrainLists();
  if (terrain == nullptr) return false;
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    for (uint32_t block = 0; block < kRenderQueueBlocks; ++block) {
      hxgl::CTerrainDisplayList* list =
          hxgl::CTerrainDisplayList::Create(&frameAllocator_, terrain->counts.leafNodes);
      if (list == nullptr) return false;
      list->SetMorphStartFraction(blend);
      terrainLists_[view][block] = list;
    }
  }
  return true;
}

void RenderQueue::ReleaseTerrainLists() {
  for (auto& view : terrainLists_) {
    for (hxgl::CTerrainDisplayList*& list : view) {
      if (list != nullptr) list->Release();
      list = nullptr;
    }
  }
}

// ------------------------------------------------------------ effect lists

namespace {

constexpr uint32_t kEffectBucketCounts[kEffectBufferKinds] = {4096, 256, 256};
constexpr uint32_t kEffectVerticesPerItem = 4;

void WaitWhileFilling(hxgl::CDX9EffectDisplayList* list) {
  if (list != nullptr) list->WaitUntilFilled();
}

}  // namespace

bool RenderQueue::CreateEffectBuffers(hxgl::CDX9GraphicsDevice* device, const uint32_t counts[kEffectBufferKinds],
                                      uint32_t gameModeFlagsB) {
  // A second creation replaces the lists rather than losing them.
  ReleaseEffectBuffers();
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    if (view == 1 && (gameModeFlagsB & kModeFlagSingleView) != 0) continue;
    for (uint32_t kind = 0; kind < kEffectBufferKinds; ++kind) {
      for (uint32_t block = 0; block < kRenderQueueBlocks; ++block) {
        hxgl::CDX9EffectDisplayList* list = hxgl::CDX9EffectDisplayList::Create(
            kEffectVerticesPerItem * counts[kind], device, kEffectBucketCounts[kind], counts[kind],
            frameAllocator_.IsSetUp() ? &frameAllocator_ : nullptr);
        if (list == nullptr) return false;
        list->stencilOption = 0;
        effectBuffers_[view][kind][block] = list;
      }
    }
  }
  return true;
}

void RenderQueue::ReleaseEffectBuffers() {
  for (auto& view : effectBuffers_) {
    for (auto& kind : view) {
      for (hxgl::CDX9EffectDisplayList*& list : kind) {
        if (list != nullptr) list->Release();
        list = nullptr;
      }
    }
  }
}

void RenderQueue::WaitBuffersIdle() {
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    for (uint32_t kind = 0; kind < kEffectBufferKinds; ++kind) {
      for (uint32_t block = 0; block < kRenderQueueBlocks; ++block) {
        if (effectSynced_[view][kind][block].load(std::memory_order_acquire) != 0) continue;
        WaitWhileFilling(effectBuffers_[view][kind][block]);
        effectSynced_[view][kind][block].store(1, std::memory_order_release);
      }
    }
  }
}

void RenderQueue::WaitEffectBuffer(uint32_t kind, uint32_t view) {
  if (view >= kRenderQueueViews || kind >= kEffectBufferKinds) return;
  const uint32_t block = GetReadIndex();
  if (effectSynced_[view][kind][block].load(std::memory_order_acquire) != 0) return;
  WaitWhileFilling(effectBuffers_[view][kind][block]);
  effectSynced_[view][kind][block].store(1, std::memory_order_release);
}

void RenderQueue::AllocBuffers() {
  hxgl::IMemoryAllocator* work = WorkAllocator();
  for (FrameArena& memory : frameMemory_) {
    // A second call keeps nothing of the first.
    if (memory.base != nullptr && work != nullptr) work->Free(memory.base);
    memory = FrameArena{};
    if (work == nullptr) continue;
    memory.base = static_cast<uint8_t*>(work->Alloc(kFrameMemoryBytes, kGameWorkTag));
    memory.capacity = memory.base != nullptr ? kFrameMemoryBytes : 0;
  }
}

void RenderQueue::FreeBuffers() {
  hxgl::IMemoryAllocator* work = WorkAllocator();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    // The clones in the memory end before it goes.
    DropOverlay(b);
    if (frameMemory_[b].base != nullptr && work != nullptr) work->Free(frameMemory_[b].base);
    frameMemory_[b] = FrameArena{};
  }
}

void RenderQueue::FreeScratch() {
  for (FrameArena& arena : scratchSmall_) FreeScratchArena(&arena);
  for (FrameArena& arena : scratchLarge_) FreeScratchArena(&arena);
}

void RenderQueue::ReleaseAll() {
  ReleaseWorkResources();
  FreeScratch();
  if (lock_ != nullptr) {
    lock_->Release();
    lock_ = nullptr;
  }
  for (uint8_t& busy : busy_) busy = 0;
  // With every block free no frame is open and no picture held: a frame
  // left open would make the next begin answer true without opening a
  // block, and the stepping side would fill a block the drawer may take.
  frameOpen_ = 0;
  pictureReady_ = 0;
  ResetDrawItems();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) DropOverlay(b);
  for (auto& view : displayLists_) {
    for (SDisplayList& list : view) list.ClearAll();
  }
  for (const SkinPaletteRecord*& chain : paletteChain_) chain = nullptr;
  // Waiting texture changes name contexts of a stage that may be gone.
  for (auto& block : textureOverrides_) {
    for (TextureOverrideRing& ring : block) ring = TextureOverrideRing{};
  }
  ResetFrameLightBlocks();
  latestIndex_ = 2;
  pf::os::Store(readIndex_, 2u);
  pf::os::Store(writeIndex_, 2u);
  keptIndex_ = -1;
}

// --------------------------------------------------------------- draw items

uint8_t* RenderQueue::DrawItem(uint32_t block, uint32_t i) const {
  return drawItems_ + (static_cast<size_t>(block) * kDrawItemsPerBlock + i) * drawItemStride_;
}

bool RenderQueue::SetDrawItemKind(const DrawItemKind& kind) {
  DestroyDrawItems();
  const uint32_t alignment = kind.alignment;
  if (kind.size == 0 || kind.construct == nullptr || kind.reset == nullptr ||
      kind.destroy == nullptr || alignment == 0 || (alignment & (alignment - 1)) != 0) {
    return false;
  }
  const uint64_t stride = (uint64_t{kind.size} + alignment - 1) & ~uint64_t{alignment - 1};
  const uint64_t total = stride * kDrawItemsPerBlock * kRenderQueueBlocks;
  if (total > 0xFFFFFFFFu) return false;
  void* slots = GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(total),
                                                    alignment < 16 ? 16 : alignment);
  if (slots == nullptr) return false;
  drawItemKind_ = kind;
  drawItems_ = static_cast<uint8_t*>(slots);
  drawItemStride_ = static_cast<uint32_t>(stride);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    for (uint32_t i = 0; i < kDrawItemsPerBlock; ++i) kind.construct(DrawItem(b, i));
    drawItemCount_[b] = 0;
  }
  return true;
}

void RenderQueue::DestroyDrawItems() {
  if (drawItems_ != nullptr) {
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
      for (uint32_t i = 0; i < kDrawItemsPerBlock; ++i) drawItemKind_.destroy(DrawItem(b, i));
    }
    GetProgramHeap().heap.Free(drawItems_);
  }
  drawItems_ = nullptr;
  drawItemKind_ = DrawItemKind{};
  drawItemStride_ = 0;
  for (uint32_t& count : drawItemCount_) count = 0;
}

void* RenderQueue::TakeDrawItem() {
  const uint32_t b = GetWriteIndex();
  // The stage's fill keeps to 1,024 items a frame; a surplus item is
  // dropped rather than written past the block.
  if (drawItems_ == nullptr || drawItemCount_[b] >= kDrawItemsPerBlock) return nullptr;
  return DrawItem(b, drawItemCount_[b]++);
}

void RenderQueue::ResetDrawItems() {
  if (drawItems_ != nullptr) {
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
      for (uint32_t i = 0; i < kDrawItemsPerBlock; ++i) drawItemKind_.reset(DrawItem(b, i));
    }
  }
  for (uint32_t& count : drawItemCount_) count = 0;
}

// ------------------------------------------------------------ stepping side

uint32_t RenderQueue::NextWriteBlock() const {
  if (keptIndex_ >= 0) return static_cast<uint32_t>(keptIndex_);
  const uint32_t next = Next(writeIndex_);
  // Both other blocks taken: the writer rewrites its own block and the
  // frame it held is dropped.
  return next != readIndex_ && static_cast<int32_t>(next) != shownIndex_ ? next : writeIndex_;
}

bool RenderQueue::BeginFrameBuffer() {
  LockOrGlobalScope guard(lock_);
  if (frameOpen_ != 0) return true;
  const uint32_t candidate = NextWriteBlock();
  // Moving on, P becomes the block just written; rewriting it, P is the
  // one before.
  latestIndex_ = candidate != writeIndex_ ? writeIndex_ : Previous(writeIndex_);
  // Held by the drawer.
  if (busy_[candidate] != 0) return false;
  keptIndex_ = -1;
  pf::os::Store(writeIndex_, candidate);
  busy_[candidate] = 1;
  EmptyWriteBlock();
  frameOpen_ = 1;
  return true;
}

bool RenderQueue::PeekNextFrameBuffer(uint32_t* block) {
  LockOrGlobalScope guard(lock_);
  if (frameOpen_ != 0) {
    *block = writeIndex_;
    return true;
  }
  const uint32_t candidate = NextWriteBlock();
  if (busy_[candidate] != 0) return false;
  keptIndex_ = static_cast<int32_t>(candidate);
  *block = candidate;
  return true;
}

void RenderQueue::EmptyWriteBlock() {
  const uint32_t b = writeIndex_;
  scratchLarge_[b].used = 0;
  scratchSmall_[b].used = 0;
  DropOverlay(b);
  frameMemory_[b].used = 0;
  // A new stamp each time a block is emptied, also when the writer rewrites
  // its own block after dropping a frame.
  frameMemory_[b].stamp = ++frameStampCounter_;
  drawItemCount_[b] = 0;
  viewportRequest_[b] = ViewportRequest{};
  modeSnapshot_[b] = ModeSnapshot{};
  for (auto& view : displayLists_) {
    for (SDisplayList& list : view) list.ClearBlock(b);
  }
  paletteChain_[b] = nullptr;
}

void RenderQueue::EndFrameBuffer(const ModeSnapshot* snapshot) {
  LockOrGlobalScope guard(lock_);
  if (snapshot != nullptr) modeSnapshot_[writeIndex_] = *snapshot;
  busy_[writeIndex_] = 0;
  frameOpen_ = 0;
  const uint32_t next = Next(writeIndex_);
  // When the next block is held, P stays: the next begin rewrites W.
  if (next != readIndex_ && static_cast<int32_t>(next) != shownIndex_) latestIndex_ = writeIndex_;
}

void RenderQueue::CaptureCameras(uint32_t n, const hxgl::CCamera* const cameras[kRenderQueueViews]) {
  const uint32_t b = n % kRenderQueueBlocks;
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    if (cameras[view] == nullptr) continue;
    hxgl::CCamera& copy = cameras_[b][view];
    CopyCamera(&copy, cameras[view]);
    DeriveCapturedCamera(&copy);
  }
}

void DeriveCapturedCamera(hxgl::CCamera* camera) {
  if (camera == nullptr) return;
  // The drawer reads the copy's matrices as they follow from the copied
  // parameters, whatever the live camera had derived so far.
  camera->viewDirty = 0;
  camera->UpdateView();
  camera->projectionDirty = 0;
  camera->UpdateProjection();
  hxgl::MatrixProduct(&camera->params.viewProjection, &camera->params.view, &camera->params.projection);
}

void CopyCamera(hxgl::CCamera* dst, const hxgl::CCamera* src) {
  if (dst == nullptr || src == nullptr || dst == src) return;
  dst->params = src->params;
  dst->viewDirty = src->viewDirty;
  dst->projectionDirty = src->projectionDirty;
  dst->flag3 = src->flag3;
}

void RenderQueue::RewindWriter() {
  LockOrGlobalScope guard(lock_);
  pf::os::Store(writeIndex_, readIndex_);
  keptIndex_ = -1;
}

uint32_t RenderQueue::MarkOverlayCopies() {
  LockOrGlobalScope guard(lock_);
  // With no block open, the next one opened may still capture what the
  // live list held before the mark: it counts as holding such copies.
  return frameStampCounter_ + (frameOpen_ != 0 ? 0 : 1);
}

bool RenderQueue::IsPictureHeldByAnotherThread() {
  LockOrGlobalScope guard(lock_);
  return pictureReady_ != 0 && pictureHolder_ != std::this_thread::get_id();
}

bool RenderQueue::HoldsOverlayCopiesFrom(uint32_t mark) {
  LockOrGlobalScope guard(lock_);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    // A block emptied after the mark holds only copies taken after it.
    if (overlayEntryCount_[b] != 0 && static_cast<int32_t>(frameMemory_[b].stamp - mark) <= 0) return true;
  }
  return false;
}

void RenderQueue::DropIdleOverlayCopies() {
  LockOrGlobalScope guard(lock_);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    if (busy_[b] == 0) DropOverlay(b);
  }
}

// -------------------------------------------------------------- the overlay

void RenderQueue::DropOverlay(uint32_t b) {
  for (uint32_t i = 0; i < overlayEntryCount_[b]; ++i) {
    const OverlayEntry& entry = overlayEntries_[b][i];
    for (IOverlayPrim* p = entry.first; InRange(p, entry.end);) {
      IOverlayPrim* next = p->Next();
      p->~IOverlayPrim();
      p = next;
    }
  }
  overlayData_[b] = nullptr;
  overlayEntries_[b] = nullptr;
  overlayEntryCount_[b] = 0;
}

void RenderQueue::CaptureOverlay() {
  IOverlaySource* source = GetRenderFrameServices().overlay;
  if (source == nullptr) source = NoOverlaySource();
  const OverlayEntry* entries = source->Entries();
  const uint32_t b = GetWriteIndex();
  {
    // Under the lock: another thread may ask which copies the blocks hold.
    LockOrGlobalScope guard(lock_);
    DropOverlay(b);
  }

  uint32_t entryCount = 0;
  uint32_t primCount = 0;
  uint64_t bytes = 0;
  for (const OverlayEntry* e = entries; e->first != nullptr; ++e, ++entryCount) {
    for (IOverlayPrim* p = e->first; InRange(p, e->end); p = p->Next()) {
      ++primCount;
      bytes += p->ByteSize();
    }
  }

  // Primitives go over as clones, never as bytes: a byte copy of a
  // polymorphic object is not an object. The overlay is skipped for this
  // frame when the block's frame memory cannot hold it.
  const uint64_t entryBytes = uint64_t{entryCount} * sizeof(OverlayEntry);
  FrameArena& memory = frameMemory_[b];
  if (primCount > 0 && bytes <= 0xFFFFFFFFu && entryBytes <= 0xFFFFFFFFu &&
      memory.HasRoomFor(static_cast<uint32_t>(bytes), static_cast<uint32_t>(entryBytes))) {
    auto* data = static_cast<uint8_t*>(memory.Alloc(static_cast<uint32_t>(bytes)));
    auto* copies = static_cast<OverlayEntry*>(memory.Alloc(static_cast<uint32_t>(entryBytes)));
    uint8_t* cursor = data;
    for (uint32_t i = 0; i < entryCount; ++i) {
      const OverlayEntry& e = entries[i];
      OverlayEntry copy{reinterpret_cast<IOverlayPrim*>(cursor), nullptr, e.layer};
      IOverlayPrim* last = nullptr;
      for (IOverlayPrim* p = e.first; InRange(p, e.end); p = p->Next()) {
        IOverlayPrim* clone = p->CloneInto(cursor);
        if (last == nullptr) copy.first = clone;
        last = clone;
        cursor += p->ByteSize();
      }
      // The end is where the last clone says its successor starts.
      copy.end = last != nullptr ? last->Next() : copy.first;
      new (&copies[i]) OverlayEntry(copy);
    }
    LockOrGlobalScope guard(lock_);
    overlayData_[b] = data;
    overlayEntries_[b] = copies;
    overlayEntryCount_[b] = entryCount;
  }

  for (const OverlayEntry* e = entries; e->first != nullptr; ++e) {
    for (IOverlayPrim* p = e->first; InRange(p, e->end); p = p->Next()) p->Reset();
  }
  source->Empty();
}

// ------------------------------------------------------------- drawing side

bool RenderQueue::LatestTakeable() const {
  // A block kept for the writer is about to be emptied (its texts maybe
  // already are).
  return busy_[latestIndex_] == 0 && static_cast<int32_t>(latestIndex_) != keptIndex_;
}

bool RenderQueue::TryAcquirePicture() {
  LockOrGlobalScope guard(lock_);
  // A poll while a picture is held keeps it: taking a newer block then
  // would leave the held one busy for good.
  if (pictureReady_ == 0 && readIndex_ != latestIndex_ && LatestTakeable()) {
    pf::os::Store(readIndex_, latestIndex_);
    busy_[readIndex_] = 1;
    pictureReady_ = 1;
    pictureHolder_ = std::this_thread::get_id();
  }
  return pictureReady_ != 0;
}

bool RenderQueue::AcquirePicture() {
  LockOrGlobalScope guard(lock_);
  if (pictureReady_ != 0 && readIndex_ == latestIndex_) return true;
  if (!LatestTakeable()) return pictureReady_ != 0;
  // The held picture goes back before the newer one is taken; kept, its
  // block would stay busy for good and the writer be refused in time.
  if (pictureReady_ != 0) {
    busy_[readIndex_] = 0;
    shownIndex_ = static_cast<int32_t>(readIndex_);
  }
  pf::os::Store(readIndex_, latestIndex_);
  busy_[readIndex_] = 1;
  pictureReady_ = 1;
  pictureHolder_ = std::this_thread::get_id();
  return true;
}

void RenderQueue::ReleasePicture() {
  LockOrGlobalScope guard(lock_);
  if (pictureReady_ == 0) return;
  pictureReady_ = 0;
  busy_[readIndex_] = 0;
  shownIndex_ = static_cast<int32_t>(readIndex_);
}

void RenderQueue::ResyncForWorker() {
  LockOrGlobalScope guard(lock_);
  latestIndex_ = writeIndex_;
  pf::os::Store(readIndex_, Previous(writeIndex_));
  shownIndex_ = static_cast<int32_t>(readIndex_);
  keptIndex_ = -1;
}

void RenderQueue::DrawOverlay(int32_t layer, hxgl::CDX9GraphicsDevice* device) {
  IOverlaySource* list = GetRenderFrameServices().overlay;
  const uint32_t b = GetReadIndex();
  for (uint32_t i = 0; i < overlayEntryCount_[b]; ++i) {
    const OverlayEntry& entry = overlayEntries_[b][i];
    if (entry.layer != layer) continue;
    for (IOverlayPrim* p = entry.first; InRange(p, entry.end);) p = p->Draw(device, list);
  }
}

// ---------------------------------------------------------------- accessors

// The queue's lock, here and in the scoped guards, is the global resource
// lock while the queue has none (before Init, after ReleaseAll).
void RenderQueue::Lock() { EnterLockOrGlobal(lock_); }
void RenderQueue::Unlock() { LeaveLockOrGlobal(lock_); }

RenderQueueIndices RenderQueue::GetIndices() {
  LockOrGlobalScope guard(lock_);
  return RenderQueueIndices{writeIndex_, readIndex_, latestIndex_, shownIndex_,
                            {busy_[0], busy_[1], busy_[2]}, frameOpen_, pictureReady_};
}

void RenderQueue::AppendViewport(uint32_t view, float x, float y, float width, float height,
                                 float minDepth, float maxDepth) {
  if (view >= kRenderQueueViews) return;
  ViewportRequest& request = viewportRequest_[GetWriteIndex()];
  request.views[view] = ViewportRect{TruncateToInt(x), TruncateToInt(y), TruncateToInt(width),
                                     TruncateToInt(height), minDepth, maxDepth};
  ++request.count;
}

bool RenderQueue::ApplyReadViewport(uint32_t view, hxgl::CDX9GraphicsDevice* device) const {
  const ViewportRequest& request = GetReadViewports();
  if (request.count == 0 || view >= kRenderQueueViews || device == nullptr) return false;
  const ViewportRect& v = request.views[view];
  device->SetViewportRect(v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth);
  return true;
}

// ------------------------------------------------- the process-wide queue

RenderQueue* CreateRenderQueue() {
  if (RenderQueue* queue = g_queue.load(std::memory_order_acquire)) return queue;
  RenderQueue* queue = NewOnProgramHeap<RenderQueue>();
  if (queue == nullptr) return nullptr;
  // Other threads may reach the queue as soon as it is published (the
  // slot textures' retirement asks it from the main thread while a
  // loading job makes it): it is set up first.
  queue->Init();
  g_queue.store(queue, std::memory_order_release);
  return queue;
}

RenderQueue* GetRenderQueue() { return g_queue.load(std::memory_order_acquire); }

void DestroyRenderQueue() {
  RenderQueue* queue = g_queue.exchange(nullptr, std::memory_order_acq_rel);
  DeleteOnProgramHeap(queue);
}
