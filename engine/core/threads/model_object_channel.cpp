// Sections: buffer size and creation, the producer's side (append, flip),
// the worker and its items, shutdown.

#include "engine/core/threads/model_object_channel.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/cloth_services.h"
#include "engine/core/threads/model_object_commands.h"
#include "engine/core/threads/work_channel_block.h"
#include "pf/os/interlocked.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

// The item count of a side is the hand-over between producer and worker:
// released after the side's bytes are written, acquired before they are
// read.
uint32_t LoadCount(const ModelObjectBufferHeader& header) {
  return std::atomic_ref<const uint32_t>(header.count).load(std::memory_order_acquire);
}
void StoreCount(ModelObjectBufferHeader& header, uint32_t count) {
  std::atomic_ref<uint32_t>(header.count).store(count, std::memory_order_release);
}

constexpr uint8_t kMagic[4] = {0x4F, 0x4D, 0x30, 0x30};

// Copies the bytes out instead of casting the pointer, so a record in the buffer need not be
// aligned for its type.
template <typename Args>
Args ReadArgs(const uint8_t* record) {
  Args args;
  std::memcpy(&args, record, sizeof(Args));
  return args;
}

}  // namespace

// ------------------------------------------- buffer size and creation ---

uint32_t CModelObjectChannel::BufferSize(const ModelObjectCounts& counts) {
  // Zero means that no usable size exists, either because there are no items or because the total
  // passes the limit below; Create refuses both.
  if (counts.items == 0) return 0;
  uint64_t bytes = static_cast<uint64_t>(counts.items) * sizeof(ModelObjectItemHeader);
  for (uint32_t command = 1; command < kModelObjectCommandCount; ++command) {
    bytes += static_cast<uint64_t>(counts.commands[command]) *
             ModelObjectRecordSize(static_cast<uint8_t>(command));
  }
  // The sum is kept in 64 bits so that a large total meets the limit instead of wrapping. Rounding
  // up to 16 turns 100 bytes into 112 and lets the second side start aligned too.
  bytes = AlignUp(bytes, 16);
  return bytes > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

CModelObjectChannel* CModelObjectChannel::Create(IMemoryAllocator* allocator,
                                                 const ModelObjectCounts* counts,
                                                 CSafeResource* cloth,
                                                 const ModelObjectThreadSettings* settings,
                                                 const ModelObjectCommands* commands,
                                                 const ClothServices* clothServices) {
  CDX9System* system = GetGlobalSystem();
  if (system == nullptr || counts == nullptr || settings == nullptr) return nullptr;
  if (allocator == nullptr) allocator = system->GetAllocator();
  if (allocator == nullptr) return nullptr;
  const uint32_t bufferSize = BufferSize(*counts);
  if (bufferSize == 0) return nullptr;

  // Control block, the two sides, then the channel itself.
  const uint64_t sidesOffset = AlignUp(sizeof(ModelObjectControlBlock), 16);
  // If the control block took 64 bytes and bufferSize were 112, the sides would start at 64 and
  // 176, and the channel at 288 or the next offset that suits its alignment.
  const uint64_t channelOffset =
      AlignUp(sidesOffset + 2ull * bufferSize, alignof(CModelObjectChannel));
  const uint64_t total = channelOffset + sizeof(CModelObjectChannel);
  // Two sides of the largest size, 0x7FFFFFF0 bytes, already come to 0xFFFFFFE0, so the control
  // block and the channel can push the total past what the 32-bit size argument holds.
  if (total > 0xFFFFFFFFu) return nullptr;
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kWorkChannelTag);
  if (block == nullptr) return nullptr;
  uint8_t* bytes = static_cast<uint8_t*>(block);

  ModelObjectControlBlock* control = new (block) ModelObjectControlBlock{};
  CModelObjectChannel* channel = new (bytes + channelOffset) CModelObjectChannel();
  // A procedure from the settings takes the place of WorkerProc and has to set control->ready
  // itself, or the wait at the end of Create lasts until it returns.
  CDX9SimpleThread::Callback procedure =
      settings->procedure != nullptr ? settings->procedure : &WorkerProc;
  const uint32_t stack = settings->stackSize != 0 ? settings->stackSize : kDefaultStackBytes;
  // The new thread waits on its start event before it calls the procedure, which leaves time to
  // fill in the control block and the channel below.
  CDX9SimpleThread* thread =
      CDX9SimpleThread::Create(settings->priorityIndex, system, procedure, channel, stack, nullptr);
  if (thread == nullptr) {
    channel->~CModelObjectChannel();
    allocator->Free(block);
    return nullptr;
  }

  std::memcpy(control->magic, kMagic, sizeof(kMagic));
  // The worker starts on side 0 while writeBuffer_ points at side 1, so the two begin on opposite
  // sides.
  control->readSide = 0;
  control->ready = 0;
  control->thread = thread;
  for (uint32_t side = 0; side < 2; ++side) {
    control->headers[side] =
        ModelObjectBufferHeader{bytes + sidesOffset + side * static_cast<uint64_t>(bufferSize),
                                bufferSize, 0, 0};
  }
  channel->SetRefCount(1);
  channel->allocator_ = allocator;
  channel->control_ = control;
  channel->writeBuffer_ = &control->headers[1];
  channel->cloth_ = cloth;
  // The channel holds its own reference to the cloth channel; it is dropped in Destroy, or below
  // when the worker ends too early.
  if (cloth != nullptr) cloth->AddRef();
  channel->commands_ = commands;
  channel->clothServices_ = clothServices;

  // Lets the procedure run. Whatever it reads from the channel or the control block has to be set
  // before this line.
  thread->GetStartEvent()->Set();
  pf::os::Sleep(0);
  // Exchanging 1 for 1 changes nothing, so this is an interlocked read of the flag.
  while (pf::os::InterlockedCompareExchange(&control->ready, 1, 1) != 1) {
    // A procedure that returns without reporting ready would keep the
    // creator here for ever.
    if (channel->WorkerEnded()) {
      // The thread has finished by now and given up its own reference, so only the creator's
      // references are left to drop before the block is freed.
      ReleaseAndClear(&channel->cloth_);
      thread->Release();
      channel->~CModelObjectChannel();
      allocator->Free(block);
      return nullptr;
    }
    pf::os::Sleep(1);
  }
  return channel;
}

bool CModelObjectChannel::WorkerEnded() const {
  // A timeout of zero makes this a poll that returns at once.
  return pf::os::WaitOne(control_->thread->GetHandle(), 0) == pf::os::kWaitObject0;
}

int32_t CModelObjectChannel::GetPendingClothJobs() const { return pf::os::Load(pendingClothJobs_); }
uint32_t CModelObjectChannel::GetRefusedItemCount() const { return pf::os::Load(refusedItems_); }

// -------------------------------------- the producer's side: append, flip ---

bool CModelObjectChannel::AppendItem(const ModelObjectItemHeader& header,
                                     const void* const* records) {
  ModelObjectBufferHeader& buffer = *writeBuffer_;
  const uint32_t size = ModelObjectItemSize(header);
  // Written as a subtraction because used stays within capacity, while used + size could wrap.
  // With 1024 bytes of capacity and 1000 used, 24 remain and an item of 32 is refused.
  if (size > buffer.capacity - buffer.used) return false;
  const uint32_t commands = ModelObjectItemCommandCount(header);
  for (uint32_t i = 0; i < commands; ++i) {
    // All records are checked before the first byte is copied, so a refused item leaves the side
    // unchanged. A command without record bytes may have a null entry in records.
    if (ModelObjectRecordBytes(header.commands[i]) != 0 && (records == nullptr || records[i] == nullptr)) {
      return false;
    }
  }
  uint8_t* out = buffer.start + buffer.used;
  std::memcpy(out, &header, sizeof(header));
  uint32_t offset = sizeof(header);
  for (uint32_t i = 0; i < commands; ++i) {
    const uint8_t command = header.commands[i];
    const uint32_t recordBytes = ModelObjectRecordBytes(command);
    if (recordBytes == 0) continue;
    std::memcpy(out + offset, records[i], recordBytes);
    // ModelObjectRecordSize is the distance to the next record and may exceed the bytes copied. A
    // 20-byte record in a 32-byte slot gets 12 zero bytes after it.
    std::memset(out + offset + recordBytes, 0, ModelObjectRecordSize(command) - recordBytes);
    offset += ModelObjectRecordSize(command);
  }
  buffer.used += size;
  // The count goes up last: its release store publishes the item's bytes and the new used value to
  // whoever acquires the count.
  StoreCount(buffer, buffer.count + 1);
  return true;
}

// Swaps the sides once the worker has emptied the one it reads and the cloth jobs are done. The
// order of the two waits matters: while the worker still runs items it can submit more cloth jobs,
// so a zero in pendingClothJobs_ is final only after the side's count has reached zero.
void CModelObjectChannel::Flip() {
  ModelObjectControlBlock& control = *control_;
  const uint32_t read = pf::os::Load(control.readSide);
  // A worker that has ended never frees its side; waiting for it then
  // would never return.
  while (LoadCount(control.headers[read]) != 0 && !WorkerEnded()) pf::os::Sleep(0);
  while (pf::os::Load(pendingClothJobs_) != 0) pf::os::Sleep(0);
  const uint32_t next = read ^ 1u;
  // Stored before the event is set, because the worker looks up readSide as soon as it wakes. If
  // side 0 was being read, the worker gets side 1 and the producer goes on in side 0.
  pf::os::Store(control.readSide, next);
  writeBuffer_ = &control.headers[read];
  // An empty side must not wake the worker, since WorkerProc takes a wake-up with a count of zero
  // as the order to end.
  if (LoadCount(control.headers[next]) > 0) control.thread->GetStartEvent()->Set();
}

// ----------------------------------------------- the worker and its items ---

uint32_t CModelObjectChannel::WorkerProc(CDX9SimpleThread* thread, void* channelPointer) {
  CModelObjectChannel* channel = static_cast<CModelObjectChannel*>(channelPointer);
  ModelObjectControlBlock& control = *channel->control_;
  // Reported before the first wait, which is what lets Create return. The event Create set was
  // already used up by the thread's own start, so the wait below lasts until Flip or Destroy sets
  // it again.
  pf::os::InterlockedExchange(&control.ready, 1);
  for (;;) {
    pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
    ModelObjectBufferHeader& side = control.headers[pf::os::Load(control.readSide)];
    const uint32_t count = LoadCount(side);
    // This is the quit signal: Destroy makes the side empty and then sets the event.
    if (count == 0) return 0;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t size = channel->RunItem(side.start + offset, side.used - offset);
      // A size of zero means the item does not fit in the bytes left. Where the next one starts is
      // then unknown, so the rest of the side is dropped.
      if (size == 0) break;
      offset += size;
      // Gives up the time slice after items 16, 32, 48 and so on.
      if ((i + 1) % 16 == 0) pf::os::Sleep(0);
    }
    // Cleared before the count, because a count of zero lets Flip give this side to the producer,
    // who appends at used.
    side.used = 0;
    StoreCount(side, 0);
  }
}

// Runs the commands of one item in order and returns the bytes to step over. Zero is kept for an
// item that does not fit in available; an item refused for its bone count still returns its size,
// so the items after it run.
uint32_t CModelObjectChannel::RunItem(const uint8_t* item, uint32_t available) {
  if (item == nullptr || available < sizeof(ModelObjectItemHeader)) return 0;
  ModelObjectItemHeader header;
  std::memcpy(&header, item, sizeof(header));
  const uint32_t size = ModelObjectItemSize(header);
  if (size > available) return 0;
  const uint32_t commandCount = ModelObjectItemCommandCount(header);
  const ModelObjectCommands* ops = commands_;

  // The skeleton is asked for its bone count only when at least one command works on the pose
  // buffer.
  bool usesPose = false;
  for (uint32_t i = 0; i < commandCount; ++i) usesPose |= ModelObjectCommandUsesPose(header.commands[i]);
  uint32_t boneCount = 0;
  if (usesPose) {
    // When the bone count cannot be asked for, one more than the limit is used, so the check below
    // refuses the item instead of assuming that its pose fits.
    boneCount = ops != nullptr && ops->skeletonBoneCount != nullptr
                    ? [&] {
                        S_TEMP_MODEL_OBJECT probe = MakeTempModelObject(header, nullptr);
                        return ops->skeletonBoneCount(&probe);
                      }()
                    : kModelObjectPoseBones + 1;
    if (boneCount > kModelObjectPoseBones) {
      pf::os::Store(refusedItems_, refusedItems_ + 1);
      return size;
    }
  }

  // This buffer lasts for one item and is not cleared, so a command that reads the pose relies on
  // an earlier command of the same item having filled it.
  alignas(16) uint8_t pose[kModelObjectPoseBytes];
  S_TEMP_MODEL_OBJECT object = MakeTempModelObject(header, pose);
  const ClothServices* cloth = clothServices_;
  const uint8_t* record = item + sizeof(ModelObjectItemHeader);
  // The binding the cloth workers read stays in this side until Flip has
  // seen every job it handed out finish.
  const ModelObjectItemHeader* binding = reinterpret_cast<const ModelObjectItemHeader*>(item);

// A null table or entry skips the call, and its arguments are then not read either. It expands to
// a bare if, so an else placed right after a use would bind to it.
#define HXGL_MOC_CALL(member, ...) \
  if (ops != nullptr && ops->member != nullptr) ops->member(__VA_ARGS__)

  for (uint32_t i = 0; i < commandCount; ++i) {
    const uint8_t command = header.commands[i];
    switch (command) {
      case MOC_BLEND_MOTIONS_MASKED:
        HXGL_MOC_CALL(blendMotionsMasked, &object, ReadArgs<BlendMotionsMaskedArgs>(record));
        break;
      case MOC_BLEND_MOTIONS:
        HXGL_MOC_CALL(blendMotions, &object, ReadArgs<BlendMotionsArgs>(record));
        break;
      case MOC_BLEND_COMPRESSED_MOTIONS:
        HXGL_MOC_CALL(blendCompressedMotions, &object, ReadArgs<BlendCompressedMotionsArgs>(record));
        break;
      case MOC_SAMPLE_TRACK_SET:
        HXGL_MOC_CALL(sampleTrackSet, &object, ReadArgs<SampleTrackSetArgs>(record));
        break;
      case MOC_APPLY_TO_SKELETON:
        HXGL_MOC_CALL(applyToSkeleton, &object, ReadArgs<MotionTimeArgs>(record));
        break;
      case MOC_BUILD_LOCAL_BONE_MATRICES:
        HXGL_MOC_CALL(buildLocalBoneMatrices, &object);
        break;
      case MOC_UPDATE_SKELETON_WORLD:
        HXGL_MOC_CALL(updateSkeletonWorld, &object, ReadArgs<UpdateSkeletonWorldArgs>(record));
        break;
      case MOC_UPDATE_WORLD_THROUGH_ATTACHMENT:
        HXGL_MOC_CALL(updateWorldThroughAttachment, &object, ReadArgs<AttachmentWorldArgs>(record));
        break;
      case MOC_MULTIPLY_BONE_MATRICES:
        HXGL_MOC_CALL(multiplyBoneMatrices, &object, ReadArgs<MultiplyBoneMatricesArgs>(record));
        break;
      case MOC_BUILD_SKIN_PALETTE:
        HXGL_MOC_CALL(buildSkinPalette, &object, ReadArgs<SkinPaletteArgs>(record));
        break;
      case MOC_BUILD_LOCAL_BONE_MATRICES_FROM_POSE:
        HXGL_MOC_CALL(buildLocalBoneMatricesFromPose, &object);
        break;
      case MOC_BUILD_BONE_MATRICES_FROM_POSE_RECORDS:
        HXGL_MOC_CALL(buildBoneMatricesFromPoseRecords, &object);
        break;
      case MOC_CLOTH_STEP: {
        const ClothStepArgs args = ReadArgs<ClothStepArgs>(record);
        // The submit result is not used: a step that cannot be queued is dropped, and as it was
        // not counted, Flip does not wait for it.
        if (cloth != nullptr && cloth->submit != nullptr && cloth_ != nullptr) {
          cloth->submit(cloth_, &pendingClothJobs_, args.clothSet, args.timeStep, binding, nullptr);
        }
        break;
      }
      case MOC_CLOTH_STEP_SKINNED: {
        const ClothStepSkinnedArgs args = ReadArgs<ClothStepSkinnedArgs>(record);
        if (cloth != nullptr && cloth->submit != nullptr && cloth_ != nullptr) {
          // Unlike the plain step, this one passes a skinning record, so the palette is rebuilt
          // once the cloth has been stepped.
          cloth->submit(cloth_, &pendingClothJobs_, args.clothSet, args.timeStep, binding,
                        args.skinningRecord);
        }
        break;
      }
      case MOC_CLOTH_SET_BEGIN_UPDATE:
        // Called directly on this thread without going through the cloth channel, so cloth_ is not
        // tested.
        if (cloth != nullptr && cloth->requestReset != nullptr) {
          cloth->requestReset(ReadArgs<ClothSetArgs>(record).clothSet);
        }
        break;
      case MOC_SKELETON_OVERRIDES:
        HXGL_MOC_CALL(applySkeletonOverrides, &object, ReadArgs<OverrideTableArgs>(record));
        break;
      case MOC_BONE_CONSTRAINTS:
        HXGL_MOC_CALL(applyBoneConstraints, &object, ReadArgs<BoneConstraintArgs>(record));
        break;
      case MOC_POSE_COPY:
      case MOC_POSE_COPY_2: {
        const PoseCopyArgs args = ReadArgs<PoseCopyArgs>(record);
        if (args.buffer == nullptr) break;
        // Covers just the bones this skeleton has, so args.buffer needs room for boneCount *
        // kModelObjectPoseBoneBytes bytes. A nonzero direction saves the pose to the buffer; zero
        // loads it from there.
        const uint32_t bytes = boneCount * kModelObjectPoseBoneBytes;
        if (args.direction != 0) {
          std::memcpy(args.buffer, pose, bytes);
        } else {
          std::memcpy(pose, args.buffer, bytes);
        }
        break;
      }
      case MOC_POSE_BLEND_MASKED:
        HXGL_MOC_CALL(poseBlendMasked, &object, ReadArgs<PoseBlendMaskedArgs>(record));
        break;
      case MOC_POSE_BLEND:
        HXGL_MOC_CALL(poseBlend, &object, ReadArgs<PoseBlendArgs>(record));
        break;
      case MOC_POSE_APPLY_COMPRESSED:
        HXGL_MOC_CALL(poseApplyCompressed, &object, ReadArgs<CompressedWeightArgs>(record));
        break;
      case MOC_POSE_APPLY_COMPRESSED_MASKED:
        HXGL_MOC_CALL(poseApplyCompressedMasked, &object, ReadArgs<CompressedMaskedArgs>(record));
        break;
      case MOC_POSE_SAMPLE_TRACK_SET:
        HXGL_MOC_CALL(poseSampleTrackSet, &object, ReadArgs<SampleTrackSetArgs>(record));
        break;
      case MOC_POSE_APPLY_MOTION:
        HXGL_MOC_CALL(poseApplyMotion, &object, ReadArgs<MotionTimeArgs>(record));
        break;
      case MOC_POSE_RESET_TO_BIND:
        HXGL_MOC_CALL(poseResetToBind, &object);
        break;
      case MOC_POSE_OVERRIDES:
        HXGL_MOC_CALL(poseOverrides, &object, ReadArgs<OverrideTableArgs>(record));
        break;
      case MOC_POSE_BLEND_COMPRESSED:
        HXGL_MOC_CALL(poseBlendCompressed, &object, ReadArgs<CompressedWeightArgs>(record));
        break;
      case MOC_POSE_APPLY_COMPRESSED_AT:
        HXGL_MOC_CALL(poseApplyCompressedAt, &object, ReadArgs<MotionTimeArgs>(record));
        break;
      case MOC_POSE_NORMALISE_ROTATIONS:
        HXGL_MOC_CALL(poseNormaliseRotations, &object);
        break;
      default:
        break;  // no command: nothing runs and no record follows
    }
    // Moves on even when the command was skipped, by the same padded size AppendItem used. If the
    // two sizes differed, every later command would read the wrong bytes.
    record += ModelObjectRecordSize(command);
  }
#undef HXGL_MOC_CALL
  return size;
}

// ------------------------------------------------------------- shutdown ---

void CModelObjectChannel::Destroy() {
  ModelObjectControlBlock& control = *control_;
  // Items appended since the last Flip are dropped here, while those already handed over still
  // run, because Flip waits for them. Flip then finds no items on the new side and leaves the
  // event unset.
  writeBuffer_->used = 0;
  StoreCount(*writeBuffer_, 0);
  Flip();
  // The side now read is empty: the woken worker finds nothing and ends.
  ModelObjectBufferHeader& read = control.headers[pf::os::Load(control.readSide)];
  read.used = 0;
  StoreCount(read, 0);
  // Sets the event itself, so the worker wakes to a count of zero, returns and is waited for.
  JoinAndRelease(&control.thread);
  // Released after the join, because the worker submits to cloth_ while it runs items.
  ReleaseAndClear(&cloth_);
  // Copied to a local because the member is gone once the destructor has run. The control block is
  // the start of the single allocation, so freeing it also frees the sides and this object.
  IMemoryAllocator* allocator = allocator_;
  this->~CModelObjectChannel();
  allocator->Free(&control);
}

}  // namespace hxgl
