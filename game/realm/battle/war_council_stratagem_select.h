#pragma once
// The war council's stratagem choice: a row of up to twelve realm
// stratagem cards under a cursor (CDominyStrategyStratagemSelectWin), its
// control with the explanation and information windows beside it
// (CDominyWarCouncilStratagemSelectCtrl), and the success-rate plate of the
// command selection. The damage prediction is damage_prediction_window.h.
//
// Sections: stratagem kinds, the card row, the information window, the
// control, the success-rate plate.
//
// The card pictures, fonts and frames are drawn by the screens' draw pass;
// these classes keep the state that pass reads and the rules of the choice.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/battle/success_rate_plate.h"
#include "game/realm/strategy/explain_windows.h"
#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

// ------------------------------------------------------------ stratagem kinds ---

inline constexpr int32_t kRealmStratagemKinds = 12;
inline constexpr int32_t kStratagemCardSlots = 13;
inline constexpr int32_t kStratagemFirstTextId = 112;
inline constexpr int32_t kCardBlinkPeriod = 60;

// 112 + kind for the kinds 0..11; -1 for any other.
int32_t StratagemTextId(int32_t kind);

// The strength kind 4..11 has for the player's officer, computed in
// floating point and truncated: kinds 4/5 grow with the square root of the
// officer's positive standing (its signed virtue word), 6/7 with its
// negative standing, 8/9 and 10/11 with the square roots of its two merit
// sums. 0 for other kinds and without a player officer.
int32_t StratagemPower(int32_t kind);

// The three cost amounts of a stratagem kind, as the realm's stratagem
// rules give them; false when the kind has none.
using StratagemCostLookup = bool (*)(int32_t kind, int32_t cost[3]);

// The player's purse covers each of the three amounts (each taken within
// -999,999..999,999). False without a purse.
bool IsStratagemAffordable(const int32_t cost[3]);

// The system text row of an officer grade: 1 -> 967, 0 and 2..3 -> 966,
// 4..5 -> 965, 6..7 -> 964, 8..9 -> 963, 10 and above -> 962.
int32_t GradeText(int32_t grade);

// --------------------------------------------------------------- the card row ---

class CDominyStrategyStratagemSelectWin : public CDominyWindowBase {
 public:
  CDominyStrategyStratagemSelectWin() : CDominyWindowBase(false) {}

  // Slot 14.
  void SetUp() override { ResetCards(); }
  // Slot 18: the cursor frame's pulse.
  void OnUpdate() override;
  // Slot 21: a decide on a card whose costs the player cannot cover is
  // refused (event 0 with the refusal sound).
  bool IsDecideRefused() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Slots 28 and 29: the cursor moves one card; it wraps to the other end
  // only on a fresh press, so a held button stops at the end.
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;

  // Cursor 0, no cards.
  void ResetCards();
  // Kinds 5, 7, 9 and 11 are the stronger forms of 4, 6, 8 and 10: they
  // take the place of the first card of the weaker kind. Any other kind,
  // or a strong kind without its weaker card, is appended (while a slot is
  // free).
  void AddCard(int32_t kind);
  // The kind under the cursor; -1 without one.
  int32_t CursorCard() const;

  int32_t cardCursor = 0;
  int32_t cardCount = 0;
  int32_t blinkTimer = 0;
  int32_t cards[kStratagemCardSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Where the card costs come from (the realm's stratagem rules); null:
  // the cards cost nothing.
  StratagemCostLookup costOf = nullptr;
};

// ---------------------------------------------------------- the information window ---

class CDominyWarCouncilStratagemInfoWin : public CDominyWindowBase {
 public:
  int32_t infoItem = -1;
  int32_t infoOfficer = -1;
  const char* text = nullptr;
  int32_t infoValue = -1;

  // The text row of `infoOfficer`'s grade (its rank byte; 0 for an
  // officer outside 0..2102).
  int32_t GradeTextRow() const;
};

// ------------------------------------------------------------------ the control ---

class CDominyWarCouncilStratagemSelectCtrl : public CCtrlWindow {
 public:
  CDominyWarCouncilStratagemSelectCtrl();

  // Slot 14: the three windows set up and made children, the card row's
  // input reported to CardInput.
  void SetUp() override;
  // Slot 9: with `show` the four base kinds are laid out and the shown
  // values taken from the card under the cursor, the three windows opened
  // and the card row focused; without, the three windows closed.
  void Open(int32_t show, int32_t, int32_t) override;

  // The card row's event: a decide runs the owner's callback; any other
  // event refreshes the shown values from the card under the cursor.
  static void CardInput(void* target, int32_t event);
  void RefreshShown();

  CDominyStrategyStratagemSelectWin cardRow;
  CDominyExplainWindow explanation;
  CDominyWarCouncilStratagemInfoWin information;
  int32_t shownOfficer = -1;
  int32_t shownRuler = -1;
  int32_t shownPower = 0;
  int32_t shownTextId = -1;
  int32_t isOpen = 0;
};

// ------------------------------------------------------------ the success-rate plate ---

class CDominySuccessRatePlate : public CDominyWindowBase {
 public:
  // `rateFull` marks a rate above 254.
  void SetRate(int32_t r) {
    rate = r;
    rateFull = r > 254 ? 1 : 0;
  }

  // Slot 19: the plate at its position, the rate as digits or, with
  // `rateFull`, the no-rate text (DrawSuccessRatePlate).
  void DrawContents() override;

  int32_t rate = 0;
  uint8_t rateFull = 0;
  SuccessRatePlatePrims prims;
};
