#pragma once
// The two-row tab over a list filtered on two keys at once (a category
// row above a second row, such as name initials or positions). The view
// places and advances the two-row tab like any tab; it in turn places its
// two tabs, one row apart, and runs their counters and operations, so each
// row behaves as a tab of its own.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstdint>

#include "game/ui/list_view.h"

// How far the upper row sits above the two-row tab's position.
inline constexpr float kTwoTabRowSpacing = 32.0f;

// The part shared by every instance: the rows are reached through their
// pointers, so one Update, Draw and Hook3 serve all of them.
class CUiTwoTabBase : public CUiTabBase {
 public:
  // Places the upper row at (x, y - 32) and the lower at (x, y), then for
  // the upper row and then the lower: its counter advances by the step's
  // ticks modulo 180 and its Update runs. A missing row is passed over.
  void Update() override;
  // The upper row's Draw, then the lower row's.
  void Draw() override;
  // The upper row's Hook3, then the lower row's.
  void Hook3() override;

  // Left for the instances; these operations do not read it.
  int32_t word = 0;
  CUiTabBase* upper = nullptr;
  CUiTabBase* lower = nullptr;
};

// UpperId and LowerId are the value types the two rows choose (they name
// the instance; the rows carry the values themselves).
template <typename UpperId, typename LowerId, typename UpperTab, typename LowerTab>
class CUiTwoTabTmpl : public CUiTwoTabBase {
 public:
  // The upper row starts active and the lower one inactive (its arrows
  // dimmed); a row class without an active flag is left as it is.
  CUiTwoTabTmpl() {
    upper = &upperTab;
    lower = &lowerTab;
    if constexpr (requires { upperTab.active = true; }) upperTab.active = true;
    if constexpr (requires { lowerTab.active = false; }) lowerTab.active = false;
  }

  UpperTab upperTab;
  LowerTab lowerTab;
};
