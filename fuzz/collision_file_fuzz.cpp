// A collision file as the stage and object loaders meet it: read through a
// stream, built into its container, every object asked for its bounds and
// cast against with rays from the six sides, then released.
//
// Input: the file.

#include <cstdint>
#include <cstring>

#include "engine/collision/collision_file.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/support/test_allocator.h"

namespace {

// Files this large do not occur; a declared size beyond it would only test
// the C heap.
constexpr uint32_t kLargestFile = 1u << 20;

const hxgl::S_CE_RAY kRays[] = {
    {{-100, 0.1f, 0.2f, 1}, {1, 0, 0, 0}},  {{100, 0.1f, 0.2f, 1}, {-1, 0, 0, 0}},
    {{0.3f, -100, 0.1f, 1}, {0, 1, 0, 0}},  {{0.3f, 100, 0.1f, 1}, {0, -1, 0, 0}},
    {{0.2f, 0.1f, -100, 1}, {0, 0, 1, 0}},  {{0.2f, 0.1f, 100, 1}, {0, 0, -1, 0}},
    {{0, 0, 0, 1}, {0.6f, 0.8f, 0, 0}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16 || size > kLargestFile) return 0;
  uint32_t declared;
  std::memcpy(&declared, data + 12, 4);
  if (declared > kLargestFile) return 0;
  static TestAllocator allocator;
  static hxgl::CCollisionSystem* system = hxgl::CCollisionSystem::Acquire(&allocator, nullptr);
  const int32_t before = allocator.LiveBlocks();
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, static_cast<uint32_t>(size))) return 0;
  uint8_t* file = hxgl::ReadCollisionFile(&stream, &allocator);
  if (file != nullptr) {
    hxgl::CCollisionData* container = hxgl::BuildCollisionData(file, system);
    allocator.Free(file);
    if (container != nullptr) {
      const hxgl::S_CE_RAY_OPTIONS options = {1, {0, 0, 0}, 1.0f};
      for (int32_t i = 0; i < container->GetObjectCount(); ++i) {
        hxgl::S_CE_OBJECT* object = container->GetObject(i);
        if (object == nullptr) continue;
        hxgl::S_CE_AABB bounds;
        object->GetBounds(&bounds);
        for (const hxgl::S_CE_RAY& ray : kRays) {
          hxgl::S_VECTOR4 hit, normal;
          object->RayCast(&hit, &normal, &ray, nullptr);
          object->RayCast(&hit, &normal, &ray, &options);
        }
      }
      container->Release();
    }
  }
  // A refused file gives back what it took; a released container all of it.
  if (allocator.LiveBlocks() != before || allocator.BadFrees() != 0) __builtin_trap();
  return 0;
}
