// A staged "GT1G" container as the UI resource-slot loader meets it: texture
// 0 copied into a slot's existing texture (4 x 4 A8R8G8B8 and 64 x 64
// block-compressed), and, for the harness's reach, texture 1 as well. A
// copy that fails leaves the texture's sampler as it was.
//
// Input: the container image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/texture_level_helpers.h"
#include "fuzz/support/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzUiResourceUpload");
  static hxgl::CDX9Texture* const targets[2] = {device.CreateTexture(4, 4, 1, 0),
                                                device.CreateTexture(64, 64, 6, 0)};
  const fuzz::HeapCheck heapCheck;
  // The loader's staging block holds exactly the file's bytes.
  std::vector<uint8_t> staged(data, data + size);
  const uint32_t bytes = static_cast<uint32_t>(size);
  for (hxgl::CDX9Texture* target : targets) {
    if (target == nullptr) continue;
    for (uint32_t n = 0; n < 2; ++n) {
      const hxgl::S_DX9_GD_SAMPLER_DESC before = target->slot.sampler;
      if (!hxgl::UploadContainerTexture(target, staged.data(), bytes, n) && !(target->slot.sampler == before)) {
        std::fprintf(stderr, "fuzz: a failed upload changed the texture's sampler\n");
        std::abort();
      }
    }
  }
  return 0;
}
