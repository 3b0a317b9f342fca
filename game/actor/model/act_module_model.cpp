#include "game/actor/model/act_module_model.h"

#include "engine/scene/model_object.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/model/actor_model_services.h"
#include "game/actor/model/edit_look_scale.h"

CActModuleModel::~CActModuleModel() = default;

void CActModuleModel::Shutdown() {
  mainDetailLimit = -1;
  secondDetailLimit = -1;
  drawMain = 0;
  drawSecond = 0;
  CActModuleModelBase::Shutdown();
}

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

CActModelObjectBase* CActModuleModel::GetSecondModelObject() {
  return secondObject != nullptr ? secondObject : mainObject;
}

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

void CActModuleModel::UpdateSecondModelState() {
  const int32_t detail = GetDetailIndex();
  drawMain = IsDrawnAtDetail(mainDetailLimit, detail) ? 1 : 0;
  drawSecond = IsDrawnAtDetail(secondDetailLimit, detail) ? 1 : 0;
}
