#pragma once
// hxgl::CEffectChannel: one worker that runs batches of effect messages
// (clocks, emitters, registration into a display list) for an effect
// manager.
//
// Sections: messages, the channel.
//
// A batch is the display-list message, the batch's messages, and a message
// with flags 0. The producer counts handed batches under the ring's lock
// and wakes the worker at the start of each batch; the worker sleeps on its
// thread's event only when no handed batch is left.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/core/threads/blocking_ring.h"
#include "engine/effect/effect_services.h"
#include "engine/effect/i_effect_engine.h"

namespace hxgl {

class CDX9SimpleThread;
class IMemoryAllocator;

// ------------------------------------------------------------- messages ---

struct EffectMessage {
  void* object;
  uint32_t value;  // the registration word, or a float's bits
  float timeStep;
  uint16_t flags;
  uint16_t kind;
};

enum EFFECT_MESSAGE_FLAG_ID : uint16_t {
  EMF_ADVANCE_CLOCK = 0x1,
  EMF_EXECUTE_KIND = 0x2,
  EMF_ADVANCE_SUB_CLOCKS = 0x4,
  EMF_DISPLAY_LIST = 0x10,
  // With 0x1 or 0x4: one pending effect of the effect system has finished.
  EMF_EFFECT_FINISHED = 0x20,
};

// ---------------------------------------------------------- the channel ---

class CEffectChannel : public CSafeResource {
 public:
  static constexpr uint32_t kWorkerStackBytes = 16384;

  // Registers effects in the channel's current display list with the
  // current registration word.
  class CEffectRegister : public IEffectEngine {
   public:
    explicit CEffectRegister(CEffectChannel* channel) : channel_(channel) {}
    void Register(void* item, float depth) override;

   private:
    CEffectChannel* channel_;
  };

  // A channel and its ring of `capacity` messages in one block from
  // `allocator` (null: the system object's) with the work-channel tag, holding a reference on
  // `owner` (may be null), running the effect system's `services` (null:
  // none; the table must outlive the channel). The worker is not started.
  // Null for a zero capacity, no allocator or no memory.
  static CEffectChannel* Create(CSafeResource* owner, IMemoryAllocator* allocator,
                                uint32_t capacity, const EffectServices* services);
  // Bytes Create takes for that capacity (0: too large).
  static uint32_t BlockSize(uint32_t capacity);

  // Constructs a channel in memory the caller took from `allocator`;
  // `ringEntries` holds `capacity` messages. Destroy returns `this` to
  // the allocator.
  CEffectChannel(CSafeResource* owner, IMemoryAllocator* allocator, void* ringEntries,
                 uint32_t capacity, const EffectServices* services);

  // Starts WorkerProc on an engine thread. False when there is no system
  // object, the thread cannot be made, or a worker runs already.
  bool StartWorker(int32_t priorityIndex);
  static uint32_t WorkerProc(CDX9SimpleThread* thread, void* channel);

  // The producer's side. BeginBatch posts the display-list message (the
  // list may be null) and hands the batch to the worker; EndBatch posts
  // the flags-0 message. All false once the channel is being destroyed.
  bool BeginBatch(void* displayList);
  bool PostMessage(const EffectMessage& message);
  bool EndBatch();
  // Queues an advance of `object` by `timeStep` (a clock message: the
  // services' advanceClock runs it on the worker).
  bool PostAdvance(void* object, float timeStep);
  // Steps every active slot's time and posts an advance message for each
  // effect of every active, finished slot.
  void AdvanceGroup(S_EFFECT_GROUP* group, float timeStep);

  // Stops the worker (dropping whatever it was waiting for), then frees the
  // channel.
  void Destroy() override;

  IEffectEngine* GetRegister() { return &register_; }
  BlockingRing& GetRing() { return ring_; }
  int32_t GetHandedBatches();
  bool IsWakeFlagSet() const { return wake_.load(std::memory_order_acquire) != 0; }

 private:
  ~CEffectChannel() override = default;
  void HandBatch();
  void Execute(const EffectMessage& message);

  CEffectRegister register_;
  const EffectServices* services_;
  IMemoryAllocator* allocator_;
  CSafeResource* owner_;
  BlockingRing ring_;
  CDX9SimpleThread* thread_ = nullptr;
  std::atomic<uint32_t> quit_{0};
  int32_t handedBatches_ = 0;  // under the ring's lock
  // Worker-only while it runs a batch.
  void* displayList_ = nullptr;
  void* tag_ = nullptr;  // what the register passes with every item
  // Set from construction on: the worker is woken at the start of each
  // batch and never from the middle of one.
  std::atomic<uint32_t> wake_{1};
};

}  // namespace hxgl
