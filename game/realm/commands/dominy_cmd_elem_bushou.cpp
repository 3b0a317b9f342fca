/*
 * Lets the player pick one officer from a filtered list. Enter turns the command's option bits,
 * the previous step's influence or land and the officer mode into filter settings, rebuilds the
 * list and stores the line under the cursor; Activate then shows the list or reports that it is
 * empty. A cursor move goes through HandleStepEvent to StoreChoice, which writes the officer to
 * the element result and updates the detail and heal panels. Derived steps add their own rules
 * through ApplyClassRules, which runs after the shared modes and before the rebuild.
 */
#include "game/realm/commands/dominy_cmd_elem_bushou.h"

// Sections: the shared step (set-up, filters, enter and activate, panels,
// events), the three steps.

#include "game/data/state/clamped_counter.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/commands/command_step_panels.h"
#include "game/realm/commands/dominy_cmd_select.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_services.h"

namespace {

// Where the set-up places the step's windows.
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kLandMapX = 753.0f;
constexpr float kLandMapY = 180.0f;
constexpr float kInfluencePanelX = 617.0f;
constexpr float kInfluencePanelY = 386.0f;
constexpr float kDetailX = 633.0f;
constexpr float kDetailY = 136.0f;
constexpr float kDetailWidth = 554.0f;
constexpr float kDetailHeight = 448.0f;
constexpr float kHealX = 639.0f;
constexpr float kHealY = 170.0f;
// The detail panel's words while it follows the list: pad 0, the shared
// mode of the officer lists.
constexpr int32_t kDetailPad = 0;
constexpr int32_t kDetailMode = 2;
// Show kinds: the list opens with 1; a panel comes with 6 and goes with 19.
constexpr int32_t kListOpen = 1;
constexpr int32_t kPanelShow = 6;
constexpr int32_t kPanelHide = 19;
// The option bits the officer steps read.
constexpr int32_t kOptionFree = 4;
constexpr int32_t kOptionNoRulers = 5;
constexpr int32_t kOptionFollowPrevious = 7;
constexpr int32_t kOptionNoPosts = 8;
constexpr int32_t kOptionPlayer = 9;
constexpr int32_t kOptionNoCommon = 10;
// The step kinds of an earlier step whose choice option 7 takes.
constexpr int32_t kInfluenceStepKind = 4;
constexpr int32_t kCommunityStepKind = 5;
constexpr int32_t kLastLand = 23;
// The cost step's two price lists by command.
constexpr int32_t kCostACommands[] = {1, 65};
constexpr int32_t kFirstCostBCommand = 2;
constexpr int32_t kLastCostBCommand = 5;

// Both range checks turn away the -1 that stands for nothing chosen; for lands 23 passes and 24
// does not.
bool IsLand(int32_t land) { return land >= 0 && land <= kLastLand; }
bool IsInfluence(int32_t influence) { return influence >= 0 && influence < kRealmInfluenceCount; }

void OnOfficerListEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemOfficerBase*>(step)->OnListEvent(code);
}

}  // namespace

// ------------------------------------------------------------ the shared step

CDominyCmdElemOfficerBase::CDominyCmdElemOfficerBase(int32_t mode)
    : CDominyCmdElemBase(kOfficerStepClassKind), officerMode(mode) {}

// The step owns the detail panel and gives it back here; a step that was never set up has none to
// release.
CDominyCmdElemOfficerBase::~CDominyCmdElemOfficerBase() {
  if (detail != nullptr && releaseDetail != nullptr) releaseDetail(detail);
}

void CDominyCmdElemOfficerBase::SetUp() {
  // A panel already held is kept, so a repeated set-up does not create a second one and lose the
  // first.
  if (detail == nullptr) {
    // The release is taken with the panel: the services in place when the
    // step goes may be others.
    const RealmServices& realm = GetRealmServices();
    detail = realm.createOfficerDetailPanel();
    releaseDetail = realm.destroyOfficerDetailPanel;
  }
  CDominyWindowBase* list = ListWindow();
  stepWindow.AddChild(list);
  stepWindow.AddChild(&landMap);
  stepWindow.AddChild(&secondLandMap);
  stepWindow.AddChild(&influencePanel);
  stepWindow.AddChild(&healPanel);
  list->SetUp();
  list->x = kListX;
  list->y = kListY;
  list->eventTarget = this;
  list->eventHandler = &OnOfficerListEvent;
  for (CCommandSelLandMap* map : {&landMap, &secondLandMap}) {
    map->SetUp();
    map->x = kLandMapX;
    map->y = kLandMapY;
  }
  influencePanel.x = kInfluencePanelX;
  influencePanel.y = kInfluencePanelY;
  // The panel starts without an influence; RefreshStepPanels fills it once influenceFilter holds a
  // valid one.
  influencePanel.influence = -1;
  influencePanel.rulerName = "";
  healPanel.SetUp();
  PlaceDominyWindow(&healPanel, kHealX, kHealY);
  healPanel.width = kHealInfoWidth;
  healPanel.height = kHealInfoHeight;
  // Without a detail panel the step still works: StoreChoice skips it and ShowPanelKind finds no
  // window for that kind.
  if (detail != nullptr) {
    CDominyWindowBase* panel = detail->Window();
    stepWindow.AddChild(panel);
    panel->x = kDetailX;
    panel->y = kDetailY;
    panel->width = kDetailWidth;
    panel->height = kDetailHeight;
    detail->ShowOfficer(-1, kDetailPad, kDetailMode);
  }
}

// Filter numbers start at 1 while the filtering object counts from 0, so filter 3 is GetFilter(2).
// Missing list data or a number above FilterCount() gives null, which the setters below pass over
// silently; a list with fewer filters can therefore go through the same Enter.
CFilter* CDominyCmdElemOfficerBase::Filter(int32_t n) const {
  const CUiListBase* data = ListData();
  if (data == nullptr || data->filtering == nullptr || n < 1 || n > FilterCount()) return nullptr;
  return data->filtering->GetFilter(n - 1);
}

void CDominyCmdElemOfficerBase::SetFilter(int32_t n, bool enabled, uint8_t rejectValue) {
  if (CFilter* filter = Filter(n)) {
    filter->enabled = enabled;
    filter->rejectValue = rejectValue;
  }
}

// Leaves rejectValue as it was, unlike SetFilter, which writes it on each call, even when it
// switches the filter off.
void CDominyCmdElemOfficerBase::SetFilterEnabled(int32_t n, bool enabled) {
  if (CFilter* filter = Filter(n)) filter->enabled = enabled;
}

void CDominyCmdElemOfficerBase::SetFilterParameter(int32_t n, int32_t value) {
  if (CFilter* filter = Filter(n)) filter->SetParameter(value);
}

int32_t CDominyCmdElemOfficerBase::CursorOfficer() const { return GetListCursorItem(ListData()); }

void CDominyCmdElemOfficerBase::Enter() {
  // Both are reset because a step can be entered again, and a land or influence from an earlier
  // pass would otherwise still narrow the list.
  landFilter = -1;
  influenceFilter = -1;
  const WorkRecord220* row = GetCommandDefinition(commandId);
  // Only the step directly before this one counts. Kind 4 supplies an influence and kind 5 a land;
  // any other kind leaves both at -1, and the two filters below are then switched off.
  if (HasStepOption(kOptionFollowPrevious) && row != nullptr && stepIndex > 0 && owner != nullptr) {
    const ElementResult& previous = owner->elementResults[stepIndex - 1];
    const int32_t kind = ReadStepDescriptor(row, stepIndex - 1).kind;
    if (kind == kInfluenceStepKind) influenceFilter = previous.influence;
    if (kind == kCommunityStepKind) landFilter = previous.land;
  }
  SetFilterParameter(kOfficerFilterLand, landFilter);
  SetFilter(kOfficerFilterLand, IsLand(landFilter));
  SetFilterParameter(kOfficerFilterInfluence, influenceFilter);
  SetFilter(kOfficerFilterInfluence, IsInfluence(influenceFilter));
  // Without option 4 only officers who serve somebody are listed.
  SetFilter(kOfficerFilterFree, !HasStepOption(kOptionFree), 1);
  // Options 5, 8 and 10 switch their filter on when set, while 4 and 9 switch theirs on when
  // clear. HasStepOption answers false without a definition row, so in that case the free and
  // not-player filters are on and these three are off.
  SetFilter(kOfficerFilterRuler, HasStepOption(kOptionNoRulers), 1);
  SetFilter(kOfficerFilterPosts, HasStepOption(kOptionNoPosts), 1);
  SetFilter(kOfficerFilterNotPlayer, !HasStepOption(kOptionPlayer));
  SetFilter(kOfficerFilterNotCommon, HasStepOption(kOptionNoCommon));
  // Runs after the option filters so that a mode can override them: mode 7, for example, switches
  // the influence, ruler and posts filters off again.
  ApplySharedModes();
  ApplyClassRules();
  CUiListBase* data = ListData();
  // The order matters: the visible ids are copied from the rebuilt list, and StoreChoice further
  // down reads the cursor only after both, so the stored officer comes from the new list.
  UiListBase::Rebuild(data);
  UiListBase::CopyVisibleIds(data);
  CDominyWindowBase* list = ListWindow();
  list->eventTarget = this;
  list->eventHandler = &OnOfficerListEvent;
  StoreChoice();
  RefreshStepPanels();
}

void CDominyCmdElemOfficerBase::ApplySharedModes() {
  CUiListBase* data = ListData();
  // Cleared first because modes 3 and 4 and the cost step install a function here, and an old one
  // would go on greying lines under another mode or command.
  if (data != nullptr) data->isDisabled = nullptr;
  const int32_t player = GetPlayerOfficerIndex();
  switch (officerMode) {
    case 0:
    case 3:
    case 4:
      SetFilterParameter(kOfficerFilterSameInfluence, player);
      SetFilter(kOfficerFilterSameInfluence, true);
      SetFilter(kOfficerFilterFollowers, false);
      if (data != nullptr && officerMode == 3) data->isDisabled = &UiFilteringFunc::IsDisableYuutai;
      if (data != nullptr && officerMode == 4) data->isDisabled = &IsPlayerCircleOfficer;
      break;
    case 1:
      // The same filter and parameter as in mode 0, but with reject value 1 given in place of the
      // default.
      SetFilterParameter(kOfficerFilterSameInfluence, player);
      SetFilter(kOfficerFilterSameInfluence, true, 1);
      SetFilter(kOfficerFilterFollowers, false);
      break;
    case 2:
      // Drops the influence filter that Enter may have switched on, so an influence taken from the
      // previous step does not narrow the followers.
      SetFilter(kOfficerFilterInfluence, false);
      SetFilter(kOfficerFilterSameInfluence, false);
      SetFilterParameter(kOfficerFilterFollowers, player);
      SetFilter(kOfficerFilterFollowers, true);
      break;
    case 7:
      SetFilterParameter(kOfficerFilterLand, landFilter);
      // Switches on the whole run from the valid to the land filter, then takes out the ones
      // listed below. The land filter is not among those, so it stays on even when landFilter is
      // -1 and Enter had switched it off.
      for (int32_t n = kOfficerFilterValid; n <= kOfficerFilterLand; ++n) SetFilterEnabled(n, true);
      for (const int32_t n : {kOfficerFilterInfluence, kOfficerFilterRuler, kOfficerFilterPosts,
                              kOfficerFilterSameInfluence, kOfficerFilterFollowers, kOfficerFilterNotCommon}) {
        SetFilter(n, false);
      }
      break;
    case -1:
      SetFilter(kOfficerFilterSameInfluence, false);
      SetFilter(kOfficerFilterFollowers, false);
      break;
    // Modes 5 and 6 end here and get their filters from CDominyCmdElemBushou::ApplyClassRules.
    default: break;
  }
}

void CDominyCmdElemOfficerBase::Activate() {
  // Stored again here because going back to a step calls Activate without Enter.
  StoreChoice();
  CUiListBase* data = ListData();
  UiListBase::CopyVisibleIds(data);
  // With no line to choose from, the list is neither shown nor given the input; confirming the
  // message leads to BackOutOfStep.
  if (data == nullptr || data->count <= 0) {
    ReportEmptyList();
    return;
  }
  CDominyWindowBase* list = ListWindow();
  list->Activate(kListOpen);
  stepWindow.SetInputChild(list);
  RefreshStepPanels();
  if (panelCount > 0) ShowPanel(true);
}

void CDominyCmdElemOfficerBase::StoreChoice() {
  chosenOfficer = CursorOfficer();
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    owner->elementResults[stepIndex].officer = chosenOfficer;
  }
  // Without a valid officer under the cursor the detail panel keeps the one it showed last, while
  // the element result and the heal panel do take the invalid value.
  if (detail != nullptr && IsOfficer(chosenOfficer)) detail->ShowOfficer(chosenOfficer, kDetailPad, kDetailMode);
  healPanel.officer = chosenOfficer;
}

// Tests the same two functions that ApplySharedModes installs as isDisabled, so a change to the
// greying of a mode has to be made in both places. HandleStepEvent shows a message only for a
// result of 0 or more.
int32_t CDominyCmdElemOfficerBase::RefusalText() const {
  const int32_t officer = CursorOfficer();
  // The reason goes with every line the mode greys: the circle and the
  // officers the rank rule keeps from the player.
  if (officerMode == 3 && UiFilteringFunc::IsDisableYuutai(officer)) return kOfficerRefusedAbove;
  if (officerMode == 4 && IsPlayerCircleOfficer(officer)) return kOfficerRefusedCircle;
  return -1;
}

// ------------------------------------------------------------------ panels

void CDominyCmdElemOfficerBase::MarkLand(int32_t land) {
  SetLandGlow(&landMap.view, land, true);
  SetLandGlow(&secondLandMap.view, land, true);
}

void CDominyCmdElemOfficerBase::RefreshStepPanels() {
  // Counted first, because the panel button below depends on panelCount.
  CountPanels();
  // The list offers its panel button exactly while the guide shows it.
  EnablePanelButton(panelCount > 1);
  // Glows from the previous refresh are removed before new ones are set; otherwise lands of an
  // earlier filter would stay lit.
  ClearGlowLands(&landMap.view);
  ClearGlowLands(&secondLandMap.view);
  if (IsLand(landFilter)) MarkLand(landFilter);
  if (IsInfluence(influenceFilter)) {
    FillCommandInfluencePanel(&influencePanel, influenceFilter);
    for (int32_t land = 0; land <= kLastLand; ++land) {
      const int32_t holder = GetLandHolder(land);
      // A land is marked when its holder is in play and belongs to the chosen influence. The
      // in-play test comes first, so the influence is not asked for a holder that fails it.
      if (IsOfficerInPlay(holder) && GetOfficerInfluence(holder) == influenceFilter) MarkLand(land);
    }
  }
}

void CDominyCmdElemOfficerBase::RefreshPanels() { RefreshStepPanels(); }

void CDominyCmdElemOfficerBase::ShowPanelKind(int32_t kind, bool show) {
  // Two places because the influence kind brings a map along with its panel; the other kinds fill
  // the first at most, and an unknown kind shows nothing.
  CDominyWindowBase* windows[2] = {nullptr, nullptr};
  switch (kind) {
    case kPanelOfficerDetail: windows[0] = detail != nullptr ? detail->Window() : nullptr; break;
    case kPanelLandMap: windows[0] = &landMap; break;
    case kPanelInfluence:
      windows[0] = &influencePanel;
      windows[1] = &secondLandMap;
      break;
    case kPanelOfficerHeal: windows[0] = &healPanel; break;
    default: break;
  }
  for (CDominyWindowBase* window : windows) {
    if (window == nullptr) continue;
    if (show) {
      window->Activate(kPanelShow);
    } else {
      window->Deactivate(kPanelHide);
    }
  }
}

void CDominyCmdElemOfficerBase::ShowPanel(bool show) {
  // currentPanel counts the panel kinds in 0..7 only.
  int32_t seen = 0;
  for (const int32_t kind : panelKinds) {
    if (kind < 0 || kind > kLastPanelKind) continue;
    // With panelKinds {-1, 2, 5} and currentPanel 1, the -1 is skipped, kind 2 counts as 0 and
    // kind 5 as 1, so kind 5 is the one shown or hidden.
    if (seen++ == currentPanel) {
      ShowPanelKind(kind, show);
      return;
    }
  }
}

// ------------------------------------------------------------------ events

void CDominyCmdElemOfficerBase::OnListEvent(int32_t code) { HandleStepEvent(code); }

// --------------------------------------------------------- the three steps

void CDominyCmdElemBushou::Enter() {
  // Switched off before the shared Enter, so that a filter left on by mode 5 or 6 does not outlast
  // a change of mode. ApplyClassRules, called from inside that Enter, switches the needed one on
  // again.
  SetFilter(kOfficerFilterKokuhaku, false);
  SetFilter(kOfficerFilterAdoptedBrother, false);
  CDominyCmdElemOfficerBase::Enter();
}

void CDominyCmdElemBushou::ApplyClassRules() {
  if (officerMode != 5 && officerMode != 6) return;
  SetFilterEnabled(kOfficerFilterValid, true);
  SetFilterEnabled(kOfficerFilterAlive, true);
  // Undoes what the options and the previous step set in this range of filters, so modes 5 and 6
  // list by their own filter. Exactly one of the two below ends up on.
  for (int32_t n = kOfficerFilterFree; n <= kOfficerFilterNotCommon; ++n) SetFilter(n, false);
  SetFilter(kOfficerFilterKokuhaku, officerMode == 5);
  SetFilter(kOfficerFilterAdoptedBrother, officerMode == 6);
}

void CDominyCmdElemBushouCost::ApplyClassRules() {
  CUiListBase* data = ListData();
  if (data == nullptr) return;
  // Commands 1 and 65 take price check A with cost mode 1, commands 2 to 5 take check B with cost
  // mode 0. For other commands isDisabled stays as ApplySharedModes left it.
  for (const int32_t k : kCostACommands) {
    if (commandId == k) {
      data->isDisabled = &IsOfficerCostOverFundsA;
      SetOfficerCostMode(1);
      return;
    }
  }
  if (commandId >= kFirstCostBCommand && commandId <= kLastCostBCommand) {
    data->isDisabled = &IsOfficerCostOverFundsB;
    SetOfficerCostMode(0);
  }
}

void CDominyCmdElemBushouCost::OnListEvent(int32_t code) {
  // The cost is written before the shared handler runs, because that handler calls the decided
  // callback and the selection must find the amounts ready by then.
  if (code == kStepEventDecide && owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    ElementResult& result = owner->elementResults[stepIndex];
    // The owner of a step is always the selection; its cost is the base
    // the chosen officer's price is added to.
    if (owner->kind == 0) {
      const CDominyCmdSelect* selection = static_cast<const CDominyCmdSelect*>(owner);
      // Copying the base afresh on each decide keeps the price from piling up: with
      // selectionCost[2] at 100 and a line cost of 30, a second decide after going back gives 130
      // again and not 160.
      for (int32_t i = 0; i < kCommandPurseAmounts; ++i) result.amounts[i] = selection->selectionCost[i];
    }
    (void)AddClampedInt32(&result.amounts[2], list.GetLineCost(), kCounterMin, kCounterMax);
  }
  CDominyCmdElemOfficerBase::OnListEvent(code);
}
