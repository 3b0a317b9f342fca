#pragma once
// The motion handle the actor modules pass around: a pointer to a cell of
// the motion resources that points at the motion data once it is loaded.
// The modules never own or free the data; a handle whose cell is empty or
// not yet ready is simply not played.

#include <cstdint>

#include "engine/scene/motion_data.h"

struct ActorMotionData {
  const hxgl::CMotionData2* data = nullptr;
  uint32_t ready = 0;  // non-zero once the data is loaded
};

inline bool IsMotionLoaded(const ActorMotionData* motion) {
  return motion != nullptr && motion->data != nullptr && motion->ready != 0;
}

// Frames a motion can be played over: its frame count less 1.000715 (the
// last reachable frame lies just below count - 1). A handle without data
// has length 0.
inline float MotionLength(const ActorMotionData* motion) {
  if (motion == nullptr || motion->data == nullptr) return 0.0f;
  return static_cast<float>(static_cast<double>(motion->data->frameCount) - 1.0007150173187256);
}
