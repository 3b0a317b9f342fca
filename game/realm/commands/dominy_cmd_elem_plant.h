#pragma once
// CDominyCmdElemHandle (step kind 6): the player chooses how a plant is
// handled; the option id decided is the step's choice.
//
// CDominyCmdElemPlantLocation (step kind 11): the player chooses one of
// the plant slots of a land. With option 7 the land is the one chosen a
// step before; without it the step has no land and so no slot. The slot
// index and the plant kind it holds are what the step decides.
//
// CDominyCmdElemPlant (step kind 12): the player chooses the facility to
// build in the slot chosen a step before, at its price for the player's
// realm (CDominyPlantSelectWindow), with its explanation beside the list.
// The facility and its price are what the step decides; the price also
// becomes the selection's cost.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/strategy/explain_windows.h"
#include "game/realm/strategy/handle_window.h"
#include "game/realm/strategy/plant_location_select_window.h"
#include "game/realm/strategy/plant_select_window.h"

inline constexpr int32_t kHandleStepClassKind = 6;
inline constexpr int32_t kPlantLocationStepClassKind = 11;
// The facility step shares the location step's class kind.
inline constexpr int32_t kPlantStepClassKind = 11;
// The option that takes the land from the previous step.
inline constexpr int32_t kPlantLocationOptionPreviousLand = 7;

class CDominyCmdElemPlantLocation : public CDominyCmdElemBase {
 public:
  CDominyCmdElemPlantLocation() : CDominyCmdElemBase(kPlantLocationStepClassKind) {}

  // The window registered at (97, 136) with the step as its listener.
  void SetUp() override;
  // The land taken (option 7) and, for a land 0..23, shown with its slots.
  void Enter() override;
  // The window opened and focused.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return &window; }
  // Decide: the slot into extraIds[0] and its kind into value, the window
  // closed and the step confirmed; cancel: closed and left.
  void OnWindowEvent(int32_t code);

  int32_t land = -1;
  CDominyPlantLocationSelectWindow window;
};

class CDominyCmdElemHandle : public CDominyCmdElemBase {
 public:
  CDominyCmdElemHandle() : CDominyCmdElemBase(kHandleStepClassKind) {}

  // The window registered with the step as its listener.
  void SetUp() override;
  // The window opened and focused.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return &window; }
  // Decide: the option id under the cursor into choice, the window closed
  // and the step confirmed; cancel: closed and left.
  void OnWindowEvent(int32_t code);

  CDominyHandleWindow window;
};

class CDominyCmdElemPlant : public CDominyCmdElemBase {
 public:
  CDominyCmdElemPlant() : CDominyCmdElemBase(kPlantStepClassKind) {}

  // The list registered at (93, 136) with the step as its listener, the
  // explanation at (667, 136).
  void SetUp() override;
  // The slot and its kind from the step before, whether the land chosen
  // two steps before is under attack, the list rebuilt at its cursor.
  void Enter() override;
  // Both windows opened (the explanation only with a facility under the
  // cursor), the list focused.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return &window; }
  // Decide: the facility into extraIds[1], its price into amounts and the
  // selection's cost, both windows closed and the step confirmed; cancel:
  // closed and left; a cursor move explains the facility under it.
  void OnWindowEvent(int32_t code);

  int32_t locationSlot = -1;
  int32_t locationValue = -1;
  // A front against the land is open; the windows show it.
  bool landUnderAttack = false;
  CDominyPlantSelectWindow window;
  CPlantExplainWindow explainWindow;

 private:
  // The explanation follows the facility under the cursor; an empty list
  // leaves it as it was.
  void ExplainCursorPlant();
};
