#pragma once
// Effect files for the effect tests: made by the XF1G writer and loaded
// whole through a byte stream.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_data.h"
#include "tools/data_writers/xf1g_writer.h"

namespace hxgl::test {

// One group per entry, with that many default emitters (particle effects,
// active, empty particle sets).
inline datawriters::Xf1gFile EffectFileOf(std::initializer_list<uint32_t> emittersPerGroup) {
  datawriters::Xf1gFile file;
  for (uint32_t emitters : emittersPerGroup) {
    file.groups.emplace_back();
    file.groups.back().emitters.resize(emitters);
  }
  return file;
}

inline CEffectData* LoadEffectBytes(const std::vector<uint8_t>& bytes, IMemoryAllocator* allocator,
                                    XF1G_FAULT_ID* fault = nullptr) {
  CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return CEffectData::CreateFromStream(&stream, allocator, fault);
}

inline CEffectData* LoadEffectFile(const datawriters::Xf1gFile& file, IMemoryAllocator* allocator) {
  return LoadEffectBytes(datawriters::BuildXf1g(file), allocator);
}

}  // namespace hxgl::test
