#pragma once
// hxgl::CCascadeLSPShadowMapChannel: computes, on a worker thread of its
// own, the cascade light matrices and the per-cascade caster lists of a
// frame while the renderer goes on.
//
// Per frame the renderer attaches a result (when it changes), fills the
// result's candidate slots and their world matrices, submits a job, later
// waits on the result's event, and applies the result to its shadow mapper.
// It keeps at most one job outstanding: wake-ups do not count.
//
// A submitted job holds a reference on its result until the worker has
// signalled it, so attaching another result, or releasing the channel,
// while a job runs never frees memory the worker still writes.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/blocking_ring.h"
#include "engine/core/threads/cascaded_lsp_shadow_map_worker.h"
#include "engine/core/threads/shadow_map_channel.h"
#include "engine/core/threads/shadow_map_records.h"

namespace hxgl {

class CDX9SimpleThread;
class CShadowMapChannelResult;
class IMemoryAllocator;

// Creation settings.
struct S_SHADOW_CHANNEL_CONFIG {
  uint32_t objectCapacity;  // N: candidate slots a result may have
  uint32_t jobCapacity;     // entries of the job ring
  int32_t priorityIndex;    // 0..6
  uint32_t stackSize;       // 0: 2,048
};

class CCascadeLSPShadowMapChannel : public CShadowMapChannel {
 public:
  static constexpr uint32_t kDefaultStackSize = 2048;

  // Allocates one block for the channel, the depth keys of N objects, the
  // job ring and `extraBytes` for the caller (handed back through
  // `extraArea` when that is not null; null when no extra bytes were
  // asked), then starts the worker thread. Null, with nothing left behind,
  // without a system object, with a ring capacity of 0, a priority index
  // outside 0..6, or when the memory, the ring's lock or the thread cannot
  // be had. A null allocator means the system allocator. The worker and
  // ApplyResult use the shadow mapper's `ops` (it must outlive the
  // channel); an incomplete table, or null, counts as none.
  static CCascadeLSPShadowMapChannel* Create(const S_SHADOW_CHANNEL_CONFIG* config,
                                            IMemoryAllocator* allocator, uint32_t extraBytes,
                                            void** extraArea, const CascadeShadowMapperOps* ops);

  // Stops the worker (a job it is running is finished and signalled first),
  // drops the attached result and frees the channel.
  void Destroy() override;

  // A result for up to min(objectCapacity, N) objects from the channel's
  // allocator; null when it cannot be had.
  CShadowMapChannelResult* CreateResult(uint32_t matrixCapacity,
                                        uint32_t objectCapacity) override;
  // Attaches `result` (with a reference; the old one is dropped), copies the
  // cascade settings into its parameter area and points the jobs' first
  // object matrix just past the result's cascade matrices. False for a null
  // result or null settings.
  bool AttachResult(CShadowMapChannelResult* result,
                    const S_SHADOW_CASCADE_SETTINGS* settings) override;
  // Writes the result's cascade matrices and split record into the mapper;
  // when its mask of cascades with casters differs from the mapper's, the
  // mapper lays its tiles out anew. The mapper is marked changed. False
  // for null arguments or without a complete shadow mapper table.
  bool ApplyResult(CShadowMapper* mapper, CShadowMapChannelResult* result) override;

  // Builds a job around the attached result (the camera's floats 3 and 7
  // become 1, the light's float 3 becomes 0), queues it and wakes the
  // worker. False with no result attached, null blocks, or a channel that
  // is shutting down.
  bool SubmitJob(const S_SHADOW_LIGHT_BLOCK* light, const S_SHADOW_CAMERA_BLOCK* camera);

  // The two words every job carries; AttachResult sets them to the result's
  // cascade-matrix capacity and 0. A job whose candidate matrices would lie
  // outside the result's matrices produces no lists.
  void SetJobWords(int32_t firstObjectMatrix, uint32_t word2);

  // 1 once the worker has finished the last job submitted.
  bool IsReady() const { return ready_.load(std::memory_order_acquire) != 0; }
  CShadowMapChannelResult* GetAttachedResult() const { return attached_; }
  CCascadedLSPShadowMapWorker& GetWorker() { return worker_; }
  uint32_t GetObjectCapacity() const { return objectCapacity_; }
  CDX9SimpleThread* GetThread() const { return record_.thread; }

 private:
  // Shared between the renderer and the worker thread.
  struct WorkerRecord {
    CShadowMapWorkerBase* worker = nullptr;
    CCascadeLSPShadowMapChannel* channel = nullptr;
    CDX9SimpleThread* thread = nullptr;
    // Set at creation and never cleared, so every submission signals.
    std::atomic<uint16_t> idle{0};
    std::atomic<uint16_t> quit{0};
  };

  explicit CCascadeLSPShadowMapChannel(const CascadeShadowMapperOps* ops) : worker_(ops) {}
  ~CCascadeLSPShadowMapChannel() override = default;

  static uint32_t WorkerProc(CDX9SimpleThread* thread, void* record);
  void RunJob(const S_SHADOW_JOB& job);
  void StopWorker();

  WorkerRecord record_;
  CShadowMapChannelResult* attached_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  BlockingRing ring_;
  S_SHADOW_DEPTH_KEY* keys_ = nullptr;
  int32_t firstObjectMatrix_ = 0;
  uint32_t word2_ = 0;
  uint32_t objectCapacity_ = 0;
  std::atomic<uint32_t> ready_{0};
  CCascadedLSPShadowMapWorker worker_;
};

}  // namespace hxgl
