#include "game/ui/battle_map_colours.h"

#include "game/ui/ui_services.h"

namespace {

struct BattleMapColourValues {
  uint8_t r, g, b, a;
};

// The values before the gamma conversion, in ToLinearColor's order.
constexpr BattleMapColourValues kBattleMapColourValues[kBattleMapColourCount] = {
    {0, 84, 255, 255},   {255, 0, 0, 255},    {255, 0, 0, 255},    // plain markers
    {0, 84, 255, 255},   {160, 0, 0, 255},    {160, 0, 0, 255},    // leaders
    {0, 84, 255, 255},   {255, 0, 0, 255},    {255, 0, 0, 255},    // special units
    {48, 104, 244, 64},  {244, 48, 78, 64},   {233, 230, 58, 64},  {24, 54, 64, 64},
    {64, 24, 39, 64},    {64, 96, 29, 64},    {120, 176, 40, 255}, {176, 171, 40, 255},
    {0, 112, 0, 255},    {112, 108, 0, 255},
};

struct BattleMapColourTable {
  PrimColor entries[kBattleMapColourCount];
  PrimColor fallback;
};

const BattleMapColourTable& StoredBattleMapColours() {
  static const BattleMapColourTable table = [] {
    BattleMapColourTable built{};
    for (int32_t i = 0; i < kBattleMapColourCount; ++i) {
      const BattleMapColourValues& v = kBattleMapColourValues[i];
      built.entries[i] = ToLinearColor(v.r, v.g, v.b, v.a);
    }
    built.fallback = ToLinearColor(0, 0, 0, 255);
    return built;
  }();
  return table;
}

}  // namespace

const PrimColor& GetBattleMapColour(int32_t entry) {
  const BattleMapColourTable& table = StoredBattleMapColours();
  // The text colour block stands for the UI's start-up: before it (and
  // after its release at shutdown) markers draw black.
  if (GetUiServices().textColours() == nullptr) return table.fallback;
  if (entry < 0 || entry >= kBattleMapColourCount) return table.fallback;
  return table.entries[entry];
}
