#pragma once
// One input step of a window with `bits` newly pressed (and repeating) on
// pad 0: the bits are set, the window runs once as its owner runs it, and
// the pad is at rest again afterwards.

#include <cstdint>

#include "engine/core/pad_state_block.h"

template <class Window>
void RunWithPad0Pressed(Window& window, uint32_t bits) {
  PadStateBlock* pads = GetPadStateBlock();
  pads->pads[0].pressed = bits;
  pads->pads[0].repeat = bits;
  window.Input();
  pads->pads[0].pressed = 0;
  pads->pads[0].repeat = 0;
}
