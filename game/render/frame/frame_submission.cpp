/*
 * Fills the open frame block with what the drawer needs besides the draw lists, then closes it.
 * Both camera copies go through CaptureShownCameras and differ in the light parameter set: one
 * writes fixed first values, the other takes the caller's sources. Copies come before the publish,
 * because the write index names a block that may be written only while its frame is open.
 */
#include "game/render/frame/frame_submission.h"

#include <cstring>

// With slot 0 solo only view 0 is shown. With slot 1 alone solo and the second view enabled, only
// view 1 is; with the second view disabled, neither is.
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

namespace {

// The cameras a capture copies: view 0, and view 1 while the second view
// is shown. Copies them with the full-height byte; answers them.
void CaptureShownCameras(uint32_t counter, RenderQueue* queue, const FrameCameraSlots& slots,
                         const hxgl::CCamera* cameras[kRenderQueueViews]) {
  // View 0's camera is taken whatever the solo bytes say, so with slot 1 alone solo it is still
  // copied, although IsFrameViewShown answers false for view 0.
  cameras[0] = slots.slots[0].camera;
  cameras[1] = IsSecondViewShown(slots.secondView, slots.slots[0].solo) ? slots.slots[1].camera : nullptr;
  // A null entry marks a view to leave out; the loop below and those of both callers skip it by
  // the same array.
  queue->CaptureCameras(counter, cameras);
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    if (cameras[view] == nullptr) continue;
    const FrameCameraSlot& slot = slots.slots[view];
    const float viewport[4] = {slot.x, slot.y, slot.width, slot.height};
    queue->CaptureCameraViewport(counter, view, viewport);
    queue->CaptureCameraAperture(counter, view, slot.aperture);
  }
  queue->CaptureFullHeight(counter, slots.slots[0].solo != 0 || slots.slots[1].solo != 0 ? 1 : 0);
}

void CopyViewLightRecords(FrameLightBlock* block, uint32_t view, const FrameCameraSlot& slot) {
  if (slot.lightRecords == nullptr) return;
  // The size is that of the view's whole row in the block, so the slot must point at three records
  // in a row, 192 bytes.
  std::memcpy(block->viewLightRecords[view], slot.lightRecords, sizeof(block->viewLightRecords[view]));
}

}  // namespace

void CopyCamerasToFrameBlock(uint32_t counter, RenderQueue* queue, const FrameCameraSlots& slots) {
  if (queue == nullptr) return;
  const hxgl::CCamera* cameras[kRenderQueueViews] = {};
  CaptureShownCameras(counter, queue, slots, cameras);
  FrameLightBlock* block = GetFrameLightBlock(counter);
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    if (cameras[view] == nullptr) continue;
    CopyViewLightRecords(block, view, slots.slots[view]);
    // Only these four values are written; the rest of the set keeps what the block held before.
    float* first = block->lightParams[view].ambient;
    first[0] = 2.0f;
    first[1] = 2.0f;
    first[2] = 2.0f;
    first[3] = 0.0f;
  }
}

void CopyFrameStateToFrameBlock(uint32_t counter, RenderQueue* queue, const FrameCameraSlots& slots,
                                const FrameLightParamSources& sources) {
  if (queue == nullptr) return;
  const hxgl::CCamera* cameras[kRenderQueueViews] = {};
  CaptureShownCameras(counter, queue, slots, cameras);
  FrameLightBlock* block = GetFrameLightBlock(counter);
  for (uint32_t view = 0; view < kRenderQueueViews; ++view) {
    if (cameras[view] == nullptr) continue;
    LightParamSet& set = block->lightParams[view];
    if (sources.stageSets[view] != nullptr) LightParamSet::Assign(&set, *sources.stageSets[view]);
    // Comes after the stage set so that the override wins as a whole. With neither source, the set
    // keeps the block's earlier contents apart from the colour rules below.
    if (sources.overrides[view] != nullptr) set = *sources.overrides[view];
    CopyViewLightRecords(block, view, slots.slots[view]);
    // Colour 1 starts at float 4. Its rules run after both copies, which could otherwise overwrite
    // it.
    float* colour1 = &set.lightMapColours[4];
    if (!sources.battleFxExists) {
      colour1[0] = 0.0f;
      colour1[1] = 0.0f;
      colour1[2] = 0.0f;
      colour1[3] = 1.0f;
    }
    // Runs last, so the event colour beats the fixed one, but it covers three floats only: without
    // the battle effects the fourth stays 1.
    if (sources.eventEnvironmentMode == 6 || sources.eventEnvironmentMode == 7) {
      std::memcpy(colour1, sources.eventColour, sizeof(sources.eventColour));
    }
  }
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
  // Tested here as well as in PublishFrameBlock, because the copies below come first and would
  // otherwise write into a block that is no longer open.
  if (queue == nullptr || queue->GetIndices().frameOpen == 0) return false;
  if (slots != nullptr) CopyCamerasToFrameBlock(queue->GetWriteIndex(), queue, *slots);
  if (commitOverlay) CommitFrameCommands(queue);
  return PublishFrameBlock(queue, clear);
}
