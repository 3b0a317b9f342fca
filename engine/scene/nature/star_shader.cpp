/*
 * Draws star fields as point sprites that stay around the viewer. ValidateMaterial binds the
 * matrix and twinkle buffers and fills the twinkle rows, which do not change with the camera.
 * Drawing is bracketed: BeginStars opens pass 0, DrawStars may then run for several fields, and
 * EndStars closes the pass, with passState recording whether one is open. DrawStars takes its
 * matrix, brightness, sizes and shell terms from the field and camera it is given, and skips
 * fields that would show nothing.
 */
#include "engine/scene/nature/star_shader.h"

#include <cstring>

#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/sky_shader_terms.h"
#include "engine/scene/nature/star_field.h"

namespace hxgl {

namespace {

// The field's textures: texture 0 of its set on stage 0.
S_SHADER_MATERIAL_TEXTURES StarBindings() {
  S_SHADER_MATERIAL_TEXTURES bindings{};
  bindings.entryCount = 1;
  bindings.stageEntries = 1;
  bindings.specular = -1;
  return bindings;
}

}  // namespace

// The entries follow the order of STAR_PARAM_ID. The counts 3 and 16 match the bound buffers: 12
// floats make 3 rows, and 64 floats make 16.
const S_SHADER_REG_NAME_NODE* CStarShader::ParameterNames() {
  constexpr uint8_t VP = kShaderStageVertex | kShaderStagePixel;
  static const S_SHADER_REG_NAME names[STAR_PARAM_COUNT] = {
      {"starMatrix", VP, SHADER_REG_FLOAT4, 3}, {"starParam", VP, SHADER_REG_FLOAT4, 0},
      {"starSize", VP, SHADER_REG_FLOAT4, 0},   {"starTwinkle", VP, SHADER_REG_FLOAT4, 16},
      {"starShell", VP, SHADER_REG_FLOAT4, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, STAR_PARAM_COUNT, names};
  return &node;
}

bool CStarShader::ValidateMaterial() {
  BindRegisterBuffer(STAR_TWINKLE, ownBlock, twinkleRows, sizeof twinkleRows);
  BindRegisterBuffer(STAR_MATRIX, ownBlock, starMatrix, sizeof starMatrix);
  float table[kStarTwinkleValues];
  BuildStarTwinkleTable(table);
  BuildStarTwinkleRows(table, twinkleRows);
  // The rows were written directly into the bound buffer, so they have to be marked before a
  // commit can pick them up.
  MarkRegisterRangeDirty(ownBlock, STAR_TWINKLE, 0, 16);
  return true;
}

// Call EndStars only matters after a true result: on failure the render states are already given
// back and passState is not set to open.
bool CStarShader::BeginStars() {
  if (!ApplyRenderStates()) return false;
  if (!BeginPass(0)) {
    ReleaseRenderStates();
    return false;
  }
  passState = 0;
  if (device != nullptr) device->SetPointSpriteEnable(true);
  return true;
}

void CStarShader::DrawStars(const StarField& field, const S_CAMERA& camera) {
  if (field.brightness == 0.0f || field.vertexCount == 0 || field.stream == nullptr || device == nullptr) return;
  // Each call that gets this far shifts the matrices by one, so the previous one belongs to the
  // last field drawn, not necessarily to the last frame.
  previousViewProjection = currentViewProjection;
  currentViewProjection = camera.viewProjection;
  // The stars stay centred on the viewer.
  S_MATRIX44 world = field.rotation;
  // Row 3 is the translation, so whatever the field's rotation held there is replaced. Moving the
  // camera therefore does not bring it closer to a star, while turning it still does its part
  // through the view-projection.
  world.m[3][0] = camera.eye.x;
  world.m[3][1] = camera.eye.y;
  world.m[3][2] = camera.eye.z;
  if (manager != nullptr) manager->SetLocalToWorld(world);
  S_MATRIX44 clip;
  MatrixMultiply4x4(&clip, &world, &currentViewProjection);
  // Stores columns 0, 1 and 3 as rows, so each output is one dot product with the position:
  // starMatrix[4..7] gives clip y. Column 2, the clip z, is left out.
  for (int c = 0; c < 4; ++c) {
    starMatrix[c] = clip.m[c][0];
    starMatrix[4 + c] = clip.m[c][1];
    starMatrix[8 + c] = clip.m[c][3];
  }
  MarkRegisterRangeDirty(ownBlock, STAR_MATRIX, 0, 3);
  const float param[4] = {0.0f, 1.0f, field.brightness, 0.0005f};
  // The field's bias and scale sit in the first and last components, around two fixed values.
  const float size[4] = {field.sizeBias, 16.0f, 3.0f, field.sizeScale};
  SetCachedVec4(ownBlock, STAR_PARAM, param);
  SetCachedVec4(ownBlock, STAR_SIZE, size);
  const S_SHADER_MATERIAL_TEXTURES bindings = StarBindings();
  SetMaterialDesc(&bindings, field.textures, 0);
  const S_VECTOR4 shell = AtmosphereShellTerms(planetRadius, atmosphereThickness, camera.eye.y);
  SetCachedVec4(ownBlock, STAR_SHELL, &shell.x);
  // The commit comes after the last register and texture change and before the draw, so that this
  // field is drawn with its own values.
  CommitChanges();
  device->SetVertexDeclaration(field.declaration);
  device->SetStreamSource(0, field.stream, sizeof(StarVertex), 0);
  device->DrawPrimitive(kPrimPointList, field.vertexCount, 0);
}

void CStarShader::EndStars() {
  // Without an open pass this does nothing, so a second call, or one after a failed BeginStars,
  // does not end the pass or release the states twice.
  if (passState != 0) return;
  if (device != nullptr) device->SetPointSpriteEnable(false);
  passState = -1;
  EndPass();
  ReleaseRenderStates();
}

CShader* CreateStarShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll,
                          float planetRadius, float atmosphereThickness) {
  CShader* shader = CreateShaderFromBlob<CStarShader>(data, size, device, nullptr, prepareAll);
  // The two sizes are filled in after creation, which is early enough because ValidateMaterial
  // does not read them; DrawStars is their first user here.
  if (shader != nullptr) {
    auto* stars = static_cast<CStarShader*>(shader);
    stars->planetRadius = planetRadius;
    stars->atmosphereThickness = atmosphereThickness;
  }
  return shader;
}

}  // namespace hxgl
