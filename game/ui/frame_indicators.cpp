#include "game/ui/frame_indicators.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

void QueueIndicator(FrameIndicator* indicator) {
  PushDrawEntry(&indicator->transform, &indicator->closing + 1, kDrawLayerAll);
}

}  // namespace

void StepIndicatorTransform(FrameIndicator* indicator) {
  switch (indicator->state) {
    case kUiHidden: return;
    case kUiOpening:
      indicator->transform.EaseOut(0.0f, 0.0f, indicator->counter < kUiOpenTicks ? indicator->counter : kUiOpenTicks,
                                   kUiOpenTicks, 0.0f, 1.0f, 1.0f);
      break;
    case kUiClosing:
      indicator->transform.EaseIn(0.0f, 0.0f, indicator->counter < kUiCloseTicks ? indicator->counter : kUiCloseTicks,
                                  kUiCloseTicks, 0.0f, 1.0f, 1.0f);
      break;
    default:
      indicator->transform.Reset();
      indicator->transform.SetHidden(true);
      indicator->closing.SetHidden(true);
      return;
  }
  indicator->transform.SetHidden(false);
  indicator->closing.SetHidden(false);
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
