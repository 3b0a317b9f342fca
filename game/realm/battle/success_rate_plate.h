#pragma once
// The success-rate plate's drawing: a frame, a caption and a percentage
// of up to three digits (or a text in place of the digits), queued on the
// 2D draw list as one group.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

struct Point2D;

inline constexpr int32_t kSuccessRateCaptionRow = 723;
inline constexpr int32_t kSuccessRateNoRateRow = 974;
inline constexpr int32_t kSuccessRateUnitRow = 509;
inline constexpr float kSuccessRatePlateWidth = 184.0f;
inline constexpr float kSuccessRatePlateHeight = 36.0f;

// The plate's group, in drawing order; the group ends behind the caption.
struct SuccessRatePlatePrims {
  CPrimStretch9 frame;
  CPrimFont unit;
  CPrimFont hundreds;
  CPrimFont tens;
  CPrimFont units;
  CPrimFont caption;
};

// Lays the plate out at `position` and queues it: the frame (sheet entry
// 152, 184 x 36), the caption (system text 723), then either the no-rate
// text (974) in the tens place or the rate's digits without leading zeros
// (hundreds from 100, tens from 10, the units always), and the unit label
// (509). A full draw list drops the plate for this frame.
void DrawSuccessRatePlate(SuccessRatePlatePrims* prims, uint32_t rate, Point2D position, uint8_t noRate);
