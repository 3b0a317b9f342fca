/*
 * Fills the member list of a battle command. Entering a step fixes the battle land, activating it
 * opens a window filled from a preset that depends on the command and that land, and a decide
 * either commits the window's entries to the step's element result or, while a request is pending,
 * goes through the online menu. Enter has to come before Activate, because the preset is built
 * from the land it sets.
 */
#include "game/realm/commands/dominy_cmd_elem_battle.h"

// Sections: the command table, the shared step, the two steps.

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kOpen = 1;
constexpr int32_t kClose = 18;
constexpr int32_t kLandStepKind = 5;
constexpr int32_t kLastSetupLand = 179;
constexpr int32_t kCheckCommand = 51;
constexpr int32_t kSetupMembersCommand = -1;

void OnBattleWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemBattleBase*>(step)->OnWindowEvent(code);
}

void OnOnlineMenuEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemBattleBase*>(step)->OnMenuEvent(code);
}

}  // namespace

// ------------------------------------------------------- the command table

int32_t GetBattleSelectMode(int32_t commandId) {
  switch (commandId) {
    case 44:
    case 45: return 8;
    case 48:
    case 51: return 0;
    case 49: return 1;
    case 50: return 10;
    case 53: return 2;
    case 54: return 4;
    default: return kBattleWindowNoMode;
  }
}

int32_t GetBattleCheckMode(int32_t commandId) {
  // Command 46 has a mode here and none for the selection; 44, 45 and 50 are the other way round.
  switch (commandId) {
    case 46: return 6;
    case 48:
    case 51: return 0;
    case 49: return 1;
    case 53: return 2;
    case 54: return 4;
    default: return -1;
  }
}

void BuildBattleSelectPreset(BattleMemberRecord* record, int32_t commandId, int32_t land) {
  if (record == nullptr) return;
  // The record is reset first, so a command without a case below, such as 44 or 51, hands the
  // window a freshly initialised record that no builder has touched.
  InitBattleMemberRecord(record);
  switch (commandId) {
    case 45: (void)BuildPlayerSideMembers(record); break;
    case 48: (void)BuildLandOfficerMembersAt(record, land); break;
    case 49: (void)BuildCampaignMembers(record, land); break;
    case 50: (void)BuildLandDefenders(record, land); break;
    case 53: (void)BuildFilteredMembers(record); break;
    case 54: (void)BuildLandOfficerMembers(record); break;
    default: break;
  }
}

void BuildBattleCheckPreset(BattleMemberRecord* record, int32_t commandId, int32_t land) {
  if (record == nullptr) return;
  InitBattleMemberRecord(record);
  if (commandId == kSetupMembersCommand) (void)ReadBattleMembersFromSetup(record, 0);
  if (commandId == 46) BuildPlayerArmy(record, nullptr);
  if (commandId == kCheckCommand) {
    const int32_t player = GetPlayerOfficerIndex();
    // The position is looked up only for a valid player officer; otherwise -1 takes its place. The
    // answer goes to BuildCheckMembers as the side.
    const bool side = CanAttackLand(GetPlayerOfficerValue(), IsOfficer(player) ? GetOfficerPosition(player) : -1,
                                    GetPlayerLand(), land);
    (void)BuildCheckMembers(record, side, land);
  }
}

void OpenBattleOfficerWindow(CDominyCommandBattleCtrlWindow* window, bool open, int32_t commandId) {
  if (window == nullptr) return;
  if (!open) {
    window->Deactivate(kClose);
    GetRealmServices().restoreBackgroundPicture();
    return;
  }
  window->Activate(kOpen);
  GetRealmServices().switchBackgroundPicture(kBattleWindowBackground);
  window->commandId = commandId;
  BattleMemberRecord preset;
  // The land is read from the window and not from a parameter, so the caller has to store it there
  // before opening, as both OpenStepWindow methods do.
  BuildBattleSelectPreset(&preset, commandId, window->battleLand);
  window->mode = GetBattleSelectMode(commandId);
  window->SetPreset(preset);
}

void OpenBattleCheckWindow(CDominyCommandAttackBushouCheckCtrlWindow* window, bool open, int32_t commandId) {
  if (window == nullptr) return;
  if (!open) {
    window->Deactivate(kClose);
    return;
  }
  window->Activate(kOpen);
  window->commandId = commandId;
  BuildBattleCheckPreset(&window->members, commandId, window->battleLand);
  // Summed after the preset is built, because it adds up the members just written.
  window->totalStrength = SumMemberScores(window->members);
}

// ---------------------------------------------------------- the shared step

void CDominyCmdElemBattleBase::SetUp() {
  CDominyWindowBase* window = Window();
  window->SetUp();
  window->eventTarget = this;
  window->eventHandler = &OnBattleWindowEvent;
  onlineWindow.SetUp();
  // The cancel listener and the window callback both lead to OnOnlineClosed, so the step's own
  // window comes back whichever of them fires.
  onlineWindow.cancelListener = WindowHandler{this, &OnOnlineClosed};
  SetWindowCallback(&onlineWindow, this, &OnOnlineClosed);
  onlineMenu.SetUp();
  onlineMenu.eventTarget = this;
  onlineMenu.eventHandler = &OnOnlineMenuEvent;
  stepWindow.AddChild(window);
  stepWindow.AddChild(&onlineMenu);
  stepWindow.AddCtrlChild(&onlineWindow);
}

void CDominyCmdElemBattleBase::StoreBattleLand() {
  // A land outside the range, such as the -1 the field starts with, leaves the value already in
  // the set-up untouched.
  if (battleLand < 0 || battleLand > kLastSetupLand) return;
  if (BattleSetup* setup = GetBattleSetup()) SetSetupParamSecondWord(setup, battleLand);
}

void CDominyCmdElemBattleBase::OnWindowEvent(int32_t code) {
  if (code == kStepEventDecide) {
    const BattleRequest* request = GetBattleRequest();
    if (request != nullptr && request->pendingFlag != 0) {
      // Nothing is stored on this path. The menu takes over the input and leads either to the
      // online window or, on a cancel, back to this step.
      stepWindow.SetInputChild(&onlineMenu);
      onlineMenu.Activate(kOpen);
    } else {
      // Commit reads the window's entries and tells the selection, both before the window is
      // closed below.
      Commit();
    }
    OpenStepWindow(false);
    // A commit has put the key help away already; the online menu's cancel
    // brings it back.
    if (ClosesKeyHelpOnDecide()) keyHelpWindow.Deactivate(kKeyHelpInactive);
    return;
  }
  if (code == kStepEventCancel) {
    OpenStepWindow(false);
    BackOutOfStep();
  }
}

void CDominyCmdElemBattleBase::OnMenuEvent(int32_t code) {
  if (code == kStepEventDecide) {
    // A menu that offers nothing has no entry to start the online window
    // with.
    const int32_t value = onlineMenu.GetCurrentItem();
    if (value < 0) return;
    onlineMenu.Deactivate(kClose);
    // Item 0 starts state 3 and item 2 starts state 5; the item itself is handed over in both
    // cases.
    onlineWindow.state = value != 0 ? kOnlineStateWithValue : kOnlineStateWithoutValue;
    onlineWindow.value = value;
    onlineWindow.Open(1, 0, 0);
    stepWindow.SetInputChild(&onlineWindow);
    return;
  }
  if (code == kStepEventCancel) {
    onlineMenu.Deactivate(kClose);
    // Reopening goes through OpenStepWindow(true), which builds the preset again, so the window is
    // given the command's preset and not the entries it held at the decide.
    Activate();
    keyHelpWindow.Activate(kOpen);
  }
}

void CDominyCmdElemBattleBase::OnOnlineClosed(void* step) {
  if (step == nullptr) return;
  auto* self = static_cast<CDominyCmdElemBattleBase*>(step);
  self->onlineMenu.Deactivate(kClose);
  self->Activate();
}

// ------------------------------------------------------------- the two steps

void CDominyCmdElemBattleBushouSel::Enter() {
  // The player's land stands unless an earlier land step is found. At stepIndex 2 with earlier
  // kinds 4 and 5, the loop passes step 0 and takes elementResults[1].land. Without a definition
  // row or an owner the loop does not run at all.
  battleLand = GetPlayerLand();
  const WorkRecord220* row = GetCommandDefinition(commandId);
  for (int32_t i = 0; row != nullptr && owner != nullptr && i < stepIndex && i < kCommandSteps; ++i) {
    if (ReadStepDescriptor(row, i).kind == kLandStepKind) {
      battleLand = owner->elementResults[i].land;
      break;
    }
  }
  battleWindow.mode = GetBattleSelectMode(commandId);
  battleWindow.battleLand = battleLand;
  StoreBattleLand();
}

void CDominyCmdElemBattleBushouSel::OpenStepWindow(bool open) {
  battleWindow.battleLand = battleLand;
  OpenBattleOfficerWindow(&battleWindow, open, commandId);
  if (open) stepWindow.SetInputChild(&battleWindow);
}

void CDominyCmdElemBattleBushouSel::Commit() {
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    BattleMemberRecord& members = owner->elementResults[stepIndex].members;
    // A negative player entry falls back to slot 0.
    const int32_t player = battleWindow.PlayerEntry() >= 0 ? battleWindow.PlayerEntry() : 0;
    const int32_t second = battleWindow.SecondPlayerEntry();
    for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
      BattleMemberSlot& slot = members.slots[i];
      const int32_t officer = battleWindow.EntryOfficer(i);
      slot.officer = static_cast<int16_t>(officer);
      slot.troops = static_cast<int16_t>(battleWindow.EntryScore(i));
      // The first match wins, so a second entry equal to the player's does not get the second
      // mark. With player 2, second 0 and twoPlayers set, slot 2 gets the first-player mark and
      // slot 0 the second-player mark if it holds a valid officer. The remaining slots get 0 when
      // filled and -1 when empty.
      if (i == player) {
        slot.playerMark = kMemberFirstPlayer;
      } else if (i == second && battleWindow.twoPlayers != 0) {
        slot.playerMark = IsOfficer(officer) ? kMemberSecondPlayer : -1;
      } else {
        slot.playerMark = IsOfficer(officer) ? 0 : -1;
      }
      // The role depends on the slot alone: slot 0 is the general even when the player sits in
      // another slot.
      slot.role = i == 0 ? kMemberRoleGeneral : 0;
    }
  }
  // Called last, so the decided callback finds the slots complete.
  ConfirmStep();
}

void CDominyCmdElemBattleBushouCheck::Enter() {
  battleLand = GetPlayerLand();
  // Takes the land of the step directly before this one without looking at its kind, where the
  // selection step searches for a land step.
  if (owner != nullptr && stepIndex > 0 && stepIndex < kCommandSteps) {
    battleLand = owner->elementResults[stepIndex - 1].land;
  }
  const int32_t mode = GetBattleCheckMode(commandId);
  // A command without a check mode, such as 45, gives -1 and leaves the window's mode as it was.
  if (mode >= 0) checkWindow.SetMode(mode);
  checkWindow.battleLand = battleLand;
  StoreBattleLand();
}

void CDominyCmdElemBattleBushouCheck::OpenStepWindow(bool open) {
  checkWindow.battleLand = battleLand;
  OpenBattleCheckWindow(&checkWindow, open, commandId);
  if (open) stepWindow.SetInputChild(&checkWindow);
}

void CDominyCmdElemBattleBushouCheck::Commit() {
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    checkWindow.BuildCheckedMembers(&owner->elementResults[stepIndex].members);
  }
  ConfirmStep();
}
