/*
 * Runs a cascaded shadow job through a shadow mapper's function table. Prepare checks the job and
 * copies its settings into set_, Begin resets the cascades and has their frusta computed,
 * ComputeCascade builds one light matrix per call, End runs the table's finish step and Output
 * copies the results out. Until Begin has set computing_, ComputeCascade and End do nothing and
 * GetObjectTest returns an empty test.
 */
#include "engine/core/threads/cascaded_lsp_shadow_map_worker.h"

#include <algorithm>

#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/shadow_map_channel_result.h"

namespace hxgl {

// An incomplete table is kept as null, which stops Prepare and Begin early; the later steps can
// then call its entries without checking them.
CCascadedLSPShadowMapWorker::CCascadedLSPShadowMapWorker(const CascadeShadowMapperOps* ops)
    : ops_(IsCompleteShadowMapperOps(ops) ? ops : nullptr) {
  for (int32_t i = 0; i < kMaxShadowCascades; ++i) {
    set_.cascades[i].index = i;
    set_.cascades[i].ops = ops_;
    ResetShadowCascade(&set_.cascades[i]);
  }
}

bool CCascadedLSPShadowMapWorker::Prepare(const S_SHADOW_JOB* job, S_SHADOW_PARAM_AREA* params) {
  computing_ = false;
  if (job == nullptr || params == nullptr || job->params.mode != kShadowJobModeCascaded) {
    return false;
  }
  const S_SHADOW_CASCADE_SETTINGS& settings = params->settings;
  if (settings.cascadeCount < 1 || settings.cascadeCount > kMaxShadowCascades) return false;
  if (ops_ == nullptr) return false;
  // Comes after the checks, so a declined job leaves set_ as the previous job filled it.
  CShadowMapWorkerBase::Prepare(job, params);

  for (int32_t i = 0; i < kMaxShadowCascades; ++i) {
    // These links point into params, which must stay in place while the job runs. With a count of
    // 2, slots 2 and 3 become null and keep no link to an earlier job.
    set_.cascades[i].setup = i < settings.cascadeCount ? &settings.cascades[i] : nullptr;
  }
  set_.enabledMask = settings.enabledMask;
  set_.warpVariant = settings.warpVariant;
  set_.lightSpacePerspective = settings.lightSpacePerspective;
  set_.mapperFlag = settings.mapperFlag;
  SetCascadeSplits(&set_, settings.cascadeCount, settings.cascades);
  for (int32_t i = 0; i < settings.cascadeCount; ++i) {
    set_.cascades[i].values[0] = settings.cascades[i].mapperValue0;
    set_.cascades[i].values[1] = settings.cascades[i].mapperValue1;
    set_.cascades[i].values[2] = settings.cascades[i].keepNearestDepth;
  }
  cascadeCount_ = set_.count;
  return true;
}

void CCascadedLSPShadowMapWorker::Begin(S_MATRIX44* matrices) {
  computing_ = false;
  set_.castersMask = 0;
  if (ops_ == nullptr || matrices == nullptr) return;
  for (int32_t i = 0; i < set_.count; ++i) {
    ResetShadowCascade(&set_.cascades[i]);
    if (set_.cascades[i].setup == nullptr) return;
  }
  computing_ = true;
  ops_->computeFrusta(&set_, &job_, matrices);
}

void CCascadedLSPShadowMapWorker::ComputeCascade(int32_t index) {
  if (!computing_ || index < 0 || index >= set_.count) return;
  S_SHADOW_CASCADE* cascade = &set_.cascades[index];
  // Variants below 2 take the first warped builder, 2 and up the second. GetObjectTest makes the
  // same choice, so change both together.
  if (set_.lightSpacePerspective == 0) {
    ops_->buildUniformMatrix(cascade, &cascade->lightMatrix);
  } else if (set_.warpVariant < 2) {
    ops_->buildWarpedMatrix(cascade, &cascade->lightMatrix);
  } else {
    ops_->buildWarpedMatrix2(cascade, &cascade->lightMatrix);
  }
}

void CCascadedLSPShadowMapWorker::End() {
  if (!computing_) return;
  ops_->finish(&set_, &splits_);
}

void CCascadedLSPShadowMapWorker::Output(CShadowMapChannelResult* result) {
  if (result == nullptr) return;
  // Taking the minimum unsigned keeps a huge capacity from turning negative in the cast. With 4
  // cascades and room for 3, count is 3.
  const int32_t room = static_cast<int32_t>(
      std::min<uint32_t>(result->GetMatrixCapacity(), kMaxShadowCascades));
  const int32_t count = std::min(set_.count, room);
  S_MATRIX44* matrices = result->GetMatrices();
  for (int32_t i = 0; i < count; ++i) matrices[i] = set_.cascades[i].lightMatrix;
  S_SHADOW_PARAM_AREA* params = result->GetParamArea();
  params->outSplits = splits_;
  params->outCascadeCount = count;
  params->outCastersMask = set_.castersMask;
}

CShadowObjectTest CCascadedLSPShadowMapWorker::GetObjectTest(int32_t mode, int32_t index) {
  if (!computing_ || mode != kShadowJobModeCascaded) return {};
  if (index < 0 || index >= set_.count) return {};
  // A mask of 5 enables cascades 0 and 2.
  if ((set_.enabledMask & (1u << index)) == 0) return {};
  S_SHADOW_CASCADE* cascade = &set_.cascades[index];
  if (cascade->setup == nullptr) return {};
  CShadowObjectTest::TestFunction test = &PlainCasterTest;
  if (set_.lightSpacePerspective != 0) {
    test = set_.warpVariant < 2 ? ops_->warpedCasterTest : ops_->warpedCasterTest2;
  }
  // The test gets the address of the mask that Begin clears and Output reports.
  return CShadowObjectTest(test, cascade, &set_.castersMask, index);
}

}  // namespace hxgl
