#pragma once
// The scenario's title and explanation typed on the software keyboard
// (items 1 and 2 of the scenario menu), and the refresh of the realm
// officers' base values from their master rows that a scenario's realm
// takes before the editor opens.
//
// Sections: the texts, the keyboard controllers, base values.
//
// What the player types is outside input: it is cut to whole characters
// within its field of the scenario header (20 bytes and the terminator for
// the title, 120 and the terminator for the explanation) and is never part
// of a file name.
//
// Threads: the thread that steps the edit screens.

#include <cstddef>
#include <cstdint>

#include "game/ui/keyboard_win.h"
#include "game/ui/window.h"

// ================================================================ the texts

// The keyboard's input kinds: at most 10 characters in 21 bytes for the
// title, 60 in 121 for the explanation.
inline constexpr int32_t kScenarioTitleKeyboardKind = 2;
inline constexpr int32_t kScenarioExplanationKeyboardKind = 3;
// System texts that stand in for an empty title or explanation.
inline constexpr int32_t kScenarioDefaultTitleText = 1293;
inline constexpr int32_t kScenarioDefaultExplanationText = 1294;
inline constexpr int32_t kScenarioTitleGuide = 158;
inline constexpr int32_t kScenarioExplanationGuide = 157;
inline constexpr int32_t kHelpScenarioText = 324;

// `typed` stored into the scenario header's title (explanation): the field
// cleared, then the text cut to whole characters within it; an empty or
// null text stores the default text instead. Answers the bytes stored, 0
// without the header.
int32_t FinishScenarioTitle(const char* typed);
int32_t FinishScenarioExplanation(const char* typed);

// ================================================== the keyboard controllers

// The keyboard as the only child: its confirm stores the typed text
// (FinishScenarioTitle or FinishScenarioExplanation) and then ends the
// controller through its owner callback; its cancel ends it with the text
// unchanged. The owner closes the keyboard (Open with false).
class CEditScenarioTextCtrl : public CCtrlWindow {
 public:
  explicit CEditScenarioTextCtrl(bool explanation) : explanation_(explanation) {}

  // Slot 14: the keyboard of the text's kind registered and listened to.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: true opens the keyboard on the current text (the default text
  // without the scenario header), with the text's guide and help 324;
  // false closes it.
  void Open(int32_t open, int32_t, int32_t) override;
  void OnUpdate() override {}

  void OnKeyboardEnded();

  CKeyboardCtrl keyboard;

 private:
  bool explanation_;
};

class CEditScenarioTitleCtrl : public CEditScenarioTextCtrl {
 public:
  CEditScenarioTitleCtrl() : CEditScenarioTextCtrl(false) {}
};
class CEditScenarioExplainCtrl : public CEditScenarioTextCtrl {
 public:
  CEditScenarioExplainCtrl() : CEditScenarioTextCtrl(true) {}
};

// ============================================================ base values

// Each realm officer 0..2102 whose character row exists (the game state
// root's officer map): its first three stat words take the row's stats 3,
// 1 and 2, each only within 0..1000, 1..1000 and 1..1000 (a value outside
// leaves the word as it was); an officer without a row gets 0, 1 and 1.
// Then the fourth stat word takes the master part's second word when that
// is at most 1000. Nothing without the officer table.
void RefreshOfficerBaseValues();
