#pragma once
// The ease-out curve shared by the 2D layer's animations and the stage's
// machines: starts slowly and ends at full pace. `t` is a fraction 0..1.

// 1 - cos(t pi/2).
float EaseOutFactor(float t);
// a + (1 - cos(t pi/2)) (b - a).
float EaseOutLerp(float a, float b, float t);
