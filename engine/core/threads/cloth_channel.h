#pragma once
// hxgl::CClothChannel: worker threads that step cloth objects, taking jobs
// from one shared ring. The model-object channel's worker is the producer.
//
// The channel, its worker records and the ring's entries lie in one block;
// the ring's lock object is apart. Workers sleep on their thread's event
// when the ring is empty; a submit wakes one idle worker, and a busy worker
// always drains the ring before it sleeps, so no job waits for a wake-up
// that never comes.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/core/threads/blocking_ring.h"
#include "engine/core/threads/cloth_services.h"

namespace hxgl {

class CDX9SimpleThread;
class IMemoryAllocator;
struct ModelObjectCommands;
struct ModelObjectItemHeader;

struct ClothChannelConfig {
  int32_t priorityIndex;  // 0..6
  int32_t workerCount;    // 1..kMaxWorkers
  uint32_t clothWords[2];  // kept for the cloth code
  uint32_t workBufferSize;
};

// One ring entry.
struct ClothJob {
  void* clothObject;
  float timeStep;  // seconds
  int32_t* pendingCounter;  // the producer's; decremented when done
  // The model-object item that handed out the job: gives the model
  // instance, the attachment and the skeleton index.
  const ModelObjectItemHeader* binding;
  void* skinningRecord;  // null: no palette to rebuild after the step
};

class CClothChannel : public CSafeResource {
 public:
  static constexpr uint32_t kRingCapacity = 1350;
  static constexpr int32_t kMaxWorkers = 32;
  static constexpr uint32_t kWorkerStackBytes = 2048;

  // The channel with its workers started and idle (null allocator: the
  // system object's). The workers step cloth through `services` and
  // rebuild skin palettes through the model code's `commands` (null: no
  // palette is rebuilt); both tables must outlive the channel. Fewer
  // workers than asked remain when a thread cannot be created or a
  // worker's work data cannot be bound. Null when no worker could be set
  // up at all (jobs would never run), for a worker count outside
  // 1..kMaxWorkers, without a system object, without cloth services (or
  // without their bind, step, getSharedData or setSharedData entry), or
  // when the memory or the ring's lock cannot be had.
  static CClothChannel* Create(IMemoryAllocator* allocator, const ClothChannelConfig& config,
                               const ClothServices* services, const ModelObjectCommands* commands);

  // Counts the job on *pendingCounter, pushes it (waiting while the ring is
  // full) and wakes an idle worker. False, with the count given back, for a
  // null channel or counter, or a ring closed by Destroy.
  static bool SubmitJob(int32_t* pendingCounter, CClothChannel* channel, void* clothObject,
                        float timeStep, const ModelObjectItemHeader* binding,
                        void* skinningRecord);

  static uint32_t WorkerProc(CDX9SimpleThread* thread, void* workerRecord);

  // Stops every worker (each finishes the jobs it holds), then frees the
  // channel.
  void Destroy() override;

  int32_t GetWorkerCount() const { return workerCount_; }
  int32_t GetBusyCount() const;
  const uint32_t* GetClothWords() const { return clothWords_; }
  BlockingRing& GetRing() { return ring_; }

 private:
  struct Worker {
    CClothChannel* channel;
    CDX9SimpleThread* thread;
    std::atomic<uint32_t> idle;
    std::atomic<uint32_t> quit;
    ClothSharedData workData;
  };

  CClothChannel() = default;
  ~CClothChannel() override = default;
  void RunJob(Worker* worker, const ClothJob& job);
  void StopWorker(Worker* worker);

  IMemoryAllocator* allocator_ = nullptr;
  const ClothServices* services_ = nullptr;
  const ModelObjectCommands* commands_ = nullptr;
  BlockingRing ring_;
  int32_t workerCount_ = 0;
  int32_t busy_ = 0;  // interlocked
  Worker* workers_ = nullptr;
  uint32_t clothWords_[2] = {0, 0};
};

}  // namespace hxgl
