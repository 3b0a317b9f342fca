/*
 * Picks what an actor's model is from its status ids, takes and returns the render objects that
 * draw it, and passes them their values for each frame. Setup fixes the category and the two
 * detail limits, and CreateModelObjects then takes the main object from the manager's pool. Once
 * per frame UpdateSecondModelState turns the limits into draw bytes, which the second object's
 * frame blocks and skeleton commands test, so it has to run before them. The setters write to the
 * main object alone and do nothing while it is null.
 */
#include "game/actor/model/act_module_model.h"

#include "engine/scene/model_frame_blocks.h"
#include "engine/scene/model_object.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/model/actor_model_services.h"
#include "game/actor/model/edit_look_scale.h"
#include "game/actor/model/model_texture_selection.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_arena.h"

namespace {

// Upper ends are inclusive and each range starts at 0, so an id of -1 fails all of them.
constexpr int32_t kLastBodyId = 2917;
constexpr int32_t kLastSubId = 63;
constexpr int32_t kLastObjectId = 3599;
constexpr int32_t kSpecialObjectId = 281;
constexpr int32_t kLastCategory5Id = 69;
constexpr int32_t kLastCategory4Id = 23;
// Shared by the attachment flag in Setup and the dirt rule in TakesDirtObject; changing it moves
// both.
constexpr int32_t kLastAttachmentBody = 99;

bool InBodyRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

CActModuleModel::~CActModuleModel() = default;

// The first range that matches decides, so a status with both a valid body and a valid object id
// becomes a person. When none matches, the return comes before any field is written.
void CActModuleModel::Setup() {
  if (status == nullptr) return;
  const int32_t body = status->GetModelId();
  const int32_t object = status->GetResourceId();
  // Body and costume must both be in range: body 50 with costume 64 is not a person and falls
  // through to the object id test.
  if (InBodyRange(body, 0, kLastBodyId) && InBodyRange(status->GetCostumeId(), 0, kLastSubId)) {
    category = PersonModelCategory(body);
    mainDetailLimit = ReadAppearanceValue(GetActorRscTables(), body, kCharacterDetailLimitColumn);
  } else if (InBodyRange(object, 0, kLastObjectId)) {
    category = 3;
    mainDetailLimit = 0;
    if (object == kSpecialObjectId) flags |= kModelSpecialObject;
  } else if (InBodyRange(status->GetObjectParam(), 0, kLastCategory5Id)) {
    category = 5;
    mainDetailLimit = 0;
  } else if (InBodyRange(status->GetItemType(), 0, kLastCategory4Id)) {
    category = 4;
    mainDetailLimit = 0;
  } else {
    return;
  }
  sizePercent = ModelSizePercentOf(status);
  const int32_t kind = status->kind;
  // A limit of 0 keeps the second object to detail index 0, while the main object keeps its own
  // limit. In all other cases both share one limit.
  secondDetailLimit = HasDistanceDetail(kind) && category == 0 && IsKindInMainSet(kind) ? 0 : mainDetailLimit;
  // A hidden status keeps Setup from preparing the model data.
  if ((status->FirstFlags() & kStatusHidden) == 0) ResolveModelData();
  // The category test matters because a body of 0..99 with a costume out of range can still have
  // ended up in category 3, 4 or 5.
  if (category <= 2 && InBodyRange(body, 0, kLastAttachmentBody)) flags |= kModelAttachmentBlock;
  detailIndex = 0;
  motionTag = 0;
  farFlag = 0;
}

// The objects go back before the base reset runs. Limits of -1 then keep both draw bytes at 0
// until Setup runs again.
void CActModuleModel::Shutdown() {
  ReleaseModelObjects();
  mainDetailLimit = -1;
  secondDetailLimit = -1;
  drawMain = 0;
  drawSecond = 0;
  CActModuleModelCommon::Shutdown();
}

// Reads status unchecked, so the caller must have tested it for null, as CreateModelObjects does.
bool CActModuleModel::TakesDirtObject() const {
  const int32_t kind = status->kind;
  if (category != 0 || (kind >= 91 && kind <= 93) || TestActorFlags(kActorModeEvent)) return false;
  return InBodyRange(status->GetModelId(), 0, kLastAttachmentBody) && !(kind >= 67 && kind <= 86);
}

void CActModuleModel::CreateModelObjects() {
  if (status == nullptr || (status->FirstFlags() & kStatusHidden) != 0) return;
  ResolveModelData();
  ActorManager* manager = GetActorManager();
  // A module that still holds objects gives them back first: a pool slot
  // is never lost to a second creation.
  if (mainObject != nullptr || secondObject != nullptr) ReleaseModelObjects();
  mainObject = manager != nullptr ? TakeRenderObject(&manager->releaseQueue, TakesDirtObject()) : nullptr;
  // Set even when no object was obtained, so a loaded model does not imply a non-null mainObject.
  flags |= kModelLoaded;
}

void CActModuleModel::ReleaseModelObjects() {
  // The objects come from the manager's render-object pool and go back to
  // it; without a manager there is no pool to hand them to.
  ActorManager* manager = GetActorManager();
  if (manager != nullptr) {
    // Both pointers may name the same object; the comparison keeps it from being returned to the
    // pool twice.
    if (secondObject != mainObject) ReleaseModelObject(&manager->releaseQueue, secondObject);
    DetachModelObjectEffects(mainObject);
    ReleaseModelObject(&manager->releaseQueue, mainObject);
  }
  mainObject = nullptr;
  secondObject = nullptr;
  modelData = nullptr;
  // New objects take their draw parameters again.
  flags &= ~(kModelLoaded | kModelDrawReady);
}

void CActModuleModel::AllocateSecondFrameBlocks(FrameArena* arena) {
  if (drawSecond == 0 || secondObject == nullptr || arena == nullptr) return;
  // A negative detail index selects no level, so the object's own mesh group is used instead.
  const uint32_t detail = detailIndex < 0 ? secondObject->meshGroup : static_cast<uint32_t>(detailIndex);
  hxgl::ArenaAllocInstanceBuffers(detail, arena, secondObject, true, false);
}

void CActModuleModel::BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t, ActorScaleCache*) {
  if (drawSecond == 0 || secondObject == nullptr || context == nullptr) return;
  // The module's single binding is pointed at the second object and still refers to it afterwards.
  // The context must carry that binding and set 1 before the operations are queued, and the flush
  // ends the batch while both are in place.
  BindSkeletonModel(secondObject, &skeletonBinding);
  context->model = &skeletonBinding;
  context->modelSet = 1;
  EnqueueClothAndPaletteOps(secondObject, context);
  FlushSkeletonCommands(context);
}

// Any failed test leaves the object's blend slot as it was. The record borrows the main object's
// texture list, and the row it lands in is what the object stores.
void CActModuleModel::ColourHookA() {
  if (mainObject == nullptr || mainObject->textureSet == nullptr || !IsMountKind(status)) return;
  if ((status->SecondFlags() & kStatusSecondEditData) == 0) return;
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  ActorBlendRecord record;
  record.ratio1 = GetEditHorseBlendRatio(status->GetSpawnParam());
  record.ratio2 = 0.0f;
  record.textures = mainObject->textureSet;
  record.index1 = kMountBlendTextureIndex;
  record.index2 = kMountBlendTextureIndex;
  mainObject->SetBlendSlot(AddBlendRecord(&manager->drawSet, record));
}

CActModelObjectBase* CActModuleModel::GetModelObject() { return mainObject; }

float CActModuleModel::GetHeadHeightOffset() { return BodyTypeHeadHeight(status); }

void CActModuleModel::AttachTo(CActModuleModelBase* module, int32_t kind) {
  if (module == nullptr) return;
  const int32_t group = ClothCollisionGroupOfKind(kind, false);
  CActModelObjectBase* other = module->GetDrawModelObject();
  CollideClothWith(mainObject, other, group);
  // With one object in both roles, the cloth is registered against the other model only once.
  if (secondObject != mainObject) CollideClothWith(secondObject, other, group);
}

// The fallback means the result can equal the main object, so code handling both must compare
// them. The second object's draw steps here read the field directly and are skipped without one.
CActModelObjectBase* CActModuleModel::GetSecondModelObject() {
  return secondObject != nullptr ? secondObject : mainObject;
}

// Goes through ColourIndexOf instead of the slot conversion that SetOnMainObject applies, hence
// its own null test.
void CActModuleModel::SetModelColourIndex(int32_t index, int32_t) {
  if (mainObject != nullptr) mainObject->SetColourIndex(ColourIndexOf(index));
}

void CActModuleModel::SetModelStencilTag(int32_t index) { SetOnMainObject(&CActMainModelObject::SetStencilTag, index); }
void CActModuleModel::SetModelDirtSlot(int32_t index) { SetOnMainObject(&CActMainModelObject::SetDirtSlot, index); }
void CActModuleModel::SetModelRimSlot(int32_t index) { SetOnMainObject(&CActMainModelObject::SetRimSlot, index); }
void CActModuleModel::SetModelShadeSlot(int32_t index) { SetOnMainObject(&CActMainModelObject::SetShadeSlot, index); }

void CActModuleModel::SetOnMainObject(void (CActMainModelObject::*set)(uint8_t), int32_t index) {
  if (mainObject != nullptr) (mainObject->*set)(ParamSlotOf(index));
}

// With a main limit of 2 and a second limit of 0, detail index 1 gives drawMain 1 and drawSecond
// 0.
void CActModuleModel::UpdateSecondModelState() {
  const int32_t detail = GetDetailIndex();
  drawMain = IsDrawnAtDetail(mainDetailLimit, detail) ? 1 : 0;
  drawSecond = IsDrawnAtDetail(secondDetailLimit, detail) ? 1 : 0;
}

void CActModuleModel::InitDrawParameters() {
  GiveModelObjectTextures(mainObject, ModelTextureFileId(status, category), kAnyTextureOwner);
  // Without a status the body id becomes -1, which lies outside the body range.
  const int32_t body = status != nullptr ? status->GetModelId() : -1;
  // The relaxed load reads one flag word and orders no other memory, so nothing else may be
  // assumed visible through it.
  SetMaterialValue(ModelMaterialValue(GetGameModeState()->flagsA.load(std::memory_order_relaxed), category, body));
}
