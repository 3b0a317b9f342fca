#include "engine/core/threads/cascade_shadow_mapper_ops.h"

#include <atomic>

namespace hxgl {

namespace {

// Read by the worker thread while the main thread may install.
std::atomic<const CascadeShadowMapperOps*> g_ops{nullptr};

bool IsComplete(const CascadeShadowMapperOps& ops) {
  return ops.computeFrusta != nullptr && ops.buildWarpedMatrix != nullptr &&
         ops.buildWarpedMatrix2 != nullptr && ops.buildUniformMatrix != nullptr &&
         ops.finish != nullptr && ops.warpedCasterTest != nullptr &&
         ops.warpedCasterTest2 != nullptr && ops.projectCaster != nullptr &&
         ops.sphereInDepthRange != nullptr && ops.boxCorners != nullptr &&
         ops.setCascadeMatrices != nullptr && ops.setSplitRecord != nullptr &&
         ops.getCascadeMask != nullptr && ops.setCascadeMask != nullptr &&
         ops.buildTileLayout != nullptr && ops.markChanged != nullptr;
}

}  // namespace

bool SetCascadeShadowMapperOps(const CascadeShadowMapperOps* ops) {
  if (ops != nullptr && !IsComplete(*ops)) return false;
  g_ops.store(ops, std::memory_order_release);
  return true;
}

const CascadeShadowMapperOps* GetCascadeShadowMapperOps() {
  return g_ops.load(std::memory_order_acquire);
}

}  // namespace hxgl
