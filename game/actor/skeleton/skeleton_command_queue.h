#pragma once
// The skeleton command queue: the model, motion and modifier code records
// small command objects for the skeleton work of one model object into the
// frame's command buffer; the flush translates them, in order, into items
// of the model object's command channel, where a worker runs them.
//
// Sections: the model binding, the engine list, the commands, recording,
// bone operations, flush and kick, the model code's direct appends.
//
// An item carries at most eight opcode bytes. A model object with more
// work is split into several items of the same channel; the skeleton state
// is saved at the end of one item and loaded at the start of the next, so
// the worker runs them as one sequence. The split counts opcode bytes, not
// commands: a command may write two opcodes (cloth and palette) or none
// (a palette of a model that cannot blend).

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/core/threads/model_object_item.h"
#include "game/actor/skeleton/model_channel_loads.h"

namespace hxgl {
class CModelObjectChannel;
struct ClothSet;
}
struct ActorMotionData;
struct ActorBoneOpDescriptor;
struct ActorBoneOpList;
struct ActorSkeleton;

// ------------------------------------------------------ the model binding ---

// What the commands read of the model object whose work is recorded: the
// item header that names it to the worker (model instance, attachment and
// its node, skeleton index, extra index), and the values of its hierarchy
// and palettes. The model module fills it from its model object and keeps
// it alive until the flush.
struct SkeletonModelBinding {
  hxgl::ModelObjectItemHeader header{};  // its command bytes are ignored
  uint8_t hierarchyMode = 0;
  const void* parentNodeMatrix = nullptr;  // set when the object hangs on another model's node
  void* palette = nullptr;
  uint8_t paletteModeA = 0;
  uint8_t paletteModeB = 0;
  const void* attachmentBlock = nullptr;   // null: the object cannot blend
  const void* blendPalette = nullptr;      // null: the model data has no (or empty) blend data
  bool blendNeedsParent = false;           // the blend data reads the parent's node (its flag bit 0)
};

// ------------------------------------------------------ the engine list ---

// One item being built for a channel: the opcodes so far and their
// operand records, and the cloth sets whose steps the item carries (their
// steps start only once the channel has taken the item).
struct SkeletonEngineList {
  static constexpr uint32_t kOperandBytes = 32;
  hxgl::CModelObjectChannel* channel = nullptr;
  const SkeletonModelBinding* model = nullptr;
  hxgl::ModelObjectItemHeader header{};
  uint32_t opcodeCount = 0;
  bool open = false;
  alignas(8) uint8_t operands[hxgl::kModelObjectItemCommands][kOperandBytes] = {};
  hxgl::ClothSet* clothSets[hxgl::kModelObjectItemCommands] = {};
  uint32_t clothSetCount = 0;
};

// Starts an item for `model` (CommandBufferAppendBatch); false, the list
// unchanged, when one is still open or the channel has no room left for
// another item header.
bool OpenSkeletonChunk(SkeletonEngineList* list, const SkeletonModelBinding* model);
// Adds an opcode and its operand record (null for none); false, nothing
// added, when the item is closed or already holds eight opcodes.
bool AppendSkeletonOpcode(SkeletonEngineList* list, uint8_t opcode, const void* operand, size_t bytes);
// Hands the item to the channel (an empty item is not handed); false when
// there is no channel or it refuses the item, which leaves the channel as
// it was. Once the channel holds the item, each cloth set it steps starts
// its step (publish, capture) for the variation the worker will step: the
// worker cannot see the item before the channel's Flip, and a refused item
// captures nothing, so captures and steps stay one to one.
bool CloseSkeletonChunk(SkeletonEngineList* list);

// ----------------------------------------------------------- the commands ---

// The command records lie back to back in the buffer; each Enqueue writes
// the command's opcodes and returns the address of the next command.
class CActMocOpBase {
 public:
  virtual ~CActMocOpBase() = default;
  virtual uint8_t* Enqueue(SkeletonEngineList* list) = 0;
  // The most opcodes Enqueue can write, for splitting the items.
  virtual uint32_t OpcodeBound() const { return 1; }
  // Bytes the command takes in the buffer.
  virtual size_t Stride() const = 0;
};

// Every command's size in the buffer: its own size rounded to the buffer's
// alignment, so the next one starts aligned.
inline constexpr size_t kSkeletonCommandAlign = alignof(std::max_align_t);
template <typename T>
constexpr size_t SkeletonCommandStride() {
  return (sizeof(T) + kSkeletonCommandAlign - 1) & ~(kSkeletonCommandAlign - 1);
}

#define ACT_MOC_OP_STRIDE(Type) \
  size_t Stride() const override { return SkeletonCommandStride<Type>(); }

class CActMocOpEnqCalcHierarchy : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqCalcHierarchy)
  CActMocOpEnqCalcHierarchy(const void* root, const void* scale) : rootMatrix(root), scaleTable(scale) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  const void* rootMatrix;
  const void* scaleTable;
};

class CActMocOpEnqCalcDrawMatrixPalette : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqCalcDrawMatrixPalette)
  uint8_t* Enqueue(SkeletonEngineList* list) override;
};

class CActMocOpEnqApplySkeleton : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqApplySkeleton)
  uint8_t* Enqueue(SkeletonEngineList* list) override;
};

class CActMocOpEnqEnqSimulateCloth : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqEnqSimulateCloth)
  CActMocOpEnqEnqSimulateCloth(hxgl::ClothSet* cloth, float dt) : clothSet(cloth), timeStep(dt) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  hxgl::ClothSet* clothSet;
  float timeStep;
};

class CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette)
  CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette(hxgl::ClothSet* cloth, float dt)
      : clothSet(cloth), timeStep(dt) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  uint32_t OpcodeBound() const override { return 2; }
  hxgl::ClothSet* clothSet;
  float timeStep;
};

class CActMocOpEnqCalcDrawBlendingPalette : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqCalcDrawBlendingPalette)
  uint8_t* Enqueue(SkeletonEngineList* list) override;
};

class CActMocOpEnqSkeletonSave : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonSave)
  explicit CActMocOpEnqSkeletonSave(void* buffer) : saveBuffer(buffer) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  void* saveBuffer;
};

class CActMocOpEnqSkeletonLoad : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonLoad)
  explicit CActMocOpEnqSkeletonLoad(void* buffer) : saveBuffer(buffer) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  void* saveBuffer;
};

class CActMocOpEnqSkeletonApplyLinearInterpolateMotion : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonApplyLinearInterpolateMotion)
  CActMocOpEnqSkeletonApplyLinearInterpolateMotion(const ActorSkeleton* tag, const ActorMotionData* m, float t,
                                                   float w)
      : skeleton(tag), motion(m), time(t), weight(w) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  const ActorSkeleton* skeleton;  // kept with the command, not handed on
  const ActorMotionData* motion;
  float time;
  float weight;
};

class CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp)
  CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp(const ActorSkeleton* tag, const uint8_t* table,
                                                     const ActorMotionData* m, float t, float w)
      : skeleton(tag), operationTable(table), motion(m), time(t), weight(w) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  const ActorSkeleton* skeleton;
  const uint8_t* operationTable;
  const ActorMotionData* motion;
  float time;
  float weight;
};

class CActMocOpEnqSkeletonApplyMotion : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonApplyMotion)
  CActMocOpEnqSkeletonApplyMotion(const ActorSkeleton* tag, const ActorMotionData* m, float t)
      : skeleton(tag), motion(m), time(t) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  const ActorSkeleton* skeleton;
  const ActorMotionData* motion;
  float time;
};

class CActMocOpEnqSkeletonApplyDefaultMotion : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonApplyDefaultMotion)
  uint8_t* Enqueue(SkeletonEngineList* list) override;
};

class CActMocOpEnqSkeletonApplyBoneOperationList : public CActMocOpBase {
 public:
  ACT_MOC_OP_STRIDE(CActMocOpEnqSkeletonApplyBoneOperationList)
  CActMocOpEnqSkeletonApplyBoneOperationList(const ActorBoneOpDescriptor* first, uint32_t n)
      : operations(first), count(n) {}
  uint8_t* Enqueue(SkeletonEngineList* list) override;
  const ActorBoneOpDescriptor* operations;
  uint32_t count;
};

// The per-bone selector table of the weighted motion commands: the root
// and the body bones blend (3), bone 1 is sampled (2), bones 80-111 keep
// what they have (0).
extern const uint8_t kDefaultBoneInterpolationTable[112];

// -------------------------------------------------------------- recording ---

// The command context of the actor manager: the channels, their save
// buffers and loads, the model object being recorded and the command
// buffer. The model scheduler's context extends it.
struct SkeletonCommandContext {
  hxgl::CModelObjectChannel* channels[kModelChannelLimit] = {};
  void* saveBuffers[kModelChannelLimit] = {};  // one pose save area per channel
  ModelChannelLoads loads;
  uint32_t commandCount = 0;
  int32_t currentList = 0;  // the channel that receives the next flush
  const SkeletonModelBinding* model = nullptr;
  uint8_t modelSet = 0;  // 1 while a model module records
  uint8_t* buffer = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
};

// Constructs a command at the end of the buffer; false, nothing recorded
// or counted, when it does not fit.
template <typename Command, typename... Args>
bool RecordSkeletonCommand(SkeletonCommandContext* context, Args&&... args) {
  constexpr size_t stride = SkeletonCommandStride<Command>();
  if (context->buffer == nullptr || context->used > context->capacity ||
      stride > context->capacity - context->used) {
    return false;
  }
  new (context->buffer + context->used) Command(static_cast<Args&&>(args)...);
  context->used += static_cast<uint32_t>(stride);
  ++context->commandCount;
  return true;
}

// -------------------------------------------------------- bone operations ---

// Records the list's entries not yet handed to the skeleton (nothing when
// there are none); then an odd count is made even and every entry counts
// as handed.
void QueueBoneOperations(SkeletonCommandContext* context, ActorBoneOpList* list);

// ------------------------------------------------------------ flush, kick ---

// Translates every recorded command into items of the current channel,
// splitting them so that no item holds more than eight opcodes, then
// empties the buffer. Nothing when no command is recorded. When the
// channel refuses an item, the commands of that item are lost for the
// frame; the remaining ones are still tried.
void FlushSkeletonCommands(SkeletonCommandContext* context);
// Each channel's Flip: waits for its worker, swaps and wakes it.
void KickSkeletonCommandLists(SkeletonCommandContext* context);

// -------------------------------------------- the model code's direct appends ---

// Opens a new item for `model`: the model object's own header with no
// command yet. Nothing is reserved in the channel: this only checks that a
// header still fits, and the channel checks the item's full size when it
// is closed. False, nothing changed, while an item is open or when the
// channel's write side has no room left for a header.
bool CommandBufferAppendBatch(SkeletonEngineList* list, const SkeletonModelBinding* model);
// Appends the model object's value command (17) with the attachment block
// and the blending palette when both exist and, for blend data that reads
// the parent's node, the object hangs on a parent; false otherwise.
bool CommandBufferAppendValue(SkeletonEngineList* list);
// Appends a cloth step (13) and notes the set in the item; the set's step
// (it publishes its last results and captures the pose of every cloth the
// step's variation shows, which the worker's step then reads) starts when
// the channel takes the item (CloseSkeletonChunk).
bool CommandBufferAppendClothStep(SkeletonEngineList* list, hxgl::ClothSet* clothSet, float dt);
// A set with ponytails or skinned cloths writes bones into the palette
// during its step, so the palette is rebuilt after the step: the skinned
// cloth step (14) carrying the model's palette and the mode bytes of the
// palette command (10). Any other set, or a model without a palette to
// rebuild: the cloth step (13) then the palette (10), both or nothing. The
// set's step starts as for the plain cloth step.
bool CommandBufferAppendClothAndPalette(SkeletonEngineList* list, hxgl::ClothSet* clothSet, float dt);
