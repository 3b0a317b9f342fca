/*
 * Eases, lays out and queues the corner indicator and the wait cursor for one frame. Both draw
 * functions set the transforms, then the sprites, and push the block last, so a call that returns
 * early queues nothing.
 */
#include "game/ui/frame_indicators.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

void QueueIndicator(FrameIndicator* indicator) {
  // The end pointer is one past closing, so the range relies on FrameIndicator declaring the
  // transform, the sprites and closing in that order.
  PushDrawEntry(&indicator->transform, &indicator->closing + 1, kDrawLayerAll);
}

}  // namespace

void StepIndicatorTransform(FrameIndicator* indicator) {
  if (indicator->state == kUiHidden) return;
  EaseOpenCloseTransforms(&indicator->transform, &indicator->closing, indicator->state, indicator->counter, 0.0f,
                          1.0f);
}

void DrawCornerIndicator(FrameIndicator* indicator) {
  if (indicator->state == kUiHidden) return;
  StepIndicatorTransform(indicator);
  LayoutCornerIndicator(indicator->delay, indicator->sprites, indicator->blink);
  QueueIndicator(indicator);
}

void DrawWaitCursorWindow(FrameIndicator* window) {
  if (window->state == kUiHidden) return;
  StepIndicatorTransform(window);
  if (window->kind != 0 && window->kind != 1) {
    const UiModelViewerState viewer = GetUiServices().modelViewer();
    if (viewer.exists) {
      if (!viewer.loaded) {
        window->delay = 0;
        return;
      }
      if (!viewer.show) return;
      // The call that brings the delay to 45 still returns: at one tick a call from 0, the 46th
      // call is the first to draw.
      if (window->skipDelay == 0 && window->delay < kWaitCursorDelayTicks) {
        window->delay += GetStepTicks();
        return;
      }
    } else if (!TestGameModeFlags(kWaitCursorModeFlag, 0)) {
      window->delay = 0;
      return;
    }
  }
  DrawWaitCursor(window->kind, window->sprites, window->blink);
  QueueIndicator(window);
}
