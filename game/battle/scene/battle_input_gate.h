#pragma once
// The switches that take the players' input away around a battle event and
// give it back: the pad state block's input hold (which also clears or sets
// both pads' enable flags, each change marked) and a fresh start of the
// pads' state, so nothing held through the event counts as a press after
// it. Nothing happens without the pad state block. Main thread only.

// The hold released, both pads enabled, then both pads back to rest.
void OpenInputGate();
// The same after a fade-in of 0.25 seconds, when the shared screen fade
// exists.
void OpenInputGateWithFade();
// The hold set, both pads disabled, then each pad back to rest twice.
void CloseInputGate();
