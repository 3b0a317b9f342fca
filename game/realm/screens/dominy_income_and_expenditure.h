#pragma once
// CDominyIncomeAndExpenditure: what an influence earned and paid at the
// last turn settlement, as a small table with one column per resource and
// the rows income, expenditure and balance. The owner writes the two
// triples and opens and closes the window; decide is accepted (code 1).
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kIncomeColumns = 3;
inline constexpr int32_t kIncomeBands = 4;
inline constexpr int32_t kIncomeRows = 3;

// The text style of a balance: 1 when it is 0, 3 when positive, 10 when
// negative.
int32_t IncomeBalanceStyle(int32_t balance);

class CDominyIncomeAndExpenditure : public CDominyWindowBase {
 public:
  // Slot 19: the table at the window position.
  void DrawContents() override;
  bool OnDecide() override { return true; }

  CPrimStretch9 frame;
  CPrimStretch9 plate;
  CPrimFont rowLabels[kIncomeRows];
  CPrimSprt dividers[kIncomeColumns * kIncomeBands];
  CPrimSprt separators[kIncomeRows];
  CPrimSprt pictograms[kIncomeColumns];
  // Row by row: income, expenditure, balance; each in column order.
  CPrimFont values[kIncomeRows * kIncomeColumns];
  // In column order: resource word 0, word 2 (money), word 1 of a funds
  // record.
  int32_t income[kIncomeColumns] = {};
  int32_t expense[kIncomeColumns] = {};
};
