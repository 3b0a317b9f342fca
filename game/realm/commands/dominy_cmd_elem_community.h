#pragma once
// CDominyCmdElemCommunity (step kind 5): the player chooses a land on the
// realm map. The step's mode (its argument) decides which lands may be
// chosen (GetCommunityLands); pressing decide on another land shows why
// it is refused. The cursor starts on the player's land.
//
// The officer list of the land under the cursor, the land's information
// and its two development gauges are not shown yet: their windows do not
// exist. Panel kinds are still counted for the screen guide.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/strategy/land_map.h"

inline constexpr int32_t kCommunityStepClassKind = 5;
// The command whose every-land choice shows the fronts.
inline constexpr int32_t kFrontArrowCommand = 56;

class CDominyCmdElemCommunity : public CDominyCmdElemBase {
 public:
  explicit CDominyCmdElemCommunity(int32_t mode)
      : CDominyCmdElemBase(kCommunityStepClassKind), communityMode(mode) {
    landMap.cursorMovable = 1;
  }

  // The land map registered and placed, reporting to the step.
  void SetUp() override;
  // The cursor on the player's land, the refusal explained by the step,
  // the mode's lands made the map's targets; the campaign-target mode (10)
  // asks the realm services for its tutorial hints over those lands.
  void Enter() override;
  // The map opened and focused, the panels counted, the land stored.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return &landMap; }
  void StoreChoice() override;
  int32_t RefusalText() const override;
  // The land map's events: decide and cancel close the map (kind 22),
  // cursor moves follow the land.
  void OnMapEvent(int32_t code);
  // The map's refusal: the reason for the land under the cursor.
  static void ExplainLandRefusal(void* step);

  int32_t chosenLand = -1;
  int32_t communityMode;
  CCommandSelLandMap landMap;
  // The lands the mode lets the player choose (bit l: land l).
  uint32_t selectableLands = 0;
};
