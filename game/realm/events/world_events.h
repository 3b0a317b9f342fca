#pragma once
// The world events: what happens among the computer-run influences and the
// officers outside the player's influence, offered in phase type 2. A
// virtuous ruler acts (322), a harsh ruler with a poor land acts (324), a
// marshal or strategist (326) or a land commander (327) breaks with his
// ruler, officers without an influence rise in a land (328), a vagabond
// leader moves on a land (329), two influences go to war (330).
//
// Each handler tests its conditions in order and stops at the first that
// fails; draws made before that stay made. When its offer is taken it
// writes the event's slots: officers in slots 0 and 1, the land in slot 10.
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

void HandleVirtuousRulerEvent(StrategyEventContext* context);
void HandleHarshRulerEvent(StrategyEventContext* context);
void HandleHighPostBreakEvent(StrategyEventContext* context);
void HandleLandCommanderBreakEvent(StrategyEventContext* context);
void HandleUnaffiliatedRisingEvent(StrategyEventContext* context);
void HandleVagabondMoveEvent(StrategyEventContext* context);
void HandleInfluenceWarEvent(StrategyEventContext* context);
