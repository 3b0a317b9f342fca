/*
 * Adds ambient specular maps, a kind-26 map and their shader constants to a shader class T. The
 * setters store texture pointers and hold a reference on the context passed with each; nothing
 * reaches the device until CommitChanges, which writes the stage textures and this class's
 * registers and then lets T commit. ValidateMaterial has to run before that, since it reads the
 * map count and binds the weights array as register storage. Destroy gives the contexts back
 * before T goes.
 */
#pragma once
// The operations of hxgl::CPhysicallyBasedShaderBase<T>. Included by the
// file that instantiates the template over its shader class
// (`template class CPhysicallyBasedShaderBase<X>;`), once per class.

#include <cstdint>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader_family.h"

namespace hxgl {

// Returns 1 when the weight changed and 0 otherwise, whatever happened to the texture; an index of
// 8 or more is ignored.
template <typename T>
uint32_t CPhysicallyBasedShaderBase<T>::SetAmbientSpecularMap(uint32_t i, S_DX9_GD_TEX_SLOT* texture,
                                                              CDX9TexContext* context, float weight) {
  if (i >= 8) return 0;
  if (i == 0 && texture != maps[0]) {
    // Only map 0 supplies these two values. A levelsAndKind of 10240 gives 5 - 1 = 4 for the bias,
    // and a width of 256 gives a texel size of 1/256.
    mapLevelBias = texture != nullptr ? static_cast<float>(texture->levelsAndKind / 2048) - 1.0f : 0.0f;
    mapTexelSize = texture != nullptr && texture->width != 0 ? 1.0f / texture->width : 0.0f;
  }
  maps[i] = texture;
  // Referenced before the held context is dropped, because both may be the same object.
  if (context != nullptr) context->AddRef();
  HoldTexContext(&mapContexts[i], nullptr);
  mapContexts[i] = context;
  if (weight == weights[i]) {
    weights[i] = weight;
    return 0;
  }
  weightsChanged = 1;
  weights[i] = weight;
  return 1;
}

template <typename T>
void CPhysicallyBasedShaderBase<T>::SetKind26Map(S_DX9_GD_TEX_SLOT* texture, CDX9TexContext* context) {
  kind26Map = texture;
  if (context != nullptr) context->AddRef();
  HoldTexContext(&kind26Context, nullptr);
  kind26Context = context;
  // A factor rather than a flag: CommitChanges multiplies it in, so a missing map sends 0.
  kind26Present = texture != nullptr ? 1.0f : 0.0f;
}

template <typename T>
void CPhysicallyBasedShaderBase<T>::SetResource(uint32_t kind, void* texture, void* context) {
  auto* t = static_cast<S_DX9_GD_TEX_SLOT*>(texture);
  auto* c = static_cast<CDX9TexContext*>(context);
  if (kind == kShaderResourceKind26Map) {
    SetKind26Map(t, c);
  } else if (kind == kShaderResourceAmbientSpecular) {
    SetAmbientSpecularMap(0, t, c, 1.0f);
  }
}

template <typename T>
void CPhysicallyBasedShaderBase<T>::SetResourceEx(uint32_t kind, void* texture, void* context) {
  if (kind == kShaderResourceContextTexture || kind == kShaderResourceAmbientSpecular) {
    SetAmbientSpecularMap(0, static_cast<S_DX9_GD_TEX_SLOT*>(texture), static_cast<CDX9TexContext*>(context), 1.0f);
  } else if (kind == kShaderResourceKind26Map) {
    SetKind26Map(static_cast<S_DX9_GD_TEX_SLOT*>(texture), static_cast<CDX9TexContext*>(context));
  } else {
    this->SetResource(kind, texture, context);
  }
}

// The null calls release the held contexts while the fields still exist; T::Destroy comes last as
// it may free the object.
template <typename T>
void CPhysicallyBasedShaderBase<T>::Destroy() {
  SetKind26Map(nullptr, nullptr);
  for (uint32_t i = 0; i < 8; ++i) SetAmbientSpecularMap(i, nullptr, nullptr, 0.0f);
  environment = nullptr;
  T::Destroy();
}

template <typename T>
bool CPhysicallyBasedShaderBase<T>::ValidateMaterial() {
  if (!T::ValidateMaterial()) return false;
  ReadAmbientSpecularMapOptions(this->library, &mapCount, &branch);
  // Four weights share a register, rounded up: 5 maps take 2 rows.
  mapRegisterCount = (mapCount + 3) / 4;
  // The weights are the storage of 'vAmbSpcWgt' (two rows).
  BindRegisterBuffer(static_cast<int32_t>(blockIndex + 2), this->ownBlock, weights, sizeof weights);
  return true;
}

template <typename T>
void CPhysicallyBasedShaderBase<T>::CommitChanges() {
  if ((this->stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) this->ResolveTechnique();
  this->UpdatePassTable();
  // The kind-26 map and maps 0.. go to the stages their pixel-side sampler
  // kinds (26, 27, ...) are bound to.
  for (uint32_t j = 0; j <= mapCount && j < 9; ++j) {
    // A stage of 16 or more means the kind is not bound in this pass, so its map is skipped.
    const uint16_t stage = this->samplerTable.pixel[26 + j].stage;
    if (stage < 16) this->stageTextures[stage] = reinterpret_cast<uintptr_t>(j == 0 ? kind26Map : maps[j - 1]);
  }
  float c = 1, e = 0, b = 1, d = 0, D = kind26Present, C = secondScale;
  // An environment of {0.8, 0.5, 0.3, 0.6} makes the ratio row {0.3, 0.7, 0.6, 0.4}; without one
  // it is {1, 0, 1, 0}.
  if (environment != nullptr) {
    c = environment[2];
    b = environment[3];
    e = 1 - c;
    d = 1 - b;
    D = environment[0] * kind26Present;
    C = environment[1] * secondScale;
  }
  ShaderRegisterBlock* own = this->ownBlock;
  const int32_t at = static_cast<int32_t>(blockIndex);
  const float param[4] = {D, C, mapLevelBias, mapTexelSize};
  const float ratio[4] = {c, e, b, d};
  SetCachedVec4(own, at, param);
  SetCachedVec4(own, at + 1, ratio);
  // The register reads the weights array in place, so a change to it has to be marked by hand.
  if (weightsChanged != 0) {
    if (own != nullptr && static_cast<uint32_t>(at + 2) < own->entryCount &&
        own->Entries()[at + 2].kind != SHADER_REG_KIND_EMPTY) {
      MarkRegisterRangeDirty(own, at + 2, 0, mapRegisterCount);
    }
    weightsChanged = 0;
  }
  // Counts up to the last map present, holes included: maps 0 and 2 alone give 3.
  if (branch != 0) {
    int32_t n = 0;
    for (uint32_t i = 0; i < mapCount && i < 8; ++i) {
      if (maps[i] != nullptr) n = static_cast<int32_t>(i) + 1;
    }
    SetCachedInt(own, at + 3, n);
  }
  T::CommitChanges();
}

// Uses the context's second slot; with fewer than two slots the map becomes null but the context
// is still held.
template <typename T>
uint32_t SetAmbientSpecularMapFromContext(CDX9TexContext* context, CPhysicallyBasedShaderBase<T>* shader) {
  if (context == nullptr || shader == nullptr) return 0;
  S_DX9_GD_TEX_SLOT* second = context->GetSlotCount() > 1 ? context->GetSlot(1) : nullptr;
  return shader->SetAmbientSpecularMap(0, second, context, 1.0f);
}

template <typename T>
uint32_t ResetAmbientSpecularMapFromContext(CDX9TexContext* context, CPhysicallyBasedShaderBase<T>* shader) {
  if (shader == nullptr) return 0;
  if (context == nullptr) return shader->SetAmbientSpecularMap(0, nullptr, nullptr, 0.0f);
  return SetAmbientSpecularMapFromContext(context, shader);
}

}  // namespace hxgl
