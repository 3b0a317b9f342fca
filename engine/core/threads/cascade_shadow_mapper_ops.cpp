/*
 * Accepts an operation table only as a whole, so code behind this test can call its entries
 * without null checks.
 */
#include "engine/core/threads/cascade_shadow_mapper_ops.h"

namespace hxgl {

bool IsCompleteShadowMapperOps(const CascadeShadowMapperOps* ops) {
  // The table pointer is tested first, since && then stops before reading through null. A new
  // entry needs its own test here.
  return ops != nullptr && ops->computeFrusta != nullptr && ops->buildWarpedMatrix != nullptr &&
         ops->buildWarpedMatrix2 != nullptr && ops->buildUniformMatrix != nullptr &&
         ops->finish != nullptr && ops->warpedCasterTest != nullptr &&
         ops->warpedCasterTest2 != nullptr && ops->projectCaster != nullptr &&
         ops->sphereInDepthRange != nullptr && ops->boxCorners != nullptr &&
         ops->setCascadeMatrices != nullptr && ops->setSplitRecord != nullptr &&
         ops->getCascadeMask != nullptr && ops->setCascadeMask != nullptr &&
         ops->buildTileLayout != nullptr && ops->markChanged != nullptr;
}

}  // namespace hxgl
