// The post-effect manager.
//
// Sections: 1. the pfx manager  2. the manager and its global
//           3. set-up and release  4. the per-view passes  5. device loss

#include "game/render/posteffect/post_effect_manager.h"

#include <cstring>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/engine_accessory_creators.h"
#include "engine/gfx/shader_accessory.h"
#include "engine/gfx/shader_file.h"
#include "engine/gfx/tone_map_accessory.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_functor_set_vp.h"
#include "game/render/posteffect/view_camera_params.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/screen_render_textures.h"

namespace {

// Redirects a view's drawing into a shared scene texture, then runs the view's chosen effect over
// it. Setup carves a private heap out of the program heap, creates the tone-map objects in it and
// calls Build for the effects; Release takes all of this down before the heap's memory goes.
// SetupViewPass must come before a view is drawn and RenderTechnique after it, with viewPushed
// carrying the state between them. The tone-map parameter in force is engine-wide state shared by
// both views. Around a device reset, one function drops the effect objects and turns the path off,
// and its partner builds them again.
constexpr AllocTag kRenderTag = MakeAllocTag(ALLOC_KIND_GAME_WORK);
// It doubles as the number of HDR kinds: kinds 0 and 1 lie below it, and loops and comparisons
// here rely on that order.
constexpr uint32_t kTechniqueKindPlain = 2;
constexpr uint32_t kSceneClearAll = 63;
constexpr uint32_t kSceneClearMenuModel = 15;
constexpr hxgl::S_DX9_GD_COLOR kOpaqueBlack{0, 0, 0, 0xFF};
constexpr float kMinAccessoryExposure = 0.01f;
constexpr float kBuiltWhiteLevel = 4.2f;
constexpr float kBuiltInitAdaptedColor = 0.1f;

// Null until CreatePostEffectManager succeeds and again after DestroyPostEffectManager, so users
// of the getter have to test it.
CPostEffectManager* g_manager = nullptr;

// The screen targets the post effects draw the scene into: the 2D table's
// high-range entry when scene targets are 16-bit float, else its 8-bit
// scene-copy entry (the one a pause shows).
hxgl::CDX9Surface* FirstSurface(hxgl::CDX9Texture* texture) {
  return texture != nullptr ? texture->LevelSurface(0) : nullptr;
}

hxgl::CToneMapParameter* CurrentToneMap() { return hxgl::GetToneMapState().current; }

// Makes `parameter` the one every tone-map accessory reads: it takes a
// reference, the previous one is marked changed and loses its reference.
void ActivateToneMapParameter(hxgl::CToneMapParameter* parameter) {
  hxgl::S_TONE_MAP_STATE& state = hxgl::GetToneMapState();
  // The new reference is taken before the old one is dropped, so passing the parameter already in
  // force cannot destroy it.
  if (parameter != nullptr) parameter->AddRef();
  hxgl::CToneMapParameter* previous = state.current;
  state.current = parameter;
  if (previous != nullptr) {
    // Marked before the release, since that may be the last reference and the object could be gone
    // afterwards.
    previous->dirty = true;
    previous->Release();
  }
}

// An accessory declaration "ToneMap" with Type 3 and Exposure 1, laid out
// as a shader file carries it: the header, the option pairs, the name.
struct ToneMapDecl {
  hxgl::S_LHSQ_ACCESSORY_DECL header;
  hxgl::S_LHSQ_OPTION_PAIR options[2];
  char name[8];
};

// The accessory is constructed inside accessoryMemory, so the object and its storage are tracked
// separately. On failure toneMapAccessory is null or untouched, and any storage already taken
// stays in accessoryMemory for Release to free.
bool ConstructToneMapAccessory(CPostEffectManager* manager) {
  manager->accessoryMemory =
      manager->workHeap.AllocAligned(sizeof(hxgl::CToneMapAccessory), 16, kRenderTag);
  if (manager->accessoryMemory == nullptr) return false;
  auto* decl = static_cast<ToneMapDecl*>(manager->workHeap.AllocAligned(sizeof(ToneMapDecl), 16, kRenderTag));
  if (decl == nullptr) return false;
  // Header fields that are not assigned below are thereby zero.
  std::memset(decl, 0, sizeof(*decl));
  decl->header.nameHash = hxgl::HashShaderName("ToneMap");
  decl->header.optionCount = 2;
  decl->options[0] = {hxgl::HashShaderName("Type"), 3};
  decl->options[1] = {hxgl::HashShaderName("Exposure"), 1};
  // Eight bytes cover the seven letters and the terminating zero.
  std::memcpy(decl->name, "ToneMap", 8);
  hxgl::CShaderAccessoryCreator* creator = hxgl::CShaderAccessoryCreator::Find(&decl->header);
  hxgl::CShaderAccessory* accessory =
      creator != nullptr ? creator->Create(manager->accessoryMemory, &decl->header) : nullptr;
  manager->workHeap.Free(decl);
  manager->toneMapAccessory = static_cast<hxgl::CToneMapAccessory*>(accessory);
  return accessory != nullptr;
}

}  // namespace

// ---------------------------------------------------------- 1. the pfx manager ---

CHXGLPfxManager::CHXGLPfxManager() = default;

CHXGLPfxManager::~CHXGLPfxManager() { ReleaseAll(); }

// Build, the destructors and the device-loss path all call this, so it has to cope with a
// half-built manager. Containers go before the techniques they were made for, and the system goes
// after both. Settings such as viewParams, activeTechnique and enabled are left alone.
void CHXGLPfxManager::ReleaseAll() {
  ReleaseAndClear(&luminanceTarget);
  if (blurWeightTextures != nullptr) {
    // The container was loaded through the device and is handed back to it, unlike the
    // reference-counted objects around it.
    if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->DestroyTexContext(blurWeightTextures);
    blurWeightTextures = nullptr;
  }
  for (uint32_t view = 0; view < kPostEffectViews; ++view) {
    for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
      ReleaseAndClear(&containers[view][kind]);
      ReleaseAndClear(&techniques[view][kind]);
    }
  }
  ReleaseSceneTarget();
  ReleaseAndClear(&system);
  ReleaseAndClear(&textureCreator);
}

void CHXGLPfxManager::ReleaseSceneTarget() {
  ReleaseAndClear(&sceneTarget);
  sceneTargetHeld = 0;
}

// The caller sets allocator beforehand. Each failing step clears enabled and returns, leaving what
// was already made for the next ReleaseAll. The blur weights and the luminance target are
// optional: their results are not checked, so the build succeeds without them.
bool CHXGLPfxManager::Build() {
  ReleaseAll();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  system = hxgl::CPostEffectSystem::Create(allocator, device);
  textureCreator = system != nullptr ? hxgl::CPostEffectTextureCreator::Create(allocator, device) : nullptr;
  if (system == nullptr || textureCreator == nullptr) {
    enabled = 0;
    return false;
  }
  const RenderFrameServices& services = GetRenderFrameServices();
  sceneTarget = GetScreenRenderTexture(services.float16Targets() ? kFloatRenderTargetEntry : kSceneCopyRenderTargetEntry);
  // Without the screen's scene target there is nothing to draw the scene
  // into, so the path stays off.
  if (sceneTarget == nullptr) {
    enabled = 0;
    return false;
  }
  // The texture belongs to the screen's table; this reference balances the one ReleaseSceneTarget
  // drops.
  sceneTarget->AddRef();
  sceneTargetHeld = 1;
  textureCreator->SetFixedSlot(0, sceneTarget, false);
  system->SetTextureCreator(textureCreator);
  // The game's own step joins the engine's behind the last of them.
  LinkSetVPFunctorCreator(system->CreatorChain());
  // Techniques load only once the game's step is in the creator chain, because effect files ask
  // for their steps by name through it.
  if (!LoadTechniques()) {
    enabled = 0;
    return false;
  }
  LoadPostEffectTextures();
  // This needs both the containers from LoadTechniques and the scene target taken above.
  BindInputScene();
  WriteHdrParams(this);
  for (uint32_t view = 0; view < kPostEffectViews; ++view) {
    activeTechnique[view] = 0;
    for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
      // Only the two HDR kinds have quality variants.
      techniqueVariant[view][kind] =
          kind < kTechniqueKindPlain ? static_cast<uint32_t>(services.qualityValue(static_cast<int32_t>(kind), 0)) : 0;
    }
    // Both HDR kinds start their eye adaptation from the same level.
    for (int32_t kind = 0; kind < static_cast<int32_t>(kTechniqueKindPlain); ++kind) {
      PfxSetInitAdaptedColor(this, kind, static_cast<int32_t>(view), kBuiltInitAdaptedColor);
    }
  }
  PfxSetFlareWeight(this, flareWeight);
  WriteLightShaftBlurWeights(this);
  CreateLuminanceTarget();
  // Set last, so a rebuild after a device reset turns the path on again only when every required
  // part exists.
  enabled = 1;
  return true;
}

// Each kind's file is read once and parsed once per view, so the two views share no effect or
// container. Kind 1, for instance, comes from file 1916 and fills techniques[0][1] and
// techniques[1][1].
bool CHXGLPfxManager::LoadTechniques() {
  for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
    WholeLinkDataFile file(kPostEffectTechniqueFile + static_cast<int32_t>(kind));
    if (file.data() == nullptr) return false;
    for (uint32_t view = 0; view < kPostEffectViews; ++view) {
      // A fresh stream per view makes the second parse start at the first byte again.
      hxgl::CByteArrayInputStream stream;
      stream.Open(file.data(), file.size());
      hxgl::CPostEffect* effect = system->LoadEffect(&stream);
      if (effect == nullptr) return false;
      // Stored before the container is created, so ReleaseAll finds the effect even if the next
      // step fails.
      techniques[view][kind] = effect;
      containers[view][kind] = hxgl::CPostEffectParamContainer::Create(
          allocator, effect, hxgl::CPostEffect::ComputeContainerSize(effect));
      if (containers[view][kind] == nullptr) return false;
    }
  }
  return true;
}

bool CHXGLPfxManager::LoadPostEffectTextures() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  WholeLinkDataFile file(kPostEffectTextureFile);
  if (file.data() == nullptr) return false;
  hxgl::CByteArrayInputStream stream;
  stream.Open(file.data(), file.size());
  blurWeightTextures = device->LoadTexContext(&stream, 0);
  return blurWeightTextures != nullptr;
}

bool CHXGLPfxManager::CreateLuminanceTarget() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  // Dropping an earlier target first keeps a repeated call from losing its reference.
  ReleaseAndClear(&luminanceTarget);
  luminanceTarget = device->CreateSurfaceTexture(kLuminanceTargetWidth, kLuminanceTargetHeight, 1,
                                                 hxgl::kTexFormatA8R8G8B8, 0, 0);
  return luminanceTarget != nullptr;
}

void CHXGLPfxManager::BindInputScene() {
  for (uint32_t view = 0; view < kPostEffectViews; ++view) {
    for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
      hxgl::CPostEffectParamContainer* container = containers[view][kind];
      if (container == nullptr) continue;
      const int32_t position = container->FindParam("INPUT_SCENE");
      // A negative position means the effect has no such parameter, and its container is left as
      // it is.
      if (position >= 0) container->SetTexture(position, sceneTarget != nullptr ? &sceneTarget->slot : nullptr);
    }
  }
}

// ------------------------------------------------ 2. the manager and its global ---

CPostEffectManager::CPostEffectManager() = default;

// Members are destroyed in reverse order, so workHeap goes before pfx. The effect objects may live
// in that heap and must be released here, while it still exists.
CPostEffectManager::~CPostEffectManager() { pfx.ReleaseAll(); }

CPostEffectManager* GetPostEffectManager() { return g_manager; }

CPostEffectManager* CreatePostEffectManager() {
  if (g_manager == nullptr) g_manager = NewOnProgramHeap<CPostEffectManager>();
  return g_manager;
}

void DestroyPostEffectManager() {
  if (g_manager == nullptr) return;
  // The destructor releases only the effect objects; the tone-map objects and the work block need
  // this call first.
  PostEffectMgr::Release(g_manager);
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

// --------------------------------------------------------- 3. set-up and release ---

namespace PostEffectMgr {

// Can be called again at any time, because it starts by releasing the previous set-up. Failing to
// get the work block ends it early with the path off.
void Setup(CPostEffectManager* manager) {
  if (manager == nullptr) return;
  Release(manager);
  manager->workBlock = GetProgramHeap().heap.AllocAligned(kPostEffectWorkBlockBytes, 16);
  if (manager->workBlock == nullptr) {
    manager->pfx.enabled = 0;
    return;
  }
  // Rounds the address up to a multiple of 16: 0x1008 becomes 0x1010, and 0x1010 stays. The block
  // is 32 bytes larger than the heap (204832 against 204800), which covers the shift of at most
  // 15.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(manager->workBlock) + 15u) & ~uintptr_t{15};
  manager->workHeap.InitOver(reinterpret_cast<void*>(start), kPostEffectWorkHeapBytes);

  manager->toneMapParameter = hxgl::CToneMapParameter::Create(&manager->workHeap);
  // The creators must be registered before ConstructToneMapAccessory, which looks one up by its
  // declaration.
  hxgl::RegisterPostEffectAccessoryCreators();
  ConstructToneMapAccessory(manager);
  // The global state takes a reference of its own beside the manager's, so Release has to drop
  // both.
  ActivateToneMapParameter(manager->toneMapParameter);

  manager->pfx.enabled = 1;
  manager->pfx.allocator = &manager->workHeap;
  if (manager->pfx.Build()) {
    if (hxgl::CToneMapParameter* current = CurrentToneMap()) SetToneMapField(current, &current->curveValue, kBuiltWhiteLevel);
    // RecreatePostEffectTargets reads this flag to decide whether there is anything to rebuild
    // after a reset.
    manager->built = 1;
  }
}

// The order matters: whatever came from workHeap has to be gone before the heap is detached and
// its block freed. Each pointer is cleared on the way, so a second call finds nothing to do.
void Release(CPostEffectManager* manager) {
  if (manager == nullptr) return;
  manager->pfx.ReleaseAll();
  // Takes the parameter out of the engine-wide state, which would otherwise keep pointing into the
  // block freed below.
  ActivateToneMapParameter(nullptr);
  if (manager->toneMapAccessory != nullptr) {
    // The object sits in storage allocated separately, so its destructor is called by hand and the
    // memory is freed afterwards.
    manager->toneMapAccessory->~CToneMapAccessory();
    manager->toneMapAccessory = nullptr;
  }
  if (manager->accessoryMemory != nullptr) {
    manager->workHeap.Free(manager->accessoryMemory);
    manager->accessoryMemory = nullptr;
  }
  ReleaseAndClear(&manager->toneMapParameter);
  if (manager->workBlock != nullptr) {
    manager->workHeap.Detach();
    GetProgramHeap().heap.Free(manager->workBlock);
    manager->workBlock = nullptr;
  }
  manager->built = 0;
}

// Only the effect part is rebuilt. The work heap and the tone-map objects stay as Setup left them,
// built keeps its value whatever the outcome, and the allocator given here remains set for later
// builds.
bool Rebuild(CPostEffectManager* manager, hxgl::IMemoryAllocator* allocator) {
  if (manager == nullptr) return false;
  manager->pfx.allocator = allocator;
  return manager->pfx.Build();
}

bool RebuildInPlace(CPostEffectManager* manager) {
  if (manager == nullptr) return false;
  // This relies on Setup having initialised workHeap.
  return Rebuild(manager, &manager->workHeap);
}

// ------------------------------------------------------------ 4. the per-view passes ---

bool SetupViewPass(CHXGLPfxManager* pfx, uint32_t view) {
  if (pfx == nullptr || view >= kPostEffectViews) return false;
  // An index of 3 or more falls back to kind 0. RenderTechnique applies the same rule, so both
  // halves of a view agree on the kind.
  const uint32_t kind = pfx->activeTechnique[view] < kPostEffectTechniqueKinds ? pfx->activeTechnique[view] : 0;
  if (kind != kTechniqueKindPlain) {
    // Zero, negative and NaN exposures all fail the comparison and become 0.01.
    const float e = pfx->accessoryExposure[view] > kMinAccessoryExposure ? pfx->accessoryExposure[view]
                                                                         : kMinAccessoryExposure;
    // Both views share this parameter, so the value holds only until a later set-up writes its
    // own; the call belongs directly before its view is drawn.
    if (hxgl::CToneMapParameter* current = CurrentToneMap()) SetToneMapField(current, &current->fixedExposure, e);
  }
  PfxSetFrameTime(pfx, static_cast<int32_t>(view), static_cast<int32_t>(kind), GetBaseFramesPerSecondF());
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  bool result = true;
  // Cleared up front so that an early return below leaves RenderTechnique nothing to pop.
  pfx->viewPushed[view] = 0;
  if (pfx->enabled != 0) {
    // The HDR kinds normally start without a clear here, while the menu-model setting replaces the
    // flags for every kind.
    uint32_t clearFlags = kind == kTechniqueKindPlain ? kSceneClearAll : 0;
    if (GetRenderFrameServices().menuModelSceneClears()) clearFlags = kSceneClearMenuModel;
    hxgl::CDX9Surface* scene = FirstSurface(pfx->sceneTarget);
    if (device == nullptr || !device->InScene() || device->GetD3DDevice() == nullptr || scene == nullptr) return false;
    hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
    // Without a depth surface in force the scene colour target is set on its own path, with the
    // clear included. Otherwise it is pushed over the existing depth surface.
    if (top == nullptr || top->depth == nullptr) {
      // In screen-space mode the device refuses before trying a push.
      if (device->InScreenSpace()) return false;
      // Both settle a refused push, so RenderTechnique pops only a target
      // this pass really pushed.
      result = device->SetColorTargets(1, &scene, clearFlags, kOpaqueBlack);
    } else {
      result = device->PushColorsOverDepth(1, &scene, !TestGameModeFlags(1, 0));
      // The push takes no clear flags, so the clear is a separate call. It waits for success, as
      // it would otherwise wipe the target that was in force before.
      if (result && clearFlags != 0) device->Clear(clearFlags, kOpaqueBlack, 1.0f, 0);
    }
    pfx->viewPushed[view] = result ? 1 : 0;
  } else if (device != nullptr) {
    // With the path off, the view draws straight into the current targets. They are applied and
    // queued drawing is flushed before the clear, so that older draws do not land on top of it.
    device->ApplyRenderTargets();
    device->FlushBatch();
    device->Clear(hxgl::kClearColorTargets | hxgl::kClearDepth | hxgl::kClearStencil, kOpaqueBlack, 1.0f, 0);
  }
  // The plain kind's viewport is the render manager's to set.
  if (kind != kTechniqueKindPlain && device != nullptr) {
    // Direct3D 9 resets the viewport to the whole surface when a render target is set, so the
    // view's own viewport has to follow the switch.
    if (RenderQueue* queue = GetRenderQueue()) queue->ApplyReadViewport(view, device);
  }
  return result;
}

bool RenderTechnique(uint32_t view, CHXGLPfxManager* pfx) {
  if (pfx == nullptr || view >= kPostEffectViews) return false;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  // Without a device nothing can be drawn, which counts as success only while the path is off.
  if (device == nullptr) return pfx->enabled == 0;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved;
  // No return lies between this and the restore at the end, so the caller's render states come
  // back even when the technique fails.
  device->GetRenderStateSet(&saved);
  bool result = true;
  if (pfx->enabled != 0) {
    const uint32_t kind = pfx->activeTechnique[view] < kPostEffectTechniqueKinds ? pfx->activeTechnique[view] : 0;
    // The scene texture must leave the render target before the technique samples it, and the pop
    // brings back the target the result goes to.
    if (pfx->viewPushed[view] != 0) device->PopRenderTargets();
    // Clearing the flag keeps a second call for the same view from popping a target it does not
    // own.
    pfx->viewPushed[view] = 0;
    device->SetDefaultStates();
    UpdateViewCameraParams(pfx, view);
    hxgl::CPostEffect* effect = pfx->techniques[view][kind];
    // A missing effect only makes the result false; the copy and the state restore below still
    // run.
    result = effect != nullptr &&
             effect->Render(pfx->techniqueVariant[view][kind], pfx->containers[view][kind], pfx->sceneTarget);
    const RenderFrameServices& services = GetRenderFrameServices();
    if (services.postEffectLevel() != 2) {
      // With 16-bit float targets the scene lives in another table entry, so the 8-bit one has to
      // be filled here. Otherwise Build chose that very entry as the scene target and no copy is
      // needed.
      if (services.float16Targets()) {
        // The pause picture and the screens read the 8-bit copy.
        hxgl::CDX9Surface* copy = FirstSurface(GetScreenRenderTexture(kSceneCopyRenderTargetEntry));
        if (copy != nullptr) device->StretchRect(nullptr, copy, nullptr);
      }
      // Written as a negated comparison so that NaN is replaced as well as zero and negative
      // values.
      if (!(pfx->accessoryExposure[view] > 0.0f)) pfx->accessoryExposure[view] = kMinAccessoryExposure;
    }
  }
  device->ApplyRenderStateSet(&saved);
  return result;
}

bool SetupViewPassIfEnabled(CPostEffectManager* manager, uint32_t view) {
  // A disabled path counts as success and skips SetupViewPass altogether, including the clear it
  // performs when the path is off.
  if (manager == nullptr || manager->pfx.enabled == 0) return true;
  return SetupViewPass(&manager->pfx, view);
}

bool RenderTechniqueIfEnabled(CPostEffectManager* manager, uint32_t view) {
  if (manager == nullptr || manager->pfx.enabled == 0) return true;
  return RenderTechnique(view, &manager->pfx);
}

void ResetToneMapParameter(CPostEffectManager* manager) {
  if (manager == nullptr || manager->pfx.enabled != 0) return;
  hxgl::CToneMapParameter* current = CurrentToneMap();
  // Release leaves no parameter in force, so this can be null even with a manager present.
  if (current == nullptr) return;
  SetToneMapField(current, &current->curveValue, 1.0f);
  SetToneMapField(current, &current->fixedExposure, 1.0f);
}

}  // namespace PostEffectMgr

// ------------------------------------------------------------------ 5. device loss ---

void ReleasePostEffectTargets() {
  CPostEffectManager* manager = GetPostEffectManager();
  // Whatever a failed build left behind goes too, the borrowed scene
  // target above all, or the reset could not free it.
  if (manager == nullptr) return;
  manager->pfx.ReleaseAll();
  // Nothing is left to draw into until the rebuild turns the path on again.
  manager->pfx.enabled = 0;
  // The pushes recorded here belong to targets from before the reset, so a later RenderTechnique
  // must not pop them. The built flag is deliberately not touched, since RecreatePostEffectTargets
  // depends on it.
  manager->pfx.viewPushed[0] = manager->pfx.viewPushed[1] = 0;
}

bool RecreatePostEffectTargets() {
  CPostEffectManager* manager = GetPostEffectManager();
  // After a Setup that failed, built is 0 and the rebuild is not attempted, yet the call still
  // reports success.
  if (manager == nullptr || manager->built == 0) return true;
  return PostEffectMgr::Rebuild(manager, nullptr);
}
