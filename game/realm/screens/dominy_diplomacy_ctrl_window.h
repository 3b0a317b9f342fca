#pragma once
// The diplomacy command's window: CDominyDiplomacyCtrlWindow shows who
// negotiates with whom and the estimated chance of success
// (CDominyStrategyNegotiationInfoWin) and, when the player goes in person,
// lets him back the negotiation with one of twelve negotiation items: a
// two-row choice (CDominyDiplomacyNegotiateSelectWin: use an item / no
// item), then the item strip with the explanation of the item under its
// cursor. The owner's listener (the CUIWindow callback pair) is called when
// the player is done; the owner then reads GetChosenItem and
// GetSuccessRate and closes the control with Open(0).
//
// A negotiation item is 0..11; -1 means none. Grades are 0..3.
//
// Sections: negotiation values, the choice, the information window, the
// control.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle/war_council_stratagem_select.h"
#include "game/realm/strategy/explain_windows.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

inline constexpr int32_t kNegotiationItems = 12;
inline constexpr int32_t kNegotiationGrades = 4;
// Help message owners while the choice and while the item strip is open.
inline constexpr int32_t kDiplomacyHelpChoice = 11;
inline constexpr int32_t kDiplomacyHelpItems = 18;

// ------------------------------------------------------- negotiation values ---

// The bonus in percent that item `kind` (0..11) adds to a negotiation of
// `grade` (0..3): the item's rate for the player's officer, clamped to
// 0..1, times the grade's base (40, 20, 20, 5), truncated. Kinds 0..2 rate
// 0.2 and 3 rates 0.4; 4/5 and 6/7 grow with the square root of the
// officer's positive and negative virtue (/ 80), 8/9 and 10/11 with the
// square roots of its two experience sums (/ 500). 0 for any other kind
// or grade, and the officer's values read 0 without one.
int32_t GetNegotiationBonus(int32_t kind, int32_t grade);
// The bonus list of `window` rebuilt for `grade`: emptied, then every
// kind 0..11 added in increasing order except a kind without a bonus at
// the grade (-1), the stronger forms 5, 7, 9 and 11, and, at grade 2, the
// four base kinds 0..3. Nothing for a null window.
void BuildNegotiationBonusList(CDominyStrategyStratagemSelectWin* window, int32_t grade);
// Amount `kind` (0..2) of what item `item` costs: item 0 realm parameter
// row 46 in amount 0, item 1 row 47 in amount 1, item 2 row 48 in amount
// 2, item 3 row 49 in each; 0 otherwise.
int32_t GetNegotiationItemCost(int32_t item, int32_t kind);
// The three costs of `item` as the strip refuses and the command pays
// them: a cost outside -999,999..999,999 counts as 0. Always true.
bool GetNegotiationItemCosts(int32_t item, int32_t cost[3]);
// The player's purse covers the item's three costs; false without a purse.
bool IsNegotiationItemAffordable(int32_t item);
// bonus + base as the window shows and the command rolls it: the sum
// limited to 0..100.
int32_t LimitNegotiationRate(int32_t sum);

// ---------------------------------------------------------------- the choice ---

// Row 0 "use an item" (system text row 800), row 1 "no item" (801); the
// cursor row's plate pulses.
struct NegotiateChoicePrims {
  CPrimStretch9 plates[2][3];
  CPrimFont texts[2];
};

class CDominyDiplomacyNegotiateSelectWin : public CDominyWindowBase {
 public:
  CDominyDiplomacyNegotiateSelectWin() : CDominyWindowBase(false) {}
  ~CDominyDiplomacyNegotiateSelectWin() override;

  void OnUpdate() override { ++blink; }
  void DrawContents() override;
  bool OnDecide() override { return true; }
  // Up from row 0 goes to row 1; from row 1 back to row 0 only on a fresh
  // press (Down the same the other way round), so a held button does not
  // wrap. False when the cursor stayed.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  NegotiateChoicePrims prims;
  int32_t blink = 0;
  int32_t cursor = 0;
};

// ------------------------------------------------------ the information window ---

struct NegotiationInfoPrims {
  CPrimStretch9 panel;
  CPrimStretch9 inner[2];
  CPrimSprt title;
  CPrimFont names[2];
  CPrimFont cells[10];
};

// The two parties, then friendship, grade, the command's third text, the
// success rate in percent and the item's name. Draws nothing unless the
// item is -1..11 and the grade 0..3.
class CDominyStrategyNegotiationInfoWin : public CDominyWindowBase {
 public:
  CDominyStrategyNegotiationInfoWin() : CDominyWindowBase(false) {}
  ~CDominyStrategyNegotiationInfoWin() override;

  // Item -1, both names empty, grade -1, friendship 5.
  void SetUp() override;
  void DrawContents() override;
  void SetNegotiationTexts(const char* a, const char* b, const char* c, int32_t friendshipValue, int32_t gradeValue);
  // Whether DrawContents draws anything.
  bool IsDrawable() const;

  const char* textA = "";
  const char* textB = "";
  const char* textC = "";
  int32_t friendship = 5;
  int32_t item = -1;
  int32_t grade = -1;
  int32_t successRate = 0;
  NegotiationInfoPrims prims;
};

// ------------------------------------------------------------------ the control ---

class CDominyDiplomacyCtrlWindow : public CCtrlWindow {
 public:
  CDominyDiplomacyCtrlWindow();
  CDominyDiplomacyCtrlWindow(const CDominyDiplomacyCtrlWindow&) = delete;
  CDominyDiplomacyCtrlWindow& operator=(const CDominyDiplomacyCtrlWindow&) = delete;

  // The four windows set up, made children (choice, items, info, explain),
  // the choice focused, the listeners set and the windows placed.
  void SetUp() override;
  // Opening: the choice (phase 0) and the information window. Closing:
  // whichever of choice and strip is open, the information window, no
  // focus child.
  void Open(int32_t open, int32_t a, int32_t b) override;

  // The item under the strip's cursor in phase 1, else -1.
  int32_t GetChosenItem() const;
  // LimitNegotiationRate(bonus of GetChosenItem at the grade + base rate).
  int32_t GetSuccessRate() const;
  // The information window shows `item` (-1..11; other values are
  // ignored), the explanation the last valid item, and the rate of the
  // item the owner would read now.
  void UpdateInfo(int32_t item);

  void OpenNegotiateChoice();
  void CloseNegotiateChoice();
  void OpenItemSelect();
  void CloseItemSelect();
  void OnNegotiateChoiceCode(int32_t code);
  void OnItemSelectCode(int32_t code);

  CDominyDiplomacyNegotiateSelectWin negotiateChoice;
  CDominyStrategyStratagemSelectWin itemSelect;
  CDominyStrategyNegotiationInfoWin info;
  CDominyExplainWindow explain;
  int32_t baseRate = 0;
  int32_t grade = -1;
  int32_t phase = -1;
};
