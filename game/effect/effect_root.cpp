#include "game/effect/effect_root.h"

#include <cstring>
#include <new>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/effect/effect_channel.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/render/frame/render_queue.h"

// Sections: handle cells, construction and the global root, scene memory,
// the engine system, scene start, scene end, lists and time.

namespace Effect {

SEffectRoot* g_pEffectRoot = nullptr;

namespace {

// Every object of every chain, and every retired one, destroyed; the
// chains and the pending list empty. The objects' engine objects live in
// the block arena and point at the engine system: they must go before
// either is reset or released. The channels must be gone already: no
// worker may still hold an object.
void DestroyAllObjects(SEffectRoot* root) {
  root->ClearChannelFlags();
  for (int32_t id = 0; id <= kMaxEffectId; ++id) root->DestroyEffectsOfId(id);
  root->pendingHead = nullptr;
}

void DropChannels(SEffectRoot* root) {
  for (hxgl::CEffectChannel*& channel : root->channels) ReleaseAndClear(&channel);
}

}  // namespace

// ------------------------------------------------------------ handle cells ---

void EffectHandleTable::Reset() {
  for (uint32_t i = 0; i < kHandleCellCount; ++i) {
    cells_[i] = kNoEffectHandle;
    fifo_[i] = static_cast<uint16_t>(i);
  }
  first_ = 0;
  count_ = kHandleCellCount;
}

uint32_t* EffectHandleTable::Take() {
  if (count_ == 0) return nullptr;
  uint32_t* cell = &cells_[fifo_[first_]];
  first_ = (first_ + 1) % kHandleCellCount;
  --count_;
  *cell = kNoEffectHandle;
  return cell;
}

void EffectHandleTable::Give(uint32_t* cell) {
  if (cell < cells_ || cell >= cells_ + kHandleCellCount || count_ == kHandleCellCount) return;
  *cell = kNoEffectHandle;
  fifo_[(first_ + count_) % kHandleCellCount] = static_cast<uint16_t>(cell - cells_);
  ++count_;
}

// ------------------------------------------- construction and the global root ---

SEffectRoot::SEffectRoot() {
  resources.effectHeap = &effectHeap;
  ClearDrawIds();
  blocks.SetBlockSize(CEffFixedSizeAllocator::kSceneBlockSize);
}

// Members go in reverse order: cameras, slot heaps, block allocator, effect
// heap, queues B and A, the managers, the texture context helper.
SEffectRoot::~SEffectRoot() = default;

SEffectRoot* CreateEffectRoot() {
  if (g_pEffectRoot != nullptr) return g_pEffectRoot;
  g_pEffectRoot = NewOnProgramHeap<SEffectRoot>();
  return g_pEffectRoot;
}

void DestroyEffectRoot() {
  SEffectRoot* root = g_pEffectRoot;
  if (root != nullptr) {
    // What a scene left behind goes first: objects, channels, the engine
    // system and the arenas it lives in.
    root->ResetAll();
    root->ReleaseResources();
    root->ReleaseEngine();
    root->ReleaseTables();
    DeleteOnProgramHeap(root);
  }
  g_pEffectRoot = nullptr;
}

bool HasEffectRoot() { return g_pEffectRoot != nullptr; }

void SetUpEffectRoot() {
  if (g_pEffectRoot != nullptr) g_pEffectRoot->SetUp();
}

void ResetEffectRoot() {
  if (g_pEffectRoot != nullptr) g_pEffectRoot->ResetAll();
}

void ReleaseEffectEngine() {
  if (g_pEffectRoot != nullptr) g_pEffectRoot->ReleaseEngine();
}

void ClearWorkChannelFlags() {
  if (g_pEffectRoot == nullptr) return;
  g_pEffectRoot->WaitChannelsIdle();
  g_pEffectRoot->ClearChannelFlags();
}

bool IsEffectIdClassB(int32_t id) {
  return id == 1459 || id == 1460 || (id >= 1477 && id <= 1496) || (id >= 1608 && id <= 1610) || id == 1620 ||
         id == 2089;
}

// ------------------------------------------------------------ scene memory ---

void SEffectRoot::SetUp() {
  SetUpMemory();
  CreateEngineSystem();
  const hxgl::S_VECTOR4 eye{0.0f, 0.0f, -500.0f, 1.0f};
  const hxgl::S_VECTOR4 target{0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  for (hxgl::CCamera& camera : cameras) camera.Setup(eye, target, up, 0.0f, 0.6981317f, 15.0f, 2000.0f, 1.7777778f, 0.0f);
  flags &= ~ERF_SET_UP_PENDING;
}

bool SEffectRoot::SetUpMemory() {
  CBlockHeap& heap = GetProgramHeap().heap;
  // A second set-up without a release keeps what the first took.
  if (heapArena == nullptr) {
    void* arena = heap.AllocAligned(kEffectHeapArenaBytes, 16);
    if (arena == nullptr) return false;
    if (!hxgl::InitBinnedHeap(arena, hxgl::CMemoryAllocator::kAlignmentShift, &effectHeap, kEffectHeapBytes,
                              hxgl::CMemoryAllocator::kBinShift, hxgl::CMemoryAllocator::kBinCount)) {
      heap.Free(arena);
      return false;
    }
    heapArena = arena;
  }
  if (blockArena == nullptr) {
    void* arena = heap.AllocAligned(kBlockArenaBytes, 16);
    if (arena == nullptr) return false;
    blockArena = arena;
    blocks.SetBlockSize(CEffFixedSizeAllocator::kSceneBlockSize);
    blocks.SetArena(arena, CEffFixedSizeAllocator::kSceneArenaBytes);
  }
  packs.SetUpSlots();
  return true;
}

bool SEffectRoot::ReleaseMemory() {
  // Effect data, meshes and the effect shader live in the arenas given
  // back here.
  resources.ReleaseEffectShader();
  resources.UnloadEventEffectSet();
  resources.ReleaseCommonEffectMesh();
  resources.UnloadEffectRange(kMaxEffectId, 0);
  packs.ReleaseSlots();
  CBlockHeap& heap = GetProgramHeap().heap;
  blocks.SetArena(nullptr, 0);
  if (blockArena != nullptr) heap.Free(blockArena);
  blockArena = nullptr;
  effectHeap.Detach();
  if (heapArena != nullptr) heap.Free(heapArena);
  heapArena = nullptr;
  return true;
}

// ------------------------------------------------------- the engine system ---

bool SEffectRoot::CreateEngineSystem() {
  static bool heapSizeSet = false;
  if (!heapSizeSet) {
    hxgl::SetEffectHeapSize(kEngineEffectHeapBytes);
    heapSizeSet = true;
  }
  if (engineSystem != nullptr) return true;
  if (heapArena == nullptr) return false;
  RenderLockScope renderLock;
  engineSystem = hxgl::CEffectSystem::Create(hxgl::GetGraphicsDevice(), &effectHeap);
  return engineSystem != nullptr;
}

void SEffectRoot::ReleaseEngine() {
  // Objects point at the system's camera and heap and live in the block
  // arena; the channels hold the system: all go before it.
  DropChannels(this);
  DestroyAllObjects(this);
  queueA.Reset();
  queueB.Reset();
  resources.ReleaseTextures(true);
  ReleaseAndClear(&engineSystem);
  ReleaseMemory();
}

// ------------------------------------------------------------- scene start ---

void SEffectRoot::BeginScene() {
  StartScene();
  flags |= ERF_SCENE_RUNNING;
}

void SEffectRoot::StartScene() {
  // A start without the end of the scene before: its channels stop first,
  // then its objects go, before the blocks they live in are zeroed.
  DropChannels(this);
  DestroyAllObjects(this);
  pendingHead = nullptr;
  renderTargetByte = 0;
  renderTarget = -1;
  CreateWorkChannels();
  CreateDrawResources();
  blocks.Reset();
  resources.CreateMainTextureList();
  ResetObjectLists();
  packs.ResetOwnerTables();
  resources.ResetStagePackUseCounts();
  std::memset(drawReady, 0, sizeof(drawReady));
  actionManager.ResetAll();
  stageManager.ClearWhenIdle(GetEffectServices().applicationBusy());
  weatherManager.ClearGroups();
  queueA.Reset();
  queueB.Reset();
  ScreenDrawIds.count = 0;
  drawByte = 0;
  updatePhase = EUP_OUTSIDE;
}

bool SEffectRoot::CreateWorkChannels() {
  if (engineSystem == nullptr) return false;
  for (hxgl::CEffectChannel*& channel : channels) {
    if (channel != nullptr) continue;
    channel = hxgl::CEffectChannel::Create(engineSystem, &effectHeap, kWorkChannelCapacity,
                                           hxgl::GetEffectObjectChannelServices());
    if (channel == nullptr) return false;
    if (!channel->StartWorker(kWorkChannelPriority)) {
      ReleaseAndClear(&channel);
      return false;
    }
  }
  return true;
}

bool SEffectRoot::CreateDrawResources() {
  RenderQueue* queue = GetRenderQueue();
  if (queue != nullptr && engineSystem != nullptr) {
    queue->CreateEffectBuffers(hxgl::GetGraphicsDevice(), kEffectListCapacities,
                               GetGameModeState()->flagsB.load(std::memory_order_relaxed));
  }
  if (lock == nullptr) lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  return true;
}

// --------------------------------------------------------------- scene end ---

void SEffectRoot::ResetAll() {
  actionManager.ResetEntries();
  stageManager.ResetEntries();
  RenderQueue* queue = GetRenderQueue();
  if (lock != nullptr) {
    lock->Enter();
    if (queue != nullptr) queue->WaitBuffersIdle();
    lock->Leave();
    ReleaseAndClear(&lock);
  }
  if (queue != nullptr) queue->ReleaseEffectBuffers();
  // Objects still in a work channel may be advanced by its worker right now:
  // they are left alone until the channels have stopped.
  for (CNormalEffectObject* head : chainHeads) {
    for (CNormalEffectObject* object = head; object != nullptr; object = object->nextInChain) ResetEffectObject(object);
  }
  flags &= ~ERF_DATA_LOADED;
  DropChannels(this);
  // The block arena is zeroed below and the engine objects live in it: the
  // objects cannot stay in their chains for reuse.
  DestroyAllObjects(this);
  queueA.Reset();
  queueB.Reset();
  ResetObjectLists();
  packs.ResetOwnerTables();
  resources.ResetStagePackUseCounts();
  blocks.Reset();
  updatePhase = EUP_OUTSIDE;
}

void SEffectRoot::ClearChannelFlags() {
  for (CNormalEffectObject* head : chainHeads) {
    for (CNormalEffectObject* object = head; object != nullptr; object = object->nextInChain) {
      object->ClearChannelFlag();
    }
  }
  CNormalEffectObject* retired = retiredHead;
  retiredHead = nullptr;
  while (retired != nullptr) {
    CNormalEffectObject* next = retired->nextInChain;
    retired->nextInChain = nullptr;
    retired->ClearChannelFlag();
    DestroyEffectObject(retired);
    retired = next;
  }
}

void SEffectRoot::ReleaseTables() { resources.ReleaseTables(); }

// ---------------------------------------------------------- lists and time ---

bool SEffectRoot::ResetObjectLists() {
  attachedHead = nullptr;
  attachedTail = nullptr;
  for (CNormalEffectObject*& head : chainHeads) head = nullptr;
  ClearDrawIds();
  std::memset(drawReady, 0, sizeof(drawReady));
  drawWords[0] = drawWords[1] = 0;
  return true;
}

float SEffectRoot::LatchTimeStep() {
  const float seconds = timeStep / 60.0f;
  // Ticks are 0 until the frame rate is first set: a frame is one tick then.
  const int32_t ticks = GetCurrentTicksPerFrame();
  timeStep = static_cast<float>(ticks < 1 ? 1 : ticks) * GetEffectServices().gameTimeScale();
  return seconds;
}

void SEffectRoot::LinkAttached(CNormalEffectObject* object) {
  if (object == nullptr) return;
  if (object->nextAttached != nullptr || object->previousAttached != nullptr || attachedHead == object) return;
  object->previousAttached = attachedTail;
  object->nextAttached = nullptr;
  if (attachedTail != nullptr) {
    attachedTail->nextAttached = object;
  } else {
    attachedHead = object;
  }
  attachedTail = object;
}

void SEffectRoot::UnlinkAttached(CNormalEffectObject* object) {
  if (object == nullptr) return;
  if (object->nextAttached == nullptr && object->previousAttached == nullptr && attachedHead != object) return;
  CNormalEffectObject* next = object->nextAttached;
  CNormalEffectObject* previous = object->previousAttached;
  if (previous != nullptr) previous->nextAttached = next;
  if (next != nullptr) next->previousAttached = previous;
  if (attachedHead == object) attachedHead = next;
  if (attachedTail == object) attachedTail = previous;
  object->nextAttached = nullptr;
  object->previousAttached = nullptr;
}

}  // namespace Effect
