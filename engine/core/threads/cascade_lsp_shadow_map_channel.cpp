// hxgl::CCascadeLSPShadowMapChannel
//
//   1. Creation and destruction.
//   2. Results.
//   3. Jobs.
//   4. The worker thread.

#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/core/threads/work_channel_block.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

constexpr uint64_t kAlign = 16;

// Nearest first; NaN depths go last so that the order stays a strict weak
// one whatever the mapper reports.
bool NearerKey(const S_SHADOW_DEPTH_KEY& a, const S_SHADOW_DEPTH_KEY& b) {
  const bool aNan = std::isnan(a.depth);
  const bool bNan = std::isnan(b.depth);
  if (aNan != bNan) return bNan;
  return a.depth < b.depth;
}

}  // namespace

// --- 1. Creation and destruction ---

CCascadeLSPShadowMapChannel* CCascadeLSPShadowMapChannel::Create(
    const S_SHADOW_CHANNEL_CONFIG* config, IMemoryAllocator* allocator, uint32_t extraBytes,
    void** extraArea, const CascadeShadowMapperOps* ops) {
  if (extraArea != nullptr) *extraArea = nullptr;
  CDX9System* system = GetGlobalSystem();
  if (config == nullptr || system == nullptr || config->jobCapacity == 0) return nullptr;
  if (config->priorityIndex < 0 ||
      config->priorityIndex >= CDX9SimpleThread::kPriorityIndexCount) {
    return nullptr;
  }
  if (allocator == nullptr) allocator = system->GetAllocator();
  if (allocator == nullptr) return nullptr;

  const uint32_t ringBytes = BlockingRing::StorageSize(sizeof(S_SHADOW_JOB), config->jobCapacity);
  if (ringBytes == 0) return nullptr;
  const uint64_t keysAt = AlignUp(sizeof(CCascadeLSPShadowMapChannel), kAlign);
  const uint64_t ringAt =
      AlignUp(keysAt + static_cast<uint64_t>(config->objectCapacity) * sizeof(S_SHADOW_DEPTH_KEY),
                       kAlign);
  const uint64_t extraAt = AlignUp(ringAt + ringBytes, kAlign);
  const uint64_t total = AlignUp(extraAt + extraBytes, kAlign);
  if (total > 0xFFFFFFFFu) return nullptr;

  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), kAlign,
                                              kWorkChannelTag);
  if (block == nullptr) return nullptr;
  uint8_t* base = static_cast<uint8_t*>(block);
  CCascadeLSPShadowMapChannel* channel = new (block) CCascadeLSPShadowMapChannel(ops);
  channel->allocator_ = allocator;
  channel->keys_ = reinterpret_cast<S_SHADOW_DEPTH_KEY*>(base + keysAt);
  channel->objectCapacity_ = config->objectCapacity;
  channel->record_.worker = &channel->worker_;
  channel->record_.channel = channel;
  channel->record_.idle.store(1, std::memory_order_release);
  channel->SetRefCount(1);

  CDX9CriticalSection* lock = CDX9CriticalSection::Create(system);
  if (lock == nullptr ||
      !channel->ring_.Init(base + ringAt, sizeof(S_SHADOW_JOB), config->jobCapacity, lock)) {
    if (lock != nullptr) lock->Release();
    channel->Destroy();
    return nullptr;
  }
  const uint32_t stack = config->stackSize != 0 ? config->stackSize : kDefaultStackSize;
  channel->record_.thread = CDX9SimpleThread::Create(config->priorityIndex, system, &WorkerProc,
                                                     &channel->record_, stack, nullptr);
  if (channel->record_.thread == nullptr) {
    channel->Destroy();
    return nullptr;
  }
  if (extraArea != nullptr && extraBytes != 0) *extraArea = base + extraAt;
  return channel;
}

void CCascadeLSPShadowMapChannel::StopWorker() {
  if (record_.thread == nullptr) return;
  record_.quit.store(1, std::memory_order_release);
  // A worker parked on an empty ring gives up instead of waiting for a job
  // that will never come.
  ring_.Close();
  JoinAndRelease(&record_.thread);
}

void CCascadeLSPShadowMapChannel::Destroy() {
  StopWorker();
  // Jobs still queued were never run: their results are signalled so that
  // no renderer waits for them, and their references go.
  S_SHADOW_JOB job;
  while (ring_.TryPop(&job)) {
    if (job.result == nullptr) continue;
    job.result->GetEvent()->Set();
    job.result->Release();
  }
  ReleaseAndClear(&attached_);
  IMemoryAllocator* allocator = allocator_;
  // The ring's destructor releases its lock object.
  this->~CCascadeLSPShadowMapChannel();
  allocator->Free(this);
}

// --- 2. Results ---

CShadowMapChannelResult* CCascadeLSPShadowMapChannel::CreateResult(uint32_t matrixCapacity,
                                                                   uint32_t objectCapacity) {
  return CShadowMapChannelResult::Create(allocator_, matrixCapacity,
                                         std::min(objectCapacity, objectCapacity_));
}

bool CCascadeLSPShadowMapChannel::AttachResult(CShadowMapChannelResult* result,
                                               const S_SHADOW_CASCADE_SETTINGS* settings) {
  if (result == nullptr || settings == nullptr) return false;
  // A new result starts the jobs' candidate matrices right after its
  // cascade matrices, the one place where both fit: word 0 would name the
  // cascade matrices themselves, which Begin and Output overwrite while the
  // candidates are tested, and the job would be refused. SetJobWords may
  // still move it further along the array.
  firstObjectMatrix_ = static_cast<int32_t>(std::min<uint32_t>(result->GetMatrixCapacity(),
                                                               0x7FFFFFFF));
  word2_ = 0;
  ready_.store(0, std::memory_order_release);
  result->AddRef();
  ReleaseAndClear(&attached_);
  attached_ = result;
  result->GetParamArea()->settings = *settings;
  return true;
}

bool CCascadeLSPShadowMapChannel::ApplyResult(CShadowMapper* mapper,
                                              CShadowMapChannelResult* result) {
  const CascadeShadowMapperOps* ops = worker_.GetOps();
  if (mapper == nullptr || result == nullptr || ops == nullptr) return false;
  const S_SHADOW_PARAM_AREA* params = result->GetParamArea();
  const int32_t room = static_cast<int32_t>(
      std::min<uint32_t>(result->GetMatrixCapacity(), kMaxShadowCascades));
  const int32_t count = std::clamp(params->outCascadeCount, 0, room);
  ops->setCascadeMatrices(mapper, result->GetMatrices(), count);
  ops->setSplitRecord(mapper, &params->outSplits);
  const uint32_t mask = params->outCastersMask;
  if (mask != ops->getCascadeMask(mapper)) {
    S_SHADOW_TILE tiles[kMaxShadowCascades];
    for (S_SHADOW_TILE& tile : tiles) tile = S_SHADOW_TILE{0.0f, 0.0f, 1.0f, 1.0f};
    ops->buildTileLayout(mapper, mask, tiles);
    ops->setCascadeMask(mapper, mask);
  }
  ops->markChanged(mapper);
  return true;
}

// --- 3. Jobs ---

void CCascadeLSPShadowMapChannel::SetJobWords(int32_t firstObjectMatrix, uint32_t word2) {
  firstObjectMatrix_ = firstObjectMatrix;
  word2_ = word2;
}

bool CCascadeLSPShadowMapChannel::SubmitJob(const S_SHADOW_LIGHT_BLOCK* light,
                                            const S_SHADOW_CAMERA_BLOCK* camera) {
  if (light == nullptr || camera == nullptr || attached_ == nullptr) return false;
  if (record_.quit.load(std::memory_order_acquire) != 0) return false;
  S_SHADOW_JOB job{};
  job.params.camera = *camera;
  job.params.camera.values[3] = 1.0f;
  job.params.camera.values[7] = 1.0f;
  job.params.mode = kShadowJobModeCascaded;
  job.params.firstObjectMatrix = firstObjectMatrix_;
  job.params.word2 = word2_;
  job.params.sortFlag = 1;
  job.params.light = *light;
  job.params.light.values[3] = 0.0f;
  job.result = attached_;
  // The job's own reference: dropped by the worker after it has signalled.
  attached_->AddRef();
  ready_.store(0, std::memory_order_release);
  if (!ring_.Push(&job)) {
    attached_->Release();
    return false;
  }
  if (record_.idle.load(std::memory_order_acquire) != 0) record_.thread->GetStartEvent()->Set();
  return true;
}

// --- 4. The worker thread ---

uint32_t CCascadeLSPShadowMapChannel::WorkerProc(CDX9SimpleThread* thread, void* record) {
  WorkerRecord* self = static_cast<WorkerRecord*>(record);
  CCascadeLSPShadowMapChannel* channel = self->channel;
  while (self->quit.load(std::memory_order_acquire) == 0) {
    S_SHADOW_JOB job;
    // False only once the channel is closing and the ring is empty.
    if (!channel->ring_.Pop(&job)) break;
    if (job.result != nullptr) {
      channel->RunJob(job);
      channel->ready_.store(1, std::memory_order_release);
      job.result->GetEvent()->Set();
      job.result->Release();
    }
    pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
  }
  return 0;
}

void CCascadeLSPShadowMapChannel::RunJob(const S_SHADOW_JOB& job) {
  CShadowMapChannelResult* result = job.result;
  int32_t* counts = result->GetCasterCounts();
  int32_t* offsets = result->GetCasterOffsets();
  for (int32_t i = 0; i < kMaxShadowCascades; ++i) {
    counts[i] = 0;
    offsets[i] = 0;
  }
  const uint32_t objects = result->GetObjectCapacity();
  // The depth keys have room for the channel's N objects only.
  if (objects > objectCapacity_) return;
  const int64_t first = job.params.firstObjectMatrix;
  // The candidates' matrices must lie inside the array and past the
  // cascade matrices that Begin and Output write.
  if (first < 0 || first < std::min<int64_t>(result->GetMatrixCapacity(), kMaxShadowCascades) ||
      first + objects > result->GetMatrixCount()) {
    return;
  }
  CShadowMapWorkerBase* worker = record_.worker;
  if (!worker->Prepare(&job, result->GetParamArea())) return;

  S_MATRIX44* matrices = result->GetMatrices();
  void** candidates = result->GetCandidates();
  void** casters = result->GetCasters();
  worker->Begin(matrices);
  const int32_t cascades = std::clamp(worker->GetCascadeCount(), 0, kMaxShadowCascades);
  int32_t total = 0;
  for (int32_t i = 0; i < cascades; ++i) {
    offsets[i] = total;
    int32_t count = 0;
    const CShadowObjectTest test = worker->GetObjectTest(job.params.mode, i);
    if (test) {
      for (uint32_t j = 0; j < objects; ++j) {
        // The renderer need not fill every candidate slot, and an empty
        // (null) slot's matrix is whatever an earlier frame left there.
        // Testing it would grow the cascade's caster bounds by an object
        // that does not exist and put a null caster in the lists the
        // renderer walks, so empty slots are passed over.
        if (candidates[j] == nullptr) continue;
        float depth = 0.0f;
        if (!test.Run(&depth, &matrices[first + j])) continue;
        casters[total + count] = candidates[j];
        keys_[count] = S_SHADOW_DEPTH_KEY{depth, candidates[j]};
        ++count;
      }
    }
    counts[i] = count;
    worker->ComputeCascade(i);
    if (job.params.sortFlag != 0 && count > 1) {
      std::sort(keys_, keys_ + count, &NearerKey);
      for (int32_t k = 0; k < count; ++k) casters[total + k] = keys_[k].object;
    }
    total += count;
  }
  for (int32_t i = cascades; i < kMaxShadowCascades; ++i) offsets[i] = total;
  worker->End();
  worker->Output(result);
}

}  // namespace hxgl
