#pragma once
// CDominyCmdElemResource (step kinds 0 and 1): the player chooses how much
// of the three purse resources the command spends. The amounts become the
// selection's cost and the step's amounts; with option 3 the command's
// reward is paid per unit of the priced resource bought.
//
// Options (bits of the step descriptor): 0 resource 0 may be chosen; 2
// resource 1; 1 resource 2 (listed in that order); 3 the reward goes by
// units of the priced resource (resource 1 with option 1, else 2 with
// option 2, else 0 with option 0).
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/strategy/resource_select_window.h"

inline constexpr int32_t kResourceStepClassKind = 0;
inline constexpr int32_t kResourceStepOptions = 4;

class CDominyCmdElemResource : public CDominyCmdElemBase {
 public:
  CDominyCmdElemResource() : CDominyCmdElemBase(kResourceStepClassKind) {}

  // The window registered at (150, 100) with the step as its listener.
  void SetUp() override;
  // The window set up; the options, the player's purse, the prices and
  // the selectable resources read.
  void Enter() override;
  // The window opened and focused.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return &window; }
  // Decide: the selection's cost (and, with option 3, its reward) and the
  // step's amounts from the chosen amounts, then confirmed; cancel: back.
  void OnWindowEvent(int32_t code);

  // The reward of `units` units: units times each reward amount of the
  // definition, 0 for a product outside -999,999..999,999.
  static void UnitReward(const int32_t* reward, int32_t units, int32_t* out);

  CResourceSelectWindow window;
  int32_t chosen[kResourceKinds] = {0, 0, 0};
  int32_t available[kResourceKinds] = {0, 0, 0};
  int32_t costs[kResourceKinds] = {0, 0, 0};
  int32_t selectable[kResourceKinds] = {-1, -1, -1};
  int32_t selectableCount = 0;
  uint8_t options[kResourceStepOptions] = {0, 0, 0, 0};
};
