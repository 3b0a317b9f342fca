// A "TOD2" expression set as the event scenes meet it: read into one
// block, every entry of every expression read, then a sequence stepping
// through its first expressions played into a pose at a few times. A
// refused file and a released set leave the allocator as it was.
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

// Four bones; node ids 0 to 5, of which 4 and 5 are unmapped.
struct FaceFuzzSkeleton {
  FaceFuzzSkeleton() {
    skeleton.boneCount = 4;
    skeleton.activeBoneCount = 4;
    skeleton.mapLength = 6;
    skeleton.nodeMap = map;
  }
  uint16_t map[6] = {0, 1, 2, 3, 0xFFFF, 0xFFFF};
  hxgl::S_MODEL_SKELETON skeleton{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static FaceFuzzSkeleton bones;
  static TestAllocator sequenceAllocator;
  static hxgl::CFaceSequenceData* sequence = [] {
    datawriters::Pac0File file;
    file.channels[0] = {{0, 127, 0}, {1, 64, 3}, {2, 127, 5}};
    file.channels[2] = {{3, 20, 0}, {0, 127, 2}};
    file.baseExpressions = {1, 0, 2};
    const std::vector<uint8_t> bytes = datawriters::BuildPac0(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return hxgl::CFaceSequenceData::Create(&stream, &sequenceAllocator);
  }();
  if (sequence == nullptr) std::abort();
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CFaceData* face = hxgl::CFaceData::Create(&stream, &allocator);
  if (face != nullptr) {
    float sum = 0.0f;
    for (uint32_t e = 0; e < face->count; ++e) {
      hxgl::S_FACE_ENTRY entry;
      for (uint32_t i = 0; hxgl::CFaceData::GetEntry(face->GetExpression(e), i, &entry); ++i) sum += entry.rotation.w;
    }
    volatile float sink = sum;
    (void)sink;
    hxgl::S_FACE_CHANNEL_STATE states[hxgl::kFaceChannels] = {};
    hxgl::S_POSE_RECORD pose[4] = {};
    for (float t : {0.0f, 0.1f, 0.25f, 1.0f, 0.05f, -1.0f}) {
      hxgl::ApplyFaceSequence(sequence, states, pose, &bones.skeleton, face, t);
    }
    face->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the face data left blocks behind\n");
    std::abort();
  }
  return 0;
}
