#pragma once
// CActModuleInputPadOnline: the pad module of the online actor kinds. It
// reads no local pad: its word is only what the input filter writes (0
// without one), and it always reports direction 0 at full strength with
// the sticks at rest. Actor kinds hold it by value, so its size is part of
// their pool's block size.

#include <cstdint>

#include "game/actor/input/act_module_input_pad.h"

class CActModuleInputPadOnline : public CActModuleInputPad {
 public:
  CActModuleInputPadOnline() = default;
  ~CActModuleInputPadOnline() override;

  void Vibrate(int32_t) override {}
  void ReadSticks() override;
  uint64_t FilterPadWord(uint64_t) override { return 0; }
};
