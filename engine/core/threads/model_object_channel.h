#pragma once
// hxgl::CModelObjectChannel: one worker that runs double-buffered command
// lists of model-object work (motion sampling and blending, bone matrices,
// skinning palettes, pose copies) while the producer fills the other side.
//
// Sections: creation settings, control block, the channel.
//
// The producer appends items to the write buffer and flips once per frame;
// Flip switches sides only when the worker has emptied the side it reads
// and every cloth job that side handed out has finished, so the double
// buffer needs no lock.
//
// A side is sized from the creator's counts of items and of each command
// number, each count weighed by the bytes its record really takes
// (ModelObjectRecordSize) rather than by a fixed number of 32-bit words a
// command. The records carry native pointers and are padded for
// alignment, so a word weight fixed for 4-byte pointers would leave a side
// too small on a 64-bit build, and AppendItem would refuse items that the
// counts promised room for. Sizing through the same function the producer
// and the worker use keeps the three in step whenever a record changes.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "engine/core/threads/model_object_item.h"

namespace hxgl {

struct ClothServices;
struct ModelObjectCommands;
class IMemoryAllocator;

// ---------------------------------------------------- creation settings ---

// Maximum counts for one side: items, and argument records per command
// number (entries 0 and those of commands without a record are unused).
struct ModelObjectCounts {
  uint32_t items;
  uint32_t commands[kModelObjectCommandCount];
};

struct ModelObjectThreadSettings {
  CDX9SimpleThread::Callback procedure;  // null: WorkerProc
  uint32_t stackSize;                    // 0: kDefaultStackBytes
  int32_t priorityIndex;
};

// ------------------------------------------------------- control block ---

struct ModelObjectBufferHeader {
  uint8_t* start;
  uint32_t capacity;
  uint32_t used;   // bytes
  uint32_t count;  // items; 0 means the side is free
};

struct ModelObjectControlBlock {
  uint8_t magic[4];  // "OM00"
  uint32_t readSide;  // the side the worker reads, 0 or 1
  int32_t ready;      // set by the worker when it runs (interlocked)
  CDX9SimpleThread* thread;
  ModelObjectBufferHeader headers[2];
};

// ---------------------------------------------------------- the channel ---

class CModelObjectChannel : public CSafeResource {
 public:
  static constexpr uint32_t kDefaultStackBytes = 16384;

  // Bytes of one side for these counts, rounded up to 16; 0 when the
  // counts hold no item or the size does not fit in 32 bits.
  static uint32_t BufferSize(const ModelObjectCounts& counts);

  // The channel, once its worker has reported ready (null allocator: the
  // system object's). `cloth` is the cloth work channel, held as an opaque
  // reference for the cloth services' submit; it may be null: cloth commands
  // then hand out nothing. The items run the model code's `commands` and
  // start cloth steps and resets through `clothServices`; both tables must
  // outlive the channel
  // and either may be null (model_object_commands.h and cloth_services.h
  // say what runs then). Null for null counts or settings, a zero buffer
  // size, no system object, no memory or thread, or a worker that ends
  // without reporting ready.
  static CModelObjectChannel* Create(IMemoryAllocator* allocator, const ModelObjectCounts* counts,
                                     CSafeResource* cloth,
                                     const ModelObjectThreadSettings* settings,
                                     const ModelObjectCommands* commands,
                                     const ClothServices* clothServices);

  // Copies one item into the write buffer: the header, then, for each
  // command it runs, the record records[i] points to. False, with nothing
  // written, when the item does not fit in what is left of the buffer or a
  // command that has a record is given none.
  bool AppendItem(const ModelObjectItemHeader& header, const void* const* records);

  // Once per frame on the producer's thread, after filling the write
  // buffer. Returns once the worker has finished the side it read and all
  // its cloth jobs; wakes the worker only when there is something to run.
  void Flip();

  // Runs every item of the side the control block names, then frees it.
  static uint32_t WorkerProc(CDX9SimpleThread* thread, void* channel);

  // Runs the item at `item` (`available` bytes left in the side). Returns
  // the item's size, or 0 when its header or records would pass the end.
  // An item whose skeleton has more bones than the pose buffer holds, and
  // that uses the pose, runs none of its commands and is counted as
  // refused.
  uint32_t RunItem(const uint8_t* item, uint32_t available);

  // Stops the worker after the side it runs, then frees the channel.
  void Destroy() override;

  ModelObjectControlBlock* GetControlBlock() const { return control_; }
  ModelObjectBufferHeader* GetWriteBuffer() const { return writeBuffer_; }
  int32_t GetPendingClothJobs() const;
  uint32_t GetRefusedItemCount() const;

 private:
  CModelObjectChannel() = default;
  ~CModelObjectChannel() override = default;
  bool WorkerEnded() const;

  IMemoryAllocator* allocator_ = nullptr;
  ModelObjectControlBlock* control_ = nullptr;
  CSafeResource* cloth_ = nullptr;  // the cloth work channel, opaque
  const ModelObjectCommands* commands_ = nullptr;
  const ClothServices* clothServices_ = nullptr;
  int32_t pendingClothJobs_ = 0;  // interlocked
  ModelObjectBufferHeader* writeBuffer_ = nullptr;
  uint32_t refusedItems_ = 0;  // written by the worker only
};

}  // namespace hxgl
