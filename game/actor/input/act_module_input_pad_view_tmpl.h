#pragma once
// CActModuleInputPadViewTmpl: a pad input module whose movement stick is
// read relative to the camera of its view: the stick vector is turned by
// the view rotation of the camera slot the pad's player looks through
// before the direction is taken from it. Over CActModuleInputPad or
// CActModuleInputAutoPad. Start binds the view together with the pad.

#include <cstdint>
#include <type_traits>

#include "game/actor/core/act_module_input_base.h"

namespace hxgl {
struct S_MATRIX44;
struct S_VECTOR4;
}  // namespace hxgl

// The view rotation of camera slot 0 or 1 (null without one), and the stick
// vector turned by it as a row vector.
const hxgl::S_MATRIX44* PadViewMatrix(int32_t slot);
void TransformStickByView(const hxgl::S_MATRIX44* view, hxgl::S_VECTOR4* stick);

template <typename Pad>
class CActModuleInputPadViewTmpl : public Pad {
  static_assert(std::is_base_of_v<CActModuleInputBase, Pad>);

 public:
  CActModuleInputPadViewTmpl() = default;
  ~CActModuleInputPadViewTmpl() override = default;

  void Start() override {
    Pad::Start();
    viewIndex = this->padIndex;
    view = this->IsPadBound() ? PadViewMatrix(viewIndex) : nullptr;
  }
  void Reset() override {
    Pad::Reset();
    viewIndex = -1;
    view = nullptr;
  }
  bool IsViewRelative() override { return true; }
  int32_t GetViewIndex() override { return viewIndex; }
  // Without a bound view the stick stays as the pad gave it.
  void TransformStick(hxgl::S_VECTOR4* stick) override {
    if (view != nullptr) TransformStickByView(view, stick);
  }

  int32_t viewIndex = -1;
  const hxgl::S_MATRIX44* view = nullptr;
};
