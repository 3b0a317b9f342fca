/*
 * Lets the player pick an influence from a filtered list and stores it in the owner's element
 * result for this step. Enter sets the filters from the mode, rebuilds the list and marks the map;
 * Activate opens the list, map and panel unless the list is empty. The map carries two independent
 * marks: the glow, set once per entry from the mode, and the selectable flag, which RefreshPanels
 * rewrites for the influence under the cursor. List events pass through OnListEvent to the shared
 * step handling.
 */
#include "game/realm/commands/dominy_cmd_elem_influence.h"

#include "game/app/frame.h"
#include "game/data/state/influence_record.h"
#include "game/realm/commands/command_step_panels.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_record_routines.h"

namespace {

constexpr float kListX = 97.0f;
constexpr float kListY = 171.0f;
constexpr float kLandMapX = 753.0f;
constexpr float kLandMapY = 180.0f;
constexpr float kPanelX = 617.0f;
constexpr float kPanelY = 386.0f;
constexpr int32_t kOpen = 1;
constexpr int32_t kPanelClose = 19;
constexpr int32_t kOptionVagabonds = 6;
constexpr int32_t kLands = 24;

void OnInfluenceListEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemInfluence*>(step)->OnListEvent(code);
}

}  // namespace

void CDominyCmdElemInfluence::SetUp() {
  stepWindow.AddChild(&list);
  stepWindow.AddChild(&landMap);
  stepWindow.AddChild(&influencePanel);
  list.SetUp();
  list.x = kListX;
  list.y = kListY;
  list.eventTarget = this;
  list.eventHandler = &OnInfluenceListEvent;
  landMap.SetUp();
  landMap.x = kLandMapX;
  landMap.y = kLandMapY;
  influencePanel.x = kPanelX;
  influencePanel.y = kPanelY;
  influencePanel.influence = -1;
  influencePanel.rulerName = "";
}

// Earlier glow is cleared first, because the loop only ever switches glow on. Holders are compared
// directly with the player's officer value, so the two share one numbering.
void CDominyCmdElemInfluence::MarkModeLands() {
  const int32_t player = GetPlayerOfficerValue();
  const int32_t playerLand = GetPlayerLand();
  const int32_t landHolder = GetLandHolderInfluence(playerLand);
  ClearGlowLands(&landMap.view);
  for (int32_t land = 0; land < kLands; ++land) {
    const int32_t holder = GetLandHolderInfluence(land);
    bool marked = false;
    switch (influenceMode) {
      // Without the holder >= 0 test, a player standing on a land nobody holds (-1) would make
      // every other unheld land match.
      case 0: marked = holder >= 0 && holder == landHolder; break;
      case 1: marked = land == playerLand || IsNeighbourLand(playerLand, land); break;
      case 2: marked = holder >= 0 && holder == player; break;
      case 3:
      // Lands without a holder glow here too, since -1 differs from a valid player value. With no
      // player (negative), all 24 lands glow.
      case 6: marked = holder != player || player < 0; break;
      case 4: marked = true; break;
      case 5: marked = player >= 0 && holder >= 0 && IsInfluenceRelationSet(player, holder); break;
      default: break;
    }
    if (marked) SetLandGlow(&landMap.view, land, true);
  }
}

void CDominyCmdElemInfluence::Enter() {
  CUiListBase* data = list.Data();
  if (data != nullptr && data->filtering != nullptr) {
    // The filters and the disable predicate must be set before RebuildList below, and StoreChoice
    // must follow it, since the choice is read from the rebuilt list's cursor.
    data->filtering->SetFilterParam(0, influenceMode);
    if (CFilter* vagabonds = data->filtering->GetFilter(1)) vagabonds->enabled = !HasStepOption(kOptionVagabonds);
    data->isDisabled = influenceMode == 6 ? &UiFilteringFunc::IsTargetLandHolder : nullptr;
  }
  MarkModeLands();
  list.RebuildList();
  list.eventTarget = this;
  list.eventHandler = &OnInfluenceListEvent;
  StoreChoice();
  RefreshPanels();
}

void CDominyCmdElemInfluence::Activate() {
  StoreChoice();
  const CUiListBase* data = list.Data();
  // Checked before any window opens, so an empty list leaves nothing to close again. StoreChoice
  // has by then written -1 as the step's influence.
  if (data == nullptr || data->count <= 0) {
    ReportEmptyList();
    return;
  }
  landMap.Activate(kOpen);
  list.Activate(kOpen);
  stepWindow.SetInputChild(&list);
  influencePanel.Activate(kOpen);
  SetScreenGuide(kInfluenceStepGuide, 0, -1);
}

void CDominyCmdElemInfluence::StoreChoice() {
  chosenInfluence = CursorInfluence();
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    owner->elementResults[stepIndex].influence = chosenInfluence;
  }
}

void CDominyCmdElemInfluence::RefreshPanels() {
  const int32_t influence = CursorInfluence();
  for (int32_t land = 0; land < kLands; ++land) {
    // With influence -1 every land becomes unselectable; the first test keeps unheld lands, whose
    // holder is also negative, from matching it.
    SetLandSelectable(&landMap.view, land, influence >= 0 && GetLandHolderInfluence(land) == influence);
  }
  FillCommandInfluencePanel(&influencePanel, influence);
}

void CDominyCmdElemInfluence::OnListEvent(int32_t code) {
  // Only the two side windows are closed here; the code still goes on to HandleStepEvent, which
  // has to see decide and cancel as well.
  if (code == kStepEventDecide || code == kStepEventCancel) {
    landMap.Deactivate(kPanelClose);
    influencePanel.Deactivate(kPanelClose);
  }
  HandleStepEvent(code);
}
