#pragma once
// CHeightFogShaderEx: the stage's height fog. It is the engine's height fog
// with the screen and the depth found the deferred renderer's way: the
// screen rectangle is the deferred geometry target's viewport (half a
// texel in) rather than half a texel of the current target, and the depth
// terms carry the device's depth scale. All of it is worked out once per
// Begin; the commits of the draws only send it.
//
// Own registers, in order: 0 'hfogStart' (the projected depth of the fog
// distance), 1 'mP2V' (inverse projection), 2 'mV2W' (inverse view),
// 3 'vHFogScale', 4 'vHFogParam' (two rows), 5 'vHFogParam2' (four rows),
// 6 'vViewInfo' (the screen rectangle), 7 'vProjInfo' (half-tangents and
// the scaled depth terms).

#include <cstdint>

#include "engine/gfx/height_fog_shader.h"

class CHeightFogShaderEx : public hxgl::CHeightFogShader {
 public:
  enum : int32_t {
    kFogDepth,
    kProjToView,
    kViewToWorld,
    kFogScale,
    kParam,
    kParam2,
    kViewInfo,
    kProjInfo,
  };

  static const hxgl::S_SHADER_REG_NAME_NODE* ParameterNames();

  uint32_t Begin() override;
  void CommitChanges() override;
  // The engine fog's defaults, and the inverse projection bound to the
  // first matrix buffer.
  bool ValidateMaterial() override;
};

// The fog from an "LHSQ" library blob on the process-wide device: the plain
// class, or the decorated one when the library declares accessories.
// Reference count 1; null for another blob or a failed step.
hxgl::CShader* CreateHeightFogShader(const void* bytes, uint32_t size);
