#include "game/actor/model/act_module_model_common.h"

#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/scene/model_frame_blocks.h"
#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/character_object.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_model_list.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/actor/core/actor_scale_cache.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/model/actor_fixed_box.h"
#include "game/actor/model/model_instance_mode.h"
#include "game/actor/model/model_look_queries.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/motion/motion_sampling.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/render/frame/frame_arena.h"

// Sections: shared tests, matrices and views, skeleton commands, flags and
// scales, culling, reload, side and event actors, appended slots.

namespace {

constexpr float kLevelDistance = 10000.0f;
constexpr int32_t kFarLevel = 127;
constexpr int32_t kStencilSide = 3;
constexpr int32_t kStencilOther = 2;
constexpr int32_t kLastActorIndexSlot = 1802;  // the index that never takes the side tag
// A view tint this transparent draws nothing in its view.
constexpr float kHiddenTintAlpha = 0.01f;
constexpr uint32_t kStatusSecondReloaded = 0x40;
// Status flags of the drawable test.
constexpr uint32_t kStatusNoDraw = 0x10000;
constexpr uint32_t kStatusHalfA = 0x10;
constexpr uint32_t kStatusHalfB = 0x20;
constexpr uint32_t kStatusOff = 0x80;
constexpr uint32_t kStatusAlwaysShown = 0x40;

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
constexpr uint32_t kStatusSignBit = 0x80000000u;  // set: a negative flag word

// Kinds whose model keeps one detail and is never culled per view.
bool IsFixedDetailKindCode(int32_t k) { return k == 23 || k == 24 || k == 28 || k == 29 || k == 106; }
bool IsEventKind(int32_t k) { return InRange(k, 49, 66); }
// Objects that stand for another actor: its status answers their tests.
bool IsLinkedKind(int32_t k) { return InRange(k, 94, 106); }
bool IsLinkedTestKind(int32_t k) { return InRange(k, 107, 119); }
// Pose sharing is for ordinary persons only: these kinds always pose alone.
bool IsOwnPoseKind(int32_t k) { return InRange(k, 32, 38) || IsEventKind(k); }
// The rim test of a person: the kinds 67..86 unless their second flag word
// has 0x4, else the status flag 0x800000.
constexpr uint32_t kStatusRimLight = 0x800000;
constexpr uint32_t kStatusNoRimKind = 0x4;
bool HasOwnRimLight(const CActModuleStatusBase* s) {
  if (InRange(s->kind, 67, 86) && (s->SecondFlags() & kStatusNoRimKind) == 0) return true;
  return (s->FirstFlags() & kStatusRimLight) != 0;
}

// Motion times that differ by no more than this pose alike.
constexpr float kPoseTimeTolerance = 1.1920929e-5f;

// The frame's pose-sharing table; null without an actor manager.
PoseSharingTable* PoseSharing() {
  ActorManager* manager = GetActorManager();
  return manager != nullptr ? &manager->frame.scheduler.poseSharing : nullptr;
}

// What tells two models apart for sharing a pose: the skeleton of the model
// data the draw object shows at its detail; null without one.
const void* ShownModelIdentity(CActModuleModelBase* model) {
  const CActModelObjectBase* object = model->GetDrawModelObject();
  return object == nullptr ? nullptr : object->GetSkeleton();
}

// Persons that can be shaded: their own kind, or the linked actor's.
bool IsShadeKind(int32_t k) { return InRange(k, 0, 46) || InRange(k, 87, 90); }

bool DrawableTest(uint32_t flags) {
  if ((flags & kStatusNoDraw) != 0) return false;
  if ((flags & (kStatusHalfA | kStatusHalfB)) == (kStatusHalfA | kStatusHalfB)) return false;
  return (flags & kStatusOff) == 0;
}

}  // namespace

// ----------------------------------------------------------- shared tests

void HangModelObject(CActModelObjectBase* object, CActModuleModelBase* module, int32_t node) {
  if (object == nullptr) return;
  CActModelObjectBase* parent = module == nullptr ? nullptr : module->GetDrawModelObject();
  // An object hung on itself would make its world pass its own parent.
  object->SetParent(parent == object ? nullptr : parent);
  object->attachNode = node;
  object->rootMatrix = nullptr;
  // The cloth rebuilds its attachments around the new parent.
  if (object->cloth != nullptr) object->cloth->HandOver(object, object);
}

int32_t ClothCollisionGroupOfKind(int32_t kind, bool parts) {
  if (kind >= 107 && kind <= 113) return 2;
  if (kind == 114) return parts ? 3 : -1;
  if (kind == 115) return 4;
  if (kind == 119) return 5;
  return -1;
}

void CollideClothWith(CActModelObjectBase* object, CActModelObjectBase* other, int32_t group) {
  if (object == nullptr || other == nullptr || group < 0 || object->cloth == nullptr) return;
  const auto kind = static_cast<uint32_t>(group);
  object->cloth->ForEachObject(
      [other, kind](hxgl::CClothBaseObject* cloth) { cloth->AddAttachmentsOfKind(other, kind); });
}

float BodyTypeHeadHeight(CActModuleStatusBase* status) {
  if (status == nullptr) return 0.0f;
  ActorBodyRow row;
  return GetActorServices().modelBodyRow(status->GetModelId(), &row) ? row.headHeight : 0.0f;
}

void DetachModelObjectEffects(CActModelObjectBase* object) {
  if (object == nullptr || TestActorFlags(kActorModeGallery)) return;
  GetActorServices().detachModelEffects(object);
}

ActorDrawSet* ModelFrameDrawSet() {
  ActorManager* manager = GetActorManager();
  return manager != nullptr ? &manager->drawSet : nullptr;
}

int32_t ModelDistanceLevel(float distance) {
  // A distance that cannot be measured (NaN) earns no detail: it reads far.
  if (std::isnan(distance) || distance >= kLevelDistance) return kFarLevel;
  if (distance <= 0.0f) return 0;
  return static_cast<int32_t>(static_cast<float>(kFarLevel) * (distance / kLevelDistance));
}

int32_t CActModuleModelCommon::Kind() const { return status != nullptr ? status->kind : -1; }

const CActModuleStatusBase* CActModuleModelCommon::LinkedStatus() const {
  if (status == nullptr || status->heldLink == nullptr) return nullptr;
  return status->heldLink->GetStatus();
}

void BindSkeletonModel(const CActModelObjectBase* object, SkeletonModelBinding* binding) {
  *binding = SkeletonModelBinding{};
  if (object == nullptr) return;
  hxgl::CModelObject* parent = object->GetParent();
  binding->header.modelInstance = const_cast<CActModelObjectBase*>(object);
  binding->header.attachment = parent;
  binding->header.skeletonIndex = static_cast<uint16_t>(object->meshGroup);
  binding->header.attachmentNodeIndex = object->attachNode < 0 ? 0xFFFF : static_cast<uint16_t>(object->attachNode);
  binding->header.attachmentExtraIndex = -1;
  // The explicit parent matrix wins; else an attached object hangs on its
  // parent's node (the default node for a negative index).
  if (object->rootMatrix != nullptr) {
    binding->parentNodeMatrix = object->rootMatrix;
  } else if (parent != nullptr) {
    binding->parentNodeMatrix = parent->NodeMatrixAddress(object->attachNode < 0 ? 0u
                                                                                 : static_cast<uint32_t>(object->attachNode));
  }
  binding->header.attachmentNode = const_cast<void*>(binding->parentNodeMatrix);
  binding->palette = object->GetPaletteBuffer().data();
  binding->paletteModeA = object->GetSkinningMode();
  binding->paletteModeB = object->GetScaleFlag();
}

// ------------------------------------------------------ matrices and views

void CActModuleModelCommon::UpdateWorldMatrices(CActModulePositionBase* position) {
  if (position == nullptr) return;
  hxgl::S_VECTOR4 rotation;
  hxgl::QuatFromEuler(&rotation, position->GetRotation());
  hxgl::S_MATRIX44 turned;
  hxgl::QuatToMatrix(&turned, &rotation);
  const hxgl::S_VECTOR4& reference = *position->GetReferencePosition();
  const hxgl::S_VECTOR4& at = position->Position;
  worldMatrix = turned;
  worldMatrix.m[3][0] = reference.x;
  worldMatrix.m[3][1] = reference.y;
  worldMatrix.m[3][2] = reference.z;
  worldMatrix.m[3][3] = reference.w;
  rootMatrix = turned;
  rootMatrix.m[3][0] = at.x;
  rootMatrix.m[3][1] = at.y;
  rootMatrix.m[3][2] = at.z;
  rootMatrix.m[3][3] = at.w;
}

void CActModuleModelCommon::AllocateFrameBlocks(FrameArena* arena) {
  UpdateDetailLevel();
  // Detail -1 is the model's default: the group the object already shows.
  // A reservation that does not fit leaves the object without its blocks,
  // and the frame skips it.
  if (CActModelObjectBase* object = GetModelObject(); object != nullptr && arena != nullptr) {
    const uint32_t detail = detailIndex < 0 ? object->meshGroup : static_cast<uint32_t>(detailIndex);
    hxgl::ArenaAllocInstanceBuffers(detail, arena, object, true, (flags & kModelAttachmentBlock) != 0);
  }
  AllocateSecondFrameBlocks(arena);
  flags &= ~kModelFrameBlocksWanted;
}

int32_t CActModuleModelCommon::GetNodeCount(bool) {
  // Both answers are the main object's, at the detail it shows.
  const CActModelObjectBase* object = GetModelObject();
  const hxgl::S_MODEL_SKELETON* skeleton = object == nullptr ? nullptr : object->GetSkeleton();
  return skeleton == nullptr ? 0 : skeleton->boneCount;
}

const hxgl::S_MATRIX44* CActModuleModelCommon::GetNodeMatrix(int32_t node) {
  // A node outside the map of the shown detail, or an object without its
  // bone matrices this frame, reads as identity.
  const CActModelObjectBase* object = GetModelObject();
  const hxgl::S_MODEL_SKELETON* skeleton = object == nullptr ? nullptr : object->GetSkeleton();
  if (skeleton == nullptr || node < 0 || node >= skeleton->mapLength) return &kIdentity;
  const hxgl::S_MATRIX44* m = object->NodeMatrixAddress(static_cast<uint32_t>(node));
  return m == nullptr ? &kIdentity : m;
}

void CActModuleModelCommon::AttachModelTo(CActModuleModelBase* module, int32_t node) {
  HangModelObject(GetDrawModelObject(), module, node);
}

const hxgl::S_MATRIX44* CActModuleModelCommon::GetRootMatrix() {
  return master != nullptr ? master->GetRootMatrix() : &rootMatrix;
}

void CActModuleModelCommon::UpdateViewDistances(CActModulePositionBase* position) {
  // A module that follows a master takes its distances from it.
  if (master != nullptr || position == nullptr) return;
  const ActorSystemGlobals& globals = GetActorSystemGlobals();
  for (int32_t view = 0; view < 2; ++view) {
    float distance = kFarDistance;
    hxgl::S_VECTOR4 eye;
    if (globals.viewActive[view].load() != 0 && GetActorServices().cameraEye(view, &eye)) {
      const hxgl::S_VECTOR4& at = position->Position;
      const float dx = at.x - eye.x;
      const float dy = at.y - eye.y;
      const float dz = at.z - eye.z;
      distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    SetViewDistance(view, distance);
  }
}

void CActModuleModelCommon::SetViewDistance(int32_t view, float distance) {
  if (view != 0 && view != 1) return;
  viewLevel[view] = static_cast<uint8_t>(ModelDistanceLevel(distance));
  viewDistance[view] = distance;
}

int32_t CActModuleModelCommon::GetViewLevel(int32_t view) {
  return view == 0 || view == 1 ? viewLevel[view] : kFarLevel;
}

float CActModuleModelCommon::GetViewDistance(int32_t view) {
  return view == 0 || view == 1 ? viewDistance[view] : kFarDistance;
}

void CActModuleModelCommon::CopyViewDistancesTo(CActModuleModelBase* other) {
  if (other == nullptr) return;
  for (int32_t view = 0; view < 2; ++view) other->SetViewDistance(view, viewDistance[view]);
}

// ------------------------------------------------------- skeleton commands

void CActModuleModelCommon::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  RecordSkeletonCommands(context, a, cache, true, true);
}

bool CActModuleModelCommon::MayEnqueueSkeletonWork() {
  return IsLoaded() && motion != nullptr && GetDrawModelObject() != nullptr;
}

void CActModuleModelCommon::ApplyMotionDirect() {
  if (motion == nullptr) return;
  const ActorMotionData* current = motion->GetMotion();
  CActModelObjectBase* object = GetDrawModelObject();
  if (!IsMotionLoaded(current) || object == nullptr) return;
  hxgl::BuildLocalBoneMatrices(object);
  hxgl::CMotionData2::ApplyToSkeleton(current->data, object, ScaleByFrameStep(motion->GetFrame(false)));
}

void CActModuleModelCommon::EnqueueSkeletonOps(ActorSkeletonContext* context, ActorBoneOpList* boneOps) {
  if ((flags & kModelSpecialObject) != 0) {
    ApplyMotionDirect();
    return;
  }
  // A module that takes another's pose this frame records no motion work:
  // the pose is copied when it registers to the scene.
  if (context == nullptr || !MayEnqueueSkeletonWork() || !NeedsOwnPose()) return;
  const int32_t defaultList = context->currentList;
  context->currentList = GetCommandListIndex();
  CActModelObjectBase* drawObject = GetDrawModelObject();
  BindSkeletonModel(drawObject, &skeletonBinding);
  context->model = &skeletonBinding;
  context->modelSet = 0;  // motion work, not a model's draw recording
  RecordSkeletonCommand<CActMocOpEnqSkeletonApplyDefaultMotion>(context);
  // The skeleton tag the motion commands carry is kept by the command and
  // never reaches the engine list: the model gives none.
  motion->EnqueueMotion(context, nullptr);
  motion->EnqueueSecondMotion(context, nullptr);
  // A full buffer gathers nothing more this frame; what it holds was
  // handed on by the models before.
  if (boneOps != nullptr && boneOps->count < kBoneOpCapacity) {
    CollectMotionBoneOps(motion, boneOps);
    QueueBoneOperations(context, boneOps);
  }
  QueueApplySkeleton(context);
  FlushSkeletonCommands(context);
  context->currentList = defaultList;
}

void CActModuleModelCommon::RecordSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache,
                                                   bool hierarchy, bool second) {
  if (context == nullptr) return;
  flags &= ~kModelSkeletonPending;
  const int32_t defaultList = context->currentList;
  context->currentList = GetCommandListIndex();
  // The commands read the draw model object through the binding, which
  // lives with the module until the flush below.
  CActModelObjectBase* drawObject = GetDrawModelObject();
  BindSkeletonModel(drawObject, &skeletonBinding);
  context->model = drawObject != nullptr ? &skeletonBinding : nullptr;
  context->modelSet = 1;
  if (hierarchy) {
    BeginSkeletonCommands(context, a);
    const hxgl::S_VECTOR4* scale = GetHierarchyScale(cache);
    RecordSkeletonCommand<CActMocOpEnqCalcHierarchy>(context, static_cast<const void*>(GetWorldMatrix()),
                                                     static_cast<const void*>(scale));
  }
  EnqueueClothAndPaletteOps(drawObject, context);
  FlushSkeletonCommands(context);
  if (second) BuildSecondSkeletonCommands(context, a, cache);
  context->currentList = defaultList;
}

bool CActModuleModelCommon::DropModel() {
  if (!IsLoaded()) return false;
  ReleaseModelObjects();
  return true;
}

void CActModuleModelCommon::QueueApplySkeleton(ActorSkeletonContext* context) {
  RecordSkeletonCommand<CActMocOpEnqApplySkeleton>(context);
}

void CActModuleModelCommon::EnqueueClothAndPaletteOps(CActModelObjectBase* object, ActorSkeletonContext* context) {
  if (object == nullptr || context == nullptr) return;
  const bool drawPalette = !object->GetPaletteBuffer().empty();
  if (hxgl::ClothSet* cloth = object->cloth; cloth != nullptr) {
    // The full weight: the event scenes that hold the cloth still, the
    // warm-up and the stage wind are not read here (the module keeps no
    // warm-up and no scene state).
    const float clothWeight = 1.0f;
    const float step = ScaleByFrameStep(clothWeight);
    if (drawPalette) {
      RecordSkeletonCommand<CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette>(context, cloth, step);
    } else {
      RecordSkeletonCommand<CActMocOpEnqEnqSimulateCloth>(context, cloth, step);
    }
  } else if (drawPalette) {
    RecordSkeletonCommand<CActMocOpEnqCalcDrawMatrixPalette>(context);
  }
  // The blending palette is wanted where the frame blocks gave the object
  // an attachment block; the command itself writes nothing for an object
  // that cannot blend.
  if ((flags & kModelAttachmentBlock) != 0) RecordSkeletonCommand<CActMocOpEnqCalcDrawBlendingPalette>(context);
}

void CActModuleModelCommon::RefreshNodeState() {
  if (farFlag != 0) {
    SetNodeStateAll(255);
    return;
  }
  if (category >= 0 && category <= 5) {
    GetNodeMatrix(0);
    SetNodeStateAll(255);
  }
}

void CActModuleModelCommon::SetCommandListIndex(int32_t index, bool fromMaster) {
  if (fromMaster && master != nullptr) index = master->GetCommandListIndex();
  commandListIndex = static_cast<uint8_t>(index);
}

bool CActModuleModelCommon::IsDrawRequested() {
  return (flags & kModelFrameBlocksWanted) != 0 && GetModelObject() != nullptr;
}

// ------------------------------------------------------- flags and scales

void CActModuleModelCommon::SetScalePercent(float x) {
  const float percent = x * 100.0f;
  // At least 1; a percent beyond the field's range keeps its largest value.
  if (!(percent >= 1.0f)) {
    scalePercent = 1;
  } else if (percent >= 65535.0f) {
    scalePercent = 65535;
  } else {
    scalePercent = static_cast<uint16_t>(percent);
  }
}

float CActModuleModelCommon::GetCombinedScale() {
  return static_cast<float>(CombinedScalePercent()) * 0.01f;
}

void CActModuleModelCommon::SetPartFlag(int32_t n) {
  if (n >= 0 && n <= 11) partMask |= 1u << n;
}

void CActModuleModelCommon::ClearPartFlag(int32_t n) {
  if (n >= 0 && n <= 11) partMask &= ~(1u << n);
}

bool CActModuleModelCommon::TestPartFlag(int32_t n) { return n >= 0 && n <= 11 && (partMask & (1u << n)) != 0; }

bool CActModuleModelCommon::TakeRefreshRequest() {
  const bool requested = (flags & kModelRefreshRequested) != 0;
  flags &= ~kModelRefreshRequested;
  return requested;
}

void CActModuleModelCommon::LatchVisibility(bool first, bool second) {
  if (first && (flags & kModelFirstLatched) == 0) {
    flags |= kModelFirstLatched;
  } else if (!first && (flags & kModelFirstLatched) != 0) {
    flags = (flags & ~kModelFirstLatched) | kModelVisibilityChanged;
  }
  if (second && (flags & kModelSecondLatched) == 0) {
    flags |= kModelSecondLatched | kModelVisibilityChanged;
  } else if (!second && (flags & kModelSecondLatched) != 0) {
    flags = (flags & ~kModelSecondLatched) | kModelVisibilityChanged;
  }
}

// ----------------------------------------------------------------- culling

bool CActModuleModelCommon::IsFixedDetailKind() { return IsFixedDetailKindCode(Kind()); }

bool CActModuleModelCommon::PassesStatusTest() { return category == 0 && IsKindInSubSet(Kind()); }

void CActModuleModelCommon::SelectModelClass(uint32_t boxSkeletonNodes) {
  // Class 3 covers everything drawn without the character classes: other
  // categories, models without a fixed box, and the kinds that never
  // stand as a character (fixed objects, still props, kinds past 66).
  constexpr uint32_t kFullBodyNodes = 63;
  const int32_t k = Kind();
  const bool characterKind = (k >= 0 && k <= 42) || (k >= 49 && k <= 66);
  const bool excluded = k == 23 || k == 24 || k == 28 || k == 29 || k == 106;
  if (category < 0 || category > 2 || modelData == nullptr || !characterKind || excluded) {
    spareId = 3;
  } else if (boxSkeletonNodes == kFullBodyNodes) {
    spareId = 1;
  } else {
    spareId = IsKindInSubSet(k) ? 2 : 0;
  }
}

int32_t SizeClassPercent(int32_t c) { return c >= 0 && c <= 9 ? 60 + 10 * c : 100; }

int32_t CharacterSizeClass(int32_t charaId) {
  const CharacterRecord* record = GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), charaId);
  return record != nullptr ? record->byte36 : -1;
}

void CActModuleModelCommon::ApplyScaleStep(const ModelScaleInputs& in) {
  constexpr int32_t kLastCharaId = 2359;
  const int32_t k = in.kind;
  if (InRange(k, 57, 66) && in.lookAsksUnitScale) {
    factorA = 1.0f;
    factorB = 1.0f;
    flags &= ~(kModelFactorA | kModelFactorB);
    return;
  }
  const bool giantKind = InRange(k, 82, 86);
  const float sizeScale = static_cast<float>(SizeClassPercent(in.sizeClass)) / 100.0f;
  const bool scaledKind = InRange(k, 0, 42) || k == 45 || InRange(k, 49, 66) || giantKind || in.officer;
  if (scaledKind) {
    Switch(kModelFactorB, in.outline);
    factorB = in.heightScale;
    if ((!in.officer || giantKind) && InRange(in.charaId, 0, kLastCharaId)) factorB *= sizeScale;
  }
  if (in.lookPercent == 100) {
    factorA = 1.0f;
    flags &= ~kModelFactorA;
    return;
  }
  flags |= kModelFactorA;
  factorA = static_cast<float>(in.lookPercent) / 100.0f;
  if (InRange(in.classId, 100, 837) || InRange(in.classId, 2053, 2102)) factorA *= sizeScale;
}

bool CActModuleModelCommon::IsCulledInView(int32_t view) {
  if (status == nullptr || (view != 0 && view != 1)) return false;
  const int32_t k = Kind();
  const uint32_t statusFlags = status->FirstFlags();
  if (IsFixedDetailKindCode(k) || InRange(k, 91, 93)) return false;
  if ((statusFlags & kStatusAlwaysShown) != 0) return false;
  if ((statusFlags & kStatusVisibleInView[view]) != 0) return false;
  if (category >= 0 && category <= 2) {
    if (InRange(k, 67, 68) || InRange(k, 71, 73) || InRange(k, 76, 78) || InRange(k, 81, 83) || k == 86) return true;
    if (InRange(k, 69, 70) || InRange(k, 74, 75) || InRange(k, 79, 80) || InRange(k, 84, 85)) return false;
    return DrawableTest(statusFlags);
  }
  if (k == 120 || k == 121) return true;
  return category == 3 ? DrawableTest(statusFlags) : false;
}

// ---------------------------------------------------------- the frame step

namespace {

// Status flags the frame step reads.
constexpr uint32_t kStatusRecreate = 0x20000;
constexpr uint32_t kFramesSinceCreatedCap = 255;

// Modelless owners: hidden (0x10000), both halves off (0x10 and 0x20), or off.
bool IsModellessOwner(uint32_t flags) {
  if ((flags & (kStatusNoDraw | kStatusOff)) != 0) return true;
  return (flags & (kStatusHalfA | kStatusHalfB)) == (kStatusHalfA | kStatusHalfB);
}

// The actors that give way when the model memory runs short.
bool GivesWayWhenShort(const CActModuleStatusBase* s) {
  return IsKindInSubSet(s->kind) || (s->FirstFlags() & kStatusSignBit) != 0;
}

}  // namespace

void CActModuleModelCommon::Update() {
  if (status == nullptr) return;
  const int32_t k = status->kind;
  const uint32_t ownerFlags = status->FirstFlags();
  const bool editGallery = TestActorFlags(kActorModeEditGallery);
  bool visible = true;
  if (editGallery) {
    if ((status->SecondFlags() & kStatusSecondEditData) != 0 && (ownerFlags & kStatusSignBit) != 0) {
      // A figure shown from the character loader waits for its character.
      const int32_t chara = status->GetCharaId();
      visible = HasLoaderEntryForId(chara);
      factorB = GetActorServices().lookHeightScale(chara);
    } else if (IsLinkedKind(k)) {
      visible = modelData != nullptr;
    }
  } else if (TestActorFlags(kActorModeBattle) && !IsLoaded() && !HasModelMemoryRoom(GetActorManager())) {
    if (GivesWayWhenShort(status)) {
      visible = false;
    } else if (IsLinkedKind(k)) {
      // An object follows the actor it is bound to: it gives way with a
      // partner that gave way.
      CActDataBase* partner = status->heldLink;
      const CActModuleStatusBase* ps = partner != nullptr ? partner->GetStatus() : nullptr;
      const bool partnerLoaded = partner != nullptr && partner->GetModel()->IsLoaded();
      visible = !(ps != nullptr && GivesWayWhenShort(ps) && !partnerLoaded);
    }
  }

  if (IsModellessOwner(ownerFlags)) {
    if (IsLoaded() || ((ownerFlags & kStatusSignBit) != 0 && modelData != nullptr)) ReleaseModelObjects();
    framesSinceCreated = 0;
  } else {
    const bool recreate = (status->FirstFlags() & kStatusRecreate) != 0;
    if (!IsLoaded() && visible) {
      if (editGallery && recreate) status->RefreshModelParts();
      CreateModelObjects();
      if (GetModelObject() != nullptr) status->ClearFlags(kStatusRecreate, 0);
    } else if (recreate) {
      if (visible) {
        ReloadModel();
        status->ClearFlags(kStatusRecreate, 0);
      } else if (IsLoaded()) {
        GetActorServices().recordActorContact(status->index);
        ReleaseModelObjects();
      }
    }
    if (IsLoaded()) {
      ActorManager* manager = GetActorManager();
      const bool leftOut = TestActorFlags(kActorModeEvent) && TestGameModeFlags(0x60, 0) && status->index != 0;
      // A full list drops the module for this frame.
      if (manager != nullptr && !leftOut) RegisterModelModule(manager->frame.drawables, this);
      if (framesSinceCreated < kFramesSinceCreatedCap) ++framesSinceCreated;
    }
  }
  if (visible) ResolveModelData();
}

// ------------------------------------------------------- the overhead gauge

namespace {

// A life as the gauge shows it: truncated; NaN reads 0 and values past the
// integer range stop at its ends.
int32_t GaugeValueOf(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void CActModuleModelCommon::AddHudEntry(int32_t view) {
  if (status == nullptr || (view != 0 && view != 1)) return;
  const ActorServices& services = GetActorServices();
  const int32_t k = status->kind;
  const int32_t sceneType = services.sceneRecordType();
  const bool eventScene = sceneType == 7 || sceneType == 8 || sceneType == 10;
  int32_t marker = -1;
  if (eventScene) {
    if (!IsEventKind(k)) return;
    marker = services.eventGaugeMarker(status->index);
    if (marker < 0) return;
  } else if (!IsCharacterActorKind(k)) {
    return;
  }
  if (!IsDrawRequested()) return;
  const uint32_t own = status->FirstFlags();
  const uint32_t byView = view == 0 ? 0x10u | 0x20000000u | 0x1u : 0x20u | 0x40000000u | 0x2u;
  if ((own & (byView | 0x40u | 0x800000u)) != 0) return;
  if (IsKindInSubSet(k) && services.statusStateHidesGauge(status->index)) return;
  ActorHudEntry entry;
  GetHeadPosition(&entry.anchor);
  entry.framesSinceCreated = framesSinceCreated;
  entry.actorIndex = status->index;
  entry.charaId = status->GetCharaId();
  if (eventScene) {
    entry.side = 0;
    entry.life = 1;
    entry.maxLife = 1;
    entry.relation = 1;
    entry.eventMarker = marker;
  } else {
    entry.side = status->GetSide();
    entry.life = GaugeValueOf(status->GetLife());
    entry.maxLife = GaugeValueOf(status->GetMaxLife());
    services.gaugeStatusValues(status->index, &entry.statusValues[0], &entry.statusValues[1]);
    entry.relation = services.gaugeRelation(view, status->index);
    entry.statusFlag = (own & 0x100000u) != 0;
  }
  services.addHudGauge(view, &entry);
}

// ------------------------------------------------------------------ reload

void CActModuleModelCommon::ReloadModel() {
  if (!IsLoaded()) return;
  ReleaseModelObjects();
  if (status != nullptr) status->RefreshModelParts();
  if (TestGameModeFlags(0x2, 0)) HookBeforeSkeleton();
  CreateModelObjects();
  flags |= kModelSkeletonPending;
  if (status != nullptr) status->SetFlags(0, kStatusSecondReloaded);
}

// ------------------------------------------------------------ bounding box

void CActModuleModelCommon::UpdateBoundingBox(int32_t) {
  constexpr int32_t kBoxNodeLimit = 60;
  constexpr float kBoxGrowth = 1.75f;
  const float f = TestGameModeFlags(0x80000 | 0x100000, 0) ? 1.0f : kBoxGrowth;
  const CActModelObjectBase* object = GetModelObject();
  int32_t n = object != nullptr ? GetNodeCount(false) : 0;
  if (n > kBoxNodeLimit) n = kBoxNodeLimit;
  const int32_t k = Kind();
  const bool skeleton = n > 0 && !InRange(k, 107, 121) && (IsSideActor() || IsEventActor());
  auto setRow = [this](int32_t row, float x, float y, float z, float w) {
    boundingBox.m[row][0] = x;
    boundingBox.m[row][1] = y;
    boundingBox.m[row][2] = z;
    boundingBox.m[row][3] = w;
  };
  if (skeleton) {
    const hxgl::S_MATRIX44* r = GetRootMatrix();
    if (r == nullptr) r = &kIdentity;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    int32_t read = 0;
    for (int32_t node = 0; node < n; ++node) {
      // A module kind may answer no matrix for a node it does not hold.
      const hxgl::S_MATRIX44* m = GetNodeMatrix(node);
      if (m == nullptr) continue;
      ++read;
      // The node's offset from the root, in the node's own axes.
      hxgl::S_MATRIX44 turn;
      hxgl::MatrixInverseAffine(m, &turn);
      const float d[3] = {m->m[3][0] - r->m[3][0], m->m[3][1] - r->m[3][1], m->m[3][2] - r->m[3][2]};
      for (int32_t c = 0; c < 3; ++c) {
        const float o = d[0] * turn.m[0][c] + d[1] * turn.m[1][c] + d[2] * turn.m[2][c];
        if (o < lo[c]) lo[c] = o;
        if (o > hi[c]) hi[c] = o;
      }
    }
    if (read > 0) {
      // The box stands on the ground: nothing of it lies below the root.
      if (lo[1] < 0.0f) lo[1] = 0.0f;
      setRow(0, lo[0] * f, lo[1] * f, lo[2] * f, 1.0f);
      setRow(1, hi[0] * f, hi[1] * f * f, hi[2] * f, 1.0f);
      return;
    }
  }
  if (modelData == nullptr) {
    setRow(0, 0.0f, 0.0f, 0.0f, 0.0f);
    setRow(1, 0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  const hxgl::S_VECTOR4& lo = modelData->minimum;
  const hxgl::S_VECTOR4& hi = modelData->maximum;
  setRow(0, lo.x * f, lo.y * f, lo.z * f, lo.w);
  setRow(1, hi.x * f, hi.y * f, hi.z * f, hi.w);
}

// --------------------------------------------------------------- the head

void CActModuleModelCommon::GetHeadPosition(hxgl::S_VECTOR4* out) {
  if (out == nullptr) return;
  if (category >= 0 && category <= 2) {
    CActModuleModelBase::GetHeadPosition(out);
    return;
  }
  constexpr float kHeadRaise = 30.0f;
  const hxgl::S_MATRIX44* m = GetNodeMatrix(0);
  if (m == nullptr) m = &kIdentity;
  *out = hxgl::S_VECTOR4{m->m[3][0], m->m[3][1] + GetHeadHeightOffset() + kHeadRaise, m->m[3][2], m->m[3][3]};
}

void CActModuleModelCommon::GetHeadAngles(hxgl::S_VECTOR4* out) {
  if (out == nullptr) return;
  if (category >= 0 && category <= 2) {
    CActModuleModelBase::GetHeadAngles(out);
    return;
  }
  constexpr int32_t kOtherHeadNode = 12;
  const hxgl::S_MATRIX44* m = GetNodeMatrix(kOtherHeadNode);
  hxgl::MatrixToEuler(out, m != nullptr ? m : &kIdentity);
}

// ------------------------------------------------- side and event actors

bool CActModuleModelCommon::IsSideActor() {
  if (status == nullptr) return false;
  if (category == 0) return (status->FirstFlags() & kStatusPlayerMask) != 0;
  if (category != 3) return false;
  const int32_t k = status->kind;
  if (!IsLinkedKind(k) && !IsLinkedTestKind(k)) return false;
  const CActModuleStatusBase* linked = LinkedStatus();
  return linked != nullptr && (linked->FirstFlags() & kStatusPlayerMask) != 0;
}

bool CActModuleModelCommon::IsEventActor() {
  if (status == nullptr) return false;
  const int32_t k = status->kind;
  if (category >= 0 && category <= 2) return IsEventKind(k);
  if (category != 3) return false;
  if (k == 120 || k == 121) return true;
  if (!IsLinkedKind(k) && !IsLinkedTestKind(k)) return false;
  const CActModuleStatusBase* linked = LinkedStatus();
  return linked != nullptr && IsEventKind(linked->kind);
}

bool CActModuleModelCommon::HasRimLight() {
  if (status == nullptr) return false;
  const int32_t k = status->kind;
  if (category == 0) return HasOwnRimLight(status);
  if (category != 3) return false;
  const CActModuleStatusBase* linked = LinkedStatus();
  if (IsLinkedKind(k)) return linked != nullptr && HasOwnRimLight(linked);
  if (IsLinkedTestKind(k)) {
    if (linked == nullptr) return false;
    return InRange(linked->kind, 67, 86) || (linked->FirstFlags() & kStatusRimLight) != 0;
  }
  return false;
}

// ------------------------------------------------- the character object

void CActModuleModelCommon::FetchViewTint(int32_t view) {
  if ((view != 0 && view != 1) || status == nullptr || status->characterObject == nullptr) return;
  viewTint[view] = status->characterObject->ViewTint(view);
}

void CActModuleModelCommon::PublishDirtParams() {
  // Only persons with an ordinary body (ids 0..99) get dirty.
  if (category != 0 || status == nullptr || !InRange(status->GetModelId(), 0, 99)) return;
  const auto* object = dynamic_cast<const CActMainModelObject*>(GetDrawModelObject());
  if (object == nullptr || !object->HasDirt()) return;
  hxgl::S_VECTOR4 dirt{0.0f, 0.0f, 0.0f, 0.0f};
  if (status->characterObject != nullptr) status->characterObject->WriteDirtParams(&dirt);
  SetModelDirtSlot(AddDirtParams(ModelFrameDrawSet(), dirt));
}

void CActModuleModelCommon::PublishRimParams() {
  if (!HasRimLight()) return;
  hxgl::S_VECTOR4 colour{0.0f, 0.0f, 0.0f, 0.0f};
  float first = 0.0f;
  float second = 0.0f;
  // An object stands in for the actor it links; other objects publish the
  // zero record.
  CharacterObject* source = nullptr;
  if (category != 3) {
    source = status->characterObject;
  } else if (IsLinkedKind(status->kind)) {
    const CActModuleStatusBase* linked = LinkedStatus();
    source = linked != nullptr ? linked->characterObject : nullptr;
  }
  if (source != nullptr) source->WriteRimParams(&colour, &first, &second);
  SetModelRimSlot(AddRimParams(ModelFrameDrawSet(), colour, first, second));
}

void CActModuleModelCommon::PublishShadeParams() {
  hxgl::S_VECTOR4 shade{0.0f, 0.0f, 0.0f, 0.0f};
  bool published = false;
  if (status != nullptr) {
    const int32_t k = status->kind;
    CharacterObject* own = status->characterObject;
    if ((category == 0 || category == 1) && IsShadeKind(k) && own != nullptr && own->AllowsShade()) {
      own->WriteShadeParams(&shade);
      published = true;
    } else if (category == 3 && IsLinkedKind(k)) {
      const CActModuleStatusBase* linked = LinkedStatus();
      CharacterObject* object = linked != nullptr ? linked->characterObject : nullptr;
      if (object != nullptr && IsShadeKind(linked->kind) && object->AllowsLinkedShade()) {
        object->WriteLinkedShadeParams(&shade);
        published = true;
      }
    }
  }
  if (!published) {
    flags &= ~kModelShadePublished;
    SetModelShadeSlot(kNoActorParamRow);
    return;
  }
  SetModelShadeSlot(AddShadeParams(ModelFrameDrawSet(), shade));
  flags |= kModelShadePublished;
}

void CActModuleModelCommon::ReloadNow() {
  if (!IsLoaded()) return;
  ReleaseModelObjects();
  if (status != nullptr && status->characterObject != nullptr) status->characterObject->Reload();
}

float CActModuleModelCommon::GetTurnLimit() {
  if (status == nullptr || status->characterObject == nullptr) return hxgl::kTwoPi;
  return status->characterObject->TurnLimit();
}

// ----------------------------------------------------------------- drawing

int32_t ModelColourGroup(CActModuleStatusBase* status) {
  constexpr int32_t kFlagBody = 3599;
  if (status->GetResourceId() == kFlagBody) return 3;
  return IsVehicleKind(status->kind) ? 2 : 1;
}

void CActModuleModelCommon::UpdateColours() {
  if (status == nullptr || (status->SecondFlags() & kStatusSecondEditData) == 0) {
    SetModelColourIndex(kNoColourIndex, -1);
    return;
  }
  hxgl::S_VECTOR4 colour;
  FetchCharaPartColour(ModelColourGroup(status), status->GetCharaId(), 0, &colour);
  SetModelColourIndex(AddColourTableEntry(ModelFrameDrawSet(), colour), -1);
}

int32_t GetDrawClass(CActModuleModelCommon* module) {
  const uint32_t flags = module->flags;
  // An instance in instanced mode has classes of its own, whatever its
  // light, shade and distance.
  if (IsInstancedModel(flags)) return module->category == 0 ? 6 : 2;
  const bool shaded = (flags & kModelShadePublished) != 0;
  const bool far = module->GetFarFlag() != 0;
  if (module->category != 0) {
    if ((flags & kModelSpecialObject) != 0) return 0;
    if (module->HasRimLight()) return 2;
    if (shaded) return 3;
    return far ? 1 : 0;
  }
  if (module->HasRimLight()) return 6;
  CActModuleStatusBase* status = module->status;
  if (status != nullptr && status->index == kLastActorIndexSlot) return 4;
  if (shaded) return 7;
  if (status != nullptr && InRange(status->GetModelId(), 0, 99)) {
    const auto* main = dynamic_cast<const CActMainModelObject*>(module->GetModelObject());
    if (main != nullptr && main->HasDirt()) return 8;
  }
  return far ? 5 : 4;
}

void CActModuleModelCommon::DrawInView(int32_t view, CSceneCoordinatorTemplate* list) {
  if (ViewTint(view).w <= kHiddenTintAlpha) return;
  PrepareDraw(view);
  EmitDraw(view, list, IsTranslucentInView(view), 0, 1, GetDrawClass(this));
}

void CActModuleModelCommon::DrawForView(int32_t view, CSceneCoordinatorTemplate* list) {
  if (ViewTint(view).w <= kHiddenTintAlpha) return;
  // An edit-built actor whose character is still loading has no body to
  // cast from.
  if (TestGameModeFlags(0x8, 0) && status != nullptr && (status->SecondFlags() & kStatusSecondEditData) != 0 &&
      (status->FirstFlags() & kStatusSignBit) != 0 && !HasLoaderEntryForId(status->GetCharaId())) {
    return;
  }
  PrepareDraw(view);
  EmitShadowDraw(view, list, IsTranslucentInView(view), 1, 0, category == 0 ? 1 : 0);
}

// ---------------------------------------------------------- appended slots

void CActModuleModelCommon::PrepareDraw(int32_t) {
  if ((flags & kModelDrawReady) == 0) {
    InitDrawParameters();
    flags |= kModelDrawReady;
  }
  int32_t tag = kStencilOther;
  if (IsEventActor()) {
    tag = kStencilSide;
  } else if ((status == nullptr || status->index != kLastActorIndexSlot) && IsSideActor()) {
    tag = kStencilSide;
  }
  SetModelStencilTag(tag);
}

void CActModuleModelCommon::UpdateDetailLevel() {
  farFlag = GetViewLevel(0) >= kFarLevel && GetViewLevel(1) >= kFarLevel ? 1 : 0;
  motionTag = 0;
  UpdateSecondModelState();
}

bool CActModuleModelCommon::NeedsOwnPose() {
  // Forget last frame's source first: the table is refilled every frame and
  // an old index would name whoever sits there now.
  poseSource = -1;
  if (category != 0 || IsOwnPoseKind(Kind())) return true;
  if (status != nullptr && (status->FirstFlags() & kStatusSignBit) != 0) return true;
  PoseSharingTable* table = PoseSharing();
  if (table == nullptr || table->count >= kPoseSharingLimit) return true;
  // A pose in the middle of a cross-fade is this module's alone.
  if (motion == nullptr || motion->IsCrossFading()) return true;
  const void* identity = ShownModelIdentity(this);
  // Without a shown model there is no pose to share or to take.
  if (identity == nullptr) return true;
  const ActorMotionData* playing = motion->GetMotion();
  // Before any motion plays the pose is the module's own bone operations
  // alone: two modules without a motion do not pose alike.
  if (playing == nullptr) return true;
  const float frame = motion->GetFrame(true);
  const bool ownSaved = GetSavedPoseBuffer() != nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    const PoseSharingEntry& entry = table->entries[i];
    if (entry.model == nullptr || entry.modelIdentity == nullptr) break;
    if (entry.model == this) continue;
    if (entry.motion != playing || entry.modelIdentity != identity) continue;
    if (!(frame - kPoseTimeTolerance <= entry.time && entry.time <= frame + kPoseTimeTolerance)) continue;
    if (ShownModelIdentity(entry.model) != identity || entry.model->GetDetailIndex() != detailIndex) continue;
    // The copy takes saved poses from saved poses and world matrices from
    // world matrices; a source with a saved pose for a module without one
    // would need the engine to build the local pose, so it is not taken.
    if ((entry.model->GetSavedPoseBuffer() != nullptr) != ownSaved) continue;
    poseSource = i;
    return false;
  }
  table->entries[table->count++] = PoseSharingEntry{this, playing, identity, frame};
  return true;
}

void CActModuleModelCommon::RegisterToScene() {
  CActModelObjectBase* object = GetDrawModelObject();
  if (motion != nullptr && object != nullptr) {
    motion->ApplyFacialTrack(object->GetSkeleton(), static_cast<hxgl::S_POSE_RECORD*>(GetSavedPoseBuffer()));
  }
  if (poseSource == -1) return;
  const PoseSharingTable* table = PoseSharing();
  if (table != nullptr && poseSource >= 0 && poseSource < table->count) {
    CopyPoseFrom(table->entries[poseSource].model);
  }
  poseSource = -1;
}

void CActModuleModelCommon::CopyPoseFrom(CActModuleModelBase* source) {
  CActModelObjectBase* object = GetDrawModelObject();
  const hxgl::S_MODEL_SKELETON* skeleton = object == nullptr ? nullptr : object->GetSkeleton();
  if (source == nullptr || source == this || skeleton == nullptr) return;
  // The source was chosen in the motion pass; its model or detail may have
  // changed since. Only a source still showing this skeleton at this detail
  // poses alike.
  if (ShownModelIdentity(source) != skeleton || source->GetDetailIndex() != detailIndex) return;
  const CActModelObjectBase* other = source->GetDrawModelObject();
  const hxgl::S_MODEL_SKELETON* otherSkeleton = other->GetSkeleton();
  int32_t nodes = skeleton->boneCount;
  if (otherSkeleton->boneCount < nodes) nodes = otherSkeleton->boneCount;
  void* ownSaved = GetSavedPoseBuffer();
  const void* sourceSaved = source->GetSavedPoseBuffer();
  if (ownSaved != nullptr && sourceSaved != nullptr) {
    if (nodes > 0) std::memcpy(ownSaved, sourceSaved, sizeof(hxgl::S_POSE_RECORD) * static_cast<size_t>(nodes));
    return;
  }
  if (ownSaved != nullptr || sourceSaved != nullptr) return;
  hxgl::S_MATRIX44* to = object->GetBoneMatrices();
  const hxgl::S_MATRIX44* from = other->GetBoneMatrices();
  if (to == nullptr || from == nullptr) return;
  // Both objects show the same model data, but their bone arrays are each
  // their own: never copy past the shorter.
  int32_t count = nodes;
  if (count > object->GetBoneCount()) count = object->GetBoneCount();
  if (count > other->GetBoneCount()) count = other->GetBoneCount();
  if (count > 0) std::memcpy(to, from, sizeof(hxgl::S_MATRIX44) * static_cast<size_t>(count));
}

const hxgl::S_VECTOR4* CActModuleModelCommon::GetHierarchyScale(ActorScaleCache* cache) {
  if (cache == nullptr) return nullptr;
  const int32_t p = static_cast<int32_t>(CombinedScalePercent());
  const int32_t nodes = GetNodeCount(false);
  if (p != 100) return GetHierarchyScaleTable(cache, p, nodes, scaleMode == 3 ? 3 : 0);
  if (scaleMode >= 0 && scaleMode <= 3) return GetHierarchyScaleTable(cache, 100, nodes, scaleMode);
  // The edit figures' scale tables come with the edit appearance data.
  return nullptr;
}
