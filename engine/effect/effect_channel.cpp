// Sections: creation, the producer's side, the worker, shutdown.

#include "engine/effect/effect_channel.h"

#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "engine/core/threads/work_channel_block.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

// Rounds the channel's size up so that the first ring entry behind it is aligned.
uint64_t RingOffset() { return AlignUp(sizeof(CEffectChannel), alignof(EffectMessage)); }

}  // namespace

// ------------------------------------------------------------- creation ---

uint32_t CEffectChannel::BlockSize(uint32_t capacity) {
  // Summed in 64 bits so that a huge capacity is reported as 0 instead of wrapping to a small
  // size. With 8-byte pointers a message takes 24 bytes, so 64 messages add 1536 to the offset.
  const uint64_t bytes = RingOffset() + sizeof(EffectMessage) * static_cast<uint64_t>(capacity);
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

CEffectChannel* CEffectChannel::Create(CSafeResource* owner, IMemoryAllocator* allocator,
                                       uint32_t capacity, const EffectServices* services) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  const uint32_t size = BlockSize(capacity);
  if (allocator == nullptr || capacity == 0 || size == 0) return nullptr;
  void* block = allocator->AllocAlignedZeroed(size, 16, MakeAllocTag(ALLOC_KIND_WORK_CHANNEL));
  if (block == nullptr) return nullptr;
  // Channel and ring entries share this block, so the single Free in Destroy returns both.
  return new (block)
      CEffectChannel(owner, allocator, static_cast<uint8_t*>(block) + RingOffset(), capacity, services);
}

CEffectChannel::CEffectChannel(CSafeResource* owner, IMemoryAllocator* allocator,
                               void* ringEntries, uint32_t capacity, const EffectServices* services)
    : register_(this), services_(services), allocator_(allocator), owner_(owner) {
  SetRefCount(1);
  if (owner_ != nullptr) owner_->AddRef();  // under the global resource lock
  ring_.Init(ringEntries, sizeof(EffectMessage), capacity, nullptr);
}

bool CEffectChannel::StartWorker(int32_t priorityIndex) {
  // One worker at most: the batch count and the worker-only fields assume a single consumer.
  if (thread_ != nullptr || !ring_.IsSetUp()) return false;
  thread_ = CDX9SimpleThread::Create(priorityIndex, GetGlobalSystem(), &WorkerProc, this,
                                     kWorkerStackBytes, nullptr);
  if (thread_ == nullptr) return false;
  thread_->GetStartEvent()->Set();
  return true;
}

int32_t CEffectChannel::GetHandedBatches() {
  ring_.Enter();
  const int32_t count = handedBatches_;
  ring_.Leave();
  return count;
}

// ------------------------------------------------- the producer's side ---

void CEffectChannel::HandBatch() {
  ring_.Enter();
  ++handedBatches_;
  ring_.Leave();
  // The count is raised before the event is set, so a worker woken by it finds the batch counted.
  // Without a thread the batch is just counted, and StartWorker sets the event later.
  if (thread_ != nullptr) thread_->GetStartEvent()->Set();
}

bool CEffectChannel::BeginBatch(void* displayList) {
  const EffectMessage open{displayList, 0, 0.0f, EMF_DISPLAY_LIST, 0};
  const bool counted = displayList != nullptr && services_ != nullptr && services_->holdDisplayList != nullptr;
  // The hold is taken before the push because the worker may finish the batch and drop the hold as
  // soon as the message is in the ring. A failed push gives it back here.
  if (counted) services_->holdDisplayList(displayList, true);
  if (!ring_.Push(&open)) {
    if (counted) services_->holdDisplayList(displayList, false);
    return false;
  }
  // Marks the batch as already handed, so PostMessage and EndBatch don't count it a second time.
  wake_.store(1, std::memory_order_release);
  HandBatch();
  return true;
}

bool CEffectChannel::PostMessage(const EffectMessage& message) {
  if (ring_.GetCount() == ring_.GetCapacity() && wake_.exchange(1, std::memory_order_acq_rel) == 0) {
    HandBatch();
  }
  return ring_.Push(&message);
}

bool CEffectChannel::EndBatch() {
  const EffectMessage end{nullptr, 0, 0.0f, 0, 0};
  // With the flag at 1, as BeginBatch leaves it, nothing is handed here. Counting the same batch
  // twice would make the worker skip its sleep.
  if (wake_.exchange(1, std::memory_order_acq_rel) == 0) HandBatch();
  return ring_.Push(&end);
}

bool CEffectChannel::PostAdvance(void* object, float timeStep) {
  // Without EMF_EXECUTE_KIND the worker stops after the clock, so value and kind are not read.
  return PostMessage(EffectMessage{object, 0, timeStep, EMF_ADVANCE_CLOCK, 0});
}

void CEffectChannel::AdvanceGroup(S_EFFECT_GROUP* group, float timeStep) {
  if (group == nullptr || group->slots == nullptr) return;
  for (uint32_t i = 0; i < group->slotCount; ++i) {
    S_EFFECT_SLOT& slot = group->slots[i];
    if ((slot.flags & kEffectSlotActive) == 0) continue;
    slot.time += timeStep;
    // A slot that ends in this step is also posted in this call: time 0.9, step 0.2 and end 1.0
    // set the flag now. The flag is not cleared here, so an active slot posts again on later calls
    // until something else clears it.
    if (slot.time >= slot.endTime) slot.flags |= kEffectSlotFinished;
  }
  const EffectServices* services = services_;
  for (uint32_t i = 0; i < group->slotCount; ++i) {
    const S_EFFECT_SLOT& slot = group->slots[i];
    const uint32_t both = kEffectSlotActive | kEffectSlotFinished;
    if ((slot.flags & both) != both || slot.effects == nullptr) continue;
    for (uint32_t e = 0; e < slot.effectCount; ++e) {
      void* effect = slot.effects[e];
      uint16_t flags = EMF_ADVANCE_CLOCK;
      if (services != nullptr) {
        if (services->advanceEffect != nullptr) services->advanceEffect(effect, timeStep);
        if (services->emittersAlive != nullptr && services->emittersAlive(effect)) {
          // Counted before the message is posted, so the worker's matching -1 cannot come first.
          // EMF_EFFECT_FINISHED marks the message that owes it.
          if (services->adjustLiveCounter != nullptr) services->adjustLiveCounter(1);
          flags |= EMF_EFFECT_FINISHED;
        }
      }
      PostMessage(EffectMessage{effect, group->value, timeStep, flags, 0});
    }
  }
}

// ----------------------------------------------------------- the worker ---

void CEffectChannel::CEffectRegister::Register(void* item, float depth) {
  // The list and tag are those of the message now being executed, so this is meant to be called
  // from within Execute.
  const EffectServices* services = channel_->services_;
  if (services != nullptr && services->registerEffect != nullptr) {
    services->registerEffect(channel_->displayList_, item, depth, channel_->tag_);
  }
}

void CEffectChannel::Execute(const EffectMessage& message) {
  const EffectServices* services = services_;
  if (services == nullptr) return;
  void* object = message.object;
  // One message can do several steps, in fixed order: clock, sub clocks, live counter, then its
  // kind.
  if ((message.flags & EMF_ADVANCE_CLOCK) != 0 && services->advanceClock != nullptr) {
    services->advanceClock(object, message.timeStep);
  }
  if ((message.flags & EMF_ADVANCE_SUB_CLOCKS) != 0 && services->advanceSubClocks != nullptr) {
    services->advanceSubClocks(object);
  }
  // The counter drops only after the advance calls have returned. Flags 0x21 lower it; 0x20 alone
  // does not.
  if ((message.flags & EMF_EFFECT_FINISHED) != 0 &&
      (message.flags & (EMF_ADVANCE_CLOCK | EMF_ADVANCE_SUB_CLOCKS)) != 0 &&
      services->adjustLiveCounter != nullptr) {
    services->adjustLiveCounter(-1);
  }
  if ((message.flags & EMF_EXECUTE_KIND) == 0) return;
  switch (message.kind) {
    case 0:
      tag_ = reinterpret_cast<void*>(uintptr_t{message.value});
      if (services->registerEmitters != nullptr) {
        services->registerEmitters(object, &register_, displayList_);
      }
      break;
    case 1:
      tag_ = services->tagOf != nullptr ? services->tagOf(object) : nullptr;
      if (services->registerLayers != nullptr) services->registerLayers(object, &register_, displayList_);
      break;
    case 2:
      if (services->registerLayers == nullptr) break;
      // Follows the linked objects, or handles just the first when nextLinked is absent. tag_ is
      // not set here, so the register keeps passing the one left by an earlier message.
      for (void* it = object; it != nullptr;
           it = services->nextLinked != nullptr ? services->nextLinked(it) : nullptr) {
        services->registerLayers(it, &register_, displayList_);
      }
      break;
    case 3:
      // The object gets its display list before its sub effects are registered into that list.
      if (services->setDisplayList != nullptr) services->setDisplayList(object, displayList_);
      if (services->registerSubEffects != nullptr) services->registerSubEffects(displayList_, object);
      break;
    case 4:
      if (services->registerEffect != nullptr) {
        // For this kind timeStep carries the depth and value the tag, and the item skips register_
        // and leaves tag_ alone.
        services->registerEffect(displayList_, object, message.timeStep, reinterpret_cast<void*>(uintptr_t{message.value}));
      }
      break;
    default:
      break;
  }
}

uint32_t CEffectChannel::WorkerProc(CDX9SimpleThread* thread, void* channelPointer) {
  CEffectChannel* channel = static_cast<CEffectChannel*>(channelPointer);
  BlockingRing& ring = channel->ring_;
  while (channel->quit_.load(std::memory_order_acquire) == 0) {
    EffectMessage message;
    // Pop fails only once Destroy has closed the ring and it is empty.
    if (!ring.Pop(&message)) break;
    // The opening message is recognised by position, not by its flags: whatever follows a finished
    // batch is taken as the next display list.
    channel->displayList_ = message.object;
    bool closed = false;
    for (;;) {
      if (!ring.Pop(&message)) {
        closed = true;
        break;
      }
      if (message.flags == 0) break;
      channel->Execute(message);
    }
    // Also runs when the ring closed in mid-batch, so the hold from BeginBatch is still returned.
    // The list is finished first, while it is still held.
    if (channel->displayList_ != nullptr) {
      const EffectServices* services = channel->services_;
      if (services != nullptr && services->finishDisplayList != nullptr) {
        services->finishDisplayList(channel->displayList_, channel->owner_);
      }
      if (services != nullptr && services->holdDisplayList != nullptr) {
        services->holdDisplayList(channel->displayList_, false);
      }
      channel->displayList_ = nullptr;
    }
    if (closed) break;
    ring.Enter();
    // Lowered only once the batch is done, so the count includes the one being run. The lock is
    // released before waiting, since HandBatch needs it to count the next batch. If that happens
    // between Leave and the wait, the event is already set and the worker does not oversleep.
    --channel->handedBatches_;
    if (channel->handedBatches_ <= 0) {
      ring.Leave();
      pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
    } else {
      // The next batch is already in the ring; its wake-up is not needed.
      thread->GetStartEvent()->Reset();
      ring.Leave();
    }
  }
  return 0;
}

// ------------------------------------------------------------- shutdown ---

void CEffectChannel::Destroy() {
  // Set before the ring closes, so a worker released by the close already sees it at its loop
  // test.
  quit_.store(1, std::memory_order_release);
  // A worker waiting for the rest of a batch that will never come sees
  // the closed ring instead.
  ring_.Close();
  // The worker must be gone before owner_ is released, because it passes owner_ to
  // finishDisplayList.
  JoinAndRelease(&thread_);
  ReleaseAndClear(&owner_);
  // Copied out first, since the member is gone once the destructor has run.
  IMemoryAllocator* allocator = allocator_;
  this->~CEffectChannel();
  if (allocator != nullptr) allocator->Free(this);
}

}  // namespace hxgl
