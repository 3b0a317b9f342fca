#pragma once
// hxgl::CClothChannel: worker threads that step cloth sets, taking jobs
// from one shared ring. The model-object channel's worker is the producer,
// through the ClothServices table this library hands it.
//
// The channel, its worker records and the ring's entries lie in one block;
// the ring's lock object is apart. Workers sleep on their thread's event
// when the ring is empty; a submit wakes one idle worker, and a busy worker
// always drains the ring before it sleeps, so no job waits for a wake-up
// that never comes.
//
// Each worker owns a work buffer and lends it to the set it steps, so two
// sets stepped on two workers never share scratch memory; the set gets its
// own buffer back after the step.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/core/threads/blocking_ring.h"
#include "engine/core/threads/cloth_services.h"
#include "engine/physics/cloth/cloth_work_buffer.h"

namespace hxgl {

class CDX9SimpleThread;
class IMemoryAllocator;
struct ClothSet;
struct ModelObjectCommands;
struct ModelObjectItemHeader;

struct ClothChannelConfig {
  int32_t priorityIndex;  // 0..6
  int32_t workerCount;    // 1..kMaxWorkers
  uint32_t clothWords[2];  // kept for the cloth code
  uint32_t workBufferSize;  // each worker's buffer
};

// One ring entry.
struct ClothJob {
  ClothSet* clothSet;
  float timeStep;  // seconds
  int32_t* pendingCounter;  // the producer's; decremented when done
  // The model-object item that handed out the job: gives the model
  // instance, the attachment and the 16-bit index the set steps with as
  // its variation.
  const ModelObjectItemHeader* binding;
  void* skinningRecord;  // null: no palette to rebuild after the step
};

class CClothChannel : public CSafeResource {
 public:
  static constexpr uint32_t kRingCapacity = 1350;
  static constexpr int32_t kMaxWorkers = 32;
  static constexpr uint32_t kWorkerStackBytes = 2048;

  // The channel with its workers started and idle (null allocator: the
  // system object's). The workers rebuild skin palettes through the model
  // code's `commands` (null: no palette is rebuilt), which must outlive the
  // channel. Fewer workers than asked remain when a thread cannot be
  // created or a worker's buffer cannot be had. Null when no worker could
  // be set up at all (jobs would never run), for a worker count outside
  // 1..kMaxWorkers, without a system object, or when the memory or the
  // ring's lock cannot be had.
  static CClothChannel* Create(IMemoryAllocator* allocator, const ClothChannelConfig& config,
                               const ModelObjectCommands* commands);

  // Counts the job on *pendingCounter, pushes it (waiting while the ring is
  // full) and wakes an idle worker. False, with the count given back, for a
  // null channel or counter, or a ring closed by Destroy.
  static bool SubmitJob(int32_t* pendingCounter, CClothChannel* channel, ClothSet* clothSet,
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
    ClothWorkBuffer workBuffer;
  };

  CClothChannel() = default;
  ~CClothChannel() override = default;
  void RunJob(Worker* worker, const ClothJob& job);
  void StopWorker(Worker* worker);

  IMemoryAllocator* allocator_ = nullptr;
  const ModelObjectCommands* commands_ = nullptr;
  BlockingRing ring_;
  int32_t workerCount_ = 0;
  int32_t busy_ = 0;  // interlocked
  Worker* workers_ = nullptr;
  uint32_t clothWords_[2] = {0, 0};
};

// The table the model-object channel is created with: submit queues a step
// of a set on a CClothChannel, requestReset is ClothSet::RequestReset.
const ClothServices& ClothChannelServices();

}  // namespace hxgl
