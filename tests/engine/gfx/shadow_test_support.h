#pragma once
// Shadow-mapper test support: a device test with the shader state manager,
// a camera record, and whether a point lands in the shadow map's unit cube.

#include "engine/core/math/matrix44.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_mapper.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {

// x and y in -1..1 and depth in 0..1 after the division by w.
inline bool InShadowUnitCube(const S_MATRIX44& m, const S_VECTOR4& p) {
  S_VECTOR4 q;
  Vec4Transform(&q, &m, &p);
  if (!(q.w > 0.0f)) return false;
  const float e = 1e-3f;
  const float x = q.x / q.w, y = q.y / q.w, z = q.z / q.w;
  return x >= -1 - e && x <= 1 + e && y >= -1 - e && y <= 1 + e && z >= -e && z <= 1 + e;
}

// A camera at `eye` looking at `target` (field of view 1, aspect 1.5, near
// 1) under a light along `light`.
inline void SetShadowCamera(S_SHADOW_MAPPER_CAMERA* camera, const S_VECTOR4& eye, const S_VECTOR4& target,
                            const S_VECTOR4& light, float farDistance) {
  camera->eye = eye;
  camera->target = target;
  camera->lightDirection = light;
  camera->fov = 1.0f;
  camera->aspect = 1.5f;
  camera->nearDistance = 1.0f;
  camera->farDistance = farDistance;
}

// A device and the process-wide shader state manager.
class ShadowManagerTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    manager_ = CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    *CurrentShadowMapperCell() = nullptr;
    if (manager_ != nullptr) manager_->Release();
    GfxDeviceTest::TearDown();
  }
  CShaderStateManager* manager_ = nullptr;
};

}  // namespace hxgl::test
