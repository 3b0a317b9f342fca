#pragma once
// The render side's steps of a frame's submission (SubmitSceneFrame in the
// shell): what a scene's step writes into the render queue's block W once
// its lists are sorted, and the publish that hands the block to the drawer.
//
// The block's index is the writer's W, which BeginFrameBuffer chose; every
// step but the publish writes block W without the lock, which is safe
// because neither the drawer nor the reader holds W while it is open.

#include <cstdint>

#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"

namespace hxgl {
class CCamera;
}  // namespace hxgl

// One camera slot of the render manager as a submission reads it: the
// slot's camera, its solo byte (set while the view covers the whole render
// height), its viewport in back-buffer pixels, and the light manager's
// three view light records of the view (null: none to copy), and the lens
// aperture the post effects' depth of field passes on (0 while the camera
// view gives none).
struct FrameCameraSlot {
  const hxgl::CCamera* camera = nullptr;
  const ViewLightRecord* lightRecords = nullptr;
  uint8_t solo = 0;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float aperture = 0.0f;
};

// The render manager's two slots and its second-view enable byte.
struct FrameCameraSlots {
  FrameCameraSlot slots[kRenderQueueViews];
  uint8_t secondView = 0;
};

// Whether view `view` (0 or 1) is submitted this frame. View 1 only with
// the second view enabled and slot 0's solo byte clear; while either
// slot's solo byte is set, only a view whose own byte is set.
bool IsFrameViewShown(const FrameCameraSlots& slots, uint32_t view);
// The second view is drawn: enabled, and the first slot does not cover the
// whole render height.
inline bool IsSecondViewShown(uint8_t secondView, uint8_t firstSolo) { return secondView != 0 && firstSolo == 0; }

// Block W's view record: the view count grows by one and viewport entry
// `view` becomes the slot's rectangle truncated toward zero, depths 0 to 1.
void RecordFrameViewport(RenderQueue* queue, uint32_t view, const FrameCameraSlot& slot);

// Copies the shown camera slots into block counter mod 3 (view 0, and view
// 1 while the second view is enabled and slot 0's solo byte is clear), and
// whether either slot's solo byte is set. With each copied camera go the
// view's three light records (when the slot names them) and the first
// four values of the view's light parameter set, (2, 2, 2, 0).
// The frame light sets of the block are the light manager's to write.
void CopyCamerasToFrameBlock(uint32_t counter, RenderQueue* queue, const FrameCameraSlots& slots);

// What the battle's capture puts into each copied view's light parameter
// set instead of the fixed first values: the view's set of the current
// stage set's settings, an event scene's override set (copied whole over
// it), and the light-map colour rules. A null set leaves that step out.
struct FrameLightParamSources {
  const LightParamSet* stageSets[kRenderQueueViews] = {};
  const LightParamSet* overrides[kRenderQueueViews] = {};
  // Without the shared battle effect object the light-map colour 1 is
  // (0, 0, 0, 1).
  bool battleFxExists = false;
  // In the event scene's environment modes 6 and 7 its colour replaces
  // colour 1's r, g and b.
  int32_t eventEnvironmentMode = -1;
  float eventColour[3] = {};
};

// The battle's capture into block counter mod 3: for each view
// CopyCamerasToFrameBlock copies, the camera, then the view's light
// parameter set from `sources` (stage set assigned, override copied
// whole), the view's three light records, and the light-map colour rules.
// The full-height byte as CopyCamerasToFrameBlock.
void CopyFrameStateToFrameBlock(uint32_t counter, RenderQueue* queue, const FrameCameraSlots& slots,
                                const FrameLightParamSources& sources);

// The frame's pending 2D draw-list ranges go into block W's memory as
// copies, and the list is emptied (RenderQueue::CaptureOverlay).
void CommitFrameCommands(RenderQueue* queue);

// Block W's clear record (the game-mode flag words, the screen's one-shot
// byte and the scene word), then, under the queue's lock, the block closed
// and published: not busy, no frame open, and the newest ready block
// unless the block after it is the reader's or the shown one (the reader
// must never catch up with a block being filled). Nothing while no block
// is open: the block before may be published or drawn by then.
// Answers whether a block was closed.
bool PublishFrameBlock(RenderQueue* queue, const ModeSnapshot& clear);
// A scene's close of block W: its camera slots (when it has them) copied
// into block W, the 2D copies taken when asked, then the block published
// with the clear record. Nothing while no block is open.
bool PublishFrameBlockWithCameras(RenderQueue* queue, const FrameCameraSlots* slots, bool commitOverlay,
                                  const ModeSnapshot& clear);
