// A "PAC0" face sequence as the event scenes meet it: read with exactly
// its keys, then played, forwards and backwards, against a fixed set of
// expressions into a pose. A refused file and a released sequence leave
// the allocator as it was.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/face_data.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/face_writer.h"

namespace {

struct SequenceFuzzWorld {
  SequenceFuzzWorld() {
    skeleton.boneCount = 3;
    skeleton.activeBoneCount = 3;
    skeleton.mapLength = 4;
    skeleton.nodeMap = map;
    datawriters::Tod2File file;
    for (uint16_t e = 0; e < 4; ++e) {
      datawriters::Tod2Expression expression;
      expression.kind = e % 2 == 0 ? 12 : 13;
      for (uint16_t node = 0; node < 4; ++node) {
        datawriters::Tod2Entry entry;
        entry.node = node;
        entry.translation = {static_cast<float>(e), 0, 1};
        expression.entries.push_back(entry);
      }
      file.expressions.push_back(expression);
    }
    const std::vector<uint8_t> bytes = datawriters::BuildTod2(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    face = hxgl::CFaceData::Create(&stream, &allocator);
  }
  uint16_t map[4] = {0, 1, 2, 0xFFFF};
  hxgl::S_MODEL_SKELETON skeleton{};
  TestAllocator allocator;
  hxgl::CFaceData* face = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static SequenceFuzzWorld world;
  if (world.face == nullptr) std::abort();
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CFaceSequenceData* sequence = hxgl::CFaceSequenceData::Create(&stream, &allocator);
  if (sequence != nullptr) {
    hxgl::S_FACE_CHANNEL_STATE states[hxgl::kFaceChannels] = {};
    hxgl::S_POSE_RECORD pose[3] = {};
    for (float t : {0.0f, 0.2f, 1.5f, 9.0f, 0.7f, 0.0f, 1e30f}) {
      hxgl::ApplyFaceSequence(sequence, states, pose, &world.skeleton, world.face, t);
    }
    sequence->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the face sequence left blocks behind\n");
    std::abort();
  }
  return 0;
}
