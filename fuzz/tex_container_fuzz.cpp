// A "GT1G" texture container as its loaders meet it: the header checked and
// the context built (null until a graphics device creates the textures).
//
// Input: the container image.

#include <cstdint>

#include "engine/gfx/dx9_tex_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const uint32_t bytes = static_cast<uint32_t>(size);
  (void)hxgl::IsTexContainerHeader(data, bytes);
  hxgl::CDX9TexContext* context = hxgl::LoadTexContextFromMemory(data, bytes);
  if (context != nullptr && context->DropRef() == 1) context->Destroy();
  return 0;
}
