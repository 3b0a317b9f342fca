/*
 * Serves fixed layout rectangles by index and works out the positions derived from them, a centre
 * point and the gap between dialog title and body.
 */
#include "game/ui/screen_rect_table.h"

#include <cmath>

namespace {

constexpr ScreenRect kScreenRects[kScreenRectCount] = {
    {}, {}, {420.0f, 208.0f, 198.0f, 22.0f}, {420.0f, 234.0f, 198.0f, 100.0f}, {}, {}, {}, {},
    {610.0f, 344.0f, 60.0f, 32.0f},
};

float Anchor(const ScreenRect& rect, int32_t anchor) {
  if (anchor == 1) return rect.y + rect.height * 0.5f;
  if (anchor == 2) return rect.y + rect.height;
  return rect.y;
}

}  // namespace

const ScreenRect* GetScreenRectTable() { return kScreenRects; }

ScreenRect GetScreenRect(int32_t index) {
  if (index < 0 || index >= kScreenRectCount) return {};
  return kScreenRects[index];
}

Point2D GetScreenRectCentre() {
  const ScreenRect& r = kScreenRects[SCREEN_RECT_CENTRE_MARK];
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// Anchors 2 and 0 compare the title's bottom, 208 + 22 = 230, with the body's top, 234, and give
// 4; 0 and 0 give 26.
float GetScreenRectGap(int32_t anchorA, int32_t anchorB) {
  return std::fabs(Anchor(kScreenRects[SCREEN_RECT_DIALOG_BODY], anchorB) -
                   Anchor(kScreenRects[SCREEN_RECT_DIALOG_TITLE], anchorA));
}

float GetScreenRectGap() { return GetScreenRectGap(0, 0); }
