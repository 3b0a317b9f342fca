#pragma once
// CDominyCmdSelect: the command the player issues from the strategy menu.
// It walks the player through up to three selection steps, shows the
// success-rate plate while the last one is active, rolls its success when
// the player confirms and tells its owner (decided or cancelled); the owner
// then builds the real command of its definition row (TakeSelection).
//
// Sections: the selection, the rate, the hand-over.
//
// Not built in the command pool: its owner holds it. Each step is built in
// place in one of its three 512 KiB areas by the owner's step builder; a
// step kind the builder does not know is skipped.
//
// Threads: the thread that steps the residence screens; nothing is locked.

#include <cstdint>

#include "game/realm/battle/war_council_stratagem_select.h"
#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/ui/window.h"

inline constexpr uint32_t kStepSlotBytes = 512 * 1024;
// The rate shown as unknown until the last step is active.
inline constexpr float kRateUnknown = 255.0f;
// Where the plate stands.
inline constexpr float kSuccessPlateX = 184.0f;
inline constexpr float kSuccessPlateY = 96.0f;

// Builds the step class of `kind` with `argument` in `area` (room for
// kStepSlotBytes, 16-aligned); null when no class answers the kind.
using SelectionStepBuilder = CDominyCmdElemBase* (*)(int32_t kind, int32_t argument, void* area);

class CDominyCmdSelect : public CDominyCmdBase {
 public:
  CDominyCmdSelect();
  // The steps built in the areas are destroyed with the selection.
  ~CDominyCmdSelect() override;

  // ----------------------------------------------------------- the selection
  // The element results emptied, the steps built, the window listed and
  // step 0 entered and activated.
  // Without any step the selection ends at once as cancelled, so the owner
  // is never left waiting.
  void Execute() override;
  bool IsSucceeded() const override { return selectionSucceeded != 0; }

  // The three callbacks of every step (object = the selection).
  static void OnStepDecided(void* selection);
  static void OnStepCancelled(void* selection);
  static void RefreshSelectionRate(void* selection);

  // ------------------------------------------------------------------ the rate
  // 100 without the row or its plate bit; 255 until the last step is
  // active; else the row's base plus its weighted terms, 0..100, with the
  // bonus of 20 for a bonus officer of personal value 7.
  float ComputeSelectionRate() const;

  alignas(16) uint8_t stepSlots[kCommandSteps][kStepSlotBytes];
  CCtrlWindow selectWindow;
  CDominySuccessRatePlate successPlate;
  int32_t selectionCost[kCommandPurseAmounts] = {0, 0, 0};
  int32_t selectionReward[kCommandPurseAmounts] = {0, 0, 0};
  CDominyCmdElemBase* steps[kCommandSteps] = {nullptr, nullptr, nullptr};
  int32_t stepCount = 0;
  int32_t currentStep = 0;
  uint8_t showsPlate = 0;
  float rateValue = 0.0f;
  uint8_t selectionSucceeded = 0;
  ElementResult* resultSlots[kCommandSteps];
  WindowHandler onDecided;
  WindowHandler onCancelled;
  int32_t stepKinds[kCommandSteps] = {-1, -1, -1};
  int32_t stepArguments[kCommandSteps] = {0, 0, 0};
  int32_t stepHelpMessages[kCommandSteps] = {-1, -1, -1};
  SelectionStepBuilder buildStep = nullptr;

 private:
  void DestroySteps();
  void ActivateStep(CDominyCmdElemBase* step);
  void Finish(bool cancelledByPlayer);
};

// The rate's strength share of an influence: the fourth stat words of its
// officers in play (the first 60) summed, over 10,000 for each land whose
// holder serves it (ten lands when it holds none); 0 outside 0..39.
float GetInfluenceStrengthShare(int32_t influence);

// ------------------------------------------------------------- the hand-over
// Prepares `selection` for definition k (its id, the kinds, arguments and
// help messages of the row's three step descriptors) with the owner's two
// listeners, and runs its Execute.
void StartSelection(CDominyCmdSelect* selection, int32_t k, void* owner, void (*decided)(void*),
                    void (*cancelled)(void*));
// What the owner hands the command it built after a decided selection: the
// three element results, the success roll with the selection's rate and
// the selection's reward as the command's own; a facility build also takes
// its land (step 0), location slot (step 1), plant (step 2) and the
// player's influence into its own fields.
void TakeSelection(const CDominyCmdSelect* selection, CDominyCmdBase* command);
