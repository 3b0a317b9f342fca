// Effects and techniques: descriptions of parameters and textures, the
// container size, rendering a technique with the device state saved.
//
// Sections: 1. descriptions  2. techniques  3. the effect

#include "engine/scene/posteffect/post_effect.h"

#include <new>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect_functor.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

// ---------------------------------------------------- 1. descriptions ---

bool CPostEffect::GetParamInfo(uint32_t index, S_PE_PARAM_INFO* out,
                               const CPostEffectShader* shader) {
  S_SPQ_PARAM param{};
  // These failures leave *out untouched. The one below, for a parameter without a value, comes
  // after the clearing and leaves it zeroed.
  if (out == nullptr || shader == nullptr || !shader->GetParam(index, &param)) return false;
  *out = S_PE_PARAM_INFO{};
  if (param.hasValue == 0) return false;
  out->name = shader->Name(param.nameOffset);
  // A semantic hash of 0 marks a parameter without a semantic; its name offset is then not used.
  out->semantic = param.semanticHash != 0 ? shader->Name(param.semanticOffset) : nullptr;
  out->classWord = param.classWord;
  out->typeCode = param.typeCode;
  out->info[0] = param.info0;
  out->info[1] = param.info1;
  out->info[2] = param.elementCount;
  out->info[3] = param.info3;
  // An annotation of -1 means there is none.
  out->hasAnnotation = param.annotation != -1;
  out->valueSize = param.valueSize;
  return true;
}

bool CPostEffect::GetTextureInfo(uint32_t index, S_PE_TEXTURE_INFO* out,
                                 const CPostEffectShader* shader) {
  S_SPQ_TEXTURE texture{};
  if (out == nullptr || shader == nullptr || !shader->GetTexture(index, &texture)) return false;
  out->name = shader->Name(texture.nameOffset);
  out->semantic = texture.semanticHash != 0 ? shader->Name(texture.semanticOffset) : nullptr;
  S_SPQ_TEXTURE_DESC desc{};
  // Only whether the descriptor exists is reported; its contents are read into a local and
  // dropped. A texture without one still counts as described.
  out->hasDescriptor = shader->GetTextureDesc(texture.descIndex, &desc);
  return true;
}

// Per described parameter its value and one entry header (rounded up);
// per caller-set texture one entry with a binding pointer; per owned
// target one render-texture record at the end of the block.
uint32_t CPostEffect::ComputeContainerSize(const CPostEffect* effect) {
  if (effect == nullptr || effect->shader_ == nullptr) return 0;
  const CPostEffectShader* shader = effect->shader_;
  // Summed in 64 bits, as a wrapped 32-bit total would pass for a small valid size. One parameter
  // with a 16-byte value, one caller-set texture and one owned target come to 48 + 36 + 16 = 100.
  uint64_t size = 0;
  S_PE_PARAM_INFO info;
  for (uint32_t p = 0; p < shader->Header().paramCount; ++p) {
    if (GetParamInfo(p, &info, shader)) size += uint64_t{info.valueSize} + 32;
  }
  S_SPQ_TEXTURE texture{};
  // Runs until GetTexture refuses an index. Textures of other kinds need no room in the container.
  for (uint32_t x = 0; shader->GetTexture(x, &texture); ++x) {
    if (texture.kind == kSpqTextureCallerSet) size += 36;
    if (texture.kind == kSpqTextureContainerTarget) size += 16;
  }
  // A total too large for the return type is pinned to the largest value.
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

// ------------------------------------------------------ 2. techniques ---

size_t CPostEffectTechnique::SizeFor(uint32_t passCount) {
  // The object and its array of functor pointers share one block, the array directly after the
  // object.
  return sizeof(CPostEffectTechnique) + size_t{passCount} * sizeof(CPostEffectFunctor*);
}

// The memory must hold SizeFor(passCount) bytes and outlive the technique. The slots are cleared
// first because AddFunctor and Destroy read null as empty. The technique returned carries a
// reference for the caller.
CPostEffectTechnique* CPostEffectTechnique::Construct(void* memory, uint32_t index,
                                                      uint32_t passCount) {
  auto* functors = reinterpret_cast<CPostEffectFunctor**>(static_cast<uint8_t*>(memory) +
                                                          sizeof(CPostEffectTechnique));
  for (uint32_t i = 0; i < passCount; ++i) functors[i] = nullptr;
  auto* technique = new (memory) CPostEffectTechnique(index, passCount, functors);
  technique->AddRef();
  return technique;
}

// Ends the object but does not free its block, which belongs to whoever supplied it to Construct.
// The functors go first, while the array and its count can still be read.
void CPostEffectTechnique::Destroy() {
  for (uint32_t i = 0; i < passCount_; ++i) ReleaseAndClear(&functors_[i]);
  this->~CPostEffectTechnique();
}

// Fills the first empty slot, so functors run in the order they were added. No reference is added
// here although Destroy releases one: on true the caller's reference passes to the technique, on
// false the caller keeps it.
bool CPostEffectTechnique::AddFunctor(CPostEffectFunctor* functor) {
  for (uint32_t i = 0; i < passCount_; ++i) {
    if (functors_[i] == nullptr) {
      functors_[i] = functor;
      return true;
    }
  }
  return false;
}

bool CPostEffectTechnique::Render(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
                                  CPostEffectShader* shader) {
  // Nothing to draw counts as success, so the effect still records this technique as current.
  if (passCount_ == 0 || device == nullptr) return true;
  S_DX9_GD_RENDER_STATE_SET saved;
  device->GetRenderStateSet(&saved);
  S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  const CDX9Surface* surface = top != nullptr ? top->FirstColorOrDepth() : nullptr;
  // Copied by value, since the passes may change the viewport stored in the surface itself.
  const S_DX9_GD_RECT32 viewport = surface != nullptr ? surface->viewport : S_DX9_GD_RECT32{};
  float minDepth = 0.0f, maxDepth = 1.0f;
  device->GetViewportDepthRange(&minDepth, &maxDepth);

  // Switched off once for the whole run, after the states were saved, so that the passes neither
  // test nor write depth unless one turns it on itself.
  device->SetZWriteEnable(false);
  device->SetZEnable(false);
  for (uint32_t i = 0; i < passCount_; ++i) {
    if (functors_[i] != nullptr) functors_[i]->Execute(container, device, shader);
  }

  device->ApplyRenderStateSet(&saved);
  // Asked for again because the passes may have left other targets on top.
  top = device->GetTopTargets();
  CDX9Surface* now = top != nullptr ? top->FirstColorOrDepth() : nullptr;
  // The saved rectangle belongs to the surface that was on top before. If another one is there
  // now, its viewport is left alone.
  if (now != nullptr && now == surface) {
    const S_DX9_GD_RECT32& v = now->viewport;
    float nowMin = 0.0f, nowMax = 1.0f;
    device->GetViewportDepthRange(&nowMin, &nowMax);
    // The device is called only when the rectangle or the depth range really differs.
    if (v.x != viewport.x || v.y != viewport.y || v.width != viewport.width ||
        v.height != viewport.height || nowMin != minDepth || nowMax != maxDepth) {
      device->SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height, minDepth,
                              maxDepth);
    }
  }
  return true;
}

// ------------------------------------------------------ 3. the effect ---

void CPostEffect::Destroy() {
  // Everything held is released while the members are still valid; the allocator pointer is then
  // copied out, because the destructor ends the object before its block is freed.
  for (uint32_t t = 0; t < techniqueCount_; ++t) ReleaseAndClear(&techniques_[t]);
  ReleaseAndClear(&textureList_);
  ReleaseAndClear(&device_);
  ReleaseAndClear(&shader_);
  IMemoryAllocator* allocator = allocator_;
  this->~CPostEffect();
  allocator->Free(this);
}

bool CPostEffect::Render(uint32_t technique, CPostEffectParamContainer* container,
                         CDX9Texture* scene) {
  if (textureList_ == nullptr) return false;
  // Hashed at compile time. An effect whose texture list has no entry with this semantic cannot be
  // rendered.
  constexpr uint32_t kInputScene = HashName("INPUT_SCENE");
  CPostEffectTextureList::S_ENTRY* input = textureList_->FindBySemantic(kInputScene);
  if (input == nullptr) return false;
  if (scene != nullptr) {
    // Puts the scene into the entry found, under its own id, name and semantic. Without a scene
    // argument the texture set earlier is used again, and having none is a failure.
    textureList_->Set(input->id, input->name, scene, input->semantic);
  } else if (input->texture == nullptr) {
    return false;
  }
  if (container != nullptr) {
    for (uint32_t i = 0; i < container->RenderTextureCount(); ++i) {
      const CPostEffectParamContainer::S_RENDER_TEXTURE* owned = container->RenderTexture(i);
      S_SPQ_TEXTURE record{};
      const char* name =
          shader_->GetTexture(owned->index, &record) ? shader_->Name(record.nameOffset) : nullptr;
      // Makes the container's own targets visible to the passes under their texture index, with a
      // null name if the shader has no such record. This has to happen before the technique runs.
      textureList_->Set(owned->index, name, owned->texture, nullptr);
    }
  }
  CPostEffectTechnique* run = Technique(technique);
  // The texture list has already been changed by now, so an unknown technique fails with the new
  // bindings in place.
  if (run == nullptr) return false;
  if (!run->Render(container, device_, shader_)) return false;
  // Reached only after success; a failed call keeps the earlier technique as current.
  currentTechnique_ = technique;
  return true;
}

}  // namespace hxgl
