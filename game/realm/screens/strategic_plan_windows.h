#pragma once
// The strategic plan: three plan points spread over four categories at
// the council that closes a term (CDominyStrategicPlanCtrlWindow with its
// allocation list and the description of the category under the cursor),
// and the strategy screen's summary of the plan held
// (CDominyStrategicPlanConfirmWindow). The plan is kept as four category
// levels, 0, 3, 6 or 10, in the player record.
//
// Sections: the plan, the allocation list, the description, the control,
// the summary.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"

inline constexpr int32_t kStrategicPlanCategories = 4;
inline constexpr int32_t kStrategicPlanPoints = 3;
// The term a stored plan runs for, in months.
inline constexpr int32_t kStrategicPlanTerm = 6;

// ------------------------------------------------------------------ the plan ---

// The level of a category holding `points` (0..3): three points are worth
// 10, fewer three each. Outside 0..3 the level is 0.
int32_t StrategicPlanLevel(int32_t points);
// Stores the levels of `allocation` (four point counts) as the player's
// plan levels and sets the term to 6; nothing without a player record or
// an allocation.
void CommitStrategicPlan(const int32_t* allocation);

// ------------------------------------------------------- the allocation list ---

struct StrategicPlanRowPrims {
  CPrimStretch9 frames[3];
  CPrimFont name;
  CPrimFont value;
  CPrimSprt arrows[2];
};

struct StrategicPlanDecisionPrims {
  CPrimStretch9 header;
  CPrimFont headerTexts[2];
  StrategicPlanRowPrims rows[kStrategicPlanCategories];
};

// Four category rows: up and down move the cursor (wrapping), right adds
// a point to the cursor row while fewer than three are placed, left takes
// one back. Only fresh presses act. Decide always reports code 1; cancel
// does nothing.
class CDominyStrategicPlanDecisionWindow : public CDominyWindowBase {
 public:
  CDominyStrategicPlanDecisionWindow() : CDominyWindowBase(false) {}
  ~CDominyStrategicPlanDecisionWindow() override;

  void SetUp() override { ResetAllocation(); }
  void OnActivate() override { ResetAllocation(); }
  void OnUpdate() override { blink = StepPhase(blink, 60); }
  void DrawContents() override;
  bool OnDecide() override { return true; }
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;

  // Nothing placed, cursor 0, four rows, blink 0.
  void ResetAllocation();

  int32_t total = 0;
  int32_t allocation[kStrategicPlanCategories] = {};
  int32_t cursor = 0;
  int32_t rowCount = kStrategicPlanCategories;
  int32_t blink = 0;
  StrategicPlanDecisionPrims prims;
};

// ----------------------------------------------------------- the description ---

// The description of the category row `shownRow` (none above row 3).
class CDominyStrategicPlanInfoWindow : public CDominyWindowBase {
 public:
  CDominyStrategicPlanInfoWindow() : CDominyWindowBase(false) {}
  ~CDominyStrategicPlanInfoWindow() override;

  void SetUp() override { shownRow = 0; }
  void DrawContents() override;

  CPrimStretch9 frame;
  CPrimFont text;
  int32_t shownRow = 0;
};

// --------------------------------------------------------------- the control ---

// Opened by the war council for an emperor or a ruler. Once a plan is
// stored it calls the council's listener (acceptListener); the council
// then closes it with Open(0).
class CDominyStrategicPlanCtrlWindow : public CCtrlWindow {
 public:
  CDominyStrategicPlanCtrlWindow() = default;
  CDominyStrategicPlanCtrlWindow(const CDominyStrategicPlanCtrlWindow&) = delete;
  CDominyStrategicPlanCtrlWindow& operator=(const CDominyStrategicPlanCtrlWindow&) = delete;
  ~CDominyStrategicPlanCtrlWindow() override;

  // The list at (483, 225) with this control as its listener, focused;
  // the help at (88, 599); the description at (382, 445); help owner 13.
  void SetUp() override;
  // Non-zero opens the list, the description and the help (text row
  // 3394); zero closes all three.
  void Open(int32_t open, int32_t a, int32_t b) override;

  // The list's listener: a move shows the cursor row's description; a
  // decide stores a full plan at once and asks first about a partial one.
  void OnStrategicPlanDecided(int32_t code);
  // The answer to the partial-plan question: yes (2) stores it, anything
  // else leaves the list open.
  void OnStrategicPlanConfirmed();

  CDominyStrategicPlanDecisionWindow decisionWindow;
  CSubStrKeyHelpMessageWindow helpWindow;
  CDominyStrategicPlanInfoWindow infoWindow;

 private:
  void Store();
};

// --------------------------------------------------------------- the summary ---

struct StrategicPlanConfirmPrims {
  CPrimStretch9 frames[2];
  CPrimSprt separators[3];
  CPrimFont texts[10];
};
// Every primitive of the set back to its empty state, last first.
void ReleaseStrategicPlanConfirmPrims(StrategicPlanConfirmPrims* prims);

// The plan held, as points per category. It takes no input.
class CDominyStrategicPlanConfirmWindow : public CDominyWindowBase {
 public:
  CDominyStrategicPlanConfirmWindow() : CDominyWindowBase(false) {}
  ~CDominyStrategicPlanConfirmWindow() override;

  // 504 x 170, every shown value 0.
  void SetUp() override;
  // The shown values reloaded from the player record, then drawn.
  void DrawContents() override;

  StrategicPlanConfirmPrims prims;
  int32_t shown[kStrategicPlanCategories] = {};
};
