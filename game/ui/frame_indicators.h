#pragma once
// The two small indicator windows every screen owns and draws after its own
// windows: the corner indicator (a save or load runs) and the wait cursor.
// Each is an open record followed by one block of primitives queued as one
// range: a transform that eases the indicator in and out, its three sprites
// (banner, glint, mark) and the transform that closes the range.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window_open_record.h"

struct FrameIndicator : WindowOpenRecord {
  CPrimVSTrans2D transform;
  CPrimSprt sprites[3];
  CPrimVSTrans2D closing;
};

// Ticks a wait cursor of kinds 2..4 waits, once the model viewer's content
// has loaded and it shows, before it appears.
inline constexpr int32_t kWaitCursorDelayTicks = 45;
// The game-mode flag under which a wait cursor of kinds 2..4 shows while no
// model viewer exists.
inline constexpr uint32_t kWaitCursorModeFlag = 0x1000;

// The ease of an indicator's transform: opening fades in over 12 ticks,
// closing fades out over 8; otherwise the block draws untransformed (both
// transforms reset and hidden). Nothing for a hidden indicator.
void StepIndicatorTransform(FrameIndicator* indicator);
// Each frame from the screen's draw step; nothing while hidden. Lays out
// the sprites for the delay counter and the phase and queues the block on
// the layer override, else -1.
void DrawCornerIndicator(FrameIndicator* indicator);
// Each frame from the screen's draw step; nothing while hidden. Kinds 0 and
// 1 draw at once. The others wait for the designers' model viewer when one
// exists (not before its content has loaded, which restarts the delay; then
// only while it shows, after 45 ticks unless the skip byte is set), and
// without one show only under game-mode flag 0x1000. Drawing lays the
// cursor out for the kind and the phase and queues the block.
void DrawWaitCursorWindow(FrameIndicator* window);
