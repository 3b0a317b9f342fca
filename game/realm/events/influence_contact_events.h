#pragma once
// The strategy events between the player's influence and the others: the
// turn of the influence's planned campaign (0), another influence sending
// an officer (96) or coming to claim an amount of the player's resources
// (101), and the two scripted events 204 and 205 of the first five
// scenarios, which need a fixed arrangement of officers, lands and
// influences.
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

void HandleStrategyEvent0(StrategyEventContext* context);
// Slot 0 = the sending influence's officer.
void HandleStrategyEvent96(StrategyEventContext* context);
// Slot 0 = the claiming influence's officer, the amount word the amount.
void HandleStrategyEvent101(StrategyEventContext* context);
// Slot 0 = 258, slot 1 = 4; for 205 slot 0 = 4, slot 1 = 36.
void HandleStrategyEvent204(StrategyEventContext* context);
void HandleStrategyEvent205(StrategyEventContext* context);
