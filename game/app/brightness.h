#pragma once
// Screen brightness: the option byte turned into the main object's
// brightness value, and the value turned into the device's gamma ramp.
//
// Every writer raises the main object's pending flag; the frame loop then
// builds and sets the ramp once, under the render lock, and clears it.

#include <cstdint>

#include "pf/gfx.h"

struct GameSystem;

// The value the option byte gives: (8 - b) x 0.5 + 4 clamped to 0..8, where
// a byte outside 0..15 counts as -1 (so it gives 8.0, the darkest).
float BrightnessOfOption(int32_t option);
// Sets the main object's brightness from the brightness option of the
// system option record (the default 8 when there is no record) and raises
// the pending flag.
void ApplyBrightnessSetting();
// Stores `value` as given, unclamped, and raises the pending flag.
void SetBrightness(float value);

// The ramp exponent's input: 60 + trunc(16 x (8 - brightness)), kept to
// 1..255 so that the tangent below stays finite and positive; a NaN reads
// as brightness 8.
int32_t GammaStepOfBrightness(float brightness);
// The same 256 levels in all three colours: (i / 255)^(1 / gamma) x 65535
// rounded to nearest, gamma = tan(e / 256 x pi / 2) (1.0 for e = 128).
void ComputeGammaRamp(float brightness, pf::gfx::GammaRamp* ramp);
// Builds the ramp and sets it on swap chain 0 with calibration when the
// graphics device exists; without one it is only computed.
void SetBrightnessGamma(float brightness);
// The frame loop's step: when the main object's flag is up, the ramp of its
// brightness, then the flag down.
void ApplyPendingBrightness(GameSystem* system);
