#pragma once
// BattleResultText: what the result screen shows of what a realm battle
// changed: up to three texts, each with the lands it speaks of lit on the
// land map, or a still scene with a text. The outcome rules write the
// texts of conquests and of event battles; ComposeBattleResultTexts adds
// the texts of the battles that speak of the player himself (his rise or
// his failure). And the two calendar functions that date a text.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

#include "engine/core/format_text.h"

inline constexpr int32_t kBattleResultTexts = 3;
inline constexpr int32_t kBattleResultTextBytes = 1024;
inline constexpr int32_t kBattleResultLands = 24;

enum BATTLE_RESULT_DISPLAY_ID : int32_t {
  kResultDisplayFirstText = 0,       // the first text alone
  kResultDisplayFirstTextLands = 1,  // the first text with its lands lit
  kResultDisplayStillScene = 2,      // a still scene with the second text
};
enum BATTLE_RESULT_TEXT_ID : int32_t {
  kResultFirstText = 0,
  kResultSecondText = 1,
  kResultThirdText = 2,
};

struct BattleResultText {
  char texts[kBattleResultTexts][kBattleResultTextBytes];
  // Byte t of land l: land l is lit for text t.
  uint8_t highlights[kBattleResultLands][kBattleResultTexts];
  int32_t stillScene;  // 387, 460 or 490
  int32_t sceneOfficer;
  int32_t sceneIds[2];
  int32_t displayMode;
  int32_t secondTextFlag;
  int32_t thirdTextFlag;
};

// Every text empty, no land lit, no scene (ids -1), mode 0, flags 0.
// Nothing for null.
void ClearBattleResultText(BattleResultText* text);
// Text t (0..2) formatted from system text row `row` with `args`
// (FormatTextWithArgs: texts and numbers in the row's order). Nothing for
// a null record or another t.
void WriteResultText(BattleResultText* text, int32_t t, int32_t row, const FormatTextArg* args, int32_t count);
// Text t's lights cleared on all 24 lands, then lit on each land 0..23
// of `lands` (a bit per land).
void LightResultLands(BattleResultText* text, int32_t t, uint32_t lands);

// The month of the year 0..11 ((months + 11) mod 12) and the year (start
// year + (months - 1) / 12; the start year at month 0); 0 without the
// calendar.
int32_t GetCalendarMonth();
int32_t GetCalendarYear();

// The texts of battle types 2, 4, 6, 7 and 8 by the battle context;
// nothing for a null record or another type.
void ComposeBattleResultTexts(BattleResultText* text);
