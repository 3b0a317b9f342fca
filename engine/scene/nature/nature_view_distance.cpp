#include "engine/scene/nature/nature_view_distance.h"

#include <atomic>
#include <cmath>

namespace hxgl {

namespace {

// Read by loader threads that build grass and sea while the shell may
// still be starting.
std::atomic<float> g_viewDistance{kDefaultNatureViewDistance};

}  // namespace

float GetNatureViewDistance() { return g_viewDistance.load(std::memory_order_relaxed); }

void SetNatureViewDistance(float distance) {
  if (distance > 0.0f && std::isfinite(distance)) g_viewDistance.store(distance, std::memory_order_relaxed);
}

}  // namespace hxgl
