#pragma once
// The game effect root's side of a 3D scene's passes (IEffectRootDraws) in
// the product: the main class of a view's effects in the transparent pass
// and the overlay class in the final pass, each the list of the render
// queue's block being drawn, with the scene's lights as they stand (no
// light descriptor of its own). The screen class's pass (its own target
// laid over the picture) waits for the screen effect target and does
// nothing.

#include "game/app/scene_render_systems.h"

// The process-wide object; it holds no state of its own.
IEffectRootDraws* GetEffectRootDraws();
