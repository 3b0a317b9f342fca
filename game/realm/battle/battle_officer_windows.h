#pragma once
// The two windows of a battle command's last step, as far as the step
// drives them: the battle officer selection (CDominyCommandBattleCtrlWindow)
// and the attack officer check (CDominyCommandAttackBushouCheckCtrlWindow).
// Each holds its mode, the battle land, the command and the preset member
// list with its total strength, and reports decide (1) and cancel (2) to
// its owner's listener. The player accepts or refuses the preset as it
// stands: changing members inside the windows, and their drawing, are not
// built yet.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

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

  int32_t mode = kBattleWindowNoMode;
  int32_t battleLand = -1;
  int32_t commandId = -1;
  int32_t totalStrength = 0;
  uint8_t twoPlayers = 0;
  BattleMemberRecord members;

 private:
  int32_t EntryMarked(int32_t mark) const;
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

  int32_t mode = -1;
  int32_t pageSetting = 0;
  int32_t battleLand = -1;
  int32_t commandId = -1;
  int32_t totalStrength = 0;
  BattleMemberRecord members;
};

// The total strength of a member list: the scores of its officers 0..2102.
int32_t SumMemberScores(const BattleMemberRecord& record);
