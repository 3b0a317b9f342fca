/*
 * Prices each facility against the player's purse, lists the ones on offer and draws them as a
 * menu with a cursor. BuildPlantList comes first: it fills costs, affordable and listed, and the
 * decide checks and the drawing only read those results. Costs and affordable are indexed by
 * facility number, while listed and rows go by position in the list, so a cursor value has to pass
 * through CursorPlant before it can select a price.
 */
#include "game/realm/strategy/plant_select_window.h"

#include <cmath>
#include <cstdio>

#include "game/data/state/clamped_counter.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_shop_rules.h"
#include "game/realm/strategy/plant_location_select_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

// Facilities 1..3 grow dearer by their own rows: the growth per level (in
// hundredths) and the compounding base.
constexpr int32_t kFirstGrowingPlant = 1;
constexpr int32_t kLastGrowingPlant = 3;
constexpr int32_t kFirstGrowthRow = 195;

// The drawing: the resource columns run in kind order 0, 1, 2, which the
// cost records hold at 0, 2, 1.
constexpr int32_t kPlantListColumnIcons[kPlantCostColumns] = {12, 11, 10};
constexpr int32_t kPlantListIconSheet = WINDOW_SHEET_COMMON;
constexpr int32_t kPlantListSeparatorEntry = 243;
constexpr int32_t kPlantNameRow = 16151;
constexpr float kPlantListColumnPitch = 116.0f;
constexpr float kPlantListRowPitch = 38.0f;
constexpr float kPlantListTextGlyph = 24.0f;
constexpr int32_t kPlantListColourRefused = 5;
constexpr int32_t kPlantListColourCursor = 0;
constexpr int32_t kPlantListColourOther = 4;
constexpr int32_t kPlantListColourCost = 10;
constexpr int32_t kPlantListDrawLayer = 0;

// The getter returns thousandths, so a returned 1250 becomes 1.25.
float PlantGrowthRow(int32_t row) { return static_cast<float>(GetParameterAThousandths(row)) / 1000.0f; }

// trunc(factor x base); an amount that leaves the purse range (or is no
// number at all) is left 0 rather than converted. Such an amount above the
// range, or no number, is more than any purse holds: `unpayable` is set so
// the 0 left in its place does not make the facility free.
int32_t ScaledPlantAmount(float factor, int32_t base, bool* unpayable) {
  const float amount = std::trunc(factor * static_cast<float>(base));
  // Converting a float outside the int32_t range is undefined, so the range is tested first. No
  // number fails both comparisons and drops to the lines below.
  if (amount >= static_cast<float>(kCounterMin) && amount <= static_cast<float>(kCounterMax)) {
    return static_cast<int32_t>(amount);
  }
  // The negated comparison is true for no number as well as for an amount above the range; a plain
  // "greater than the maximum" would miss the former. An amount below the range leaves the flag as
  // it was.
  if (!(amount < static_cast<float>(kCounterMin))) *unpayable = true;
  return 0;
}

}  // namespace

// With a growth of 0.1 and a base of 1.5, level 2 gives 1.5^2 x (2 x 0.1 + 1) = 2.25 x 1.2 = 2.7.
// Level 0 gives 1, so the first one built costs the base price.
float PlantLevelFactor(int32_t plant, int32_t level) {
  if (plant < kFirstGrowingPlant || plant > kLastGrowingPlant) return 1.0f;
  const int32_t row = kFirstGrowthRow + 2 * (plant - kFirstGrowingPlant);
  const float growth = PlantGrowthRow(row) * 0.01f;
  const float base = PlantGrowthRow(row + 1);
  const float n = static_cast<float>(level);
  return std::pow(base, n) * (n * growth + 1.0f);
}

// Works on a snapshot of the purse and the built counts. Prices, flags and list do not follow
// later changes until this runs again.
void CDominyPlantSelectWindow::BuildPlantList() {
  const CounterBlock* purse = GetPlayerPurse();
  // Without a purse the player counts as holding three zeros, so a facility with any positive cost
  // is not affordable.
  const CounterBlock held = purse != nullptr ? *purse : CounterBlock{0, 0, 0};
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  count = 0;
  for (int32_t& plant : listed) plant = -1;
  for (int32_t plant = 0; plant < kPlantKinds; ++plant) {
    // Cleared before the lookup can skip the facility, so one without a cost record does not keep
    // the price or the flag of an earlier build.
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
    // All three resources must be covered. The unpayable flag is tested as well because an
    // oversized amount stands in the cost as 0, which any purse holding 0 or more would pay.
    affordable[plant] = !unpayable && held.counter0 >= cost.counter0 && held.counter1 >= cost.counter1 &&
                                held.counter2 >= cost.counter2
                            ? 1
                            : 0;
    // The base price decides the listing, not the scaled one, so a facility whose scaled amounts
    // were left 0 still appears, as refused. The bounds 1..7 also keep count within the seven
    // places of listed.
    const bool priced = base.counter0 != 0 || base.counter1 != 0 || base.counter2 != 0;
    if (priced && plant >= kFirstListedPlant && plant <= kLastListedPlant) listed[count++] = plant;
  }
  // A cursor at 5 on a list that shrank to four entries moves to 3. On an empty list it rests at
  // 0, where CursorPlant still answers -1.
  if (cursor >= count) cursor = count > 0 ? count - 1 : 0;
  if (cursor < 0) cursor = 0;
  // Read only after the cursor has been pulled back, or it could name no facility although the
  // list has some.
  currentKind = CursorPlant();
}

int32_t CDominyPlantSelectWindow::CursorPlant() const {
  return cursor >= 0 && cursor < count && cursor < kListedPlants ? listed[cursor] : -1;
}

bool CDominyPlantSelectWindow::IsDecideRefused() {
  // Nothing checks the price later: a facility the purse cannot pay is
  // refused here, so the purse is never spent below what it holds.
  const int32_t plant = CursorPlant();
  if (plant < 0 || plant >= kPlantKinds) return true;
  if (plant == kPlantKindGuarded && kind7Refused != 0) return true;
  return affordable[plant] == 0;
}

bool CDominyPlantSelectWindow::OnDecide() {
  const int32_t plant = CursorPlant();
  // Relies on the flag BuildPlantList stored; neither price nor purse is looked up again.
  return plant >= 0 && plant < kPlantKinds && affordable[plant] != 0;
}

bool CDominyPlantSelectWindow::OnUp(bool fresh) {
  // When the base did not move the cursor, currentKind is left alone and the false is passed on.
  if (!CChoiceWindow::OnUp(fresh)) return false;
  currentKind = CursorPlant();
  return true;
}

bool CDominyPlantSelectWindow::OnDown(bool fresh) {
  if (!CChoiceWindow::OnDown(fresh)) return false;
  currentKind = CursorPlant();
  return true;
}

void CDominyPlantSelectWindow::DrawContents() {
  // Rows past the list keep nothing from an earlier, longer one.
  for (PlantRowPrims& row : rows) {
    for (CPrimStretch9& frame : row.frame) frame.SetHidden(true);
    row.name.SetHidden(true);
    for (int32_t j = 0; j < kPlantCostColumns; ++j) {
      row.costs[j].SetHidden(true);
      row.separators[j].SetHidden(true);
    }
  }
  SetupSheetSprite152(&header, Point2D{x, y}, Point2D{514.0f, 36.0f});
  for (int32_t j = 0; j < kPlantCostColumns; ++j) {
    const float column = kPlantListColumnPitch * static_cast<float>(j);
    SetSheetSprite(&headerIcons[j], kPlantListIconSheet, kPlantListColumnIcons[j], Point2D{x + 209.0f + column, y + 4.0f}, 1.0f);
    SetSheetSprite(&headerSeparators[j], kPlantListIconSheet, kPlantListSeparatorEntry, Point2D{x + 163.0f + column, y + 3.0f}, 1.0f);
  }
  const int32_t shown = count < kListedPlants ? count : kListedPlants;
  for (int32_t i = 0; i < shown; ++i) {
    const int32_t kind = listed[i];
    if (kind < 0 || kind >= kPlantKinds) continue;
    PlantRowPrims& row = rows[i];
    const float dy = kPlantListRowPitch * static_cast<float>(i);
    const bool onCursor = i == cursor;
    // Frames are 52 high at a pitch of 38, so neighbouring rows overlap by 14.
    DrawBlinkRowFrame(row.frame, blinkCounter, Point2D{x, y + 35.0f + dy}, Point2D{524.0f, 52.0f}, onCursor);
    // The refused colour wins over the cursor colour, so on a row the purse cannot pay only the
    // frame shows where the cursor is.
    const int32_t colour = affordable[kind] == 0 ? kPlantListColourRefused : (onCursor ? kPlantListColourCursor : kPlantListColourOther);
    LayFontText(&row.name, x + 16.0f, y + 49.0f + dy, kPlantListTextGlyph, colour, TEXT_ALIGN_LEFT,
                GetMainText(kPlantNameRow + kind));
    for (int32_t j = 0; j < kPlantCostColumns; ++j) {
      const float column = kPlantListColumnPitch * static_cast<float>(j);
      // Fetched by resource kind rather than by field position, which keeps each amount under the
      // icon of its column.
      const int32_t cost = GetCounterByType(&costs[kind], j);
      // A resource that costs nothing keeps its text hidden from the reset above, while its
      // separator is still drawn.
      if (cost != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "-%d", cost);
        LayFontText(&row.costs[j], x + 277.0f + column, y + 49.0f + dy, kPlantListTextGlyph, kPlantListColourCost, TEXT_ALIGN_RIGHT,
                    text);
      }
      SetSheetSprite(&row.separators[j], kPlantListIconSheet, kPlantListSeparatorEntry, Point2D{x + 163.0f + column, y + 46.0f + dy},
                     1.0f);
    }
  }
  // The entry runs from header to one past the last row, so it depends on header, the icons, the
  // separators and rows being declared in that order in the class.
  if (!Is2DDrawListFull()) PushDrawEntry(&header, &rows[kListedPlants - 1] + 1, kPlantListDrawLayer);
}
