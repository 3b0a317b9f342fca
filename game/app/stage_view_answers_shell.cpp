#include "game/app/stage_view_answers_shell.h"

#include <cstdint>

#include "game/actor/collision/collision_queries.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/tables_services.h"
#include "game/effect/effect_services.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/light/light_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_services.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

// Sections: the stage's view frusta, the ground, the light pass's stage
// answers, the edit officers' names and models, the players' models.

namespace {

// ------------------------------------------------------ the stage's view frusta

// The stage culls with each view's frustum built from its camera slot
// (view x projection), so a sphere is tested against the slot as it
// stands. Without an active object set, the render manager or the slot
// there is no frustum, and nothing is outside it.
const hxgl::S_MATRIX44* StageViewProjection(uint32_t view) {
  const RenderMgr* manager = GetRenderMgr();
  if (GetCurStageSetSlot6() == nullptr || manager == nullptr || view >= kCameraSlotCount) return nullptr;
  return &manager->cameraSlots[view].params.viewProjection;
}

bool IsSphereInStageViewFrustum(uint32_t view, const hxgl::S_VECTOR4& centre, float radius) {
  const hxgl::S_MATRIX44* viewProjection = StageViewProjection(view);
  if (viewProjection == nullptr) return true;
  ViewFrustumPlanes planes;
  ExtractFrustumPlanes(viewProjection, &planes);
  return IsSphereInFrustum(&centre, &planes, radius);
}

// The actors cull against the same frustum with its normals turned
// outwards: a point is inside when n.p + d <= 0.
bool StageViewFrustumPlanes(int32_t view, hxgl::S_VECTOR4 planes[6]) {
  const hxgl::S_MATRIX44* viewProjection = view >= 0 ? StageViewProjection(static_cast<uint32_t>(view)) : nullptr;
  if (viewProjection == nullptr || planes == nullptr) return false;
  ViewFrustumPlanes inward;
  ExtractFrustumPlanes(viewProjection, &inward);
  for (int32_t i = 0; i < 6; ++i) {
    const hxgl::S_VECTOR4& p = inward.planes[i];
    planes[i] = hxgl::S_VECTOR4{-p.x, -p.y, -p.z, -p.w};
  }
  return true;
}

// ------------------------------------------------------------------ the ground

// The active terrain's height and normal; the up normal and 0 outside the
// stage area. No terrain record is no stage, so no ground.
bool StageTerrainGround(const hxgl::S_VECTOR4& p, hxgl::S_VECTOR4* normal, float* height) {
  if (GetCurStageSetSlot1() == nullptr || normal == nullptr || height == nullptr) return false;
  *height = GetTerrainHeightAndNormalAt(&p, normal);
  return true;
}

// A collision surface counts only above 0 (the query answers 0 for none).
bool StageCollisionGround(const hxgl::S_VECTOR4& p, hxgl::S_VECTOR4* normal, float* height) {
  hxgl::S_VECTOR4 n{0.0f, 1.0f, 0.0f, 0.0f};
  const float h = GetCollisionHeightAt(&p, &n, nullptr);
  if (!(h > 0.0f) || normal == nullptr || height == nullptr) return false;
  *normal = n;
  *height = h;
  return true;
}

// --------------------------------------------------- the light pass's answers

// The drawing thread asks, so the settings are those of the block being
// drawn.
int32_t DrawnStageAmbientKind() {
  const StageSettings* settings = GetDrawStageSetSlot4();
  return settings != nullptr ? LoadViewAmbientKind(*settings, 0) : -1;
}

// The switch is the 16-bit header word at byte 46 (little-endian), so a
// value of 256 and up switches it on as well. Read, like the ambient kind,
// from the drawn block's set: the picture and its shadows are one stage's.
bool DrawnStageShadowSwitch() {
  const StageLayout* layout = GetDrawStageSetSlot0();
  if (layout == nullptr) return false;
  return (layout->header[kStageHeaderFlag] | layout->header[kStageHeaderFlag + 1]) != 0;
}

// ------------------------------------------------------ the edit officers' names

// Persons 1,020..2,219 are the created officers 850..2,049.
constexpr int32_t kEditPersonFirst = 1020;
constexpr int32_t kEditPersonToOfficer = kEditPersonFirst - kFirstCreatedOfficer;
constexpr int32_t kEditPersonLast = kLastCreatedOfficer + kEditPersonToOfficer;
// A created officer copying a character whose person is again a created
// officer asks for that one's name in turn; saved data can close such a
// chain on itself, so a chain this long answers no name.
constexpr int32_t kEditNameChainLimit = 8;

const char* EditOfficerNameOfPerson(int32_t person) {
  thread_local int32_t depth = 0;
  if (person < kEditPersonFirst || person > kEditPersonLast || depth >= kEditNameChainLimit) return nullptr;
  ++depth;
  const char* name = GetEditOfficerName(person - kEditPersonToOfficer);
  --depth;
  return name;
}

// An officer's character is found through the game-state root's map (a
// created officer's look is its character record 850 + n); the record's
// model counts only as 0..238.
constexpr int32_t kLastCharacterModel = 238;

int32_t CharacterModelOfOfficer(int32_t officer) {
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (record == nullptr || record->model < 0 || record->model > kLastCharacterModel) return -1;
  return record->model;
}

// ---------------------------------------------------------- the players' models

// The height scale of the player's actor's model (its slot 87, from the
// model and the officer data); 1 without an actor.
float PlayerModelHeightScale(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr ? actor->GetModel()->GetFactorB() : 1.0f;
}

}  // namespace

void FillStageGroundEffectServices(Effect::EffectServices* services) {
  services->sphereInView = &IsSphereInStageViewFrustum;
  // No ground while the collision step runs (the lock is the step's).
  services->collisionWorldUpdating = &IsCollisionWorldStepping;
  services->terrainGround = &StageTerrainGround;
  services->collisionGround = &StageCollisionGround;
  services->stageGridHeight = [](const hxgl::S_VECTOR4& p, float* height) {
    return height != nullptr && GetStageGridHeightAt(&p, height);
  };
}

void FillStageFrustumActorServices(ActorServices* services) { services->viewFrustumPlanes = &StageViewFrustumPlanes; }

void FillStageFrustumLightServices(LightServices* services) {
  services->sphereInStageFrustum = [](uint32_t view, const float position[3], float radius) {
    return IsSphereInStageViewFrustum(view, hxgl::S_VECTOR4{position[0], position[1], position[2], 1.0f}, radius);
  };
  // The hand-over is made by the drawing thread's passes (the actors' and
  // the grass lists), so it converts the drawn block's light.
  services->submitViewLightToDeferred = [](uint32_t view, float factor) {
    SubmitDrawnViewLightToDeferred(static_cast<int32_t>(view), factor);
  };
}

void FillStageRenderFrameServices(RenderFrameServices* services) {
  services->stageAmbientKind = &DrawnStageAmbientKind;
  services->stageShadowSwitch = &DrawnStageShadowSwitch;
}

void FillEditOfficerTablesServices(TablesServices* services) {
  services->editOfficerName = &EditOfficerNameOfPerson;
  services->editOfficerModel = &CharacterModelOfOfficer;
  services->characterModel = &CharacterModelOfOfficer;
}

void FillActorModelViewServices(ViewServices* services) { services->actorHeightScale = &PlayerModelHeightScale; }
