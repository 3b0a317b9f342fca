#pragma once
// The per-frame render slots of the stage models: for each model, frame
// buffer and slot kind five slots of multi-buffered render resources,
// which the stage begins before a frame fills them and commits when the
// frame buffer is handed over (stage_render_handover.h).

#include <cstdint>

namespace hxgl {
class IMultiBufferedRenderResource;
}  // namespace hxgl

// Per stage model: for each of the three frame buffers and three slot
// kinds, five slots, each a few multi-buffered render resources.
inline constexpr int32_t kStageModelSlotBuffers = 3;
inline constexpr int32_t kStageModelSlotKinds = 3;
inline constexpr int32_t kStageModelSlotsPerKind = 5;
inline constexpr int32_t kStageModelSlotResources = 4;

struct StageModelSlotChain;

struct StageModelSlot {
  uint8_t disabled = 0;  // the slot is not used by this model
  uint8_t busy = 0;      // the drawing thread still reads it
  uint8_t begun = 0;     // prepared for the frame being filled
  // The chain of slots in use the slot is linked into (null: none).
  StageModelSlotChain* owner = nullptr;
  StageModelSlot* next = nullptr;
  hxgl::IMultiBufferedRenderResource* resources[kStageModelSlotResources] = {};
};

// An owner's singly linked chain of slots in use.
struct StageModelSlotChain {
  StageModelSlot* head = nullptr;
};

struct StageModelSlotTable {
  StageModelSlot slots[kStageModelSlotBuffers][kStageModelSlotKinds][kStageModelSlotsPerKind];
  // The slot of the table the frame being filled writes next (null once
  // the slots are begun anew).
  StageModelSlot* current = nullptr;
};

// The slot tables of a model set's stage models, one per model (the
// model set's; null until the set's models have slots).
struct StageModelSlotTables {
  StageModelSlotTable* tables = nullptr;
  int32_t count = 0;
};

