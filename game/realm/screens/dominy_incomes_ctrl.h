#pragma once
// CDominyIncomesCtrl: the residence's income and expenditure at the start
// of a player turn. Opening it fills the panel from what the last turn
// settlement recorded for the player's influence (the turn record's
// income and the funds before it) and the officers' upkeep; the player
// closes it with decide, which also calls the owner's accept listener
// (the turn start goes on).
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/screens/dominy_income_and_expenditure.h"
#include "game/ui/window.h"

inline constexpr float kIncomesPanelX = 423.0f;
inline constexpr float kIncomesPanelY = 275.0f;
// The help message owner while the panel is shown.
inline constexpr int32_t kIncomesHelpOwner = 2;
// Realm parameter rows: the money an officer costs per turn in an
// ordinary influence and in a vagabond band.
inline constexpr int32_t kParamOfficerUpkeep = 176;
inline constexpr int32_t kParamBandOfficerUpkeep = 177;

// The money paid for `officers` officers at `rate` each from `available`
// money: the smaller of the two, where an available amount below 0 never
// counts as the smaller. The upkeep is taken as at least 0 and at most
// the 999,999 a purse can hold.
int32_t ComputeUpkeepPaid(int32_t officers, int32_t rate, int32_t available);

class CDominyIncomesCtrl : public CCtrlWindow {
 public:
  CDominyIncomesCtrl() = default;
  CDominyIncomesCtrl(const CDominyIncomesCtrl&) = delete;
  CDominyIncomesCtrl& operator=(const CDominyIncomesCtrl&) = delete;

  // Slot 9 (open, two unused words): open fills the triples, shows the
  // panel (kind 0, at once without animation) and takes help message
  // owner 2; closed hides it (kind 13).
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 14: the panel set up at (423, 275), this control its listener,
  // its child (a window) with the input.
  void SetUp() override;
  // Slot 15: the panel no longer a child.
  void TearDown() override;

  // The triples from the turn record (created when there is none) and
  // the player's influence.
  void FillTriples();
  // The panel's listener: decide closes a shown panel and calls the
  // accept listener; other codes do nothing.
  static void OnIncomePanelEvent(void* control, int32_t code);

  CDominyIncomeAndExpenditure panel;
};
