#pragma once
// hxgl::CCascadedLSPShadowMapWorker: the worker of the cascaded
// light-space perspective shadow-map channel. It takes the cascade settings
// from the result's parameter area, lets the shadow mapper build the
// cascade frusta and matrices, and hands out the caster tests that fill
// each cascade's caster bounds.
//
// It computes only mode-1 jobs that come with a parameter area, and only
// with a complete shadow mapper table, given when it is made.

#include <cstdint>

#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/core/threads/shadow_map_worker_base.h"

namespace hxgl {

struct CascadeShadowMapperOps;

class CCascadedLSPShadowMapWorker : public CShadowMapWorkerBase {
 public:
  // `ops`: the shadow mapper's table (it must outlive the worker); an
  // incomplete one counts as none.
  explicit CCascadedLSPShadowMapWorker(const CascadeShadowMapperOps* ops);

  // Declines (false) a mode other than 1, a missing parameter area, a
  // cascade count outside 1..4 or no shadow mapper table. Otherwise links
  // the cascades in use to their settings, sets the count and the splits
  // (never decreasing) and copies the other values.
  bool Prepare(const S_SHADOW_JOB* job, S_SHADOW_PARAM_AREA* params) override;
  // Resets the cascades in use; a cascade without settings stops it there
  // and nothing of this job is computed after that.
  void Begin(S_MATRIX44* matrices) override;
  void ComputeCascade(int32_t index) override;
  void End() override;
  // The cascade matrices in use (as many as the result has room for), the
  // split record, the count and the mask of cascades with casters.
  void Output(CShadowMapChannelResult* result) override;
  // Empty unless mode is 1 and cascade `index` is in use, enabled and
  // linked to its settings in a job being computed.
  CShadowObjectTest GetObjectTest(int32_t mode, int32_t index) override;

  S_SHADOW_CASCADE_SET& GetCascadeSet() { return set_; }
  // The complete table the worker was given, or null.
  const CascadeShadowMapperOps* GetOps() const { return ops_; }
  const S_SHADOW_SPLIT_RECORD& GetSplitRecord() const { return splits_; }

 private:
  S_SHADOW_CASCADE_SET set_{};
  S_SHADOW_SPLIT_RECORD splits_{};
  const CascadeShadowMapperOps* ops_ = nullptr;
  // False between a job that was declined or stopped in Begin and the next
  // job that begins fully.
  bool computing_ = false;
};

}  // namespace hxgl
