/*
 * Works out the height fog's camera and screen constants and leaves them in the shader's own
 * register block. Begin reads the scene camera and the deferred target rectangle, stores each
 * derived value, brings the technique and pass table up to date, and only then enters the base
 * CShader::Begin. ValidateMaterial has to succeed first, because it binds the matrix buffer that
 * Begin fills with the inverse projection. Without a scene camera the camera-derived registers
 * keep their last values.
 */
#include "game/render/deferred/height_fog_shader_ex.h"

#include "engine/core/math/matrix44.h"
#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shadow_geometry.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shader_state_manager.h"
#include "game/render/deferred/camera_shader_terms.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/shader_from_bytes.h"

const hxgl::S_SHADER_REG_NAME_NODE* CHeightFogShaderEx::ParameterNames() {
  // The order must match the header's enum, whose values are used as indices into the own block.
  static const hxgl::S_SHADER_REG_NAME names[8] = {
      {"hfogStart", 3, hxgl::SHADER_REG_FLOAT, 0},   {"mP2V", 3, hxgl::SHADER_REG_MATRIX, 0},
      {"mV2W", 3, hxgl::SHADER_REG_MATRIX, 0},       {"vHFogScale", 3, hxgl::SHADER_REG_FLOAT2, 0},
      {"vHFogParam", 3, hxgl::SHADER_REG_FLOAT4, 2}, {"vHFogParam2", 3, hxgl::SHADER_REG_FLOAT4, 4},
      {"vViewInfo", 3, hxgl::SHADER_REG_FLOAT4, 0},  {"vProjInfo", 3, hxgl::SHADER_REG_FLOAT4, 0}};
  static const hxgl::S_SHADER_REG_NAME_NODE node{nullptr, 0, 8, names};
  return &node;
}

bool CHeightFogShaderEx::ValidateMaterial() {
  if (!CHeightFogShader::ValidateMaterial()) return false;
  hxgl::BindRegisterBuffer(kProjToView, ownBlock, matrices[0], 64);
  return true;
}

uint32_t CHeightFogShaderEx::Begin() {
  // Without a deferred manager the rectangle keeps what it had.
  float rect[4];
  if (GetDeferredTargetUVRect(rect, true)) hxgl::SetCachedVec4(ownBlock, kViewInfo, rect);
  const hxgl::S_SHADER_SCENE_CAMERA* camera = ShaderSceneCamera(this);
  ShaderCameraMatrices m{};
  if (camera != nullptr) {
    m = ShaderCameraMatricesOf(*camera);
    const float n = camera->nearDistance, f = camera->farDistance;
    float x = 0.0f, y = 0.0f;
    ShaderHalfTangents(m.projection, &x, &y);
    // With near 1 and far 101 the last two terms are -1.01 and 1.01 times the depth scale. Equal
    // distances would make both divisors zero.
    const float info[4] = {x, y, hxgl::FiniteDiv(kDeviceDepthScale * f, n - f),
                           hxgl::FiniteDiv(kDeviceDepthScale * n * f, f - n)};
    hxgl::SetCachedVec4(ownBlock, kProjInfo, info);
  }
  if ((stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  UpdatePassTable();
  PrepareDraw();
  BindFogTextures();
  if (camera != nullptr) {
    // The fog distance as a depth: none of the view is fogged when the
    // near plane lies past it, all of it when it lies past the far plane.
    const float n = camera->nearDistance, f = camera->farDistance;
    float depth = 1.0f;
    if (n > fogHeight) {
      depth = 0.0f;
    } else if (f > fogHeight) {
      // View space looks down negative z, hence the minus sign. With near 1, far 101 and a fog
      // distance of 2, a standard projection gives z 1.01 and w 2, a depth of 0.505.
      const hxgl::S_VECTOR4 point{0.0f, 0.0f, -fogHeight, 1.0f};
      hxgl::S_VECTOR4 clip;
      hxgl::Vec4Transform(&clip, &m.projection, &point);
      depth = hxgl::FiniteDiv(clip.z, clip.w);
    }
    hxgl::SetCachedFloat(ownBlock, kFogDepth, depth);
    hxgl::S_MATRIX44 inverseProjection;
    if (hxgl::MatrixInverseFull(&inverseProjection, m.projection)) {
      SetShaderMatrixParam(ownBlock, kProjToView, matrices[0], &inverseProjection.m[0][0]);
    }
    SetShaderMatrixParam(ownBlock, kViewToWorld, matrices[1], &m.viewInverse.m[0][0]);
  }
  hxgl::SetShaderRegFloat2(ownBlock, kFogScale, fogScale, fogOffset);
  // These rows are not written here, only marked for sending; the counts 2 and 4 match the name
  // table.
  hxgl::MarkRegisterRangeDirty(ownBlock, kParam, 0, 2);
  hxgl::MarkRegisterRangeDirty(ownBlock, kParam2, 0, 4);
  return hxgl::CShader::Begin();
}

void CHeightFogShaderEx::CommitChanges() {
  if (attachPending != 0) {
    hxgl::MarkAllRegistersDirty(ownBlock);
    attachPending = 0;
  }
  // Everything was worked out in Begin: the engine fog's own screen terms
  // would overwrite the deferred ones.
  hxgl::CShader::CommitChanges();
}

hxgl::CShader* CreateHeightFogShader(const void* bytes, uint32_t size) {
  return CreateShaderFromBytes<CHeightFogShaderEx>(bytes, size, false);
}
