#pragma once
// CResourceSelectWindow: the amounts of the three purse resources that a
// command spends, chosen resource by resource. The owner gives it what
// the player holds, the prices it shows and the resources that may be
// chosen; the cursor walks those, left and right take an amount down or
// up by `amountStep` within 0..what the player holds. It reports decide
// (1), cancel (2), cursor moves (13, 14) and amount changes (15, 16) to
// its owner's listener and draws nothing of its own yet.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/ui/dominy_window.h"

inline constexpr int32_t kResourceKinds = 3;
inline constexpr int32_t kResourceAmountStep = 100;

class CResourceSelectWindow : public CDominyWindowBase {
 public:
  CResourceSelectWindow() : CDominyWindowBase(false) {}

  // Slot 14: the amounts 0 and the cursor on the first chosen resource.
  void SetUp() override;

  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // The previous or next selectable resource; false at the ends.
  bool OnUp(bool) override { return MoveCursor(-1); }
  bool OnDown(bool) override { return MoveCursor(1); }
  // The amount of the resource under the cursor; false when it cannot move.
  bool OnLeft(bool) override { return ChangeAmount(-amountStep); }
  bool OnRight(bool) override { return ChangeAmount(amountStep); }

  // The resource (0..2) under the cursor; -1 with none selectable.
  int32_t CursorResource() const;
  // The amount of resource r raised or lowered by `delta`, kept within
  // 0..available[r] (0 when the player holds less than nothing); false
  // when nothing changed.
  bool ChangeAmountOf(int32_t resource, int32_t delta);

  int32_t amounts[kResourceKinds] = {0, 0, 0};
  int32_t available[kResourceKinds] = {0, 0, 0};
  // The prices shown, in the owner's order.
  int32_t prices[kResourceKinds] = {0, 0, 0};
  int32_t selectable[kResourceKinds] = {-1, -1, -1};
  int32_t selectableCount = 0;
  int32_t cursor = 0;
  int32_t amountStep = kResourceAmountStep;

 private:
  bool MoveCursor(int32_t step);
  bool ChangeAmount(int32_t delta) { return ChangeAmountOf(CursorResource(), delta); }
};
