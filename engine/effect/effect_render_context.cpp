// Sections: set-up, release.

#include "engine/effect/effect_render_context.h"

#include <cstring>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"

namespace hxgl {

namespace {

// Engine element codes: types 0 float1, 1 float2, 2 float3, 3 float4,
// 14 colour; usages 0 position, 1 blend weight, 5 texture coordinate,
// 10 colour.
constexpr S_DX9_GD_VERTEX_ELEMENT kDeclarationA[] = {
    {0, 0, 2, 0, 0, 0}, {0, 12, 0, 0, 1, 0}, {0, 16, 14, 0, 10, 0}, {0, 20, 14, 0, 10, 1}, {0, 24, 1, 0, 5, 0},
};
constexpr S_DX9_GD_VERTEX_ELEMENT kDeclarationB[] = {
    {0, 0, 3, 0, 0, 0}, {0, 16, 14, 0, 10, 0}, {0, 20, 14, 0, 10, 1}, {0, 24, 1, 0, 5, 0},
};
static_assert(sizeof(kDeclarationA) / sizeof(kDeclarationA[0]) == 5);
static_assert(sizeof(kDeclarationB) / sizeof(kDeclarationB[0]) == 4);

// Format code 0: 32 bits a texel, so four 0xFF bytes are opaque white.
constexpr uint32_t kWhiteFormat = 0;

void ReleaseDeclaration(CDX9GraphicsDevice* device, CDX9VertexDeclaration** declaration) {
  if (*declaration == nullptr) return;
  // The device's own hold goes first, so the last reference is ours.
  if (device != nullptr && device->GetVertexDeclaration() == *declaration) device->SetVertexDeclaration(nullptr);
  (*declaration)->Release();
  *declaration = nullptr;
}

}  // namespace

// -------------------------------------------------------------- set-up ---

void EffectRenderContext::Init(EffectRenderContext* context, IEffectShader* fixedFunction) {
  std::memset(static_cast<void*>(context), 0, sizeof(*context));
  // The vertex writers' tables are installed by the vertex writers.
  context->TagFromItem = 1;
  context->FrameBlend = 1;
  context->fixedFunction = fixedFunction;
}

bool EffectRenderContext::BindDevice(EffectRenderContext* context, CDX9GraphicsDevice* device) {
  if (device == nullptr) return false;
  if (context->device != device) {
    if (context->device != nullptr) context->device->Release();
    device->AddRef();  // under the global resource lock
    context->device = device;
  }
  if (context->whiteTexture != nullptr) return true;
  CDX9Texture* texture = device->CreateTexture(1, 1, kWhiteFormat);
  if (texture == nullptr) return false;
  context->whiteTexture = texture;
  void* bits = nullptr;
  const int32_t pitch = texture->Lock(&bits);
  if (bits != nullptr && pitch > 0) {
    std::memset(bits, 0xFF, 4);
    texture->Unlock();
  }
  return true;
}

bool EffectRenderContext::Setup(EffectRenderContext* context, CDX9GraphicsDevice* device) {
  if (!BindDevice(context, device)) return false;
  context->declarationA = device->CreateVertexDeclaration(kDeclarationA, 5);
  if (context->declarationA == nullptr) return false;
  context->declarationB = device->CreateVertexDeclaration(kDeclarationB, 4);
  return context->declarationB != nullptr;
}

// ------------------------------------------------------------- release ---

void EffectRenderContext::Release(EffectRenderContext* context) {
  ReleaseDeclaration(context->device, &context->declarationA);
  ReleaseDeclaration(context->device, &context->declarationB);
  if (context->whiteTexture != nullptr) {
    context->whiteTexture->Release();
    context->whiteTexture = nullptr;
  }
  if (context->device != nullptr) {
    context->device->Release();
    context->device = nullptr;
  }
}

}  // namespace hxgl
