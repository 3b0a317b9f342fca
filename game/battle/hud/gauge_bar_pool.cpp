/*
 * Fills a fixed pool of overhead bars and sets its starting colours. The resets write colours and
 * header bits across the pool; AddGaugeBar then claims the next slot through counters[0] and
 * places that bar's frame, background and fill. Adding a bar changes only the alpha of frame and
 * background, so their colours come from whichever reset ran last.
 */
#include "game/battle/hud/gauge_bar_pool.h"

#include "game/battle/hud/hud_services.h"

namespace {

// The HUD colour table's background and frame entries of a bar.
constexpr int32_t kBackgroundColour = 16;
constexpr int32_t kFrameColour = 17;
constexpr uint8_t kBarKind = 3;
constexpr int32_t kShownPrims = 5;

PrimColor TableColour(int32_t index, PrimColor fallback) {
  PrimColor colour = fallback;
  const auto read = GetHudServices().hudColour;
  // The fallback is written again on failure, so nothing a failed read left in `colour` is used.
  if (read == nullptr || !read(index, &colour)) colour = fallback;
  return colour;
}

PrimColor Generated() {
  PrimColor colour{255, 255, 255, 255};
  const auto next = GetHudServices().nextHudColour;
  if (next == nullptr || !next(&colour)) colour = PrimColor{255, 255, 255, 255};
  return colour;
}

void Show(CPrim& prim) { prim.header &= ~kGaugeBarHiddenBits; }

void Place(CPrimSprt& sprite, float x0, float y0, float x1, float y1, float depth, uint8_t alpha) {
  sprite.x0 = x0;
  sprite.y0 = y0;
  sprite.x1 = x1;
  sprite.y1 = y1;
  sprite.depth = depth;
  sprite.colour.a = alpha;
  sprite.SetHidden(false);
}

}  // namespace

void ResetGaugeBarColours(GaugeBarPool* pool) {
  if (pool == nullptr) return;
  // Only the count in use is cleared here; ResetGaugeBarWidths clears the other two counters as
  // well.
  pool->counters[0] = 0;
  const PrimColor black{0, 0, 0, 255};
  const PrimColor background = TableColour(kBackgroundColour, black);
  const PrimColor frame = TableColour(kFrameColour, black);
  for (GaugeBar& bar : pool->bars) {
    bar.kinds[0] = bar.kinds[1] = kBarKind;
    bar.prims[0].colour = background;
    bar.prims[1].colour = frame;
    Show(bar.prims[0]);
    Show(bar.prims[1]);
  }
}

void ResetGaugeBarWidths(GaugeBarPool* pool) {
  if (pool == nullptr) return;
  for (int32_t& counter : pool->counters) counter = 0;
  PrimColor colour{255, 255, 255, 255};
  const auto read = GetHudServices().battleSecondColour;
  if (read != nullptr && !read(&colour)) colour = PrimColor{255, 255, 255, 255};
  for (GaugeBar& bar : pool->bars) {
    for (int32_t i = 0; i < kGaugeBarPrims; ++i) {
      CPrimSprt& prim = bar.prims[i];
      prim.colour = colour;
      // Clears bits 25 to 28 and sets bit 24, keeping the rest of the header, including the hidden
      // bits.
      prim.header = (prim.header & kGaugeBarOutlineMask) | kGaugeBarOutlineBit;
      // The sixth primitive keeps whatever hidden state it had.
      if (i < kShownPrims) Show(prim);
    }
  }
}

void ResetGaugeBarPairs(GaugeBarPool* pool) {
  if (pool == nullptr) return;
  for (int32_t group = 0; group < kGaugeBarPairGroups; ++group) {
    for (int32_t k = 0; k < kGaugeBarsPerPairGroup; ++k) {
      // The groups cover the first 18 bars in order: group 2, bar 1 is bar 7.
      GaugeBar& bar = pool->bars[group * kGaugeBarsPerPairGroup + k];
      // Fetched once per bar so that its three pair primitives share one colour.
      const PrimColor colour = Generated();
      for (int32_t i = 0; i < 3; ++i) {
        bar.prims[i].header |= kPrimHidden;
        bar.prims[3 + i].colour = colour;
        Show(bar.prims[3 + i]);
      }
    }
  }
}

void AddGaugeBar(GaugeBarPool* pool, const float position[3], bool wide, int32_t maximum, int32_t current,
                 int32_t colour, uint8_t alpha) {
  if (pool == nullptr || position == nullptr) return;
  // A full pool drops the bar without touching the ones already placed.
  if (pool->counters[0] < 0 || pool->counters[0] >= kGaugeBars) return;
  GaugeBar& bar = pool->bars[pool->counters[0]++];
  // The length in whole pixels from the integer rule; 64-bit so a large
  // maximum cannot wrap.
  float length = static_cast<float>((static_cast<int64_t>(maximum) * 180 + 20000) / 1000);
  // A maximum of 1,000 gives 200 pixels, or 300 when wide; a maximum of 0 still gives 20.
  if (wide) length *= 1.5f;
  const float x = position[0];
  const float y = position[1];
  const float depth = position[2];
  const float left = x - length / 2.0f;
  Place(bar.prims[1], left - 1.0f, y - 1.0f, x + length / 2.0f + 1.0f, y + 4.0f, depth, alpha);
  Place(bar.prims[0], left, y, x + length / 2.0f, y + 3.0f, depth, alpha);
  const float fill =
      maximum == 0 ? length : length * static_cast<float>(current) / static_cast<float>(maximum);
  // With a length of 200, 250 of 1,000 fills 50 pixels from the left edge. The zero test above
  // avoids a division by zero.
  Place(bar.prims[2], left, y, left + fill, y + 3.0f, depth, alpha);
  PrimColor fillColour = TableColour(kGaugeBarFillColours + colour, PrimColor{0, 0, 0, 255});
  // The table's colour brings its own alpha, so the bar's alpha has to be put back before the
  // whole colour replaces the one Place adjusted.
  fillColour.a = alpha;
  bar.prims[2].colour = fillColour;
}
