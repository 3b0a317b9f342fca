/*
 * Picks one of the active gimmick set's event queues by the render queue's write index, or block 0
 * while there is no render queue.
 */
#include "game/stage/stage_gimmick_events.h"

#include "game/render/frame/render_queue.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_root.h"

StageGimmickEventQueue* GetFrameGimmickEventQueue() {
  StageGimmickSet* set = GetCurStageSetSlot7();
  if (set == nullptr) return nullptr;
  const RenderQueue* queue = GetRenderQueue();
  const uint32_t block = queue != nullptr ? queue->GetWriteIndex() % kGimmickEventBlocks : 0u;
  return &set->events[block];
}
