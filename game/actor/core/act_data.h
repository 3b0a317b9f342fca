#pragma once
// CActDataBase and CActDataTmpl: an actor is one object of nine modules,
// held by value in one pool block. The getters are fixed offsets from the
// actor's address, so the parallel passes call them on any thread.
//
// Pooled actors are destroyed in place (the virtual destructor, no free);
// their block goes back to the pool's free list.

#include <type_traits>

#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"

class CActDataBase {
 public:
  CActDataBase(const CActDataBase&) = delete;
  CActDataBase& operator=(const CActDataBase&) = delete;

  virtual ~CActDataBase() = default;
  virtual CActModuleActionBase* GetAction() = 0;
  virtual CActModuleCollisionBase* GetCollision() = 0;
  virtual CActModuleInputBase* GetInput() = 0;
  virtual CActModuleModelBase* GetModel() = 0;
  virtual CActModuleMotionBase* GetMotion() = 0;
  virtual CActModulePositionBase* GetPosition() = 0;
  virtual CActModuleEffectBase* GetEffect() = 0;
  virtual CActModuleBehaviorBase* GetBehavior() = 0;
  virtual CActModuleStatusBase* GetStatus() = 0;

 protected:
  CActDataBase() = default;
};

template <typename Action, typename Collision, typename Input, typename Model, typename Motion,
          typename Position, typename Effect, typename Behavior, typename Status>
class CActDataTmpl final : public CActDataBase {
  static_assert(std::is_base_of_v<CActModuleActionBase, Action>);
  static_assert(std::is_base_of_v<CActModuleCollisionBase, Collision>);
  static_assert(std::is_base_of_v<CActModuleInputBase, Input>);
  static_assert(std::is_base_of_v<CActModuleModelBase, Model>);
  static_assert(std::is_base_of_v<CActModuleMotionBase, Motion>);
  static_assert(std::is_base_of_v<CActModulePositionBase, Position>);
  static_assert(std::is_base_of_v<CActModuleEffectBase, Effect>);
  static_assert(std::is_base_of_v<CActModuleBehaviorBase, Behavior>);
  static_assert(std::is_base_of_v<CActModuleStatusBase, Status>);

 public:
  CActDataTmpl() = default;
  ~CActDataTmpl() override = default;

  CActModuleActionBase* GetAction() override { return &action; }
  CActModuleCollisionBase* GetCollision() override { return &collision; }
  CActModuleInputBase* GetInput() override { return &input; }
  CActModuleModelBase* GetModel() override { return &model; }
  CActModuleMotionBase* GetMotion() override { return &motion; }
  CActModulePositionBase* GetPosition() override { return &position; }
  CActModuleEffectBase* GetEffect() override { return &effect; }
  CActModuleBehaviorBase* GetBehavior() override { return &behaviour; }
  CActModuleStatusBase* GetStatus() override { return &status; }

  // Status first although its parameter is last; members are built in this
  // order and destroyed in the reverse one.
  Status status;
  Action action;
  Collision collision;
  Input input;
  Model model;
  Motion motion;
  Position position;
  Effect effect;
  Behavior behaviour;
};
