#pragma once
// CActFuncModelAdjustReins: the pose adjuster of horses: it moves the two
// rein end nodes to the rider's hands. It binds only to a mount's status
// (kinds 46, 47, 48 and 90).

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/model/act_func_model_adjust_base.h"

class CActModuleModelBase;

class CActFuncModelAdjustReins : public CActFuncModelAdjustBase {
 public:
  CActFuncModelAdjustReins() = default;
  ~CActFuncModelAdjustReins() override = default;

  void Setup(CActModuleStatusBase* s, int32_t) override {
    status = s != nullptr && IsVehicleKind(s->kind) ? s : nullptr;
  }

  // A mount whose model row marks reins: the rein ends (nodes 39 and 38)
  // go to the rider's hands while either hand holds them and the rider is
  // drawn, then the skin palette is rebuilt.
  void Apply(CActModelObjectBase* object, int32_t detail) override;

  CActModuleStatusBase* status = nullptr;
};

// The rein end nodes of a mount and the hand nodes of their holder.
inline constexpr int32_t kReinsLeftEnd = 39;
inline constexpr int32_t kReinsRightEnd = 38;
inline constexpr int32_t kHolderLeftHand = 24;
inline constexpr int32_t kHolderRightHand = 23;

// Sets the two rein ends of `object` to the holder's hand nodes `left`
// and `right`; nodes the object's detail lacks are left alone.
void MoveReinsToHands(CActModelObjectBase* object, CActModuleModelBase* holder, int32_t left, int32_t right);
