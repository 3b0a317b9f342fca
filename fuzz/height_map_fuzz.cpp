// A height map as the stage loads it: read through a stream into a height
// field, asked for heights, normals, samples, cell quads and patches at
// points inside, on and beyond its borders, cast against, then released.
//
// Input: the file.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/collision/height_field.h"
#include "engine/collision/pairs/resource_ray_casts.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/support/test_allocator.h"

namespace {

// Samples of a 256 x 256 map and a little more.
constexpr uint32_t kLargestFile = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, static_cast<uint32_t>(size))) return 0;
  hxgl::CHeightFieldResource* field = hxgl::LoadHeightField(&stream, &allocator);
  if (field != nullptr) {
    const float ex = field->extentX, ez = field->extentZ;
    const float xs[] = {-1.0e30f, -1.0f, 0.0f, ex * 0.37f, ex, ex + 1.0f, 1.0e30f, NAN};
    const float zs[] = {-3.0f, 0.0f, ez * 0.61f, ez, ez * 2.0f};
    volatile float sink = 0.0f;
    for (const float x : xs) {
      for (const float z : zs) {
        hxgl::S_VECTOR4 normal;
        sink = sink + hxgl::GetHeightAndNormalAt(field, x, z, &normal);
        hxgl::S_CE_HF_SAMPLE sample;
        hxgl::SampleSurface(field, x, z, &sample);
        hxgl::S_CE_HF_QUAD quad;
        hxgl::GetCellQuad(field, sample.cell, sample.triangleCase, &quad);
        hxgl::S_CE_HF_CURSOR cursor;
        hxgl::LocateOnHeightField(&cursor, field, x, z);
        hxgl::S_PLANE_TRIANGLE patch[18];
        hxgl::GetPatchTriangles(&cursor, patch);
        const hxgl::S_CE_RAY ray = {{x, field->MaxHeight() + 5.0f, z, 1.0f}, {0.6f, -0.8f, 0.0f, 0.0f}};
        hxgl::S_VECTOR4 hit;
        hxgl::RayCastHeightField(&hit, &normal, field, &ray, 0.0f);
        hxgl::RayCastHeightField(&hit, &normal, field, &ray, 3.0f);
      }
    }
    field->Release();
  }
  // A refused map gives back its block, a released field all of it.
  if (allocator.LiveBlocks() != 0 || allocator.BadFrees() != 0) __builtin_trap();
  return 0;
}
