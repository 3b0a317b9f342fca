#pragma once
// The scenario story events: fixed episodes of the realm's story that
// belong to the first five scenarios (200 to 203, 206 to 211, 214 to 217)
// or to scenario 85 (212, 213) and to officers of the built-in cast named
// by index. An episode is offered only while the realm still looks the
// way its story needs; the episodes of one situation differ only in the
// event they offer and in the earlier episode they wait for, and the
// definition priorities decide which of them is played. None of them
// draws from the shared generator; each writes slots 0 and 1 only.
//
// Threads: the thread that steps the residence.

struct StrategyEventContext;

// Officer 37's influence: slot 0 = the ruler of the player's influence,
// slot 1 = 362 when he serves officer 204's influence, else 204 (200);
// slot 0 = 204, slot 1 = 37 (201, after 200).
void HandleStrategyEvent200(StrategyEventContext* context);
void HandleStrategyEvent201(StrategyEventContext* context);
// Officers 35 and 36: slot 0 = the player's officer, slot 1 = 36 (202);
// slot 0 = 36, slot 1 = 35 (203, after 202).
void HandleStrategyEvent202(StrategyEventContext* context);
void HandleStrategyEvent203(StrategyEventContext* context);
// The player serves officer 4's influence: slot 0 = 4, slot 1 = 29 (207
// after 206).
void HandleStrategyEvent206(StrategyEventContext* context);
void HandleStrategyEvent207(StrategyEventContext* context);
// The player serves officer 29's or officer 14's influence: slot 0 = 29,
// slot 1 = 4 (209 after 208).
void HandleStrategyEvent208(StrategyEventContext* context);
void HandleStrategyEvent209(StrategyEventContext* context);
// Officer 2's influence against officer 55's: slot 0 = 47, slot 1 = 55.
// 211, 215 and 217 come after 210.
void HandleStrategyEvent210(StrategyEventContext* context);
void HandleStrategyEvent211(StrategyEventContext* context);
void HandleStrategyEvent214(StrategyEventContext* context);
void HandleStrategyEvent215(StrategyEventContext* context);
void HandleStrategyEvent216(StrategyEventContext* context);
void HandleStrategyEvent217(StrategyEventContext* context);
// Scenario 85, officer 785's influence: slot 0 = 28, slot 1 = 785 (213
// after 212).
void HandleStrategyEvent212(StrategyEventContext* context);
void HandleStrategyEvent213(StrategyEventContext* context);
