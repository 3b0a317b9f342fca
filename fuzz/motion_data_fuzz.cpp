// An "_A2G" motion as its users meet it: read into one block, then every
// operation sampled at a few times (inside, at and past the end, negative)
// against a two-bone skeleton, both by bone index and through the node
// map. A refused file and a released motion leave the allocator as it was.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/motion_data.h"
#include "fuzz/sample_skeleton_object.h"
#include "tests/support/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static fuzz::SampleSkeletonObject skeleton("FuzzMotionData");
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CMotionData2* motion = hxgl::CMotionData2::CreateFromStream(&allocator, &stream);
  if (motion != nullptr) {
    hxgl::S_POSE_RECORD records[2] = {};
    const hxgl::S_POSE_BUFFER pose{&skeleton.object, records};
    const uint8_t selectors[2] = {2, 3};
    const float times[] = {0.0f, 0.37f, 1.0f, 1e9f, -2.0f};
    for (float t : times) {
      hxgl::ResetPoseToBind(&pose);
      hxgl::CMotionData2::ApplyToPose(&pose, motion, t);
      hxgl::CMotionData2::BlendIntoPose(motion, &pose, t, 0.5f);
      hxgl::CMotionData2::ApplyToPoseSelected(motion, &pose, selectors, t, 0.5f);
      hxgl::CMotionData2::ApplyToAxisAnglePose(&pose, motion, t);
      hxgl::CMotionData2::BlendIntoAxisAnglePose(motion, &pose, t, 0.5f);
      hxgl::CMotionData2::ApplyToSkeleton(motion, &skeleton.object, t);
      hxgl::CMotionData2::BlendToLocalMatrices(&skeleton.object, motion, motion, t, t * 0.5f, 0.25f);
      hxgl::S_VECTOR4 root;
      (void)hxgl::CMotionData2::SampleRootTrack(motion, &root, t);
      const uint32_t fixed = hxgl::MotionTimeToFixed(motion, t);
      hxgl::S_VECTOR4 rotation, translation;
      float s[3];
      hxgl::CMotionData2::SampleTrack(motion, &rotation, &translation, s, s + 1, s + 2, fixed);
      for (uint32_t i = 0; i < motion->trackCount; ++i) {
        hxgl::S_POSE_RECORD record;
        hxgl::CMotionData2::SampleTrackRecord(i, motion, &record, fixed);
      }
    }
    motion->Release();
  }
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the motion left blocks behind\n");
    std::abort();
  }
  return 0;
}
