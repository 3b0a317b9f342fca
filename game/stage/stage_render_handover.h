#pragma once
// Small stage operations beside the gimmicks: the wind lookups by a view's
// strength and direction index, the rebuild of a texture set at the
// configured texture quality, and the hand-over of the stage models'
// per-frame render slots between the frame buffers.
//
// Wind tables, indexed by the view's strength index (its preset) modulo 5
// and direction index modulo 9; direction 8 is direction 0 again with the
// word 100:
//
//   direction vectors   (0,0,1) (.7071,0,.7071) (1,0,0) (.7071,0,-.7071)
//                       (0,0,-1) (-.7071,0,-.7071) (-1,0,0)
//                       (-.7071,0,.7071) (0,0,1)
//   direction words     0 x 8, then 100
//   strength A          0, 100, 300, 1000, 1000
//   strength B          0, 0, 0, 0, 90
//   strength C          0, 20, 20, 20, 5

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CDX9TexContext;
class IMemoryAllocator;
}  // namespace hxgl

struct StageWind;
struct StageModelSet;
struct StageObjectGroup;
struct StageInstanceContextTable;
struct StageModelMotionSource;
class CStageModelObject;
struct StageModelSlot;
struct StageModelSlotChain;
struct StageModelSlotTable;

// The table entries for view `view` (0 or 1) of the wind record; a null
// record or another view reads index 0 of each table.
hxgl::S_VECTOR4 GetWindDirection(const StageWind* wind, int32_t view);
int32_t GetWindDirectionWord(const StageWind* wind, int32_t view);
int32_t GetWindStrengthA(const StageWind* wind, int32_t view);
int32_t GetWindStrengthB(const StageWind* wind, int32_t view);
float GetWindStrengthC(const StageWind* wind, int32_t view);

// False when the "GT1G" block's texture count differs from the set's
// (also for a null set or a bad block). Otherwise every texture whose
// width and height (bits 16..19 and 20..23 of its format word) both give
// sizes above 4 is made anew from the block (RecreateTextureInSet) with
// as many top levels dropped as the "Texture" setting's level
// (hxgl::CurrentTextureQuality: 0, 1 or 2); true.
// Textures of 4 x 4 or smaller are never rebuilt.
bool ApplyStageTextureQuality(hxgl::CDX9TexContext* set, const uint8_t* block, uint32_t size);

// ------------------------------------------------------ stage model slots

// Links the slot at the head of `chain` (after unlinking it from the chain
// it was in).
void LinkStageModelSlot(StageModelSlot* slot, StageModelSlotChain* chain);
// Every resource of the slot committed and the slot no longer begun.
void CommitStageModelSlot(StageModelSlot* slot);

// For every model's table of the set (StageModelSet::slots), each of the five slots of `kind` in frame
// buffer `buffer` unlinked from its owner's chain and committed. Nothing
// for a buffer or kind out of range or without tables.
void ReleaseStageModelSlots(int32_t kind, int32_t buffer, StageModelSet* set);
// The table's current slot cleared; then each of the five slots of `kind`
// in frame buffer `buffer`: one that is disabled, busy or already begun is
// not ready; otherwise it is marked begun and its resources prepared in
// order, and a preparation that fails commits the slot (which is then not
// ready). True when all five are ready; false for a buffer or kind out of
// range or without a table.
bool BeginStageModelSlots(int32_t buffer, StageModelSlotTable* table, int32_t kind);

// ------------------------------------------------ instance contexts

// The instance-context tables of one animated stage model, one per placed
// part that shows it.
inline constexpr int32_t kStageModelInstanceContexts = 16;
struct StageModelInstanceList {
  StageInstanceContextTable* contexts[kStageModelInstanceContexts] = {};
  int32_t count = 0;
};

// What a part's instance contexts are made from: the part's model object
// and the frame its motion is bound at, the model with its motion, the
// frames the contexts cover and the allocator they come from.
struct StageInstanceResource {
  CStageModelObject* object = nullptr;
  const StageModelMotionSource* model = nullptr;
  int32_t frame = 0;
  int32_t frames = 0;
  hxgl::IMemoryAllocator* allocator = nullptr;
};

// Gives part `entry` of the group an instance-context table: false when
// the entry is outside the group's entry count, the model's list holds 16
// tables already, the motion cannot be bound (BindStageModelMotion) or no
// table can be allocated (game work tag, 16-aligned) and created
// (CreateInstanceContextTable; the contexts made are released and the
// table freed). Otherwise the table is stored in the entry and appended to
// the model's list; true.
bool AddStageInstanceContext(int32_t entry, StageObjectGroup* group, StageModelInstanceList* model,
                             const StageInstanceResource& resource);
// Every table of the list released and freed through the allocator, the
// list empty. The entries that named them must be cleared by their owner.
void ReleaseStageModelInstanceList(StageModelInstanceList* list, hxgl::IMemoryAllocator* allocator);
