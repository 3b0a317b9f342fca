// Sections: the engine list, the commands, bone operations, flush and kick,
// the model code's direct appends.

#include "game/actor/skeleton/skeleton_command_queue.h"

#include <cstring>

#include "engine/core/threads/model_object_channel.h"
#include "engine/physics/cloth/cloth_set.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/actor/skeleton/bone_operation_list.h"

// ------------------------------------------------------ the engine list ---

bool OpenSkeletonChunk(SkeletonEngineList* list, const SkeletonModelBinding* model) {
  return CommandBufferAppendBatch(list, model);
}

// Writes the opcode and its operand record at the same index, which is how the two stay paired in
// the item. A list that is not open, a full one or an oversized operand is refused with nothing
// changed.
bool AppendSkeletonOpcode(SkeletonEngineList* list, uint8_t opcode, const void* operand, size_t bytes) {
  if (!list->open || list->opcodeCount >= hxgl::kModelObjectItemCommands) return false;
  if (bytes > SkeletonEngineList::kOperandBytes) return false;
  uint8_t* record = list->operands[list->opcodeCount];
  // The slot may still hold a record of an earlier item, so the whole of it is cleared before a
  // shorter operand goes in.
  std::memset(record, 0, SkeletonEngineList::kOperandBytes);
  if (operand != nullptr) std::memcpy(record, operand, bytes);
  list->header.commands[list->opcodeCount] = opcode;
  ++list->opcodeCount;
  return true;
}

bool CloseSkeletonChunk(SkeletonEngineList* list) {
  if (!list->open) return false;
  // Closed and emptied of cloth sets before anything can fail, so the list can be opened again
  // even when the item is refused.
  list->open = false;
  const uint32_t sets = list->clothSetCount;
  list->clothSetCount = 0;
  // An item without opcodes is a success with nothing sent; one with opcodes but no channel is a
  // failure.
  if (list->opcodeCount == 0 || list->channel == nullptr) return list->opcodeCount == 0;
  const void* records[hxgl::kModelObjectItemCommands] = {};
  for (uint32_t i = 0; i < list->opcodeCount; ++i) records[i] = list->operands[i];
  // The cloth sets are started only after the channel accepted the item, since a refused item
  // never brings them to the worker.
  if (!list->channel->AppendItem(list->header, records)) return false;
  // The worker steps each set with the item's skeleton index as its
  // variation; the capture must skip the same objects.
  for (uint32_t i = 0; i < sets; ++i) list->clothSets[i]->StartStep(list->header.skeletonIndex);
  return true;
}

// ----------------------------------------------------------- the commands ---

namespace {

const void* MotionDataOf(const ActorMotionData* motion) { return motion != nullptr ? motion->data : nullptr; }

// The palette command's record, also what the skinned cloth step rebuilds:
// the model's palette and its two mode bytes (all zero without a model).
hxgl::SkinPaletteArgs PaletteArgsOf(const SkeletonModelBinding* model) {
  if (model == nullptr) return hxgl::SkinPaletteArgs{};
  return hxgl::SkinPaletteArgs{model->palette, model->paletteModeB, model->paletteModeA};
}

// Notes a set whose step the open item carries (at most one per opcode).
void NoteClothSet(SkeletonEngineList* list, hxgl::ClothSet* clothSet) {
  if (clothSet != nullptr && list->clothSetCount < hxgl::kModelObjectItemCommands) {
    list->clothSets[list->clothSetCount++] = clothSet;
  }
}

// The result is not passed on, so callers rely on the room FlushSkeletonCommands makes before
// Enqueue, or test it themselves as CommandBufferAppendClothAndPalette does.
template <typename Args>
void AppendRecord(SkeletonEngineList* list, uint8_t opcode, const Args& args) {
  AppendSkeletonOpcode(list, opcode, &args, sizeof(args));
}

}  // namespace

const uint8_t kDefaultBoneInterpolationTable[112] = {
    3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Appends the plain world update, or the one through attachments when a scale table is set. Like
// the other Enqueue methods it returns the address just past itself, which lets the flush walk
// commands of different sizes packed in one buffer.
uint8_t* CActMocOpEnqCalcHierarchy::Enqueue(SkeletonEngineList* list) {
  const SkeletonModelBinding* model = list->model;
  const uint8_t mode = model != nullptr ? model->hierarchyMode : 0;
  // A model hanging on another model's node follows that node, not its root.
  const void* matrix = model != nullptr && model->parentNodeMatrix != nullptr ? model->parentNodeMatrix : rootMatrix;
  if (scaleTable == nullptr) {
    AppendRecord(list, hxgl::MOC_UPDATE_SKELETON_WORLD, hxgl::UpdateSkeletonWorldArgs{mode, matrix});
  } else {
    AppendRecord(list, hxgl::MOC_UPDATE_WORLD_THROUGH_ATTACHMENT, hxgl::AttachmentWorldArgs{mode, matrix, scaleTable});
  }
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqCalcDrawMatrixPalette::Enqueue(SkeletonEngineList* list) {
  AppendRecord(list, hxgl::MOC_BUILD_SKIN_PALETTE, PaletteArgsOf(list->model));
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqApplySkeleton::Enqueue(SkeletonEngineList* list) {
  AppendSkeletonOpcode(list, hxgl::MOC_BUILD_LOCAL_BONE_MATRICES_FROM_POSE, nullptr, 0);
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqEnqSimulateCloth::Enqueue(SkeletonEngineList* list) {
  // Shares the direct append so that the set is noted on the item and CloseSkeletonChunk can start
  // its step.
  CommandBufferAppendClothStep(list, clothSet, timeStep);
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqEnqSimulateClothAndCalcDrawMatrixPalette::Enqueue(SkeletonEngineList* list) {
  CommandBufferAppendClothAndPalette(list, clothSet, timeStep);
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqCalcDrawBlendingPalette::Enqueue(SkeletonEngineList* list) {
  // May append nothing when the model lacks what the constraints need; the walk to the next
  // command goes on regardless.
  CommandBufferAppendValue(list);
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonSave::Enqueue(SkeletonEngineList* list) {
  // The leading 1 copies the pose out to the buffer; the 0 in the Load command brings it back.
  AppendRecord(list, hxgl::MOC_POSE_COPY, hxgl::PoseCopyArgs{1, saveBuffer});
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonLoad::Enqueue(SkeletonEngineList* list) {
  AppendRecord(list, hxgl::MOC_POSE_COPY, hxgl::PoseCopyArgs{0, saveBuffer});
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonApplyLinearInterpolateMotion::Enqueue(SkeletonEngineList* list) {
  AppendRecord(list, hxgl::MOC_POSE_APPLY_COMPRESSED, hxgl::CompressedWeightArgs{MotionDataOf(motion), time, weight});
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp::Enqueue(SkeletonEngineList* list) {
  AppendRecord(list, hxgl::MOC_POSE_APPLY_COMPRESSED_MASKED,
               hxgl::CompressedMaskedArgs{MotionDataOf(motion), operationTable, time, weight});
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonApplyMotion::Enqueue(SkeletonEngineList* list) {
  AppendRecord(list, hxgl::MOC_POSE_APPLY_MOTION, hxgl::MotionTimeArgs{MotionDataOf(motion), time});
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonApplyDefaultMotion::Enqueue(SkeletonEngineList* list) {
  AppendSkeletonOpcode(list, hxgl::MOC_POSE_RESET_TO_BIND, nullptr, 0);
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

uint8_t* CActMocOpEnqSkeletonApplyBoneOperationList::Enqueue(SkeletonEngineList* list) {
  // The record carries only the count and the address, so the operations themselves must outlive
  // the flush.
  AppendRecord(list, hxgl::MOC_POSE_OVERRIDES, hxgl::OverrideTableArgs{static_cast<int32_t>(count), operations});
  return reinterpret_cast<uint8_t*>(this) + Stride();
}

// -------------------------------------------------------- bone operations ---

void QueueBoneOperations(SkeletonCommandContext* context, ActorBoneOpList* list) {
  if (list->count != list->handed) {
    // With count 5 and handed 2, three entries starting at entry 2 are recorded; count then
    // becomes 6 and the next append lands in entry 6.
    RecordSkeletonCommand<CActMocOpEnqSkeletonApplyBoneOperationList>(context, &list->entries[list->handed],
                                                                      list->count - list->handed);
  }
  // The handed entries stay untouched until the worker has read them;
  // new entries start on an even index.
  if ((list->count & 1u) != 0 && list->count < kBoneOpCapacity) ++list->count;
  // Taken after the rounding, so a padding entry counts as handed and is never queued.
  list->handed = list->count;
}

// ------------------------------------------------------------ flush, kick ---

void FlushSkeletonCommands(SkeletonCommandContext* context) {
  // Nothing recorded: the model binding is left in place, unlike at the end of a full flush.
  if (context->commandCount == 0) {
    context->used = 0;
    return;
  }
  const int32_t index = context->currentList;
  const bool valid = index >= 0 && index < kModelChannelLimit;
  SkeletonEngineList list;
  list.channel = valid ? context->channels[index] : nullptr;
  void* save = valid ? context->saveBuffers[index] : nullptr;

  // The opcodes still to come decide whether the item needs a Save.
  uint32_t remaining = 0;
  // First pass: sums the upper bounds without enqueuing or destroying anything, stepping by each
  // command's own size.
  uint8_t* walk = context->buffer;
  for (uint32_t i = 0; i < context->commandCount; ++i) {
    CActMocOpBase* command = reinterpret_cast<CActMocOpBase*>(walk);
    remaining += command->OpcodeBound();
    walk += command->Stride();
  }

  OpenSkeletonChunk(&list, context->model);
  uint8_t* next = context->buffer;
  // Once the channel refuses an item, the rest of this model's commands are
  // dropped: a later item would load a pose the refused one never saved.
  bool refused = false;
  for (uint32_t i = 0; i < context->commandCount; ++i) {
    CActMocOpBase* command = reinterpret_cast<CActMocOpBase*>(next);
    const uint32_t bound = command->OpcodeBound();
    // Splits only when the rest cannot all fit and this command would leave no slot for the Save.
    // If the limit were 32, with 30 opcodes in the item and 5 to come, a command of one still goes
    // in (30 + 1 + 1 = 32); the next finds 31 + 1 + 1 = 33 and splits.
    if (!refused && list.opcodeCount + remaining > hxgl::kModelObjectItemCommands &&
        list.opcodeCount + bound + 1 > hxgl::kModelObjectItemCommands) {
      // The Save has to be the last opcode of the closing item and the Load the first of the next,
      // so the pose carries over between them.
      CActMocOpEnqSkeletonSave(save).Enqueue(&list);
      if (CloseSkeletonChunk(&list)) {
        OpenSkeletonChunk(&list, context->model);
        CActMocOpEnqSkeletonLoad(save).Enqueue(&list);
      } else {
        refused = true;
      }
    }
    // The next address must be taken before the destructor below runs. Refused commands are
    // stepped over, yet still destroyed.
    next = refused ? next + command->Stride() : command->Enqueue(&list);
    // The commands live in the context's raw buffer, so they are destroyed in place and no memory
    // is released.
    command->~CActMocOpBase();
    // Subtracts the bound, not the opcodes really appended, to stay in step with the first pass.
    remaining -= bound;
  }
  if (!refused) CloseSkeletonChunk(&list);
  // The binding lasts for one flush; commands recorded later without a new one are enqueued with
  // no model.
  context->model = nullptr;
  context->commandCount = 0;
  context->used = 0;
}

void KickSkeletonCommandLists(SkeletonCommandContext* context) {
  // Flips each channel in use. Commands still waiting in the context buffer are not in a channel
  // yet, so the flush has to come first.
  for (int32_t i = 0; i < context->loads.count && i < kModelChannelLimit; ++i) {
    if (context->channels[i] != nullptr) context->channels[i]->Flip();
  }
}

// -------------------------------------------- the model code's direct appends ---

bool CommandBufferAppendBatch(SkeletonEngineList* list, const SkeletonModelBinding* model) {
  // Reopening would reset the opcode count and lose what the open item has collected.
  if (list->open) return false;
  if (list->channel != nullptr) {
    const hxgl::ModelObjectBufferHeader* side = list->channel->GetWriteBuffer();
    // The first comparison keeps the subtraction from wrapping. Only room for the header is
    // checked here; AppendItem can still refuse the finished item.
    if (side == nullptr || side->used > side->capacity ||
        side->capacity - side->used < sizeof(hxgl::ModelObjectItemHeader)) {
      return false;
    }
  }
  list->model = model;
  list->header = model != nullptr ? model->header : hxgl::ModelObjectItemHeader{};
  // The copied header keeps the model's other fields, such as the skeleton index, but its opcodes
  // must start out empty.
  std::memset(list->header.commands, 0, sizeof(list->header.commands));
  list->opcodeCount = 0;
  list->clothSetCount = 0;
  list->open = true;
  return true;
}

bool CommandBufferAppendValue(SkeletonEngineList* list) {
  const SkeletonModelBinding* model = list->model;
  if (model == nullptr || model->attachmentBlock == nullptr || model->blendPalette == nullptr) return false;
  // A blend that depends on a parent is left out while the model hangs on no node.
  if (model->blendNeedsParent && model->parentNodeMatrix == nullptr) return false;
  const hxgl::BoneConstraintArgs args{model->attachmentBlock, model->blendPalette};
  return AppendSkeletonOpcode(list, hxgl::MOC_BONE_CONSTRAINTS, &args, sizeof(args));
}

bool CommandBufferAppendClothStep(SkeletonEngineList* list, hxgl::ClothSet* clothSet, float dt) {
  const hxgl::ClothStepArgs args{clothSet, dt};
  // The set is noted only once its opcode is in the item, so closing never starts a step the item
  // does not carry.
  if (!AppendSkeletonOpcode(list, hxgl::MOC_CLOTH_STEP, &args, sizeof(args))) return false;
  NoteClothSet(list, clothSet);
  return true;
}

bool CommandBufferAppendClothAndPalette(SkeletonEngineList* list, hxgl::ClothSet* clothSet, float dt) {
  const bool writesBones = clothSet != nullptr && clothSet->ponytailCount + clothSet->skinnedCount > 0;
  const hxgl::SkinPaletteArgs palette = PaletteArgsOf(list->model);
  // The worker hands the skinned step's record to the palette rebuild as
  // its target, so only a real palette may go there; without one the
  // palette command takes the model as it does on its own.
  if (writesBones && palette.paletteTarget != nullptr) {
    // Packs the two mode bytes into one word, option A lowest: A = 1 and B = 2 give 0x0201.
    const uint32_t modes = palette.optionA | (uint32_t{palette.optionB} << 8);
    const hxgl::ClothStepSkinnedArgs args{palette.paletteTarget, modes, clothSet, dt};
    if (!AppendSkeletonOpcode(list, hxgl::MOC_CLOTH_STEP_SKINNED, &args, sizeof(args))) return false;
    NoteClothSet(list, clothSet);
    return true;
  }
  // Both slots are checked up front, so the item gets the cloth step together with its palette
  // rebuild or neither of them.
  if (!list->open || list->opcodeCount + 2 > hxgl::kModelObjectItemCommands) return false;
  // The step goes in ahead of the palette command, and with two slots assured neither append can
  // fail for lack of room.
  CommandBufferAppendClothStep(list, clothSet, dt);
  AppendRecord(list, hxgl::MOC_BUILD_SKIN_PALETTE, palette);
  return true;
}
