/*
 * Binds the shared bytes-to-shader template to three concrete shader classes, so that callers pass
 * bytes, a size and the update choice and need not see the class definitions themselves.
 */
#include "game/render/frame/shader_from_bytes.h"

#include "engine/gfx/shader_family.h"

hxgl::CShader* CreateDecoratedShaderFromBytes(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<hxgl::CStandardShader>(bytes, size, update);
}

hxgl::CShader* CreateDecoratedShaderFromBytesB(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<hxgl::CTwinkleEyeShader>(bytes, size, update);
}

hxgl::CShader* CreatePbStandardShaderFromBytes(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<hxgl::CPhysicallyBasedStandardShader>(bytes, size, update);
}
