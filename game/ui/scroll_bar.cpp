#include "game/ui/scroll_bar.h"

#include <algorithm>
#include <cstdint>

#include "game/ui/draw_list_2d.h"
#include "game/ui/widget_frames.h"

void CScrollBar::Draw() {
  // A thumb longer than the track would run past its end.
  const uint32_t shown = std::max(total, visible);
  SetupScrollBar(bars, static_cast<int32_t>(std::min<uint32_t>(shown, INT32_MAX)),
                 static_cast<int32_t>(std::min<uint32_t>(visible, INT32_MAX)), thumb, length, Point2D{x, y});
  PushDrawEntry(&bars[0], &bars[2], kDrawLayerAll);
}
