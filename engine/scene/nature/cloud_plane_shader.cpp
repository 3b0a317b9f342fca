/*
 * Feeds a cloud plane's values to the shader registers and draws its grid as one indexed strip.
 * ValidateMaterial sets starting values and ties layerRows to the layer register; after that
 * SetPlane edits the array in place and marks it dirty. DrawPlane runs SetPlane and then issues
 * the draw, but opens no pass itself, so it belongs between a BeginPlanes that returned true and
 * EndPlanes. passState links those two: it is 0 only while pass 0 is open.
 */
#include "engine/scene/nature/cloud_plane_shader.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/scene/nature/cloud_plane.h"

namespace hxgl {

const S_SHADER_REG_NAME_NODE* CCloudPlaneShader::ParameterNames() {
  constexpr uint8_t VP = kShaderStageVertex | kShaderStagePixel;
  // Entries stand in CLOUD_PARAM_ID order, the same ids SetPlane writes by, so a new parameter
  // needs the same place in both.
  static const S_SHADER_REG_NAME names[CLOUD_PARAM_COUNT] = {
      {"cldGrid", VP, SHADER_REG_FLOAT4, 0},   {"cldLayers", VP, SHADER_REG_FLOAT4, 2},
      {"cldShape", VP, SHADER_REG_FLOAT4, 0},  {"cldColour", VP, SHADER_REG_FLOAT4, 0},
      {"cldParam4", VP, SHADER_REG_FLOAT, 0},  {"cldParam5", VP, SHADER_REG_FLOAT, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, CLOUD_PARAM_COUNT, names};
  return &node;
}

bool CCloudPlaneShader::ValidateMaterial() {
  const float one[4] = {1, 1, 1, 1};
  SetCachedVec4(ownBlock, CLOUD_COLOUR, one);
  std::memset(layerRows, 0, sizeof layerRows);
  // Binds the member array itself rather than passing values, which is why SetPlane has to report
  // its changes to layerRows with MarkRegisterRangeDirty.
  BindRegisterBuffer(CLOUD_LAYERS, ownBlock, layerRows, sizeof layerRows);
  if (requestedVariant != nullptr && library != nullptr && library->Header().variantSize >= 4) {
    uint32_t word;
    std::memcpy(&word, requestedVariant, 4);
    // The flag is raised only when the word changes, so validating again does not request the
    // variant a second time.
    if (word != 1) {
      word = 1;
      std::memcpy(requestedVariant, &word, 4);
      stateFlags |= SHADER_FLAG_VARIANT_REQUESTED;
    }
  }
  return true;
}

bool CCloudPlaneShader::MatchVariant(const void* block, const void* key) {
  if (block == nullptr || key == nullptr) return false;
  return std::memcmp(block, key, 8) == 0;
}

bool CCloudPlaneShader::BeginPlanes() {
  if (!ApplyRenderStates()) return false;
  if (Begin() == 0 || !BeginPass(0)) {
    ReleaseRenderStates();
    return false;
  }
  passState = 0;
  return true;
}

void CCloudPlaneShader::EndPlanes() {
  if (passState == 0) EndPass();
  passState = -1;
  End();
  ReleaseRenderStates();
}

void CCloudPlaneShader::SetPlane(const CCloudPlane& plane) {
  const CloudPlaneParams& p = plane.GetParams();
  const float grid[4] = {p.scaleX * static_cast<float>(p.columns), p.scaleY * static_cast<float>(p.rows), p.offsetX,
                         p.offsetY};
  SetCachedVec4(ownBlock, CLOUD_GRID, grid);
  // A radius of 200 gives 0.000025; the radius must not be 0. Curvature term 2 goes in front of
  // term 1.
  const float shape[4] = {1.0f / (p.radius * p.radius), plane.opacity, plane.curvature2, plane.curvature1};
  SetCachedVec4(ownBlock, CLOUD_SHAPE, shape);
  S_SHADER_MATERIAL_TEXTURES bindings{};
  bindings.specular = -1;
  float rows[8] = {};
  // Layer 1 fills rows[2], [3], [6] and [7], the last places there are, so two layers are the
  // limit. An absent layer keeps its zeros.
  for (uint32_t i = 0; i < plane.GetLayerCount(); ++i) {
    const CloudLayer& layer = *plane.GetLayer(i);
    rows[2 * i] = layer.scaleU;
    rows[2 * i + 1] = layer.scaleV;
    rows[4 + 2 * i] = layer.offsetU;
    rows[4 + 2 * i + 1] = layer.offsetV;
    S_SHADER_MATERIAL_TEXTURE& entry = bindings.entries[bindings.entryCount++];
    entry.texture = static_cast<uint16_t>(layer.textureIndex);
    entry.pixelKind = static_cast<uint16_t>(layer.bindingCode);
  }
  if (std::memcmp(rows, layerRows, sizeof rows) != 0) {
    std::memcpy(layerRows, rows, sizeof rows);
    MarkRegisterRangeDirty(ownBlock, CLOUD_LAYERS, 0, 2);
  }
  SetCachedVec4(ownBlock, CLOUD_COLOUR, plane.colour);
  SetCachedFloat(ownBlock, CLOUD_PARAM4, plane.parameter4);
  SetCachedFloat(ownBlock, CLOUD_PARAM5, plane.parameter5);
  SetMaterialDesc(&bindings, plane.GetTextures(), 0);
  CommitChanges();
}

void CCloudPlaneShader::DrawPlane(const CCloudPlane& plane) {
  if (plane.opacity == 0.0f || plane.GetTextures() == nullptr || plane.GetStream() == nullptr || device == nullptr) {
    return;
  }
  SetPlane(plane);
  const CloudPlaneParams& p = plane.GetParams();
  device->SetVertexDeclaration(plane.GetDeclaration());
  device->SetStreamSource(0, plane.GetStream(), 8, 0);
  device->SetIndices(plane.GetIndices());
  // A grid of 16 by 16 cells has 17 * 17 = 289 vertices.
  device->DrawIndexedPrimitive(kPrimTriangleStrip, CCloudPlane::IndexCount(p.columns, p.rows), 0,
                               (p.columns + 1) * (p.rows + 1), 0);
}

CShader* CreateCloudPlaneShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CCloudPlaneShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
