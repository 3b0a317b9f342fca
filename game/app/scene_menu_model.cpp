#include "game/app/scene_menu_model.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/resource/actor_rsc_release.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/edit_table_access.h"
#include "game/app/mode_services.h"
#include "engine/core/memory/render_lock.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/app/render_systems.h"
#include "game/app/scene_common.h"
#include "game/app/scene_release.h"
#include "game/app/stage_view_draws.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/stage/stage_root.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/data/state/weapon_record.h"
#include "game/render/frame/frame_submission.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_ground_maps.h"
#include "game/stage/stage_lighting.h"
#include "game/stage/stage_model.h"
#include "game/stage/stage_model_set.h"

namespace {

constexpr float kMenuStepSeconds = 1.0f / 60.0f;
constexpr float kMenuMiddleGrey = 0.18f;

CModelDispMgr* g_modelDispMgr = nullptr;

bool StageLoaded(const CModelDispMgr* record) { return record->stageState == kMenuStageLoaded; }

}  // namespace

CModelDispMgr* GetModelDispMgr() { return g_modelDispMgr; }

CModelDispMgr* CreateModelDispMgr(int32_t kind) {
  if (g_modelDispMgr != nullptr) return g_modelDispMgr;
  void* block = GetProgramHeap().heap.AllocAligned(sizeof(CModelDispMgr), 16);
  if (block == nullptr) return nullptr;
  g_modelDispMgr = new (block) CModelDispMgr();
  BuildMenuModelScene(g_modelDispMgr, kind);
  return g_modelDispMgr;
}

void RefreshActorRenderState() {
  // The drawer may be presenting the last screen's picture.
  RenderLockScope lock;
  if (ActorManager* manager = GetActorManager()) UpdateActorShaderParams(&manager->drawSet);
  // Only asked: a set still loading is finished by the loader's steps.
  (void)IsActorRscSetLoaded(GetActorRscSet());
  SceneLightingOf(GetSceneRenderSystems())->BindStageMaterials();
}

void BuildMenuModelScene(CModelDispMgr* record, int32_t kind) {
  if (record == nullptr) return;
  // A queue left by a 3D scene has had its lock, scratch and frame memory
  // released with that scene: the render systems set it up again whether
  // it exists or not.
  CreateModelSceneRenderSystems();
  const ModeServices& services = GetModeServices();
  services.setUpMenuBattleWork();
  SceneRenderSystems* systems = GetSceneRenderSystems();
  if (kind == kMenuSceneStaged) {
    // Without room the scene shows its models without a stage.
    StageRoot::Create(kStageSetCount);
    if (systems->stage == nullptr) systems->stage = GetStageViewDraws();
  }
  // The actors made so far stay for the release when a part is missing;
  // the record then runs no 3D step.
  const bool actors = SetUpSceneActors();
  if (ViewModuleSlots* slots = CreateViewModuleSlots()) slots->AllocateStorage();
  CreateCollisionWorldContext();
  services.setUpMenuBattleFx();
  // An empty or unreadable file leaves the models without reflections.
  (void)LoadMenuSceneEnvMap();
  RefreshActorRenderState();

  record->sceneKind = kind;
  if (ViewModuleSlots* slots = GetViewModuleSlots()) {
    RequestViewModule(slots, 0, kind == kMenuSceneStaged ? kMenuStagedViewKind : kMenuPlainViewKind, 1);
  }
  // A missing file leaves its part as it was; the view's exposure is fixed
  // whatever was read.
  (void)LoadModelDispPresets(record);
  ResetMenuSceneLighting(record);
  record->displayFlags = 0;
  record->displayByte = 0;
  (void)ResetActorSpawnParams();
  SetViewModule();
  record->active = actors ? 1 : 0;
}

// -------------------------------------------------- the environment map ---

bool SetMenuSceneEnvMap(const uint8_t* bytes, uint32_t size) {
  StageEnvMap* map = GetCurStageSetSlot2();
  if (map == nullptr && GetStageRoot() == nullptr) map = CreatePreviewStageEnvMap();
  if (map == nullptr) return false;
  // What a scene before left goes first, also when nothing replaces it.
  ReleaseStageEnvMap(map);
  if (bytes == nullptr || size == 0) return false;
  (void)LoadStageEnvMap(size, bytes, map);
  return map->context != nullptr;
}

bool LoadMenuSceneEnvMap() {
  // The texture context copies what it needs: the file goes at once.
  const WholeLinkDataFile file(kMenuSceneEnvMapFile);
  return SetMenuSceneEnvMap(file.data(), file.size());
}

// ------------------------------------------------------------ the presets ---

uint32_t GetModelPresetPartBytes(MODEL_PRESET_PART_ID part) {
  switch (part) {
    case MODEL_PRESET_RECORDS:
      return static_cast<uint32_t>(sizeof(ViewTargetParams)) *
             (kModelOfficerRecords + kModelEntryCRecords + kModelWeaponTypeRecords);
    case MODEL_PRESET_VIEWS: return static_cast<uint32_t>(sizeof(ViewTargetParams)) * kModelViewPresets;
    case MODEL_PRESET_LIGHTS: return static_cast<uint32_t>(sizeof(ModelLightPreset)) * kModelLightPresets;
  }
  return 0;
}

namespace {

// The records are the file's bytes as they are: floats (little-endian, as
// the host) then id bytes, with no padding.
template <class Record>
const uint8_t* CopyRecords(Record* records, int32_t count, const uint8_t* bytes) {
  static_assert(std::is_trivially_copyable_v<Record>);
  const size_t size = sizeof(Record) * static_cast<size_t>(count);
  std::memcpy(static_cast<void*>(records), bytes, size);
  return bytes + size;
}

}  // namespace

bool ReadModelPresetPart(CModelDispMgr* record, MODEL_PRESET_PART_ID part, const uint8_t* bytes, uint32_t size) {
  const uint32_t need = GetModelPresetPartBytes(part);
  if (record == nullptr || bytes == nullptr || need == 0 || size < need) return false;
  switch (part) {
    case MODEL_PRESET_RECORDS:
      bytes = CopyRecords(record->officerRecords, kModelOfficerRecords, bytes);
      bytes = CopyRecords(record->entryCRecords, kModelEntryCRecords, bytes);
      (void)CopyRecords(record->weaponTypeRecords, kModelWeaponTypeRecords, bytes);
      return true;
    case MODEL_PRESET_VIEWS: (void)CopyRecords(record->viewPresets, kModelViewPresets, bytes); return true;
    case MODEL_PRESET_LIGHTS:
      (void)CopyRecords(record->lights, kModelLightPresets, bytes);
      record->lightsRead = 1;
      return true;
  }
  return false;
}

bool LoadModelDispPresets(CModelDispMgr* record) {
  if (record == nullptr) return false;
  const int32_t lightsFile = record->sceneKind == kMenuSceneStaged ? kModelStagedLightsFile : kModelPlainLightsFile;
  const struct {
    int32_t file;
    MODEL_PRESET_PART_ID part;
  } parts[] = {{kModelRecordsFile, MODEL_PRESET_RECORDS},
               {kModelViewPresetsFile, MODEL_PRESET_VIEWS},
               {lightsFile, MODEL_PRESET_LIGHTS}};
  bool all = true;
  for (const auto& p : parts) {
    const WholeLinkDataFile file(p.file);
    all = ReadModelPresetPart(record, p.part, file.data(), file.size()) && all;
  }
  return all;
}

void ResetMenuSceneLighting(CModelDispMgr* record) {
  if (record == nullptr) return;
  CPostEffectManager* pfx = GetPostEffectManager();
  // View 0's first HDR technique at the quality the settings give, also
  // after a screen before chose another variant for it.
  if (pfx != nullptr) pfx->pfx.techniqueVariant[0][0] = static_cast<uint32_t>(GetQualityTableValue(0, 0));
  if (pfx != nullptr && pfx->pfx.enabled != 0) {
    SetViewExposureRange(0, 1.0f, 1.0f);
    SetViewMiddleGray(0, kMenuMiddleGrey);
  }
  // A preset never read is black: the lights then keep the light
  // manager's defaults.
  if (record->lightsRead != 0) ApplyModelLighting(record, 0);
}

void ReleaseModelDispMgr() {
  if (g_modelDispMgr != nullptr) ReleaseMenuModelScene(GetSceneRenderSystems());
}

void StepPictureRequestsAndCloseUp() {
  if (const RenderQueue* queue = GetRenderQueue()) {
    const ModeServices& services = GetModeServices();
    services.stepPictureRequests(queue->GetWriteIndex());
    services.stepPortraitCamera(queue->GetWriteIndex());
  }
}

void UpdateMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems) {
  // The picture system steps for the block being written whether or not a
  // model is shown: the screens' portraits and emblems still come.
  StepPictureRequestsAndCloseUp();
  if (record == nullptr || record->active == 0) return;
  IStageViewDraws* stage = systems != nullptr && StageLoaded(record) ? systems->stage : nullptr;
  UpdateActorsAction();
  // The camera's pending view and its step come before the block opens.
  SetViewModule();
  UpdateViewModulesFrame();
  RenderQueue* queue = GetRenderQueue();
  // No writable block: nothing of this step may land in block W, and no
  // picture is promised.
  if (queue != nullptr && !queue->BeginFrameBuffer()) return;
  UpdateLightManager();
  UpdateActorsModel();
  if (stage != nullptr) stage->Update(kMenuStepSeconds);
  UpdateActorsPrePhysics();
  // The collision world's released ids go and last frame's rays are
  // forgotten before the actors' collision phase, as in a scene's step.
  BeginCollisionWorldUpdate();
  UpdateActorsPostCollision();
  if (stage != nullptr) stage->UpdateObjects();
  UpdateActorsFinish();
  // A held camera, or a viewer (kind 4 or 12) whose hold the user toggled
  // on, freezes the model: the next actor frame takes this time scale (and
  // the next step asks for it again while the hold lasts).
  if (record->cameraMode == kMenuCameraHold || IsGalleryFixedDistance()) {
    GetActorSystemGlobals().requestedStepFactor = 0.0f;
  }
  record->picturePending = 1;
}

void PrepareMenuModelSceneDraw(CModelDispMgr* record, SceneRenderSystems* systems) {
  // Only a block this step opened takes the labels: block W is otherwise
  // the one before, maybe the drawer's.
  // The request step ran in the update (ModeServices::stepPictureRequests);
  // stepping it again here would serve two requests of a queue a frame.
  // The load it prepared is posted now, as a scene's step does.
  (void)TakePictureRequestFlag(GetPictureRequests());
  if (RenderQueue* queue = GetRenderQueue(); queue != nullptr && queue->GetIndices().frameOpen != 0) {
    QueueEmblemLabel(GetPictureRequests(), queue->GetWriteIndex());
  }
  if (record == nullptr || record->active == 0) return;
  ActorManager* manager = GetActorManager();
  RenderQueue* queue = GetRenderQueue();
  // A step whose update found no writable block has none open: block W is
  // then the one before (maybe the drawer's), which nothing may write or
  // close.
  const bool open = queue != nullptr && queue->GetIndices().frameOpen != 0;
  if (manager != nullptr) {
    BeginActorDrawFrame(manager);
    UpdateActorFollowEntries(manager);
    DrawActorsForView(manager, 0);
    if (open) SubmitActorViewDrawLists(0, &manager->drawSet);
  }
  if (open) {
    // The light manager's sets under the stage's, as in a scene's frame.
    CaptureLightsIntoWriteBlock();
    if (systems != nullptr && StageLoaded(record)) {
      ApplyStageLighting(GetStageRecordLightSet(systems->stageSets, 0), 0, queue);
    }
    if (systems != nullptr && systems->drawMgr != nullptr) {
      float rect[4] = {};
      systems->drawMgr->GetViewportRect(rect);
      queue->AppendViewport(0, rect[0], rect[1], rect[2], rect[3], 0.0f, 1.0f);
    }
    FrameCameraSlots slots;
    ISceneCameraSlots* cameras = SceneCameraSlotsOf(systems);
    if (cameras != nullptr) cameras->ReadCameraSlots(&slots);
    PublishFrameBlockWithCameras(queue, cameras != nullptr ? &slots : nullptr, false, ModeSnapshot{});
  }
  // The release queue is dated with the screen's frame count and what has
  // aged goes; the actors' own frame count is not the queue's.
  if (manager != nullptr) {
    StepActorRscRelease(&manager->releaseQueue);
  } else if (CharaRscLoader* loader = GetCharaRscLoader()) {
    UpdateCharaRscLoader(loader);
  }
}

void DrawMenuModelScene(CModelDispMgr* record, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems) {
  if (record == nullptr || record->picturePending == 0) return;
  RenderQueue* queue = GetRenderQueue();
  if (queue != nullptr && TakeNewestPicture(queue)) {
    FlushRenderQueueItems(queue, systems);
    // A model shown on a menu keeps a fixed exposure: no eye adaptation
    // between the screens' pictures.
    SetViewExposureRange(0, 1.0f, 1.0f);
    SetViewMiddleGray(0, kMenuMiddleGrey);
    RenderSingleView(queue->GetReadIndex(), device, systems, StageLoaded(record));
    queue->ReleasePicture();
  }
  record->picturePending = 0;
}

void RefreshMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems) {
  if (record == nullptr) return;
  const ModeServices& services = GetModeServices();
  IStageViewDraws* stage = systems != nullptr && StageLoaded(record) ? systems->stage : nullptr;
  services.refreshViewerModel(record);
  // The shown state reset: no picture request of the old models is served,
  // and the stage's display models start again.
  ClearPictureRequests(GetPictureRequests());
  if (stage != nullptr) stage->ResetDisplayModels();
  if (stage != nullptr) {
    stage->ReapplyShownObject();
    stage->AddModelsToScene();
  }
  UpdateModelDisplay(record);
  // A viewer (kind 4 or 12) goes back to its preset angles and distance,
  // with its hold off, so the changed model is seen from the start.
  UpdateGalleryAngles(true, false);
}

void ReleaseMenuModelScene(SceneRenderSystems* systems) {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  const ModeServices& services = GetModeServices();
  services.destroyBattleFxObjects();
  // The physics bodies are bound to the collision world's scene and go
  // first; then the world and the camera slots.
  DestroyPhysicsBodyTable();
  DestroyCollisionWorldContext();
  DestroyViewModuleSlots();
  if (GetActorManager() != nullptr) {
    // The manager's own destruction gives back its view buffers and stops
    // its work buffers.
    FlushActorSystem();
    ResetActorSystem();
    DestroyActorSystem();
  }
  if (systems != nullptr) {
    if (systems->stage != nullptr) {
      // The stage objects' per-scene render resources go before the stage.
      systems->stage->ReleaseObjects();
      systems->stage->Destroy();
      systems->stage = nullptr;
    }
  }
  // The scene without a stage read its environment map into the preview
  // stage's record; a stage's own went with it above.
  FreePreviewStageEnvMap();
  services.releaseMenuBattleWork();
  if (systems != nullptr) {
    ReleaseSceneLighting(systems);
    ReleaseScenePostEffects(systems);
    if (ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems)) drawMgr->Release();
    systems->drawMgr = nullptr;
  }
  if (GetRenderQueue() != nullptr) DestroyRenderQueue();
  // What the build's render systems made besides: the light manager, the
  // slot table and the render manager with its pass resources.
  ReleaseModelSceneRenderSystems();
  if (g_modelDispMgr != nullptr) {
    g_modelDispMgr->~CModelDispMgr();
    GetProgramHeap().heap.Free(g_modelDispMgr);
    g_modelDispMgr = nullptr;
  }
}

// ------------------------------------------------------- the model display ---

namespace {

constexpr float kModelMinLightLevel = 0.1f;
constexpr float kModelDefaultGamma = 2.2f;
constexpr uint16_t kEditOfficerKindBit = 0x2;
// Preset kinds the id rules take their camera from.
constexpr int32_t kEntryAKind = 2;
constexpr int32_t kEntryBKind = 3;
constexpr int32_t kEntryDKind = 4;
constexpr int32_t kLastEntryA = 99;
constexpr int32_t kLastEntryBC = 279;
constexpr int32_t kLastEntryD = 41;
// The blend's floats: the first five (angles and distances) and the
// eighth (the lift span).
constexpr float ViewTargetParams::*kBlendedFloats[] = {
    &ViewTargetParams::kept,          &ViewTargetParams::modelHeight,     &ViewTargetParams::yawDegrees,
    &ViewTargetParams::pitchDegrees,  &ViewTargetParams::defaultDistance, &ViewTargetParams::liftSpan};
// The stage model a screen shows in place of an actor.
constexpr int32_t kStageDisplayModelEntry = 61;

bool Within(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

bool IsEditOfficer(int32_t id) { return Within(id, kModelFirstEditOfficer, kModelLastEditOfficer); }

// The preset kind an edit officer's record names (bit 1 of its flags);
// 0 while the edit table is not there.
int32_t EditOfficerKind(int32_t id) {
  const EditOfficerRecord* edit = GetEditTableOfficer(id - kModelFirstEditOfficer);
  return edit != nullptr && (edit->data.flags & kEditOfficerKindBit) != 0 ? 1 : 0;
}

// The record's lighting index: the first id byte, or the byte of the
// variant (a variant outside the id bytes reads the first).
int32_t LightingIndex(const ViewTargetParams& params, int32_t variant) {
  const int32_t i = Within(variant, 0, static_cast<int32_t>(sizeof(params.ids)) - 1) ? variant : 0;
  return params.ids[i];
}

// With `instant` or `atOnce` the record is the viewer's at once, else a
// kind-12 viewer blends to it; then its lighting; instant cleared.
void ApplyModelRecord(CModelDispMgr* record, const ViewTargetParams& params, bool atOnce, int32_t lightIndex) {
  if (record->instant != 0 || atOnce) {
    SetViewModuleTargetParams(params);
  } else {
    SetGalleryNextParams(params);
  }
  ApplyModelLighting(record, lightIndex);
  record->instant = 0;
}

void ApplyKindPreset(CModelDispMgr* record, int32_t kind) {
  record->kind = kind;
  if (ViewTargetParams* preset = GetModelViewPreset(record)) {
    ApplyModelRecord(record, *preset, false, LightingIndex(*preset, -1));
  }
}

}  // namespace

int32_t GetModelDisplayKind(const CModelDispMgr* record) {
  if (record == nullptr) return kModelShowsNothing;
  if (Within(record->officerId, 0, kModelLastOfficer) || Within(record->officerId2, 0, kModelLastOfficer)) {
    return kModelShowsOfficer;
  }
  if (Within(record->entryA, 0, kLastEntryA)) return 1;
  if (Within(record->entryC, 0, kLastEntryBC)) return 2;
  if (Within(record->weaponId, 0, kModelLastWeapon)) return 3;
  if (Within(record->entryD, 0, kLastEntryD)) return 4;
  return kModelShowsNothing;
}

void UpdateModelDisplay(CModelDispMgr* record) {
  if (record == nullptr) return;
  const int32_t edit = IsEditOfficer(record->officerId) ? record->officerId : record->officerId2;
  if (IsEditOfficer(edit)) {
    ApplyKindPreset(record, EditOfficerKind(edit));
  } else if (Within(record->officerId, 0, kModelLastOfficer)) {
    const ViewTargetParams* params = GetOfficerModelRecord(record, record->officerId);
    ApplyModelRecord(record, *params, true, LightingIndex(*params, record->variant));
  } else if (Within(record->entryA, 0, kLastEntryA)) {
    ApplyKindPreset(record, kEntryAKind);
  } else if (Within(record->entryC, 0, kLastEntryBC)) {
    const ViewTargetParams* params = GetEntryCModelRecord(record, record->entryC);
    ApplyModelRecord(record, *params, true, LightingIndex(*params, -1));
  } else if (Within(record->entryB, 0, kLastEntryBC)) {
    ApplyKindPreset(record, kEntryBKind);
  } else if (Within(record->weaponId, 0, kModelLastWeapon)) {
    // A weapon without the weapon table, or of a type outside the table,
    // keeps the camera it has.
    const WeaponTable* weapons = GetWeaponTable();
    const int32_t type = weapons != nullptr ? weapons->records[record->weaponId].type : -1;
    if (const ViewTargetParams* params = GetWeaponTypeModelRecord(record, type)) {
      ApplyModelRecord(record, *params, true, LightingIndex(*params, -1));
    }
  } else if (Within(record->entryD, 0, kLastEntryD)) {
    ApplyKindPreset(record, kEntryDKind);
  }
}

void UpdateModelDisplayAndView(CModelDispMgr* record, bool absolute, bool relative) {
  UpdateModelDisplay(record);
  UpdateGalleryAngles(absolute, relative);
}

void SetModelDisplayView(CModelDispMgr* record, int32_t view, uint8_t flag) {
  if (record == nullptr || !Within(view, 0, kModelViews - 1)) return;
  record->cameraMode = view;
  record->instant = flag;
  record->refresh = flag;
  UpdateModelDisplay(record);
  UpdateModelDisplay(record);
  UpdateGalleryAngles(false, view == 1 || view == 2);
}

void ResetModelDisplayView(CModelDispMgr* record, uint8_t flag) { SetModelDisplayView(record, 0, flag); }

void ApplyModelViewPreset(CModelDispMgr* record) {
  if (record == nullptr) return;
  record->refresh = 1;
  record->kind = 0;
  const ViewTargetParams* preset = GetModelViewPreset(record);
  if (preset == nullptr) return;
  SetGalleryNextParams(*preset);
  SetViewModuleTargetParams(*preset);
  ApplyModelLighting(record, LightingIndex(*preset, -1));
  record->instant = 0;
  // Both records now hold the preset: kind 12 takes the next record's
  // angles, kind 4 the current's; the distance is the preset's.
  UpdateGalleryAngles(true, false);
}

void ApplyModelLighting(CModelDispMgr* record, int32_t preset) {
  // The records' lighting byte is 0xFF until a screen fills it: no preset.
  if (record == nullptr || !Within(preset, 0, kModelLightPresets - 1)) return;
  record->lightPreset = preset;
  const ModelLightPreset& p = record->lights[preset];
  ApplyLightPresetLights(p);
  record->appliedLightLevel = p.level > 0.0f ? p.level : kModelMinLightLevel;
  const CPostEffectManager* pfx = GetPostEffectManager();
  if (pfx != nullptr && pfx->pfx.enabled != 0) SetViewGamma(0, p.gamma > 0.0f ? p.gamma : kModelDefaultGamma);
}

void ApplyLightPresetLights(const ModelLightPreset& p) {
  if (LightManager* lights = GetLightManager()) {
    if (float* ambient = lights->GetAmbient(0)) {
      for (int32_t c = 0; c < 4; ++c) ambient[c] = p.ambient[c];
    }
    for (uint32_t i = 0; i < 3; ++i) {
      DirectionalSlot* slot = lights->GetDirectionalSlot(0, i);
      if (slot == nullptr) continue;
      hxgl::S_VECTOR4 direction{};
      hxgl::DirFromAnglesDeg(&direction, p.angles[i][0], p.angles[i][1]);
      slot->light.direction[0] = direction.x;
      slot->light.direction[1] = direction.y;
      slot->light.direction[2] = direction.z;
      slot->light.direction[3] = 0.0f;
      for (int32_t c = 0; c < 4; ++c) slot->light.colour[c] = p.colours[i][c];
      slot->base = slot->light;
    }
  }
}

void ResetModelDisplay(CModelDispMgr* record) {
  if (record == nullptr) return;
  // The stage's render-state reset also drops the model's bound flag, so
  // it is no longer shown.
  if (record->externalModel == 1) {
    if (StageModel* model = GetActiveStageModel(kStageDisplayModelEntry)) model->ResetRenderState();
  }
  record->entryD = -1;
}

void SetViewerWeapon(CModelDispMgr* record, int32_t weapon) {
  if (record == nullptr) return;
  record->cameraMode = kModelWeaponView;
  record->officerId = -1;
  if (weapon == -1 || Within(weapon, 0, kModelLastWeapon)) record->weaponId = weapon;
  GetModeServices().refreshWeaponViewer(record);
}

void BlendModelCamera(CModelDispMgr* record) {
  if (record == nullptr) return;
  ViewTargetParams* preset = GetModelViewPreset(record);
  if (preset == nullptr) return;
  if (record->lastView == -1 || record->refresh != 0) {
    CopyViewTargetParams(&record->blendFrom, *preset);
    CopyViewTargetParams(&record->blendTo, *preset);
    CopyViewTargetParams(&record->output, *preset);
    record->lastView = record->cameraMode;
    record->lastKind = record->kind;
    record->refresh = 0;
    return;
  }
  if (record->lastView != record->cameraMode || record->lastKind != record->kind) {
    // From where the camera is, so a change during a blend does not jump.
    CopyViewTargetParams(&record->blendFrom, record->output);
    CopyViewTargetParams(&record->blendTo, *preset);
    record->blendTicks = 0;
    record->lastView = record->cameraMode;
    record->lastKind = record->kind;
    return;
  }
  const float t = static_cast<float>(record->blendTicks) / static_cast<float>(kModelBlendTicks);
  if (record->blendTicks < kModelBlendTicks) ++record->blendTicks;
  for (float ViewTargetParams::*f : kBlendedFloats) {
    record->output.*f = record->blendFrom.*f + (record->blendTo.*f - record->blendFrom.*f) * t;
  }
}

ViewTargetParams* GetModelViewPreset(CModelDispMgr* record) {
  if (record == nullptr || !Within(record->kind, 0, kModelKinds - 1) ||
      !Within(record->cameraMode, 0, kModelViews - 1)) {
    return nullptr;
  }
  return &record->viewPresets[record->kind * kModelViews + record->cameraMode];
}

ViewTargetParams* GetOfficerModelRecord(CModelDispMgr* record, int32_t officer) {
  if (record == nullptr || officer < 0) return nullptr;
  return &record->officerRecords[officer < kModelOfficerRecords ? officer : 0];
}

ViewTargetParams* GetEntryCModelRecord(CModelDispMgr* record, int32_t entry) {
  if (record == nullptr || !Within(entry, 0, kModelEntryCRecords - 1)) return nullptr;
  return &record->entryCRecords[entry];
}

ViewTargetParams* GetWeaponTypeModelRecord(CModelDispMgr* record, int32_t type) {
  if (record == nullptr || !Within(type, 0, kModelWeaponTypeRecords - 1)) return nullptr;
  return &record->weaponTypeRecords[type];
}

void SetModelDisplayFlags(CModelDispMgr* record, uint16_t flags) {
  if (record != nullptr) record->displayFlags = flags;
}
