/*
 * Copies two hand node matrices of a holder's model over an object's two rein end nodes, then
 * rebuilds the skin palette. Both Apply methods look up the holder's model first and move the
 * nodes only while that model asks to be drawn. The rebuild follows the move, so that the palette
 * is made from the new node matrices.
 */
#include "game/actor/model/act_func_model_adjust_reins.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_func_model_event_adjust_reins.h"
#include "game/actor/resource/chara_model_table.h"

namespace {

// A model row whose first word is set carries reins.
bool HasReins(int32_t modelRow) {
  int16_t first = 0;
  return CharaModelHeightPercent(modelRow, &first) && first != 0;
}

}  // namespace

void MoveReinsToHands(CActModelObjectBase* object, CActModuleModelBase* holder, int32_t left, int32_t right) {
  if (holder == nullptr) return;
  const int32_t ends[2] = {kReinsLeftEnd, kReinsRightEnd};
  const int32_t hands[2] = {left, right};
  for (int32_t i = 0; i < 2; ++i) {
    hxgl::S_MATRIX44* end = AdjustNodeMatrix(object, ends[i]);
    const hxgl::S_MATRIX44* hand = holder->GetNodeMatrix(hands[i]);
    if (end != nullptr && hand != nullptr) *end = *hand;
  }
}

void CActFuncModelAdjustReins::Apply(CActModelObjectBase* object, int32_t) {
  if (status == nullptr || !HasReins(status->GetModelId())) return;
  CActDataBase* rider = status->GetRider();
  CActModuleModelBase* model = rider != nullptr ? rider->GetModel() : nullptr;
  const bool left = model != nullptr && model->GetOption12();
  const bool right = model != nullptr && model->GetOption13();
  // A set flag implies a model that is not null, so the draw test can use the pointer.
  if ((left || right) && model->IsDrawRequested()) {
    // With one holding hand, its node serves both ends: left alone passes 24 and 24, right alone
    // 23 and 23, both 24 and 23.
    MoveReinsToHands(object, model, left ? kHolderLeftHand : kHolderRightHand,
                     right ? kHolderRightHand : kHolderLeftHand);
  }
  RebuildAdjustedPalette(object);
}

void CActFuncModelEventAdjustReins::Apply(CActModelObjectBase* object, int32_t) {
  if (enabled == 0 || holder == -1 || status == nullptr || status->owner == nullptr) return;
  CActDataBase* actor = ActorAt(holder);
  CActModuleModelBase* model = actor != nullptr ? actor->GetModel() : nullptr;
  if (model == nullptr) return;
  if (model->IsDrawRequested()) MoveReinsToHands(object, model, kHolderLeftHand, kHolderRightHand);
  RebuildAdjustedPalette(object);
}
