#pragma once
// The weather's touches on a body: rain or snow settling on a shown actor
// now and then. The human and event-actor effect modules run the same
// rule once a frame.

class CActModuleStatusBase;

// About once in sixty frames, for a model id 0..99: in weather modes 4
// and 5 effect 1459 at model node 79; in modes 1, 2 and 20 effect 1460 at
// node 15 or 16 (by a draw), raised by 10. Nothing outside a stage (no
// weather mode), in the game modes without weather and in the demo
// events of type 6.
void PlayWeatherEffects(CActModuleStatusBase* status);
