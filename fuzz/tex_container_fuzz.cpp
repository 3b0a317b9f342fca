// A "GT1G" texture container as its loaders meet it: the header checked,
// the image measured and its textures created on the process's graphics
// device (the recording device), then the context released; each of its
// first textures re-created into a set of two. A failed load
// and a released context leave the device's allocator, its context list and
// the program heap as they were.
//
// Input: the container image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/texture_level_helpers.h"
#include "fuzz/support/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzTexContainer");
  // A 4 x 4 A8R8G8B8 texture and a 64 x 64 block-compressed one, made once.
  static hxgl::CDX9Texture* const targets[2] = {device.CreateTexture(4, 4, 1, 0),
                                                device.CreateTexture(64, 64, 6, 0)};
  const fuzz::HeapCheck heapCheck;
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  const uint32_t bytes = static_cast<uint32_t>(size);
  (void)hxgl::IsTexContainerHeader(data, bytes);
  hxgl::CDX9TexContext* context = hxgl::LoadTexContextFromMemory(data, bytes);
  if (context != nullptr && context->DropRef() == 1) context->Destroy();
  if (device.GetAllocator()->GetUsedBlockCount() != blocksBefore || device.TexContextList() != nullptr) {
    std::fprintf(stderr, "fuzz: the texture container left blocks or contexts on the device\n");
    std::abort();
  }
  // One texture of a set made anew from each of the image's first three.
  if (hxgl::CDX9TexContext* set = device.CreateTexContext(2, 2, 0)) {
    for (uint32_t source = 0; source < 3; ++source) {
      (void)hxgl::RecreateTextureInSet(set, data, bytes, source % 2, 0, source);
    }
    device.DestroyTexContext(set);
  }
  if (device.GetAllocator()->GetUsedBlockCount() != blocksBefore || device.TexContextList() != nullptr) {
    std::fprintf(stderr, "fuzz: a re-created texture left blocks or contexts on the device\n");
    std::abort();
  }
  std::vector<uint8_t> image(data, data + size);
  for (hxgl::CDX9Texture* target : targets) {
    for (uint32_t index = 0; target != nullptr && index < 2; ++index) {
      (void)hxgl::LoadGt1gTextureImage(image.data(), bytes, index, target, index);
    }
  }
  return 0;
}
