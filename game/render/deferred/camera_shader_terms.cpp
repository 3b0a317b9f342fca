/*
 * Derives camera terms from a shader's scene and updates matrix parameters; the projection
 * ShaderCameraMatricesOf recovers is in the form ShaderHalfTangents reads.
 */
#include "game/render/deferred/camera_shader_terms.h"

#include <cstring>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shader_state_manager.h"

const hxgl::S_SHADER_SCENE_CAMERA* ShaderSceneCamera(const hxgl::CShader* shader) {
  if (shader == nullptr) return nullptr;
  const hxgl::S_SHADER_SCENE* scene = shader->manager != nullptr ? shader->manager->Scene() : nullptr;
  return scene != nullptr ? scene->camera : nullptr;
}

ShaderCameraMatrices ShaderCameraMatricesOf(const hxgl::S_SHADER_SCENE_CAMERA& camera) {
  ShaderCameraMatrices m;
  hxgl::S_MATRIX44 viewProjection;
  std::memcpy(&m.view, camera.worldToView, 64);
  std::memcpy(&viewProjection, camera.worldToProjection, 64);
  hxgl::MatrixInverseAffine(&m.view, &m.viewInverse);
  // View-projection is view x projection, so the inverse view on the left cancels the view;
  // viewInverse must be filled first.
  hxgl::MultiplyMatrix(&m.projection.m[0][0], &m.viewInverse.m[0][0], &viewProjection.m[0][0]);
  return m;
}

// Diagonal entries 1.25 and 2 give x = 0.8 and y = 0.5.
void ShaderHalfTangents(const hxgl::S_MATRIX44& projection, float* x, float* y) {
  *x = hxgl::FiniteDiv(1.0f, projection.m[0][0]);
  *y = hxgl::FiniteDiv(1.0f, projection.m[1][1]);
}

void SetShaderMatrixParam(hxgl::ShaderRegisterBlock* block, int32_t i, float* buffer, const float* value) {
  // The buffer doubles as the last value set, so changing it elsewhere without marking would make
  // this test skip the mark.
  if (hxgl::IsEqualMatrix(buffer, value)) return;
  std::memcpy(buffer, value, 64);
  hxgl::MarkRegisterRangeDirty(block, i, 0, 1);
}
