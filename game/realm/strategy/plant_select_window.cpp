#include "game/realm/strategy/plant_select_window.h"

#include <cmath>

#include "game/data/state/clamped_counter.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_shop_rules.h"

namespace {

// Facilities 1..3 grow dearer by their own rows: the growth per level (in
// hundredths) and the compounding base.
constexpr int32_t kFirstGrowingPlant = 1;
constexpr int32_t kLastGrowingPlant = 3;
constexpr int32_t kFirstGrowthRow = 195;

float PlantGrowthRow(int32_t row) { return static_cast<float>(GetParameterAThousandths(row)) / 1000.0f; }

// trunc(factor x base); an amount that leaves the purse range (or is no
// number at all) is left 0 rather than converted. Such an amount above the
// range, or no number, is more than any purse holds: `unpayable` is set so
// the 0 left in its place does not make the facility free.
int32_t ScaledPlantAmount(float factor, int32_t base, bool* unpayable) {
  const float amount = std::trunc(factor * static_cast<float>(base));
  if (amount >= static_cast<float>(kCounterMin) && amount <= static_cast<float>(kCounterMax)) {
    return static_cast<int32_t>(amount);
  }
  if (!(amount < static_cast<float>(kCounterMin))) *unpayable = true;
  return 0;
}

}  // namespace

float PlantLevelFactor(int32_t plant, int32_t level) {
  if (plant < kFirstGrowingPlant || plant > kLastGrowingPlant) return 1.0f;
  const int32_t row = kFirstGrowthRow + 2 * (plant - kFirstGrowingPlant);
  const float growth = PlantGrowthRow(row) * 0.01f;
  const float base = PlantGrowthRow(row + 1);
  const float n = static_cast<float>(level);
  return std::pow(base, n) * (n * growth + 1.0f);
}

void CDominyPlantSelectWindow::BuildPlantList() {
  const CounterBlock* purse = GetPlayerPurse();
  const CounterBlock held = purse != nullptr ? *purse : CounterBlock{0, 0, 0};
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  count = 0;
  for (int32_t& plant : listed) plant = -1;
  for (int32_t plant = 0; plant < kPlantKinds; ++plant) {
    costs[plant] = CounterBlock{0, 0, 0};
    affordable[plant] = 0;
    CounterBlock base{};
    if (!GetFacilityCost(plant, &base)) continue;
    const float factor = PlantLevelFactor(plant, GetCounter16(player, plant));
    CounterBlock& cost = costs[plant];
    bool unpayable = false;
    cost = CounterBlock{ScaledPlantAmount(factor, base.counter0, &unpayable),
                        ScaledPlantAmount(factor, base.counter1, &unpayable),
                        ScaledPlantAmount(factor, base.counter2, &unpayable)};
    affordable[plant] = !unpayable && held.counter0 >= cost.counter0 && held.counter1 >= cost.counter1 &&
                                held.counter2 >= cost.counter2
                            ? 1
                            : 0;
    const bool priced = base.counter0 != 0 || base.counter1 != 0 || base.counter2 != 0;
    if (priced && plant >= kFirstListedPlant && plant <= kLastListedPlant) listed[count++] = plant;
  }
  if (cursor >= count) cursor = count > 0 ? count - 1 : 0;
  if (cursor < 0) cursor = 0;
}

int32_t CDominyPlantSelectWindow::CursorPlant() const {
  return cursor >= 0 && cursor < count && cursor < kListedPlants ? listed[cursor] : -1;
}

bool CDominyPlantSelectWindow::IsDecideRefused() {
  // Nothing checks the price later: a facility the purse cannot pay is
  // refused here, so the purse is never spent below what it holds.
  const int32_t plant = CursorPlant();
  return plant < 0 || affordable[plant] == 0;
}
