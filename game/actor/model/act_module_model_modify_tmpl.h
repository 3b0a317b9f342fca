#pragma once
// CActModuleModelModifyTmpl: a model module whose skeleton is corrected after
// animation. It is its model class and inherits the five modifier function
// objects (rig, full-body IK, leg IK, adjuster, eye line) in this order;
// the wiring into the model's frame comes with the model modules.

#include <type_traits>

#include "game/actor/core/act_module_model_base.h"

template <typename Model, typename RtRig, typename FbIk, typename Ik, typename Adjust, typename EyeLine>
class CActModuleModelModifyTmpl : public Model, public RtRig, public FbIk, public Ik, public Adjust, public EyeLine {
  static_assert(std::is_base_of_v<CActModuleModelBase, Model>);

 public:
  CActModuleModelModifyTmpl() = default;
  ~CActModuleModelModifyTmpl() override = default;
};
