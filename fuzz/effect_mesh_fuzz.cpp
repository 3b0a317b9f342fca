// An "ME1G" effect mesh file read from outside bytes over the recording
// device: header, mesh elements and buffers, draw parts. Whatever the
// input, the container's memory must all be given back on release.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_mesh_container.h"
#include "fuzz/support/fuzz_world.h"
#include "tests/support/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("EffectMeshFuzz");
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  if (hxgl::CEffectMeshContainer* container = hxgl::CEffectMeshContainer::CreateFromStream(&device, &stream, &allocator)) {
    for (uint32_t i = 0; i < container->DrawPartCount(); ++i) {
      const hxgl::S_EFFECT_MESH_DRAW_PART* part = container->DrawPart(i);
      if (part->mesh == nullptr || part->mesh->declaration == nullptr) std::abort();
    }
    container->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the effect mesh container left blocks behind\n");
    std::abort();
  }
  return 0;
}
