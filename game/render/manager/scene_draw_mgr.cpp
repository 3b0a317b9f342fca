/*
 * Draws the shadow-map pass and owns the memory, shaders and coordinators behind it. After
 * CreateSceneDrawMgr, CreateDrawResources sets up the work area and allocator, and
 * LoadRenderShaderFile puts the caster shaders in the shared shader slot table. DrawShadowPass
 * reads the frame block being drawn, opens the mapper's cascades in turn, runs the actor and stage
 * display lists into them and puts the device states back. The slot table can be cleared apart
 * from this manager, so shader entries keep their own references and check their slot before using
 * it. Release takes the shaders first, then the resources, then the coordinators.
 */
#include "game/render/manager/scene_draw_mgr.h"

#include <cstring>
#include <new>

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_map_shader.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/gfx/tree_shader_parameters.h"
#include "engine/scene/scene.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/prim_draw_run.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/shadow_views.h"
#include "pf/gfx.h"

namespace {

SceneDrawMgr* g_sceneDrawMgr = nullptr;

// The process-wide number of shadow views the casters are collected for.
uint32_t g_shadowViewCount = 0;

constexpr uint32_t kShadowBlendWord = 0x554400;

void ResetCascadeDistances(SceneDrawMgr* manager) {
  for (uint32_t v = 0; v < kShadowViews; ++v) {
    for (uint32_t b = 0; b < kShadowFrameBlocks; ++b) {
      manager->cascadeNear[v][b] = kDefaultCascadeNear;
      manager->cascadeFar[v][b] = kDefaultCascadeFar;
    }
  }
}

// The shader state manager takes new cascade distances only when they
// differ from its own.
void SyncCascadeDistances(hxgl::CShaderStateManager* states, float nearDistance, float farDistance) {
  if (states == nullptr) return;
  if (states->CascadeNear() != nearDistance || states->CascadeFar() != farDistance) {
    states->SetCascadeDistances(nearDistance, farDistance);
  }
}

// The shadow pass's device states: the defaults, then depth-only caster
// drawing with every colour channel writable and clockwise culling.
void SetShadowPassStates(hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr) return;
  device->SetDefaultStates();
  device->SetDepthFunc(hxgl::COMPARE_LESS_EQUAL);
  device->SetStencilFunc(hxgl::COMPARE_ALWAYS, 0, 0xffffffffu);
  device->SetAlphaBlendEnable(0, false);
  device->SetAlphaTestCached(false);
  device->SetColorWriteEnable(0, true, true);
  device->SetZWriteEnable(true);
  device->SetZEnable(true);
  device->SetScissorEnable(false);
  device->SetStencilEnable(false);
  device->SetBlendState(kShadowBlendWord);
  device->SetAlphaFunc(hxgl::COMPARE_GREATER, 0);
  device->SetStencilOps(0, 0, 0);
  device->SetStencilWriteMask(0xffffffffu);
  device->SetCullMode(2);
}

// The actor cloth casters' strided run: each entry's shader from the
// scene's rows, drawn with the cloth kind's per-entry draw over the palette
// copies their lists were filled with.
void RunClothShadowCasters(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                           uint32_t pass) {
  RunPrimEntries(context, entries, count, pass, false, &DrawClothSnapshotPrimEntry);
}

// A shadow coordinator's two windows drawn with `draw`: no alpha test and
// no blending in either; the cull mode by the coordinator's cull bytes.
void DrawShadowCoordinatorSets(const CSceneCoordinatorTemplate& set, hxgl::CScene* scene,
                               hxgl::CDX9GraphicsDevice* device, PrimEntryDrawFn draw) {
  if (set.entries == nullptr) return;
  // Entries lie in one array, opaque ones first, and each kind draws only a window of its part.
  // With opaqueTotal 10 and translucentFirst 3 the translucent run starts at entry 13. Without a
  // device the state calls are skipped and the runs are still drawn.
  const uint32_t opaque = set.OpaqueWindow();
  if (opaque > 0) {
    if (device != nullptr) {
      device->SetAlphaTestCached(false);
      device->SetAlphaBlendEnable(0, false);
      device->SetCullMode(set.cullOpaque != 0 ? pf::gfx::kCullClockwise : pf::gfx::kCullNone);
    }
    hxgl::S_SG_PRIMSET drawState{};
    drawState.pass = 0;
    CSceneCoordinatorTemplate::DrawRun(scene, set.entries + set.opaqueFirst, opaque, &drawState, draw);
  }
  const uint32_t translucent = set.TranslucentWindow();
  if (translucent > 0) {
    if (device != nullptr) {
      device->SetAlphaTestCached(false);
      device->SetAlphaBlendEnable(0, false);
      // A set keepCull leaves the cull mode as it stands, which is the opaque window's choice if
      // that window was drawn.
      if (set.keepCull == 0) device->SetCullMode(pf::gfx::kCullClockwise);
    }
    hxgl::S_SG_PRIMSET drawState{};
    drawState.pass = 1;
    CSceneCoordinatorTemplate::DrawRun(scene, set.entries + set.opaqueTotal + set.translucentFirst, translucent,
                                       &drawState, draw);
  }
}

}  // namespace

CActShadowSceneCoordinator::CActShadowSceneCoordinator() {
  state = kCoordinatorClosed;
  // With these two bytes both windows are drawn with clockwise culling until an owner changes
  // them.
  keepCull = 0;
  cullOpaque = 1;
}

void CActShadowSceneCoordinator::DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) {
  DrawShadowCoordinatorSets(*this, scene, device, &DrawClothPrimEntry);
}

CStgShadowSceneCoordinator::CStgShadowSceneCoordinator() {
  state = kCoordinatorClosed;
  keepCull = 0;
  cullOpaque = 1;
}

void CStgShadowSceneCoordinator::DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) {
  DrawShadowCoordinatorSets(*this, scene, device, &DrawStagePrimEntry);
}

SceneDrawMgr::SceneDrawMgr() {
  for (uint32_t v = 0; v < kShadowViews; ++v) {
    viewCascade[v][0] = kDefaultCascadeNear;
    viewCascade[v][1] = kDefaultCascadeFar;
  }
}

// ------------------------------------------------------------ the object

SceneDrawMgr* GetSceneDrawMgr() { return g_sceneDrawMgr; }

SceneDrawMgr* CreateSceneDrawMgr() {
  if (g_sceneDrawMgr != nullptr) return g_sceneDrawMgr;
  void* block = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(SceneDrawMgr)));
  if (block == nullptr) return nullptr;
  g_sceneDrawMgr = new (block) SceneDrawMgr();
  return g_sceneDrawMgr;
}

void DestroySceneDrawMgr() {
  SceneDrawMgr* manager = g_sceneDrawMgr;
  if (manager == nullptr) return;
  // The shaders must go before Release, which frees the record that holds them without releasing
  // any shader. The destructor and the heap free come last, as the steps before still read the
  // manager.
  ReleaseShadowMapShaders(manager);
  SceneDrawMgrOps::Release(manager);
  SceneCoordinators::Destroy(manager);
  g_sceneDrawMgr = nullptr;
  manager->~SceneDrawMgr();
  GetProgramHeap().heap.Free(manager);
}

void SceneDrawMgrOps::CreateDrawResources(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  // The work area, allocator and shadow-shader record are made only when missing, so a second call
  // keeps them, while the cascade and depth values below return to their defaults. A failed
  // allocation leaves its pointer null and the set-up goes on.
  CBlockHeap& heap = GetProgramHeap().heap;
  // 1. The work area and the binned allocator over it.
  if (manager->workArea == nullptr) manager->workArea = heap.AllocAligned(kShadowWorkAreaBytes, 16);
  if (manager->allocator == nullptr) {
    if (void* block = heap.AllocObject(static_cast<uint32_t>(sizeof(hxgl::CMemoryAllocator)))) {
      manager->allocator = new (block) hxgl::CMemoryAllocator();
    }
  }
  if (manager->allocator != nullptr && manager->workArea != nullptr && !manager->allocator->IsSetUp()) {
    // The work area is 16-aligned, so adding 79 and rounding down moves the start by 64 bytes:
    // base 4096 gives 4175, then 4160. base - first wraps in unsigned arithmetic and adding the
    // usable size brings it back, which leaves that size less 64, rounded down to 16.
    const uintptr_t base = reinterpret_cast<uintptr_t>(manager->workArea);
    const uintptr_t first = (base + 79) & ~uintptr_t{15};
    const uint32_t usable = static_cast<uint32_t>((base - first + kShadowWorkUsableBytes) & ~uintptr_t{15});
    manager->allocator->InitOver(reinterpret_cast<void*>(first), usable);
    manager->allocator->Reset();
  }
  // 2. The shader state manager, made here when none exists.
  hxgl::CShaderStateManager* states = hxgl::CShaderStateManager::Current();
  // Ownership is recorded only for a state manager made here, so Release does not drop one that
  // belongs to someone else.
  if (states == nullptr) {
    states = hxgl::CShaderStateManager::GetOrCreate(hxgl::GetGraphicsDevice(), nullptr);
    if (states != nullptr) manager->ownsStateManager = 1;
  }
  SyncCascadeDistances(states, kDefaultCascadeNear, kDefaultCascadeFar);
  // 3, 4.
  g_shadowViewCount = kShadowViews;
  // Release gives the command buffer back to the manager's allocator, so the allocator has to be
  // set up before this step.
  CreateShadowCommandBuffer(manager);
  InitShadowCoordinators(manager);
  // 5. The far value and the frustum of camera slot 0.
  if (RenderMgr* renderMgr = GetRenderMgr()) {
    // This reads camera slot 0 as it is now, so the slot needs its lens first (CreatePassResources
    // sets it). Without a render manager both values stay as they were.
    manager->shadowFar = renderMgr->cameraSlots[0].params.farPlane;
    BuildShadowFrustum(&manager->shadowFrustum, renderMgr->cameraSlots[0].params, manager, 0);
  }
  // 6-8.
  manager->drawCount = 0;
  for (hxgl::S_MATRIX44& m : manager->cascadeMatrices) SetIdentity(&m);
  for (uint32_t v = 0; v < kShadowViews; ++v) {
    manager->depthScale[v] = 1.0f;
    manager->depthBias[v] = 0.0015f;
    manager->shadowParam[v] = 0.01f;
    manager->shadowKind[v] = 4;
  }
  ResetCascadeDistances(manager);
  std::memset(manager->scratch, 0, sizeof manager->scratch);
  // 9. The shadow-shader record.
  if (manager->shadowShaders == nullptr) {
    if (void* block = heap.AllocObject(static_cast<uint32_t>(sizeof(ShadowShaderRecord)))) {
      manager->shadowShaders = new (block) ShadowShaderRecord();
    }
  }
}

void SceneDrawMgrOps::Release(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  CBlockHeap& heap = GetProgramHeap().heap;
  ReleaseShadowTargets(manager);
  if (manager->shadowShaders != nullptr) {
    heap.Free(manager->shadowShaders);
    manager->shadowShaders = nullptr;
  }
  ReleaseShadowCoordinatorBlocks(manager);
  if (manager->allocator != nullptr && manager->commandBase != nullptr) {
    // commandBase points one element past the start of its block, so the block to free begins at
    // commandBase - 1. This has to come before the allocator is detached below.
    manager->allocator->Free(manager->commandBase - 1);
  }
  manager->commandBase = nullptr;
  manager->commandUsed = 0;
  manager->commandCapacity = 0;
  if (manager->ownsStateManager != 0) {
    if (hxgl::CShaderStateManager* states = hxgl::CShaderStateManager::Current()) states->Release();
    manager->ownsStateManager = 0;
  }
  // Takes off the mapper that DrawShadowPass leaves on the scene.
  if (hxgl::CScene* scene = RenderScene()) hxgl::SetSceneShadowMapper(scene, nullptr);
  if (manager->allocator != nullptr) {
    // The allocator works inside the work area, so it is detached and destroyed before that memory
    // is freed. It was built in place, hence the explicit destructor call.
    manager->allocator->Detach();
    manager->allocator->~CMemoryAllocator();
    heap.Free(manager->allocator);
    manager->allocator = nullptr;
  }
  if (manager->workArea != nullptr) {
    heap.Free(manager->workArea);
    manager->workArea = nullptr;
  }
}

void SceneCoordinators::Destroy(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  for (int32_t i = static_cast<int32_t>(kShadowViews * kShadowCascades) - 1; i >= 0; --i) {
    manager->stageShadowCoordinators[i].Release();
  }
  for (int32_t i = static_cast<int32_t>(kShadowViews * kShadowCascades) - 1; i >= 0; --i) {
    manager->actorShadowCoordinators[i].Release();
  }
  ReleaseShadowTextureSet(manager, 0);
  ReleaseShadowTextureSet(manager, 1);
}

// ---------------------------------------------------- shadow-map shaders

bool ReadRenderShaderSubFile(const uint8_t* file, uint32_t size, uint32_t k, uint32_t* offset, uint32_t* bytes) {
  if (file == nullptr || offset == nullptr || bytes == nullptr) return false;
  // The file starts with a 4-byte count, then 8 bytes per sub-file: offset and length. For k = 2
  // the offset is at byte 20, the length at 24, and the table must reach byte 28. The sum is
  // 64-bit so that a huge k cannot wrap it.
  const uint64_t tableEnd = 4 + 8 * (uint64_t{k} + 1);
  if (tableEnd > size) return false;
  uint32_t count = 0;
  std::memcpy(&count, file, 4);
  if (k >= count) return false;
  uint32_t at = 0;
  uint32_t length = 0;
  std::memcpy(&at, file + 4 + 8 * k, 4);
  std::memcpy(&length, file + 8 + 8 * k, 4);
  // An empty sub-file is refused. The end is summed in 64 bits: offset 0xfffffff0 with length 0x20
  // would wrap to 0x10 in 32 bits and pass the size test. The outputs are written only after this
  // point, so a failure leaves them untouched.
  if (length == 0 || uint64_t{at} + length > size) return false;
  *offset = at;
  *bytes = length;
  return true;
}

bool LoadShadowMapShaderEntry(ShadowShaderEntry* entry, int32_t index, const uint8_t* blob, uint32_t size) {
  if (entry == nullptr || entry->shader != nullptr) return false;
  entry->index = index;
  RenderQueue* queue = GetRenderQueue();
  hxgl::CShadowMapper* mapper = queue != nullptr ? queue->GetShadowMapper(queue->GetWriteIndex()) : nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  hxgl::CShader* shader = index == kTreeShadowShaderIndex
                              ? hxgl::CreateTreeShadowMapShader(blob, size, device, mapper, false)
                              : hxgl::CreateShadowMapShader(blob, size, device, mapper, false);
  if (shader == nullptr) return false;
  // The table answers kShaderSlotCount when it is full. On success the reference from creation
  // belongs to the slot.
  const int32_t slot = GetShaderSlotTable().AddShader(index, shader);
  if (slot == kShaderSlotCount) {
    // A full table keeps no slot for it: the entry holds no shader either.
    shader->Release();
    return false;
  }
  // The slot keeps a reference of its own: a table cleared with the pass
  // resources drops only that one and the entry's stays valid.
  shader->AddRef();
  entry->shader = shader;
  entry->slot = slot;
  return true;
}

bool LoadRenderShaderFrom(SceneDrawMgr* manager, const uint8_t* file, uint32_t size) {
  if (manager == nullptr || manager->shadowShaders == nullptr) return false;
  ShadowShaderRecord* record = manager->shadowShaders;
  uint32_t offsets[kShadowShaderCount] = {};
  uint32_t sizes[kShadowShaderCount] = {};
  // Every sub-file is checked before the first shader is made, so a file that fails the bounds
  // tests changes no entry.
  for (uint32_t k = 0; k < kShadowShaderCount; ++k) {
    if (!ReadRenderShaderSubFile(file, size, k, &offsets[k], &sizes[k])) return false;
  }
  ShaderSlotTable& table = GetShaderSlotTable();
  for (uint32_t k = 0; k < kShadowShaderCount; ++k) {
    ShadowShaderEntry& entry = record->entries[k];
    if (entry.shader == nullptr) {
      // A failure here does not stop the others or change the result; the entry keeps a null
      // shader and is tried again at the next load.
      LoadShadowMapShaderEntry(&entry, kShadowShaderIndices[k], file + offsets[k], sizes[k]);
      continue;
    }
    // A loaded entry whose slot went with the pass resources (a second
    // set-up on a live render manager) takes a slot in the new table.
    if (table.GetShader(entry.slot) == entry.shader) continue;
    const int32_t slot = table.AddShader(entry.index, entry.shader);
    if (slot == kShaderSlotCount) {
      entry.slot = -1;
      continue;
    }
    entry.shader->AddRef();
    entry.slot = slot;
  }
  return true;
}

void LoadRenderShaderFile(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  WholeLinkDataFile file(kRenderShaderFile);
  if (file.data() == nullptr) return;
  // The bytes belong to the local file object, so the shaders have to be made before this function
  // returns.
  LoadRenderShaderFrom(manager, file.data(), file.size());
}

void ReleaseShaderEntry(ShadowShaderEntry* entry) {
  if (entry == nullptr) return;
  if (entry->shader != nullptr) {
    ShaderSlotTable& table = GetShaderSlotTable();
    // The scene's current shader is ended first, so that the scene is not still using this one
    // when its last reference goes.
    hxgl::EndSceneCurrentShader(table.scene);
    // The slot holds its own reference: it goes with the slot, and the
    // entry drops its own below.
    if (table.GetShader(entry->slot) == entry->shader) table.RemoveShader(entry->slot, true);
    entry->shader->Release();
    entry->shader = nullptr;
    entry->slot = -1;
  }
  entry->index = -1;
}

void BindShaderEntry(const ShadowShaderEntry* entry) {
  if (entry == nullptr || entry->shader == nullptr) return;
  ShaderSlotTable& table = GetShaderSlotTable();
  // A slot the entry lost to a cleared table may hold someone else's.
  if (table.GetShader(entry->slot) == entry->shader) table.BindSlot(entry->slot);
}

void ReleaseShadowMapShaders(SceneDrawMgr* manager) {
  if (manager == nullptr || manager->shadowShaders == nullptr) return;
  for (ShadowShaderEntry& entry : manager->shadowShaders->entries) ReleaseShaderEntry(&entry);
}

void BindShadowMapShaders(SceneDrawMgr* manager) {
  if (manager == nullptr || manager->shadowShaders == nullptr) return;
  for (const ShadowShaderEntry& entry : manager->shadowShaders->entries) BindShaderEntry(&entry);
}

void SetShadowsOnFromSettings(SceneDrawMgr* manager) {
  if (manager == nullptr) return;
  // The setting is inverted: 0 turns shadows on and every other value turns them off.
  manager->shadowsOn = GetRenderFrameServices().shadowSetting() == 0 ? 1 : 0;
}

void UpdateTreeShadowParams(const hxgl::S_TREE_PARAMS& params, SceneDrawMgr* manager) {
  if (manager == nullptr || manager->shadowShaders == nullptr) return;
  for (const ShadowShaderEntry& entry : manager->shadowShaders->entries) {
    // Only the tree shader takes these parameters; they are stored in the shader's own block, and
    // a shader without one is passed over.
    if (entry.index != kTreeShadowShaderIndex || entry.shader == nullptr) continue;
    if (entry.shader->ownBlock != nullptr) hxgl::StoreTreeParams(entry.shader->ownBlock, params);
  }
}

// ------------------------------------------------------------ shadow pass

bool BeginShadowCascade(uint32_t cascade, SceneDrawMgr* manager, hxgl::CShadowMapper* mapper) {
  if (manager == nullptr || cascade >= kShadowCascades) return false;
  hxgl::CScene* scene = RenderScene();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  SetShadowPassStates(device);
  // On failure the cascade is released here, so the caller must release only after a true result.
  if (!hxgl::BeginSceneShadowCascade(scene, mapper, cascade)) {
    hxgl::ReleaseSceneShadowCascade(scene);
    return false;
  }
  if (hxgl::CShaderStateManager* states = hxgl::CShaderStateManager::Current()) {
    // Copied after the cascade has begun, while the state manager holds this cascade's matrix.
    // There is one matrix per cascade and not per view, so the pass of another view overwrites it.
    std::memcpy(&manager->cascadeMatrices[cascade], states->ShadowMatrix(), sizeof(hxgl::S_MATRIX44));
  }
  if (device != nullptr) device->SetColorWriteEnable(0, true, true);
  return true;
}

void ReleaseSceneCascade() { hxgl::ReleaseSceneShadowCascade(RenderScene()); }

bool SceneDrawMgrOps::DrawShadowPass(SceneDrawMgr* manager, uint32_t view) {
  RenderQueue* queue = GetRenderQueue();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (manager == nullptr || queue == nullptr || device == nullptr || view >= kShadowViews) return false;
  const uint32_t block = queue->GetReadIndex();
  // 1.
  hxgl::S_DX9_GD_RENDER_STATE_SET saved;
  // Saved before the first state change and put back at the end; past this point no path returns
  // early, so the caller's states come back.
  device->GetRenderStateSet(&saved);
  device->SetDefaultStates();
  BindShadowMapShaders(manager);
  // 2.
  SyncCascadeDistances(hxgl::CShaderStateManager::Current(), manager->cascadeNear[view][block],
                       manager->cascadeFar[view][block]);
  // 3.
  hxgl::CShadowMapper* mapper = queue->GetShadowMapper(block);
  hxgl::CScene* scene = RenderScene();
  // The mapper, null or not, stays bound to the scene after the pass until
  // DropRenderSceneShadowMapper or Release takes it off.
  hxgl::SetSceneShadowMapper(scene, mapper);
  bool drawn = false;
  if (mapper != nullptr) {
    UploadShadowBias(mapper, manager->depthScale[view].load(std::memory_order_relaxed),
                     manager->depthBias[view].load(std::memory_order_relaxed));
    // 4. The full-height byte as block R's cameras were copied: the live
    // camera slots belong to the stepping thread.
    const bool anyFullHeight = queue->GetFullHeight(block) != 0;
    // With casters off the cascades are still opened and closed, and the pass can still report
    // true.
    const bool castersOn = anyFullHeight && !GetRenderFrameServices().currentScreenFlag(kSystemFlagNoShadowCasters);
    // The smaller count wins, so a mapper with more cascades cannot index past the manager's
    // matrices or the list slots.
    const uint32_t cascades = mapper->cascadeCount < kShadowCascades ? mapper->cascadeCount : kShadowCascades;
    PrimDrawContext clothContext;
    clothContext.device = device;
    clothContext.shaders = &GetShaderSlotTable();
    clothContext.stridedRun = &RunClothShadowCasters;
    PrimDrawContext stageContext;
    stageContext.device = device;
    stageContext.shaders = &GetShaderSlotTable();
    stageContext.stridedRun = &RunStagePrims;
    for (uint32_t c = 0; c < cascades; ++c) {
      // A cascade that failed to open was already released, so it is skipped without a second
      // release.
      if (!BeginShadowCascade(c, manager, mapper)) continue;
      if (castersOn) {
        UploadShadowBias(mapper, manager->depthScale[view].load(std::memory_order_relaxed),
                     manager->depthBias[view].load(std::memory_order_relaxed));
        // Each cascade has its own list: cascade 1 reads list slot kActorShadowListSlot + 1, and
        // stage casters follow the same rule from their base.
        if (SDisplayList* list = queue->GetDisplayList(view, kActorShadowListSlot + c)) {
          list->DrawOpaqueAndTranslucent(block, clothContext);
        }
        if (SDisplayList* list = queue->GetDisplayList(view, kStageShadowListSlot + c)) {
          list->DrawOpaqueAndTranslucent(block, stageContext);
        }
      }
      hxgl::ReleaseSceneShadowCascade(scene);
      drawn = true;
    }
  }
  // 5.
  manager->cascadeNear[view][block] = kDefaultCascadeNear;
  manager->cascadeFar[view][block] = kDefaultCascadeFar;
  device->ApplyRenderStateSet(&saved);
  return drawn;
}
