#pragma once
// The two windows of a battle command's last step, as far as the step
// drives them: the battle officer selection (CDominyCommandBattleCtrlWindow)
// and the attack officer check (CDominyCommandAttackBushouCheckCtrlWindow).
// Each holds its mode, the battle land, the command and the preset member
// list with its total strength, and reports decide (1) and cancel (2) to
// its owner's listener. The battle command's step still hands the preset
// on as it stands; the selection controller already owns the slot window
// and the candidate list and runs their input (SelectionInput, ListInput)
// for the step that will read the chosen slots.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle/battle_bushou_sel_window.h"
#include "game/realm/battle/battle_situation_info_win.h"
#include "game/realm/battle/scramble_ally_bushou_list.h"
#include "game/realm/battle/strength_info_window.h"
#include "game/realm/battle_member_record.h"
#include "game/ui/dominy_window.h"

inline constexpr int32_t kBattleWindowNoMode = 255;

class CDominyCommandBattleCtrlWindow : public CDominyWindowBase {
 public:
  CDominyCommandBattleCtrlWindow() : CDominyWindowBase(false) { InitBattleMemberRecord(&members); }

  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }

  // The preset, and its total: the scores of its officers 0..2102.
  void SetPreset(const BattleMemberRecord& preset);
  // Entry i (0..19): its officer (-1 empty) and score.
  int32_t EntryOfficer(int32_t i) const;
  int32_t EntryScore(int32_t i) const;
  // The entry of the first player (player mark 1) and of the second (mark
  // 2); -1 when none.
  int32_t PlayerEntry() const { return EntryMarked(kMemberFirstPlayer); }
  int32_t SecondPlayerEntry() const { return EntryMarked(kMemberSecondPlayer); }

  // The slot window and the candidate list set up: the list offers the
  // player's influence (-1 when his officer has no person) by the player's
  // position; focus on the slots, no command code.
  void SetUpSelection();
  // Kind 0..12: kinds 2 and 8 pick by the rule that lets the player's
  // circle through, the others by the plain position rule; the list is
  // rebuilt and the slot window takes its troop pool and confirm row.
  void SetBattleKind(int32_t kind);
  // The slot window's and the list's input codes (1 decide, 2 cancel,
  // 3 empty the slot, 13 and 14 cursor moved).
  void SelectionInput(int32_t code);
  void ListInput(int32_t code);
  // The answer to the leftover-troops question: 2 confirms.
  static void ConfirmAnswer(void* controller);
  // The vice switch (pad bit 3 of the second pad): only for rearrangeable
  // battles of kinds 0 and 1 without the alternative help.
  bool ViceSwitchAllowed() const;
  void ToggleVice();
  // The controller's input step: nothing for battles that cannot be
  // rearranged; the alternative help is cleared (help refreshed); bit 3 of
  // `secondPadPressed` switches the vice where allowed (sound 3). The slot
  // window's vice follows viceOn. PollInput reads the second pad.
  void HandleControllerInput(uint32_t secondPadPressed);
  void PollInput();
  // The key-help line for the cursor and focus, set and returned.
  int32_t UpdateHelp();
  // The detail officer: the cursor slot's (focus 0) or the list's current
  // one (focus 1); detailShown when there is one.
  void UpdateDetail();
  // Slot 18: the detail follows the cursor, the strength plate shows the
  // troops left and the pool, the situation our total troops.
  void OnUpdate() override;

  int32_t mode = kBattleWindowNoMode;
  int32_t battleLand = -1;
  int32_t commandId = -1;
  int32_t totalStrength = 0;
  uint8_t twoPlayers = 0;
  BattleMemberRecord members;

  CScrambleAllyBushouListWindow candidates;
  CStrengthInfoWindow strength;
  CDominyBattleBushouSelWindow selection;
  CDominyBattleSituationInfoWin situation;
  int32_t detailOfficer = -1;
  int32_t focus = 0;  // 0 the slots, 1 the candidate list
  uint8_t viceOn = 0;
  uint8_t detailShown = 0;
  uint8_t alternativeHelp = 0;
  int32_t battleKind = 0;
  int32_t commandCode = -1;
  // Confirm and cancel go to the owner as decide (1) and cancel (2).
  void* ownerTarget = nullptr;
  DominyEventHandler ownerHandler = nullptr;

 private:
  int32_t EntryMarked(int32_t mark) const;
  void ReturnToSlots();
  void Report(int32_t event) const;
};

class CDominyCommandAttackBushouCheckCtrlWindow : public CDominyWindowBase {
 public:
  CDominyCommandAttackBushouCheckCtrlWindow() : CDominyWindowBase(false) { InitBattleMemberRecord(&members); }

  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }

  // The mode and its page setting: 3 for mode 10, else 8.
  void SetMode(int32_t newMode);
  // The checked members as a whole record.
  void BuildCheckedMembers(BattleMemberRecord* out) const;

  // The slot window made read-only and the candidate list set up, its
  // position rule on the player's position.
  void SetUpCheck();
  // The members of the prepared battle shown: its first eight slots (ids
  // outside 0..2102 count as empty) with their troops, the first general
  // as commander (else the first member), no troops to hand out.
  void ShowMembers(const BattleMemberRecord& record);
  // Decide (1) closes both windows, hands slot 8 to the network partner
  // or takes it back (ApplyNetworkBattleSlot) and reports 1; cancel (2) reports 2;
  // 13 and 14 refresh the help.
  void CheckInput(int32_t code);
  int32_t UpdateCheckHelp();
  bool ViceSwitchAllowed() const;
  void ToggleVice();
  // As the selection's input step, with the check's help lines.
  void HandleControllerInput(uint32_t secondPadPressed);
  void PollInput();
  // The cursor slot's officer into the detail; shown only on a filled slot.
  void UpdateDetail();
  // Slot 18: the detail and the strength plate refreshed.
  void OnUpdate() override;

  int32_t mode = -1;
  int32_t pageSetting = 0;
  int32_t battleLand = -1;
  int32_t commandId = -1;
  int32_t totalStrength = 0;
  BattleMemberRecord members;

  CScrambleAllyBushouListWindow candidates;
  CStrengthInfoWindow strength;
  CDominyBattleBushouSelWindow selection;
  int32_t detailOfficer = -1;
  uint8_t viceOn = 0;
  uint8_t detailShown = 0;
  uint8_t alternativeHelp = 0;
  int32_t battleKind = 0;
  int32_t commandCode = -1;
  void* ownerTarget = nullptr;
  DominyEventHandler ownerHandler = nullptr;
};

// The total strength of a member list: the scores of its officers 0..2102.
int32_t SumMemberScores(const BattleMemberRecord& record);
