#pragma once
// CActModuleModelModifyWeaponTmpl: a weapon's model module that bends its
// flexible parts (the rope) and aligns a two-handed weapon between the
// holder's hands (the grip). Bases in this order: Model, Rope, Grip.
//
// After animation (slot 9) the grip, then the rope re-pose the model
// object; when either moved a bone the skin palette is rebuilt in the
// object's skinning form. Loading the model (slot 130) binds the grip and
// takes the rope's block, releasing it (slot 131, and the shutdown) gives
// the block back. Slots 130 and 131 go on to the model class's own.

#include <cstdint>
#include <type_traits>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_func_model_adjust_base.h"
#include "game/actor/model/act_func_model_grip_base.h"
#include "game/actor/model/act_func_model_rope_base.h"
#include "game/actor/model/act_module_model_common.h"

template <typename Model, typename Rope, typename Grip>
class CActModuleModelModifyWeaponTmpl : public Model, public Rope, public Grip {
  static_assert(std::is_base_of_v<CActModuleModelCommon, Model>);
  static_assert(std::is_base_of_v<CActFuncModelRopeBase, Rope>);
  static_assert(std::is_base_of_v<CActFuncModelGripBase, Grip>);

 public:
  CActModuleModelModifyWeaponTmpl() = default;
  ~CActModuleModelModifyWeaponTmpl() override = default;

  void Shutdown() override {  // 2
    ReleaseModelObjects();
    Model::Shutdown();
  }

  void ApplyPoseAdjusters() override {  // 9
    CActModelObjectBase* object = this->GetModelObject();
    const int32_t detail = this->GetDetailIndex();
    const bool gripped = Grip::Update(object, detail);
    const bool bent = Rope::Update(object, detail);
    if (gripped || bent) RebuildAdjustedPalette(object);
  }

  // 130 LoadModel: nothing for a hidden weapon (Status flag 0x10000).
  void CreateModelObjects() override {
    CActModuleStatusBase* owner = this->status;
    if (owner != nullptr && (owner->FirstFlags() & kStatusHidden) != 0) return;
    Model::CreateModelObjects();
    Grip::Init(owner);
    Rope::Init(owner);
  }

  // 131 ReleaseModel.
  void ReleaseModelObjects() override {
    Rope::Release();
    Model::ReleaseModelObjects();
  }
};
