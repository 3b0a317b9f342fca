/*
 * Queues the banner's three primitives as they stand, leaving its counters alone.
 */
#include "game/battle/hud/timed_banner.h"

#include "game/battle/hud/hud_draw_push.h"

void DrawTimedBanner(TimedBanner* banner) {
  if (banner == nullptr || banner->active == 0 || IsHudDemoBattle()) return;
  PushHudPrims(banner->prims);
}
