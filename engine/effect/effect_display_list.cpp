// Sections: depth, creation, the frame on the stepping side, registration,
// the end of a frame, drawing, destruction.

#include "engine/effect/effect_display_list.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/particle_vertex_writer.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "pf/os/time.h"

namespace hxgl {

// Each list starts with its own copy of these words in blendWords_, and Draw passes that copy to
// DrawFrame, so changing one list's words leaves this table and other lists alone.
const uint32_t kDefaultEffectBlendWords[kEffectBlendWordCount] = {
    0x554400, 0x114400, 0x111100, 0x114422, 0x111122, 0x001100,
    0x551100, 0x111100, 0x111100, 0x111122, 0x111122, 0x001100,
};

namespace {

constexpr uint32_t kVertexBufferKind = 1;

// Rounds up to a multiple of 16: 20 gives 32, and 32 stays 32. The 64-bit type lets Create add
// large sizes without wrapping before it checks the total.
uint64_t Padded(uint64_t bytes) { return (bytes + 15) & ~uint64_t{15}; }

// Lets the other side run: a zero-length sleep yields the thread.
void WaitWhile(const std::atomic<uint32_t>& state, uint32_t a, uint32_t b) {
  // The acquire load pairs with the release stores of the state, so once the wait ends, what the
  // other side wrote before its store is visible here. Passing the same value for a and b waits on
  // that one state.
  for (uint32_t s = state.load(std::memory_order_acquire); s == a || s == b; s = state.load(std::memory_order_acquire)) {
    pf::os::Sleep(0);
  }
}

// Leaves the critical section on every way out of a scope, including the early returns in
// BeginFrame, Register and EndFrame. Copying is deleted because a copy would leave the section a
// second time.
class ScopedListLock {
 public:
  explicit ScopedListLock(pf::os::CCriticalSection& lock) : lock_(lock) { lock_.Enter(); }
  ~ScopedListLock() { lock_.Leave(); }
  ScopedListLock(const ScopedListLock&) = delete;
  ScopedListLock& operator=(const ScopedListLock&) = delete;

 private:
  pf::os::CCriticalSection& lock_;
};

}  // namespace

// --------------------------------------------------------------- depth ---

float DepthLog2(float x) {
  // The negated test also catches NaN. Zero and negative input get a finite, very low result
  // instead of reaching frexp.
  if (!(x > 0.0f)) return -128.0f;
  int e = 0;
  const float m = std::frexp(x, &e);
  // Exact at powers of two and linear between them. For 8, frexp gives m = 0.5 and e = 4, so the
  // result is 3; for 3, m = 0.75 and e = 2 give 1.5, where the true logarithm is about 1.585.
  return 2.0f * m + static_cast<float>(e) - 2.0f;
}

// ------------------------------------------------------------ creation ---

CDX9EffectDisplayList::CDX9EffectDisplayList(IMemoryAllocator* allocator, DisplayListItem* items,
                                             uint32_t capacity, DisplayListItem** buckets, uint32_t bucketCount)
    : register_(this), allocator_(allocator), items_(items), buckets_(buckets), bucketCount_(bucketCount) {
  refCount_ = 1;
  itemCapacity = capacity;
  std::memcpy(blendWords_, kDefaultEffectBlendWords, sizeof(blendWords_));
}

// Carves the list, its frame, items, commands, bucket heads and staging vertices, in that order,
// out of one zeroed block, so a single Free in Destroy returns them all. Returns null for refused
// arguments, an oversized total, or a failed block or vertex stream.
CDX9EffectDisplayList* CDX9EffectDisplayList::Create(uint32_t vertexCapacity, CDX9GraphicsDevice* device,
                                                     uint32_t bucketCount, uint32_t capacity,
                                                     IMemoryAllocator* allocator) {
  if (bucketCount == 0 || capacity == 0 || allocator == nullptr || device == nullptr) return nullptr;
  const uint64_t listBytes = Padded(sizeof(CDX9EffectDisplayList));
  const uint64_t frameBytes = Padded(sizeof(DisplayListFrame));
  const uint64_t itemBytes = Padded(uint64_t{capacity} * sizeof(DisplayListItem));
  const uint64_t commandBytes = Padded(uint64_t{capacity} * sizeof(FrameDrawCommand));
  const uint64_t bucketBytes = Padded(uint64_t{bucketCount} * sizeof(DisplayListItem*));
  const uint64_t vertexBytes = uint64_t{vertexCapacity} * kEffectVertexBytes;
  const uint64_t total = listBytes + frameBytes + itemBytes + commandBytes + bucketBytes + Padded(vertexBytes);
  // The sums are done in 64 bits, but the allocator and the device are handed 32-bit sizes, so
  // anything larger must be refused before the casts.
  if (total > UINT32_MAX || vertexBytes > UINT32_MAX) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(allocator->AllocZeroed(static_cast<uint32_t>(total), EffectAllocTag));
  if (block == nullptr) return nullptr;
  uint8_t* at = block + listBytes;
  auto* frame = new (at) DisplayListFrame{};
  at += frameBytes;
  auto* items = reinterpret_cast<DisplayListItem*>(at);
  at += itemBytes;
  auto* commands = reinterpret_cast<FrameDrawCommand*>(at);
  at += commandBytes;
  auto* buckets = reinterpret_cast<DisplayListItem**>(at);
  at += bucketBytes;
  auto* list = new (block) CDX9EffectDisplayList(allocator, items, capacity, buckets, bucketCount);
  list->frames_ = frame;
  list->device_ = device;
  frame->staging = at;
  frame->commands = commands;
  frame->commandCapacity = capacity;
  frame->camera.VertexWriterTable = VertexWriterTable;
  frame->camera.ShadingVariantMap = ShadingVariantMap;
  frame->vertexBuffer = device->CreateVertexStream(nullptr, static_cast<uint32_t>(vertexBytes), kVertexBufferKind);
  if (frame->vertexBuffer == nullptr) {
    // frames_ and device_ are already set, so teardown can run on this half-built list; Destroy
    // skips a frame whose vertexBuffer is null.
    list->Release();
    return nullptr;
  }
  frame->vertexBufferBytes = static_cast<uint32_t>(vertexBytes);
  return list;
}

// ---------------------------------------------- the frame, stepping side ---

bool CDX9EffectDisplayList::BeginFrame(uint32_t endCount, const S_CAMERA* cameraBlock) {
  {
    ScopedListLock hold(lock_);
    if (openCount_ != 0) return false;
  }
  // The frame last opened must be finished before the ring moves on, because its items and buckets
  // are shared and get reset below.
  WaitWhile(frames_[ringIndex_].state, DLF_FILLING, DLF_FILLING);
  ringIndex_ = (ringIndex_ + 1) % ringSize_;
  DisplayListFrame* frame = &frames_[ringIndex_];
  WaitWhile(frame->state, DLF_FILLING, DLF_DRAWING);
  frame->state.store(DLF_FILLING, std::memory_order_release);
  frame->commandCount = 0;
  std::memset(frame->camera.frameWords, 0, sizeof(frame->camera.frameWords));
  // With a null cameraBlock the block already held by this frame stays, and the matrices and depth
  // scale below are computed from it.
  if (cameraBlock != nullptr) std::memcpy(&frame->cameraBlock, cameraBlock, sizeof(S_CAMERA));
  frame->fog[4] = 0;  // fog mode: effect frames are drawn without fog
  frame->stencilOption = stencilOption;
  frame->stencilMask = stencilMask;
  MatrixInverseOrthonormal(&frame->camera.BillboardMatrix, &frame->cameraBlock.view);
  EffectRenderContext::SetCamera(&frame->camera, frame->cameraBlock.view);
  camera_.SetFromCameraBlock(&frame->cameraBlock);
  // Scales the logarithm so that the near-to-far range spans 1. With far / near = 1024 the scale
  // is 0.1.
  depthScale_ = 1.0f / DepthLog2(frame->cameraBlock.farPlane / frame->cameraBlock.nearPlane);
  highestBucket_ = 0;
  itemCount = 0;
  rejectedCount = 0;
  chain_ = nullptr;
  std::memset(static_cast<void*>(buckets_), 0, sizeof(DisplayListItem*) * bucketCount_);
  ScopedListLock hold(lock_);
  currentTag_ = nullptr;
  // Set last, after the buckets are cleared. It is the number of EndFrame calls that close this
  // frame and must be at least 1: with 0, EndFrame returns early, the state stays DLF_FILLING and
  // the next BeginFrame waits on it.
  openCount_ = endCount;
  return true;
}

// The tag travels through currentTag_ because the collector's Register takes only an item and a
// depth. There is one such field per list, so it holds for one object at a time.
void CDX9EffectDisplayList::CollectEffectObject(CEffectObject* object) {
  currentTag_ = object->GetTexContext();
  CollectEffectObjectWith(object, &register_);
}

// Only groups that are both started and drawn are collected. Emitters get camera_, so BeginFrame
// must have set it for this frame.
void CDX9EffectDisplayList::CollectEffectObjectWith(CEffectObject* object, IEffectEngine* collector) {
  for (uint32_t g = 0; g < object->GetGroupCount(); ++g) {
    CEffectContainer* group = object->GetGroup(g);
    if ((group->stateFlags & kEffectGroupStarted) == 0 || (group->displayFlags & kEffectGroupDrawn) == 0) continue;
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) group->GetEmitter(e)->Collect(collector, &camera_);
  }
}

// -------------------------------------------------------- registration ---

void CDX9EffectDisplayList::CEffectRegister::Register(void* item, float depth) {
  list_->Register(item, depth, list_->currentTag_);
}

void CDX9EffectDisplayList::Register(void* item, float depth, void* tag) {
  // Maps depth to 0 up to 1 on a log scale. With a scale of 0.1, a depth of 1/32 gives -5 * 0.1 +
  // 1 = 0.5, 1/1024 gives 0, and 1 gives 1, which the next test drops. That test is negated so NaN
  // is dropped too.
  const float d = DepthLog2(depth) * depthScale_ + 1.0f;
  if (!(d >= 0.0f && d < 1.0f)) return;
  ScopedListLock hold(lock_);
  uint32_t b = static_cast<uint32_t>(d * static_cast<float>(bucketCount_));
  if (b >= bucketCount_) b = bucketCount_ - 1;  // d just below 1 rounds up to the count
  DisplayListItem* slot;
  if (itemCount < itemCapacity) {
    slot = &items_[itemCount++];
    if (b > highestBucket_) highestBucket_ = b;
  } else {
    // Counts each in-range item that arrives when the list is full, whether it is turned away or
    // displaces another, so itemCount + rejectedCount is the full demand.
    ++rejectedCount;
    if (b >= highestBucket_) return;
    // The farthest item makes room.
    slot = buckets_[highestBucket_];
    // Unlinks the newest item of the highest bucket and reuses its slot. highestBucket_ must name
    // a filled bucket whenever the list is full, so it then steps down past empty ones, stopping
    // at b, which is filled next.
    buckets_[highestBucket_] = slot->next;
    while (highestBucket_ > b && buckets_[highestBucket_] == nullptr) --highestBucket_;
  }
  *slot = DisplayListItem{item, tag, buckets_[b], d};
  // Pushing at the head makes the newest item of a bucket come first in the chain.
  buckets_[b] = slot;
}

// ---------------------------------------------------- the end of a frame ---

DisplayListItem* CDX9EffectDisplayList::Chain() {
  DisplayListItem* head = nullptr;
  DisplayListItem* tail = nullptr;
  // Runs from the highest bucket down to 0, so larger depths come first. Testing before the
  // decrement lets the unsigned index reach 0 without wrapping: a highest bucket of 2 visits 2, 1,
  // 0.
  for (uint32_t b = highestBucket_ + 1; b-- > 0;) {
    for (DisplayListItem* item = buckets_[b]; item != nullptr;) {
      DisplayListItem* next = item->next;
      // The links are rewritten in place while the bucket heads stay as they were, so the chain
      // can be built only once per BeginFrame.
      item->next = nullptr;
      if (tail == nullptr) head = item;
      else tail->next = item;
      tail = item;
      item = next;
    }
  }
  return head;
}

// Each call counts one collector out, and only the last builds the draw list. Registration must be
// over by then, since the chain is walked without the lock.
void CDX9EffectDisplayList::EndFrame(EffectRenderContext* context) {
  {
    ScopedListLock hold(lock_);
    // Without an open frame there is nothing to close; counting down from
    // 0 would shut the list out of every later frame.
    if (openCount_ == 0 || --openCount_ != 0) return;
  }
  chain_ = Chain();
  // With a capacity of 100 and 130 in-range items this is 130, so the peak shows how large a
  // capacity would have held them all.
  const uint32_t demand = itemCount + rejectedCount;
  if (demand > peakItemDemand) peakItemDemand = demand;
  context->FrameBlend = frameBlend;
  DisplayListFrame* frame = CurrentFrame();
  BuildDrawList(context, chain_, frame, itemCapacity);
  if (frame->vertexCount > peakVertexCount) peakVertexCount = frame->vertexCount;
  // Publishes the commands and staging vertices: the wait in Draw sees this state only together
  // with everything written before it.
  frame->state.store(DLF_FINISHED, std::memory_order_release);
}

// ------------------------------------------------------------- drawing ---

void CDX9EffectDisplayList::WaitUntilFilled() { WaitWhile(CurrentFrame()->state, DLF_FILLING, DLF_FILLING); }

bool CDX9EffectDisplayList::Draw(EffectRenderContext* context, IEffectShader* shader, const void* argument) {
  DisplayListFrame* frame = CurrentFrame();
  WaitWhile(frame->state, DLF_FILLING, DLF_FILLING);
  if (frame->vertexBuffer != nullptr) {
    void* bytes = nullptr;
    frame->vertexBuffer->Lock(&bytes);
    if (bytes != nullptr) {
      const uint64_t wanted = uint64_t{frame->vertexCount} * kEffectVertexBytes;
      // The copy is capped at the buffer's size, so a vertex count beyond the capacity cannot
      // write past the locked memory.
      std::memcpy(bytes, frame->staging, wanted < frame->vertexBufferBytes ? wanted : frame->vertexBufferBytes);
      frame->vertexBuffer->Unlock();
    }
  }
  frame->state.store(DLF_DRAWING, std::memory_order_release);
  const bool drawn = EffectRenderContext::DrawFrame(context, frame, shader, argument, blendWords_);
  // Lets a BeginFrame that is waiting on DLF_DRAWING take this frame again.
  frame->state.store(DLF_FREE, std::memory_order_release);
  return drawn;
}

// --------------------------------------------------------- destruction ---

void CDX9EffectDisplayList::Destroy() {
  // The last reference is gone: a work channel holds one for each batch
  // it collects, so no collector can still end a frame, and waiting for a
  // frame being filled could only wait forever. The frame's buffer leaves
  // every stream it is bound to.
  for (uint32_t i = 0; i < ringSize_; ++i) {
    DisplayListFrame& frame = frames_[i];
    if (frame.vertexBuffer == nullptr) continue;
    for (uint32_t stream = 0; stream < 2; ++stream) {
      if (device_->GetStreamSource(stream) == frame.vertexBuffer) device_->SetStreamSource(stream, nullptr, 0, 0);
    }
    frame.vertexBuffer->Release();
    frame.vertexBuffer = nullptr;
    // Staging lies inside the list's own block, so it is only cleared here and goes with the Free
    // below.
    frame.staging = nullptr;
  }
  // Copied out first because the member is gone once the destructor has run. The list was built by
  // placement new, so it is destroyed explicitly and its memory handed back to the allocator.
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9EffectDisplayList();
  allocator->Free(this);
}

}  // namespace hxgl
