#include "game/ui/map_colour_tables.h"

#include "game/ui/ui_services.h"

namespace {

// A colour before the gamma conversion, in ToLinearColor's order.
struct MapColourValues {
  uint8_t r, g, b, a;
};

constexpr MapColourValues kInfluenceColourValues[kInfluenceColourCount] = {
    {64, 96, 255, 255},   {255, 58, 0, 255},    {86, 183, 0, 255},    {255, 238, 0, 255},
    {255, 162, 65, 255},  {255, 105, 0, 255},   {204, 164, 20, 255},  {158, 89, 255, 255},
    {90, 27, 179, 255},   {166, 39, 0, 255},    {129, 38, 255, 255},  {0, 242, 161, 255},
    {185, 201, 6, 255},   {138, 191, 38, 255},  {115, 213, 255, 255}, {102, 128, 255, 255},
    {41, 181, 255, 255},  {45, 67, 179, 255},   {115, 115, 115, 255}, {0, 191, 127, 255},
    {240, 127, 255, 255}, {172, 27, 191, 255},  {0, 140, 93, 255},    {229, 36, 255, 255},
};

constexpr MapColourValues kBattleMapColourValues[kBattleMapColourCount] = {
    {0, 84, 255, 255},   {255, 0, 0, 255},    {255, 0, 0, 255},    // plain markers
    {0, 84, 255, 255},   {160, 0, 0, 255},    {160, 0, 0, 255},    // leaders
    {0, 84, 255, 255},   {255, 0, 0, 255},    {255, 0, 0, 255},    // special units
    {48, 104, 244, 64},  {244, 48, 78, 64},   {233, 230, 58, 64},  {24, 54, 64, 64},
    {64, 24, 39, 64},    {64, 96, 29, 64},    {120, 176, 40, 255}, {176, 171, 40, 255},
    {0, 112, 0, 255},    {112, 108, 0, 255},
};

template <int32_t N>
struct StoredMapColours {
  PrimColor entries[N];
  PrimColor fallback;

  // Converted once: every land or marker of every map frame reads them.
  explicit StoredMapColours(const MapColourValues (&values)[N]) {
    for (int32_t i = 0; i < N; ++i) entries[i] = ToLinearColor(values[i].r, values[i].g, values[i].b, values[i].a);
    fallback = ToLinearColor(0, 0, 0, 255);
  }

  const PrimColor& At(int32_t i) const { return i >= 0 && i < N ? entries[i] : fallback; }
};

}  // namespace

const PrimColor& GetInfluenceColour(int32_t colourNumber) {
  static const StoredMapColours<kInfluenceColourCount> table(kInfluenceColourValues);
  return table.At(colourNumber);
}

const PrimColor& GetBattleMapColour(int32_t entry) {
  static const StoredMapColours<kBattleMapColourCount> table(kBattleMapColourValues);
  // The text colour block stands for the UI's start-up: before it (and
  // after its release at shutdown) markers draw black.
  return GetUiServices().textColours() != nullptr ? table.At(entry) : table.fallback;
}
