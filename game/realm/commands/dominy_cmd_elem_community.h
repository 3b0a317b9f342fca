#pragma once
// CDominyCmdElemCommunity (step kind 5): the player chooses a land on the
// realm map. The step's mode (its argument) decides which lands may be
// chosen (GetCommunityLands); pressing decide on another land shows why
// it is refused. The cursor starts on the player's land.
//
// The step owns the windows of its panels: the officers of the land under
// the cursor (panel kind 1, paged with the category buttons while it is
// the panel shown), the land's information pages and the two development
// gauges (now, and after the command). The pages and the gauges follow the
// land under the cursor; only the officer list is shown as a panel yet,
// the other panel kinds are counted for the screen guide.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle/damage_prediction_window.h"
#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_info_c_window.h"
#include "game/realm/strategy/kingdom_land_bushou_win.h"
#include "game/realm/strategy/land_map.h"

inline constexpr int32_t kCommunityStepClassKind = 5;
// The command whose every-land choice shows the fronts.
inline constexpr int32_t kFrontArrowCommand = 56;
inline constexpr int32_t kCommunitySpareWords = 6;
inline constexpr int32_t kCommunityGauges = 2;
// The panel kind of the land's officer list.
inline constexpr int32_t kPanelLandOfficers = 1;
// The map's category buttons, which page the officer list.
inline constexpr int32_t kStepEventPrevPage = 5;
inline constexpr int32_t kStepEventNextPage = 6;

class CDominyCmdElemCommunity : public CDominyCmdElemBase {
 public:
  explicit CDominyCmdElemCommunity(int32_t mode)
      : CDominyCmdElemBase(kCommunityStepClassKind), communityMode(mode) {
    landMap.cursorMovable = 1;
    landMap.extra = 0;
  }

  // The land map registered and placed, reporting to the step.
  void SetUp() override;
  // The cursor on the player's land, the refusal explained by the step,
  // the mode's lands made the map's targets; the campaign-target mode (10)
  // asks the realm services for its tutorial hints over those lands.
  void Enter() override;
  // The map opened and focused, the officer list refilled for the land
  // under the cursor, the panels counted and the first one shown, the land
  // stored.
  void Activate() override;
  // The officer list opened or closed when it is the current panel.
  void ShowPanel(bool show) override;
  // The officer list, the land's pages and the gauges follow the land
  // under the cursor.
  void RefreshPanels() override;
  // The land's two pages (its holder and values; the two items and four
  // stratagems of its side record) and the two gauges (its development
  // level now and after the command) for `land`; none for a land outside
  // 0..23.
  void ShowLandDetails(int32_t land);
  // The kind of the panel shown now; -1 without panels.
  int32_t CurrentPanelKind() const;

  CDominyWindowBase* StepListWindow() override { return &landMap; }
  void StoreChoice() override;
  int32_t RefusalText() const override;
  // The land map's events: decide and cancel close the map (kind 22),
  // the panel button shows the next panel, the category buttons page the
  // officer list while it is shown, cursor moves follow the land.
  void OnMapEvent(int32_t code);
  // The map's refusal: the reason for the land under the cursor.
  static void ExplainLandRefusal(void* step);

  int32_t chosenLand = -1;
  int32_t communityMode;
  CCommandSelLandMap landMap;
  CKingdomLandBushouWin landOfficers;
  CDominyRegionInfoWindow_A regionInfo;
  CDominyRegionInfoWindow_C regionItems;
  // Kept at -1 from construction; nothing reads them yet.
  int32_t spareWords[kCommunitySpareWords] = {-1, -1, -1, -1, -1, -1};
  CDominyDamagePredictionWindow developmentGauges[kCommunityGauges];
  // The lands the mode lets the player choose (bit l: land l).
  uint32_t selectableLands = 0;
};
