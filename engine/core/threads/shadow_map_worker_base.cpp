#include "engine/core/threads/shadow_map_worker_base.h"

namespace hxgl {

bool CShadowMapWorkerBase::Prepare(const S_SHADOW_JOB* job, S_SHADOW_PARAM_AREA* /*params*/) {
  if (job == nullptr) return false;
  // The result the job names is the channel's business, not the worker's.
  job_ = job->params;
  return true;
}

}  // namespace hxgl
