#pragma once
// Helpers shared by the model object and model drawing tests: a
// translation matrix and a model loaded from a written "_M1G" file.

#include <cstdint>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/scene/model_data.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {

inline S_MATRIX44 TestTranslation(float x, float y, float z) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

inline CModelData* LoadTestModel(const datawriters::M1gFile& file, CDX9GraphicsDevice* device,
                                 IMemoryAllocator* allocator) {
  const std::vector<uint8_t> bytes = datawriters::BuildM1g(file);
  CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return CModelData::CreateFromStream(&stream, device, allocator, nullptr);
}

}  // namespace hxgl::test
