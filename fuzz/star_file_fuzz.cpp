// A star file as the stage loads it: read through a stream into a star
// field on the graphics device, its stream read back, then released.
// Nothing may be left on the device or in the allocator.
//
// Input: the file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/star_field.h"
#include "fuzz/support/fuzz_world.h"
#include "tests/support/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A million stars and a little more.
  if (size > (1u << 25)) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzStarFile");
  const fuzz::HeapCheck heapCheck;
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, static_cast<uint32_t>(size))) return 0;
  hxgl::StarField* field = hxgl::CreateStarField(&stream, nullptr, &device, &allocator);
  if (field != nullptr) {
    const uint64_t bytes = uint64_t{field->vertexCount} * sizeof(hxgl::StarVertex);
    if (bytes + hxgl::kStarFileHeaderBytes > size) std::abort();
    if (field->stream != nullptr) {
      void* vertices = nullptr;
      field->stream->Lock(&vertices);
      volatile uint8_t sink = 0;
      if (vertices != nullptr && bytes > 0) sink = static_cast<const uint8_t*>(vertices)[bytes - 1];
      (void)sink;
      field->stream->Unlock();
    }
    hxgl::ReleaseStarField(field);
  }
  if (allocator.LiveBlocks() != 0 || device.GetAllocator()->GetUsedBlockCount() != blocksBefore) {
    std::fprintf(stderr, "fuzz: the star field left blocks behind\n");
    std::abort();
  }
  return 0;
}
