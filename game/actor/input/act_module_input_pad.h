#pragma once
// CActModuleInputPad: the input module of a pad-controlled actor, with the
// rotary and flick recognition of its movement stick. Its own pad state
// and slots arrive with the input modules. Actor kinds hold it by value,
// so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/input/act_func_input_flick_input.h"
#include "game/actor/input/act_func_input_rotary_input.h"
#include "game/actor/input/act_module_input.h"

class CActModuleInputPad : public CActModuleInput, public CActFuncInputRotaryInput, public CActFuncInputFlickInput {
 public:
  CActModuleInputPad() = default;
  ~CActModuleInputPad() override;

  // The rotary is bound (sense none) once the pad starts.
  void Start() override;
  // Both recognisers back to their construction values.
  void Reset() override;

  void EnableRotaryInput() override { EnableRotary(); }
  void DisableRotaryInput() override { DisableRotary(); }
  void EnableFlickInput() override { EnableFlick(); }
  void DisableFlickInput() override { DisableFlick(); }

  // One sample of the raw movement stick for the rotary, then the flick
  // recognition; the flick counts the sample as one actor frame step.
  void StepStickRecognisers(int32_t rawX, int32_t rawY);
  // The input record flags of the recognisers: a counted rotation while
  // the rotary is on, and each complete flick.
  uint8_t StickRecognitionFlags() const;
};
