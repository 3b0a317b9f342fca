// Occluder files as a stage loads them: the input is split in two files
// loaded one after the other into one occluder, the volumes are built for
// two views and spheres and boxes are asked about, then it is released.
//
// Input: byte 0 splits the rest: the first file takes 16 + 64 x byte 0
// bytes, as a file of that many quads would.

#include <cmath>
#include <cstdint>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/camera.h"
#include "engine/scene/occluder.h"
#include "tests/support/test_allocator.h"

namespace {

// Two full pools of quads and a little more.
constexpr uint32_t kLargestFile = 40000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestFile) return 0;
  TestAllocator allocator;
  hxgl::COccluder* occluder = hxgl::COccluder::Create(&allocator);
  if (occluder == nullptr) __builtin_trap();
  const uint32_t rest = static_cast<uint32_t>(size - 1);
  const uint32_t wanted = 16u + data[0] * 64u;
  const uint32_t split = rest < wanted ? rest : wanted;
  hxgl::CByteArrayInputStream first, second;
  first.Open(data + 1, split);
  second.Open(data + 1 + split, rest - split);
  const uint32_t before = occluder->QuadsInUse();
  if (hxgl::COccluder::Load(&first, occluder) < 0 && occluder->QuadsInUse() != before) __builtin_trap();
  hxgl::COccluder::Load(&second, occluder);
  hxgl::CCamera camera;
  const float eyes[2][3] = {{0, 2, 10}, {-7, 30, -4}};
  for (const auto& e : eyes) {
    camera.Setup({e[0], e[1], e[2], 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.1f, 0.5f, 800, 1.5f, 1);
    hxgl::COccluder::Update(occluder, &camera.params);
    volatile int sink = 0;
    const float points[] = {-50, -1, 0, 3, 40, NAN};
    for (const float x : points) {
      for (const float z : points) {
        const hxgl::S_CE_SPHERE sphere = {{x, 1, z, 1}, 0.5f};
        sink = sink + (hxgl::COccluder::IsSphereOccluded(&sphere, occluder) ? 1 : 0);
        const hxgl::S_ORIENTED_BOX box = {
            {x, 0, z, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 1, 0}};
        sink = sink + (hxgl::COccluder::IsBoxOccluded(occluder, &box) ? 1 : 0);
      }
    }
  }
  occluder->Release();
  if (allocator.LiveBlocks() != 0 || allocator.BadFrees() != 0) __builtin_trap();
  return 0;
}
