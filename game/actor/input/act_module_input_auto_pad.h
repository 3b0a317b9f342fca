#pragma once
// CActModuleInputAutoPad: the player's pad with the automatic-combo option
// of the controller settings. While the option is on, a press of an attack
// button (logical buttons 0 and 1) becomes a situational button (5 for the
// move the action offers, 4 with a counter partner), or starts an attack
// string the module plays by itself over the next frames: button 0 pressed
// the string's length times, then button 1. Actor kinds hold it by value,
// so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/input/act_module_input_pad.h"

class CActModuleActionBase;

class CActModuleInputAutoPad : public CActModuleInputPad {
 public:
  static constexpr int32_t kNoCombo = -1;
  // 0..5: button 0 pressed index + 1 times, then button 1; 6: button 0 only.
  static constexpr int32_t kComboCount = 7;

  CActModuleInputAutoPad() = default;
  ~CActModuleInputAutoPad() override;

  void Reset() override;
  bool IsAutoPad() override { return true; }
  uint64_t FilterPadWord(uint64_t word) override;

  // The string's presses for this frame into `word`, by the action's
  // chain count, busy bit and state 18.
  void StepString(CActModuleActionBase* action, uint64_t* word) const;
  // Draws a string from the weight tables into the combo index; needs the
  // owner.
  void ChooseCombo();

  int32_t comboIndex = kNoCombo;
};
