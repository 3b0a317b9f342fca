// The effect root's side of the resources and packs: the scene's load
// sequence, the event set and the pack releases with the objects of the
// ids they drop, the end-of-scene release, and the operations on the
// global root.
//
// Sections: loading, objects of dropped ids, release, the global root.

#include "game/effect/effect_scene_resources.h"

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_id_remap.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"

namespace Effect {

namespace {

constexpr int32_t kLastStageNumber = 179;

bool TwoViews() { return TestGameModeFlags(0x1, 0); }

}  // namespace

// ----------------------------------------------------------------- loading

bool SEffectRoot::LoadEffects() {
  if (!resources.LoadEffectShader()) return false;
  // The common mesh is wanted, not required: its failure is noted by its
  // null pointer and the sequence goes on.
  resources.LoadCommonEffectMesh();
  flags |= ERF_DATA_LOADED;
  const int32_t stage = GetGameModeState()->stageId.load(std::memory_order_relaxed);
  const bool twoViews = TwoViews();
  if (!resources.LoadResidentEffects(&packs)) return false;
  resources.LoadEffectRange(1394, kFixedRangeFile1394, 1419);
  resources.LoadEffectRange(1920, kFixedRangeFile1920, 1933);
  resources.LoadScreenEffectPacks(twoViews);
  resources.LoadResidenceEffects();
  // Scenes without a stage (no number, or one past the stage packs) have
  // no stage effects and no main textures.
  if (stage < 0 || stage > kLastStageNumber) return true;
  if (!resources.LoadStageEffectPackByStage(stage)) return false;
  if (!resources.LoadCommonStageEffects()) return false;
  return resources.LoadMainEffectTextures(twoViews);
}

void SEffectRoot::SetMainTextureBounds() {
  flags |= ERF_TEXTURE_BOUNDS;
  resources.SetMainTextureBounds();
  flags &= ~ERF_TEXTURE_BOUNDS;
}

void SEffectRoot::DestroyObjectRange(int32_t last, int32_t first) {
  if (first < 0) first = 0;
  if (last > kMaxEffectId) last = kMaxEffectId;
  for (int32_t id = first; id <= last; ++id) DestroyEffectsOfId(id);
}

bool SEffectRoot::LoadEventEffectSet(int32_t n) {
  if (n < 0 || n >= kEventSetCount) return false;
  UnloadEventEffectSet();
  return resources.LoadEventEffectSet(n);
}

void SEffectRoot::UnloadEventEffectSet() {
  // The objects go before the data they were built from.
  DestroyObjectRange(kEventFirstId + 39, kEventFirstId);
  resources.UnloadEventEffectSet();
}

// --------------------------------------------------- objects of dropped ids

namespace {

// Outside a running 3D scene nothing advances the objects: they go at once.
// In a running scene they may be in a work channel; they are marked
// released, and the frame update destroys them six frames on.
void ReleaseObjectsOfId(void* context, int32_t id) {
  auto* root = static_cast<SEffectRoot*>(context);
  if (GetEffectServices().sceneFrameCurrent()) {
    root->ReleaseEffectsOfId(id);
  } else {
    root->DestroyObjectChain(id);
  }
}

}  // namespace

bool SEffectRoot::ReleasePack(int32_t n) { return packs.ReleasePack(&resources, n, &ReleaseObjectsOfId, this); }

bool SEffectRoot::ReleaseSharedPack(int32_t n) {
  return packs.ReleaseSharedPack(&resources, n, &ReleaseObjectsOfId, this);
}

// ----------------------------------------------------------------- release

void SEffectRoot::ReleaseResources() {
  // Every reference goes, not one per slot: the ranges below unload the
  // packs' data, and a slot still holding its key would make the next
  // scene take the pack for loaded.
  for (int32_t i = 0; i < packs.PackSlotsInUse; ++i) {
    while (packs.PackSlots[i].refCount != 0) ReleasePack(packs.PackSlots[i].packKey);
  }
  for (SharedPackSlot& slot : packs.SharedSlots) {
    while (slot.refCount != 0) ReleaseSharedPack(slot.sharedKey);
  }
  struct Range {
    int32_t first;
    int32_t last;
  };
  // The shared-pack and actor-pack ranges, the fixed ranges, the stage ids.
  static constexpr Range kRanges[] = {{0, 521},       {2044, 2093}, {2441, 2449}, {522, 1393}, {2294, 2440},
                                      {2450, 2644},   {1394, 1419}, {1920, 1933}, {2645, 2650}, {1420, 1919}};
  const bool twoViews = TwoViews();
  for (const Range& r : kRanges) {
    resources.UnloadEffectRange(r.last, r.first);
    DestroyObjectRange(r.last, r.first);
  }
  const int32_t screenGroups = twoViews ? 12 : 6;
  for (int32_t i = 0; i < screenGroups; ++i) {
    const int32_t f = i <= 5 ? kScreenEffectFirstView0 + 5 * i : kScreenEffectFirstView1 + 5 * (i - 6);
    resources.UnloadEffectRange(f + 4, f);
    DestroyObjectRange(f + 4, f);
  }
  resources.ResetStagePackUseCounts();
  resources.ReleaseTextures(twoViews);
  resources.ReleaseCommonEffectMesh();
  resources.ReleaseEffectShader();
}

// ---------------------------------------------------------- the global root

bool LoadSceneEffects() {
  SEffectRoot* root = g_pEffectRoot;
  if (root == nullptr) return false;
  // The start resets the pack owners and the stage packs' use counts the
  // load fills, and makes the main texture list the load fills.
  root->SetMainTextureBounds();
  root->BeginScene();
  return root->LoadEffects();
}

void ReleaseSceneEffects() {
  SEffectRoot* root = g_pEffectRoot;
  if (root == nullptr) return;
  root->ReleaseResources();
  root->ResetAll();
  for (uint32_t& end : root->resources.MainTextureRangeEnd) end = kNoMoreTextureFiles;
}

bool IsSingleInstanceEffect(int32_t id) {
  return g_pEffectRoot != nullptr && g_pEffectRoot->IsSingleInstanceEffect(id);
}

bool LoadResidenceTextures() { return g_pEffectRoot != nullptr && g_pEffectRoot->resources.LoadResidenceTextures(); }

void ReleaseResidenceTextures() {
  if (g_pEffectRoot != nullptr) g_pEffectRoot->resources.ReleaseResidenceTextures();
}

bool LoadActorEffectPack(int32_t n) {
  return g_pEffectRoot != nullptr && g_pEffectRoot->packs.LoadActorEffectPack(&g_pEffectRoot->resources, n);
}

bool LoadSharedEffectPack(int32_t n) {
  return g_pEffectRoot != nullptr && g_pEffectRoot->packs.LoadSharedEffectPack(&g_pEffectRoot->resources, n);
}

bool LoadSharedEffectPackIfValid(int32_t n) { return n >= 0 && LoadSharedEffectPack(n); }

bool ReleaseActorEffectPack(int32_t n) { return g_pEffectRoot != nullptr && g_pEffectRoot->ReleasePack(n); }

bool ReleaseSharedEffectPack(int32_t n) { return g_pEffectRoot != nullptr && g_pEffectRoot->ReleaseSharedPack(n); }

namespace {

void StoreSlot(hxgl::CDX9TexContext* list, uint32_t slot, hxgl::S_DX9_GD_TEX_SLOT* texture) {
  if (list == nullptr) return;
  RenderLockScope lock;
  list->SetSlot(slot, texture);
}

hxgl::CDX9TexContext* ScreenList(int32_t list) {
  if (g_pEffectRoot == nullptr || list < 0 || list >= static_cast<int32_t>(kScreenTextureListCount)) return nullptr;
  return g_pEffectRoot->resources.ScreenTextureLists[list];
}

// The second view's lists follow the first view's six.
int32_t ViewList(int32_t list, bool secondView) {
  if (list < 0 || list >= static_cast<int32_t>(kScreenTextureListCount / 2)) return -1;
  return secondView ? list + static_cast<int32_t>(kScreenTextureListCount / 2) : list;
}

constexpr uint32_t kScreenLastSlot = kScreenTextureCount - 1;
constexpr uint32_t kResidenceSlot = 11;

}  // namespace

void SetScreenTextureLastSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture) {
  StoreSlot(ScreenList(list), kScreenLastSlot, texture);
}

void SetScreenTextureFirstSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture) {
  StoreSlot(ScreenList(list), 0, texture);
}

void SetScreenTextureLastSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture, bool secondView) {
  StoreSlot(ScreenList(ViewList(list, secondView)), kScreenLastSlot, texture);
}

void SetScreenTextureFirstSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture, bool secondView) {
  StoreSlot(ScreenList(ViewList(list, secondView)), 0, texture);
}

void SetResidenceTextureSlot(hxgl::S_DX9_GD_TEX_SLOT* texture) {
  if (g_pEffectRoot != nullptr) StoreSlot(g_pEffectRoot->resources.ResidenceTextureList, kResidenceSlot, texture);
}

}  // namespace Effect
