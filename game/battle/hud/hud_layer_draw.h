#pragma once
// The per-view HUD parts drawn outside DrawHud: the name plates and the
// focus sprite of a view.

#include <cstdint>

struct FocusSprite;
struct NamePlateWorkArea;

// A perspective w of exactly 0 is replaced by this.
inline constexpr float kFocusZeroW = 1.1920929e-05f;

// The view's name plates, its focus sprite, then the battle map window.
void DrawHudLayer(int32_t view);
// Nothing in a demo battle: the label layer's names and gauges queued, the
// player marker when placed; then every label's active slots age by the
// frame's ticks and go off at 15, lost gauge pips flash on, and the frame's
// plates are forgotten.
void DrawNamePlates(NamePlateWorkArea* area);
// While shown: the focus point (the event camera's under game-mode flag
// 0x100000, else the view's player's) through the view's camera matrix,
// divided by w, given to the sprite, and the sprite queued.
void DrawFocusSprite(FocusSprite* focus);
// `point` through the row-vector matrix `m` (4 x 4, row major) and divided
// by its w (kFocusZeroW for a w of 0): screen x, y and depth.
void ProjectFocusPoint(const float m[4][4], const float point[3], float out[3]);
