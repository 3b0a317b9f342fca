#pragma once
// CActModuleInputPadViewTmpl: a pad input module whose stick is read
// relative to the camera of its view. Over CActModuleInputPad or
// CActModuleInputAutoPad; the view fields come with the input modules.

#include <type_traits>

#include "game/actor/core/act_module_input_base.h"

template <typename Pad>
class CActModuleInputPadViewTmpl : public Pad {
  static_assert(std::is_base_of_v<CActModuleInputBase, Pad>);

 public:
  CActModuleInputPadViewTmpl() = default;
  ~CActModuleInputPadViewTmpl() override = default;
};
