#pragma once
// What the deferred renderer's own shaders work out from the camera of the
// scene they draw with: the camera, its view, inverse view and projection
// (what the view leaves of the view-projection), the half-tangents of the
// projection, and matrix parameters bound to a buffer of the shader.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class CShader;
struct S_SHADER_SCENE_CAMERA;
struct ShaderRegisterBlock;
}  // namespace hxgl

// The device's depth scale: the engine's depth range is 0..1 as it stands.
inline constexpr float kDeviceDepthScale = 1.0f;

// The camera of the scene the shader's state manager draws; null without
// a manager, scene or camera.
const hxgl::S_SHADER_SCENE_CAMERA* ShaderSceneCamera(const hxgl::CShader* shader);

struct ShaderCameraMatrices {
  hxgl::S_MATRIX44 view, viewInverse, projection;
};
ShaderCameraMatrices ShaderCameraMatricesOf(const hxgl::S_SHADER_SCENE_CAMERA& camera);

// x = aspect x tan(fov / 2), y = tan(fov / 2), read off the projection.
void ShaderHalfTangents(const hxgl::S_MATRIX44& projection, float* x, float* y);

// A matrix parameter bound to its buffer: copied and marked only when it
// differs.
void SetShaderMatrixParam(hxgl::ShaderRegisterBlock* block, int32_t i, float* buffer, const float* value);
