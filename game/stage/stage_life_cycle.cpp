// The stage root's life cycle: creating and destroying the root and its
// sets, loading a stage number into a set, and the two stage steps of a
// frame.
//
// Sections: sets, the root, the preview sets, creating and destroying,
// loading a set, the frame's set, the frame's steps, the world's release.
//
// Of the eight slot records a set builds the layout (slot 0), the terrain
// record (slot 1, empty until the terrain loader fills it), the settings
// (slot 4), the model set (slot 5, its heap and swappable models so far),
// the object set (slot 6) and the gimmick set (slot 7); the terrain
// texture and water records (slots 2 and 3) have no types yet and stay
// null. Beside the root the life cycle makes the stage job queue, the
// area-effect table and, on a preview screen, the preview model and object
// sets and the default gimmick set, and the stage shader set (made with
// the stage, filled by each set load). The gimmicks
// live in the gimmick library above the stage: the sets reach them through
// StageServices (update, restart, release, saved states).

#include <algorithm>
#include <atomic>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/occluder.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_env_tables.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_gimmick_events.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_ground_maps.h"
#include "game/stage/stage_load_queue.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_layout_load.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_model_set_load.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_break_fragments.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shader_set.h"
#include "game/stage/stage_shared_settings.h"
#include "game/stage/stage_terrain.h"
#include "game/stage/stage_terrain_resources.h"
#include "game/stage/stage_water_surface.h"

namespace {

// The root this file made; DestroyStageRoot frees only that one, so a root
// a caller installed from its own storage is never given to the heap.
StageRoot* g_createdStageRoot = nullptr;

// Flags of the current screen's flag word the stage step reads.
constexpr uint32_t kScreenPaused = 0x20;

bool IsCurrentScreen(uint32_t flag) { return GetRenderFrameServices().currentScreenFlag(flag); }

}  // namespace

// --- sets ---

namespace {

// The gimmick set's gimmicks go first, while the object set's heap they
// were made from still exists; they do not read their owners, which the
// object set has detached by then.
void ReleaseSetObjects(StageSet* set) {
  if (set->objectSet != nullptr) set->objectSet->DetachObjects();
  if (set->gimmickSet != nullptr) {
    GetStageServices().releaseGimmickSet(set->gimmickSet,
                                         set->objectSet != nullptr ? set->objectSet->allocator : nullptr);
    *set->gimmickSet = StageGimmickSet{};
  }
}

}  // namespace

bool StageSet::Build() {
  Release();
  StageLayout* madeLayout = NewOnProgramHeap<StageLayout>();
  StageTerrain* madeTerrain = NewOnProgramHeap<StageTerrain>();
  StageSettings* madeSettings = NewOnProgramHeap<StageSettings>();
  StageModelSet* madeModels = NewOnProgramHeap<StageModelSet>();
  StageObjectSet* madeObjects = NewOnProgramHeap<StageObjectSet>();
  StageGimmickSet* madeGimmicks = NewOnProgramHeap<StageGimmickSet>();
  if (madeLayout == nullptr || madeTerrain == nullptr || madeSettings == nullptr || madeModels == nullptr ||
      madeObjects == nullptr || madeGimmicks == nullptr) {
    DeleteOnProgramHeap(madeLayout);
    DeleteOnProgramHeap(madeTerrain);
    DeleteOnProgramHeap(madeSettings);
    DeleteOnProgramHeap(madeModels);
    DeleteOnProgramHeap(madeObjects);
    DeleteOnProgramHeap(madeGimmicks);
    return false;
  }
  InitStageLayout(madeLayout);
  madeTerrain->farValue = kStageTerrainFarValue;
  layout = madeLayout;
  terrain = madeTerrain;
  settings = madeSettings;
  modelSet = madeModels;
  objectSet = madeObjects;
  gimmickSet = madeGimmicks;
  state[kStageSetBuiltByte] = 1;
  return true;
}

void StageSet::Release() {
  // Only Build's records go back to the heap: a set that was not built
  // here (a root a caller filled from its own storage) keeps its pointers.
  if (state[kStageSetBuiltByte] != 0) {
    // The layout's destructor gives its arena back to the program heap.
    DeleteOnProgramHeap(layout);
    layout = nullptr;
    ReleaseStageTerrain(terrain);
    DeleteOnProgramHeap(terrain);
    terrain = nullptr;
    DestroyStageSettings(settings);
    settings = nullptr;
    ReleaseStageModelSet(modelSet);
    DeleteOnProgramHeap(modelSet);
    modelSet = nullptr;
    ReleaseSetObjects(this);
    ReleaseStageObjectSet(objectSet);
    DeleteOnProgramHeap(objectSet);
    objectSet = nullptr;
    DeleteOnProgramHeap(gimmickSet);
    gimmickSet = nullptr;
  }
  state[kStageSetBuiltByte] = 0;
  state[kStageSetLastLoadByte] = 0;
  SetLoaded(false);
}

bool StageSet::IsLoaded() const {
  // Only loaded through the reference; atomic_ref takes no const byte.
  uint8_t& flag = const_cast<uint8_t&>(state[kStageSetLoadedByte]);
  return std::atomic_ref<uint8_t>(flag).load(std::memory_order_acquire) != 0;
}

void StageSet::SetLoaded(bool loaded) {
  std::atomic_ref<uint8_t>(state[kStageSetLoadedByte]).store(loaded ? 1 : 0, std::memory_order_release);
}

bool StageSet::Reset() {
  if (layout == nullptr || terrain == nullptr || settings == nullptr || modelSet == nullptr ||
      objectSet == nullptr || gimmickSet == nullptr) {
    return false;
  }
  // The last stage's gimmicks and objects go before the new heap is made.
  ReleaseSetObjects(this);
  return ResetStageLayout(layout) && PrepareStageObjectSet(objectSet) && PrepareStageTerrain(terrain) &&
         PrepareStageSettings(settings) && PrepareStageModelSet(modelSet);
}

// --- the root ---

StageRoot* CreateStageRoot() {
  if (StageRoot* installed = GetStageRoot()) return installed;
  StageRoot* root = NewOnProgramHeap<StageRoot>();
  if (root == nullptr) return nullptr;
  std::fill(std::begin(root->activeSet), std::end(root->activeSet), -1);
  root->pendingSet = -1;
  root->defaultSet = -1;
  root->setCount = 0;
  g_createdStageRoot = root;
  InstallStageRoot(root);
  return root;
}

void DestroyStageRoot() {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  InstallStageRoot(nullptr);
  root->ReleaseSets();
  if (root == g_createdStageRoot) {
    g_createdStageRoot = nullptr;
    DeleteOnProgramHeap(root);
  }
}

// --- the preview sets ---

namespace {

// The records a preview screen's Create made; the Free functions give only
// these back, never a record a caller installed from its own storage.
StageModelSet* g_createdPreviewModels = nullptr;
StageObjectSet* g_createdPreviewObjects = nullptr;
StageGimmickSet* g_createdDefaultGimmicks = nullptr;
StageEnvMap* g_createdPreviewEnvMap = nullptr;

// The default gimmick set's gimmicks go while the preview object set's heap
// they came from still exists; once that set is gone they went with it.
void ReleaseDefaultGimmicks() {
  if (g_createdDefaultGimmicks == nullptr || g_createdPreviewObjects == nullptr) return;
  GetStageServices().releaseGimmickSet(g_createdDefaultGimmicks, g_createdPreviewObjects->allocator);
  *g_createdDefaultGimmicks = StageGimmickSet{};
}

void CreatePreviewSets() {
  if (g_createdPreviewModels == nullptr) {
    g_createdPreviewModels = NewOnProgramHeap<StageModelSet>();
    InstallPreviewStageModelSet(g_createdPreviewModels);
  }
  if (g_createdPreviewModels != nullptr) (void)PrepareStageModelSet(g_createdPreviewModels);
  if (g_createdDefaultGimmicks == nullptr) {
    g_createdDefaultGimmicks = NewOnProgramHeap<StageGimmickSet>();
    InstallDefaultStageGimmickSet(g_createdDefaultGimmicks);
  }
  (void)CreatePreviewObjectSet();
}

}  // namespace

StageObjectSet* CreatePreviewObjectSet() {
  ReleaseDefaultGimmicks();
  if (g_createdPreviewObjects == nullptr) {
    g_createdPreviewObjects = NewOnProgramHeap<StageObjectSet>();
    InstallPreviewStageObjectSet(g_createdPreviewObjects);
  }
  // A set whose heap the program heap cannot serve stays empty: a preview
  // without objects.
  if (g_createdPreviewObjects != nullptr) (void)PrepareStageObjectSet(g_createdPreviewObjects);
  return g_createdPreviewObjects;
}

StageEnvMap* CreatePreviewStageEnvMap() {
  if (g_createdPreviewEnvMap == nullptr) {
    g_createdPreviewEnvMap = NewOnProgramHeap<StageEnvMap>();
    if (g_createdPreviewEnvMap != nullptr) InstallPreviewStageEnvMap(g_createdPreviewEnvMap);
  }
  return g_createdPreviewEnvMap;
}

void FreePreviewStageEnvMap() {
  if (g_createdPreviewEnvMap == nullptr) return;
  if (GetPreviewStageEnvMap() == g_createdPreviewEnvMap) InstallPreviewStageEnvMap(nullptr);
  // The record holds a reference on the textures a menu scene read into it.
  ReleaseStageEnvMap(g_createdPreviewEnvMap);
  DeleteOnProgramHeap(g_createdPreviewEnvMap);
  g_createdPreviewEnvMap = nullptr;
}

void FreePreviewModelSet() {
  if (g_createdPreviewModels == nullptr) return;
  if (GetPreviewStageModelSet() == g_createdPreviewModels) InstallPreviewStageModelSet(nullptr);
  ReleaseStageModelSet(g_createdPreviewModels);
  DeleteOnProgramHeap(g_createdPreviewModels);
  g_createdPreviewModels = nullptr;
}

void FreePreviewObjectSet() {
  if (g_createdPreviewObjects == nullptr) return;
  ReleaseDefaultGimmicks();
  if (GetPreviewStageObjectSet() == g_createdPreviewObjects) InstallPreviewStageObjectSet(nullptr);
  ReleaseStageObjectSet(g_createdPreviewObjects);
  DeleteOnProgramHeap(g_createdPreviewObjects);
  g_createdPreviewObjects = nullptr;
}

void FreeDefaultGimmickSet() {
  if (g_createdDefaultGimmicks == nullptr) return;
  ReleaseDefaultGimmicks();
  if (GetDefaultStageGimmickSet() == g_createdDefaultGimmicks) InstallDefaultStageGimmickSet(nullptr);
  DeleteOnProgramHeap(g_createdDefaultGimmicks);
  g_createdDefaultGimmicks = nullptr;
}

// --- creating and destroying ---

void StageRoot::Create(int32_t setCount) {
  // A heap too short for the queue leaves the stage without background
  // jobs; every job call then answers "none".
  (void)CreateStageLoadQueue();
  // Both kinds of screen share the stage-wide shaders; a heap too short
  // for them leaves the holder empty, and a set load then fails.
  if (IsCurrentScreen(kStageScreenPreview)) {
    (void)CreateStageShaderSet();
    CreatePreviewSets();
    return;
  }
  StageRoot* root = CreateStageRoot();
  if (root == nullptr) return;
  // A second Create keeps the root but builds its sets afresh.
  root->BuildSets(setCount);
  (void)CreateStageShaderSet();
  // Every battle starts with no area effect running, even when the last
  // stage's table survived (a Create without a Destroy).
  ResetAreaEffects(CreateStageAreaEffects());
}

void StageRoot::Destroy() {
  if (IsCurrentScreen(kStageScreenPreview)) {
    FreePreviewObjectSet();
    FreePreviewModelSet();
    FreePreviewStageEnvMap();
    FreeDefaultGimmickSet();
    FreeStageShaderSet();
  } else {
    // The effects stop before the sets go: their lights and effect objects
    // are handed back while the stage they stand on still exists.
    DestroyStageAreaEffects();
    // Registered shaders leave their slots before the sets' models that
    // drew with them go.
    FreeStageShaderSet();
    DestroyStageRoot();
  }
  DestroyStageLoadQueue();
}

void StageRoot::BuildSets(int32_t count) {
  ReleaseSets();
  setCount = std::clamp(count, 1, kStageSetCount);
  std::fill(std::begin(activeSet), std::end(activeSet), -1);
  std::fill(std::begin(ownerOfficer), std::end(ownerOfficer), -1);
  // A set the heap has no room for stays unbuilt; loading it fails.
  for (int32_t i = 0; i < setCount; ++i) sets[i].Build();
}

void StageRoot::ReleaseSets() {
  for (int32_t i = 0; i < kStageSetCount; ++i) {
    sets[i].Release();
    stageNumber[i] = -1;
  }
}

// --- loading a set ---

namespace {

// Step 4: the stage-wide shaders, shared by every set, read again with
// each set's load. A stage without the holder (the heap had no room when
// it was created) cannot draw and does not load.
bool LoadStageShaderSetStep() {
  StageShaderSet* shaders = GetStageShaderSet();
  return shaders != nullptr && shaders->Load();
}

// Game-mode flag word A: the battle was resumed from a save.
constexpr uint32_t kGameModeResumed = 0x20000;

}  // namespace

// The steps of a set load, in order; each ends the load with false when it
// fails:
//   1. the set becomes the default set and the active set of the frame
//      block being written, and takes the stage number;
//   2. its slot records are prepared afresh (StageSet::Reset: the last
//      stage's gimmicks and objects released, the layout, the object set's
//      heap by stage kind, the terrain, the settings, the model set with
//      its swappable models when the stage has them);
//   3. the layout (LoadStageLayout);
//   4. the stage-wide shaders (StageShaderSet::Load, file 90);
//   5. the settings with the stage variant (LoadStageSettings: the shared
//      settings file's sky record, water textures, texture context and
//      feature bits, the light sets and the winds, then the environment
//      parameter file, whose records wait for their reader);
//   6. the terrain with the stage variant (LoadStageTerrain: the variant's
//      block-compressed terrain container read by
//      LoadStageTerrainResources);
//   7. the model set (LoadStageModelSet: the texture list, the model
//      lists, the texture pool; the model table's descriptions and the
//      swappable models wait for their readers);
//   8. the object set (LoadStageObjectSet: the gimmick parameter file
//      into the gimmick set, then the object list);
//   9. the object textures (not built yet);
//   10. the environment tables (LoadStageEnvironmentTables: the area
//      effects' two definitions and the damage zones' light sets);
//   11. the layout's environment row (not built yet);
//   12. in a battle resumed from a save, the gimmicks' saved states
//      (StageServices::restoreSavedGimmicks);
//   13. the loaded flag.
bool StageRoot::LoadSet(int32_t number, int32_t set) {
  if (!IsStageSetIndex(set) || set >= setCount || sets[set].state[kStageSetBuiltByte] == 0) return false;
  SetFrameStageSet(this, set);
  stageNumber[set] = number;
  StageSet& target = sets[set];
  target.state[kStageSetLastLoadByte] = 0;
  // A failed step leaves the set active with its new number and whatever
  // the earlier steps loaded; its loaded flag keeps the last answer.
  if (!target.Reset()) return false;
  if (!LoadStageLayout(number, target.layout)) return false;
  if (!LoadStageShaderSetStep()) return false;
  if (!LoadStageSettings(number, target.settings, GetStageVariant())) return false;
  if (!LoadStageTerrain(number, target.terrain, GetStageVariant())) return false;
  if (!LoadStageModelSet(target.modelSet, number)) return false;
  if (!LoadStageObjectSet(number, target.objectSet)) return false;
  if (!LoadStageEnvironmentTables(GetStageAreaEffects())) return false;
  const StageServices& services = GetStageServices();
  if ((services.gameModeFlags() & kGameModeResumed) != 0) services.restoreSavedGimmicks(target.gimmickSet);
  target.state[kStageSetLastLoadByte] = 1;
  target.SetLoaded(true);
  return true;
}

bool FinishStageSetResources(StageRoot* root, int32_t set) {
  if (root == nullptr || !IsStageSetIndex(set) || set >= root->setCount) return false;
  const StageSet& target = root->sets[set];
  // A set whose load stopped half way holds models that were never read,
  // even when its loaded flag stayed set from the load before.
  if (target.state[kStageSetBuiltByte] == 0 || !target.IsLoaded() || target.state[kStageSetLastLoadByte] == 0 ||
      !IsStageNumber(root->stageNumber[set])) {
    return false;
  }
  if (target.modelSet == nullptr) return false;
  FinishStageModels(target.modelSet->table);
  return true;
}

// --- the frame's set ---

int32_t SelectFrameStageSet(StageRoot* root) {
  if (root == nullptr) return -1;
  const int32_t block = GetFillBuffer();
  if (IsStageSetIndex(root->pendingSet)) {
    SetFrameStageSet(root, root->pendingSet);
    root->pendingSet = -1;
    return root->activeSet[block];
  }
  // A block that names no set reads the default, as the accessors do.
  const int32_t current = IsStageSetIndex(root->activeSet[block]) ? root->activeSet[block] : root->defaultSet;
  if (!IsStageSetIndex(current) || !IsStageNumber(root->stageNumber[current])) {
    const int32_t count = std::clamp(root->setCount, 0, kStageSetCount);
    for (int32_t i = 0; i < count; ++i) {
      if (IsStageNumber(root->stageNumber[i])) {
        root->activeSet[block] = i;
        return i;
      }
    }
  }
  root->activeSet[block] = root->defaultSet;
  return root->defaultSet;
}

bool SetFrameStageSet(StageRoot* root, int32_t set) {
  if (root == nullptr || !IsStageSetIndex(set)) return false;
  root->defaultSet = set;
  root->activeSet[GetFillBuffer()] = set;
  return true;
}

bool SetActiveStageSet(int32_t index, bool immediate) {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return false;
  if (immediate) {
    // The callers pass 0..3; anything else would index past the sets, so
    // it is refused rather than stored.
    return SetFrameStageSet(root, index);
  }
  return ScheduleStageSet(root, index);
}

bool ScheduleStageSet(StageRoot* root, int32_t index) {
  if (root == nullptr) return false;
  if (IsStageSetIndex(root->pendingSet)) return false;
  if (index < 0 || index >= root->setCount || index >= kStageSetCount) return false;
  if (!IsStageNumber(root->stageNumber[index])) return false;
  // The effects of the set being left are switched on at the request, so
  // they already run while the switch passes through the frame buffers.
  if (const StageSet* active = GetFrameStageSet(root); active != nullptr && active->gimmickSet != nullptr) {
    GetStageServices().startEffectGimmicksForSetSwitch(active->gimmickSet);
  }
  root->pendingSet = index;
  return true;
}

// --- the frame's steps ---

namespace {

// The objects' part of the first step: the gimmicks, then the broken
// objects' pieces, the timed objects, and the level-of-detail timer (whose
// pass runs in the second step).
void StepStageObjects(StageObjectSet* objects, StageGimmickSet* gimmicks, float dt) {
  if (gimmicks != nullptr) GetStageServices().updateGimmickSet(gimmicks, dt);
  if (objects != nullptr) {
    TickPieceGroups(objects->pieceGroups, dt);
    StepTimedObjectSlots(objects->timedSlots, dt);
    StepObjectLevelOfDetailTimer(objects, dt);
  }
}

}  // namespace

void StageRoot::Update(float dt) {
  // Before this step's collision phase notes anew: what a step left
  // undelivered (paused, or without the objects' pass) would reach the
  // gimmicks late and all at once.
  EmptyGimmickEventQueue(GetFrameGimmickEventQueue());
  if (IsCurrentScreen(kScreenPaused)) return;
  // The stage's background loads move once a frame, before anything reads
  // the models they fill; a preview screen's swappable models load too.
  UpdateStageLoadQueue(dt);
  // A preview screen has no root: only its preview sets move (the slot
  // accessors answer them while no root exists).
  if (IsCurrentScreen(kStageScreenPreview)) {
    StepStageObjects(GetCurStageSetSlot6(), GetCurStageSetSlot7(), dt);
    return;
  }
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  SelectFrameStageSet(root);
  // Only the active set moves; a set with no settings record (a root
  // filled from other storage) has no environment to move.
  UpdateStageEnvironment(GetCurStageSetSlot4(), dt);
  StepStageObjects(GetCurStageSetSlot6(), GetCurStageSetSlot7(), dt);
  // Last: the sub-effects stand on the ground and drift with the gimmicks
  // just stepped.
  UpdateAreaEffects(GetStageAreaEffects(), dt);
}

void StageRoot::UpdateObjects() {
  if (IsCurrentScreen(kScreenPaused)) return;
  if (!IsCurrentScreen(kStageScreenPreview)) {
    StageLayout* layout = GetCurStageSetSlot0();
    const StageServices& services = GetStageServices();
    if (layout != nullptr && layout->occluders != nullptr) {
      for (int32_t view = 0; view < 2; ++view) {
        if (view == 1 && !services.secondViewActive()) break;
        const hxgl::S_CAMERA* camera = services.viewCamera(view);
        hxgl::COccluder* occluder = layout->occluders->occluders[view];
        if (camera != nullptr && occluder != nullptr) hxgl::COccluder::Update(occluder, camera);
      }
    }
  }
  // The collision phase is over: what it noted for the gimmicks reaches
  // them now, before the level-of-detail pass reads their objects.
  if (StageGimmickEventQueue* events = GetFrameGimmickEventQueue()) GetStageServices().deliverGimmickEvents(events);
  UpdateStageObjectViews(GetCurStageSetSlot6());
}

void StageRoot::ResetObjects() {
  if (IsCurrentScreen(kStageScreenPreview)) {
    ResetStageObjectSet(GetPreviewStageObjectSet());
    return;
  }
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  const int32_t count = std::clamp(root->setCount, 0, kStageSetCount);
  for (int32_t i = 0; i < count; ++i) {
    const StageSet& set = root->sets[i];
    if (set.state[kStageSetBuiltByte] == 0 || !IsStageNumber(root->stageNumber[i])) continue;
    ResetStageObjectSet(set.objectSet);
    // The ocean is made again with the objects: its waves and the maps it
    // shares start afresh. A surface the engine cannot make leaves the
    // record without one; the stage then shows no water.
    StageSettings* settings = set.settings;
    if (GetActiveLayoutHeaderWord(kLayoutWaterWord) != 0 && settings != nullptr && settings->waterPair != nullptr) {
      (void)BuildWaterSurface(settings->waterPair);
    }
  }
}

bool IsStagePreviewScreen() { return IsCurrentScreen(kStageScreenPreview); }

// --- the scene's models ---

void StageRoot::AddModelsToScene() {
  // Other screens' shaders may have taken the scene entries the stage's
  // registered shaders fill; they go back before the stage is drawn.
  BindStageShaders(GetStageShaderSet());
  // The model sets' hand-over to the scene follows with their loader.
}

// --- the world's release ---

void ReleaseStageSetsData() {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  for (StageSet& set : root->sets) {
    if (set.state[kStageSetBuiltByte] == 0 || !set.IsLoaded()) continue;
    ReleaseStageModelSet(set.modelSet);
    ReleaseSetObjects(&set);
    ReleaseStageTerrainData(set.terrain);
    // The ocean with its textures, the texture context and the sky record.
    ReleaseStageSettingsResources(set.settings);
    EmptyLoadedLayout(set.layout);
  }
}

void ReleaseStageWorld() {
  // The area effects go first, with the two definitions: the next world's
  // stage reads its own environment tables, and an effect placed before
  // then must find nothing to spawn from. Then the stage-wide shaders are
  // emptied (registered ones leave their slots); the holder stays for the
  // next world's load.
  EmptyAreaEffectTable(GetStageAreaEffects());
  ReleaseStageShaders(GetStageShaderSet());
  ReleaseStageSetsData();
}
