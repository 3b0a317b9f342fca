/*
 * Stops and restores both players' input. Each switch changes the pad block's hold first and
 * resets the pads after it, so the resets run under the new hold state.
 */
#include "game/battle/scene/battle_input_gate.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr float kInputGateFadeSeconds = 0.25f;

// The two players' logical pads back to rest: each resets its own pad.
void ResetBothPlayerPads(PadStateBlock* block) {
  ResetPad(block, 0);
  ResetPad(block, 1);
}

}  // namespace

void OpenInputGate() {
  PadStateBlock* block = GetPadStateBlock();
  if (block == nullptr) return;
  SetPadInputHold(block, false);
  ResetBothPlayerPads(block);
}

void OpenInputGateWithFade() {
  // Without a screen fade just the fade is skipped; the gate still opens.
  if (GetScreenFade() != nullptr) SetFadeIn(kInputGateFadeSeconds);
  OpenInputGate();
}

void CloseInputGate() {
  PadStateBlock* block = GetPadStateBlock();
  if (block == nullptr) return;
  SetPadInputHold(block, true);
  ResetPad(block, 0);
  ResetPad(block, 0);
  ResetPad(block, 1);
  ResetPad(block, 1);
}
