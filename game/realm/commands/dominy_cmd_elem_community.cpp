/*
 * Lets the player pick one of 24 lands on a map and writes it to the owner's element result for
 * this step. SetUp places the map and the officer list and routes map events to OnMapEvent, Enter
 * works out which lands may be picked, and Activate opens the windows. From then on the land under
 * the map cursor is the shared state: the officer list, information pages, gauges, refusal text
 * and stored choice are taken from it. Decide stores that land before confirming; cancel backs out
 * without storing again.
 */
#include "game/realm/commands/dominy_cmd_elem_community.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_land_choice.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

namespace {

constexpr float kLandMapX = 753.0f;
constexpr float kLandMapY = 180.0f;
constexpr int32_t kOpen = 1;
constexpr int32_t kMapClose = 22;
constexpr int32_t kSelectionMode = 1;
constexpr int32_t kLands = 24;
constexpr int32_t kCampaignTargetMode = 10;
constexpr int32_t kFrontModeSupport = 12;
constexpr int32_t kFrontModeAll = 15;
// Where the officer list stands beside the map, and how it opens and
// closes as a panel.
constexpr float kLandOfficersX = 97.0f;
constexpr float kLandOfficersY = 137.0f;
constexpr int32_t kLandOfficersOpen = 1;
constexpr int32_t kLandOfficersClose = 14;

// The map hands its eventTarget back as an untyped pointer, so the target must be the step itself,
// as SetUp and Enter set it; a cast from void* checks nothing.
void OnCommunityMapEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemCommunity*>(step)->OnMapEvent(code);
}

}  // namespace

void CDominyCmdElemCommunity::SetUp() {
  stepWindow.AddChild(&landMap);
  landMap.SetUp();
  landMap.x = kLandMapX;
  landMap.y = kLandMapY;
  landMap.eventTarget = this;
  landMap.eventHandler = &OnCommunityMapEvent;
  stepWindow.AddChild(&landOfficers);
  landOfficers.SetUp();
  PlaceDominyWindow(&landOfficers, kLandOfficersX, kLandOfficersY);
}

void CDominyCmdElemCommunity::Enter() {
  chosenLand = GetPlayerLand();
  landMap.mode = kSelectionMode;
  landMap.cursorMovable = 1;
  // The cursor has to start inside 0..23: a player land of -1 puts it on land 0. chosenLand keeps
  // the -1 until StoreChoice copies the cursor's land over it in Activate.
  landMap.cursorLand = chosenLand >= 0 && chosenLand < kLands ? chosenLand : 0;
  landMap.refusalListener = WindowHandler{this, &ExplainLandRefusal};
  landMap.eventTarget = this;
  landMap.eventHandler = &OnCommunityMapEvent;
  // Mode 14 reaches the lands around the influence chosen one step back.
  int32_t previousInfluence = -1;
  if (owner != nullptr && stepIndex > 0 && stepIndex < kCommandSteps) {
    previousInfluence = owner->elementResults[stepIndex - 1].influence;
  }
  selectableLands = GetCommunityLands(communityMode, previousInfluence, selectableLands);
  // Bit l stands for land l, so a mask of 5 (binary 101) makes lands 0 and 2 selectable. All 24
  // flags are written, which also takes back those of an earlier entry.
  for (int32_t land = 0; land < kLands; ++land) SetLandSelectable(&landMap.view, land, (selectableLands >> land & 1u) != 0);
  if (communityMode == kCampaignTargetMode) (void)GetRealmServices().showCampaignTutorialHints(selectableLands);
  if (communityMode == kFrontModeSupport || (communityMode == kFrontModeAll && commandId == kFrontArrowCommand)) {
    ShowInfluenceAttackArrows(&landMap);
  }
}

void CDominyCmdElemCommunity::Activate() {
  landMap.Activate(kOpen);
  stepWindow.SetInputChild(&landMap);
  landOfficers.land = landMap.cursorLand >= 0 && landMap.cursorLand < kLands ? landMap.cursorLand : -1;
  landOfficers.Refill();
  ShowLandDetails(landMap.cursorLand);
  CountPanels();
  if (panelCount > 0) ShowPanel(true);
  StoreChoice();
}

int32_t CDominyCmdElemCommunity::CurrentPanelKind() const {
  // currentPanel counts the panel kinds in 0..7 only.
  int32_t seen = 0;
  // With panelKinds starting -1, 1, 3 and currentPanel 1, the -1 is skipped without being counted,
  // kind 1 counts as panel 0 and kind 3 is returned as panel 1. Running out of kinds gives -1.
  for (const int32_t kind : panelKinds) {
    if (kind < 0 || kind > kLastPanelKind) continue;
    if (seen++ == currentPanel) return kind;
  }
  return -1;
}

void CDominyCmdElemCommunity::ShowPanel(bool show) {
  // For another panel kind nothing changes here, the category buttons included.
  if (CurrentPanelKind() != kPanelLandOfficers) return;
  // The map passes the category buttons on only while the list is up.
  landMap.prevCategoryEnabled = show ? 1 : 0;
  landMap.nextCategoryEnabled = show ? 1 : 0;
  if (show) {
    landOfficers.Activate(kLandOfficersOpen);
  } else {
    landOfficers.Deactivate(kLandOfficersClose);
  }
}

void CDominyCmdElemCommunity::RefreshPanels() {
  (void)landOfficers.ShowLand(landMap.cursorLand);
  ShowLandDetails(landMap.cursorLand);
}

void CDominyCmdElemCommunity::ShowLandDetails(int32_t land) {
  const int32_t shown = land >= 0 && land < kLands ? land : -1;
  regionInfo.SetLand(shown);
  FillRegionItems(&regionItems.data, shown);
  const WorkRecord220* row = GetCommandDefinition(commandId);
  // A command without a definition counts as a gain of 0, so the second gauge can still be filled.
  const int32_t gain = row != nullptr ? ReadCommandDefinition(row).developGain : 0;
  const CommunityLandLevels levels = GetCommunityLandLevels(shown, gain);
  developmentGauges[0].SetValueA(levels.now);
  developmentGauges[1].SetValueA(levels.after);
}

void CDominyCmdElemCommunity::StoreChoice() {
  chosenLand = landMap.cursorLand;
  // The land goes under this step's own index; a following step finds it at its stepIndex - 1, as
  // CDominyCmdElemPlantLocation does.
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    owner->elementResults[stepIndex].land = chosenLand;
  }
}

int32_t CDominyCmdElemCommunity::RefusalText() const {
  return ExplainCommunityLandRefusal(communityMode, landMap.cursorLand);
}

void CDominyCmdElemCommunity::ExplainLandRefusal(void* step) {
  if (step == nullptr) return;
  const int32_t text = static_cast<CDominyCmdElemCommunity*>(step)->RefusalText();
  // A negative text means there is no reason to give, and no message opens.
  if (text >= 0) (void)OpenFrameMessageAndWait(GetSystemText(text), 0, 0, nullptr);
}

void CDominyCmdElemCommunity::OnMapEvent(int32_t code) {
  if (code == kStepEventDecide || code == kStepEventCancel) {
    landMap.Deactivate(kMapClose);
    if (panelCount > 0) ShowPanel(false);
    if (code == kStepEventDecide) {
      StoreChoice();
      ConfirmStep();
    } else {
      CountPanels();
      BackOutOfStep();
    }
    return;
  }
  // The refusal is the map's own listener; the decide check adds nothing.
  if (code == kStepEventDecideCheck) return;
  if (code == kStepEventPrevPage || code == kStepEventNextPage) {
    // Both tests are needed, since the officer list can be the current panel while its window is
    // closed. A page event that fails them is dropped here and does not reach HandleStepEvent.
    if (CurrentPanelKind() != kPanelLandOfficers || !landOfficers.IsShown()) return;
    if (code == kStepEventPrevPage) {
      landOfficers.PrevLandOfficerPage();
    } else {
      landOfficers.NextLandOfficerPage();
    }
    return;
  }
  HandleStepEvent(code);
}
