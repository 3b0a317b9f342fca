/*
 * Gives list lines their blinking cursor frame: Layout builds the pieces from the line's position,
 * size and focus bit, and Draw only queues them, so Layout has to run first.
 */
#include "game/ui/list_line.h"

#include "game/ui/draw_list_2d.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"

namespace {

constexpr float kLineCursorInset = 19.0f;
constexpr int32_t kLineCursorBlinkTicks = 60;

}  // namespace

void CListLineBase::Notify(bool keep) { NotifyPending(keep, true); }

float ListLineCursorHeight(float lineHeight) {
  if (lineHeight == 40.0f || lineHeight == 52.0f) return 52.0f;
  if (lineHeight == 64.0f) return 60.0f;
  if (lineHeight == 78.0f) return 78.0f;
  return 32.0f;
}

void CListLineCtrl::Layout() {
  if (owner == nullptr || owner->inactive == 0) cursorBlink = StepPhase(cursorBlink, kLineCursorBlinkTicks);
  const Point2D size = GetSize();
  DrawBlinkRowFrame(pieces, cursorBlink, Point2D{x + kLineCursorInset, y},
                    Point2D{size.x - 2.0f * kLineCursorInset, ListLineCursorHeight(size.y)},
                    (flags & kListLineFocused) != 0);
}

void CListLineCtrl::Draw() { PushDrawEntry(&pieces[0], &pieces[3], kDrawLayerAll); }
