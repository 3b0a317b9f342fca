#include "game/render/frame/frame_submission.h"

#include <cstring>

bool IsFrameViewShown(const FrameCameraSlots& slots, uint32_t view) {
  if (view >= kRenderQueueViews) return false;
  if (view == 1 && !IsSecondViewShown(slots.secondView, slots.slots[0].solo)) return false;
  const bool solo = slots.slots[0].solo != 0 || slots.slots[1].solo != 0;
  return !solo || slots.slots[view].solo != 0;
}

void RecordFrameViewport(RenderQueue* queue, uint32_t view, const FrameCameraSlot& slot) {
  if (queue == nullptr) return;
  queue->AppendViewport(view, slot.x, slot.y, slot.width, slot.height, 0.0f, 1.0f);
}

void CopyCamerasToFrameBlock(uint32_t counter, RenderQueue* queue, const FrameCameraSlots& slots) {
  if (queue == nullptr) return;
  const hxgl::CCamera* cameras[kRenderQueueViews] = {slots.slots[0].camera, nullptr};
  if (IsSecondViewShown(slots.secondView, slots.slots[0].solo)) cameras[1] = slots.slots[1].camera;
  queue->CaptureCameras(counter, cameras);
  FrameLightBlock* block = GetFrameLightBlock(counter);
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    if (cameras[view] == nullptr) continue;
    if (const ViewLightRecord* records = slots.slots[view].lightRecords) {
      std::memcpy(block->viewLightRecords[view], records, sizeof(block->viewLightRecords[view]));
    }
    float* first = block->lightParams[view].ambient;
    first[0] = 2.0f;
    first[1] = 2.0f;
    first[2] = 2.0f;
    first[3] = 0.0f;
  }
  queue->CaptureFullHeight(counter, slots.slots[0].solo != 0 || slots.slots[1].solo != 0 ? 1 : 0);
}

void CommitFrameCommands(RenderQueue* queue) {
  if (queue != nullptr) queue->CaptureOverlay();
}

bool PublishFrameBlock(RenderQueue* queue, const ModeSnapshot& clear) {
  if (queue == nullptr || queue->GetIndices().frameOpen == 0) return false;
  queue->EndFrameBuffer(&clear);
  return true;
}

bool PublishFrameBlockWithCameras(RenderQueue* queue, const FrameCameraSlots* slots, bool commitOverlay,
                                  const ModeSnapshot& clear) {
  if (queue == nullptr || queue->GetIndices().frameOpen == 0) return false;
  if (slots != nullptr) CopyCamerasToFrameBlock(queue->GetWriteIndex(), queue, *slots);
  if (commitOverlay) CommitFrameCommands(queue);
  return PublishFrameBlock(queue, clear);
}
