#include "game/render/frame/shader_from_bytes.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_family.h"

namespace {

template <typename X>
hxgl::CShader* FromBytes(const void* bytes, uint32_t size, bool update) {
  if (bytes == nullptr || size == 0) return nullptr;
  return hxgl::CreateShaderFromBlob<X>(bytes, size, hxgl::GetGraphicsDevice(), nullptr, update);
}

}  // namespace

hxgl::CShader* CreateDecoratedShaderFromBytes(const void* bytes, uint32_t size, bool update) {
  return FromBytes<hxgl::CStandardShader>(bytes, size, update);
}

hxgl::CShader* CreateDecoratedShaderFromBytesB(const void* bytes, uint32_t size, bool update) {
  return FromBytes<hxgl::CTwinkleEyeShader>(bytes, size, update);
}

hxgl::CShader* CreatePbStandardShaderFromBytes(const void* bytes, uint32_t size, bool update) {
  return FromBytes<hxgl::CPhysicallyBasedStandardShader>(bytes, size, update);
}
