/*
 * Turns camera values into a row of blur amounts and draws a pass that writes only alpha into the
 * scene texture. Prepare creates the lookup textures; Execute calls UpdateLookup, then MergePass.
 * UpdateLookup must come first: it stores the freshly written texture in the container, which
 * MergePass applies through FinishPass. lookupIndex and savedWrite are the state carried between
 * these steps and from run to run.
 */
#include "engine/scene/posteffect/post_effect_dof_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

namespace {

// Code 21 opens the second block of 21 shapes in SpqTypeShape: 21 % 21 = 0 gives 1 x 1, so the
// value takes 4 bytes.
constexpr uint32_t kTypeFloat = 21;

// Reads the float of semantic `name`; false when it is absent or not a
// float.
bool ReadCameraValue(CPostEffectParamContainer* container, uint32_t hash, float* out) {
  S_PE_CONTAINER_ENTRY* entry = container != nullptr ? container->FindBySemantic(hash) : nullptr;
  uint32_t type = 0, size = 0;
  const uint8_t* value = container != nullptr
                             ? container->GetEntryValue(entry, &type, nullptr, &size)
                             : nullptr;
  if (value == nullptr || type != kTypeFloat || size < 4) return false;
  std::memcpy(out, value, 4);
  return true;
}

}  // namespace

CPostEffectFunctorDOFMerge::~CPostEffectFunctorDOFMerge() {
  for (CDX9Texture*& lookup : lookups) ReleaseAndClear(&lookup);
}

// Codes without a case pass through unchanged. Code 24 becomes 15, which UpdateLookup treats as
// one byte per texel.
uint32_t CPostEffectFunctorDOFMerge::LookupFormat(uint32_t code) {
  switch (code) {
    case 9: return 0;
    case 10: return 1;
    case 24: return 15;
    default: return code;
  }
}

bool CPostEffectFunctorDOFMerge::Prepare(CPostEffect*, CPostEffectShader* shader,
                                         IPostEffectTextureCreator*, CDX9GraphicsDevice* device) {
  S_PE_WEIGHT_TEXTURE_DESC desc;
  // Having no descriptor counts as success: the lookups stay null, and UpdateLookup then skips the
  // camera reads and only sets the write flags.
  if (shader == nullptr || !shader->FindWeightTextureDescriptor(&desc)) return true;
  if (device == nullptr || desc.width == 0 || desc.height == 0 ||
      desc.width > kPostEffectMaxTextureSide || desc.height > kPostEffectMaxTextureSide) {
    return false;
  }
  const uint32_t format = LookupFormat(desc.formatCode);
  for (CDX9Texture*& lookup : lookups) {
    // Dropping the old texture first lets Prepare run again without leaking a reference.
    ReleaseAndClear(&lookup);
    lookup = device->CreateTexture(desc.width, desc.height, format, 1);
    if (lookup == nullptr) return false;
  }
  return true;
}

uint8_t CPostEffectFunctorDOFMerge::LookupValue(uint32_t i, uint32_t count,
                                                const S_PE_DOF_CAMERA& camera,
                                                float screenHeight, float z0, float z1) {
  const float n = camera.nearPlane, f = camera.farPlane, focus = camera.focus;
  // One texel stands for the near plane alone.
  const float x = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
  // Inverts the perspective depth mapping: 1 / depth runs linearly from 1 / near at x = z0 to 1 /
  // far at x = z1. With near 1, far 100 and range 0..1, x = 0.5 gives 1 / 0.505, about 1.98.
  const float depth =
      1.0f / (x * (n - f) / (f * n) / (z1 - z0) + (1.0f + (f - n) * (z0 / (z1 - z0)) / f) / n) +
      0.00001f;
  const float t = std::tan(camera.fov / 2.0f);
  // Blur size in pixels, growing with distance from the focus. The small term keeps the division
  // below finite when depth equals focus.
  const float confusion =
      std::fabs(1.0f - focus / depth) * screenHeight * camera.aperture / (2.0f * focus * t) +
      0.00001f;
  const float sharp = std::clamp(1.0f / confusion, 0.0f, 1.0f);
  const float side = depth > focus ? 1.0f : -1.0f;
  // Blur up to one pixel stays at the midpoint, stored as 127. A blur of 4 pixels gives sharp =
  // 0.25, so v is 0.875 (223) behind the focus and 0.125 (31) in front of it.
  const float v = 0.5f + 0.5f * side * (1.0f - sharp);
  return static_cast<uint8_t>(std::clamp(255.0f * v, 0.0f, 255.0f));
}

bool CPostEffectFunctorDOFMerge::UpdateLookup(CPostEffectParamContainer* container,
                                              CDX9GraphicsDevice* device,
                                              CPostEffectShader* shader) {
  CDX9Texture* lookup = lookups[lookupIndex & 1];
  if (lookup != nullptr) {
    S_PE_DOF_CAMERA camera;
    // All five values are required; a missing one ends the run before the texture or the write
    // flags are touched.
    if (!ReadCameraValue(container, HashName("CAMERA_PARAM_EYE_TO_AT_LENGTH"), &camera.focus) ||
        !ReadCameraValue(container, HashName("CAMERA_PARAM_FOV"), &camera.fov) ||
        !ReadCameraValue(container, HashName("CAMERA_PARAM_APERTURE"), &camera.aperture) ||
        !ReadCameraValue(container, HashName("CAMERA_PARAM_NEAR"), &camera.nearPlane) ||
        !ReadCameraValue(container, HashName("CAMERA_PARAM_FAR"), &camera.farPlane)) {
      return false;
    }
    // The container must take the texture before anything is written.
    S_PE_CONTAINER_ENTRY* entry = container->FindByName(HashName("texWeight"));
    S_PE_TEXTURE_INFO info;
    // The type check guards the pointer stored below, and the index must name a texture of this
    // shader. Only the result of GetTextureInfo matters; info is not read.
    if (entry == nullptr || entry->typeCode != kSpqTypeTexture ||
        !CPostEffect::GetTextureInfo(entry->index, &info, shader)) {
      return false;
    }
    uint32_t width = 0, height = 0;
    shader->ReferenceSize(&width, &height);
    float z0 = 0.0f, z1 = 1.0f;
    device->GetViewportDepthRange(&z0, &z1);
    const uint32_t count = lookup->slot.width;
    const uint32_t format = lookup->slot.FormatCode();
    const uint32_t texel = format == 15 || format == 24 ? 1 : 4;
    void* bits = nullptr;
    if (lookup->Lock(&bits) == 0 || bits == nullptr) return false;
    auto* row = static_cast<uint8_t*>(bits);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t value =
          LookupValue(i, count, camera, static_cast<float>(height), z0, z1);
      // A four-byte texel gets the same value in all its bytes, so each channel reads alike.
      std::memset(row + size_t{i} * texel, value, texel);
    }
    lookup->Unlock();
    S_DX9_GD_TEX_SLOT* slot = &lookup->slot;
    // The entry holds the address of the texture's slot, not a counted reference; the lookups
    // array keeps the texture alive.
    std::memcpy(entry->Value(), &slot, sizeof slot);
    entry->changed = 1;
  }
  S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  // Saved even when there is no lookup, because Execute restores from these flags after the merge.
  savedWrite[0] = states.colorWrite[0];
  savedWrite[1] = states.alphaWrite[0];
  device->SetColorWriteEnable(0, false, true);
  return true;
}

bool CPostEffectFunctorDOFMerge::MergePass(CPostEffectParamContainer* container,
                                           CPostEffectShader* shader) {
  CPostEffectTextureList::S_ENTRY* scene =
      TextureList() != nullptr ? TextureList()->FindBySemantic(HashName("INPUT_SCENE")) : nullptr;
  CDX9Texture* target = scene != nullptr ? scene->texture : nullptr;
  // The scene texture itself is the render target. Without one, no targets are passed and the pass
  // draws into the current target.
  if (!shader->BeginPass(techniqueIndex, passIndex, this, target != nullptr ? &target : nullptr,
                         target != nullptr ? 1 : 0, false)) {
    return false;
  }
  return FinishPass(container, shader);
}

bool CPostEffectFunctorDOFMerge::Execute(CPostEffectParamContainer* container,
                                         CDX9GraphicsDevice* device, CPostEffectShader* shader) {
  if (device == nullptr || shader == nullptr) return false;
  if (!UpdateLookup(container, device, shader)) return false;
  if (!MergePass(container, shader)) return false;
  // Flips only after a successful merge, so the next run writes the other texture and not the one
  // this draw just used.
  lookupIndex ^= 1;
  device->SetColorWriteEnable(0, savedWrite[0] != 0, savedWrite[1] != 0);
  return true;
}

}  // namespace hxgl
