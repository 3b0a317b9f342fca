/*
 * Keeps the part objects and the extra object of an actor's model in step with its status. Setup
 * and HookBeforeSkeleton turn the status's part ids into detail limits, and UpdateSecondModelState
 * turns those limits and the detail index into the drawn bytes. The second frame-block and
 * skeleton passes and DrawnPartsInOrder read these bytes, so a frame has to refresh them first.
 * The two second passes start at part 1 and leave the body out. The per-frame setters go by
 * whether an object exists, not by whether it is drawn.
 */
#include "game/actor/model/act_module_model_parts.h"

#include "engine/scene/model_frame_blocks.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/model/actor_model_services.h"
#include "game/actor/model/model_look_queries.h"
#include "game/actor/model/model_texture_selection.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_arena.h"

namespace {

// Both last ids are inclusive: 2917 still reads a table row, while 2918 ends as limit -1.
constexpr int32_t kLastCharacterRow = 2917;
constexpr int32_t kLastObjectPart = 3599;

// Kinds whose parts are character rows: 0..90, 127..130 and the demo
// kinds 91..93.
bool HasCharacterParts(int32_t kind) { return (kind >= 0 && kind <= 93) || (kind >= 127 && kind <= 130); }
bool HasObjectParts(int32_t kind) { return kind >= 94 && kind <= 106; }

// The drawing orders; -1 ends the used entries.
constexpr int32_t kObjectPartOrder[kModelPartCount] = {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr int32_t kFullPartOrder[kModelPartCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Parts 6 to 13 have no place in this order, so a model drawn by it leaves them out even when
// their drawn bytes are set.
constexpr int32_t kBodyPartOrder[kModelPartCount] = {2, 5, 0, 4, 3, 1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

CActModuleModelParts::~CActModuleModelParts() = default;

void CActModuleModelParts::Setup() {
  if (status == nullptr) return;
  const int32_t kind = status->kind;
  if (HasCharacterParts(kind)) {
    category = PersonModelCategory(status->GetModelPartId(0));
  } else if (HasObjectParts(kind)) {
    category = 3;
  } else {
    return;
  }
  sizePercent = ModelSizePercentOf(status);
  // Needs the category set above, because the extra object's limit depends on it.
  RefreshPartLimits();
  // A hidden status keeps Setup from preparing the model data.
  if ((status->FirstFlags() & kStatusHidden) == 0) ResolveModelData();
  detailIndex = 0;
  motionTag = 0;
  farFlag = 0;
}

void CActModuleModelParts::Shutdown() {
  ReleaseModelObjects();
  // Runs over all 15 entries, so the extra object's limit at index 14 is reset too.
  for (int32_t& limit : partLimits) limit = -1;
  CActModuleModelCommon::Shutdown();
}

void CActModuleModelParts::ReleaseModelObjects() {
  // The objects come from the manager's render-object pool and go back to
  // it; without a manager there is no pool to hand them to.
  ActorManager* manager = GetActorManager();
  // Has to come before the loop, which clears partSlots[0] and with it the way to the body object.
  if (manager != nullptr) DetachModelObjectEffects(partSlots[0]);
  for (CActModelObjectBase*& part : partSlots) {
    if (manager != nullptr) ReleaseModelObject(&manager->releaseQueue, part);
    // The loop variable is a reference, so this empties the slot itself and no later setter or
    // query reaches an object already handed back.
    part = nullptr;
  }
  if (manager != nullptr) ReleaseModelObject(&manager->releaseQueue, extraObject);
  extraObject = nullptr;
  modelData = nullptr;
  // New objects take their draw parameters again.
  flags &= ~(kModelLoaded | kModelDrawReady);
}

void CActModuleModelParts::AllocateSecondFrameBlocks(FrameArena* arena) {
  if (arena == nullptr) return;
  const auto reserve = [&](CActModelObjectBase* object) {
    // A negative detail index means no level is chosen, and each object then uses its own mesh
    // group: index 2 gives 2, index -1 gives object->meshGroup.
    const uint32_t detail = detailIndex < 0 ? object->meshGroup : static_cast<uint32_t>(detailIndex);
    hxgl::ArenaAllocInstanceBuffers(detail, arena, object, true, false);
  };
  for (int32_t part = 1; part < kModelPartCount; ++part) {
    if (partSlots[part] != nullptr && partDrawn[part] != 0) reserve(partSlots[part]);
  }
  if (extraObject != nullptr && drawExtra != 0) reserve(extraObject);
}

void CActModuleModelParts::BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t, ActorScaleCache*) {
  if (context == nullptr) return;
  const auto record = [&](CActModelObjectBase* object) {
    BindSkeletonModel(object, &skeletonBinding);
    context->model = &skeletonBinding;
    context->modelSet = 1;
    EnqueueClothAndPaletteOps(object, context);
    // All objects share the one skeletonBinding, which the next call binds anew. Flushing here
    // keeps one part's queued commands from meeting another part's binding.
    FlushSkeletonCommands(context);
  };
  for (int32_t part = 1; part < kModelPartCount; ++part) {
    if (partSlots[part] == nullptr || partDrawn[part] == 0) continue;
    // The module has a single warm-up value, so it is loaded from the part's own before the part
    // is recorded. It keeps the last drawn part's value when the loop ends.
    clothWarmUp = partClothWarmUp[part];
    record(partSlots[part]);
  }
  if (extraObject != nullptr && drawExtra != 0) record(extraObject);
}

float CActModuleModelParts::GetHeadHeightOffset() { return BodyTypeHeadHeight(status); }

void CActModuleModelParts::AttachClothOfParts(CActModuleModelBase* module, int32_t kind, bool extra) {
  if (module == nullptr) return;
  const int32_t group = ClothCollisionGroupOfKind(kind, true);
  CActModelObjectBase* other = module->GetDrawModelObject();
  for (CActModelObjectBase* part : partSlots) CollideClothWith(part, other, group);
  if (extra) CollideClothWith(extraObject, other, group);
}

void CActModuleModelParts::AttachTo(CActModuleModelBase* module, int32_t kind) {
  AttachClothOfParts(module, kind, true);
}

void CActModuleModelParts::SetClothWarmUp(float x) {
  // Both are written because BuildSecondSkeletonCommands overwrites the module's value from the
  // per-part array; a value set here alone would be lost at the first drawn part.
  clothWarmUp = x;
  for (float& warmUp : partClothWarmUp) warmUp = x;
}

// Fills only the first `count` entries of `order`; the rest keep whatever the caller had there.
int32_t CActModuleModelParts::DrawnPartsInOrder(bool instanced, int32_t (&order)[kModelPartCount]) const {
  int32_t count = 0;
  const auto take = [&](int32_t part) {
    // The range test also drops the -1 entries of the order tables, which is why the loop below
    // can run over all 14 entries without stopping early.
    if (part < 0 || part >= kModelPartCount || partSlots[part] == nullptr) return;
    if (!instanced && partDrawn[part] == 0) return;
    order[count++] = part;
  };
  if (!instanced && (flags & kModelPartsDrawn) == 0) {
    take(0);
    return count;
  }
  // With the body order, kModelPartsDrawn set and only parts 0, 2 and 3 drawn, the walk over 2, 5,
  // 0, 4, 3, 1 gives 2, 0, 3 and a count of 3.
  const int32_t* table = kBodyPartOrder;
  if (category == 3) {
    table = kObjectPartOrder;
  } else if (!instanced && IsKindInSubSet(Kind())) {
    table = kFullPartOrder;
  }
  for (int32_t i = 0; i < kModelPartCount; ++i) take(table[i]);
  return count;
}

CActMainModelObject* CActModuleModelParts::PartObject(int32_t part) const {
  if (part < 0 || part >= kModelPartCount) return nullptr;
  // The part slots hold the actor's render objects; anything else there
  // takes no per-frame values.
  return dynamic_cast<CActMainModelObject*>(partSlots[part]);
}

void CActModuleModelParts::SetModelColourIndex(int32_t index, int32_t row) {
  const int16_t value = ColourIndexOf(index);
  if (row >= 0 && row < kModelPartCount) {
    if (CActMainModelObject* object = PartObject(row)) object->SetColourIndex(value);
    return;
  }
  // A row outside 0..13, such as the -1 from UpdateColours, means every part. The extra object's
  // colour index is not touched.
  for (int32_t part = 0; part < kModelPartCount; ++part) {
    if (CActMainModelObject* object = PartObject(part)) object->SetColourIndex(value);
  }
}

void CActModuleModelParts::RefreshPartLimits() {
  if (status == nullptr) return;
  const int32_t kind = status->kind;
  if (HasCharacterParts(kind)) {
    const ActorRscTables* tables = GetActorRscTables();
    for (int32_t part = 0; part < kModelPartCount; ++part) {
      const int32_t id = status->GetModelPartId(part);
      // Checked before the table is read, so an id of -1 or 2918 never becomes a row number.
      const bool row = id >= 0 && id <= kLastCharacterRow;
      partLimits[part] = row ? ReadAppearanceValue(tables, id, kCharacterDetailLimitColumn) : -1;
    }
  } else if (HasObjectParts(kind)) {
    for (int32_t part = 0; part < kModelPartCount; ++part) {
      const int32_t id = status->GetSubResourceId(part);
      // The conditional takes both comparisons as its test: id 3599 gives 0, ids 3600 and -1 give
      // -1.
      partLimits[part] = id >= 0 && id <= kLastObjectPart ? 0 : -1;
    }
  } else {
    return;
  }
  // The fixed-detail kinds draw the extra object as the body is drawn.
  const bool bodyLimit = !HasDistanceDetail(kind) || !(category == 0 && IsKindInMainSet(kind));
  // Reads the body's limit filled in above, so this has to stay after the loops. A body limit of
  // -1 is copied as it is and hides the extra object's own limit with it.
  partLimits[kModelExtraObject] = bodyLimit ? partLimits[0] : 0;
}

void CActModuleModelParts::ClearBuiltSlots() {
  CActModuleModelBase::ClearBuiltSlots();
  // The extra object is held outside partSlots and needs a call of its own.
  if (extraObject != nullptr) extraObject->ClearBuiltSlots();
}

void CActModuleModelParts::SetModelStencilTag(int32_t index) {
  SetOnEveryObject(&CActMainModelObject::SetStencilTag, index);
}

void CActModuleModelParts::SetModelDirtSlot(int32_t index) {
  SetOnEveryObject(&CActMainModelObject::SetDirtSlot, index);
}

void CActModuleModelParts::SetModelRimSlot(int32_t index) {
  SetOnEveryObject(&CActMainModelObject::SetRimSlot, index);
}

void CActModuleModelParts::SetModelShadeSlot(int32_t index) {
  SetOnEveryObject(&CActMainModelObject::SetShadeSlot, index);
}

// Shared by the four slot setters, which differ only in the member function they pass. The index
// is turned into its byte once, and objects not drawn at this detail receive it as well.
void CActModuleModelParts::SetOnEveryObject(void (CActMainModelObject::*set)(uint8_t), int32_t index) {
  const uint8_t value = ParamSlotOf(index);
  for (int32_t part = 0; part < kModelPartCount; ++part) {
    if (CActMainModelObject* object = PartObject(part)) (object->*set)(value);
  }
  if (extraObject != nullptr) (extraObject->*set)(value);
}

void CActModuleModelParts::UpdateSecondModelState() {
  const int32_t detail = GetDetailIndex();
  bool anyPart = false;
  for (int32_t part = 0; part < kModelPartCount; ++part) {
    partDrawn[part] = IsDrawnAtDetail(partLimits[part], detail) ? 1 : 0;
    // Looks at the limit alone, not at the current detail. A part 3 with limit 2 therefore sets
    // the flag at every detail index, even in a frame where its drawn byte is 0.
    if (part != 0 && partLimits[part] >= 0 && partLimits[part] <= 2) anyPart = true;
  }
  flags = anyPart ? flags | kModelPartsDrawn : flags & ~kModelPartsDrawn;
  drawExtra = IsDrawnAtDetail(partLimits[kModelExtraObject], detail) ? 1 : 0;
}

void CActModuleModelParts::InitDrawParameters() {
  for (int32_t part = 0; part < kModelPartCount; ++part) {
    GiveModelObjectTextures(partSlots[part], PartTextureFileId(status, category, part), part);
  }
  FinishDrawParameters();
}

void CActModuleModelParts::FinishDrawParameters() {
  // Without a status the body id is -1, and the material value is still set.
  const int32_t body = status != nullptr ? status->GetModelPartId(0) : -1;
  SetMaterialValue(ModelMaterialValue(GetGameModeState()->flagsA.load(std::memory_order_relaxed), category, body));
}

void CActModuleModelParts::UpdateColours() {
  if (status == nullptr || (status->SecondFlags() & kStatusSecondEditData) == 0) {
    SetModelColourIndex(kNoColourIndex, -1);
    return;
  }
  const int32_t chara = status->GetCharaId();
  if (TestActorFlags(kActorModeEditGallery) && !HasLoaderEntryForId(chara)) return;
  for (int32_t part = 0; part < kModelPartCount; ++part) {
    FetchCharaPartColour(0, chara, part, &partColour[part]);
    // The object receives only an index, so the colour has to be entered in the draw set's table
    // first.
    SetModelColourIndex(AddColourTableEntry(ModelFrameDrawSet(), partColour[part]), part);
  }
}
