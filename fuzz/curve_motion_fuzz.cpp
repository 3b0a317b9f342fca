// A curve motion image as the actor model code hands it over: every set
// sampled at a few times (inside, past the length, negative) into a pose
// and into local matrices, copied, blended and selected, alone and against
// a second, well-formed image. Nothing may read outside the image.
//
// Input: the image.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/scene/curve_motion.h"
#include "fuzz/sample_skeleton_object.h"
#include "tools/data_writers/face_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static fuzz::SampleSkeletonObject skeleton("FuzzCurveMotion");
  static const std::vector<uint8_t> other = [] {
    datawriters::CurveMotionTrack track;
    track.layout = 6;
    for (int c = 0; c < 10; ++c) track.components.push_back(datawriters::LinearCurve(0, 1));
    datawriters::CurveMotionImage image;
    image.sets = {{{0, track}, {1, track}}, {{1, track}}};
    return datawriters::BuildCurveMotion(image);
  }();
  // The image in a buffer of exactly its size, so that a read past it is
  // caught.
  const std::vector<uint8_t> copy(data, data + size);
  const hxgl::S_CURVE_MOTION motion{copy.data(), static_cast<uint32_t>(size)};
  const hxgl::S_CURVE_MOTION second{other.data(), static_cast<uint32_t>(other.size())};
  hxgl::S_POSE_RECORD records[2] = {};
  const hxgl::S_POSE_BUFFER pose{&skeleton.object, records};
  const uint8_t selectors[3] = {1, 2, 3};
  for (uint32_t set = 0; set < 3; ++set) {
    for (float t : {0.0f, 0.4f, 1e9f, -1.0f}) {
      hxgl::ApplyCurveSetToPose(&pose, set, &motion, t);
      hxgl::BlendCurveSetIntoPose(&pose, set, &motion, t, 0.5f);
      hxgl::ApplyCurveSetSelected(&pose, set, selectors, &motion, t, 0.5f);
      hxgl::ApplyCurveSetToMatrices(&motion, &skeleton.object, set, t);
      hxgl::BlendCurveSetsToMatrices(&skeleton.object, &motion, set, set, &second, t, t, 0.3f);
      hxgl::BlendCurveSetsSelected(&second, &skeleton.object, set, set, selectors, &motion, t, t, 0.7f);
    }
  }
  return 0;
}
