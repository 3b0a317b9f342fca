#pragma once
// hxgl::CShadowMapWorkerBase: the per-frame work behind a shadow-map
// channel. The channel's thread calls, for every job: Prepare; when that
// accepts, Begin, then for each cascade in use GetObjectTest (to collect the
// casters) and ComputeCascade, then End and Output.
//
// hxgl::CShadowObjectTest is what GetObjectTest hands out: a caster test
// bound to one cascade, which also marks the cascade in the worker's mask of
// cascades with casters whenever an object passes.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/threads/shadow_map_records.h"

namespace hxgl {

class CShadowMapChannelResult;
struct S_SHADOW_CASCADE;

class CShadowObjectTest {
 public:
  using TestFunction = bool (*)(float* depth, S_SHADOW_CASCADE* cascade,
                                const S_MATRIX44* object);

  CShadowObjectTest() = default;
  CShadowObjectTest(TestFunction test, S_SHADOW_CASCADE* cascade, uint32_t* castersMask,
                    int32_t index)
      : test_(test), cascade_(cascade), castersMask_(castersMask), bit_(1u << index) {}

  // False for the empty test: the cascade takes no casters.
  explicit operator bool() const { return test_ != nullptr; }
  // True when the object casts into the cascade; `depth` is then its
  // nearest depth.
  bool Run(float* depth, const S_MATRIX44* object) const {
    if (test_ == nullptr || !test_(depth, cascade_, object)) return false;
    *castersMask_ |= bit_;
    return true;
  }

 private:
  TestFunction test_ = nullptr;
  S_SHADOW_CASCADE* cascade_ = nullptr;
  uint32_t* castersMask_ = nullptr;
  uint32_t bit_ = 0;
};

class CShadowMapWorkerBase {
 public:
  // Slot 0.
  virtual ~CShadowMapWorkerBase() = default;
  // Slot 1: takes the job; false when there is nothing to compute. The base
  // keeps a copy of the job's parameters and accepts.
  virtual bool Prepare(const S_SHADOW_JOB* job, S_SHADOW_PARAM_AREA* params);
  // Slot 2: `matrices` is the result's matrix array.
  virtual void Begin(S_MATRIX44* matrices) = 0;
  // Slot 3.
  virtual void ComputeCascade(int32_t index) = 0;
  // Slot 4.
  virtual void End() = 0;
  // Slot 5.
  virtual void Output(CShadowMapChannelResult* result) = 0;
  // Slot 6: the test for casters of cascade `index`, or the empty test.
  virtual CShadowObjectTest GetObjectTest(int32_t mode, int32_t index) = 0;

  int32_t GetCascadeCount() const { return cascadeCount_; }
  const S_SHADOW_JOB_PARAMS& GetJob() const { return job_; }

 protected:
  CShadowMapWorkerBase() = default;
  CShadowMapWorkerBase(const CShadowMapWorkerBase&) = delete;
  CShadowMapWorkerBase& operator=(const CShadowMapWorkerBase&) = delete;

  S_SHADOW_JOB_PARAMS job_{};
  int32_t cascadeCount_ = kDefaultShadowCascades;
};

}  // namespace hxgl
