#pragma once
// The shader time parameter: a four-float value of the scene parameter
// block that the animated shaders read ("vTimer" of the object block).
// AdvanceShaderTime steps it; a 3D scene's world step calls it once a
// frame with the frame period.
// (t, w, p, d): the time within its period, the number of times it has
// wrapped, the period, and the last step. The wrap keeps t small so that
// the shaders' float arithmetic stays exact over a long session.
//
// Threads: the thread that steps the scene.

#include <cstdint>

namespace hxgl {

struct ShaderRegisterBlock;

// The slot of the scene parameter block that holds the shader time.
inline constexpr int32_t kShaderTimeSlot = 30;

struct ShaderTime {
  float time = 0.0f;
  float wraps = 0.0f;
  float period = 0.0f;
  float step = 0.0f;
};

// t + d; once the period is below the new t, one period is taken off and
// the wrap count goes up by one (a t equal to the period stays). A period
// of 0 wraps every step whose new t is above 0.
ShaderTime StepShaderTime(ShaderTime value, float step);

// Reads the time slot of `sceneBlock`, steps it by `step` seconds and
// stores it back with SetCachedVec4, which marks the slot dirty only when
// the value changed. Nothing for a null block or a block without the slot.
void AdvanceShaderTime(ShaderRegisterBlock* sceneBlock, float step);

}  // namespace hxgl
