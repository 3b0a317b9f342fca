#include "engine/effect/fixed_func_effect_shader.h"

namespace hxgl {

bool CDX9FixedFuncEffectShader::Begin(EffectRenderContext*, const void*, const void*, const void*, uint32_t,
                                      uint32_t) {
  return false;
}

}  // namespace hxgl
