// The height-fog shader's operations.

#include "engine/gfx/height_fog_shader.h"

#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

// These values index the own register block, so their order must match the name table in
// ParameterNames.
enum : int32_t { kFogStart, kProjInfo, kViewToWorld, kFogScale, kParam, kParam2, kViewInfo };

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

const S_SHADER_REG_NAME_NODE* CHeightFogShader::ParameterNames() {
  static const S_SHADER_REG_NAME names[7] = {
      {"hfogStart", 3, SHADER_REG_FLOAT, 0},   {"vProjInfo", 3, SHADER_REG_FLOAT4, 0},
      {"mV2W", 3, SHADER_REG_MATRIX, 0},       {"vHFogScale", 3, SHADER_REG_FLOAT2, 0},
      {"vHFogParam", 3, SHADER_REG_FLOAT4, 2}, {"vHFogParam2", 3, SHADER_REG_FLOAT4, 4},
      {"vViewInfo", 3, SHADER_REG_FLOAT2, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 7, names};
  return &node;
}

void CHeightFogShader::SetFogTexture(uint32_t i, CDX9Texture* texture, uint32_t sampler) {
  if (i >= 2) return;
  // The hold comes before the sampler is stored, but neither shows in the stage entries until
  // BindFogTextures runs.
  HoldTexture(&textures[i], texture);
  samplers[i] = sampler;
}

void CHeightFogShader::BindFogTextures() {
  for (int i = 0; i < 2; ++i) {
    if (samplers[i] >= 16) continue;
    stageTextures[samplers[i]] = reinterpret_cast<uintptr_t>(textures[i] != nullptr ? &textures[i]->slot : nullptr);
  }
}

void CHeightFogShader::Destroy() {
  HoldTexture(&textures[0], nullptr);
  HoldTexture(&textures[1], nullptr);
  CShader::Destroy();
}

// Puts the fog back to neutral values and binds the matrix and parameter registers to the member
// arrays. It also drops both fog textures, so SetFogTexture has to be called after it, while the
// sampler numbers are kept.
bool CHeightFogShader::ValidateMaterial() {
  HoldTexture(&textures[0], nullptr);
  HoldTexture(&textures[1], nullptr);
  fogHeight = 0.0f;
  std::memcpy(matrices[0], kIdentity, sizeof kIdentity);
  std::memcpy(matrices[1], kIdentity, sizeof kIdentity);
  fogScale = 1.0f;
  fogOffset = 0.0f;
  for (int r = 0; r < 4; ++r) {
    const float row[4] = {1, 0, 1, 0};
    std::memcpy(parameters[r], row, sizeof row);
    std::memcpy(parameters2[r], row, sizeof row);
  }
  BindRegisterBuffer(kViewToWorld, ownBlock, matrices[1], 64);
  // Only the first two of the four rows are bound: 32 bytes, matching the 2 in the name table.
  BindRegisterBuffer(kParam, ownBlock, parameters, 32);
  BindRegisterBuffer(kParam2, ownBlock, parameters2, 64);
  return true;
}

void CHeightFogShader::CommitChanges() {
  // The request is cleared as it is served, so the whole block is marked dirty for one commit
  // only.
  if (attachPending != 0) {
    MarkAllRegistersDirty(ownBlock);
    attachPending = 0;
  }
  // The pass table and the material's stage routing first, so the fog
  // textures are not routed over.
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  PrepareDraw();
  BindFogTextures();
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  const S_SHADER_SCENE_CAMERA* camera = scene != nullptr ? scene->camera : nullptr;
  if (camera != nullptr) {
    // The projection is what the view leaves of the view-projection.
    S_MATRIX44 view, viewInverse, viewProjection, projection;
    std::memcpy(&view, camera->worldToView, 64);
    std::memcpy(&viewProjection, camera->worldToProjection, 64);
    MatrixInverseAffine(&view, &viewInverse);
    MatrixMultiply4x4(&projection, &viewInverse, &viewProjection);
    const float n = camera->nearDistance, f = camera->farDistance;
    float factor = 1.0f;
    // Despite its name, fogHeight is used here as a distance along the view axis. In front of the
    // near plane the factor is 0, at or past the far plane it stays 1, and in between it is the
    // projected depth z / w of a point that far down negative z. With near 1 and far 100, a start
    // of 0.5 gives 0 and one of 200 gives 1.
    if (n > fogHeight) {
      factor = 0.0f;
    } else if (fogHeight < f) {
      const S_VECTOR4 point{0.0f, 0.0f, -fogHeight, 1.0f};
      S_VECTOR4 clip;
      Vec4Transform(&clip, &projection, &point);
      factor = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
    }
    SetCachedFloat(ownBlock, kFogStart, factor);
    // For a symmetric perspective projection the diagonal holds the cotangents of the half angles,
    // so the reciprocals are their tangents: an entry of 2 gives 0.5.
    const float tanY = projection.m[1][1] != 0.0f ? 1.0f / projection.m[1][1] : 0.0f;
    const float tanX = projection.m[0][0] != 0.0f ? 1.0f / projection.m[0][0] : 0.0f;
    // Near 1 and far 101 give depth terms of -1.01 and 1.01. Equal distances would divide by zero
    // and give 0 instead.
    const float info[4] = {n != f ? f / (n - f) : 0.0f, n != f ? n * f / (f - n) : 0.0f, tanX, tanY};
    SetCachedVec4(ownBlock, kProjInfo, info);
    // The register is bound to matrices[1], so a changed view needs only the copy and the dirty
    // mark, and an unchanged one needs neither.
    if (!IsEqualMatrix(matrices[1], &viewInverse.m[0][0])) {
      std::memcpy(matrices[1], &viewInverse, 64);
      MarkRegisterRangeDirty(ownBlock, kViewToWorld, 0, 1);
    }
  }
  SetShaderRegFloat2(ownBlock, kFogScale, fogScale, fogOffset);
  S_DX9_GD_TARGET_SET* top = device != nullptr ? device->GetTopTargets() : nullptr;
  CDX9Surface* target = top != nullptr ? top->FirstColorOrDepth() : nullptr;
  // Without a target of non-zero size the register keeps its last value, which also avoids a
  // division by zero.
  if (target != nullptr && target->width != 0 && target->height != 0) {
    SetShaderRegFloat2(ownBlock, kViewInfo, 0.5f / static_cast<float>(target->height),
                       0.5f / static_cast<float>(target->width));
  }
  CShader::CommitChanges();
}

bool CHeightFogShader::MatchVariant(const void* block, const void* key) {
  // Both pointers must have 28 readable bytes behind them.
  return block != nullptr && key != nullptr && std::memcmp(block, key, 28) == 0;
}

void SetHeightFogRange(CHeightFogShader* shader, float start, float end) {
  if (shader == nullptr) return;
  shader->fogHeight = start;
  // A start of 10 and an end of 30 give scale 0.05 and offset -0.5, so 10 maps to 0 and 30 to 1.
  // The strict comparison also keeps an empty range from dividing by zero.
  if (start < end) {
    shader->fogScale = 1.0f / (end - start);
    shader->fogOffset = -start * shader->fogScale;
  } else {
    shader->fogScale = 1.0f;
    shader->fogOffset = 0.0f;
  }
  // Only the first call asks for the whole block to be sent again; later changes reach the
  // registers through the writes that CommitChanges makes itself.
  if (shader->rangeSet == 0) {
    shader->rangeSet = 1;
    shader->attachPending = 1;
  }
}

CShader* CreateHeightFogShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CHeightFogShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
