#pragma once
// The strategy events in which officers of the player's influence turn
// against it, run only while the player's officer serves one: officers
// whose virtue runs against the ruler's (267, and 270 turning to another
// influence), an officer of the player's land who leaves (268), a
// complaint of a ruler with low virtue (269), the least friendly officer
// (272) or an unfriendly subordinate (271) turning to another influence,
// and an unfriendly officer speaking out (273).
//
// Each writes slot 0 = the player's officer and slot 1 = the discontented
// officer, except 273, which puts the officer first and the player second.
// 270, 271 and 272 also name the influence the officer turns to, the
// smallest other one, in the context's target word.
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

void HandleStrategyEvent267(StrategyEventContext* context);
void HandleStrategyEvent268(StrategyEventContext* context);
void HandleStrategyEvent269(StrategyEventContext* context);
void HandleStrategyEvent270(StrategyEventContext* context);
void HandleStrategyEvent271(StrategyEventContext* context);
void HandleStrategyEvent272(StrategyEventContext* context);
void HandleStrategyEvent273(StrategyEventContext* context);
