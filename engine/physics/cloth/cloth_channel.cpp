#include "engine/physics/cloth/cloth_channel.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "engine/core/threads/model_object_commands.h"
#include "engine/core/threads/work_channel_block.h"
#include "engine/physics/cloth/cloth_set.h"
#include "pf/os/interlocked.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

bool SubmitToChannel(CSafeResource* channel, int32_t* pendingCounter, void* clothSet, float timeStep,
                     const ModelObjectItemHeader* binding, void* skinningRecord) {
  return CClothChannel::SubmitJob(pendingCounter, static_cast<CClothChannel*>(channel),
                                  static_cast<ClothSet*>(clothSet), timeStep, binding, skinningRecord);
}

void RequestSetReset(void* clothSet) {
  if (clothSet != nullptr) static_cast<ClothSet*>(clothSet)->RequestReset();
}

constexpr ClothServices kChannelServices{&SubmitToChannel, &RequestSetReset};

}  // namespace

const ClothServices& ClothChannelServices() { return kChannelServices; }

CClothChannel* CClothChannel::Create(IMemoryAllocator* allocator, const ClothChannelConfig& config,
                                     const ModelObjectCommands* commands) {
  CDX9System* system = GetGlobalSystem();
  if (system == nullptr) return nullptr;
  if (config.workerCount < 1 || config.workerCount > kMaxWorkers) return nullptr;
  if (allocator == nullptr) allocator = system->GetAllocator();
  if (allocator == nullptr) return nullptr;

  // Channel, worker records, then the ring's entries.
  const uint64_t workersOffset = AlignUp(sizeof(CClothChannel), alignof(Worker));
  const uint64_t ringOffset = AlignUp(
      workersOffset + sizeof(Worker) * static_cast<uint64_t>(config.workerCount), alignof(ClothJob));
  const uint64_t total = ringOffset + sizeof(ClothJob) * static_cast<uint64_t>(kRingCapacity);
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kWorkChannelTag);
  if (block == nullptr) return nullptr;
  uint8_t* bytes = static_cast<uint8_t*>(block);

  CClothChannel* channel = new (block) CClothChannel();
  channel->SetRefCount(1);
  channel->allocator_ = allocator;
  channel->commands_ = commands;
  channel->clothWords_[0] = config.clothWords[0];
  channel->clothWords_[1] = config.clothWords[1];
  channel->workers_ = reinterpret_cast<Worker*>(bytes + workersOffset);
  CDX9CriticalSection* lock = CDX9CriticalSection::Create(system);
  if (lock == nullptr ||
      !channel->ring_.Init(bytes + ringOffset, sizeof(ClothJob), kRingCapacity, lock)) {
    if (lock != nullptr) lock->Release();
    channel->~CClothChannel();
    allocator->Free(block);
    return nullptr;
  }

  // Workers that cannot be set up are skipped; the records of those that
  // run stay packed at the front.
  for (int32_t i = 0; i < config.workerCount; ++i) {
    Worker* worker = new (&channel->workers_[channel->workerCount_]) Worker{};
    worker->channel = channel;
    worker->workBuffer = ClothWorkBuffer{nullptr, nullptr, nullptr, 0, 1};
    if (!worker->workBuffer.Bind(allocator, config.workBufferSize)) {
      worker->workBuffer.Release();
      worker->~Worker();
      continue;
    }
    worker->thread = CDX9SimpleThread::Create(config.priorityIndex, system, &WorkerProc, worker,
                                              kWorkerStackBytes, nullptr);
    if (worker->thread == nullptr) {
      worker->workBuffer.Release();
      worker->~Worker();
      continue;
    }
    ++channel->workerCount_;
    worker->thread->GetStartEvent()->Set();
  }
  if (channel->workerCount_ == 0) {
    channel->Destroy();
    return nullptr;
  }
  return channel;
}

int32_t CClothChannel::GetBusyCount() const { return pf::os::Load(busy_); }

bool CClothChannel::SubmitJob(int32_t* pendingCounter, CClothChannel* channel, ClothSet* clothSet,
                              float timeStep, const ModelObjectItemHeader* binding,
                              void* skinningRecord) {
  if (channel == nullptr || pendingCounter == nullptr) return false;
  pf::os::InterlockedIncrement(pendingCounter);
  if (clothSet != nullptr) clothSet->NoteStepSubmitted();
  const ClothJob job{clothSet, timeStep, pendingCounter, binding, skinningRecord};
  if (!channel->ring_.Push(&job)) {
    if (clothSet != nullptr) clothSet->EndStep();
    pf::os::InterlockedDecrement(pendingCounter);
    return false;
  }
  // A worker sets its idle flag under the ring's lock after finding the
  // ring empty, and the push above took that lock: either the worker saw
  // the job, or its flag is visible here and the event stays set for it.
  for (int32_t i = 0; i < channel->workerCount_; ++i) {
    Worker& worker = channel->workers_[i];
    if (worker.idle.load(std::memory_order_acquire) != 0) {
      worker.thread->GetStartEvent()->Set();
      break;
    }
  }
  return true;
}

uint32_t CClothChannel::WorkerProc(CDX9SimpleThread* thread, void* workerRecord) {
  Worker* worker = static_cast<Worker*>(workerRecord);
  CClothChannel* channel = worker->channel;
  for (;;) {
    pf::os::InterlockedIncrement(&channel->busy_);
    channel->ring_.Enter();
    ClothJob job;
    while (channel->ring_.TryPop(&job)) {
      channel->ring_.Leave();
      channel->RunJob(worker, job);
      channel->ring_.Enter();
    }
    pf::os::InterlockedDecrement(&channel->busy_);
    // Quit is looked at only with the ring drained: the wake-ups of jobs
    // submitted before the stop may all have gone to this worker.
    if (worker->quit.load(std::memory_order_acquire) != 0) {
      channel->ring_.Leave();
      break;
    }
    worker->idle.store(1, std::memory_order_release);
    channel->ring_.Leave();
    pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
    worker->idle.store(0, std::memory_order_release);
  }
  return 0;
}

void CClothChannel::RunJob(Worker* worker, const ClothJob& job) {
  uint16_t variation = 0;
  ModelObjectItemHeader header{};
  if (job.binding != nullptr) {
    std::memcpy(&header, job.binding, sizeof(header));
    variation = header.skeletonIndex;
  }
  if (job.clothSet != nullptr) {
    // The set steps with this worker's buffer, so sets on different
    // workers never share scratch memory; then it gets its own back.
    ClothSet* set = job.clothSet;
    // The claim covers the whole step, not only its buffer swaps: the step
    // writes into the buffer a publish would expose next, and a publish that
    // looked at the steps in flight before this step was counted relies on
    // the claim alone.
    set->ClaimResults();
    ClothWorkBuffer* previous = set->workBuffer;
    if (previous != nullptr) previous->AddRef();
    set->SetWorkBuffer(&worker->workBuffer);
    set->Simulate(variation, job.timeStep);
    set->SetWorkBuffer(previous);
    if (previous != nullptr) previous->Release();
    set->ReleaseResults();
  }
  if (job.skinningRecord != nullptr && job.binding != nullptr) {
    const ModelObjectCommands* commands = commands_;
    if (commands != nullptr && commands->rebuildSkinPaletteMatrices != nullptr) {
      S_TEMP_MODEL_OBJECT object = MakeTempModelObject(header, nullptr);
      commands->rebuildSkinPaletteMatrices(&object, job.skinningRecord);
    }
  }
  // The set's step ends after the palette rebuild has read its bones.
  if (job.clothSet != nullptr) job.clothSet->EndStep();
  if (job.pendingCounter != nullptr) pf::os::InterlockedDecrement(job.pendingCounter);
}

void CClothChannel::StopWorker(Worker* worker) {
  worker->quit.store(1, std::memory_order_release);
  JoinAndRelease(&worker->thread);
  worker->workBuffer.Release();
  worker->~Worker();
}

void CClothChannel::Destroy() {
  // A producer still waiting on a full ring gives up rather than hang on
  // workers that are going away.
  ring_.Close();
  for (int32_t i = 0; i < workerCount_; ++i) StopWorker(&workers_[i]);
  workerCount_ = 0;
  IMemoryAllocator* allocator = allocator_;
  this->~CClothChannel();
  allocator->Free(this);
}

}  // namespace hxgl
