#pragma once
// The player's political targets: the council's choice of up to three of
// six drawn candidates (CDominyPoliticalTargetSelectCtrlWindow with its
// check list CDominyPoliticalTargetSelectWindow) and the strategy screen's
// summary of the three targets held (CDominyPoliticalTargetConfirmWindow).
//
// A target id is 0..31: 0..5 ask for an amount of a funds counter, 6..8
// and 9..20 count events down on the slot's first or second counter byte,
// 21..31 are never offered. The rules behind them are the task rules of
// player_tasks.h: the amount is GetTaskFactor, the points GetTaskCost,
// the offer IsTaskKindAvailable and the achievement CanCompleteTask.
//
// Sections: the draw, the check list, the control, the summary.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/ui/dominy_window.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct WorkRecord24;

inline constexpr int32_t kPoliticalTargetIds = 32;
inline constexpr int32_t kPoliticalTargetRows = 6;
inline constexpr int32_t kPoliticalTargetSlots = 3;
// Help message owners: nothing ticked yet, and something ticked.
inline constexpr int32_t kPoliticalTargetHelpNone = 272;
inline constexpr int32_t kPoliticalTargetHelpTicked = 269;
// The tutorial context the selection opens.
inline constexpr int32_t kPoliticalTargetTutorialContext = 2;
// Realm parameter rows: the points cap and the points unit.
inline constexpr int32_t kParamTargetPointsCap = 131;
inline constexpr int32_t kParamTargetPointsUnit = 132;

// ------------------------------------------------------------------ the draw ---

// The table row of target `id` (0..31); null outside or without the table.
const WorkRecord24* GetPoliticalTargetDef(int32_t id);
// The row's fields as the draw reads them: the tier (0..4, else -1), the
// plan category (0..3, else -1), the base weight, the three grant values
// by funds counter, the position mask. A null row reads -1 / 0.
int32_t GetPoliticalTargetTier(const WorkRecord24* def);
int32_t GetPoliticalTargetCategory(const WorkRecord24* def);
int32_t GetPoliticalTargetBaseWeight(const WorkRecord24* def);
CounterBlock GetPoliticalTargetGrantValues(const WorkRecord24* def);
bool IsPoliticalTargetOffered(const WorkRecord24* def, int32_t position);

// The virtue band of the ruler of the player's influence, 2 when there is
// none (a player officer without a person, no influence, no ruler).
int32_t GetPlayerRulerBand();
// The draw weight of target `id` for the strategic-plan levels held and
// the ruler's band: the base weight, a tier bonus (30, 15, 0, -15 for a
// tier 0..3 away from the band, -30 further) and a category bonus (5..25
// for plan levels 0..4, 30 above; level 0 without a category); 0 when not
// positive.
int32_t GetPoliticalTargetWeight(int32_t id, int32_t band);
// A row's points from the rule's points: scaled by `scale` percent, raised
// to a multiple of the unit (parameter row 132, at least 1), at least one
// unit and at most the cap (row 131).
int32_t ScalePoliticalTargetPoints(int32_t points, int32_t scale);

// ------------------------------------------------------------ the check list ---

struct PoliticalTargetRowPrims {
  CPrimStretch9 frames[3];
  CPrimSprt tick;
  CPrimFont text;
  CPrimFont points;
};

struct PoliticalTargetSelectPrims {
  CPrimStretch9 header;
  CPrimFont headerTexts[2];
  PoliticalTargetRowPrims rows[kPoliticalTargetRows];
  CPrimStretch9 footer;
  CPrimFont footerTexts[2];
};

// Six candidate rows; the player ticks up to three with pad bit 23 (code
// 4) and confirms with decide (code 1) once one is ticked. Cancel is not
// taken: only confirming ends the list.
class CDominyPoliticalTargetSelectWindow : public CDominyWindowBase {
 public:
  CDominyPoliticalTargetSelectWindow() : CDominyWindowBase(false) {}
  ~CDominyPoliticalTargetSelectWindow() override;

  void OnUpdate() override { ++blink; }
  void DrawContents() override;
  // A fresh press on an empty row, or on an unticked row while three are
  // ticked, is refused (the refusal sound, no code); a repeat is not.
  bool IsPadBit23Refused(bool fresh) override;
  // A fresh press flips the cursor row's tick; the help owner follows the
  // ticked count (272 none, 269 some).
  bool OnPadBit23(bool fresh) override;
  // Fills the chosen ids from the ticked rows; false with nothing ticked.
  bool OnDecide() override;
  // The cursor walks over the candidate rows; it wraps on a fresh press
  // only and answers false when it stayed.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  // Cursor 0, nothing ticked, every row empty (id -1, 0 elsewhere), the
  // chosen ids -1.
  void ResetCandidates();
  // Row 0..5; other rows read 0 (the id -1, the grant null) and ignore
  // writes. A grant value outside -999,999..999,999 is not stored.
  int32_t GetCandidateId(int32_t row) const;
  void SetCandidateId(int32_t row, int32_t id);
  int32_t GetCandidateAmount(int32_t row) const;
  void SetCandidateAmount(int32_t row, int32_t value);
  int32_t GetCandidatePoints(int32_t row) const;
  void SetCandidatePoints(int32_t row, int32_t value);
  void SetCandidateGrant(int32_t row, int32_t counter0, int32_t counter1, int32_t counter2);
  const CounterBlock* GetCandidateGrant(int32_t row) const;
  bool IsCandidateTicked(int32_t row) const;
  // The rows that hold a target (0..31), counted from the top.
  int32_t CountCandidates() const;

  int32_t candidateId[kPoliticalTargetRows] = {-1, -1, -1, -1, -1, -1};
  int32_t amount[kPoliticalTargetRows] = {};
  CounterBlock grant[kPoliticalTargetRows] = {};
  int32_t points[kPoliticalTargetRows] = {};
  int32_t cursor = 0;
  int32_t tickedCount = 0;
  uint8_t ticked[kPoliticalTargetRows] = {};
  int32_t chosenId[kPoliticalTargetSlots] = {-1, -1, -1};
  int32_t rowCount = kPoliticalTargetRows;
  int32_t blink = 0;
  PoliticalTargetSelectPrims prims;
};

// --------------------------------------------------------------- the control ---

// Opened by the war council: draws six candidates, shows the list with its
// key help, and on a confirm stores the ticked targets in the player's
// three slots, credits their grants to the player's purse and calls the
// council's listener (acceptListener). The council then closes it with
// Open(0).
class CDominyPoliticalTargetSelectCtrlWindow : public CCtrlWindow {
 public:
  CDominyPoliticalTargetSelectCtrlWindow() = default;
  CDominyPoliticalTargetSelectCtrlWindow(const CDominyPoliticalTargetSelectCtrlWindow&) = delete;
  CDominyPoliticalTargetSelectCtrlWindow& operator=(const CDominyPoliticalTargetSelectCtrlWindow&) = delete;

  // The help window at (88, 599) and the list at (300, 200), both
  // children (help first), the list's listener this control, the list
  // focused.
  void SetUp() override;
  // Non-zero: a fresh draw, the list and its help opened, the tutorials
  // of context 2 queued. Zero: both closed, the help owner released.
  void Open(int32_t open, int32_t a, int32_t b) override;

  // The six rows drawn from the targets offered to the player's position.
  void DrawCandidates();
  // The list's listener; acts on code 1 only.
  void OnPoliticalTargetsDecided(int32_t code);

  CDominyPoliticalTargetSelectWindow selectWindow;
  CSubStrKeyHelpMessageWindow helpWindow;
};

// --------------------------------------------------------------- the summary ---

struct PoliticalTargetConfirmPrims {
  CPrimStretch9 frames[2];
  CPrimSprt separators[2];
  CPrimFont texts[8];
};
// Every primitive of the set back to its empty state, last first.
void ReleasePoliticalTargetConfirmPrims(PoliticalTargetConfirmPrims* prims);

struct PoliticalTargetConfirmSlot {
  int32_t id = 0;
  int32_t amount = 0;
  int32_t stateRow = -1;  // system text row of the state, -1 none
  int32_t points = 0;
};

// The three targets the player holds, each with its state: 436 pending,
// 781 an amount reached (ids 0..5), 780 a count run down (ids 6..31), none
// for an empty slot. It takes no input.
class CDominyPoliticalTargetConfirmWindow : public CDominyWindowBase {
 public:
  CDominyPoliticalTargetConfirmWindow() : CDominyWindowBase(false) {}
  ~CDominyPoliticalTargetConfirmWindow() override;

  // 504 x 170; slots ids 0, 1, 2 with amount 0, no state and points 0.
  void SetUp() override;
  // The slots loaded from the player record.
  void OnActivate() override;
  void DrawContents() override;

  PoliticalTargetConfirmPrims prims;
  PoliticalTargetConfirmSlot slots[kPoliticalTargetSlots];
};

// ------------------------------------------------------------ the evaluation ---

struct PoliticalTargetEvaluationRowPrims {
  CPrimStretch9 frames[3];
  CPrimFont texts[3];  // description, points, result label
};

struct PoliticalTargetEvaluationPrims {
  CPrimStretch9 header;
  CPrimFont headerTexts[2];
  PoliticalTargetEvaluationRowPrims rows[kPoliticalTargetSlots];
  CPrimStretch9 footer;
  CPrimFont footerTexts[2];
};

// The council's end-of-term account of the three targets held: each with
// whether it was achieved and its points, and the sum of the points
// earned. Opening it when every target held was achieved (also when none
// was held) plays sound 10 and shows the congratulation notice. A decide
// ends it (code 1); the council closes it.
class CDominyEvaluationWindow : public CDominyWindowBase {
 public:
  CDominyEvaluationWindow();
  ~CDominyEvaluationWindow() override;

  // The slots copied from the player record, the results from the
  // council record's goal bytes.
  void OnActivate() override;
  void DrawContents() override;
  bool OnDecide() override { return true; }

  // The points of the achieved rows that hold a target.
  int32_t EarnedPoints() const;
  // Whether every row that holds a target was achieved.
  bool AllAchieved() const;

  int32_t targetId[kPoliticalTargetSlots] = {-1, -1, -1};
  int32_t points[kPoliticalTargetSlots] = {};
  int32_t amount[kPoliticalTargetSlots] = {};
  uint8_t achieved[kPoliticalTargetSlots] = {};
  PoliticalTargetEvaluationPrims prims;
};
