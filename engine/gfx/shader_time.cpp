/*
 * Steps the animated shaders' clock held in one slot of a scene parameter block: the four stored
 * floats are copied out, advanced as a plain value and written back through the cached setter.
 */
#include "engine/gfx/shader_time.h"

#include <cstring>

#include "engine/gfx/shader_register_block.h"

namespace hxgl {

ShaderTime StepShaderTime(ShaderTime value, float step) {
  value.time += step;
  // With period 10, t 9.9 and step 0.3 give 10.2, kept as about 0.2 with one more wrap.
  if (value.period < value.time) {
    value.time -= value.period;
    value.wraps += 1.0f;
  }
  value.step = step;
  return value;
}

void AdvanceShaderTime(ShaderRegisterBlock* sceneBlock, float step) {
  const S_SHADER_REG_ENTRY* entry = sceneBlock != nullptr ? sceneBlock->Entry(kShaderTimeSlot) : nullptr;
  if (entry == nullptr) return;
  float stored[4];
  std::memcpy(stored, entry->value, sizeof(stored));
  const ShaderTime next = StepShaderTime({stored[0], stored[1], stored[2], stored[3]}, step);
  const float value[4] = {next.time, next.wraps, next.period, next.step};
  SetCachedVec4(sceneBlock, kShaderTimeSlot, value);
}

}  // namespace hxgl
