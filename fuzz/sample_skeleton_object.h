#pragma once
// The sample model's two-bone skeleton (node 0 -> bone 0, node 1 -> bone 1,
// node 2 unmapped) on an object with a bone array of its own, made once per
// process on the fuzz world's graphics device, for the harnesses of the
// readers of motion data.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/model_data.h"
#include "engine/scene/model_object.h"
#include "fuzz/support/fuzz_world.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace fuzz {

struct SampleSkeletonObject {
  explicit SampleSkeletonObject(const char* deviceName) {
    const std::vector<uint8_t> bytes = datawriters::BuildM1g(datawriters::SampleM1g());
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    hxgl::CModelData* data =
        hxgl::CModelData::CreateFromStream(&stream, &GraphicsDevice(deviceName), &allocator, nullptr);
    if (data == nullptr) std::abort();
    object.SetModelData(data);
    data->Release();
    object.SetBoneMatrices(matrices, 2);
  }
  TestAllocator allocator;
  hxgl::CModelObject object;
  hxgl::S_MATRIX44 matrices[3] = {};
};

}  // namespace fuzz
