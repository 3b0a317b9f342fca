/*
 * Turns the codes of the slot window and the candidate list into slot changes, key help and
 * reports to an owner, for two controllers: one where the player picks officers, one that shows a
 * prepared battle read-only. Child windows call back through plain functions that cast the stored
 * target to its controller, so no code arrives until the set-up method has wired them. The officer
 * ids sit in the shared BattleOfficerSlots array, while troops and roles sit in each controller's
 * own slot window. Both controllers run the same polled input step, which copies viceOn into the
 * slot window and fills open roles.
 */
#include "game/realm/battle/battle_officer_windows.h"

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_battle_setup.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kCheckPageSetting = 8;
constexpr int32_t kCheckPageSettingMode10 = 3;
constexpr int32_t kMode10 = 10;

// Decide and cancel travel both ways: a child sends them in and the controller reports them on to
// its owner with the same values. The other codes are used up here.
constexpr int32_t kSelCodeDecide = 1;
constexpr int32_t kSelCodeCancel = 2;
constexpr int32_t kSelCodeEmptySlot = 3;
constexpr int32_t kSelCodeUp = 13;
constexpr int32_t kSelCodeDown = 14;
// A message-box answer, not an input code, although it has the same value as kSelCodeCancel.
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kNoTroopsText = 2384;
constexpr int32_t kTroopsLeftText = 2382;
constexpr int32_t kSharedKindA = 2;
constexpr int32_t kSharedKindB = 8;
constexpr int32_t kLastBattleKind = 12;
constexpr int32_t kKindAllList = 6;
constexpr int32_t kListOpenKind = 0;
constexpr int32_t kListCloseKind = 13;

// Key-help messages of the selection.
constexpr int32_t kSelHelpNone = 8;
// This pair also serves officer rows other than row 0, when the vice is off and either the list
// has the focus or the battle kind is 6.
constexpr int32_t kSelHelpConfirm = 400;
constexpr int32_t kSelHelpConfirmAlt = 285;
constexpr int32_t kSelHelpFixedPlayer = 391;
constexpr int32_t kSelHelpPlayerVice = 394;
constexpr int32_t kSelHelpPlayer = 405;
constexpr int32_t kSelHelpPlayerAlt = 393;
constexpr int32_t kSelHelpFixedSlot = 390;
constexpr int32_t kSelHelpSlotViceList = 19;
constexpr int32_t kSelHelpSlotVice = 311;
constexpr int32_t kSelHelpSlot = 401;
constexpr int32_t kSelHelpSlotAlt = 287;
// Key-help messages of the member check.
constexpr int32_t kCheckHelpConfirmVice = 0;
constexpr int32_t kCheckHelpConfirm = 404;
constexpr int32_t kCheckHelpConfirmAlt = 389;
constexpr int32_t kCheckHelpFixedSlot = 1;
constexpr int32_t kCheckHelpSlotVice = 386;
constexpr int32_t kCheckHelpSlot = 403;
constexpr int32_t kCheckHelpSlotAlt = 385;
constexpr int32_t kLastCheckViceKind = 6;
constexpr int32_t kCheckMaxTroopsFactor = 10;

constexpr uint32_t kViceSwitchBit = 1u << 3;
constexpr int32_t kViceSwitchPad = 1;
constexpr int32_t kViceSwitchSe = 3;

// The controllers' shared input step over their own allow rule and help.
template <class Controller, class Help>
void RunControllerInput(Controller* c, uint32_t pressed, Help help) {
  // Fixed battles leave before anything is touched, so even the copy of viceOn into the slot
  // window is skipped for them.
  if (IsFixedBattleCommandCode(c->commandCode)) return;
  // Cleared on the first step whatever was pressed. It has to come before the switch test, because
  // ViceSwitchAllowed refuses while the flag is set; this way a press in the same step still
  // counts.
  if (c->alternativeHelp != 0) {
    c->alternativeHelp = 0;
    c->selection.alternativeHelp = 0;
    (void)help();
  }
  // The flag flips before help() runs, since the help line is chosen from viceOn. For example,
  // pressed = 8 with viceOn 0 gives viceOn 1 and the vice help.
  if (c->ViceSwitchAllowed() && (pressed & kViceSwitchBit) != 0) {
    c->viceOn = c->viceOn != 0 ? 0 : 1;
    (void)help();
    (void)PlaySe(kViceSwitchSe, nullptr, 0, 1.0f, 0.0f, 0.0f);
  }
  // Copied on each step, not just after a press, so a change made elsewhere, such as the cancel
  // branch of SelectionInput, reaches the slot window too. Completing the roles here also replaces
  // a vice whose slot was emptied since the last step.
  c->selection.viceEnabled = c->viceOn;
  if (c->viceOn != 0) c->selection.CompleteRoles();
}

uint32_t SecondPadPressed() { return GetPressed(GetPadStateBlock(), kViceSwitchPad); }

// Without a handler the event is dropped, so a controller can run with no owner attached.
void ReportTo(void* target, DominyEventHandler handler, int32_t event) {
  if (handler != nullptr) handler(target, event);
}

// The cast from void* adjusts nothing, so eventTarget must hold exactly a pointer to this
// controller class, as SetUpSelection stores it.
void OnSelectionInput(void* ctrl, int32_t code) {
  static_cast<CDominyCommandBattleCtrlWindow*>(ctrl)->SelectionInput(code);
}
void OnCandidateInput(void* ctrl, int32_t code) { static_cast<CDominyCommandBattleCtrlWindow*>(ctrl)->ListInput(code); }
void OnCheckInput(void* check, int32_t code) {
  static_cast<CDominyCommandAttackBushouCheckCtrlWindow*>(check)->CheckInput(code);
}

// Where the controllers put their children.
constexpr float kSelectionX = 97.0f;
constexpr float kSelectionY = 136.0f;
constexpr float kSituationY = 480.0f;
constexpr float kStrengthX = 1061.0f;
constexpr float kStrengthY = 85.0f;

}  // namespace

// Troops on an entry without a valid officer are left out: entries (officer 5, 3000) and (officer
// -1, 2000) add up to 3000.
int32_t SumMemberScores(const BattleMemberRecord& record) {
  int32_t total = 0;
  for (const BattleMemberSlot& slot : record.slots) total += IsOfficer(slot.officer) ? slot.troops : 0;
  return total;
}

// The total is worked out here once. Code that writes to members directly has to refresh
// totalStrength itself.
void CDominyCommandBattleCtrlWindow::SetPreset(const BattleMemberRecord& preset) {
  members = preset;
  totalStrength = SumMemberScores(preset);
}

int32_t CDominyCommandBattleCtrlWindow::EntryOfficer(int32_t i) const {
  return i >= 0 && i < kBattleMemberSlots && IsOfficer(members.slots[i].officer) ? members.slots[i].officer : -1;
}

// Gives the stored troops even where EntryOfficer returns -1, so test the officer first when the
// entry may be empty.
int32_t CDominyCommandBattleCtrlWindow::EntryScore(int32_t i) const {
  return i >= 0 && i < kBattleMemberSlots ? members.slots[i].troops : 0;
}

// The lowest matching entry wins, and a marked entry without a valid officer is passed over.
int32_t CDominyCommandBattleCtrlWindow::EntryMarked(int32_t mark) const {
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    if (members.slots[i].playerMark == mark && IsOfficer(members.slots[i].officer)) return i;
  }
  return -1;
}

// The mode changes nothing but pageSetting. The vice switch and the help go by battleKind and the
// slot window's confirm row, which are set separately.
void CDominyCommandAttackBushouCheckCtrlWindow::SetMode(int32_t newMode) {
  mode = newMode;
  pageSetting = newMode == kMode10 ? kCheckPageSettingMode10 : kCheckPageSetting;
}

// Copies the stored record, which ShowMembers does not write to. A null target is ignored.
void CDominyCommandAttackBushouCheckCtrlWindow::BuildCheckedMembers(BattleMemberRecord* out) const {
  if (out != nullptr) *out = members;
}

// ----------------------------------------------------- the selection ---

void CDominyCommandBattleCtrlWindow::SetUpSelection() {
  selection.SetUp();
  candidates.SetUp();
  strength.SetUp();
  situation.SetUp();
  PlaceDominyWindow(&selection, kSelectionX, kSelectionY);
  PlaceDominyWindow(&situation, kSelectionX, kSituationY);
  PlaceDominyWindow(&strength, kStrengthX, kStrengthY);
  selection.eventTarget = this;
  selection.eventHandler = &OnSelectionInput;
  candidates.eventTarget = this;
  candidates.eventHandler = &OnCandidateInput;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetOfficerInfluence(player);
  const int32_t position = GetOfficerPosition(player);
  candidates.SetInfluence(influence);
  // Both position rules get the same value here; SetBattleKind then decides which one is in force.
  candidates.SetFilterParamAt(kScrambleSlotPosition, position);
  candidates.SetFilterParamAt(kScrambleSlotPositionOrCircle, position);
  // The command code is reset, so an opener must set its own after this call. viceOn and
  // alternativeHelp keep their values.
  focus = 0;
  commandCode = -1;
}

void CDominyCommandBattleCtrlWindow::SetBattleKind(int32_t kind) {
  // A kind outside 0..12 is ignored and the previous kind stays in force with its filters.
  if (kind < 0 || kind > kLastBattleKind) return;
  battleKind = kind;
  // Exactly one of the two rules is on afterwards: kind 2 turns on the position-or-circle rule,
  // kind 5 the plain position rule.
  const bool shared = kind == kSharedKindA || kind == kSharedKindB;
  candidates.EnableFilter(kScrambleSlotPosition, !shared);
  candidates.EnableFilter(kScrambleSlotPositionOrCircle, shared);
  selection.SetBattleKind(kind);
}

void CDominyCommandBattleCtrlWindow::Report(int32_t event) const { ReportTo(ownerTarget, ownerHandler, event); }

// Any other answer reports nothing and leaves the selection as it was. The controller is passed as
// a bare pointer, so it must still exist when the question is answered.
void CDominyCommandBattleCtrlWindow::ConfirmAnswer(void* controller) {
  if (controller != nullptr && GetCurFrameMessageResult() == kAnswerYes) {
    static_cast<CDominyCommandBattleCtrlWindow*>(controller)->Report(kSelCodeDecide);
  }
}

void CDominyCommandBattleCtrlWindow::SelectionInput(int32_t code) {
  const bool onConfirm = selection.cursorRow == selection.confirmRow;
  switch (code) {
    case kSelCodeDecide:
      // The checks run from strict to mild: an officer without troops blocks the decision,
      // leftover troops just ask for a confirmation, and otherwise the owner is told at once.
      if (onConfirm) {
        if (selection.AnyOfficerWithoutTroops()) {
          (void)OpenFrameMessageAndWait(GetSystemText(kNoTroopsText), 0, 0, nullptr);
        } else if (selection.TroopsUnassigned()) {
          OpenFrameMessage(GetSystemText(kTroopsLeftText), 0, 0, nullptr);
          // Nothing is reported yet; ConfirmAnswer does that once the player has agreed.
          SetCurFrameMessageCallback(this, &ConfirmAnswer);
        } else {
          Report(kSelCodeDecide);
        }
        return;
      }
      // The slot's present officer is offered again while the list is open, so he can be kept.
      // Cancelling in ListInput hides him again.
      candidates.SetOfficerHidden(selection.SlotOfficerAtCursor(), false);
      // Set before the refresh at the end of the method, which picks its help line and detail
      // officer by focus.
      focus = 1;
      candidates.Activate(kListOpenKind);
      break;
    case kSelCodeCancel:
      viceOn = 0;
      Report(kSelCodeCancel);
      return;
    case kSelCodeEmptySlot:
      // The officer has to be read before ClearSlot empties the slot, or he would stay hidden in
      // the list. The roles are completed last, because the emptied slot may have held the
      // commander.
      candidates.SetOfficerHidden(selection.SlotOfficerAtCursor(), false);
      selection.ClearSlot(selection.cursorRow);
      selection.CompleteRoles();
      break;
    // The slot window has already moved its cursor, so just the help and the detail need
    // refreshing.
    case kSelCodeUp:
    case kSelCodeDown:
      break;
    default:
      return;
  }
  (void)UpdateHelp();
  UpdateDetail();
}

void CDominyCommandBattleCtrlWindow::ReturnToSlots() {
  candidates.Deactivate(kListCloseKind);
  // The focus goes back before UpdateHelp, which would otherwise still choose a line for the open
  // list.
  focus = 0;
  (void)UpdateHelp();
}

void CDominyCommandBattleCtrlWindow::ListInput(int32_t code) {
  if (code == kSelCodeDecide) {
    // The pick is read before the list is rebuilt, since rebuilding can change which item is
    // current. An invalid id empties the slot.
    selection.AssignSlotOfficer(static_cast<int32_t>(candidates.GetCurrentItem()));
    candidates.RebuildList();
    ReturnToSlots();
    situation.SetOurTroops(selection.TotalTroops());
  } else if (code == kSelCodeCancel) {
    // Undoes the unhiding done when the list was opened; the cursor still stands on the same slot,
    // so it is the same officer.
    candidates.SetOfficerHidden(selection.SlotOfficerAtCursor(), true);
    ReturnToSlots();
    UpdateDetail();
  }
}

bool CDominyCommandBattleCtrlWindow::ViceSwitchAllowed() const {
  return !IsFixedBattleCommandCode(commandCode) && alternativeHelp == 0 && (battleKind == 0 || battleKind == 1);
}

void CDominyCommandBattleCtrlWindow::HandleControllerInput(uint32_t secondPadPressed) {
  RunControllerInput(this, secondPadPressed, [this] { return UpdateHelp(); });
}

void CDominyCommandBattleCtrlWindow::PollInput() { HandleControllerInput(SecondPadPressed()); }

// The same switch as in the polled step, but without the sound, and the slot window is brought up
// to date at once instead of on the next step.
void CDominyCommandBattleCtrlWindow::ToggleVice() {
  if (!ViceSwitchAllowed()) return;
  viceOn = viceOn != 0 ? 0 : 1;
  (void)UpdateHelp();
  selection.viceEnabled = viceOn;
  if (viceOn != 0) selection.CompleteRoles();
}

int32_t CDominyCommandBattleCtrlWindow::UpdateHelp() {
  const bool fixed = IsFixedBattleCommandCode(commandCode);
  const bool alt = alternativeHelp != 0;
  const bool inList = focus == 1;
  int32_t help;
  // The row is tested first, the state after it. The confirm row and row 0 therefore keep their
  // own lines even while the list has the focus.
  if (selection.cursorRow == selection.confirmRow) {
    help = fixed || viceOn != 0 ? kSelHelpNone : alt ? kSelHelpConfirmAlt : kSelHelpConfirm;
  } else if (selection.cursorRow == 0) {
    help = fixed ? kSelHelpFixedPlayer : viceOn != 0 ? kSelHelpPlayerVice : alt ? kSelHelpPlayerAlt : kSelHelpPlayer;
  } else if (fixed) {
    help = inList ? kSelHelpNone : kSelHelpFixedSlot;
  } else if (viceOn != 0) {
    help = inList ? kSelHelpSlotViceList : kSelHelpSlotVice;
  } else if (battleKind == kKindAllList || inList) {
    help = alt ? kSelHelpConfirmAlt : kSelHelpConfirm;
  } else {
    help = alt ? kSelHelpSlotAlt : kSelHelpSlot;
  }
  SetCurFrameMessageOwner(help, false);
  return help;
}

void CDominyCommandBattleCtrlWindow::UpdateDetail() {
  const int32_t officer =
      focus == 0 ? selection.SlotOfficerAtCursor() : static_cast<int32_t>(candidates.GetCurrentItem());
  // With no officer to show, detailOfficer keeps its last value, so readers must test detailShown
  // before using it.
  detailShown = IsOfficer(officer) ? 1 : 0;
  if (detailShown != 0) detailOfficer = officer;
}

void CDominyCommandBattleCtrlWindow::OnUpdate() {
  const int32_t officer =
      focus == 0 ? selection.SlotOfficerAtCursor() : static_cast<int32_t>(candidates.GetCurrentItem());
  if (IsOfficer(officer)) detailOfficer = officer;
  // Pulled on each update, because moving troops with left and right is not among the codes that
  // SelectionInput handles.
  strength.shownTroops = selection.troopsLeft;
  strength.shownPool = selection.troopPool;
  situation.SetOurTroops(selection.TotalTroops());
}

// --------------------------------------------------------- the check ---

void CDominyCommandAttackBushouCheckCtrlWindow::SetUpCheck() {
  selection.SetUp();
  // Must be set before the slot window is activated: activation restarts the slots with just the
  // player's officer unless the window is read-only, which would wipe what ShowMembers wrote.
  selection.readOnly = 1;
  selection.eventTarget = this;
  selection.eventHandler = &OnCheckInput;
  candidates.SetUp();
  strength.SetUp();
  PlaceDominyWindow(&strength, kStrengthX, kStrengthY);
  candidates.SetFilterParamAt(kScrambleSlotPosition, GetOfficerPosition(GetPlayerOfficerIndex()));
}

void CDominyCommandAttackBushouCheckCtrlWindow::ShowMembers(const BattleMemberRecord& record) {
  // This is the array the officer selection uses too, so showing a prepared battle replaces the
  // officers chosen there.
  int32_t* slots = BattleOfficerSlots();
  selection.commanderSlot = -1;
  selection.viceSlot = -1;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    const BattleMemberSlot& member = record.slots[i];
    const bool filled = IsOfficer(member.officer);
    slots[i] = filled ? member.officer : -1;
    selection.troops[i] = filled ? member.troops : 0;
    // With the base equal to the troops, none count as handed out, which agrees with the pool of 0
    // set below.
    selection.baseTroops[i] = selection.troops[i];
    // A scaled stat of 700 gives a maximum of 7000. The member's troops are shown as recorded and
    // are not cut to this limit.
    selection.maxTroops[i] = filled ? kCheckMaxTroopsFactor * GetOfficerScaledStat(member.officer) : 0;
    // The role is a bit mask, so a general who has other role bits still matches. The test for -1
    // keeps the first general when several are marked.
    if (filled && (member.role & kMemberRoleGeneral) != 0 && selection.commanderSlot == -1) {
      selection.commanderSlot = i;
    }
  }
  selection.troopPool = 0;
  selection.troopsLeft = 0;
  // Has to follow the loop, as it searches the filled slots. With members in slots 1 and 3 and no
  // general, slot 1 becomes commander; a general in slot 3 would have been kept.
  selection.CompleteRoles();
}

void CDominyCommandAttackBushouCheckCtrlWindow::CheckInput(int32_t code) {
  if (code == kSelCodeDecide) {
    // The windows close and the network slot is settled before the owner hears of the decision, so
    // the owner's handler already finds the final state. Cancel closes nothing here.
    selection.Deactivate(kListCloseKind);
    candidates.Deactivate(kListCloseKind);
    ApplyNetworkBattleSlot();
    ReportTo(ownerTarget, ownerHandler, kSelCodeDecide);
  } else if (code == kSelCodeCancel) {
    ReportTo(ownerTarget, ownerHandler, kSelCodeCancel);
  } else if (code == kSelCodeUp || code == kSelCodeDown) {
    (void)UpdateCheckHelp();
  }
}

int32_t CDominyCommandAttackBushouCheckCtrlWindow::UpdateCheckHelp() {
  const bool fixed = IsFixedBattleCommandCode(commandCode);
  const bool alt = alternativeHelp != 0;
  int32_t help;
  // A fixed battle outranks the vice, and the vice outranks the alternative help. Row 0 gets no
  // line of its own here, unlike in the selection.
  if (selection.cursorRow == selection.confirmRow) {
    help = fixed ? kSelHelpNone : viceOn != 0 ? kCheckHelpConfirmVice : alt ? kCheckHelpConfirmAlt : kCheckHelpConfirm;
  } else {
    help = fixed ? kCheckHelpFixedSlot : viceOn != 0 ? kCheckHelpSlotVice : alt ? kCheckHelpSlotAlt : kCheckHelpSlot;
  }
  SetCurFrameMessageOwner(help, false);
  return help;
}

bool CDominyCommandAttackBushouCheckCtrlWindow::ViceSwitchAllowed() const {
  // Wider than the selection's rule: kinds 0 to 6, 8 and 10 pass, while 7, 9, 11 and 12 do not.
  const bool kindAllows = (battleKind >= 0 && battleKind <= kLastCheckViceKind) || battleKind == kSharedKindB ||
                          battleKind == kMode10;
  return !IsFixedBattleCommandCode(commandCode) && alternativeHelp == 0 && kindAllows;
}

void CDominyCommandAttackBushouCheckCtrlWindow::HandleControllerInput(uint32_t secondPadPressed) {
  RunControllerInput(this, secondPadPressed, [this] { return UpdateCheckHelp(); });
}

void CDominyCommandAttackBushouCheckCtrlWindow::PollInput() { HandleControllerInput(SecondPadPressed()); }

void CDominyCommandAttackBushouCheckCtrlWindow::ToggleVice() {
  if (!ViceSwitchAllowed()) return;
  // viceOn changes first because the help line depends on it. The roles are completed after
  // viceEnabled is set, since a vice is chosen just while that flag is on.
  viceOn = viceOn != 0 ? 0 : 1;
  (void)UpdateCheckHelp();
  selection.viceEnabled = viceOn;
  if (viceOn != 0) selection.CompleteRoles();
}

void CDominyCommandAttackBushouCheckCtrlWindow::UpdateDetail() {
  const int32_t officer = selection.SlotOfficerAtCursor();
  detailShown = IsOfficer(officer) ? 1 : 0;
  if (detailShown != 0) detailOfficer = officer;
}

void CDominyCommandAttackBushouCheckCtrlWindow::OnUpdate() {
  // Refreshes detailShown as well as the officer, so the detail goes away by itself when the
  // cursor reaches an empty slot or the confirm row.
  UpdateDetail();
  strength.shownTroops = selection.troopsLeft;
  strength.shownPool = selection.troopPool;
}
