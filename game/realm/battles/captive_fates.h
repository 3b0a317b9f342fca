#pragma once
// The fates of the officers captured in a realm or free battle: the ruler
// of the capturing influence recruits, executes or releases each one; the
// player decides himself when he commands the capturing side with the rank
// for it (PlayerDecidesTreatment, battle_result_ctrl.h), one captive at a
// time on the result screen, and his choices wait in the screen's fate
// table. The same pass fills both side tables of the battle context, so
// that every officer who took part ends with a status.
//
// Random decisions step the one shared generator, only where a chance is
// actually tested.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

// Per side (0, then 1): free and fallen officers written in slot order,
// then the captives, lowest position first and within a position officers
// 0..99, then 850..2049, then the rest; each captive with the player's
// choice or the capturing ruler's decision.
void DecideCaptiveFates();
// Whether a captive takes the player's offer: always when his value band
// and his leader's lie on opposite sides of the middle, else with a chance
// of 10 x his friendship + 25 percent. False above 2102.
bool CaptiveAcceptsOffer(int32_t officer);
// The player chose to execute captive `officer`: the execution event (404)
// is forced in the realm's strategy-event context, every one of its eight
// prepared alternatives naming the captive. Nothing without the context
// or for another id.
void StartCaptiveExecutionEvent(int32_t officer);
// The realm's execution setting; false without the calendar.
bool IsExecutionAllowed();
// The name of the side's influence (its own name, else its ruler's), and
// the name of the side's ruler; empty for a side that is neither attacker
// nor defender or an influence outside 0..39.
const char* GetSideInfluenceTitle(int32_t side);
const char* GetSideRulerName(int32_t side);
